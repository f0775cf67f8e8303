// The beat-detection component: an in-process COM server made apart from the suite that finds the R
// peaks (beats) in the samples of one ECG channel. The heart-rate module creates one instance per
// calculation run, configures it with the parameter block, starts a run, hands it the channel's records one
// by one and collects the items it reports after each record; the instance is used by the main thread
// (creation, configuration, start, stop, release) and by the calculation thread (records and items), one
// after the other.
//
// Both blocks cross the component's boundary as bytes: they are written and read field by field at fixed
// offsets (little-endian), never as a structure, so that each side checks what it reads.
//   Parameter block (1576 bytes): 0 channel count; 4 the channels' nominal rates (128 int32); 516 the
//   channels' samples per record (128 int32); 1028 the recording's samples per record; 1032 the recording
//   montage's base frequency; 1036, 1040, 1044 the detector coefficients A, B, C (float); 1048, 1052,
//   1056 the flags 1, 1, 1; 1060 the detector switch; 1064 the channels' microvolts per unit (128 float).
//   Item (16408 bytes): 12 the item's sample in the recording's numbering (uint32); 20 a zero-terminated
//   text of at most 512 bytes whose leading decimal number is the item's code. Codes 1 and 5 are beats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/base/com.h"
#include "platform/base/types.h"

// Slots 3 to 6, 11 and 12 are not used by the suite.
struct IBeatDetector : IUnknown {
  STDMETHOD(Unused3)() PURE;
  STDMETHOD(Unused4)() PURE;
  STDMETHOD(Unused5)() PURE;
  STDMETHOD(Unused6)() PURE;
  // Slot 7: begins a detection run.
  STDMETHOD(Start)(LONG mode) PURE;
  // Slot 8: one record of the channel: its time and its samples (the channel's samples per record of
  // them). 0 when it was taken.
  STDMETHOD(AppendRecord)(const SYSTEMTIME* time, const float* samples, LONG reserved1, LONG reserved2) PURE;
  // Slot 9: writes the next item found into the buffer (kBeatItemBytes); 0 when one was written.
  STDMETHOD(RetrieveItem)(BYTE* item) PURE;
  // Slot 10: ends the run.
  STDMETHOD(Stop)() PURE;
  STDMETHOD(Unused11)() PURE;
  STDMETHOD(Unused12)() PURE;
  // Slot 13: the parameter block (kBeatParameterBytes); 0 when it was accepted.
  STDMETHOD(SetParameters)(const BYTE* parameters) PURE;
};

QM_DEFINE_IID(IBeatDetector, "{09FBD2E3-1F79-11D5-8D18-00C04F4162F6}");
constexpr CLSID CLSID_BeatDetector = platform::GuidFromText("{09FBD2E5-1F79-11D5-8D18-00C04F4162F6}");

