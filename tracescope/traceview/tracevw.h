// CTraceView: the view of the review document. It shows one opened recording as pages of traces under a
// montage, with events, sections, sleep stages, bookmarks and the time cursor, and takes the reader's
// mouse and keyboard input. Each view owns its display file (CDspFile): montage, shown channels,
// sensitivities, baselines and filters are per view.
//
// One class over many files: this header declares every field in its declared order; each group of
// operations has a source file of its own (tracevw.cpp the core, tracevwpage.cpp the page geometry,
// tracevwpoints.cpp page points and the services to the tools, and those that follow). Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/base/coll_ob.h"
#include "platform/base/collections.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "platform/ui/controlextra.h"
#include "platform/ui/dc.h"
#include "platform/ui/docview.h"
#include "platform/ui/gdi.h"
#include "platform/ui/gdiobject.h"
#include "workbench/processing/stsmanager.h"
#include "workbench/reviewbars/anntiplist.h"
#include "workbench/reviewbars/drolist.h"

class CDspFile;
class CDvSyncTool;
class CSDateTime;
class CSensiUpDownDlg;
class CSliderCtrl;
class CStatusGroup;
class CStatusItem;
class CVSigFile;
class CTraceTool;
class CUIPreference;
class CVerticalLayout;
struct TRACEPRINTINFO;
struct PRINTPIECE;
class CLogicalMontage;
class CPhysicalMontage;
class CRecordingMontage;
class CVoltageMapCursorTool;

// The display state of one montage as the view last showed it: per channel (at most 128) and per channel
// type (1 to 32; index 0 unused).
struct MTG_DISPLAYSETTINGS {
  static constexpr int kChannels = 128;
  static constexpr int kTypes = 33;
  CString m_strLabel[kChannels];
  int m_bShown[kChannels] = {};
  int m_bWide[kChannels] = {};
  float m_fSensitivity[kChannels] = {};
  float m_fBaseLine[kChannels] = {};
  int m_bGrid[kChannels] = {};
  int m_bDigitalRO[kChannels] = {};
  int m_bSelected[kChannels] = {};
  int m_nTypeForSensitivity = 0;
  CString m_strLowFilterOfType[kTypes];
  CString m_strHighFilterOfType[kTypes];
  int m_bNotchOfType[kTypes] = {};
  int m_nTypeForFilter = 0;
  int m_bFilterPerChannel[kChannels] = {};
  CString m_strLowFilterOfChannel[kChannels];
  CString m_strHighFilterOfChannel[kChannels];
  int m_bNotchOfChannel[kChannels] = {};
  int m_bSleepFilter = 0;
};

// The drawing parameters of a page: one inside the view for the screen, one owned by each print job.
struct TRACEDRAWINFO {
  CDspFile* m_pDspFile = nullptr;  // the view's display file, owned through the screen copy
  CRect m_rcSectionStrip;          // the strip above the page; 16 pixels high when sections are shown
  CRect m_rcPage;
  float m_fPixelsPerMmY = 0.0f;  // vertical pixels per millimetre of the device
  int m_nFirstRecord = -1;       // first data record of the page; -1 before the first page
  CFont m_font1;
  CFont m_font2;
  CFont m_font3;
  TEXTMETRIC m_tmFont1{};  // text metrics of the first and second font as last measured
  TEXTMETRIC m_tmFont2{};
};

// A point or a direction in the voltage map's head space.
struct VECTOR3F {
  float x;
  float y;
  float z;
};

VECTOR3F Vector3Subtract(VECTOR3F a, VECTOR3F b);
VECTOR3F Vector3Set(float x, float y, float z);
VECTOR3F Vector3Add(VECTOR3F a, VECTOR3F b);
float Vector3Dot(VECTOR3F a, VECTOR3F b);
void Vector3Normalize(VECTOR3F& v);
float Point3Distance(VECTOR3F p, VECTOR3F q);
// The distance of p from the line through q along d (d not the zero vector).
float Point3ToLineDistance(VECTOR3F p, VECTOR3F d, VECTOR3F q);
// The mean of three values weighted by the inverses of their distances (no distance 0).
float InverseDistanceMean3(float a, float b, float c, float da, float db, float dc);

class CChannelBar;
class CChannelSensitivityDlg;
class CSDateTime;
class CMainFrame;
class CSensitivityBar;
class CTraceFrame;
class CTraceViewSettings;
struct FILTER_perCH_SETTINGS;

class CTraceView : public CView {
  DECLARE_DYNCREATE(CTraceView)
 public:
  // The trace settings kept for one montage.
  struct MTG_TRACESETTINGS {
    CString m_strMontage;
    int m_nChannels = 0;
    MTG_DISPLAYSETTINGS* m_pSettings = nullptr;  // owned by the view
  };

  // The status-item handlers' group ids: the default entry and the pressure-therapy group.
  static constexpr const char* kDefaultHandlerGroup = "AAAAAAAA-1796-405F-8D4A-BAFC8E385163";
  static constexpr const char* kPapGroup = "96AE9B24-8B8C-40ff-8A8B-74A704459AE8";

  // Reads the time scale, the status-item handlers, the channel-bar style and the scroll and artefact
  // percentages ("hwsetup.ini", not in the browse edition).
  CTraceView();
  // Releases what the view owns and, outside the browse edition, writes the two percentages back.
  ~CTraceView() override;

