// The topographic map: creation, the grid and its interpolation, the projections, the window geometry, the
// cursors on the window's bitmap, printing and a picture of a 10-20 map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "plotwindowtest.h"
#include "testsupport/buildtree.h"
#include "wavestore/model/physmtg.h"
#include "workbench/reviewbars/kvtmap.h"

namespace {

using platform::ui::DrawRecord;

constexpr float kPi = kvtmap::kPi;

// The map with its geometry and bitmap in reach of the tests.
class TestMap : public CKvtMap {
 public:
  using CKvtMap::GetWndCoord;
  // The map draws on this bitmap, so the recorders are attached here and not to the window.
  CDC* Bitmap() { return m_pMemDC; }
  CMapMesh& Mesh() { return *m_pMesh; }
  WORD MapWidth() const { return m_nMapWidth; }
  WORD MapHeight() const { return m_nMapHeight; }
  WORD BarThickness() const { return m_nColorBarThickness; }
  CPoint Origin() const { return CPoint(m_nOriginX, m_nOriginY); }
  CRect Comment() const { return m_rcComment; }
  CPoint Cursor1() const { return m_pCursor1->GetWndPos(); }
};

// The order fixes which value an electrode gets, and the number of names, 21, is used as a plain
// number in some tests.
const char* const k1020[] = {"Fp1", "Fp2", "F7", "F3", "Fz", "F4", "F8", "T3", "C3", "Cz", "C4",
                             "T4",  "T5",  "P3", "Pz", "P4", "T6", "O1", "O2", "Fpz", "Oz"};

std::vector<CPolar3D> Positions1020() {
  std::vector<CPolar3D> positions;
  for (const char* name : k1020) positions.push_back(CPhysicalMontage::GetStdElecPosition(name));
  return positions;
}

// Steps of 5 from -50 for Fp1 to -50 + 20 x 5 = 50 for Oz, which just fills the range that Make
// passes as minimum and maximum.
std::vector<float> Values1020() {
  std::vector<float> values;
  for (size_t i = 0; i < std::size(k1020); ++i) values.push_back(-50.0f + 5.0f * static_cast<float>(i));
  return values;
}

// The fills of a recording that are a cell's or a band's (FillSolidRect), as rectangles.
std::vector<CRect> SolidFills(const std::vector<DrawRecord>& records) {
  // FillSolidRect paints through an opaque ExtTextOut, hence the operation asked for; frames drawn
  // by FrameRect are also fills but carry their own operation name.
  std::vector<CRect> fills;
  for (const DrawRecord& r : records)
    if (r.kind == DrawRecord::Kind::FillRect && r.op == "ExtTextOut") fills.push_back(CRect(r.rect));
  return fills;
}

class KvtMapTest : public plottest::WindowTest<TestMap> {
 protected:
  KvtMapTest() : WindowTest("KvtMap") {}

  // A child map of width x height pixels over the 10-20 electrodes.
  int Make(int width, int height, DWORD style = WS_CHILD | WS_VISIBLE, int colorBar = 1, UINT shape = 1,
           float planeWidth = 2, float planeHeight = 2, UINT resolution = 1600) {
    // Creates the map and paints it once, so that a test's later recordings hold only what the
    // test itself causes. The result is Create's: 1 for a map, 0 for a refusal.
    std::vector<CPolar3D> positions = Positions1020();
    std::vector<float> values = Values1020();
    CRect rect(0, 0, width, height);
    const int made = window.Create(&host, rect, static_cast<UINT>(positions.size()), positions.data(), values.data(), -50,
                                   50, 0, nullptr, shape, planeWidth, planeHeight, resolution, style, colorBar, "Karte", 7);
    Paint();
    return made;
  }

