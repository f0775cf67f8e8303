// The software three-dimensional device: its helper library's matrices against double-precision
// references, and pictures drawn on a small back buffer checked pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/ui/d3d9.h"
#include "platform/ui/d3dx9.h"
#include "platform/ui/window.h"
#include "platform/ui/windowdc.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "uifixture.h"

namespace {

// ---- Matrices -------------------------------------------------------------------------------------------

using Mat = std::array<std::array<double, 4>, 4>;

// Vectors are rows here, as in Direct3D, so in a product the left matrix acts first: scale * turn
// * move scales, then turns, then moves. The sum needs r to start at zero.
Mat MatMul(const Mat& a, const Mat& b) {
  Mat r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}
// Each row is the image of an axis: for a positive quarter turn about x, row 1 becomes (0, 0, 1),
// so y turns toward z.
Mat RotX(double a) { return Mat{{{1, 0, 0, 0}, {0, cos(a), sin(a), 0}, {0, -sin(a), cos(a), 0}, {0, 0, 0, 1}}}; }
Mat RotY(double a) { return Mat{{{cos(a), 0, -sin(a), 0}, {0, 1, 0, 0}, {sin(a), 0, cos(a), 0}, {0, 0, 0, 1}}}; }
Mat RotZ(double a) { return Mat{{{cos(a), sin(a), 0, 0}, {-sin(a), cos(a), 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }
Mat Scale(double s) { return Mat{{{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}, {0, 0, 0, 1}}}; }
// With row vectors the translation stands in the last row, not the last column.
Mat Move(double x, double y, double z) { return Mat{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}}; }
// The transpose of a pure rotation is also its inverse, which the expected view matrix below
// relies on.
Mat Transposed(const Mat& m) {
  Mat r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = m[j][i];
  return r;
}

// The library works in single precision and the references in double, so cells are compared within
// 1e-6. The message names the matrix and the cell that differ.
void ExpectNear(const D3DXMATRIX& actual, const Mat& expected, const char* what) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual.m[i][j], expected[i][j], 1e-6) << what << " [" << i << "][" << j << "]";
}

TEST(D3DXMath, MatchesDoublePrecisionReferences) {
  const double yaw = 0.03, pitch = 0.2;
  // A yaw-pitch-roll rotation turns by roll about z, then pitch about x, then yaw about y.
  const Mat turn = MatMul(MatMul(RotZ(0), RotX(pitch)), RotY(yaw));
  D3DXQUATERNION q;
  // The arguments come in the order yaw, pitch, roll, while the rotation applies roll first. Roll
  // is 0 here, so RotZ(0) is the identity.
  D3DXQuaternionRotationYawPitchRoll(&q, 0.03f, 0.2f, 0);
  D3DXMATRIX fromQuaternion;
  D3DXMatrixRotationQuaternion(&fromQuaternion, &q);
  ExpectNear(fromQuaternion, turn, "quaternion");

  D3DXMATRIX rx;
  D3DXMatrixRotationX(&rx, -D3DX_PI / 2);
  ExpectNear(rx, RotX(-M_PI / 2), "rotation x");

  // Left-handed perspective: x and y scaled by the cotangent of half the field of view, depth 0 at the
  // near plane and 1 at the far plane, w the view-space depth.
  const double fov = 0.39269909, aspect = 4.0 / 3.0, zn = 1, zf = 50;
  // Half the angle is about 0.196, so ys is about 5.03 and the x scale, divided by the aspect,
  // about 3.77.
  const double ys = 1 / tan(fov / 2);
  // After division by w, depth 1 gives 50/49 - 50/49 = 0 and depth 50 gives (2500/49 - 50/49) / 50
  // = 1.
  const Mat projection{{{ys / aspect, 0, 0, 0}, {0, ys, 0, 0}, {0, 0, zf / (zf - zn), 1}, {0, 0, -zn * zf / (zf - zn), 0}}};
  D3DXMATRIX perspective;
  D3DXMatrixPerspectiveFovLH(&perspective, 0.39269909f, 4.0f / 3.0f, 1, 50);
  ExpectNear(perspective, projection, "perspective");

  // The camera of the head model and its inverse, which undoes each factor in the opposite order.
  const D3DXVECTOR3 position(0, 1, -2);
  D3DXMATRIX camera, view;
  // Scaling, rotation and translation are applied in that order; the null pointer stands for no
  // separate centre of rotation.
  D3DXMatrixAffineTransformation(&camera, 1.25f, nullptr, &q, &position);
  ExpectNear(camera, MatMul(MatMul(Scale(1.25), turn), Move(0, 1, -2)), "camera");
  // The result is the output pointer on success and null for a matrix without an inverse, so it
  // has to be tested before view is used.
  ASSERT_NE(D3DXMatrixInverse(&view, nullptr, &camera), nullptr);
  ExpectNear(view, MatMul(MatMul(Move(0, -1, 2), Transposed(turn)), Scale(1 / 1.25)), "inverse");

  D3DXMATRIX transposed;
  D3DXMatrixTranspose(&transposed, &perspective);
  ExpectNear(transposed, Transposed(projection), "transpose");

  // A point through the projection: its coordinates divided by w (= its depth 10).
  const D3DXVECTOR3 point(1, 2, 10);
  D3DXVECTOR3 projected;
  D3DXVec3TransformCoord(&projected, &point, &perspective);
  EXPECT_NEAR(projected.x, 1 * ys / aspect / 10, 1e-6);
  EXPECT_NEAR(projected.y, 2 * ys / 10, 1e-6);
  // For depth 10 this is (500/49 - 50/49) / 10, about 0.918: depth after projection is far from
  // linear and already close to 1.
  EXPECT_NEAR(projected.z, (10 * zf / (zf - zn) - zn * zf / (zf - zn)) / 10, 1e-6);

  D3DXMATRIX singular;
  D3DXMatrixScaling(&singular, 1, 0, 1);
  // Starts at 1 so that the 0 checked below must have been written by the call, even though the
  // inversion fails. Scaling y by 0 makes the determinant 0.
  float det = 1;
  EXPECT_EQ(D3DXMatrixInverse(&view, &det, &singular), nullptr);
  EXPECT_EQ(det, 0);
}

// ---- Device -----------------------------------------------------------------------------------------------

struct Vertex {  // the head model's vertex: position, normal, colour at offsets 0, 12 and 24
  float x, y, z;
  float nx, ny, nz;
  DWORD colour;
};
// Fill copies these bytes unchanged and passes sizeof(Vertex) as the stride, so any padding would
// shift the fields the device reads. Six floats and one DWORD make 28 bytes.
static_assert(sizeof(Vertex) == 28);
// The fields of Vertex must stay in the order position, normal, diffuse colour, which is the order
// this format prescribes.
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
// Window, back buffer and AtPixel all depend on this size; picture coordinates in the tests are
// written for 64 by 48.
constexpr int kWidth = 64, kHeight = 48;
// Each colour channel is 0x64 = 100, which differs from the triangles' colours and so marks pixels
// nothing was drawn on.
constexpr D3DCOLOR kGrey = 0xFF646464;

// A vertex at pixel coordinates (x, y) with depth z, for identity transforms.
Vertex AtPixel(double x, double y, float z, DWORD colour) {
  // Maps 0 to 64 across onto -1 to 1 and 0 to 48 down onto 1 to -1, since y points up in clip
  // space. Pixel (4, 4) becomes (-0.875, 0.833). Direct3D 9 puts pixel centres at whole
  // coordinates, so integer arguments hit a centre exactly.
  return {static_cast<float>(x / (kWidth / 2.0) - 1), static_cast<float>(1 - y / (kHeight / 2.0)), z, 0, 0, -1, colour};
}

// Gives each test its own device on a small popup window and the cycle most of them follow:
// ClearAll, Draw, then BackBuffer for a copy of the pixels. The raw interface pointers are owned
// references, released by hand in TearDown.
class D3DDeviceTest : public UiTest {
 protected:
  void SetUp() override {
    // A popup without a border has a client area equal to its rectangle, which makes the back
    // buffer exactly kWidth by kHeight.
    ASSERT_TRUE(m_window.CreateEx(0, nullptr, "head", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0));
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
    // Zeroed, so width and height stay 0 and a windowed device takes its size from the client area
    // of hDeviceWindow.
    D3DPRESENT_PARAMETERS params{};
    params.Windowed = TRUE;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.BackBufferCount = 1;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    // The device makes the depth buffer itself; without one, clearing with D3DCLEAR_ZBUFFER would
    // have no target.
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    params.hDeviceWindow = m_window.m_hWnd;
    ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_window.m_hWnd,
                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &params, &m_device),
              D3D_OK);
    ASSERT_EQ(params.BackBufferWidth, 0u);  // the client size is taken
    // Lighting is on by default in Direct3D, and this device answers E_NOTIMPL when asked to draw
    // with it. Culling is turned off so that tests may list corners in either direction.
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_device->SetFVF(kFvf);
  }
  void TearDown() override {
    // The thread count is set by a free function and not on the device, so it would outlast the
    // test that changed it.
    platform::ui::SetSoftwareDeviceThreads(0);
    // A Direct3D resource holds its device, so the buffer goes first. The count of 0 expected from
    // the device then also shows that the test left no surface, shader or texture unreleased.
    if (m_vb) m_vb->Release();
    if (m_device) {
      EXPECT_EQ(m_device->Release(), 0u);
    }
    // The device holds the interface that created it, so this count can reach 0 only after the
    // device is gone.
    if (m_d3d) {
      EXPECT_EQ(m_d3d->Release(), 0u);
    }
    m_window.DestroyWindow();
    UiTest::TearDown();
  }

  // Replaces the current vertex buffer and binds the new one to stream 0, where it stays until the
  // next Fill. The function returns void because gtest's ASSERT macros need that; they leave this
  // function only, not the calling test.
  void Fill(const std::vector<Vertex>& vertices) {
    if (m_vb) m_vb->Release();
    // Cleared at once, so a failed creation below does not leave a released pointer for TearDown
    // to release again.
    m_vb = nullptr;
    const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(Vertex));
    ASSERT_EQ(m_device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED, &m_vb, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(m_vb->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices.data(), bytes);
    ASSERT_EQ(m_vb->Unlock(), D3D_OK);
    ASSERT_EQ(m_device->SetStreamSource(0, m_vb, 0, sizeof(Vertex)), D3D_OK);
  }

  // Draws from the first vertex inside a scene of its own. The count is in triangles, not
  // vertices: a list needs three vertices for each, a strip two more than its triangles. The
  // result is returned unchecked so that the caller can judge it.
  HRESULT Draw(const std::vector<Vertex>& vertices, D3DPRIMITIVETYPE type, UINT count) {
    Fill(vertices);
    m_device->BeginScene();
    HRESULT hr = m_device->DrawPrimitive(type, 0, count);
    m_device->EndScene();
    return hr;
  }

  // Returns a copy of the picture, top row first, as 0xAARRGGBB values. It expects the original 64
  // by 48 size, so it does not fit after a Reset to another size. Checks are EXPECT and not ASSERT
  // because the function returns a value.
  std::vector<uint32_t> BackBuffer() {
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    EXPECT_EQ(desc.Width, static_cast<UINT>(kWidth));
    EXPECT_EQ(desc.Height, static_cast<UINT>(kHeight));
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    // Copied row by row because Pitch, the distance between rows in the locked surface, may be
    // larger than the 256 bytes of pixels in one.
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(&pixels[static_cast<size_t>(y) * kWidth], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                  kWidth * 4);
    surface->UnlockRect();
    // GetBackBuffer added a reference; keeping it would make the device count checked in TearDown
    // come out above 0.
    surface->Release();
    return pixels;
  }
  // There is no range check: x must be below kWidth and y below kHeight.
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[static_cast<size_t>(y) * kWidth + x]; }

  // Depth 1 is the farthest value, so under the default LESSEQUAL test the first triangle drawn at
  // a pixel passes.
  void ClearAll() { ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGrey, 1.0f, 0), D3D_OK); }

  CWnd m_window;
  IDirect3D9* m_d3d = nullptr;
  IDirect3DDevice9* m_device = nullptr;
  IDirect3DVertexBuffer9* m_vb = nullptr;
};

