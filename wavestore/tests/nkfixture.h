// Nihon Kohden recordings for the tests and the fuzz seeds, written byte by byte from the format's tables:
// ".EEG" files with any signature, rate code, electrode codes and data blocks, ".PNT" patient files,
// ".LOG" annotation files and ".21E" electrode-name files. Nothing here comes from a real recording.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "archivebytes.h"
#include "dosfixture.h"

namespace wstest {

inline BYTE ToBcd(unsigned v) { return static_cast<BYTE>((v / 10) << 4 | (v % 10)); }

// One data block: its start (year of two digits, month, day; hour, minute, second), its duration in
// tenths of a second, and the records written after its head (by default as many as the duration gives).
struct NkBlockLayout {
  unsigned date[3] = {98, 3, 5};
  unsigned time[3] = {13, 45, 7};
  long duration = 10;  // tenths of a second
  long records = -1;   // records written; -1: those the duration gives at the recording's frequency
};

struct NkRecordingLayout {
  std::string signature = "EEG-2100";
  std::string date = "19980305";  // YYYYMMDD
  std::string time = "134507";    // hhmmss
  std::string name = "Doe John";
  std::string id = "ID-4711";
  unsigned rateCode = 0xC0C8;     // 200 Hz
  std::vector<int> codes = {0, 1};
  std::vector<NkBlockLayout> blocks = {NkBlockLayout()};
  int declaredBlocks = -1;        // the control block's count; -1: the number of blocks
  // Stored word of (block, record, sample, channel); the extra word of each sample is 0xABCD.
  std::function<unsigned(size_t, long, unsigned, unsigned)> word = [](size_t b, long r, unsigned s, unsigned c) {
    return static_cast<unsigned>(32768 + 100 * c + s + 7 * r + 1000 * b) & 0xFFFF;
  };
};

inline unsigned NkFrequency(unsigned rateCode) {
  switch (rateCode) {
    case 0xC064: return 100;
    case 0xC0C8: return 200;
    case 0xC1F4: return 500;
    case 0xC3E8: return 1000;
    default: return 0;
  }
}

// Records a block of that duration holds at that frequency, by the format's rounding.
inline long NkRecords(long duration, unsigned frequency) {
  const unsigned step = frequency == 500 ? 160 : frequency == 1000 ? 320 : 64;
  return frequency == 0 ? 0 : static_cast<long>(duration * static_cast<long long>(frequency) / 10 / step * step / 64);
}

// Device block of 1024 bytes, control block at 1024, the data blocks one after the other behind it.
inline Bytes NkEeg(const NkRecordingLayout& s) {
  Bytes b(1024, 0);
  PutField(b, 0, s.signature.c_str(), 16);
  PutField(b, 48, s.id.c_str(), 12);
  PutField(b, 64, s.date.c_str(), 8);
  PutField(b, 72, s.time.c_str(), 6);
  PutField(b, 79, s.name.c_str(), 18);
  Set32(b, 146, 1024);
  const size_t blocks = s.blocks.size();
  const size_t entries = std::max<size_t>(blocks, s.declaredBlocks > 0 ? static_cast<size_t>(s.declaredBlocks) : 0);
  b.resize(1024 + 18 + 20 * entries, 0);
  b[1024 + 17] = static_cast<BYTE>(s.declaredBlocks >= 0 ? s.declaredBlocks : static_cast<int>(blocks));
  const unsigned n = static_cast<unsigned>(s.codes.size());
  for (size_t k = 0; k < blocks; ++k) {
    const NkBlockLayout& block = s.blocks[k];
    const size_t at = b.size();
    Set32(b, 1024 + 18 + 20 * k, static_cast<unsigned>(at));
    b.resize(at + 39 + 10 * n, 0);
    for (int i = 0; i < 3; ++i) {
      b[at + 20 + i] = ToBcd(block.date[i]);
      b[at + 23 + i] = ToBcd(block.time[i]);
    }
    Set16(b, at + 26, s.rateCode);
    Set32(b, at + 28, static_cast<unsigned>(block.duration));
    b[at + 38] = static_cast<BYTE>(n);
    for (unsigned c = 0; c < n; ++c) Set16(b, at + 39 + 10 * c, static_cast<unsigned>(s.codes[c]));
    const long records = block.records >= 0 ? block.records : NkRecords(block.duration, NkFrequency(s.rateCode));
    for (long r = 0; r < records; ++r)
      for (unsigned smp = 0; smp < 64; ++smp) {
        for (unsigned c = 0; c < n; ++c) Put16(b, s.word(k, r, smp, c));
        Put16(b, 0xABCD);
      }
  }
  return b;
}

// A ".PNT" file with one patient block per list of (name, value) items, from 1024 on.
inline Bytes NkPnt(const std::vector<std::vector<std::pair<std::string, std::string>>>& blocks) {
  Bytes b(1024, 0);
  b[145] = static_cast<BYTE>(blocks.size());
  for (size_t k = 0; k < blocks.size(); ++k) {
    Set32(b, 146 + 20 * k, static_cast<unsigned>(b.size()));
    Bytes head(18, 0);
    head[17] = static_cast<BYTE>(blocks[k].size());
    b.insert(b.end(), head.begin(), head.end());
    for (const auto& [name, value] : blocks[k]) {
      b.push_back(static_cast<BYTE>(name.size()));
      b.push_back(static_cast<BYTE>(value.size()));
      Put16(b, 0);
    }
    for (const auto& [name, value] : blocks[k]) {
      b.insert(b.end(), name.begin(), name.end());
      b.insert(b.end(), value.begin(), value.end());
    }
  }
  return b;
}

// The patient items the converter reads, with the others empty: 0 id 1, 1 id 2, 2 name, 3 sex, 4 birth
// date, 18 comment.
inline Bytes NkPatient(const std::string& name, const std::string& sex, const std::string& birth,
                       const std::string& comment = "note") {
  std::vector<std::pair<std::string, std::string>> items(19, {"X", ""});
  items[0] = {"ID1", "P-100"};
  items[1] = {"ID2", "P-200"};
  items[2] = {"NAME", name};
  items[3] = {"SEX", sex};
  items[4] = {"BIRTH", birth};
  items[18] = {"COMMENT", comment};
  return NkPnt({items});
}

struct NkLogEvent {
  std::string text;
  std::string elapsed;  // hhmmss since the recording start
  std::string stamp;    // yymmddhhmmss
};

// A ".LOG" file with one log block at 1024 holding the events.
inline Bytes NkLog(const std::vector<NkLogEvent>& events) {
  Bytes b(1024 + 20 + 45 * events.size(), 0);
  b[145] = 1;
  Set32(b, 146, 1024);
  b[1024 + 18] = static_cast<BYTE>(events.size());
  for (size_t e = 0; e < events.size(); ++e) {
    const size_t at = 1024 + 20 + 45 * e;
    PutField(b, at, events[e].text.c_str(), 20);
    PutField(b, at + 20, events[e].elapsed.c_str(), 6);
    PutField(b, at + 27, events[e].stamp.c_str(), 12);
  }
  return b;
}

// A ".21E" electrode-name file: section "ELECTRODE", one "cccc=name" line per (code, name), and section
// "REFERENCE" likewise when references are given.
inline std::string NkElectrodeNames(const std::vector<std::pair<int, std::string>>& names,
                                    const std::vector<std::pair<int, std::string>>& references = {}) {
  std::string text;
  const auto section = [&text](const char* title, const std::vector<std::pair<int, std::string>>& entries) {
    text += std::string("[") + title + "]\r\n";
    for (const auto& [code, name] : entries) {
      char key[8];
      snprintf(key, sizeof key, "%04d", code);
      text += std::string(key) + "=" + name + "\r\n";
    }
  };
  section("ELECTRODE", names);
  if (!references.empty()) section("REFERENCE", references);
  return text;
}

}  // namespace wstest
