// The head view in three dimensions: its device set-up and media files, the set-up messages, the vertex
// colours and spheres, the transformations against references computed here in double precision, turning
// by mouse and what reaches the parent, the line of sight, and the rendered picture.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "headmodeltest.h"
#include "platform/ui/dialog.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowdc.h"
#include "testroot.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"
#include "workbench/reviewbars/3dvoltmap.h"
#include "workbench/reviewbars/3dvoltmapsetup.h"

namespace {

namespace fs = std::filesystem;
// The assertion tests compare this name with the whole list that the counter collected, so they
// demand exactly one report from the view's unit; a second report or one from another unit fails
// them.
constexpr char kUnit[] = "3DVoltageMap";
using headtest::kPi;
using headtest::TestHead;
using headtest::Vertex;
// The alpha expected in shaded vertices, or-ed with the three colour bytes. It replaces whatever
// alpha the record carries: a scalp record of 0xFF000000 must come out as plain kAlpha. Face
// vertices are the exception, as they keep the record's value unchanged.
constexpr DWORD kAlpha = 0xB2000000;  // 178

// ---- References in double precision (row vectors: in A x B, A applies first) ----

using Mat = std::array<std::array<double, 4>, 4>;

Mat Identity() {
  Mat m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
  return m;
}
// Apply(v, Mul(a, b)) equals Apply(Apply(v, a), b), so chains of Mul read from left to right in
// the order the steps happen. Swapping the arguments gives a different pose as soon as a rotation
// meets a translation. The result must start at zero because the loop adds into it.
Mat Mul(const Mat& a, const Mat& b) {
  Mat r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}
// The sine signs follow the row vector convention. RotX(-pi/2), the view's starting rotation,
// takes (0, 0, 1) to (0, 1, 0), so the model's z axis ends up pointing along y. Transposing the
// signs would turn the other way.
Mat RotX(double a) {
  Mat m = Identity();
  m[1][1] = std::cos(a), m[1][2] = std::sin(a), m[2][1] = -std::sin(a), m[2][2] = std::cos(a);
  return m;
}
// The minus sign sits in the first row here, not in the last as with RotX; that keeps both
// rotations of the same handedness. RotY(pi/2) takes (0, 0, 1) to (1, 0, 0).
Mat RotY(double a) {
  Mat m = Identity();
  m[0][0] = std::cos(a), m[0][2] = -std::sin(a), m[2][0] = std::sin(a), m[2][2] = std::cos(a);
  return m;
}
// The corner element stays 1, so a point's w is untouched and no division is needed after scaling.
Mat Scale(double s) {
  Mat m = Identity();
  m[0][0] = m[1][1] = m[2][2] = s;
  return m;
}
// The offsets stand in the last row, where a point with w = 1 picks them up and a direction with w
// = 0 does not.
Mat Translate(double x, double y, double z) {
  Mat m = Identity();
  m[3][0] = x, m[3][1] = y, m[3][2] = z;
  return m;
}
// Needed for the vertex program's registers: c16 to c19 hold the combined matrix transposed, while
// c20 to c23 hold theirs as it is.
Mat Transpose(const Mat& a) {
  Mat t{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) t[i][j] = a[j][i];
  return t;
}
// Gauss-Jordan with partial pivoting.
Mat Inverse(Mat a) {
  // The steps that reduce a to the identity are repeated on r, which started as the identity and
  // so ends as the inverse. The argument is a copy, so the caller's matrix survives. The matrix
  // must be invertible; a singular one would lead to a division by a zero pivot.
  Mat r = Identity();
  for (int c = 0; c < 4; ++c) {
    // Rows above c already hold their finished pivots, so the search starts at c and looks
    // downwards for the largest magnitude. This also avoids a zero on the diagonal, which
    // rotations by a right angle produce.
    int pivot = c;
    for (int i = c + 1; i < 4; ++i)
      if (std::fabs(a[i][c]) > std::fabs(a[pivot][c])) pivot = i;
    std::swap(a[c], a[pivot]);
    std::swap(r[c], r[pivot]);
    // Kept in a variable because the loop overwrites a[c][c] with 1 when j reaches c; dividing by
    // the element itself would leave the later columns undivided.
    const double p = a[c][c];
    for (int j = 0; j < 4; ++j) a[c][j] /= p, r[c][j] /= p;
    for (int i = 0; i < 4; ++i) {
      if (i == c) continue;
      // Copied for the same reason as the pivot: at j = c the element becomes 0, and the columns
      // after it would then have nothing subtracted.
      const double f = a[i][c];
      for (int j = 0; j < 4; ++j) a[i][j] -= f * a[c][j], r[i][j] -= f * r[c][j];
    }
  }
  return r;
}
Mat PerspectiveLH(double fov, double aspect, double zn, double zf) {
  Mat m{};
  // With the 1 in m[2][3] the resulting w is the view depth. Depth zn = 1 gives (50 - 50) / 49 = 0
  // and depth zf = 50 gives (2500 - 50) / 49 / 50 = 1, the depth range of Direct3D. For a field of
  // pi/8, y is about 5.027, and an aspect of 4/3 makes the x factor about 3.770.
  const double y = 1 / std::tan(fov / 2);
  m[0][0] = y / aspect, m[1][1] = y, m[2][2] = zf / (zf - zn), m[2][3] = 1, m[3][2] = -zn * zf / (zf - zn);
  return m;
}
std::array<double, 4> Apply(const std::array<double, 4>& v, const Mat& m) {
  // The result keeps its w undivided; callers that want a point divide by the fourth component
  // themselves.
  std::array<double, 4> r{};
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k) r[j] += v[k] * m[k][j];
  return r;
}

// Reads 16 consecutive floats in row order, so callers pass the address of a matrix's first
// element. The tolerance is absolute, not relative. Mismatches do not stop the loop, so a wrong
// matrix is reported with each of its wrong elements.
void ExpectMatrix(const float* actual, const Mat& expected, const char* what, double tolerance = 1e-6) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(actual[i * 4 + j], expected[i][j], tolerance) << what << " [" << i << "][" << j << "]";
}

// The starting pose after the first render and the camera: the view's transformations for a client area
// of the aspect given.
struct Pose {
  // The camera places the eye in the world and view is its inverse; world takes model units to
  // world units.
  Mat rotation, camera, view, world, projection;
};
Pose PoseAfterRender(const Mat& rotation, double aspect) {
  Pose p;
  p.rotation = rotation;
  // The order matters: scale, turn about x, turn about y, then move. With the move placed first,
  // the camera's position would be scaled and turned as well.
  p.camera = Mul(Mul(Scale(1.25), Mul(RotX(0.2), RotY(0.03))), Translate(0, 1, -2));
  p.view = Inverse(p.camera);
  // The first offset is the head's centre after the division by 256: 0.35546875 x 256 = 91,
  // 0.46875 x 256 = 120 and 0.4921875 x 256 = 126. The centre thus lies at the origin when the
  // rotation applies, so the head turns on the spot, and the last translation then puts it at its
  // place in the scene.
  p.world = Mul(Mul(Mul(Scale(1 / 256.0), Translate(-0.35546875, -0.46875, -0.4921875)), rotation),
                Translate(0.06640625, 0.64296877, 0.19218749));
  p.projection = PerspectiveLH(kPi / 8, aspect, 1, 50);
  return p;
}

// ---- The view with its state in reach ----

