// The trace view's channel-bar commands: every action of the pane's channel bar reaches the view as the
// bar's id plus the action's number, and changes the selected channels' display through the display file.
// Also the impedance read-out of the last electrode test, the channel properties, the reload of the grid
// lines and the check of the filters recorded in a recording's bookmarks and observed traces.
#include <set>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/cnumber.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/tracepane.h"
#include "tracescope/tools/channelzoomtool.h"
#include "tracescope/tools/eegzoomtool.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "wavestore/files/sigfile.h"
#include "workbench/calibration/impedancedlg.h"
#include "workbench/display/chnpropdlg.h"
#include "workbench/display/chnsensdlg.h"
#include "workbench/display/filterbar.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/chnnlbar.h"

namespace {

// Turns an action of the channel bar into changes of the display file for the channels marked in
// the bar, then refills the bars and redraws the page. OnChannelBarCommand is the entry; it does
// short actions itself and hands the filter, grid, impedance and property actions to methods of
// the view. Some settings go to the application configuration as well as to the display file or
// the view's flags, and both have to be written together. The impedance box and the properties
// dialog share one search for the last electrode test before the end of the page. The check of
// recorded filters stands apart: it reads status items and changes nothing.
constexpr int kLastType = 32;
constexpr const char* kChanBarNoFilter = "<NONE>";
constexpr UINT kNoImpedanceTest = 61290;
constexpr UINT kImpedanceSyntax = 61312;
constexpr UINT kImpedanceTitle = 61326;
constexpr UINT kObservedFiltersMissing = 61223;
constexpr UINT kObservedFiltersConsequence = 61224;
constexpr UINT kBookmarkFiltersMissing = 61225;
constexpr UINT kBookmarkFiltersConsequence = 61226;
// The per-type filter lists of a stored setting have an entry per channel type 1 to 31.
constexpr int kChanBarStoredTypes = 31;

// A null tool gives FALSE, because dynamic_cast of a null pointer yields null.
BOOL IsZoomTool(CTraceTool* tool) {
  return dynamic_cast<CEEGZoomTool*>(tool) != nullptr || dynamic_cast<CChannelZoomTool*>(tool) != nullptr;
}

// Null stands for a missing file set, a missing physical montage or one without recording
// montages, so callers have to test the result before they use it.
const CRecordingMontage* FirstRecordingMontage(const CVSigFile* fileSet) {
  const CPhysicalMontage* physical = fileSet ? fileSet->GetPhysicalMontage() : nullptr;
  return physical && physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
}

// The montage shown is the recording's first recording montage (names compared without regard to case).
BOOL ShowsRecordingMontage(const CDspFile* file) {
  // Without a file both pointers are null and the answer is FALSE, so callers then treat the
  // montage as one that does not match the recorded channels.
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  const CRecordingMontage* recording = file ? FirstRecordingMontage(file->GetVSigFile()) : nullptr;
  return montage && recording && CString(montage->GetMontageName()).CompareNoCase(recording->GetMontageName()) == 0;
}

// The filter set has a filter of that name (without regard to case).
BOOL FilterSetHas(const CString& name) {
  const CFilterSet* set = CFilterSet::GetInstance();
  // Without a filter set no name is found, so CollectMissingFilters would then report every real
  // name it meets.
  if (!set) return FALSE;
  for (UINT i = 0; i < set->GetNumFilters(); ++i)
    if (name.CompareNoCase((*set)[i].GetName()) == 0) return TRUE;
  return FALSE;
}

// The names of a comma-separated list (at most limit of them; -1 all) that the filter set lacks, added to
// missing in their first order.
void CollectMissingFilters(LPCSTR list, int limit, std::vector<CString>& missing) {
  if (!list) return;
  CString rest(list);
  // The limit counts positions, not names found: in "A,,<NONE>,B" the empty entry and the "<NONE>"
  // use up two of the four positions, and only A and B can reach the missing list.
  for (int n = 0; limit < 0 || n < limit; ++n) {
    const int comma = rest.Find(',');
    CString name = comma < 0 ? rest : rest.Left(comma);
    name.Trim();
    if (!name.IsEmpty() && name != kChanBarNoFilter && name != "---" && !FilterSetHas(name)) {
      BOOL known = FALSE;
      // The comparison ignores case, so "abc" after "ABC" adds nothing and the first spelling is
      // the one reported.
      for (const CString& m : missing) known = known || m.CompareNoCase(name) == 0;
      if (!known) missing.push_back(name);
    }
    if (comma < 0) break;
    rest = rest.Mid(comma + 1);
  }
}

}  // namespace

