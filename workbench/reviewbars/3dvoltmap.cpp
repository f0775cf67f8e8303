/*
 * Draws a shaded head model, its contact spheres and an optional focus sphere through Direct3D 9
 * and turns it with the mouse. The setters fill managed vertex and index buffers, and Render draws
 * whichever of them exist, so a null buffer simply means that part is absent. Mouse moves and
 * callers leave a pending yaw and pitch, which Render folds into the accumulated rotation and
 * clears. Render also computes the world and view matrices that the pixel-to-line conversion uses,
 * so a render has to come before picking. Mouse messages are forwarded to the parent window as
 * well.
 */
#include "workbench/reviewbars/3dvoltmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "bedrock/assertion.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/3dvoltmapsetup.h"

namespace {

constexpr char kVoltMap3DUnit[] = "3DVoltageMap";
constexpr UINT kVoltMap3DValueTitle = 23143;  // "Wert"
// The flags fix the layout the device expects: position, normal and colour in this order, 12 + 12
// + 4 = 28 bytes. POINTVERTEX must change together with them.
constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
constexpr D3DCOLOR kBackground = 0xFF646464;
constexpr float kSphereStep = 0.20943952f;  // 2 pi / 30
// A triangle strip of n vertices yields n - 2 triangles, here 928.
constexpr UINT kSphereTriangles = C3DVoltMap::kSphereVertices - 2;
constexpr DWORD kMaxBmpBytes = 1048576;
// The largest buffer the device takes (its byte count is a UINT).
constexpr unsigned long long kMaxBufferBytes = std::numeric_limits<UINT>::max();

// SetRenderState takes a DWORD even for float states such as the point size, so the bit pattern is
// passed and not a converted number: 1.0f becomes 0x3F800000, not 1.
DWORD FloatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A colour component as a fraction, clamped to 0 to 1, in a byte: floor(x 255 + 0.5).
DWORD ComponentByte(double fraction) {
  // Written as a negated comparison because every comparison with not-a-number is false; "fraction
  // < 0" would let it through to the integer cast, whose result would then be undefined.
  if (!(fraction > 0)) fraction = 0;  // not-a-number too
  if (fraction > 1) fraction = 1;
  return static_cast<DWORD>(std::floor(fraction * 255 + 0.5));
}

// A vertex colour of the given component fractions with alpha 0.7 (the single-precision value: 178).
D3DCOLOR VertexColor(double red, double green, double blue) {
  // The float literal matters: 0.7f is slightly below 0.7, so 0.7f x 255 is about 178.499997 and
  // rounds to 178, while the double 0.7 would give 179.
  const double alpha = 0.7f;
  return (ComponentByte(alpha) << 24) | (ComponentByte(red) << 16) | (ComponentByte(green) << 8) |
         ComponentByte(blue);
}

// How light a sphere vertex is by its normal.
double Shade(const POINTVERTEX& v) { return std::fabs(v.nx) + 0.8 * std::fabs(v.ny); }

void Release(IUnknown* object) {
  if (object) object->Release();
}
// Takes the pointer by reference so that the member itself becomes null; a later call on the same
// member then does nothing, and Render sees the part as absent.
template <class T>
void ReleaseAndClear(T*& object) {
  Release(object);
  object = nullptr;
}

D3DXMATRIX StartingRotation() {
  D3DXMATRIX rotation;
  D3DXMatrixRotationX(&rotation, -D3DX_PI / 2);
  return rotation;
}

}  // namespace

