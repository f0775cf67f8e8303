/*
 * Implements a byte string over one std::string, converting to and from UTF-16 and UTF-8 only at
 * its edges. Extraction, insertion and deletion clamp positions that are out of range, whereas
 * single-character access and the buffer calls throw, and searches answer -1. Both formatting
 * families end in one helper that switches the thread's locale for the call. Resource strings come
 * through a loader held in a process-wide pointer, which must be installed before LoadString can
 * succeed.
 */
#include "platform/base/cstring.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "platform/base/encoding.h"
#include "platform/base/exceptions.h"

namespace {

// A fixed ASCII set, independent of the locale; the Windows-1252 no-break space (0xA0) is not
// trimmed.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The "C" locale, made once; Format switches the calling thread to it for the duration of one call.
locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Formats into a stack buffer first and formats again straight into the string only when that was
// too small. A null format or a formatting error appends nothing.
void AppendFormatted(std::string& out, LPCSTR format, va_list args) {
  if (!format) return;
  locale_t previous = uselocale(CLocale());
  char stack[512];
  va_list copy;
  // The first pass uses up its argument list, so it runs on a copy and leaves args for the second.
  va_copy(copy, args);
  int n = std::vsnprintf(stack, sizeof stack, format, copy);
  va_end(copy);
  // The count excludes the terminator, so 511 characters still fit and 512 need the second pass.
  // Appending by count keeps a NUL produced by %c.
  if (n >= 0 && static_cast<size_t>(n) < sizeof stack) {
    out.append(stack, static_cast<size_t>(n));
  } else if (n >= 0) {
    size_t at = out.size();
    // One extra byte makes room for the terminator vsnprintf writes; the last resize cuts it off
    // again.
    out.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, args);
    out.resize(at + static_cast<size_t>(n));
  }
  // Without this the calling thread would stay in the "C" locale.
  uselocale(previous);
}

}  // namespace

CString::CString(const char16_t* text) {
  if (text) m_text = platform::Utf16ToCp1252(text);
}

CString& CString::operator=(const char16_t* text) {
  m_text = text ? platform::Utf16ToCp1252(text) : std::string();
  return *this;
}

char CString::GetAt(int index) const {
  // The index of the terminator, equal to the length, is refused too.
  if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
  return m_text[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch) {
  if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
  m_text[static_cast<size_t>(index)] = ch;
}

LPSTR CString::GetBuffer() { return m_text.data(); }

LPSTR CString::GetBuffer(int minLength) {
  // Only grows, filling with NULs, and the length grows with it: "abc" after GetBuffer(10) reports
  // 10 until ReleaseBuffer() cuts it back to 3 at the first NUL.
  if (minLength > GetLength()) m_text.resize(static_cast<size_t>(minLength));
  return m_text.data();
}

LPSTR CString::GetBufferSetLength(int length) {
  if (length < 0) AfxThrowInvalidArgException();
  m_text.resize(static_cast<size_t>(length));
  return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    m_text.resize(std::strlen(m_text.c_str()));
  } else {
    // A length beyond the room obtained from GetBuffer throws instead of extending the text.
    if (newLength > GetLength()) AfxThrowInvalidArgException();
    m_text.resize(static_cast<size_t>(newLength));
  }
}

void CString::Append(LPCSTR text, int length) {
  if (!text || length <= 0) return;
  // Stops at a NUL, so length is an upper limit: appending "ab" with length 10 adds two bytes.
  size_t n = strnlen(text, static_cast<size_t>(length));
  m_text.append(text, n);
}