// ---- The commands -------------------------------------------------------------------------------------------

void CTraceView::OnChannelBarCommand(UINT nID) {
  const UINT n = nID - CTracePane::kChannelBarId;
  CChannelBar* bar = GetChannelBar();
  CDspFile* file = GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!bar || !montage) return;
  // The common start.
  if (m_pTool && !IsZoomTool(m_pTool)) m_pTool->OnDisplayChanging();
  const int barChannel = bar->GetChannelIndex();
  const BOOL recordingMontage = ShowsRecordingMontage(file);
  // The montage and the bar can differ in length, and the loops index both, so the smaller count
  // is the bound: 20 montage channels and 16 bar channels give indexes 0 to 15.
  const int channels = static_cast<int>(std::min<UINT>(montage->GetNumChannels(), bar->GetNumChannels()));
  // Only the value 1 marks a selected channel. kChanBarMove reads the same bar array differently,
  // storing its values as the entries of the channel order.
  auto selected = [&](int c) { return bar->GetOrgSelChanIndex(static_cast<UINT>(c)) == 1; };
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CAppCfg& cfg = GetRunningAppCfg();

  switch (n) {
    case kChanBarSensitivity:
      for (int c = 0; c < channels; ++c) {
        if (!selected(c)) continue;
        // The sign of the stored sensitivity carries the polarity and the bar's text gives only
        // the new size, so the old sign is kept: a channel at -70 that is given 100 becomes -100.
        const float value = static_cast<float>(platform::StrToDoubleC(bar->GetSelStringName(static_cast<UINT>(c))));
        file->SetSensitivity(c, file->GetSensitivity(c) < 0.0f ? -value : value);
      }
      break;
    case kChanBarNegativeUp:
      for (int c = 0; c < channels; ++c) {
        if (!selected(c)) continue;
        float s = file->GetSensitivity(c);
        // With the bar's flag on, the result is never positive: 70 becomes -70, and -70 is first
        // turned to 70 and then back to -70. With the flag off the sign is simply flipped, so -70
        // becomes 70.
        if (bar->GetFlagOn() && s <= 0.0f) s = -s;
        file->SetSensitivity(c, -s);
      }
      break;
    case kChanBarBaseline:
      for (int c = 0; c < channels; ++c)
        if (selected(c)) file->SetBaseLine(c, bar->GetValue());
      break;
    case kChanBarHide:
      for (int c = 0; c < channels; ++c)
        if (selected(c)) file->ShowChannel(c, 0);
      [[fallthrough]];
    case kChanBarShow:
      // kChanBarHide falls into this case only for the events dialog; this test keeps it from
      // showing the channels again that it has just hidden.
      if (n == kChanBarShow) {
        // A bar channel of -1 shows all channels and an index from 0 shows that one; any other
        // negative value shows nothing.
        if (barChannel == -1)
          file->ShowAllChannels();
        else if (barChannel >= 0)
          file->ShowChannel(barChannel, 1);
      }
      ShowEventsDialog(TRUE);
      break;
    case kChanBarDoubleRow:
      // The new state is the opposite of the bar's flag: flag on switches the double row off.
      // Grid, digital read-out, filters per type, notch and auto scale invert the flag in the same
      // way.
      for (int c = 0; c < channels; ++c)
        if (selected(c)) file->SetWideChannel(c, !bar->GetFlagOn());
      break;
    case kChanBarGrid:
      ReloadGridLines();
      for (int c = 0; c < channels; ++c)
        if (selected(c)) file->SetGridOn(c, !bar->GetFlagOn());
      break;
    case kChanBarDigitalReadOut:
      for (int c = 0; c < channels; ++c)
        if (selected(c)) file->SetDigitalROOn(c, !bar->GetFlagOn());
      break;
    case kChanBarEditProperties:
      EditChannels(barChannel);
      break;
    case kChanBarCalibration:
      // The bar's channel index is passed on only while the recording montage is shown, since in
      // another montage the same index can mean another signal; -1 is passed in that case.
      if (CVSigFile* fileSet = file->GetVSigFile()) fileSet->OnCalibration(recordingMontage ? barChannel : -1);
      break;
    case kChanBarImpedance:
      ShowImpedance();
      break;
    case kChanBarViewProperties:
      ShowChannelProperties(barChannel);
      break;
    case kChanBarColor: {
      if (doc) doc->SetChannelOrderOn(0);
      CWordArray flags;
      flags.SetSize(montage->GetNumChannels());
      // The flags cover the whole montage, so channels beyond the bar's own count are filled with
      // 0 instead of being read from the bar.
      for (int c = 0; c < static_cast<int>(montage->GetNumChannels()); ++c)
        flags[c] = static_cast<WORD>(c < channels ? bar->GetOrgSelChanIndex(static_cast<UINT>(c)) : 0);
      SetChannelColours(static_cast<COLORREF>(bar->GetColor()), flags);
      break;
    }
    case kChanBarMove:
      if (doc) {
        // Name, size and entries are stored before the order is switched on, and the size comes
        // before the entries because it makes room for them. The order is applied to the montage
        // last, when it is complete.
        doc->SetChannelOrderMontage(montage->GetMontageName());
        doc->SetChannelOrderSize(channels);
        for (int c = 0; c < channels; ++c)
          doc->SetChannelOrderAt(c, static_cast<WORD>(bar->GetOrgSelChanIndex(static_cast<UINT>(c))));
        doc->SetChannelOrderOn(1);
      }
      ApplyChannelOrderToMontage();
      break;
    case kChanBarShowLabel:
    case kChanBarShowType:
    case kChanBarShowRate:
    case kChanBarShowSensitivity: {
      BOOL& flag = n == kChanBarShowLabel  ? m_bChanBarStyle1
                   : n == kChanBarShowType ? m_bChanBarStyle8
                   : n == kChanBarShowRate ? m_bChanBarStyle2
                                           : m_bChanBarStyle4;
      // The four flags are packed into one word for the configuration: with label and sensitivity
      // shown the value is 0x1 + 0x4 + 0x10 = 0x15. The bit 0x10 is set in every stored value.
      flag = !flag;
      cfg.SetChannelBarStyle(static_cast<WORD>((m_bChanBarStyle1 ? 0x1 : 0) | (m_bChanBarStyle2 ? 0x2 : 0) |
                                               (m_bChanBarStyle4 ? 0x4 : 0) | (m_bChanBarStyle8 ? 0x8 : 0) | 0x10));
      break;
    }
    case kChanBarFiltersPerType:
    case kChanBarLowFilter:
    case kChanBarHighFilter:
    case kChanBarNotch:
      TakeChannelBarFilters(n);
      break;
    case kChanBarRealTime:
    case kChanBarElapsedTime:
      cfg.SetElapsedTime(n == kChanBarElapsedTime ? 1 : 0);
      SyncHypnogramCursor();
      RefreshChannelBarTime();
      UpdateStatusText();
      file->EmptyPageCache();
      InvalidateRect(m_DrawInfo.m_rcPage, TRUE);
      m_bRedrawPage = TRUE;
      ShowEventsDialog(TRUE);
      break;
    case kChanBarClicked:
      // A plain click changes no display setting, so it returns here and skips the refill and
      // redraw of the common end.
      SetFocus();
      return;
    case kChanBarAutoScale: {
      CRect client;
      GetClientRect(&client);
      // An empty client area leaves no height to scale to, so nothing is selected or scaled; the
      // common end still runs.
      if (client.Width() < 1 || client.Height() < 1) break;
      for (int c = 0; c < channels; ++c)
        if (selected(c)) file->SelectChannel(c, !bar->GetFlagOn());
      // This second pass covers the whole montage and goes by the file's own selection, so
      // channels selected earlier are scaled too, not just those changed by the loop above. Hidden
      // channels are left out.
      for (int c = 0; c < static_cast<int>(montage->GetNumChannels()); ++c)
        if (file->IsChannelSelected(c) && file->IsChannelShown(c)) AutoScaleChannel(c);
      break;
    }
    case kChanBarReReference: {
      bar->SetReferenceMtgFlag(1);
      if (doc) {
        doc->SetResetDisplayOnMontage(0);
        doc->SetChannelBarSel(static_cast<int>(bar->GetCurrentSel()));
        doc->SetChannelOrderOn(0);
      }
      ApplyChannelBarMontage();
      // The montage is fetched again because applying the bar's montage can replace the one read
      // at the start; the earlier pointer and channel count must not be used from here on.
      const CLogicalMontage* shown = file->GetMontage();
      const UINT count = shown ? std::min(shown->GetNumChannels(), bar->GetNumChannels()) : 0;
      for (UINT c = 0; c < count; ++c) file->ShowChannel(static_cast<int>(c), bar->IsChanIncludedRef(c) ? 1 : 0);
      ShowEventsDialog(TRUE);
      break;
    }
    default:
      break;
  }
  // The common end.
  FillSensitivityBar(TRUE);
  // In review mode 3 the sleep button is set from the display file, because an action above may
  // have rebuilt the filters and changed the sleep filter's state.
  if (GetReviewMode() == 3) {
    if (CMainFrame* frame = GetMainFrame()) frame->GetFilterBar().ChangeSleepButton(file->GetSleepFilterOn());
  }
  FillChannelBar();
  m_bRedrawPage = TRUE;
  Invalidate(TRUE);
  // The tool is told only after the bars are filled and the page is marked for redrawing, so it
  // works from the new display settings.
  if (m_pTool) {
    m_pTool->OnDisplayChanged();
    RefreshZoomTool();
  }
}

