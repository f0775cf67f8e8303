/*
 * Maps the values of one display point onto a head or an electrode grid in a separate frame.
 * CreateMap loads the head electrodes, sorts the shown rows into channel groups, restores place,
 * scale limits and resolution from the profile and then makes the frame and its views. UpdateMap
 * later reads fresh values for another point into the same groups and passes on those of the group
 * shown. Group 0 is the head and the grids follow from 1; several methods count on that order.
 * Sample steps go to the trace view and closing goes to the tool.
 */
#include "tracescope/tools/mapframe.h"

#include <algorithm>
#include <cmath>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowplace.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/tools/headmodelfiles.h"
#include "tracescope/tools/mappropertydlg.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/tools/voltagemapbar.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/elecgroup.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/recmtg.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kNotDefinedText = 5010;
constexpr UINT kAlreadyCreatedText = 5011;
constexpr UINT kNotCreatedText = 5012;
constexpr UINT kCircleText = 5433;
constexpr UINT kNothingToMapText = 61330;
constexpr COLORREF kElectrodeColor = 0x64642C;
constexpr UINT kPrevSampleText = 5008;
constexpr UINT kNextSampleText = 5023;
constexpr UINT kMapFramePropertiesText = 5019;
// The head view passes its presses on with its instance number times this added to the flags.
constexpr UINT kInstanceFactor = 1000000;

CString MapProfilePath() { return CString(KvtGetUserPath()) + KvtGetAppIniFileName(); }

WINDOWPLACEMENT FramePlacementOf(const CWnd& wnd) {
  WINDOWPLACEMENT placement{};
  // Windows requires the length to be filled in before the call.
  placement.length = sizeof(placement);
  wnd.GetWindowPlacement(&placement);
  return placement;
}

bool IsMappedType(UINT type) { return type == 1 || type == 2 || type == 30; }

// The active electrode and the reference of a display formula "active - reference": only a formula whose
// first '-' stands after its first character and is its only '-'.
bool SplitFormula(CString formula, CString& active, CString& reference) {
  // "Fp1 - A1" gives "Fp1" and "- A1": the reference keeps its dash, and the caller only compares
  // references with each other. "-A1" and "A-B-C" are refused.
  formula.Trim();
  const int dash = formula.Find('-');
  if (dash < 1 || formula.ReverseFind('-') != dash) return false;
  active = formula.Left(dash);
  active.TrimRight();
  reference = formula.Mid(dash);
  reference.TrimLeft();
  return true;
}

int FindHeadElectrode(const std::vector<tagKVTELECT>& list, const CString& name) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].name.CompareNoCase(name) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace

_CHANNELGROUP::~_CHANNELGROUP() {
  for (INT_PTR i = 0; i < channels.GetSize(); ++i) delete channels[i];
}

