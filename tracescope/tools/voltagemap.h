// CVoltageMap: the two views of the voltage map, which share one place in the map frame (mapframe.h): the
// flat map (the topographic map window it derives from, kvtmap.h) and the head in three dimensions
// (C3DVoltMap, 3dvoltmap.h), whose scalp it colours from the mapped head electrodes. One of the two is
// visible at a time.
//
// The head is read from the user folder: "scalp.s3d" and "face.s3d" (headmodelfiles.h) and the frame's
// head electrodes ("10_10.s3d"). Each scalp vertex keeps, per head electrode, the inverse of its squared
// distance to the electrode when the electrode is mapped (0 otherwise), fixed when the scalp is read; its
// value is the weighted mean of the mapped electrodes' values. A vertex that lies on a mapped electrode
// takes that electrode's value.
//
// On the flat map a left press shows the value under the first cursor ("Value = ...") and a drag the
// difference under the second ("Relative Value = ..."); a right press goes on to the frame. A left click on
// the head picks the point under it (OnHeadClick). Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "workbench/reviewbars/3dvoltmap.h"
#include "workbench/reviewbars/kvtmap.h"

class CDspFile;
class CMapFrame;
class CPhysicalMontage;
struct _CHANNELGROUP;

class CVoltageMap : public CKvtMap {
 public:
  CVoltageMap();
  ~CVoltageMap() override;

  // Both views for the group, in the frame below its bar (physical montage not used). FALSE when the flat
  // map exists already, the group has no channel, the place cannot be computed, a view cannot be made, the
  // head's device cannot be set up, or the first render of a shown head fails.
  BOOL CreateViews(CMapFrame* frame, const CPhysicalMontage* montage, _CHANNELGROUP* group, float lowest,
                   float highest, double extent, UINT resolution, CColorScale* scale, WORD barHeight,
                   BOOL show2D);
  // New values (the group's channel order) for both views; FALSE without the flat map or after a failed
  // render of the head.
  BOOL SetValues(int count, float* values, int point, CDspFile* file);
  // Values and colours of the head electrodes and the scalp at the display point.
  BOOL ColourHead(CDspFile* file, int point, int numHeadElectrodes, tagKVTELECT* headElectrodes);
  // Places both views below the frame's bar.
  BOOL LayOut();
  // Destroys both views' windows (the frame shows another group with new ones).
  void DestroyViews();
  void SetShow2D(BOOL show2D);
  BOOL IsShow2D() const { return m_bShow2D; }
  void SetShowElectrodes(BOOL show);
  // The electrodes flag of the views and the flat map's own.
  BOOL IsShowElectrodes() const { return m_bShowElectrodes; }
  int IsShowElec() const { return CKvtMap::m_bShowElectrodes; }
  void ResetHeadPosition();
  // A left click at a client point of the head view.
  void OnHeadClick(int x, int y);
  void RemoveFocus();
  BOOL LoadScalpModel(int numHeadElectrodes, tagKVTELECT* headElectrodes);
  BOOL LoadFaceModel();

  C3DVoltMap* Get3DView() const { return m_p3D; }
  const CRect& GetMapRect() const { return m_rcMap; }
  int GetNumScalpVertices() const { return m_nScalpVertices; }
  const tagKVTSCALPV* GetScalpVertices() const { return m_pScalpVertices.data(); }
  int GetNumFaceVertices() const { return m_nFaceVertices; }
  const tagKVTSCALPV* GetFaceVertices() const { return m_pFaceVertices.data(); }
  float GetFocusValue() const { return m_fFocusValue; }
  const float* GetFocus() const { return m_vFocus; }
  // The flat map's comment line and whether its cursors are shown.
  LPCSTR GetCommentText() const { return m_strComment; }
  BOOL IsCursor1Shown() const { return m_bShowCursor1; }
  BOOL IsCursor2Shown() const { return m_bShowCursor2; }
  // The pick of OnHeadClick for a line of sight in model units.
  void PickHeadPoint(const tagLINE3DF& line);

 protected:

  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

  BOOL m_bShow2D = TRUE;
  float m_fValue1 = 0;
  CRect m_rcMap;
  WORD m_nBarHeight = 0;
  CMapFrame* m_pFrame = nullptr;
  C3DVoltMap* m_p3D = nullptr;
  int m_nScalpVertices = 0;
  std::vector<unsigned short> m_pScalpTriangles;
  int m_nScalpTriangles = 0;
  std::vector<tagKVTSCALPV> m_pFaceVertices;
  int m_nFaceVertices = 0;
  std::vector<unsigned short> m_pFaceTriangles;
  int m_nFaceTriangles = 0;
  std::vector<tagKVTSCALPV> m_pScalpVertices;
  BOOL m_bShowElectrodes = TRUE;
  float m_fFocusValue = 0;
  float m_vFocus[3] = {};
};
