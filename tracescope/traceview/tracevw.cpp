// The trace view's core: construction and destruction with the settings they read and write, creation
// inside the pane, the splitter's scroll bars, the initial update and the view's way to its bars and
// frames.
#include "tracescope/traceview/tracevw.h"

#include <algorithm>
#include <cstdlib>

#include "archivist/catalog/database/quilmaramodes.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/ui/frameids.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/splitter.h"
#include "platform/ui/sysmetrics.h"
#include "tracescope/document/dspcache.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/groups/stsitmdrawstd.h"
#include "tracescope/groups/stsitmeditpap.h"
#include "tracescope/groups/stsitmeditstd.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/tracepane.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/tools/dvsynctool.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/traceview/tracevwprint.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/display/filterbar.h"
#include "workbench/display/sensiupdowndlg.h"
#include "workbench/framework/uipreference.h"
#include "workbench/reviewbars/chnnlbar.h"
#include "workbench/reviewbars/verticallayout.h"

// Builds the view in three stages: the constructor sets plain values with no window yet, Create
// puts the window inside a CTracePane, and OnInitialUpdate makes the layout, the display file and
// the bars' contents. The initial update takes its state either from m_pSourceView, when the view
// copies another, or from the application settings, and both ways meet again for layout, first
// page, sections and filters. m_pDrawInfo, null until that state is set, marks the update as done.
// The lookups at the end climb the window tree, so they depend on the view standing in its pane
// and frames. The scroll and artefact percentages travel from hwsetup.ini through the constructor
// and back in the destructor.
IMPLEMENT_DYNCREATE(CTraceView, CView)