  // Makes the pane (with the arguments the splitter gave) and the view inside it with the same id; FALSE
  // after freeing the pane when the pane cannot be made.
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, void* pContext = nullptr) override;
  // The splitter's shared bar of the view's row (vertical) or column (horizontal); null when the view has
  // bars of its own or does not sit in a pane of the splitter.
  CScrollBar* GetScrollBarCtrl(int nBar) const override;
  void OnInitialUpdate() override;
  void OnDraw(CDC* pDC) override;

  // ---- Core ------------------------------------------------------------------------------------------
  // The display file of the drawing parameters in use: a print job's clone while it draws a page.
  CDspFile* GetDspFile() const { return (m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_pDspFile; }
  CStsItmManager& GetStsItmManager() { return m_StsItmManager; }
  CAnnTipList& GetAnnTipList() { return m_AnnTipList; }
  CDROList& GetDROList() { return m_DROList; }
  CFont* GetPageFont() { return &(m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_font1; }
  void GetPageTextMetrics(TEXTMETRIC* tm) const { *tm = (m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_tmFont1; }
  // The screen's drawing parameters, also while a print job draws a page, and the parameters in use.
  TRACEDRAWINFO& GetScreenDrawInfo() { return m_DrawInfo; }
  TRACEDRAWINFO& GetDrawInfo() { return m_pDrawInfo ? *m_pDrawInfo : m_DrawInfo; }
  // While a page prints: the piece of the page being drawn, in the page's units (meaningless otherwise).
  void GetPrintClipRect(CRect* rect) const { *rect = m_rcUpdate; }
  BOOL IsDisplayEventsOn() const { return m_bDisplayEvents; }
  BOOL IsDisplaySectionsOn() const { return m_bDisplaySections; }
  BOOL IsDisplayStagesOn() const { return m_bDisplayStages; }
  // The channel bar of the pane that holds the view (reported when the parent is not a trace pane).
  CChannelBar* GetChannelBar() const;
  // The main frame (reported when the frame's frame is not the CMainFrame).
  CMainFrame* GetMainFrame() const;
  CSensitivityBar* GetSensitivityBar() const;
  // 0 full, 1 routine EEG, 2 LTM, 3 sleep: the loaded workspace's mode, else the application's.
  int GetReviewMode() const;
  // Set by whoever creates a second view before its initial update: the view it starts as a copy of.
  void SetSourceView(CTraceView* view) { m_pSourceView = view; }
  UINT GetScrollPercent() const { return m_nScrollPercent; }
  int GetArtifactPercent() const { return m_nArtifactPercent; }
  UINT GetSpeed() const { return m_nSpeed; }
  UINT GetSecondsPerPage() const { return m_nSecondsPerPage; }
  BOOL IsTimeScaleMMs() const { return m_bTimeScaleMMs; }
  CVerticalLayout* GetLayout() const { return m_pLayout; }
  int GetGoToCursorX() const { return m_nGoToCursorX; }
  const WORD* GetBposLevels() const { return m_wBposLevel; }
  BOOL HasDigVideo() const { return m_bHasDigVideo; }
  UINT GetNumSections() const { return m_nSections; }
  UINT GetNumEditableSections() const { return m_nEditableSections; }
  BOOL IsRedrawPage() const { return m_bRedrawPage; }
  BOOL IsSyncCursor() const { return m_bSyncCursor; }
  BOOL IsScrollStatusPushed() const { return m_bScrollStatusPushed; }
  CTraceTool* GetTool() const { return m_pTool; }

  // ---- Page geometry -----------------------------------------------------------------------------------
  int GetFirstRecord() const;
  UINT GetRecordsPerPage() const;
  int GetLastRecord() const;
  LONG GetFirstPoint(BOOL withoutOffset = FALSE) const;
  LONG GetLastPoint() const;
  void GetPageRect(CRect* rect) const;
  int PagePointToRecord(int point) const;
  int RecordToPagePoint(int record) const;
  LONG PointToPagePoint(LONG point) const;
  LONG PagePointToPoint(LONG point) const;
  LONG XToPoint(int x) const;
  LONGLONG PointToX(LONG point) const;
  int GetRowPosition(int row) const;
  void GetChannelBand(CRect* rect, int row) const;
  int GetRowAtY(int y, float factor = 1.0f) const;
  int GetTraceY(LONG point, int row) const;
  UINT GetPointsPerSecond() const;

  // ---- Page points and services to the tools -----------------------------------------------------------
  int GetPagePointsForSeconds() const;
  int GetPagePointsForSpeed() const;
  double GetPointsPerPixel() const { return m_dPointsPerPixel; }
  // Points per record at the time scale (seconds per page for that kind); sets the records per page.
  UINT ComputePointsPerRecord(UINT secondsPerPage);
  BOOL IsShowAllData() const { return m_bShowAllData; }
  int GetPointOffset() const;
  // The offset, or the display file's points per record - 1 when it is not below them.
  void SetPointOffset(UINT value);
  CVerticalLayout* GetVerticalLayout() const { return m_pLayout; }
  // Null deletes the current tool; any other tool replaces the pointer only.
  void SetTool(CTraceTool* tool);
  void SetToolId(UINT id) { m_nToolId = id; }
  UINT GetToolId() const { return m_nToolId; }
  CTraceTool* GetTool2() const { return m_pTool2; }
  float GetGoToCursorPos() const { return m_fGoToCursorPos; }
  CDC* GetPageDC() { return &m_dcPage; }
  CDC* GetOffscreenDC();
  void SetRedrawPage(BOOL redraw) { m_bRedrawPage = redraw; }
  BOOL IsWatermarkOn() const { return m_bWatermarkOn; }
  COLORREF GetStageWatermarkColor() const { return m_clrStageWatermark; }
  void SetEventMarking(BOOL marking) { m_bEventMarking = marking; }
  BOOL IsEventMarking() const { return m_bEventMarking; }
  void SetSyncCursor(BOOL sync) { m_bSyncCursor = sync; }
  // The screen points of the row as last drawn; null when there are none.
  CPoint* GetRowPoints(int row, int* count) const;
  CString GetBodyPositionName(float value) const;

  // ---- Time scales, sensitivity and the keyboard ------------------------------------------------------------
  // What the screen can show of the recording: the slowest paper speed (mm/s, at least 1) and the longest
  // page (seconds), from the virtual-screen and full-screen widths and the screen's pixels per millimetre.
  UINT GetMinSpeed() const;
  UINT GetMaxSecondsPerPage() const;
  // The "Show All Data" entry of the time-scale menu names the scale of the whole recording on one page.
  void UpdateShowAllDataText();
  // The channel's sensitivity fitted to its band on the page (with the sign it had), stored for its type.
  void AutoScaleChannel(int channel);
  // The sensitivity level whose trace of the page's values (tails of m_nArtifactPercent cut off) fits the
  // channel's band; the channel's baseline goes to the middle of those values.
  float ComputeAutoSensitivity(int channel);

  // ---- Read-outs ---------------------------------------------------------------------------------------
  void FillChannelBar();
  void RefreshChannelBarTime();
  void UpdateStatusText();
  void ClearStatusText();
  void FillSensitivityBar(BOOL rebuild);

  // ---- Page painting --------------------------------------------------------------------------------------
  // A page is drawn once into the page context (m_dcPage) and copied to the window; the tools draw their
  // marks over a copy of it in the off-screen context (m_dcOffscreen). Horizontally the page contexts count
  // display points of the page (0 at the page start), vertically pixels. Every drawing routine takes the
  // drawing parameters in use (m_pDrawInfo).

  // Copies the off-screen context to the window and ends the paint in progress.
  void CopyOffscreenToScreen();
  // Copies the page context to the window (a tool wiping its marks).
  void CopyPageToScreen();
  // The dotted grid lines of every shown row with its grid on; with clipped traces each row keeps inside
  // its clip band (clipTop and clipBottom: one entry per row).
  void DrawGridLines(CDC* pDC, int nFirst, int nLast, const int* clipTop, const int* clipBottom);
  // The traces of rows firstRow .. lastRow (-1, -1: all) of records nFirst .. nLast, each row one connected
  // line at rowY with its pen (null: the context's pen) scaled by nGain; a row whose clip top and bottom
  // are both kSkipRow is left out. Nothing when a display record of the range is missing.
  void DrawTraces(CDC* pDC, int nFirst, int nLast, const int* rowY, CPen* const* pens, int nGain,
                  const int* clipTop, const int* clipBottom, int firstRow, int lastRow);
  // Fonts, sections strip and page rectangle for the client size; the page is drawn again.
  void RecalcLayout();
  static constexpr int kSkipRow = -123456;

  // ---- Layers of a page (records a .. b) ------------------------------------------------------------------
  // The selections that meet the records, over the traces band.
  void DrawSelections(CDC* pDC, int nFirst, int nLast);
  // The vertical time lines from the traces band top (0 with bFromTop) to the page bottom, solid on whole
  // seconds; bHighlight draws them pure green.
  void DrawTimeLines(CDC* pDC, int nFirst, int nLast, BOOL bFromTop, BOOL bHighlight);
  // The go-to cursor mark in exclusive or (drawing it twice removes it), inside the clip rectangle
  // (pixels); nothing on a printer.
  void DrawGoToMark(CDC* pDC, LPCRECT clip);
  // The sections strip and every shown status item of the records, through the drawers of their groups;
  // items of groups of type 0 are drawn after all others.
  void DrawEvents(CDC* pDC, int nFirst, int nLast);
  // The digital read-outs of the rows that have them, at the whole-second time lines.
  void DrawDigitalReadouts(CDC* pDC, int nFirst, int nLast);
  // The display point of the index-th time line counted from the line at or before the start sample;
  // whole tells whether it lies on a whole second. bFifth forces the step of 0.2 s.
  LONG GetTimeLinePoint(LONG startSample, int index, BOOL* whole, BOOL bFifth) const;
  // The step of the time lines in seconds for a page pageWidth pixels wide.
  float GetTimeLineStep(int pageWidth) const;
  int GetGoToMarkTop() const { return m_nGoToMarkTop; }

  // ---- Mouse ---------------------------------------------------------------------------------------------
  // The annotation under (x in page points, y in pixels): 1 on a hit, with its kind (0 body, 1 begin edge,
  // 2 end edge, 3 not editable); a new tip under the pointer updates the tool tip unless an event is dragged.
  int AnnotationTipHitTest(int x, int y, UINT& kind);
  // The tool tip's text request (both character sets): the current tip's text while the pointer is inside
  // the client area (TRUE), else nothing (FALSE).
  afx_msg BOOL GetAnnotationTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
  // A key release reaches the video tool; the pointer's moves over the view reach the tool tip.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The event being moved or resized, or under the pointer; null when none.
  const CStatusItem* GetDragItem() const { return m_pDragItem; }
  BOOL IsDraggingGoToMark() const { return m_bDragGoToMark; }

  // ---- Tools -----------------------------------------------------------------------------------------------
  // Starts the tool of the class for the command, replacing the active one; the active tool's own command
  // switches it off. 33082 toggles the video tool beside the active tool.
  void SelectTool(CRuntimeClass* pClass, UINT nCommand);
  void SetChannelsSelectorMode(int mode) { m_nChannelsSelectorMode = mode; }
  int GetChannelsSelectorMode() const { return m_nChannelsSelectorMode; }
  void SetMarkingForDvSave(BOOL on) { m_bMarkingForDvSave = on; }
  BOOL IsMarkingForDvSave() const { return m_bMarkingForDvSave; }
  BOOL HasDvSyncTool() const { return m_pDvSyncTool != nullptr; }
  CDvSyncTool* GetDvSyncTool() const { return m_pDvSyncTool; }
  // The fast-scroll, hypnogram and auto-save timers stop; every tool goes.
  void StopTimersAndTools();
  // The event groups the event-marker commands mark, in the file set's group order: visible, markable,
  // of type 2 or 3 (command 32706 + k marks the k-th; the next command marks without a group).
  static std::vector<CStatusGroup*> GetEventMarkerGroups(const CVSigFile* fileSet);
  static constexpr UINT kFirstEventMarkerCmd = 32706;
  static constexpr UINT kLastEventMarkerCmd = 32753;
  static BOOL IsEventMarkerCommand(UINT id) { return id >= kFirstEventMarkerCmd && id <= kLastEventMarkerCmd; }
  // The event-marker command: marking with the entry's group starts, or stops when chosen again.
  afx_msg void OnEventMarker(UINT nID);
  afx_msg void OnUpdateEventMarker(CCmdUI* pCmdUI);
  UINT GetEventMarkerCmd() const { return m_nEventMarkerCmd; }

  // ---- Zoom windows ----------------------------------------------------------------------------------------
  // WM_USER + 400: the page magnified by the factor (lParam) into the memory context (wParam).
  afx_msg LRESULT OnDrawEEGZoom(WPARAM wParam, LPARAM lParam);
  // WM_USER + 401, + 402, + 403, + 405: forwarded to the zoom tool.
  afx_msg LRESULT OnZoomFrameClosing(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnZoomFrameResized(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnZoomFrameDestroyed(WPARAM wParam, LPARAM lParam);
  // WM_USER + 404: the rows of the channel record (lParam) over the whole height of the memory context.
  afx_msg LRESULT OnDrawChannelZoom(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnZoomRefresh(WPARAM wParam, LPARAM lParam);

 protected:
  afx_msg void OnPaint();
  // The page and off-screen bitmaps: made at the first paint, made again larger when the client outgrows
  // them, never smaller.
  void MakePageBitmaps(CDC* pDC, const CRect& client);
  // Clears the off-screen context as a redrawn page left it due (see OnPaint), before anyone reads it.
  void ClearOffscreenIfDue();
  // Whether time lines are drawn at all.
  BOOL TimeLinesOn() const;
  CSize m_szPageBitmaps;
  // The items of groups of type 0 with their positions, drawn after the others (kept for its capacity).
  std::vector<std::pair<CStatusItem*, LONG>> m_arrLastItems;

 public:
  // ---- Page moves --------------------------------------------------------------------------------------
  // The page start: the record (clamped) and a sample offset inside it.
  void SetFirstRecord(int record, float sampleOffset);
  // Moves the page to the record less percent of a page, and brings the other panes, the tools, the trend
  // program (notifyTrend) and the video (syncVideo) along. Nothing on an empty client area.
  void MoveCursor(int record, UINT percent, BOOL notifyTrend, BOOL syncVideo);
  // The video follows the time when video synchronisation runs.
  void SeekVideo(const CSDateTime& time);
  // While a frame's border is dragged: the zoom tool's window placement as fractions of the page.
  virtual void OnSizingZoom(UINT side, LPRECT rect);
  // The last thumb-track position of the scroll bar (kept per view).
  UINT GetLastTrackPos() const { return m_nLastTrackPos; }

  // ---- Montages ----------------------------------------------------------------------------------------
  // The Montage menu's commands: the recording montage, then display montage i as kFirstDisplayMontageCmd + i.
  static constexpr UINT kRecordingMontageCmd = 32776;
  static constexpr UINT kFirstDisplayMontageCmd = 32777;
  // The montage command: shows the recording montage (32776) or display montage id - 32777.
  void OnMontage(UINT nID);
  UINT GetMontageCmd() const { return m_nMontageCmd; }
  // Whether deleting the display montage of that name (without regard to case) would delete events or
  // event groups: a channel label that events refer to and that no other montage of the recording has.
  BOOL IsMontageDeletionDeletingEvents(LPCSTR name) const;
  // The display montage shown takes the reference montage edited in the channel bar.
  void ApplyChannelBarMontage();
  // A display montage of every recording channel against the reference electrode (chosen when one of its
  // name exists).
  void CreateReferentialMontage(LPCSTR reference);
  // The display montage shown takes the document's channel order.
  void ApplyChannelOrderToMontage();
  // The channels flagged 1 take the colour in the montage shown.
  void SetChannelColours(COLORREF colour, const CWordArray& flags);

  // ---- Trace settings kept per montage -------------------------------------------------------------------
  void SaveMontageTraceSettings(const CLogicalMontage* montage);
  // The montage has the channel count and, at every index, the block's label (case-sensitive).
  BOOL MontageMatchesTraceSettings(const CLogicalMontage* montage, const MTG_DISPLAYSETTINGS* settings,
                                   int channels) const;
  void RestoreMontageTraceSettings(const MTG_DISPLAYSETTINGS* settings, int channels);
  // Channel d takes the display state channel map[d] had; an index beyond the map raises the
  // invalid-argument exception.
  void ReorderChannelDisplayState(const CWordArray& map);
  // Forgets every kept montage arrangement.
  void ClearMontageTraceSettings();
  INT_PTR GetNumMontageTraceSettings() const { return m_arrMtgTraceSettings.GetSize(); }
  const MTG_TRACESETTINGS& GetMontageTraceSettingsAt(INT_PTR i) const { return m_arrMtgTraceSettings[i]; }

  // ---- Filters and channel display ---------------------------------------------------------------------
  // The main frame's filter bar takes the view's filter state.
  void UpdateFilterBar();
  // The filter bar's notification (WM_USER + 200): wParam 1 when the sleep filter was switched off, lParam
  // whether the page is filtered again and redrawn.
  afx_msg LRESULT OnFilterBarChanged(WPARAM wParam, LPARAM lParam);
  // Rebuilds the filtering after a change: sleepOff when the sleep filter was switched off, else rebuild
  // (with the per-channel records applied first unless applyRecords is FALSE).
  void ApplyFilterChange(BOOL sleepOff, BOOL rebuild, BOOL applyRecords = TRUE);
  // Every channel with a record of its label in the display file's per-channel list takes that record.
  void ApplyChannelFilterList();
  // The records become the per-channel filter lists of the display file and of the configuration alike.
  void StoreChannelFilterRecords(const CArray<FILTER_perCH_SETTINGS, const FILTER_perCH_SETTINGS&>& records);
  // The display file's per-channel filter list becomes the configuration's.
  void LoadChannelFilterRecords();
  // The channel display dialog, with the channel (or -1) selected.
  void EditChannels(int channel);

  // ---- Channel-bar commands ------------------------------------------------------------------------------
  // The channel bar's command (its id + the action's number) on the channels selected in the bar.
  afx_msg void OnChannelBarCommand(UINT nID);
  // The display file's grid lines of every channel type from the saved grid settings.
  void ReloadGridLines();
  // The impedance display of the last electrode test on or before the page (or why there is none).
  void ShowImpedance();
  // The index among the recording's status items of the last electrode-test end item whose end lies
  // before the page's last sample; -1 when there is none.
  int FindLastImpedanceTest() const;
  // The channel's properties (label, calibration, impedance, filters), read-only.
  void ShowChannelProperties(int channel);
  // One message listing, once each, the filters that the items of the bookmark or observed-traces group
  // name and the workstation's filter set lacks; other groups are not checked.
  static void CheckRecordedFilters(const CVSigFile* fileSet, LPCSTR groupId);
  BOOL IsFilterDlgMode() const { return m_nFilterDlgMode; }

  // ---- Find, go to and the dialog bars -------------------------------------------------------------------
  // The events bar works for this view; rebuild its group lists under the wait cursor.
  void ShowEventsDialog(BOOL rebuild);
  // The display-montage bar shows the montage with the name of the view's montage.
  void ShowMontageInDisplayMtgDlg(const CPhysicalMontage* montage);
  // The voltage-map cursor tool when it is the current tool and the recording has records; else null.
  CVoltageMapCursorTool* GetMapCursorTool() const;
  void StepMapCursorBack();
  void StepMapCursorForward();
  // The kind and values of the last location (5 entries).
  const int* GetLocate() const { return m_nLocate; }

  // ---- Stored display states: bookmarks, traces as observed, workspaces ------------------------------------
  // A first (TRUE) or second bookmark 10 display points after the page start, holding the display state;
  // the bookmark group is made when the recording has none. Nothing without data records.
  void AddBookmark(BOOL first);
  // The bookmark before (previous) or after the display point, of any kind (0) or of the first (1) or
  // second (2) kind: its settings are applied and the page moves to it; a warning beep when there is none.
  void GoToBookmark(LONG point, int kind, BOOL previous);
  // The settings of a bookmark (source 1: every part) or of an observed-traces item (2: the parts the
  // configuration enables); TRUE when something changed.
  BOOL ApplyStoredSettings(int source, const CStatusItem* item);
  // While the traces are shown as observed: the observed-traces item in force at the display point
  // applied (the first one before it); TRUE when something changed. Without the group the mode goes off.
  BOOL ApplyTracesAsObserved(LONG point);
  int GetBookmarkMode() const { return m_nBookmarkMode; }
  BOOL IsTracesAsObserved() const { return m_bTracesAsObserved; }
  // A workspace's pane settings onto the view (montage, channels, filters, options, time scale, bands),
  // and the view's state into a workspace's pane settings. Nothing without a display file.
  void ApplyWorkspaceSettings(CTraceViewSettings* settings);
  void CaptureWorkspaceSettings(CTraceViewSettings* settings);
  // The recording's first group with the identifier (with or without regard to case); null when none.
  static const CStatusGroup* FindGroupById(const CVSigFile* fileSet, LPCSTR id, BOOL ignoreCase);
  // Whether a group already has the default name of the well-known group that is to be made; if so the
  // reader is told (61403) that the group cannot be made.
  static BOOL IsGroupNameTaken(const CVSigFile* fileSet, LPCSTR id);

 protected:
  afx_msg void OnPlaceBookmark1();
  afx_msg void OnPlaceBookmark2();
  afx_msg void OnUpdatePlaceBookmark(CCmdUI* pCmdUI);
  afx_msg void OnPreviousBookmark();
  afx_msg void OnNextBookmark();
  // The entries of the bookmark-kind box (32754 to 32756).
  afx_msg void OnBookmarkKindCommand(UINT nID);
  afx_msg void OnUpdateBookmarkKindCommand(CCmdUI* pCmdUI);
  // The display state as a settings item's properties, with "Type" 1 (first) or 2.
  void StoreSettingsInItem(CStatusItem* item, BOOL first) const;
  // Before stored settings change the display: a voltage-map cursor tool goes, another tool is hidden.
  void StopToolForDisplayChange();
  // The montage of a settings item by name (without regard to case): the one shown, the recording
  // montage (m_nMontageCmd 32776) or a display montage (32777 + i); null when none has the name.
  CLogicalMontage* FindStoredMontage(const CString& name);
  // The filter part of a settings item; TRUE when something changed.
  BOOL ApplyStoredFilters(const CStatusItem* item, int channels);
  // The time scale of a settings item (999: Show All Data).
  void ApplyStoredTimeScale(int value, BOOL mms);
  // The display point of the page's first record.
  LONG GetPageStartPoint() const;
  // The display file's channels, sensitivities, baselines, read-outs, selection, grids, widths and the
  // filters per type from the configuration.
  void ResetDisplayFromSettings();
  // The channel-bar style flags from a stored style, one flag a bit.
  void TakeChannelBarStyle(UINT style);

 public:
  // ---- Activation and document updates ----------------------------------------------------------------
  // Activation hands the shared bars (channel, sensitivity, combo, slider and hypnogram bars), the events
  // bar and the configuration the view's state; deactivation in favour of another view clears the status
  // read-out and the sensitivity bar.
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
  // The view's reaction to a hint of its document (hints not handled do nothing).
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
  // On activation only: the document's hypnogram becomes the hypnogram bar's, its cursor follows the page
  // and the bar restores its stage buttons for the hypnogram's stage type.
  void ActivateHypnogramBar(BOOL bActivate);
  // The hypnogram bar's cursor at the begin of the stage covering the page, else at the clock time of the
  // first record's first point; only in the frame's active view of the frame's active document.
  void SyncHypnogramCursor();
  // The trend program is told (through the main frame's pending command) the clock time under the go-to
  // cursor of a page that starts at the record; nothing without a link.
  void PostTrendCursor(int record);

 protected:
  // The whole window invalidated with erasing, the page drawn again at the next paint.
  void RedrawAll();
  // The main frame's combo bar takes m_bComboButtons1 and m_nEventEntry and is repainted.
  void ShowComboButtons();
  // The view is its frame's active view.
  BOOL IsFrameActiveView() const;
  // The shown section groups counted again; with none the sections go off and the second tool goes.
  void RecountSections();
  // The page's pixel columns of the samples first to last, over the page's height, to be drawn again.
  void InvalidateSampleColumns(LONG first, LONG last);
  // The hints of added, removed and selected events, and of a changed event.
  void OnItemHint(LPARAM hint, CObject* object);
  // The hints of added, deleted, replaced and removed groups.
  void OnGroupHint(LPARAM hint, CObject* object);
  // The hints of the replaced physical montage.
  void OnMontageHint(LPARAM hint, CObject* object);
  // The calibration or the section layout changed: the page goes back to the first record.
  void OnLayoutHint();

 public:
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnFirstPage();
  afx_msg void OnLastPage();
  afx_msg void OnNextPage();
  afx_msg void OnPreviousPage();
  afx_msg void OnUpdateFirstPage(CCmdUI* pCmdUI);
  afx_msg void OnUpdateLastPage(CCmdUI* pCmdUI);
  afx_msg void OnPaneSync();
  afx_msg void OnEditSections();
  afx_msg void OnUpdateEditSections(CCmdUI* pCmdUI);
  afx_msg void OnShowChannelLabels();
  afx_msg void OnUpdateShowChannelLabels(CCmdUI* pCmdUI);
  afx_msg void OnShowStageWatermark();
  afx_msg void OnUpdateShowStageWatermark(CCmdUI* pCmdUI);
  // Montages.
  afx_msg void OnUpdateMontage(CCmdUI* pCmdUI);
  afx_msg void OnEditMontage();
  afx_msg void OnCreateDisplayMontage();
  afx_msg void OnUpdateCreateDisplayMontage(CCmdUI* pCmdUI);
  afx_msg void OnDeleteDisplayMontage();
  afx_msg void OnUpdateDeleteDisplayMontage(CCmdUI* pCmdUI);
  afx_msg void OnNextMontage();
  afx_msg void OnUpdateNextMontage(CCmdUI* pCmdUI);
  // Filters and channels.
  afx_msg void OnFilterPerType();
  afx_msg void OnFilterPerChannel();
  afx_msg void OnApplySleepFilter();
  afx_msg void OnUpdateFilterCommand(CCmdUI* pCmdUI);
  afx_msg void OnUpdateApplySleepFilter(CCmdUI* pCmdUI);
  afx_msg BOOL OnNotch(UINT nID);
  afx_msg void OnUpdateNotch(CCmdUI* pCmdUI);
  afx_msg void OnEditChannels();
  // Find, go to, bars, splits and the rest.
  afx_msg void OnFindNext();
  afx_msg void OnFindPrevious();
  afx_msg void OnFindInList();
  afx_msg void OnUpdateFindInList(CCmdUI* pCmdUI);
  afx_msg void OnGoToLocation();
  afx_msg void OnDisplayMontageBar();
  afx_msg void OnUpdateDisplayMontageBar(CCmdUI* pCmdUI);
  afx_msg void OnSplitVertical();
  afx_msg void OnSplitHorizontal();
  afx_msg void OnRemoveSplit();
  afx_msg void OnUpdateSplitCommand(CCmdUI* pCmdUI);
  afx_msg void OnCommand32949();
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnDestroy();
  // Time scales and sensitivity.
  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnTimeScale(UINT nID);
  afx_msg void OnUpdateTimeScale(CCmdUI* pCmdUI);
  afx_msg void OnNextTimeScale();
  afx_msg void OnShowAllData();
  afx_msg void OnUpdateShowAllData(CCmdUI* pCmdUI);
  afx_msg void OnMoreTimeScales();
  afx_msg void OnIncreaseSensitivity();
  afx_msg void OnDecreaseSensitivity();
  afx_msg void OnSectionBar();
  afx_msg void OnUpdateSectionBar(CCmdUI* pCmdUI);
  afx_msg void OnColourScale(UINT nID);
  // The keyboard and the wheel.
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  // The wheel (WM_MOUSEWHEEL): the keys and buttons held, the turn (below 0 towards the reader), the
  // pointer's screen position; TRUE.
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  // The mouse.
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  // The right button: the channels selector tool's own, the menu of the event under the pointer, or the
  // traces menu from the top of the traces band down.
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  // The tool commands and their states.
  afx_msg BOOL OnToolCommand(UINT nID);
  afx_msg void OnUpdateToolCommand(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

  // ---- Time-scale and keyboard helpers -------------------------------------------------------------------
  // The page rectangle and the sections strip invalidated with erasing, the page drawn again.
  void RedrawPageArea();
  // Every channel of the sensitivity bar's type one level up or down.
  void StepSensitivities(BOOL increase);
  // Insert: a free-text comment at the middle of the page; FALSE when none was added.
  BOOL AddCommentAtPageMiddle();
  // Delete: the event under the pointer with its dependents; FALSE when nothing was deleted.
  BOOL DeleteEventUnderPointer();
  // F12: every selected and shown channel scaled to its band, the sensitivity bar refilled (rebuilt with
  // rebuildSensitivityBar); FALSE, with nothing done, when the client area is empty.
  BOOL AutoScaleSelectedChannels(BOOL rebuildSensitivityBar = FALSE);

  // ---- Channel-bar helpers -------------------------------------------------------------------------------
  // The filter commands of the bar (number n: per type, low, high, notch) on the selected channels.
  void TakeChannelBarFilters(UINT n);
  // The grid lines of every channel type as the dialog holds them.
  void TakeGridLines(const CChannelSensitivityDlg& dialog);

  // ---- Context-menu helpers -------------------------------------------------------------------------------
  // The menu of m_pDragItem at the client point: its names, properties and deletion.
  void ShowEventMenu(CPoint point);
  // The page colours, time lines, automatic scaling, coloured traces and reference electrode.
  void ShowTracesMenu(CPoint point);
  // A copy of the event of the event's own class (a plain status item when that class is not one).
  static CStatusItem* CopyEvent(const CStatusItem& item);
  // The event is replaced by the copy through the display file (notify, replace), which owns the copy
  // from then on; it is no longer the event under the pointer.
  void ReplaceEvent(CStatusItem* item, CStatusItem* copy);

  // ---- Montage helpers ---------------------------------------------------------------------------------
  // Before a switch: an EEG zoom, channel zoom or voltage-map cursor tool is closed.
  void CloseZoomToolForSwitch();
  // Before an edit, a creation or a deletion: any tool is closed (clearEntry also forgets the combo bar's
  // entry; invalidate redraws the window when a section marker tool goes); the channel bar's selection goes.
  void CloseToolForMontageEdit(BOOL clearEntry, BOOL invalidate);
  // After the montage set changed: the event-marker buttons of the combo bar go off.
  void ResetEventMarkerButtons();
  // The copy becomes the file set's physical montage (under the wait cursor); the file set owns it.
  void HandOverMontage(CPhysicalMontage* copy);
  // A copy of the recording's physical montage; null without a document or file set.
  CPhysicalMontage* CopyPhysicalMontage() const;
  // A copy whose recording montage 0 is a CTraceScopeRecMtg.
  CPhysicalMontage* CopyWithReviewRecordingMontage() const;
  // Before a display montage is added: refused with 5434 when 37 exist, nothing without a writable file set.
  // Otherwise copy becomes a copy of the physical montage and the result a second recording montage in it,
  // assigned from recording montage 0, to make the new montage in; null when refused.
  CRecordingMontage* PrepareMontageAddition(CPhysicalMontage*& copy);
  // The index of the montage shown among recording montage 0's display montages; -1 for the recording
  // montage or none.
  int ShownDisplayMontageIndex() const;
  // The file set is there and not read-only.
  BOOL IsMontageSetWritable() const;
  // The filter bar's per-channel list and type selections into the display file (step 1 of the
  // notification).
  void TakeFilterBarSelections();
  // Find next (forward) or previous.
  void FindEvent(BOOL forward);
  // The stage item for the epoch number of the location dialog; null when there is none.
  CStatusItem* FindEpochStageItem(UINT epoch) const;
  // A dialog bar (the events bar or the display-montage bar) hidden when shown, else shown.
  void ToggleDialogBar(BOOL events);

  // The trace frame that holds the view (reported when it is not one).
  CTraceFrame* GetTraceFrame(LONG line) const;
  // The first page of a recording: after the first shown section of flags 1 that begins at sample 0.
  int FindFirstPageRecord();
  // A running fast scroll stops (its timer killed).
  void StopFastScroll();
  // The page length in samples, as the scroll bar counts it.
  UINT PageLengthInSamples() const;
  // The XOR outlines of an event being dragged, drawn at the view's present page.
  void DrawDragOutlines(CDC* dc);
  void PlaceDragOutlines();
  // Window extent of the page mapping (the page in display points by the client height).
  CSize PageWindowExtent() const;
  // The sections strip, the page rectangle below it and the stages, the page's scale for it and the scroll
  // range: RecalcLayout after the fonts.
  void LayOutPage();
  // The display points per record, records per page and points per pixel for the page rectangle.
  void ScalePage();
  // The horizontal scroll bar the view moves (the splitter's shared bar).
  CScrollBar* GetPageScrollBar() const;
  // ---- Mouse and tool helpers ---------------------------------------------------------------------------
  // The pointer over the annotations at (x in pixels, y): the tip, the event under the pointer and the
  // pointer's shape (overHandle: the pointer is on the go-to mark's handle and keeps its shape).
  void UpdateHover(int x, int y, BOOL overHandle);
  // x and y within 6 pixels of the go-to mark's handle.
  BOOL IsOverGoToHandle(int x, int y) const;
  // An event move, begin or end resize ends at the pointer x (pixels): the event is replaced by a changed
  // copy, or the drop is refused with the warning beep.
  void DropDraggedEvent(int x);
  // The drag's resize read-out in the status bar: the event's channel, the two times and their distance.
  void ShowResizeReadout(const CSDateTime& first, const CSDateTime& second);
  // The status message level of a resize read-out is given back.
  void PopResizeReadout();
  // The event-marker tool or none, and whether the reader may drag events now (no tool, or the event
  // marker without Shift).
  BOOL MayEditEvents() const;
  // The active tool goes: a section marker first switches the enlarged sections off.
  void DeleteActiveTool();
  // The zoom drawings' common steps: the page rectangle and the mapping of dc for the zoomed client
  // rectangle, with the time axis of the zoomed page (speedFactor: the speed's factor for mm/s, scaled:
  // the extents take the factor); FALSE when the client area is empty.
  BOOL PrepareZoomPage(CDC* dc, UINT factor, BOOL scaled, int zoomHeight);
  // The records first .. end of the rows at rowY (clip bands clipTop, clipBottom) into a zoom: the row
  // pens, time lines every 0.2 s and the traces at the gain, rows firstRow .. lastRow (-1, -1 all).
  void DrawZoomRecords(CDC* dc, int first, int end, const int* rowY, const int* clipTop, const int* clipBottom,
                       int gain, int firstRow, int lastRow);
  // Fills TTN_NEEDTEXTW's text (the wide copy of the tip is kept here).
  std::u16string m_strWideTip;
  // An active EEG zoom or channel zoom tool is refreshed.
  void RefreshZoomTool();
  // The channel bar labels the rows of the view's layout as it now stands.
  void ShareLayoutWithChannelBar();
  // The view's document is the active document and the view its frame's active view.
  BOOL IsStatusWriter() const;

  // ---- Automatic scrolling and the view's timers ------------------------------------------------------
 public:
  // The main frame's pause slider moved: the pause of the slider's position, stored in the configuration; a
  // running scroll timer starts again with it.
  void OnPauseLengthChanged();
  // The cancel mode (also Escape): a running scroll timer stops (the pause flag stays), the channel bar's
  // selection goes.
  void OnCancelMode();
  UINT GetPauseLength() const { return m_nPauseLength; }
  int GetFastScroll() const { return m_nFastScroll; }

 protected:
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  // Calibration (33081): the file set's calibration of every channel, then the body-position levels anew.
  afx_msg void OnCalibration();
  // The body-position levels from the calibration's thresholds; kept when it has no body positions.
  void UpdateBposLevels();
  // 1625: timer 5 every auto-save interval of the main frame (none for 0 minutes); 1626: the timer stops.
  afx_msg void OnStartAutoSave();
  afx_msg void OnStopAutoSave();
  // WM_USER + 678: the section editor (lParam) closed itself; the document destroys it.
  afx_msg LRESULT OnSectionDlgClosed(WPARAM wParam, LPARAM lParam);
  // A record the recording could not give (its sample file cut short, a failing disk) latches the file's
  // read error, and while it stays latched no record is read at all: after a page is drawn the error is
  // cleared, so that the pages the recording holds draw on every visit, and the first time the reader is
  // told with the recording's error message, posted to the view (WM_USER + 679, wParam the error's code)
  // so that it opens after the paint.
  void TakeReadError();
  afx_msg LRESULT OnReportReadError(WPARAM wParam, LPARAM lParam);
  BOOL m_bReadErrorTold = FALSE;
  afx_msg LRESULT OnCancelModeMessage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnFastForward();
  afx_msg void OnUpdateFastForward(CCmdUI* pCmdUI);
  afx_msg void OnFastBackward();
  afx_msg void OnUpdateFastBackward(CCmdUI* pCmdUI);
  afx_msg void OnPreviousRecord();
  afx_msg void OnUpdatePreviousRecord(CCmdUI* pCmdUI);
  afx_msg void OnNextRecord();
  afx_msg void OnUpdateNextRecord(CCmdUI* pCmdUI);
  // Fast forward (TRUE) or backward: starts, switches direction or, given again, stops the page scrolling.
  void ToggleFastScroll(BOOL forward);
  // Epoch fast forward (TRUE) or backward: starts or, given again, stops the epoch scrolling.
  void ToggleEpochScroll(BOOL forward);
  // The main frame's pause slider; null without one.
  CSliderCtrl* GetPauseSlider() const;

  // ---- Sleep staging, epochs and the view toggles ---------------------------------------------------------
 public:
  // The page's epoch gets the stage code (a changed copy replaces the epoch); FALSE, with nothing changed,
  // on a read-only recording, without hypnogram information, for a negative code, without an epoch on the
  // page and for code 4 on a neonatal hypnogram.
  BOOL AssignStage(int code);
  // With quick staging the code waits for the step to the next epoch, which assigns it; otherwise it is
  // assigned at once. Nothing without an epoch on the page.
  void StageOrQueue(int code);
  // The page moves to the epoch before or after the page's epoch (a waiting quick stage assigned first).
  void GoToPreviousEpoch();
  void GoToNextEpoch();
  void EpochFastBackward() { ToggleEpochScroll(FALSE); }
  void EpochFastForward() { ToggleEpochScroll(TRUE); }
  // Called by the display-sections dialog: whether the page's section is included (drawn unhatched).
  void SetSectionIncluded(BOOL included);
  BOOL IsQuickStaging() const { return m_bQuickStaging; }
  // The staging epoch shown on the page: the one covering the page, else the first beginning on it.
  CStatusItem* GetPageStageItem() const;

 protected:
  afx_msg void OnStageCommand(UINT nID);
  afx_msg void OnUpdateStageCommand(CCmdUI* pCmdUI);
  afx_msg void OnStageKey(UINT nID);
  afx_msg void OnPreviousEpoch();
  afx_msg void OnNextEpoch();
  afx_msg void OnUpdateEpochStep(CCmdUI* pCmdUI);
  afx_msg void OnEpochFastBackward();
  afx_msg void OnEpochFastForward();
  afx_msg void OnUpdateEpochFastScroll(CCmdUI* pCmdUI);
  afx_msg void OnQuickStaging();
  afx_msg void OnUpdateQuickStaging(CCmdUI* pCmdUI);
  afx_msg void OnGoToHypnogramCursor();
  afx_msg void OnClipTraces();
  afx_msg void OnUpdateClipTraces(CCmdUI* pCmdUI);
  afx_msg void OnTracesAsObservedCommand();
  afx_msg void OnUpdateTracesAsObserved(CCmdUI* pCmdUI);
  afx_msg void OnSleepStages();
  afx_msg void OnUpdateSleepStages(CCmdUI* pCmdUI);
  afx_msg void OnDisplayEvents();
  afx_msg void OnUpdateDisplayEvents(CCmdUI* pCmdUI);
  afx_msg void OnUpdatePrintPreview(CCmdUI* pCmdUI);
  // The page starts at the epoch: at its record, and at its point in the record at the seconds-per-page
  // scale.
  void PositionAtEpoch(const CStatusItem* epoch);

  // ---- Printing --------------------------------------------------------------------------------------
 public:
  // The records a printed page shows for a page rectangle pageWidth printer pixels and widthMm millimetres
  // wide: the page width over the samples per record in Show All Data, else the samples of the time scale
  // (seconds per page, or the paper width at the speed) over the samples per record; at least 1.
  int GetPrintRecordsPerPage(int pageWidth, double widthMm) const;
  // The runs of records printed page `page` (from 1) shows at `records` per page: with m_bPrintSelection
  // the pieces of the selections laid end to end, else the page from m_nPrintFirstRecord on. Empty when the
  // page has nothing to show.
  void GetPrintPagePieces(int page, int records, std::vector<PRINTPIECE>& pieces) const;
  // The pages the selections fill at `records` per page.
  int CountPrintSelectionPages(int records) const;
  // The printer pixels of the print set's page rectangle that the traces take across (at least one): all of
  // it but the column of the sensitivity notes at its right (the widest note and a blank, at the page's
  // size of their font). A printed page's records fit this width.
  int GetPrintTracesWidth(CDC* pDC);
  // The filter set most filtered channels share (m_strCommonLF, m_strCommonHF, m_bCommonNotch) and each
  // channel's filter note (m_arrChannelFilterText): "---" without filters, "F" with the common set, "OF"
  // with another.
  void BuildPrintFilterSummaries();
  // The sensitivity most rows of the most common unit show, its unit and the calibration mark's text (ten
  // millimetres of it); "" with value 0 when no shown row has a unit of 1 to 16.
  CString GetReferenceSensitivity(float& value, UINT& unit) const;

  // The print run: the print dialog chosen (FALSE stops the job), the print set made for the printer
  // (fonts, rectangles, paper layout, page range), a page drawn, and the screen's state given back.
  BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
  void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
  void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
  // The preview's end, then full screen off and the preview flag lowered.
  void OnEndPrintPreview(CDC* pDC, CPrintInfo* pInfo, POINT point, CView* pView) override;
  // The header line, the footer lines and the channel labels of a printed page (printer pixels).
  void PrintHeader(CDC* pDC, int page);
  // The traces area of a printed page with its time labels, sensitivity notes and calibration mark.
  void PrintPage(CDC* pDC, int page);
  // The time label of the record `offset` records into the page, when it reaches the next label time
  // (always at a break) and has room; the end x of the label either way, 0 when skipped for its time.
  int PrintTimeLabel(CDC* pDC, int offset, const CSDateTime& time, BOOL bBreak);
  // The 10 mm and one-second mark after the page's first time label, with "1s" and the reference text.
  void PrintCalibrationMark(CDC* pDC, int startX, const CString& reference);
  // Display points of the paper page and of one second on it (64 points per record whatever the record
  // length); the paper width in millimetres gives the span with mm/s.
  int GetPrintPageExtent(int pageWidth, double widthMm) const;
  int GetPrintPointsPerSecond() const;

 protected:
  afx_msg void OnPrintCommand();
  afx_msg void OnPrintDirect();
  afx_msg void OnPrintPreviewCommand();
  afx_msg void OnPrintFromPreview();

 private:
  // The sensitivity notes at the right of the traces (the context in the page's mapping), each ending at
  // the page's right edge (extent, in the page's logical units); written unless asked only for the left
  // edge of the column they take, which is returned.
  int PrintSensitivityNotes(CDC* pDC, int extent, const int* rowY, float refValue, UINT refUnit, BOOL write = TRUE);

 public:

  // ---- Selections as text -------------------------------------------------------------------------------
 public:
  // Asks for a text file (in the recording's folder) and writes the marked sections into it.
  void SaveSelectionAsText();
  // Writes the marked sections of the view's montage into the file as comma-separated text, a line per
  // sample; FALSE when the file cannot be made (after the message) or the reader stopped the export (the
  // file is then removed).
  BOOL WriteSelectionAsText(LPCSTR path);

 protected:
  afx_msg void OnSaveSelectionAsText();
  afx_msg void OnUpdateSaveSelectionAsText(CCmdUI* pCmdUI);

  // ---- Spectral file and the analysis programs ---------------------------------------------------------
  // 32953 "&Create Spectral File", 32954 "&Spectra", 32956 "C&oherence" (always enabled).
  afx_msg void OnCreateSpectralFile();
  afx_msg void OnSpectra();
  afx_msg void OnCoherence();
  afx_msg void OnUpdateAnalysisCommand(CCmdUI* pCmdUI);
 public:
  // The names of the events of `group` that begin within [begin, end], appended to `names`, scanning the
  // file set's sorted events from `position` (an event of the group). `position` then holds the first event of
  // the group that begins after `end`; when the list ends first, `done` is set instead. Nothing changes when
  // the event at `position` already begins after `end`.
  void CollectItemNames(LONG begin, LONG end, const CStatusGroup* group, int& position, CStringArray& names,
                        BOOL& done) const;

  // ---- Review add-ons and the spectral-array viewer ------------------------------------------------------
 protected:
  // 33065-33080: the add-on of that place in the add-on menu gets services over this view. Refused with
  // Commons' text 43 while a display montage holds a channel label longer than 17 characters.
  afx_msg void OnAddOnCommand(UINT nID);
  afx_msg void OnUpdateAddOnCommand(CCmdUI* pCmdUI);
  // 33064: the recording's spectral file, opened in the spectral-array viewer through DDE ("Brindle").
  afx_msg void OnSpectralArray();

 protected:
  CRect m_rcUpdate;
  CArray<MTG_TRACESETTINGS> m_arrMtgTraceSettings;
  BOOL m_bMarkingForDvSave = FALSE;
  int m_nChannelsSelectorMode = 0;
  UINT m_nSpeed = 0;
  BOOL m_bEventMarking = 0;
  TRACEDRAWINFO* m_pDrawInfo = nullptr;
  TRACEDRAWINFO m_DrawInfo;
  TRACEPRINTINFO* m_pPrintDrawInfo = nullptr;
  BOOL m_bDisplayEvents = FALSE;
  BOOL m_bDisplaySections = FALSE;
  BOOL m_bDisplayStages = FALSE;
  CUIPreference* m_pUIPreference = nullptr;
  CTraceView* m_pSourceView = nullptr;
  // Set once the view's window goes: a view that goes after it does not hand the events bar to it.
  bool m_bGoing = false;
  int m_nFastScroll = 0;
  BOOL m_bTracesAsObserved = 0;
  int m_nQuickStage = -1;
  BOOL m_bQuickStaging = 1;
  BOOL m_bQuickStagePending = 0;
  CTraceTool* m_pTool = nullptr;
  CTraceTool* m_pTool2 = nullptr;
  UINT m_nToolId = 0;
  UINT m_nEventMarkerCmd = 0;
  BOOL m_bComboButtons1 = 0;
  UINT m_nEventEntry = 0;
  UINT m_nPauseLength = 1000;
  BOOL m_bTimer6On = 0;
  BOOL m_bScrollStatusPushed = 0;
  int m_nStatusMsg = 0;
  BOOL m_bStatusMsgPushed = 0;
  BOOL m_bTimeScaleMMs = 1;
  int m_nBookmarkMode = 0;
  BOOL m_bInContextMenu = 0;
  CDvSyncTool* m_pDvSyncTool = nullptr;
  BOOL m_bHasDigVideo = 0;
  BOOL m_bPrintSelection = FALSE;
  int m_nPrintFirstRecord = 0;
  UINT m_nAutoSaveTimer = 0;
  CToolTipCtrl m_ToolTip;
  CAnnTipList m_AnnTipList;
  CString m_strOldGroupName;
  CDROList m_DROList;
  CStatusItem* m_pDragItem = nullptr;
  int m_nDragItemSample = 0;
  int m_nDragItemOffset = 0;
  int m_nDragItemGrab1 = 0;
  int m_nDragItemGrab2 = 0;
  BOOL m_bDragItemMove = 0;
  CRect m_rcDragItem1;
  CRect m_rcDragItem2;
  CRect m_rcDragItemStart1;
  CRect m_rcDragItemStart2;
  int m_nDragItemLastX = 0;
  int m_nDragItemRects = 0;
  UINT m_nTipHitKind = 0;
  int m_nDragEndSample = 0;
  int m_nDragEndGrab = 0;
  BOOL m_bDragItemEnd = 0;
  CRect m_rcDragEnd;
  int m_nDragEndLastX = 0;
  int m_nDragBeginSample = 0;
  int m_nDragBeginGrab = 0;
  BOOL m_bDragItemBegin = 0;
  CRect m_rcDragBegin;
  int m_nDragBeginLastX = 0;
  BOOL m_bAutoScroll = 0;
  WORD m_wBposLevel[5] = {0, 1, 2, 3, 4};
  UINT m_nTimeScaleCmd = 32979;
  UINT m_nMontageCmd = kRecordingMontageCmd;
  CWordArray m_arrSecPgScales;
  CWordArray m_arrMMSecScales;
  UINT m_nSecondsPerPage = 0;
  double m_dPointsPerPixel = 0.0;
  BOOL m_bShowAllData = 0;
  UINT m_nRecordsPerPage = 0;
  int m_nPointOffset = 0;
  BOOL m_bEpochStep = 0;
  BOOL m_bSectionIncluded = 1;
  int m_nPageRight = 0;
  CStsItmManager m_StsItmManager;
  CVerticalLayout* m_pLayout = nullptr;
  UINT m_nSections = 0;
  UINT m_nEditableSections = 0;
  float m_fGoToCursorPos = 1.0f / 3.0f;
  int m_nGoToCursorX = 0;
  int m_nGoToMarkTop = 0;
  BOOL m_bDragGoToMark = 0;
  CSensiUpDownDlg* m_pSensiUpDownDlg = nullptr;
  BOOL m_bChanBarStyle2 = 0;
  BOOL m_bChanBarStyle1 = 0;
  BOOL m_bChanBarStyle4 = 0;
  BOOL m_bChanBarStyle8 = 0;
  float m_fZoomTop = 0.5f;
  float m_fZoomLeft = 0.5f;
  float m_fZoomBottom = 0.5f;
  float m_fZoomRight = 0.5f;
  int m_nFilterDlgMode = 0;
  CString m_strCommonLF;
  CString m_strCommonHF;
  BOOL m_bCommonNotch = FALSE;
  CStringArray m_arrChannelFilterText;
  CVerticalLayout* m_pScreenLayout = nullptr;
  CDC m_dcPage;
  CBitmap* m_pPageBitmap = nullptr;
  BOOL m_bNewBitmaps = 1;
  BOOL m_bRedrawPage = 1;
  BOOL m_bInPaint = 0;
  BOOL m_bSyncCursor = FALSE;
  CDC m_dcOffscreen;
  CBitmap* m_pOffscreenBitmap = nullptr;
  // A redrawn page clears the off-screen context too, but only once something uses it: a page painted
  // with a tool copies itself over it, and most pages are painted without one.
  bool m_bOffscreenClearDue = false;
  CSize m_szOffscreenClear;
  COLORREF m_clrOffscreenClear = 0;
  BOOL m_bWatermarkOn = 1;
  COLORREF m_clrStageWatermark = 0xEBEBEB;
  COLORREF m_clrBackground = 0;
  COLORREF m_clrTimeline = 0x00FF00;
  COLORREF m_clrGrid = 0x7300E6;
  int m_nLocate[5] = {0, 0, 0, 0, 1};
  int m_nArtifactPercent = 20;
  CPoint* m_pPointBuf = nullptr;
  int m_nPointBufSize = 0;
  DWORD (*m_pRowBuf)[5] = nullptr;
  int m_nRowBufSize = 0;
  UINT m_nScrollPercent = 5;

 private:
  UINT m_nLastTrackPos = 0;  // the last thumb-track position (the release rule)
};
