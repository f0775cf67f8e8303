// The trace view's tools: the Tools and Events commands that start, switch and stop the mouse tools, the
// video tool beside them, the event-marker commands (one per markable event group and "<Auto>"), the menu
// states of all of them, and the end of the view's timers and tools when its pane or its document closes.
// The two zoom windows' messages are in tracevwzoom.cpp.
#include "bedrock/assertion.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/amplitudecursortool.h"
#include "tracescope/tools/channelsselectortool.h"
#include "tracescope/tools/channelzoomtool.h"
#include "tracescope/tools/durationcursortool.h"
#include "tracescope/tools/dvsynctool.h"
#include "tracescope/tools/eegzoomtool.h"
#include "tracescope/tools/eventerasertool.h"
#include "tracescope/tools/eventmarkertool.h"
#include "tracescope/tools/freqcursortool.h"
#include "tracescope/tools/propertytool.h"
#include "tracescope/tools/sectionmarkertool.h"
#include "tracescope/tools/selectionerasertool.h"
#include "tracescope/tools/selectionmarkertool.h"
#include "tracescope/tools/tracecursortool.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

// The tool commands.
enum : UINT {
  kAmplitudeCursor = 32898,
  kDurationCursor = 32940,
  kOverlayCursor = 32899,
  kStatisticsCursor = 32939,
  kChannelEnhancer = 33194,
  kElectrodeViewer = 33170,
  kVoltageMap = 32947,
  kSectionMarker = 32900,
  kSectionMarkerForDv = 33100,
  kSectionEraser = 32901,
  kEventEraser = 32704,
  kToolsEventProperties = 32703,
  kVideoPlayer = 33082,
  kEEGZoom = 33198,
  kChannelZoom = 33209,
};

// What a tool command starts.
struct ToolCommand {
  // Two ids may share one tool class, so the id and not the class tells which command is running.
  UINT id;
  CRuntimeClass* (*toolClass)();
};

// Makes one plain function per tool class, so that the table below can hold function addresses and
// the class object is asked for only when a command is carried out.
template <class T>
CRuntimeClass* ClassOf() {
  return RUNTIME_CLASS(T);
}

// OnToolCommand accepts only ids listed here. The channel selector and the selection marker each
// stand under two ids, and OnToolCommand sets the mode that tells the two apart. The video row
// must be present for its id to be found, although SelectTool creates that tool through
// CDvSyncTool::Create and does not use the class given here.
const ToolCommand kToolCommands[] = {
    {kAmplitudeCursor, ClassOf<CAmplitudeCursorTool>}, {kDurationCursor, ClassOf<CDurationCursorTool>},
    {kOverlayCursor, ClassOf<CTraceCursorTool>},       {kStatisticsCursor, ClassOf<CFreqCursorTool>},
    {kChannelEnhancer, ClassOf<CChannelsSelectorTool>}, {kElectrodeViewer, ClassOf<CChannelsSelectorTool>},
    {kVoltageMap, ClassOf<CVoltageMapCursorTool>},     {kSectionMarker, ClassOf<CSelectionMarkerTool>},
    {kSectionMarkerForDv, ClassOf<CSelectionMarkerTool>}, {kSectionEraser, ClassOf<CSelectionEraserTool>},
    {kEventEraser, ClassOf<CEventEraserTool>},         {kToolsEventProperties, ClassOf<CPropertyTool>},
    {kVideoPlayer, ClassOf<CDvSyncTool>},              {kEEGZoom, ClassOf<CEEGZoomTool>},
    {kChannelZoom, ClassOf<CChannelZoomTool>},
};

// Shown when events are hidden and a command would mark, erase or edit them.
constexpr UINT kEventsHiddenText = 11;
// The event-marker entry that marks without a group.
constexpr UINT kAutoEntryText = 5119;
// The command id that stands for marking switched off again.
constexpr UINT kMarkingOffId = 32705;

// A group the event-marker commands may mark: visible, markable, of type 2 or 3.
BOOL IsMarkableGroup(const CStatusGroup* group) {
  // Visibility must be exactly 1, and the lowest access bit must be set whatever the other bits
  // say: access 0x3 passes, 0x2 does not.
  if (!group || group->GetGroupVisibility() != 1 || !(group->GetGroupAccess() & 0x1)) return FALSE;
  return group->GetGroupType() == 2 || group->GetGroupType() == 3;
}

