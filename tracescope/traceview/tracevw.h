// CTraceView: the view of the review document. It shows one opened recording as pages of traces under a
// montage, with events, sections, sleep stages, bookmarks and the time cursor, and takes the reader's
// mouse and keyboard input. Each view owns its display file (CDspFile): montage, shown channels,
// sensitivities, baselines and filters are per view.
//
// One class over many files: this header declares every field in its declared order; each group of
// operations has a source file of its own (tracevw.cpp the core, tracevwpage.cpp the page geometry,
// tracevwpoints.cpp page points and the services to the tools, and those that follow). Main thread only.
#pragma once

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
class CSensiUpDownDlg;
class CStatusItem;
class CTraceTool;
class CUIPreference;
class CVerticalLayout;
struct MTG_DISPLAYSETTINGS;
struct TRACEPRINTINFO;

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

class CTraceView : public CView {
  DECLARE_DYNCREATE(CTraceView)
 public:
  // The trace settings kept for one montage.
  struct MTG_TRACESETTINGS {
    CString m_strMontage;
    int m_nChannels = 0;
    MTG_DISPLAYSETTINGS* m_pSettings = nullptr;  // owned by the view
  };

  CTraceView();
  ~CTraceView() override;

  void OnDraw(CDC* pDC) override;

  // ---- Core ------------------------------------------------------------------------------------------
  CDspFile* GetDspFile() const { return m_DrawInfo.m_pDspFile; }

  // ---- Page geometry -----------------------------------------------------------------------------------
  UINT GetRecordsPerPage() const;

  // ---- Page points and services to the tools -----------------------------------------------------------
  int GetPointOffset() const;
  // The offset, or the display file's points per record - 1 when it is not below them.
  void SetPointOffset(UINT value);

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
  CTraceTool* m_pDvSyncTool = nullptr;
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
  UINT m_nMontageCmd = 32776;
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
};
