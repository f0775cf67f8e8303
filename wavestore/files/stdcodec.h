// CStdCoDec: the codec of the native recording, and the layout of the native sample file ".SIG".
//
// Stored record (record size bytes, little-endian):
//   offset 0, 8 bytes            the record's time stamp: the CSDateTime (one IEEE double of seconds) as it
//                                lies in memory
//   offset 8, 2 x S0 bytes       channel 0: S0 = samples per channel[0] signed 16-bit AD counts, in time order
//   offset 8 + 2 x S0, 2 x S1    channel 1, and so on, channel after channel with no gap
// Record size = 8 + 2 x (sum of the table). The fields are 16-bit, so the table may add up to at most
// 32,763 samples and there are at most 65,535 channels.
//
// The ".SIG" file has no header and no trailer: record i lies at byte i x record size (a 64-bit offset;
// long recordings pass 4 GiB), and the file is the record count times the record size long. Record count,
// codec and clock are kept in the status file; the sample file cannot be read without them.
//
// Stored form in the object stream (class "CStdCoDec", class schema 1; data schema 1): WORD schema, WORD
// channel count, WORD record size, WORD samples per record, then one WORD per channel (the table). Schema 0
// reads like 1, a schema above 1 fails with bad schema. The record size is taken as read. A stored samples
// per record of 0 fails with the archive's generic failure: the signal files divide sample positions by it.
//
// Precondition violations are reported under the unit "stdcodec" and the operation goes on as described.
#pragma once

#include <vector>

#include "platform/base/archive.h"
#include "platform/base/types.h"
#include "wavestore/files/sigcodec.h"

class CRecordingMontage;

class CStdCoDec : public CSigCoDec {
  DECLARE_SERIAL(CStdCoDec)

 public:
  // Empty: no channels, record size 0; the object stream fills it through Serialize.
  CStdCoDec();
  // The codec of a recording made with the montage: samples per record 64 (whatever the montage's own),
  // one table entry per montage channel, its GetSamplesChannel. A null montage, a montage that the 16-bit
  // fields cannot describe (the entries add up to more than 32,763, or more than 65,535 channels) or a
  // channel with 0 samples per record (channel frequency, base frequency or samples per record 0) is a
  // precondition violation and leaves the codec empty: no channels and record size 0, which the caller
  // tests with GetCompRecSize.
  explicit CStdCoDec(const CRecordingMontage* montage);
  CStdCoDec(const CStdCoDec&) = delete;
  ~CStdCoDec() override;

  // other must be a CStdCoDec (precondition violation otherwise, this codec unchanged).
  CStdCoDec& operator=(const CSigCoDec& other) override;
  CStdCoDec& operator=(const CStdCoDec& other) { return operator=(static_cast<const CSigCoDec&>(other)); }

  // 1 when the codec (of any class) has a table that a codec built from a montage could have: at least one
  // channel, each with samples, at most 32,763 samples in all, and the record size that they make. A codec
  // read from a stream is checked with it before it serves records.
  static int IsBuildable(const CSigCoDec& codec);

  UINT GetCompRecSize() const override { return m_nRecSize; }
  UINT GetNumChannels() const override { return m_nChannels; }
  UINT GetSamplesRecord() const override { return m_nSamplesRecord; }
  const WORD* GetSamplesChannel() const override { return m_table.empty() ? nullptr : m_table.data(); }

  CRawSigRec* CreateCompatibleRawCapturon() const override;
  CFmtSigRec* CreateCompatibleFmtCapturon() const override;

  // A record of another shape than the codec's is a precondition violation (one report for each channel of
  // the codec that the record lacks or holds with another count); then only what both hold is copied, and
  // every copy stays within the byte array and the record. Stored samples or record samples that the other
  // side lacks are left as they were.
  void Compress(const CRawSigRec* record, CByteArray* bytes) const override;
  void DeCompress(CByteArray* bytes, CRawSigRec* record) const override;
  const short* StoredSamples(const CByteArray& bytes, const std::vector<WORD>& start, CSDateTime& time) const override;

  void Serialize(CArchive& ar) override;

 private:
  WORD m_nRecSize = 0;
  WORD m_nSamplesRecord = 0;
  WORD m_nChannels = 0;
  std::vector<WORD> m_table;  // samples per channel, m_nChannels entries
};
