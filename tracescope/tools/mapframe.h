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

  // The groups, for the map's bar and the tests.
  int GetNumGroups() const { return static_cast<int>(m_aGroups.GetSize()); }
  _CHANNELGROUP* GetGroup(int index) const { return m_aGroups[index]; }
  int GetCurrentGroup() const { return m_nGroup; }
  const CStringArray& GetRowNames() const { return m_astrNames; }
  CVoltageMap& GetMap() { return m_map; }
  BOOL IsAutoscale() const { return m_bAutoscale; }
  void SetAutoscale(BOOL on) { m_bAutoscale = on; }
  BOOL IsShowElectrodes() const { return m_bShowElectrodes; }

 protected:
  // Reads the head electrode list; FALSE (the previous list kept) when the file is missing or damaged.
  BOOL LoadHeadElectrodes();
  // The label of the first mapped channel whose active electrode is name, cut before its first '-'.
  BOOL FindElectrodeByLabel(CDspFile* file, const CString& name, CString& label);
  void GetGridCoordinates(_CHANNELGROUP* group);
  void ProjectGridOnSphere(_CHANNELGROUP* group);
  void DeleteGroups();

  void PostNcDestroy() override {}
  afx_msg void OnDestroy();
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
};