class TestView : public C3DVoltMap {
 public:
  using C3DVoltMap::C3DVoltMap;
  using C3DVoltMap::AddSphere;
  using C3DVoltMap::Cleanup3DEnvironment;
  using C3DVoltMap::ConfirmDevice;
  using C3DVoltMap::DisplayErrorMsg;
  using C3DVoltMap::FindMediaFileCch;
  using C3DVoltMap::InitDeviceObjects;
  using C3DVoltMap::DeleteDeviceObjects;
  // The flag is static and therefore shared by every view in the process. Once a message of kind 1
  // has set it, later views stay silent too, so a test that leaves it set would hide the messages
  // the next test expects.
  static void ForgetMustExit() { s_bMustExitShown = false; }
  IDirect3D9* Direct3D() const { return m_pD3D; }
  // Handed out without a further reference: the view stays the owner, and a test that wants the
  // device to outlive the clean-up must call AddRef itself.
  IDirect3DDevice9* Device() const { return m_pd3dDevice; }
  const D3DPRESENT_PARAMETERS& PresentParams() const { return m_d3dpp; }
  // Reads through the settings chosen during set-up, so InitializeDrawEnvironment must have
  // succeeded before.
  D3DDEVTYPE ChosenType() const { return m_pSettings->device->deviceType; }
  std::vector<int> ConfirmedProcessing() const { return m_pSettings->combo->vertexProcessingTypes; }
  static constexpr int kSoftware = SOFTWARE_VP, kMixed = MIXED_VP, kHardware = HARDWARE_VP;
  IDirect3DTexture9* Floor() const { return m_pFloorTexture; }
  IDirect3DTexture9* Texture() const { return m_pTexture; }
  IDirect3DVertexDeclaration9* Declaration() const { return m_pVertexDeclaration; }
  IDirect3DVertexShader9* Shader() const { return m_pVertexShader; }
  IDirect3DVertexBuffer9* Contacts() const { return m_pContactVB; }
  IDirect3DVertexBuffer9* Focus() const { return m_pFocusVB; }
  IDirect3DVertexBuffer9* Scalp() const { return m_pScalpVB; }
  IDirect3DVertexBuffer9* Face() const { return m_pFaceVB; }
  DWORD ScalpVertices() const { return m_dwScalpVertices; }
  UINT ContactsDrawn() const { return m_nContacts; }
  const D3DXMATRIX& Camera() const { return m_matCamera; }
  const D3DXMATRIX& Projection() const { return m_matProj; }
  // Reads one register of four floats back from the device, which must exist. The result code is
  // not looked at; the array starts as zeros, so the comparison in the test is what notices a
  // failed read.
  std::array<float, 4> Constant(UINT reg) const {
    std::array<float, 4> c{};
    m_pd3dDevice->GetVertexShaderConstantF(reg, c.data(), 1);
    return c;
  }
  // Copies the vertices out, so a snapshot stays comparable after the view rewrites the buffer. A
  // null buffer or a failed lock gives an empty vector, which is why callers check the size before
  // indexing where a buffer may be absent. The count must not exceed what the buffer holds, since
  // the copy does not compare it with the buffer's size.
  static std::vector<POINTVERTEX> Vertices(IDirect3DVertexBuffer9* buffer, size_t count) {
    std::vector<POINTVERTEX> out(count);
    void* data = nullptr;
    if (!buffer || FAILED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY))) return {};
    std::memcpy(out.data(), data, count * sizeof(POINTVERTEX));
    buffer->Unlock();
    return out;
  }
};

// The parent: keeps the mouse and move messages the view sends it.
class RecordingParent : public CWnd {
 public:
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Message> received;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // The range runs from move through left down, left up and left double click to right down and
    // right up, whose message numbers are consecutive. A right double click comes after
    // WM_RBUTTONUP and is not recorded. The message then takes its normal way through CWnd.
    if (message == WM_MOVE || (message >= WM_MOUSEMOVE && message <= WM_RBUTTONUP))
      received.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A test calls Make for a view with a device and then usually Load for the model; the media files
// are copied once for the suite, while the host window and the view are new for each test. The
// tests share the process, so what is global (screen metrics, shown message boxes, the exit flag)
// is put back around each one.
class HeadModelTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    uitest::StartToolkit();
    // The media files, as the build puts them beside Bedrock, in the template folder of the tests' root.
    for (const char* name : {"brain.vsh", "floor.bmp"})
      fs::copy_file(testsupport::BuildPath(std::string("lib/DEFTEMPLATE/") + name), wbtest::Templates() + name,
                    fs::copy_options::overwrite_existing);
  }
  void SetUp() override {
    // A fixed screen size and resolution keep window sizes and rendered text independent of the
    // machine the test runs on.
    platform::ui::SetScreen(1920, 1080, 96);
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 400), nullptr, 0));
    // Throws away boxes left from before, so that a test counts its own.
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    // The view goes first, while its parent window still exists. Waiting for the fixture's
    // destructor would reverse more than that: scale and head are declared after view and would be
    // destroyed before it. The pump afterwards clears messages still queued for the windows.
    view.reset();
    parent.DestroyWindow();
    uitest::PumpMessages();
    TestView::ForgetMustExit();
    platform::ui::ResetSystemMetrics();
  }
  // A view of the instance at (0, 0) with the client size given, its device set up.
  void Make(int width, int height, unsigned instance = 0) {
    // The new view is constructed before the assignment destroys an earlier one, so a test that
    // makes several resets the pointer between them. The client size given here becomes the size
    // of the back buffer. A failed ASSERT leaves this helper, not the calling test.
    view = std::make_unique<TestView>(instance);
    ASSERT_TRUE(view->CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW), "D3D",
                               WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &parent, 1));
    ASSERT_EQ(view->InitializeDrawEnvironment(0), 0);
  }
  // The head: contacts, face and scalp, coloured from the default scale, and the scale's range.
  void Load() {
    // Colouring comes first because the calls below read the colours from the records. Contacts
    // come next, as the first contacts make the device objects. The update after the set matters
    // for the picture: both read the scalp's colours, but in opposite byte orders, so the colours
    // drawn are those of the update. Counts of triangles are a third of the index counts.
    head.Colour(scale);
    ASSERT_EQ(view->SetContactsPoints(static_cast<unsigned>(head.contacts.size()), head.contacts.data()), 1);
    ASSERT_EQ(view->SetFacePoints(static_cast<unsigned long>(head.face.size()), head.faceTriangles.size() / 3,
                                  head.face.data(), head.faceTriangles.data()),
              1);
    ASSERT_EQ(view->SetScalpPoints(static_cast<unsigned long>(head.scalp.size()), head.scalpTriangles.size() / 3,
                                   head.scalp.data(), head.scalpTriangles.data()),
              1);
    ASSERT_EQ(view->UpdateScalpPoints(0, head.scalp.data()), 1);
    ASSERT_EQ(view->UpdateContactPoints(static_cast<unsigned>(head.contacts.size()), head.contacts.data()), 1);
    view->SetColorScale(&scale);
    view->SetMinMaxValues(-50, 50);
  }
  D3DXMATRIX World() {
    // The call fills three outputs; the view matrix and the light are dropped here.
    D3DXMATRIX world, viewMatrix;
    float light[4];
    view->GetRenderMatrice(world, viewMatrix, light);
    return world;
  }
  std::string Templates() const { return wbtest::Templates(); }

  RecordingParent parent;
  std::unique_ptr<TestView> view;
  TestHead head;
  CColorScale scale;
};

// ---- Set-up ----

