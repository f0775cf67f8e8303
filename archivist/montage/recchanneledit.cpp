// The recording montage editor's channel fields (electrodes, base frequency, sampling rate, type, unit,
// colour), how they follow the selected channels and the electrodes picked on the map, and what Add,
// Insert and Replace hand to the recording model.
#include <initializer_list>

#include "archivist/montage/editrecmtgdlg.h"
#include "archivist/montage/elecmapwnd.h"
#include "archivist/storage/archivistmodule.h"
#include "commons/commonsutil.h"
#include "platform/ui/app.h"
#include "platform/ui/commdlg.h"
#include "prompter/kvmsgbox.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace {

// KvtGetBaseFrequency is asked for indexes 0 to 28; results below kLowestBaseFrequency are not
// offered.
constexpr UINT kBaseFrequencyIndexes = 29;
constexpr UINT kLowestBaseFrequency = 64;
constexpr UINT kDefaultBaseFrequency = 200;
constexpr UINT kRecChannelEditDefaultFrequency = 200;
constexpr UINT kTypes = 32;
constexpr UINT kUnits = 16;
// Given to electrodes that belong to an electrode group; it is the second row of the unit table.
constexpr UINT kSeegType = 2;
constexpr DWORD kBeepHz = 400;
constexpr DWORD kBeepMs = 200;
// No preprocessing; channels sample by the first under-sampling method.
constexpr char kNoPreprocessing[] = "";
constexpr UINT kUnderSampling = 1;

// Messages.
constexpr UINT kRecChannelEditGap = 23118;
constexpr UINT kInvalidBase = 23131;
constexpr UINT kDuplicate = 23126;
constexpr UINT kAskDropOtherReference = 23128;
constexpr UINT kTooManyChannels = 23093;
constexpr UINT kMacroName = 22350;
constexpr UINT kReplacing = 23580;
constexpr UINT kNotReplaced = 23127;
constexpr UINT kAskConflict = 22342;
constexpr UINT kAskInUse = 22331;
constexpr UINT kAskEvents = 22344;

// The unit codes offered for each trace type 1 to 32, in order; 0 ends a list.
constexpr UINT kAllUnits[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0};
// Indexed by type - 1: type 8 is row 7, with units 1 and 2. A row holds at most three codes,
// because the fourth element must stay 0 to end the list.
constexpr UINT kUnitsOfType[kTypes][4] = {
    {1},        // EEG
    {1},        // SEEG
    {1},        // EMG
    {1},        // ESP
    {4},        // SpO2
    {1},        // MOV
    {1},        // EOG
    {1, 2},     // EKG
    {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0},  // X1 to X8: every unit
    {16, 2},    // PHOT
    {5, 6},     // PRES
    {7, 8},     // VOL
    {9},        // ACID
    {10, 11},   // TEMP
    {2},        // POS
    {1},        // FLOW
    {1},        // EFF
    {12},       // RATE
    {13, 14},   // LENG
    {16, 15},   // LIGH
    {16},       // DINP
    {1},        // MIC
    {1},        // ECoG
    {5, 6},     // CO2
    {16, 6, 5}  // PLTH
};
// Types 9 to 16 are the rows holding only 0; FillUnits uses kAllUnits for them instead.
constexpr UINT kFirstFreeType = 9;
constexpr UINT kLastFreeType = 16;

// How one question of Replace has been answered for all further channels.
enum class ForAll { kAsk, kYes, kNo };

CString Number(UINT value) {
  CString text;
  text.Format("%u", value);
  return text;
}

}  // namespace

CString CEditRecordingMontageDialog::Electrode(int id) const {
  CString text;
  GetDlgItemText(id, text);
  return text;
}

// Empty when no row is selected, which callers cannot tell from a row with empty text.
CString CEditRecordingMontageDialog::SelectedText(const CComboBox& box) {
  CString text;
  const int selected = box.GetCurSel();
  if (selected >= 0) box.GetLBText(selected, text);
  return text;
}