TEST_F(D3DDeviceTest, NearerTriangleWinsWhicheverIsDrawnFirst) {
  const std::vector<Vertex> nearRed = {AtPixel(4, 4, 0.3f, 0xFFFF0000), AtPixel(40, 4, 0.3f, 0xFFFF0000),
                                       AtPixel(4, 40, 0.3f, 0xFFFF0000)};
  const std::vector<Vertex> farGreen = {AtPixel(10, 10, 0.6f, 0xFF00FF00), AtPixel(60, 10, 0.6f, 0xFF00FF00),
                                        AtPixel(10, 46, 0.6f, 0xFF00FF00)};
  // With red first, the farther green must fail the depth test; with green first, red must
  // overwrite it. A device that ignored depth would get one of the two orders wrong.
  for (bool redFirst : {true, false}) {
    ClearAll();
    ASSERT_EQ(Draw(redFirst ? nearRed : farGreen, D3DPT_TRIANGLELIST, 1), D3D_OK);
    ASSERT_EQ(Draw(redFirst ? farGreen : nearRed, D3DPT_TRIANGLELIST, 1), D3D_OK);
    const auto pixels = BackBuffer();
    EXPECT_EQ(At(pixels, 15, 15), 0xFFFF0000u) << "red first: " << redFirst;  // both cover it
    // Only green reaches this pixel: its x + y is 62, while red ends at the line x + y = 44.
    EXPECT_EQ(At(pixels, 50, 12), 0xFF00FF00u);
    EXPECT_EQ(At(pixels, 62, 46), kGrey);  // outside both
    EXPECT_EQ(At(pixels, 0, 0), kGrey);
  }
}