TEST_F(HeadModelTest, SetUpMakesAWindowedDeviceAndTheFirstContactsItsObjects) {
  Make(200, 150);
  ASSERT_NE(view->Device(), nullptr);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  const D3DPRESENT_PARAMETERS& pp = view->PresentParams();
  EXPECT_TRUE(pp.Windowed);
  EXPECT_EQ(pp.BackBufferWidth, 200u);
  EXPECT_EQ(pp.BackBufferHeight, 150u);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(pp.BackBufferCount, 1u);
  EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_TRUE(pp.EnableAutoDepthStencil);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(pp.PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));
  EXPECT_EQ(pp.hDeviceWindow, view->m_hWnd);
  EXPECT_EQ(view->ChosenType(), D3DDEVTYPE_HAL);
  // Each way of vertex processing was confirmed; the device is made with software processing all the same.
  EXPECT_EQ(view->ConfirmedProcessing(), (std::vector<int>{TestView::kHardware, TestView::kMixed, TestView::kSoftware}));
  EXPECT_EQ(view->Floor(), nullptr);  // made by the first contacts

  ASSERT_EQ(view->SetContactsPoints(static_cast<unsigned>(head.contacts.size()), head.contacts.data()), 1);
  EXPECT_NE(view->Floor(), nullptr);
  ASSERT_NE(view->Texture(), nullptr);
  EXPECT_EQ(view->Texture()->GetLevelCount(), 1u);
  D3DSURFACE_DESC desc{};
  view->Texture()->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 256u);
  EXPECT_EQ(desc.Height, 256u);
  EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(view->Texture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Counts the texels that differ, so a wrong texture gives one failure with a number instead of
  // up to 65536. Rows are found through Pitch, which may be larger than 256 x 2 bytes. In this
  // 4-bit format 0x3CCC means alpha 3 and red, green and blue 12 of 15.
  int others = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      others += reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x] != 0x3CCC;
  view->Texture()->UnlockRect(0);
  EXPECT_EQ(others, 0);

  EXPECT_EQ(view->Constant(7), (std::array<float, 4>{0.4f, 0.4f, 0.4f, 0.7f}));
  EXPECT_EQ(view->Constant(8), (std::array<float, 4>{0.2f, 0.2f, 0.2f, 0.7f}));
  EXPECT_EQ(view->Constant(10), (std::array<float, 4>{0.55f, 1, 0, 0}));
  // The first three components are compared; the fourth is deliberately left out of the
  // expectation.
  const std::array<float, 4> c1 = view->Constant(1);
  EXPECT_EQ((std::array<float, 3>{c1[0], c1[1], c1[2]}), (std::array<float, 3>{60, 101, 60}));

  ASSERT_NE(view->Declaration(), nullptr);
  D3DVERTEXELEMENT9 elements[4] = {};
  // Room for position, normal and colour plus the end marker, which GetDeclaration counts as an
  // element. Two FLOAT3 of 12 bytes come before the colour, hence the offsets 0, 12 and 24, which
  // must agree with the layout of POINTVERTEX.
  UINT count = 4;
  ASSERT_EQ(view->Declaration()->GetDeclaration(elements, &count), D3D_OK);
  ASSERT_EQ(count, 4u);
  const BYTE usages[3] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_COLOR};
  const BYTE types[3] = {D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_D3DCOLOR};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(elements[i].Offset, 12 * i);
    EXPECT_EQ(elements[i].Usage, usages[i]);
    EXPECT_EQ(elements[i].Type, types[i]);
  }
  EXPECT_NE(view->Shader(), nullptr);
  EXPECT_EQ(view->ContactsDrawn(), 21u);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(HeadModelTest, AMissingMediaFileFailsTheFirstContactsWithoutAMessage) {
  for (const char* name : {"floor.bmp", "brain.vsh"}) {
    SCOPED_TRACE(name);
    // The file is renamed, not deleted, and must be back before the round ends: the second half of
    // the round loads it again, and the other tests use the same folder.
    const std::string file = Templates() + name, aside = file + ".aside";
    fs::rename(file, aside);
    Make(64, 48);
    // SetContactsPoints reports failure as a bare 0, so the error code is read from
    // InitDeviceObjects directly. The objects it made before failing are then released, which lets
    // the following call start from nothing.
    if (std::string(name) == "floor.bmp") {
      EXPECT_EQ(view->InitDeviceObjects(), C3DVoltMap::kErrMediaNotFound);
      view->DeleteDeviceObjects();
    }
    EXPECT_EQ(view->SetContactsPoints(static_cast<unsigned>(head.contacts.size()), head.contacts.data()), 0);
    EXPECT_EQ(view->Contacts(), nullptr);
    EXPECT_EQ(view->Floor(), nullptr);  // what was made is gone again
    EXPECT_EQ(view->Declaration(), nullptr);
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
    fs::rename(aside, file);
    // With the file back the next contacts make everything.
    EXPECT_EQ(view->SetContactsPoints(1, head.contacts.data()), 1);
    EXPECT_NE(view->Shader(), nullptr);
    // The next round renames the other file and needs a view that has not loaded its media yet.
    view.reset();
  }
}

TEST_F(HeadModelTest, MediaPathsAreCheckedButNotLimitedTo260Characters) {
  Make(64, 48);
  char buffer[16];
  // Each call has one unusable argument: no buffer, a length of 9, no name. The name floor.bmp has
  // 9 characters and needs a tenth for the terminating null. The 16 bytes further down would hold
  // the bare name but not the folder in front of it, so that call must fail as well.
  EXPECT_EQ(view->FindMediaFileCch(nullptr, 100, "floor.bmp"), E_INVALIDARG);
  EXPECT_EQ(view->FindMediaFileCch(buffer, 9, "floor.bmp"), E_INVALIDARG);
  EXPECT_EQ(view->FindMediaFileCch(buffer, 10, nullptr), E_INVALIDARG);
  EXPECT_TRUE(FAILED(view->FindMediaFileCch(buffer, sizeof buffer, "floor.bmp")));  // does not fit
  std::vector<char> path(4096);
  EXPECT_EQ(view->FindMediaFileCch(path.data(), 4096, "floor.bmp"), S_OK);
  EXPECT_EQ(std::string(path.data()), Templates() + "floor.bmp");
  // The value is the HRESULT form of the system error 2, file not found. The cast is needed
  // because the literal does not fit a signed 32-bit number.
  EXPECT_EQ(view->FindMediaFileCch(path.data(), 4096, "missing.bmp"), static_cast<HRESULT>(0x80070002));

  // A program folder (the root of its own user) deeper than 260 characters, and a temporary root seeded
  // from DEFTEMPLATE as the build makes it, each in a process of its own.
  testsupport::TempFolder folder, runtime;
  // Each turn adds 41 characters, slash included, until the length passes 300. The folder is
  // therefore beyond 260 whatever the length of the temporary folder's own path.
  std::string deep = folder.path();
  while (deep.size() <= 300) deep += "/a_folder_of_forty_characters_in_its_name";
  fs::create_directories(deep + "/TEMPLATE");
  for (const char* name : {"brain.vsh", "floor.bmp"})
    fs::copy_file(testsupport::BuildPath(std::string("lib/DEFTEMPLATE/") + name), deep + "/TEMPLATE/" + name);
  // This folder gets DEFTEMPLATE but no TEMPLATE. In the temporary case the expected path lies
  // under the runtime folder, so a result pointing into the program folder fails the comparison.
  const std::string program = folder.path() + "/program";
  fs::create_directories(program);
  fs::copy(testsupport::BuildPath("lib/DEFTEMPLATE"), program + "/DEFTEMPLATE");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string root;
  } cases[] = {
      {"deep root", {deep + "/"}, deep + "/"},
      {"temporary root", {program + "/", "temporary"}, runtime.path() + "/Quilmara/"},
  };
  for (const Case& c : cases) {
    // The root belongs to the process, so each case runs the helper as a child. The comparison
    // covers the whole output, including the backslash that ends the template path.
    std::vector<std::string> argv{testsupport::BuildProgram("workbench_headmodelroot_helper")};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::string output;
    const testsupport::ChildEnd end =
        testsupport::RunProgram(argv, &output, nullptr, {"XDG_RUNTIME_DIR=" + runtime.path()});
    EXPECT_TRUE(end.Succeeded()) << c.what;
    EXPECT_EQ(output, "0 1 " + c.root + "TEMPLATE\\\n") << c.what;
  }
}

