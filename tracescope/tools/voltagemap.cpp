/*
 * Builds the flat map and the head in one rectangle and keeps both supplied with values, while
 * m_bShow2D decides which is visible. CreateViews lays out the place, makes the flat map, then the
 * head, and loads the meshes. LoadScalpModel fixes the vertex weights that ColourHead turns into
 * values and colours, and PickHeadPoint uses the same weights and values to place the focus. The
 * colour scale and value range belong to the flat map and are handed from there to the head. Once
 * the flat map's window exists, DestroyViews has to run before CreateViews can succeed again.
 */
#include "tracescope/tools/voltagemap.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/msgmap.h"
#include "platform/ui/windowclass.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/tools/headmodelfiles.h"
#include "tracescope/tools/mapframe.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kValueText = 5015;
constexpr UINT kRelativeValueText = 5016;
constexpr COLORREF kScalpColor = 0x646464;
constexpr COLORREF kFaceColor = 0xBA8867;
constexpr DWORD kFlatMapStyle = 0x44000001;

// A COLORREF (red in the low byte) as the head takes it (red in bits 16 to 23).
DWORD SwapRedBlue(COLORREF color) {
  // Pure red, 0x0000FF as a COLORREF, becomes 0xFF0000; green stays in place and the top byte is
  // dropped.
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

}  // namespace

BEGIN_MESSAGE_MAP(CVoltageMap, CKvtMap)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CVoltageMap::CVoltageMap() = default;

// The head object is owned here through a raw pointer. DestroyViews sets it to null after its own
// delete, so it is not deleted twice.
CVoltageMap::~CVoltageMap() { delete m_p3D; }

// Reads the scalp and fixes each vertex's weights from the electrode positions and mapping of this
// moment. ColourHead later goes by the weights and not by the channels, so a changed mapping or
// position takes effect on the scalp only after another load. A failed read leaves the earlier
// mesh and counts as they were.
BOOL CVoltageMap::LoadScalpModel(int numHeadElectrodes, tagKVTELECT* headElectrodes) {
  headmodel::Mesh mesh;
  if (!headmodel::LoadMesh("scalp.s3d", mesh)) return FALSE;
  // The same cap is applied in ColourHead and PickHeadPoint, so all three index the same range of
  // weights. A null list counts as no electrodes.
  const int electrodes = headElectrodes ? std::min(numHeadElectrodes, headmodel::kMaxHeadElectrodes) : 0;
  for (tagKVTSCALPV& v : mesh.vertices) {
    v.color = kScalpColor;
    v.value = 0;
    for (int j = 0; j < electrodes; ++j) {
      const tagKVTELECT& e = headElectrodes[j];
      if (e.channel < 0) {
        // Zero marks the electrode as unmapped; both the mean in ColourHead and the search in
        // PickHeadPoint pass over it.
        v.weights[j] = 0;
        continue;
      }
      // At a distance of 2 the weight is 1 / 4 = 0.25, at a distance of 1 it is 1.
      const float dx = v.x - e.x, dy = v.y - e.y, dz = v.z - e.z;
      // A vertex on the electrode gets an infinite weight: ColourHead gives it the electrode's value.
      v.weights[j] = 1.0f / (dx * dx + dy * dy + dz * dz);
    }
  }
  m_nScalpVertices = static_cast<int>(mesh.vertices.size());
  // Three indices make a triangle, so 300 indices count as 100.
  m_nScalpTriangles = static_cast<int>(mesh.indices.size() / 3);
  // Swapping takes over the loaded buffers without a copy; the previous ones go with the local
  // mesh.
  m_pScalpVertices.swap(mesh.vertices);
  m_pScalpTriangles.swap(mesh.indices);
  return TRUE;
}

BOOL CVoltageMap::LoadFaceModel() {
  headmodel::Mesh mesh;
  if (!headmodel::LoadMesh("face.s3d", mesh)) return FALSE;
  for (tagKVTSCALPV& v : mesh.vertices) v.color = kFaceColor;
  m_nFaceVertices = static_cast<int>(mesh.vertices.size());
  m_nFaceTriangles = static_cast<int>(mesh.indices.size() / 3);
  m_pFaceVertices.swap(mesh.vertices);
  m_pFaceTriangles.swap(mesh.indices);
  return TRUE;
}