BEGIN_MESSAGE_MAP(C3DVoltMap, CWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_MOUSEMOVE()
  ON_WM_CLOSE()
END_MESSAGE_MAP()

C3DVoltMap::C3DVoltMap(unsigned instance) : m_nInstance(instance) {
  // Render replaces the world, view and camera matrices; until the first one, a pixel line is
  // computed from these starting values.
  D3DXMatrixIdentity(&m_matWorld);
  D3DXMatrixTranslation(&m_matView, 0, 0, 10);
  D3DXMatrixIdentity(&m_matProj);
  D3DXMatrixIdentity(&m_matCamera);
  m_matRotation = StartingRotation();
  m_fPendingYaw = -D3DX_PI / 2;
  C3DVoltMapSetConfirmingView(this, true);
}

// Defined in this file because the unique_ptr members need Enumeration and Settings as complete
// types when they are destroyed.
C3DVoltMap::~C3DVoltMap() {
  ReleaseAndClear(m_pScalpVB);
  ReleaseAndClear(m_pScalpIB);
  ReleaseAndClear(m_pFaceVB);
  ReleaseAndClear(m_pFaceIB);
  ReleaseAndClear(m_pFocusVB);
  ReleaseAndClear(m_pContactVB);
  ReleaseAndClear(m_pD3D);
  if (m_bDeviceObjectsInited) DeleteDeviceObjects();
  if (m_pd3dDevice) {
    // Release returns the references still left, so the loop runs until the device is really gone.
    // No pointer to this device or to an object made by it may be used afterwards.
    while (m_pd3dDevice->Release() > 0) {
    }
    m_pd3dDevice = nullptr;
  }
  C3DVoltMapSetConfirmingView(this, false);
}

BOOL C3DVoltMap::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, LPVOID param) {
  return CWnd::CreateEx(exStyle, className, windowName, style, rect, parent, id, param);
}

// ---- Spheres ----

void C3DVoltMap::AddSphere(float radius, float x, float y, float z, DWORD, POINTVERTEX* vertices, UINT& cursor,
                           BOOL fullSize) {
  const float r = fullSize ? radius : radius / 5;
  // Each of the 15 bands from pole to pole adds 31 pairs of vertices, 15 x 31 x 2 = 930 in all.
  // The pair at j = 30 repeats the position of j = 0, which closes the band and lets the strip run
  // on into the next one without a restart.
  for (int i = 0; i < 15; ++i) {
    for (int j = 0; j <= 30; ++j) {
      // Lower ring first, then upper: the alternation makes the zigzag from which a triangle strip
      // builds its triangles.
      for (int ring : {i + 1, i}) {
        const float theta = static_cast<float>(ring) * kSphereStep;
        const float phi = static_cast<float>(j) * kSphereStep;
        POINTVERTEX& v = vertices[cursor++];
        v.nx = std::sin(theta) * std::sin(phi);
        v.ny = std::cos(theta);
        v.nz = std::sin(theta) * std::cos(phi);
        v.x = x + r * v.nx;
        v.y = y + r * v.ny;
        v.z = z + r * v.nz;
        // A normal along x has shade 1 and gives 255 / 256, byte 254; a normal along z has shade 0
        // and gives black. Shade can reach about 1.28 for a slanted normal, which ComponentByte
        // clamps to full white.
        const double grey = 255 * Shade(v) / 256;
        v.color = VertexColor(grey, grey, grey);
      }
    }
  }
}

// ---- Contacts ----

int C3DVoltMap::SetContactsPoints(unsigned count, tagKVTELECT* contacts) {
  if (!m_pd3dDevice) return 0;
  // Device objects are made on the first call only. The flag is set after success alone, so a
  // failed attempt is taken down and the next call tries again.
  if (!m_bDeviceObjectsInited) {
    if (FAILED(InitDeviceObjects())) {
      DeleteDeviceObjects();
      return 0;
    }
    m_bDeviceObjectsInited = true;
  }
  ReleaseAndClear(m_pContactVB);
  // Both counts are cleared before anything can fail, so an early return leaves no contacts to
  // draw. A count of 0 is a valid way to remove them and still goes on to the restore step below.
  m_nContacts = m_nContactsMade = 0;
  if (count > 0) {
    // Computed in 64 bits because the product can exceed a UINT: one contact takes 930 x 28 =
    // 26,040 bytes, so 164,937 contacts fit and one more is refused instead of wrapping to a small
    // buffer.
    const unsigned long long bytes = 1ull * count * kSphereVertices * sizeof(POINTVERTEX);
    if (!contacts || bytes > kMaxBufferBytes) return 0;
    if (FAILED(m_pd3dDevice->CreateVertexBuffer(static_cast<UINT>(bytes), D3DUSAGE_WRITEONLY, kVertexFormat,
                                                D3DPOOL_MANAGED, &m_pContactVB, nullptr)))
      return 0;
    void* data = nullptr;
    if (FAILED(m_pContactVB->Lock(0, 0, &data, 0))) {
      ReleaseAndClear(m_pContactVB);
      return 0;
    }
    auto* vertices = static_cast<POINTVERTEX*>(data);
    // The cursor runs on from sphere to sphere, so contact i owns the vertices from i x 930 on.
    // UpdateContactPoints and Render find a contact by this rule. The spheres start grey; contact
    // colours arrive with UpdateContactPoints.
    UINT cursor = 0;
    for (unsigned i = 0; i < count; ++i)
      AddSphere(3, contacts[i].x, contacts[i].y, contacts[i].z, contacts[i].color, vertices, cursor,
                contacts[i].channel >= 0);
    m_pContactVB->Unlock();
    m_nContacts = m_nContactsMade = count;
  }
  const float light[4] = {60, 101, 60, 0};
  m_pd3dDevice->SetVertexShaderConstantF(1, light, 1);
  if (FAILED(RestoreDeviceObjects()))
    Cleanup3DEnvironment();
  else
    m_bActive = true;
  return 1;
}

