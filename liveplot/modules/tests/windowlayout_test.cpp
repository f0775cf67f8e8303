// The window lay-out over the recording's sections, with windows whose pair is their first and last
// channel sample number (the samples hold their own numbers), so that each second shows which window
// covered it: blocks of any size against one block, the pending window, the pauses, the two rules for
// going on, and the array length.
#include "liveplot/modules/windowlayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "liveplot/workspace/sigfilemanager.h"

namespace {

// A channel of 4 Hz in records of 4 samples (one second), the recording's rate the same; windows of 5 s
// hold 20 samples.
constexpr UINT kLayoutRate = 4;
constexpr UINT kLayoutSeconds = 5;

// A section: its samples in the recording's numbering (the end as the accessor gives it) and its seconds
// after the recording's start.
struct LayoutSection {
  DWORD begin, end;
  double from, to;
};

class LayoutSections {
 public:
  explicit LayoutSections(const std::vector<LayoutSection>& sections) {
    const CSDateTime origin(2022, 1, 10, 8, 0, 0, 0);
    m_times.reserve(2 * sections.size());
    for (const LayoutSection& s : sections) {
      m_times.push_back(origin + CSTimeSpan(s.from));
      m_times.push_back(origin + CSTimeSpan(s.to));
    }
    for (size_t i = 0; i < sections.size(); ++i)
      m_sections.push_back({&m_times[2 * i], &m_times[2 * i + 1], sections[i].begin, sections[i].end});
    steps.Build(m_sections.data(), static_cast<int>(m_sections.size()));
  }
  CStepSections steps;

 private:
  std::vector<CSDateTime> m_times;
  std::vector<tagSECTION> m_sections;
};

// The sections as the recording's accessor gives them after `records` records: those begun, a section
// whose samples are not all read cut at the samples read (its end exclusive) with its time ending after
// the last whole record but one.
LayoutSections ReadUpTo(const std::vector<LayoutSection>& sections, UINT records) {
  const DWORD samples = records * kLayoutRate;
  std::vector<LayoutSection> read;
  for (const LayoutSection& s : sections) {
    if (s.begin >= samples) break;
    if (s.end <= samples)
      read.push_back(s);
    else
      read.push_back({s.begin, samples, s.from, s.from + (samples - s.begin) / kLayoutRate - 1.0});
  }
  return LayoutSections(read);
}

// The channel's samples, each its own number.
std::vector<float> Numbered(UINT count) {
  std::vector<float> samples(count);
  for (UINT i = 0; i < count; ++i) samples[i] = static_cast<float>(i);
  return samples;
}

struct Laying {
  CWindowLayout layout;
  CStepArray<tagMAXMIN> pairs;
  int windows = 0;  // windows computed

  explicit Laying(CWindowLayout::Continue rule, UINT seconds = 200) : layout(rule) {
    EXPECT_TRUE(layout.Start(kLayoutSeconds, kLayoutRate, 1, kLayoutRate));
    EXPECT_TRUE(pairs.Grow(seconds, 0, tagMAXMIN{-1, -1}));
  }
  // Lays records [first, first + records) of the numbered channel over the sections.
  void Lay(const LayoutSections& sections, UINT first, UINT records, UINT length) {
    const std::vector<float> all = Numbered((first + records) * kLayoutRate);
    const CWindowLayout::Laid laid =
        layout.Lay(sections.steps, first, all.data() + first * kLayoutRate, records * kLayoutRate, pairs, length,
                   [this](const float* samples) {
                     ++windows;
                     return tagMAXMIN{samples[0], samples[layout.GetWindowSamples() - 1]};
                   });
    EXPECT_EQ(laid, CWindowLayout::Laid::kLaid);
  }
  std::vector<tagMAXMIN> Seconds(UINT count) const {
    std::vector<tagMAXMIN> seconds;
    for (UINT s = 0; s < count; ++s) seconds.push_back(pairs.Get(s));
    return seconds;
  }
};

// The pair of the window that begins at channel sample q.
tagMAXMIN WindowAt(double q) { return {q, q + kLayoutSeconds * kLayoutRate - 1}; }

}  // namespace