BEGIN_MESSAGE_MAP(CMapFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SYSCOMMAND()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_COMMAND(CMapFrame::kPrevSampleCmd, OnPrevSample)
  ON_COMMAND(CVoltageMapBar::kPrevButton, OnPrevSample)
  ON_COMMAND(CMapFrame::kNextSampleCmd, OnNextSample)
  ON_COMMAND(CVoltageMapBar::kNextButton, OnNextSample)
  ON_COMMAND(CMapFrame::kResetHeadCmd, OnResetHead)
  ON_COMMAND(CVoltageMapBar::kResetHeadButton, OnResetHead)
  ON_COMMAND(CMapFrame::kAutoscaleCmd, OnAutoscale)
  ON_COMMAND(CVoltageMapBar::kAutoscaleCheck, OnAutoscale)
  ON_COMMAND(CMapFrame::kToggle2DCmd, OnToggle2D)
  ON_COMMAND(CVoltageMapBar::k2DRadio, OnToggle2D)
  ON_COMMAND(CVoltageMapBar::k3DRadio, OnToggle2D)
  ON_COMMAND(CMapFrame::kShowElectrodesCmd, OnShowElectrodes)
  ON_COMMAND(CVoltageMapBar::kElectrodesCheck, OnShowElectrodes)
  ON_COMMAND_RANGE(CMapFrame::kFirstGroupCmd, CMapFrame::kLastGroupCmd, OnShowGroup)
END_MESSAGE_MAP()

CMapFrame::CMapFrame() = default;

CMapFrame::~CMapFrame() {
  // The window goes before the groups, because its views were given one of them.
  if (GetSafeHwnd()) DestroyWindow();
  DeleteGroups();
}

void CMapFrame::DeleteGroups() {
  for (INT_PTR g = 0; g < m_aGroups.GetSize(); ++g) delete m_aGroups[g];
  m_aGroups.RemoveAll();
}

// A frame whose views failed does not count as created; CreateMap can then run again and clears it
// away first.
BOOL CMapFrame::IsCreated() const { return GetSafeHwnd() != nullptr && m_map.GetSafeHwnd() != nullptr; }

void CMapFrame::OnDestroy() {
  if (m_pBar) {
    // The bar resets m_pBar when it is deleted, so the steps here work from a copy of the pointer.
    CVoltageMapBar* bar = m_pBar;
    bar->DestroyWindow();
    delete bar;  // clears m_pBar
    m_pBar = nullptr;
  }
  // The next window made by this object starts from these values again.
  m_bAutoscale = FALSE;
  m_bShowElectrodes = TRUE;
  CFrameWnd::OnDestroy();
}

// Builds the list aside and swaps it in at the end; after a failed load the list from before stays
// in use.
BOOL CMapFrame::LoadHeadElectrodes() {
  std::vector<headmodel::HeadElectrodeLine> lines;
  if (!headmodel::LoadHeadElectrodes(kHeadElectrodesFile, lines)) return FALSE;
  std::vector<tagKVTELECT> list(lines.size(), tagKVTELECT{});
  for (size_t i = 0; i < lines.size(); ++i) {
    const headmodel::HeadElectrodeLine& line = lines[i];
    tagKVTELECT& e = list[i];
    e.name = line.label;
    e.x = line.x;
    e.y = line.y;
    e.z = line.z;
    e.radius = line.radius;
    e.theta = line.theta;
    e.phi = line.phi;
    e.color = kElectrodeColor;
    e.channel = -1;
    e.value = 0;
  }
  m_pHeadElectrodes.swap(list);
  m_nHeadElectrodes = static_cast<int>(m_pHeadElectrodes.size());
  return TRUE;
}

// Finds the row whose formula starts with the electrode and gives back its label up to the dash:
// for "E12", a row with formula "E12 - REF" and label "Fp1-A1" yields "Fp1". RebuildChannelGroups
// tries this when the name itself is not on the head.
BOOL CMapFrame::FindElectrodeByLabel(CDspFile* file, const CString& name, CString& label) {
  if (name.IsEmpty()) return FALSE;
  const CLogicalMontage* montage = file->GetMontage();
  for (UINT r = 0; r < montage->GetNumChannels(); ++r) {
    const int channel = file->GetRowChannel(static_cast<int>(r));
    if (channel < 0 || !IsMappedType(montage->GetType(static_cast<UINT>(channel)))) continue;
    CString formula = montage->GetFormula(static_cast<UINT>(channel));
    formula.Trim();
    const int dash = formula.Find('-');
    if (dash < 1) return FALSE;
    CString active = formula.Left(dash);
    active.TrimRight();
    if (active != name) continue;
    CString text = montage->GetLabel(static_cast<UINT>(channel));
    text.Trim();
    const int labelDash = text.Find('-');
    if (labelDash >= 1) text = text.Left(labelDash);
    if (!text.IsEmpty()) {
      label = text;
      return TRUE;
    }
  }
  return FALSE;
}

// Works in three passes: collect one electrode name per row and check that the rows share a
// reference, look the names up in the physical montage to fill the head and grid groups, then
// bring the positions to a common size. With differing references an empty head group is left and
// extent keeps the caller's value.
void CMapFrame::RebuildChannelGroups(CDspFile* file, int point, double& extent) {
  for (tagKVTELECT& e : m_pHeadElectrodes) e.channel = -1;
  const int rows = file->GetNumShownRows();
  m_astrNames.RemoveAll();
  const CPhysicalMontage* physical = file->GetVSigFile()->GetPhysicalMontage();
  const CLogicalMontage* montage = file->GetMontage();
  auto qualifies = [&](int row, UINT& channel) {
    const int c = file->GetRowChannel(row);
    if (c < 0) return false;
    channel = static_cast<UINT>(c);
    return IsMappedType(montage->GetType(channel));
  };

  // Names and the common reference.
  bool referenceSeen = false;
  CString commonReference;
  bool sameReference = true;
  auto checkReference = [&](const CString& reference) {
    if (!referenceSeen) {
      referenceSeen = true;
      commonReference = reference;
    }
    return reference == commonReference;
  };
  // The montage's own kind decides, not the display file's flag of the same name, which any display filter
  // clears: a recording montage's channels name their electrodes, they have no formula to split.
  const auto* recording = dynamic_cast<const CRecordingMontage*>(montage);
  if (recording != nullptr) {
    for (int r = 0; r < rows && sameReference; ++r) {
      UINT c = 0;
      if (qualifies(r, c)) sameReference = checkReference(recording->GetElectrodeName2(c));
    }
    for (int r = 0; r < rows && sameReference; ++r) {
      UINT c = 0;
      // A row that does not qualify still adds an empty name, because the index into m_astrNames
      // serves as the row number later on.
      m_astrNames.Add(qualifies(r, c) ? CString(recording->GetElectrodeName1(c)) : CString());
    }
  } else {
    for (int r = 0; r < rows && sameReference; ++r) {
      UINT c = 0;
      CString active, reference;
      if (qualifies(r, c) && SplitFormula(montage->GetFormula(c), active, reference)) {
        sameReference = checkReference(reference);
        m_astrNames.Add(active);
      } else {
        m_astrNames.Add(CString());
      }
    }
  }

  // CreateMap comes here only when no map is up, so the groups are not replaced under a finished
  // map.
  DeleteGroups();
  // The head group is added even when it stays empty; this keeps the grids at index 1 and up.
  auto* head = new _CHANNELGROUP;
  head->name = KvtLoadString(kCircleText);
  head->type = 1;
  m_aGroups.Add(head);
  m_bScalpMap = FALSE;
  if (!sameReference) {
    // Values against different references are not put into one map. With a single group and no
    // scalp map, CreateMap then reports that there is nothing to map.
    m_astrNames.RemoveAll();
    return;
  }
  extent = 0;

  auto newChannel = [&](const CString& name, const CPolar3D& position, int row) {
    // The caller must add the new channel to a group or delete it.
    auto* channel = new _CHANNELINFO;
    channel->name = name;
    *channel->position = position;
    channel->row = row;
    int found = 0;
    channel->value = file->GetDisplayValue(point, row, &found);
    return channel;
  };
  for (int r = 0; r < static_cast<int>(m_astrNames.GetSize()); ++r) {
    const CString& name = m_astrNames[r];
    if (name.IsEmpty()) continue;
    bool joined = false;
    for (UINT e = 0; e < physical->GetNumElectrodes(); ++e) {
      const CString entry = physical->GetElectrodeName(e);
      if (CElecGroup::IsElecGroup(entry)) {
        const CElecGroup* grid = physical->GetElecGroup(entry);
        if (grid == nullptr || grid->GetType() != CElecGroup::kGrid) continue;
        for (int k = 0; k < grid->GetElectrodeCount(); ++k) {
          const CElectrode* electrode = grid->GetElectrodeAt(k);
          if (name != electrode->GetName()) continue;
          const CPoint* at = electrode->GetPosition();
          // Theta and phi hold the contact's grid coordinates for now, y in theta and x in phi.
          // The radius of 1 marks them as valid for GetGridCoordinates.
          _CHANNELINFO* channel = newChannel(CString(), CPolar3D(1.0, at->y, at->x), r);
          _CHANNELGROUP* group = nullptr;
          for (INT_PTR g = 1; g < m_aGroups.GetSize() && group == nullptr; ++g)
            if (m_aGroups[g]->name == grid->GetName()) group = m_aGroups[g];
          // Only a name that has not been placed yet opens a new group; once joined, it can still
          // enter a grid that has a group, and otherwise the channel is deleted.
          if (group == nullptr && !joined) {
            group = new _CHANNELGROUP;
            group->name = grid->GetName();
            group->type = 2;
            m_aGroups.Add(group);
          }
          if (group == nullptr) {
            delete channel;
            continue;
          }
          group->channels.Add(channel);
          joined = true;
        }
        continue;
      }
      if (name != entry) continue;
      int index = FindHeadElectrode(m_pHeadElectrodes, name);
      CString label;
      // The name comes first and the row's label is the second try, for montages whose electrode
      // names are not in the head file.
      if (index < 0 && FindElectrodeByLabel(file, name, label)) index = FindHeadElectrode(m_pHeadElectrodes, label);
      if (index >= 0) {
        tagKVTELECT& electrode = m_pHeadElectrodes[static_cast<size_t>(index)];
        electrode.channel = r;
        head->channels.Add(newChannel(name, CPolar3D(electrode.radius, electrode.theta, electrode.phi), r));
        head->largestRadius = std::fmax(head->largestRadius, electrode.radius);
        m_bScalpMap = TRUE;
      }
      break;
    }
  }
  // One grid is enough to turn the scalp map off, even when head electrodes were found.
  if (m_aGroups.GetSize() > 1) m_bScalpMap = FALSE;

  for (INT_PTR g = 1; g < m_aGroups.GetSize(); ++g) {
    _CHANNELGROUP* group = m_aGroups[g];
    // The order matters: the first call copies the grid coordinates out of theta and phi, which
    // the second overwrites with angles.
    GetGridCoordinates(group);
    ProjectGridOnSphere(group);
    group->largestRadius = 0;
    for (INT_PTR i = 0; i < group->channels.GetSize(); ++i) {
      CPolar3D* position = group->channels[i]->position;
      // Lays the sphere position flat: at theta 30 a radius of 1 becomes sin 30 = 0.5 from the
      // centre, and theta 90 puts the contact in the plane.
      position->radius = std::sin(position->theta * 3.14159265359 / 180) * position->radius;
      position->theta = 90;
      group->largestRadius = std::fmax(group->largestRadius, position->radius);
    }
  }
  // A group whose electrodes all stand at its centre (one grid contact) keeps its radii: dividing by its
  // largest radius of 0 would make them not a number.
  for (INT_PTR g = 0; g < m_aGroups.GetSize(); ++g) {
    // After the division the outermost electrode stands at radius 1: 0.2 and 0.5 become 0.4 and 1.
    // OnShowGroup relies on this when it passes 1.0 as the extent.
    _CHANNELGROUP* group = m_aGroups[g];
    if (group->largestRadius <= 0) continue;
    for (INT_PTR i = 0; i < group->channels.GetSize(); ++i) group->channels[i]->position->radius /= group->largestRadius;
  }
  extent = 1.0;
}

// Fills three arrays that run parallel to the group's channels. They belong to the frame, so they
// hold one group at a time and must be used before the next call.
void CMapFrame::GetGridCoordinates(_CHANNELGROUP* group) {
  const INT_PTR count = group->channels.GetSize();
  m_aGridX.SetSize(count);
  m_aGridY.SetSize(count);
  m_aGridValid.SetSize(count);
  for (INT_PTR i = 0; i < count; ++i) {
    const CPolar3D* position = group->channels[i]->position;
    const bool valid = position->radius > 0;
    m_aGridX[i] = valid ? static_cast<UINT>(position->theta) : 0;
    m_aGridY[i] = valid ? static_cast<UINT>(position->phi) : 0;
    m_aGridValid[i] = valid ? 1 : 0;
  }
}

void CMapFrame::ProjectGridOnSphere(_CHANNELGROUP* group) {
  // One grid step covers s radians, a tenth of a degree.
  constexpr double s = 0.0017453292519944443;
  constexpr double kDegrees = 57.29577951307855;
  constexpr double kPi = 3.14159265359;
  const INT_PTR count = group->channels.GetSize();
  if (count == 0) return;
  UINT minX = m_aGridX[0], minY = m_aGridY[0];
  for (INT_PTR i = 1; i < count; ++i)
    if (m_aGridValid[i]) {
      if (m_aGridX[i] < minX) minX = m_aGridX[i];
      if (m_aGridY[i] < minY) minY = m_aGridY[i];
    }
  UINT maxX = 0, maxY = 0;
  for (INT_PTR i = 0; i < count; ++i) {
    // Shifts the smallest coordinate to 1: 3, 4, 5 become 1, 2, 3. With a minimum of 0 the
    // unsigned subtraction wraps round and still adds the 1 that is wanted.
    m_aGridX[i] -= minX - 1;
    m_aGridY[i] -= minY - 1;
    if (m_aGridValid[i]) {
      if (m_aGridX[i] > maxX) maxX = m_aGridX[i];
      if (m_aGridY[i] > maxY) maxY = m_aGridY[i];
    }
  }
  for (INT_PTR i = 0; i < count; ++i) {
    CPolar3D* position = group->channels[i]->position;
    if (!m_aGridValid[i]) {
      *position = CPolar3D(-1, 0, 0);
      continue;
    }
    // Measures from the middle of the grid: with columns 1 to 3 the middle is 4 / 2 = 2, so the
    // columns land at -s, 0 and s.
    const double a = m_aGridX[i] * s - (static_cast<double>(maxX) + 1) * s / 2;
    const double b = m_aGridY[i] * s - (static_cast<double>(maxY) + 1) * s / 2;
    // Grids wider than about 1,146 steps reach beyond the sphere's pole: their edge stays at 90 degrees.
    position->theta = std::asin(std::fmin(1.0, std::sqrt(a * a + b * b))) * kDegrees;
    double phi = 0;
    // The axes are settled here and the four quadrants below; the centre meets both tests and ends
    // with 0. In the second quadrant equal distances, a negative and b positive, give 180 - 45 =
    // 135.
    if (a == 0) phi = b >= 0 ? 90 : 270;
    if (b == 0) phi = a >= 0 ? 0 : 180;
    if (a > 0 && b > 0) phi = std::atan(b / a) * kDegrees;
    if (a < 0 && b > 0) phi = (kPi - std::atan(-b / a)) * kDegrees;
    if (a < 0 && b < 0) phi = (std::atan(b / a) + kPi) * kDegrees;
    if (a > 0 && b < 0) phi = (6.28318530718 - std::atan(-b / a)) * kDegrees;
    position->radius = 1.0;
    position->phi = -phi;
  }
}

// Renews the values of the hidden groups too, so that OnShowGroup can switch to one without
// reading again. The rows stored when the groups were built are used as they stand.
void CMapFrame::RefreshChannelValues(CDspFile* file, int point) {
  for (INT_PTR g = 0; g < m_aGroups.GetSize(); ++g)
    for (INT_PTR i = 0; i < m_aGroups[g]->channels.GetSize(); ++i) {
      _CHANNELINFO* channel = m_aGroups[g]->channels[i];
      int found = 0;
      channel->value = file->GetDisplayValue(point, channel->row, &found);
    }
}

BOOL CMapFrame::CreateMap(CTraceTool* tool, CDspFile* file, CTraceView* view, int point) {
  m_pView = view;
  if (IsCreated()) {
    AfxMessageBox(kAlreadyCreatedText, MB_OK);
    return FALSE;
  }
  // A failed load does not end the method: grids need no head electrodes.
  KVT_ASSERT(LoadHeadElectrodes(), "MapFrame");
  m_pDspFile = file;
  m_pTool = tool;
  KVT_ASSERT(file != nullptr && point >= 0, "MapFrame");
  if (file == nullptr || point < 0) return FALSE;
  const CPhysicalMontage* physical = file->GetVSigFile()->GetPhysicalMontage();
  if (physical->GetMapType() == 0 && AfxMessageBox(kNotDefinedText, MB_YESNO) != IDYES) return FALSE;

  double extent = 0;
  RebuildChannelGroups(file, point, extent);
  m_bShow2D = !m_bScalpMap;
  // Without a scalp map at least one grid must stand behind the head group.
  if (!m_bScalpMap && m_aGroups.GetSize() < 2) {
    AfxMessageBox(kNothingToMapText, MB_OK | MB_ICONERROR);
    return FALSE;
  }
  m_nGroup = m_bScalpMap ? 0 : 1;
  const CString title = file->GetTimeAtPoint(point).AsString(1);

  LONG ad1 = 0, ad2 = 0;
  float volts1 = 0, volts2 = 0, lowest = 0, highest = 0;
  // The calibration gives the first limits; saved ones take their place if the profile opens and
  // holds them.
  file->GetCalibration()->GetCalibPoints(0, ad1, volts1, lowest, ad2, volts2, highest);
  CRect client;
  view->GetClientRect(&client);
  const int w = client.Width(), h = client.Height();
  // By default the frame takes the middle third of the view: a width of 900 gives left 300 and
  // width 300.
  int left = w / 3, top = h / 3, width = 2 * w / 3 - w / 3, height = 2 * h / 3 - h / 3;
  UINT resolution = kDefaultResolution;
  CFileProfile profile;
  if (profile.Open(MapProfilePath(), 1)) {
    profile.Read(kInfoSection, "Window Width", width, width);
    profile.Read(kInfoSection, "Window Height", height, height);
    profile.Read(kInfoSection, "Position X", left, left);
    profile.Read(kInfoSection, "Position Y", top, top);
    profile.Read(kInfoSection, "Lowest Value", lowest, lowest);
    // EditProperties writes the key in the same spelling; changing one side alone would lose the
    // saved value.
    profile.Read(kInfoSection, "Highst Value", highest, highest);
    profile.Read(kInfoSection, "Resolution", resolution, resolution);
    profile.Close();
  }
  const CRect rect(left, top, left + width, top + height);
  CColorScale scale;
  scale.Load(KvtGetAppIniFileName(), kColorScaleSection);

  m_nPoint = point;
  // A window whose views could not be made before goes first.
  if (GetSafeHwnd()) DestroyWindow();
  if (!Create(nullptr, title, kFrameStyle, rect, view)) return FALSE;
  RecalcLayout();
  const BOOL created = m_map.CreateViews(this, physical, m_aGroups[m_nGroup], lowest, highest, extent, resolution,
                                         &scale, BarHeight(), m_bShow2D);
  if (!created && m_pBar)
    if (CWnd* button = m_pBar->GetDlgItem(CVoltageMapBar::k3DRadio)) button->EnableWindow(FALSE);
  return created;
}

BOOL CMapFrame::UpdateMap(int point) {
  if (!IsCreated()) {
    AfxMessageBox(kNotCreatedText, MB_OK);
    return FALSE;
  }
  KVT_ASSERT(m_pDspFile != nullptr, "MapFrame");
  if (m_pDspFile == nullptr) return FALSE;
  if (m_nGroup < 0 || m_nGroup >= m_aGroups.GetSize()) return FALSE;
  RefreshChannelValues(m_pDspFile, point);
  _CHANNELGROUP* group = m_aGroups[m_nGroup];
  const INT_PTR count = group->channels.GetSize();
  std::vector<float> values(static_cast<size_t>(count));
  for (INT_PTR i = 0; i < count; ++i) values[static_cast<size_t>(i)] = group->channels[i]->value;
  SetWindowText(m_pDspFile->GetTimeAtPoint(point).AsString(1));

  CRect frame, view;
  GetWindowRect(&frame);
  m_pView->GetWindowRect(&view);
  // A frame that sticks out to the left or right is brought back to the middle of the view: 300
  // wide in a view of 1000, it moves to x = 350. Top and bottom are not tested.
  if (frame.left < view.left || frame.right > view.right)
    MoveWindow((view.Width() - frame.Width()) / 2, (view.Height() - frame.Height()) / 2, frame.Width(),
               frame.Height());

  if (m_bAutoscale) {
    // Both limits start at 0, so 0 is always inside the range: values from 5 to 20 give 0 to 20.
    float lowest = 0, highest = 0;
    for (float v : values) {
      if (v < lowest) lowest = v;
      if (v > highest) highest = v;
    }
    KVT_ASSERT(m_map.SetMinMaxValue(lowest, highest), "MapFrame");
  }
  const BOOL result = m_map.SetValues(static_cast<int>(count), values.data(), point, m_pDspFile);
  // Remembered so that the property and autoscale commands can repeat the update for the same
  // point.
  m_nPoint = point;
  return result;
}

// ---- The window -------------------------------------------------------------------------------------------

WORD CMapFrame::BarHeight() const {
  if (!m_pBar || !m_pBar->GetSafeHwnd()) return 0;
  CRect bar;
  m_pBar->GetWindowRect(&bar);
  // Held at 0 or more, because a negative height would turn into a huge number in a WORD.
  return static_cast<WORD>(std::max(0, bar.Height() - 10));
}

int CMapFrame::OnCreate(LPCREATESTRUCT lpcs) {
  // Asking with FALSE gives this window its own copy of the menu, so the added entries show up
  // nowhere else.
  if (CMenu* menu = GetSystemMenu(FALSE)) {
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, kPrevSampleCmd, KvtLoadString(kPrevSampleText));
    menu->AppendMenu(MF_STRING, kNextSampleCmd, KvtLoadString(kNextSampleText));
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, kPropertiesCmd, KvtLoadString(kMapFramePropertiesText));
  }
  const int result = CFrameWnd::OnCreate(lpcs);
  if (result == -1) return result;
  // A frame whose bar cannot be made goes on without it.
  m_pBar = new CVoltageMapBar(&m_pBar);
  if (m_pBar->Create(this, CVoltageMapBar::kTemplateId, CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM, CVoltageMapBar::kTemplateId)) {
    m_pBar->EnableDocking(CBRS_ALIGN_LEFT);
    ShowControlBar(m_pBar, TRUE, FALSE);
  } else {
    delete m_pBar;
    m_pBar = nullptr;
  }
  return result;
}

