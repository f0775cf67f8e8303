// The settings of the display-montage bar: arrows on or off and the place where the host floats the bar. The
// object creates the bar and outlives it; the review program derives its own class (one object per
// document) and answers the two callbacks: give the bar a montage, and give it the events bar.
//
// Main thread only.
#pragma once

#include "platform/base/types.h"

class CControlBar;
class CDisplayMtgDlg;
class CPhysicalMontage;
class CWnd;

class CDisplayMtgDlgInfo {
 public:
  CDisplayMtgDlgInfo() = default;
  // Copies all four fields, the bar included.
  CDisplayMtgDlgInfo(const CDisplayMtgDlgInfo& other) = default;
  CDisplayMtgDlgInfo& operator=(const CDisplayMtgDlgInfo& other) = default;
  // The bar is not destroyed with its settings: whoever deletes them destroys the bar's window first, as
  // the bar reads the arrows flag and the events bar from them.
  virtual ~CDisplayMtgDlgInfo();

  // Creates the bar (hidden, docking at the right edge only) as a child of the parent frame; 1 on success,
  // 0 when the bar cannot be made (no bar is left then). A missing parent or a second bar is a failed
  // precondition.
  virtual int CreateDisplayMtgDialog(CWnd* parent);
  // The host sets the montage into the bar (CDisplayMtgDlg::SetMontage) and repaints it.
  virtual void ShowMontage(const CPhysicalMontage* montage, const char* montageName) = 0;
  // The host's events bar, or null when it has none.
  virtual CControlBar* GetEventsDialog() = 0;

  // The bar, or null before it is made and after its window is destroyed.
  CDisplayMtgDlg* GetDisplayMtgDlg() const { return m_pDisplayMtgDlg; }
  void SetShowArrow(int showArrow) { m_bShowArrow = showArrow; }
  int GetShowArrow() const { return m_bShowArrow; }
  // The screen position at which the host floats the bar.
  void SetFloatingX(int x) { m_nFloatingX = x; }
  int GetFloatingX() const { return m_nFloatingX; }
  void SetFloatingY(int y) { m_nFloatingY = y; }
  int GetFloatingY() const { return m_nFloatingY; }

 private:
  friend class CDisplayMtgDlg;  // forgets itself here when its window is destroyed

  CDisplayMtgDlg* m_pDisplayMtgDlg = nullptr;  // not owned
  int m_bShowArrow = 1;
  int m_nFloatingX = 200;
  int m_nFloatingY = 200;
};
