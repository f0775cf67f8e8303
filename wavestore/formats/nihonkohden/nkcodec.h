// CNkCoDec: the codec of a Nihon Kohden recording. It decodes one stored waveform record of the ".EEG" file
// (see nkfiles.h) with the record's time into a raw record, and can pass each decoded record through a
// low-cut filter that removes the slow drift of the referential channels. It never encodes: the foreign
// files are read only.
//
// The byte array DeCompress takes holds the stored record (GetCompRecSize bytes) followed by the record's
// time as an 8-byte CSDateTime. Only the bytes the array holds are read; a record of another shape than
// the codec's gets the samples both share.
//
// The filter: per channel a first-order low-pass whose output is subtracted from the input (stage one);
// at 500 and 1000 Hz (coefficient index 4 or 6) the result passes through two smoothing stages whose
// steady-state gain is 1. Channels with electrode codes 42 to 73 (DC inputs) are never filtered. The state
// carries from record to record, so records decoded in ascending order without a gap are filtered as one
// signal; the signal file resets it (initial flag) or primes it with a record's last samples (priming flag)
// when it reads out of sequence. Filtered values are saturated to -32768 ... 32767 (wrapped, a large value
// would change its sign). The filter holds 128 channels, the most a recording montage has.
//
// Decoding advances the filter state and the record counters although DeCompress is const: a codec serves
// one signal file, used by one thread at a time.
//
// Stored form (class "CNkCoDec", class schema 1): WORD version 2, WORD channels, WORD stored channels
// (version 2 only; version 1 takes the channels), WORD record size, WORD samples per record, one WORD per
// channel, date, begin date and end date (CSDateTime), WORD storage, double sampling rate, LONG block
// flag, filter switch, coefficient index and back records. A version above 2 fails with bad schema. The
// counters, electrode codes, one-shot flags and filter state are not stored.
#pragma once

#include <array>
#include <vector>

#include "commons/datetime.h"
#include "platform/base/archive.h"
#include "platform/base/types.h"
#include "wavestore/files/sigcodec.h"

class CRecordingMontage;

class CNkCoDec : public CSigCoDec {
  DECLARE_SERIAL(CNkCoDec)

 public:
  static constexpr int kFilterChannels = 128;
  static constexpr int kElectrodeCodes = 256;

  // Record size 0, no channels.
  CNkCoDec();
  // 64 samples per record and per channel for each channel of the montage; record size = bytes per word x
  // 64 x (stored channels + 1).
  CNkCoDec(const CRecordingMontage* montage, int bytesPerWord, WORD storedChannels);
  CNkCoDec(const CNkCoDec& other);
  ~CNkCoDec() override;

  // other must be a CNkCoDec (precondition violation otherwise, this codec unchanged). Copies the shape,
  // dates, storage, sampling rate, block flag, filter switch, coefficient index and back records; the
  // counters, electrode codes and filter state stay.
  CNkCoDec& operator=(const CSigCoDec& other) override;
  // Copies every field.
  CNkCoDec& operator=(const CNkCoDec& other);

  UINT GetCompRecSize() const override { return m_nRecSize; }
  UINT GetNumChannels() const override { return m_nChannels; }
  UINT GetSamplesRecord() const override { return m_nSamplesRecord; }
  const WORD* GetSamplesChannel() const override { return m_table.empty() ? nullptr : m_table.data(); }
  WORD GetNumStoredChannels() const { return m_nStoredChannels; }

  CRawSigRec* CreateCompatibleRawCapturon() const override;
  CFmtSigRec* CreateCompatibleFmtCapturon() const override;

  // Does nothing: the recording is read only.
  void Compress(const CRawSigRec* record, CByteArray* bytes) const override;
  // Decodes the stored record, filters it when the filter switch is 1, copies it into the record, sets the
  // record's time from the array's last 8 bytes and the last record to the current record + 1.
  void DeCompress(CByteArray* bytes, CRawSigRec* record) const override;

  // Filters the decode buffer in place with the initial flag a and the priming flag b: any of them, or the
  // current record 0, clears the state; a leaves the record unfiltered; b primes the state with the
  // record's last samples and leaves it unfiltered. 1.
  int nklow_hi_filter(short initial, short priming) const;

  void SetDate(CSDateTime date) { m_dtDate = date; }
  void SetDateBeg(CSDateTime date) { m_dtBegin = date; }
  void SetDateEnd(CSDateTime date) { m_dtEnd = date; }
  CSDateTime GetDate() const { return m_dtDate; }
  CSDateTime GetDateBeg() const { return m_dtBegin; }
  CSDateTime GetDateEnd() const { return m_dtEnd; }
  int SetStorage(WORD storage) {
    m_nStorage = storage;
    return 1;
  }
  WORD GetStorage() const { return m_nStorage; }
  void SetSamplingRate(double rate) { m_dSamplingRate = rate; }
  double GetSamplingRate() const { return m_dSamplingRate; }
  void SetCurrentRecord(LONG record) { m_nCurrentRecord = record; }
  LONG GetCurrentRecord() const { return m_nCurrentRecord; }
  void SetLastRecord(LONG record) { m_nLastRecord = record; }
  LONG GetLastRecord() const { return m_nLastRecord; }
  // The electrode code of a channel; an index outside 0 to 255 is a precondition violation.
  void SetElectNum(int channel, int code);
  int GetElectNum(int channel) const;
  void SetDisFlag(int flag) { m_nDisFlag = flag; }
  int GetDisFlag() const { return m_nDisFlag; }
  void SetFilterSwitchFlag(int flag) { m_nFilterSwitch = flag; }
  int GetFilterSwitchFlag() const { return m_nFilterSwitch; }
  void SetInitial(int flag) { m_nInitial = flag; }
  int GetInitial() const { return m_nInitial; }
  void SetInitFlag(int flag) { m_nInitFlag = flag; }
  int GetInitFlag() const { return m_nInitFlag; }
  // 0, 2, 4 or 6 (100, 200, 500, 1000 Hz); another value counts as 0.
  void SetnCof(int index) { m_nCof = index; }
  int GetnCof() const { return m_nCof; }
  void SetnBackRec(int records) { m_nBackRec = records; }
  int GetBackRec() const { return m_nBackRec; }

  void Serialize(CArchive& ar) override;

 private:
  void CopyShape(const CNkCoDec& source);

  WORD m_nRecSize = 0;
  WORD m_nSamplesRecord = 0;
  WORD m_nChannels = 0;
  WORD m_nStoredChannels = 0;
  std::vector<WORD> m_table;  // samples per channel, m_nChannels entries of 64
  CSDateTime m_dtDate;
  CSDateTime m_dtBegin;
  CSDateTime m_dtEnd;
  WORD m_nStorage = 0;        // bytes per stored word
  double m_dSamplingRate = 0.0;
  mutable LONG m_nCurrentRecord = 0;
  mutable LONG m_nLastRecord = 0;
  std::array<LONG, kElectrodeCodes> m_codes{};
  mutable std::vector<short> m_buffer;  // one decoded record, sample-major (s x channels + c)
  int m_nDisFlag = 0;
  int m_nFilterSwitch = 0;
  int m_nInitial = 0;
  int m_nInitFlag = 0;
  int m_nCof = 0;
  int m_nBackRec = 0;
  // Stage-one output, stage-one state, stage-two state, stage-three state.
  mutable std::array<double, kFilterChannels> m_s1{}, m_s2{}, m_s3{}, m_s4{};
};