TEST_F(HeadModelTest, ConfirmationAsksPointSizeAndShaderOnlyOfHardwareProcessing) {
  Make(64, 48);
  D3DCAPS9 good{};
  ASSERT_EQ(view->Device()->GetDeviceCaps(&good), D3D_OK);
  // The variants start from the device's real capabilities and change one field each, so a refusal
  // can be traced to that field.
  D3DCAPS9 small = good;
  small.MaxPointSize = 1;
  D3DCAPS9 oldShader = good;
  oldShader.VertexShaderVersion = D3DVS_VERSION(1, 0);
  D3DCAPS9 noOne = good;
  noOne.DestBlendCaps &= ~DWORD{D3DPBLENDCAPS_ONE};
  // The same capabilities pass or fail by the behaviour asked for: a point size of 1 fails with
  // hardware processing and passes with software. The blend mode and the back buffer format count
  // for software processing too. D3DFMT_D16 is a depth format and so cannot serve as a render
  // target.
  struct Case {
    const char* what;
    D3DCAPS9 caps;
    DWORD behaviour;
    D3DFORMAT backBuffer;
    bool passes;
  } cases[] = {
      {"hardware", good, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8, true},
      {"hardware, point size 1", small, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8, false},
      {"mixed, shader 1.0", oldShader, D3DCREATE_MIXED_VERTEXPROCESSING, D3DFMT_X8R8G8B8, false},
      {"software, point size 1", small, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8, true},
      {"software, shader 1.0", oldShader, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8, true},
      {"software, no blend one", noOne, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_X8R8G8B8, false},
      {"software, back buffer not a target", good, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DFMT_D16, false},
  };
  for (Case& c : cases)
    EXPECT_EQ(SUCCEEDED(view->ConfirmDevice(&c.caps, c.behaviour, D3DFMT_X8R8G8B8, c.backBuffer)), c.passes) << c.what;
}

TEST_F(HeadModelTest, MessagesShowTheirTextsAndAfterAnExitNoMore) {
  Make(64, 48);
  const std::string exitLine = "\n\nThis sample will now exit.";
  const std::string refLine =
      "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D feature "
      "set, but runs very slowly.";
  const std::string media = "Could not load required media.";
  // The kind decides what surrounds the text: 0 and 3 show it alone, 2 adds the switch to the
  // reference device, and 1 adds the exit line and the error icon. Texts are compared character by
  // character, line breaks included. The case of kind 1 must stay last, because no message is
  // shown after it.
  struct Case {
    HRESULT code;
    DWORD kind;
    std::string text;
    UINT icon;
  } cases[] = {
      {C3DVoltMap::kErrNoDirect3D, 0,
       "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
       "installed on your\nsystem.  Also make sure that this program\nwas compiled with header files that match\nthe "
       "installed DirectX DLLs.",
       MB_ICONWARNING},
      {C3DVoltMap::kErrNoCompatibleDevices, 0, "Could not find any compatible Direct3D\ndevices.", MB_ICONWARNING},
      {C3DVoltMap::kErrNoWindowableDevices, 0,
       "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your desktop "
       "settings to a\n16- or 32-bit display mode and re-run this\nsample.",
       MB_ICONWARNING},
      {C3DVoltMap::kErrNoHardwareDevice, 0, "No hardware-accelerated Direct3D devices\nwere found.", MB_ICONWARNING},
      {C3DVoltMap::kErrHalNotCompatible, 0,
       "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator.",
       MB_ICONWARNING},
      {C3DVoltMap::kErrNoWindowedHal, 0,
       "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running to see "
       "a\nlist of available devices and modes.",
       MB_ICONWARNING},
      {C3DVoltMap::kErrNoDesktopHal, 0,
       "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
       "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes.",
       MB_ICONWARNING},
      {C3DVoltMap::kErrNoHalThisMode, 0,
       "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator with the "
       "current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of available devices "
       "and modes.",
       MB_ICONWARNING},
      {C3DVoltMap::kErrNullRefDevice, 0,
       "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer only has "
       "a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the full\nreference "
       "device.\n",
       MB_ICONWARNING},
      {C3DVoltMap::kErrMediaNotFound, 0, media, MB_ICONWARNING},
      {static_cast<HRESULT>(0x80070002), 2, media + refLine, MB_ICONWARNING},
      {C3DVoltMap::kErrNonZeroRefCount, 3,
       "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).", MB_ICONWARNING},
      {static_cast<HRESULT>(0x8007000E), 0, "Not enough memory.", MB_ICONWARNING},
      {D3DERR_OUTOFVIDEOMEMORY, 0, "Not enough video memory.", MB_ICONWARNING},
      {static_cast<HRESULT>(0x80004005), 0,
       "Generic application error. Enable\ndebug output for detailed information.", MB_ICONWARNING},
      {C3DVoltMap::kErrResetFailed, 1, "Could not reset the Direct3D device." + exitLine, MB_ICONERROR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view->DisplayErrorMsg(c.code, c.kind), c.code);
    const std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
    // Stops the test before shown[0] is read from an empty list. Taking the boxes also empties the
    // store, so each case sees just its own.
    ASSERT_EQ(shown.size(), 1u) << std::hex << c.code;
    EXPECT_EQ(std::string(shown[0].text), c.text);
    EXPECT_EQ(shown[0].type & MB_ICONMASK, c.icon) << std::hex << c.code;
  }
  // After a message of kind 1 the process shows none.
  EXPECT_EQ(view->DisplayErrorMsg(C3DVoltMap::kErrNoDirect3D, 1), C3DVoltMap::kErrNoDirect3D);
  // The code still comes back although nothing is shown; callers can rely on the result whether or
  // not the user saw a message.
  EXPECT_EQ(view->DisplayErrorMsg(C3DVoltMap::kErrMediaNotFound, 0), C3DVoltMap::kErrMediaNotFound);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());

  // A driver-internal error always counts as kind 1.
  TestView::ForgetMustExit();
  view->DisplayErrorMsg(D3DERR_DRIVERINTERNALERROR, 0);
  const std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(std::string(shown[0].text), "A serious problem occured inside the display driver." + exitLine);
  EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  // The driver error was passed with kind 0 and must have set the exit flag all the same, so this
  // later message stays hidden.
  view->DisplayErrorMsg(C3DVoltMap::kErrNoDirect3D, 2);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(HeadModelTest, CleanupWithReferencesLeftSaysSo) {
  Make(64, 48);
  ASSERT_EQ(view->SetContactsPoints(1, head.contacts.data()), 1);
  IDirect3DDevice9* device = view->Device();
  // This extra reference keeps the device alive through the clean-up and is what provokes the
  // message. The Release at the end must return 0, which shows that the view gave up its own
  // references; the pointer is dead from then on.
  device->AddRef();
  view->Cleanup3DEnvironment();
  EXPECT_EQ(view->Device(), nullptr);
  EXPECT_EQ(view->Floor(), nullptr);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(),
            std::vector<std::string>{"A D3D object has a non-zero reference\ncount (meaning things were not "
                                     "properly\ncleaned up)."});
  EXPECT_EQ(device->Release(), 0u);
  // Without a device the view draws nothing and says so by its result.
  EXPECT_FALSE(view->Render());
}