// Reads the number stored as item data when the box was filled, so the text is not parsed; 0 when
// no row is selected.
UINT CEditRecordingMontageDialog::SelectedNumber(const CComboBox& box) {
  const int selected = box.GetCurSel();
  return selected >= 0 ? static_cast<UINT>(box.GetItemData(selected)) : 0;
}

// ---- The lists -------------------------------------------------------------------------------------------

void CEditRecordingMontageDialog::FillBaseFrequencies() {
  m_baseFrequency.ResetContent();
  for (UINT index = 0; index < kBaseFrequencyIndexes; ++index) {
    const UINT frequency = KvtGetBaseFrequency(index);
    if (frequency < kLowestBaseFrequency) continue;
    m_baseFrequency.SetItemData(m_baseFrequency.AddString(Number(frequency)), frequency);
  }
  UINT base = m_pWorking->GetBaseFrequency();
  if (base == 0) base = kDefaultBaseFrequency;
  int row = 0;
  const int count = m_baseFrequency.GetCount();
  while (row < count && static_cast<UINT>(m_baseFrequency.GetItemData(row)) < base) ++row;
  // A base frequency that is not on offer gets a row of its own at its place in rising order: with
  // rows 200 and 256, a base of 250 goes between them.
  if (row == count || static_cast<UINT>(m_baseFrequency.GetItemData(row)) != base) {
    row = m_baseFrequency.InsertString(row, Number(base));
    m_baseFrequency.SetItemData(row, base);
  }
  m_baseFrequency.SetCurSel(row);
  // SetCurSel sends no selection message, so the handler is called directly to pass the base to
  // the montage and fill the sampling rates.
  OnSelChangeBasefrequency();
  // Set after the first fill, because LoadSamplingFrequencies restores the earlier rate only while
  // this is 0. Later changes of the base select the highest rate.
  m_bFilledOnce = 1;
}

void CEditRecordingMontageDialog::OnSelChangeBasefrequency() {
  if (m_baseFrequency.GetCurSel() < 0) return;
  // When the montage refuses the base, both boxes lose their selection, and AreFieldsComplete
  // stays false until a rate is selected again.
  if (!m_pWorking->SetBaseFrequency(SelectedNumber(m_baseFrequency))) {
    AfxMessageBox(ArchivistLoadString(kInvalidBase), MB_OK);
    m_baseFrequency.SetCurSel(-1);
    m_frequency.ResetContent();
    return;
  }
  LoadSamplingFrequencies();
}

void CEditRecordingMontageDialog::LoadSamplingFrequencies() {
  // Read before ResetContent, which would lose the text.
  const CString remembered = SelectedText(m_frequency);
  m_frequency.ResetContent();
  if (m_baseFrequency.GetCurSel() < 0) return;
  // The base frequency halved while it stays even and at least a 64th of itself.
  const UINT base = SelectedNumber(m_baseFrequency);
  // A base of 200 gives 200, 100, 50 and 25, where the odd number ends the list. A base of 1024
  // gives seven rates, down to 16. A base of 0 gives none.
  for (UINT rate = base; rate > 0 && rate >= base / 64;) {
    m_frequency.SetItemData(m_frequency.AddString(Number(rate)), rate);
    if (rate % 2) break;
    rate /= 2;
  }
  if (m_frequency.GetCount() == 0) return;
  m_frequency.SetCurSel(0);
  if (!m_bFilledOnce) {
    const int row = m_frequency.FindStringExact(-1, remembered);
    if (!remembered.IsEmpty() && row >= 0) m_frequency.SetCurSel(row);
  }
}

void CEditRecordingMontageDialog::FillUnits(UINT type) {
  m_unit.ResetContent();
  // Types count from 1; the caller passes 0 for no selection, which leaves the unit box empty.
  if (type < 1 || type > kTypes) return;
  const UINT* units = type >= kFirstFreeType && type <= kLastFreeType ? kAllUnits : kUnitsOfType[type - 1];
  for (; *units; ++units) m_unit.AddString(KvtGetUnitName(*units));
}

