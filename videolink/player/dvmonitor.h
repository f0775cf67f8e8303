// CDvMonitor: the live video monitor, a top-most frame in which the staff watch the camera while an MPEG-4
// recording runs. It hosts the preview of the capture recorder's graph (it builds and runs no graph itself):
// the recorder runs its graph with the monitor's video pane as owner. Below the pane a rebar holds the
// playback bar (hidden: a live picture cannot be paused), the patient-name bar, the zoom bar and the time bar
// (hidden). Three tools modes, three window sizes, the letterbox and the right-click zoom, "KEIN VIDEO" while
// the preview is hidden, and an intensive-care ("ICU") presentation without menu and frame buttons. The
// window is dragged by its body. Its layout is kept in DVMON.INI in the user's folder.
//
// Closing the window only hides it and posts the registered message "DVMONITOR_CLOSING" to the user's
// applications; the recorder that made the monitor destroys it. Everything runs on the recorder program's
// window thread.
#pragma once

#include <optional>

#include "platform/base/cstring.h"
#include "platform/ui/windowplace.h"
#include "videolink/player/dvplayerframe.h"

class CDShowRecorder;

class CDvMonitor : public CDvPlayerFrame {
  DECLARE_DYNAMIC(CDvMonitor)
 public:
  // Enters COM for the thread, takes the recorder's preview window and basic video (borrowed; the preview
  // must be built already) and makes the window, visible, with the title as caption and the parent as owner.
  CDvMonitor(CDShowRecorder* recorder, CWnd* parent, const char* title, const char* patientName);
  // Leaves COM and destroys the window if it is still there.
  ~CDvMonitor() override;

  // Shows or hides the window and marks it displayed or not.
  void ShowVideoMon(BOOL show);
  BOOL IsWindowDisplayed() const { return m_bDisplayed; }
  // An empty name hides the name bar; another is set there and shown in "all tools" (kept otherwise).
  void SetPatientName(CString name);
  void SetTitle(CString text) { SetWindowText(text); }
  // On: no minimize, maximize and system menu buttons, no sizing border, no menu, no tools at native size.
  // Off: the frame and the menu again, and the stored tools mode.
  void SetICUMode(BOOL on);
  // The window the capture recorder shows its preview in.
  CWnd* GetVideoPane() { return &m_wndVideoPane; }

  // The identifier of the registered message the monitor posts when the user closes it.
  static UINT ClosingMessage();

 protected:
  // The frame of the players, top-most.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL CanZoom() const override { return !m_bICUMode; }
  void ToolsCommand(int toolsMode) override { SetToolsMode(toolsMode); }
  void SizeCommand(int sizeMode) override { AdjustWinSize(sizeMode); }
  // The monitor plays nothing.
  afx_msg void OnPlay() override {}
  // The object stays after its window is destroyed: the recorder deletes it.
  void PostNcDestroy() override {}

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnEnterSizeMove();
  afx_msg void OnExitSizeMove();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnClose();
  afx_msg void OnMonitorProperties();
  afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI);

  DECLARE_MESSAGE_MAP()

 private:
  friend struct DvMonitorProbe;

  // Shows the bars of a tools mode and sizes the frame to the size mode.
  void SetToolsMode(int toolsMode);
  // The frame sized so that the pane shows the video halved, at its size or doubled (free keeps the pane),
  // with the rebar unless no tools; the size mode becomes the one asked for.
  void AdjustWinSize(int sizeMode);
  // Reads the modes, the ICU flag and the placement of DVMON.INI; FALSE: the bands start from their defaults.
  BOOL LoadState();
  void SaveState();

  // The time bar: kept hidden, apart from the players' time bar that their tools modes show.
  CVideolinkDialogBar m_wndClockBar;
  double m_dFrameRate = 0.0;
  CString m_strSettingsPath;
  std::optional<WINDOWPLACEMENT> m_placement;
  BOOL m_bICUMode = FALSE;
  BOOL m_bDisplayed = FALSE;
  BOOL m_bComInitialized = FALSE;
};
