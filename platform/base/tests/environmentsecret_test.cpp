// A secret passed in the environment is taken once: its value comes back, and the variable is gone from the
// environment that this process and the programs it starts see, its bytes overwritten.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/base/process.h"

namespace {

TEST(EnvironmentSecret, TheValueIsTakenOnceAndTheVariableIsGone) {
  ASSERT_EQ(setenv("QUILMARA_TEST_SECRET", "geheim 1", 1), 0);
  const char* held = std::getenv("QUILMARA_TEST_SECRET");
  ASSERT_NE(held, nullptr);
  CString value;
  EXPECT_TRUE(platform::TakeEnvironmentSecret("QUILMARA_TEST_SECRET", &value));
  EXPECT_EQ(value, "geheim 1");
  EXPECT_EQ(std::getenv("QUILMARA_TEST_SECRET"), nullptr);
  EXPECT_FALSE(platform::TakeEnvironmentSecret("QUILMARA_TEST_SECRET", &value));
  EXPECT_EQ(value, "");
  // A name that is only the beginning of another's is not that variable.
  ASSERT_EQ(setenv("QUILMARA_TEST_SECRETS", "x", 1), 0);
  EXPECT_FALSE(platform::TakeEnvironmentSecret("QUILMARA_TEST_SECRET", &value));
  unsetenv("QUILMARA_TEST_SECRETS");
}

}  // namespace
