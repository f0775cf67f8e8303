/*
 * Keeps ini text in one flat, null-terminated buffer with no parsed model: lookups scan characters
 * for the section header and then the key line, and edits shift the rest of the buffer. The typed
 * Write overloads format their value and go through the string Write; the typed Read overloads get
 * their text from FindValue and parse it. Remembered offsets let a lookup resume near the previous
 * one, so code that replaces or shifts the text must reset or clear them. The scans depend on a
 * line feed after the last line. CFileProfile loads a whole file into this buffer, and Close, Save
 * and SaveAs lock the file before WriteText puts the text back.
 */
#include "commons/profile.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bedrock/assertion.h"
#include "commons/commonsmodule.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/systime.h"
#include "platform/ui/dialog.h"

IMPLEMENT_DYNAMIC(CProfile, CObject)

namespace {

// The 2 extra characters are room for an added final line feed and the terminator.
constexpr UINT kDefaultBufferSize = 2097152 + 2;
constexpr UINT kBlockSize = 1024;

// Folds only A to Z, so the result does not depend on the locale and bytes above 127 must match
// exactly.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares the first n characters of text with name without regard to ASCII case; the text may end early.
bool StartsWithNoCase(const char* text, const char* name, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Testing for the terminator first stops the loop before it can read beyond the end of the
    // text.
    if (text[i] == '\0' || AsciiLower(text[i]) != AsciiLower(name[i])) return false;
  }
  return true;
}

// The leading decimal integer after white space, with an optional sign; no digits gives 0. Kept to 32 bits.
LONGLONG LeadingInteger(const char* text) {
  // The callers narrow the 64-bit result. Text from "-2147483648" to "4294967295" therefore
  // converts without saturating, whether the target is signed or unsigned.
  return std::strtoll(text, nullptr, 10);
}

// The leading floating-point number after white space, in the "C" notation; no number gives 0.
double LeadingDouble(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == '\v' || *text == '\f') ++text;
  // from_chars accepts neither leading white space nor a plus sign, so both are skipped by hand.
  if (*text == '+') ++text;
  double value = 0.0;
  const char* end = text + std::strlen(text);
  // A number outside the range of double also reports an error and gives 0. Text after the number
  // is ignored: "1.5abc" gives 1.5.
  if (std::from_chars(text, end, value).ec != std::errc()) return 0.0;
  return value;
}

// "%g": six significant digits, in the "C" notation whatever the locale.
CString FormatG(double value) {
  char buffer[64];
  // The last byte is held back for the terminator. Six significant digits need far fewer than 63
  // characters, so the conversion cannot run out of room.
  auto result = std::to_chars(buffer, buffer + sizeof(buffer) - 1, value, std::chars_format::general, 6);
  *result.ptr = '\0';
  return CString(buffer);
}

CString FormatInt(LONG value) {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer) - 1, value);
  *result.ptr = '\0';
  return CString(buffer);
}

// The pieces of a list value, split at every ",".
template <class Fn>
void SplitList(const CString& value, Fn onPiece) {
  const char* p = value;
  for (;;) {
    const char* comma = std::strchr(p, ',');
    if (!comma) {
      // The piece after the last comma is always delivered, even when empty: "1,,3" gives "1", ""
      // and "3", and an empty value gives one empty piece.
      onPiece(CString(p));
      return;
    }
    onPiece(CString(p, static_cast<int>(comma - p)));
    p = comma + 1;
  }
}

// An empty array gives the empty text, and a single element gives no comma.
template <class Array, class Fn>
CString JoinList(const Array& values, Fn format) {
  CString text;
  for (int i = 0; i < static_cast<int>(values.GetSize()); ++i) {
    if (i > 0) text += ',';
    text += format(values[i]);
  }
  return text;
}

}  // namespace

CProfile::CProfile(UINT size) {
  if (size > 0 && !AllocateBuffer(size + 2)) AfxThrowMemoryException();
}

CProfile::~CProfile() { std::free(m_pText); }