void CMapFrame::OnSysCommand(UINT nID, LPARAM lParam) {
  // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 still
  // counts as SC_CLOSE, 0xF060.
  if ((nID & 0xFFF0) == SC_CLOSE) {
    // The tool owns this frame: it goes with the tool, after this handler has returned.
    if (m_pTool) m_pTool->PostToolCommand();
    return;
  }
  // A step can end the tool and this frame with it: nothing of the frame is touched after it (the default
  // processing of these commands of our own does nothing).
  if (nID == kPrevSampleCmd || nID == kNextSampleCmd) {
    StepSample(nID == kNextSampleCmd);
    return;
  }
  if (nID == kPropertiesCmd) {
    EditProperties();
    UpdateMap(m_nPoint);
  }
  CFrameWnd::OnSysCommand(nID, lParam);
}

void CMapFrame::StepSample(BOOL forward) {
  // The step may end the tool and this frame with it: only the view is used after it.
  CTraceView* view = m_pView;
  if (!view) return;
  if (forward)
    view->StepMapCursorForward();
  else
    view->StepMapCursorBack();
  view->SetFocus();
}

void CMapFrame::OnPrevSample() { StepSample(FALSE); }

void CMapFrame::OnNextSample() { StepSample(TRUE); }

void CMapFrame::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_LEFT)
    OnPrevSample();
  else if (nChar == VK_RIGHT)
    OnNextSample();
  else
    CFrameWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CMapFrame::OnLButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  // Presses of the head view carry its instance (0 here) above the flags.
  if (nFlags / kInstanceFactor == 0) m_map.OnHeadClick(point.x, point.y);
  Default();
}