TEST_F(D3DDeviceTest, ColoursAreInterpolatedAcrossTheTriangle) {
  ClearAll();
  // Corners chosen so that the centroid (20, 16) is a pixel centre.
  ASSERT_EQ(Draw({AtPixel(2, 2, 0.5f, 0xFFFF0000), AtPixel(50, 8, 0.5f, 0xFF00FF00), AtPixel(8, 38, 0.5f, 0xFF0000FF)},
                 D3DPT_TRIANGLELIST, 1),
            D3D_OK);
  const uint32_t centre = At(BackBuffer(), 20, 16);
  // At the centroid each corner weighs one third, so every channel is 255 / 3 = 85. The tolerance
  // of 1 allows for rounding.
  for (int shift : {16, 8, 0}) EXPECT_NEAR(static_cast<int>((centre >> shift) & 0xFF), 85, 1) << std::hex << centre;
}

TEST_F(D3DDeviceTest, SharedEdgesFillEachPixelOnceByTheTopLeftRule) {
  // A quad from pixel edge 2 to 10 across and 3 to 7 down, as two triangles, drawn adding its colour:
  // a pixel covered twice would come out brighter. Centres on the left and top edges are inside, those on
  // the right and bottom edges are not.
  ClearAll();
  // Replaces the grey by black, so a pixel covered once holds 0x40 in each channel and one covered
  // twice would hold 0x80.
  m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  const DWORD c = 0xFF404040;
  // The strip forms the triangles 0-1-2 and 1-2-3, which share the diagonal from (10, 3) to (2,
  // 7). Both have depth 0.5, which LESSEQUAL lets through twice, so the depth test cannot hide a
  // doubled pixel.
  ASSERT_EQ(Draw({AtPixel(2, 3, 0.5f, c), AtPixel(10, 3, 0.5f, c), AtPixel(2, 7, 0.5f, c), AtPixel(10, 7, 0.5f, c)},
                 D3DPT_TRIANGLESTRIP, 2),
            D3D_OK);
  const auto pixels = BackBuffer();
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 14; ++x) {
      // The bounds are half open: columns 2 to 9 and rows 3 to 6 are filled, column 10 and row 7
      // are not.
      const bool inside = x >= 2 && x < 10 && y >= 3 && y < 7;
      EXPECT_EQ(At(pixels, x, y), inside ? 0xFF404040u : 0xFF000000u) << x << "," << y;
    }
}

TEST_F(D3DDeviceTest, CullingAndDepthStatesChooseWhatIsDrawn) {
  // Screen-clockwise corners: the front face.
  const std::vector<Vertex> clockwise = {AtPixel(4, 4, 0.5f, 0xFFFFFFFF), AtPixel(30, 4, 0.5f, 0xFFFFFFFF),
                                         AtPixel(4, 30, 0.5f, 0xFFFFFFFF)};
  // Swapping the last two corners keeps the same area but reverses the winding.
  const std::vector<Vertex> anticlockwise = {clockwise[0], clockwise[2], clockwise[1]};
  struct Case {
    D3DCULL cull;
    bool clockwise;
    bool drawn;
  } cases[] = {{D3DCULL_CCW, true, true},  {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false},
               {D3DCULL_CW, false, true},  {D3DCULL_NONE, false, true}};
  for (const Case& c : cases) {
    ClearAll();
    // The mode names the winding that is removed: D3DCULL_CCW drops anticlockwise triangles and
    // keeps clockwise ones.
    m_device->SetRenderState(D3DRS_CULLMODE, c.cull);
    ASSERT_EQ(Draw(c.clockwise ? clockwise : anticlockwise, D3DPT_TRIANGLELIST, 1), D3D_OK);
    EXPECT_EQ(At(BackBuffer(), 8, 8), c.drawn ? 0xFFFFFFFFu : kGrey) << c.cull << " " << c.clockwise;
  }
  // Culling is off again so that the depth cases depend on the depth states alone.
  m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Depth 0.5 against a depth buffer cleared to 0.25: hidden under LESSEQUAL, shown with the test off or
  // with GREATER; with writing off a second, farther triangle is not hidden by the first.
  struct DepthCase {
    DWORD enable, func;
    bool drawn;
  } depthCases[] = {{TRUE, D3DCMP_LESSEQUAL, false}, {FALSE, D3DCMP_LESSEQUAL, true}, {TRUE, D3DCMP_GREATER, true}};
  for (const DepthCase& c : depthCases) {
    // ClearAll would set the depth to 1, so these cases clear for themselves: 0.5 <= 0.25 is false
    // and 0.5 > 0.25 is true.
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGrey, 0.25f, 0);
    m_device->SetRenderState(D3DRS_ZENABLE, c.enable);
    m_device->SetRenderState(D3DRS_ZFUNC, c.func);
    ASSERT_EQ(Draw(clockwise, D3DPT_TRIANGLELIST, 1), D3D_OK);
    EXPECT_EQ(At(BackBuffer(), 8, 8), c.drawn ? 0xFFFFFFFFu : kGrey) << c.enable << " " << c.func;
  }
  m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
  m_device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  m_device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  ClearAll();
  ASSERT_EQ(Draw(clockwise, D3DPT_TRIANGLELIST, 1), D3D_OK);
  std::vector<Vertex> farther = clockwise;
  // Depth 0.9 passes only against the cleared 1.0. Had the white triangle written its 0.5, this
  // one would be hidden and the pixel would stay white.
  for (Vertex& v : farther) v.z = 0.9f, v.colour = 0xFF0000FF;
  ASSERT_EQ(Draw(farther, D3DPT_TRIANGLELIST, 1), D3D_OK);
  EXPECT_EQ(At(BackBuffer(), 8, 8), 0xFF0000FFu);
}

