// CEEGZoomBar: the zoom frame's small dialog bar with a zoom-in and a zoom-out button above the zoom
// window. The buttons send the frame its zoom commands; their states follow the frame's zoom factor at
// every update of the bar. Main thread only.
#pragma once

#include "platform/ui/toolbar.h"

// Create takes the bar's own arguments and hides the dialog bar's on purpose, as the framework's bars do;
// clang's warning about that is silenced for this class only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CEEGZoomBar : public CDialogBar {
  DECLARE_DYNAMIC(CEEGZoomBar)
 public:
  // The bar's template (and its id), its buttons and the commands they send the frame.
  static constexpr UINT kTemplateId = 213;
  static constexpr UINT kZoomInButton = 2325;
  static constexpr UINT kZoomOutButton = 2326;
  static constexpr UINT kFrameZoomIn = 29110;
  static constexpr UINT kFrameZoomOut = 29111;
  // The buttons' icons in EEG zoom and in channel zoom.
  static constexpr UINT kEEGZoomInIcon = 29113;
  static constexpr UINT kEEGZoomOutIcon = 29114;
  static constexpr UINT kChannelZoomInIcon = 16624;
  static constexpr UINT kChannelZoomOutIcon = 16625;

  CEEGZoomBar() = default;

  // Makes the bar in the frame (a CEEGZoomFrame) from template 213 and puts the mode's icons on the
  // buttons; 0 when the bar cannot be made.
  int Create(CWnd* pFrame, int bChannelZoom, UINT nBarStyle);

  // Controls without an update handler keep their state; the zoom buttons follow the frame's factor.
  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;

 protected:
  virtual BOOL OnInitDialog();
  afx_msg LRESULT OnInitDialogMessage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnZoomIn();
  afx_msg void OnZoomOut();
  DECLARE_MESSAGE_MAP()

 private:
  CWnd* m_pFrame = nullptr;
  int m_bChannelZoom = 0;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