BEGIN_MESSAGE_MAP(CTraceView, CView)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_RBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_COMMAND(61252, OnFirstPage)
  ON_COMMAND(61253, OnLastPage)
  ON_COMMAND(61254, OnNextPage)
  ON_COMMAND(61255, OnPreviousPage)
  ON_UPDATE_COMMAND_UI(61252, OnUpdateFirstPage)
  ON_UPDATE_COMMAND_UI(61255, OnUpdateFirstPage)
  ON_UPDATE_COMMAND_UI(61253, OnUpdateLastPage)
  ON_UPDATE_COMMAND_UI(61254, OnUpdateLastPage)
  ON_COMMAND(61250, OnPaneSync)
  ON_COMMAND(33203, OnEditSections)
  ON_UPDATE_COMMAND_UI(33203, OnUpdateEditSections)
  ON_COMMAND(33206, OnShowChannelLabels)
  ON_UPDATE_COMMAND_UI(33206, OnUpdateShowChannelLabels)
  ON_COMMAND(33222, OnShowStageWatermark)
  ON_UPDATE_COMMAND_UI(33222, OnUpdateShowStageWatermark)
  ON_COMMAND(33049, OnSaveSelectionAsText)
  ON_UPDATE_COMMAND_UI(33049, OnUpdateSaveSelectionAsText)
  // Montages.
  ON_COMMAND_RANGE(32776, 32813, OnMontage)
  ON_UPDATE_COMMAND_UI_RANGE(32776, 32813, OnUpdateMontage)
  ON_COMMAND(32891, OnEditMontage)
  ON_COMMAND(33117, OnCreateDisplayMontage)
  ON_UPDATE_COMMAND_UI(33117, OnUpdateCreateDisplayMontage)
  ON_COMMAND(33118, OnDeleteDisplayMontage)
  ON_UPDATE_COMMAND_UI(33118, OnUpdateDeleteDisplayMontage)
  ON_COMMAND(33166, OnNextMontage)
  ON_UPDATE_COMMAND_UI(33166, OnUpdateNextMontage)
  // Filters and channels.
  ON_MESSAGE(WM_USER + 200, OnFilterBarChanged)
  ON_COMMAND(33210, OnFilterPerType)
  ON_UPDATE_COMMAND_UI(33210, OnUpdateFilterCommand)
  ON_COMMAND(33211, OnFilterPerChannel)
  ON_UPDATE_COMMAND_UI(33211, OnUpdateFilterCommand)
  ON_COMMAND(33213, OnApplySleepFilter)
  ON_UPDATE_COMMAND_UI(33213, OnUpdateApplySleepFilter)
  ON_COMMAND_EX(33218, OnNotch)
  ON_UPDATE_COMMAND_UI(33218, OnUpdateNotch)
  ON_COMMAND_EX(33220, OnNotch)
  ON_UPDATE_COMMAND_UI(33220, OnUpdateNotch)
  ON_COMMAND(32815, OnEditChannels)
  ON_COMMAND_RANGE(61372, 61398, OnChannelBarCommand)
  // Find, go to, bars, splits and the rest.
  ON_COMMAND(32936, OnFindNext)
  ON_COMMAND(32937, OnFindPrevious)
  ON_COMMAND(32938, OnFindInList)
  ON_UPDATE_COMMAND_UI(32938, OnUpdateFindInList)
  ON_COMMAND(33223, OnGoToLocation)
  ON_COMMAND(33233, OnDisplayMontageBar)
  ON_UPDATE_COMMAND_UI(33233, OnUpdateDisplayMontageBar)
  ON_COMMAND(33130, OnSplitVertical)
  ON_UPDATE_COMMAND_UI(33130, OnUpdateSplitCommand)
  ON_COMMAND(33129, OnSplitHorizontal)
  ON_UPDATE_COMMAND_UI(33129, OnUpdateSplitCommand)
  ON_COMMAND(33131, OnRemoveSplit)
  ON_UPDATE_COMMAND_UI(57653, OnUpdateSplitCommand)
  ON_COMMAND(32949, OnCommand32949)
  ON_WM_CHAR()
  ON_WM_DESTROY()
  // Time scales, sensitivity and the keyboard.
  ON_WM_CREATE()
  ON_COMMAND_RANGE(32979, 32982, OnTimeScale)
  ON_UPDATE_COMMAND_UI_RANGE(32979, 32982, OnUpdateTimeScale)
  ON_COMMAND(5430, OnNextTimeScale)
  ON_COMMAND(33172, OnShowAllData)
  ON_UPDATE_COMMAND_UI(33172, OnUpdateShowAllData)
  ON_COMMAND(33053, OnMoreTimeScales)
  ON_COMMAND(33196, OnIncreaseSensitivity)
  ON_COMMAND(33197, OnDecreaseSensitivity)
  ON_COMMAND(32896, OnSectionBar)
  ON_UPDATE_COMMAND_UI(32896, OnUpdateSectionBar)
  ON_COMMAND_RANGE(33178, 33193, OnColourScale)
  ON_WM_KEYDOWN()
  ON_WM_MOUSEWHEEL()
  ON_WM_ERASEBKGND()
  // The mouse and the tool tip.
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDBLCLK()
  ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
  ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, GetAnnotationTipText)
  ON_NOTIFY_EX(TTN_NEEDTEXTW, 0, GetAnnotationTipText)
  // The tools.
  ON_COMMAND_EX(32898, OnToolCommand)
  ON_COMMAND_EX(32940, OnToolCommand)
  ON_COMMAND_EX(32899, OnToolCommand)
  ON_COMMAND_EX(32939, OnToolCommand)
  ON_COMMAND_EX(33194, OnToolCommand)
  ON_COMMAND_EX(33170, OnToolCommand)
  ON_COMMAND_EX(32947, OnToolCommand)
  ON_COMMAND_EX(32900, OnToolCommand)
  ON_COMMAND_EX(33100, OnToolCommand)
  ON_COMMAND_EX(32901, OnToolCommand)
  ON_COMMAND_EX(32704, OnToolCommand)
  ON_COMMAND_EX(32703, OnToolCommand)
  ON_COMMAND_EX(33082, OnToolCommand)
  ON_COMMAND_EX(33198, OnToolCommand)
  ON_COMMAND_EX(33209, OnToolCommand)
  ON_UPDATE_COMMAND_UI(32898, OnUpdateToolCommand)
  ON_UPDATE_COMMAND_UI(32940, OnUpdateToolCommand)
  ON_UPDATE_COMMAND_UI(32899, OnUpdateToolCommand)
  ON_UPDATE_COMMAND_UI(32939, OnUpdateToolCommand)
  ON_UPDATE_COMMAND_UI(33194, OnUpdateToolCommand)
  ON_UPDATE_COMMAND_UI(33170, OnUpdateToolCommand)
  ON_UPDATE_COMMAND_UI(32947, OnUpdateToolCommand)
  ON_UPDATE_COMMAND_UI(32900, OnUpdateToolCommand)
  ON_UPDATE_COMMAND_UI(33100, OnUpdateToolCommand)
  ON_UPDATE_COMMAND_UI(32901, OnUpdateToolCommand)
  ON_UPDATE_COMMAND_UI(32704, OnUpdateToolCommand)
  ON_UPDATE_COMMAND_UI(32703, OnUpdateToolCommand)
  ON_UPDATE_COMMAND_UI(33082, OnUpdateToolCommand)
  ON_UPDATE_COMMAND_UI(33198, OnUpdateToolCommand)
  ON_UPDATE_COMMAND_UI(33209, OnUpdateToolCommand)
  ON_COMMAND_RANGE(32706, 32753, OnEventMarker)
  ON_UPDATE_COMMAND_UI_RANGE(32706, 32753, OnUpdateEventMarker)
  // Bookmarks.
  ON_COMMAND(33096, OnPlaceBookmark1)
  ON_COMMAND(33097, OnPlaceBookmark2)
  ON_UPDATE_COMMAND_UI(33096, OnUpdatePlaceBookmark)
  ON_UPDATE_COMMAND_UI(33097, OnUpdatePlaceBookmark)
  ON_COMMAND(33098, OnPreviousBookmark)
  ON_COMMAND(33099, OnNextBookmark)
  ON_COMMAND_RANGE(32754, 32756, OnBookmarkKindCommand)
  ON_UPDATE_COMMAND_UI_RANGE(32754, 32756, OnUpdateBookmarkKindCommand)
  // Automatic scrolling and the timers.
  ON_WM_TIMER()
  ON_MESSAGE(WM_CANCELMODE, OnCancelModeMessage)
  ON_COMMAND(32892, OnFastForward)
  ON_UPDATE_COMMAND_UI(32892, OnUpdateFastForward)
  ON_COMMAND(32893, OnFastBackward)
  ON_UPDATE_COMMAND_UI(32893, OnUpdateFastBackward)
  ON_COMMAND(32816, OnPreviousRecord)
  ON_UPDATE_COMMAND_UI(32816, OnUpdatePreviousRecord)
  ON_COMMAND(32817, OnNextRecord)
  ON_UPDATE_COMMAND_UI(32817, OnUpdateNextRecord)
  // Staging, epochs and the view toggles.
  ON_COMMAND_RANGE(32960, 32967, OnStageCommand)
  ON_UPDATE_COMMAND_UI_RANGE(32960, 32967, OnUpdateStageCommand)
  ON_COMMAND_RANGE(61293, 61300, OnStageCommand)
  ON_UPDATE_COMMAND_UI_RANGE(61293, 61300, OnUpdateStageCommand)
  ON_COMMAND_RANGE(33119, 33128, OnStageKey)
  ON_COMMAND(32968, OnPreviousEpoch)
  ON_COMMAND(61301, OnPreviousEpoch)
  ON_UPDATE_COMMAND_UI(32968, OnUpdateEpochStep)
  ON_UPDATE_COMMAND_UI(61301, OnUpdateEpochStep)
  ON_COMMAND(32969, OnNextEpoch)
  ON_COMMAND(61302, OnNextEpoch)
  ON_UPDATE_COMMAND_UI(32969, OnUpdateEpochStep)
  ON_UPDATE_COMMAND_UI(61302, OnUpdateEpochStep)
  ON_COMMAND(32970, OnEpochFastBackward)
  ON_COMMAND(61303, OnEpochFastBackward)
  ON_UPDATE_COMMAND_UI(32970, OnUpdateEpochFastScroll)
  ON_UPDATE_COMMAND_UI(61303, OnUpdateEpochFastScroll)
  ON_COMMAND(32971, OnEpochFastForward)
  ON_COMMAND(61304, OnEpochFastForward)
  ON_UPDATE_COMMAND_UI(32971, OnUpdateEpochFastScroll)
  ON_UPDATE_COMMAND_UI(61304, OnUpdateEpochFastScroll)
  ON_COMMAND(32972, OnQuickStaging)
  ON_COMMAND(61305, OnQuickStaging)
  ON_UPDATE_COMMAND_UI(32972, OnUpdateQuickStaging)
  ON_UPDATE_COMMAND_UI(61305, OnUpdateQuickStaging)
  ON_COMMAND(32976, OnGoToHypnogramCursor)
  ON_COMMAND(32959, OnClipTraces)
  ON_UPDATE_COMMAND_UI(32959, OnUpdateClipTraces)
  ON_COMMAND(33045, OnTracesAsObservedCommand)
  ON_UPDATE_COMMAND_UI(33045, OnUpdateTracesAsObserved)
  ON_COMMAND(33047, OnSleepStages)
  ON_UPDATE_COMMAND_UI(33047, OnUpdateSleepStages)
  ON_COMMAND(32775, OnDisplayEvents)
  ON_UPDATE_COMMAND_UI(32775, OnUpdateDisplayEvents)
  ON_UPDATE_COMMAND_UI(57609, OnUpdatePrintPreview)
  // Printing.
  ON_COMMAND(33104, OnPrintCommand)
  ON_COMMAND(ID_FILE_PRINT_DIRECT, OnPrintDirect)
  ON_COMMAND(33105, OnPrintPreviewCommand)
  ON_COMMAND(ID_FILE_PRINT, OnPrintFromPreview)
  // The zoom windows.
  ON_MESSAGE(WM_USER + 400, OnDrawEEGZoom)
  ON_MESSAGE(WM_USER + 401, OnZoomFrameClosing)
  ON_MESSAGE(WM_USER + 402, OnZoomFrameResized)
  ON_MESSAGE(WM_USER + 403, OnZoomFrameDestroyed)
  ON_MESSAGE(WM_USER + 404, OnDrawChannelZoom)
  ON_MESSAGE(WM_USER + 405, OnZoomRefresh)
  // Automatic saving and the section editor.
  ON_COMMAND(33081, OnCalibration)
  ON_COMMAND_RANGE(33065, 33080, OnAddOnCommand)
  ON_UPDATE_COMMAND_UI_RANGE(33065, 33080, OnUpdateAddOnCommand)
  ON_COMMAND(33064, OnSpectralArray)
  ON_COMMAND(32953, OnCreateSpectralFile)
  ON_UPDATE_COMMAND_UI(32953, OnUpdateAnalysisCommand)
  ON_COMMAND(32954, OnSpectra)
  ON_UPDATE_COMMAND_UI(32954, OnUpdateAnalysisCommand)
  ON_COMMAND(32956, OnCoherence)
  ON_UPDATE_COMMAND_UI(32956, OnUpdateAnalysisCommand)
  ON_COMMAND(1625, OnStartAutoSave)
  ON_COMMAND(1626, OnStopAutoSave)
  ON_MESSAGE(WM_USER + 678, OnSectionDlgClosed)
  ON_MESSAGE(WM_USER + 679, OnReportReadError)