int C3DVoltMap::UpdateContactPoints(unsigned count, tagKVTELECT* contacts) {
  if (!m_pContactVB || !contacts) return 0;
  KVT_ASSERT(count <= m_nContactsMade, kVoltMap3DUnit);
  // The assertion does not stop the call, so the count is cut here to what the buffer holds;
  // otherwise the loop would write past its end.
  count = std::min<unsigned>(count, m_nContactsMade);
  void* data = nullptr;
  if (FAILED(m_pContactVB->Lock(0, 0, &data, 0))) return 0;
  auto* vertices = static_cast<POINTVERTEX*>(data);
  for (unsigned i = 0; i < count; ++i) {
    const DWORD c = contacts[i].color;
    const double red = (c >> 16) & 0xFF, green = (c >> 8) & 0xFF, blue = c & 0xFF;
    for (UINT k = 0; k < kSphereVertices; ++k) {
      POINTVERTEX& v = vertices[static_cast<size_t>(i) * kSphereVertices + k];
      const double s = Shade(v);
      v.color = VertexColor(s * red / 256, s * green / 256, s * blue / 256);
    }
  }
  m_pContactVB->Unlock();
  // Only the contacts given here are drawn from now on. The buffer keeps all its spheres, so after
  // an update with 10 of 20 contacts a later one with 20 shows the others again.
  m_nContacts = count;
  return 1;
}

// ---- Scalp and face ----

int C3DVoltMap::MakeModelBuffers(unsigned long numVertices, unsigned long numTriangles,
                                 const tagKVTSCALPV* vertices, const unsigned short* indices, bool scalpColors,
                                 IDirect3DVertexBuffer9*& vertexBuffer, IDirect3DIndexBuffer9*& indexBuffer,
                                 DWORD& vertexCount, DWORD& triangleCount) {
  if (!m_pd3dDevice || !vertices || !indices || numVertices == 0 || numTriangles == 0) return 0;
  // 16-bit indices reach 65,536 vertices; the device draws at most MaxPrimitiveCount triangles at once.
  if (numVertices > 65536 || numTriangles > m_d3dCaps.MaxPrimitiveCount) return 0;
  const unsigned long long indexCount = 3ull * numTriangles;
  // Every index is checked before it reaches the device, since drawing with one beyond the vertex
  // buffer would read foreign memory. The array must hold three indices per triangle.
  for (unsigned long long i = 0; i < indexCount; ++i)
    if (indices[i] >= numVertices) return 0;

  // The new pair is built completely in local pointers, and the members are touched only after the
  // last step that can fail, so a failure leaves the old model and its counts matching each other.
  IDirect3DVertexBuffer9* newVertices = nullptr;
  IDirect3DIndexBuffer9* newIndices = nullptr;
  void* data = nullptr;
  if (FAILED(m_pd3dDevice->CreateVertexBuffer(static_cast<UINT>(numVertices * sizeof(POINTVERTEX)),
                                              D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS, kVertexFormat, D3DPOOL_MANAGED,
                                              &newVertices, nullptr)) ||
      FAILED(newVertices->Lock(0, 0, &data, 0))) {
    Release(newVertices);
    return 0;
  }
  auto* out = static_cast<POINTVERTEX*>(data);
  for (unsigned long i = 0; i < numVertices; ++i) {
    const tagKVTSCALPV& in = vertices[i];
    out[i] = POINTVERTEX{in.x, in.y, in.z, in.nx, in.ny, in.nz, in.color};
    // For the scalp the low byte is red: 0x000080FF gives red 255 / 256, byte 254, green 128 /
    // 256, byte 128, and blue 0, together 0xB2FE8000 with the fixed alpha.
    if (scalpColors)
      out[i].color = VertexColor((in.color & 0xFF) / 256.0, ((in.color >> 8) & 0xFF) / 256.0,
                                 ((in.color >> 16) & 0xFF) / 256.0);
  }
  newVertices->Unlock();
  if (FAILED(m_pd3dDevice->CreateIndexBuffer(static_cast<UINT>(indexCount * sizeof(WORD)), D3DUSAGE_WRITEONLY,
                                             D3DFMT_INDEX16, D3DPOOL_MANAGED, &newIndices, nullptr)) ||
      FAILED(newIndices->Lock(0, 0, &data, 0))) {
    Release(newVertices);
    Release(newIndices);
    return 0;
  }
  std::memcpy(data, indices, static_cast<size_t>(indexCount) * sizeof(WORD));
  newIndices->Unlock();

  // The references are the caller's buffer members, which still hold the old pair or null; they
  // are released here so that replacing a model does not leak it.
  Release(vertexBuffer);
  Release(indexBuffer);
  vertexBuffer = newVertices;
  indexBuffer = newIndices;
  vertexCount = numVertices;
  triangleCount = numTriangles;
  return 1;
}

