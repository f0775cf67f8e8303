// The grid coordinate system of physical montages: grid places stored as sphere positions and read back.
#include "archivist/montage/physmtggrid.h"

#include <gtest/gtest.h>

#include <vector>

#include "wavestore/model/physmtg.h"

namespace {

struct Place {
  UINT x, y;
  int placed;
};

// A montage of one electrode per place, the places stored through the grid, then read back.
struct GridMontage {
  CPhysicalMontage montage;
  CArray<UINT, UINT> x, y;
  CArray<int, int> placed;
  explicit GridMontage(const std::vector<Place>& places) {
    for (size_t i = 0; i < places.size(); ++i) {
      CString name;
      name.Format("E%u", static_cast<unsigned>(i + 1));
      montage.AddElectrode(name, CPolar3D(-1, 0, 0));
      x.Add(places[i].x);
      y.Add(places[i].y);
      placed.Add(places[i].placed);
    }
  }
  bool Store() { return physgrid::XYToThetaPhi(montage, x, y, placed); }
  std::vector<Place> ReadBack() const {
    CArray<UINT, UINT> rx, ry;
    CArray<int, int> rp;
    physgrid::ThetaPhiToXY(montage, rx, ry, rp);
    std::vector<Place> read;
    for (INT_PTR i = 0; i < rx.GetSize(); ++i) read.push_back({rx.GetAt(i), ry.GetAt(i), rp.GetAt(i)});
    return read;
  }
};

bool operator==(const Place& a, const Place& b) { return a.x == b.x && a.y == b.y && a.placed == b.placed; }
void PrintTo(const Place& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ", " << p.placed << ")"; }

TEST(PhysicalMontageGrid, PlacesComeBackAsTheyWereStored) {
  std::vector<Place> full;
  for (UINT row = 1; row <= 4; ++row)
    for (UINT column = 1; column <= 8; ++column) full.push_back({column, row, 1});
  const std::vector<std::vector<Place>> cases = {
      full,
      {{1, 1, 1}},
      {{3, 7, 1}, {0, 0, 0}, {12, 2, 1}},
      {{0, 0, 0}, {0, 0, 0}},
      {{1, 1, 1}, {800, 800, 1}},  // about 565 steps from the centre: still on the sphere
  };
  for (const std::vector<Place>& places : cases) {
    SCOPED_TRACE(places.size());
    GridMontage grid(places);
    ASSERT_TRUE(grid.Store());
    EXPECT_EQ(grid.ReadBack(), places);
    for (UINT i = 0; i < grid.montage.GetNumElectrodes(); ++i)
      EXPECT_EQ(grid.montage.GetElectrodePosition(i).radius, places[i].placed ? 1 : -1) << i;
  }
}

TEST(PhysicalMontageGrid, StoredPositions) {
  std::vector<Place> full;
  for (UINT row = 1; row <= 4; ++row)
    for (UINT column = 1; column <= 8; ++column) full.push_back({column, row, 1});
  GridMontage grid(full);
  ASSERT_TRUE(grid.Store());
  const CPolar3D corner = grid.montage.GetElectrodePosition(0);
  EXPECT_EQ(corner.radius, 1);
  EXPECT_NEAR(corner.theta, 0.3807914, 1e-6);
  EXPECT_NEAR(corner.phi, 203.1985905, 1e-6);

  // One electrode sits at the vertex; an unplaced one has no position.
  GridMontage single({{1, 1, 1}, {5, 5, 0}});
  ASSERT_TRUE(single.Store());
  const CPolar3D vertex = single.montage.GetElectrodePosition(0);
  EXPECT_EQ(vertex.radius, 1);
  EXPECT_EQ(vertex.theta, 0);
  EXPECT_EQ(vertex.phi, 0);
  EXPECT_EQ(single.montage.GetElectrodePosition(1).radius, -1);

  // The azimuth around the centre of a 3 x 3 grid, counter-clockwise from the positive columns.
  GridMontage around({{3, 2, 1}, {3, 3, 1}, {2, 3, 1}, {1, 3, 1}, {1, 2, 1}, {1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {2, 2, 1}});
  ASSERT_TRUE(around.Store());
  const double azimuths[] = {0, 45, 90, 135, 180, 225, 270, 315, 0};
  for (UINT i = 0; i < 9; ++i) EXPECT_NEAR(around.montage.GetElectrodePosition(i).phi, azimuths[i], 1e-6) << i;
}

TEST(PhysicalMontageGrid, PlacesBeyondTheSphereAreRefused) {
  CPolar3D kept(1, 12, 34);
  GridMontage grid({{1, 1, 1}, {1000, 1000, 1}, {3, 3, 0}});
  grid.montage.SetElectrodePosition(2, kept);
  EXPECT_FALSE(grid.Store());
  // Nothing was changed.
  EXPECT_EQ(grid.montage.GetElectrodePosition(0).radius, -1);
  EXPECT_EQ(grid.montage.GetElectrodePosition(2).theta, 12);
  // An electrode without an element in the arrays counts as not placed.
  grid.x.SetSize(1);
  grid.y.SetSize(1);
  grid.placed.SetSize(1);
  EXPECT_TRUE(grid.Store());
  EXPECT_EQ(grid.montage.GetElectrodePosition(1).radius, -1);
}

}  // namespace