TEST_F(D3DDeviceTest, AlphaBlendingMixesWithTheTarget) {
  ClearAll();
  m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Alpha 0x80 of white over 0x64: 0x64 + (255 - 0x64) * 128 / 255.
  ASSERT_EQ(Draw({AtPixel(0, 0, 0.5f, 0x80FFFFFF), AtPixel(64, 0, 0.5f, 0x80FFFFFF), AtPixel(0, 48, 0.5f, 0x80FFFFFF)},
                 D3DPT_TRIANGLELIST, 1),
            D3D_OK);
  const double expected = 100 + (255 - 100) * (128 / 255.0);
  // The formula gives about 177.8. White and the grey background have equal channels, so reading
  // the lowest one is enough.
  EXPECT_NEAR(static_cast<int>(At(BackBuffer(), 5, 5) & 0xFF), expected, 1);
}

// A sphere as the head model builds one for an electrode: 15 rings of 31 vertex pairs, one triangle strip.
std::vector<Vertex> Sphere(float radius, float cx, float cy, float cz) {
  std::vector<Vertex> v;
  // This is one fifteenth of pi: 15 steps of theta run from pole to pole and 30 steps of phi go
  // once round.
  const float step = 0.20943952f;
  // Column 30 repeats column 0 to close each ring, giving 15 * 31 * 2 = 930 vertices. The strip
  // runs on from ring to ring; the two joining triangles have all their corners on one meridian
  // and so stay inside the sphere.
  for (int i = 0; i < 15; ++i)
    for (int j = 0; j <= 30; ++j)
      for (int k : {i + 1, i}) {
        const float theta = k * step, phi = j * step;
        // The poles lie on the y axis. The unit direction serves as the normal and, times the
        // radius, as the offset from the centre.
        const float nx = std::sin(theta) * std::sin(phi), ny = std::cos(theta), nz = std::sin(theta) * std::cos(phi);
        v.push_back({cx + radius * nx, cy + radius * ny, cz + radius * nz, nx, ny, nz, 0xFFFFFFFF});
      }
  return v;
}

TEST_F(D3DDeviceTest, SphereStripCoversItsSilhouetteWithoutHoles) {
  // Orthographic: x and y scaled so that the radius is 20 pixels across, depth kept inside 0 to 1.
  D3DXMATRIX projection(20.0f / (kWidth / 2), 0, 0, 0, 0, 20.0f / (kHeight / 2), 0, 0, 0, 0, 0.25f, 0, 0, 0, 0.5f, 1);
  // Depth becomes 0.25 * z + 0.5, so the sphere's z from -1 to 1 lands between 0.25 and 0.75 and
  // no part is clipped.
  m_device->SetTransform(D3DTS_PROJECTION, &projection);
  const std::vector<Vertex> sphere = Sphere(1, 0, 0, 0);
  ASSERT_EQ(sphere.size(), 930u);
  ClearAll();
  ASSERT_EQ(Draw(sphere, D3DPT_TRIANGLESTRIP, 928), D3D_OK);
  const auto pixels = BackBuffer();
  int covered = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double dx = x - kWidth / 2.0, dy = y - kHeight / 2.0;
      const double r = std::sqrt(dx * dx + dy * dy);
      const bool drawn = At(pixels, x, y) != kGrey;
      covered += drawn;
      // Pixels within 1 of the radius 20 are not judged one by one: the 12 degree facets lie up to
      // about 0.1 pixel inside the true circle, and rounding decides at the rim.
      if (r < 19 || r > 21) {
        EXPECT_EQ(drawn, r < 19) << x << "," << y;
      }
    }
  // The disc has about 1257 pixels; the allowance of about 126 corresponds to a rim one pixel
  // wide.
  EXPECT_NEAR(covered, M_PI * 400, 2 * M_PI * 20);
}

