// The event file ".EVT": a 14-byte header, the definitions and the tags.
#include <cstring>
#include <new>
#include <vector>

#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/formats/dos/dosside.h"

namespace {

// Reads an event file into a heap handle and gives access to its definitions and tags. evt_open
// reads a bounded part of the file, checks the header and the size, and only then decodes the
// entries into fixed slots; on failure it frees everything and returns null. The other functions
// work on that handle, whose tags and definitions stay valid until evt_close.
constexpr short kMaxTags = 10000;
constexpr short kMaxDefs = 22;
constexpr size_t kHeaderBytes = 14;
constexpr size_t kShortDefBytes = 14;  // version 10
constexpr size_t kDefBytes = 112;      // versions 20 and 30
constexpr size_t kTagBytes = 16;

// `p` must point at `size` readable bytes. The six name bytes are copied as they are, so a
// full-length name has no terminating zero.
void DecodeDef(const BYTE* p, size_t size, EVTDEF* def) {
  memcpy(def->name, p, 6);
  def->kind = dosfmt::GetS16(p + 6);
  def->chan = dosfmt::GetS16(p + 8);
  def->color = dosfmt::GetS16(p + 10);
  def->unused12 = dosfmt::GetS16(p + 12);
  if (size < kDefBytes) return;  // a version 10 definition ends here; the rest of the slot stays zero
  def->unused14 = dosfmt::GetS16(p + 14);
  memcpy(def->texts, p + 16, sizeof def->texts);
}

void DecodeTag(const BYTE* p, EVTREC* tag) {
  memcpy(tag->mtgname, p, 4);
  tag->begin = dosfmt::GetS32(p + 4);
  tag->end = dosfmt::GetS32(p + 8);
  tag->chan = dosfmt::GetS16(p + 12);
  tag->def = dosfmt::GetS16(p + 14);
}

// Also serves evt_open when it gives up halfway: a null handle is accepted, and deleting a null
// tag array does nothing.
void Release(EVTFILE* file) {
  if (file == nullptr) return;
  delete[] file->tags;
  delete file;
}

}  // namespace

short evt_maxtags() { return kMaxTags; }

EVTFILE* evt_open(LPCSTR recording) {
  EVTFILE* file = new (std::nothrow) EVTFILE{};
  if (file == nullptr) return nullptr;
  // Room for the maximum is allocated up front and zeroed, so slots beyond the file's tag count
  // read as zero.
  file->tags = new (std::nothrow) EVTREC[kMaxTags]{};
  std::vector<BYTE> bytes;
  // Upper bound for the read: 14 + 22 * 112 + 10000 * 16 = 162478 bytes. Anything after that is
  // not needed.
  const size_t most = kHeaderBytes + kMaxDefs * kDefBytes + kMaxTags * kTagBytes;
  if (file->tags == nullptr || !dosfmt::SidePath(recording, ".EVT", file->path, sizeof file->path) ||
      !dosfmt::ReadFilePrefix(file->path, most, &bytes) || bytes.size() < kHeaderBytes) {
    Release(file);
    return nullptr;
  }
  const BYTE* p = bytes.data();
  EVTHDR& header = file->header;
  header.unused0 = dosfmt::GetS16(p);
  header.version = dosfmt::GetS16(p + 2);
  header.ndefs = dosfmt::GetS16(p + 4);
  header.ntags = dosfmt::GetS16(p + 6);
  memcpy(header.unused8, p + 8, sizeof header.unused8);
  const size_t defBytes = header.version == 10 ? kShortDefBytes : kDefBytes;
  // More definitions than the handle's slots, or negative counts, describe no file the DOS products wrote.
  if ((header.version != 10 && header.version != 20 && header.version != 30) || header.ndefs < 0 ||
      header.ndefs > kMaxDefs || header.ntags < 0) {
    Release(file);
    return nullptr;
  }
  // The cap comes before the size check, because no more than kMaxTags tags were read.
  if (header.ntags > kMaxTags) header.ntags = kMaxTags;
  // The tags follow the definitions directly: three definitions put them at 350 in version 20, but
  // at 56 in version 10.
  const size_t tagsAt = kHeaderBytes + static_cast<size_t>(header.ndefs) * defBytes;
  // A file too short for its own counts is refused as a whole; this check is what keeps the two
  // decoding loops inside `bytes`.
  if (bytes.size() < tagsAt + static_cast<size_t>(header.ntags) * kTagBytes) {
    Release(file);
    return nullptr;
  }
  for (short d = 0; d < header.ndefs; ++d) DecodeDef(p + kHeaderBytes + d * defBytes, defBytes, &file->defs[d]);
  for (short t = 0; t < header.ntags; ++t) DecodeTag(p + tagsAt + t * kTagBytes, &file->tags[t]);
  // The slots now have the same layout for every source version, so the handle reports 20 even for
  // a version 10 or 30 file.
  header.version = 20;
  return file;
}

short evt_close(EVTFILE* file) {
  Release(file);
  return 1;
}

short evt_nbdefs(const EVTFILE* file) { return file->header.ndefs; }
short evt_nbtags(const EVTFILE* file) { return file->header.ntags; }

// The limit is the number of slots, not ndefs: an index past the file's definitions but below 22
// returns a zeroed slot after opening.
EVTDEF* evt_def(EVTFILE* file, short index) {
  return index >= 0 && index < kMaxDefs ? &file->defs[index] : nullptr;
}

// Visits the tags of one definition whose montage name matches the handle's. After evt_open that
// name is empty, so only tags without a name match. The callback gets a pointer into the handle,
// and returning 0 from it ends the walk with result 0.
short evt_enum(EVTFILE* file, short def, EVTENUMPROC proc, LONG user) {
  for (short t = 0; t < file->header.ntags; ++t) {
    EVTREC& tag = file->tags[t];
    if (tag.def == def && strncmp(tag.mtgname, file->mtgname, sizeof tag.mtgname) == 0 && !proc(&tag, user))
      return 0;
  }
  return 1;
}

short evt_ismod(const EVTFILE* file) { return file->modified; }
void evt_clrmod(EVTFILE* file) { file->modified = 0; }