void CTraceView::TakeChannelBarFilters(UINT n) {
  // The caller must have found a bar, a display file and a montage, as OnChannelBarCommand does
  // before its switch. Each change is written to the channel's own state, to the file's record
  // list and to the configuration, so that the three agree.
  CChannelBar* bar = GetChannelBar();
  CDspFile* file = GetDspFile();
  const CLogicalMontage* montage = file->GetMontage();
  const int channels = static_cast<int>(std::min<UINT>(montage->GetNumChannels(), bar->GetNumChannels()));
  CAppCfg& cfg = GetRunningAppCfg();
  for (int c = 0; c < channels; ++c) {
    const auto i = static_cast<UINT>(c);
    if (bar->GetOrgSelChanIndex(i) != 1) continue;
    const CString label(montage->GetLabel(i));
    if (n == kChanBarFiltersPerType) {
      file->SetFilterPerChannelOn(c, !bar->GetFlagOn());
      // If the channel's own filters are now on, the names it already has stay in force. If they
      // are off, the channel takes its type's filters and its record is removed from both lists,
      // otherwise ApplyChannelFilterList could switch it on again.
      if (file->GetFiltersOn(c)) continue;
      const int type = static_cast<int>(montage->GetType(i));
      // Only types 1 to 32 have filters per type; a channel of another type keeps the names it
      // had.
      if (type >= 1 && type <= kLastType) {
        file->SetLowFilterOfChannel(c, file->GetLowFilterOfType(type));
        file->SetHighFilterOfChannel(c, file->GetHighFilterOfType(type));
        file->SetNotchOfChannel(c, file->GetNotchOfType(type));
      }
      file->RemoveFilterPerChannel(label);
      cfg.RemoveFilterPerChannel(label);
      continue;
    }
    FILTER_perCH_SETTINGS record;
    record.strLabel = label;
    // A command edits one of three filters, and the other two are read back from the bar so that
    // they survive. GetSelStringName gives the high filter for the low-filter command, but the low
    // filter for the high-filter and notch commands.
    if (n == kChanBarLowFilter) {
      record.strLowFilter = bar->GetFilterName();
      record.strHighFilter = bar->GetSelStringName(i);
      record.nNotch = static_cast<int>(bar->GetSelNotchFilter(i));
    } else if (n == kChanBarHighFilter) {
      record.strLowFilter = bar->GetSelStringName(i);
      record.strHighFilter = bar->GetFilterName();
      record.nNotch = static_cast<int>(bar->GetSelNotchFilter(i));
    } else {
      record.strLowFilter = bar->GetSelStringName(i);
      record.strHighFilter = bar->GetSelStringName1(i);
      record.nNotch = bar->GetFlagOn() ? 0 : 1;
    }
    // Editing any single filter puts the channel on its own filters, so it no longer follows its
    // type.
    file->SetFilterPerChannelOn(c, 1);
    file->SetLowFilterOfChannel(c, record.strLowFilter);
    file->SetHighFilterOfChannel(c, record.strHighFilter);
    file->SetNotchOfChannel(c, record.nNotch);
    file->SetFilterPerChannel(record);
    cfg.SetFilterPerChannel(record.strLabel, record.strLowFilter, record.strHighFilter, record.nNotch);
  }
  UpdateFilterBar();
  // The first argument is TRUE when review mode 3 has its sleep filter off. Without it
  // ApplyFilterChange would take its rebuild path, which switches the sleep filter on in that
  // mode.
  ApplyFilterChange(GetReviewMode() == 3 && !file->GetSleepFilterOn(), TRUE);
  InvalidateRect(m_DrawInfo.m_rcPage, TRUE);
  m_bRedrawPage = TRUE;
}

