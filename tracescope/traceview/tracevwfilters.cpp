// The trace view's display filters and channel display settings: the link between the view's display file
// and the main frame's filter bar in both directions (the view loads its filter state into the bar and
// takes the bar's choices back when the bar notifies it), the rebuild of the filtering after a change, the
// Filters menu, the notch frequency and the channel display dialog.
#include "commons/commonsutil.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/logmtg.h"
#include "workbench/display/chnsensdlg.h"
#include "workbench/display/filterbar.h"

namespace {

// Keeps the filter choices of the display file, the filter bar and the application configuration
// in step. UpdateFilterBar copies from the file to the bar; OnFilterBarChanged runs the other way,
// taking the bar's selections and then rebuilding through ApplyFilterChange, where the sleep
// filter of review mode 3 is also switched. Filter records are tied to channels by label, not by
// index, so a record can exist without a channel in the current montage. The channel display
// dialog follows the same pattern: filled from the file, and written back only after OK.
constexpr int kSleepMode = 3;
constexpr int kFiltersLastType = 32;
constexpr UINT kNotch60Cmd = 33218;

CFilterlDlgBar* FilterBar() {
  CMainFrame* main = GetMainFrameWnd();
  return main ? &main->GetFilterBar() : nullptr;
}

// The selection of a list, 0 when there is none or it lies beyond the last allowed entry.
int CheckedSelection(const CComboBox& list, int last) {
  // A list without a window counts as having no selection. With a last entry of 32, a selection of
  // 40 also falls back to 0.
  const int selected = list.GetSafeHwnd() ? list.GetCurSel() : CB_ERR;
  return selected == CB_ERR || selected < 0 || selected > last ? 0 : selected;
}

CString EntryText(const CComboBox& list, int index) {
  CString text;
  // The index is checked against the count because GetLBText needs an existing entry. The bar's
  // wording for no filter is then turned into kFilterNone, the name the display file works with.
  if (list.GetSafeHwnd() && index < list.GetCount()) list.GetLBText(index, text);
  return text == kFilterNoText ? CString(kFilterNone) : text;
}

}  // namespace

void CTraceView::UpdateFilterBar() {
  CFilterlDlgBar* bar = FilterBar();
  CDspFile* file = GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!bar || !montage) return;
  // 1.
  const int channels = static_cast<int>(montage->GetNumChannels());
  bar->SetView(this, nullptr);
  bar->SetNumChannels(channels);
  // 2.
  if (GetReviewMode() == kSleepMode) {
    bar->SetSleepFilterClicked(file->GetSleepFilterOn());
    bar->ChangeSleepButton(file->GetSleepFilterOn());
  }
  // 3.
  for (int i = 0; i < channels && i < kFilterMaxChannels; ++i) {
    bar->SetChanLabelAt(i, montage->GetLabel(static_cast<UINT>(i)));
    bar->SetChanTypeAt(i, montage->GetType(static_cast<UINT>(i)));
  }
  // 4.
  bar->m_FilterPerChArray.RemoveAll();
  for (INT_PTR r = 0; r < file->GetFilterPerChannelCount(); ++r) {
    const FILTER_perCH_SETTINGS& record = file->GetFilterPerChannelAt(r);
    bar->AddFilterPerChSetting(record.strLabel, record.strLowFilter, record.strHighFilter, record.nNotch);
  }
  // 5.
  bar->ConstructTypeArray();
  if (bar->HasAvailableChanType()) {
    // This flag also enables the Filters menu: OnUpdateFilterCommand and OnUpdateApplySleepFilter
    // read it, so the menu and the toolbar are switched together.
    m_nFilterDlgMode = TRUE;
    CString low[kFilterTraceTypes];
    CString high[kFilterTraceTypes];
    int notch[kFilterTraceTypes] = {};
    // The loop starts at 0 so that the array index equals the type number; a list starting at type
    // 1 would shift every selection by one.
    for (int t = 0; t < kFilterTraceTypes; ++t) {
      low[t] = file->GetLowFilterOfType(t);
      high[t] = file->GetHighFilterOfType(t);
      notch[t] = file->GetNotchOfType(t);
    }
    bar->SetSelectionsPerType(low, high, notch, static_cast<UINT>(file->GetTypeForFilter()));
    bar->EnableFilterToolbar(TRUE);
  } else {
    m_nFilterDlgMode = FALSE;
    bar->EnableFilterToolbar(FALSE);
  }
}

