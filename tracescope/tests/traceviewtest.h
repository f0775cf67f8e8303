// The trace view's test fixture: a program with a main frame and the review document template over a view
// of the tests (ProbeView, which sets and reads the fields a test needs), recordings written and opened in
// a folder of the test's own. Shared by the trace view's test files.
#pragma once

#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "filesettest.h"
#include "platform/base/systime.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/splitter.h"
#include "platform/ui/sysmetrics.h"
#include "shelltest.h"
#include "shippedlayout.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/groups/stsitmeditpap.h"
#include "tracescope/groups/stsitmeditstd.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/tools/dvsynctool.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/traceview/tracevw.h"

namespace traceviewtest {

using filesettest::GroupSpec;
using filesettest::ItemSpec;
using filesettest::SignalSpec;

inline CString HwSetup() { return CString(KvtGetUserPath()) + "hwsetup.ini"; }

class TestApp : public CSigApp {
 public:
  void Choose(BOOL browse, int mode) {
    m_bBrowseEdition = browse;
    m_nAppMode = mode;
  }
  void RequestReadOnly(BOOL on) { m_bOpenReadOnly = on; }
  void SetElectrodeViewer(BOOL found) { m_bElectrodeViewer = found; }
  // The review add-ons' manager, owned by the caller (null: none; set it back before the manager goes).
  void SetAddOnManager(CAddOnManager* manager) { m_pAddOnManager = manager; }
};

// The trace view with the fields a test sets.
class ProbeView : public CTraceView {
  DECLARE_DYNCREATE(ProbeView)
 public:
  // Every border step the frame passed on: the side and the rectangle.
  std::vector<std::pair<UINT, CRect>> sizings;
  void OnSizingZoom(UINT side, LPRECT rect) override {
    sizings.emplace_back(side, CRect(*rect));
    CTraceView::OnSizingZoom(side, rect);
  }
  void SetPointsPerPixel(double value) { m_dPointsPerPixel = value; }
  void SetTimeScale(BOOL mms, UINT speed, UINT seconds) {
    m_bTimeScaleMMs = mms;
    m_nSpeed = speed;
    m_nSecondsPerPage = seconds;
  }
  void SetShowAllData(BOOL on) { m_bShowAllData = on; }
  void SetPageWidth(int width) { m_DrawInfo.m_rcPage = CRect(0, 0, width, 400); }
  void SetRecordsPerPage(UINT records) { m_nRecordsPerPage = records; }
  void SetScrollPercent(UINT percent) { m_nScrollPercent = percent; }
  void SetLevels(std::initializer_list<WORD> levels) { std::copy(levels.begin(), levels.end(), m_wBposLevel); }
  BOOL StyleFlag(int bit) const {
    return bit == 1 ? m_bChanBarStyle1 : bit == 2 ? m_bChanBarStyle2 : bit == 4 ? m_bChanBarStyle4 : m_bChanBarStyle8;
  }
  void SetStyleFlags(BOOL one, BOOL two, BOOL four, BOOL eight) {
    m_bChanBarStyle1 = one;
    m_bChanBarStyle2 = two;
    m_bChanBarStyle4 = four;
    m_bChanBarStyle8 = eight;
  }
  void SetDragMove(CStatusItem* item, int sample, int lastX, const CRect& start) {
    m_pDragItem = item;
    m_bDragItemMove = TRUE;
    m_nDragItemSample = sample;
    m_nDragItemGrab1 = 0;
    m_nDragItemRects = 1;
    m_nDragItemLastX = lastX;
    m_rcDragItemStart1 = start;
    m_rcDragItem1 = start;
  }
  void EndDrag() {
    m_pDragItem = nullptr;
    m_bDragItemMove = FALSE;
  }
  void SetTool2(CTraceTool* tool) { m_pTool2 = tool; }
  // Drops the view's event editors and painters, so that a test registers its own for every group.
  void DropItemHandlers() {
    m_StsItmManager.~CStsItmManager();
    new (&m_StsItmManager) CStsItmManager;
  }
  // The view's event editors as the view registers them, with painters that draw nothing: a test that
  // places the events' tips by hand meets only its own.
  void SilenceItemPainters() {
    struct Silent : CStsItmDraw {
      void Draw(const CStatusItem*, CDC*, CView*, LONG, LONG, LONG, LONG) override {}
    };
    DropItemHandlers();
    m_StsItmManager.AddHandler(kDefaultHandlerGroup, new CStsItmEditStd, new Silent, 1);
    m_StsItmManager.AddHandler(kPapGroup, new CStsItmEditPap, new Silent, 0);
  }
  TRACEDRAWINFO& Info() { return m_DrawInfo; }
  // The page painting's state.
  BOOL SectionIncluded() const { return m_bSectionIncluded; }
  void SetInPaint(BOOL inPaint) { m_bInPaint = inPaint; }
  BOOL IsInPaint() const { return m_bInPaint; }
  void SetDisplaySections(BOOL on) { m_bDisplaySections = on; }
  void SetDisplayStages(BOOL on) { m_bDisplayStages = on; }
  void SetDisplayEvents(BOOL on) { m_bDisplayEvents = on; }
  void SetGoToCursorX(int x) { m_nGoToCursorX = x; }
  void SetPointOffsetRaw(int offset) { m_nPointOffset = offset; }
  void SetToolRaw(CTraceTool* tool) { m_pTool = tool; }
  void SetTool2Raw(CTraceTool* tool) { m_pTool2 = tool; }
  CSize PageBitmapSize() const { return m_szPageBitmaps; }
  CDC& PageDC() { return m_dcPage; }
  COLORREF Background() const { return m_clrBackground; }
  int PageRight() const { return m_nPageRight; }
  void Paint() { OnPaint(); }
  // OnDraw counted, with the context it was given.
  void OnDraw(CDC* pDC) override {
    ++draws;
    lastDrawDC = pDC;
    CTraceView::OnDraw(pDC);
  }
  int draws = 0;
  CDC* lastDrawDC = nullptr;
  // What activation and the document's updates read and write.
  void SetPauseLength(UINT milliseconds) { m_nPauseLength = milliseconds; }
  void SetComboState(BOOL activated, UINT entry) {
    m_bComboButtons1 = activated;
    m_nEventEntry = entry;
  }
  BOOL ComboActivated() const { return m_bComboButtons1; }
  UINT EventEntry() const { return m_nEventEntry; }
  // A tool started from the event-marker menu with the command.
  void SetMarkerTool(CTraceTool* tool, UINT command) {
    m_pTool = tool;
    m_nToolId = command;
    m_nEventMarkerCmd = command;
  }
  UINT EventMarkerCmd() const { return m_nEventMarkerCmd; }
  void SetTracesAsObserved(BOOL on) { m_bTracesAsObserved = on; }
  void SetGoToCursorPos(float position) { m_fGoToCursorPos = position; }
  // The montages and filters.
  BOOL FilterDlgMode() const { return m_nFilterDlgMode; }
  void SetLocate(std::initializer_list<int> values) { std::copy(values.begin(), values.end(), m_nLocate); }
  CSensiUpDownDlg* SensiUpDownDlg() const { return m_pSensiUpDownDlg; }
  // The time scales and the keyboard.
  const CWordArray& MMSecScales() const { return m_arrMMSecScales; }
  const CWordArray& SecPgScales() const { return m_arrSecPgScales; }
  UINT TimeScaleCmd() const { return m_nTimeScaleCmd; }
  CTraceView* SourceView() const { return m_pSourceView; }
  void SetNumSections(UINT sections) { m_nSections = sections; }
  void SetFastScroll(int state) { m_nFastScroll = state; }
  BOOL AutoScrollPaused() const { return m_bAutoScroll; }
  BOOL EpochStep() const { return m_bEpochStep; }
  void SetEpochStep(BOOL on) { m_bEpochStep = on; }
  void SetDragGoToMark(BOOL on) { m_bDragGoToMark = on; }
  void SetDragEdges(BOOL end, BOOL begin) {
    m_bDragItemEnd = end;
    m_bDragItemBegin = begin;
  }
  void SetArtifactPercent(int percent) { m_nArtifactPercent = percent; }
  // The mouse and the tools.
  void SetDvSyncTool(CDvSyncTool* tool) { m_pDvSyncTool = tool; }
  void SetInContextMenu(BOOL on) { m_bInContextMenu = on; }
  BOOL InContextMenu() const { return m_bInContextMenu; }
  UINT TipHitKind() const { return m_nTipHitKind; }
  BOOL DragMove() const { return m_bDragItemMove; }
  BOOL DragEnd() const { return m_bDragItemEnd; }
  BOOL DragBegin() const { return m_bDragItemBegin; }
  BOOL StatusMsgPushed() const { return m_bStatusMsgPushed; }
  void SetTimersOn(BOOL timer6, UINT autoSave) {
    m_bTimer6On = timer6;
    m_nAutoSaveTimer = autoSave;
  }
  int FastScroll() const { return m_nFastScroll; }
  CRect DragRect1() const { return m_rcDragItem1; }
  CRect DragRect2() const { return m_rcDragItem2; }
  // The print job.
  void SetPrintJob(BOOL selection, int firstRecord) {
    m_bPrintSelection = selection;
    m_nPrintFirstRecord = firstRecord;
  }
  TRACEPRINTINFO* PrintSet() const { return m_pPrintDrawInfo; }
  // The piece of the page a print job draws (the drawers cut at it while the context prints).
  void SetPrintClip(const CRect& piece) { m_rcUpdate = piece; }
  BOOL PrintSelection() const { return m_bPrintSelection; }
  BOOL DrawsOnScreenSet() const { return m_pDrawInfo == &m_DrawInfo; }
  CString CommonLF() const { return m_strCommonLF; }
  CString CommonHF() const { return m_strCommonHF; }
  BOOL CommonNotch() const { return m_bCommonNotch; }
  std::vector<CString> ChannelFilterTexts() const {
    std::vector<CString> texts;
    for (INT_PTR i = 0; i < m_arrChannelFilterText.GetSize(); ++i) texts.push_back(m_arrChannelFilterText[i]);
    return texts;
  }
  // The document's hints as they reach the view.
  std::vector<LPARAM> hints;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override {
    hints.push_back(lHint);
    CTraceView::OnUpdate(pSender, lHint, pHint);
  }
  // The view's timers as they fire.
  std::vector<UINT_PTR> timers;
  void OnTimer(UINT_PTR nIDEvent) {
    timers.push_back(nIDEvent);
    CTraceView::OnTimer(nIDEvent);
  }
  // The commands of later features that the keys send, as they arrive (they go on to their handlers).
  std::vector<UINT> commands;
  BOOL NoteCommand(UINT nID) {
    commands.push_back(nID);
    return FALSE;
  }
  DECLARE_MESSAGE_MAP()
};

// A tool of the tests: counts its page changes and its end.
class CountingTool : public CTraceTool {
 public:
  explicit CountingTool(int* deleted = nullptr) : m_deleted(deleted) {}
  ~CountingTool() override {
    if (m_deleted) ++*m_deleted;
  }
  void OnPageChanged() override { ++pageChanges; }
  int pageChanges = 0;
  int* m_deleted;
};

class TraceViewTest : public testing::Test {
 public:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    shelltest::PutShippedBarLayout();
    shelltest::TrendReceived().clear();
    // What earlier cases of the process left unclaimed is theirs, not this case's.
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
    profile = CAppCfg::ProgramIniPath();
    std::filesystem::remove(shelltest::Native(profile));
    std::filesystem::remove(shelltest::Native(HwSetup()));
    app.m_pszProfileName = profile.GetString();
    app.GetAppCfg().SetUseGroupFile(0);
    CBaseSplitterWndEx::SetSplitted(FALSE);
    // A small screen: every view keeps two page bitmaps of the screen's size and draws its page across it.
    platform::ui::SetScreen(800, 600, 96);
  }
  // The default screen, for the cases whose readings follow the page width it gives (before MakeProgram).
  static void DefaultScreen() { platform::ui::SetScreen(1920, 1080, 96); }
  void TearDown() override {
    app.CloseAllDocuments(TRUE);
    if (main && IsWindow(main->GetSafeHwnd())) main->DestroyWindow();
    uitest::PumpMessages();
    uitest::DiscardQuit();
    uitest::ClearScripts();
    if (instance) KvtDdeClose(instance, app.GetTrendConversation());
    app.SetTrendConversation(nullptr);
    platform::SetClock(nullptr);
    CBaseSplitterWndEx::SetSplitted(FALSE);
    platform::ui::ResetSystemMetrics();
  }
  std::string Path(const char* name) const { return folder / name; }