  // What a whole repaint draws on the map's bitmap.
  std::vector<DrawRecord> Repainted() {
    // The recorder must be attached before the repaint and read before it goes out of scope.
    // Invalidating everything makes the map draw its cells again, unlike Painted below.
    uitest::DrawingRecorder recorder(window.Bitmap());
    window.Invalidate(FALSE);
    Paint();
    return recorder.Records();
  }
  // Records what the change draws at once and what the following paint adds. Nothing is
  // invalidated here, so a missing fill shows that the change did not ask for the map to be drawn
  // again.
  std::vector<DrawRecord> Painted(const std::function<void()>& change) {
    uitest::DrawingRecorder recorder(window.Bitmap());
    change();
    Paint();
    return recorder.Records();
  }
};

TEST_F(KvtMapTest, CreationRefusesWhatCannotBeAMap) {
  std::vector<CPolar3D> positions = Positions1020();
  std::vector<float> values = Values1020();
  const UINT n = static_cast<UINT>(positions.size());
  // One refused argument in each row, and two accepted rows at the limits: resolutions from 1600
  // to 25600 including both ends, shapes 1 and 2. Plane sizes of 0, a maximum below the minimum,
  // an empty list and null arrays give 0.
  struct Case {
    const char* what;
    UINT count;
    bool nullPositions, nullValues;
    float min, max;
    UINT shape;
    float width, height;
    UINT resolution;
    int made;
  } cases[] = {
      {"resolution 1599", n, false, false, 0, 1, 1, 2, 2, 1599, 0},
      {"resolution 25601", n, false, false, 0, 1, 1, 2, 2, 25601, 0},
      {"shape 0", n, false, false, 0, 1, 0, 2, 2, 1600, 0},
      {"shape 3", n, false, false, 0, 1, 3, 2, 2, 1600, 0},
      {"width 0", n, false, false, 0, 1, 1, 0, 2, 1600, 0},
      {"height 0", n, false, false, 0, 1, 1, 2, 0, 1600, 0},
      {"max below min", n, false, false, 1, 0, 1, 2, 2, 1600, 0},
      {"no electrodes", 0, false, false, 0, 1, 1, 2, 2, 1600, 0},
      {"no positions", n, true, false, 0, 1, 1, 2, 2, 1600, 0},
      {"no values", n, false, true, 0, 1, 1, 2, 2, 1600, 0},
      {"resolution 1600", n, false, false, 0, 1, 1, 2, 2, 1600, 1},
      {"resolution 25600", n, false, false, 0, 1, 2, 2, 2, 25600, 1},
  };
  for (const Case& c : cases) {
    // A new map for each row, because one that was created refuses a second creation, as the check
    // below shows.
    TestMap map;
    CRect rect(0, 0, 100, 100);
    EXPECT_EQ(map.Create(&host, rect, c.count, c.nullPositions ? nullptr : positions.data(),
                         c.nullValues ? nullptr : values.data(), c.min, c.max, 0, nullptr, c.shape, c.width, c.height,
                         c.resolution, WS_CHILD, 1, "Karte", 1),
              c.made)
        << c.what;
    if (c.made) {
      EXPECT_EQ(map.Create(&host, rect, n, positions.data(), values.data(), 0, 1, 0, nullptr, 1, 2, 2, 1600, WS_CHILD, 1,
                           "Karte", 1),
                0)
          << "a second creation";
    } else {
      // After a refusal there is no window, and calls that need one must return 0.
      float min = 0, max = 0;
      EXPECT_EQ(map.GetCurrentMinMaxValue(min, max), 0) << "no window: " << c.what;
      EXPECT_EQ(map.SetElectrodeValues(values.data(), n), 0) << "no window: " << c.what;
    }
  }
  // Refusals are ordinary results: none of them may have raised an assertion.
  EXPECT_EQ(plottest::g_asserts, 0);
}

TEST_F(KvtMapTest, APopUpMapHasASunkenEdgeAndItsParentAsOwner) {
  std::vector<CPolar3D> positions = Positions1020();
  std::vector<float> values = Values1020();
  CRect rect(40, 30, 240, 230);
  ASSERT_EQ(window.Create(&host, rect, static_cast<UINT>(positions.size()), positions.data(), values.data(), -50, 50, 0,
                          nullptr, 1, 2, 2, 1600, WS_POPUP | WS_VISIBLE, 1, "Karte", 0),
            1);
  EXPECT_TRUE(window.GetExStyle() & WS_EX_CLIENTEDGE);
  // As a pop-up the map is no child window; the host is its owner instead.
  EXPECT_EQ(window.GetOwner(), &host);
  EXPECT_FALSE(window.GetStyle() & WS_CHILD);
}

TEST_F(KvtMapTest, AHundredElectrodesAreMappedAndInterpolated) {
  std::vector<CPolar3D> positions;
  std::vector<float> values;
  for (int i = 0; i < 100; ++i) {
    // Ten polar angles from 5 to 86 degrees on each of ten meridians 36 degrees apart, so no two
    // electrodes coincide. Number 57 lies at 5 + 7 x 9 = 68 and 5 x 36 = 180 degrees.
    positions.emplace_back(1, 5 + (i % 10) * 9, (i / 10) * 36);
    values.push_back(static_cast<float>(i));
  }
  CRect rect(0, 0, 200, 200);
  ASSERT_EQ(window.Create(&host, rect, 100, positions.data(), values.data(), 0, 99, 0, nullptr, 1, 2, 2, 6400,
                          WS_CHILD | WS_VISIBLE, 1, "Karte", 1),
            1);
  float value = -1;
  ASSERT_EQ(window.GetValue(positions[57], value), 1);
  // Exact equality, because on an electrode its own value is returned and no mean is formed.
  EXPECT_EQ(value, 57.0f) << "on an electrode";
  ASSERT_EQ(window.GetValue(CPolar3D(1, 50, 100), value), 1);
  // A mean with positive weights lies strictly between the smallest and the largest value, 0 and
  // 99.
  EXPECT_GT(value, 0.0f);
  EXPECT_LT(value, 99.0f);
  std::vector<float> more(100, 3.0f);
  EXPECT_EQ(window.SetElectrodeValues(more.data(), 100), 1);
  ASSERT_EQ(window.GetValue(CPolar3D(1, 50, 100), value), 1);
  EXPECT_FLOAT_EQ(value, 3.0f) << "equal values interpolate to that value";
}

TEST(MapMesh, TheDiscGridFollowsTheResolution) {
  CMapMesh mesh;
  ASSERT_EQ(mesh.SetShape(1), 1);
  ASSERT_EQ(mesh.SetSize(2, 2), 1);
  ASSERT_EQ(mesh.SetResolution(1600), 1);
  // Shape, size and resolution take effect on the cells through Build, so it comes after the
  // setters.
  mesh.Build();
  // b = floor(1600 x 4 / pi) = 2037 cells over the square, 45 x 45 of them made, cell side 2 / sqrt(2037).
  const float side = 2 / std::sqrt(2037.0f);
  std::set<float> columns, rows;
  float left = 1, right = -1;
  for (UINT i = 0; i < mesh.GetNumCells(); ++i) {
    POINT2D lt{}, rb{};
    float value = -1;
    ASSERT_EQ(mesh.GetCell(i, lt, rb, value), 1);
    EXPECT_NEAR(rb.x - lt.x, side, 1e-6);
    // In the plane y grows upwards, so a cell's top has the larger y, contrary to the window's
    // pixels.
    EXPECT_NEAR(lt.y - rb.y, side, 1e-6);
    EXPECT_EQ(value, 0.0f);
    const float cx = (lt.x + rb.x) / 2, cy = (lt.y + rb.y) / 2;
    // Cells of the disc are kept by their centres; corners may reach beyond the unit circle.
    EXPECT_LE(std::sqrt(cx * cx + cy * cy), 1.0f);
    // The sets count columns and rows by exact float values, so cells of one column must have the
    // very same left edge.
    columns.insert(lt.x);
    rows.insert(rb.y);
    left = std::min(left, lt.x);
    right = std::max(right, rb.x);
  }
  EXPECT_NEAR(side, 0.0443f, 1e-4);
  EXPECT_EQ(columns.size(), 45u);
  EXPECT_EQ(rows.size(), 45u);
  EXPECT_FLOAT_EQ(left, -1.0f);
  // 45 cells of about 0.0443 cover 1.994 of the width 2, so the grid begins at -1 and ends at
  // 0.994, short of the right edge.
  EXPECT_NEAR(right, -1 + 45 * side, 1e-5);
  EXPECT_NEAR(right, 0.994f, 1e-3);
  // About pi / 4 of the 45 x 45 = 2025 cells have their centre in the circle, some 1590, which is
  // near the 1600 asked for.
  EXPECT_GT(mesh.GetNumCells(), 1500u);
  EXPECT_LT(mesh.GetNumCells(), 1700u);

  // The rectangle keeps every cell: 40 x 40 for 1,600.
  mesh.SetShape(2);
  mesh.Build();
  EXPECT_EQ(mesh.GetNumCells(), 1600u);
  EXPECT_EQ(mesh.SetShape(0), 0);
  EXPECT_EQ(mesh.SetShape(3), 0);
  EXPECT_EQ(mesh.SetSize(0, 1), 0);
  EXPECT_EQ(mesh.SetResolution(0), 0);
  // The refused shapes have left the last accepted one in place.
  EXPECT_EQ(mesh.GetShape(), 2u);
}

TEST(MapMesh, CellsTakeTheInverseSquareDistanceMeanAndAnElectrodesOwnValueOnIt) {
  CMapMesh mesh;
  mesh.SetSize(2, 2);
  mesh.Build();
  mesh.ComputeValues();
  POINT2D lt{}, rb{};
  float value = -1;
  // A step of 97 takes samples spread over the whole grid.
  for (UINT i = 0; i < mesh.GetNumCells(); i += 97) {
    mesh.GetCell(i, lt, rb, value);
    EXPECT_EQ(value, 0.0f) << "no electrodes";
  }
  // An electrode on the centre of cell 700, two elsewhere.
  mesh.GetCell(700, lt, rb, value);
  POINT3DSPH centre{};
  // The electrode is placed with the same conversion that the test uses for a cell's centre, so
  // its distance from cell 700 is nothing and the exact value 7.25 is expected there.
  mesh.PlaneToSphere(POINT2D{(lt.x + rb.x) / 2, (lt.y + rb.y) / 2}, centre);
  CElectrodeArray electrodes;
  electrodes.Add(centre.radius, centre.azimuth, centre.polar, 7.25f);
  electrodes.Add(1, 0, kPi / 2, -20);
  electrodes.Add(1, kPi, kPi / 4, 30);
  mesh.SetElectrodes(&electrodes);
  mesh.ComputeValues();
  mesh.GetCell(700, lt, rb, value);
  EXPECT_EQ(value, 7.25f);
  // Works out a cell's value independently of the mesh's own interpolation. It reads the cell into
  // the outer lt, rb and value, so a caller must fetch the cell again before looking at them. It
  // must not be used for cell 700 as long as an electrode lies on its centre: the distance would
  // be 0 and the weight a division by zero.
  const auto direct = [&](UINT cell) {
    mesh.GetCell(cell, lt, rb, value);
    POINT3DSPH p{};
    mesh.PlaneToSphere(POINT2D{(lt.x + rb.x) / 2, (lt.y + rb.y) / 2}, p);
    // Chord distances between Cartesian points, weights 1 / d^2, summed in double.
    double sum = 0, weighted = 0;
    for (UINT e = 0; e < electrodes.GetCount(); ++e) {
      float r, az, pol, v;
      electrodes.GetAt(e, r, az, pol, v);
      const double dx = r * std::sin(pol) * std::cos(az) - p.radius * std::sin(p.polar) * std::cos(p.azimuth);
      const double dy = r * std::sin(pol) * std::sin(az) - p.radius * std::sin(p.polar) * std::sin(p.azimuth);
      const double dz = r * std::cos(pol) - p.radius * std::cos(p.polar);
      // The weight falls with the square of the distance: an electrode twice as far away counts a
      // quarter.
      const double w = 1 / (dx * dx + dy * dy + dz * dz);
      sum += w;
      weighted += w * v;
    }
    return weighted / sum;
  };
  // 699 and 701 are the neighbours of the electrode's cell, where its weight is very large; 700
  // itself is left out.
  for (UINT cell : {0u, 333u, 699u, 701u, 1200u}) {
    const double expected = direct(cell);
    mesh.GetCell(cell, lt, rb, value);
    EXPECT_NEAR(value, expected, 1e-3) << cell;
  }
  // New values at the same places: the same sums over the new values.
  electrodes.SetValueAt(1, 100);
  mesh.SetElectrodes(&electrodes);
  mesh.ComputeValues();
  for (UINT cell : {0u, 333u, 1200u}) {
    const double expected = direct(cell);
    mesh.GetCell(cell, lt, rb, value);
    POINT3DSPH p{};
    mesh.PlaneToSphere(POINT2D{(lt.x + rb.x) / 2, (lt.y + rb.y) / 2}, p);
    float interpolated = 0;
    mesh.Interpolate(p, interpolated);
    EXPECT_EQ(value, interpolated) << "a cell's value is the interpolation at its centre";
    EXPECT_NEAR(value, expected, 1e-3);
  }
}

TEST(MapMesh, ElectrodeListsReadForwardAndBack) {
  CElectrodeArray list;
  for (int i = 0; i < 5; ++i) list.Add(1, static_cast<float>(i), 0, static_cast<float>(10 * i));
  float r, az, pol, v;
  // The order goes forward, jumps ahead, steps back, repeats an index and returns to the start, so
  // an access that remembered its last place would have to cope with each of these.
  for (UINT i : {0u, 1u, 4u, 2u, 2u, 0u, 3u}) {
    ASSERT_EQ(list.GetAt(i, r, az, pol, v), 1);
    EXPECT_EQ(az, static_cast<float>(i));
    EXPECT_EQ(v, 10.0f * i);
  }
  // The first index past the end is refused for reading and for writing.
  EXPECT_EQ(list.GetAt(5, r, az, pol, v), 0);
  EXPECT_EQ(list.SetValueAt(5, 1), 0);
  EXPECT_EQ(list.SetValueAt(1, -1), 1);
  list.GetAt(1, r, az, pol, v);
  EXPECT_EQ(v, -1.0f);
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0u);
  EXPECT_EQ(list.GetAt(0, r, az, pol, v), 0);
}