void CTraceView::TakeFilterBarSelections() {
  CFilterlDlgBar* bar = FilterBar();
  CDspFile* file = GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!bar || !montage) return;
  // a.
  for (int t = 1; t <= kFiltersLastType; ++t) {
    file->SetLowFilterOfType(t, bar->GetLFselPerTypeAt(t));
    file->SetHighFilterOfType(t, bar->GetHFselPerTypeAt(t));
    file->SetNotchOfType(t, bar->GetNotchSelPerTypeAt(t));
  }
  // b.
  if (!bar->GetSleepMode()) {
    const int typeEntry = CheckedSelection(bar->m_cbChanType, kFiltersLastType);
    const int lastFilter = static_cast<int>(bar->GetNumFilters());
    const int lowEntry = CheckedSelection(bar->m_cbLF, lastFilter);
    const int highEntry = CheckedSelection(bar->m_cbHF, lastFilter);
    file->SetTypeForFilter(typeEntry);
    GetRunningAppCfg().SetTypeForFilter(static_cast<UINT>(typeEntry));
    CString typeName;
    if (bar->m_cbChanType.GetSafeHwnd() && typeEntry < bar->m_cbChanType.GetCount())
      bar->m_cbChanType.GetLBText(typeEntry, typeName);
    int type = 1;
    // The position in the type list need not equal the type number, so the number is found by
    // comparing names. Type 1 is used when no name matches.
    for (int t = 1; t <= kFiltersLastType; ++t) {
      if (typeName == KvtGetTraceTypeName(static_cast<UINT>(t))) {
        type = t;
        break;
      }
    }
    file->SetHighFilterOfType(type, EntryText(bar->m_cbHF, highEntry));
    file->SetLowFilterOfType(type, EntryText(bar->m_cbLF, lowEntry));
    // The check box is read while the bar has a window, otherwise the member value is used; either
    // way it is stored as 0 or 1.
    const int notch = bar->GetSafeHwnd() ? static_cast<int>(bar->IsDlgButtonChecked(IDC_FILTERBAR_NOTCH)) : bar->m_nNotch;
    file->SetNotchOfType(type, notch ? 1 : 0);
  }
  // c.
  const int channels = static_cast<int>(montage->GetNumChannels());
  for (int k = 0; k < channels; ++k) {
    const CString label(montage->GetLabel(static_cast<UINT>(k)));
    const FILTER_perCH_WORKBENCH* found = nullptr;
    for (INT_PTR e = 0; e < bar->m_FilterPerChArray.GetSize() && !found; ++e) {
      const FILTER_perCH_WORKBENCH& entry = bar->m_FilterPerChArray[e];
      // Only an entry marked as in use counts, and the first one with the channel's label wins. A
      // channel without such an entry is reset below to no filters of its own, which clears what
      // an earlier choice had left.
      if (entry.PerChan && entry.ChanName == label) found = &entry;
    }
    file->SetFilterPerChannelOn(k, found ? 1 : 0);
    file->SetLowFilterOfChannel(k, found ? found->LFsel.GetString() : kFilterNone);
    file->SetHighFilterOfChannel(k, found ? found->HFsel.GetString() : kFilterNone);
    file->SetNotchOfChannel(k, found ? found->NotchSel : 0);
  }
  // d. Every entry, in use or not.
  CArray<FILTER_perCH_SETTINGS, const FILTER_perCH_SETTINGS&> records;
  for (INT_PTR e = 0; e < bar->m_FilterPerChArray.GetSize(); ++e) {
    const FILTER_perCH_WORKBENCH& entry = bar->m_FilterPerChArray[e];
    records.Add({entry.ChanName, entry.LFsel, entry.HFsel, entry.NotchSel});
  }
  StoreChannelFilterRecords(records);
}

void CTraceView::StoreChannelFilterRecords(const CArray<FILTER_perCH_SETTINGS, const FILTER_perCH_SETTINGS&>& records) {
  CDspFile* file = GetDspFile();
  if (!file) return;
  CAppCfg& cfg = GetRunningAppCfg();
  // Both lists are emptied before the records are read, so entries deleted in the bar disappear
  // from the file and the configuration alike. The records passed in must therefore be a separate
  // copy, not one of these lists.
  file->ClearFiltersPerChannel();
  cfg.RemoveAllFiltersPerChannel();
  for (INT_PTR r = 0; r < records.GetSize(); ++r) {
    const FILTER_perCH_SETTINGS& record = records[r];
    file->SetFilterPerChannel(record);
    cfg.SetFilterPerChannel(record.strLabel, record.strLowFilter, record.strHighFilter, record.nNotch);
  }
}