int C3DVoltMap::SetScalpPoints(unsigned long numVertices, unsigned long numTriangles, tagKVTSCALPV* vertices,
                               unsigned short* indices) {
  return MakeModelBuffers(numVertices, numTriangles, vertices, indices, true, m_pScalpVB, m_pScalpIB,
                          m_dwScalpVertices, m_dwScalpTriangles);
}

int C3DVoltMap::SetFacePoints(unsigned long numVertices, unsigned long numTriangles, tagKVTSCALPV* vertices,
                              unsigned short* indices) {
  return MakeModelBuffers(numVertices, numTriangles, vertices, indices, false, m_pFaceVB, m_pFaceIB,
                          m_dwFaceVertices, m_dwFaceTriangles);
}

// Rewrites only the colours; positions, normals and indices stay. The count is the one stored when
// the model was set, so the caller's array must have at least that many records, whatever count it
// passed to the public method.
int C3DVoltMap::UpdateModelColors(IDirect3DVertexBuffer9* buffer, DWORD count, const tagKVTSCALPV* vertices,
                                  bool scalpColors) {
  if (!buffer || !vertices) return 0;
  void* data = nullptr;
  if (FAILED(buffer->Lock(0, 0, &data, 0))) return 0;
  auto* out = static_cast<POINTVERTEX*>(data);
  for (DWORD i = 0; i < count; ++i) {
    const DWORD c = vertices[i].color;
    // Here red is taken from bits 16 to 23, unlike in MakeModelBuffers: 0x00FF8000 gives the same
    // 0xB2FE8000 that 0x000080FF gives there.
    out[i].color = scalpColors ? VertexColor(((c >> 16) & 0xFF) / 256.0, ((c >> 8) & 0xFF) / 256.0, (c & 0xFF) / 256.0)
                               : c;
  }
  buffer->Unlock();
  return 1;
}

int C3DVoltMap::UpdateScalpPoints(unsigned long, tagKVTSCALPV* vertices) {
  return UpdateModelColors(m_pScalpVB, m_dwScalpVertices, vertices, true);
}

int C3DVoltMap::UpdateFacePoints(unsigned long, tagKVTSCALPV* vertices) {
  return UpdateModelColors(m_pFaceVB, m_dwFaceVertices, vertices, false);
}

void C3DVoltMap::SetMinMaxValues(float min, float max) {
  m_fMin = min;
  m_fMax = max;
}

// ---- Focus and pose ----

void C3DVoltMap::Set3DFocus(tagVECTOR3D position, float value) {
  m_fFocusValue = value;
  m_vFocus = position;
  // The focus buffer doubles as the sign that a focus is set. If it cannot be made or filled it
  // stays null, and Render shows neither the sphere nor the value.
  ReleaseAndClear(m_pFocusVB);
  void* data = nullptr;
  if (m_pd3dDevice &&
      SUCCEEDED(m_pd3dDevice->CreateVertexBuffer(kSphereVertices * sizeof(POINTVERTEX), D3DUSAGE_WRITEONLY,
                                                 kVertexFormat, D3DPOOL_MANAGED, &m_pFocusVB, nullptr))) {
    if (SUCCEEDED(m_pFocusVB->Lock(0, 0, &data, 0))) {
      UINT cursor = 0;
      AddSphere(10, static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(position.z), 0,
                static_cast<POINTVERTEX*>(data), cursor, FALSE);
      m_pFocusVB->Unlock();
    } else {
      ReleaseAndClear(m_pFocusVB);
    }
  }
  Render();
}