// ---- Grid lines ---------------------------------------------------------------------------------------------

void CTraceView::TakeGridLines(const CChannelSensitivityDlg& dialog) {
  CDspFile* file = GetDspFile();
  if (!file) return;
  for (int t = 1; t <= kLastType; ++t) {
    const auto lines = dialog.GetNumGridLine(static_cast<unsigned>(t));
    file->SetNumGridLines(t, static_cast<int>(lines));
    // The old amplitudes are removed before the new ones are added, or each reload would append to
    // them. A type without lines in the dialog ends with a count of 0 and an empty list.
    file->RemoveGridLines(t);
    for (unsigned j = 0; j < lines; ++j) file->AddGridLine(t, dialog.GetGridAmplitudeAt(static_cast<unsigned>(t), j));
  }
}

void CTraceView::ReloadGridLines() {
  // The dialog is made without a window, only to read the saved grid settings.
  CChannelSensitivityDlg settings(nullptr, 0, -1);
  // The saved settings take the same path as the values from the OK button in EditChannels, so
  // both fill the display file alike.
  TakeGridLines(settings);
}

// ---- Impedance and channel properties -------------------------------------------------------------------------

int CTraceView::FindLastImpedanceTest() const {
  // The result is an index into the file set's status items, or -1 when there is no file set or no
  // test qualifies; callers must check for -1 before fetching the item.
  CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet) return -1;
  // The page's last sample (GetLastPoint stops at the client width).
  const LONG limitSample = file->DisplayPointToSample(GetLastPoint());
  int found = -1;
  LONG bestEnd = 0;
  for (int i = 0; i < fileSet->GetNumStatusItems(); ++i) {
    const CStatusItem* item = fileSet->GetStatusItemAt(i);
    const CStatusGroup* group = item ? item->GetGroup() : nullptr;
    if (!group || group->GetGroupID().CompareNoCase(StsGroupId::kAnnotation) != 0) continue;
    // The name that marks the end of a test is not fixed here: it is read from the annotation
    // group's own ETEST_END property.
    if (item->GetName().CompareNoCase(group->GetGroupPropertyValueAt("ETEST_END")) != 0) continue;
    if (item->GetEndSample() >= limitSample) continue;
    // The latest end wins whatever the order of the items: with a limit of 5000, ends of 1200,
    // 4800 and 5000 give 4800. Testing found first lets the first item in even if its end is 0,
    // and on equal ends the earlier index stays.
    if (found < 0 || item->GetEndSample() > bestEnd) {
      found = i;
      bestEnd = item->GetEndSample();
    }
  }
  return found;
}

