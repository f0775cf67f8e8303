// CChannelBar: the narrow bar at the left of every pane of the review program, beside the trace view. It
// shows one label row per shown channel, level with that channel's trace, and below the rows a time field
// level with the view's horizontal scroll bar. A left click marks channels, a drag moves the marked
// channels to another place in the montage, and every request goes to the owner as the command message
// base + k (see ChannelBarNotification); the owner reads what the bar left in its getters, changes its
// display state and fills the bar again. The bar also formats the labels that the trace view prints.
//
// CChannelListbox: an owner-drawn channel list of three kinds of columns (texts, and a colour swatch last).
//
// Main thread only. Notifications are sent, not posted; the owner may fill the bar again or destroy it
// while it handles one.
#pragma once

#include <memory>

#include "commons/lstboxex.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/menu.h"
#include "platform/ui/toolbar.h"
#include "workbench/display/sensiupdowndlg.h"
#include "workbench/reviewbars/verticallayout.h"

class CArrayNewWindows;
class CSDateTime;
class CSTimeSpan;
class CICULeftPopupMenu;
class CLogicalMontage;
class CPhysicalMontage;
class CRecordingMontage;
class CReformatedMontage;

// What the bar asks of its owner: the command id is the bar's base id + the value.
enum ChannelBarNotification : UINT {
  kChanBarSensitivity = 0,
  kChanBarNegativeUp = 1,
  kChanBarBaseline = 2,
  kChanBarShow = 3,
  kChanBarHide = 4,
  kChanBarDoubleRow = 5,
  kChanBarGrid = 6,
  kChanBarDigitalReadOut = 7,
  kChanBarEditProperties = 8,
  kChanBarCalibration = 9,
  kChanBarImpedance = 10,
  kChanBarViewProperties = 11,
  kChanBarColor = 12,
  kChanBarMove = 13,
  kChanBarShowLabel = 14,
  kChanBarShowType = 15,
  kChanBarShowRate = 16,
  kChanBarShowSensitivity = 17,
  kChanBarFiltersPerType = 18,
  kChanBarLowFilter = 19,
  kChanBarHighFilter = 20,
  kChanBarNotch = 21,
  kChanBarRealTime = 22,
  kChanBarElapsedTime = 23,
  kChanBarClicked = 24,
  kChanBarAutoScale = 25,
  kChanBarReReference = 26,
};

// Style bits of the bar: which parts a label shows, and the time field.
#define CHANBAR_LABEL 0x01
#define CHANBAR_RATE 0x02
#define CHANBAR_SENSITIVITY 0x04
#define CHANBAR_TYPE 0x08
#define CHANBAR_TIME 0x10
#define CHANBAR_NUMBER 0x20

// The number of channels the bar holds, and of trace types with filters of their own (0 to 32).
#define CHANBAR_MAX_CHANNELS 128
#define CHANBAR_TRACE_TYPES 33

// The time menu's items.
#define IDM_CHANBAR_REALTIME 100
#define IDM_CHANBAR_ELAPSED 200

// The context menu's commands; the ranges are the show, filter and re-reference sub-menus' items.
#define IDM_CHANBAR_NEGATIVE_UP 1
#define IDM_CHANBAR_BASELINE 2
#define IDM_CHANBAR_WIDTH 3
#define IDM_CHANBAR_HIDE 4
#define IDM_CHANBAR_GRID 5
#define IDM_CHANBAR_EDIT_PROPERTIES 6
#define IDM_CHANBAR_DIGITAL_READOUT 7
#define IDM_CHANBAR_AUTOSCALE 134
#define IDM_CHANBAR_SHOW_FIRST 135
#define IDM_CHANBAR_SHOW_LAST 262
#define IDM_CHANBAR_CALIBRATION 265
#define IDM_CHANBAR_IMPEDANCE 266
#define IDM_CHANBAR_VIEW_PROPERTIES 267
#define IDM_CHANBAR_COLOR 268
#define IDM_CHANBAR_SENSITIVITY 269
#define IDM_CHANBAR_SHOW_LABEL 270
#define IDM_CHANBAR_SHOW_TYPE 271
#define IDM_CHANBAR_SHOW_RATE 272
#define IDM_CHANBAR_SHOW_SENSITIVITY 273
#define IDM_CHANBAR_FILTERS_PER_TYPE 274
#define IDM_CHANBAR_NOTCH 275
#define IDM_CHANBAR_LF_NONE 276
#define IDM_CHANBAR_LF_LAST 376
#define IDM_CHANBAR_HF_NONE 377
#define IDM_CHANBAR_HF_LAST 477
#define IDM_CHANBAR_REF_FIRST 490
#define IDM_CHANBAR_REF_LAST 618