void C3DVoltMap::Remove3DFocus() {
  ReleaseAndClear(m_pFocusVB);
  m_vFocus = tagVECTOR3D{-1, -1, -1};
  Render();
}

// Restores the constructor's pose but draws nothing; the head is seen in it after the next Render,
// which applies the pending yaw.
void C3DVoltMap::ResetPosition() {
  m_matRotation = StartingRotation();
  m_fPendingYaw = -D3DX_PI / 2;
  m_fPendingPitch = 0;
}

// The pose is the matrix together with the pending angles: until a Render has folded them in, the
// matrix alone lacks the last turn. Save and restore all three.
void C3DVoltMap::GetRotationData(tagMATRIX4X4* rotation, float& yaw, float& pitch) {
  if (rotation) std::memcpy(rotation->m, m_matRotation.m, sizeof rotation->m);
  yaw = m_fPendingYaw;
  pitch = m_fPendingPitch;
}

void C3DVoltMap::SetRotationData(tagMATRIX4X4* rotation, float yaw, float pitch) {
  if (rotation) std::memcpy(m_matRotation.m, rotation->m, sizeof rotation->m);
  m_fPendingYaw = yaw;
  m_fPendingPitch = pitch;
}

void C3DVoltMap::GetRenderMatrice(D3DXMATRIX& world, D3DXMATRIX& view, float light[4]) {
  world = m_matWorld;
  view = m_matView;
  if (light) std::copy(m_vLight, m_vLight + 4, light);
}

void C3DVoltMap::SetRenderMatrice(D3DXMATRIX world, D3DXMATRIX view, float light[4]) {
  m_matWorld = world;
  m_matView = view;
  if (light) std::copy(light, light + 4, m_vLight);
}

// ---- Transformations ----

void C3DVoltMap::SetProjection(float aspect) {
  D3DXMatrixPerspectiveFovLH(&m_matProj, m_fFieldOfView, aspect, m_fNearPlane, m_fFarPlane);
  if (m_pd3dDevice) m_pd3dDevice->SetTransform(D3DTS_PROJECTION, &m_matProj);
}

void C3DVoltMap::UpdateCamera() {
  // The camera is kept at a height of at least 1. Its initial y is 0, so the first call already
  // raises it.
  if (m_vCameraPosition.y < 1) m_vCameraPosition.y = 1;
  D3DXQUATERNION rotation;
  D3DXQuaternionRotationYawPitchRoll(&rotation, m_fCameraYaw, m_fCameraPitch, 0);
  D3DXMatrixAffineTransformation(&m_matCamera, 1.25f, nullptr, &rotation, &m_vCameraPosition);
  // The camera matrix places the camera in the world; the view matrix has to do the opposite,
  // hence the inverse.
  D3DXMatrixInverse(&m_matView, nullptr, &m_matCamera);
}