END_MESSAGE_MAP()

namespace {

// The hardware set-up of the user folder and its two sections the view keeps.
CString HardwareSetupPath() { return CString(KvtGetUserPath()) + "hwsetup.ini"; }

// The channel-bar style bits.
constexpr UINT kStyleLabels = 0x1;
constexpr UINT kStyleRate = 0x2;
constexpr UINT kStyleSensitivity = 0x4;
constexpr UINT kStyleType = 0x8;

// A section group's type.
constexpr UINT kTraceVwSectionGroupType = 1;

}  // namespace

// The number in a flag's name is the value of its bit. A style of 5 (4 + 1) sets m_bChanBarStyle1
// and m_bChanBarStyle4 and clears the other two; bits above 0x8 are ignored.
void CTraceView::TakeChannelBarStyle(UINT style) {
  m_bChanBarStyle1 = (style & kStyleLabels) != 0;
  m_bChanBarStyle2 = (style & kStyleRate) != 0;
  m_bChanBarStyle4 = (style & kStyleSensitivity) != 0;
  m_bChanBarStyle8 = (style & kStyleType) != 0;
}

// No window or document is attached yet, so this takes only what the settings and the hardware
// file give. The system's window colour serves as background until OnInitialUpdate puts the source
// view's or the configured one in its place.
CTraceView::CTraceView() : m_clrBackground(GetSysColor(COLOR_WINDOW)) {
  // This flag lives outside the view, so a value left from earlier printing would otherwise carry
  // over into a new view.
  CTracePrintState::Get().m_bPreviewSelection = FALSE;
  CAppCfg& cfg = GetRunningAppCfg();
  // 3. The last time scale used serves the kind in use; the other starts at 10 mm/s or 30 s per page.
  const UINT last = static_cast<UINT>(cfg.GetLastTimeScaleUsed());
  // One stored number serves both kinds of scale, and the type flag tells which it is. A stored 60
  // with the flag off gives 60 s per page and 10 mm/s; a stored 15 with the flag on gives 15 mm/s
  // and 30 s per page.
  if (cfg.GetTimeScaleTypeMMs()) {
    m_nSpeed = last;
    m_nSecondsPerPage = 30;
  } else {
    m_nSpeed = 10;
    m_nSecondsPerPage = last;
  }
  // 4. The status-item handlers: the default entry first, then the pressure-therapy group.
  auto* drawer = new CStsItmDrawStd;
  // Both entries receive the same drawer object and differ in their editor, so state kept in the
  // drawer is shared by the two groups.
  m_StsItmManager.AddHandler(kDefaultHandlerGroup, new CStsItmEditStd, drawer, 1);
  m_StsItmManager.AddHandler(kPapGroup, new CStsItmEditPap, drawer, 0);
  // 5. The channel-bar style, one flag a bit.
  TakeChannelBarStyle(cfg.GetChannelBarStyle());
  // 6. The scroll and artefact percentages.
  m_nScrollPercent = 5;
  m_nArtifactPercent = 20;
  // The browse edition stays at 5 and 20 and does not touch the hardware file; the destructor
  // makes the same test before it writes. A file that cannot be opened leaves the same two
  // defaults.
  if (IsBrowseEditionRunning()) return;
  CFileProfile hw;
  if (!hw.Open(HardwareSetupPath(), TRUE)) return;
  CString artifact = "20";
  CString scroll = "5";
  // The default is assigned again after a failed read, so the result does not depend on what the
  // failed call left in the string.
  if (!hw.Read("Auto Scale", "ArtifactPercent", artifact)) artifact = "20";
  if (!hw.Read("Scrolling", "ScrollPercent", scroll)) scroll = "5";
  // The C library's decimal conversion: "-1" becomes a large unsigned value.
  m_nArtifactPercent = std::atoi(artifact);
  m_nScrollPercent = static_cast<UINT>(std::atoi(scroll));
  // The scroll percentage must lie in 1..100. Text without a leading number converts to 0 and so
  // falls back to 5, as does 250; 100 is kept.
  if (m_nScrollPercent == 0 || m_nScrollPercent > 100) m_nScrollPercent = 5;
  hw.Close();
}