void CTraceView::LoadChannelFilterRecords() {
  CDspFile* file = GetDspFile();
  if (!file) return;
  const CAppCfg& cfg = GetRunningAppCfg();
  // Here the configuration is the source and the file's list is replaced. The channels themselves
  // do not change until ApplyChannelFilterList runs over the list.
  file->ClearFiltersPerChannel();
  for (INT_PTR i = 0; i < cfg.GetFilterPerChannelCount(); ++i) file->SetFilterPerChannel(cfg.GetFilterPerChannelAt(i));
}

LRESULT CTraceView::OnFilterBarChanged(WPARAM wParam, LPARAM lParam) {
  // 1.
  if (wParam == 0) TakeFilterBarSelections();
  // 2.
  CFrameWnd* frame = GetParentFrame();
  // The focus goes back from the bar to the active view, so that the next key strokes reach the
  // view.
  if (CView* active = frame ? frame->GetActiveView() : nullptr) active->SetFocus();
  // The channels' own filters were just taken from the bar's entries in use: the stored records, which
  // keep the entries not in use as well, do not switch them on again.
  ApplyFilterChange(wParam ? TRUE : FALSE, lParam ? TRUE : FALSE, wParam ? TRUE : FALSE);
  if (lParam && m_pDrawInfo) {
    InvalidateRect(&m_pDrawInfo->m_rcPage, TRUE);
    m_bRedrawPage = TRUE;
  }
  return 0;
}

void CTraceView::ApplyFilterChange(BOOL sleepOff, BOOL rebuild, BOOL applyRecords) {
  CDspFile* file = GetDspFile();
  if (!file) return;
  const BOOL sleepMode = GetReviewMode() == kSleepMode;
  // This case is tested first and returns, so rebuild has no effect when sleepOff is set as well.
  if (sleepOff) {
    if (sleepMode) file->SetSleepFilterOn(FALSE);
    file->BuildReformater(TRUE);
    if (m_pDrawInfo) InvalidateRect(&m_pDrawInfo->m_rcPage, TRUE);
    m_bRedrawPage = TRUE;
    // The map tool rebuilds its map after the filtering, since the old map was made from data
    // filtered the former way. The class test makes the cast valid.
    if (m_pTool && m_pTool->IsKindOf(RUNTIME_CLASS(CVoltageMapCursorTool)))
      static_cast<CVoltageMapCursorTool*>(m_pTool)->RecreateMap();
    CFrameWnd* frame = GetParentFrame();
    if (CView* active = frame ? frame->GetActiveView() : nullptr) active->SetFocus();
    return;
  }
  if (rebuild) {
    // The records are applied and the sleep filter is set before the rebuild, which has to see
    // both. In review mode 3 this path switches the sleep filter on, so a caller that wants it off
    // must pass sleepOff.
    if (applyRecords) ApplyChannelFilterList();
    if (sleepMode) file->SetSleepFilterOn(TRUE);
    file->BuildReformater(FALSE);
    FillChannelBar();
    return;
  }
  if (sleepMode) FillChannelBar();
}

void CTraceView::ApplyChannelFilterList() {
  CDspFile* file = GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!montage) return;
  for (int i = 0; i < static_cast<int>(montage->GetNumChannels()); ++i) {
    const CString label(montage->GetLabel(static_cast<UINT>(i)));
    // The search does not stop at the first match, so with two records for one label the later one
    // stays in force. Channels without a record keep their state and are not reset.
    for (INT_PTR r = 0; r < file->GetFilterPerChannelCount(); ++r) {
      const FILTER_perCH_SETTINGS& record = file->GetFilterPerChannelAt(r);
      if (record.strLabel != label) continue;
      file->SetFilterPerChannelOn(i, 1);
      file->SetLowFilterOfChannel(i, record.strLowFilter);
      file->SetHighFilterOfChannel(i, record.strHighFilter);
      file->SetNotchOfChannel(i, record.nNotch);
    }
  }
}

// ---- Filters menu and notch -------------------------------------------------------------------------------

