// CVoltageMapBar: the dialog bar (template 5435) across the top of the voltage map's frame: the channel
// group shown, "Autoscale", "2D" and "3D", previous and next sample, reset head position and "Show
// Electrodes". Its controls send the frame (mapframe.h) the frame's commands. The bar is set up anew each
// time the frame's window is made, so the group, "Autoscale" and "Show Electrodes" start as the frame
// starts (first group, unchecked, checked). Main thread only.
#pragma once

#include "platform/ui/imagelist.h"
#include "platform/ui/toolbar.h"

class CMapFrame;

// Create takes the bar's own arguments and hides the dialog bar's on purpose, as the framework's bars do;
// clang's warning about that is silenced for this class only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CVoltageMapBar : public CDialogBar {
  DECLARE_DYNAMIC(CVoltageMapBar)
 public:
  static constexpr UINT kTemplateId = 5435;
  static constexpr int kWidth = 280;
  static constexpr int kHeight = 45;
  // Controls of the template.
  enum : int {
    kGroupCombo = 2317,
    kAutoscaleCheck = 2316,
    k2DRadio = 2320,
    k3DRadio = 2321,
    kPrevButton = 2311,
    kNextButton = 2312,
    kResetHeadButton = 2314,
    kElectrodesCheck = 2319,
  };
  // The icons of the step and reset buttons.
  static constexpr UINT kPrevIcon = 5437;
  static constexpr UINT kNextIcon = 5438;
  static constexpr UINT kResetHeadIcon = 212;

  // self: the frame's slot of its bar, which the bar clears when it goes (asserted not null).
  explicit CVoltageMapBar(CVoltageMapBar** self);
  ~CVoltageMapBar() override;

  // Makes the bar in the frame from template nIDTemplate (by its name) and sets it up; FALSE when the
  // template cannot be made.
  BOOL Create(CMapFrame* frame, UINT nIDTemplate, UINT nStyle, UINT nID);
  BOOL Create(CMapFrame* frame, LPCSTR lpszTemplateName, UINT nStyle, UINT nID);

  void SetAutoscaleCheck(BOOL checked);
  BOOL IsShow2D() const { return m_bShow2D; }
  CWnd* GetCombo() const { return m_pCombo; }

 protected:
  // Fills the combo with the frame's groups and sets the buttons for the frame's map.
  void OnInitDialogBar();
  afx_msg LRESULT OnInitDialogMessage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPrev();
  afx_msg void OnNext();
  afx_msg void OnResetHead();
  afx_msg void OnAutoscale();
  afx_msg void OnShowElectrodes();
  afx_msg void On2D3D();
  afx_msg void OnGroupChange();
  DECLARE_MESSAGE_MAP()

  void SendToFrame(UINT command);

  CVoltageMapBar** m_ppSelf;
  CWnd* m_pCombo = nullptr;
  CImageList m_imageList;
  CMapFrame* m_pFrame = nullptr;
  BOOL m_bShow2D = TRUE;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