CComboBar* ComboBar() {
  CMainFrame* main = GetMainFrameWnd();
  // The main frame can exist while its combo bar has no window yet or any more; callers then get
  // null and leave out the bar's part of their work.
  return main && main->GetComboBar().GetSafeHwnd() ? &main->GetComboBar() : nullptr;
}

}  // namespace

// ---- Tool selection --------------------------------------------------------------------------------------

void CTraceView::DeleteActiveTool() {
  // Leaves m_nToolId as it is. SelectTool reads it after this call to see whether the tool's own
  // command came again, so each caller here clears it itself.
  if (!m_pTool) return;
  // The enlarged sections belong to this tool's time on screen, so the layout and the channel bar
  // go back to the normal arrangement before the tool is deleted.
  if (m_pTool->IsKindOf(RUNTIME_CLASS(CSectionMarkerTool))) {
    if (m_pLayout) m_pLayout->SetEnlargedSectionsOn(0);
    FillChannelBar();
    m_bRedrawPage = TRUE;
    Invalidate(TRUE);
  }
  delete m_pTool;
  m_pTool = nullptr;
}

// Works as a switch: the command of the running tool stops it, another command replaces it. At
// most one tool is held in m_pTool, while the video tool has its own pointer and does not touch
// m_nToolId.
void CTraceView::SelectTool(CRuntimeClass* pClass, UINT nCommand) {
  // 1. The video tool lives beside the active tool.
  if (nCommand == kVideoPlayer) {
    // A second video command closes the video tool. A failed Create leaves the pointer null, so
    // the next command simply tries again.
    if (m_pDvSyncTool) {
      delete m_pDvSyncTool;
      m_pDvSyncTool = nullptr;
      m_bRedrawPage = TRUE;
      Invalidate(TRUE);
    } else if (CDvSyncTool* tool = CDvSyncTool::Create(this, nCommand)) {
      m_pDvSyncTool = tool;
      tool->Show(1);
      CopyOffscreenToScreen();
    }
    // Returning here keeps the active tool running beside the video.
    return;
  }
  // 2. The active tool goes.
  if (m_pTool) {
    // Must be tested while m_nToolId still names the old command; a few lines below it is 0 and
    // the combo bar's button would stay lit.
    if (IsEventMarkerCommand(m_nToolId)) {
      if (CComboBar* combo = ComboBar()) combo->SetButtonsActivated(0);
      m_bComboButtons1 = 0;
    }
    // For these tools the whole page is drawn anew. The others take themselves off the screen with
    // Show(0), which has to come before the tool is deleted.
    if (m_pTool->IsKindOf(RUNTIME_CLASS(CVoltageMapCursorTool)) || m_pTool->IsKindOf(RUNTIME_CLASS(CSelectionMarkerTool)) ||
        m_pTool->IsKindOf(RUNTIME_CLASS(CSelectionEraserTool)) || m_pTool->IsKindOf(RUNTIME_CLASS(CEEGZoomTool)) ||
        m_pTool->IsKindOf(RUNTIME_CLASS(CChannelZoomTool))) {
      m_bRedrawPage = TRUE;
      Invalidate(TRUE);
    } else {
      m_pTool->Show(0);
    }
    DeleteActiveTool();
    // The old id is kept for the comparison below, and the member is cleared first so that both
    // ways out, switched off or failed to start, leave no tool recorded.
    const UINT old = m_nToolId;
    m_nToolId = 0;
    // The tool's own command switched it off.
    if (nCommand == old) return;
  }
  // 3. The new tool.
  CObject* made = pClass ? pClass->CreateObject() : nullptr;
  // A null class, a failed creation and an object of another type all give null here, so one test
  // covers them; deleting a null object does nothing.
  auto* tool = dynamic_cast<CTraceTool*>(made);
  if (!tool) {
    KvtDumpStack();
    KvtAssert(nullptr, "tracevw", 5571);
    delete made;
    return;
  }
  // A tool that refuses to attach is dropped. The previous tool is already gone by now, so the
  // view is left with none.
  if (!tool->Attach(this, nCommand)) {
    delete tool;
    return;
  }
  m_pTool = tool;
  m_nToolId = nCommand;
  tool->Show(1);
}