TEST(MapMesh, ProjectionsBetweenSphereAndPlane) {
  CMapMesh disc;
  const float deg = kPi / 180;
  const struct {
    // On the disc the distance from the centre is 0.9 x polar / 90, so 45 degrees gives 0.45.
    // Beyond 90 degrees it shrinks again: 112.5 counts as 67.5 and gives 0.675. A negative polar
    // angle gives the same distance as the positive one, as -45 at azimuth 0 shows.
    float polar, azimuth;
    float x, y;
  } toPlane[] = {
      {0, 0, 0, 0},
      {90 * deg, 90 * deg, 0, 0.9f},
      {112.5f * deg, 90 * deg, 0, 0.675f},
      {-45 * deg, 0, 0.45f, 0},
      {90 * deg, 180 * deg, -0.9f, 0},
      {45 * deg, 270 * deg, 0, -0.45f},
  };
  for (const auto& c : toPlane) {
    POINT2D p{};
    disc.SphereToPlane(POINT3DSPH{1, c.azimuth, c.polar}, p);
    EXPECT_NEAR(p.x, c.x, 1e-6) << c.polar / deg << " " << c.azimuth / deg;
    EXPECT_NEAR(p.y, c.y, 1e-6) << c.polar / deg << " " << c.azimuth / deg;
  }
  const struct {
    // The way back takes 99 degrees for a distance of 1: 0.5 gives 49.5, and (0.3, 0.3), at a
    // distance of 0.424, gives 42.0. It stops at 90, as for (3, 0). The two directions are not
    // exact inverses: 90 degrees lands at 0.9, which comes back as 89.1. Azimuths run from 0 to
    // 360 without a sign.
    float x, y;
    float azimuth, polar;
  } toSphere[] = {
      {0, 0, 0, 0},
      {0, 0.9f, 90, 89.1f},
      {0, -0.5f, 270, 49.5f},
      {-0.5f, 0, 180, 49.5f},
      {0.3f, 0.3f, 45, 42.0f},
      {-0.3f, 0.3f, 135, 42.0f},
      {-0.3f, -0.3f, 225, 42.0f},
      {0.3f, -0.3f, 315, 42.0f},
      {3, 0, 0, 90},
  };
  for (const auto& c : toSphere) {
    POINT3DSPH s{};
    disc.PlaneToSphere(POINT2D{c.x, c.y}, s);
    EXPECT_EQ(s.radius, 1.0f);
    EXPECT_NEAR(s.azimuth / deg, c.azimuth, 1e-3) << c.x << ", " << c.y;
    EXPECT_NEAR(s.polar / deg, c.polar, 0.01) << c.x << ", " << c.y;
  }
  CMapMesh rectangle;
  rectangle.SetShape(2);
  POINT3DSPH s{};
  // For the rectangle the distance goes into the radius, here the root of 0.09 + 0.16 = 0.5, and
  // the polar angle is fixed at 90 degrees.
  rectangle.PlaneToSphere(POINT2D{0.3f, 0.4f}, s);
  EXPECT_FLOAT_EQ(s.radius, 0.5f);
  EXPECT_FLOAT_EQ(s.polar, kPi / 2);
  POINT2D p{};
  rectangle.SphereToPlane(POINT3DSPH{2, 0, 30 * deg}, p);
  EXPECT_NEAR(p.x, 1.0f, 1e-6) << "r sin(theta)";
}