// The old text is freed before the new buffer is requested, so a failure leaves no text at all,
// with capacity 0. The cursors are cleared because they are offsets into the old text. The
// modified flag is not touched.
bool CProfile::AllocateBuffer(UINT capacity) {
  std::free(m_pText);
  m_pText = nullptr;
  m_nCapacity = 0;
  ClearCursors();
  if (capacity == 0) return true;
  m_pText = static_cast<char*>(std::malloc(capacity));
  if (!m_pText) return false;
  m_pText[0] = '\0';
  m_nCapacity = capacity;
  return true;
}

// m_section is the offset of the last header found. m_item is the last key found and counts only
// together with m_itemSection, the header it was found under.
void CProfile::ClearCursors() { m_section = m_itemSection = m_item = kNone; }

// Counted afresh on each call, since no length is stored; the cost grows with the text.
size_t CProfile::Length() const { return m_pText ? std::strlen(m_pText) : 0; }

void CProfile::SetContents(LPCSTR text) {
  KVT_ASSERT(text, "PROFILE");
  if (!text) return;
  size_t length = std::strlen(text);
  bool addLineFeed = length > 0 && text[length - 1] != '\n';
  // The last 1 is the terminator: "x=1" needs 3 + 1 + 1 = 5 characters. The test precedes any
  // change, so the old text survives the exception.
  if (!m_pText || length + (addLineFeed ? 1 : 0) + 1 > m_nCapacity) AfxThrowMemoryException();
  // memmove, because the argument may point into this very buffer, for example a pointer from
  // GetContents.
  std::memmove(m_pText, text, length);
  if (addLineFeed) m_pText[length++] = '\n';
  m_pText[length] = '\0';
  ClearCursors();
}

LPCSTR CProfile::GetContents() const {
  KVT_ASSERT(m_pText, "PROFILE");
  return m_pText;
}

// The caller must have checked the capacity, and the inserted text must lie outside this buffer
// because the tail moves first. The + 1 carries the terminator along. In "[A]\nx=1\n" (length 8),
// replacing the 1 character at 6 by "25" moves 8 - 6 - 1 + 1 = 2 bytes from 7 to 8.
void CProfile::Replace(size_t at, size_t removed, const char* inserted, size_t insertedLength) {
  size_t length = Length();
  std::memmove(m_pText + at + insertedLength, m_pText + at + removed, length - at - removed + 1);
  if (insertedLength > 0) std::memcpy(m_pText + at, inserted, insertedLength);
}

size_t CProfile::ScanSections(size_t from, LPCSTR section) const {
  size_t n = std::strlen(section);
  for (const char* p = std::strchr(m_pText + from, '['); p; p = std::strchr(p + 1, '[')) {
    // The bracket must follow the name directly, so "Main" does not match "[Mainframe]". Once n
    // characters have matched, p[1 + n] is at worst the terminator.
    if (StartsWithNoCase(p + 1, section, n) && p[1 + n] == ']') return static_cast<size_t>(p - m_pText);
  }
  return kNone;
}

// Searches from the remembered header to the end, then once more from the start, so lookups that
// stay in one section or follow the text order are short.
size_t CProfile::FindSection(LPCSTR section, bool create) {
  KVT_ASSERT(m_pText, "PROFILE");
  if (!m_pText) return kNone;
  size_t length = Length();
  // A remembered offset that no longer points at a "[" inside the text is dropped instead of being
  // used as a starting point.
  if (m_section != kNone && (m_section >= length || m_pText[m_section] != '[')) m_section = kNone;
  if (m_section != kNone) {
    size_t found = ScanSections(m_section, section);
    if (found != kNone) return m_section = found;
    m_section = kNone;
  }
  size_t found = ScanSections(0, section);
  if (found != kNone) return m_section = found;
  if (!create || !CreateSection(section)) return kNone;
  m_section = kNone;
  // Passing false limits the recursion to one level: it only looks up the header just appended.
  return FindSection(section, false);
}

int CProfile::CreateSection(LPCSTR section) {
  KVT_ASSERT(m_pText, "PROFILE");
  if (!m_pText || !section) return 0;
  // Brackets or a line feed in the name would make a header that other lookups misread.
  if (std::strpbrk(section, "[]\n")) return 0;
  size_t length = Length();
  size_t n = std::strlen(section);
  // The 3 stands for the two brackets and the line feed, the 1 for the terminator: "Main" needs 4
  // + 3 + 1 = 8 free characters.
  if (length + n + 3 + 1 > m_nCapacity) return 0;
  if (ScanSections(0, section) != kNone) return 1;
  char* p = m_pText + length;
  *p++ = '[';
  std::memcpy(p, section, n);
  p += n;
  *p++ = ']';
  *p++ = '\n';
  *p = '\0';
  m_section = length;
  m_nModified = 1;
  return 1;
}