void CTraceView::ShowImpedance() {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  const int index = FindLastImpedanceTest();
  if (!fileSet || index < 0) {
    AfxMessageBox(KvtLoadString(kNoImpedanceTest), MB_OK);
    return;
  }
  const CStatusItem* item = fileSet->GetStatusItemAt(index);
  CFloatArray values;
  CStringArray names;
  CStringArray references;
  // The electrode names, references and values are held as text in the item's comments; text that
  // cannot be parsed gets its own message, apart from the one for no test at all.
  if (!CImpedanceDlg::ParseComments(item->GetComments(), values, names, references)) {
    AfxMessageBox(KvtLoadString(kImpedanceSyntax), MB_OK);
    return;
  }
  const CRecordingMontage* recording = FirstRecordingMontage(fileSet);
  const CSDateTime begin = item->GetBeginTime();
  CString time;
  time.Format("%02d:%02d:%02d", begin.GetHour(), begin.GetMinute(), begin.GetSecond());
  CString title;
  title.Format(KvtLoadString(kImpedanceTitle), time.GetString());
  CImpedanceDlg dialog(this);
  // Without a recording montage the dialog gets a null montage and a count of 0. The arrays are
  // passed by address and have to live until DoModal returns.
  dialog.Create(recording, static_cast<unsigned short>(recording ? recording->GetNumChannels() : 0), &names, &references,
                &values, title);
  dialog.DoModal();
}

