// Legacy DOS recordings for the tests and the fuzz seeds, written byte by byte from the format's tables:
// ".EEG" headers of every header type and storage with their sample records, ".STA" status indexes and the
// four side files ".LBL", ".EVT", ".STG" and ".STI". Nothing here comes from a real recording.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "archivebytes.h"

namespace wstest {

// Writes a text into a fixed field at `offset` (no terminator when it fills the field).
inline void PutField(Bytes& b, size_t offset, const char* text, size_t width) {
  const size_t n = std::min(strlen(text), width);
  memcpy(b.data() + offset, text, n);
}
inline void Set16(Bytes& b, size_t offset, unsigned v) {
  b[offset] = static_cast<BYTE>(v);
  b[offset + 1] = static_cast<BYTE>(v >> 8);
}
inline void Set32(Bytes& b, size_t offset, unsigned v) {
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<BYTE>(v >> (8 * i));
}

// The fields of a legacy header that the readers use.
struct DosHeaderShape {
  std::string tag = "SVQ/DET";
  std::string version = "Ver 8.0--";
  unsigned channels = 2;
  unsigned frequency = 256;
  unsigned storageBits = 12;
  std::string date = "Mar 05, 1998";
  std::string time = " 13:45:07.3";
  std::string name = "Smith, John";
  std::string id = "ID-4711";
  std::string comment = "Routine EEG";
  size_t blocks = 3;  // 1 or 3 blocks of 256 bytes
};

inline Bytes DosHeader(const DosHeaderShape& s) {
  Bytes b(256 * s.blocks, 0);
  PutField(b, 0, s.name.c_str(), 18);
  PutField(b, 18, s.id.c_str(), 12);
  PutField(b, 30, s.comment.c_str(), 30);
  PutField(b, 60, "AA", 2);
  PutField(b, 62, s.date.c_str(), 12);
  PutField(b, 74, s.time.c_str(), 11);
  PutField(b, 85, s.tag.c_str(), 8);
  PutField(b, 148, "CVT", 4);
  Set16(b, 202, s.frequency);
  Set16(b, 208, s.storageBits);
  Set16(b, 228, 1);
  Set16(b, 230, s.channels);
  PutField(b, 247, s.version.c_str(), 9);
  return b;
}

// One stored 12-bit record: element s x channels + c holds sample(c, s) + 2048 in its low 12 bits; with
// `nibbles` (8 values) the upper nibbles of words 0 to 7 carry them.
template <class Sample>
Bytes DosRecord12(unsigned channels, Sample sample, const std::vector<unsigned>& nibbles = {}) {
  Bytes b(channels * 64 * 2, 0);
  for (unsigned s = 0; s < 64; ++s)
    for (unsigned c = 0; c < channels; ++c) {
      unsigned word = (static_cast<unsigned>(sample(c, s) + 2048)) & 0x0FFF;
      const unsigned e = s * channels + c;
      if (e < nibbles.size()) word |= (nibbles[e] & 0xF) << 12;
      Set16(b, 2 * e, word);
    }
  return b;
}

// One stored 8-bit record: element s x channels + c is the byte sample(c, s) + 128.
template <class Sample>
Bytes DosRecord8(unsigned channels, Sample sample) {
  Bytes b(channels * 64, 0);
  for (unsigned s = 0; s < 64; ++s)
    for (unsigned c = 0; c < channels; ++c) b[s * channels + c] = static_cast<BYTE>(sample(c, s) + 128);
  return b;
}

// The nibbles of a header type 1 record time: hour, minute, second and hundredths, high nibble first.
inline std::vector<unsigned> TimeNibbles(unsigned h, unsigned m, unsigned s, unsigned cs) {
  return {h >> 4, h & 15, m >> 4, m & 15, s >> 4, s & 15, cs >> 4, cs & 15};
}

// One status record of a ".STA" index.
struct StaEntry {
  int position;
  unsigned hour, minute, second, hundredth, flags;
};

// A ".STA" file as the DOS products write it: the header copy (768 bytes), then index blocks (255 used
// entries of 256) and data blocks (256 entries of 6 bytes) in turn; the last index block is filled up with
// -1, and its data block follows it.
inline Bytes StatusIndex(const Bytes& header768, const std::vector<StaEntry>& entries) {
  Bytes b = header768;
  b.resize(768, 0);
  size_t next = 0;
  bool ended = false;
  while (!ended) {
    Bytes index(1024, 0xFF), data(1536, 0);
    for (size_t i = 0; i < 255; ++i) {
      if (next + i < entries.size()) Set32(index, 4 * i, static_cast<unsigned>(entries[next + i].position));
      else ended = true;
    }
    Set32(index, 4 * 255, 0xFFFFFFFFu);
    for (size_t k = 0; k < 256 && next + k < entries.size(); ++k) {
      const StaEntry& e = entries[next + k];
      data[6 * k] = static_cast<BYTE>(e.hour);
      data[6 * k + 1] = static_cast<BYTE>(e.minute);
      data[6 * k + 2] = static_cast<BYTE>(e.second);
      data[6 * k + 3] = static_cast<BYTE>(e.hundredth);
      Set16(data, 6 * k + 4, e.flags);
    }
    b.insert(b.end(), index.begin(), index.end());
    b.insert(b.end(), data.begin(), data.end());
    // The pairs stay in step only block by block: this fixture writes at most 255 records.
    next += 255;
    if (next >= entries.size()) ended = true;
  }
  return b;
}

// One ".LBL" record of 34 bytes.
struct LabelSpec {
  int mtgnum = 0;
  std::string mtgname = "AA";
  int mtgchans = 2;
  int pos = 0;
  int chan = 0;
  std::string shorttext;
  std::string text;
  unsigned hour = 0, minute = 0, second = 0, hundredth = 0;
  int value = 0;
};

inline Bytes LabelRecord(const LabelSpec& l) {
  Bytes b(34, 0);
  b[0] = static_cast<BYTE>(l.mtgnum);
  PutField(b, 1, l.mtgname.c_str(), 2);
  b[4] = static_cast<BYTE>(l.mtgchans);
  Set32(b, 6, static_cast<unsigned>(l.pos));
  b[10] = static_cast<BYTE>(l.chan);
  PutField(b, 11, l.shorttext.c_str(), 7);
  PutField(b, 19, l.text.c_str(), 9);
  b[28] = static_cast<BYTE>(l.hour);
  b[29] = static_cast<BYTE>(l.minute);
  b[30] = static_cast<BYTE>(l.second);
  b[31] = static_cast<BYTE>(l.hundredth);
  Set16(b, 32, static_cast<unsigned>(l.value));
  return b;
}

inline Bytes LabelFile(const std::vector<LabelSpec>& labels) {
  Bytes b;
  for (const LabelSpec& l : labels) {
    Bytes r = LabelRecord(l);
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

// An ".EVT" file: header, `defs` definitions (name "EVn", kind n % 4, channel n - 1, colour n; the rest of
// a 112-byte definition filled with 0x55) and the tags (begin, end, channel, definition, montage name).
struct EventTag {
  std::string mtgname;
  int begin, end, chan, def;
};

inline Bytes EventFile(int version, int defs, const std::vector<EventTag>& tags, int declaredTags = -1) {
  const size_t defBytes = version == 10 ? 14 : 112;
  Bytes b(14, 0);
  Set16(b, 2, static_cast<unsigned>(version));
  Set16(b, 4, static_cast<unsigned>(defs));
  Set16(b, 6, static_cast<unsigned>(declaredTags >= 0 ? declaredTags : static_cast<int>(tags.size())));
  for (int d = 0; d < defs; ++d) {
    Bytes def(defBytes, 0x55);
    memset(def.data(), 0, 6);
    const std::string name = "EV" + std::to_string(d);
    PutField(def, 0, name.c_str(), 5);
    Set16(def, 6, static_cast<unsigned>(d % 4));
    Set16(def, 8, static_cast<unsigned>(d - 1));
    Set16(def, 10, static_cast<unsigned>(d));
    b.insert(b.end(), def.begin(), def.end());
  }
  for (const EventTag& t : tags) {
    Bytes r(16, 0);
    PutField(r, 0, t.mtgname.c_str(), 3);
    Set32(r, 4, static_cast<unsigned>(t.begin));
    Set32(r, 8, static_cast<unsigned>(t.end));
    Set16(r, 12, static_cast<unsigned>(t.chan));
    Set16(r, 14, static_cast<unsigned>(t.def));
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

// An ".STG" file: the 84-byte header (date, time, frequency, page length, count) and 6-byte entries.
struct StageEntry {
  unsigned bits;
  unsigned hour, minute, second, hundredth;
};

inline Bytes StageFile(const std::vector<StageEntry>& entries, int declared = -1, unsigned frequency = 256,
                       unsigned pageLength = 7680) {
  Bytes b(84, 0);
  PutField(b, 39, "Mar 05, 1998", 12);
  PutField(b, 52, " 22:30:00.0", 11);
  Set16(b, 78, frequency);
  Set16(b, 80, pageLength);
  Set16(b, 82, static_cast<unsigned>(declared >= 0 || declared < -1 ? declared : static_cast<int>(entries.size())));
  for (const StageEntry& e : entries) {
    const size_t at = b.size();
    b.resize(at + 6, 0);
    Set16(b, at, e.bits);
    b[at + 2] = static_cast<BYTE>(e.hour);
    b[at + 3] = static_cast<BYTE>(e.minute);
    b[at + 4] = static_cast<BYTE>(e.second);
    b[at + 5] = static_cast<BYTE>(e.hundredth);
  }
  return b;
}

// An ".STI" file: the first header block (frequency at 202), the count, a word, and 5-byte stimuli.
struct Stimulus {
  int value;
  int pos;
};

inline Bytes StimulusFile(const std::vector<Stimulus>& stimuli, int declared = -1, unsigned frequency = 256) {
  DosHeaderShape shape;
  shape.blocks = 1;
  shape.frequency = frequency;
  Bytes b = DosHeader(shape);
  b.resize(260, 0);
  Set16(b, 256, static_cast<unsigned>(declared >= 0 || declared < -1 ? declared : static_cast<int>(stimuli.size())));
  Set16(b, 258, 0xBEEF);
  for (const Stimulus& s : stimuli) {
    const size_t at = b.size();
    b.resize(at + 5, 0);
    b[at] = static_cast<BYTE>(s.value);
    Set32(b, at + 1, static_cast<unsigned>(s.pos));
  }
  return b;
}

}  // namespace wstest