// ---- Field handlers --------------------------------------------------------------------------------------

void CEditRecordingMontageDialog::OnSelChangeType() {
  // The m_apply flags tell Replace which fields to write to the selected channels. A field whose
  // flag is 0 keeps each channel's own value.
  m_apply[kApplyType] = 1;
  OnUpdateAddButtons();
  const int selected = m_type.GetCurSel();
  FillUnits(selected >= 0 ? static_cast<UINT>(selected) + 1 : 0);
  if (selected < 0) return;
  m_unit.SetCurSel(0);
  // Marks the unit as changed along with the type, so Replace writes the new type's unit as well.
  OnSelChangeUnit();
}

void CEditRecordingMontageDialog::OnSelChangeUnit() {
  m_apply[kApplyUnit] = 1;
  OnUpdateAddButtons();
}

void CEditRecordingMontageDialog::OnSelChangeFrequency() {
  m_apply[kApplyFrequency] = 1;
  OnUpdateAddButtons();
}

void CEditRecordingMontageDialog::OnChangeElectrode2() {
  m_apply[kApplyElectrode2] = 1;
  OnUpdateAddButtons();
}

void CEditRecordingMontageDialog::OnSetColor() {
  CColorDialog dialog(m_traceColor, 0, this);
  // Cancelling leaves both the colour and its flag as they were.
  if (dialog.DoModal() != IDOK) return;
  m_traceColor = dialog.GetColor();
  UpdateColorSample(1);
  m_apply[kApplyColor] = 1;
  OnUpdateAddButtons();
}

// Electrode 2 is not required, so a channel may be added without a reference.
bool CEditRecordingMontageDialog::AreFieldsComplete() {
  return !Electrode(IDC_RECMTG_ELECTRODE1).IsEmpty() && m_frequency.GetCurSel() >= 0 && m_type.GetCurSel() >= 0 &&
         m_unit.GetCurSel() >= 0 && m_bColorDefined;
}

void CEditRecordingMontageDialog::OnUpdateAddButtons() {
  // EN_CHANGE comes while the template's controls are made, before they are bound.
  if (!m_frequency.GetSafeHwnd() || !m_type.GetSafeHwnd() || !m_unit.GetSafeHwnd()) return;
  const int selected = SelectedCount();
  if (!m_bReadOnly) {
    const bool complete = AreFieldsComplete();
    GetDlgItem(IDC_RECMTG_ADD)->EnableWindow(complete);
    // Insert needs exactly one selected row, since that row gives the position.
    GetDlgItem(IDC_RECMTG_INSERT)->EnableWindow(complete && selected == 1);
  }
  // Replace does not need complete fields, because fields left blank by a mixed selection keep
  // each channel's own value.
  if (!m_bViewOnly) GetDlgItem(IDC_RECMTG_REPLACE)->EnableWindow(selected >= 1);
}

