/*
 * Turns stored records of 64 samples per channel into raw signal records, with an optional filter
 * on the way. DeCompress unpacks the interleaved words into a decode buffer, lets nklow_hi_filter
 * change that buffer in place, and then copies it and the trailing time into the caller's record.
 * The filter's history lives in the codec and carries over from one record to the next, so
 * filtered records must be decoded in sequence. Buffer and history change even in const methods,
 * so one codec must not decode on two threads at once.
 */
#include "wavestore/formats/nihonkohden/nkcodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "bedrock/assertion.h"
#include "platform/base/exceptions.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/model/recmtg.h"

namespace {

constexpr char kNkCodecUnit[] = "nkcodec";
// The time is copied as raw bytes from the end of a record, which holds only while the class has
// this size and can be copied bytewise.
static_assert(sizeof(CSDateTime) == 8 && std::is_trivially_copyable_v<CSDateTime>);
constexpr size_t kNkCodecTimeBytes = 8;
constexpr WORD kNkCodecSamples = 64;
constexpr WORD kVersion = 2;

// k1 = entry i, k2 = entry i + 1 for coefficient index i.
constexpr double kCoefficients[8] = {0.031816199, 0, 0.01603669, 0, 0.0064458, 0.585070205, 0.00289917, 0.391265869};

bool IsDcCode(LONG code) { return code >= 42 && code <= 73; }

short Saturate(double value) {
  // Cuts toward zero before the range check, so 32767.9 gives 32767 and -1.7 gives -1.
  const double t = std::trunc(value);
  if (!(t >= -32768.0)) return -32768;  // also a NaN, which no finite input gives
  if (t > 32767.0) return 32767;
  return static_cast<short>(t);
}

}  // namespace

IMPLEMENT_SERIAL(CNkCoDec, CSigCoDec, 1)

CNkCoDec::CNkCoDec() = default;

CNkCoDec::CNkCoDec(const CRecordingMontage* montage, int bytesPerWord, WORD storedChannels)
    : m_nSamplesRecord(kNkCodecSamples), m_nStoredChannels(storedChannels) {
  KVT_ASSERT(montage != nullptr && bytesPerWord > 0, kNkCodecUnit);
  if (montage == nullptr || bytesPerWord <= 0) return;
  // Each sample row holds one word more than the stored channels: 32 channels of 2 bytes give 2 *
  // 64 * 33 = 4224. The product is formed in 64 bits so that it cannot wrap before the check
  // against 16 bits.
  const unsigned long long size = static_cast<unsigned long long>(bytesPerWord) * kNkCodecSamples * (storedChannels + 1u);
  // A record size beyond its 16-bit field would describe other records than the ones stored.
  KVT_ASSERT(size <= 0xFFFF, kNkCodecUnit);
  if (size > 0xFFFF) return;
  m_nRecSize = static_cast<WORD>(size);
  m_nChannels = static_cast<WORD>(montage->GetNumChannels());
  m_table.assign(m_nChannels, kNkCodecSamples);
  m_nStorage = static_cast<WORD>(bytesPerWord);
  m_buffer.assign(static_cast<size_t>(kNkCodecSamples) * m_nChannels, 0);
}

CNkCoDec::CNkCoDec(const CNkCoDec& other) : CSigCoDec(other) { *this = other; }

CNkCoDec::~CNkCoDec() = default;

// Copies the configuration without the running state, that is without record numbers, electrode
// codes, decode buffer and filter history. The two assignment operators differ in what they add to
// it.
void CNkCoDec::CopyShape(const CNkCoDec& source) {
  m_nSamplesRecord = source.m_nSamplesRecord;
  m_nChannels = source.m_nChannels;
  m_nStoredChannels = source.m_nStoredChannels;
  m_table = source.m_table;
  m_nRecSize = source.m_nRecSize;
  m_dtDate = source.m_dtDate;
  m_dtBegin = source.m_dtBegin;
  m_dtEnd = source.m_dtEnd;
  m_nStorage = source.m_nStorage;
  m_dSamplingRate = source.m_dSamplingRate;
  m_nDisFlag = source.m_nDisFlag;
  m_nFilterSwitch = source.m_nFilterSwitch;
  m_nCof = source.m_nCof;
  m_nBackRec = source.m_nBackRec;
}

