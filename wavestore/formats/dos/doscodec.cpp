/*
 * Converts stored record bytes to and from interleaved raw samples plus a time. The constructor,
 * the assignment or Serialize sets channels, samples table and record size, which have to agree
 * with each other. DeCompress also picks its layout from header type and storage, so both must be
 * set before it runs. Both directions pass their samples through ForEachSample and then handle the
 * time.
 */
#include "wavestore/formats/dos/doscodec.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "bedrock/assertion.h"
#include "platform/base/exceptions.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/model/recmtg.h"

namespace {

// DeCompress copies eight bytes straight over a CSDateTime, which is valid only while the type has
// this size and is trivially copyable.
static_assert(sizeof(CSDateTime) == 8 && std::is_trivially_copyable_v<CSDateTime>);
constexpr size_t kDosCodecTimeBytes = 8;
constexpr WORD kSamples = 64;
// Bytes of the first eight words, whose upper nibbles carry a header type 1 record's time.
constexpr size_t kTimeWordsBytes = 16;

// The samples both the record and the codec's layout hold: calls convert(channel, sample, element) for
// each of them, element being the index in the stored record.
template <class Convert>
void ForEachSample(UINT channels, const std::vector<WORD>& table, const CRawSigRec& record, Convert convert) {
  // The element index steps by the codec's channel count, not the record's, because the stored
  // bytes are interleaved that way: with 3 channels, sample 2 of channel 1 is element 2 x 3 + 1 =
  // 7.
  const UINT recordChannels = record.GetNumChannels();
  bool sameShape = recordChannels == channels;
  for (UINT c = 0; c < channels && c < recordChannels; ++c)
    if (record.GetNumSamples(c) != table[c]) sameShape = false;
  KVT_ASSERT(sameShape, "doscodec");
  for (UINT s = 0; s < kSamples; ++s)
    for (UINT c = 0; c < channels && c < recordChannels; ++c)
      if (s < table[c] && s < record.GetNumSamples(c)) convert(c, s, static_cast<size_t>(s) * channels + c);
}

}  // namespace

IMPLEMENT_SERIAL(CDosCoDec, CSigCoDec, 1)

CDosCoDec::CDosCoDec() = default;

CDosCoDec::CDosCoDec(const CRecordingMontage* montage, int bytesPerSample) : m_nSamplesRecord(kSamples) {
  KVT_ASSERT(montage != nullptr && (bytesPerSample == 1 || bytesPerSample == 2), "doscodec");
  if (montage == nullptr) return;
  const UINT channels = montage->GetNumChannels();
  // Computed in 64 bits so that a large channel count cannot wrap into a plausible size: 511
  // channels of 2 bytes give 65408 and fit, 512 give 65536 and are refused.
  const unsigned long long size = static_cast<unsigned long long>(bytesPerSample) * kSamples * channels;
  // A record size beyond its 16-bit field would describe other records than the ones stored.
  KVT_ASSERT(size <= 0xFFFF, "doscodec");
  if (size > 0xFFFF || bytesPerSample < 1) return;
  m_nChannels = static_cast<WORD>(channels);
  m_table.assign(channels, kSamples);
  m_nRecSize = static_cast<WORD>(size);
}

CDosCoDec::~CDosCoDec() = default;

CDosCoDec& CDosCoDec::operator=(const CSigCoDec& other) {
  const CDosCoDec* source =
      other.IsKindOf(RUNTIME_CLASS(CDosCoDec)) ? static_cast<const CDosCoDec*>(&other) : nullptr;
  KVT_ASSERT(source != nullptr, "doscodec");
  if (source == nullptr || source == this) return *this;
  m_nRecSize = source->m_nRecSize;
  m_nSamplesRecord = source->m_nSamplesRecord;
  m_nChannels = source->m_nChannels;
  m_table = source->m_table;
  m_dtDate = source->m_dtDate;
  m_dtBegin = source->m_dtBegin;
  m_dtEnd = source->m_dtEnd;
  m_nTbqFmt = source->m_nTbqFmt;
  m_nStorage = source->m_nStorage;
  return *this;
}

CRawSigRec* CDosCoDec::CreateCompatibleRawCapturon() const { return new CRawSigRec(m_nChannels, GetSamplesChannel()); }

CFmtSigRec* CDosCoDec::CreateCompatibleFmtCapturon() const { return new CFmtSigRec(m_nChannels, GetSamplesChannel()); }