TEST_F(D3DDeviceTest, PictureIsTheSameForEveryRunAndThreadCount) {
  D3DXMATRIX view, projection;
  D3DXMatrixTranslation(&view, 0, 0, 3);
  D3DXMatrixPerspectiveFovLH(&projection, 0.39269909f * 4, 4.0f / 3, 1, 50);
  // The spheres lie around the origin, so the view moves them 3 away from the eye, between the
  // planes at 1 and 50.
  m_device->SetTransform(D3DTS_VIEW, &view);
  m_device->SetTransform(D3DTS_PROJECTION, &projection);
  std::vector<Vertex> scene;
  for (int s = 0; s < 4; ++s) {
    // The centres are 1 apart in x and the radius is 0.8, so neighbours overlap on the screen at
    // different depths and the depth test takes part in the result.
    auto one = Sphere(0.8f, -1.5f + s, 0.3f * s - 0.5f, 0.5f * s);
    // Red tells the spheres apart (63, 126, 189, 252) and green follows the normal from 20 to 220,
    // so a wrong overlap or a different interpolation changes pixel values.
    for (Vertex& v : one) v.colour = 0xFF000000 | (0x3F * (s + 1)) << 16 | static_cast<DWORD>(v.ny * 100 + 120) << 8;
    scene.insert(scene.end(), one.begin(), one.end());
  }
  // Sets the thread count, then clears, draws and reads back the whole scene, so that calls differ
  // in nothing but that count.
  auto render = [&](unsigned threads) {
    platform::ui::SetSoftwareDeviceThreads(threads);
    ClearAll();
    Fill(scene);
    m_device->BeginScene();
    // Every sphere is a strip of its own, starting at a multiple of 930; one long strip would draw
    // connecting triangles between them.
    for (UINT s = 0; s < 4; ++s) EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, s * 930, 928), D3D_OK);
    m_device->EndScene();
    return BackBuffer();
  };
  const auto one = render(1);
  // A second run with one thread shows results that vary between runs; the run with four shows
  // results that depend on how the work is divided.
  EXPECT_EQ(one, render(1));
  EXPECT_EQ(one, render(4));
  int drawn = 0;
  for (uint32_t p : one) drawn += p != kGrey;
  // Equal pictures would prove little if they were empty, so more than a tenth of the 3072 pixels
  // must be drawn.
  EXPECT_GT(drawn, kWidth * kHeight / 10);
}

TEST_F(D3DDeviceTest, GeometryBehindTheNearPlaneIsClippedAway) {
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 4.0f / 3, 1, 50);
  m_device->SetTransform(D3DTS_PROJECTION, &projection);
  // Entirely in front of the near plane: nothing; crossing it: only the part beyond it, which here fills
  // the lower half of the picture and leaves the top row alone.
  ClearAll();
  ASSERT_EQ(Draw({{-1, 0, 0.5f, 0, 0, 0, 0xFFFFFFFF}, {1, 0, 0.5f, 0, 0, 0, 0xFFFFFFFF}, {0, 0, -3, 0, 0, 0, 0xFFFFFFFF}},
                 D3DPT_TRIANGLELIST, 1),
            D3D_OK);
  for (uint32_t p : BackBuffer()) ASSERT_EQ(p, kGrey);
  ASSERT_EQ(Draw({{-50, -1, 20, 0, 0, 0, 0xFFFFFFFF}, {50, -1, 20, 0, 0, 0, 0xFFFFFFFF}, {0, -1, -20, 0, 0, 0, 0xFFFFFFFF}},
                 D3DPT_TRIANGLELIST, 1),
            D3D_OK);
  const auto pixels = BackBuffer();
  // This row sees the plane y = -1 at a depth of about 1.9, just beyond the near plane at 1. It
  // would stay grey if a triangle crossing the near plane were dropped whole.
  EXPECT_EQ(At(pixels, 32, kHeight - 1), 0xFFFFFFFFu);
  // The corner at z = -20 has a negative w, and dividing y = -1 by it would give a point above the
  // middle. Clipping has to come before the division to keep such a point out of the picture.
  EXPECT_EQ(At(pixels, 32, 0), kGrey);
}

TEST_F(D3DDeviceTest, CornersAtPositionsBeyondSinglePrecisionAreDroppedOrClippedAndSpareTheRest) {
  // A head turned by a degenerate focus gives corners that are infinite, not a number, or so large that the
  // clipper's arithmetic overflows. A triangle with a corner that is no position is dropped; one with a corner
  // far away is clipped to the strip it covers on the screen (here between the lines x + y = 70 and 90, going
  // up for a corner far up and right, down for one far down and left). The good triangle is drawn either way.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Vertex> good = {AtPixel(4, 4, 0.5f, 0xFFFF0000), AtPixel(30, 4, 0.5f, 0xFFFF0000),
                                    AtPixel(4, 30, 0.5f, 0xFFFF0000)};
  const struct {
    // Used for both x and y of the third corner. The value 3e38 is still a finite float, just
    // below the largest one, so a check for finite input lets it pass.
    float corner;
    int greenPixels;  // 0: none; 1: some
    int x, y;         // a pixel in the strip when it is drawn
  } cases[] = {{inf, 0, 0, 0}, {-inf, 0, 0, 0}, {nan, 0, 0, 0}, {3e38f, 1, 59, 25}, {-3e38f, 1, 45, 35}};
  for (const auto& c : cases) {
    std::vector<Vertex> vertices = {AtPixel(40, 30, 0.5f, 0xFF00FF00), AtPixel(60, 30, 0.5f, 0xFF00FF00),
                                    {c.corner, c.corner, 0.5f, 0, 0, -1, 0xFF00FF00}};
    // The good triangle follows the bad one in the same call, so giving up at the bad corner would
    // leave pixel (8, 8) grey. The call reports D3D_OK even when a triangle is dropped.
    vertices.insert(vertices.end(), good.begin(), good.end());
    ClearAll();
    ASSERT_EQ(Draw(vertices, D3DPT_TRIANGLELIST, 2), D3D_OK) << c.corner;
    const auto pixels = BackBuffer();
    EXPECT_EQ(At(pixels, 8, 8), 0xFFFF0000u) << c.corner;
    // Counted over the whole picture, since a badly handled corner could leave stray pixels
    // anywhere.
    const auto green = std::count(pixels.begin(), pixels.end(), 0xFF00FF00u);
    if (c.greenPixels == 0) {
      EXPECT_EQ(green, 0) << c.corner;
    } else {
      EXPECT_EQ(At(pixels, c.x, c.y), 0xFF00FF00u) << c.corner;
      EXPECT_EQ(At(pixels, 50, 45), kGrey) << c.corner;  // x + y beyond the strip
    }
  }
}

