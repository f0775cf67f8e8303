// Montages, channels and sample blocks: the queries of a montage's channels, the block reader that reads
// each record once for every graph and evaluates each reformatted montage once per record, and the two
// per-channel caches the modules take their samples from.
#include <algorithm>
#include <cstring>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/rfmt.h"
#include "wavestore/model/sigrec.h"

namespace {

// A record that cannot be read is tried this often before the block gives up.
constexpr int kReadAttempts = 3;

// The cache element of (montage, channel) in a cache list: the first with both numbers; null when none.
template <class Element>
Element* FindCache(CList<Element, Element&>& cache, int montage, int channel) {
  for (POSITION at = cache.GetHeadPosition(); at;) {
    Element& element = cache.GetNext(at);
    if (element.nMontage == montage && element.nChannel == channel) return &element;
  }
  return nullptr;
}

// The element of (montage, channel), appended (empty) when there is none.
template <class Element>
Element* CacheOf(CList<Element, Element&>& cache, int montage, int channel) {
  if (Element* found = FindCache(cache, montage, channel)) return found;
  Element fresh;
  fresh.nMontage = montage;
  fresh.nChannel = channel;
  cache.AddTail(fresh);
  return &cache.GetTail();
}

// The records an element must be made anew for to hold `records` records of `samples` samples each, or 0
// when it holds them. A cache only grows; one made for another record length (the channel of a recording
// scanned before) is made for the records asked.
template <class Element>
UINT GrownCapacity(const Element& element, UINT records, UINT samples) {
  const UINT capacity = static_cast<UINT>(std::max(element.nCapacity, 0));
  if (element.nSamplesRecord != samples) return records;
  return capacity < records ? records : 0;
}

}  // namespace

// ---- Montages and channels --------------------------------------------------------------------------------

const CLogicalMontage* CSigFileManager::Montage(int montage, LONG line) const {
  if (!m_pRecordingMontage) return nullptr;
  if (montage == 0) return m_pRecordingMontage;
  if (montage < 0 || static_cast<UINT>(montage - 1) >= m_pRecordingMontage->GetNumReformatedMontages()) {
    Report(line);
    return nullptr;
  }
  return m_pRecordingMontage->GetReformatedMontageAt(montage - 1);
}

const CLogicalMontage* CSigFileManager::MontageOfChannel(int montage, int channel, LONG line) const {
  const CLogicalMontage* found = Montage(montage, line);
  if (!found) return nullptr;
  if (channel < 0 || static_cast<UINT>(channel) >= found->GetNumChannels()) {
    Report(line);
    return nullptr;
  }
  return found;
}

const CFmtSigRec* CSigFileManager::RecordOfChannel(int montage, int channel) const {
  if (montage < 0 || static_cast<size_t>(montage) >= m_evaluators.size()) return nullptr;
  const CFmtSigRec* record = m_evaluators[static_cast<size_t>(montage)].record.get();
  if (!record || channel < 0 || static_cast<UINT>(channel) >= record->GetNumChannels()) return nullptr;
  return record;
}

CString CSigFileManager::GetRecordingMontageName() const {
  return m_pRecordingMontage ? CString(m_pRecordingMontage->GetMontageName()) : CString();
}

UINT CSigFileManager::GetNumReformatedMontages() const {
  return m_pRecordingMontage ? m_pRecordingMontage->GetNumReformatedMontages() : 0;
}

CString CSigFileManager::GetReformatedMontageName(UINT index) const {
  if (index >= GetNumReformatedMontages()) {
    Report(__LINE__);
    return CString();
  }
  return m_pRecordingMontage->GetReformatedMontageAt(static_cast<int>(index))->GetMontageName();
}

UINT CSigFileManager::GetNumChannels(int montage) const {
  const CLogicalMontage* found = Montage(montage, __LINE__);
  return found ? found->GetNumChannels() : 0;
}

CString CSigFileManager::GetChannelLabel(int montage, int channel) const {
  const CLogicalMontage* found = MontageOfChannel(montage, channel, __LINE__);
  return found ? CString(found->GetLabel(static_cast<UINT>(channel))) : CString();
}

