// The photic stimulation generator with the simulated photic driver, a window that notes the progress
// messages, and the test clock, which the test advances instead of waiting for the steps.
#include "workbench/recording/stimgen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "assertcounter.h"
#include "auxio/kvtadd.h"
#include "dialogtest.h"
#include "platform/ui/window.h"
#include "simcontrol.h"
#include "testsupport/buildtree.h"

namespace {

using Posts = std::vector<std::pair<WPARAM, LPARAM>>;

// The recorder's window: the generator's progress messages in order.
class StimGenOwner : public CWnd {
 public:
  Posts posts;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CStimuliGenerator::kProgressMessage) {
      posts.emplace_back(wParam, lParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

CStimuliProtocol Protocol(const char* name, const std::vector<std::pair<float, unsigned>>& steps) {
  CStimuliProtocol protocol(name);
  for (const auto& [frequency, duration] : steps) protocol.AddStep(frequency, duration);
  return protocol;
}

// (5 Hz, 0 s), (6 Hz, 0 s), (7 Hz, 1 s), (8 Hz, 0 s), (9 Hz, 0 s).
CStimuliProtocol FiveSteps() { return Protocol("Fuenf", {{5, 0}, {6, 0}, {7, 1}, {8, 0}, {9, 0}}); }

class Generator : public wbtest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    simdriver::Reset();
    std::ofstream(m_templates + "hwsetup.ini")
        << "[Device Information]\r\nPhotic DLL=" << testsupport::BuildLibrary("simphotic") << "\r\n";
    ASSERT_TRUE(m_owner.CreateEx(0, nullptr, "Rekorder", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  }
  void TearDown() override {
    m_owner.DestroyWindow();
    simdriver::Reset();
    DialogTest::TearDown();
  }
  // Pumps until the window has `count` messages; the messages.
  const Posts& Await(size_t count) {
    EXPECT_TRUE(uitest::PumpUntil([&] { return m_owner.posts.size() >= count; })) << m_owner.posts.size();
    return m_owner.posts;
  }
  // Moves the clock on by a step of `milliseconds` until the window has `count` messages: the worker takes
  // its step's start from the clock only after it posted, so a single move could come before it.
  const Posts& AwaitAdvancing(size_t count, ULONGLONG milliseconds) {
    EXPECT_TRUE(uitest::PumpUntil([&] {
      if (m_owner.posts.size() >= count) return true;
      m_clock.Advance(milliseconds);
      return false;
    })) << m_owner.posts.size();
    return m_owner.posts;
  }
  // The frequencies the driver was told to play, in order.
  static std::vector<int> Played() {
    std::vector<int> played;
    for (const simdriver::Call& call : simdriver::TakeCalls())
      if (call.command == KVDRV_PHOTIC_PLAY && call.bytes.size() == 6) played.push_back(call.bytes[2]);
    return played;
  }

  StimGenOwner m_owner;
};

TEST_F(Generator, OpenNeedsTheDriverOfTheProfile) {
  CStimuliGenerator generator;
  std::ofstream(m_templates + "hwsetup.ini") << "[Device Information]\r\nADC DLL=x\r\n";
  EXPECT_EQ(generator.Open(&m_owner), 0);
  std::ofstream(m_templates + "hwsetup.ini") << "[Device Information]\r\nPhotic DLL=/nirgends/photic.so\r\n";
  EXPECT_EQ(generator.Open(&m_owner), 0);
}

TEST_F(Generator, PlaysEveryStepAndTellsTheWindow) {
  CStimuliGenerator generator;
  ASSERT_EQ(generator.Open(&m_owner), 1);
  ASSERT_EQ(generator.Play(FiveSteps(), 77), 1);
  EXPECT_EQ(Await(3), (Posts{{5, 77}, {6, -2}, {7, -2}}));
  EXPECT_EQ(generator.IsPlaying(), 1);
  uitest::PumpMessages();
  EXPECT_EQ(m_owner.posts.size(), 3u);  // 7 Hz lasts until the clock moves
  EXPECT_EQ(AwaitAdvancing(6, 1000), (Posts{{5, 77}, {6, -2}, {7, -2}, {8, -2}, {9, -2}, {0, -1}}));
  EXPECT_TRUE(uitest::PumpUntil([&] { return generator.IsPlaying() == 0; }));
  generator.Stop();
  generator.Close();
  std::vector<int32_t> commands;
  std::vector<uint8_t> firstPlay;
  for (const simdriver::Call& call : simdriver::TakeCalls()) {
    commands.push_back(call.command);
    if (call.command == KVDRV_PHOTIC_PLAY && firstPlay.empty()) firstPlay = call.bytes;
  }
  EXPECT_EQ(commands, (std::vector<int32_t>{simdriver::kLoaded, KVDRV_OPEN, KVDRV_API_VERSION, KVDRV_PHOTIC_INIT,
                                            KVDRV_PHOTIC_PLAY, KVDRV_PHOTIC_PLAY, KVDRV_PHOTIC_PLAY, KVDRV_PHOTIC_PLAY,
                                            KVDRV_PHOTIC_PLAY, KVDRV_PHOTIC_RELEASE, KVDRV_CLOSE, simdriver::kUnloaded}));
  EXPECT_EQ(firstPlay, (std::vector<uint8_t>{0x01, 0x00, 0x05, 0x00, 0x64, 0x00}));
}

TEST_F(Generator, DeviceFailures) {
  CStimuliGenerator generator;
  ASSERT_EQ(generator.Open(&m_owner), 1);
  wbtest::AssertCounter reports;
  // An initialisation that fails once is tried again.
  simdriver::FailCommand("simphotic", KVDRV_PHOTIC_INIT, 770, 1);
  ASSERT_EQ(generator.Play(Protocol("Eins", {{3, 0}}), 1), 1);
  EXPECT_EQ(Await(2), (Posts{{3, 1}, {0, -1}}));
  generator.Stop();
  EXPECT_EQ(Played(), (std::vector<int>{3}));
  // Twice: nothing plays and nothing is posted.
  simdriver::FailCommand("simphotic", KVDRV_PHOTIC_INIT, 770, 2);
  EXPECT_EQ(generator.Play(Protocol("Eins", {{3, 0}}), 1), 0);
  uitest::PumpMessages();
  EXPECT_EQ(m_owner.posts.size(), 2u);
  EXPECT_EQ(generator.IsPlaying(), 0);
  // A play command the driver refuses does not end the protocol.
  simdriver::FailCommand("simphotic", KVDRV_PHOTIC_PLAY, 771);
  ASSERT_EQ(generator.Play(Protocol("Zwei", {{4, 0}, {5, 0}}), 9), 1);
  EXPECT_EQ(Await(5), (Posts{{3, 1}, {0, -1}, {4, 9}, {5, -2}, {0, -1}}));
  generator.Stop();
  generator.Close();
  EXPECT_TRUE(reports.Units().empty());
}

TEST_F(Generator, StopKeepsNothingAndPauseKeepsTheRest) {
  CStimuliGenerator generator;
  ASSERT_EQ(generator.Open(&m_owner), 1);
  const CStimuliProtocol other = Protocol("Anders", {{2, 0}});
  // Stop during step 3: the play ends, and the next play is the protocol given.
  ASSERT_EQ(generator.Play(FiveSteps(), 77), 1);
  Await(3);
  generator.Stop();
  EXPECT_EQ(Await(4).back(), (std::pair<WPARAM, LPARAM>{0, -1}));
  ASSERT_EQ(generator.Play(other, 5), 1);
  EXPECT_EQ(Await(6), (Posts{{5, 77}, {6, -2}, {7, -2}, {0, -1}, {2, 5}, {0, -1}}));
  generator.Stop();
  m_owner.posts.clear();
  Played();

  // Pause during step 3: the next play resumes at step 3, whatever protocol it is given; a stop between
  // them keeps the remainder.
  for (bool stopBetween : {false, true}) {
    SCOPED_TRACE(stopBetween);
    ASSERT_EQ(generator.Play(FiveSteps(), 77), 1);
    Await(3);
    generator.Pause();
    EXPECT_EQ(Await(4), (Posts{{5, 77}, {6, -2}, {7, -2}, {0, -3}}));
    if (stopBetween) generator.Stop();
    ASSERT_EQ(generator.Play(other, 5), 1);
    EXPECT_EQ(Await(5).back(), (std::pair<WPARAM, LPARAM>{0, -4}));
    EXPECT_EQ(AwaitAdvancing(8, 1000), (Posts{{5, 77}, {6, -2}, {7, -2}, {0, -3}, {0, -4}, {8, -2}, {9, -2}, {0, -1}}));
    generator.Stop();
    EXPECT_EQ(Played(), (std::vector<int>{5, 6, 7, 7, 8, 9}));
    m_owner.posts.clear();
  }
  // The remainder was played: the next play is the protocol given.
  ASSERT_EQ(generator.Play(other, 5), 1);
  EXPECT_EQ(Await(2), (Posts{{2, 5}, {0, -1}}));
  generator.Stop();
  generator.Close();
}

TEST_F(Generator, EdgesOfAProtocol) {
  CStimuliGenerator generator;
  ASSERT_EQ(generator.Open(&m_owner), 1);
  // Without steps: the end at once.
  ASSERT_EQ(generator.Play(CStimuliProtocol("Leer"), 3), 1);
  EXPECT_EQ(Await(1), (Posts{{0, -1}}));
  // A fractional frequency plays and posts its whole part.
  ASSERT_EQ(generator.Play(Protocol("Halb", {{10.5f, 0}}), 3), 1);
  EXPECT_EQ(Await(3), (Posts{{0, -1}, {10, 3}, {0, -1}}));
  EXPECT_TRUE(uitest::PumpUntil([&] { return generator.IsPlaying() == 0; }));
  EXPECT_EQ(Played(), (std::vector<int>{10}));
  // A pause after the play ended acts as a stop: the next play is the protocol given.
  generator.Pause();
  ASSERT_EQ(generator.Play(Protocol("Vier", {{4, 0}}), 8), 1);
  EXPECT_EQ(Await(5), (Posts{{0, -1}, {10, 3}, {0, -1}, {4, 8}, {0, -1}}));
  m_owner.posts.clear();
  // A step of 120 s lasts until the stop.
  ASSERT_EQ(generator.Play(Protocol("Lang", {{12, 120}, {13, 0}}), 0), 1);
  Await(1);
  m_clock.Advance(119'000);
  uitest::PumpMessages();
  EXPECT_EQ(generator.IsPlaying(), 1);
  EXPECT_EQ(m_owner.posts, (Posts{{12, 0}}));
  generator.Stop();
  EXPECT_EQ(Await(2), (Posts{{12, 0}, {0, -1}}));
  EXPECT_EQ(generator.IsPlaying(), 0);
  generator.Close();
}

TEST_F(Generator, DestroyingAPlayingGeneratorStopsItsWorker) {
  wbtest::AssertCounter reports;
  {
    CStimuliGenerator generator;
    ASSERT_EQ(generator.Open(&m_owner), 1);
    ASSERT_EQ(generator.Play(Protocol("Lang", {{12, 120}}), 0), 1);
    Await(1);
  }
  EXPECT_EQ(reports.Units(), (std::vector<std::string>{"Stimgen"}));
  EXPECT_EQ(Await(2), (Posts{{12, 0}, {0, -1}}));
  CStimuliGenerator().Close();
}

}  // namespace