void CDosCoDec::Compress(const CRawSigRec* record, CByteArray* bytes) const {
  if (bytes->GetSize() != m_nRecSize) bytes->SetSize(m_nRecSize);
  KVT_ASSERT(bytes->GetSize() == m_nRecSize, "doscodec");
  BYTE* out = bytes->GetData();
  const size_t size = static_cast<size_t>(bytes->GetSize());
  ForEachSample(m_nChannels, m_table, *record, [&](UINT c, UINT s, size_t e) {
    if (2 * e + 2 > size) return;
    // A sample outside 12 bits is clipped: wrapped, -2049 would read back as +2047.
    const int sample = std::clamp<int>(record->GetAt(c, s), -2048, 2047);
    // -2048 is stored as 0, 0 as 0x800 and 2047 as 0xFFF. The whole word is written with a zero
    // upper nibble, so the time has to go in after the samples.
    dosfmt::PutU16(out + 2 * e, static_cast<WORD>((sample + 2048) & 0x0FFF));
  });
  if (size < kTimeWordsBytes) return;
  const CSDateTime time = record->GetTime();
  const UINT values[4] = {time.GetHour(), time.GetMinute(), time.GetSecond(), time.GetMilliSecond() / 10};
  // Each value spans two words: minute 37 is 0x25, so word 2 gets the upper nibble 2 and word 3
  // gets 5. The 0x0F masks keep the sample bits already there.
  for (size_t k = 0; k < 4; ++k) {
    BYTE& high = out[4 * k + 1];
    BYTE& low = out[4 * k + 3];
    high = static_cast<BYTE>((high & 0x0F) | (values[k] & 0xF0));
    low = static_cast<BYTE>((low & 0x0F) | ((values[k] & 0x0F) << 4));
  }
}

void CDosCoDec::DeCompress(CByteArray* bytes, CRawSigRec* record) const {
  const size_t size = static_cast<size_t>(bytes->GetSize());
  if (size == 0) AfxThrowInvalidArgException();
  const BYTE* in = bytes->GetData();

  // Where the stored record starts in the array, and whether its elements are bytes or 12-bit words.
  size_t base = 0;
  int width = 2;
  if (m_nTbqFmt == 0) {
    base = kDosCodecTimeBytes;
    if (m_nStorage == 1) width = 1;
    else if (m_nStorage != 2) width = 0;  // no layout: the samples stay as they are
  }
  if (width != 0 && size > base) {
    // The test above keeps the unsigned size - base from wrapping. The cap at the record size
    // keeps the time that follows the record in types 2 and 3 from being read as samples.
    const size_t end = base + std::min<size_t>(size - base, m_nRecSize);
    ForEachSample(m_nChannels, m_table, *record, [&](UINT c, UINT s, size_t e) {
      const size_t at = base + e * width;
      if (at + width > end) return;
      // Byte 200 gives 72; word 0x2900 loses its time nibble 2 and gives 0x900 - 2048 = 256.
      const int sample = width == 1 ? in[at] - 128 : (dosfmt::GetU16(in + at) & 0x0FFF) - 2048;
      record->SetAt(c, s, static_cast<short>(sample));
    });
  }

  if (m_nTbqFmt == 1) {
    if (size < kTimeWordsBytes) return;
    UINT values[4];
    for (size_t k = 0; k < 4; ++k) values[k] = (in[4 * k + 1] >> 4) * 16u + (in[4 * k + 3] >> 4);
    const UINT hour = values[0], minute = values[1], second = values[2], hundredth = values[3];
    if (hour > 23 || minute > 59 || second > 59 || hundredth > 99) {
      record->SetTime(CSDateTime());
      return;
    }
    CSDateTime time(m_dtDate.GetYear(), m_dtDate.GetMonth(), m_dtDate.GetDay(), hour, minute, second,
                    hundredth * 10);
    // The nibbles hold no date. If recording began at 23:50 on the 31st, a record at 00:10 first
    // falls before the begin time and so moves to the next day; adding 86400 seconds to midnight
    // carries month and year ends.
    if (time < m_dtBegin) {
      const CSDateTime next =
          CSDateTime(m_dtDate.GetYear(), m_dtDate.GetMonth(), m_dtDate.GetDay(), 0, 0, 0, 0) + CSTimeSpan(86400.0);
      time = CSDateTime(next.GetYear(), next.GetMonth(), next.GetDay(), hour, minute, second, hundredth * 10);
    }
    record->SetTime(time);
    return;
  }
  if (size < kDosCodecTimeBytes) return;
  CSDateTime time;
  // Type 0 with an unknown storage takes the last eight bytes, as types 2 and 3 do.
  const bool prefix = m_nTbqFmt == 0 && (m_nStorage == 1 || m_nStorage == 2);
  memcpy(&time, in + (prefix ? 0 : size - kDosCodecTimeBytes), kDosCodecTimeBytes);
  record->SetTime(time);
}

void CDosCoDec::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    StoreTable(ar, m_nRecSize, m_nSamplesRecord, m_table);
    ar << m_dtDate << m_dtBegin << m_dtEnd << m_nTbqFmt << m_nStorage;
    return;
  }
  // Emptied before the first read and refilled after the last, so an archive exception midway
  // leaves no channels instead of a table that disagrees with the record size.
  m_table.clear();
  m_nChannels = 0;
  m_nRecSize = 0;
  WORD recSize = 0, samplesRecord = 0;
  std::vector<WORD> table;
  LoadTable(ar, &recSize, &samplesRecord, &table);
  ar >> m_dtDate >> m_dtBegin >> m_dtEnd >> m_nTbqFmt >> m_nStorage;
  m_nChannels = static_cast<WORD>(table.size());
  m_nRecSize = recSize;
  m_nSamplesRecord = samplesRecord;
  m_table = std::move(table);
}