void C3DVoltMap::ConvertPixel2ObjectLine(CPoint pixel, tagLINE3DF& line) {
  CRect client;
  GetClientRect(&client);
  const int w = client.Width(), h = client.Height();
  KVT_ASSERT(w > 0 && h > 0, kVoltMap3DUnit);
  if (w <= 0 || h <= 0) {
    line = tagLINE3DF{};
    return;
  }
  m_fAspect = static_cast<float>(w) / static_cast<float>(h);
  // Also updates the stored projection and that of the device, so picking and drawing agree on the
  // aspect of the current client area.
  SetProjection(m_fAspect);
  const float slope = std::tan(m_fFieldOfView / 2);
  // Maps the pixel to -1 to 1 across the window and scales by the view angle; y is flipped because
  // client y grows downwards. In a 400 x 200 window the aspect is 2 and the slope about 0.199, so
  // pixel (0, 0) gives dx = -0.398 and dy = 0.199, and on the far plane at 50 about (-19.9, 9.9,
  // 50).
  const float dx = slope * (static_cast<float>(pixel.x) / (static_cast<float>(w) / 2) - 1) * m_fAspect;
  const float dy = slope * (1 - static_cast<float>(pixel.y) / (static_cast<float>(h) / 2));
  D3DXVECTOR3 nearPoint(dx * m_fNearPlane, dy * m_fNearPlane, m_fNearPlane);
  D3DXVECTOR3 farPoint(dx * m_fFarPlane, dy * m_fFarPlane, m_fFarPlane);
  D3DXMATRIX inverseView, inverseWorld;
  D3DXMatrixInverse(&inverseView, nullptr, &m_matView);
  D3DXMatrixInverse(&inverseWorld, nullptr, &m_matWorld);
  // Drawing applies world and then view, so the way back undoes the view first; swapping the two
  // lines would give a wrong line.
  for (D3DXVECTOR3* p : {&nearPoint, &farPoint}) {
    D3DXVec3TransformCoord(p, p, &inverseView);
    D3DXVec3TransformCoord(p, p, &inverseWorld);
  }
  line = tagLINE3DF{nearPoint.x, nearPoint.y, nearPoint.z, farPoint.x, farPoint.y, farPoint.z};
}

// ---- Rendering ----