// ---- Colours and spheres ----

TEST_F(HeadModelTest, ModelColoursFollowTheirByteOrders) {
  Make(64, 48);
  ASSERT_EQ(view->SetContactsPoints(1, head.contacts.data()), 1);
  // A channel value v comes out as v / 256 x 255, rounded: 255 gives 254.004 and so 254, 128 gives
  // 127.5 and so 128, 25 gives 24.9 and so 25. In the third record the bytes from the lowest up
  // are 00, FF, 80; the set takes them as red, green, blue, the update as blue, green, red.
  struct Case {
    DWORD record;
    DWORD scalpSet;     // red read from bits 0 to 7
    DWORD scalpUpdate;  // red read from bits 16 to 23
  } cases[] = {
      {0x000000FF, kAlpha | 0xFE0000, kAlpha | 0x0000FE},  // red, then blue
      {0x00191919, kAlpha | 0x191919, kAlpha | 0x191919},  // the grey alike
      {0x0080FF00, kAlpha | 0x00FE80, kAlpha | 0x80FE00},  // 255 -> 254, 128 stays, 0 stays
      {0xFF000000, kAlpha, kAlpha},                        // the record's alpha is not read
  };
  std::vector<tagKVTSCALPV> records;
  for (const Case& c : cases) records.push_back(Vertex(0, 0, 0, 0, 0, 1, c.record));
  std::vector<unsigned short> triangle = {0, 1, 2, 1, 2, 3};
  ASSERT_EQ(view->SetScalpPoints(4, 2, records.data(), triangle.data()), 1);
  ASSERT_EQ(view->SetFacePoints(4, 2, records.data(), triangle.data()), 1);
  // Snapshots taken now, since the updates below write into the same buffers.
  const auto scalpSet = TestView::Vertices(view->Scalp(), 4);
  const auto faceSet = TestView::Vertices(view->Face(), 4);
  ASSERT_EQ(view->UpdateScalpPoints(999, records.data()), 1);  // the count given is not used
  // Changes the colours after the scalp's update and before the face's, so a face that kept its
  // old colours would be noticed. The record 0x000000FF becomes 0x000101FE. The scalp's
  // expectations still refer to the unchanged records.
  for (tagKVTSCALPV& r : records) r.color ^= 0x00010101;
  ASSERT_EQ(view->UpdateFacePoints(0, records.data()), 1);
  const auto scalpUpdated = TestView::Vertices(view->Scalp(), 4);
  const auto faceUpdated = TestView::Vertices(view->Face(), 4);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(scalpSet[i].color, cases[i].scalpSet) << i;
    EXPECT_EQ(scalpUpdated[i].color, cases[i].scalpUpdate) << i;
    EXPECT_EQ(faceSet[i].color, cases[i].record) << i;
    EXPECT_EQ(faceUpdated[i].color, cases[i].record ^ 0x00010101) << i;
  }
}

TEST_F(HeadModelTest, ModelCountsAreCheckedAndAFailedSetKeepsTheModel) {
  Make(64, 48);
  ASSERT_EQ(view->SetContactsPoints(1, head.contacts.data()), 1);
  std::vector<tagKVTSCALPV> records(4, Vertex(0, 0, 0, 0, 0, 1, 0));
  std::vector<unsigned short> indices = {0, 1, 2, 1, 2, 3};
  ASSERT_EQ(view->SetScalpPoints(4, 2, records.data(), indices.data()), 1);
  // With four vertices the highest valid index is 3, so the 4 at the end is the first one out of
  // range.
  std::vector<unsigned short> beyond = {0, 1, 2, 1, 2, 4};
  // A 16-bit index reaches 65536 vertices, 0 to 65535; this is one more. The records really exist,
  // so it is the count that must be refused.
  std::vector<tagKVTSCALPV> many(65537, Vertex(0, 0, 0, 0, 0, 1, 0));
  // The calls run in order while the array is initialised, before the loop looks at a result. The
  // last case claims 0x100000 triangles with six indices behind it, so the count has to be refused
  // before the indices are read.
  struct Case {
    const char* what;
    int result;
  } cases[] = {
      {"an index beyond the vertices", view->SetScalpPoints(4, 2, records.data(), beyond.data())},
      {"no vertices", view->SetScalpPoints(0, 2, records.data(), indices.data())},
      {"no triangles", view->SetScalpPoints(4, 0, records.data(), indices.data())},
      {"no records", view->SetScalpPoints(4, 2, nullptr, indices.data())},
      {"no indices", view->SetFacePoints(4, 2, records.data(), nullptr)},
      {"more vertices than 16-bit indices reach", view->SetScalpPoints(65537, 2, many.data(), indices.data())},
      {"more triangles than a draw takes", view->SetScalpPoints(4, 0x100000, records.data(), indices.data())},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, 0) << c.what;
  // The model set before the refusals must still be the one drawn. The one attempt at a face was
  // refused, so its update has nothing to write to and returns 0.
  EXPECT_EQ(view->ScalpVertices(), 4u);
  EXPECT_EQ(view->UpdateFacePoints(0, records.data()), 0);  // no face
  view->SetColorScale(&scale);
  EXPECT_TRUE(view->Render());
}

