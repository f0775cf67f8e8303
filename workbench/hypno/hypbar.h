// CHypBar: the review program's hypnogram tool bar. It holds the staging buttons and the hypnogram window
// (CHypBarWnd) and arranges them in three rows of five buttons with the window to their right (three-line
// mode, the default) or in one row without the window (one-line mode). In three-line mode the window has
// the default width or the parent window's whole width (wide mode) and may be hidden. The buttons are the
// standard or the neonate staging set, by the stage type the creator passes to the set-ups.
//
// The bar passes the hypnogram operations on to its window, tells its owner frame with a command message
// when the user has dragged the window's cursor, and keeps its options in a profile file and section
// named at creation (keys REALTIME, WNDLEN, ONELINE, FULLWIN, SHOWHYP, COLORHYP; read by Create, written
// by the destructor). Every change of the layout invalidates the bar and has the frame that holds it lay
// out again.
//
// Failed preconditions are reported with the source name "hypnobar" and change nothing. A missing tool bar
// resource is shown in a message box. User-interface thread only.
#pragma once

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "platform/ui/toolbar.h"

class CHypBarWnd;
class CHypInfo;
class CView;

// Create takes the bar's own arguments and hides the window's on purpose, as the framework's bars do.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CHypBar : public CToolBar {
 public:
  // No window yet.
  CHypBar();
  // Saves the options, then deletes the hypnogram window.
  ~CHypBar() override;

  // The tool bar (CBRS_SIZE_FIXED added to the style) with the standard three-line buttons and the
  // hypnogram window over entry 5, then the options from the section of the profile file, which set up the
  // line mode. The first commands are those of the standard and the neonate button sets; cursorCommand is
  // posted by CursorMoved. FALSE, after a message box, when the tool bar cannot be made or loaded.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, UINT standardFirst, UINT neonateFirst, UINT cursorCommand,
              const char* profileFile, const char* section);

  // The store the window shows; null deactivates it. Another store than the active one puts the cursor to
  // epoch 0 first; then the window takes the saved window length (paging around the cursor) and the saved
  // real-time mode.
  void ActivateHypInfo(CHypInfo* info);
  CHypInfo* GetActiveInfo() const;

  // Shows or hides the hypnogram (three-line mode only).
  void SetHypOn(BOOL on);
  BOOL GetHypOn() const { return m_bHypOn; }
  // Switches to one line or three lines with the buttons of the stage type (1: neonate, else standard);
  // nothing when the bar is in that mode already, unless forced.
  void SetOneLineMode(BOOL oneLine, int stageType, BOOL force);
  BOOL GetOneLineMode() const { return m_bOneLine; }
  // The window's width: the parent's whole width or the default (three-line mode only). UpdateWideMode
  // applies the parent's present width again in wide mode.
  void SetWideMode(BOOL on);
  BOOL GetWideMode() const { return m_bWideMode; }
  void UpdateWideMode();
  // The buttons of a line mode for a stage type (2: standard, 1: neonate, 0: no hypnogram yet), with the
  // window's width and visibility; the mode flag, the bar's painting and the frame's layout are the
  // caller's. A set-up that cannot load its buttons says so in a message box and leaves the rest as it was.
  void RestoreOneLineState(int stageType);
  void RestoreThreeLineState(int stageType);

  // The window's real-time mode; the value is kept for the next activation.
  void SetRealTimeOn(BOOL on);
  BOOL GetRealTimeOn() const;
  // The window's window length; the index it ends with is kept for the next activation.
  void MoveNextWndLen();
  void MovePrevWndLen();
  void SetDisplayRange(double from, double to);
  void GetDisplayRange(double& from, double& to) const;
  void AutoFit() {}

  // The window's cursor (see CHypBarWnd).
  void SetCursorPos(CSDateTime time);
  void SetCursorPos(UINT epoch);
  CSDateTime GetCursorRTime() const;
  UINT GetCursorEpoch() const;
  void SetCursorRPos(UINT realIndex);
  UINT GetCursorRPos() const;
  // Called by the window after a mouse drag: posts the cursor command (WM_COMMAND, 0) to the bar, which
  // passes it on to its owner frame. Three-line mode with the hypnogram shown only.
  void CursorMoved();

  CHypBarWnd* GetHypBarWnd() const { return m_pHypBarWnd; }
  CWnd* GetParentWnd() const { return m_pParentWnd; }
  void SetOwnerView(CView* view) { m_pOwnerView = view; }
  CView* GetOwnerView() const { return m_pOwnerView; }

 protected:
  // The module whose tool bar resources the bar loads: Workbench's own.
  virtual HINSTANCE ToolBarModule() const;
  DECLARE_MESSAGE_MAP()

 private:
  // The window over entry 5 as wide as the parent less six buttons, or 19 buttons wide.
  void RestoreFullWinMode();
  void RestoreDefWinMode();
  // Entry 5 one pixel wide and the window hidden.
  void HideHypWnd();
  // The window's width from entry 5's item, its place and height kept.
  void FitHypWnd();
  void RestoreIniCondition();
  void SaveIniCondition();
  // The button ids of a layout for the stage type's first command.
  void FillThreeLineIds(int stageType);
  void FillOneLineIds(int stageType);
  // Loads the tool bar resource and sets `count` button ids; FALSE when either fails.
  BOOL LoadButtons(UINT resource, int count);
  // Entry `index` becomes a separator `width` pixels wide, ending its row when asked.
  void SetSeparator(int index, int width, bool endsRow = false);
  // The width of entry 0's item.
  int ButtonWidth() const;
  // The bar is invalidated with erasing and the frame that holds it lays out again.
  void Relayout();

  CHypBarWnd* m_pHypBarWnd = nullptr;
  CWnd* m_pParentWnd = nullptr;
  CView* m_pOwnerView = nullptr;
  BOOL m_bOneLine = FALSE;
  BOOL m_bWideMode = FALSE;
  BOOL m_bHypOn = TRUE;
  UINT m_nCursorCmd = 0;
  UINT m_nButtonIds[18] = {};
  int m_nSavedWndLen = 3;
  BOOL m_bSavedRealTime = FALSE;
  CString m_strProfile;
  CString m_strSection;
  UINT m_nNeonateFirst = 0;
  UINT m_nStandardFirst = 0;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
