/*
 * Reads the layout, data blocks, log events and patient items out of the binary files, with every
 * access checked against the file's length. Addresses and counts come from the files themselves,
 * so they pass through ReadBytesAt, which reports a range beyond the end or a file exception as a
 * plain failure. ReadLayout must succeed before ReadBlocks, which works from the addresses,
 * frequency and channel count it found. The log and patient readers stand alone. Block, log and
 * patient results are built locally and handed over only when complete, while ReadLayout fills its
 * output as it goes.
 */
#include "wavestore/formats/nihonkohden/nkfiles.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "wavestore/formats/dos/dosbytes.h"

namespace nkfmt {

namespace {

// Compares only the beginning, so text after the signature is ignored; a buffer shorter than the
// signature does not match. The bytes go to toupper as unsigned values, since a negative char
// would be outside its domain.
bool StartsWithNoCase(const BYTE* bytes, size_t size, const char* signature) {
  const size_t n = strlen(signature);
  if (size < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(bytes[i]) != std::toupper(static_cast<unsigned char>(signature[i]))) return false;
  return true;
}

// The length of an open file; false when it cannot be asked.
bool LengthOf(CFile& file, ULONGLONG* length) {
  try {
    *length = file.GetLength();
    return true;
  } catch (CException* e) {
    // The exception is thrown by pointer and belongs to the handler, which would leak it without
    // this call.
    e->Delete();
    return false;
  }
}

// A number of two ASCII characters as the C run time reads it; false when it holds no digit.
bool TwoDigits(const BYTE* p, int* value) {
  // One digit is enough, so a blank-padded " 5" passes. So does "-5", which is why the callers
  // have to check the range of the value.
  if (!std::isdigit(p[0]) && !std::isdigit(p[1])) return false;
  *value = dosfmt::ParseInt(reinterpret_cast<const char*>(p), 2);
  return true;
}

}  // namespace

Naming RecognizeSignature(const BYTE* bytes, size_t size) {
  if (StartsWithNoCase(bytes, size, "EEG-2100") || StartsWithNoCase(bytes, size, "DAE-2100")) return kNaming2100;
  if (StartsWithNoCase(bytes, size, "EEG-1100") || StartsWithNoCase(bytes, size, "QI-403A")) return kNaming1100;
  return kNotNihonKohden;
}

// In the four known codes the low 14 bits are the frequency itself: 0xC1F4 without its top two
// bits is 0x1F4, or 500. Other codes give 0, which ReadLayout lets through and ReadBlocks refuses.
WORD FrequencyOfRateCode(WORD code) {
  switch (code) {
    case 0xC064: return 100;
    case 0xC0C8: return 200;
    case 0xC1F4: return 500;
    case 0xC3E8: return 1000;
    default: return 0;
  }
}

// The duration is in tenths of a second, and the result is rounded down to whole steps. A duration
// of 15 at 500 Hz gives 750 samples, of which 4 steps of 160, or 640, count. ReadBlocks divides
// that by 64 and gets 10 records.
LONGLONG BlockSamples(LONG duration, WORD frequency) {
  LONGLONG step = 0;
  switch (frequency) {
    case 100:
    case 200: step = 64; break;
    case 500: step = 160; break;
    case 1000: step = 320; break;
    default: return 0;
  }
  if (duration < 1) return 0;
  // Widened before multiplying, because a large duration times 1000 would overflow 32 bits.
  const LONGLONG samples = static_cast<LONGLONG>(duration) * frequency / 10;
  return samples / step * step;
}

bool ReadBytesAt(CFile& file, ULONGLONG length, ULONGLONG offset, void* buffer, size_t count) {
  // The offset is compared first, as length - offset would wrap around for an offset beyond the
  // end. Comparing the count with the rest also avoids a sum that could overflow.
  if (offset > length || count > length - offset || count > UINT_MAX) return false;
  try {
    // A short read is a failure too: the length was taken earlier, and the file may have shrunk
    // since.
    return file.ReadAt(offset, buffer, static_cast<UINT>(count)) == count;
  } catch (CException* e) {
    e->Delete();
    return false;
  }
}

LayoutError ReadLayout(CFile& file, NKLAYOUT* layout) {
  *layout = NKLAYOUT{};
  ULONGLONG length = 0;
  if (!LengthOf(file, &length) || !ReadBytesAt(file, length, 0, layout->device, kDeviceBlockBytes))
    return kLayoutShort;
  layout->controlAddress = dosfmt::GetU32(layout->device + 146);
  BYTE count = 0;
  // The 64-bit constant widens the sum. In 32 bits an address of 0xFFFFFFFF plus 17 would wrap to
  // 16 and pass the length check.
  if (!ReadBytesAt(file, length, layout->controlAddress + 17ull, &count, 1)) return kLayoutShort;
  // At least one block is needed, because the rate code and the channels are read from block 0
  // below.
  if (count == 0) return kLayoutNoBlocks;
  if (count > kMaxDataBlocks) return kLayoutTooManyBlocks;
  layout->blocks = count;
  for (int k = 0; k < count; ++k) {
    BYTE entry[4];
    if (!ReadBytesAt(file, length, layout->controlAddress + 18ull + 20ull * k, entry, 4)) return kLayoutShort;
    layout->address[k] = dosfmt::GetU32(entry);
  }
  BYTE head[39];
  if (!ReadBytesAt(file, length, layout->address[0], head, sizeof head)) return kLayoutShort;
  layout->rateCode = dosfmt::GetU16(head + 26);
  // An unknown rate is not refused here, so header and patient can still be read; only the block
  // table needs the frequency.
  layout->frequency = FrequencyOfRateCode(layout->rateCode);
  // Must come before the entries are read, since their buffer is sized for kMaxStoredChannels
  // entries of 10 bytes.
  if (head[38] > kMaxStoredChannels) return kLayoutTooManyChannels;
  layout->storedChannels = head[38];
  BYTE entries[10 * kMaxStoredChannels];
  if (!ReadBytesAt(file, length, layout->address[0] + 39ull, entries, 10u * layout->storedChannels)) return kLayoutShort;
  for (int c = 0; c < layout->storedChannels; ++c) layout->codes[c] = dosfmt::GetS16(entries + 10 * c);
  return kLayoutOk;
}

LayoutError ReadBlocks(CFile& file, const NKLAYOUT& layout, std::vector<NKBLOCK>* blocks, LONG* totalRecords) {
  blocks->clear();
  *totalRecords = 0;
  if (layout.frequency == 0) return kLayoutBadFrequency;
  ULONGLONG length = 0;
  if (!LengthOf(file, &length)) return kLayoutShort;
  const ULONGLONG recordBytes = RecordBytes(layout.storedChannels);
  LONGLONG total = 0;
  std::vector<NKBLOCK> made;
  for (int b = 0; b < layout.blocks; ++b) {
    BYTE head[12];
    // Of these 12 bytes, 0 to 2 are the date, 3 to 5 the time of day and 8 to 11 the signed
    // duration. Date and time are not checked for range here; the caller must do it.
    if (!ReadBytesAt(file, length, layout.address[b] + 20ull, head, sizeof head)) return kLayoutShort;
    NKBLOCK block;
    block.address = layout.address[b];
    for (int i = 0; i < 3; ++i) {
      block.date[i] = static_cast<BYTE>(Bcd(head[i]));
      block.time[i] = static_cast<BYTE>(Bcd(head[3 + i]));
    }
    const LONG duration = dosfmt::GetS32(head + 8);
    if (duration < 1) return kLayoutBadDuration;
    const LONGLONG records = BlockSamples(duration, layout.frequency) / kSamplesRecord;
    // The block's records must lie in the file: this also bounds every count below by the file's length.
    const ULONGLONG first = FirstRecordOffset(block.address, layout.storedChannels);
    // Dividing the remaining bytes by the record size avoids a product that could overflow, and
    // the first test keeps the subtraction from wrapping.
    if (first > length || static_cast<ULONGLONG>(records) > (length - first) / recordBytes) return kLayoutShort;
    // Sample numbers (64 per record) are signed 32-bit throughout the recording model.
    if (total + records > LONG_MAX / static_cast<LONGLONG>(kSamplesRecord)) return kLayoutTooLong;
    // Records are numbered through all blocks: blocks of 10 and 5 records start at 0 and 10 and
    // make a total of 15. The check above keeps the total at 33554431 or less, so the casts lose
    // nothing.
    block.firstRecord = static_cast<LONG>(total);
    block.records = static_cast<LONG>(records);
    total += records;
    made.push_back(block);
  }
  *blocks = std::move(made);
  *totalRecords = static_cast<LONG>(total);
  return kLayoutOk;
}

// Reads a count at 145 and a list of 20-byte entries from 146, each starting with a table's
// address. A table has its event count at 18 and its events from 20, 45 bytes each. A single field
// without a digit rejects the whole file.
bool ReadLogEvents(CFile& file, std::vector<NKLOGEVENT>* events) {
  events->clear();
  ULONGLONG length = 0;
  BYTE count = 0;
  if (!LengthOf(file, &length) || !ReadBytesAt(file, length, 145, &count, 1)) return false;
  std::vector<NKLOGEVENT> made;
  for (int t = 0; t < count; ++t) {
    BYTE entry[4];
    if (!ReadBytesAt(file, length, 146ull + 20ull * t, entry, 4)) return false;
    const ULONGLONG address = dosfmt::GetU32(entry);
    BYTE n = 0;
    if (!ReadBytesAt(file, length, address + 18, &n, 1)) return false;
    std::vector<BYTE> bytes(45u * n);
    if (!ReadBytesAt(file, length, address + 20, bytes.data(), bytes.size())) return false;
    for (int e = 0; e < n; ++e) {
      const BYTE* p = bytes.data() + 45 * e;
      NKLOGEVENT event;
      // Within an event the text takes bytes 0 to 19, the elapsed hours, minutes and seconds 20 to
      // 25, and the stamp from year to second 27 to 38.
      event.text = dosfmt::GetText(p, 20);
      for (int i = 0; i < 3; ++i)
        if (!TwoDigits(p + 20 + 2 * i, &event.elapsed[i])) return false;
      for (int i = 0; i < 6; ++i)
        if (!TwoDigits(p + 27 + 2 * i, &event.stamp[i])) return false;
      made.push_back(event);
    }
  }
  *events = std::move(made);
  return true;
}

}  // namespace nkfmt