void CTraceView::OnFilterPerType() {
  if (CFilterlDlgBar* bar = FilterBar()) bar->GetFilterPerTypeDlg();
}

void CTraceView::OnFilterPerChannel() {
  if (CFilterlDlgBar* bar = FilterBar()) bar->GetFilterPerChanDlg();
}

void CTraceView::OnApplySleepFilter() {
  if (CFilterlDlgBar* bar = FilterBar()) bar->ApplySleepFilter();
}

void CTraceView::OnUpdateFilterCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nFilterDlgMode ? TRUE : FALSE); }

void CTraceView::OnUpdateApplySleepFilter(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_nFilterDlgMode ? TRUE : FALSE);
  const CDspFile* file = GetDspFile();
  pCmdUI->SetCheck(file && file->GetSleepFilterOn() ? 1 : 0);
}

// The notch items stand only in the browse edition's menu; in the full edition the command is not taken
// here.
BOOL CTraceView::OnNotch(UINT nID) {
  // Returning FALSE lets MFC offer the command to the next handler in its route; TRUE ends it
  // here.
  if (!IsBrowseEditionRunning()) return FALSE;
  // The frequency is set in the main frame before the rebuild, so that the new filtering can use
  // it.
  if (CMainFrame* main = GetMainFrameWnd()) main->SetNotch60Hz(nID == kNotch60Cmd ? TRUE : FALSE);
  ApplyFilterChange(FALSE, TRUE);
  RedrawAll();
  return TRUE;
}

void CTraceView::OnUpdateNotch(CCmdUI* pCmdUI) {
  if (!IsBrowseEditionRunning()) {
    pCmdUI->ContinueRouting();
    return;
  }
  CMainFrame* main = GetMainFrameWnd();
  const BOOL sixty = main && main->IsNotch60Hz();
  // Exactly one of the two items is checked: at 60 Hz the kNotch60Cmd item, otherwise the other
  // one. Without a main frame the frequency counts as not 60 Hz.
  pCmdUI->SetCheck((pCmdUI->m_nID == kNotch60Cmd) == (sixty != FALSE) ? 1 : 0);
}

// ---- Channel display dialog -------------------------------------------------------------------------------

void CTraceView::OnEditChannels() { EditChannels(-1); }

void CTraceView::EditChannels(int channel) {
  CDspFile* file = GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!montage) return;
  // 1.
  const int channels = static_cast<int>(montage->GetNumChannels());
  // The menu passes -1 for no particular channel, while the channel bar passes its own channel
  // index. The channels are added in montage order, and the dialog is read back by the same index
  // after OK.
  CChannelSensitivityDlg dialog(nullptr, 0, channel);
  for (int i = 0; i < channels; ++i) {
    dialog.AddChannel(montage->GetLabel(static_cast<UINT>(i)), file->GetSensitivity(i), montage->GetType(static_cast<UINT>(i)),
                      montage->GetUnit(static_cast<UINT>(i)), file->IsChannelShown(i), file->GetBaseLine(i),
                      file->GetGridOn(i), file->IsWideChannel(i), 0, 0, 0, file->GetDigitalROOn(i));
  }
  // 2.
  if (dialog.DoModal() != IDOK) return;
  if (m_pTool) {
    // The tool is told before any setting changes, and UpdateWindow paints at once what is
    // waiting, while the old settings still hold. Doing this after the loop would paint it with
    // the new ones.
    m_pTool->OnDisplayChanging();
    m_bRedrawPage = TRUE;
    UpdateWindow();
  }
  for (int i = 0; i < channels; ++i) {
    const auto c = static_cast<unsigned>(i);
    file->ShowChannel(i, dialog.IsChannelIncluded(c));
    file->SetSensitivity(i, dialog.GetChannelSensitivity(c));
    file->SetBaseLine(i, dialog.GetChannelBaseline(c));
    file->SetGridOn(i, dialog.IsChannelGridOn(c));
    file->SetWideChannel(i, dialog.IsChannelWidthOn(c));
    file->SetDigitalROOn(i, dialog.IsChannelDigitROOn(c));
  }
  // Grid lines belong to channel types, not to single channels, so they are taken once, after the
  // loop; the tool hears of the change only when these are in place too.
  TakeGridLines(dialog);
  if (m_pTool) m_pTool->OnDisplayChanged();
  FillChannelBar();
  FillSensitivityBar(TRUE);
  RedrawAll();
}