// Loads the edit fields from the selected channels. The first one supplies the values and raises
// all flags; each later one clears the flag of every field in which it differs. Two channels that
// differ only in colour thus leave the colour flag at 0 and the others at 1.
void CEditRecordingMontageDialog::OnEdit() {
  for (int& flag : m_apply) flag = 0;
  CString electrode1, electrode2;
  UINT frequency = 0, type = 0, unit = 0;
  DWORD colour = 0;
  bool any = false;
  for (int row = 0; row < m_channels.GetCount(); ++row) {
    if (!IsSelected(row)) continue;
    const UINT c = static_cast<UINT>(row);
    if (!any) {
      any = true;
      electrode1 = m_pWorking->GetElectrodeName1(c);
      electrode2 = m_pWorking->GetElectrodeName2(c);
      frequency = m_pWorking->GetFrequency(c);
      type = m_pWorking->GetType(c);
      unit = m_pWorking->GetUnit(c);
      colour = m_pWorking->GetColor(c);
      for (int& flag : m_apply) flag = 1;
      continue;
    }
    if (electrode1 != m_pWorking->GetElectrodeName1(c)) m_apply[kApplyElectrode1] = 0;
    if (electrode2 != m_pWorking->GetElectrodeName2(c)) m_apply[kApplyElectrode2] = 0;
    if (frequency != m_pWorking->GetFrequency(c)) m_apply[kApplyFrequency] = 0;
    if (type != m_pWorking->GetType(c)) m_apply[kApplyType] = 0;
    if (unit != m_pWorking->GetUnit(c)) m_apply[kApplyUnit] = 0;
    if (colour != m_pWorking->GetColor(c)) m_apply[kApplyColor] = 0;
  }
  // The flags are copied because filling the controls runs handlers that raise them again; the
  // last loop puts the copies back.
  int kept[kApplyFields];
  for (int field = 0; field < kApplyFields; ++field) kept[field] = m_apply[field];
  SetDlgItemText(IDC_RECMTG_ELECTRODE1, kept[kApplyElectrode1] ? electrode1.GetString() : "");
  SetDlgItemText(IDC_RECMTG_ELECTRODE2, kept[kApplyElectrode2] ? electrode2.GetString() : "");
  if (!any) {
    // With nothing selected, the first type and its first unit are offered, while the sampling
    // rate and colour stay as they are.
    m_type.SetCurSel(0);
    OnSelChangeType();
  } else {
    m_frequency.SetCurSel(kept[kApplyFrequency] ? m_frequency.FindString(-1, Number(frequency)) : -1);
    m_type.SetCurSel(kept[kApplyType] ? m_type.FindStringExact(-1, KvtGetTraceTypeName(type)) : -1);
    // Must come before the unit is selected, because it refills the unit box for the type and
    // selects its first unit.
    OnSelChangeType();
    if (kept[kApplyUnit]) m_unit.SetCurSel(m_unit.FindStringExact(-1, KvtGetUnitName(unit)));
    if (kept[kApplyColor]) {
      m_traceColor = colour;
      UpdateColorSample(1);
    } else {
      UpdateColorSample(0);
    }
  }
  for (int field = 0; field < kApplyFields; ++field) m_apply[field] = kept[field];
  OnUpdateAddButtons();
}

// ---- Electrodes picked on the map ------------------------------------------------------------------------

void CEditRecordingMontageDialog::SelectElectrode(CString name) {
  // The name goes to electrode 2 when that target is checked. Otherwise it goes to electrode 1,
  // but only with at most one channel selected; with several it is ignored.
  if (IsDlgButtonChecked(IDC_RECMTG_TARGET2)) {
    SetDlgItemText(IDC_RECMTG_ELECTRODE2, name);
  } else if (SelectedCount() <= 1) {
    SetDlgItemText(IDC_RECMTG_ELECTRODE1, name);
    if (CPhysicalMontage::IsStdElec(name)) {
      const UINT type = CPhysicalMontage::GetStdElecTypeCode(name);
      if (type <= kTypes) {
        // Type codes start at 1 and rows at 0, so code 1 selects row 0.
        m_type.SetCurSel(static_cast<int>(type) - 1);
        OnSelChangeType();
      }
    }
  }
  OnUpdateAddButtons();
}

