// CHypBarWnd: the hypnogram window of the review program's hypnogram tool bar. A sleep hypnogram window
// whose x values are the epoch indexes of one hypnogram store (CHypInfo), the active store, and whose stage
// codes are that store's main-scoring stages. It adds to its base a view of 1 to 24 hours of epochs that
// pages with the cursor, clock-time (real-time mode) or elapsed-time labels on the x axis, a cursor that
// settles on staged epochs, a one-line read-out of the cursor epoch in the title band (time, epoch, stage,
// body position, SpO2, PAP, hypnogram number), the repaint of single epochs when the store changes, and the
// end of the store's wait-for-paint hand-shake after each paint.
//
// The window never owns a store: the owner makes it let go (ActivateHypInfo(nullptr)) before deleting the
// active one. Most operations do nothing, or answer the stated empty result, while no store is active.
// Failed preconditions are reported with the source name "hypbrwnd" and the operation changes nothing.
// User-interface thread only.
#pragma once

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "workbench/hypno/sleephypwnd.h"

class CHypInfo;

class CHypBarWnd : public CSleepHypWnd {
 public:
  // owner: the tool bar that holds the window. The cursor stands visible at x 0, the data range and the
  // view are 0 to 1.
  explicit CHypBarWnd(CWnd* owner);
  ~CHypBarWnd() override;

  // The base's window, then: style 0x1F, auto mode and scrolling off, the cursor tool, no REM periods,
  // toolbar mode, ticks by GetNextXTick, colour mode 1, no store, a cyan cursor.
  BOOL Create(LPCSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
  using CSleepHypWnd::Create;

  // The store shown (null: none). The data range becomes 0 to its last staged epoch and the store is told
  // of this window; the view and the cursor stay (the tool bar pages).
  void ActivateHypInfo(CHypInfo* info);
  CHypInfo* GetActiveInfo() const { return m_pActiveInfo; }
  // Repaints the epoch's x data item; the store calls it for each change.
  void RefreshEpoch(UINT epoch);

  // Clock times (TRUE) or elapsed times on the axis and in the title block; only with a store.
  void SetRealTimeOn(BOOL on);
  BOOL GetRealTimeOn() const { return m_bRealTimeOn; }
  // The window length by index: 1, 2, 4, 8, 12, 16 or 24 hours (0 to 6). Applying one pages around the
  // cursor epoch. The steps wrap around.
  void SetWndLenIx(int index);
  int GetWndLenIx() const { return m_nWndLenIx; }
  static constexpr int kNumWndLens = 7;
  void MoveNextWndLen();
  void MovePrevWndLen();
  // The window length whose hours the span of from to to makes (else 1 hour), paged around the cursor.
  void SetDisplayRange(double from, double to);
  void GetDisplayRange(double& from, double& to) const;
  // The bar's colour mode, handed to the painting; these hide the base's. ColorHypBarWnd draws the
  // hypnogram at once, repaints the window and has the parent frame lay out again.
  void SetColorMode(int mode) { m_nBarColorMode = mode; }
  int GetColorMode() const { return m_nBarColorMode; }
  void ColorHypBarWnd();
  void SetSecondHypo(int second) { m_nSecondHypo = second; }
  int GetSecondHypo() const { return m_nSecondHypo; }

  // The cursor on an epoch (settled on the nearest staged epoch in view, the later on a tie; the number of
  // epochs means the last), with the view paged so that it holds the cursor. Only with a store.
  void SetCursorPos(UINT epoch);
  // The epoch of the time; 1000-01-01 00:00:00.000 hides the cursor.
  void SetCursorPos(CSDateTime time);
  // The first epoch of the real epoch index (the number of epochs when none has it).
  void SetCursorRPos(UINT realIndex);
  UINT GetCursorEpoch() const;
  // The cursor epoch's real epoch index (0xFFFFFFFF when unstaged); without a store the cursor epoch.
  UINT GetCursorRPos() const;
  // The cursor epoch's real time; without a store 2000-01-01 01:01:00.000.
  CSDateTime GetCursorRTime() const;
  // Puts the cursor x to 0 whatever the argument; nothing is drawn or paged.
  void SetCursorEpoch(int epoch);

  // The store's values of the epoch at x (x truncated): stage -1, pairs 0 and 0, body position 0 and real
  // index -1 without a store (and outside the store).
  int EvalHyp(double x) override;
  void EvalSao2(double x, float& min, float& max);
  void EvalPap(double x, float& a, float& b);
  int EvalBodyPos(double x);
  int EvalRealIndex(double x);

  // Texts in the window's text buffer, valid until the next of these calls; without a store FormatStage and
  // FormatBP give a null pointer, FormatXValue an empty text.
  const char* FormatStage(int code, int stageType);
  const char* FormatBP(int code);
  // The epoch's time of day (real-time mode) or elapsed time, a quarter epoch later, as "h:mm".
  const char* FormatXValue(double x) override;

  // Ticks at whole quarter hours to three hours by the window length (real-time mode: epochs starting
  // within a quarter epoch of one; a single tick at the left edge when none does), or every tick step from
  // the view's first epoch (elapsed mode).
  BOOL GetNextXTick(double from, double to, double& x) override;
  // The one-line read-out of the cursor epoch; the argument is not used.
  void DisplayWindowTitle(BOOL fromPaint) override;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);

  // The tool bar that holds the window; a CHypBar is told of the end of each drag (CursorMoved).
  CWnd* m_pOwnerBar;
  DECLARE_MESSAGE_MAP()

 private:
  // The nearest staged epoch to x in the current view, the later on a tie; -1 when the view has none.
  double PlaceCursor(double x);
  // The window length in epochs (at least 1).
  UINT WindowEpochs() const;
  // The x of a dragging mouse: at most the data maximum, within the view.
  double DragX(CPoint point);
  // The cursor epoch's texts of the title block.
  CString Sao2Text();
  CString PapText();

  CHypInfo* m_pActiveInfo = nullptr;
  int m_nWndLenIx = 3;
  BOOL m_bRealTimeOn = TRUE;
  CString m_strBuffer;
  int m_nBarColorMode = 1;
  BOOL m_bDrag = FALSE;
  double m_dTickStep = 1;
  int m_nSecondHypo = 0;
};