TEST_F(KvtMapTest, GeometryOfA200PixelSquareWithTheColourBar) {
  ASSERT_EQ(Make(200, 200), 1);
  // The bar's area is a fifth of 200 pixels; the map gets 200 - 40 - 1 = 159 in each direction.
  EXPECT_EQ(window.BarThickness(), 40);
  EXPECT_EQ(window.MapWidth(), 159);
  EXPECT_EQ(window.MapHeight(), 159);
  EXPECT_EQ(window.Origin(), CPoint(0, 0));
  CPoint point;
  window.GetWndCoord(POINT2D{0, 0}, point);
  // The plane's centre is at 159 / 2 = 79.5, cut to 79. For y = 0.9 a twentieth of 159 remains
  // above, 7.95, cut to 7.
  EXPECT_EQ(point, CPoint(79, 79));
  window.GetWndCoord(POINT2D{0, 0.9f}, point);
  EXPECT_EQ(point, CPoint(79, 7));
  // Polar angle 90 and azimuth 90 project to (0, 0.9), the point just checked, so the cursor must
  // sit on the same pixel.
  window.ShowCursor1At(CPolar3D(1, 90, 90));
  EXPECT_EQ(window.Cursor1(), CPoint(79, 7));
  Paint();

  const std::vector<DrawRecord> records = Repainted();
  std::vector<CRect> bar;
  // The map ends at pixel 159, so fills from 160 on belong to the colour bar.
  for (const CRect& r : SolidFills(records))
    if (r.left >= 160) bar.push_back(r);
  ASSERT_EQ(bar.size(), 64u) << "the 64 default colours";
  for (const CRect& r : bar) {
    // The bands fill the right half of the 40 pixels; the left half is for the labels.
    EXPECT_EQ(r.left, 180);
    EXPECT_EQ(r.right, 200);
  }
  // Bands are drawn from the minimum at the bottom to the maximum at the top.
  EXPECT_EQ(bar.front().bottom, 200);
  EXPECT_EQ(bar.back().top, 0);
  // The labels end at the bar: max at the top, min at the bottom.
  std::vector<std::string> texts;
  for (const DrawRecord* r : plottest::Texts(records)) texts.push_back(r->text);
  EXPECT_EQ(texts, (std::vector<std::string>{"-50.0", "50.0"}));

  // The map's positions and the head under a pixel.
  CPolar3D head;
  ASSERT_EQ(window.GetPhyCoordinate(CPoint(79, 7), head), 1);
  EXPECT_EQ(head.radius, 1.0);
  // The pixel lies at (-0.006, 0.912) in the plane: just beyond 0.9, so at the largest polar angle.
  EXPECT_NEAR(head.theta, 90, 1e-4);
  EXPECT_NEAR(head.phi, 90.4, 0.05);
  // This corner pixel lies at about (0.99, -0.99), a distance of 1.4 from the centre.
  EXPECT_EQ(window.GetPhyCoordinate(CPoint(158, 158), head), 0) << "beyond the unit circle";
  EXPECT_EQ(window.GetPhyCoordinate(CPoint(1, 79), head), 1);
}