int CProfile::DeleteSection(LPCSTR section) {
  size_t at = FindSection(section, false);
  if (at == kNone) return 0;
  const char* next = std::strchr(m_pText + at + 1, '[');
  // The section runs to the next "[" or the end of the text, so blank lines and comments below its
  // items go with it.
  size_t end = next ? static_cast<size_t>(next - m_pText) : Length();
  Replace(at, end - at, nullptr, 0);
  m_nModified = 1;
  ClearCursors();
  return 1;
}

// Walks line by line until a line that begins with "[" or the end of the text. The start may be
// the middle of a line, as it is when FindItem passes a remembered key. The offset returned is
// that of the key itself, after any leading blanks.
size_t CProfile::ScanItems(size_t from, LPCSTR key) const {
  size_t n = std::strlen(key);
  const char* p = m_pText + from;
  while (*p != '\0' && *p != '[') {
    const char* q = p;
    while (*q == ' ') ++q;
    if (StartsWithNoCase(q, key, n)) {
      const char* r = q + n;
      while (*r == ' ') ++r;
      // Requiring the "=" keeps a key from matching a longer one: "ma" fails on "max = 5" because
      // an "x" follows, while "max" succeeds after the blank is skipped.
      if (*r == '=') return static_cast<size_t>(q - m_pText);
    }
    const char* lineFeed = std::strchr(p, '\n');
    KVT_ASSERT(lineFeed, "PROFILE");
    if (!lineFeed) break;
    p = lineFeed + 1;
  }
  return kNone;
}

// Resumes at the last key found in the same section and falls back to the section's first line, so
// reading keys in their stored order takes about one pass over the section.
size_t CProfile::FindItem(size_t sectionPos, LPCSTR key) {
  size_t length = Length();
  bool fromCursor = m_item != kNone && m_itemSection == sectionPos && m_item < length;
  if (!fromCursor) {
    m_itemSection = sectionPos;
    m_item = kNone;
  }
  const char* headerEnd = std::strchr(m_pText + sectionPos, '\n');
  KVT_ASSERT(headerEnd, "PROFILE");
  if (!headerEnd) return kNone;
  size_t firstLine = static_cast<size_t>(headerEnd - m_pText) + 1;
  size_t found = ScanItems(fromCursor ? m_item : firstLine, key);
  if (found == kNone && fromCursor) {
    m_item = kNone;
    found = ScanItems(firstLine, key);
  }
  if (found != kNone) m_item = found;
  return found;
}

bool CProfile::FindValue(LPCSTR section, LPCSTR key, CString& value) {
  if (!section || !key) return false;
  size_t sectionPos = FindSection(section, false);
  if (sectionPos == kNone) return false;
  size_t item = FindItem(sectionPos, key);
  if (item == kNone) return false;
  // ScanItems reported this line only after seeing its "=", so strchr cannot return null here.
  const char* start = std::strchr(m_pText + item, '=') + 1;
  const char* end = std::strchr(start, '\n');
  // Blanks after the "=" belong to the value: "x= 5" gives " 5". On the failure paths above, value
  // is left untouched.
  value = end ? CString(start, static_cast<int>(end - start)) : CString(start);
  return true;
}

