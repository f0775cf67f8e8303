// The files of a Nihon Kohden recording as this suite reads them: ".EEG" (device block, control block, data
// blocks with the waveform records), ".PNT" (patient blocks) and ".LOG" (timed annotations). The suite never
// writes them.
//
// All numbers are little-endian; an address is an unsigned 32-bit offset from the start of its own file. Every
// field is read at its offset (dosfmt's readers, no structure overlays), and every address, count and length
// is checked against the file's length first: a file shorter than what it describes fails the read instead
// of being read past its end.
//
// ".EEG": device block (signature 0 (16), patient id 48 (12), start date 64 (8 ASCII digits YYYYMMDD),
// start time 72 (6 ASCII digits hhmmss), patient name 79 (18), control block address 146); control block
// (number of data blocks at 17, data block k's address at 18 + 20 k); data block (start date as BCD year,
// month, day at 20, start time as BCD hour, minute, second at 23, rate code 26, duration in tenths of a
// second 28 (signed 32-bit), stored channels n at 38, n channel entries of 10 bytes from 39 whose first
// two bytes are the electrode code, then the waveform records). A waveform record is 64 samples of n + 1
// words each (the last word of a sample is no channel); word w is the sample w - 32768. The first data
// block's rate code, channel count and electrode codes hold for the whole recording.
#pragma once

#include <array>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CFile;

namespace nkfmt {

constexpr UINT kSamplesRecord = 64;
// The converter's tables hold no more; a recording with more is refused.
constexpr int kMaxStoredChannels = 79;
constexpr int kMaxDataBlocks = 43;
// Entries of the block table of the companion archive.
constexpr int kBlockTableEntries = 256;
// The device block's fields end at 150 (the control block address at 146).
constexpr size_t kDeviceBlockBytes = 150;

// Which electrode naming a signature selects.
enum Naming : int { kNotNihonKohden = 0, kNaming2100 = 1, kNaming1100 = 2 };

// The naming of a ".EEG" file that begins with `bytes`: "EEG-2100" and "DAE-2100" give the EEG-2100
// naming, "EEG-1100" and "QI-403A" (seven bytes, any eighth) the EEG-1100 naming, compared without regard
// to case; anything else (or fewer bytes than the signature) is no Nihon Kohden recording.
Naming RecognizeSignature(const BYTE* bytes, size_t size);

// 100, 200, 500 or 1000 for the four rate codes; 0 for any other code.
WORD FrequencyOfRateCode(WORD code);
// Samples of a data block of `duration` tenths of a second: duration x frequency / 10, rounded down to a
// multiple of 64 at 100 and 200 Hz, of 160 at 500 Hz and of 320 at 1000 Hz. 0 for another frequency or a
// duration below 1.
LONGLONG BlockSamples(LONG duration, WORD frequency);
// Bytes of one waveform record of n stored channels: 2 x 64 x (n + 1).
inline UINT RecordBytes(int storedChannels) { return 2u * kSamplesRecord * static_cast<UINT>(storedChannels + 1); }
// Offset of a data block's first waveform record.
inline ULONGLONG FirstRecordOffset(DWORD blockAddress, int storedChannels) {
  return static_cast<ULONGLONG>(blockAddress) + 39 + 10ull * static_cast<ULONGLONG>(storedChannels);
}

// Reads `count` bytes at `offset` of a file of `length` bytes. false when they do not lie whole inside the
// file or the read fails (nothing is thrown).
bool ReadBytesAt(CFile& file, ULONGLONG length, ULONGLONG offset, void* buffer, size_t count);
// The value of a BCD byte: high nibble tens, low nibble units.
inline int Bcd(BYTE b) { return (b >> 4) * 10 + (b & 15); }

// What the ".EEG" file says about its layout.
struct NKLAYOUT {
  BYTE device[kDeviceBlockBytes];  // the device block's bytes
  DWORD controlAddress;
  int blocks;                                 // 1 to kMaxDataBlocks
  std::array<DWORD, kMaxDataBlocks> address;  // data block addresses
  WORD rateCode;
  WORD frequency;                             // 0 for an unknown rate code
  int storedChannels;                         // 0 to kMaxStoredChannels
  std::array<short, kMaxStoredChannels> codes;
};

// Why a layout or block table was refused.
enum LayoutError : int {
  kLayoutOk = 0,
  kLayoutShort,            // an address or count points past the end of the file (or a read failed)
  kLayoutNoBlocks,         // the control block lists no data block
  kLayoutTooManyBlocks,    // more than kMaxDataBlocks
  kLayoutTooManyChannels,  // more than kMaxStoredChannels
  kLayoutBadFrequency,     // a rate code other than the four known ones
  kLayoutBadDuration,      // a data block shorter than a tenth of a second
  kLayoutTooLong,          // more samples than a 32-bit sample number counts
};

// Reads the device block, the control block and the head of the first data block.
LayoutError ReadLayout(CFile& file, NKLAYOUT* layout);

// One data block as the records see it.
struct NKBLOCK {
  DWORD address = 0;
  LONG firstRecord = 0;
  LONG records = 0;
  BYTE date[3] = {};  // BCD-decoded year (two digits), month, day
  BYTE time[3] = {};  // BCD-decoded hour, minute, second
};

// The block table: each data block's start, record count and first record number (the running sum).
// `totalRecords` is the sum of the record counts, so that every record lies in a data block. Fails when
// the frequency is unknown, a duration is below 1, a block's records run past the end of the file or the
// recording has more than 2^31 samples.
LayoutError ReadBlocks(CFile& file, const NKLAYOUT& layout, std::vector<NKBLOCK>* blocks, LONG* totalRecords);

// One event of a ".LOG" file, its fields as stored.
struct NKLOGEVENT {
  CString text;     // the first 20 bytes up to the first zero byte
  int elapsed[3];   // hours, minutes, seconds since the recording start
  int stamp[6];     // two-digit year, month, day, hour, minute, second
};

// Reads the events of every log block in order. false when a block address or an event lies outside the
// file or a field is no number; `events` then holds nothing.
bool ReadLogEvents(CFile& file, std::vector<NKLOGEVENT>* events);

}  // namespace nkfmt

