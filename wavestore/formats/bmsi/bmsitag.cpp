/*
 * Turns the raw bytes of the two status sources into plain structures without interpreting them
 * further. ParseTagFile steps from record to record, storing texts, numbers and structures in the
 * STagFile and passing marks to ReadMark, which appends them. ParsePtrFile cuts its text at line
 * feeds and takes three numbers from each line through ReadNumber. Both keep what they gathered
 * before data that stops them, but only ParsePtrFile reports such a stop.
 */
#include "wavestore/formats/bmsi/bmsitag.h"

#include <limits>

namespace bmsi {

namespace {

enum : int {
  kTagName = 256,
  kTagId = 257,
  kTagBirthDate = 258,
  kTagSex = 259,
  kTagComment = 260,
  kTagDate = 262,
  kTagTime = 263,
  kTagProtocol = 264,
  kTagMontage = 265,
  kTagDetectionMontage = 266,
  kTagChannels = 269,
  kTagFrequency = 270,
  kTagBits = 271,
  kTagGain = 272,
  kTagVoltRange = 273,
  kTagMark = 513,
};

// The value's size alone decides how it is laid out: both forms hold the offset at byte 6, but a
// section has its code at byte 10 and an event at byte 0. Any other size adds no mark.
void ReadMark(CByteView value, STagFile& tag) {
  STagMark mark;
  switch (value.Size()) {
    case 12:
      mark.bSection = true;
      mark.nStartTime = value.I32(2);
      mark.nOffset = value.I32(6);
      mark.nCode = value.I16(10);
      break;
    case 10:
    case 30:
    case 36:
      mark.nCode = value.I16(0);
      mark.nOffset = value.I32(6);
      // A value of 10 bytes ends right after the offset (6 + 4), so the channel can be read only
      // from the longer forms.
      if (value.Size() > 10) mark.nChannel = value.I16(10);
      break;
    default:
      return;
  }
  tag.marks.push_back(mark);
}

}  // namespace

void ParseTagFile(CByteView bytes, STagFile& tag) {
  tag = STagFile();
  for (size_t offset = 0; bytes.Has(offset, 4);) {
    const int id = bytes.I16(offset);
    const size_t length = bytes.U16(offset + 2);
    if (!bytes.Has(offset + 4, length)) break;
    const CByteView value = bytes.Part(offset + 4, length);
    // Moves on before the switch, so a case that rejects its value can simply break and the next
    // record is still found. A record at 0 with length 12 puts the next one at 16.
    offset += 4 + length;
    switch (id) {
      case kTagName: tag.strName = value.Text(0, length); break;
      case kTagId: tag.strId = value.Text(0, length); break;
      case kTagBirthDate: tag.strBirthDate = value.Text(0, length); break;
      case kTagSex: {
        const CString sex = value.Text(0, length);
        const char c = sex.IsEmpty() ? '\0' : sex[0];
        tag.nSex = c == 'M' || c == 'm' ? 1 : c == 'F' || c == 'f' ? 2 : 0;
        break;
      }
      case kTagComment: tag.strComment = value.Text(0, length); break;
      case kTagDate: tag.strDate = value.Text(0, length); break;
      case kTagTime: tag.strTime = value.Text(0, length); break;
      case kTagProtocol:
        // The size must match exactly; a later valid protocol record replaces an earlier one.
        if (length == kProtocolSize7) {
          tag.protocol.nVersion = 7;
          tag.protocol.bytes.assign(value.Data(), value.Data() + length);
        }
        break;
      case kTagMontage:
      case kTagDetectionMontage: {
        // One detection montage per file: a further one is left out.
        const bool detection = id == kTagDetectionMontage;
        if (length != kMontageSize7 || (detection && tag.nDetectionMontage >= 0)) break;
        SMontageInfo montage;
        montage.nVersion = 7;
        montage.bDetection = detection;
        montage.bytes.assign(value.Data(), value.Data() + length);
        // The index is taken before the push, when the size still equals the position the montage
        // is about to get.
        if (detection) tag.nDetectionMontage = static_cast<int>(tag.montages.size());
        tag.montages.push_back(std::move(montage));
        break;
      }
      case kTagChannels:
      case kTagFrequency:
      case kTagBits:
      case kTagGain:
      case kTagVoltRange: {
        if (length < 2) break;
        const int number = value.I16(0);
        if (id == kTagChannels) tag.nChannels = number;
        if (id == kTagFrequency) tag.nFrequency = number;
        if (id == kTagBits) tag.nBits = number;
        if (id == kTagGain) tag.nGain = number;
        // A stored 6000 gives 3.0, the same as the default kept when the record is absent.
        if (id == kTagVoltRange) tag.fVoltRange = static_cast<float>(number / 2000.0);
        break;
      }
      case kTagMark: ReadMark(value, tag); break;
      default: break;
    }
  }
}

// ---- Pointer file -----------------------------------------------------------------------------------------

namespace {

// Carriage return counts as blank; line feed is not needed here because ParsePtrFile has already
// cut the lines at it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A decimal number with an optional sign after blanks, as "%ld" reads it; false when there is none or it
// does not fit in 32 bits.
bool ReadNumber(const CString& line, int& pos, LONGLONG& value) {
  while (pos < line.GetLength() && IsBlank(line[pos])) ++pos;
  bool negative = false;
  if (pos < line.GetLength() && (line[pos] == '-' || line[pos] == '+')) negative = line[pos++] == '-';
  const int digits = pos;
  value = 0;
  while (pos < line.GetLength() && line[pos] >= '0' && line[pos] <= '9') {
    // Checking the limit after each digit keeps the 64-bit value from overflowing. The limit is
    // the unsigned maximum, 4294967295, because the code column may use the full range; the caller
    // narrows the other two to LONG.
    value = value * 10 + (line[pos++] - '0');
    if (value > std::numeric_limits<DWORD>::max()) return false;
  }
  if (pos == digits) return false;
  if (negative) value = -value;
  return true;
}

}  // namespace

std::vector<SPtrLine> ParsePtrFile(CByteView bytes, bool& complete) {
  std::vector<SPtrLine> lines;
  complete = true;
  size_t start = 0;
  while (start < bytes.Size()) {
    size_t end = start;
    while (end < bytes.Size() && bytes.Data()[end] != '\n') ++end;
    CString line(reinterpret_cast<const char*>(bytes.Data() + start), static_cast<int>(end - start));
    start = end + 1;
    int pos = 0;
    LONGLONG seconds = 0, offset = 0, code = 0;
    // The calls run left to right and share pos, so each number starts where the previous one
    // ended. Text after the third is ignored, while an empty line stops the reading.
    if (!ReadNumber(line, pos, seconds) || !ReadNumber(line, pos, offset) || !ReadNumber(line, pos, code) ||
        seconds < std::numeric_limits<LONG>::min() || seconds > std::numeric_limits<LONG>::max() ||
        offset < std::numeric_limits<LONG>::min() || offset > std::numeric_limits<LONG>::max()) {
      complete = false;
      break;
    }
    lines.push_back({static_cast<LONG>(seconds), static_cast<LONG>(offset), static_cast<UINT>(code)});
  }
  return lines;
}

}  // namespace bmsi
