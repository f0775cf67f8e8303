// BMSI recordings for the tests, written byte by byte from the format's tables: ".EEG" files of types 3,
// 5 to 12 and 15 in both codings, ".TAG" records and marks, ".PTR" text, ".PRO" files of versions 5 to 7,
// protocol and montage structures, and "SYSTEM.DAT".
//
//   wstest::bmsigen::EegShape shape;                   // type 11, 20 channels at 200 Hz
//   shape.samples = wstest::bmsigen::Ramp(20, 128);   // [sample][channel]
//   Bytes eeg = wstest::bmsigen::EegFile(shape);      // header with embedded protocol, then delta blocks
#pragma once

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "archivebytes.h"

namespace wstest::bmsigen {

// Writes into the bytes at an offset, growing them with zeros as needed.
inline void At(Bytes& b, size_t offset, const void* data, size_t n) {
  if (b.size() < offset + n) b.resize(offset + n, 0);
  const BYTE* p = static_cast<const BYTE*>(data);
  std::copy(p, p + n, b.begin() + static_cast<std::ptrdiff_t>(offset));
}
inline void At8(Bytes& b, size_t offset, int v) {
  const BYTE byte = static_cast<BYTE>(v);
  At(b, offset, &byte, 1);
}
inline void At16(Bytes& b, size_t offset, int v) {
  const BYTE raw[2] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8)};
  At(b, offset, raw, 2);
}
inline void At32(Bytes& b, size_t offset, long v) {
  const BYTE raw[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                       static_cast<BYTE>(v >> 24)};
  At(b, offset, raw, 4);
}
// A text in a zero-padded field of `width` bytes (cut when longer).
inline void AtText(Bytes& b, size_t offset, const std::string& text, size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, '\0');
  At(b, offset, field.data(), width);
}

// Writes fixture bytes into a file (local path).
inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---- Structures ---------------------------------------------------------------------------------------------

// A protocol structure of version 4 (1085 bytes), 6 (540) or 7 (550) with code, name, channel count (the
// labels' count unless given) and 4-character labels.
inline Bytes ProtocolStruct(int version, const std::string& code, const std::string& name,
                            const std::vector<std::string>& labels, int count = -1) {
  Bytes b;
  if (count < 0) count = static_cast<int>(labels.size());
  size_t size = 1085, codeAt = 0, nameAt = 2, labelsAt = 29;
  if (version == 6) size = 540, labelsAt = 28;
  if (version == 7) size = 550, codeAt = 10, nameAt = 12, labelsAt = 38;
  b.resize(size, 0);
  if (version == 7) At16(b, 0, 7);
  AtText(b, codeAt, code, 2);
  AtText(b, nameAt, name, 24);
  if (version == 4)
    At16(b, 26, count);
  else
    At8(b, version == 6 ? 26 : 36, count);
  for (size_t k = 0; k < labels.size() && labelsAt + 4 * k + 4 <= size; ++k) AtText(b, labelsAt + 4 * k, labels[k], 4);
  return b;
}

struct Trace {
  int first;
  int second;
  int color = 0;
};

// A montage structure of version 5 (2216 bytes), 6 (2280) or 7 (1256): name, the channels of the average
// mask and the traces (the remaining records are empty: first electrode -1).
inline Bytes MontageStruct(int version, const std::string& name, const std::vector<int>& average,
                           const std::vector<Trace>& traces) {
  size_t size = 2216, nameAt = 64, maskAt = 88, tracesAt = 168, traceSize = 16;
  if (version == 6) size = 2280, nameAt = 128, maskAt = 152, tracesAt = 232;
  if (version == 7) size = 1256, nameAt = 128, maskAt = 152, tracesAt = 232, traceSize = 8;
  Bytes b(size, 0);
  AtText(b, nameAt, name, 24);
  for (int k : average) b[maskAt + static_cast<size_t>(k) / 8] |= static_cast<BYTE>(1 << (k % 8));
  for (size_t i = 0; i < 128; ++i) {
    const Trace t = i < traces.size() ? traces[i] : Trace{-1, -1, 0};
    const size_t at = tracesAt + traceSize * i;
    if (traceSize == 16) {
      At16(b, at, t.first);
      At16(b, at + 2, t.second);
      At16(b, at + 8, t.color);
    } else {
      At8(b, at, t.first);
      At8(b, at + 1, t.second);
      At8(b, at + 3, t.color);
    }
  }
  return b;
}

