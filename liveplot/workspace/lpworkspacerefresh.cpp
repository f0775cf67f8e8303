// The workspace's share of the refresh cycle: the step on the calculation thread, the follow-up on the main
// thread, the binding of the modules to the recording and the table of channel sources read per block.
#include <algorithm>
#include <climits>

#include "liveplot/modules/module.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/lpworkspace.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kIdsIncompatible = 41406;
constexpr UINT kIdsNotInitialised = 41430;
// Periods of the next refresh (ms): a stored recording's steps, and a live one's while data wait.
constexpr int kStoredPeriod = 50;
constexpr int kLivePeriod = 100;
// A stored recording is worked through in blocks ten times the live ones.
constexpr int kStoredBlocks = 10;

// The refresh interval in milliseconds, as a timer period (an interval from a file never overflows it).
int IntervalPeriod(int seconds) {
  // The LL factor makes the product 64 bits wide before it is clamped: 3,000,000 seconds give
  // 3,000,000,000 ms and become INT_MAX, and a negative interval becomes 0.
  return static_cast<int>(std::clamp<long long>(seconds * 1000LL, 0, INT_MAX));
}

}  // namespace

bool CLPWorkspace::IsActive() const { return m_pDocument && m_pDocument->GetActiveWorkspaceName() == m_strName; }

// Posted, not sent, so the calculation thread does not wait for the main thread to handle it.
void CLPWorkspace::PostRefreshCursor(BOOL wait) {
  if (CLivePlotView* view = FirstView(); view && ::IsWindow(view->m_hWnd))
    view->PostMessage(CLivePlotView::kRefreshCursor, wait ? 1 : 0, 0);
}

// Sizes a block, reads it, hands it to each graph and only then moves m_nProcessedEnd on. A step
// that leaves early therefore starts at the same record next time.
void CLPWorkspace::RefreshStep() {
  if (m_nNumDigital == 0 && m_nNumTrend == 0) {
    m_nNextPeriod = IntervalPeriod(m_nRefreshInterval);
    m_bCaughtUp = 1;
    return;
  }
  CSigFileManager* manager = m_pDocument->GetSigFileManager();
  if (!manager) {
    Report(__LINE__);
    return;
  }
  const BOOL live = m_pDocument->IsLiveMode();
  // From here on, each way out of the step posts FALSE to take the wait cursor back.
  PostRefreshCursor(TRUE);
  // An accessor that offers fewer records than were processed (it never should) offers nothing.
  const UINT available = manager->GetNumRecordsAvailable();
  // The subtraction is unsigned: without the comparison, 5 available against 8 processed would
  // wrap to a huge count instead of 0.
  const UINT pending = available > m_nProcessedEnd ? available - m_nProcessedEnd : 0;
  m_nBlockLimit = manager->GetBlockLimit() * (live ? 1 : kStoredBlocks);
  // With a block limit of 30, a live step takes at most 30 records and a stored one 300; a
  // negative limit counts as 0.
  UINT count = std::min(pending, static_cast<UINT>(std::max(m_nBlockLimit, 0)));
  manager->UpdateSections(m_nProcessedEnd + count);
  const int secondsRead = manager->GetDuration();
  // ReadBlock accepts a count of 0 at once, so the modules are still called and the period is
  // still set.
  if (secondsRead == 0 && live) count = 0;
  // A record that cannot be read leaves the step undone: the next one asks for the block again.
  if (m_nNumSources > 0 &&
      !manager->ReadBlock(m_sourceMontages, m_sourceChannels, m_sourceHeartRate, static_cast<UINT>(m_nNumSources),
                          static_cast<int>(m_nProcessedEnd), count)) {
    PostRefreshCursor(FALSE);
    return;
  }
  bool stopped = false;
  // The stop request is asked before each module; once seen it stays set, and the remaining
  // modules do not get the block.
  ForEachGraph([&](CModule& module) {
    stopped = stopped || m_pDocument->IsStopRequested();
    if (!stopped) module.ProcessBlock(m_nProcessedEnd, count);
  });
  if (stopped) {
    PostRefreshCursor(FALSE);
    return;
  }
  if (live) {
    // More data are expected soon only if this block held records and the duration differs from
    // the one at opening; otherwise the full refresh interval applies.
    const bool waiting = count != 0 && secondsRead != manager->GetDurationAtOpen();
    m_nNextPeriod = waiting ? kLivePeriod : IntervalPeriod(m_nRefreshInterval);
    m_bCaughtUp = waiting ? 0 : 1;
  } else {
    m_nNextPeriod = kStoredPeriod;
    // Compared before this block is added: with 500 records and blocks of 300, the steps start at
    // 0, 300 and 500, and only the third, which is empty, sets the flag.
    m_bCaughtUp = m_nProcessedEnd >= available ? 1 : 0;
  }
  // UpdateAfterRefresh works from these values, so the start must be saved before m_nProcessedEnd
  // advances.
  m_nLastBlockStart = m_nProcessedEnd;
  m_nSecondsRead = secondsRead;
  m_nLastBlockCount = count;
  m_nProcessedEnd += count;
  PostRefreshCursor(FALSE);
}