TEST_F(HeadModelTest, SpheresRunRingByRingAndAreGreyByTheirNormals) {
  Make(64, 48);
  std::vector<POINTVERTEX> sphere(C3DVoltMap::kSphereVertices + 1);
  UINT cursor = 0;
  view->AddSphere(3, 10, 20, 30, 0x00FF0000, sphere.data(), cursor, TRUE);
  // 15 bands of 31 positions with two vertices each make 930. The cursor is advanced by the call,
  // which lets several spheres follow one another in one buffer.
  ASSERT_EQ(cursor, 930u);
  // This is 2 pi / 30: 30 steps go once round the y axis and 15 steps go from pole to pole.
  // Position 30 repeats position 0 and closes the band.
  const double step = 0.20943952;
  size_t k = 0;
  for (int i = 0; i < 15; ++i)
    for (int j = 0; j <= 30; ++j)
      for (int ring : {i + 1, i}) {
        const POINTVERTEX& v = sphere[k++];
        // t is the angle from the positive y axis and p the angle round it. The inner loop takes
        // the ring further from the pole first; exchanging the two would reverse the order in
        // which the vertices alternate.
        const double t = ring * step, p = j * step;
        const double n[3] = {std::sin(t) * std::sin(p), std::cos(t), std::sin(t) * std::cos(p)};
        EXPECT_NEAR(v.nx, n[0], 1e-5) << k;
        EXPECT_NEAR(v.ny, n[1], 1e-5) << k;
        EXPECT_NEAR(v.nz, n[2], 1e-5) << k;
        EXPECT_NEAR(v.x, 10 + 3 * n[0], 1e-4) << k;
        EXPECT_NEAR(v.y, 20 + 3 * n[1], 1e-4) << k;
        EXPECT_NEAR(v.z, 30 + 3 * n[2], 1e-4) << k;
        EXPECT_NEAR(std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1.0, 1e-6);
        // At a pole ny is 1 and the grey is 0.8 x 255 / 256 = 0.797, which gives 203. The sum can
        // reach about 1.28 between the axes, so the limit to 1 is needed. The vertex's own normal
        // is used, so that a tiny difference in the normal does not show up as a colour off by
        // one.
        const double grey = std::min(1.0, (std::fabs(v.nx) + 0.8 * std::fabs(v.ny)) * 255 / 256);
        const DWORD g = static_cast<DWORD>(std::floor(grey * 255 + 0.5));
        ASSERT_EQ(v.color, kAlpha | g << 16 | g << 8 | g) << k;  // the colour argument is not used
      }

  // Contact radii by channel, the focus at a fifth of 10, and contacts coloured by the same shading.
  std::vector<tagKVTELECT> contacts(2, head.contacts[0]);
  contacts[0].channel = -1;
  contacts[1].channel = 0;
  ASSERT_EQ(view->SetContactsPoints(2, contacts.data()), 1);
  const auto drawn = TestView::Vertices(view->Contacts(), 2 * 930);
  ASSERT_EQ(drawn.size(), 1860u);
  auto radius = [](const POINTVERTEX& v, float x, float y, float z) {
    return std::sqrt((v.x - x) * (v.x - x) + (v.y - y) * (v.y - y) + (v.z - z) * (v.z - z));
  };
  const tagKVTELECT& c = contacts[0];
  EXPECT_NEAR(radius(drawn[100], c.x, c.y, c.z), 0.6, 1e-4);
  EXPECT_NEAR(radius(drawn[930 + 100], c.x, c.y, c.z), 3, 1e-4);
  // Set before the focus because Set3DFocus renders, and rendering without a colour scale raises
  // an assertion.
  view->SetColorScale(&scale);
  view->Set3DFocus(tagVECTOR3D{5, 6, 7}, 1.5f);
  const auto focus = TestView::Vertices(view->Focus(), 930);
  ASSERT_EQ(focus.size(), 930u);
  EXPECT_NEAR(radius(focus[500], 5, 6, 7), 2, 1e-5);

  contacts[1].color = 0x00FF8000;  // red 255, green 128
  ASSERT_EQ(view->UpdateContactPoints(2, contacts.data()), 1);
  const auto coloured = TestView::Vertices(view->Contacts(), 2 * 930);
  // Steps of 37 sample 26 vertices of the second sphere at varying rings and positions. Red and
  // green are shaded and limited separately: at a pole the factor 0.8 turns red 255 into 203 and
  // green 128 into 102, while blue stays 0.
  for (size_t i = 930; i < 1860; i += 37) {
    const POINTVERTEX& v = coloured[i];
    const double s = std::fabs(v.nx) + 0.8 * std::fabs(v.ny);
    auto byte = [](double x) { return static_cast<DWORD>(std::floor(std::clamp(x, 0.0, 1.0) * 255 + 0.5)); };
    EXPECT_EQ(v.color, kAlpha | byte(s * 255 / 256) << 16 | byte(s * 128 / 256) << 8) << i;
  }
  // A count beyond the contacts made is reported and drawn as far as there are contacts.
  wbtest::AssertCounter asserts;
  // Just two records stand behind the claimed five, so the view must limit the count before it
  // reads them. The later update with 1 draws one contact even though the buffer still has room
  // for two.
  EXPECT_EQ(view->UpdateContactPoints(5, contacts.data()), 1);
  EXPECT_EQ(asserts.Units(), std::vector<std::string>{kUnit});
  EXPECT_EQ(view->ContactsDrawn(), 2u);
  EXPECT_EQ(view->UpdateContactPoints(1, contacts.data()), 1);
  EXPECT_EQ(view->ContactsDrawn(), 1u);
}

// ---- Transformations and turning ----

TEST_F(HeadModelTest, MatricesOfTheFirstRenderMatchTheirReferences) {
  Make(200, 150);
  Load();
  // Read before the first render, when the starting yaw of -pi/2 is still waiting beside the
  // rotation. The render multiplies it into the matrix and sets it to 0, which is why the
  // reference below has the extra RotY(-pi/2).
  tagMATRIX4X4 rotation{};
  float yaw = 0, pitch = 0;
  view->GetRotationData(&rotation, yaw, pitch);
  ExpectMatrix(&rotation.m[0][0], RotX(-kPi / 2), "starting rotation");
  EXPECT_NEAR(yaw, -kPi / 2, 1e-6);
  EXPECT_EQ(pitch, 0);

  ASSERT_TRUE(view->Render());
  const Pose pose = PoseAfterRender(Mul(RotX(-kPi / 2), RotY(-kPi / 2)), 200.0 / 150);
  view->GetRotationData(&rotation, yaw, pitch);
  ExpectMatrix(&rotation.m[0][0], pose.rotation, "rotation");
  EXPECT_EQ(yaw, 0);
  EXPECT_EQ(pitch, 0);
  ExpectMatrix(&view->Camera()._11, pose.camera, "camera");
  ExpectMatrix(&view->Projection()._11, pose.projection, "projection");
  D3DXMATRIX world, viewMatrix;
  float light[4];
  view->GetRenderMatrice(world, viewMatrix, light);
  ExpectMatrix(&viewMatrix._11, pose.view, "view");
  ExpectMatrix(&world._11, pose.world, "world");
  // The light is fixed in the world and is turned back into the head's frame by the inverse
  // rotation. Here (250, 200, 2600) becomes (2600, 250, 200), and the view delivers its first two
  // components exchanged: (250, 2600, 200). The tolerance grows with the 2600 because a float's
  // precision is relative.
  const std::array<double, 4> turned = Apply({250, 200, 2600, 1}, Inverse(pose.rotation));
  const double expectedLight[4] = {turned[1], turned[0], turned[2], turned[3]};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(light[i], expectedLight[i], 1e-6 * 2600) << "light " << i;
  EXPECT_EQ(view->Constant(9), (std::array<float, 4>{light[0], light[1], light[2], light[3]}));

  const Mat worldView = Mul(pose.world, pose.view);
  float c16[16], c20[16];
  view->Device()->GetVertexShaderConstantF(16, c16, 4);
  view->Device()->GetVertexShaderConstantF(20, c20, 4);
  ExpectMatrix(c16, Transpose(Mul(worldView, pose.projection)), "c16 to c19");
  ExpectMatrix(c20, worldView, "c20 to c23");

  // A new size sets the projection of its aspect on the device.
  view->MoveWindow(0, 0, 300, 150);
  uitest::PumpMessages();
  D3DMATRIX projection{};
  view->Device()->GetTransform(D3DTS_PROJECTION, &projection);
  ExpectMatrix(&projection._11, PerspectiveLH(kPi / 8, 2, 1, 50), "projection after the resize");
}