// Computes the shared rectangle and moves whichever windows exist. CreateViews calls it before
// there are any, just to get m_rcMap. With a bar height of 40 the top is 48, and 52 for both views
// once the head has a window.
BOOL CVoltageMap::LayOut() {
  if (m_pFrame == nullptr) return FALSE;
  CRect client;
  m_pFrame->GetClientRect(&client);
  m_rcMap = CRect(0, m_nBarHeight + 8, client.Width(), client.Height());
  if (GetSafeHwnd()) {
    if (m_p3D && m_p3D->GetSafeHwnd()) {
      m_rcMap.top += 4;
      m_p3D->MoveWindow(&m_rcMap);
      if (m_pFrame->IsScalpMap() && !m_p3D->Render()) return FALSE;
    }
    MoveWindow(&m_rcMap);
  }
  return TRUE;
}

// Takes the windows and the head object away but keeps the loaded meshes and counts, which the
// next successful load replaces.
void CVoltageMap::DestroyViews() {
  if (m_p3D) {
    if (m_p3D->GetSafeHwnd()) m_p3D->DestroyWindow();
    delete m_p3D;
    m_p3D = nullptr;
  }
  if (GetSafeHwnd()) DestroyWindow();
}

// The flat map comes first because the head takes its scale and range from it. A failure after
// that point leaves the flat map's window in place, and a further call is then refused until
// DestroyViews has run.
BOOL CVoltageMap::CreateViews(CMapFrame* frame, const CPhysicalMontage*, _CHANNELGROUP* group, float lowest,
                              float highest, double extent, UINT resolution, CColorScale* scale, WORD barHeight,
                              BOOL show2D) {
  m_bShow2D = show2D;
  m_bShowElectrodes = TRUE;
  if (GetSafeHwnd() || group == nullptr || group->channels.GetSize() == 0) return FALSE;
  m_pFrame = frame;
  m_nBarHeight = barHeight;
  // The extent is a half width: 1.5 gives a size of 3. An extent of 0 falls back to a size of 2.
  const float size = extent != 0 ? static_cast<float>(2 * extent) : 2.0f;
  if (!LayOut()) return FALSE;

  std::vector<COLORREF> colors(scale->GetNumColors());
  for (UINT i = 0; i < scale->GetNumColors(); ++i) colors[i] = scale->GetColorAt(i);
  const INT_PTR count = group->channels.GetSize();
  std::vector<CPolar3D> positions(static_cast<size_t>(count));
  std::vector<float> values(static_cast<size_t>(count));
  for (INT_PTR i = 0; i < count; ++i) {
    positions[static_cast<size_t>(i)] = *group->channels[i]->position;
    values[static_cast<size_t>(i)] = group->channels[i]->value;
  }
  if (!Create(frame, m_rcMap, static_cast<UINT>(count), positions.data(), values.data(), lowest, highest,
              static_cast<UINT>(colors.size()), colors.empty() ? nullptr : colors.data(),
              static_cast<UINT>(group->type), size, size, resolution, kFlatMapStyle, 1, "", 0))
    return FALSE;

  // Frees a head object that is still held when the flat map's window is already gone.
  delete m_p3D;
  m_p3D = new C3DVoltMap(0);
  CRect head = m_rcMap;
  head.top += 4;
  const LPCSTR headClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
  if (!m_p3D->CreateEx(0, headClass, "D3D", WS_CHILD | WS_VISIBLE, head, frame, 0)) return FALSE;
  m_p3D->ShowWindow(m_bShow2D ? SW_HIDE : SW_SHOW);
  ShowWindow(m_bShow2D ? SW_SHOW : SW_HIDE);
  // Zero means success here, unlike the BOOL results around it.
  if (m_p3D->InitializeDrawEnvironment(0) != 0) return FALSE;

  const int electrodes = frame->GetNumHeadElectrodes();
  tagKVTELECT* list = frame->GetHeadElectrodes();
  if (electrodes > 0) m_p3D->SetContactsPoints(static_cast<unsigned>(electrodes), list);
  // A face or scalp that cannot be read is left out of the head; the views are still created.
  if (LoadFaceModel() && m_nFaceVertices > 0)
    m_p3D->SetFacePoints(static_cast<unsigned long>(m_nFaceVertices), static_cast<unsigned long>(m_nFaceTriangles),
                         m_pFaceVertices.data(), m_pFaceTriangles.data());
  if (LoadScalpModel(electrodes, list) && m_nScalpVertices > 0)
    m_p3D->SetScalpPoints(static_cast<unsigned long>(m_nScalpVertices), static_cast<unsigned long>(m_nScalpTriangles),
                          m_pScalpVertices.data(), m_pScalpTriangles.data());
  frame->UpdateMap(frame->GetCurrentPoint());
  if (!m_bShow2D) {
    float min = 0, max = 0;
    GetCurrentMinMaxValue(min, max);
    m_p3D->SetColorScale(GetColorScale());
    m_p3D->SetMinMaxValues(min, max);
    if (!m_p3D->Render()) return FALSE;
  }
  return TRUE;
}

