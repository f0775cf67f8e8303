/*
 * Checks both ends of the debug text path: a sink installed by the caller receives the texts, and
 * without one the default decides by an environment variable whether to write to standard error.
 * The sink is shared by the whole process, so the first test hands the previous one back before it
 * ends.
 */
#include "platform/base/debugoutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/environment.h"

namespace {

TEST(DebugOutput, AnInstalledSinkReceivesEachTextUnchangedAndTheDefaultComesBack) {
  std::vector<std::string> texts;
  platform::DebugOutputSink previous = platform::SetDebugOutputSink([&](const std::string& t) { texts.push_back(t); });
  OutputDebugStringA("first\n");
  OutputDebugString("second");
  OutputDebugStringA(nullptr);
  // Restored while texts is still alive, because the sink holds a reference to that local vector.
  const platform::DebugOutputSink mine = platform::SetDebugOutputSink(previous);
  EXPECT_TRUE(static_cast<bool>(mine));
  // Three calls gave two texts: the null pointer never reached the sink.
  EXPECT_EQ(texts, (std::vector<std::string>{"first\n", "second"}));
  OutputDebugStringA("not seen");
  EXPECT_EQ(texts.size(), 2u);
}

TEST(DebugOutput, TheDefaultWritesToStandardErrorOnlyWhenAsked) {
  // A developer may run the tests with the variable already set, and then the silent case cannot
  // be observed.
  if (!std::getenv("QUILMARA_DEBUG_OUTPUT")) {
    testing::internal::CaptureStderr();
    OutputDebugStringA("dropped text\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  testsupport::ScopedVariable asked("QUILMARA_DEBUG_OUTPUT", "1");
  testing::internal::CaptureStderr();
  OutputDebugStringA("diagnostic text\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "diagnostic text\n");
}

}  // namespace
