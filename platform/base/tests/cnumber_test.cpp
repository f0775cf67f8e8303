/*
 * Reads a table of texts with StrToDoubleC under a decimal-comma locale, checking value and
 * characters consumed, then a null text.
 */
#include "platform/base/cnumber.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(CNumber, ReadsTheLongestNumberWithADecimalPointWhateverTheLocale) {
  // Under a locale with a decimal comma, the C library's own strtod stops at the point.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  struct Case {
    const char* text;
    double value;
    // Leading blanks count, so "  -2.25e1x" uses 2 + 7 = 9; an exponent without digits does not,
    // so "1E" uses 1.
    long used;  // characters read
  } cases[] = {
      {"1.5", 1.5, 3},
      {"  -2.25e1x", -22.5, 9},
      {"1,5", 1.0, 1},
      {"1.", 1.0, 2},
      {"1E", 1.0, 1},
      {"1e400", HUGE_VAL, 5},
      {"-1e400", -HUGE_VAL, 6},
      {"1e-400", 0.0, 6},
      {"abc", 0.0, 0},
      {"", 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char* end = nullptr;
    EXPECT_EQ(platform::StrToDoubleC(c.text, &end), c.value);
    EXPECT_EQ(end - c.text, c.used);
  }
  // Restores from a copy, since setlocale may overwrite the string it returned earlier.
  std::setlocale(LC_NUMERIC, previous.c_str());
  // Starts non-null so the last check proves the call itself stored null.
  char* end = reinterpret_cast<char*>(1);
  EXPECT_EQ(platform::StrToDoubleC(nullptr, &end), 0.0);
  EXPECT_EQ(end, nullptr);
}

}  // namespace