bool C3DVoltMap::Render() {
  if (!m_pd3dDevice) return false;
  if (m_bDeviceLost) {
    const HRESULT state = m_pd3dDevice->TestCooperativeLevel();
    // A device that is still lost cannot be drawn to or reset yet. This counts as success, so that
    // callers simply try again with a later render.
    if (state == D3DERR_DEVICELOST) return true;
    if (state == D3DERR_DEVICENOTRESET) {
      D3DDISPLAYMODE desktop{};
      // The desktop format may have changed while the device was lost, so the back buffer format
      // is refreshed before the reset.
      m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop);
      m_d3dpp.BackBufferFormat = desktop.Format;
      return SUCCEEDED(Reset3DEnvironment());
    }
    if (FAILED(state)) return false;
    m_bDeviceLost = false;
  }

  IDirect3DDevice9* device = m_pd3dDevice;
  device->SetVertexShader(nullptr);
  device->SetFVF(kVertexFormat);
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
  UpdateCamera();

  m_fPointSize = 2.56f;
  D3DXMATRIX scaling, toCentre, turnY, turnX, fromCentre, inverseRotation;
  // The scale is 1/256 and the shift is 91, 120 and 126 of these units, so the model point (91,
  // 120, 126) lands on the origin and becomes the point the head turns about.
  D3DXMatrixScaling(&scaling, 0.00390625f, 0.00390625f, 0.00390625f);
  D3DXMatrixTranslation(&toCentre, -0.35546875f, -0.46875f, -0.4921875f);
  m_matWorld = scaling * toCentre;
  D3DXMatrixRotationY(&turnY, m_fPendingYaw);
  D3DXMatrixRotationX(&turnX, m_fPendingPitch);
  // With row vectors the new turns go on the right: they act after all earlier ones, about the
  // fixed axes and not the head's own, so a sideways drag turns the same way in any pose.
  m_matRotation = m_matRotation * turnY * turnX;
  // Cleared once applied; otherwise every repaint would turn the head further.
  m_fPendingYaw = m_fPendingPitch = 0;
  D3DXVECTOR4 light(250, 200, 2600, 1), turned;
  // The inverse can fail for a matrix handed in through SetRotationData, for instance one of
  // zeros; the light is then used unturned.
  if (D3DXMatrixInverse(&inverseRotation, nullptr, &m_matRotation)) D3DXVec4Transform(&turned, &light, &inverseRotation);
  else turned = light;
  m_vLight[0] = turned.y;
  m_vLight[1] = turned.x;
  m_vLight[2] = turned.z;
  m_vLight[3] = turned.w;
  D3DXMatrixTranslation(&fromCentre, 0.06640625f, 0.64296877f, 0.19218749f);
  m_matWorld = m_matWorld * m_matRotation * fromCentre;

  device->SetVertexShaderConstantF(9, m_vLight, 1);
  device->SetTransform(D3DTS_WORLD, &m_matWorld);
  device->SetTransform(D3DTS_VIEW, &m_matView);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  device->SetRenderState(D3DRS_COLORVERTEX, TRUE);
  device->SetTexture(0, nullptr);
  const D3DXMATRIX worldView = m_matWorld * m_matView;
  D3DXMATRIX all = worldView * m_matProj;
  // Transposed so that registers 16 to 19 each hold one column, which gives one output coordinate
  // per dot product with the vertex. The world-view matrix goes to registers 20 to 23 with its
  // rows as they stand.
  D3DXMatrixTranspose(&all, &all);
  device->SetVertexShaderConstantF(20, &worldView._11, 4);
  device->SetVertexShaderConstantF(16, &all._11, 4);
  device->SetVertexDeclaration(m_pVertexDeclaration);
  device->SetVertexShader(m_pVertexShader);

  bool drawn = SUCCEEDED(device->BeginScene());
  // A missing model is skipped without counting as an error, while a failed draw clears the shared
  // flag and so stops every later draw of this scene.
  auto drawModel = [&](IDirect3DVertexBuffer9* vertices, IDirect3DIndexBuffer9* indices, DWORD vertexCount,
                       DWORD triangleCount) {
    if (!drawn || !vertices || !indices) return;
    device->SetStreamSource(0, vertices, 0, sizeof(POINTVERTEX));
    device->SetIndices(indices);
    drawn = SUCCEEDED(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, 0, triangleCount));
  };
  drawModel(m_pFaceVB, m_pFaceIB, m_dwFaceVertices, m_dwFaceTriangles);
  drawModel(m_pScalpVB, m_pScalpIB, m_dwScalpVertices, m_dwScalpTriangles);
  if (drawn && m_pContactVB && m_bShowContacts) {
    device->SetStreamSource(0, m_pContactVB, 0, sizeof(POINTVERTEX));
    // One draw call per sphere, starting at i x 930, so contact 2 begins at vertex 1860. A single
    // strip over all contacts would stretch triangles from one sphere to the next.
    for (UINT i = 0; drawn && i < m_nContacts; ++i)
      drawn = SUCCEEDED(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, i * m_nSphereVertices, kSphereTriangles));
  }
  if (drawn && m_pFocusVB) {
    device->SetStreamSource(0, m_pFocusVB, 0, sizeof(POINTVERTEX));
    drawn = SUCCEEDED(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, kSphereTriangles));
  }
  // The scene is ended also after a failed draw, so that the next render can begin one.
  device->EndScene();
  if (!drawn) return false;

  device->SetRenderState(D3DRS_POINTSIZE, FloatBits(m_fPointSize));
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  device->SetRenderState(D3DRS_COLORVERTEX, TRUE);
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // Presented before the window's context draws, since the picture would otherwise cover the bar
  // and the text. These are therefore not in the back buffer, and SaveToFile and GetBmpBits return
  // the head without them.
  const HRESULT presented = device->Present(nullptr, nullptr, nullptr, nullptr);

  // The colour bar and the focus value over the picture.
  CClientDC dc(this);
  CRect client;
  GetClientRect(&client);
  m_nClientWidth = client.Width();
  m_nClientHeight = client.Height();
  // A fifth of the longer side: a client area of 500 x 300 gives 100. A square one counts as
  // landscape.
  m_nBarThickness = std::max(m_nClientWidth, m_nClientHeight) * 20 / 100;
  m_bLandscape = m_nClientWidth >= m_nClientHeight;
  KVT_ASSERT(m_pColorScale && m_pColorScale->GetNumColors() > 0, kVoltMap3DUnit);
  // An empty scale takes the place of one not set yet, because the drawing call needs an object to
  // refer to.
  CColorScale none;
  none.Clear();
  DrawColorBarWithLabels(&dc, client, m_nBarThickness, m_bLandscape, m_pColorScale ? *m_pColorScale : none, m_fMin,
                         m_fMax);
  if (m_pFocusVB) {
    CString text;
    text.Format("%s = %.2f", KvtLoadString(kVoltMap3DValueTitle), m_fFocusValue);
    TEXTMETRIC metrics{};
    int width = 180, height = 30;
    if (dc.GetTextMetrics(&metrics)) {
      // Sized from the average character width with room for three more; the fixed size above
      // serves when the metrics cannot be read.
      width = (text.GetLength() + 3) * metrics.tmAveCharWidth;
      height = metrics.tmHeight;
    }
    CRect box(5, 5, 5 + width, 5 + height);
    dc.DrawText(text, &box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  }

  // Only noted here; the next Render goes through the recovery steps at its top.
  if (presented == D3DERR_DEVICELOST) m_bDeviceLost = true;
  return true;
}

