// The colour scale: its defaults, the value-to-colour rule, editing by index, the profile keys, and the
// bands it is painted as.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "colorscaletest.h"
#include "commons/commonsutil.h"
#include "platform/ui/recordingbackend.h"
#include "recordingdc.h"
#include "testroot.h"
#include "workbench/reviewbars/colrscal.h"

namespace {

using colorscaletest::Colors;
using colorscaletest::ScaleOf;

// The 64 colours go in steps of 8, with 256 cut to 255. Up to index 31 green is 8 * (i + 1) and
// blue is 255 minus that: index 0 gives 8 and 247, index 30 gives 248 and 7. From 32 on red rises
// and green falls in the same way. Pure blue would be the step before index 0.
TEST(ColorScale, DefaultsRunFromBlueOverGreenToRedWithoutPureBlue) {
  const std::vector<COLORREF> colors = Colors(CColorScale());
  ASSERT_EQ(colors.size(), 64u);
  EXPECT_EQ(colors[0], RGB(0, 8, 247));
  EXPECT_EQ(colors[1], RGB(0, 16, 239));
  EXPECT_EQ(colors[30], RGB(0, 248, 7));
  EXPECT_EQ(colors[31], RGB(0, 255, 0));
  EXPECT_EQ(colors[32], RGB(8, 247, 0));
  EXPECT_EQ(colors[62], RGB(248, 7, 0));
  EXPECT_EQ(colors[63], RGB(255, 0, 0));
  for (COLORREF c : colors) EXPECT_NE(c, RGB(0, 0, 255));
  // SetDefaultColors replaces whatever the scale held.
  CColorScale edited = ScaleOf({1, 2, 3});
  edited.SetDefaultColors();
  EXPECT_EQ(Colors(edited), colors);
}

// The index is (value - min) * (N - 1) / (max - min), truncated and kept within the list. With
// five colours, 49.99 of 100 gives 1.9996 and so colour 11; -7.5 between -10 and 0 gives 2.5 * 4 /
// 10 = 1, also 11. An empty range gives the first colour wherever the value lies. Infinity and NaN
// matter because C++ leaves their conversion to an integer undefined.
TEST(ColorScale, ValuesTakeTheColourOfTheirTruncatedClampedIndex) {
  const CColorScale scale = ScaleOf({10, 11, 12, 13, 14});  // four steps of 25 over 0 to 100
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float value, min, max;
    COLORREF color;
  } cases[] = {
      {"at max", 100, 0, 100, 14},
      {"just below max", 99.9f, 0, 100, 13},
      {"on a step", 50, 0, 100, 12},
      {"just below a step", 49.99f, 0, 100, 11},
      {"at min", 0, 0, 100, 10},
      {"below min", -1e6f, 0, 100, 10},
      {"above max", 1e6f, 0, 100, 14},
      {"min equals max, below", -5, 3, 3, 10},
      {"min equals max, above", 50, 3, 3, 10},
      {"not a number", nan, 0, 100, 10},
      {"infinite above", inf, 0, 100, 14},
      {"infinite below", -inf, 0, 100, 10},
      {"negative range", -7.5f, -10, 0, 11},
  };
  wbtest::AssertCounter asserts;
  for (const Case& c : cases) EXPECT_EQ(scale.GetColor(c.value, c.min, c.max), c.color) << c.what;
  // None of these inputs counts as a faulty call, not even NaN or an empty range, so nothing may
  // be reported.
  EXPECT_TRUE(asserts.Units().empty());
}

// The value at max is max - min steps of (max - min) / (N - 1) above min: the last colour for every range,
// including those whose (max - min) (N - 1) is not exact in single precision.
TEST(ColorScale, TheMaximumTakesTheLastColourWhateverTheRange) {
  const CColorScale defaults;
  CColorScale wide = ScaleOf({});
  // Each colour is different, so comparing colours is as good as comparing indices.
  for (UINT i = 0; i < 256; ++i) wide.AppendColor(1000 + i);
  const struct {
    const char* what;
    const CColorScale& scale;
    float min, max;
  } cases[] = {
      {"64 defaults, 0 to 1.3", defaults, 0.0f, 1.3f},
      {"64 defaults, -5 to 0.2", defaults, -5.0f, 0.2f},
      {"64 defaults, -5 to 3.4", defaults, -5.0f, 3.4f},
      {"256 colours, -5 to 1.3", wide, -5.0f, 1.3f},
  };
  for (const auto& c : cases) {
    const UINT last = c.scale.GetNumColors() - 1;
    EXPECT_EQ(c.scale.GetColor(c.max, c.min, c.max), c.scale.GetColorAt(last)) << c.what;
    // The largest float below max must still get the last colour but one. This keeps the exact
    // result at max from being reached by rounding up, which would let the last colour spread
    // downwards.
    EXPECT_EQ(c.scale.GetColor(std::nextafter(c.max, c.min), c.min, c.max), c.scale.GetColorAt(last - 1)) << c.what;
    EXPECT_EQ(c.scale.GetColor(c.min, c.min, c.max), c.scale.GetColorAt(0)) << c.what;
  }
}

