/*
 * Turns the raw bytes of a legacy recording's header and status index into checked values.
 * ReadHeader finds the header type in the first block, and that type decides how many bytes
 * follow; RecordSize and RecordCount then compute from the filled HDR, so they mean something only
 * after a successful read. ReadStatusIndex reads its own header copy without ReadHeader's limits
 * on channels and frequency. ParseDateTime needs only the two text fields. Both readers seek to
 * the start of the file first and turn file exceptions into a result of 0.
 */
#include "wavestore/formats/dos/doshdr.h"

#include <algorithm>
#include <cstring>

#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "wavestore/formats/dos/dosbytes.h"

namespace dosfmt {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The first `n` bytes of the field equal the upper-case text, without regard to case.
bool HasPrefix(const BYTE* field, const char* text, size_t n) {
  // The field must hold at least n bytes, unless an earlier byte differs; nothing here checks its
  // length.
  for (size_t i = 0; i < n; ++i)
    if (Upper(static_cast<char>(field[i])) != text[i]) return false;
  return true;
}

// The version field's first seven characters are below "VER 8.0", compared character by character
// without regard to case.
bool VersionBelow8(const BYTE* version) {
  static const char kVersion8[] = "VER 8.0";
  for (size_t i = 0; i < 7; ++i) {
    const unsigned char a = static_cast<unsigned char>(Upper(static_cast<char>(version[i])));
    const unsigned char b = static_cast<unsigned char>(kVersion8[i]);
    // The first difference decides, on unsigned values: "VER 7.5" differs at '7' against '8' and
    // is below, while "VER 8.0" itself runs through to false. A zeroed version field is below too,
    // since 0 is less than 'V'.
    if (a != b) return a < b;
  }
  return false;
}

// Reads `size` bytes into buffer; false when fewer come.
bool ReadFully(CFile& file, BYTE* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const UINT n = file.Read(buffer + got, static_cast<UINT>(size - got));
    // A read may bring fewer bytes than asked, so the loop goes on; a read of none means the end
    // of the file and has to stop it.
    if (n == 0) return false;
    got += n;
  }
  return true;
}

// The text of a field up to its first zero byte.
size_t FieldLength(const char* text, size_t width) {
  size_t n = 0;
  while (n < width && text[n] != 0) ++n;
  return n;
}

// A missing character gives the length, not -1, and callers test for it with "< length".
size_t Find(const char* text, size_t length, char c) {
  for (size_t i = 0; i < length; ++i)
    if (text[i] == c) return i;
  return length;
}

size_t FindLast(const char* text, size_t length, char c) {
  for (size_t i = length; i > 0; --i)
    if (text[i - 1] == c) return i - 1;
  return length;
}

}  // namespace

short HeaderType(const BYTE* block) {
  const BYTE* tag = block + kSystemTag;
  if (HasPrefix(tag, "OXFORD", 6)) return 0;
  // This test must come before the plain "IMP" one, which would match the same tag and give type
  // 2.
  if (HasPrefix(tag, "IMP/EP", 6)) return 3;
  if (HasPrefix(tag, "IMP", 3)) return 2;
  if (HasPrefix(tag, "TBQ", 3)) return VersionBelow8(block + kVersion) ? 0 : 1;
  if (HasPrefix(tag, "SVQ", 3) || HasPrefix(tag, "ECL", 3)) return 1;
  return -1;
}

unsigned HeaderSize(short type) { return type == 1 || type == 3 ? 3 * kBlock : kBlock; }