int CProfile::Write(LPCSTR section, LPCSTR key, LPCSTR value) {
  KVT_ASSERT(section && key && m_pText, "PROFILE");
  if (!section || !key || !m_pText) return 0;
  // A "[" would start a section and a line feed a new line: either would corrupt the profile.
  if (std::strpbrk(key, "[\n") || (value && std::strpbrk(value, "[\n"))) return 0;
  size_t sectionPos = FindSection(section, true);
  if (sectionPos == kNone) return 0;
  size_t item = FindItem(sectionPos, key);
  size_t length = Length();
  size_t valueLength = value ? std::strlen(value) : 0;
  if (item == kNone) {
    if (value) {
      size_t keyLength = std::strlen(key);
      // Key, "=", value and line feed: "y" with "2" takes 1 + 1 + 1 + 1 = 4 characters.
      size_t added = keyLength + 1 + valueLength + 1;
      if (length + added + 1 > m_nCapacity) return 0;
      const char* next = std::strchr(m_pText + sectionPos + 1, '[');
      // A new line goes to the end of its section, just before the next header. In
      // "[A]\nx=1\n[B]\n" a new key of A is inserted at offset 8.
      size_t at = next ? static_cast<size_t>(next - m_pText) : length;
      CString line = CString(key) + "=" + value + "\n";
      Replace(at, 0, line, added);
      m_item = at;
    }
  } else {
    char* start = std::strchr(m_pText + item, '=') + 1;
    char* lineFeed = std::strchr(start, '\n');
    size_t valueAt = static_cast<size_t>(start - m_pText);
    size_t oldLength = lineFeed ? static_cast<size_t>(lineFeed - start) : std::strlen(start);
    // Covers both a null and an empty value. The whole line goes, including its line feed, and the
    // item cursor is dropped because its key no longer exists.
    if (valueLength == 0) {
      size_t end = valueAt + oldLength + (lineFeed ? 1 : 0);
      Replace(item, end - item, nullptr, 0);
      m_item = kNone;
    } else {
      // Only growth needs room. With length 12, replacing "1" by "250" needs 12 + 3 - 1 + 1 = 15
      // characters.
      if (valueLength > oldLength && length + valueLength - oldLength + 1 > m_nCapacity) return 0;
      Replace(valueAt, oldLength, value, valueLength);
      m_item = item;
    }
  }
  // Set without comparing old and new values, so rewriting the same value still makes Close write
  // the file.
  m_nModified = 1;
  // The edit took place behind the header, so the header's offset still holds.
  m_section = sectionPos;
  m_itemSection = sectionPos;
  return 1;
}

int CProfile::Write(LPCSTR section, LPCSTR key, UINT value) {
  // Values above 2147483647 are stored as negative numbers: 4294967295 becomes "-1", which the
  // UINT Read converts back to 4294967295.
  return Write(section, key, FormatInt(static_cast<LONG>(value)).GetString());
}
int CProfile::Write(LPCSTR section, LPCSTR key, int value) { return Write(section, key, FormatInt(value).GetString()); }
int CProfile::Write(LPCSTR section, LPCSTR key, float value) {
  // Six digits hide the widening to double: 0.1f is stored as "0.1".
  return Write(section, key, FormatG(static_cast<double>(value)).GetString());
}
int CProfile::Write(LPCSTR section, LPCSTR key, double value) { return Write(section, key, FormatG(value).GetString()); }
// An array without elements joins to the empty text, so the string Write removes an existing key.
// This holds for the other list overloads too.
int CProfile::Write(LPCSTR section, LPCSTR key, const CStringArray& values) {
  return Write(section, key, JoinList(values, [](const CString& s) { return s; }).GetString());
}
int CProfile::Write(LPCSTR section, LPCSTR key, const CWordArray& values) {
  return Write(section, key, JoinList(values, [](WORD v) { return FormatInt(v); }).GetString());
}
int CProfile::Write(LPCSTR section, LPCSTR key, const CDWordArray& values) {
  // 3000000000 is stored as "-1294967296"; the CDWordArray Read turns it back into 3000000000.
  return Write(section, key, JoinList(values, [](DWORD v) { return FormatInt(static_cast<LONG>(v)); }).GetString());
}
int CProfile::Write(LPCSTR section, LPCSTR key, const CFloatArray& values) {
  return Write(section, key, JoinList(values, [](float v) { return FormatG(v); }).GetString());
}
int CProfile::Write(LPCSTR section, LPCSTR key, const CDoubleArray& values) {
  return Write(section, key, JoinList(values, [](double v) { return FormatG(v); }).GetString());
}
int CProfile::Write(LPCSTR section, LPCSTR key, const CSDateTime& value) {
  return Write(section, key, value.AsString(0x12));
}

int CProfile::Read(LPCSTR section, LPCSTR key, CString& value, LPCSTR defaultValue) {
  if (FindValue(section, key, value)) return 1;
  value = defaultValue ? defaultValue : "";
  return 0;
}