int CSigFileManager::GetChannelType(int montage, int channel) const {
  const CLogicalMontage* found = MontageOfChannel(montage, channel, __LINE__);
  return found ? static_cast<int>(found->GetType(static_cast<UINT>(channel))) : 0;
}

int CSigFileManager::GetChannelFrequency(int montage, int channel) const {
  const CLogicalMontage* found = MontageOfChannel(montage, channel, __LINE__);
  return found ? static_cast<int>(found->GetFrequency(static_cast<UINT>(channel))) : 0;
}

int CSigFileManager::GetChannelUnit(int montage, int channel) const {
  const CLogicalMontage* found = MontageOfChannel(montage, channel, __LINE__);
  return found ? static_cast<int>(found->GetUnit(static_cast<UINT>(channel))) : 0;
}

void CSigFileManager::FindChannelsOfType(int montage, CString typeName, int* count, int** indexes) {
  m_nTypedChannels = 0;
  const CLogicalMontage* found = Montage(montage, __LINE__);
  const UINT channels = found ? found->GetNumChannels() : 0;
  if (channels == 0) {
    *count = 0;
    *indexes = nullptr;
    return;
  }
  m_typedChannels.resize(channels);
  for (UINT c = 0; c < channels; ++c)
    if (typeName == KvtGetTraceTypeName(found->GetType(c))) m_typedChannels[static_cast<size_t>(m_nTypedChannels++)] = static_cast<int>(c);
  *count = m_nTypedChannels;
  *indexes = m_typedChannels.data();
}

UINT CSigFileManager::GetChannelSamplesRecord(int montage, int channel) const {
  const CFmtSigRec* record = RecordOfChannel(montage, channel);
  if (!record) {
    Report(__LINE__);
    return 0;
  }
  return record->GetNumSamples(static_cast<UINT>(channel));
}

double CSigFileManager::GetChannelTrueFrequency(int montage, int channel) const {
  const UINT samples = GetChannelSamplesRecord(montage, channel);
  return m_nSamplesRecord == 0 ? 0.0 : samples * m_dTrueFrequency / m_nSamplesRecord;
}

UINT CSigFileManager::GetNumEvaluations(int montage) const {
  if (montage < 0 || static_cast<size_t>(montage) >= m_evaluators.size()) return 0;
  return m_evaluators[static_cast<size_t>(montage)].evaluations;
}

// ---- Reading blocks -----------------------------------------------------------------------------------------

