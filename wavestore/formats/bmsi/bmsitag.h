// The tagged status file (".TAG") of a BMSI recording whose ".EEG" holds samples only, and the pointer
// file (".PTR") of sections beside a ".EEG" with header.
//
// A ".TAG" file is a sequence of records: a signed 16-bit tag, an unsigned 16-bit value length, the value.
// A record whose length runs past the end of the file ends the reading; what was read before it stands.
// Records of unknown tags, and known tags whose value has not the size the tag needs, are skipped.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "wavestore/formats/bmsi/bmsifields.h"
#include "wavestore/formats/bmsi/bmsiprotocol.h"

namespace bmsi {

// A mark (tag 513): a section (value of 12 bytes) or an event (10, 30 or 36 bytes).
struct STagMark {
  bool bSection = false;
  int nCode = 0;          // section code, or event code
  LONG nStartTime = 0;    // section: seconds since 1970-01-01 00:00:00
  LONG nOffset = 0;       // byte offset in the sample data
  int nChannel = 0;       // event of 30 or 36 bytes: channel of the detection montage from 1; else 0
};

struct STagFile {
  CString strName, strId, strBirthDate, strComment, strDate, strTime;
  int nSex = 0;             // 0 unknown, 1 male, 2 female
  SStructInfo protocol;     // tag 264, version 7; empty when absent
  CStructInfoArray montages;  // tags 265 and 266 in file order
  int nDetectionMontage = -1; // index in montages of the one of tag 266
  int nChannels = 0;
  int nFrequency = 0;
  int nBits = 10;
  int nGain = 5000;
  float fVoltRange = 3.0f;
  std::vector<STagMark> marks;
};

// Reads the records of a ".TAG" file. Never fails: the reading ends at the first record cut short.
void ParseTagFile(CByteView bytes, STagFile& tag);

// One line of a ".PTR" file: "%ld %ld %u", the section's time of day in seconds, its byte offset in the
// ".EEG" file (header included) and its code.
struct SPtrLine {
  LONG nSeconds = 0;
  LONG nOffset = 0;
  UINT nCode = 0;
};

// The lines of a ".PTR" file up to the first that does not begin with three numbers; `complete` tells
// whether the reading reached the end of the text (false: it stopped at such a line).
std::vector<SPtrLine> ParsePtrFile(CByteView bytes, bool& complete);

}  // namespace bmsi