// One channel as the bar shows it; filled by AddChannel in the order of its arguments.
struct SChannelBarChannel {
  CString strLabel;
  UINT nRate = 0;
  float fSensitivity = 0.0F;  // units per millimetre; below 0: positive up
  UINT nUnit = 0;
  UINT nType = 0;
  float fBaseline = 0.0F;
  int bWide = 0;
  int bGrid = 0;
  int bShown = 0;
  int bDigitalReadOut = 0;
  int bAutoScale = 0;
  unsigned long nColor = 0;
  int bFiltersPerChannel = 0;
  CString strLowFilter;
  CString strHighFilter;
  int bNotch = 0;
  int bMarked = 0;    // selected in the bar; kept when the bar is filled again
  int bIncluded = 0;  // shown in the montage the bar derived by re-referencing
};

// Create takes the bar's own arguments and hides the window's on purpose, as the framework's bars do;
// clang's warning about that is silenced for this class only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CChannelBar : public CControlBar, public CSensiStepChannels {
 public:
  CChannelBar();
  ~CChannelBar() override;
  CChannelBar(const CChannelBar&) = delete;
  CChannelBar& operator=(const CChannelBar&) = delete;

  // Creates the bar's window as a child of the owner, docked left with a border on the right; the owner
  // receives the notifications from base id on. Non-zero on success.
  int Create(CWnd* pOwner, UINT nBaseId, int bMenuAllowed);

  // Filling.
  void Empty();
  // Appends a channel (at most CHANBAR_MAX_CHANNELS; one more is reported and left out).
  void AddChannel(const char* label, UINT rate, float sensitivity, UINT unit, UINT type, float baseline,
                  int wide, int grid, int shown, int digitalReadOut, int autoScale, unsigned long color,
                  int filtersPerChannel, const char* lowFilter, const char* highFilter, int notch);
  // The filters of the channels whose filters follow their trace type, for the types 0 to 32.
  void SetSelectionsPerType(const CString* lowFilters, const CString* highFilters, const int* notches);
  void SetStyle(UINT style);
  UINT GetStyle() const { return m_nStyle; }
  void SetMargins(int top, int bottom);
  // The rows of the trace view beside the bar: a copy of the view's vertical layout, whose traces band the
  // rows then share as the view's traces do, and the y of the view's client top in the bar's client area.
  // Without it the rows share the room between the margins.
  void SetVerticalLayout(const CVerticalLayout& layout, int offset);
  void Activate(int active);
  void SetHighlightIndex(int index);
  int GetHighlightIndex() const { return m_nHighlight; }
  void SetBigFontFlag(int bigFont);
  void SetRealTime(const CSDateTime& time);
  void SetElapsedTime(const CSTimeSpan& span);
  // The time text as shown: a clock time, or the elapsed-time prefix and the span.
  const CString& GetTimeText() const { return m_strTime; }
  int IsRealTime() const { return m_bRealTime; }
  void SetMode(UINT mode) { m_nMode = mode; }
  void SetRecMontage(int recMontage) { m_bRecMontage = recMontage; }
  void SetFileReadOnly(int readOnly) { m_bFileReadOnly = readOnly; }
  void SetRealtimeView(int realtimeView) { m_bRealtimeView = realtimeView; }
  void SetBrowseView(int browseView) { m_bBrowseView = browseView; }
  void SetDisabled(int disabled) { m_bDisabled = disabled; }
  void SetArrayNewWindows(CArrayNewWindows* windows) { m_pArrayNewWindows = windows; }
  void SetSensiUpDownDlg(CSensiUpDownDlg* dlg) override { m_pSensiUpDownDlg = dlg; }
  void SetLeftPopupMenu(CICULeftPopupMenu* popup) { m_pLeftPopupMenu = popup; }
  UINT GetNumChannels() const { return m_nNumChannels; }
  // The channel as it was added; null beyond the channels.
  const SChannelBarChannel* GetChannelAt(UINT index) const {
    return index < m_nNumChannels ? &m_channels[index] : nullptr;
  }
  // Marks the channel, without drawing.
  void SetCurrentSel(UINT index);
  // Unmarks every channel (with redraw: their labels are drawn again), hides the step bar, and makes
  // channel 0 the anchor of range selections.
  void ClearSelectedChan(int redraw);

  // Geometry of the rows, in the bar's client coordinates (the trace view lays its traces out alike).
  // -1 for a hidden channel.
  int GetBaseLine(UINT index) const;
  // 0 for a hidden channel (the outputs untouched), else 1 with the row's edges and middle.
  int GetChannelVert(UINT index, int& top, int& bottom, int& middle) const;
  // The channel whose row holds the point's y (the upper one on a boundary); -2 above the rows, -1 below
  // them or when no channel is shown.
  int ObtainChanIndex(CPoint point, int& top, int& bottom, int& middle) const;
  // The number of shown channels before a shown channel, and the index of the n-th shown channel.
  UINT GetChanIncludedIndexFromTotal(UINT index) const;
  UINT GetChanTotalIndexFromIncluded(UINT shownIndex) const;

  // The label as the bar shows it and the trace view prints it, by the style's bits.
  CString GetFormatedLabel(UINT index, const char* label, UINT rate, float sensitivity, UINT unit,
                           UINT type) const;

  // What a request left for the owner to read while it handles the notification.
  int GetChannelIndex() const { return m_nCmdChannel; }
  float GetValue() const { return m_fCmdValue; }
  unsigned long GetColor() const { return m_nCmdColor; }
  int GetFlagOn() const { return m_bCmdFlag; }
  CString GetFilterName() const { return m_strCmdFilter; }
  // Entry i of the result lists (i below the number of channels).
  UINT GetOrgSelChanIndex(UINT i) const;
  CString GetSelStringName(UINT i) const;
  CString GetSelStringName1(UINT i) const;
  UINT GetSelNotchFilter(UINT i) const;

  // The context menu: built after every montage set-up (after SetMode), brought up to date before every
  // opening (the filter sub-menus with it). Non-zero on success; 0 as soon as a menu operation fails.
  int CreateChanBarMenu();
  int UpdateChanBarMenu();
  int UpdateFilterMenu();
  // Enables or greys the item that sends the notification (2, 4 to 12); other numbers do nothing.
  void DisableMenuChanBarMenu(int notification, int enable);

  // One sensitivity level up or down for the marked channels (the step bar's "+" and "-").
  void IncreaseSensitivity() override;
  void DecreaseSensitivity() override;
  // The next level of the trace type for the sensitivity, with its sign, within the type's limits.
  float SearchIncrSensitivity(UINT type, float sensitivity);
  float SearchDecrSensitivity(UINT type, float sensitivity);
  // "%.2f %s/mm%c" of the marked channels' common sensitivity, or "Mixed".
  CString FindSensitivityValue();
  // The ICU pop-up's requests: hide the marked channel, show every channel.
  void RemoveChannel();
  void AddAllChannel();

  // Re-referencing: the working copies of the displayed montage, the candidate test and the new
  // derivation's formula and label, and what the owner reads after notification 26.
  void SetCurrentMontage(CLogicalMontage* montage);
  int CheckChanType(UINT index) const;
  int CheckChanforRef(const char* electrode, UINT index) const;
  int GetRefChan(const char* electrode, UINT index, CString& formula, CString& label) const;
  CReformatedMontage* GetReformatMtg() const { return m_pWorkReformated; }
  int IsChanIncludedRef(UINT index) const;
  UINT GetCurrentSel() const { return m_nCurrentSel; }
  UINT GetRefChanIndex(UINT index) const;
  void SetReferenceMtgFlag(int reference) { m_bReference = reference; }
  int GetReferenceMtgFlag() const { return m_bReference; }

  // The bar's width for the frame's layout, and its fonts and rows for the present layout rectangle.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;

 protected:
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
  afx_msg void OnChanNegativeUp();
  afx_msg void OnChanBaseline();
  afx_msg void OnChanWidth();
  afx_msg void OnChanDelete();
  afx_msg void OnChanGrid();
  afx_msg void OnChanPropertyDlg();
  afx_msg void OnChanDigitRO();
  afx_msg void OnChanAutoScaleSensi();
  afx_msg void OnChanAdd(UINT id);
  afx_msg void OnChanCalibration();
  afx_msg void OnChanImpedance();
  afx_msg void OnChanPropertyDlgView();
  afx_msg void OnChanColor();
  afx_msg void OnChanSensitivity();
  afx_msg void OnShowChanLabel();
  afx_msg void OnShowChanType();
  afx_msg void OnShowChanSRate();
  afx_msg void OnShowChanSensi();
  afx_msg void OnShowFilterperType();
  afx_msg void OnShowNotchFilter();
  afx_msg void OnShowLFFilter(UINT id);
  afx_msg void OnShowHFFilter(UINT id);
  afx_msg void OnChanRef(UINT id);
  DECLARE_MESSAGE_MAP()

 protected:
  // Sends notification k to the owner; FALSE when the bar (object or window) is gone after the owner's
  // handling, and the caller then touches nothing more of it.
  BOOL Notify(UINT k);
  // Places the step bar beside the anchor row and shows it, or hides it when no channel is marked.
  void ShowSensiUpDownDlg();
  // Draws the marked labels in cyan outside a paint, then places the step bar.
  void DrawSelectedLabels();
  // Draws one label in the colour outside a paint.
  void DrawLabel(UINT index, COLORREF color);
  // Unmarks every channel; with redraw their labels are drawn again in the caption text colour.
  void UnmarkAll(int redraw);
  // Builds the new order with the marked channels at the drop index (the result list: former indexes).
  void MoveSelChannel(int dropIndex);
  void GenerateNewSelChanArray(int dropIndex);
  // Draws (or, drawn twice, erases) the insertion line across the client width.
  void DrawInsertionLine(int y);
  void EndDrag();
  void ShowTimeMenu(CPoint point);
  // Shows the text in the time field; a change between clock and elapsed time lays the frame out again.
  void SetTimeText(const CString& text, int realTime);
  // Opens the context menu for the clicked channel (right click on a channel).
  void ShowContextMenu(CPoint point);
  // The marked flags into the result list.
  void MarkedIntoResults();
  // A toggle on the marked channels: the command flag tells whether any marked channel has the property.
  void ToggleCommand(UINT k, int SChannelBarChannel::*property, BOOL keepFlag = FALSE);
  // A command on the clicked channel alone.
  void ClickedChannelCommand(UINT k, BOOL mayDestroy);
  // A filter chosen in a filter sub-menu: position in the sub-menu, the other kind's names, notification.
  void FilterCommand(CMenu& menu, int position, BOOL low, UINT k);
  // Runs a text-entry dialog entered in the window list; IDOK, IDCANCEL or 5 (closed from outside).
  INT_PTR RunEditDialog(const CString& caption, const CString& prompt, const CString& value, CString& result);
  // A refused entry: the warning, the first marked channel as command channel, the step bar placed again.
  void RefuseEntry(UINT message);
  void StepSensitivity(BOOL increase);
  // The first view among the children of the bar's parent gets the keyboard focus.
  void FocusTraceView();
  BOOL ValidClicked() const { return m_nClicked >= 0 && static_cast<UINT>(m_nClicked) < m_nNumChannels; }
  void FillReferenceMenu();
  void PlaceLeftPopupMenu(int baseline);
  void DeleteWorkingMontages();

  // Computes the layout again, has the frame lay out its bars and repaints the owner.
  void LayOutAgain();
  void CreateFonts();
  COLORREF BackgroundColor() const;
  COLORREF TextColor() const;
  CFont* LabelFont(UINT index, BOOL highlight);
  void RequestMouseLeave();

  SChannelBarChannel m_channels[CHANBAR_MAX_CHANNELS];
  CString m_strLowPerType[CHANBAR_TRACE_TYPES];
  CString m_strHighPerType[CHANBAR_TRACE_TYPES];
  int m_bNotchPerType[CHANBAR_TRACE_TYPES] = {};
  UINT m_nNumChannels = 0;
  UINT m_nNumShown = 0;
  UINT m_nStyle = 0;
  int m_nTopMargin = 0;
  int m_nBottomMargin = 0;
  // The trace view's layout and the offset of its coordinates (SetVerticalLayout); null without a view.
  std::unique_ptr<CVerticalLayout> m_pViewLayout;
  int m_nViewLayoutOffset = 0;
  int m_bActive = 0;
  int m_nHighlight = -1;
  int m_bBigFont = 0;
  int m_bRealTime = 1;
  CString m_strTime;
  CWnd* m_pOwner = nullptr;
  UINT m_nBaseId = 0;
  int m_bMenuAllowed = 1;
  UINT m_nMode = 0;
  int m_bRecMontage = 1;
  int m_bFileReadOnly = 0;
  int m_bRealtimeView = 0;
  int m_bBrowseView = 0;
  int m_bDisabled = 0;
  int m_bReference = 0;
  CArrayNewWindows* m_pArrayNewWindows = nullptr;
  CSensiUpDownDlg* m_pSensiUpDownDlg = nullptr;
  CICULeftPopupMenu* m_pLeftPopupMenu = nullptr;

  // The context menu and its sub-menus: shown, re-reference, display, low and high filters.
  CMenu m_menuMain;
  CMenu m_menuShow;
  CMenu m_menuReference;
  CMenu m_menuDisplay;
  CMenu m_menuLowFilter;
  CMenu m_menuHighFilter;

  // Pointer state.
  int m_nClicked = -1;
  int m_nAnchor = -1;
  UINT m_nNumMarked = 0;
  int m_bMenuShown = 0;

  // The common sensitivity of the marked channels (FindSensitivityValue); the lowest float when they differ.
  float m_fCommonSensitivity = 0.0F;

  // Re-referencing: the working copies, the new channel's place, the included flags and the reference map.
  CPhysicalMontage* m_pWorkPhysical = nullptr;
  CReformatedMontage* m_pWorkReformated = nullptr;
  UINT m_nCurrentSel = 0;
  int m_arrIncludedRef[CHANBAR_MAX_CHANNELS] = {};
  CWordArray m_arrRefChanIndex;

  // Command results.
  int m_nCmdChannel = -2;
  float m_fCmdValue = 0.0F;
  unsigned long m_nCmdColor = 0;
  int m_bCmdFlag = 0;
  CString m_strCmdFilter;
  WORD m_arrOrgSel[CHANBAR_MAX_CHANNELS] = {};
  CString m_arrSelString[CHANBAR_MAX_CHANNELS];
  CString m_arrSelString1[CHANBAR_MAX_CHANNELS];
  WORD m_arrSelNotch[CHANBAR_MAX_CHANNELS] = {};

  // Drag state.
  int m_bTracking = 0;
  int m_bPressedOnMarked = 0;
  int m_bMoved = 0;
  int m_nDropIndex = -1;
  int m_nLineY = -1;
  int m_nFirstMarked = -1;
  struct SMoveEntry {
    UINT nFormerIndex;
    int bMarked;
  };
  SMoveEntry m_moveOrder[CHANBAR_MAX_CHANNELS] = {};

  // Geometry: the layout rectangle (right edge: the bar's width), the channel area, the band above the
  // rows and the time area; font heights and the label font's metrics.
  CRect m_rcLayout{0, 0, 0, 0};
  CRect m_rcChannels{0, 0, 0, 0};
  CRect m_rcUpper{0, 0, 0, 0};
  CRect m_rcTime{0, 0, 0, 0};
  int m_nRowFontHeight = 0;
  int m_nHighlightFontHeight = 0;
  TEXTMETRIC m_tm{};

  CFont m_fontRow;
  CFont m_fontRowItalic;
  CFont m_fontHighlight;
  CFont m_fontHighlightItalic;
  CFont m_fontTime;

 private:
  // Cleared by the destructor: a handler that sent a notification learns whether the bar still exists.
  std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true);
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// An owner-drawn channel list: texts in every column but the last, which shows a colour (its field is the
// colour value in decimal) as a swatch.
class CChannelListbox : public CListBoxEx {
 public:
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
};
