/*
 * Builds the texts of the list's rows and runs the combo boxes laid over the selected one.
 * PrepareControlsAt replaces the boxes when a row is chosen and fills them from the adapter's
 * settings for that row. A pick reaches one of three handlers, which completes it with the other
 * settings, read from the adapter or the neighbouring boxes, and hands the whole set to Store. The
 * boxes show short texts while paths are stored: general paths are rebuilt from folder, name and
 * extension, additional ones are looked up by entry index in m_additionalFiles. Without an adapter
 * and a recording montage no boxes are made.
 */
#include "workbench/processing/proclistbox.h"

#include <algorithm>

#include "archivist/catalog/database/korvantadatabase.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/filesystem.h"
#include "platform/ui/dc.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/sysmetrics.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/procfiles.h"
#include "workbench/processing/prockeyfilter.h"

namespace {

constexpr char kProcListSource[] = "ProcList";
// Appended to the name picked in the general settings box when the pick becomes a path.
constexpr char kProcListExtension[] = ".sng";
// Texts of Workbench's string table: the readiness words.
constexpr UINT kProcListReady = 24331;
constexpr UINT kProcListNotReady = 24332;
// The row controls need exactly this many column positions.
constexpr int kColumns = 5;

// The entry equal to the text (case ignored), else the first that begins with it (case ignored); -1 when
// none. An empty text therefore selects the first entry.
int FindEntry(CComboBox& box, const CString& text) {
  // Two passes, so that an equal entry further down wins over an earlier one that only begins with
  // the text: with the entries "EEG2" and "EEG", the text "eeg" gives 1, not 0.
  const int count = box.GetCount();
  for (int i = 0; i < count; ++i) {
    CString entry;
    box.GetLBText(i, entry);
    if (entry.CompareNoCase(text) == 0) return i;
  }
  for (int i = 0; i < count; ++i) {
    CString entry;
    box.GetLBText(i, entry);
    if (entry.GetLength() >= text.GetLength() && entry.Left(text.GetLength()).CompareNoCase(text) == 0) return i;
  }
  return -1;
}

// Cuts one tab-separated column, counted from 0, out of a row text. For column 4 the loop steps
// past four tabs and, as no fifth follows, the rest of the text is returned. A text with too few
// tabs gives an empty string.
CString Column(const CString& text, int column) {
  int start = 0;
  for (int i = 0; i < column; ++i) {
    const int tab = text.Find('\t', start);
    if (tab < 0) return CString();
    start = tab + 1;
  }
  const int tab = text.Find('\t', start);
  return tab < 0 ? text.Mid(start) : text.Mid(start, tab - start);
}

}  // namespace

CString PrcProcessorRowText(CProcessorManagerKeyFilteringAdapter& adapter, UINT k, const CString* additionalText) {
  CString first, montageName, generalPath, additionalPath;
  adapter.GetIDAt(k, &first, nullptr, nullptr, nullptr);
  adapter.GetParamAt(k, &montageName, &generalPath, &additionalPath, nullptr, nullptr);
  CString text;
  // The temporary strings behind the casts live until Format returns, so their pointers hold for
  // this call but must not be kept beyond it.
  text.Format("%s\t%s\t%s\t%s\t%s", KvtLoadString(adapter.GetReadyStateAt(k) ? kProcListReady : kProcListNotReady),
              static_cast<LPCSTR>(first), static_cast<LPCSTR>(montageName),
              static_cast<LPCSTR>(CProcColumnList::BaseName(generalPath)),
              static_cast<LPCSTR>(additionalText ? *additionalText : CProcColumnList::BaseName(additionalPath)));
  return text;
}

IMPLEMENT_DYNAMIC(CProcListBox, CProcColumnList)

BEGIN_MESSAGE_MAP(CProcListBox, CProcColumnList)
  ON_CBN_SELCHANGE(IDC_PROCLIST_MONTAGE, OnMontageChanged)
  ON_CBN_SELCHANGE(IDC_PROCLIST_GENERAL, OnGeneralSetChanged)
  ON_CBN_SELCHANGE(IDC_PROCLIST_ADDITIONAL, OnAdditionalParChanged)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CProcListBox::CProcListBox() = default;