int CSigFileManager::ReadBlock(const int* montages, const int* channels, const int* withTime, UINT count,
                               int firstRecord, UINT records) {
  if (records == 0) return 1;
  if (!m_pFile || (count > 0 && (!montages || !channels || !withTime))) {
    Report(__LINE__);
    return 0;
  }
  // The requests the recording can serve, their caches made ready, and the widest window of records a
  // requested montage reaches around its record.
  m_targets.assign(count, Target{});
  int lowest = 0, highest = 0;
  for (UINT i = 0; i < count; ++i) {
    const CFmtSigRec* record = RecordOfChannel(montages[i], channels[i]);
    if (!record) {
      Report(__LINE__);
      continue;
    }
    Target& target = m_targets[i];
    target.samples = record->GetNumSamples(static_cast<UINT>(channels[i]));
    if (withTime[i])
      target.perRecord = PreparePerRecord(montages[i], channels[i], records, target.samples);
    else
      target.flat = PrepareFlat(montages[i], channels[i], records, target.samples);
    const Evaluator& evaluator = m_evaluators[static_cast<size_t>(montages[i])];
    if (!evaluator.window.empty()) {
      lowest = std::min(lowest, evaluator.firstOffset);
      highest = std::max(highest, evaluator.lastOffset);
    }
  }
  PrepareRing(static_cast<size_t>(highest - lowest + 1));

  const long long fileRecords = std::max<LONG>(m_pFile->GetNumRecords(), 0);
  m_done.assign(count, 0);
  for (UINT j = 0; j < records; ++j) {
    const long long r = static_cast<long long>(firstRecord) + j;
    // The record itself must exist; the records around it that a montage's window reaches beyond the
    // file are zeros.
    CFmtSigRec* current = r >= 0 && r < fileRecords ? RecordAt(r, fileRecords) : nullptr;
    if (!current) {
      if (r < 0 || r >= fileRecords) Report(__LINE__);
      ForgetEvaluations();
      return 0;
    }
    std::fill(m_done.begin(), m_done.end(), 0);
    for (UINT i = 0; i < count; ++i) {
      if (m_done[i] || m_targets[i].samples == 0) continue;
      const int montage = montages[i];
      const CFmtSigRec* source = current;
      if (montage != 0) {
        Evaluator& evaluator = m_evaluators[static_cast<size_t>(montage)];
        if (!EvaluateAt(evaluator, r, fileRecords)) {
          ForgetEvaluations();
          return 0;
        }
        source = evaluator.record.get();
      }
      for (UINT k = i; k < count; ++k) {
        const Target& target = m_targets[k];
        if (m_done[k] || target.samples == 0 || montages[k] != montage) continue;
        const float* from = source->GetAt(static_cast<UINT>(channels[k]));
        if (target.perRecord) {
          tagCHANREC& entry = target.perRecord->entries[j];
          entry.time = current->GetTime();
          std::memcpy(entry.pSamples, from, sizeof(float) * target.samples);
        } else if (target.flat) {
          std::memcpy(target.flat->samples.data() + static_cast<size_t>(j) * target.samples, from,
                      sizeof(float) * target.samples);
        }
        m_done[k] = 1;
      }
    }
  }
  return 1;
}

// Montage m at record r: in full over its window when it evaluated no record before, or not the one before
// r, or when the file has grown since and its window then reached beyond the file; else continued with the
// one record its window gains.
bool CSigFileManager::EvaluateAt(Evaluator& evaluator, long long record, long long records) {
  const bool follows = evaluator.lastRecord >= 0 && record == evaluator.lastRecord + 1 &&
                       (records == evaluator.recordsThen || evaluator.lastRecord + evaluator.lastOffset < evaluator.recordsThen);
  const size_t window = evaluator.window.size();
  int full = 1;
  if (window > 0 && follows) {
    CFmtSigRec* newest = RecordAt(record + evaluator.lastOffset, records);
    if (!newest) return false;
    evaluator.window[0] = newest;
    full = 0;
  } else {
    for (size_t k = 0; k < window; ++k) {
      CFmtSigRec* input = RecordAt(record + evaluator.firstOffset + static_cast<long long>(k), records);
      if (!input) return false;
      evaluator.window[k] = input;
    }
  }
  evaluator.reformater->Eval(window > 0 ? evaluator.window.data() : nullptr, evaluator.record.get(), full);
  evaluator.lastRecord = record;
  evaluator.recordsThen = records;
  ++evaluator.evaluations;
  return true;
}

// The ring of file records read ahead holds `slots` records, record k in slot k mod slots: the records one
// step uses lie within that many records of each other, so none of them takes another's slot, and a record
// read ahead for a montage's window is still there when the block reaches it.
void CSigFileManager::PrepareRing(size_t slots) {
  if (m_ring.size() == slots) return;
  m_ring.clear();
  for (size_t s = 0; s < slots; ++s) m_ring.emplace_back(m_pFile->CreateCompatibleFmtCapturon());
  m_ringRecords.assign(slots, -1);
}

// The file's record k (the record of zeros beyond the file), read once into the ring; null when it could
// not be read, after kReadAttempts attempts, each after the file's latched failure was cleared.
CFmtSigRec* CSigFileManager::RecordAt(long long record, long long records) {
  if (record < 0 || record >= records) return m_pZeroRecord.get();
  const size_t slot = static_cast<size_t>(record % static_cast<long long>(m_ring.size()));
  CFmtSigRec* into = m_ring[slot].get();
  if (m_ringRecords[slot] == record) return into;
  m_ringRecords[slot] = -1;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    m_pFile->MoveTo(static_cast<LONG>(record));
    if (m_pFile->Read(into)) {
      m_ringRecords[slot] = record;
      return into;
    }
    m_pFile->ClearIOError();
  }
  return nullptr;
}