// Releases what the view owns, much of it made in OnInitialUpdate; deleting a null pointer does
// nothing, so a view that never got that far can be destroyed too. Pointers are cleared after
// their release, so later teardown code finds null and not a dead object. m_pSourceView and
// m_pUIPreference are borrowed and are left alone.
CTraceView::~CTraceView() {
  ClearMontageTraceSettings();
  m_AnnTipList.RemoveAll();
  m_DROList.RemoveAll();
  delete m_pPageBitmap;
  m_pPageBitmap = nullptr;
  delete m_pOffscreenBitmap;
  m_pOffscreenBitmap = nullptr;
  delete m_pTool;
  m_pTool = nullptr;
  delete m_pTool2;
  m_pTool2 = nullptr;
  delete m_pDvSyncTool;
  m_pDvSyncTool = nullptr;
  delete m_pSensiUpDownDlg;
  m_pSensiUpDownDlg = nullptr;
  // The display file goes through its own Destroy, not delete. A copied view holds a clone, so
  // closing it leaves the source view's file in place.
  CDspFile::Destroy(m_DrawInfo.m_pDspFile);
  m_DrawInfo.m_pDspFile = nullptr;
  delete m_pLayout;
  m_pLayout = nullptr;
  // The values go back to the keys the constructor reads, with the same exception for the browse
  // edition. With several views open, each writes its own percentages, so the view destroyed last
  // decides what the next one reads.
  if (!IsBrowseEditionRunning()) {
    CFileProfile hw;
    if (hw.Open(HardwareSetupPath(), FALSE)) {
      hw.Write("Auto Scale", "ArtifactPercent", static_cast<UINT>(m_nArtifactPercent));
      hw.Write("Scrolling", "ScrollPercent", m_nScrollPercent);
      hw.Close();
    }
  }
  // The two buffers are arrays and need the array form of delete.
  delete[] m_pPointBuf;
  m_pPointBuf = nullptr;
  delete[] m_pRowBuf;
  m_pRowBuf = nullptr;
}

