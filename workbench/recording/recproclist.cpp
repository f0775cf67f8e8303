/*
 * Lets the user edit a processor's montage, general settings, additional parameters and digital
 * video inside a list row, with child controls laid over the row's columns. PrepareControlsAt
 * fills the controls from m_pAdapter, and the change handlers write back through Store, which also
 * rebuilds the row's text. The montage choice governs which general settings files are listed, so
 * TakeMontage refills that selector before it stores. A row's index is also its processor's number
 * in the adapter. Controls are placed only once the column positions are recorded.
 */
#include "workbench/recording/recproclist.h"

#include <algorithm>

#include "archivist/catalog/database/korvantadatabase.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/ui/dc.h"
#include "commons/extdirw.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/sysmetrics.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/procfiles.h"
#include "workbench/processing/prockeyfilter.h"

namespace {

constexpr char kRecProcListSource[] = "RProcList";
constexpr char kRecProcListExtension[] = ".sng";
// Workbench's texts: the readiness words, the digital video states and the refusal of a processor that
// needs the catalogue.
constexpr UINT kReady = 23628;
constexpr UINT kNotReady = 23629;
constexpr UINT kNoVideo = 23630;
constexpr UINT kVideoOn = 23452;
constexpr UINT kVideoOff = 23453;
constexpr UINT kNeedsCatalogue = 60146;
// The general settings selector's width.
constexpr int kGeneralWidth = 140;

// The selector's chosen text; empty without a choice.
CString Chosen(CComboBox& selector) {
  CString text;
  const int chosen = selector.GetCurSel();
  if (chosen >= 0) selector.GetLBText(chosen, text);
  return text;
}

template <class T>
void Destroy(std::unique_ptr<T>& control) {
  // The window may already be gone while the object still exists, so DestroyWindow is called only
  // on a live handle; the object is freed either way, and a null pointer is accepted.
  if (control && control->GetSafeHwnd()) control->DestroyWindow();
  control.reset();
}

}  // namespace

IMPLEMENT_DYNAMIC(CRecProcListBox, CProcColumnList)

BEGIN_MESSAGE_MAP(CRecProcListBox, CProcColumnList)
  ON_BN_CLICKED(IDC_RECPROC_DV, OnCheckDV)
  ON_CBN_SELCHANGE(IDC_RECPROC_MONTAGE, OnMontageChanged)
  ON_CBN_SELCHANGE(IDC_RECPROC_GENERAL, OnGeneralSetChanged)
  ON_CBN_SELCHANGE(IDC_RECPROC_ADDITIONAL, OnAdditionalParChanged)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CRecProcListBox::CRecProcListBox() { InitColumnParameters(); }

// Repeats the clean-up for a list whose OnDestroy never ran. After OnDestroy it finds null
// pointers and does nothing more to the controls.
CRecProcListBox::~CRecProcListBox() { ClearControls(); }

void CRecProcListBox::InitColumnParameters() {
  for (ColumnParameters& column : m_columns) column = ColumnParameters{};
}

// The index is read after AddColumn, so it is the last position in m_columnWidths. The order of
// the Declare calls therefore decides the column indexes that LeftOf and RightOf look up.
void CRecProcListBox::Declare(Kind kind, UINT width) {
  AddColumn(static_cast<int>(width));
  m_columns[kind] = ColumnParameters{static_cast<int>(m_columnWidths.GetSize()) - 1, static_cast<int>(width), 1};
}

// Builds the tab-separated row from the adapter's current values, so a change must be stored there
// before this is called. The two optional texts replace the base names of the stored paths, for
// callers that want the selector's own wording shown. Without an adapter the text is empty.
CString CRecProcListBox::BuildRowText(UINT processor, const CString* shownGeneral, const CString* shownAdditional) {
  if (!m_pAdapter) return CString();
  CString name, montageName, general, additional;
  int video = 0;
  m_pAdapter->GetIDAt(processor, &name, nullptr, nullptr, nullptr);
  m_pAdapter->GetParamAt(processor, &montageName, &general, &additional, nullptr, &video);
  const CString state = KvtLoadString(m_pAdapter->GetReadyStateAt(processor) ? kReady : kNotReady);
  const CString generalText = shownGeneral ? *shownGeneral : BaseName(general);
  CString text;
  // The number and order of the fields must match the declared columns: six with a DV column,
  // otherwise four, without video and additional parameters.
  if (Present(kDV)) {
    const tagKVTPROCSTATICSPECS specs = m_pAdapter->GetStaticSpecsAt(processor);
    // A processor without video support gets its own word whatever is stored. Otherwise both the
    // stored flag and m_bDigitalVideo must be set: 1 & 1 shows on, 1 & 0 shows off.
    const UINT videoText =
        !specs.GetSupportsDigitalVideo() ? kNoVideo : (video & m_bDigitalVideo) ? kVideoOn : kVideoOff;
    text.Format("%s\t%s\t%s\t%s\t%s\t%s", static_cast<LPCSTR>(state), static_cast<LPCSTR>(name),
                KvtLoadString(videoText), static_cast<LPCSTR>(montageName), static_cast<LPCSTR>(generalText),
                static_cast<LPCSTR>(shownAdditional ? *shownAdditional : BaseName(additional)));
  } else {
    text.Format("%s\t%s\t%s\t%s", static_cast<LPCSTR>(state), static_cast<LPCSTR>(name),
                static_cast<LPCSTR>(montageName), static_cast<LPCSTR>(generalText));
  }
  return text;
}