TEST_F(D3DDeviceTest, IndexedTrianglesAndRequestsOutsideTheBuffersFail) {
  ClearAll();
  Fill({AtPixel(2, 2, 0.5f, 0xFFFFFFFF), AtPixel(30, 2, 0.5f, 0xFFFFFFFF), AtPixel(2, 30, 0.5f, 0xFFFFFFFF),
        AtPixel(30, 30, 0.5f, 0xFFFFFFFF)});
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(m_device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  // The first three indices form a valid triangle; the second triple names vertex 7, while the
  // buffer holds only vertices 0 to 3.
  const WORD indices[6] = {1, 2, 3, 0, 1, 7};
  void* data = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, indices, sizeof indices);
  ib->Unlock();
  m_device->SetIndices(ib);
  ib->Release();  // the device keeps its own reference

  m_device->BeginScene();
  EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3D_OK);
  // The calls run in order while the array is initialised, inside the open scene, and are judged
  // afterwards. Starting at index 3, two triangles need indices up to 8 of the 6 there are;
  // starting at vertex 2, one triangle needs vertex 4. Three constants from c94 would reach c96.
  struct Bad {
    const char* what;
    HRESULT hr;
  } bad[] = {
      {"index 7 beyond the vertices", m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 1)},
      {"indices beyond the buffer", m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2)},
      {"vertex range beyond the buffer", m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 9, 0, 1)},
      {"vertices beyond the buffer", m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1)},
      {"point list", m_device->DrawPrimitive(D3DPT_POINTLIST, 0, 1)},
      {"no primitives", m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0)},
      {"second BeginScene", m_device->BeginScene()},
      {"unknown render state", m_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(8), 0)},
      {"cull mode 4", m_device->SetRenderState(D3DRS_CULLMODE, 4)},
      {"unknown vertex format bit", m_device->SetFVF(kFvf | 0x100)},
      {"constants beyond c95", m_device->SetVertexShaderConstantF(94, std::array<float, 12>{}.data(), 3)},
  };
  m_device->EndScene();
  for (const Bad& b : bad) EXPECT_EQ(b.hr, D3DERR_INVALIDCALL) << b.what;
  // The same draw would be valid inside a scene, so the failure comes from the missing BeginScene
  // alone.
  EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << "outside a scene";
  EXPECT_EQ(m_device->EndScene(), D3DERR_INVALIDCALL);
  // Fixed-function lighting is not built: asking for it fails rather than drawing something else.
  m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
  // A scene must be open here, or the draw would fail with D3DERR_INVALIDCALL before showing the
  // answer for lighting.
  m_device->BeginScene();
  EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), E_NOTIMPL);
  m_device->EndScene();

  const auto pixels = BackBuffer();
  EXPECT_EQ(At(pixels, 25, 25), 0xFFFFFFFFu);  // the triangle 1, 2, 3
  // This corner belongs to vertex 0, which only refused calls used, so grey here shows that they
  // drew nothing.
  EXPECT_EQ(At(pixels, 4, 4), kGrey);
  // The device holds the last reference to the index buffer; unbinding lets the buffer go before
  // TearDown checks the device's count.
  m_device->SetIndices(nullptr);
}

TEST_F(D3DDeviceTest, ConstantsAndDeclarationsReadBackAsTheyWereGiven) {
  const float set[8] = {0.4f, 0.4f, 0.4f, 0.7f, 0.2f, 0.2f, 0.2f, 0.7f};
  // The count is in registers of four floats, so the eight values fill c7 and c8.
  ASSERT_EQ(m_device->SetVertexShaderConstantF(7, set, 2), D3D_OK);
  float got[8] = {};
  ASSERT_EQ(m_device->GetVertexShaderConstantF(7, got, 2), D3D_OK);
  EXPECT_TRUE(std::equal(set, set + 8, got));
  // Only c95 would fit; a request that runs past the last register fails as a whole.
  EXPECT_EQ(m_device->GetVertexShaderConstantF(95, got, 2), D3DERR_INVALIDCALL);

  const D3DVERTEXELEMENT9 layout[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                      {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                      D3DDECL_END()};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  ASSERT_EQ(m_device->CreateVertexDeclaration(layout, &declaration), D3D_OK);
  UINT count = 0;
  // A null array asks only for the count, which includes the end marker: two elements and the
  // marker make 3.
  ASSERT_EQ(declaration->GetDeclaration(nullptr, &count), D3D_OK);
  EXPECT_EQ(count, 3u);
  D3DVERTEXELEMENT9 elements[3] = {};
  // Room for two elements is too little for three, and the call must fail instead of filling in
  // part of them.
  UINT small = 2;
  EXPECT_EQ(declaration->GetDeclaration(elements, &small), D3DERR_INVALIDCALL);
  ASSERT_EQ(declaration->GetDeclaration(elements, &count), D3D_OK);
  EXPECT_EQ(elements[1].Offset, 24);
  EXPECT_EQ(elements[1].Usage, D3DDECLUSAGE_COLOR);
  // Stream 0xFF is the mark of D3DDECL_END, so the terminator is copied out too.
  EXPECT_EQ(elements[2].Stream, 0xFF);
  declaration->Release();
}

TEST_F(D3DDeviceTest, AdapterAndCapsSatisfyTheHeadModelsConfirmation) {
  // Creation succeeds only for the header's D3D_SDK_VERSION, which is 32.
  EXPECT_EQ(Direct3DCreate9(31), nullptr);
  EXPECT_EQ(m_d3d->GetAdapterCount(), 1u);
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(m_d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_GT(mode.Width, 0u);
  ASSERT_EQ(m_d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 1u);
  D3DDISPLAYMODE listed{};
  ASSERT_EQ(m_d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, &listed), D3D_OK);
  EXPECT_EQ(listed.Width, mode.Width);
  EXPECT_EQ(m_d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, mode.Format, mode.Format, TRUE), D3D_OK);
  EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format,
                                     D3DUSAGE_RENDERTARGET | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_SURFACE,
                                     mode.Format),
            D3D_OK);
  EXPECT_EQ(m_d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, mode.Format, mode.Format, D3DFMT_D16), D3D_OK);
  EXPECT_EQ(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, mode.Format, TRUE, D3DMULTISAMPLE_NONE, nullptr), D3D_OK);
  EXPECT_EQ(m_d3d->CheckDeviceType(0, D3DDEVTYPE_REF, mode.Format, mode.Format, TRUE), D3DERR_NOTAVAILABLE);
  D3DCAPS9 caps{};
  ASSERT_EQ(m_d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  // These are the blend factors that the blending tests above use; the caps must announce what the
  // device can do.
  EXPECT_TRUE((caps.SrcBlendCaps & D3DPBLENDCAPS_ONE) && (caps.DestBlendCaps & D3DPBLENDCAPS_ONE));
  EXPECT_TRUE((caps.SrcBlendCaps & D3DPBLENDCAPS_SRCALPHA) && (caps.DestBlendCaps & D3DPBLENDCAPS_INVSRCALPHA));
  EXPECT_GT(caps.MaxPointSize, 1.0f);
  EXPECT_GE(caps.VertexShaderVersion, static_cast<DWORD>(D3DVS_VERSION(1, 1)));
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);

  // Reset takes a new size; the picture starts again.
  D3DPRESENT_PARAMETERS params{};
  params.Windowed = TRUE;
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  // An explicit size takes precedence over the client area, so the back buffer becomes 20 by 10
  // while the window stays 64 by 48.
  params.BackBufferWidth = 20;
  params.BackBufferHeight = 10;
  params.EnableAutoDepthStencil = TRUE;
  params.AutoDepthStencilFormat = D3DFMT_D16;
  ASSERT_EQ(m_device->Reset(&params), D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 20u);
  EXPECT_EQ(desc.Height, 10u);
  // Direct3D requires references to the back buffer to be given up before a Reset, and another one
  // follows.
  surface->Release();
  // Full screen is refused; everything else in params is as in the Reset that succeeded.
  params.Windowed = FALSE;
  EXPECT_EQ(m_device->Reset(&params), D3DERR_INVALIDCALL);
}