void CLPWorkspace::CheckAlarms() { ForEachGraph([](CModule& module) { module.CheckAlarm(); }); }

void CLPWorkspace::UpdateAfterRefresh() {
  const double shown = ShownSeconds();
  // Seconds count from 0: after 120 seconds read, the last one is 119.
  const double last = m_nSecondsRead - 1.0;
  m_nDataLength = m_nNumTrend > 0 ? m_nSecondsRead : 0;
  // FALSE is passed only after a block that began at record 0 and with at least one second read.
  if (IsActive()) CreateGraphWindows(m_nLastBlockStart == 0 && m_nSecondsRead > 0 ? FALSE : TRUE);
  if (m_pDocument->IsLiveMode() && m_nCurrentTool != 1) {
    // The live view follows the newest second.
    if (m_nLastBlockCount != 0) {
      StoreCursor(last);
      // With 60 seconds shown and 300 read the range is 240 to 299; with 30 read it stays 0 to 59.
      if (shown - 1 < m_nSecondsRead)
        StoreXRange(m_nSecondsRead - shown, last);
      else
        StoreXRange(0, shown - 1);
    }
    if (IsActive()) ApplyViewState(m_nSectionFlag);
    return;
  }
  if (m_dCursor == 0) {
    StoreCursor(0);
    DisplayCursor(0, kGraphCursorValue);
    SetXRange(0, shown - 1);
  } else if (last < m_dXFrom) {
    // The data end left of the visible range, so the range moves back to end at the last second
    // read, or starts at 0 if the data do not fill it.
    if (shown > m_nSecondsRead)
      SetXRange(0, shown - 1);
    else
      SetXRange(m_nSecondsRead - shown, last);
    DisplayCursor(last, kGraphCursorValue);
  } else {
    SetXRange(m_dXFrom, m_dXTo);
    DisplayCursor(last < m_dCursor ? last : m_dCursor, kGraphCursorValue);
  }
  // A section from 100 to 200 is marked again as 100 to 150 when the last second is 150; one that
  // starts at or after the last second is left alone.
  if (m_bSectionMarked && last > m_dSectionStart)
    MarkSection(m_dSectionStart, last < m_dSectionEnd ? last : m_dSectionEnd, m_nSectionFlag);
}

void CLPWorkspace::AttachModules() {
  CSigFileManager* manager = m_pDocument->GetSigFileManager();
  // Walks every module, not just the placed graphs; manager and name are set before
  // AttachToRecording.
  for (POSITION pos = m_modules.GetHeadPosition(); pos;) {
    CModule* module = m_modules.GetNext(pos);
    module->SetSigFileManager(manager);
    module->SetWorkspaceName(m_strName);
    module->AttachToRecording();
  }
}

void CLPWorkspace::DropIncompatibleGraphs() {
  const auto compatible = [](CModule& module) { return module.IsCompatible() != 0; };
  KeepGraphs(m_digitalPlaces, m_nNumDigital, compatible);
  KeepGraphs(m_trendPlaces, m_nNumTrend, compatible);
}

// Attaching comes first because compatibility is judged against the recording; the sources are
// collected last, from the graphs that remain.
void CLPWorkspace::RestartCalculation() {
  AttachModules();
  DropIncompatibleGraphs();
  bool incompatible = false;
  // Searches m_modules because the place lists have just been filtered; several incompatible
  // modules still give one message.
  for (POSITION pos = m_modules.GetHeadPosition(); pos;)
    if (!m_modules.GetNext(pos)->IsCompatible()) incompatible = true;
  if (incompatible && IsActive() && !CLivePlotApp::IsObserverMode() && !CLivePlotApp::IsReviewerMode())
    ShowMessage(KvtLoadString(kIdsIncompatible), MB_ICONEXCLAMATION);
  CSigFileManager* manager = m_pDocument->GetSigFileManager();
  for (POSITION pos = m_modules.GetHeadPosition(); pos;) {
    CModule* module = m_modules.GetNext(pos);
    module->SetSigFileManager(manager);
    module->SetWorkspaceName(m_strName);
    module->SetLiveMode(m_pDocument->IsLiveMode());
    // PrepareCalculation takes state 0 as a graph that has to start from the first record.
    module->SetCalcState(0);
  }
  m_nProcessedEnd = 0;
  const auto initialised = [](CModule& module) {
    if (module.IsInitialized() || module.InitCalculation()) return true;
    CString name;
    module.GetName(name);
    ShowMessage(CString(KvtLoadString(kIdsNotInitialised)) + name, MB_ICONEXCLAMATION);
    return false;
  };
  KeepGraphs(m_digitalPlaces, m_nNumDigital, initialised);
  KeepGraphs(m_trendPlaces, m_nNumTrend, initialised);
  CollectSourceChannels();
}

