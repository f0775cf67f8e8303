// The electrode map definitions: their pictures, tables and label boxes, and the standard positions.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "archivist/montage/elecmapdef.h"
#include "archivist/storage/archivistbars.h"
#include "archivist/storage/archivistmodule.h"
#include "platform/ui/dc.h"
#include "platform/ui/resource.h"
#include "platform/ui/testdriver.h"

namespace {

// Compares the electrode map definitions with known values and with each other. A definition is an
// indexed table of names and label boxes plus the id of the picture they lie on; the standard
// positions are separate arrays that share its index. Rect and PositionOf therefore go from a name
// to an index and from there to the box or the position. The last test loads the pictures from
// Archivist's resources by those ids and checks their size, depth and one pixel each.
struct DefinitionCase {
  const char* name;
  std::function<CElectrodeMapDef*()> make;
  UINT bitmapId;
  UINT count;
};

// The A and B variants share a picture, as they differ only in names. The definition for intensive
// care has as many electrodes as 10-20 but a picture of its own.
const DefinitionCase kDefinitions[] = {
    {"10-20 A", [] { return new C1020ElectrodeMapDefA; }, 16527, 32},
    {"10-20 B", [] { return new C1020ElectrodeMapDefB; }, 16527, 32},
    {"10-10 A", [] { return new C1010ElectrodeMapDefA; }, 16522, 84},
    {"10-10 B", [] { return new C1010ElectrodeMapDefB; }, 16522, 84},
    {"body", [] { return new CBodyElectrodeMapDef; }, 16524, 18},
    {"intensive care", [] { return new C1020ElectrodeMapDefAICU; }, 16534, 32},
};

// Names are compared as strings, so case counts. A missing name records a failure and returns an
// empty rectangle; the calling test runs on and reports its remaining electrodes too.
CRect Rect(const CElectrodeMapDef& def, LPCSTR name) {
  for (UINT i = 0; i < def.GetNumElectrodes(); ++i)
    if (std::string(def.GetElectrodeNameAt(i)) == name) return def.GetElectrodeRectAt(i);
  ADD_FAILURE() << name << " is not in the definition";
  return CRect();
}

TEST(ElectrodeMapDefinitions, PicturesCountsAndDistinctNames) {
  for (const DefinitionCase& c : kDefinitions) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CElectrodeMapDef> def(c.make());
    EXPECT_EQ(def->GetBitmapId(), c.bitmapId);
    ASSERT_EQ(def->GetNumElectrodes(), c.count);
    std::map<std::string, UINT> seen;
    for (UINT i = 0; i < def->GetNumElectrodes(); ++i) {
      // emplace does not replace an existing entry and returns false for it, so a repeated name
      // fails here. Lookup by name depends on this, since it stops at the first match.
      EXPECT_TRUE(seen.emplace(def->GetElectrodeNameAt(i), i).second) << def->GetElectrodeNameAt(i) << " twice";
      const CRect box = def->GetElectrodeRectAt(i);
      EXPECT_GT(box.Width(), 0);
      EXPECT_GT(box.Height(), 0);
    }
  }
}

TEST(ElectrodeMapDefinitions, LabelBoxesOfTheTables) {
  C1020ElectrodeMapDefA a;
  C1020ElectrodeMapDefB b;
  EXPECT_STREQ(a.GetElectrodeNameAt(13), "T3");
  EXPECT_STREQ(b.GetElectrodeNameAt(13), "T7");
  EXPECT_EQ(a.GetElectrodeRectAt(13), CRect(55, 219, 79, 234));
  EXPECT_EQ(b.GetElectrodeRectAt(13), CRect(55, 219, 79, 234));
  // A and B differ in the four temporal names only.
  const char* const renamed[][2] = {{"T3", "T7"}, {"T4", "T8"}, {"T5", "P7"}, {"T6", "P8"}};
  for (UINT i = 0; i < a.GetNumElectrodes(); ++i) {
    // A's name is turned into the one expected in B, for example T5 into P7. None of the new names
    // is also an old one, so going on through the remaining pairs cannot change it twice.
    std::string expected = a.GetElectrodeNameAt(i);
    for (const auto& pair : renamed)
      if (expected == pair[0]) expected = pair[1];
    EXPECT_EQ(b.GetElectrodeNameAt(i), expected) << "electrode " << i;
    EXPECT_EQ(a.GetElectrodeRectAt(i), b.GetElectrodeRectAt(i)) << "electrode " << i;
  }

  CBodyElectrodeMapDef body;
  EXPECT_STREQ(body.GetElectrodeNameAt(17), "Bpos");
  EXPECT_EQ(body.GetElectrodeRectAt(17), CRect(370, 359, 402, 374));
  EXPECT_STREQ(body.GetElectrodeNameAt(0), "Roc");

  C1020ElectrodeMapDefAICU icu;
  // The boxes here are 36 by 23 pixels, against 24 by 15 in the 10-20 tables, in keeping with a
  // picture 675 pixels wide instead of 450. The box of A2 ends at 675, right at the edge of the
  // picture.
  EXPECT_EQ(Rect(icu, "Fp1"), CRect(249, 102, 285, 125));
  EXPECT_EQ(Rect(icu, "A2"), CRect(639, 329, 675, 352));
}

