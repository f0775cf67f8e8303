// The legacy DOS recording ".EEG" and its status index ".STA": the header record HDR, the header types and
// the layout of the sample records.
//
// ".EEG": the header (one block of 256 bytes, or three for header types 1 and 3), then the sample records one
// after the other. A record holds 64 samples of every channel, sample-major (sample s of channel c is
// element s x channels + c); an element is one byte (the sample + 128) when the storage field says 8 bits,
// otherwise a 16-bit word whose low 12 bits are the sample + 2048. A partial record at the end does not
// count. In header type 1 the upper nibbles of the first eight words carry the record's time of day.
//
// Header fields (offsets in the 768 bytes; texts zero-padded, a text that fills its field has no
// terminator): patient name 0 (18), patient id 18 (12), comment 30 (30), montage name 60 (2), recording date
// 62 (12, "Mar 05, 1998"), recording time 74 (11, " 13:45:07.3"), system tag 85 (8), montage file name 148
// (4), calibration step 157 (32-bit), channel deviations 161 (32 x 8-bit, and 258 for channels 33-64),
// sampling frequency 202 (16-bit, Hz), storage 208 (16-bit: 8 or 12), channels 230 (16-bit), version 247
// (9), spike flag 396, seizure flag 430, calibration volt range 496; the third block holds, in the ".STA"
// copy, ten annotation labels of 9 bytes at 512 + 9 n.
//
// Which header type a file has depends on the system tag and the version text (case-insensitive):
//   0: "TBQ" with a version below "VER 8.0", or "OXFORD"     256 bytes, record times computed
//   1: "TBQ" with "VER 8.0" or above, "SVQ", "ECL"          768 bytes, record times stored
//   2: "IMP" not followed by "/EP"                          256 bytes, record times computed
//   3: "IMP/EP"                                              768 bytes, record times computed
// A header is also refused when its channel count lies outside 1 to 64 or its sampling frequency is 0: the
// record arithmetic of every reader divides by them.
//
// ".STA": a 768-byte copy of the header, then index blocks (256 signed 32-bit entries, the first 255 used;
// -1 ends the index) and data blocks (256 entries of 6 bytes: hour, minute, second, hundredths, 16-bit
// flags) in turn, index block first; the k-th index entry and the k-th data entry are status record k.
#pragma once

#include <vector>

#include "commons/datetime.h"
#include "platform/base/types.h"

class CFile;

struct HDR {
  BYTE bytes[768];  // the file's header fields at their offsets; a one-block header ends at 256
  short type;       // header type 0 to 3; -1 after a failed read. Held in memory only.
};

// One status record of the ".STA" index.
struct DOSSTAREC {
  LONG position;  // byte offset of the sample in the ".EEG" file: 768 + 2 x channels x sample number
  BYTE hour;
  BYTE minute;
  BYTE second;
  BYTE hundredth;
  WORD flags;
};

namespace dosfmt {

// Header field offsets.
enum : unsigned {
  kPatientName = 0,
  kPatientId = 18,
  kComment = 30,
  kMontageName = 60,
  kDate = 62,
  kTime = 74,
  kSystemTag = 85,
  kMontageFile = 148,
  kCalibrationStep = 157,
  kFrequency = 202,
  kStorage = 208,
  kChannels = 230,
  kVersion = 247,
  kAnnotationLabels = 512,
};

constexpr unsigned kBlock = 256;
constexpr unsigned kSamplesRecord = 64;
constexpr unsigned kMaxChannels = 64;

// The header type named by the first block's system tag and version; -1 when it is not a legacy header.
short HeaderType(const BYTE* firstBlock);
// 768 for header types 1 and 3, 256 otherwise.
unsigned HeaderSize(short type);

// Reads the header from the start of an open file into hdr: one block, and two more for header types 1 and
// 3. Sets hdr->type to -1 first and to the type found on success. 0 when a read returns less than a block,
// the tag names no header type, the channel count is outside 1 to 64 or the frequency is 0; a file error is
// a failure too (nothing is thrown).
int ReadHeader(CFile& file, HDR* hdr);

WORD GetChannels(const HDR& hdr);
WORD GetFrequency(const HDR& hdr);
WORD GetStorageBits(const HDR& hdr);
// 1 for 8-bit storage, 2 otherwise.
unsigned BytesPerSample(WORD storageBits);
// Bytes of one stored record: channels x 64 x bytes per sample.
unsigned RecordSize(const HDR& hdr);
// Whole records in a file of that length: (length - header size) / record size; 0 for a shorter file.
LONG RecordCount(ULONGLONG fileLength, const HDR& hdr);

// The recording's date and time from the header texts (month name, blank, day, comma and
// year; hours, minutes and seconds between colons). 1 and the time (whole seconds) when they make a valid
// date and time, else 0 and the time unchanged. Years 0 to 49 are 2000 to 2049, 50 to 99 1950 to 1999.
int ParseDateTime(const char* date, size_t dateLength, const char* time, size_t timeLength, CSDateTime* result);

// The colour (a Windows colour reference) of a colour index of the DOS products' montage and event files;
// black for an index outside 0 to 15.
DWORD ColourOfIndex(LONG index);

// Reads the status records of an open ".STA" file: the header copy and the records up to the first index
// entry of -1; blocks count only when the file holds them whole, and a position without its data entry is
// no record. 0 when the file is shorter than the header
// copy or cannot be read; records holds what was read before.
int ReadStatusIndex(CFile& file, HDR* copy, std::vector<DOSSTAREC>* records);

}  // namespace dosfmt
