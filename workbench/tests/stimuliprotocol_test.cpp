/*
 * Checks that photic protocols keep their steps through editing, storing and reading. Protocols
 * built step by step are stored and compared with fixed bytes, and the same bytes are read back
 * into fresh objects. Damaged bytes are read into a protocol that already has a step, which shows
 * both the cause of the failure and that no old step survives it. Further tests cover the list's
 * layout and the reports for arguments out of range.
 */
#include "workbench/recording/stimuliprotocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assertcounter.h"
#include "stimtest.h"
#include "testsupport/raises.h"

namespace {

using Steps = std::vector<std::pair<float, unsigned int>>;

Steps StimProtocolStepsOf(const CStimuliProtocol& protocol) {
  Steps steps;
  for (unsigned int s = 0; s < protocol.GetNumSteps(); ++s)
    steps.emplace_back(protocol.GetStepFrequency(s), protocol.GetStepDuration(s));
  return steps;
}

// Goes through AddStep, so durations are cut to 16 bits as in the program: 70000 becomes 70000 -
// 65536 = 4464.
CStimuliProtocol Make(const char* name, const Steps& steps) {
  CStimuliProtocol protocol(name);
  for (const auto& [frequency, duration] : steps) protocol.AddStep(frequency, duration);
  return protocol;
}

// The cause of the archive failure the read raised; 0 when it raised none.
int FailureCause(const std::string& bytes, CStimuliProtocol& protocol) {
  // The exception is thrown by pointer, so the cause must be copied before Delete frees it. Other
  // exception types pass through and fail the test.
  try {
    stimtest::Load(bytes, protocol);
  } catch (CArchiveException* e) {
    const int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return 0;
}

TEST(StimuliProtocol, StoresByteForByteAndReadsBack) {
  const struct {
    CStimuliProtocol protocol;
    std::string bytes;
    Steps steps;
  } cases[] = {
      {Make("3Hz", {{3.0f, 120}}), stimtest::ThreeHertz(), {{3.0f, 120}}},
      {Make("Test", {{1.0f, 10}, {10.5f, 120}, {63.5f, 70000}}), stimtest::ThreeSteps(),
       {{1.0f, 10}, {10.5f, 120}, {63.5f, 4464}}},
  };
  for (const auto& c : cases) {
    // Store takes a non-const reference because Serialize both reads and writes, so the const case
    // needs a copy.
    CStimuliProtocol protocol = c.protocol;
    EXPECT_EQ(stimtest::Store(protocol), c.bytes) << c.protocol.GetProtocolName();
    CStimuliProtocol read;
    stimtest::Load(c.bytes, read);
    EXPECT_STREQ(read.GetProtocolName(), c.protocol.GetProtocolName());
    EXPECT_EQ(StimProtocolStepsOf(read), c.steps);
    EXPECT_TRUE(read == c.protocol);
  }
}

TEST(StimuliProtocol, RefusesNewerSchemaAndUnevenCounts) {
  std::string newer = stimtest::ThreeHertz();
  // The stream starts with the schema number, low byte first: "01 00" becomes "02 00".
  newer[0] = 2;
  CStimuliProtocol protocol = Make("Alt", {{5.0f, 30}});
  EXPECT_EQ(FailureCause(newer, protocol), CArchiveException::badSchema);

  // Both arrays must keep one entry per step, so a stream that disagrees with itself keeps no step at all.
  EXPECT_EQ(FailureCause(stimtest::UnevenCounts(), protocol), CArchiveException::genericException);
  // The step of "Alt" is gone as well; a failed read does not leave the old steps in place.
  EXPECT_EQ(protocol.GetNumSteps(), 0u);

  // A step frequency the lamp cannot flash at (the last step's 63.5 Hz changed) is refused as well: the
  // generator hands each frequency to the device as a whole number.
  for (const char* frequency : {"00 00 c8 42" /* 100 */, "00 00 c0 7f" /* NaN */, "00 00 80 bf" /* -1 */,
                                "f9 02 15 50" /* 1e10 */}) {
    std::string bytes = stimtest::ThreeSteps();
    const std::string last = stimtest::Bytes("00 00 7e 42");
    const size_t at = bytes.find(last);
    ASSERT_NE(at, std::string::npos);
    // Four bytes replace four bytes, so the counts and durations behind them stay where they were
    // and only the frequency can cause the refusal.
    bytes.replace(at, last.size(), stimtest::Bytes(frequency));
    // Filled again for each frequency, since the read before has emptied it.
    protocol = Make("Alt", {{5.0f, 30}});
    EXPECT_EQ(FailureCause(bytes, protocol), CArchiveException::genericException) << frequency;
    EXPECT_EQ(protocol.GetNumSteps(), 0u) << frequency;
  }
}

TEST(StimuliProtocol, ListWritesItsCountThenEachProtocol) {
  CStimuliProtocol first = Make("3Hz", {{3.0f, 120}});
  CStimuliProtocol second = Make("Test", {{1.0f, 10}, {10.5f, 120}, {63.5f, 70000}});
  CStimuliProtocolArray list;
  list.Add(first);
  list.Add(second);
  const std::string bytes = stimtest::Store(list);
  EXPECT_EQ(bytes, stimtest::Bytes("02 00") + stimtest::ThreeHertz() + stimtest::ThreeSteps());
  CStimuliProtocolArray read;
  stimtest::Load(bytes, read);
  ASSERT_EQ(read.GetSize(), 2);
  EXPECT_TRUE(read[0] == first);
  EXPECT_TRUE(read[1] == second);
}

TEST(StimuliProtocol, EditsStepsAndReportsBadArguments) {
  wbtest::AssertCounter asserts;
  CStimuliProtocol protocol;
  // An index equal to the number of steps appends, here to an empty protocol.
  protocol.InsertStepAt(0, 4.0f, 60);
  EXPECT_EQ(StimProtocolStepsOf(protocol), (Steps{{4.0f, 60}}));
  protocol.InsertStepAt(1, 6.0f, 3600);
  protocol.InsertStepAt(0, 2.0f, 120);
  EXPECT_EQ(StimProtocolStepsOf(protocol), (Steps{{2.0f, 120}, {4.0f, 60}, {6.0f, 3600}}));
  protocol.ReplaceStepAt(1, 0.0f, 70000);
  protocol.RemoveStepAt(0);
  EXPECT_EQ(StimProtocolStepsOf(protocol), (Steps{{0.0f, 4464}, {6.0f, 3600}}));
  // 0 Hz and a duration of 70000 are taken without a report.
  EXPECT_TRUE(asserts.Units().empty());

  // Out of range: reported, and the step is added all the same.
  protocol.AddStep(64.0f, 10);
  protocol.AddStep(-0.5f, 10);
  EXPECT_EQ(asserts.Units(), (std::vector<std::string>{"Stimgen", "Stimgen"}));
  EXPECT_EQ(protocol.GetNumSteps(), 4u);
  // Four steps make 3 the last index. Unlike AddStep, which reports and goes on, this reports and
  // raises.
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { protocol.ReplaceStepAt(4, 1.0f, 1); }));
  EXPECT_EQ(asserts.Units()[2], "Stimgen");

  // Assigning a protocol to itself must keep its steps; clearing the target before copying would
  // lose them.
  CStimuliProtocol& same = protocol;
  protocol = same;
  EXPECT_EQ(StimProtocolStepsOf(protocol), (Steps{{0.0f, 4464}, {6.0f, 3600}, {64.0f, 10}, {-0.5f, 10}}));
  CStimuliProtocol copy;
  copy = protocol;
  EXPECT_TRUE(copy == protocol);
}

}  // namespace