// After OnDestroy this second call finds empty pointers and has nothing left to destroy.
CProcListBox::~CProcListBox() { ClearControls(); }

// Each window is destroyed before its object goes, and the font goes last because the montage box
// uses it until then. Repeated calls are fine, as empty pointers are skipped. m_additionalFiles
// keeps its paths until the next fill.
void CProcListBox::ClearControls() {
  for (std::unique_ptr<CRecComboBox>* box : {&m_montage, &m_general, &m_additional}) {
    if (*box && (*box)->GetSafeHwnd()) (*box)->DestroyWindow();
    box->reset();
  }
  m_montageFont.DeleteObject();
}

void CProcListBox::OnDestroy() {
  // The boxes go first, while the list's window, which receives their notifications, still exists.
  ClearControls();
  CProcColumnList::OnDestroy();
}

void CProcListBox::DrawItem(LPDRAWITEMSTRUCT item) {
  // The combo boxes cover the selected row from the montage column on.
  DrawRow(item, RowStyle{true, 2, false, {0, 1}});
}

CString CProcListBox::SettingsFolderOf(int row) {
  return PrcSettingsFolder(KvtGetProcSettingsPath(), m_pAdapter->GetStaticSpecsAt(static_cast<UINT>(row)));
}

void CProcListBox::PrepareControlsAt(int row) {
  if (!m_pAdapter || !m_pMontage) return;
  // The sign is tested before the cast, since -1 as a UINT would be a huge number. A row outside
  // the view just takes the boxes away.
  if (row < 0 || static_cast<UINT>(row) >= m_pAdapter->GetNumProcessors()) {
    ClearControls();
    return;
  }
  // Checked before anything is destroyed, because positions 2 to 4 are read below; with another
  // count the present boxes stay as they are.
  KVT_ASSERT(m_columnPositions.GetSize() == kColumns, kProcListSource);
  if (m_columnPositions.GetSize() != kColumns) return;
  ClearControls();
  ControlsPlaced();
  CRect rect;
  GetItemRect(row, &rect);
  const tagKVTPROCSTATICSPECS specs = m_pAdapter->GetStaticSpecsAt(static_cast<UINT>(row));
  CString montageName, generalPath, additionalPath;
  m_pAdapter->GetParamAt(static_cast<UINT>(row), &montageName, &generalPath, &additionalPath, nullptr, nullptr);

  MakeMontageFont(m_montageFont);

  const auto position = [this](int column) { return static_cast<int>(m_columnPositions[column]); };
  // Three pixels less than the row but at least 1: a row 18 pixels high gives 15.
  const int itemHeight = std::max(rect.Height() - 3, 1);
  // The height of a combo box's window includes its dropped list, so the rectangle reaches below
  // the row. The visible part is set through SetItemHeight, where -1 means the selection field and
  // 0 the list's entries.
  const int bottom = rect.top + kDropDownHeight;
  m_montage = MakeSelector(IDC_PROCLIST_MONTAGE, CRect(position(2), rect.top, position(3), bottom));
  m_general = MakeSelector(IDC_PROCLIST_GENERAL, CRect(position(3), rect.top, position(4), bottom));
  m_additional = MakeSelector(IDC_PROCLIST_ADDITIONAL, CRect(position(4), rect.top, rect.right, bottom));
  for (CRecComboBox* box : {m_montage.get(), m_general.get(), m_additional.get()}) {
    if (!box) continue;
    box->SetItemHeight(-1, static_cast<UINT>(itemHeight));
    box->SetItemHeight(0, static_cast<UINT>(itemHeight));
  }

  // Stays 0 for a processor that uses no montage, so its general settings can still be listed. A
  // failed search makes it -1, which keeps the general settings box disabled.
  int montageIndex = 0;
  if (m_montage) {
    m_montage->SetFont(&m_montageFont);
    // Entries are added in the order of the manager's montage indexes, the recording montage first
    // and reformatted montage k at k + 1, because the entry's index is passed on as the montage
    // index.
    m_montage->AddString(m_pMontage->GetMontageName());
    for (UINT k = 0; k < m_pMontage->GetNumReformatedMontages(); ++k)
      m_montage->AddString(m_pMontage->GetReformatedMontageAt(static_cast<int>(k))->GetMontageName());
    if (specs.GetUsesMontage()) {
      montageIndex = FindEntry(*m_montage, montageName);
      m_montage->SetCurSel(montageIndex);
    } else {
      m_montage->EnableWindow(FALSE);
    }
  }
  if (m_general) {
    // A stored montage name that is not in the list leaves no montage to list files for;
    // OnMontageChanged enables the box again after a pick.
    if (!specs.GetUsesGeneralSettingsFile() || (specs.GetUsesMontage() && montageIndex == -1)) {
      m_general->ResetContent();
      m_general->EnableWindow(FALSE);
    } else {
      FillGeneralSettingsCombo(row, montageIndex);
      m_general->SetCurSel(FindEntry(*m_general, BaseName(generalPath)));
    }
  }
  if (m_additional) {
    if (specs.GetUsesAdditionalParameterFile()) {
      FillAdditionalParametersCombo(row);
    } else {
      m_additional->ResetContent();
      m_additional->EnableWindow(FALSE);
    }
  }
  for (CRecComboBox* box : {m_montage.get(), m_general.get(), m_additional.get()})
    if (box) box->ShowWindow(SW_SHOW);
  SetFocus();
  Invalidate();
}