  void MakeProgram() {
    // A case that starts the program again ends the one it started before (unless the case ended it: a
    // main frame's end deletes it and takes it from the program).
    if (main && app.m_pMainWnd == main) {
      app.CloseAllDocuments(TRUE);
      main->DestroyWindow();
      uitest::PumpMessages();
      uitest::DiscardQuit();
    }
    main = new CMainFrame;
    ASSERT_TRUE(main->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    app.m_pMainWnd = main;
    main->ShowWindow(SW_SHOWNORMAL);
    docTemplate = new CSigDocTemplate(178, RUNTIME_CLASS(CSigDoc), RUNTIME_CLASS(CTraceFrame), RUNTIME_CLASS(ProbeView));
    app.AddDocTemplate(docTemplate);
  }
  // Writes and opens a recording with a hidden sample section over all its records; its first view.
  ProbeView* Open(LONG records, std::vector<GroupSpec> groups = {}, std::vector<ItemSpec> items = {},
                  const SignalSpec& signal = SignalSpec(), const char* name = "rec.sig") {
    GroupSpec samples = filesettest::SectionGroup();
    samples.visibility = 0;
    items.push_back({static_cast<int>(groups.size()), 0, records * signal.samplesRecord - 1, "Abschnitt"});
    groups.push_back(samples);
    EXPECT_TRUE(filesettest::MakeRecording(Path(name), records, groups, items, signal));
    doc = dynamic_cast<CSigDoc*>(docTemplate->OpenDocumentFile(Path(name).c_str()));
    uitest::PumpMessages();
    if (!doc) return nullptr;
    POSITION pos = doc->GetFirstViewPosition();
    return dynamic_cast<ProbeView*>(doc->GetNextView(pos));
  }
  // The page drawn anew and shown.
  static void Repaint(ProbeView* view) {
    view->SetRedrawPage(TRUE);
    view->Invalidate(FALSE);
    view->UpdateWindow();
    uitest::PumpMessages();
  }
  CString StatusText() const { return uitest::StatusPaneTexts(main->GetStatusBar().GetSafeHwnd()).at(1); }
  // The page start in samples.
  static double SamplePosition(ProbeView* view) {
    const CDspFile* file = view->GetDspFile();
    const int spr = static_cast<int>(file->GetVSigFile()->GetSamplesRecord());
    return view->GetFirstRecord() * spr + static_cast<double>(view->GetPointOffset()) * spr / file->GetPointsPerRecord();
  }
  static CTraceFrame* FrameOf(CView* view) { return dynamic_cast<CTraceFrame*>(view->GetParentFrame()); }
  static ProbeView* ViewAt(CTraceFrame* frame, int row, int col) {
    CWnd* pane = frame->GetSplitter().GetPane(row, col);
    return pane ? dynamic_cast<ProbeView*>(pane->GetDlgItem(frame->GetSplitter().IdFromRowCol(row, col))) : nullptr;
  }
  using State = shelltest::CommandState;
  static State Update(CCmdTarget* target, UINT id) { return shelltest::UpdateCommand(target, id, FALSE); }
  // The view at seconds per page with the page width and the points per record that go with them.
  static void SecondsPerPage(ProbeView* view, UINT seconds, int width) {
    view->SetShowAllData(FALSE);
    view->SetTimeScale(FALSE, 10, seconds);
    view->SetPageWidth(width);
    view->GetDspFile()->SetPointsPerRecord(static_cast<int>(view->ComputePointsPerRecord(seconds)));
  }

  TestApp app;
  CString profile;
  CMainFrame* main = nullptr;
  CSigDocTemplate* docTemplate = nullptr;
  CSigDoc* doc = nullptr;
  DWORD instance = 0;
  // The timers' clock, for the tests that set it.
  platform::TestClock clock{SYSTEMTIME{2026, 12, 3, 16, 9, 0, 0, 0}};
  testsupport::TempFolder folder{"traceview_test"};
};

// A context that lists what is drawn, mapped one logical unit to one device unit, as large as a page
// bitmap.
inline std::shared_ptr<platform::ui::RecordingBackend> Listing(CDC& dc) {
  auto backend = std::make_shared<platform::ui::RecordingBackend>();
  platform::ui::DeviceCaps caps;
  caps.width = 4000;
  caps.height = 1200;
  dc.AttachBackend(backend, caps);
  return backend;
}

// A context that lists what is drawn, mapped like the view's page: its display points across the client.
inline std::shared_ptr<platform::ui::RecordingBackend> ListingPage(CDC& dc, ProbeView* view) {
  auto backend = Listing(dc);
  CRect client;
  view->GetClientRect(&client);
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(view->PageRight(), client.Height());
  dc.SetViewportExt(client.Width(), client.Height());
  return backend;
}

}  // namespace traceviewtest