TEST_F(KvtMapTest, ARectangleGivesAPolarAngleOf90AndAPortraitAreaABarBelow) {
  // Shape 2 in a plane of 2 by 1, in a window higher than it is wide. The bar's area of 60 pixels
  // is again a fifth, here of the height.
  ASSERT_EQ(Make(160, 300, WS_CHILD | WS_VISIBLE, 1, 2, 2, 1), 1);
  // Portrait: the bar takes 60 / 2 pixels at the bottom, the map 2:1 at the top left.
  EXPECT_EQ(window.BarThickness(), 60);
  EXPECT_EQ(window.MapWidth(), 2 * window.MapHeight());
  CPolar3D head;
  ASSERT_EQ(window.GetPhyCoordinate(CPoint(20, 20), head), 1);
  EXPECT_NEAR(head.theta, 90, 1e-4);
  // Five pixels below the map there is no position to give, so the call returns 0.
  EXPECT_EQ(window.GetPhyCoordinate(CPoint(20, window.MapHeight() + 5), head), 0);
  std::vector<CRect> bar;
  for (const CRect& r : SolidFills(Repainted()))
    if (r.top >= 270) bar.push_back(r);
  ASSERT_EQ(bar.size(), 64u);
  // In the portrait layout the bands run from left to right over the whole width, in the lowest 30
  // of 300 pixels.
  EXPECT_EQ(bar.front().left, 0);
  EXPECT_EQ(bar.back().right, 160);
  EXPECT_EQ(bar.front().top, 270);
}