void CRecProcListBox::ClearControls() {
  Destroy(m_pDVCheck);
  Destroy(m_pMontageCombo);
  Destroy(m_pGeneralCombo);
  Destroy(m_pAdditionalCombo);
  // The montage selector draws with this font without owning it, so the font goes only after the
  // selector is destroyed.
  m_montageFont.DeleteObject();
}

void CRecProcListBox::OnDestroy() {
  // On WM_DESTROY the child windows still exist, so they can be destroyed properly here before the
  // base class finishes.
  ClearControls();
  CProcColumnList::OnDestroy();
}

// ---------------------------------------------------------------------------------------------------------
// Drawing

void CRecProcListBox::DrawItem(LPDRAWITEMSTRUCT item) {
  // Only a list with a DV column fills the background; the controls cover the selected row from it on.
  DrawRow(item, RowStyle{Present(kDV), m_columns[kDV].index, true, {m_columns[kState].index, m_columns[kName].index}});
}

// ---------------------------------------------------------------------------------------------------------
// The controls of a row

int CRecProcListBox::LeftOf(Kind kind) const {
  // Gives -1 for a negative index and for a column whose position is not yet recorded.
  const int index = m_columns[kind].index;
  return index >= 0 && index < GetNumColumnPositions() ? GetColumnPosition(index) : -1;
}

int CRecProcListBox::RightOf(Kind kind, int rowRight) const {
  // A column ends where the next begins. With four recorded positions, column 1 ends at position
  // 2, while column 3 would need position 4 and takes the row's right edge instead. An index of -1
  // gives 0 and also falls back to the row's edge.
  const int next = m_columns[kind].index + 1;
  return next > 0 && next < GetNumColumnPositions() ? GetColumnPosition(next) : rowRight;
}

void CRecProcListBox::Place(CRecComboBox& selector, const CRect& place, int itemHeight) {
  selector.MoveWindow(&place);
  // Item -1 is the closed selection field and item 0 stands for the entries of the dropped list;
  // both get the row's height.
  selector.SetItemHeight(-1, static_cast<UINT>(itemHeight));
  selector.SetItemHeight(0, static_cast<UINT>(itemHeight));
  // A reused selector may still be disabled from the previous row. Callers that want it disabled
  // must do so after Place.
  selector.EnableWindow(TRUE);
}