int CProfile::Read(LPCSTR section, LPCSTR key, UINT& value, UINT defaultValue) {
  CString text;
  if (!FindValue(section, key, text)) {
    value = defaultValue;
    return 0;
  }
  // The default serves only a missing key. A value without digits, such as "abc", gives 0 and the
  // call still returns 1.
  value = static_cast<UINT>(LeadingInteger(text));
  return 1;
}

int CProfile::Read(LPCSTR section, LPCSTR key, int& value, int defaultValue) {
  CString text;
  if (!FindValue(section, key, text)) {
    value = defaultValue;
    return 0;
  }
  // Going through UINT keeps the low 32 bits: "-1" and "4294967295" both give -1.
  value = static_cast<int>(static_cast<UINT>(LeadingInteger(text)));
  return 1;
}

int CProfile::Read(LPCSTR section, LPCSTR key, WORD& value, WORD defaultValue) {
  CString text;
  if (!FindValue(section, key, text)) {
    value = defaultValue;
    return 0;
  }
  // "-1" becomes 4294967295 as a UINT, so the limit below catches negative numbers as well.
  UINT number = static_cast<UINT>(LeadingInteger(text));
  value = static_cast<WORD>(number > 65535 ? 65535 : number);
  return 1;
}

int CProfile::Read(LPCSTR section, LPCSTR key, float& value, float defaultValue) {
  CString text;
  if (!FindValue(section, key, text)) {
    value = defaultValue;
    return 0;
  }
  value = static_cast<float>(LeadingDouble(text));
  return 1;
}

int CProfile::Read(LPCSTR section, LPCSTR key, double& value, double defaultValue) {
  CString text;
  if (!FindValue(section, key, text)) {
    value = defaultValue;
    return 0;
  }
  value = LeadingDouble(text);
  return 1;
}

int CProfile::Read(LPCSTR section, LPCSTR key, CStringArray& values) {
  values.RemoveAll();
  CString text;
  if (!FindValue(section, key, text)) return 0;
  // No test for empty text here: "key=" gives an array with one empty string, whereas the numeric
  // lists give an empty array.
  SplitList(text, [&](const CString& piece) { values.Add(piece); });
  return 1;
}

int CProfile::Read(LPCSTR section, LPCSTR key, CWordArray& values) {
  values.RemoveAll();
  CString text;
  if (!FindValue(section, key, text)) return 0;
  // Without the IsEmpty test the single empty piece would add a 0. Elements keep their low 16 bits
  // and are not limited as in the single WORD Read: "70000" gives 4464.
  if (!text.IsEmpty()) SplitList(text, [&](const CString& piece) { values.Add(static_cast<WORD>(LeadingInteger(piece))); });
  return 1;
}

int CProfile::Read(LPCSTR section, LPCSTR key, CDWordArray& values) {
  values.RemoveAll();
  CString text;
  if (!FindValue(section, key, text)) return 0;
  if (!text.IsEmpty()) SplitList(text, [&](const CString& piece) { values.Add(static_cast<DWORD>(LeadingInteger(piece))); });
  return 1;
}

int CProfile::Read(LPCSTR section, LPCSTR key, CFloatArray& values) {
  values.RemoveAll();
  CString text;
  if (!FindValue(section, key, text)) return 0;
  if (!text.IsEmpty()) SplitList(text, [&](const CString& piece) { values.Add(static_cast<float>(LeadingDouble(piece))); });
  return 1;
}

int CProfile::Read(LPCSTR section, LPCSTR key, CDoubleArray& values) {
  values.RemoveAll();
  CString text;
  if (!FindValue(section, key, text)) return 0;
  if (!text.IsEmpty()) SplitList(text, [&](const CString& piece) { values.Add(LeadingDouble(piece)); });
  return 1;
}

int CProfile::Read(LPCSTR section, LPCSTR key, CSDateTime& value) {
  CString text;
  if (!FindValue(section, key, text)) return 0;
  CSDateTime parsed;
  // Text that cannot be parsed yields this fixed date-time with result 1, which tells it apart
  // from a missing key.
  if (!parsed.FromString(text)) parsed = CSDateTime(1, 1, 1, 0, 0, 0, 0);
  value = parsed;
  return 1;
}