TEST_F(KvtMapTest, TheCommentLineTakesItsHeightAtTheTop) {
  ASSERT_EQ(Make(200, 200, WS_CHILD | WS_VISIBLE | CKvtMap::CommentStyle), 1);
  TEXTMETRIC metrics{};
  window.Bitmap()->GetTextMetrics(&metrics);
  const int c = static_cast<int>(1.2 * metrics.tmHeight);
  ASSERT_GT(c, 0);
  // The upper three tenths of the comment's height stay free above its rectangle; the map's origin
  // moves down by the full height.
  EXPECT_EQ(window.Comment(), CRect(0, static_cast<int>(0.3 * c), 200, c));
  EXPECT_EQ(window.Origin(), CPoint(0, c));
  EXPECT_EQ(window.BarThickness(), 40);
  // 181 pixels are left below the comment: the square map is as wide as beside the bar.
  EXPECT_EQ(window.MapHeight(), 159);
  EXPECT_EQ(window.MapWidth(), 159);
  const std::vector<DrawRecord> records = Painted([&] { EXPECT_EQ(window.SetComment("Spitze bei 3,2 s"), 1); });
  EXPECT_EQ(SolidFills(records), std::vector<CRect>{window.Comment()}) << "the map is not drawn again";
  bool shown = false;
  for (const DrawRecord* r : plottest::Texts(records)) shown = shown || r->text == "Spitze bei 3,2 s";
  EXPECT_TRUE(shown);

  TestMap plain;
  std::vector<CPolar3D> positions = Positions1020();
  std::vector<float> values = Values1020();
  CRect rect(0, 0, 100, 100);
  ASSERT_EQ(plain.Create(&host, rect, 21, positions.data(), values.data(), 0, 1, 0, nullptr, 1, 2, 2, 1600,
                         WS_CHILD | WS_VISIBLE, 1, "Karte", 2),
            1);
  // A map created without the comment style has no line to write to and refuses the text.
  EXPECT_EQ(plain.SetComment("x"), 0);
}

// What the window shows, pixel by pixel.
std::vector<COLORREF> Shown(CWnd& window) { return uitest::GrabWindow(window.m_hWnd).pixels; }

TEST_F(KvtMapTest, CursorsLeaveNoTraceAndAreNotErasedTwice) {
  ASSERT_EQ(Make(200, 200), 1);
  // The picture without a cursor, to which the later steps must return pixel for pixel.
  const std::vector<COLORREF> clean = Shown(window);
  window.SetCursor1Style(1);
  window.ShowCursor1At(CPolar3D(1, 40, 30));
  Paint();
  const std::vector<COLORREF> first = Shown(window);
  EXPECT_NE(first, clean);
  window.ShowCursor1At(CPolar3D(1, 60, 200));
  Paint();
  const std::vector<COLORREF> second = Shown(window);
  window.SetCursor2Style(1);
  window.ShowCursor2At(CPolar3D(1, 60, 200));
  Paint();
  EXPECT_EQ(Shown(window), clean) << "cursor 2 drawn over cursor 1 erases both by exclusive-or";
  // Hiding cursor 2 draws it once more by exclusive-or, which brings back cursor 1 beneath it; the
  // picture must then equal the one taken before cursor 2 was shown.
  window.HideCursor2();
  Paint();
  EXPECT_EQ(Shown(window), second);
  window.HideCursor1();
  Paint();
  EXPECT_EQ(Shown(window), clean) << "no trace of either place";
  window.HideCursor1();
  Paint();
  EXPECT_EQ(Shown(window), clean) << "hiding twice erases once";
  // A partial repaint away from a shown cursor keeps it whole.
  window.ShowCursor1At(CPolar3D(1, 40, 30));
  Paint();
  const std::vector<COLORREF> shown = Shown(window);
  // The small area leaves the cursor outside it. If the cursor were drawn again over pixels that
  // still show it, the exclusive-or would wipe parts of it out.
  const CRect corner(150, 150, 160, 160);
  window.InvalidateRect(&corner, FALSE);
  Paint();
  EXPECT_EQ(Shown(window), shown);
  window.Invalidate(FALSE);
  Paint();
  EXPECT_EQ(Shown(window), shown);
}