void C3DVoltMap::SaveToFile(CString name) {
  Render();
  if (!m_pd3dDevice) return;
  IDirect3DSurface9* backBuffer = nullptr;
  if (FAILED(m_pd3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) return;
  D3DXSaveSurfaceToFile(name + ".bmp", D3DXIFF_BMP, backBuffer, nullptr, nullptr);
  backBuffer->Release();
}

void C3DVoltMap::GetBmpBits(unsigned char* buffer) {
  if (!buffer || !m_pd3dDevice) return;
  IDirect3DSurface9* backBuffer = nullptr;
  if (FAILED(m_pd3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) return;
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(backBuffer->GetDesc(&desc)) && SUCCEEDED(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    // Counted with the pitch, so any padding at the row ends is copied too. With a pitch of 4096
    // and 768 rows the surface holds 3,145,728 bytes, and only the first 256 rows are copied. The
    // caller's buffer must have room for the smaller of the two sizes.
    const unsigned long long held = 1ull * static_cast<UINT>(locked.Pitch) * desc.Height;
    std::memcpy(buffer, locked.pBits, static_cast<size_t>(std::min<unsigned long long>(held, kMaxBmpBytes)));
    backBuffer->UnlockRect();
  }
  backBuffer->Release();
}

// ---- Messages ----

void C3DVoltMap::PassToParent(WPARAM addToWParam) {
  const MSG* message = GetCurrentMessage();
  CWnd* parent = GetParent();
  if (!message || !parent) return;
  // Sends the original message, so the coordinates stay relative to this window and not to the
  // parent. For instance 2 with only the left button down, wParam becomes 2,000,001. SendMessage
  // returns only after the parent has handled it.
  parent->SendMessage(message->message, message->wParam + addToWParam, message->lParam);
}

void C3DVoltMap::OnPaint() {
  if (m_pScalpVB) Render();
  CWnd::OnPaint();
}

void C3DVoltMap::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A minimized window reports a height of 0, which must not reach the division.
  if (m_pd3dDevice && cy > 0) {
    m_fAspect = static_cast<float>(cx) / static_cast<float>(cy);
    SetProjection(m_fAspect);
  }
}

void C3DVoltMap::OnMove(int x, int y) {
  CWnd::OnMove(x, y);
  BringWindowToTop();
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x + static_cast<int>(m_nInstance) * 3000), y));
}

void C3DVoltMap::OnLButtonDown(UINT, CPoint point) {
  // With the capture, moves and the button-up still arrive when the pointer leaves the window
  // during a drag.
  SetCapture();
  m_ptLast = point;
  PassToParent(static_cast<WPARAM>(m_nInstance) * 1000000);
}

void C3DVoltMap::OnLButtonUp(UINT, CPoint) {
  ReleaseCapture();
  PassToParent(0);
}

void C3DVoltMap::OnRButtonDown(UINT, CPoint) { PassToParent(static_cast<WPARAM>(m_nInstance) * 1000000); }

void C3DVoltMap::OnRButtonUp(UINT, CPoint) { PassToParent(0); }

void C3DVoltMap::OnLButtonDblClk(UINT, CPoint) { PassToParent(0); }

void C3DVoltMap::OnMouseMove(UINT flags, CPoint point) {
  // With Ctrl held the move belongs to the parent alone and the head does not turn.
  if (flags & MK_CONTROL) {
    PassToParent(0);
    return;
  }
  if (!(flags & MK_LBUTTON)) return;
  // 100 pixels make one radian: a move of 50 to the right gives a yaw of -0.5. The angles are
  // assigned, not added, since each is the step from the last point and the Render below consumes
  // it.
  m_fPendingYaw = -static_cast<float>(point.x - m_ptLast.x) / 100;
  m_fPendingPitch = -static_cast<float>(point.y - m_ptLast.y) / 100;
  m_ptLast = point;
  // The parent is told before the render, so its handler can still read this step with
  // GetRotationData; after Render both angles are 0.
  PassToParent(static_cast<WPARAM>(m_nInstance) * 1000000);
  Render();
}

void C3DVoltMap::OnClose() { CWnd::OnClose(); }