// Moves the editing controls to the given row and loads them with its processor's values. The
// montage and general selectors are reused from row to row, whereas the DV check box and the
// additional selector are created anew each time. A row outside the processors removes all the
// controls.
void CRecProcListBox::PrepareControlsAt(int row) {
  if (!m_pAdapter || !m_pMontage) return;
  if (row < 0 || static_cast<UINT>(row) >= m_pAdapter->GetNumProcessors()) {
    ClearControls();
    return;
  }
  const UINT k = static_cast<UINT>(row);
  // The controls stand on the columns' edges, which the first drawing records.
  KVT_ASSERT(m_columnPositions.GetSize() == m_columnWidths.GetSize(), kRecProcListSource);
  if (m_columnPositions.GetSize() != m_columnWidths.GetSize()) return;
  ControlsPlaced();
  CRect rect;
  GetItemRect(row, &rect);
  const tagKVTPROCSTATICSPECS specs = m_pAdapter->GetStaticSpecsAt(k);
  const int selected = GetCurSel();
  // Without the catalogue a checked processor of this kind is refused before any control is moved.
  // Taking the check off also keeps the message from coming back on the next call for the same
  // selection, because GetCheck then fails the condition.
  if (specs.GetUsesAdditionalParameterFile() && m_bDbLess && selected >= 0 && GetCheck(selected)) {
    AfxMessageBox(KvtLoadString(kNeedsCatalogue));
    SetCheck(selected, 0);
    SetFocus();
    Invalidate();
    return;
  }
  CString montageName, general, additional, fourth;
  int video = 0;
  m_pAdapter->GetParamAt(k, &montageName, &general, &additional, &fourth, &video);
  video &= m_bDigitalVideo;
  // Leaves three pixels for the selector's border but never less than 1: a row 18 high gives 15, a
  // row 3 high gives 1.
  const int itemHeight = std::max(rect.Height() - 3, 1);

  if (Present(kDV)) {
    Destroy(m_pDVCheck);
    m_pDVCheck = std::make_unique<CRecCheck>(this);
    if (m_pDVCheck->Create("", WS_CHILD | WS_BORDER | WS_TABSTOP | BS_AUTOCHECKBOX,
                           CRect(LeftOf(kDV), rect.top, RightOf(kDV, rect.right), rect.bottom), this, IDC_RECPROC_DV)) {
      const bool live = specs.GetSupportsDigitalVideo() && m_bDigitalVideo;
      m_pDVCheck->SetCheck(live && video ? BST_CHECKED : BST_UNCHECKED);
      m_pDVCheck->EnableWindow(live ? TRUE : FALSE);
      m_pDVCheck->ShowWindow(SW_SHOW);
    } else {
      // A failed creation leaves the pointer null, which OnCheckDV tests before reading the box.
      m_pDVCheck.reset();
    }
  }

  // Index 0 is m_pMontage itself and index r + 1 its reformatted montage r, so the second
  // reformatted montage is 2. The 0 stays in force when there is no montage column or the
  // processor uses no montage; -1 means that a montage is needed but none was found.
  int montageIndex = 0;
  if (Present(kMontage)) {
    // The rectangle's height includes the dropped list, so it reaches far below the row; the
    // closed field's height is set in Place.
    const CRect place(LeftOf(kMontage), rect.top, RightOf(kMontage, rect.right), rect.top + kDropDownHeight);
    if (!m_pMontageCombo) {
      MakeMontageFont(m_montageFont);
      m_pMontageCombo = MakeSelector(IDC_RECPROC_MONTAGE, place);
      if (m_pMontageCombo) m_pMontageCombo->SetFont(&m_montageFont);
    }
    if (m_pMontageCombo) {
      CRecComboBox& selector = *m_pMontageCombo;
      Place(selector, place, itemHeight);
      selector.ResetContent();
      selector.AddString(m_pMontage->GetMontageName());
      for (UINT r = 0; r < m_pMontage->GetNumReformatedMontages(); ++r)
        selector.AddString(m_pMontage->GetReformatedMontageAt(static_cast<int>(r))->GetMontageName());
      if (specs.GetUsesMontage()) {
        // Every entry begins with an empty text: a processor without a montage has none chosen.
        montageIndex = montageName.IsEmpty() ? -1 : selector.FindString(-1, montageName);
        selector.SetCurSel(montageIndex);
      } else {
        selector.EnableWindow(FALSE);
      }
      selector.ShowWindow(SW_SHOW);
    }
  }

  if (Present(kGeneral)) {
    const CRect place(LeftOf(kGeneral), rect.top, LeftOf(kGeneral) + kGeneralWidth, rect.top + kDropDownHeight);
    if (!m_pGeneralCombo) m_pGeneralCombo = MakeSelector(IDC_RECPROC_GENERAL, place);
    if (m_pGeneralCombo) {
      CRecComboBox& selector = *m_pGeneralCombo;
      Place(selector, place, itemHeight);
      // The files are listed for a montage index, so a processor that uses montages but has none
      // chosen gets an empty, disabled selector, like one that reads no settings file.
      if (!specs.GetUsesGeneralSettingsFile() || (specs.GetUsesMontage() && montageIndex == -1)) {
        selector.ResetContent();
        selector.EnableWindow(FALSE);
      } else {
        FillGeneralSettingsCombo(k, montageIndex);
        const CString file = BaseName(general);
        selector.SetCurSel(file.IsEmpty() ? -1 : selector.FindString(-1, file));
      }
      selector.ShowWindow(SW_SHOW);
    }
  }

  if (Present(kAdditional)) {
    const CRect place(LeftOf(kAdditional), rect.top, rect.right, rect.top + kDropDownHeight);
    Destroy(m_pAdditionalCombo);
    m_pAdditionalCombo = MakeSelector(IDC_RECPROC_ADDITIONAL, place);
    if (m_pAdditionalCombo) {
      CRecComboBox& selector = *m_pAdditionalCombo;
      Place(selector, place, itemHeight);
      if (specs.GetUsesAdditionalParameterFile()) {
        FillAdditionalParametersCombo(k);
      } else {
        selector.ResetContent();
        selector.EnableWindow(FALSE);
      }
      selector.ShowWindow(SW_SHOW);
    }
  }

  // Without a montage column the processor follows m_pMontage, so merely preparing a row also
  // stores its montage name and settings. This comes last because TakeMontage needs the general
  // selector and reads the choice in the additional one.
  if (!Present(kMontage)) GlobalMontageChanged();
  // Returns the keyboard focus to the list after the work on its child controls.
  SetFocus();
  Invalidate();
}