void CTraceView::ShowChannelProperties(int channel) {
  CDspFile* file = GetDspFile();
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  // This also turns away -1, which the bar can report instead of a single channel.
  if (!montage || !fileSet || channel < 0 || channel >= static_cast<int>(montage->GetNumChannels())) return;
  const auto c = static_cast<UINT>(channel);
  const UINT type = montage->GetType(c);
  const UINT unit = montage->GetUnit(c);
  // The calibration: the channel's own on the recording montage only.
  float inputMin = 0.0f, inputMax = 0.0f, outputMin = 0.0f, outputMax = 0.0f, gain = 0.0f, offset = 0.0f;
  int method = -1;
  const CCalibration* calibration = fileSet->GetCalibration();
  if (ShowsRecordingMontage(file) && calibration) {
    LONG ad1 = 0, ad2 = 0;
    calibration->GetCalibGain(c, gain, offset, unit);
    calibration->GetCalibPoints(c, ad1, inputMin, outputMin, ad2, inputMax, outputMax);
    // The method stays -1 when no calibration is read; otherwise it is 2, or 0 when the first
    // point comes back as -1.
    method = ad1 != -1 ? 2 : 0;
  }
  // The impedance of the channel's first electrode at the last test on or before the page.
  float impedance = -1.0f;
  CSDateTime tested(1, 1, 1, 0, 0, 0, 0);
  const CRecordingMontage* recording = FirstRecordingMontage(fileSet);
  const int test = FindLastImpedanceTest();
  if (test >= 0 && recording && c < recording->GetNumChannels()) {
    const CStatusItem* item = fileSet->GetStatusItemAt(test);
    CFloatArray values;
    CStringArray names;
    CStringArray references;
    CImpedanceDlg::ParseComments(item->GetComments(), values, names, references);
    const CString electrode(recording->GetElectrodeName1(c));
    // The shorter of the two lists bounds the search, so a name without a value is never read past
    // the end; the first matching name wins. Without a match the impedance stays -1 and the test
    // date stays at year 1.
    for (INT_PTR e = 0; e < names.GetSize() && e < values.GetSize(); ++e) {
      if (names[e].CompareNoCase(electrode) != 0) continue;
      impedance = values[e];
      tested = item->GetEndTime();
      break;
    }
  }
  // The filter names: the channel's own or its type's; "<NONE>" names none.
  CString low, high;
  int notch = 0;
  if (file->GetFiltersOn(channel)) {
    low = file->GetLowFilter(channel);
    high = file->GetHighFilter(channel);
    // A channel without its own filters and with a type outside 1 to 32 gets empty names and no
    // notch.
    notch = file->GetNotchOn(channel);
  } else if (type >= 1 && type <= static_cast<UINT>(kLastType)) {
    low = file->GetLowFilterOfType(static_cast<int>(type));
    high = file->GetHighFilterOfType(static_cast<int>(type));
    notch = file->GetNotchOfType(static_cast<int>(type));
  }
  if (low == kChanBarNoFilter) low.Empty();
  if (high == kChanBarNoFilter) high.Empty();
  CFilter* notchFilter = file->GetFilter(2);
  const CString notchName = notch && notchFilter ? notchFilter->GetName() : CString();
  CChannelPropertyDialog dialog(montage->GetLabel(c), type, montage->GetFrequency(c), unit, inputMin, inputMax, outputMin,
                                outputMax, gain, offset, method, file->GetSensitivity(channel), impedance,
                                file->GetBaseLine(channel), tested, file->GetFilter(0), file->GetFilter(1), notchFilter,
                                low, high, notchName, this);
  dialog.DoModal();
}