LRESULT CEditRecordingMontageDialog::OnSelect(WPARAM flags, LPARAM name) {
  if (m_bViewOnly) return 0;
  const CString picked = *reinterpret_cast<const CString*>(name);
  const int rememberedType = m_type.GetCurSel() + 1;
  if (flags & ELECTRODEMAP_SINGLE) SelectElectrode(picked);
  if ((flags & ELECTRODEMAP_DOUBLE) && !m_bReadOnly) {
    // A double click on the map is preceded by a single click, which has already filled the
    // fields, so here the channel is only added. The state of the Add button stands for the
    // completeness check.
    if (!GetDlgItem(IDC_RECMTG_ADD)->IsWindowEnabled()) {
      Beep(kBeepHz, kBeepMs);
      return 1;
    }
    // A name that is no standard electrode keeps the type chosen before the pick, with its first unit.
    if (!CPhysicalMontage::IsStdElec(picked)) {
      m_type.SetCurSel(rememberedType - 1);
      OnSelChangeType();
    }
    const int before = m_channels.GetCount();
    OnAdd();
    // OnAdd returns nothing, so success shows in the row count. New channels are appended, hence
    // the last row is the one to select and load.
    if (m_channels.GetCount() > before) {
      ShowRowSelection(m_channels.GetCount() - 1);
      OnEdit();
      UpdateUpDnStatus();
      SetFlagOfChanging();
      UpdateEditButtonsRec();
      OnUpdateAddButtons();
    }
  }
  return 1;
}

LRESULT CEditRecordingMontageDialog::OnSelectList(WPARAM flags, LPARAM names) {
  const CStringArray& picked = *reinterpret_cast<const CStringArray*>(names);
  CString joined;
  for (INT_PTR i = 0; i < picked.GetSize(); ++i) {
    // AddRecChannel splits at the same character: picking C3 and C4 gives "C3;C4", which becomes
    // two channels.
    if (i) joined += ';';
    joined += picked.GetAt(i);
  }
  // Goes ahead of the view-only test because OnSelect makes that test itself. The address of the
  // local string is good for this direct call.
  if (flags & ELECTRODEMAP_DOUBLE) return OnSelect(ELECTRODEMAP_DOUBLE, reinterpret_cast<LPARAM>(&joined));
  if (m_bViewOnly) return 0;
  if (IsDlgButtonChecked(IDC_RECMTG_TARGET2)) {
    // Electrode 2 takes a single name, so several names or the gap text empty the field.
    const bool none = joined == ArchivistLoadString(kRecChannelEditGap) || joined.Find(';') >= 0;
    SetDlgItemText(IDC_RECMTG_ELECTRODE2, none ? "" : joined.GetString());
  } else if (SelectedCount() <= 1) {
    SetDlgItemText(IDC_RECMTG_ELECTRODE1, joined);
    const CPhysicalMontage* physical = m_pWorking->GetPhysicalMontage();
    if (picked.GetSize() > 1) {
      // One type for all the names, when they agree on it.
      UINT common = 0;
      bool same = true;
      for (INT_PTR i = 0; i < picked.GetSize() && same; ++i) {
        const CString& name = picked.GetAt(i);
        // Group membership is tested before the standard names, so it wins when both apply. A name
        // that is neither counts as type 1.
        const UINT kind = physical->IsElecOfGroup(name)         ? kSeegType
                          : CPhysicalMontage::IsStdElec(name) ? CPhysicalMontage::GetStdElecTypeCode(name)
                                                              : 1;
        if (i == 0) common = kind;
        same = kind == common;
      }
      if (same && common <= kTypes) {
        m_type.SetCurSel(static_cast<int>(common) - 1);
        OnSelChangeType();
      } else {
        // Names of different types leave type and unit unselected, which keeps the fields
        // incomplete until the user chooses.
        m_type.SetCurSel(-1);
        m_unit.SetCurSel(-1);
      }
    }
    // Covers the single pick. A name that is neither in a group nor standard leaves the chosen
    // type alone.
    if (physical->IsElecOfGroup(joined)) {
      m_type.SetCurSel(static_cast<int>(kSeegType) - 1);
      OnSelChangeType();
    } else if (CPhysicalMontage::IsStdElec(joined)) {
      m_type.SetCurSel(static_cast<int>(CPhysicalMontage::GetStdElecTypeCode(joined)) - 1);
      OnSelChangeType();
    }
  }
  OnUpdateAddButtons();
  return 1;
}