// ---------------------------------------------------------------------------------------------------------

namespace {

constexpr UINT kShareFlags = CFile::shareDenyNone | CFile::typeText;

// Creates the file for reading and writing, or opens it; `extraFlags` modeNoTruncate keeps its bytes. Three
// attempts, 100 ms apart.
bool CreateWithRetries(CStdioFile& file, LPCSTR path, UINT extraFlags = 0) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (file.Open(path, CFile::modeCreate | CFile::modeReadWrite | kShareFlags | extraFlags)) return true;
    Sleep(100);
  }
  return false;
}

// Locks the file's first byte: three attempts, 100 ms apart.
bool LockFirstByte(CFile& file) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      file.LockRange(0, 1);
      return true;
    } catch (CFileException* e) {
      e->Delete();
    }
    Sleep(100);
  }
  return false;
}

}  // namespace

CFileProfile::CFileProfile() = default;

CFileProfile::~CFileProfile() {
  if (m_bOpen) {
    // An exception leaving a destructor would end the program, so a failed write-back is swallowed
    // here. Callers that need the result must call Close themselves.
    try {
      Close();
    } catch (CException* e) {
      e->Delete();
    }
  }
  DiscardFile();
}

// Drops the file without writing the text back. It leaves m_bOpen alone, so callers clear that
// flag where it may be set.
void CFileProfile::DiscardFile() {
  if (m_pFile) {
    m_pFile->Abort();
    delete m_pFile;
    m_pFile = nullptr;
  }
}

void CFileProfile::SetNewSize(UINT megabytes) {
  KVT_ASSERT(!m_pFile && megabytes >= 1 && megabytes <= 9, "PROFILE");
  if (m_pFile || megabytes < 1 || megabytes > 9) return;
  // Remembered as well as allocated, because Open allocates again with this size. For 1 the buffer
  // has 1048578 characters.
  m_nRequestedSize = megabytes * 1048576u + 2;
  if (!AllocateBuffer(m_nRequestedSize)) AfxThrowMemoryException();
}

bool CFileProfile::WriteText(CStdioFile& file) {
  bool written = true;
  try {
    size_t length = Length();
    // The bytes on disk: each line feed is written as CR LF.
    ULONGLONG diskLength = length + static_cast<ULONGLONG>(std::count(m_pText, m_pText + length, '\n'));
    file.Reserve(diskLength);
    file.SeekToBegin();
    file.Write(m_pText, static_cast<UINT>(length));
    // Needed when the new text is shorter than the old one, whose end would otherwise remain in
    // the file.
    file.SetLength(diskLength);
    file.Flush();
  } catch (CException* e) {
    e->Delete();
    written = false;
  }
  // A separate try block, so the lock is also released after a failed write. The flush above comes
  // first; otherwise buffered bytes could reach the file after another process had taken the lock.
  try {
    file.UnlockRange(0, 1);
  } catch (CException* e) {
    e->Delete();
  }
  return written;
}