// The pane takes the place the caller meant for the view: its class, title, style, rectangle and
// ID. The view becomes the pane's child with the same ID, which GetScrollBarCtrl later needs to
// work out the splitter row and column. The creation context goes to the view and not to the pane,
// because it carries the document the view attaches to.
BOOL CTraceView::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, void* pContext) {
  auto* pane = new CTracePane;
  if (!pane->Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, nullptr)) {
    // A pane whose window was not made whole does not delete itself.
    if (pane->GetSafeHwnd()) pane->DestroyWindow();
    delete pane;
    return FALSE;
  }
  // The pane learns of its view before the view's window is made, so it already knows the view
  // while the creation messages run. The view starts with an empty rectangle and without
  // scroll-bar styles of its own, which is why its scroll bars are looked up in the splitter.
  pane->SetView(this);
  return CView::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), pane, nID,
                       pContext);
}

// The usual lookup expects the splitter as direct parent; here the pane stands between, so the
// search goes to the grandparent. Null means that the view scrolls with its own window bar, that
// its ID is not a splitter pane's, or that the splitter has no such bar, and callers must allow
// for it.
CScrollBar* CTraceView::GetScrollBarCtrl(int nBar) const {
  if (nBar != SB_HORZ && nBar != SB_VERT) {
    KvtDumpStack();
    KvtAssert(nullptr, "tracevw", 2193);
  }
  const DWORD style = GetStyle();
  // A view with the matching scroll style has the bar as part of its own window, and there is no
  // separate control to return.
  if ((nBar == SB_HORZ && (style & WS_HSCROLL)) || (nBar == SB_VERT && (style & WS_VSCROLL))) return nullptr;
  CWnd* pane = GetParent();
  CWnd* parent = pane ? pane->GetParent() : nullptr;
  auto* splitter = dynamic_cast<CSplitterWnd*>(parent);
  if (!splitter) {
    KvtDumpStack();
    KvtAssert(nullptr, "tracevw", 2200);
  }
  if (!parent) return nullptr;
  const UINT id = static_cast<UINT>(GetDlgCtrlID());
  // Pane IDs run from AFX_IDW_PANE_FIRST up to, but not including, AFX_IDW_HSCROLL_FIRST; an ID
  // outside would give a meaningless row and column.
  if (id < AFX_IDW_PANE_FIRST || id >= AFX_IDW_HSCROLL_FIRST) return nullptr;
  // A pane ID holds the row in its upper four bits and the column in the lower four, counted from
  // AFX_IDW_PANE_FIRST (0xE900). Pane 0xE912 is row 1, column 2: its vertical bar is 0xEA10 + 1 =
  // 0xEA11, shared by the row, and its horizontal bar is 0xEA00 | 2 = 0xEA02, shared by the
  // column.
  const UINT bar = nBar == SB_VERT ? ((id - AFX_IDW_PANE_FIRST) >> 4) + AFX_IDW_VSCROLL_FIRST
                                   : ((id & 15) | AFX_IDW_HSCROLL_FIRST);
  return dynamic_cast<CScrollBar*>(parent->GetDlgItem(static_cast<int>(bar)));
}

