// CSpecRec: one spectrum per channel for one epoch (power, or amplitude after Sqrt), at equally spaced
// frequencies "resolution" Hz apart, with the epoch's time. Made from an FFT record by Transform, averaged
// with += and /=, smoothed with SmoothWindow, and stored as the records of the compressed spectral array
// files.
//
// All channels' values lie in one float array, channel after channel, addressed through a table of 16-bit
// offsets (channel count + 1 entries, the last the total): a record holds at most 65,535 values, and
// Create refuses a layout beyond that. Two records are compatible when their offset tables are equal.
//
// Stored form (object stream, class schema 1), little-endian: WORD schema 1, float resolution, WORD largest
// count, the time (8-byte double), WORD channel count n, then (n + 1) WORD offsets and offset[n] floats as
// raw blocks. Reading refuses a newer schema with the bad-schema cause, and a record whose offsets do not
// start at 0 and rise, or whose largest count is not that of its channels, with the generic cause; a
// stream shorter than its blocks fails with end of file. A failed read leaves the record as it was.
//
// Violated preconditions are reported under the unit "Specrec"; the call then goes on without touching
// memory outside the arrays. One thread at a time per record.
#pragma once

#include <vector>

#include "commons/datetime.h"
#include "platform/base/archive.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CFftRec;

class CSpecRec : public CObject {
  DECLARE_SERIAL(CSpecRec)
 public:
  static constexpr WORD kSchema = 1;
  // The most channels of a layout made from a count table.
  static constexpr UINT kMaxChannels = 128;

  CSpecRec() = default;
  CSpecRec(float resolution, UINT channels, const WORD* counts);
  CSpecRec(float resolution, UINT channels, UINT count);
  CSpecRec(const CSpecRec& other) = delete;

  // A new layout: counts[c] values for channel c (at most 128 channels), or count values for every
  // channel. The values are undefined until written. FALSE, the record then empty, for a total above
  // 65,535 values or when memory runs out.
  BOOL Create(float resolution, UINT channels, const WORD* counts);
  BOOL Create(float resolution, UINT channels, UINT count);
  // Empties the record; TRUE.
  BOOL Destroy();

  UINT GetNumChannels() const { return m_nChannels; }
  float GetFreqRes() const { return m_fResolution; }
  UINT GetMaxNumFreq() const { return m_nMaxFreq; }
  UINT GetNumFreq(UINT channel) const;
  CSDateTime GetTime() const { return m_time; }
  void SetTime(CSDateTime time) { m_time = time; }
  // The channel's first value; null after a report for a channel outside. Index k of GetAt and SetAt is
  // counted from the channel's first value and may run on into the next channels; past the last value of
  // the record it is reported (GetAt then gives 0, SetAt stores nothing).
  float* GetAt(UINT channel);
  const float* GetAt(UINT channel) const;
  float GetAt(UINT channel, UINT index) const;
  void SetAt(UINT channel, UINT index, float value);
  // The offset table and every value, for block reads and writes of a record of a known layout.
  const WORD* GetOffsets() const { return m_offsets.data(); }
  UINT GetTotalValues() const { return m_offsets.empty() ? 0 : m_offsets.back(); }
  float* GetValues() { return m_values.data(); }
  const float* GetValues() const { return m_values.data(); }
  BOOL IsCompatible(const CSpecRec& other) const;

  // The power (re^2 + im^2) of every value of the FFT record, and its time; the layouts must agree.
  void Transform(const CFftRec& fft);
  // Power to amplitude: every value by its square root.
  void Sqrt();
  // Value by value; an incompatible record is reported and changes nothing.
  CSpecRec& operator+=(const CSpecRec& other);
  CSpecRec& operator/=(float divisor);
  // Takes the other's layout when it differs, then its time, resolution and values.
  CSpecRec& operator=(const CSpecRec& other);

  // Smooths every channel with the triangular weights of K = width / 2 + 1 points on each side; the first
  // K + 1 and the last K values of a channel become 0 (all of a channel of fewer than 2K + 2 values).
  CSpecRec& SmoothWindow(UINT width);
  // w[K - i] = i / K^2 for i = 1 .. K.
  static void TriangularWindow(float* w, int K);

  void Serialize(CArchive& ar) override;

 private:
  // The layout of counts[c] values per channel, or of count values each when counts is null.
  BOOL CreateLayout(float resolution, UINT channels, const WORD* counts, UINT count);

  float m_fResolution = 0;
  WORD m_nMaxFreq = 0;
  WORD m_nChannels = 0;
  CSDateTime m_time;
  std::vector<float> m_values;
  std::vector<WORD> m_offsets;  // channel count + 1 entries
};