// ---- Filters recorded in the recording -----------------------------------------------------------------------

void CTraceView::CheckRecordedFilters(const CVSigFile* fileSet, LPCSTR groupId) {
  if (!fileSet || !groupId) return;
  const CString id(groupId);
  const BOOL observed = id.CompareNoCase(StsGroupId::kTracesAsObserved) == 0;
  // Any group other than the observed traces and the bookmarks is ignored without a message.
  if (!observed && id.CompareNoCase(StsGroupId::kBookmark) != 0) return;
  std::vector<CString> missing;
  for (int i = 0; i < fileSet->GetNumStatusItems(); ++i) {
    const CStatusItem* item = fileSet->GetStatusItemAt(i);
    const CStatusGroup* group = item ? item->GetGroup() : nullptr;
    if (!group || group->GetGroupID().CompareNoCase(id) != 0) continue;
    // One list gathers the names from all matching items, so a filter used in many bookmarks is
    // reported once. The per-type lists are read up to 31 entries, the per-channel lists to their
    // end.
    CollectMissingFilters(item->GetPropertyValueAt("LFperType"), kChanBarStoredTypes, missing);
    CollectMissingFilters(item->GetPropertyValueAt("HFperType"), kChanBarStoredTypes, missing);
    CollectMissingFilters(item->GetPropertyValueAt("LFperChan"), -1, missing);
    CollectMissingFilters(item->GetPropertyValueAt("HFperChan"), -1, missing);
  }
  if (missing.empty()) return;
  CString text = KvtLoadString(observed ? kObservedFiltersMissing : kBookmarkFiltersMissing);
  // Each name stands on its own indented line between the two loaded texts: A and B give
  // "\tA\n\tB\n".
  for (const CString& name : missing) text += "\t" + name + "\n";
  text += "\n";
  text += KvtLoadString(observed ? kObservedFiltersConsequence : kBookmarkFiltersConsequence);
  AfxMessageBox(text, MB_OK);
}