int CString::Compare(LPCSTR text) const {
  // Null compares as empty. The comparison ends at the first NUL, unlike operator== between two
  // CStrings, which looks at all the bytes.
  int r = std::strcmp(m_text.c_str(), text ? text : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(LPCSTR text) const {
  int r = platform::CompareNoCase1252(m_text.c_str(), text ? text : "");
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

CString CString::Mid(int first) const { return Mid(first, GetLength() - (first < 0 ? 0 : first)); }

CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  int length = GetLength();
  // The start is clamped before the count, so length - first cannot go negative. On a text of 5,
  // Mid(3, 10) yields the last 2 bytes.
  if (first > length) first = length;
  if (count > length - first) count = length - first;
  return CString(m_text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const {
  if (count < 0) count = 0;
  if (count > GetLength()) count = GetLength();
  return CString(m_text.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
  if (count < 0) count = 0;
  if (count > GetLength()) count = GetLength();
  return CString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}

CString CString::SpanIncluding(LPCSTR charSet) const {
  // A null set matches nothing, so this returns an empty text, while SpanExcluding with null
  // returns everything up to the first NUL.
  size_t n = std::strspn(m_text.c_str(), charSet ? charSet : "");
  return Left(static_cast<int>(n));
}

CString CString::SpanExcluding(LPCSTR charSet) const {
  size_t n = std::strcspn(m_text.c_str(), charSet ? charSet : "");
  return Left(static_cast<int>(n));
}

CString& CString::MakeUpper() {
  for (char& c : m_text) c = platform::ToUpper1252(c);
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : m_text) c = platform::ToLower1252(c);
  return *this;
}

CString& CString::MakeReverse() {
  std::string r(m_text.rbegin(), m_text.rend());
  m_text.swap(r);
  return *this;
}

int CString::Replace(char oldCh, char newCh) {
  int count = 0;
  for (char& c : m_text)
    if (c == oldCh) {
      c = newCh;
      ++count;
    }
  return count;
}

// Scans left to right without rescanning what it inserted, so replacing "a" with "aa" ends, and
// "aaa" with "aa" replaced by "b" becomes "ba" with a count of 1. Null newText deletes the
// matches.
int CString::Replace(LPCSTR oldText, LPCSTR newText) {
  if (!oldText || !*oldText) return 0;
  std::string_view from(oldText);
  std::string_view to(newText ? newText : "");
  std::string result;
  int count = 0;
  size_t pos = 0;
  for (;;) {
    size_t hit = m_text.find(from, pos);
    if (hit == std::string::npos) break;
    result.append(m_text, pos, hit - pos);
    result.append(to);
    pos = hit + from.size();
    ++count;
  }
  if (count) {
    result.append(m_text, pos, std::string::npos);
    // The result is built apart and swapped in last, so either argument may point into this
    // string.
    m_text.swap(result);
  }
  return count;
}

int CString::Remove(char ch) {
  size_t before = m_text.size();
  std::erase(m_text, ch);
  return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, char ch) {
  if (index < 0) index = 0;
  if (index > GetLength()) index = GetLength();
  m_text.insert(static_cast<size_t>(index), 1, ch);
  return GetLength();
}

int CString::Insert(int index, LPCSTR text) {
  if (index < 0) index = 0;
  if (index > GetLength()) index = GetLength();
  if (text) m_text.insert(static_cast<size_t>(index), text);
  return GetLength();
}

int CString::Delete(int index, int count) {
  // Moving a negative index to 0 does not shorten the count: Delete(-2, 3) removes the first three
  // bytes.
  if (index < 0) index = 0;
  if (count > 0 && index < GetLength()) {
    // Comparing with the remaining length avoids overflow in index + count, so a huge count simply
    // deletes to the end.
    if (count > GetLength() - index) count = GetLength() - index;
    m_text.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  }
  return GetLength();
}

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < m_text.size() && IsBlank(m_text[i])) ++i;
  m_text.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(char target) {
  size_t i = 0;
  while (i < m_text.size() && m_text[i] == target) ++i;
  m_text.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(LPCSTR targets) {
  if (!targets || !*targets) return *this;
  size_t i = m_text.find_first_not_of(targets);
  // When every byte is a target nothing is found, and the whole text goes.
  m_text.erase(0, i == std::string::npos ? m_text.size() : i);
  return *this;
}

CString& CString::TrimRight() {
  size_t n = m_text.size();
  while (n > 0 && IsBlank(m_text[n - 1])) --n;
  m_text.resize(n);
  return *this;
}

CString& CString::TrimRight(char target) {
  size_t n = m_text.size();
  while (n > 0 && m_text[n - 1] == target) --n;
  m_text.resize(n);
  return *this;
}

CString& CString::TrimRight(LPCSTR targets) {
  if (!targets || !*targets) return *this;
  size_t i = m_text.find_last_not_of(targets);
  m_text.resize(i == std::string::npos ? 0 : i + 1);
  return *this;
}

// The right end goes first, so the erase at the front moves only bytes that stay.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char target) { return TrimRight(target).TrimLeft(target); }
CString& CString::Trim(LPCSTR targets) { return TrimRight(targets).TrimLeft(targets); }

int CString::Find(char ch, int start) const {
  if (start < 0) start = 0;
  if (start >= GetLength()) return -1;
  size_t hit = m_text.find(ch, static_cast<size_t>(start));
  return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::Find(LPCSTR sub, int start) const {
  if (!sub) return -1;
  if (start < 0) start = 0;
  // Unlike the single-character search, a start equal to the length is allowed: in "abc", Find("",
  // 3) returns 3 but Find('c', 3) returns -1.
  if (start > GetLength()) return -1;
  size_t hit = m_text.find(sub, static_cast<size_t>(start));
  return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::ReverseFind(char ch) const {
  size_t hit = m_text.rfind(ch);
  return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::FindOneOf(LPCSTR charSet) const {
  if (!charSet || !*charSet) return -1;
  size_t hit = m_text.find_first_of(charSet);
  return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

// With "a,,b" and ",", start 0 returns "a" and sets start to 2, the next call returns "b" and sets
// 4, and the third returns empty and sets -1. Callers must test start, not the text, for the end.
CString CString::Tokenize(LPCSTR tokens, int& start) const {
  if (start < 0 || start > GetLength()) {
    start = -1;
    return CString();
  }
  // Without delimiters the whole remainder is one token, and the following call reports the end.
  if (!tokens || !*tokens) {
    if (start < GetLength()) {
      CString rest = Mid(start);
      start = GetLength();
      return rest;
    }
    start = -1;
    return CString();
  }
  size_t from = m_text.find_first_not_of(tokens, static_cast<size_t>(start));
  if (from == std::string::npos) {
    start = -1;
    return CString();
  }
  size_t to = m_text.find_first_of(tokens, from);
  if (to == std::string::npos) to = m_text.size();
  // Steps over the one delimiter found, but stays at the length when the token ran to the end,
  // since a start beyond the length is rejected.
  start = static_cast<int>(to == m_text.size() ? to : to + 1);
  return CString(m_text.substr(from, to - from));
}

void CString::Format(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(LPCSTR format, va_list args) {
  // Formatting goes into a separate string, so an argument may be this text itself, as in
  // s.Format("%s!", s.GetString()). A failed format leaves the text empty.
  std::string out;
  AppendFormatted(out, format, args);
  m_text.swap(out);
}

void CString::AppendFormat(LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

void CString::AppendFormatV(LPCSTR format, va_list args) { AppendFormatted(m_text, format, args); }

std::string CString::ToUtf8() const { return platform::Cp1252ToUtf8(m_text); }
std::u16string CString::ToUtf16() const { return platform::Cp1252ToUtf16(m_text); }
CString CString::FromUtf8(std::string_view text) { return CString(platform::Utf8ToCp1252(text)); }

UINT HashKeyText(LPCSTR key) {
  UINT hash = 0;
  if (key)
    while (*key) hash = (hash << 5) + hash + static_cast<UINT>(static_cast<int>(static_cast<signed char>(*key++)));
  return hash;
}

namespace {
// One loader serves the whole process; a later SetStringLoader replaces it, and null makes
// LoadString fail again.
platform::StringLoader g_stringLoader = nullptr;
}

void platform::SetStringLoader(StringLoader loader) { g_stringLoader = loader; }

BOOL CString::LoadString(UINT nID) {
  // The loader fills a local, so a failed lookup cannot disturb the current text.
  std::string text;
  if (!g_stringLoader || !g_stringLoader(nID, &text)) return FALSE;
  m_text = std::move(text);
  return TRUE;
}