void CLPWorkspace::PrepareCalculation() {
  if (m_pDocument->IsLiveMode()) {
    // A background open that runs is waited for; its recording then serves.
    m_pDocument->WaitForBackgroundOpen();
    CSigFileManager* manager = m_pDocument->GetSigFileManager();
    if (!manager || manager->GetState() != 1) m_pDocument->OpenSigFile();
  }
  // A graph that leaves its list takes the selection with it; the others keep theirs.
  const CString selected = GetSelectedGraphName();
  bool running = false, starting = false;
  // UINT_MAX is the neutral start for the minimum: graphs processed up to 400 and 250 resume at
  // 250, so neither misses a record.
  UINT resume = UINT_MAX;
  const auto prepare = [&](CModule& module, bool trend) {
    if (module.GetCalcState() != 0) {
      running = true;
      resume = std::min(resume, module.GetProcessedEnd());
      return true;
    }
    starting = true;
    m_nProcessedEnd = 0;
    if (trend) m_bCaughtUp = 0;
    // Unlike RestartCalculation, a module that is already initialised is initialised again here.
    if (module.IsInitialized()) module.ClearInitialized();
    if (module.InitCalculation()) return true;
    CString name;
    module.GetName(name);
    ShowMessage(CString(KvtLoadString(kIdsNotInitialised)) + name, MB_ICONEXCLAMATION);
    return false;
  };
  KeepGraphs(m_digitalPlaces, m_nNumDigital, [&](CModule& module) { return prepare(module, false); });
  KeepGraphs(m_trendPlaces, m_nNumTrend, [&](CModule& module) { return prepare(module, true); });
  // Places may have shifted when graphs left, so the selection is found again by name.
  m_nSelectedGraph = selected.IsEmpty() ? -1 : FindGraph(selected);
  // One starting graph is enough to keep the position at 0 for all.
  if (!starting && running) m_nProcessedEnd = resume;
  CollectSourceChannels();
}

void CLPWorkspace::RemoveIncompatibleGraphs() {
  AttachModules();
  const auto removeFrom = [this](int* places, const int& count) {
    // Runs from the end so that a removal does not shift the places still to be visited.
    for (int p = count - 1; p >= 0; --p) {
      CModule* module = GetModule(places[p]);
      if (!module || module->IsCompatible()) continue;
      CString name;
      module->GetName(name);
      RemoveGraph(name);
    }
  };
  removeFrom(m_digitalPlaces, m_nNumDigital);
  removeFrom(m_trendPlaces, m_nNumTrend);
}

void CLPWorkspace::CollectSourceChannels() {
  m_nNumSources = 0;
  ForEachGraph([&](CModule& module) {
    int type = 0, montage = -1, channel = 0;
    module.GetTypeAndSource(&type, &montage, &channel);
    // Leaves only this graph out: montage -1 means it has no source, and the table holds at most
    // kMostSources rows.
    if (montage == -1 || m_nNumSources >= kMostSources) return;
    // Heart-rate graphs on one channel share one source.
    const bool heartRate = type == kHeartRateType;
    if (heartRate)
      for (int s = 0; s < m_nNumSources; ++s)
        if (m_sourceHeartRate[s] && m_sourceMontages[s] == montage && m_sourceChannels[s] == channel) return;
    m_sourceMontages[m_nNumSources] = montage;
    m_sourceChannels[m_nNumSources] = channel;
    m_sourceHeartRate[m_nNumSources] = heartRate ? 1 : 0;
    ++m_nNumSources;
  });
}

void CLPWorkspace::GetSource(int index, int* montage, int* channel, int* heartRate) const {
  // A bad index leaves the three outputs untouched, so the caller has to preset them.
  if (index < 0 || index >= m_nNumSources) {
    Report(__LINE__);
    return;
  }
  *montage = m_sourceMontages[index];
  *channel = m_sourceChannels[index];
  *heartRate = m_sourceHeartRate[index];
}