// ---- Sample file ---------------------------------------------------------------------------------------------

using Samples = std::vector<std::vector<int>>;  // [sample][channel], values of the coding's range

// Sample s of channel c: a triangle between -100 and 100 that changes by 3 from one sample to the next.
inline int RampValue(int s, int c) {
  const int x = (s * 3 + c * 7) % 400;
  return x < 200 ? x - 100 : 300 - x;
}
inline Samples Ramp(int channels, int samples) {
  Samples values(static_cast<size_t>(samples), std::vector<int>(static_cast<size_t>(channels)));
  for (int s = 0; s < samples; ++s)
    for (int c = 0; c < channels; ++c) values[s][c] = RampValue(s, c);
  return values;
}

inline int HeaderSize(int type) {
  switch (type) {
    case 3: return 768;
    case 5: case 6: return 1341;
    case 7: case 8: return 1405;
    case 9: case 10: return 860;
    case 11: case 12: return 796;
    default: return 0;
  }
}
inline int Coding(int type) { return type == 3 || type == 5 || type == 6 ? 1 : 2; }
inline int Bits(int type) { return type == 3 || type == 7 || type == 8 || type == 9 || type == 10 ? 12 : 10; }

struct EegShape {
  int type = 11;
  int channels = 20;
  int frequency = 200;
  std::string name = "Muster, Erika";
  std::string id = "P-4711";
  std::string comment = "Routine";
  std::string code = "AB";
  std::string date = "7-Jan-1998";
  std::string time = "10:05:30";
  int gain = 1000;  // type 3 only
  int volt = 2;     // type 3 only
  std::vector<std::string> labels;  // embedded protocol (types 5 to 12); "L1".. when empty
  Samples samples;
};

// The coded sample data of a coding (1: records of 64 samples, the last one padded with the value 0;
// 2: blocks of frequency / 5 samples, the last one padded by repeating the last sample). Coding 2 below
// 5 Hz has no block: the data is then as many zero bytes as 2 bytes per sample and channel.
inline Bytes CodeSamples(int coding, int bits, int channels, int frequency, const Samples& samples) {
  Bytes b;
  const int zero = 1 << (bits - 1);
  const size_t n = coding == 1 ? 64 : static_cast<size_t>(frequency / 5);
  if (n == 0) return Bytes(samples.size() * static_cast<size_t>(channels) * 2, 0);
  const size_t units = (samples.size() + n - 1) / n;
  for (size_t u = 0; u < units; ++u) {
    auto value = [&](size_t j, int c) {
      const size_t s = u * n + j;
      if (s < samples.size()) return samples[s][static_cast<size_t>(c)];
      return coding == 1 ? 0 : samples.back()[static_cast<size_t>(c)];
    };
    if (coding == 1) {
      for (size_t j = 0; j < n; ++j)
        for (int c = 0; c < channels; ++c) Put16(b, static_cast<unsigned>(value(j, c) + zero));
      continue;
    }
    for (int c = 0; c < channels; ++c) Put16(b, static_cast<unsigned>(value(0, c) + zero));
    for (size_t j = 1; j < n; ++j)
      for (int c = 0; c < channels; ++c) b.push_back(static_cast<BYTE>(value(j, c) - value(j - 1, c)));
  }
  return b;
}