// The in-memory image of a ".PNT" file: its first 1024 bytes and, for each of its first 43 patient blocks, a
// slot of 26832 bytes (the 18-byte head, 123 four-byte item descriptors, 123 item slots of 32 bytes of name
// and 182 bytes of value). Zero-filled, so a name or value shorter than its slot is terminated; one that
// fills its slot is not. Later blocks and items are left out, longer names and values cut to their slots.
// Only the slots of the blocks the file has are allocated.
struct NKPNTFILE {
  static constexpr int kBlocks = 43;
  static constexpr int kItems = 123;
  static constexpr size_t kSlotBytes = 26832;
  static constexpr size_t kItemsOffset = 18 + 4 * kItems;
  static constexpr size_t kItemBytes = 214;
  static constexpr size_t kNameBytes = 32;
  static constexpr size_t kValueBytes = 182;

  BYTE device[1024];
  std::vector<std::array<BYTE, kSlotBytes>> blocks;
};

// Reads the ".PNT" file of the set that `path` names (its extension replaced by ".PNT") into a new image,
// owned by the caller (nk_pnt_close). Null when the file cannot be opened, is shorter than 1024 bytes, or a
// patient block, its descriptors or its items lie outside the file.
NKPNTFILE* nk_pnt_open(LPCSTR path);
// Releases the image; 1.
int nk_pnt_close(NKPNTFILE* image);
// The value slot of an item (kValueBytes bytes, terminated only when shorter); an empty text for a block or
// item outside the image.
const char* nk_pnt_param(const NKPNTFILE* image, short block, short item);
// The value of an item as a text (at most kValueBytes characters).
CString nk_pnt_value(const NKPNTFILE* image, short block, short item);