// A is paired with A and B with B, because the temporal names differ between the variants: T3 has
// to be found in 10-10 A, T7 in 10-10 B. A 10-20 name missing from its partner fails inside Rect.
TEST(ElectrodeMapDefinitions, TenTwentyBoxesAreTheTenTenBoxesOfTheSameName) {
  const std::pair<std::unique_ptr<CElectrodeMapDef>, std::unique_ptr<CElectrodeMapDef>> systems[] = {
      {std::make_unique<C1020ElectrodeMapDefA>(), std::make_unique<C1010ElectrodeMapDefA>()},
      {std::make_unique<C1020ElectrodeMapDefB>(), std::make_unique<C1010ElectrodeMapDefB>()},
  };
  for (const auto& [tenTwenty, tenTen] : systems) {
    for (UINT i = 0; i < tenTwenty->GetNumElectrodes(); ++i)
      EXPECT_EQ(tenTwenty->GetElectrodeRectAt(i), Rect(*tenTen, tenTwenty->GetElectrodeNameAt(i)))
          << tenTwenty->GetElectrodeNameAt(i);
    EXPECT_EQ(Rect(*tenTwenty, "Cz"), CRect(213, 219, 237, 234));
    EXPECT_EQ(Rect(*tenTen, "Cz"), CRect(213, 219, 237, 234));
  }
}

// The position of the named electrode in a table that follows the definition's order.
template <size_t N>
const CPolar3D* PositionOf(const CElectrodeMapDef& def, const std::array<CPolar3D, N>& table, LPCSTR name) {
  // Bounded by both lengths, so a definition longer than the table is not read past its end; such
  // an electrode yields nullptr like an unknown name.
  for (UINT i = 0; i < def.GetNumElectrodes() && i < N; ++i)
    if (std::string(def.GetElectrodeNameAt(i)) == name) return &table[i];
  return nullptr;
}

TEST(ElectrodeMapDefinitions, StandardPositionsFollowTheTables) {
  C1020ElectrodeMapDefA tenTwenty;
  C1010ElectrodeMapDefA tenTen;
  // Positions are tied to electrodes by index alone, so the lengths must agree before a lookup
  // means anything.
  ASSERT_EQ(k1020ElectrodePositions.size(), tenTwenty.GetNumElectrodes());
  ASSERT_EQ(k1010ElectrodePositions.size(), tenTen.GetNumElectrodes());
  struct Expected {
    LPCSTR name;
    double r, theta, phi;
  };
  const Expected kPositions[] = {{"Fp1", 1, 90, 108}, {"Cz", 1, 0, 0}, {"A1", -1, 120, 180}, {"Loc", -1, 0, 0}};
  for (const Expected& e : kPositions) {
    SCOPED_TRACE(e.name);
    for (const CPolar3D* p : {PositionOf(tenTwenty, k1020ElectrodePositions, e.name),
                              PositionOf(tenTen, k1010ElectrodePositions, e.name)}) {
      ASSERT_NE(p, nullptr);
      // Compared exactly and without a tolerance: the expected values are whole numbers, which a
      // double holds without rounding.
      EXPECT_EQ(p->radius, e.r);
      EXPECT_EQ(p->theta, e.theta);
      EXPECT_EQ(p->phi, e.phi);
    }
  }
  // A 10-20 electrode sits where the 10-10 electrode of its name sits.
  for (UINT i = 0; i < tenTwenty.GetNumElectrodes(); ++i) {
    const LPCSTR name = tenTwenty.GetElectrodeNameAt(i);
    const CPolar3D* p = PositionOf(tenTen, k1010ElectrodePositions, name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(k1020ElectrodePositions[i].radius, p->radius) << name;
    EXPECT_EQ(k1020ElectrodePositions[i].theta, p->theta) << name;
    EXPECT_EQ(k1020ElectrodePositions[i].phi, p->phi) << name;
  }
}

// The pictures in Archivist's resources: their sizes and colour depths, and the fill of the head or the
// white ground at a place where no line is drawn.
TEST(ElectrodeMapDefinitions, PicturesOfTheResources) {
  uitest::StartToolkit();
  // The place in the 675 pixel picture is that of the 450 pixel one scaled by the same 1.5, 300 to
  // 450, and both expect the same fill colour.
  const struct {
    UINT id;
    LONG width, height;
    WORD bitCount;
    POINT place;
    COLORREF colour;
  } kPictures[] = {
      {16527, 450, 449, 8, {300, 300}, RGB(128, 128, 0)},
      {16522, 450, 449, 8, {300, 300}, RGB(0, 128, 0)},
      {16534, 675, 673, 24, {450, 450}, RGB(128, 128, 0)},
      {16524, 450, 450, 8, {440, 10}, RGB(255, 255, 255)},
  };
  const HINSTANCE module = ArchivistGetLibInstance();
  for (const auto& p : kPictures) {
    SCOPED_TRACE(p.id);
    HRSRC found = FindResource(module, MAKEINTRESOURCE(p.id), RT_BITMAP);
    ASSERT_NE(found, nullptr);
    ASSERT_GE(SizeofResource(module, found), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header;
    // A bitmap resource starts directly with this header, without the file header of a .bmp file.
    // The depth is taken from here because a loaded bitmap can have that of the device instead.
    std::memcpy(&header, LockResource(LoadResource(module, found)), sizeof header);
    EXPECT_EQ(header.biWidth, p.width);
    EXPECT_EQ(header.biHeight, p.height);
    EXPECT_EQ(header.biBitCount, p.bitCount);

    CArchivistBitmap picture;
    ASSERT_TRUE(picture.LoadBitmap(p.id));
    BITMAP size{};
    picture.GetBitmap(&size);
    EXPECT_EQ(size.bmWidth, p.width);
    EXPECT_EQ(size.bmHeight, p.height);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap* old = dc.SelectObject(&picture);
    EXPECT_EQ(dc.GetPixel(p.place), p.colour);
    // The old bitmap goes back before dc and picture are destroyed, because GDI does not delete a
    // bitmap that is still selected into a device context.
    dc.SelectObject(old);
  }
}

}  // namespace
