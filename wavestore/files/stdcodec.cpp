#include "wavestore/files/stdcodec.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/base/exceptions.h"
#include "wavestore/model/recmtg.h"
#include "bedrock/assertion.h"

namespace {

// The time stamp is the CSDateTime exactly as it lies in memory: one IEEE double of seconds.
static_assert(sizeof(CSDateTime) == 8 && std::is_trivially_copyable_v<CSDateTime>);
constexpr size_t kTimeBytes = 8;
// The record size 8 + 2 x samples must fit its 16-bit field.
constexpr ULONGLONG kMaxRecordSamples = (0xFFFF - kTimeBytes) / sizeof(short);
constexpr UINT kMaxChannels = 0xFFFF;

// Walks the channels of the codec's table over a record and a byte array of byteSize bytes. For each
// channel that both hold, copy(byte offset, channel, sample count) is called with the count limited to the
// record's samples of the channel and to the bytes left; the stored layout (offsets) always follows the
// table. A channel that the record lacks or holds with another count is reported. Where the record holds
// every channel with the table's count and the bytes hold them all, copy is called once, for channel 0
// with the samples of all channels.
template <class Copy>
void ForEachStoredChannel(const std::vector<WORD>& table, const CRawSigRec& record, size_t byteSize,
                          Copy copy) {
  const std::vector<WORD>& start = record.GetStartTable();
  const UINT recordChannels = record.GetNumChannels();
  // The usual case, a record of the table's layout and all its bytes: the record's samples lie one channel
  // after the other as the stored ones do, so one copy moves them all.
  if (recordChannels == table.size() && recordChannels > 0) {
    size_t total = 0;
    UINT c = 0;
    for (; c < recordChannels && static_cast<size_t>(start[c + 1] - start[c]) == table[c]; ++c) total += table[c];
    if (c == recordChannels && total > 0 && kTimeBytes + total * sizeof(short) <= byteSize) {
      copy(kTimeBytes, 0, total);
      return;
    }
  }
  size_t offset = kTimeBytes;
  for (UINT c = 0; c < table.size(); ++c) {
    const size_t wanted = table[c];
    size_t count = 0;
    if (c < recordChannels) count = static_cast<size_t>(start[c + 1] - start[c]);
    KVT_ASSERT(c < recordChannels && count == wanted, "stdcodec");
    count = std::min(count, wanted);
    if (offset < byteSize) count = std::min(count, (byteSize - offset) / sizeof(short));
    else count = 0;
    if (count > 0) copy(offset, c, count);
    offset += wanted * sizeof(short);
  }
}

}  // namespace

IMPLEMENT_SERIAL(CStdCoDec, CSigCoDec, 1)

CStdCoDec::CStdCoDec() = default;

CStdCoDec::CStdCoDec(const CRecordingMontage* montage) : m_nSamplesRecord(64) {
  KVT_ASSERT(montage != nullptr, "stdcodec");
  if (montage == nullptr) return;
  const UINT channels = montage->GetNumChannels();
  // Counts that do not fit the 16-bit fields would describe records other than the ones stored: refused.
  KVT_ASSERT(channels <= kMaxChannels, "stdcodec");
  if (channels > kMaxChannels) return;
  std::vector<WORD> table(channels);
  ULONGLONG total = 0;
  bool usable = true;
  for (UINT c = 0; c < channels; ++c) {
    const UINT samples = montage->GetSamplesChannel(c);
    KVT_ASSERT(samples > 0, "stdcodec");
    if (samples == 0) usable = false;
    total += samples;
    table[c] = static_cast<WORD>(samples);
  }
  KVT_ASSERT(total <= kMaxRecordSamples, "stdcodec");
  if (!usable || total > kMaxRecordSamples) return;
  m_table = std::move(table);
  m_nChannels = static_cast<WORD>(channels);
  m_nRecSize = static_cast<WORD>(kTimeBytes + 2 * total);
}

CStdCoDec::~CStdCoDec() = default;