TEST_F(HeadModelTest, DraggingTurnsTheHeadAndTellsTheParent) {
  Make(200, 150);
  Load();
  ASSERT_TRUE(view->Render());
  tagMATRIX4X4 before{};
  float yaw, pitch;
  view->GetRotationData(&before, yaw, pitch);
  // Drops what creating and showing the view sent, so the counts below cover the drag alone.
  parent.received.clear();

  // The button press sets the starting point, and the move of 100 pixels to the right turns by -1
  // radian, that is 0.01 per pixel. The new turn is multiplied on the right, so it applies after
  // the pose reached so far and turns about the world's y axis, not the head's own.
  uitest::MouseDown(view->m_hWnd, POINT{50, 60});
  uitest::MouseMove(view->m_hWnd, POINT{150, 60}, MK_LBUTTON);
  tagMATRIX4X4 after{};
  view->GetRotationData(&after, yaw, pitch);
  Mat start;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) start[i][j] = before.m[i][j];
  ExpectMatrix(&after.m[0][0], Mul(start, RotY(-1)), "turned by -1 about y");
  const D3DXMATRIX world = World();
  ExpectMatrix(&world._11, PoseAfterRender(Mul(start, RotY(-1)), 200.0 / 150).world, "world");
  ASSERT_EQ(parent.received.size(), 2u);
  EXPECT_EQ(parent.received[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(parent.received[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(parent.received[0].lParam, MAKELPARAM(50, 60));
  EXPECT_EQ(parent.received[1].message, static_cast<UINT>(WM_MOUSEMOVE));
  EXPECT_EQ(parent.received[1].wParam, static_cast<WPARAM>(MK_LBUTTON));
  EXPECT_EQ(parent.received[1].lParam, MAKELPARAM(150, 60));

  // With Ctrl the move only informs the parent; without the button nothing happens.
  parent.received.clear();
  uitest::MouseMove(view->m_hWnd, POINT{180, 90}, MK_LBUTTON, MK_CONTROL);
  uitest::MouseMove(view->m_hWnd, POINT{20, 10});
  tagMATRIX4X4 still{};
  view->GetRotationData(&still, yaw, pitch);
  // Compared bit for bit: a Ctrl move must not touch the rotation at all, not even by a turn of
  // zero that rounds differently. The single message counted below is the Ctrl move; the move
  // without a button does not reach the parent.
  EXPECT_EQ(std::memcmp(&still, &after, sizeof still), 0);
  EXPECT_EQ(yaw, 0);
  ASSERT_EQ(parent.received.size(), 1u);
  EXPECT_EQ(parent.received[0].wParam, static_cast<WPARAM>(MK_LBUTTON | MK_CONTROL));
  uitest::MouseUp(view->m_hWnd, POINT{20, 10});
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(HeadModelTest, AnInstanceMarksWhatItPassesOn) {
  Make(200, 150, 2);
  parent.received.clear();
  uitest::MouseDown(view->m_hWnd, POINT{10, 20});
  EXPECT_EQ(::GetCapture(), view->m_hWnd);
  uitest::MouseUp(view->m_hWnd, POINT{10, 20});
  uitest::MouseDown(view->m_hWnd, POINT{10, 20}, MK_RBUTTON);
  uitest::MouseUp(view->m_hWnd, POINT{10, 20}, MK_RBUTTON);
  uitest::DoubleClick(view->m_hWnd, POINT{10, 20});
  std::vector<std::pair<UINT, WPARAM>> seen;
  for (const RecordingParent::Message& m : parent.received) {
    seen.emplace_back(m.message, m.wParam);
    EXPECT_EQ(m.lParam, MAKELPARAM(10, 20));
  }
  // Instance 2 adds 2000000 to the wParam of the button-down messages, which tells the parent
  // which view was hit. Releases arrive with 0 and the double click with the bare button flag. A
  // double click is a full sequence of down, up, double click, up, hence the last four entries.
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_LBUTTONDOWN, MK_LBUTTON + 2000000}, {WM_LBUTTONUP, 0}, {WM_RBUTTONDOWN, MK_RBUTTON + 2000000},
      {WM_RBUTTONUP, 0},                      {WM_LBUTTONDOWN, MK_LBUTTON + 2000000}, {WM_LBUTTONUP, 0},
      {WM_LBUTTONDBLCLK, MK_LBUTTON},         {WM_LBUTTONUP, 0}};
  EXPECT_EQ(seen, expected);

  parent.received.clear();
  view->MoveWindow(10, 30, 200, 150);
  uitest::PumpMessages();
  ASSERT_FALSE(parent.received.empty());
  // The last message is taken, as the move may be preceded by others. The x of 10 arrives as 6010,
  // marked with 6000 for instance 2; y stays 30.
  const RecordingParent::Message& moved = parent.received.back();
  EXPECT_EQ(moved.message, static_cast<UINT>(WM_MOVE));
  EXPECT_EQ(moved.wParam, 0u);
  EXPECT_EQ(LOWORD(moved.lParam), 6010);
  EXPECT_EQ(HIWORD(moved.lParam), 30);
}

TEST_F(HeadModelTest, TheCentrePixelsLineRunsAlongTheViewDirection) {
  Make(200, 150);
  Load();
  ASSERT_TRUE(view->Render());
  tagLINE3DF line{};
  // Half of 200 x 150, so the pixel lies on the camera's axis and the expected line needs no
  // projection: it is x = y = 0 in view space.
  view->ConvertPixel2ObjectLine(CPoint(100, 75), line);
  const Pose pose = PoseAfterRender(Mul(RotX(-kPi / 2), RotY(-kPi / 2)), 200.0 / 150);
  // View space goes back to the world first and from there to the model. The depths 1 and 50 are
  // the near and far planes of the projection. The far end gets a wider tolerance, since a small
  // error in direction grows with the distance.
  const Mat back = Mul(Inverse(pose.view), Inverse(pose.world));
  const std::array<double, 4> nearPoint = Apply({0, 0, 1, 1}, back), farPoint = Apply({0, 0, 50, 1}, back);
  const double got[6] = {line.x0, line.y0, line.z0, line.x1, line.y1, line.z1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(got[i], nearPoint[i] / nearPoint[3], 1e-3) << "near " << i;
    EXPECT_NEAR(got[3 + i], farPoint[i] / farPoint[3], 1e-2) << "far " << i;
  }
  // The line passes through the model: near the head's centre (91, 120, 126) it comes within its radius.
  const double d[3] = {line.x1 - line.x0, line.y1 - line.y0, line.z1 - line.z0};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double c[3] = {91 - line.x0, 120 - line.y0, 126 - line.z0};
  // The length of the centre's offset measured along the line; away follows by Pythagoras as the
  // shortest distance to it. A positive value means that the head lies ahead of the near point and
  // not behind it.
  const double along = (c[0] * d[0] + c[1] * d[1] + c[2] * d[2]) / length;
  const double away = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] - along * along);
  EXPECT_LT(away, 75);
  EXPECT_GT(along, 0);
}

TEST_F(HeadModelTest, ResetAndRotationDataRestoreAPose) {
  Make(200, 150);
  Load();
  ASSERT_TRUE(view->Render());
  uitest::MouseDown(view->m_hWnd, POINT{50, 50});
  uitest::MouseMove(view->m_hWnd, POINT{80, 20}, MK_LBUTTON);
  uitest::MouseUp(view->m_hWnd, POINT{80, 20});
  tagMATRIX4X4 saved{};
  float yaw, pitch;
  view->GetRotationData(&saved, yaw, pitch);
  const D3DXMATRIX turned = World();

  // Brings back the starting rotation together with its waiting yaw, so the render that follows
  // must fold the yaw in again before the world matrix can be compared.
  view->ResetPosition();
  tagMATRIX4X4 reset{};
  view->GetRotationData(&reset, yaw, pitch);
  ExpectMatrix(&reset.m[0][0], RotX(-kPi / 2), "reset rotation");
  EXPECT_NEAR(yaw, -kPi / 2, 1e-6);
  EXPECT_EQ(pitch, 0);
  ASSERT_TRUE(view->Render());
  EXPECT_FALSE(World() == turned);

  // Yaw and pitch are 0 because the saved matrix already contains them; passing the starting yaw
  // here would turn the head once more. The world matrix must then be identical to the earlier
  // one, not just close.
  view->SetRotationData(&saved, 0, 0);
  ASSERT_TRUE(view->Render());
  EXPECT_TRUE(World() == turned);

  // The render matrices can be set until the next render computes them again.
  D3DXMATRIX world, viewMatrix;
  float light[4], other[4] = {1, 2, 3, 4};
  D3DXMatrixIdentity(&world);
  view->SetRenderMatrice(world, world, other);
  view->GetRenderMatrice(world, viewMatrix, light);
  EXPECT_EQ(std::vector<float>(light, light + 4), std::vector<float>(other, other + 4));
  ASSERT_TRUE(view->Render());
  EXPECT_TRUE(World() == turned);
}