TEST(WindowLayout, BlocksOfAnySizeLayTheSameWindowsAsOne) {
  // 40 s, a pause of 20 s, 40 s: samples 0 to 159 and 160 to 319, seconds 0 to 40 and 60 to 100.
  const std::vector<LayoutSection> sections = {{0, 159, 0, 40}, {160, 319, 60, 100}};
  Laying once(CWindowLayout::Continue::kWithinSecondsAndSamples);
  once.Lay(ReadUpTo(sections, 80), 0, 80, 100);
  const std::vector<tagMAXMIN> expected = once.Seconds(100);
  for (UINT s = 0; s < 100; ++s) {
    if (s >= 40 && s < 60) {
      // The pause: the gap marker in the second value, the first as it was.
      EXPECT_EQ(expected[s].dMin, kGapMarker) << s;
      EXPECT_EQ(expected[s].dMax, -1) << s;
    } else {
      // Each second shows the window over it; the second section's windows start at its first sample.
      const UINT window = s < 40 ? s / kLayoutSeconds : (s - 60) / kLayoutSeconds;
      EXPECT_EQ(expected[s], WindowAt((s < 40 ? 0 : 160) + window * kLayoutSeconds * kLayoutRate)) << s;
    }
  }
  EXPECT_EQ(once.layout.GetNextSecond(), 95u);
  for (UINT block : {1u, 3u, 7u, 13u, 41u}) {
    SCOPED_TRACE(testing::Message() << "blocks of " << block);
    Laying blocks(CWindowLayout::Continue::kWithinSecondsAndSamples);
    for (UINT first = 0; first < 80; first += block) {
      const UINT records = std::min(block, 80 - first);
      blocks.Lay(ReadUpTo(sections, first + records), first, records, 100);
    }
    EXPECT_EQ(blocks.Seconds(100), expected);
    EXPECT_EQ(blocks.layout.GetNextSecond(), 95u);
    // Only the samples from the pending window on are carried.
    EXPECT_EQ(blocks.layout.GetCarryFirst(), 300);
    EXPECT_EQ(blocks.layout.GetCarryCount(), 20u);
  }
}

TEST(WindowLayout, ThePendingWindowIsComputedAgainWithEveryBlock) {
  // An open section: the data of 32 s read so far, its seconds up to 27 (a section's time may end
  // earlier than its samples).
  const LayoutSections open({{0, 128, 0, 27}});
  Laying laying(CWindowLayout::Continue::kWithinSecondsAndSamples);
  laying.Lay(open, 0, 32, 200);
  // Windows 0 to 5 complete; window 5 (second 25) has fewer than 5 s of the section left: it is pending
  // and shows to the section's end.
  EXPECT_EQ(laying.windows, 6);
  EXPECT_EQ(laying.layout.GetNextSecond(), 25u);
  EXPECT_EQ(laying.pairs.Get(26), WindowAt(100));
  EXPECT_EQ(laying.pairs.Get(27), (tagMAXMIN{-1, -1}));
  // A block that brings no new window computes the pending one again, and only it.
  const LayoutSections more({{0, 132, 0, 28}});
  laying.Lay(more, 32, 1, 200);
  EXPECT_EQ(laying.windows, 7);
  EXPECT_EQ(laying.layout.GetNextSecond(), 25u);
  EXPECT_EQ(laying.pairs.Get(27), WindowAt(100));
  // Once the next window can start, the pending one's seconds are final and the next takes over.
  const LayoutSections longer({{0, 200, 0, 50}});
  laying.Lay(longer, 33, 17, 200);
  EXPECT_EQ(laying.layout.GetNextSecond(), 45u);
  EXPECT_EQ(laying.pairs.Get(29), WindowAt(100));
  EXPECT_EQ(laying.pairs.Get(30), WindowAt(120));
  EXPECT_EQ(laying.pairs.Get(49), WindowAt(180));
}