CStdCoDec& CStdCoDec::operator=(const CSigCoDec& other) {
  const CStdCoDec* source =
      other.IsKindOf(RUNTIME_CLASS(CStdCoDec)) ? static_cast<const CStdCoDec*>(&other) : nullptr;
  KVT_ASSERT(source != nullptr, "stdcodec");
  if (source == nullptr || source == this) return *this;
  m_table = source->m_table;
  m_nSamplesRecord = source->m_nSamplesRecord;
  m_nChannels = source->m_nChannels;
  m_nRecSize = source->m_nRecSize;
  return *this;
}

CRawSigRec* CStdCoDec::CreateCompatibleRawCapturon() const {
  return new CRawSigRec(m_nChannels, GetSamplesChannel());
}

CFmtSigRec* CStdCoDec::CreateCompatibleFmtCapturon() const {
  return new CFmtSigRec(m_nChannels, GetSamplesChannel());
}

void CStdCoDec::Compress(const CRawSigRec* record, CByteArray* bytes) const {
  if (bytes->GetSize() != m_nRecSize) bytes->SetSize(m_nRecSize);
  BYTE* out = bytes->GetData();
  const size_t size = static_cast<size_t>(bytes->GetSize());
  const CSDateTime time = record->GetTime();
  if (size > 0) memcpy(out, &time, std::min(size, kTimeBytes));
  ForEachStoredChannel(m_table, *record, size, [&](size_t offset, UINT channel, size_t count) {
    memcpy(out + offset, record->GetAt(channel), count * sizeof(short));
  });
}

void CStdCoDec::DeCompress(CByteArray* bytes, CRawSigRec* record) const {
  if (bytes->GetSize() != m_nRecSize) bytes->SetSize(m_nRecSize);
  const BYTE* in = bytes->GetData();
  const size_t size = static_cast<size_t>(bytes->GetSize());
  // A record size below 8 (only from a damaged status file) holds no whole time stamp: the time stays.
  if (size >= kTimeBytes) {
    CSDateTime time;
    memcpy(&time, in, kTimeBytes);
    record->SetTime(time);
  }
  ForEachStoredChannel(m_table, *record, size, [&](size_t offset, UINT channel, size_t count) {
    memcpy(record->GetAt(channel), in + offset, count * sizeof(short));
  });
}

const short* CStdCoDec::StoredSamples(const CByteArray& bytes, const std::vector<WORD>& start, CSDateTime& time) const {
  // The samples follow the time stamp channel after channel as the table counts them; a layout with the
  // table's counts finds them where a record of it holds them.
  if (static_cast<size_t>(bytes.GetSize()) != m_nRecSize || m_table.empty() || start.size() != m_table.size() + 1 ||
      start[0] != 0)
    return nullptr;
  for (size_t c = 0; c < m_table.size(); ++c) {
    if (start[c + 1] - start[c] != m_table[c]) return nullptr;
  }
  if (kTimeBytes + static_cast<size_t>(start.back()) * sizeof(short) > static_cast<size_t>(bytes.GetSize())) return nullptr;
  const BYTE* in = bytes.GetData();
  std::memcpy(&time, in, kTimeBytes);
  // The bytes of a byte array are aligned for any type and the time stamp's 8 bytes keep the samples so.
  return reinterpret_cast<const short*>(in + kTimeBytes);
}

int CStdCoDec::IsBuildable(const CSigCoDec& codec) {
  const UINT channels = codec.GetNumChannels();
  const WORD* table = codec.GetSamplesChannel();
  if (channels == 0 || channels > kMaxChannels || table == nullptr) return 0;
  ULONGLONG total = 0;
  for (UINT c = 0; c < channels; ++c) {
    if (table[c] == 0) return 0;
    total += table[c];
  }
  return total <= kMaxRecordSamples && codec.GetCompRecSize() == kTimeBytes + 2 * total ? 1 : 0;
}

void CStdCoDec::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    StoreTable(ar, m_nRecSize, m_nSamplesRecord, m_table);
    return;
  }
  m_table.clear();
  m_nChannels = 0;
  m_nRecSize = 0;
  WORD recSize = 0, samplesRecord = 0;
  std::vector<WORD> table;
  LoadTable(ar, &recSize, &samplesRecord, &table);
  m_nChannels = static_cast<WORD>(table.size());
  m_nRecSize = recSize;
  m_nSamplesRecord = samplesRecord;
  m_table = std::move(table);
}