NKPNTFILE* nk_pnt_open(LPCSTR path) {
  char pntPath[MAX_PATH];
  if (!dosfmt::SidePath(path, ".PNT", pntPath, sizeof pntPath)) return nullptr;
  CFile file;
  if (!file.Open(pntPath, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return nullptr;
  ULONGLONG length = 0;
  try {
    length = file.GetLength();
  } catch (CException* e) {
    e->Delete();
    return nullptr;
  }
  // The owning pointer frees the image on each early return below; only a complete image is
  // released to the caller, who gives it back with nk_pnt_close.
  std::unique_ptr<NKPNTFILE> image(new (std::nothrow) NKPNTFILE());
  if (!image || !nkfmt::ReadBytesAt(file, length, 0, image->device, sizeof image->device)) return nullptr;
  // Too many blocks or items are cut to what the image can hold, whereas ReadLayout refuses too
  // many.
  const int blocks = std::min<int>(image->device[145], NKPNTFILE::kBlocks);
  try {
    // The slots start as zeros, so items the file does not supply stay zero.
    image->blocks.assign(static_cast<size_t>(blocks), {});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (int k = 0; k < blocks; ++k) {
    BYTE* slot = image->blocks[k].data();
    const ULONGLONG address = dosfmt::GetU32(image->device + 146 + 20 * k);
    if (!nkfmt::ReadBytesAt(file, length, address, slot, 18)) return nullptr;
    const int items = std::min<int>(slot[17], NKPNTFILE::kItems);
    if (!nkfmt::ReadBytesAt(file, length, address + 18, slot + 18, 4u * items)) return nullptr;
    // The names and values lie back to back after all the block's descriptors.
    ULONGLONG at = address + 18 + 4ull * slot[17];
    // Items beyond the limit are skipped without harm to the others, since they come last. The
    // start of the names above still counts all the descriptors the block declares.
    for (int i = 0; i < items; ++i) {
      const BYTE* descriptor = slot + 18 + 4 * i;
      BYTE* item = slot + NKPNTFILE::kItemsOffset + NKPNTFILE::kItemBytes * i;
      std::vector<BYTE> field(std::max<size_t>(descriptor[0], descriptor[1]));
      const size_t lengths[2] = {descriptor[0], descriptor[1]};
      const size_t slots[2] = {NKPNTFILE::kNameBytes, NKPNTFILE::kValueBytes};
      for (int part = 0; part < 2; ++part) {
        if (!nkfmt::ReadBytesAt(file, length, at, field.data(), lengths[part])) return nullptr;
        // An empty name or value leaves its slot as it is (the field has no bytes then).
        if (const size_t n = std::min(lengths[part], slots[part])) {
          memcpy(item + (part == 0 ? 0 : NKPNTFILE::kNameBytes), field.data(), n);
        }
        // Advances by the stored length, even when the copy was cut to its slot; otherwise the
        // next field would begin inside this one.
        at += lengths[part];
      }
    }
  }
  return image.release();
}

int nk_pnt_close(NKPNTFILE* image) {
  delete image;
  return 1;
}

// The result points into the image and is valid only until nk_pnt_close. Negative numbers are
// refused before the cast to size_t, and a null image gives an empty text.
const char* nk_pnt_param(const NKPNTFILE* image, short block, short item) {
  if (image == nullptr || block < 0 || static_cast<size_t>(block) >= image->blocks.size() || item < 0 ||
      item >= NKPNTFILE::kItems)
    return "";
  return reinterpret_cast<const char*>(image->blocks[block].data() + NKPNTFILE::kItemsOffset +
                                       NKPNTFILE::kItemBytes * item + NKPNTFILE::kNameBytes);
}

// A value that fills its slot has no terminating zero, so the text is taken with the slot's size
// as its limit.
CString nk_pnt_value(const NKPNTFILE* image, short block, short item) {
  return dosfmt::GetText(reinterpret_cast<const BYTE*>(nk_pnt_param(image, block, item)), NKPNTFILE::kValueBytes);
}
