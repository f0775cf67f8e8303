// The display-montage bar: a dialog bar that shows which electrodes the displayed montage uses, as yellow
// boxes on the best-fitting of the four standard head maps (10-20 A and B, 10-10 A and B) over a picture of
// the head, with a white arrow for each derivation when its settings ask for arrows. It docks at the right
// edge of the frame as a square (its left edge can be dragged while docked), or floats; it hides the
// events bar docked below it while the frame is too short for both.
//
// The bar is made by its settings object (CDisplayMtgDlgInfo::CreateDisplayMtgDialog) and deletes itself
// when its window is destroyed. Main thread only.
#pragma once

#include <vector>

#include "archivist/montage/elecmapwnd.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/toolbar.h"

class CDisplayMtgDlgInfo;
class CElectrodeMapDef;
class CPhysicalMontage;
class CRecordingMontage;
class CReformatedMontage;

// Create takes the bar's own arguments and hides the dialog bar's on purpose, as the framework's bars do;
// clang's warning about that is silenced for this class only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CDisplayMtgDlg : public CDialogBar {
  DECLARE_DYNAMIC(CDisplayMtgDlg)
 public:
  // Template, bar id, picture and close button.
  static constexpr UINT kTemplateId = 16646;
  static constexpr UINT kPictureId = 16647;
  static constexpr UINT kCloseButtonId = 5361;
  static constexpr UINT kCloseIconId = 16584;
  // Electrode names and channel formulas are read into buffers of this size (the terminating zero
  // included); longer ones are cut.
  static constexpr int kNameSize = 64;

  explicit CDisplayMtgDlg(CDisplayMtgDlgInfo* settings);
  ~CDisplayMtgDlg() override;
  CDisplayMtgDlg(const CDisplayMtgDlg&) = delete;
  CDisplayMtgDlg& operator=(const CDisplayMtgDlg&) = delete;

  // The bar from template 16646 with that id, without a sizing frame, and its picture; 0 when the window
  // cannot be made.
  int Create(CWnd* parent, UINT barStyle);
  // Shows the recording montage 0 of the physical montage when the name is its name (exactly), else the
  // reformatted montage of that name; a montage the recording montage lacks is a failed precondition and
  // leaves the bar with the picture alone. The caller repaints.
  void SetMontage(const CPhysicalMontage* montage, const char* montageName);
  // The bar has hidden the events bar; the host does not show that bar again while this is set.
  int IsEventsDlgHidden() const { return m_bEventsDlgHidden; }

  // Docked: width and height of the square. Floating: the bar's size (the picture's after Create).
  int m_nDockedSize = 250;
  int m_nFloatingWidth = 250;
  int m_nFloatingHeight = 250;

  // Docked requests: the square, 32767 along the stretched direction; the most recent floating size; a
  // floating resize keeps the picture's proportions within half the screen, at least 250. Shows or hides
  // the events bar as the room asks.
  CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
  void PostNcDestroy() override;

 protected:
  // Chooses the map with the most electrodes of the montage (ties to the lower map number); 0 when no map
  // has any.
  int SetMapType();
  // The picture, and on it the boxes and arrows of the chosen map; 0 when no map is chosen.
  int DrawElectrodes(CDC* pDC);
  void DrawArrow(CDC* pDC, int from, int to);
  // Splits a channel formula at its first "-" into the two names, trimmed; without a "-", or with "-" as
  // its first character, the whole formula is the first name. Both buffers hold kNameSize characters.
  static void ParseLablel(const char* formula, char* first, char* second);
  // The name is one of the electrodes of the montage shown (without regard to case).
  int IsElectrodeInMtg(const char* name) const;
  // The index in the chosen map of the electrode of that name (without regard to case); -1 when none.
  int GetElectrodeInMapIndex(const char* name) const;
  // Places the close button (docked) and repaints.
  void CustomRecalcLayout();

  afx_msg void OnPaint();
  afx_msg LRESULT OnWindowPosChanged(WPARAM wParam, LPARAM lParam);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg LRESULT OnInitDialog(WPARAM wParam, LPARAM lParam);
  afx_msg void OnCloseBar();
  DECLARE_MESSAGE_MAP()

 protected:
  // The box of an electrode of the chosen map as drawn: its map rectangle moved by the origin (2, 14)
  // docked or (0, 0) floating and scaled, keeping the map's box height.
  CRect ElectrodeBox(int index) const;
  // The two names of each channel of the montage shown, in order.
  std::vector<std::pair<CString, CString>> Derivations() const;
  // Shows an events bar this bar hid, and forgets that it did.
  void ShowHiddenEventsDlg();

  const CPhysicalMontage* m_pPhysicalMontage = nullptr;
  const CRecordingMontage* m_pRecordingMontage = nullptr;
  const CReformatedMontage* m_pReformatedMontage = nullptr;
  const CElectrodeMapDef* m_pMapDef = nullptr;
  CElectrodeMapWnd m_mapHolder;  // never a window: it switches between the numbered map definitions
  CDisplayMtgDlgInfo* m_pInfo;
  int m_bRecordingMontage = 0;
  int m_nPictureWidth = 0;
  int m_nPictureHeight = 0;
  float m_fHorzScale = 1.0f;
  float m_fVertScale = 1.0f;
  // The picture: a 256-colour section, and its header with the colour table for stretching.
  CBitmap m_picture;
  void* m_pPictureBits = nullptr;
  std::vector<BYTE> m_pictureHeader;
  int m_bEventsDlgHidden = 0;
  CRect m_rectCloseButton{0, 0, 0, 0};  // as the template made it
  int m_nSizingAnchor = -1;             // the x where a drag of the left edge began

 private:
  // Loads the picture from the resources.
  bool LoadPicture();
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