TEST(WindowLayout, TheRuleForGoingOnDecidesThePendingWindow) {
  // As above: window 5 is complete and window 6 starts before the last sample, but fewer than 5 s of
  // the section's seconds remain from second 25.
  const LayoutSections open({{0, 128, 0, 27}});
  struct Case {
    CWindowLayout::Continue rule;
    UINT nextSecond;
    int windowsAgain;  // computed by the next block, which brings nothing new
  } cases[] = {{CWindowLayout::Continue::kWithinSecondsAndSamples, 25, 1},
               {CWindowLayout::Continue::kWithinSamples, 30, 0}};
  for (const Case& c : cases) {
    Laying laying(c.rule);
    laying.Lay(open, 0, 32, 200);
    EXPECT_EQ(laying.layout.GetNextSecond(), c.nextSecond);
    // Either way the seconds after window 5 show it, up to the section's end only.
    EXPECT_EQ(laying.pairs.Get(26), WindowAt(100));
    EXPECT_EQ(laying.pairs.Get(27), (tagMAXMIN{-1, -1}));
    const int before = laying.windows;
    laying.Lay(LayoutSections({{0, 132, 0, 27}}), 32, 1, 200);
    EXPECT_EQ(laying.windows - before, c.windowsAgain);
  }
}

TEST(WindowLayout, AWindowIsCompleteOnlyWithAllItsSamplesTakenIn) {
  // A section whose samples reach further than the block (as one of a channel whose record is no whole
  // fraction of the recording's does): window 7 ends before the section's last sample, but after the
  // samples taken in.
  const LayoutSections sections({{0, 200, 0, 50}});
  Laying laying(CWindowLayout::Continue::kWithinSecondsAndSamples);
  laying.Lay(sections, 0, 35, 200);
  EXPECT_EQ(laying.windows, 7);
  EXPECT_EQ(laying.layout.GetNextSecond(), 35u);
  EXPECT_EQ(laying.pairs.Get(49), WindowAt(120));
  // It is laid with the block that brings its samples.
  laying.Lay(sections, 35, 5, 200);
  EXPECT_EQ(laying.pairs.Get(35), WindowAt(140));
  EXPECT_EQ(laying.layout.GetNextSecond(), 40u);
}

TEST(WindowLayout, NothingIsWrittenAtOrBeyondTheArrayLength) {
  // 40 s, a pause of 20 s, 40 s, of which only 50 seconds may be written.
  const LayoutSections sections({{0, 159, 0, 40}, {160, 319, 60, 100}});
  Laying laying(CWindowLayout::Continue::kWithinSecondsAndSamples);
  laying.Lay(sections, 0, 80, 50);
  for (UINT s = 0; s < 200; ++s) {
    if (s < 40)
      EXPECT_EQ(laying.pairs.Get(s), WindowAt(s / kLayoutSeconds * kLayoutSeconds * kLayoutRate)) << s;
    else if (s < 50)
      EXPECT_EQ(laying.pairs.Get(s).dMin, kGapMarker) << s;
    else
      EXPECT_EQ(laying.pairs.Get(s), (tagMAXMIN{-1, -1})) << s;
  }
  // The windows were laid all the same.
  EXPECT_EQ(laying.layout.GetNextSecond(), 95u);
}

TEST(WindowLayout, SettingsThatGiveNoWindowAreRefused) {
  CWindowLayout layout(CWindowLayout::Continue::kWithinSecondsAndSamples);
  EXPECT_FALSE(layout.Start(0, 256, 1, 256));
  EXPECT_FALSE(layout.Start(5, 0, 1, 256));
  EXPECT_FALSE(layout.Start(5, 256, 0, 256));
  EXPECT_FALSE(layout.Start(5, 256, 1, 0));
  EXPECT_FALSE(layout.Start(5, 0.1, 1, 256));
  EXPECT_TRUE(layout.Start(5, 256, 1, 256));
  EXPECT_EQ(layout.GetWindowSamples(), 1280u);
}