void CRecProcListBox::FillGeneralSettingsCombo(UINT processor, int montageIndex) {
  if (!m_pGeneralCombo || !m_pAdapter) return;
  CRecComboBox& selector = *m_pGeneralCombo;
  const CString folder = PrcSettingsFolder(KvtGetProcSettingsPath(), m_pAdapter->GetStaticSpecsAt(processor));
  selector.ResetContent();
  CString general;
  m_pAdapter->GetParamAt(processor, nullptr, &general, nullptr, nullptr, nullptr);
  // Stays -1 when no listed file has the stored path, compared without regard to case; the
  // selector then shows no choice and ChosenGeneralSettings returns an empty path.
  int chosen = -1;
  PrcListGeneralSettingsFiles(m_pAdapter->GetProcessorAt(processor), folder, montageIndex,
                              [&](const CString& path, const CString& name) {
                                const int at = selector.AddString(name);
                                if (path.CompareNoCase(general) == 0) chosen = at;
                              });
  selector.SetCurSel(chosen);
}

void CRecProcListBox::FillAdditionalParametersCombo(UINT processor) {
  if (!m_pAdditionalCombo || !m_pAdapter) return;
  CRecComboBox& selector = *m_pAdditionalCombo;
  selector.ResetContent();
  // Entry n of m_additionalPaths belongs to entry n of the selector, so both are emptied together.
  m_additionalPaths.RemoveAll();
  // Without the catalogue the selector stays empty, without a message.
  CKorvantaDatabase database;
  if (!database.OpenDb(nullptr, 0, 1, 0)) return;
  const tagKVTPROCSTATICSPECS specs = m_pAdapter->GetStaticSpecsAt(processor);
  CString additional;
  m_pAdapter->GetParamAt(processor, nullptr, nullptr, &additional, nullptr, nullptr);
  int chosen = -1;
  PrcListParameterFiles(database, m_pAdapter->GetProcessorAt(processor), specs.GetParameterFilesPerPatient() != 0,
                        m_strPatientId, [&](const CString& path, const CString& description) {
                          const int at = static_cast<int>(m_additionalPaths.Add(path));
                          // InsertString puts the description at exactly the index its path
                          // received, whereas AddString could sort it elsewhere and break the
                          // pairing with m_additionalPaths.
                          selector.InsertString(at, description);
                          if (path == additional) chosen = at;
                        });
  selector.SetCurSel(chosen);
}

// ---------------------------------------------------------------------------------------------------------
// Changes in the controls

int CRecProcListBox::PickedRow() {
  // The handlers act on the list's selection. The result is -1 without an adapter, without a
  // selection, or when the selection lies past the last processor, and callers then leave
  // everything unchanged.
  const int row = GetCurSel();
  KVT_ASSERT(row >= 0, kRecProcListSource);
  return m_pAdapter && row >= 0 && static_cast<UINT>(row) < m_pAdapter->GetNumProcessors() ? row : -1;
}

// Rebuilds the full path from the folder, the name shown and the extension, since the selector
// holds names only. No separator is added, so the folder must already end with one. It uses
// m_pAdapter unchecked; callers reach it after PickedRow has succeeded.
CString CRecProcListBox::ChosenGeneralSettings(UINT processor) const {
  if (!m_pGeneralCombo) return CString();
  const CString name = Chosen(*m_pGeneralCombo);
  if (name.IsEmpty()) return CString();
  return PrcSettingsFolder(KvtGetProcSettingsPath(), m_pAdapter->GetStaticSpecsAt(processor)) + name +
         kRecProcListExtension;
}