void CMapFrame::OnRButtonDown(UINT, CPoint) {
  EditProperties();
  UpdateMap(m_nPoint);
  Default();
}

void CMapFrame::OnSize(UINT nType, int cx, int cy) {
  CFrameWnd::OnSize(nType, cx, cy);
  // SetWindowPlacement below can send a new size message; the counter makes that nested call
  // return here, so saving and layout are left to the outer call.
  if (cy == 0 || m_nSizing) return;
  WINDOWPLACEMENT placement = FramePlacementOf(*this);
  // The normal position, unlike cx and cy, stays that of the unmaximized window, and this is what
  // gets saved.
  CRect normal(placement.rcNormalPosition);
  if (normal.Width() < kMinSize) normal.right = normal.left + kMinSize;
  if (normal.Height() < kMinSize) normal.bottom = normal.top + kMinSize;
  placement.rcNormalPosition = normal;
  ++m_nSizing;
  SetWindowPlacement(&placement);
  --m_nSizing;
  CFileProfile profile;
  if (profile.Open(MapProfilePath(), 0)) {
    profile.Write(kInfoSection, "Window Width", normal.Width());
    profile.Write(kInfoSection, "Window Height", normal.Height());
    profile.Close();
  }
  m_map.LayOut();
}

void CMapFrame::OnMove(int x, int y) {
  CFrameWnd::OnMove(x, y);
  // The head view passes its own moves on to this frame as WM_MOVE with its place in the frame: only the
  // frame's own place, where its client area stands in the trace view, is kept.
  CPoint client(0, 0);
  ClientToScreen(&client);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&client);
  if (client.x != x || client.y != y) return;
  CFileProfile profile;
  if (profile.Open(MapProfilePath(), 0)) {
    // CreateMap wants the frame's outer corner, while x and y are those of the client area, so
    // border and caption come off: x = 108 with a border of 4 is saved as 104.
    profile.Write(kInfoSection, "Position X", std::max(0, x - GetSystemMetrics(SM_CXFRAME)));
    profile.Write(kInfoSection, "Position Y",
                  std::max(0, y - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYFRAME)));
    profile.Close();
  }
}