// Assignment through the base class takes over the shape only; a source of another class leaves
// the codec unchanged.
CNkCoDec& CNkCoDec::operator=(const CSigCoDec& other) {
  const CNkCoDec* source = other.IsKindOf(RUNTIME_CLASS(CNkCoDec)) ? static_cast<const CNkCoDec*>(&other) : nullptr;
  KVT_ASSERT(source != nullptr, kNkCodecUnit);
  if (source == nullptr || source == this) return *this;
  CopyShape(*source);
  // The decode buffer keeps its values but must hold a record of the new shape.
  m_buffer.resize(static_cast<size_t>(kNkCodecSamples) * m_nChannels, 0);
  return *this;
}

CNkCoDec& CNkCoDec::operator=(const CNkCoDec& other) {
  if (&other == this) return *this;
  CopyShape(other);
  m_nCurrentRecord = other.m_nCurrentRecord;
  m_nLastRecord = other.m_nLastRecord;
  m_codes = other.m_codes;
  m_buffer = other.m_buffer;
  m_nInitial = other.m_nInitial;
  m_nInitFlag = other.m_nInitFlag;
  m_s1 = other.m_s1;
  m_s2 = other.m_s2;
  m_s3 = other.m_s3;
  m_s4 = other.m_s4;
  return *this;
}

void CNkCoDec::SetElectNum(int channel, int code) {
  KVT_ASSERT(channel >= 0 && channel < kElectrodeCodes, kNkCodecUnit);
  if (channel >= 0 && channel < kElectrodeCodes) m_codes[static_cast<size_t>(channel)] = code;
}

int CNkCoDec::GetElectNum(int channel) const {
  return channel >= 0 && channel < kElectrodeCodes ? m_codes[static_cast<size_t>(channel)] : 0;
}

CRawSigRec* CNkCoDec::CreateCompatibleRawCapturon() const { return new CRawSigRec(m_nChannels, GetSamplesChannel()); }

CFmtSigRec* CNkCoDec::CreateCompatibleFmtCapturon() const { return new CFmtSigRec(m_nChannels, GetSamplesChannel()); }

void CNkCoDec::Compress(const CRawSigRec*, CByteArray*) const {}

void CNkCoDec::DeCompress(CByteArray* bytes, CRawSigRec* record) const {
  const size_t size = static_cast<size_t>(bytes->GetSize());
  const BYTE* in = bytes->GetData();
  const size_t channels = m_nChannels, stride = m_nStoredChannels + 1u;
  // The stored record is what lies before the time, at most one record.
  const size_t stored = std::min<size_t>(size >= kNkCodecTimeBytes ? size - kNkCodecTimeBytes : 0, m_nRecSize);
  m_buffer.assign(kNkCodecSamples * channels, 0);
  // Channels beyond the stored ones keep the zeros from the assign above.
  const size_t words = std::min<size_t>(m_nStoredChannels, channels);
  for (size_t s = 0; s < kNkCodecSamples; ++s)
    for (size_t j = 0; j < words; ++j) {
      const size_t at = 2 * (s * stride + j);
      // In a shortened record the samples that are not there stay 0.
      if (at + 2 > stored) break;
      // Samples are stored with an offset of 32768: 0 becomes -32768, 32768 becomes 0 and 65535
      // becomes 32767.
      m_buffer[s * channels + j] = static_cast<short>(static_cast<int>(dosfmt::GetU16(in + at)) - 32768);
    }
  if (m_nFilterSwitch == 1) nklow_hi_filter(static_cast<short>(m_nInitial), static_cast<short>(m_nInitFlag));

  const UINT shared = std::min<UINT>(record->GetNumChannels(), m_nChannels);
  KVT_ASSERT(record->GetNumChannels() == m_nChannels, kNkCodecUnit);
  for (UINT c = 0; c < shared; ++c) {
    const UINT n = std::min<UINT>(record->GetNumSamples(c), kNkCodecSamples);
    for (UINT s = 0; s < n; ++s) record->SetAt(c, s, m_buffer[s * channels + c]);
  }
  if (size >= kNkCodecTimeBytes) {
    CSDateTime time;
    memcpy(&time, in + size - kNkCodecTimeBytes, kNkCodecTimeBytes);
    record->SetTime(time);
  }
  m_nLastRecord = m_nCurrentRecord + 1;
}