// The order matters: text metrics and layout come first because both branches use them, then the
// display file, then the layout for the client size, and then the first page and the bars that
// read the file. Document, file set, bars and frames may be missing, and the steps that need them
// are skipped.
void CTraceView::OnInitialUpdate() {
  // Once: the frame's update reaches the view both directly and through its pane.
  if (m_pDrawInfo) return;
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  CAppCfg& cfg = GetRunningAppCfg();
  // 1. Automatic saving, when the reader has it on.
  if (const CMainFrame* main = GetMainFrameWnd(); main && main->IsAutoSaveOn()) OnStartAutoSave();
  // 2. Tool tips, shown also while the window is inactive, their text asked for on demand.
  {
    CClientDC dc(this);
    // The metrics serve twice: the average character width limits the tip below, and the height is
    // handed to the horizontal annotations when the state comes from the settings.
    dc.GetTextMetrics(&m_DrawInfo.m_tmFont1);
    if (m_ToolTip.Create(this, TTS_ALWAYSTIP) && m_ToolTip.AddTool(this, LPSTR_TEXTCALLBACK)) {
      // Setting a maximum width also lets the tip break into several lines. With characters 7
      // pixels wide the limit is 245 pixels.
      m_ToolTip.SetMaxTipWidth(35 * m_DrawInfo.m_tmFont1.tmAveCharWidth);
      // The control keeps this delay as a signed 16-bit number, so 32767 ms, about 33 seconds, is
      // the longest a tip can stay.
      m_ToolTip.SetDelayTime(TTDT_AUTOPOP, 32767);
      m_ToolTip.SetDelayTime(TTDT_INITIAL, 50);
      m_ToolTip.SetDelayTime(TTDT_RESHOW, 50);
    }
  }
  // 3. The vertical bands.
  m_pLayout = new CVerticalLayout(this);
  // The layout has to exist before the branches below, since both switch its bands on and off.
  m_pLayout->SetTimeDisplayOn(1);

  int firstRecord = 0;
  if (m_pSourceView) {
    // 4. A copy of the source view.
    CTraceView* source = m_pSourceView;
    // The copy follows what the source view shows now, not the stored settings, which may differ
    // from it. Where a flag has a band in the layout, the layout is told as well, so that the two
    // agree.
    m_bDisplayEvents = source->m_bDisplayEvents;
    m_bDisplaySections = source->m_bDisplaySections;
    m_pLayout->SetSectionsOn(m_bDisplaySections);
    m_bWatermarkOn = source->m_bWatermarkOn;
    m_clrStageWatermark = source->m_clrStageWatermark;
    m_clrBackground = source->m_clrBackground;
    m_clrTimeline = source->m_clrTimeline;
    m_clrGrid = source->m_clrGrid;
    m_bDisplayStages = source->m_bDisplayStages;
    m_pLayout->SetSleepStagesOn(m_bDisplayStages);
    m_bQuickStaging = source->m_bQuickStaging;
    m_pUIPreference = source->m_pUIPreference;
    m_bTracesAsObserved = source->m_bTracesAsObserved;
    m_DrawInfo.m_fPixelsPerMmY = source->m_DrawInfo.m_fPixelsPerMmY;
    m_dPointsPerPixel = source->GetPointsPerPixel();
    m_bShowAllData = source->IsShowAllData();
    m_nSecondsPerPage = source->m_nSecondsPerPage;
    m_nSpeed = source->m_nSpeed;
    m_bTimeScaleMMs = source->m_bTimeScaleMMs;
    // The copy gets a display file of its own, tied to this view, so that the destructor can
    // release it independently of the source.
    m_DrawInfo.m_pDspFile = CDspFile::Clone(source->GetDspFile(), this);
    m_pDrawInfo = &m_DrawInfo;
    // No page is shown yet. -1 equals no record number, so the SetFirstRecord call further down is
    // a change even when it asks for record 0.
    m_DrawInfo.m_nFirstRecord = -1;
    firstRecord = source->GetFirstRecord();
    // The screen this view is shown on may allow less than the source's.
    m_nSecondsPerPage = std::min(m_nSecondsPerPage, GetMaxSecondsPerPage());
    // The two limits point in opposite directions because a faster trace puts less time on the
    // page. With limits of 60 s and 15 mm/s, a source at 120 s and 10 mm/s gives 60 s and 15 mm/s
    // here.
    m_nSpeed = std::max(m_nSpeed, GetMinSpeed());
  } else {
    // 5. The state from the settings.
    m_bDisplayEvents = cfg.GetDisplayEventsOn();
    m_bDisplaySections = cfg.GetDisplaySectionsOn();
    m_clrStageWatermark = cfg.GetStageWatermarkColor();
    m_bWatermarkOn = cfg.GetWatermarkOn();
    m_clrBackground = cfg.GetBackgroundColor();
    m_clrTimeline = cfg.GetTimelineColor();
    m_clrGrid = cfg.GetGridColor();
    m_pLayout->SetSectionsOn(m_bDisplaySections);
    const int mode = GetReviewMode();
    // In these two modes the sections are switched off in the view, in the layout and in the
    // stored setting, so views opened later from the settings start without them too.
    if (mode == 3 || mode == 1) {
      m_bDisplaySections = 0;
      cfg.SetDisplaySectionsOn(0);
      m_pLayout->SetSectionsOn(0);
    }
    // Sleep stages need both the setting and a document that has hypnogram information; without
    // the latter the band stays closed, though the setting itself is not changed.
    m_bDisplayStages = cfg.GetDisplayStagesOn() && doc && doc->GetHypInfo() ? 1 : 0;
    m_bQuickStaging = cfg.GetQuickStagingOn();
    m_pLayout->SetSleepStagesOn(m_bDisplayStages);
    m_pLayout->SetHorizAnnotOn(cfg.GetHorizontalAnnotation(), static_cast<UINT>(m_DrawInfo.m_tmFont1.tmHeight));
    m_pUIPreference = const_cast<CUIPreference*>(CUIPreference::GetUIPreference());
    m_pDrawInfo = &m_DrawInfo;
    m_DrawInfo.m_nFirstRecord = -1;
    if (fileSet) {
      const int samples = static_cast<int>(fileSet->GetSamplesRecord());
      // A file set reporting no samples per record is passed on as 1, so the display file is not
      // made with a zero or negative count. Without a file set there is no display file, hence the
      // null tests that follow.
      m_DrawInfo.m_pDspFile = CDspFile::Create(fileSet, this, nullptr, samples > 0 ? samples : 1, 1);
    }
    m_DrawInfo.m_fPixelsPerMmY = KvtGetLogPixelsY();
    ResetDisplayFromSettings();
    if (CDspFile* file = GetDspFile()) file->SetTypeForSensitivity(static_cast<int>(cfg.GetTypeForSensitivity()));
    if (CSensitivityBar* bar = GetSensitivityBar()) bar->SetTypeForSensitivity(cfg.GetTypeForSensitivity());
    m_bTimeScaleMMs = cfg.GetTimeScaleTypeMMs();
    m_fGoToCursorPos = cfg.GetGoToCursorPoz();
    m_bShowAllData = cfg.GetShowAllTimeScale();
    // A new display file does not know the view's choices and is told them here, before the search
    // for the first page uses it.
    if (CDspFile* file = GetDspFile()) {
      file->SetTimeScaleTypeMMs(m_bTimeScaleMMs);
      file->SetTracesAsObserved(m_bTracesAsObserved);
    }
    firstRecord = FindFirstPageRecord();
  }
  // 6. The body-position levels.
  UpdateBposLevels();
  // 7. Digital video.
  m_bHasDigVideo = fileSet && CTools::IsFileHasDigVideo(fileSet->GetFileName()) ? 1 : 0;
  // 8. The mouse leaving the view is reported.
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  // Windows ends this tracking once it has sent WM_MOUSELEAVE, so this request covers one
  // departure and must be repeated for the next. The hover time has no effect without TME_HOVER.
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = m_hWnd;
  track.dwHoverTime = HOVER_DEFAULT;
  TrackMouseEvent(&track);
  // Fonts, bands and the page's scale for the client size (the paint scales the page again each time).
  RecalcLayout();
  // 9. The read-outs and the first page.
  FillChannelBar();
  UpdateStatusText();
  FillSensitivityBar(TRUE);
  SetFirstRecord(firstRecord, 0.0f);
  // 10.
  if (doc && doc->GetEventsDlgInfo()) doc->GetEventsDlgInfo()->SetView(this);
  // 11. The shown section groups.
  m_nSections = 0;
  m_nEditableSections = 0;
  if (fileSet) {
    for (UINT g = 0; g < fileSet->GetNumGroups(); ++g) {
      const CStatusGroup* group = fileSet->GetGroupAt(g);
      // Counted are groups of the trace view's type whose visibility is exactly 1. Among them,
      // access bit 0x4 marks the editable ones: access 5 counts as editable, access 3 does not.
      if (!group || group->GetGroupType() != kTraceVwSectionGroupType || group->GetGroupVisibility() != 1) continue;
      ++m_nSections;
      if (group->GetGroupAccess() & 0x4) ++m_nEditableSections;
    }
  }
  m_pLayout->SetNumSections(m_nSections);
  // Without a group to show, the band would only take up room. This applies to a copied view as
  // well, and the stored setting is switched off with it.
  if (m_nSections == 0) {
    m_pLayout->SetSectionsOn(0);
    m_pLayout->SetEnlargedSectionsOn(0);
    m_bDisplaySections = 0;
    cfg.SetDisplaySectionsOn(0);
  }
  // 12. The go-to cursor.
  CRect client;
  GetClientRect(&client);
  // The position is kept as a fraction of the width: 0.5 in a client area 1200 pixels wide puts
  // the cursor at 600. Fractions of a pixel are cut off.
  m_nGoToCursorX = static_cast<int>(static_cast<float>(client.Width()) * m_fGoToCursorPos);
  // 13. The sensitivity steps of the channel bar.
  CChannelBar* bar = GetChannelBar();
  // The bar object can exist without a window, and the step buttons need that window as their
  // parent.
  if (bar && bar->GetSafeHwnd()) {
    m_pSensiUpDownDlg = new CSensiUpDownDlg(this);
    if (m_pSensiUpDownDlg->Create(bar, bar)) {
      m_pSensiUpDownDlg->ShowWindow(SW_HIDE);
    } else {
      // After a failed Create the pointer goes back to null, so a non-null m_pSensiUpDownDlg means
      // that its window was made.
      delete m_pSensiUpDownDlg;
      m_pSensiUpDownDlg = nullptr;
    }
    // 14. What the channel bar's menu offers.
    CDspFile* file = GetDspFile();
    // The menu is created last, after the bar has been given the montage, read-only state and mode
    // it can build on. Without a display file the bar gets 0 and null.
    bar->SetRecMontage(file ? file->IsRecordingMontage() : 0);
    bar->SetFileReadOnly(fileSet ? fileSet->IsReadOnly() : 0);
    bar->SetCurrentMontage(file ? file->GetMontage() : nullptr);
    bar->SetMode(CQuilmaraModes::GetMode());
    bar->CreateChanBarMenu();
  }
  // 15. The filters per channel label.
  LoadChannelFilterRecords();
  // 16. The filter bar.
  if (!m_pSourceView) UpdateFilterBar();
  // 17. The sleep filter.
  if (CDspFile* file = GetDspFile()) {
    CMainFrame* main = GetMainFrameWnd();
    // Null when there is no main frame or its filter bar has no window. The filters are still
    // applied to the traces in that case; just the bar's buttons are left out.
    CFilterlDlgBar* filters = main && main->GetFilterBar().GetSafeHwnd() ? &main->GetFilterBar() : nullptr;
    const BOOL sleepMode = GetReviewMode() == 3;
    if (filters) filters->SetSleepMode(sleepMode);
    if (sleepMode) {
      if (filters) {
        // The button is set from the file's state before the filters are applied, so bar and
        // traces agree from the start.
        filters->SetSleepFilterClicked(file->GetSleepFilterOn());
        filters->ChangeSleepButton(file->GetSleepFilterOn());
      }
      // The first argument is the reverse of the sleep filter's state: FALSE while it is on, TRUE
      // while it is off. Outside sleep mode it is FALSE regardless of that state.
      ApplyFilterChange(file->GetSleepFilterOn() ? FALSE : TRUE, TRUE);
    } else {
      ApplyFilterChange(FALSE, TRUE);
    }
  }
  // 18.
  if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout();
}

