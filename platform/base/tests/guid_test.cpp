/*
 * Checks the text form of GUIDs in both directions and the marker bits of freshly generated ones.
 * Writing and parsing share one fixed sample, so a valid row must yield that sample and an invalid
 * one must not.
 */
#include <gtest/gtest.h>
#include <string>

#include "platform/base/types.h"

namespace {

const GUID kSample = {0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};

TEST(GuidText, RegistryFormRoundTrips) {
  char text[39];
  EXPECT_EQ(GuidToText(kSample, text, sizeof text), 38);
  EXPECT_STREQ(text, "{0123ABCD-4567-89EF-FEDC-BA9876543210}");
  char small[38];
  // The text has 38 characters, so 38 bytes leave no room for the terminator.
  EXPECT_EQ(GuidToText(kSample, small, sizeof small), 0);

  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"{0123ABCD-4567-89EF-FEDC-BA9876543210}", true},
      {"0123abcd-4567-89ef-fedc-ba9876543210", true},
      {"{0123ABCD-4567-89EF-FEDC-BA9876543210", false},
      {"0123ABCD-4567-89EF-FEDC-BA9876543210}", false},
      {"{0123ABCD-4567-89EF-FEDCBA9876543210}", false},
      {"{0123ABCD-4567-89EF-FEDC-BA987654321G}", false},
      {"{0123ABCD-4567-89EF-FEDC-BA98765432}", false},
      {"{0123ABCD-4567-89EF-FEDC-BA9876543210} ", false},
      {"", false},
  };
  for (const Case& c : cases) {
    GUID parsed = GUID_NULL;
    EXPECT_EQ(TextToGuid(c.text, &parsed), c.valid) << c.text;
    EXPECT_EQ(parsed == kSample, c.valid) << c.text;
  }
}

TEST(GuidText, NewGuidsAreVersion4AndDistinct) {
  GUID a = NewGuid(), b = NewGuid();
  EXPECT_NE(a, b);
  for (const GUID& g : {a, b}) {
    // The version sits in the top four bits of Data3, the variant in the top two of Data4[0].
    EXPECT_EQ(g.Data3 >> 12, 4);
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
  }
}

}  // namespace