// The bytes of a file, and the pixels of a 24-bit bottom-up BMP file read here without the library.
std::vector<uint8_t> ReadFile(const std::string& path) {
  const std::string bytes = testsupport::ReadBytes(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}
// Returns the pixels top row first as 0xFFRRGGBB, the layout of BackBuffer, so both can be
// compared directly. A file that is too short or not 24-bit gives an empty vector; width and
// height are set only once the header is accepted.
std::vector<uint32_t> ReadBmp24(const std::vector<uint8_t>& b, int& width, int& height) {
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
  // The two headers take 14 + 40 = 54 bytes. The size is tested first, so the later conditions
  // never read past the end.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (b[28] | b[29] << 8) != 24) return {};
  width = static_cast<int>(u32(18));
  height = static_cast<int>(u32(22));
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes (15 + 3) / 4 *
  // 4 = 16.
  const size_t row = (static_cast<size_t>(width) * 3 + 3) / 4 * 4, offset = u32(10);
  if (offset + row * height > b.size()) return {};
  std::vector<uint32_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The bottom row is stored first, so picture row y is file row height - 1 - y. The bytes of
      // a pixel are blue, green, red.
      const uint8_t* p = &b[offset + (height - 1 - y) * row + 3 * x];
      pixels.push_back(0xFF000000u | p[2] << 16 | p[1] << 8 | p[0]);
    }
  return pixels;
}

TEST_F(D3DDeviceTest, PresentShowsTheBackBufferUnderTheWindowsOwnDrawingAndSavesIt) {
  m_window.UpdateWindow();  // the first paint's erasing is over before the picture comes
  uitest::PumpMessages();
  ClearAll();
  ASSERT_EQ(Draw({AtPixel(2, 2, 0.5f, 0xFFFF0000), AtPixel(50, 8, 0.5f, 0xFF00FF00), AtPixel(8, 38, 0.5f, 0xFF0000FF)},
                 D3DPT_TRIANGLELIST, 1),
            D3D_OK);
  ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const auto pixels = BackBuffer();
  uitest::WindowPicture shown = uitest::GrabWindow(m_window.m_hWnd);
  ASSERT_EQ(shown.width, kWidth);
  ASSERT_EQ(shown.height, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = At(pixels, x, y);
      // A COLORREF keeps red in its lowest byte and the back buffer keeps blue there, so the
      // channels are taken apart and put together again.
      ASSERT_EQ(shown.At(x, y), RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) << x << "," << y;
    }
  {
    // The block ends the device context's life before the window is grabbed again.
    CClientDC dc(&m_window);
    dc.FillSolidRect(CRect(0, 0, 10, 10), RGB(1, 2, 3));
  }
  shown = uitest::GrabWindow(m_window.m_hWnd);
  EXPECT_EQ(shown.At(5, 5), RGB(1, 2, 3));
  // Pixel (20, 16) lies outside the filled square, so the presented picture must still show there.
  EXPECT_EQ(shown.At(20, 16), RGB((At(pixels, 20, 16) >> 16) & 0xFF, (At(pixels, 20, 16) >> 8) & 0xFF, At(pixels, 20, 16) & 0xFF));

  testsupport::TempFolder folder;
  const std::string path = folder.path() + "/head.bmp";
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
  EXPECT_EQ(D3DXSaveSurfaceToFile(path.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr), D3D_OK);
  surface->Release();
  int width = 0, height = 0;
  EXPECT_EQ(ReadBmp24(ReadFile(path), width, height), pixels);
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
}