int CNkCoDec::nklow_hi_filter(short initial, short priming) const {
  const size_t channels = std::min<size_t>(m_nChannels, kFilterChannels), stride = m_nChannels;
  if (m_buffer.size() < kNkCodecSamples * stride) return 1;
  // The history belongs to a continuous signal, so it is dropped at the first record and whenever
  // a flag asks for a new start.
  if (m_nCurrentRecord == 0 || priming != 0 || initial != 0) {
    m_s1.fill(0.0);
    m_s2.fill(0.0);
    m_s3.fill(0.0);
    m_s4.fill(0.0);
  }
  if (initial != 0) return 1;
  // Priming leaves the samples unfiltered and takes the last row as baseline, so the following
  // record starts near its level and not with a jump from 0.
  if (priming != 0) {
    for (size_t c = 0; c < channels; ++c) m_s2[c] = m_buffer[(kNkCodecSamples - 1) * stride + c];
    return 1;
  }
  // Only 2, 4 and 6 select another coefficient pair; any other setting uses the first one. Pairs
  // from index 4 on also smooth.
  const int index = m_nCof == 2 || m_nCof == 4 || m_nCof == 6 ? m_nCof : 0;
  const double k1 = kCoefficients[index], k2 = kCoefficients[index + 1];
  const bool smooth = index >= 4;
  for (size_t s = 0; s < kNkCodecSamples; ++s)
    for (size_t c = 0; c < channels; ++c) {
      if (IsDcCode(m_codes[c])) continue;
      short& x = m_buffer[s * stride + c];
      // The output is the distance from a baseline that follows the signal slowly. For a constant
      // 1000 from baseline 0 with the first pair, the first value is 1000, the baseline moves to
      // 31.8, and the next value is 968.
      const double d = x - m_s2[c];
      m_s1[c] = m_s2[c] + k1 * d;
      m_s2[c] = m_s1[c];
      double value = d;
      if (smooth) {
        // Two smoothing stages in a row: e needs both old states, and f needs the new e with the
        // old m_s4, so the states are stored only afterwards.
        const double m = 0.5 * m_s4[c] + 0.5 * m_s3[c];
        const double e = m_s3[c] + k2 * (d - m);
        const double f = m_s4[c] + k2 * (e - m_s4[c]);
        m_s3[c] = e;
        m_s4[c] = f;
        value = f;
      }
      x = Saturate(value);
    }
  return 1;
}

// Both branches must keep the same field order. The table is written without a length of its own
// and is read back with the channel count, so it must hold one entry per channel.
void CNkCoDec::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kVersion << m_nChannels << m_nStoredChannels << m_nRecSize << m_nSamplesRecord;
    if (!m_table.empty()) ar.Write(m_table.data(), static_cast<UINT>(m_table.size() * sizeof(WORD)));
    ar << m_dtDate << m_dtBegin << m_dtEnd << m_nStorage << m_dSamplingRate;
    ar << static_cast<LONG>(m_nDisFlag) << static_cast<LONG>(m_nFilterSwitch) << static_cast<LONG>(m_nCof)
       << static_cast<LONG>(m_nBackRec);
    return;
  }
  WORD version = 0, channels = 0, storedChannels = 0, recSize = 0, samplesRecord = 0, storage = 0;
  ar >> version;
  if (version > kVersion) AfxThrowArchiveException(CArchiveException::badSchema);
  ar >> channels;
  // Archives before version 2 have no stored-channel field; there it equals the channel count.
  if (version == kVersion) ar >> storedChannels;
  else storedChannels = channels;
  ar >> recSize >> samplesRecord;
  ar.EnsureAvailable(static_cast<ULONGLONG>(channels) * sizeof(WORD));
  std::vector<WORD> table(channels, 0);
  if (!table.empty()) ar.Read(table.data(), static_cast<UINT>(table.size() * sizeof(WORD)));
  CSDateTime date, begin, end;
  double rate = 0.0;
  LONG disFlag = 0, filterSwitch = 0, cof = 0, backRec = 0;
  ar >> date >> begin >> end >> storage >> rate >> disFlag >> filterSwitch >> cof >> backRec;
  // Members are set only after every read has succeeded, so an archive exception leaves the codec
  // as it was.
  m_nChannels = channels;
  m_nStoredChannels = storedChannels;
  m_nRecSize = recSize;
  m_nSamplesRecord = samplesRecord;
  m_table = std::move(table);
  m_dtDate = date;
  m_dtBegin = begin;
  m_dtEnd = end;
  m_nStorage = storage;
  m_dSamplingRate = rate;
  m_nDisFlag = disFlag;
  m_nFilterSwitch = filterSwitch;
  m_nCof = cof;
  m_nBackRec = backRec;
  // The buffer is not archived and is rebuilt, zeroed, for the loaded channel count.
  m_buffer.assign(static_cast<size_t>(kNkCodecSamples) * m_nChannels, 0);
}