TEST_F(KvtMapTest, ARepaintDrawsTheMapThenTheCursorsAndCursorMovesDrawNoCells) {
  ASSERT_EQ(Make(200, 200), 1);
  window.ShowCursor1At(CPolar3D(1, 40, 30));
  Paint();
  // For an existing map this is the number of cells really made, not the resolution asked for.
  const UINT cells = window.GetCurrentResolution();
  const auto count = [](const std::vector<DrawRecord>& records) {
    return std::count_if(records.begin(), records.end(), [](const DrawRecord& r) {
      return r.kind == DrawRecord::Kind::FillRect && r.op == "ExtTextOut";
    });
  };
  // The order of the fills and the cursor's lines (exclusive-or) in a recording: 'f' and 'x'.
  const auto order = [](const std::vector<DrawRecord>& records) {
    // Consecutive fills make a single f, while each cursor line adds an x, so a cross is "xx" and
    // a cross with its circle "xxx". Only lines drawn by exclusive-or count.
    std::string kinds;
    for (const DrawRecord& r : records) {
      if (r.kind == DrawRecord::Kind::FillRect && r.op == "ExtTextOut" && (kinds.empty() || kinds.back() != 'f'))
        kinds += 'f';
      if (r.kind == DrawRecord::Kind::Polyline && r.state.rop2 == R2_XORPEN) kinds += 'x';
    }
    return kinds;
  };
  std::vector<DrawRecord> records = Repainted();
  // The update area, the cells, 21 electrode marks (a fill and four edges each) and 64 bands.
  EXPECT_EQ(count(records), static_cast<long>(1 + cells + 21 * 5 + 64));
  EXPECT_EQ(order(records), "xxfxx") << "the cursor erased, the map drawn, the cursor drawn again";

  records = Painted([&] { window.ShowCursor1At(CPolar3D(1, 70, 120)); });
  EXPECT_EQ(order(records), "xxxx") << "the cross erased and drawn at its new place, no cells";
  records = Painted([&] { window.SetCursor1Style(1); });
  EXPECT_EQ(order(records), "xxxxx") << "the cross erased, cross and circle drawn";

  // New values draw the map again, even when a cursor moves before the paint.
  std::vector<float> values(21, 10.0f);
  // Both changes come before a single paint. The cursor's move, which alone would draw no cells,
  // must not cancel the redrawing that the new values need.
  records = Painted([&] {
    window.SetElectrodeValues(values.data(), 21);
    window.ShowCursor1At(CPolar3D(1, 20, 120));
  });
  EXPECT_GE(count(records), static_cast<long>(cells));
  EXPECT_EQ(window.SetResolution(1599), 0);
  EXPECT_EQ(window.SetResolution(6400), 1);
  // The disc cuts off cells, so the real number comes only near the 6400 asked for.
  EXPECT_GT(window.GetCurrentResolution(), 6000u);
  EXPECT_EQ(window.SetMinMaxValue(2, 1), 0);
  EXPECT_EQ(window.SetColorScale(0, nullptr), 0);
  float min = 0, max = 0;
  EXPECT_EQ(window.GetCurrentMinMaxValue(min, max), 1);
  // The refused limits of 2 and 1 have left the range from creation unchanged.
  EXPECT_EQ(min, -50.0f);
  EXPECT_EQ(max, 50.0f);
}