TEST(ColorScale, FaultyCallsAreReportedAndGiveASafeColour) {
  wbtest::AssertCounter asserts;
  CColorScale empty = ScaleOf({});
  EXPECT_EQ(empty.GetColor(1, 0, 2), 0u) << "an empty scale gives black";
  EXPECT_EQ(asserts.Units(), std::vector<std::string>{"ColrScal"});

  const CColorScale scale = ScaleOf({10, 11, 12});
  // max below min: the index (value - min) (N - 1) / (max - min) is computed and clamped all the same.
  EXPECT_EQ(scale.GetColor(5, 10, 0), 11u);
  // With three colours between 10 and 0, the value 20 gives 10 * 2 / -10 = -2, raised to index 0,
  // and -5 gives -15 * 2 / -10 = 3, lowered to index 2.
  EXPECT_EQ(scale.GetColor(20, 10, 0), 10u);
  EXPECT_EQ(scale.GetColor(-5, 10, 0), 12u);
  EXPECT_EQ(scale.GetColorAt(3), 0u) << "beyond the list";
  // One report for the empty scale, one for each of the three reversed ranges and one for the
  // index beyond the list.
  EXPECT_EQ(asserts.Units(), (std::vector<std::string>{"ColrScal", "ColrScal", "ColrScal", "ColrScal", "ColrScal"}));
}

TEST(ColorScale, EditsByIndexStayWithinTheList) {
  CColorScale scale = ScaleOf({1, 2, 3});
  // An index equal to the size is refused by all three edits, which return 0 and leave the list
  // alone. Inserting puts the colour before the one at that index, so 8 at index 3 of {7, 1, 2, 3}
  // lands in front of the 3.
  EXPECT_EQ(scale.InsertColorAt(3, 9), 0) << "insert cannot append";
  EXPECT_EQ(scale.SetColorAt(3, 9), 0);
  EXPECT_EQ(scale.DeleteColorAt(3), 0);
  EXPECT_EQ(Colors(scale), (std::vector<COLORREF>{1, 2, 3}));
  EXPECT_EQ(scale.InsertColorAt(0, 7), 1);
  EXPECT_EQ(scale.InsertColorAt(3, 8), 1);
  EXPECT_EQ(Colors(scale), (std::vector<COLORREF>{7, 1, 2, 8, 3}));
  EXPECT_EQ(scale.SetColorAt(4, 6), 1);
  EXPECT_EQ(scale.DeleteColorAt(0), 1);
  EXPECT_EQ(Colors(scale), (std::vector<COLORREF>{1, 2, 8, 6}));

  CColorScale copy;
  copy = scale;
  EXPECT_EQ(Colors(copy), Colors(scale)) << "assignment copies in order";
  const CColorScale constructed(scale);
  EXPECT_EQ(Colors(constructed), Colors(scale));
  // Emptying the source shows that the copy holds colours of its own.
  scale.Clear();
  EXPECT_EQ(scale.GetNumColors(), 0u);
  EXPECT_EQ(copy.GetNumColors(), 4u);
}