// Finds the record after an opening section, so that the first page skips it. The first item that
// belongs to a section group with flags 1 and begins at sample 0 decides; without one, or without
// a file, the page starts at record 0.
int CTraceView::FindFirstPageRecord() {
  CDspFile* file = GetDspFile();
  CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet) return 0;
  const int records = fileSet->GetNumRecords();
  const LONG samplesRecord = static_cast<LONG>(fileSet->GetSamplesRecord());
  CStatusItemItr items(file, 0, -1);
  while (CStatusItem* item = items.GetNext()) {
    const CStatusGroup* group = item->GetGroup();
    if (!group || group->GetGroupType() != kTraceVwSectionGroupType || group->GetGroupFlags() != 1) continue;
    if (item->GetBeginSample() != 0) continue;
    // The sample after the section's end is turned into a record, rounded down. With 256 samples a
    // record, an end at 2559 gives 2560 / 256 = 10, and an end at 2600 gives 10 as well, the
    // record in which the section ends.
    const int record = samplesRecord > 0 ? static_cast<int>((item->GetEndSample() + 1) / samplesRecord) : 0;
    // A section reaching to the end of the recording leaves nothing after it: with 10 records, a
    // result of 10 is past the last one (9), and the page starts at 0. Later items are not tried.
    return record < records ? record : 0;
  }
  return 0;
}