// Lists the files found for the processor and the montage index and selects the stored one if it
// is among them. Otherwise no entry is selected, which OnMontageChanged takes as no file.
void CProcListBox::FillGeneralSettingsCombo(int row, int montageIndex) {
  if (!m_general || !m_pAdapter) return;
  const UINT k = static_cast<UINT>(row);
  const tagKVTPROCSTATICSPECS specs = m_pAdapter->GetStaticSpecsAt(k);
  m_general->ResetContent();
  if (!specs.GetUsesGeneralSettingsFile()) return;
  const CString folder = PrcSettingsFolder(KvtGetProcSettingsPath(), specs);
  // CreateDirectory adds only the last level of the path, so the parent folder must already exist.
  if (GetFileAttributes(folder) == INVALID_FILE_ATTRIBUTES) CreateDirectory(folder, nullptr);
  CString generalPath;
  m_pAdapter->GetParamAt(k, nullptr, &generalPath, nullptr, nullptr, nullptr);
  CRecComboBox& box = *m_general;
  PrcListGeneralSettingsFiles(m_pAdapter->GetProcessorAt(k), folder, montageIndex,
                              [&](const CString& path, const CString& name) {
                                const int at = box.AddString(name);
                                if (path.CompareNoCase(generalPath) == 0) box.SetCurSel(at);
                              });
}

void CProcListBox::FillAdditionalParametersCombo(int row) {
  if (!m_additional || !m_pAdapter) return;
  const UINT k = static_cast<UINT>(row);
  // Both lists are emptied before the early return, so without a processor or an open database the
  // box stays empty instead of showing old entries.
  m_additional->ResetContent();
  m_additionalFiles.RemoveAll();
  IKvtProcessor* processor = m_pAdapter->GetProcessorAt(k);
  CKorvantaDatabase database;
  if (!processor || !database.OpenDb(nullptr, 0, 0, 0)) return;
  const tagKVTPROCSTATICSPECS specs = m_pAdapter->GetStaticSpecsAt(k);
  CString additionalPath;
  m_pAdapter->GetParamAt(k, nullptr, nullptr, &additionalPath, nullptr, nullptr);
  int chosen = -1;
  PrcListParameterFiles(database, processor, specs.GetParameterFilesPerPatient() != 0, m_pAdapter->GetPatientID(),
                        [&](const CString& path, const CString& description) {
                          // InsertString puts the entry at the given place even in a sorting box,
                          // unlike AddString. That keeps entry n and path n together, which the
                          // handlers rely on.
                          const int at = static_cast<int>(m_additionalFiles.Add(path));
                          m_additional->InsertString(at, description);
                          if (path == additionalPath) chosen = at;
                        });
  // With -1, when the stored path is not listed, nothing is selected.
  m_additional->SetCurSel(chosen);
}

