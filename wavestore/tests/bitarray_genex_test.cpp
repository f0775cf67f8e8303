/*
 * Checks bit numbering, the out-of-range report and the stored bytes of CBitArray, then the texts
 * that CGenericException hands out. The bit array test swaps the assertion hook for a counter, so
 * that its one deliberate bad read shows up as a number.
 */
#include <gtest/gtest.h>
#include <string>

#include "archivebytes.h"
#include "bedrock/assertion.h"
#include "wavestore/files/bitarray.h"
#include "wavestore/files/genex.h"

using namespace wstest;

namespace {

int g_reports = 0;
int CountReport(const char*, LONG, BOOL) {
  ++g_reports;
  return 0;
}

TEST(BitArray, WordsAndStoredForm) {
  KvtAssertHook previous = KvtSetAssertHook(&CountReport);
  g_reports = 0;
  CBitArray bits(33);
  EXPECT_EQ(bits.GetWords().size(), 2u);
  bits.SetAt(5);
  // The operand is a bit index, not a mask: this clears bit 5, and the next two lines set bits 32
  // and 1.
  bits &= 5;
  EXPECT_FALSE(bits.GetAt(5));
  bits |= 32;
  bits |= 1;
  EXPECT_EQ(bits.GetWords()[1], 1u);  // bit 32 is bit 0 of the second word
  EXPECT_TRUE(bits[32]);
  EXPECT_EQ(g_reports, 0);
  EXPECT_FALSE(bits.GetAt(33));
  EXPECT_EQ(g_reports, 1);

  Bytes expected;
  Put32(expected, 33);
  // Bit 1 alone makes the first word 2, since bit 5 was cleared again.
  Put32(expected, 2);
  Put32(expected, 1);
  EXPECT_EQ(StoreData(bits), expected);
  CBitArray back;
  ASSERT_EQ(LoadFailure(back, expected), 0);
  EXPECT_EQ(back.GetSize(), 33u);
  EXPECT_TRUE(back.GetAt(1));
  EXPECT_TRUE(back.GetAt(32));
  KvtSetAssertHook(previous);
}

TEST(GenericException, CarriesItsTextCut) {
  // The long text is cut to 127 characters although the buffer has room for more; a buffer of 6
  // leaves five characters and the zero byte.
  struct Case {
    std::string text;
    UINT bufferSize;
    std::string message;
  } cases[] = {
      {"Kanal 3 fehlt", 64, "Kanal 3 fehlt"},
      {std::string(200, 'x'), 256, std::string(127, 'x')},
      {"Kanal 3 fehlt", 6, "Kanal"},
  };
  for (const Case& c : cases) {
    try {
      ThrowGenericException(c.text.c_str());
      ADD_FAILURE() << "nothing thrown";
    } catch (CGenericException* e) {
      char buffer[256];
      EXPECT_TRUE(e->GetErrorMessage(buffer, c.bufferSize));
      EXPECT_EQ(std::string(buffer), c.message);
      e->Delete();
    }
  }
}

TEST(GenericException, DiagnosticLine) {
  CGenericException e;
  EXPECT_STREQ(e.DiagnosticLine(nullptr, 0), "Generic exception: <No information available>, File <Unknown>, Line <Unknown>\n");
  e.SetErrorText("Fehler");
  EXPECT_STREQ(e.DiagnosticLine("calib.cpp", 12), "Generic exception: Fehler, File calib.cpp, Line 12\n");
}

}  // namespace