// Returns TRUE when the id was dealt with, which includes the case where only the message about
// hidden events was shown, and FALSE when the id is not a tool command.
BOOL CTraceView::OnToolCommand(UINT nID) {
  if ((nID == kEventEraser || nID == kToolsEventProperties) && !m_bDisplayEvents) {
    AfxMessageBox(kEventsHiddenText, MB_OK);
    return TRUE;
  }
  for (const ToolCommand& command : kToolCommands) {
    if (command.id != nID) continue;
    // The mode is set before SelectTool, so it is already in place when the shared selector tool
    // is created and attached.
    if (nID == kChannelEnhancer) SetChannelsSelectorMode(1);
    if (nID == kElectrodeViewer) SetChannelsSelectorMode(0);
    if (nID == kVoltageMap) {
      m_bRedrawPage = TRUE;
      Invalidate(TRUE);
    }
    SelectTool(command.toolClass(), nID);
    if (nID == kSectionMarker) SetMarkingForDvSave(0);
    if (nID == kSectionMarkerForDv) SetMarkingForDvSave(1);
    return TRUE;
  }
  return FALSE;
}

void CTraceView::OnUpdateToolCommand(CCmdUI* pCmdUI) {
  const UINT id = pCmdUI->m_nID;
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  const BOOL readOnly = fileSet && fileSet->IsReadOnly();
  // The video tool never sets m_nToolId, so its command is only enabled or disabled below and gets
  // no check mark.
  const BOOL checked = m_nToolId == id;
  switch (id) {
    case kElectrodeViewer: {
      if (GetReviewMode() == 3) {
        pCmdUI->Enable(FALSE);
        return;
      }
      const CSigApp* app = GetSigApp();
      pCmdUI->SetCheck(checked);
      pCmdUI->Enable(!IsBrowseEditionRunning() && app && app->IsElectrodeViewerAvailable());
      return;
    }
    case kSectionMarkerForDv:
      pCmdUI->Enable(m_bHasDigVideo);
      pCmdUI->SetCheck(checked);
      return;
    case kEventEraser:
      pCmdUI->Enable(!readOnly);
      pCmdUI->SetCheck(!readOnly && checked);
      return;
    case kVideoPlayer:
      pCmdUI->Enable(m_bHasDigVideo);
      return;
    default:
      pCmdUI->SetCheck(checked);
  }
}

// ---- Event markers ---------------------------------------------------------------------------------------

std::vector<CStatusGroup*> CTraceView::GetEventMarkerGroups(const CVSigFile* fileSet) {
  // A group's place in this list is its command's offset from kFirstEventMarkerCmd. OnEventMarker
  // and OnUpdateEventMarker both build the list afresh, so menu text and action agree as long as
  // the groups do not change between them.
  std::vector<CStatusGroup*> groups;
  if (!fileSet) return groups;
  for (int g = 0; g < fileSet->GetNumOrderedGroups(); ++g) {
    const CStatusGroup* group = fileSet->GetOrderedGroupAt(g);
    // The commands reach 47 groups and the automatic entry.
    if (IsMarkableGroup(group) && groups.size() < kLastEventMarkerCmd - kFirstEventMarkerCmd)
      groups.push_back(const_cast<CStatusGroup*>(group));
  }
  return groups;
}

