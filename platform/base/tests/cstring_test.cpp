/*
 * Covers CString and the conversions around it, on the basis that a CString holds Windows-1252
 * bytes, one per character. Characters above 0x7F are written as hex escapes where the byte itself
 * matters, and the expectations fix case mapping, sort order, clamping of ranges, return values of
 * edits and the text hash. Several tests edit one string step by step, so their later lines depend
 * on the earlier ones.
 */
#include "platform/base/cstring.h"

#include <clocale>
#include <gtest/gtest.h>

#include "platform/base/encoding.h"
#include "platform/base/exceptions.h"

namespace {

TEST(Cp1252, LiteralsAreWindows1252Bytes) {
  const char* text = "\xE4rger";
  // char may be signed, in which case the plain value would be -28 and not 0xE4.
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 0xE4);
  // The literal is split because the c of "cken" would be read as another hex digit of the escape.
  EXPECT_EQ(CString("R\xFC" "cken").GetLength(), 6);
}

TEST(Cp1252, CaseRules) {
  EXPECT_EQ(CString("\xE4rger").CompareNoCase("\xC4RGER"), 0);
  // 0xDF and 0xB5 have no capital in this code page and stay as they are, while 0xFF maps to 0x9F,
  // outside the usual distance of 0x20. MakeUpper works in place, so MakeLower has to lead back to
  // the original text.
  CString s("stra\xDF" "e \x9Cuvre \x9A\x9E \xFF \xB5");
  EXPECT_STREQ(s.MakeUpper(), "STRA\xDF" "E \x8CUVRE \x8A\x8E \x9F \xB5");
  EXPECT_STREQ(s.MakeLower(), "stra\xDF" "e \x9Cuvre \x9A\x9E \xFF \xB5");
  EXPECT_LT(CString("a").CompareNoCase("B"), 0);
  EXPECT_GT(CString("Zeta").Compare("Alpha"), 0);
  // Compare is byte-wise on unsigned bytes: ä (0xE4) sorts after z.
  EXPECT_GT(CString("\xE4").Compare("z"), 0);
}

// Takes in the byte values to which the code page assigns no character; these must survive the
// round trip as well.
TEST(Cp1252, EveryByteRoundTripsThroughUtf8AndUtf16) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(platform::Utf8ToCp1252(platform::Cp1252ToUtf8(all)), all);
  EXPECT_EQ(platform::Utf16ToCp1252(platform::Cp1252ToUtf16(all)), all);
  EXPECT_EQ(platform::Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
  EXPECT_EQ(platform::Utf16ToCp1252(u"\u4E2D"), "?");        // no such character in the code page
  EXPECT_EQ(platform::Utf8ToCp1252("a\xC3"), "a?");           // truncated sequence
}

TEST(CStringTest, ExtractionClampsAsTheFrameworkDoes) {
  CString s("Montage");
  EXPECT_STREQ(s.Mid(3), "tage");
  EXPECT_STREQ(s.Mid(3, 2), "ta");
  // A negative start becomes 0 but the count stays 3, giving "Mon" and not just "M".
  EXPECT_STREQ(s.Mid(-2, 3), "Mon");
  EXPECT_STREQ(s.Mid(10), "");
  EXPECT_STREQ(s.Left(100), "Montage");
  EXPECT_STREQ(s.Right(3), "age");
  EXPECT_STREQ(s.Right(-1), "");
  EXPECT_STREQ(CString("abc123").SpanIncluding("abc"), "abc");
  EXPECT_STREQ(CString("abc;def").SpanExcluding(";"), "abc");
}