// Gives each mapped electrode its value at the point, then spreads the values over the scalp. The
// electrodes must come first, since the vertices read their fresh values. The list is the caller's
// and is changed in place; unmapped entries keep their old value and colour.
BOOL CVoltageMap::ColourHead(CDspFile* file, int point, int numHeadElectrodes, tagKVTELECT* headElectrodes) {
  CColorScale scale;
  float min = 0, max = 0;
  GetCurrentColorScale(scale);
  GetCurrentMinMaxValue(min, max);
  const int electrodes = headElectrodes ? std::min(numHeadElectrodes, headmodel::kMaxHeadElectrodes) : 0;
  for (int j = 0; j < electrodes; ++j) {
    tagKVTELECT& e = headElectrodes[j];
    if (e.channel < 0) continue;
    int found = 0;
    e.value = file->GetDisplayValue(point, e.channel, &found);
    e.color = SwapRedBlue(scale.GetColor(e.value, min, max));
  }
  for (tagKVTSCALPV& v : m_pScalpVertices) {
    // Weighted mean: electrodes at distances 1 and 2 weigh 1 and 0.25, so values 10 and 20 give
    // (10 + 5) / 1.25 = 12.
    float sum = 0, total = 0;
    int on = -1;
    for (int j = 0; j < electrodes; ++j) {
      const float weight = v.weights[j];
      if (!(weight > 0)) continue;
      // An infinite weight must not enter the sums, as infinity divided by infinity is not a
      // number. The electrode's value is taken directly instead.
      if (std::isinf(weight)) {
        on = j;
        break;
      }
      sum += weight * headElectrodes[j].value;
      total += weight;
    }
    // Without any mapped electrode the total stays 0, and the vertex gets 0 instead of a division
    // by zero.
    v.value = on >= 0 ? headElectrodes[on].value : total > 0 ? sum / total : 0;
    v.color = SwapRedBlue(scale.GetColor(v.value, min, max));
  }
  if (!m_bShow2D && m_p3D) {
    m_p3D->SetColorScale(GetColorScale());
    m_p3D->SetMinMaxValues(min, max);
    if (!m_p3D->Render()) return FALSE;
  }
  return TRUE;
}

// Brings both views to a new point, the hidden one included, so that switching views needs no new
// values. A failed render in ColourHead returns before the flat map gets its values; a later one
// is only reported, and the rest still runs.
BOOL CVoltageMap::SetValues(int count, float* values, int point, CDspFile* file) {
  if (!GetSafeHwnd()) return FALSE;
  const int electrodes = m_pFrame->GetNumHeadElectrodes();
  tagKVTELECT* list = m_pFrame->GetHeadElectrodes();
  if (!ColourHead(file, point, electrodes, list)) return FALSE;
  SetElectrodeValues(values, static_cast<UINT>(count));
  BOOL result = TRUE;
  if (m_p3D && m_p3D->GetSafeHwnd()) {
    if (electrodes > 0) m_p3D->UpdateContactPoints(static_cast<unsigned>(electrodes), list);
    if (m_nScalpVertices > 0) m_p3D->UpdateScalpPoints(static_cast<unsigned long>(m_nScalpVertices), m_pScalpVertices.data());
    if (m_nFaceVertices > 0) {
      m_p3D->UpdateFacePoints(static_cast<unsigned long>(m_nFaceVertices), m_pFaceVertices.data());
      if (!m_bShow2D) {
        float min = 0, max = 0;
        GetCurrentMinMaxValue(min, max);
        m_p3D->SetColorScale(GetColorScale());
        m_p3D->SetMinMaxValues(min, max);
        if (!m_p3D->Render()) result = FALSE;
      }
    }
  }
  if (m_bShow2D) UpdateWindow();
  // The comment and cursors describe values of the previous point, so they are cleared.
  SetComment(nullptr);
  HideCursor1();
  HideCursor2();
  ShowWindow(m_bShow2D ? SW_SHOW : SW_HIDE);
  return result;
}

