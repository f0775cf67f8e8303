// CDosCoDec: the codec of a legacy DOS recording, between the stored bytes of one ".EEG" record (see
// doshdr.h) and a raw record with its time.
//
// The byte array it decodes is what the legacy signal file's record cache holds:
//   header type 0        an 8-byte time (a CSDateTime) followed by the stored record
//   header types 2, 3    the stored record followed by an 8-byte time
//   header type 1        the stored record alone; its time lies in the upper nibbles of its first 8 words
// Compress always writes the header type 1 layout in 12 bits (the only one the suite writes).
//
// Stored form (class "CDosCoDec", data schema 1): WORD schema, WORD channels, WORD record size, WORD samples
// per record, one WORD per channel, recording date, begin time and end time (CSDateTime), short header
// type, short storage (bytes per sample). A schema above 1 fails with bad schema; a record without samples
// per record fails with the archive's generic failure.
//
// Both directions check the byte array and the record against each other: only the samples that both hold
// are converted, and no byte outside the array is read or written. A record of another shape than the
// codec's is a precondition violation (unit "doscodec").
#pragma once

#include <vector>

#include "commons/datetime.h"
#include "platform/base/archive.h"
#include "platform/base/types.h"
#include "wavestore/files/sigcodec.h"

class CRecordingMontage;

class CDosCoDec : public CSigCoDec {
  DECLARE_SERIAL(CDosCoDec)

 public:
  // Record size 0, no channels; the three times are the zero time.
  CDosCoDec();
  // 64 samples per record and per channel for each channel of the montage; record size = bytes per sample
  // x 64 x channels. Header type and storage are set afterwards.
  CDosCoDec(const CRecordingMontage* montage, int bytesPerSample);
  CDosCoDec(const CDosCoDec&) = delete;
  ~CDosCoDec() override;

  // other must be a CDosCoDec (precondition violation otherwise, this codec unchanged).
  CDosCoDec& operator=(const CSigCoDec& other) override;
  CDosCoDec& operator=(const CDosCoDec& other) { return operator=(static_cast<const CSigCoDec&>(other)); }

  void SetDate(CSDateTime date) { m_dtDate = date; }
  void SetDateBeg(CSDateTime begin) { m_dtBegin = begin; }
  void SetDateEnd(CSDateTime end) { m_dtEnd = end; }
  CSDateTime GetDate() const { return m_dtDate; }
  CSDateTime GetDateBeg() const { return m_dtBegin; }
  CSDateTime GetDateEnd() const { return m_dtEnd; }
  void SetTbqFmt(short type) { m_nTbqFmt = type; }
  short GetTbqFmt() const { return m_nTbqFmt; }
  // Bytes per stored sample: 1 or 2. Returns 1.
  int SetStorage(short bytesPerSample) {
    m_nStorage = bytesPerSample;
    return 1;
  }
  short GetStorage() const { return m_nStorage; }

  UINT GetCompRecSize() const override { return m_nRecSize; }
  UINT GetNumChannels() const override { return m_nChannels; }
  UINT GetSamplesRecord() const override { return m_nSamplesRecord; }
  const WORD* GetSamplesChannel() const override { return m_table.empty() ? nullptr : m_table.data(); }

  CRawSigRec* CreateCompatibleRawCapturon() const override;
  CFmtSigRec* CreateCompatibleFmtCapturon() const override;

  // Samples are clipped to -2048 ... 2047 and stored as sample + 2048 in the low 12 bits of each word; the
  // record's time goes into the upper nibbles of words 0 to 7 (hour, minute, second, hundredths, each as
  // high and low nibble).
  void Compress(const CRawSigRec* record, CByteArray* bytes) const override;
  // An empty byte array raises CInvalidArgException. A header type 1 time outside the day (hour above 23
  // and the like) gives the zero time; a time earlier than the begin time lies on the day after the
  // recording date.
  void DeCompress(CByteArray* bytes, CRawSigRec* record) const override;

  void Serialize(CArchive& ar) override;

 private:
  WORD m_nRecSize = 0;
  WORD m_nSamplesRecord = 0;
  WORD m_nChannels = 0;
  std::vector<WORD> m_table;  // samples per channel, m_nChannels entries of 64
  CSDateTime m_dtDate;        // the day the recording started
  CSDateTime m_dtBegin;
  CSDateTime m_dtEnd;
  short m_nTbqFmt = 0;        // header type 0 to 3
  short m_nStorage = 0;       // bytes per stored sample
};