int ReadHeader(CFile& file, HDR* hdr) {
  // The type stays -1 on every early return, and the cleared bytes make the second and third
  // blocks read as zeros for a one-block header.
  hdr->type = -1;
  memset(hdr->bytes, 0, sizeof hdr->bytes);
  try {
    file.SeekToBegin();
    if (!ReadFully(file, hdr->bytes, kBlock)) return 0;
    const short type = HeaderType(hdr->bytes);
    if (type < 0) return 0;
    // The type is known from the first block alone, so a short file with a one-block header is not
    // refused for lacking the other 512 bytes.
    if (HeaderSize(type) > kBlock && !ReadFully(file, hdr->bytes + kBlock, 2 * kBlock)) return 0;
    const WORD channels = GetChannels(*hdr);
    if (channels < 1 || channels > kMaxChannels || GetFrequency(*hdr) == 0) return 0;
    hdr->type = type;
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  return 1;
}

WORD GetChannels(const HDR& hdr) { return GetU16(hdr.bytes + kChannels); }
WORD GetFrequency(const HDR& hdr) { return GetU16(hdr.bytes + kFrequency); }
WORD GetStorageBits(const HDR& hdr) { return GetU16(hdr.bytes + kStorage); }
unsigned BytesPerSample(WORD storageBits) { return storageBits == 8 ? 1 : 2; }

// For 21 channels in 16-bit storage this is 21 x 64 x 2 = 2688 bytes.
unsigned RecordSize(const HDR& hdr) {
  return GetChannels(hdr) * kSamplesRecord * BytesPerSample(GetStorageBits(hdr));
}

LONG RecordCount(ULONGLONG fileLength, const HDR& hdr) {
  const unsigned headerSize = HeaderSize(hdr.type), recordSize = RecordSize(hdr);
  // Besides guarding the division, this keeps the unsigned subtraction below from wrapping. With a
  // 256-byte header and records of 2688 bytes, a file of 6000 bytes gives 5744 / 2688 = 2 records.
  if (recordSize == 0 || fileLength <= headerSize) return 0;
  const ULONGLONG count = (fileLength - headerSize) / recordSize;
  return count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(count);
}

int ParseDateTime(const char* date, size_t dateWidth, const char* time, size_t timeWidth, CSDateTime* result) {
  static const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const size_t dateLength = FieldLength(date, dateWidth), timeLength = FieldLength(time, timeWidth);
  // 13 stands for "no month found" and fails the range test at the end, as do the initial day 0
  // and hours -1.
  UINT month = 13;
  for (UINT m = 0; m < 12 && dateLength >= 3; ++m)
    if (HasPrefix(reinterpret_cast<const BYTE*>(date), kMonths[m], 3)) month = m + 1;
  LONG day = 0, year = 0;
  const size_t blank = Find(date, dateLength, ' '), comma = Find(date, dateLength, ',');
  // At least one character must lie between blank and comma, and two after the comma. In "Mar 05,
  // 1998" the blank is at 3 and the comma at 6, so the day is read from "05" and the year from "
  // 1998".
  if (blank < dateLength && comma < dateLength && comma >= blank + 2 && dateLength - comma - 1 >= 2) {
    day = ParseInt(date + blank + 1, comma - blank - 1);
    year = ParseInt(date + comma + 1, dateLength - comma - 1);
    if (year >= 0 && year <= 49) year += 2000;
    else if (year >= 50 && year <= 99) year += 1900;
  }
  LONG hours = -1, minutes = -1, seconds = -1;
  const size_t first = Find(time, timeLength, ':'), last = FindLast(time, timeLength, ':');
  // Two separate colons with text between and around them are required. With a single colon, first
  // equals last and the time stays invalid.
  if (first > 0 && first < timeLength && last > first + 1 && last + 1 < timeLength) {
    hours = ParseInt(time, first);
    minutes = ParseInt(time + first + 1, last - first - 1);
    seconds = ParseInt(time + last + 1, timeLength - last - 1);
  }
  // The order matters: year and month are checked before DaysInMonth is called with them.
  if (year <= 0 || month > 12 || day < 1 || static_cast<UINT>(day) > DaysInMonth(static_cast<UINT>(year), month) ||
      hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
    return 0;
  *result = CSDateTime(static_cast<UINT>(year), month, static_cast<UINT>(day), static_cast<UINT>(hours),
                       static_cast<UINT>(minutes), static_cast<UINT>(seconds), 0);
  return 1;
}

// The values are in the order 0x00BBGGRR, so index 1 (0xFF0000) is blue and index 4 (0x0000FF) is
// red.
DWORD ColourOfIndex(LONG index) {
  static const DWORD kColours[16] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
                                     0x00FFFF, 0xFFFFFF, 0x7F7F7F, 0xFF3C3C, 0x3CFF3C, 0xFFFF3C,
                                     0x3C3CFF, 0xFF3CFF, 0x3CFFFF, 0xC0C0C0};
  return index >= 0 && index < 16 ? kColours[index] : kColours[0];
}

int ReadStatusIndex(CFile& file, HDR* copy, std::vector<DOSSTAREC>* records) {
  constexpr size_t kIndexBlock = 1024, kDataBlock = 1536, kIndexUsed = 255, kDataEntries = 256;
  records->clear();
  std::vector<LONG> positions;
  std::vector<BYTE> entries;  // 6 bytes each
  try {
    file.SeekToBegin();
    if (!ReadFully(file, copy->bytes, sizeof copy->bytes)) return 0;
    copy->type = HeaderType(copy->bytes);
    // Index and data blocks alternate, index block first, until the index ends or the file does.
    BYTE index[kIndexBlock], data[kDataBlock];
    bool ended = false;
    // A partial index block ends the reading without an error; what was collected before it still
    // counts.
    while (!ended && ReadFully(file, index, sizeof index)) {
      for (size_t i = 0; i < kIndexUsed && !ended; ++i) {
        const LONG position = GetS32(index + 4 * i);
        if (position == -1) ended = true;
        else positions.push_back(position);
      }
      if (!ReadFully(file, data, sizeof data)) break;
      // All 256 entries are kept although an index block gives at most 255 positions. Pairing is
      // by running number, so the first position of the second index block takes the last entry of
      // the first data block.
      entries.insert(entries.end(), data, data + kDataEntries * 6);
    }
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  // A position whose data entry the file does not hold is not a record.
  const size_t count = std::min(positions.size(), entries.size() / 6);
  records->resize(count);
  for (size_t k = 0; k < count; ++k) {
    const BYTE* e = entries.data() + 6 * k;
    DOSSTAREC& record = (*records)[k];
    record.position = positions[k];
    record.hour = e[0];
    record.minute = e[1];
    record.second = e[2];
    record.hundredth = e[3];
    record.flags = GetU16(e + 4);
  }
  return 1;
}

}  // namespace dosfmt