// The choice is recorded even when the head has no window, but nothing is shown or hidden then.
void CVoltageMap::SetShow2D(BOOL show2D) {
  m_bShow2D = show2D;
  if (!m_p3D || !m_p3D->GetSafeHwnd()) return;
  float min = 0, max = 0;
  GetCurrentMinMaxValue(min, max);
  m_p3D->SetColorScale(GetColorScale());
  m_p3D->SetMinMaxValues(min, max);
  if (m_bShow2D) {
    m_p3D->ShowWindow(SW_HIDE);
    ShowWindow(SW_SHOW);
    SetRedrawMap(1);
    Invalidate();
    UpdateWindow();
  } else {
    m_p3D->ShowWindow(SW_SHOW);
    ShowWindow(SW_HIDE);
    m_p3D->Render();
  }
}

// Both views learn the flag, but only the visible one is redrawn. If the head is chosen but has no
// window, the flat map is redrawn instead.
void CVoltageMap::SetShowElectrodes(BOOL show) {
  m_bShowElectrodes = show;
  SetShowElec(show);
  if (m_p3D) m_p3D->SetShowElec(show);
  if (!m_bShow2D && m_p3D && m_p3D->GetSafeHwnd()) {
    m_p3D->Render();
  } else if (GetSafeHwnd()) {
    SetRedrawMap(1);
    Invalidate();
    UpdateWindow();
  }
}

void CVoltageMap::ResetHeadPosition() {
  if (!m_p3D || !m_p3D->GetSafeHwnd()) return;
  m_p3D->ResetPosition();
  m_p3D->Render();
}

void CVoltageMap::RemoveFocus() {
  if (!m_bShow2D && m_p3D && m_p3D->GetSafeHwnd()) m_p3D->Remove3DFocus();
}

// A pixel on the head stands for a whole line of sight through the model; PickHeadPoint finds
// where it meets the scalp.
void CVoltageMap::OnHeadClick(int x, int y) {
  if (m_bShow2D || !m_p3D || !m_p3D->GetSafeHwnd()) return;
  tagLINE3DF line{};
  m_p3D->ConvertPixel2ObjectLine(CPoint(x, y), line);
  PickHeadPoint(line);
}