TEST_F(D3DDeviceTest, HeadModelFilesLoadAndMissingOnesAreNotFound) {
  const std::string files = testsupport::SourcePath("standins/headmodel");
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  ASSERT_EQ(D3DXAssembleShaderFromFile((files + "/brain.vsh").c_str(), nullptr, nullptr, D3DXSHADER_DEBUG, &code, &errors),
            D3D_OK);
  IDirect3DVertexShader9* shader = nullptr;
  EXPECT_EQ(m_device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader), D3D_OK);
  // The shader was created from these bytes but is an object of its own, so the buffer can be
  // released before it.
  code->Release();
  shader->Release();
  IDirect3DTexture9* floor = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFile(m_device, (files + "/floor.bmp").c_str(), &floor), D3D_OK);
  EXPECT_EQ(floor->GetLevelCount(), 4u);  // 8, 4, 2 and 1 texels a side
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(floor->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Top row of the checkered 8 x 8 picture: 2 x 2 squares starting dark.
  EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[0], 0xFF606060u);
  // Squares are two texels wide, so texel 2 is the first of the lighter square.
  EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[2], 0xFF909090u);
  floor->UnlockRect(0);
  floor->Release();

  testsupport::TempFolder folder;
  // The folder is new and has no such file; 0x80070002 is the HRESULT form of the Windows error
  // for a file not found.
  EXPECT_EQ(D3DXAssembleShaderFromFile((folder / "brain.vsh").c_str(), nullptr, nullptr, 0, &code, nullptr),
            static_cast<HRESULT>(0x80070002));
  EXPECT_EQ(D3DXCreateTextureFromFile(m_device, (folder / "floor.bmp").c_str(), &floor), static_cast<HRESULT>(0x80070002));
  // A program the device cannot run names its line; a picture cut short is refused.
  const std::string bad = (folder / "bad.vsh");
  // Only the third line is at fault, which lets the check below pin down the line number in the
  // message as well as the instruction.
  testsupport::WriteBytes(bad, "vs.1.1\nmov oPos, v0\nnrm r0, v1\n");
  ASSERT_EQ(D3DXAssembleShaderFromFile(bad.c_str(), nullptr, nullptr, 0, &code, &errors), D3DXERR_INVALIDDATA);
  ASSERT_NE(errors, nullptr);
  EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("line 3: unknown instruction 'nrm'"),
            std::string::npos);
  errors->Release();
  std::vector<uint8_t> cut = ReadFile(files + "/floor.bmp");
  // One byte less leaves the header intact but the last pixel row incomplete.
  cut.resize(cut.size() - 1);
  const std::string shortBmp = (folder / "short.bmp");
  testsupport::WriteBytes(shortBmp, std::string(cut.begin(), cut.end()));
  EXPECT_EQ(D3DXCreateTextureFromFile(m_device, shortBmp.c_str(), &floor), D3DXERR_INVALIDDATA);
}

TEST_F(D3DDeviceTest, StandInProgramLightsTheHeadBrighterTowardTheLight) {
  const std::string files = testsupport::SourcePath("standins/headmodel");
  ID3DXBuffer* code = nullptr;
  ASSERT_EQ(D3DXAssembleShaderFromFile((files + "/brain.vsh").c_str(), nullptr, nullptr, D3DXSHADER_DEBUG, &code, nullptr),
            D3D_OK);
  IDirect3DVertexShader9* shader = nullptr;
  ASSERT_EQ(m_device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader), D3D_OK);
  code->Release();
  const D3DVERTEXELEMENT9 layout[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                      {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
                                      {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                                      D3DDECL_END()};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  ASSERT_EQ(m_device->CreateVertexDeclaration(layout, &declaration), D3D_OK);

  // A sphere of radius 100 model units, the light to its right, the constants as the head model sets them.
  std::vector<Vertex> sphere = Sphere(100, 0, 0, 0);
  for (Vertex& v : sphere) v.colour = 0xB2808080;
  const float c7[4] = {0.4f, 0.4f, 0.4f, 0.7f}, c8[4] = {0.2f, 0.2f, 0.2f, 0.7f}, c10[4] = {0.55f, 1, 0, 0};
  const float light[4] = {2600, 0, -200, 1};
  D3DXMATRIX world, view, projection, worldView, all;
  D3DXMatrixScaling(&world, 1 / 256.0f, 1 / 256.0f, 1 / 256.0f);
  D3DXMatrixTranslation(&view, 0, 0, 3);
  D3DXMatrixPerspectiveFovLH(&projection, 0.39269909f, 4.0f / 3, 1, 50);
  // World comes first because vectors are rows: a point is scaled to model size, then moved 3 away
  // from the eye, then projected.
  worldView = world * view;
  all = worldView * projection;
  // After transposing, each of the registers c16 to c19 holds one column of the product, so one
  // dot product with a row vector gives one output coordinate. The worldView matrix is passed
  // untransposed.
  D3DXMatrixTranspose(&all, &all);
  m_device->SetVertexShaderConstantF(7, c7, 1);
  m_device->SetVertexShaderConstantF(8, c8, 1);
  m_device->SetVertexShaderConstantF(9, light, 1);
  m_device->SetVertexShaderConstantF(10, c10, 1);
  m_device->SetVertexShaderConstantF(16, &all._11, 4);
  m_device->SetVertexShaderConstantF(20, &worldView._11, 4);
  // The declaration takes the place of the FVF set in SetUp; its offsets 0, 12 and 24 are those of
  // Vertex.
  m_device->SetVertexDeclaration(declaration);
  m_device->SetVertexShader(shader);
  ClearAll();
  ASSERT_EQ(Draw(sphere, D3DPT_TRIANGLESTRIP, 928), D3D_OK);
  auto pixels = BackBuffer();
  // The sphere is about 25 pixels across around the centre (32, 24).
  const uint32_t lit = At(pixels, 40, 24) & 0xFF, shaded = At(pixels, 24, 24) & 0xFF;
  // Makes sure the dark sample lies on the sphere; background there would make the comparison with
  // lit meaningless.
  EXPECT_NE(At(pixels, 24, 24), kGrey);
  EXPECT_GT(lit, shaded + 40) << lit << " " << shaded;
  // The expected value is 128 * 0.4 = 51.2, so the lit side, required to be more than 40 brighter,
  // must exceed about 91.
  EXPECT_NEAR(static_cast<int>(shaded), 0x80 * 0.4, 3);  // ambient only, doubled

  // Normals of length 0 make the program's colour not a number: such pixels are black.
  for (Vertex& v : sphere) v.nx = v.ny = v.nz = 0;
  ClearAll();
  ASSERT_EQ(Draw(sphere, D3DPT_TRIANGLESTRIP, 928), D3D_OK);
  pixels = BackBuffer();
  // Black and not grey shows that the triangles were still drawn and that only their colour was
  // replaced.
  EXPECT_EQ(At(pixels, 32, 24), 0xFF000000u);
  // Unbinding drops the device's references, so the two releases below are the last ones and
  // TearDown finds nothing left holding the device.
  m_device->SetVertexShader(nullptr);
  m_device->SetVertexDeclaration(nullptr);
  declaration->Release();
  shader->Release();
}

}  // namespace