// ---- Rendering ----

std::vector<uint32_t> ReadBmp(const std::string& path, int& width, int& height) {
  const std::string bytes = testsupport::ReadBytes(path);
  width = height = 0;
  // 54 bytes are the file header of 14 and the info header of 40. On this and the other refusals
  // the result is empty and both sizes are 0, which the caller's size checks catch.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return {};
  // Copied byte by byte because the header's fields at 10, 18 and 22 are not aligned for a 32-bit
  // read.
  auto at = [&](size_t o) {
    int32_t v;
    std::memcpy(&v, bytes.data() + o, 4);
    return v;
  };
  const int32_t offset = at(10), w = at(18), h = at(22);
  const int bits = static_cast<uint8_t>(bytes[28]) | static_cast<uint8_t>(bytes[29]) << 8;
  if (bits != 24 || w <= 0 || h == 0) return {};
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16, a width of 240
  // needs 720 and takes just that.
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
  const int rows = std::abs(h);
  if (bytes.size() < offset + stride * rows) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * rows);
  for (int y = 0; y < rows; ++y) {
    // A positive height means that the bottom row is stored first; a negative one means top first.
    // The result runs from the top either way, like the back buffer it is compared with.
    const int source = h > 0 ? rows - 1 - y : y;
    for (int x = 0; x < w; ++x) {
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + offset + source * stride + x * 3);
      // The file stores blue, green, red. Put together this way the value has red in bits 16 to
      // 23, the same as a back buffer pixel without its top byte.
      pixels[static_cast<size_t>(y) * w + x] = p[0] | p[1] << 8 | p[2] << 16;
    }
  }
  width = w, height = rows;
  return pixels;
}

TEST_F(HeadModelTest, AHeadWithAFocusLooksAsItsReferenceAndSavesItsPixels) {
  Make(240, 180);
  Load();
  view->Set3DFocus(tagVECTOR3D{91, 120, 221}, 12.345f);
  uitest::PumpMessages();
  const uitest::WindowPicture picture = uitest::GrabWindow(view->m_hWnd);
  const uitest::PictureComparison result =
      uitest::ComparePicture(picture, testsupport::SourcePath("workbench/tests/pictures/headmodel.png"));
  EXPECT_TRUE(result.equal) << result.message;
  ASSERT_EQ(picture.width, 240);
  EXPECT_EQ(picture.At(100, 175), RGB(100, 100, 100));  // the background below the head
  EXPECT_EQ(picture.At(239, 0), scale.GetColorAt(scale.GetNumColors() - 1));  // the bar's top right

  // The saved file and the back buffer hold the same pixels, which the window shows where nothing is
  // drawn over them (left of the bar's labels, below the focus value).
  testsupport::TempFolder folder;
  view->SaveToFile(CString((folder.path() + "/head").c_str()));
  int width = 0, height = 0;
  const std::vector<uint32_t> saved = ReadBmp(folder.path() + "/head.bmp", width, height);
  ASSERT_EQ(width, 240);
  ASSERT_EQ(height, 180);
  // GetBmpBits receives no length, so the caller must always provide the full 1048576 bytes,
  // although this picture fills just 240 x 180 x 4 = 172800 of them.
  std::vector<unsigned char> bits(1048576);
  view->GetBmpBits(bits.data());
  int differ = 0, differOnScreen = 0;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 240; ++x) {
      uint32_t pixel;
      std::memcpy(&pixel, bits.data() + (static_cast<size_t>(y) * 240 + x) * 4, 4);
      const uint32_t rgb = saved[static_cast<size_t>(y) * 240 + x];
      // The mask removes the top byte of the back buffer's pixel, which the 24-bit file does not
      // have.
      differ += (pixel & 0xFFFFFF) != rgb;
      if (x < 120 && y > 40) {
        const COLORREF shown = picture.At(x, y);
        // A COLORREF has red in its lowest byte, the reverse of the saved pixel, so the channels
        // are taken apart and put together again before comparing.
        differOnScreen += RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF) != shown;
      }
    }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(differOnScreen, 0);

  // Without the focus its sphere and value are gone.
  view->Remove3DFocus();
  EXPECT_EQ(view->Focus(), nullptr);
  EXPECT_NE(uitest::GrabWindow(view->m_hWnd).pixels, picture.pixels);
}

TEST_F(HeadModelTest, BackBufferBitsStopAtTheBackBuffersEnd) {
  // The small view fills 12288 bytes and must leave the rest alone. The large one would need 600 x
  // 500 x 4 = 1200000 bytes and must stop at 1048576.
  struct Case {
    int width, height;
    size_t copied;
  } cases[] = {{64, 48, 64 * 48 * 4}, {600, 500, 1048576}};
  for (const Case& c : cases) {
    Make(c.width, c.height);
    Load();
    ASSERT_TRUE(view->Render());
    // The filler shows which bytes were written. For the large view the range counted below is
    // empty and both sides are 0; there the exact length of the buffer lets a memory checker
    // notice a write past its end.
    std::vector<unsigned char> buffer(1048576, 0xAB);  // exactly the length the caller gives
    view->GetBmpBits(buffer.data());
    EXPECT_EQ(std::count(buffer.begin() + static_cast<long>(c.copied), buffer.end(), 0xAB),
              static_cast<long>(buffer.size() - c.copied))
        << c.width;
    uint32_t first;
    std::memcpy(&first, buffer.data(), 4);
    EXPECT_EQ(first, 0xFF646464u) << c.width;  // the background at the top left
    view.reset();
  }
}

TEST_F(HeadModelTest, RenderingWithoutAColourScaleIsReportedAndGoesOn) {
  Make(200, 150);
  Load();
  CColorScale empty;
  empty.Clear();
  // The cast gives both list elements the same type, without which the loop's list could not be
  // deduced. A missing scale and one without colours must behave alike.
  for (CColorScale* s : {static_cast<CColorScale*>(nullptr), &empty}) {
    view->SetColorScale(s);
    // Made anew in each round, so each render must report exactly once; the render still succeeds,
    // as the head can be drawn without its colour bar.
    wbtest::AssertCounter asserts;
    EXPECT_TRUE(view->Render());
    EXPECT_EQ(asserts.Units(), std::vector<std::string>{kUnit});
  }
  // A paint renders the head too (with a scalp), and the bar is there again.
  view->SetColorScale(&scale);
  view->Invalidate();
  uitest::PumpMessages();
  // The top right pixel belongs to the colour bar, whose upper end shows the last colour of the
  // scale.
  EXPECT_EQ(uitest::GrabWindow(view->m_hWnd).At(199, 0), scale.GetColorAt(scale.GetNumColors() - 1));
}

}  // namespace