// Profiles under the user root, as the scale names them.
class ColorScaleProfile : public testing::Test {
 protected:
  // UserRoot comes first, as the path below is built from the user folder. Each test has a file
  // named after itself, so tests do not meet in one profile. Removing a file that does not exist
  // is no error, which also lets TearDown run after a test that wrote nothing.
  void SetUp() override {
    wbtest::UserRoot();
    m_name = std::string("colrscal_") + testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    m_path = std::string(KvtGetUserPath()) + m_name;
    for (char& c : m_path)
      if (c == '\\') c = '/';
    std::filesystem::remove(m_path);
  }
  void TearDown() override { std::filesystem::remove(m_path); }
  void Write(const std::string& text) { std::ofstream(m_path, std::ios::binary) << text; }
  std::string Read() {
    std::ifstream in(m_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The same file under two names: m_name is relative to the user folder, as Save and Load take
  // it, and m_path is the full path with forward slashes for the standard library.
  std::string m_name;
  std::string m_path;
};

TEST_F(ColorScaleProfile, SavesTheCountAndEachColourAsDecimalKeys) {
  // Red is the low byte of a COLORREF, so RGB(1, 2, 3) is 1 + 2 * 256 + 3 * 65536 = 197121, and
  // pure red is 255.
  const CColorScale scale = ScaleOf({RGB(1, 2, 3), RGB(255, 0, 0), 0});
  ASSERT_EQ(scale.Save(m_name.c_str(), "Map"), 1);
  EXPECT_EQ(Read(), "[Map]\r\nNumber of Colors=3\r\nColor1=197121\r\nColor2=255\r\nColor3=0\r\n");
  CColorScale loaded;
  ASSERT_EQ(loaded.Load(m_name.c_str(), "Map"), 1);
  EXPECT_EQ(Colors(loaded), Colors(scale));
  EXPECT_EQ(loaded.Load(m_name.c_str(), "Other"), 0);
}

TEST_F(ColorScaleProfile, AShorterScaleLeavesTheLongerOnesKeysWhichLoadDoesNotRead) {
  ASSERT_EQ(ScaleOf({1, 2, 3, 4}).Save(m_name.c_str(), "Map"), 1);
  // Saving overwrites single keys and does not clear the section, so Color3 and Color4 survive
  // from the longer scale. Only the count keeps Load from picking them up.
  ASSERT_EQ(ScaleOf({7, 8}).Save(m_name.c_str(), "Map"), 1);
  EXPECT_EQ(Read(), "[Map]\r\nNumber of Colors=2\r\nColor1=7\r\nColor2=8\r\nColor3=3\r\nColor4=4\r\n");
  CColorScale loaded;
  ASSERT_EQ(loaded.Load(m_name.c_str(), "Map"), 1);
  EXPECT_EQ(Colors(loaded), (std::vector<COLORREF>{7, 8}));
}

TEST_F(ColorScaleProfile, AnIncompleteSectionLoadsNothing) {
  const struct {
    const char* what;
    const char* text;
  } cases[] = {
      {"Color3 missing", "[Map]\nNumber of Colors=4\nColor1=1\nColor2=2\nColor4=4\n"},
      {"count 0", "[Map]\nNumber of Colors=0\nColor1=1\n"},
      {"count below 0", "[Map]\nNumber of Colors=-3\nColor1=1\n"},
      {"no count", "[Map]\nColor1=1\n"},
      {"count not a number", "[Map]\nNumber of Colors=viele\nColor1=1\n"},
  };
  for (const auto& c : cases) {
    Write(c.text);
    // The two colours set beforehand must survive a failed load. In the first case two valid keys
    // come before the gap, so a Load that filled the scale as it read would be caught.
    CColorScale scale = ScaleOf({5, 6});
    EXPECT_EQ(scale.Load(m_name.c_str(), "Map"), 0) << c.what;
    EXPECT_EQ(Colors(scale), (std::vector<COLORREF>{5, 6})) << c.what;
  }
  std::filesystem::remove(m_path);
  CColorScale scale = ScaleOf({5});
  EXPECT_EQ(scale.Load(m_name.c_str(), "Map"), 0) << "no file";
  EXPECT_FALSE(std::filesystem::exists(m_path)) << "loading creates no file";
}

TEST_F(ColorScaleProfile, SavingIntoAFolderThatIsNotThereFails) {
  // Save does not create the folder; it returns 0.
  EXPECT_EQ(ScaleOf({1}).Save("no such folder\\scale.ini", "Map"), 0);
}

// Band i takes the remaining length / (N - i), rounded half up, from the start edge on.
TEST(ColorScale, BandsSpreadTheRemainderSoThatTheLastEndsAtTheFarEdge) {
  const CColorScale scale = ScaleOf({RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0)});
  const auto fills = [&](BOOL upward) {
    wbtest::RecordingDC dc(400, 400);
    // The background colour is set to a value no band uses, because CDC::FillSolidRect leaves its
    // fill colour behind as the background colour. The painting has to restore it.
    dc.dc.SetBkColor(RGB(9, 9, 9));
    // The rectangle is 30 wide and 10 high. Upward, the first colour starts at the bottom edge,
    // 30; otherwise it starts at the left edge, 10. Each band begins where the previous one ended,
    // so the rounded sizes must add up: 3 + 2 + 3 + 2 = 10 and 8 + 7 + 8 + 7 = 30.
    PaintColorBands(&dc.dc, CRect(10, 20, 40, 30), scale, upward);
    EXPECT_EQ(dc.dc.GetBkColor(), RGB(9, 9, 9)) << "the background colour stays";
    std::vector<std::pair<COLORREF, CRect>> out;
    for (const auto& r : dc.Records())
      if (r.kind == platform::ui::DrawRecord::Kind::FillRect) out.emplace_back(r.brush.color, CRect(r.rect));
    return out;
  };
  // Height 10 over 4: 10/4 = 2.5 -> 3, 7/3 -> 2, 5/2 = 2.5 -> 3, 2/1 -> 2.
  EXPECT_EQ(fills(TRUE), (std::vector<std::pair<COLORREF, CRect>>{{RGB(1, 0, 0), CRect(10, 27, 40, 30)},
                                                                   {RGB(2, 0, 0), CRect(10, 25, 40, 27)},
                                                                   {RGB(3, 0, 0), CRect(10, 22, 40, 25)},
                                                                   {RGB(4, 0, 0), CRect(10, 20, 40, 22)}}));
  // Width 30 over 4: 30/4 = 7.5 -> 8, 22/3 -> 7, 15/2 = 7.5 -> 8, 7.
  EXPECT_EQ(fills(FALSE), (std::vector<std::pair<COLORREF, CRect>>{{RGB(1, 0, 0), CRect(10, 20, 18, 30)},
                                                                    {RGB(2, 0, 0), CRect(18, 20, 25, 30)},
                                                                    {RGB(3, 0, 0), CRect(25, 20, 33, 30)},
                                                                    {RGB(4, 0, 0), CRect(33, 20, 40, 30)}}));
}

}  // namespace