void CTraceView::OnEventMarker(UINT nID) {
  const CDspFile* file = GetDspFile();
  const std::vector<CStatusGroup*> groups = GetEventMarkerGroups(file ? file->GetVSigFile() : nullptr);
  // With three groups, offsets 0 to 2 mark a group, 3 is the automatic entry and 4 or more is
  // refused. The subtraction is unsigned, so an id below the first command becomes a huge offset
  // and is refused too.
  const UINT n = nID - kFirstEventMarkerCmd;
  // Commands beyond the entries mark nothing.
  if (n > groups.size()) return;
  // 1.
  if (!m_bDisplayEvents) {
    AfxMessageBox(kEventsHiddenText, MB_OK);
    return;
  }
  // 2. The active tool goes, whatever it is.
  if (m_pTool) {
    DeleteActiveTool();
    m_nToolId = 0;
  }
  const auto giveFocusBack = [this] {
    CFrameWnd* frame = GetParentFrame();
    CView* active = frame ? frame->GetActiveView() : nullptr;
    if (active && active->GetSafeHwnd()) active->SetFocus();
  };
  // 3. The combo bar's button toggles marking off; the entry chosen again switches it off too.
  CComboBar* combo = ComboBar();
  // The click is used up at once, so that the next menu choice is not taken for a button click. If
  // marking is off, control goes on to step 4 and starts it with the entry.
  if (combo && combo->IsButtonClicked()) {
    combo->SetButtonClicked(FALSE);
    if (combo->GetComboCount() > 0 && combo->GetButtonActivated(0)) {
      combo->SetButtonsActivated(0);
      m_bComboButtons1 = 0;
      giveFocusBack();
      return;
    }
  } else if (m_nEventEntry == n + 1) {
    // m_nEventEntry counts from 1 and 0 means no entry; clearing it lets the same entry start
    // marking again at the next choice.
    if (combo) combo->SetButtonsSelection(0);
    m_nToolId = kMarkingOffId;
    m_nEventMarkerCmd = 0;
    if (combo) combo->SetButtonsActivated(0);
    m_bComboButtons1 = 0;
    m_nEventEntry = 0;
    giveFocusBack();
    return;
  }
  // 4.
  m_nEventEntry = n + 1;
  // A null group stands for the automatic entry, whose offset equals the number of groups.
  CStatusGroup* group = n < groups.size() ? groups[n] : nullptr;
  // 5.
  auto* tool = new CEventMarkerTool;
  m_pTool = tool;
  // m_pTool already points to the tool while it attaches, so a failure must clear the pointer as
  // well as delete the tool.
  if (!tool->AttachGroup(group, this, nID)) {
    delete tool;
    m_pTool = nullptr;
    m_nToolId = 0;
    // No marking started: choosing the entry again tries again.
    m_nEventEntry = 0;
  } else {
    // 6.
    m_nToolId = nID;
    m_nEventMarkerCmd = nID;
    if (combo) combo->SetButtonsActivated(1);
    m_bComboButtons1 = 1;
  }
  // 7.
  giveFocusBack();
}

void CTraceView::OnUpdateEventMarker(CCmdUI* pCmdUI) {
  const CDspFile* file = GetDspFile();
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  const std::vector<CStatusGroup*> groups = GetEventMarkerGroups(fileSet);
  const UINT n = pCmdUI->m_nID - kFirstEventMarkerCmd;
  const BOOL readOnly = fileSet && fileSet->IsReadOnly();
  // Runs once for each entry that is updated, but depends only on the recording, so the repeated
  // calls set the same state.
  if (CComboBar* combo = ComboBar()) combo->EnableCombos(!readOnly);
  if (n > groups.size()) {
    pCmdUI->Enable(FALSE);
    pCmdUI->SetCheck(0);
    return;
  }
  CString text;
  if (n < groups.size())
    text = groups[n]->GetGroupName();
  else
    text.LoadString(kAutoEntryText);
  pCmdUI->SetText(text);
  pCmdUI->Enable(!readOnly);
  pCmdUI->SetCheck(m_nEventMarkerCmd == pCmdUI->m_nID);
}

// ---- The end of timers and tools -------------------------------------------------------------------------

void CTraceView::StopTimersAndTools() {
  // Can be called more than once: each timer mark and tool pointer is cleared as its owner goes,
  // and deleting a null pointer does nothing. No tool is asked to hide itself first.
  StopFastScroll();
  if (m_bTimer6On) {
    KillTimer(6);
    m_bTimer6On = 0;
  }
  if (m_nAutoSaveTimer) {
    KillTimer(m_nAutoSaveTimer);
    m_nAutoSaveTimer = 0;
  }
  DeleteActiveTool();
  m_nToolId = 0;
  delete m_pTool2;
  m_pTool2 = nullptr;
  delete m_pDvSyncTool;
  m_pDvSyncTool = nullptr;
}