// Puts the focus on a nearby electrode if there is one, otherwise between the nearest visible
// vertices. A line of zero length leaves the direction at zero, no vertex passes the facing test,
// and the focus is removed.
void CVoltageMap::PickHeadPoint(const tagLINE3DF& line) {
  float dx = line.x1 - line.x0, dy = line.y1 - line.y0, dz = line.z1 - line.z0;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (length > 0) {
    dx /= length;
    dy /= length;
    dz /= length;
  }
  // Distance from a point to the line, by way of its foot at t, which needs the unit direction
  // made above. For a line from the origin along z, the point (3, 4, 7) has t = 7 and distance 5.
  auto distance = [&](float x, float y, float z) {
    const float t = (x - line.x0) * dx + (y - line.y0) * dy + (z - line.z0) * dz;
    const float ex = line.x0 + t * dx - x, ey = line.y0 + t * dy - y, ez = line.z0 + t * dz - z;
    return std::sqrt(ex * ex + ey * ey + ez * ez);
  };
  // The three nearest vertices facing the viewer: the line runs from the near to the far plane, so their
  // outward normals point against it. (Those facing along it lie on the far side of the head.)
  float d[3] = {10000000, 10000000, 10000000};
  const tagKVTSCALPV* nearest[3] = {nullptr, nullptr, nullptr};
  for (const tagKVTSCALPV& v : m_pScalpVertices) {
    if (!(dx * v.nx + dy * v.ny + dz * v.nz < 0)) continue;
    const float dv = distance(v.x, v.y, v.z);
    // Keeps the three distances ascending: with 2, 5, 8 held, a new 3 goes to place 1, 5 moves to
    // place 2 and 8 drops out.
    int at = dv < d[0] ? 0 : dv < d[1] ? 1 : dv < d[2] ? 2 : 3;
    if (at == 3) continue;
    for (int k = 2; k > at; --k) {
      d[k] = d[k - 1];
      nearest[k] = nearest[k - 1];
    }
    d[at] = dv;
    nearest[at] = &v;
  }
  // A line passing more than 9 model units from every facing vertex misses the head, which clears
  // the focus.
  if (nearest[0] == nullptr || d[0] > 9.0f) {
    m_p3D->Remove3DFocus();
    return;
  }
  // The largest weight belongs to the mapped electrode closest to the nearest vertex, so the
  // stored weights save a search by distance.
  const int electrodes = std::min(m_pFrame->GetNumHeadElectrodes(), headmodel::kMaxHeadElectrodes);
  const tagKVTELECT* list = m_pFrame->GetHeadElectrodes();
  int best = -1;
  for (int j = 0; j < electrodes; ++j)
    if (list[j].channel >= 0 && nearest[0]->weights[j] > 0 && (best < 0 || nearest[0]->weights[j] > nearest[0]->weights[best]))
      best = j;
  // The focus snaps to that electrode when the line passes within 1.5 model units of it, and shows
  // its exact value.
  if (best >= 0 && distance(list[best].x, list[best].y, list[best].z) < 1.5f) {
    m_vFocus[0] = list[best].x;
    m_vFocus[1] = list[best].y;
    m_vFocus[2] = list[best].z;
    m_fFocusValue = list[best].value;
  } else if (d[0] == 0) {
    // The line passes through the vertex: its own place and value (the weights 1 / d would be infinite).
    m_vFocus[0] = nearest[0]->x;
    m_vFocus[1] = nearest[0]->y;
    m_vFocus[2] = nearest[0]->z;
    m_fFocusValue = nearest[0]->value;
  } else {
    float total = 0, fx = 0, fy = 0, fz = 0, fv = 0;
    // Distances 1, 2 and 4 weigh 1, 0.5 and 0.25; values 10, 20 and 40 then give 30 / 1.75, about
    // 17.14. A missing neighbour still has the starting distance of 10000000, so its share of the
    // total is negligible.
    for (int k = 0; k < 3; ++k) {
      const float w = 1.0f / d[k];
      total += w;
      if (nearest[k] == nullptr) continue;
      fx += nearest[k]->x * w;
      fy += nearest[k]->y * w;
      fz += nearest[k]->z * w;
      fv += nearest[k]->value * w;
    }
    m_vFocus[0] = fx / total;
    m_vFocus[1] = fy / total;
    m_vFocus[2] = fz / total;
    m_fFocusValue = fv / total;
  }
  const tagVECTOR3D at{static_cast<int>(m_vFocus[0] + 0.499f), static_cast<int>(m_vFocus[1] + 0.499f),
                       static_cast<int>(m_vFocus[2] + 0.499f)};
  m_p3D->Set3DFocus(at, m_fFocusValue);
}

void CVoltageMap::OnLButtonDown(UINT, CPoint point) {
  if (m_pFrame) m_pFrame->SetFocus();
  // The capture keeps the drag coming here when the pointer leaves the map, and OnMouseMove
  // requires it.
  SetCapture();
  CPolar3D position;
  if (!GetPhyCoordinate(point, position)) {
    HideCursor1();
    HideCursor2();
    SetComment(nullptr);
  } else {
    SetCursor1Style(0);
    if (ShowCursor1At(position)) {
      // The value is kept as the reference of the drag: 12.5 here and 10 under the pointer later
      // read as -2.50.
      GetValue(position, m_fValue1);
      CString comment;
      comment.Format("%s = %.2f", KvtLoadString(kValueText), m_fValue1);
      SetComment(comment);
    }
    HideCursor2();
  }
  UpdateCursor();
  Default();
}

void CVoltageMap::OnMouseMove(UINT flags, CPoint point) {
  if ((flags & MK_LBUTTON) && GetCapture() == this) {
    CPolar3D position;
    if (GetPhyCoordinate(point, position)) {
      SetCursor1Style(1);
      ShowCursor2At(position);
      float value = 0;
      GetValue(position, value);
      CString comment;
      comment.Format("%s = %.2f", KvtLoadString(kRelativeValueText), value - m_fValue1);
      SetComment(comment);
      UpdateCursor();
    }
  }
  if (m_bShow2D) Default();
}

void CVoltageMap::OnLButtonUp(UINT, CPoint) {
  ReleaseCapture();
  if (m_bShow2D) Default();
}

void CVoltageMap::OnRButtonDown(UINT flags, CPoint point) {
  if (m_pFrame)
    m_pFrame->SendMessage(WM_RBUTTONDOWN, flags, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
}