int CFileProfile::Open(LPCSTR path, int readOnly) {
  KVT_ASSERT(!m_pFile, "PROFILE");
  if (m_pFile) return 0;
  m_bOpen = 0;
  ClearCursors();
  WIN32_FIND_DATA found;
  bool exists = false;
  HANDLE search = FindFirstFile(path, &found);
  if (search != INVALID_HANDLE_VALUE) {
    // A directory of that name does not count as an existing profile.
    exists = !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(search);
  }
  m_strPath = path;
  m_bReadOnly = readOnly;
  m_pFile = new CStdioFile;

  if (!exists) {
    if (readOnly || !CreateWithRetries(*m_pFile, path)) {
      DiscardFile();
      return 0;
    }
    if (!AllocateBuffer(m_nRequestedSize ? m_nRequestedSize : kDefaultBufferSize)) {
      DiscardFile();
      return 0;
    }
    m_bOpen = 1;
    return 1;
  }

  UINT mode = (readOnly ? CFile::modeRead : CFile::modeReadWrite) | kShareFlags;
  // The first round makes three attempts with two pauses of a second. After Retry the counter
  // restarts at 1, so each further round makes two attempts with one pause.
  for (int attempt = 0;;) {
    CFileException error;
    if (m_pFile->Open(path, mode, &error)) break;
    if (attempt < 2) {
      Sleep(1000);
      ++attempt;
      continue;
    }
    CString details = error.GetErrorText();
    CString message;
    message.Format(CommonsLoadString(3), path, details.GetString());
    if (message.GetLength() > 1024) message = message.Left(1024);
    if (AfxMessageBox(message, MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) {
      DiscardFile();
      return 0;
    }
    attempt = 1;
  }
  // Set before the text is loaded, so the failure exits below must clear it again.
  m_bOpen = 1;

  UINT capacity = m_nRequestedSize ? m_nRequestedSize : kDefaultBufferSize;
  if (readOnly) {
    ULONGLONG fileLength = m_pFile->GetLength();
    // The limit keeps the + 2 below from wrapping around in 32 bits.
    if (fileLength > 0xFFFFFFF0ull) fileLength = 0xFFFFFFF0ull;
    // The length on disk is enough because CR LF pairs shrink to line feeds when read. A read-only
    // profile thus ignores the requested size and the default limit.
    capacity = static_cast<UINT>(fileLength) + 2;
  }
  if (!AllocateBuffer(capacity)) {
    DiscardFile();
    m_bOpen = 0;
    return 0;
  }

  size_t length = 0;
  char block[kBlockSize];
  for (;;) {
    UINT got = 0;
    bool read = false;
    for (int attempt = 0; attempt < 3 && !read; ++attempt) {
      try {
        got = m_pFile->Read(block, kBlockSize);
        read = true;
      } catch (CFileException* e) {
        e->Delete();
        Sleep(100);
      }
    }
    if (!read || got == 0) break;
    // Room must remain for a final line feed and the terminator.
    if (length + got + 2 > m_nCapacity) {
      DiscardFile();
      m_bOpen = 0;
      AllocateBuffer(0);
      return 0;
    }
    std::memcpy(m_pText + length, block, got);
    length += got;
  }
  // Gives the last line the line feed that the item scans and appended sections rely on.
  if (length > 0 && m_pText[length - 1] != '\n') m_pText[length++] = '\n';
  m_pText[length] = '\0';
  return 1;
}

int CFileProfile::Close() {
  if (!m_pFile) return 1;
  if (m_nModified && !m_bReadOnly) {
    if (!LockFirstByte(*m_pFile) || !WriteText(*m_pFile)) {
      DiscardFile();
      m_bOpen = 0;
      AllocateBuffer(0);
      return 0;
    }
    m_nModified = 0;
  }
  bool closed = true;
  try {
    m_pFile->Close();
  } catch (CException* e) {
    e->Delete();
    closed = false;
  }
  // Reached even when closing failed, so the object is always unbound afterwards.
  delete m_pFile;
  m_pFile = nullptr;
  m_bOpen = 0;
  return closed ? 1 : 0;
}

int CFileProfile::SaveAs(LPCSTR path) {
  if (m_pFile) {
    // The previous file is released without a write-back; pending changes go only to the new path.
    DiscardFile();
    m_bOpen = 0;
  }
  m_pFile = new CStdioFile;
  m_strPath = path;
  if (!CreateWithRetries(*m_pFile, path, CFile::modeNoTruncate)) {
    DiscardFile();
    return 0;
  }
  if (!LockFirstByte(*m_pFile) || !WriteText(*m_pFile)) {
    DiscardFile();
    m_bOpen = 0;
    return 0;
  }
  m_nModified = 0;
  m_bOpen = 1;
  return 1;
}

int CFileProfile::Save(LPCSTR path) {
  if (m_strPath.Compare(path) != 0) return SaveAs(path);
  // Works through a second handle and leaves the bound file open, which the sharing flags permit.
  // Unlike Close, it writes whether or not the text was modified.
  CStdioFile file;
  if (!CreateWithRetries(file, path, CFile::modeNoTruncate)) return 0;
  if (!LockFirstByte(file) || !WriteText(file)) {
    file.Abort();
    return 0;
  }
  try {
    file.Close();
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  // Cleared only after the file has closed without error, so a failed Save can be repeated.
  m_nModified = 0;
  return 1;
}
