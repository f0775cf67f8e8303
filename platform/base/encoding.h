// Windows-1252, the code page of all the suite's text, and the conversions the platform makes at its edges:
// UTF-8 for file names, the console, the environment and the database; UTF-16 for the toolkit and BSTRs.
//
// The five byte values that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// control characters of the same number, so every byte round-trips through UTF-8 and UTF-16 unchanged.
// A character that Windows-1252 cannot hold becomes '?' on the way back.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string Cp1252ToUtf8(std::string_view text);
std::string Utf8ToCp1252(std::string_view text);
std::u16string Cp1252ToUtf16(std::string_view text);
std::string Utf16ToCp1252(std::u16string_view text);

// The Unicode code point of a Windows-1252 byte, and the byte of a code point (-1 when there is none).
char32_t Cp1252ToCodePoint(unsigned char byte);
int CodePointToCp1252(char32_t codePoint);

// Case rules of Windows-1252: ASCII letters, the Latin-1 letters (à..þ but ÷) and š/Š, œ/Œ, ž/Ž, ÿ/Ÿ.
// Bytes without a case partner (ß, µ, digits, signs) are returned unchanged.
char ToUpper1252(char c);
char ToLower1252(char c);
bool IsAlpha1252(char c);
bool IsUpper1252(char c);
bool IsLower1252(char c);

// Byte-wise comparison after lower-casing both sides by the rules above; <0, 0 or >0 like strcmp.
int CompareNoCase1252(std::string_view a, std::string_view b);
// The same after upper-casing: the order in which the system lists names (folder entries, registry keys).
int CompareUpper1252(std::string_view a, std::string_view b);

}  // namespace platform
