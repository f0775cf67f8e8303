/*
 * Holds settings text in one flat, zero-terminated buffer and answers each look-up by scanning it
 * from the start, without an index. A typed Read goes through FindItem, which finds the section
 * and walks its lines, then FindValue, which steps past the equals sign, and converts the
 * characters in place. The pointers these helpers exchange point into the buffer, so a change of
 * the text makes them stale. CFileSections fills the same buffer from a file and closes the file
 * before Open returns, so look-ups do not touch the disk.
 */
#include "dossier/sections.h"

#include <charconv>
#include <cstring>

#include "platform/base/encoding.h"
#include "platform/base/exceptions.h"

namespace {

// Does not stop at a terminator, so callers must first make sure that both texts have at least
// this many characters.
bool SameText(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (platform::ToUpper1252(a[i]) != platform::ToUpper1252(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

CSections::CSections() : m_pText(new char[kBufferSize]) { m_pText[0] = '\0'; }

CSections::~CSections() { delete[] m_pText; }

// A null text empties the buffer. At most, 262,133 characters gain a newline and become 262,134;
// the terminator then sits at index 262,134, still inside the buffer.
void CSections::SetContents(const char* text) {
  size_t length = text ? strnlen(text, kCapacity) : 0;
  std::memcpy(m_pText, text ? text : "", length);
  if (length && m_pText[length - 1] != '\n' && length < static_cast<size_t>(kCapacity)) m_pText[length++] = '\n';
  m_pText[length] = '\0';
}

int CSections::CreateSection(const char* name) {
  if (!name) return 0;
  const size_t length = std::strlen(m_pText);
  const size_t nameLength = std::strlen(name);
  // The 3 covers both brackets and the newline, so "Net" needs six characters. The terminator is
  // not counted because the buffer is two bytes larger than the capacity.
  if (length + nameLength + 3 > static_cast<size_t>(kCapacity)) return 0;
  char* end = m_pText + length;
  *end++ = '[';
  std::memcpy(end, name, nameLength);
  end += nameLength;
  *end++ = ']';
  *end++ = '\n';
  *end = '\0';
  m_bModified = TRUE;
  return 1;
}

int CSections::DeleteSection(const char* name) {
  char* start = FindSection(name, 0);
  if (!start) return 0;
  char* next = std::strchr(start + 1, '[');
  if (next) {
    // Source and target overlap, which memmove allows; the extra byte brings the terminator along.
    std::memmove(start, next, std::strlen(next) + 1);
  } else {
    *start = '\0';
  }
  m_bModified = TRUE;
  return 1;
}

char* CSections::FindSection(const char* name, int create) {
  if (!name) return nullptr;
  const size_t nameLength = std::strlen(name);
  for (char* open = std::strchr(m_pText, '['); open; open = std::strchr(open + 1, '[')) {
    // The length test comes first so that neither SameText nor the bracket test reads past the end
    // of the text. The bracket test keeps "Net" from matching "[Network]".
    if (std::strlen(open + 1) >= nameLength + 1 && SameText(open + 1, name, nameLength) &&
        open[1 + nameLength] == ']') {
      return open;
    }
  }
  // The second search passes 0, so it cannot create again and the recursion ends after one step.
  if (create && CreateSection(name)) return FindSection(name, 0);
  return nullptr;
}

char* CSections::FindItem(const char* section, const char* key) {
  char* line = FindSection(section, 0);
  if (!line || !key) return nullptr;
  const size_t keyLength = std::strlen(key);
  // The scan starts on the section's header, so each round first moves behind the next newline. A
  // line that opens with a bracket belongs to the next section and ends the search.
  for (;;) {
    char* newline = std::strchr(line, '\n');
    if (!newline) return nullptr;
    line = newline + 1;
    if (*line == '\0' || *line == '[') return nullptr;
    char* p = line;
    while (*p == ' ') ++p;
    if (*p == '\0' || p[1] == '\0') return nullptr;
    // Only blanks may stand between key and equals sign: "Port" matches "Port = 80" but not
    // "PortName = x", where an N follows the key.
    if (std::strlen(p) >= keyLength && SameText(p, key, keyLength)) {
      const char* after = p + keyLength;
      while (*after == ' ') ++after;
      if (*after == '=') return p;
    }
  }
}

// Blanks after the equals sign remain; the number reads skip them, the text read keeps them.
// FindItem returns only lines with an equals sign, so its results do not give null here.
char* CSections::FindValue(char* item) {
  char* equals = std::strchr(item, '=');
  return equals ? equals + 1 : nullptr;
}

int CSections::Length(const char* text) {
  const char* newline = std::strchr(text, '\n');
  return static_cast<int>(newline ? newline - text : std::strlen(text));
}

// An item without digits still counts as found and reads as 0, so the caller's default is not
// used.
int CSections::ReadInteger(const char* section, const char* key, long long& value) {
  char* item = FindItem(section, key);
  if (!item) return 0;
  const char* p = FindValue(item);
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  unsigned long long digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Once the number reaches 2^40, further digits are dropped, which rules out 64-bit overflow.
    // Twenty nines stop at thirteen, still far above 0xFFFF, so the WORD read's range check
    // catches them.
    if (digits < (1ull << 40)) digits = digits * 10 + static_cast<unsigned>(*p - '0');
  }
  value = negative ? -static_cast<long long>(digits) : static_cast<long long>(digits);
  return 1;
}

namespace {

// The integer reads differ only in how the 64-bit value becomes theirs.
template <class T, class Convert>
int ReadConverted(long long found, int present, T& value, T defaultValue, Convert convert) {
  value = present ? convert(found) : defaultValue;
  return present;
}

}  // namespace

int CSections::Read(const char* section, const char* key, UINT& value, UINT defaultValue) {
  long long v = 0;
  const int present = ReadInteger(section, key, v);
  // The conversion wraps modulo 2^32, so "-1" reads as 4,294,967,295.
  return ReadConverted(v, present, value, defaultValue, [](long long n) { return static_cast<UINT>(n); });
}

int CSections::Read(const char* section, const char* key, int& value, int defaultValue) {
  long long v = 0;
  const int present = ReadInteger(section, key, v);
  return ReadConverted(v, present, value, defaultValue, [](long long n) { return static_cast<int>(n); });
}

int CSections::Read(const char* section, const char* key, WORD& value, WORD defaultValue) {
  long long v = 0;
  const int present = ReadInteger(section, key, v);
  return ReadConverted(v, present, value, defaultValue,
                       [](long long n) { return n < 0 || n > 0xFFFF ? WORD{0xFFFF} : static_cast<WORD>(n); });
}

int CSections::Read(const char* section, const char* key, double& value, double defaultValue) {
  char* item = FindItem(section, key);
  if (!item) {
    value = defaultValue;
    return 0;
  }
  const char* p = FindValue(item);
  while (*p == ' ' || *p == '\t') ++p;
  // std::from_chars takes a minus sign but no plus sign, so a plus is skipped here.
  if (*p == '+') ++p;
  const char* end = p + Length(p);
  double v = 0;
  // A value that cannot be parsed or is out of range becomes 0 and still counts as found.
  if (std::from_chars(p, end, v).ec != std::errc()) v = 0;
  value = v;
  return 1;
}

int CSections::Read(const char* section, const char* key, float& value, float defaultValue) {
  double v = 0;
  const int found = Read(section, key, v, static_cast<double>(defaultValue));
  value = static_cast<float>(v);
  return found;
}

int CSections::Read(const char* section, const char* key, char* buffer, int bufferSize) {
  char* item = FindItem(section, key);
  if (!item || !buffer) return 0;
  const char* value = FindValue(item);
  // For "Name = Anna" with a CR LF end, Length counts six characters including the carriage
  // return, and the five of " Anna" are copied. The count is not reported, so a caller that needs
  // the text's end must clear the buffer beforehand.
  int length = Length(value) - 1;
  if (length < 0) length = 0;
  if (length > bufferSize) length = bufferSize < 0 ? 0 : bufferSize;
  std::memcpy(buffer, value, static_cast<size_t>(length));
  return 1;
}

// ---------------------------------------------------------------------------------------------------------

CFileSections::~CFileSections() {
  if (m_bOpen) Close();
}

int CFileSections::Open(const char* fileName) {
  m_bOpen = FALSE;
  if (!fileName) return 0;
  const size_t nameLength = strnlen(fileName, sizeof m_szFileName - 1);
  std::memcpy(m_szFileName, fileName, nameLength);
  m_szFileName[nameLength] = '\0';
  if (m_file.IsOpen()) m_file.Abort();
  // A failure up to here leaves the previously loaded text in place; a later one leaves the chunks
  // read so far, terminated.
  if (!m_file.Open(fileName, CFile::modeRead | CFile::shareExclusive)) return 0;
  m_bOpen = TRUE;
  char* text = Buffer();
  size_t length = 0;
  try {
    char chunk[1024];
    for (;;) {
      const UINT got = m_file.Read(chunk, sizeof chunk);
      if (got == 0) break;
      // Equality is refused too, which keeps room for the newline added below: the largest file
      // accepted has 262,133 bytes.
      if (length + got >= static_cast<size_t>(kCapacity)) {
        Close();
        text[length] = '\0';
        return 0;
      }
      std::memcpy(text + length, chunk, got);
      length += got;
    }
  } catch (CException* e) {
    // MFC exceptions are caught by pointer, and the handler that ends them must delete them.
    e->Delete();
    Close();
    text[length] = '\0';
    return 0;
  }
  Close();
  text[length] = '\0';
  if (length && text[length - 1] != '\n') {
    text[length++] = '\n';
    text[length] = '\0';
  }
  return 1;
}

// Does nothing when no file is open, so repeated calls are harmless; the loaded text stays
// readable.
int CFileSections::Close() {
  if (m_file.IsOpen()) m_file.Abort();
  return 1;
}