void CMapFrame::OnResetHead() {
  KVT_ASSERT(!m_map.IsShow2D(), "MapFrame");
  if (m_map.IsShow2D()) return;
  m_map.ResetHeadPosition();
}

void CMapFrame::OnAutoscale() {
  m_bAutoscale = !m_bAutoscale;
  // Switching on rescales at once; switching off leaves the last limits in force.
  if (m_bAutoscale) KVT_ASSERT(UpdateMap(m_nPoint), "MapFrame");
}

void CMapFrame::OnToggle2D() {
  m_bShow2D = !m_bShow2D;
  m_map.SetShow2D(m_bShow2D);
}

void CMapFrame::OnShowElectrodes() {
  m_bShowElectrodes = !m_bShowElectrodes;
  m_map.SetShowElectrodes(m_bShowElectrodes);
}

// Command kFirstGroupCmd + 2 means group 3 without a scalp map and group 2 with one.
void CMapFrame::OnShowGroup(UINT nID) {
  // The bar lists the grid groups from group 1 when there is no scalp map.
  const int index = static_cast<int>(nID - kFirstGroupCmd) + (m_bScalpMap ? 0 : 1);
  if (index == m_nGroup || index >= m_aGroups.GetSize() || !IsCreated()) return;
  m_nGroup = index;
  // Limits, resolution and colours are fetched before DestroyViews and handed to CreateViews, so
  // the new group opens with the same settings.
  float lowest = 0, highest = 0;
  m_map.GetCurrentMinMaxValue(lowest, highest);
  const UINT resolution = m_map.GetCurrentResolution();
  CColorScale scale;
  m_map.GetCurrentColorScale(scale);
  m_map.DestroyViews();
  const CPhysicalMontage* physical = m_pDspFile ? m_pDspFile->GetVSigFile()->GetPhysicalMontage() : nullptr;
  m_map.CreateViews(this, physical, m_aGroups[m_nGroup], lowest, highest, 1.0, resolution, &scale, BarHeight(),
                    m_bShow2D);
}