// After a block that stopped, every montage starts its next record in full.
void CSigFileManager::ForgetEvaluations() {
  for (Evaluator& evaluator : m_evaluators) evaluator.lastRecord = -1;
}

// ---- The caches -------------------------------------------------------------------------------------------------

tagDATA_MEM* CSigFileManager::FindFlat(int montage, int channel) { return FindCache(m_flatCache, montage, channel); }

tagCHANREC_MEM* CSigFileManager::FindPerRecord(int montage, int channel) {
  return FindCache(m_perRecordCache, montage, channel);
}

// Room for `records` records of the channel's samples; a new or larger cache is zero-filled, one large
// enough is kept as it is.
tagDATA_MEM* CSigFileManager::PrepareFlat(int montage, int channel, UINT records, UINT samples) {
  tagDATA_MEM* element = CacheOf(m_flatCache, montage, channel);
  if (const UINT capacity = GrownCapacity(*element, records, samples)) {
    element->samples.assign(static_cast<size_t>(capacity) * samples, 0.0f);
    element->nCapacity = static_cast<int>(capacity);
    element->nSamplesRecord = samples;
  }
  return element;
}

// Room for `records` entries, each with the channel's samples of a record; as above.
tagCHANREC_MEM* CSigFileManager::PreparePerRecord(int montage, int channel, UINT records, UINT samples) {
  tagCHANREC_MEM* element = CacheOf(m_perRecordCache, montage, channel);
  if (const UINT capacity = GrownCapacity(*element, records, samples)) {
    element->samples.assign(static_cast<size_t>(capacity) * samples, 0.0f);
    element->entries.assign(capacity, tagCHANREC{CSDateTime(), nullptr});
    for (UINT e = 0; e < capacity; ++e)
      element->entries[e].pSamples = element->samples.data() + static_cast<size_t>(e) * samples;
    element->nCapacity = static_cast<int>(capacity);
    element->nSamplesRecord = samples;
  }
  return element;
}

// A block reaching past the file's records is reported; the caches hold the block that was read last,
// whose first record is the caller's to pass.
void CSigFileManager::GetChannelSamples(int montage, int channel, UINT firstRecord, UINT records, float** samples,
                                        UINT* count) {
  *samples = nullptr;
  *count = 0;
  const long long fileRecords = m_pFile ? std::max<LONG>(m_pFile->GetNumRecords(), 0) : 0;
  if (static_cast<long long>(firstRecord) + records > fileRecords) Report(__LINE__);
  if (fileRecords == 0 || records == 0) return;
  tagDATA_MEM* element = FindFlat(montage, channel);
  if (!element || element->nCapacity < static_cast<int>(records)) {
    Report(__LINE__);
    if (!element) return;
  }
  const UINT held = std::min(records, static_cast<UINT>(element->nCapacity));
  *samples = held > 0 && element->nSamplesRecord > 0 ? element->samples.data() : nullptr;
  *count = *samples ? held * element->nSamplesRecord : 0;
}

void CSigFileManager::GetChannelRecords(int montage, int channel, UINT firstRecord, UINT records,
                                        tagCHANREC** entries, UINT* count) {
  *entries = nullptr;
  *count = 0;
  const long long fileRecords = m_pFile ? std::max<LONG>(m_pFile->GetNumRecords(), 0) : 0;
  if (static_cast<long long>(firstRecord) + records > fileRecords) Report(__LINE__);
  if (fileRecords == 0 || records == 0) return;
  tagCHANREC_MEM* element = FindPerRecord(montage, channel);
  if (!element || element->nCapacity < static_cast<int>(records)) {
    Report(__LINE__);
    if (!element) return;
  }
  const UINT held = std::min(records, static_cast<UINT>(element->nCapacity));
  *entries = held > 0 ? element->entries.data() : nullptr;
  *count = *entries ? held : 0;
}