// Valid once Create has put the view into its pane. The bar returned may still lack a window, so
// callers that need one test GetSafeHwnd, as OnInitialUpdate does.
CChannelBar* CTraceView::GetChannelBar() const {
  auto* pane = dynamic_cast<CTracePane*>(GetParent());
  if (!pane) {
    KvtDumpStack();
    KvtAssert(nullptr, "tracevw", 2551);
    return nullptr;
  }
  return &pane->GetChannelBar();
}

// Climbs two frames: the view's own frame first, then the frame around that one. If the outer one
// is not a CMainFrame the failure is reported, and any return from here is then null.
CMainFrame* CTraceView::GetMainFrame() const {
  CFrameWnd* frame = GetParentFrame();
  CFrameWnd* outer = frame ? frame->GetParentFrame() : nullptr;
  auto* main = dynamic_cast<CMainFrame*>(outer);
  if (!main) {
    KvtDumpStack();
    KvtAssert(nullptr, "tracevw", 2565);
  }
  return main;
}

// Null both without a main frame and while the bar has no window, so one test of the result is
// enough for callers.
CSensitivityBar* CTraceView::GetSensitivityBar() const {
  CMainFrame* main = GetMainFrameWnd();
  return main && main->GetSensitivityBar().GetSafeHwnd() ? &main->GetSensitivityBar() : nullptr;
}

// 0 stands for a missing application object; it matches neither 1 nor 3, the modes OnInitialUpdate
// treats specially.
int CTraceView::GetReviewMode() const {
  CSigApp* app = GetSigApp();
  return app ? app->GetCurrentMode() : 0;
}

// The caller passes its own line number, so a failed lookup is reported at the place that asked
// and not here. The result can be null after the report.
CTraceFrame* CTraceView::GetTraceFrame(LONG line) const {
  auto* frame = dynamic_cast<CTraceFrame*>(GetParentFrame());
  if (!frame) {
    KvtDumpStack();
    KvtAssert(nullptr, "tracevw", line);
  }
  return frame;
}
