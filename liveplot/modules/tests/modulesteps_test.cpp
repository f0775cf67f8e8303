// The markers of the value arrays and the per-second time base over the recording's sections.
#include "liveplot/modules/modulesteps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "liveplot/workspace/sigfilemanager.h"
#include "workbench/plot/bandwnd.h"

namespace {

std::vector<BYTE> MarkerBytes(double value) {
  std::vector<BYTE> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

CSDateTime AtSecond(double seconds) { return CSDateTime(2021, 3, 14, 22, 0, 0, 0) + CSTimeSpan(seconds); }

// Sections as the accessor lends them, from (begin, end) seconds after 22:00:00.
class LentSections {
 public:
  explicit LentSections(const std::vector<std::pair<double, double>>& spans) {
    m_times.reserve(2 * spans.size());
    for (const auto& [begin, end] : spans) {
      m_times.push_back(AtSecond(begin));
      m_times.push_back(AtSecond(end));
    }
    for (size_t i = 0; i < spans.size(); ++i)
      m_sections.push_back({&m_times[2 * i], &m_times[2 * i + 1], static_cast<DWORD>(i * 1000), static_cast<DWORD>(i * 1000 + 999)});
  }
  CStepSections Steps() const {
    CStepSections steps;
    steps.Build(m_sections.empty() ? nullptr : const_cast<tagSECTION*>(m_sections.data()), static_cast<int>(m_sections.size()));
    return steps;
  }

 private:
  std::vector<CSDateTime> m_times;
  std::vector<tagSECTION> m_sections;
};

}  // namespace

TEST(ModuleMarkers, AreTheExactDoublesOfThePlotWindows) {
  EXPECT_EQ(MarkerBytes(kGapMarker), (std::vector<BYTE>{0x00, 0x00, 0x00, 0xE0, 0xFF, 0xFF, 0xEF, 0x47}));
  EXPECT_EQ(MarkerBytes(kNoValueMarker), (std::vector<BYTE>{0x00, 0x00, 0x00, 0xA0, 0xF2, 0xD7, 0x7A, 0x3E}));
  EXPECT_EQ(kGapMarker, CBandWnd::DISCONT);
  // The no-value marker is 1e-7 in single precision: the double 1e-7 is a value like any other.
  EXPECT_TRUE(IsNoValueMarker(static_cast<double>(1e-7f)));
  EXPECT_FALSE(IsNoValueMarker(1e-7));
  EXPECT_FALSE(IsGapMarker(static_cast<double>(3.4e38f)));
}

TEST(ModuleTimeBase, SectionsAndPausesLieOnWholeSeconds) {
  struct Step {
    UINT start, dataEnd, nextStart;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> spans;
    std::vector<Step> steps;
  } cases[] = {
      {"two sections 30 s apart", {{0, 60}, {90, 150}}, {{0, 60, 90}, {90, 150, 150}}},
      // Whole seconds are cut toward zero: 59.9 s hold 59 steps, and the pause of 30.1 s 30.
      {"a section of 59.9 s", {{0, 59.9}, {90, 100}}, {{0, 59, 89}, {89, 99, 99}}},
      {"sections without a pause", {{0, 10}, {10, 20}, {20, 25}}, {{0, 10, 10}, {10, 20, 20}, {20, 25, 25}}},
      // A damaged recording's section that ends before it begins counts no second, nor does a pause that
      // goes back in time.
      {"a section ending before it begins", {{0, -5}, {3, 8}}, {{0, 0, 8}, {8, 13, 13}}},
      {"a pause going back", {{0, 10}, {4, 8}}, {{0, 10, 10}, {10, 14, 14}}},
      {"no section", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LentSections sections(c.spans);
    const CStepSections steps = sections.Steps();
    ASSERT_EQ(steps.GetCount(), static_cast<int>(c.steps.size()));
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const tagSTEPSECTION& s = steps.GetAt(static_cast<int>(i));
      EXPECT_EQ(s.nStart, c.steps[i].start) << i;
      EXPECT_EQ(s.nDataEnd, c.steps[i].dataEnd) << i;
      EXPECT_EQ(s.nNextStart, c.steps[i].nextStart) << i;
      EXPECT_EQ(s.nBeginSample, i * 1000) << i;
    }
    EXPECT_EQ(steps.GetEnd(), c.steps.empty() ? 0u : c.steps.back().dataEnd);
  }
}

TEST(ModuleTimeBase, AnEventLiesAtTheSecondItsBeginRoundsTo) {
  const LentSections sections({{10, 70}, {100, 160}});
  const CStepSections steps = sections.Steps();
  EXPECT_EQ(steps.GetOrigin(), AtSecond(10));
  struct Case {
    double seconds;  // after 22:00:00
    UINT step;
  } cases[] = {{22.5, 13}, {22.499, 12}, {10, 0}, {10.4, 0}, {10.5, 1}, {9, 0}, {-3600, 0}, {120.7, 111}};
  for (const Case& c : cases) EXPECT_EQ(steps.StepOf(AtSecond(c.seconds)), c.step) << c.seconds;
  // A time that is no number lies at the origin.
  CSDateTime broken;
  broken.SetValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(steps.StepOf(broken), 0u);
}
