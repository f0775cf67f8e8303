// CMapFrame: the voltage map of one display point of a trace view, in a small framed child window of the
// view. The model side lives here: which shown channels can be mapped (types EEG 1, SEEG 2 and ECoG 30
// whose electrodes share one reference) and where their electrodes lie, sorted into groups: the head group
// "<Circle>" (group 0, positions from the head electrode list "10_10.s3d" of the user folder) and one group
// per grid electrode group of the physical montage (positions projected from the grid coordinates); and the
// display value each channel contributes. The views are CVoltageMap (voltagemap.h).
//
// The voltage-map cursor tool embeds the frame and decides its lifetime: destroying the window does not
// delete the object. Messages are shown in the framework's message box; failed preconditions are reported
// under "MapFrame". Main thread only.
#pragma once

#include <vector>

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/frame.h"
#include "tracescope/tools/voltagemap.h"
#include "wavestore/model/physmtg.h"

class CDspFile;
class CTraceTool;
class CTraceView;
class CVoltageMapBar;

// One mapped channel of a group.
struct _CHANNELINFO {
  CString name;        // the head electrode's name; empty for a grid electrode
  float value = 0;     // display value at the map's point
  CPolar3D* position;  // owned
  int row = -1;        // shown row the value is read from
  _CHANNELINFO() : position(new CPolar3D(-1.0, 0, 0)) {}
  ~_CHANNELINFO() { delete position; }
  _CHANNELINFO(const _CHANNELINFO&) = delete;
  _CHANNELINFO& operator=(const _CHANNELINFO&) = delete;
};

// One map: the head (type 1) or an electrode grid (type 2).
struct _CHANNELGROUP {
  CString name;
  double largestRadius = 0;
  int type = 1;
  CTypedPtrArray<CPtrArray, _CHANNELINFO*> channels;  // owned, in the order found
  _CHANNELGROUP() = default;
  ~_CHANNELGROUP();
  _CHANNELGROUP(const _CHANNELGROUP&) = delete;
  _CHANNELGROUP& operator=(const _CHANNELGROUP&) = delete;
};

class CMapFrame : public CFrameWnd {
 public:
  // The profile section of the window's place and the map's range, and that of the colour scale.
  static constexpr const char* kInfoSection = "Voltage Map Info";
  static constexpr const char* kColorScaleSection = "Color Scale of Voltage Map";
  static constexpr const char* kHeadElectrodesFile = "10_10.s3d";
  static constexpr DWORD kFrameStyle = 0x54CF0000;
  static constexpr UINT kDefaultResolution = 1600;
  // The limits of the flat map's resolution the properties offer.
  static constexpr UINT kMinResolution = 1600;
  static constexpr UINT kMaxResolution = 25600;
  // The smallest normal size of the window.
  static constexpr int kMinSize = 300;
  // Commands of the window: its system menu's items and the bar's.
  static constexpr UINT kPrevSampleCmd = 32951;
  static constexpr UINT kNextSampleCmd = 32952;
  static constexpr UINT kPropertiesCmd = 32948;
  static constexpr UINT kResetHeadCmd = 5436;
  static constexpr UINT kAutoscaleCmd = 33159;
  static constexpr UINT kToggle2DCmd = 33176;
  static constexpr UINT kShowElectrodesCmd = 33177;
  // Show group (command - 33178), counted in the bar's list.
  static constexpr UINT kFirstGroupCmd = 33178;
  static constexpr UINT kLastGroupCmd = 33193;

  CMapFrame();
  ~CMapFrame() override;

  // Creates the window and its views at the display point. FALSE (after a message where there is one) when
  // the map exists already, the map type is undefined and the user declines, nothing can be mapped, or the
  // window or a view cannot be made.
  BOOL CreateMap(CTraceTool* tool, CDspFile* file, CTraceView* view, int point);
  // Recomputes the values at the display point and redraws.
  BOOL UpdateMap(int point);
  // Names, head-electrode rows and groups from the shown rows of the display file; extent becomes 1.0 (or
  // stays when the references differ).
  void RebuildChannelGroups(CDspFile* file, int point, double& extent);
  BOOL IsCreated() const;
  BOOL IsScalpMap() const { return m_bScalpMap; }
  int GetCurrentPoint() const { return m_nPoint; }
  tagKVTELECT* GetHeadElectrodes() { return m_pHeadElectrodes.empty() ? nullptr : m_pHeadElectrodes.data(); }
  int GetNumHeadElectrodes() const { return m_nHeadElectrodes; }
  void RefreshChannelValues(CDspFile* file, int point);
  // The map property dialog for the flat map's settings; on OK they are applied and stored. Nothing while
  // the map is not created.
  void EditProperties();
  CVoltageMapBar* GetBar() const { return m_pBar; }

  // The groups, for the map's bar and the tests.
  int GetNumGroups() const { return static_cast<int>(m_aGroups.GetSize()); }
  _CHANNELGROUP* GetGroup(int index) const { return m_aGroups[index]; }
  int GetCurrentGroup() const { return m_nGroup; }
  const CStringArray& GetRowNames() const { return m_astrNames; }
  CVoltageMap& GetMap() { return m_map; }
  BOOL IsAutoscale() const { return m_bAutoscale; }
  void SetAutoscale(BOOL on) { m_bAutoscale = on; }
  BOOL IsShowElectrodes() const { return m_bShowElectrodes; }
  BOOL IsShow2D() const { return m_bShow2D; }

 protected:
  // Reads the head electrode list; FALSE (the previous list kept) when the file is missing or damaged.
  BOOL LoadHeadElectrodes();
  // The label of the first mapped channel whose active electrode is name, cut before its first '-'.
  BOOL FindElectrodeByLabel(CDspFile* file, const CString& name, CString& label);
  void GetGridCoordinates(_CHANNELGROUP* group);
  void ProjectGridOnSphere(_CHANNELGROUP* group);
  void DeleteGroups();

  void PostNcDestroy() override {}
  // The bar's height less its border as the views take it (0 without a bar).
  WORD BarHeight() const;
  // Steps the trace view's map cursor one display point and gives the view the focus.
  void StepSample(BOOL forward);

  afx_msg int OnCreate(LPCREATESTRUCT lpcs);
  afx_msg void OnDestroy();
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnPrevSample();
  afx_msg void OnNextSample();
  afx_msg void OnResetHead();
  afx_msg void OnAutoscale();
  afx_msg void OnToggle2D();
  afx_msg void OnShowElectrodes();
  afx_msg void OnShowGroup(UINT nID);
  DECLARE_MESSAGE_MAP()

  CStringArray m_astrNames;
  CTypedPtrArray<CPtrArray, _CHANNELGROUP*> m_aGroups;
  CVoltageMapBar* m_pBar = nullptr;
  CVoltageMap m_map;
  CTraceTool* m_pTool = nullptr;
  CDspFile* m_pDspFile = nullptr;
  CTraceView* m_pView = nullptr;
  CUIntArray m_aGridX;
  CUIntArray m_aGridY;
  CArray<int, int> m_aGridValid;
  BOOL m_bShow2D = TRUE;
  BOOL m_bScalpMap = FALSE;
  BOOL m_bAutoscale = FALSE;
  BOOL m_bShowElectrodes = TRUE;
  int m_nGroup = 0;
  int m_nPoint = -1;
  int m_nHeadElectrodes = 0;
  std::vector<tagKVTELECT> m_pHeadElectrodes;
  // Set while the size handler puts the normal size back, whose own size message is not handled again.
  int m_nSizing = 0;
};