namespace beatblock {

constexpr size_t kParameterBytes = 1576;
constexpr size_t kItemBytes = 16408;
constexpr size_t kChannels = 128;

constexpr size_t kChannelCountAt = 0;
constexpr size_t kRatesAt = 4;
constexpr size_t kPerRecordAt = 516;
constexpr size_t kRecordSamplesAt = 1028;
constexpr size_t kBaseFrequencyAt = 1032;
constexpr size_t kCoefficientAAt = 1036;
constexpr size_t kCoefficientBAt = 1040;
constexpr size_t kCoefficientCAt = 1044;
constexpr size_t kFlagsAt = 1048;  // three int32 flags
constexpr size_t kSwitchAt = 1060;
constexpr size_t kUnitFactorsAt = 1064;

constexpr size_t kItemSampleAt = 12;
constexpr size_t kItemCodeAt = 20;
constexpr size_t kItemCodeBytes = 512;
// The part of the item the module empties before a block's first read.
constexpr size_t kItemClearedBytes = 20;
constexpr size_t kItemTextAt = 532;

// A 4-byte field at an offset, little-endian (the platform's order).
template <class T>
inline void Put(BYTE* block, size_t at, T value) {
  static_assert(sizeof(T) == 4);
  std::memcpy(block + at, &value, sizeof value);
}
template <class T>
inline T Take(const BYTE* block, size_t at) {
  static_assert(sizeof(T) == 4);
  T value;
  std::memcpy(&value, block + at, sizeof value);
  return value;
}

// What the module hands the component for its one channel.
struct Parameters {
  int32_t rate = 0;          // the channel's nominal rate
  int32_t perRecord = 0;     // the channel's samples per record
  int32_t recordSamples = 0; // the recording's samples per record
  int32_t baseFrequency = 0;
  float a = 0, b = 0, c = 0;
  int32_t detectorSwitch = 0;
  float unitFactor = 0;      // microvolts per channel unit
};

// Zero-fills the block and writes the fields of one channel.
inline void WriteParameters(BYTE* block, const Parameters& p) {
  std::memset(block, 0, kParameterBytes);
  Put<int32_t>(block, kChannelCountAt, 1);
  Put<int32_t>(block, kRatesAt, p.rate);
  Put<int32_t>(block, kPerRecordAt, p.perRecord);
  Put<int32_t>(block, kRecordSamplesAt, p.recordSamples);
  Put<int32_t>(block, kBaseFrequencyAt, p.baseFrequency);
  Put<float>(block, kCoefficientAAt, p.a);
  Put<float>(block, kCoefficientBAt, p.b);
  Put<float>(block, kCoefficientCAt, p.c);
  for (size_t i = 0; i < 3; ++i) Put<int32_t>(block, kFlagsAt + 4 * i, 1);
  Put<int32_t>(block, kSwitchAt, p.detectorSwitch);
  Put<float>(block, kUnitFactorsAt, p.unitFactor);
}

// Reads channel 0's fields; the channel count in *channels.
inline Parameters ReadParameters(const BYTE* block, int32_t* channels) {
  Parameters p;
  *channels = Take<int32_t>(block, kChannelCountAt);
  p.rate = Take<int32_t>(block, kRatesAt);
  p.perRecord = Take<int32_t>(block, kPerRecordAt);
  p.recordSamples = Take<int32_t>(block, kRecordSamplesAt);
  p.baseFrequency = Take<int32_t>(block, kBaseFrequencyAt);
  p.a = Take<float>(block, kCoefficientAAt);
  p.b = Take<float>(block, kCoefficientBAt);
  p.c = Take<float>(block, kCoefficientCAt);
  p.detectorSwitch = Take<int32_t>(block, kSwitchAt);
  p.unitFactor = Take<float>(block, kUnitFactorsAt);
  return p;
}

// Writes an item of a code at a sample (the code text is its decimal number).
inline void WriteItem(BYTE* item, uint32_t sample, int code) {
  Put<uint32_t>(item, kItemSampleAt, sample);
  char text[16];
  size_t n = 0;
  unsigned value = code < 0 ? static_cast<unsigned>(-static_cast<long long>(code)) : static_cast<unsigned>(code);
  char digits[12];
  size_t d = 0;
  do {
    digits[d++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value && d < sizeof digits);
  if (code < 0) text[n++] = '-';
  while (d) text[n++] = digits[--d];
  text[n] = 0;
  std::memcpy(item + kItemCodeAt, text, n + 1);
}

// The item's sample.
inline uint32_t ItemSample(const BYTE* item) { return Take<uint32_t>(item, kItemSampleAt); }

// The item's code: the leading decimal number of its text, read up to its zero byte or the end of the
// text's 512 bytes (leading blanks and a sign as atoi takes them; 0 without digits; the value saturates).
inline long long ItemCode(const BYTE* item) {
  const BYTE* text = item + kItemCodeAt;
  size_t i = 0;
  while (i < kItemCodeBytes && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < kItemCodeBytes && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < kItemCodeBytes && text[i] >= '0' && text[i] <= '9'; ++i)
    if (value < (1LL << 40)) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

inline bool IsBeatCode(long long code) { return code == 1 || code == 5; }

// Microvolts per channel unit by the recording's unit code: 1 "uV", 2 "mV", 3 "V"; 0 for a unit the
// component cannot take.
inline float UnitFactor(int unit) {
  switch (unit) {
    case 1:
      return 1.0f;
    case 2:
      return 1000.0f;
    case 3:
      return 1000000.0f;
    default:
      return 0.0f;
  }
}
inline bool IsUnitFactor(float factor) { return factor == 1.0f || factor == 1000.0f || factor == 1000000.0f; }

}  // namespace beatblock