TEST_F(KvtMapTest, PrintingDrawsIntoTheRectangleWithFrameAndTitleAndGivesTheGeometryBack) {
  ASSERT_EQ(Make(200, 200, WS_CHILD | WS_VISIBLE | WS_BORDER), 1);
  window.SetWindowText("Spannungskarte der Ableitung vom 4. M\xE4rz mit sehr langem Namen");
  window.ShowCursor1At(CPolar3D(1, 40, 30));
  Paint();
  // The geometry on the screen is kept for comparison, since printing lays the map out anew for
  // the paper.
  const WORD width = window.MapWidth(), height = window.MapHeight();
  const CPoint origin = window.Origin();

  auto recorder = std::make_shared<platform::ui::RecordingBackend>();
  platform::ui::DeviceCaps caps;
  caps.technology = DT_RASPRINTER;
  caps.width = 2000;
  caps.height = 3000;
  caps.dpiX = caps.dpiY = 300;
  CDC printer;
  // The printer is a recording back end with a page of 2000 x 3000 pixels; the drawing can be read
  // back as records and nothing is printed.
  printer.AttachBackend(recorder, caps);
  printer.m_bPrinting = TRUE;
  CPrintInfo info;
  info.m_rectDraw = CRect(0, 0, 2000, 3000);
  const CRect out(100, 200, 700, 800);
  // The three calls have to come in this order: the first takes the rectangle, the second draws,
  // the last puts the window's geometry back.
  window.OnBeginPrinting(&printer, &info, out);
  window.OnPrint(&printer, &info);
  window.OnEndPrinting(&printer, &info);

  TEXTMETRIC metrics{};
  printer.GetTextMetrics(&metrics);
  const int line = metrics.tmHeight;
  const std::vector<DrawRecord>& records = recorder->Records();
  const std::vector<CRect> fills = SolidFills(records);
  ASSERT_FALSE(fills.empty());
  for (const CRect& r : fills) {
    EXPECT_GE(r.left, out.left);
    EXPECT_LE(r.right, out.right);
    // The title takes one line at the top of the rectangle, so cells and bands must begin below
    // it.
    EXPECT_GE(r.top, out.top + line);
    EXPECT_LE(r.bottom, out.bottom);
  }
  int plainCursorLines = 0;
  for (const DrawRecord& r : records)
    if (r.kind == DrawRecord::Kind::Polyline && r.pen.color == RGB(255, 255, 255) && r.state.rop2 == R2_COPYPEN)
      ++plainCursorLines;
  EXPECT_EQ(plainCursorLines, 2) << "the shown cursor's cross, drawn plainly";
  std::string title;
  for (const DrawRecord* r : plottest::Texts(records))
    if (r->text.rfind("Spannungskarte", 0) == 0) title = r->text;
  ASSERT_GT(metrics.tmAveCharWidth, 0);
  // The title is cut to as many characters as fit the width at the font's average: 600 pixels
  // divided by that width.
  EXPECT_EQ(title, std::string("Spannungskarte der Ableitung vom 4. M\xE4rz mit sehr langem Namen")
                       .substr(0, static_cast<size_t>(out.Width() / metrics.tmAveCharWidth)));
  // The frames: around the rectangle below the title line, and around the title line.
  std::vector<CRect> frames;
  for (const DrawRecord& r : records)
    if (r.kind == DrawRecord::Kind::FillRect && r.op == "FrameRect") frames.push_back(CRect(r.rect));
  bool framedBelow = false, framedTitle = false;
  for (const CRect& r : frames) {
    framedBelow = framedBelow || (r.left == out.left && r.bottom == out.bottom);
    // The rectangle's own frame starts below the title line, so a frame at the very top that ends
    // within that line is the title's.
    framedTitle = framedTitle || (r.top == out.top && r.bottom <= out.top + line);
  }
  EXPECT_TRUE(framedBelow);
  EXPECT_TRUE(framedTitle);

  EXPECT_EQ(window.MapWidth(), width);
  EXPECT_EQ(window.MapHeight(), height);
  EXPECT_EQ(window.Origin(), origin);
  // A rectangle outside the page prints over the whole page.
  recorder->Clear();
  // This rectangle reaches to 2500 on a page 2000 pixels wide.
  window.OnBeginPrinting(&printer, &info, CRect(1500, 0, 2500, 500));
  window.OnPrint(&printer, &info);
  int widest = 0;
  for (const CRect& r : SolidFills(recorder->Records())) widest = std::max<int>(widest, r.right);
  EXPECT_GT(widest, 1500);
}

TEST_F(KvtMapTest, FailedInvariantsAreReportedAsTheMaps) {
  ASSERT_EQ(Make(200, 200), 1);
  // A scale without colours, which the map accepts here and has to report once it is drawn.
  CColorScale empty;
  empty.Clear();
  plottest::ExpectReported({
      {"a cell beyond the grid", [&] {
         POINT2D a{}, b{};
         float v = 0;
         // Valid indices end at GetNumCells() - 1. The call must be reported and still return 0.
         EXPECT_EQ(window.Mesh().GetCell(window.Mesh().GetNumCells(), a, b, v), 0);
       }},
      {"an empty scale drawn", [&] {
         window.SetColorScale(empty);
         Paint();
       }},
  });
}

TEST_F(KvtMapTest, A1020MapLooksAsItsReference) {
  // Size, cursor style and cursor place must stay as they are, or the stored picture no longer
  // matches.
  ASSERT_EQ(Make(300, 300), 1);
  window.SetCursor1Style(1);
  window.ShowCursor1At(CPolar3D(1, 45, 120));
  Paint();
  // The whole window is compared, so cells, electrode marks, colour bar, labels and cursor are
  // checked together; the message tells how the pictures differ.
  const uitest::PictureComparison result = uitest::ComparePicture(
      uitest::GrabWindow(window.m_hWnd), testsupport::SourcePath("workbench/tests/pictures/kvtmap_1020.png"));
  EXPECT_TRUE(result.equal) << result.message;
}

}  // namespace