// The header of a file type (none for 15).
inline Bytes EegHeader(const EegShape& shape) {
  Bytes b;
  if (shape.type == 15) return b;
  b.resize(static_cast<size_t>(HeaderSize(shape.type)), 0);
  AtText(b, 0, shape.name, 18);
  AtText(b, 18, shape.id, 12);
  AtText(b, 30, shape.comment, 30);
  AtText(b, 60, shape.code, 2);
  AtText(b, 62, shape.date, 12);
  AtText(b, 74, shape.time, 11);
  At8(b, 85, shape.type);
  At16(b, 202, shape.frequency);
  At16(b, 230, shape.channels);
  if (shape.type == 3) {
    At16(b, 494, shape.gain);
    At16(b, 496, shape.volt);
    return b;
  }
  std::vector<std::string> labels = shape.labels;
  for (int k = static_cast<int>(labels.size()); k < shape.channels; ++k) labels.push_back("L" + std::to_string(k + 1));
  const int version = shape.type <= 8 ? 4 : 6;
  const Bytes protocol = ProtocolStruct(version, shape.code, "Embedded", labels, shape.channels);
  At(b, 256, protocol.data(), protocol.size());
  return b;
}

inline Bytes EegFile(const EegShape& shape) {
  Bytes b = EegHeader(shape);
  const int bits = shape.type == 15 ? 10 : Bits(shape.type);
  const Bytes data = CodeSamples(Coding(shape.type), bits, shape.channels, shape.frequency, shape.samples);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// ---- Tagged status file ---------------------------------------------------------------------------------------

inline Bytes TagRecord(int tag, const Bytes& value) {
  Bytes b;
  Put16(b, static_cast<unsigned>(tag));
  Put16(b, static_cast<unsigned>(value.size()));
  b.insert(b.end(), value.begin(), value.end());
  return b;
}
inline Bytes TagText(int tag, const std::string& text) { return TagRecord(tag, Bytes(text.begin(), text.end())); }
inline Bytes TagInt16(int tag, int value) {
  Bytes v;
  Put16(v, static_cast<unsigned>(value));
  return TagRecord(tag, v);
}
// Section mark: 0, start time (seconds since 1970), byte offset in the sample data, section code.
inline Bytes SectionMark(long start, long offset, int code = 0) {
  Bytes v;
  Put16(v, 0);
  Put32(v, static_cast<unsigned>(start));
  Put32(v, static_cast<unsigned>(offset));
  Put16(v, static_cast<unsigned>(code));
  return TagRecord(513, v);
}
// Event mark of 10, 30 or 36 bytes; the longer ones carry the channel (from 1) of the detection montage.
inline Bytes EventMark(int code, long offset, size_t length = 10, int channel = 0) {
  Bytes v;
  Put16(v, static_cast<unsigned>(code));
  Put32(v, 0xDEADBEEF);  // not used
  Put32(v, static_cast<unsigned>(offset));
  if (length > 10) {
    Put16(v, static_cast<unsigned>(channel));
    v.resize(length, 0xEE);
  }
  return TagRecord(513, v);
}
inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& part : parts) b.insert(b.end(), part.begin(), part.end());
  return b;
}

// ---- Protocol file, installation ------------------------------------------------------------------------------

// A ".PRO" file: version word 5 or 6 before a version-6 protocol structure, or a version-7 structure alone,
// then the montage structures.
inline Bytes ProFile(int version, const Bytes& protocol, const std::vector<Bytes>& montages) {
  Bytes b;
  if (version != 7) Put16(b, static_cast<unsigned>(version));
  b.insert(b.end(), protocol.begin(), protocol.end());
  for (const Bytes& m : montages) b.insert(b.end(), m.begin(), m.end());
  return b;
}

inline Bytes SystemDat(int version, const std::string& protocolFolder) {
  Bytes b(296, 0);
  At16(b, 0, version);
  AtText(b, 136, protocolFolder, 159);
  return b;
}

// ".PTR" text: lines of time of day (s), byte offset (header included) and code.
inline std::string PtrText(const std::vector<std::vector<long>>& lines) {
  std::string text;
  for (const auto& line : lines) {
    for (size_t i = 0; i < line.size(); ++i) text += (i ? " " : "") + std::to_string(line[i]);
    text += "\r\n";
  }
  return text;
}

}  // namespace wstest::bmsigen
