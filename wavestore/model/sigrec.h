// CRawSigRec and CFmtSigRec: the samples of one record for all channels.
//
// A record is a ragged array: channel c's samples lie at [start[c], start[c + 1]) of one sample array, so
// channels sampled at a fraction of the base rate hold fewer samples. The start table and the total are
// 16-bit, as the stored form has them: a record holds at most 65,535 samples in all; Create refuses more
// (precondition report, result 0, record left empty).
//
// Stored form (data schema 1, little-endian): WORD schema, double time, WORD channels, WORD samples per
// channel (the largest count), channels + 1 WORDs of start table, then the samples as a raw block (2 bytes
// each for the raw record, IEEE single for the formatted one). Schema 0 reads like 1; above 1 fails with bad
// schema; a start table that falls fails with generic.
//
// A bad channel index is reported under the unit RSIGREC or FSIGREC; the sample access then goes on
// unchecked, as callers own the indices. One thread at a time.
#pragma once

#include <vector>

#include "commons/datetime.h"
#include "platform/base/archive.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

template <class T>
class CSigRecBase : public CObject {
 public:
  int Create(UINT channels, const WORD* counts);
  int Create(UINT channels, UINT samplesPerChannel);
  void Destroy();

  UINT GetNumChannels() const { return m_nChannels; }
  UINT GetNumSamples() const { return m_nSamples; }
  UINT GetNumSamples(UINT channel) const;
  CSDateTime GetTime() const { return m_time; }
  void SetTime(CSDateTime time) { m_time = time; }

  T GetAt(UINT channel, UINT index) const { return m_samples[m_start[channel] + index]; }
  T* GetAt(UINT channel) { return m_samples.data() + m_start[channel]; }
  const T* GetAt(UINT channel) const { return m_samples.data() + m_start[channel]; }
  void SetAll(T value);
  void SetAt(UINT channel, T value);
  void SetAt(UINT channel, UINT index, T value) { m_samples[m_start[channel] + index] = value; }

  // The channel start table (channels + 1 entries; empty for an empty record).
  const std::vector<WORD>& GetStartTable() const { return m_start; }
  bool SameLayout(const CSigRecBase& other) const { return m_start == other.m_start; }

 protected:
  explicit CSigRecBase(const char* unit) : m_unit(unit) {}
  void CopyFrom(const CSigRecBase& source);
  void SerializeData(CArchive& ar);

 private:
  const char* m_unit;  // source unit named in precondition reports
  UINT m_nChannels = 0;
  UINT m_nSamples = 0;
  CSDateTime m_time;
  std::vector<WORD> m_start;
  std::vector<T> m_samples;
};

class CRawSigRec : public CSigRecBase<short> {
  DECLARE_SERIAL(CRawSigRec)
 public:
  CRawSigRec();
  CRawSigRec(UINT channels, const WORD* counts);
  CRawSigRec(UINT channels, UINT samplesPerChannel);
  CRawSigRec(const CRawSigRec& source);
  CRawSigRec& operator=(const CRawSigRec& source);
  void Serialize(CArchive& ar) override;
};

class CFmtSigRec : public CSigRecBase<float> {
  DECLARE_SERIAL(CFmtSigRec)
 public:
  CFmtSigRec();
  CFmtSigRec(UINT channels, const WORD* counts);
  CFmtSigRec(UINT channels, UINT samplesPerChannel);
  CFmtSigRec(const CFmtSigRec& source);
  CFmtSigRec& operator=(const CFmtSigRec& source);
  void Serialize(CArchive& ar) override;
};
