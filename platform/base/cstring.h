// CString: the suite's text, Windows-1252 bytes with the framework's interface.
//
// Lengths count bytes; case rules are those of Windows-1252 (see encoding.h); Format formats numbers in the
// "C" locale whatever the process locale is. The text may hold NUL bytes; GetString() is always terminated.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/base/types.h"

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(LPCSTR text) : m_text(text ? text : "") {}
  CString(LPCSTR text, int length) : m_text(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0) {}
  explicit CString(char ch, int repeat = 1) : m_text(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}
  // UTF-16 text (a BSTR, a toolkit string) converted to Windows-1252.
  CString(const char16_t* text);
  explicit CString(std::string_view text) : m_text(text) {}
  explicit CString(std::string text) : m_text(std::move(text)) {}

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(LPCSTR text) {
    m_text = text ? text : "";
    return *this;
  }
  CString& operator=(char ch) {
    m_text.assign(1, ch);
    return *this;
  }
  CString& operator=(const char16_t* text);
  // The text as a new BSTR (UTF-16; see oleauto.h), and into an existing one; out of memory throws the
  // memory exception.
  char16_t* AllocSysString() const;
  char16_t* SetSysString(char16_t** bstr) const;

  // Access.
  int GetLength() const { return static_cast<int>(m_text.size()); }
  BOOL IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  char GetAt(int index) const;
  void SetAt(int index, char ch);
  char operator[](int index) const { return GetAt(index); }
  operator LPCSTR() const { return m_text.c_str(); }
  LPCSTR GetString() const { return m_text.c_str(); }
  const std::string& str() const { return m_text; }

  // Direct buffer access: GetBuffer(n) gives room for at least n bytes plus a terminator; ReleaseBuffer(-1)
  // takes the length up to the first NUL, ReleaseBuffer(n) sets it to n.
  LPSTR GetBuffer();
  LPSTR GetBuffer(int minLength);
  LPSTR GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);
  void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }
  void Preallocate(int length) { m_text.reserve(length > 0 ? static_cast<size_t>(length) : 0); }
  void FreeExtra() { m_text.shrink_to_fit(); }
  LPSTR LockBuffer() { return m_text.data(); }
  void UnlockBuffer() {}

  // Concatenation.
  CString& operator+=(const CString& text) {
    m_text += text.m_text;
    return *this;
  }
  CString& operator+=(LPCSTR text) {
    if (text) m_text += text;
    return *this;
  }
  CString& operator+=(char ch) {
    m_text += ch;
    return *this;
  }
  void Append(LPCSTR text) { *this += text; }
  void Append(LPCSTR text, int length);
  void Append(const CString& text) { m_text += text.m_text; }
  void AppendChar(char ch) { m_text += ch; }

  friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
  friend CString operator+(const CString& a, LPCSTR b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(LPCSTR a, const CString& b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(const CString& a, char b) {
    CString r(a);
    r += b;
    return r;
  }
  friend CString operator+(char a, const CString& b) {
    CString r(a);
    r += b;
    return r;
  }

  // Comparison: Compare is byte-wise (unsigned), CompareNoCase folds case by Windows-1252's rules.
  // Collate compares as the "C" locale does, which is byte-wise as well.
  int Compare(LPCSTR text) const;
  int CompareNoCase(LPCSTR text) const;
  int Collate(LPCSTR text) const { return Compare(text); }
  int CollateNoCase(LPCSTR text) const { return CompareNoCase(text); }

  friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
  friend bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
  friend bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
  friend bool operator!=(LPCSTR a, const CString& b) { return !(b == a); }
  friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
  friend bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
  friend bool operator<(LPCSTR a, const CString& b) { return b.Compare(a) > 0; }
  friend bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
  friend bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
  friend bool operator>(LPCSTR a, const CString& b) { return b.Compare(a) < 0; }
  friend bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
  friend bool operator<=(const CString& a, LPCSTR b) { return a.Compare(b) <= 0; }
  friend bool operator<=(LPCSTR a, const CString& b) { return b.Compare(a) >= 0; }
  friend bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
  friend bool operator>=(const CString& a, LPCSTR b) { return a.Compare(b) >= 0; }
  friend bool operator>=(LPCSTR a, const CString& b) { return b.Compare(a) <= 0; }

  // Extraction. Out-of-range positions are clamped as the framework clamps them.
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString SpanIncluding(LPCSTR charSet) const;
  CString SpanExcluding(LPCSTR charSet) const;

  // Changes.
  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  int Replace(char oldCh, char newCh);
  int Replace(LPCSTR oldText, LPCSTR newText);
  int Remove(char ch);
  int Insert(int index, char ch);
  int Insert(int index, LPCSTR text);
  int Delete(int index, int count = 1);
  CString& Trim();
  CString& Trim(char target);
  CString& Trim(LPCSTR targets);
  CString& TrimLeft();
  CString& TrimLeft(char target);
  CString& TrimLeft(LPCSTR targets);
  CString& TrimRight();
  CString& TrimRight(char target);
  CString& TrimRight(LPCSTR targets);

  // Searching; positions are 0-based, -1 when not found.
  int Find(char ch, int start = 0) const;
  int Find(LPCSTR sub, int start = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCSTR charSet) const;
  // Next token delimited by any of the given characters, starting at `start`; leading delimiters are
  // skipped. At the end, returns an empty text and sets `start` to -1.
  CString Tokenize(LPCSTR tokens, int& start) const;

  // Formatting in the "C" locale, printf conventions.
  void Format(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(LPCSTR format, va_list args);
  void AppendFormat(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormatV(LPCSTR format, va_list args);

  // Loads the string with this id from the string table of the current resource module; FALSE (and the
  // text unchanged) when there is none.
  BOOL LoadString(UINT nID);

  // The OEM code page is the ANSI one here; kept so callers read as designed.
  void AnsiToOem() {}
  void OemToAnsi() {}

  // UTF-8 and UTF-16 forms, for the platform's edges.
  std::string ToUtf8() const;
  std::u16string ToUtf16() const;
  static CString FromUtf8(std::string_view text);

 private:
  std::string m_text;
};

typedef CString CStringA;

namespace platform {
// The string-table lookup behind CString::LoadString, installed by the window services when they load
// (CString itself knows nothing of resources). Without one, LoadString finds nothing.
using StringLoader = bool (*)(UINT id, std::string* text);
void SetStringLoader(StringLoader loader);
}  // namespace platform

// Hash of a text key as the framework's maps compute it, bytes taken as signed chars; the order in which a
// map walks its pairs, and so the bytes of a stored map, depend on it.
UINT HashKeyText(LPCSTR key);