TEST(CStringTest, SearchAndEdit) {
  CString s("C:\\REC\\TEST.SIG");
  EXPECT_EQ(s.Find('\\'), 2);
  EXPECT_EQ(s.Find("REC"), 3);
  EXPECT_EQ(s.Find("REC", 4), -1);
  EXPECT_EQ(s.ReverseFind('\\'), 6);
  // Returns the first place in the string where any of the characters occurs: the colon at 1,
  // although the dot is named first.
  EXPECT_EQ(s.FindOneOf(".:"), 1);
  EXPECT_EQ(s.Replace("\\", "/"), 2);
  EXPECT_STREQ(s, "C:/REC/TEST.SIG");
  EXPECT_EQ(s.Remove('/'), 2);
  // Insert and Delete return the new length: removing two slashes left 13, two more make 15, and
  // deleting "C:" gives 13 again.
  EXPECT_EQ(s.Insert(2, "//"), 15);
  EXPECT_EQ(s.Delete(0, 2), 13);
  EXPECT_STREQ(s, "//RECTEST.SIG");
  CString t("  \t x y \r\n");
  EXPECT_STREQ(t.Trim(), "x y");
  EXPECT_STREQ(CString("xxhixx").Trim('x'), "hi");
  EXPECT_STREQ(CString("-+hi+-").TrimLeft("+-"), "hi+-");
}

// pos carries the state between calls. Runs of separators yield no empty tokens; an empty result
// together with pos -1 means the end.
TEST(CStringTest, TokenizeSkipsEmptyTokensAndEnds) {
  CString s(";a;;bc;");
  int pos = 0;
  EXPECT_STREQ(s.Tokenize(";", pos), "a");
  EXPECT_STREQ(s.Tokenize(";", pos), "bc");
  EXPECT_STREQ(s.Tokenize(";", pos), "");
  EXPECT_EQ(pos, -1);
}

TEST(CStringTest, FormatUsesTheCLocaleWhateverTheProcessLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied, because a later setlocale call may overwrite the string that was returned.
  std::string saved = previous ? previous : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // may be missing on a developer's machine; the check holds then too
  CString s;
  s.Format("%.2f|%5d|%s", 3.25, 42, "x");
  EXPECT_STREQ(s, "3.25|   42|x");
  s.AppendFormat("%c", 'y');
  EXPECT_STREQ(s, "3.25|   42|xy");
  CString big;
  big.Format("%0600d", 7);  // longer than the formatting fast path
  EXPECT_EQ(big.GetLength(), 600);
  EXPECT_EQ(big[599], '7');
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(CStringTest, BufferAccessAndBadIndex) {
  CString s;
  char* p = s.GetBuffer(10);
  std::strcpy(p, "abc");
  // Without a length, the new one is found from the terminator that strcpy wrote.
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 3);
  // Keeps "abc" and sets the length to 5, so only the last two characters are left to fill in.
  p = s.GetBufferSetLength(5);
  p[3] = 'd';
  p[4] = 'e';
  s.ReleaseBuffer(5);
  EXPECT_STREQ(s, "abcde");
  try {
    // Index 5 equals the length and is already refused. The exception arrives as a pointer, which
    // the handler frees through Delete.
    s.GetAt(5);
    FAIL() << "no exception for an index past the end";
  } catch (CInvalidArgException* e) {
    e->Delete();
  }
}

TEST(CStringTest, OperatorsAndUtf16) {
  CString a("Kanal");
  EXPECT_TRUE(a + " 1" == "Kanal 1");
  EXPECT_TRUE("x" + a == CString("xKanal"));
  EXPECT_TRUE(a < "Kanal 2");
  // Five UTF-16 units become five bytes here, but seven in UTF-8, where ü and ß take two each.
  CString w(u"Grüße");
  EXPECT_EQ(w.GetLength(), 5);
  EXPECT_EQ(w.ToUtf16(), u"Grüße");
  EXPECT_EQ(w.ToUtf8(), "Gr\xC3\xBC\xC3\x9F" "e");
}

TEST(CStringTest, TextHashMatchesTheFrameworkMaps) {
  EXPECT_EQ(HashKeyText("A"), 65u);
  // Each step multiplies the hash by 33 and adds the next character: 65 * 33 + 66 = 2211.
  EXPECT_EQ(HashKeyText("AB"), 65u * 33 + 66);
  // Bytes above 0x7F count as negative chars.
  EXPECT_EQ(HashKeyText("\xE4"), static_cast<UINT>(-28));
}

}  // namespace