void CMapFrame::EditProperties() {
  if (!IsCreated()) return;
  // The map keeps about as many cells as it was asked for; the dialog offers the nearest allowed number.
  UINT resolution = std::clamp(m_map.GetCurrentResolution(), kMinResolution, kMaxResolution);
  float lowest = 0, highest = 0;
  m_map.GetCurrentMinMaxValue(lowest, highest);
  CColorScale scale;
  m_map.GetCurrentColorScale(scale);
  CMapPropertyDialog dialog(this);
  if (!dialog.Edit(kMinResolution, kMaxResolution, resolution, lowest, highest, scale, m_bShow2D)) return;
  // Limits set in the dialog would be overwritten by the next UpdateMap if autoscale stayed on.
  m_bAutoscale = FALSE;
  if (m_pBar) m_pBar->SetAutoscaleCheck(FALSE);
  {
    CWaitCursor wait;
    m_map.SetResolution(resolution);
    m_map.SetMinMaxValue(lowest, highest);
    m_map.SetColorScale(scale);
  }
  CFileProfile profile;
  if (profile.Open(MapProfilePath(), 0)) {
    if (m_bShow2D) profile.Write(kInfoSection, "Resolution", resolution);
    profile.Write(kInfoSection, "Lowest Value", lowest);
    profile.Write(kInfoSection, "Highst Value", highest);
    profile.Close();
  }
  scale.Save(KvtGetAppIniFileName(), kColorScaleSection);
}
