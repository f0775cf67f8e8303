/*
 * Converts between Windows-1252 and Unicode text and handles letter case in Windows-1252.
 * Conversions go character by character through a code point: bytes outside 0x80..0x9F equal their
 * code point, and that range uses a table searched in reverse on the way back. What has no
 * Windows-1252 byte becomes a question mark, so only the direction to Unicode is lossless. Case
 * functions and comparisons share one pair of tables, built on first use, and do not depend on the
 * locale.
 */
#include "platform/base/encoding.h"

#include <array>

namespace platform {

namespace {

// Code points of 0x80..0x9F; the undefined bytes keep their own value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Both tables start as the identity, so a byte without a case partner maps to itself; each pair
// then fills one entry in either table.
struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  CaseTables() {
    for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<unsigned char>(i);
    auto pair = [this](int lo, int up) {
      upper[lo] = static_cast<unsigned char>(up);
      lower[up] = static_cast<unsigned char>(lo);
    };
    for (int c = 'a'; c <= 'z'; ++c) pair(c, c - 0x20);
    // 0xF7 is the division sign and 0xD7 the multiplication sign; they sit 0x20 apart like the
    // letters around them but are no case pair.
    for (int c = 0xE0; c <= 0xFE; ++c)
      if (c != 0xF7) pair(c, c - 0x20);
    pair(0x9A, 0x8A);  // s caron
    pair(0x9C, 0x8C);  // oe ligature
    pair(0x9E, 0x8E);  // z caron
    pair(0xFF, 0x9F);  // y diaeresis
  }
};

const CaseTables& Tables() {
  static const CaseTables tables;
  return tables;
}

// Picks the shortest form for the code point. The euro sign 0x20AC takes three bytes: 0xE2, 0x82,
// 0xAC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char ByteFor(char32_t cp) {
  int b = CodePointToCp1252(cp);
  return static_cast<char>(b < 0 ? '?' : b);
}

}  // namespace

char32_t Cp1252ToCodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
  return byte;
}

int CodePointToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  // Undefined bytes such as 0x81 stand in the table as themselves, so every byte survives a round
  // trip. Code point 0x80 is not in it and gives -1.
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == cp) return 0x80 + i;
  return -1;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::u16string Cp1252ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out += static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    char32_t cp;
    size_t extra;
    if (b < 0x80) {
      cp = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07;
      extra = 3;
    } else {
      out += '?';
      ++i;
      continue;
    }
    bool ok = true;
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    out += ByteFor(cp);
    i += extra + 1;
  }
  return out;
}

std::string Utf16ToCp1252(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // Joins a surrogate pair so that it yields one question mark instead of two: D83D DE00 becomes
    // 0x1F600. An unpaired surrogate falls through and also gives one.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out += ByteFor(cp);
  }
  return out;
}

char ToUpper1252(char c) { return static_cast<char>(Tables().upper[static_cast<unsigned char>(c)]); }
char ToLower1252(char c) { return static_cast<char>(Tables().lower[static_cast<unsigned char>(c)]); }
// Case is judged by whether the byte has a partner, so digits and signs are neither upper nor
// lower.
bool IsUpper1252(char c) { return ToLower1252(c) != c; }
bool IsLower1252(char c) { return ToUpper1252(c) != c; }
bool IsAlpha1252(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  // The four bytes listed are letters without a case partner in this code page, which the case
  // tests alone would miss.
  return IsUpper1252(c) || IsLower1252(c) || b == 0xDF || b == 0xAA || b == 0xBA || b == 0xB5;
}

// Compares lowercased bytes by value, not by language rules; when one text is a prefix of the
// other, the shorter comes first.
int CompareNoCase1252(std::string_view a, std::string_view b) {
  const auto& lower = Tables().lower;
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int ca = lower[static_cast<unsigned char>(a[i])];
    int cb = lower[static_cast<unsigned char>(b[i])];
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Folding to upper case changes the order of characters between Z and a: the underscore (0x5F)
// sorts after "a" here, as 0x5F exceeds 0x41, but before it in CompareNoCase1252, where "a" stays
// 0x61. Sorted data must keep to one of the two.
int CompareUpper1252(std::string_view a, std::string_view b) {
  const auto& upper = Tables().upper;
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int ca = upper[static_cast<unsigned char>(a[i])];
    int cb = upper[static_cast<unsigned char>(b[i])];
    if (ca != cb) return ca - cb;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace platform
