// The BMSI sample file (".EEG"): its header, its file types and the two codings of its samples.
//
// All fields are little-endian. The first 256 bytes hold the recording's texts and parameters; what
// follows up to the first sample depends on the file type (a calibration block, an embedded protocol
// structure). File type 15 has no header at all: its parameters come from the ".TAG" file.
//
// Sample numbers count from 0 per channel; byte offsets count from the first sample byte (the header size).
// Samples are LONG: data beyond the last whole record below 2^31 samples per channel is not addressed.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "wavestore/formats/bmsi/bmsifields.h"
#include "wavestore/formats/bmsi/bmsiprotocol.h"

namespace bmsi {

constexpr size_t kEegHeaderBytes = 256;     // the part of the header shared by every file type with header
constexpr int kRecordSamples = 64;          // samples per channel of a record (coding 1 and the record count)
constexpr int kMaxChannels = 128;           // channels a recording may have

// Parameters of a file type; headerSize is the offset of the first sample.
struct SFileTypeInfo {
  int nFileType;
  size_t nHeaderSize;
  int nCoding;            // 1: 16-bit words in records of 64 samples; 2: delta blocks
  int nProtocolVersion;   // version of the embedded protocol structure at offset 256 (0: none)
  size_t nProtocolSize;   // its bytes
  int nBits;              // ADC bit count (0: from the file, type 15)
  int nGain;              // 0: from the file (types 3 and 15)
  float fVoltRange;       // 0: from the file (types 3 and 15)
};

// The parameters of file type 3, 5 to 12 or 15; null for another type.
const SFileTypeInfo* GetFileTypeInfo(int fileType);

// The first 256 bytes of a ".EEG" file with header. Texts are trimmed.
struct SEegHeader {
  CString strName;          // last name, a comma, first name (18 characters)
  CString strId;            // 12 characters
  CString strComment;       // 30 characters
  CString strProtocolCode;  // 2 characters
  CString strDate;          // 12 characters, "7-Jan-1998"
  CString strTime;          // 11 characters, "10:00:00"
  int nFileType = 0;
  int nFrequency = 0;       // Hz, signed 16-bit as stored
  int nChannels = 0;        // signed 16-bit as stored
};

// Reads the first 256 bytes; false when fewer are given.
bool ParseEegHeader(CByteView bytes, SEegHeader& header);

// What the header of a ".EEG" file holds beyond the first 256 bytes, for its file type: the embedded
// protocol structure (types 5 to 12) and the data parameters (types 3 and 5 to 12).
struct SEegTypeInfo {
  const SFileTypeInfo* pType = nullptr;
  SStructInfo protocol;     // empty for type 3
  int nBits = 0;
  int nGain = 0;
  float fVoltRange = 0.0f;
};

// Reads the part of the header that the file type names. `bytes` begin at file offset 0 and hold at least
// the header size of the type. False with "Unsupported BMSI file type" for another type (15 included: it
// has no header) and with a text naming the size when the header is cut short.
bool ParseEegTypeInfo(CByteView bytes, int fileType, SEegTypeInfo& info, CString& error);

// The arrangement of the sample data: the coding, the channels and, for coding 2, the block size.
class CDataLayout {
 public:
  // Valid only for coding 1 or 2 and 1 to 128 channels; coding 2 also needs at least 5 Hz, since its block
  // holds frequency / 5 samples.
  CDataLayout(int coding, int channels, int frequency);

  bool IsValid() const { return m_bValid; }
  int GetCoding() const { return m_nCoding; }
  int GetChannels() const { return m_nChannels; }
  // Samples per channel in one coded unit (a record of 64 in coding 1, a block of frequency / 5 in coding
  // 2), and the bytes of the unit.
  int GetUnitSamples() const { return m_nUnitSamples; }
  size_t GetUnitBytes() const { return m_nUnitBytes; }

  // The sample that holds the byte at `offset` of the sample data; -1 for a negative offset, an invalid
  // layout or a sample number beyond LONG.
  LONG ComputeOffsetSample(LONGLONG offset) const;
  // The last sample of the last complete 64-sample record in `dataLength` bytes; -1 when there is none.
  // A sample cut short by the end of the data does not count.
  LONG ComputeMaxSample(LONGLONG dataLength) const;
  // Complete records of 64 samples in `dataLength` bytes.
  LONG ComputeNumRecords(LONGLONG dataLength) const { return (ComputeMaxSample(dataLength) + 1) / kRecordSamples; }

  // Decodes one whole unit (GetUnitBytes bytes) into GetUnitSamples x channels values, sample-major
  // (all channels of sample 0, then of sample 1, ...), each stored word w giving (w AND mask) - offset for
  // `bits` ADC bits (1 to 16). False, with nothing written, when the sizes do not fit.
  bool DecodeUnit(CByteView unit, int bits, short* values, size_t valueCount) const;

 private:
  // The sample that holds the byte at a non-negative offset of a valid layout.
  LONGLONG SampleAt(LONGLONG offset) const;

  bool m_bValid = false;
  int m_nCoding = 0;
  int m_nChannels = 0;
  int m_nUnitSamples = 0;
  size_t m_nUnitBytes = 0;
};

}  // namespace bmsi