void CRecProcListBox::Store(UINT processor, const CString& montageName, const CString& general,
                            const CString& additional, int digitalVideo, const CString* shownGeneral,
                            const CString* shownAdditional, bool repaint) {
  // The adapter is updated first because BuildRowText reads the montage, files and video flag back
  // from it. The caller must have made sure that m_pAdapter is set.
  m_pAdapter->SetParamAt(processor, montageName, general, additional, digitalVideo, nullptr);
  SetTextAt(static_cast<int>(processor), BuildRowText(processor, shownGeneral, shownAdditional));
  if (repaint) Invalidate();
}

void CRecProcListBox::OnCheckDV() {
  const int row = PickedRow();
  if (row < 0 || !m_pDVCheck) return;
  const UINT k = static_cast<UINT>(row);
  CString montageName, general, additional;
  // SetParamAt takes the parameters together, so the ones that did not change are read first and
  // handed back. The box has already toggled itself, being an automatic check box, so its state is
  // the new value.
  m_pAdapter->GetParamAt(k, &montageName, &general, &additional, nullptr, nullptr);
  Store(k, montageName, general, additional, m_pDVCheck->GetCheck() == BST_CHECKED ? 1 : 0, nullptr, nullptr, false);
}

// Stores a new montage for the selected processor along with the general settings that go with it.
// Nothing happens without a valid row or a general selector. With additionalToo the additional
// path comes from that selector's current choice; otherwise the stored one is kept.
void CRecProcListBox::TakeMontage(const CString& montageName, int montageIndex, bool additionalToo) {
  const int row = PickedRow();
  if (row < 0 || !m_pGeneralCombo) return;
  const UINT k = static_cast<UINT>(row);
  CString additional;
  int video = 0;
  m_pAdapter->GetParamAt(k, nullptr, nullptr, &additional, nullptr, &video);
  // Must precede ChosenGeneralSettings. The refill keeps the stored file selected only if it is
  // listed for the new montage; otherwise the choice is empty and an empty path is stored.
  FillGeneralSettingsCombo(k, montageIndex);
  m_pGeneralCombo->EnableWindow(TRUE);
  const CString general = ChosenGeneralSettings(k);
  if (additionalToo && m_pAdditionalCombo) {
    const int chosen = m_pAdditionalCombo->GetCurSel();
    additional = chosen >= 0 && chosen < m_additionalPaths.GetSize() ? m_additionalPaths[chosen] : CString();
  }
  Store(k, montageName, general, additional, video & m_bDigitalVideo, nullptr, nullptr, true);
}

void CRecProcListBox::OnMontageChanged() {
  if (!m_pMontageCombo) return;
  // The selector's index uses the same numbering as the montage index, 0 for m_pMontage and r + 1
  // for reformatted montage r, so it is passed on directly.
  TakeMontage(Chosen(*m_pMontageCombo), m_pMontageCombo->GetCurSel(), true);
}

void CRecProcListBox::GlobalMontageChanged() {
  if (!m_pMontage) return;
  TakeMontage(m_pMontage->GetMontageName(), 0, Present(kAdditional));
}

void CRecProcListBox::OnGeneralSetChanged() {
  const int row = PickedRow();
  if (row < 0 || !m_pGeneralCombo) return;
  const UINT k = static_cast<UINT>(row);
  CString montageName, additional;
  int video = 0;
  m_pAdapter->GetParamAt(k, &montageName, nullptr, &additional, nullptr, &video);
  const CString shown = Chosen(*m_pGeneralCombo);
  // The row shows the selector's own text while the adapter receives the full path.
  Store(k, montageName, ChosenGeneralSettings(k), additional, video & m_bDigitalVideo, &shown, nullptr, true);
}

void CRecProcListBox::OnAdditionalParChanged() {
  const int row = PickedRow();
  if (row < 0 || !m_pAdditionalCombo) return;
  const UINT k = static_cast<UINT>(row);
  CString montageName, general;
  int video = 0;
  m_pAdapter->GetParamAt(k, &montageName, &general, nullptr, nullptr, &video);
  const int chosen = m_pAdditionalCombo->GetCurSel();
  CString additional, shown;
  // Without a choice both texts stay empty, which clears the stored path and the row's field. With
  // one, the path is stored and the description is shown, since the selector lists descriptions
  // rather than file names.
  if (chosen >= 0 && chosen < m_additionalPaths.GetSize()) {
    additional = m_additionalPaths[chosen];
    shown = Chosen(*m_pAdditionalCombo);
  }
  Store(k, montageName, general, additional, video & m_bDigitalVideo, nullptr, &shown, true);
}