// Callers test for a negative result, which stands for no selected row as well as for no adapter.
int CProcListBox::PickedRow() {
  const int row = GetCurSel();
  KVT_ASSERT(row >= 0, kProcListSource);
  return m_pAdapter ? row : -1;
}

void CProcListBox::Store(int row, const CString& montageName, const CString& generalPath,
                         const CString& additionalPath, const CString* additionalText) {
  const UINT k = static_cast<UINT>(row);
  // SetParamAt replaces all the settings at once, so the video flag, which has no box here, is
  // read first and handed back unchanged.
  int video = 0;
  m_pAdapter->GetParamAt(k, nullptr, nullptr, nullptr, nullptr, &video);
  m_pAdapter->SetParamAt(k, montageName, generalPath, additionalPath, video, nullptr);
  // The text must be built after SetParamAt, since that call may change the readiness shown in the
  // first column.
  SetTextAt(row, PrcProcessorRowText(*m_pAdapter, k, additionalText));
  Invalidate();
}

void CProcListBox::OnMontageChanged() {
  const int row = PickedRow();
  if (row < 0 || !m_montage) return;
  const int picked = m_montage->GetCurSel();
  CString montageName;
  if (picked >= 0) m_montage->GetLBText(picked, montageName);
  const tagKVTPROCSTATICSPECS specs = m_pAdapter->GetStaticSpecsAt(static_cast<UINT>(row));
  CString generalPath, additionalPath;
  if (m_general) {
    if (specs.GetUsesGeneralSettingsFile()) {
      // The stored path is still the old one here, so the refill selects it again if the new
      // montage lists it too. If not, generalPath stays empty and the old file is dropped.
      FillGeneralSettingsCombo(row, picked);
      m_general->EnableWindow(TRUE);
    } else {
      m_general->ResetContent();
      m_general->EnableWindow(FALSE);
    }
    const int general = m_general->GetCurSel();
    if (general >= 0) {
      CString name;
      m_general->GetLBText(general, name);
      generalPath = SettingsFolderOf(row) + name + kProcListExtension;
    }
  }
  // The refill above leaves this box alone, so its current choice is carried over with the new
  // montage.
  const int additional = m_additional ? m_additional->GetCurSel() : -1;
  if (additional >= 0 && additional < m_additionalFiles.GetSize()) additionalPath = m_additionalFiles[additional];
  Store(row, montageName, generalPath, additionalPath, nullptr);
}

void CProcListBox::OnGeneralSetChanged() {
  const int row = PickedRow();
  if (row < 0 || !m_general) return;
  const UINT k = static_cast<UINT>(row);
  CString montageName, generalPath, additionalPath;
  m_pAdapter->GetParamAt(k, &montageName, nullptr, &additionalPath, nullptr, nullptr);
  const int picked = m_general->GetCurSel();
  if (picked >= 0) {
    CString name;
    m_general->GetLBText(picked, name);
    generalPath = SettingsFolderOf(row) + name + kProcListExtension;
  }
  // The fifth column may hold a description from OnAdditionalParChanged, which cannot be had from
  // the stored path, so the shown text is copied before Store rewrites the row.
  const CString shown = Column(GetTextAt(row), 4);
  Store(row, montageName, generalPath, additionalPath, &shown);
}

void CProcListBox::OnAdditionalParChanged() {
  const int row = PickedRow();
  if (row < 0 || !m_additional) return;
  const UINT k = static_cast<UINT>(row);
  CString montageName, generalPath, additionalPath, description;
  m_pAdapter->GetParamAt(k, &montageName, &generalPath, nullptr, nullptr, nullptr);
  const int picked = m_additional->GetCurSel();
  if (picked >= 0 && picked < m_additionalFiles.GetSize()) {
    additionalPath = m_additionalFiles[picked];
    m_additional->GetLBText(picked, description);
  }
  // The description is passed even when empty: without a pick the fifth column goes blank.
  Store(row, montageName, generalPath, additionalPath, &description);
}