// ---- Add, Insert and Replace -----------------------------------------------------------------------------

void CEditRecordingMontageDialog::OnAdd() { AddRecChannel(0); }
void CEditRecordingMontageDialog::OnInsert() { AddRecChannel(1); }
void CEditRecordingMontageDialog::OnReplace() { AddRecChannel(2); }

// Mode 0 appends, 1 inserts before the first selected row and 2 replaces the selected channels.
// All modes share the splitting, the macro name check and the gathering of field values; then they
// part.
void CEditRecordingMontageDialog::AddRecChannel(int mode) {
  const CString typed1 = Electrode(IDC_RECMTG_ELECTRODE1);
  CString electrode2 = Electrode(IDC_RECMTG_ELECTRODE2);
  CStringArray names;
  for (int start = 0;;) {
    const int semicolon = typed1.Find(';', start);
    // For "C3;C4" the first pass takes 2 characters from 0 and the second takes the rest from 3.
    // Empty text yields one empty name, so the array starts with at least one element.
    names.Add(typed1.Mid(start, semicolon < 0 ? typed1.GetLength() - start : semicolon - start));
    if (semicolon < 0) break;
    start = semicolon + 1;
  }

  // A channel may not be named like a macro of a display montage.
  for (UINT r = 0; r < m_pWorking->GetNumReformatedMontages(); ++r) {
    const CReformatedMontage* montage = m_pWorking->GetReformatedMontageAt(static_cast<int>(r));
    for (UINT g = 0; g < montage->GetNumGlobals(); ++g) {
      const CString global = montage->GetGlobalName(g);
      if ((!typed1.IsEmpty() && typed1.CompareNoCase(global) == 0) ||
          (!electrode2.IsEmpty() && electrode2.CompareNoCase(global) == 0)) {
        AfxMessageBox(ArchivistLoadString(kMacroName), MB_OK);
        return;
      }
    }
  }

  // The fallback applies when no rate is selected, as after a mixed selection; Replace then takes
  // each channel's own rate because the flag is 0.
  UINT frequency = m_frequency.GetCurSel() >= 0 ? SelectedNumber(m_frequency) : kRecChannelEditDefaultFrequency;
  UINT type = static_cast<UINT>(m_type.GetCurSel() + 1);
  UINT unit = 0;
  const CString unitName = SelectedText(m_unit);
  // The unit box holds names only, so the code is found by comparing the names of codes 1 to 16;
  // it stays 0 without a selection.
  for (UINT code = 1; code <= kUnits && m_unit.GetCurSel() >= 0; ++code) {
    if (unitName == KvtGetUnitName(code)) {
      unit = code;
      break;
    }
  }
  DWORD colour = m_traceColor;
  int firstSelected = -1, lastSelected = -1;
  GetTopBottomSelectedIndice(&firstSelected, &lastSelected);

  // Pairs that exist already, and electrodes that another reference uses. Replace compares with the
  // channels it does not change, and only when it changes electrode 1.
  if (mode != 2 || m_apply[kApplyElectrode1]) {
    // Kept outside the loops so that the duplicate message and the reference question each appear
    // at most once per call; the one answer then serves all further matches.
    bool duplicateShown = false, otherReferenceAsked = false, dropOtherReference = false;
    for (UINT c = 0; c < m_pWorking->GetNumChannels() && names.GetSize() > 0; ++c) {
      if (mode == 2 && static_cast<int>(c) == firstSelected) continue;
      const CString channel1 = m_pWorking->GetElectrodeName1(c);
      const CString channel2 = m_pWorking->GetElectrodeName2(c);
      // The index moves on only when nothing was removed, because RemoveAt brings the next name to
      // the same place.
      for (INT_PTR i = 0; i < names.GetSize();) {
        CString name = names.GetAt(i);
        name.Trim();
        if (name.CompareNoCase(channel1) != 0) {
          ++i;
          continue;
        }
        // The same pair is dropped without asking. The same electrode 1 with another reference,
        // such as C3-A2 beside an existing C3-A1, leads to the question below.
        if (electrode2.CompareNoCase(channel2) == 0) {
          if (!duplicateShown) AfxMessageBox(ArchivistLoadString(kDuplicate), MB_OK);
          duplicateShown = true;
          names.RemoveAt(i);
          continue;
        }
        if (!otherReferenceAsked)
          dropOtherReference = AfxMessageBox(ArchivistLoadString(kAskDropOtherReference), MB_YESNO) == IDYES;
        otherReferenceAsked = true;
        if (dropOtherReference)
          names.RemoveAt(i);
        else
          ++i;
      }
    }
  }
  // Every name was dropped above, so nothing is changed or marked as changed.
  if (names.GetSize() == 0) return;

  if (mode == 0 || mode == 1) {
    if (mode == 1 && firstSelected < 0) return;
    const UINT channels = m_pWorking->GetNumChannels();
    // The whole list is counted before the first channel is made, so exceeding the limit adds none
    // of them.
    if (channels >= static_cast<UINT>(kMaxChannels) || names.GetSize() + channels > static_cast<UINT>(kMaxChannels)) {
      CString text;
      text.Format(ArchivistLoadString(kTooManyChannels), kMaxChannels);
      AfxMessageBox(text, MB_OK | MB_ICONERROR);
      return;
    }
    UINT position = mode == 1 ? static_cast<UINT>(firstSelected) : 0;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
      CString name = names.GetAt(i);
      name.Trim();
      // A refusal stops at once; the channels made before stay, in the montage and in the list.
      if (mode == 0) {
        if (!m_pWorking->AddChannel(name, electrode2, type, unit, frequency, colour, kUnderSampling, kNoPreprocessing))
          return;
        AppendRow(m_pWorking->GetNumChannels() - 1);
      } else {
        if (!m_pWorking->InsertChannel(position, name, electrode2, type, unit, frequency, colour, kUnderSampling,
                                       kNoPreprocessing)) {
          // The list shows the channels inserted before the refusal too.
          if (position > static_cast<UINT>(firstSelected)) ReloadChannels(static_cast<UINT>(firstSelected));
          return;
        }
        // Keeps the typed order: "C3;C4" inserted at row 5 puts C3 at 5 and C4 at 6.
        ++position;
      }
    }
    if (mode == 0) {
      // An index of -1 means every row, so nothing stays selected after an append.
      m_channels.SetSel(-1, FALSE);
    } else {
      ReloadChannels(static_cast<UINT>(firstSelected));
      ShowRowSelection(firstSelected);
    }
  } else {
    // Replace takes one electrode 1 for the selection; a list of names ends here without a change.
    if (typed1.Find(';') >= 0) return;
    const bool several = SelectedCount() > 1;
    CString electrode1 = typed1;
    // One memory per question, so "yes for all" to a conflict does not answer the question about
    // channels in use.
    ForAll conflictAnswer = ForAll::kAsk, inUseAnswer = ForAll::kAsk, eventAnswer = ForAll::kAsk;
    bool cancelled = false;
    for (int row = 0; row < m_channels.GetCount() && !cancelled; ++row) {
      if (!IsSelected(row)) continue;
      CWaitCursor wait;
      const UINT p = static_cast<UINT>(row);
      // Fields the selection did not agree on keep each channel's own value; the values carry on.
      if (!m_apply[kApplyElectrode1]) electrode1 = m_pWorking->GetElectrodeName1(p);
      if (!m_apply[kApplyElectrode2]) electrode2 = m_pWorking->GetElectrodeName2(p);
      if (!m_apply[kApplyType]) type = m_pWorking->GetType(p);
      if (!m_apply[kApplyUnit]) unit = m_pWorking->GetUnit(p);
      if (!m_apply[kApplyFrequency]) frequency = m_pWorking->GetFrequency(p);
      if (!m_apply[kApplyColor]) colour = m_pWorking->GetColor(p);
      // Read before the change, because the questions and the failure message name the channel by
      // it.
      const CString label = m_pWorking->GetLabel(p);

      bool arose = false, accepted = false;
      // Puts one question or uses its remembered answer. A remembered no returns with arose set
      // and accepted untouched. Any button other than yes or no, or a negative result, cancels the
      // whole run.
      auto ask = [&](ForAll& memory, UINT question) {
        arose = true;
        if (memory == ForAll::kYes) accepted = true;
        if (memory != ForAll::kAsk) return;
        const int answer = AskAboutChannel(kReplacing, label, question, several);
        const int button = answer & KVID_BUTTONMASK;
        // The result carries the button and the "for all" mark in one number, so each is masked
        // out separately.
        const bool forAll = answer > 0 && (answer & KVID_ASKAGAIN) == KVID_ASKAGAIN;
        if (answer < 0 || (button != KVID_YES && button != KVID_NO)) {
          cancelled = true;
        } else if (button == KVID_YES) {
          accepted = true;
          if (forAll) memory = ForAll::kYes;
        } else if (forAll) {
          memory = ForAll::kNo;
        }
      };
      bool eventCase = false;
      const bool otherReference = electrode2.CompareNoCase(m_pWorking->GetElectrodeName2(p)) != 0;
      // Colour is not compared here, so a change of colour alone raises no question.
      if (otherReference || type != m_pWorking->GetType(p) || unit != m_pWorking->GetUnit(p) ||
          frequency != m_pWorking->GetFrequency(p)) {
        if (m_pWorking->CheckChannelPropertyInConflict(p, electrode1, electrode2, type, unit, frequency, colour,
                                                       kUnderSampling, kNoPreprocessing))
          ask(conflictAnswer, kAskConflict);
        else if (otherReference)
          eventCase = true;
      }
      if (!cancelled && electrode1.CompareNoCase(m_pWorking->GetElectrodeName1(p)) != 0) {
        if (!electrode1.IsEmpty() && m_pWorking->CheckChannelInUse(p))
          ask(inUseAnswer, kAskInUse);
        else
          eventCase = true;
      }
      // Asked when an electrode name changes without one of the questions above, the label is in
      // use, and no other recording channel carries the same label.
      if (!cancelled && eventCase && IsRecChLabelInUse(label) && !m_pWorking->IsRecChLabelFoundElseInRecMtg(label))
        ask(eventAnswer, kAskEvents);
      // Cancelling ends the loop, but channels replaced before it stay replaced; the steps after
      // the loop still run for them.
      if (cancelled) break;
      // A channel that raised no question goes straight to the change. One whose questions were
      // all declined is skipped, and the loop continues with the next.
      if (arose && !accepted) continue;
      int references = 0, globals = 0, referencesDeleted = 0, globalsDeleted = 0;
      if (!m_pWorking->CarryChangeRecordingChannel(p, &references, &globals, &referencesDeleted, &globalsDeleted,
                                                   electrode1, electrode2, type, unit, frequency, colour,
                                                   kUnderSampling, kNoPreprocessing,
                                                   IsToUpdateRefChLabelWhenChangRecCh())) {
        const CString text = ArchivistLoadString(kReplacing) + "\n" + label + "\n\n" + ArchivistLoadString(kNotReplaced);
        AfxMessageBox(text, MB_OK);
        return;
      }
      ReplaceRow(p);
      m_channels.SetSel(row, TRUE);
    }
    // With no row selected and no colour defined, the field falls back to 0, which is black.
    if (!m_bViewOnly && SelectedCount() == 0 && !m_bColorDefined) {
      m_traceColor = 0;
      UpdateColorSample(1);
    }
  }
  SetFlagOfChanging();
  UpdateEditButtonsRec();
  OnUpdateAddButtons();
}
