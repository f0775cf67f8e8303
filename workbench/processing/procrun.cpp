// The processor manager's second half: preparing the active processors, feeding them the records of a
// recording and turning what they report into status groups and events.
//
// Feeding through a reformatted montage: the reformatter's formulas read a window of W records around the
// output record. Each stretch (PStart) fills the window anew from its own first record, so no evaluation
// joins records from two sides of a gap. Until the window is full only that reformatter's processors wait;
// the record still reaches the later reformatters and every processor whose source has a record, and it
// counts in the stretch. A processor on a reformatted montage then gets, from the record that completes
// the window on, the reformatter's output with the output record's own time.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bedrock/assertion.h"
#include "platform/base/com.h"
#include "platform/ui/app.h"
#include "platform/ui/window.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/rfmt.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/prcconvert.h"
#include "workbench/processing/procmgr.h"
#include "workbench/processing/procmgrstate.h"

namespace {

constexpr char kProcRunSource[] = "ProcMgr";
constexpr UINT kProcRunNotReady = 24310;
constexpr UINT kRefusedBy = 24311;
// The end sample of a section handed out at its begin, until its end arrives.
constexpr LONG kOpenEnd = 2147483647;
// Group type of sections.
constexpr UINT kSectionType = 1;

CSDateTime AtSeconds(double seconds) {
  CSDateTime time;
  time.SetValue(seconds);
  return time;
}

// Rounds up, so a partly used record counts whole: 300 samples at 256 per record give (300 + 255)
// / 256 = 2. The sum is taken in 64 bits so that a large delay cannot wrap, and a zero record
// length gives 0 instead of a division by zero.
ULONG RecordsFor(DWORD samples, UINT spr) {
  return spr ? static_cast<ULONG>((static_cast<ULONGLONG>(samples) + spr - 1) / spr) : 0;
}

}  // namespace

// Only the index decides the result; the processing flag is asserted but does not make the call
// fail.
bool CProcessorManager::CheckActive(UINT k) const {
  KVT_ASSERT(m_bProcessing, kProcRunSource);
  KVT_ASSERT(k < m_run.size(), kProcRunSource);
  return k < m_run.size();
}

// Ownership follows the handed-out flag: an event still held here is deleted, one the caller
// already has is merely forgotten. The slot is empty afterwards in both cases.
void CProcessorManager::DropPending(RunProcessor& run, size_t slot) {
  if (run.pending[slot] && !run.handedOut[slot]) delete run.pending[slot];
  run.pending[slot] = nullptr;
  run.handedOut[slot] = 0;
}

// Pending events are raw pointers, so they must be dropped before the run table goes. The groups
// are not deleted here, and m_contexts is left as it is.
void CProcessorManager::FreeRun() {
  for (auto& run : m_run)
    for (size_t slot = 0; slot < run->pending.size(); ++slot) DropPending(*run, slot);
  m_run.clear();
  m_reformatters.clear();
  m_stretches.clear();
  m_bProcessing = 0;
  m_bStarted = 0;
}

// Counts the settings list, not the run table, so the result does not depend on a prepared run.
UINT CProcessorManager::PGetNumActiveProcessors() const {
  UINT count = 0;
  for (INT_PTR i = 0; i < m_active.GetSize(); ++i)
    if (m_active.GetAt(i)) ++count;
  return count;
}

// Returns 1 with the run prepared, or 0. The error text is set only for an active processor that
// is not ready or that refuses. The steps build on each other: processors first, then their
// montages and groups, then reformatters, buffers and delays.
int CProcessorManager::InitProcessing(CSigFile*& file, CString& error) {
  KVT_ASSERT(!m_bProcessing, kProcRunSource);
  KVT_ASSERT(file, kProcRunSource);
  KVT_ASSERT(static_cast<size_t>(m_active.GetSize()) == m_processors.size(), kProcRunSource);
  if (m_bProcessing || !file || static_cast<size_t>(m_active.GetSize()) != m_processors.size()) return 0;
  // This check comes before FreeRun, so a processor that is not ready leaves the tables of the
  // previous run untouched.
  for (size_t i = 0; i < m_processors.size(); ++i) {
    if (m_active.GetAt(static_cast<INT_PTR>(i)) && !m_ready.GetAt(static_cast<INT_PTR>(i))) {
      error = KvtLoadString(kProcRunNotReady);
      return 0;
    }
  }
  FreeRun();
  m_pFile = file;
  for (size_t i = 0; i < m_processors.size(); ++i) {
    const auto index = static_cast<INT_PTR>(i);
    if (!m_active.GetAt(index)) continue;
    IKvtProcessor* processor = m_processors[i];
    tagKVTPROCSTATICSPECS specs;
    std::memset(&specs, 0, sizeof specs);
    processor->GetStaticSpecs(&specs);
    auto run = std::make_unique<RunProcessor>();
    run->processor = processor;
    run->usesMontage = specs.GetUsesMontage();
    run->wantsRecord = specs.GetWantsRecordSamples();
    // A processor that uses no montage gets index 0, which also keeps it away from the
    // reformatters below.
    run->montageIndex = run->usesMontage ? static_cast<int>(m_montageIndex.GetAt(index)) : 0;
    run->generalPath = m_generalPath.GetAt(index);
    run->additionalPath = m_additionalPath.GetAt(index);
    run->additionalText = m_additionalText.GetAt(index);
    run->keptMontageName = m_keptMontageName.GetAt(index);
    run->videoFlag = m_videoFlag.GetAt(index);
    // The reference is taken before the move because `run` is empty afterwards; the object itself
    // stays at its heap address when m_run grows.
    RunProcessor& added = *run;
    m_run.push_back(std::move(run));
    char* text = nullptr;
    // Any result other than 0 is a refusal. The message text and the name come back as COM task
    // memory that this method must free, the text on the success path too.
    if (processor->InitProcessing(added.montageIndex, added.generalPath, added.additionalPath, &text) != 0) {
      char* name = nullptr;
      processor->GetName(&name);
      error.Format(KvtLoadString(kRefusedBy), name ? name : "");
      error += text ? text : "";
      CoTaskMemFree(name);
      CoTaskMemFree(text);
      return 0;
    }
    CoTaskMemFree(text);
    m_contexts.push_back(std::make_unique<CProcessorContext>(processor));
  }
  CoFreeUnusedLibraries();

  // Groups, each turned into a status group over the processor's montage.
  for (auto& run : m_run) {
    // An index outside the montage list leaves both montage pointers null; the processor then has
    // an empty buffer, no reformatter and no channel labels.
    const bool known = run->montageIndex >= 0 && static_cast<size_t>(run->montageIndex) < m_montages.size();
    KVT_ASSERT(known, kProcRunSource);
    run->montage = known ? MontageAt(run->montageIndex) : nullptr;
    run->record = known ? &m_montages[static_cast<size_t>(run->montageIndex)] : nullptr;
    auto record = std::make_unique<tagKVTGROUP>();
    std::memset(record.get(), 0, sizeof *record);
    UINT count = 0;
    run->processor->GetNumGroups(&count);
    for (UINT j = 0; j < count; ++j) {
      run->processor->GetGroupAt(j, record.get());
      CStatusGroup* group = nullptr;
      PrcCreateStatusGroupFromKvt(m_nMode, record.get(), run->montage, &group);
      run->groups.push_back(group);
    }
    // Both lists run parallel to the groups, so the group index of an item record, once checked
    // against the groups, can index them as well.
    run->pending.assign(run->groups.size(), nullptr);
    run->handedOut.assign(run->groups.size(), 0);
  }

  // Reformatters: one per distinct reformatted montage, in order of first use.
  for (auto& run : m_run) {
    // Index 0 is the recording montage, whose records are fed directly without a reformatter.
    if (run->montageIndex <= 0 || !run->montage) continue;
    auto same = std::find_if(m_reformatters.begin(), m_reformatters.end(),
                             [&](const auto& r) { return r->montage == run->montage; });
    if (same == m_reformatters.end()) {
      auto reformatter = std::make_unique<Reformatter>();
      reformatter->montage = run->montage;
      reformatter->compiler = std::make_unique<CCReformater>();
      reformatter->compiled = reformatter->compiler->Compile(run->montage, nullptr, nullptr, nullptr) != 0;
      KVT_ASSERT(reformatter->compiled, kProcRunSource);
      if (reformatter->compiled) {
        // Offsets are relative to the output record: a first offset of -1 and a last of 1 give a
        // window of 3. The lower limit of 1 keeps at least one slot, which PAppend relies on when
        // it writes slot 0.
        const int first = reformatter->compiler->GetFirstRecOfs(), last = reformatter->compiler->GetLastRecOfs();
        reformatter->window = std::max(last - first + 1, 1);
        for (int w = 0; w < reformatter->window; ++w) {
          // The window records take the file's layout because PAppend copies recorded data into
          // them, while the output takes the layout of the compiled montage.
          reformatter->records.emplace_back(file->CreateCompatibleFmtCapturon());
          reformatter->slots.push_back(reformatter->records.back().get());
        }
        reformatter->output.reset(reformatter->compiler->CreateCompatibleFmtCapturon());
      }
      m_reformatters.push_back(std::move(reformatter));
      // The iterator is fetched again because push_back may have moved the vector's storage and
      // made the old one invalid.
      same = m_reformatters.end() - 1;
    }
    // Stored one higher than the position, since 0 stands for the recording montage: the first
    // reformatter is 1.
    run->reformatter = static_cast<size_t>(same - m_reformatters.begin()) + 1;
  }

  // Buffers: the montage record's samples per record over its channels.
  for (auto& run : m_run) {
    // The channels lie one after another without gaps, so 20 channels of 256 samples need 5120
    // floats. Negative sample counts add nothing.
    size_t size = 0;
    if (run->record)
      for (DWORD c = 0; c < std::min<DWORD>(run->record->GetNumChannels(), KVT_MAX_CHANNELS); ++c)
        size += static_cast<size_t>(std::max<LONG>(run->record->GetSamplesChannel(c), 0));
    run->buffer.assign(size, 0.0f);
  }

  // Delays in records.
  const UINT spr = m_pMontage ? m_pMontage->GetSamplesRecord() : 0;
  DWORD sections = 0, sectionsWithVideo = 0, items = 0;
  for (auto& run : m_run) {
    tagKVTDELAYS delays;
    std::memset(&delays, 0, sizeof delays);
    run->processor->GetCreationDelays(&delays);
    sections = std::max(sections, delays.GetSectionDelay());
    // Same maximum, but only over processors whose video flag is set; with none, the delay stays
    // 0.
    if (run->videoFlag) sectionsWithVideo = std::max(sectionsWithVideo, delays.GetSectionDelay());
  }
  for (auto& run : m_run) {
    tagKVTDELAYS delays;
    std::memset(&delays, 0, sizeof delays);
    run->processor->GetCreationDelays(&delays);
    items = std::max(items, delays.GetItemDelay());
  }
  m_nSectionDelayRec = RecordsFor(sections, spr);
  m_nSectionWithDVDelayRec = RecordsFor(sectionsWithVideo, spr);
  // Items get one record more than the rounded delay: 300 samples at 256 per record give 2 + 1 =
  // 3, and no delay gives 1.
  m_nItemDelayRec = RecordsFor(items, spr) + 1;

  m_nFedSamples = 0;
  // Set only once the tables are complete; a return before this point leaves the manager not
  // processing, so PAppend ignores records.
  m_bProcessing = 1;
  m_bStarted = 0;
  return 1;
}

void CProcessorManager::PGetIDAt(UINT k, CString* first, CString* guid, CString* second, CString* third) {
  if (!CheckActive(k)) return;
  // `k` counts active processors only, while GetIDAt wants the position in the full list. With
  // three processors and the second inactive, k = 1 maps to position 2.
  const auto at = std::find(m_processors.begin(), m_processors.end(), m_run[k]->processor);
  GetIDAt(static_cast<UINT>(at - m_processors.begin()), first, guid, second, third);
}

CString CProcessorManager::PGetDescriptionAt(UINT k) {
  if (!CheckActive(k)) return CString();
  const RunProcessor& run = *m_run[k];
  tagKVTPROCSTATICSPECS specs;
  std::memset(&specs, 0, sizeof specs);
  run.processor->GetStaticSpecs(&specs);
  // Uses the settings copied when the run was prepared, so later changes to them do not alter the
  // description of this run.
  return Describe(specs, MontageNameOf(run.usesMontage ? run.montageIndex : -1, run.keptMontageName),
                  run.generalPath, run.additionalPath, run.additionalText);
}

UINT CProcessorManager::PGetNumGroupsAt(UINT k) const {
  KVT_ASSERT(k < m_run.size(), kProcRunSource);
  return k < m_run.size() ? static_cast<UINT>(m_run[k]->groups.size()) : 0;
}

CStatusGroup* CProcessorManager::PGetGroupAt(UINT k, UINT j) const {
  const bool inRange = k < m_run.size() && j < m_run[k]->groups.size();
  KVT_ASSERT(inRange, kProcRunSource);
  return inRange ? m_run[k]->groups[j] : nullptr;
}

// Takes over the new group and deletes the one it replaces, unless both are the same object. Null
// is accepted; TakeItem then turns away item records for that slot.
int CProcessorManager::PSetGroupAt(UINT k, UINT j, CStatusGroup* group) {
  const bool inRange = k < m_run.size() && j < m_run[k]->groups.size();
  KVT_ASSERT(inRange, kProcRunSource);
  if (!inRange) return 0;
  if (m_run[k]->groups[j] != group) delete m_run[k]->groups[j];
  m_run[k]->groups[j] = group;
  return 1;
}

ULONG CProcessorManager::PGetMaxSectionCreationDelayRec() const {
  KVT_ASSERT(m_bProcessing, kProcRunSource);
  return m_nSectionDelayRec;
}

ULONG CProcessorManager::PGetMaxSectionWithDVDelayRec() const {
  KVT_ASSERT(m_bProcessing, kProcRunSource);
  return m_nSectionWithDVDelayRec;
}

// Begins a stretch and must precede PAppend. The list of earlier stretches is kept, because
// processors may still report events whose samples lie in them.
void CProcessorManager::PStart(LONG firstSample) {
  KVT_ASSERT(m_bProcessing, kProcRunSource);
  m_nFirstSample = firstSample;
  m_nFedSamples = 0;
  m_bFirstRecord = true;
  for (auto& reformatter : m_reformatters) {
    reformatter->fed = 0;
    reformatter->ready = false;
  }
  for (auto& run : m_run) run->processor->Start(firstSample);
  m_bStarted = 1;
}

int CProcessorManager::PHasStarted() const {
  KVT_ASSERT(m_bProcessing, kProcRunSource);
  return m_bStarted;
}

void CProcessorManager::PAppend(CFmtSigRec* record, UINT recordState, int patientConnected) {
  KVT_ASSERT(m_bProcessing && m_bStarted, kProcRunSource);
  KVT_ASSERT(record, kProcRunSource);
  if (!m_bProcessing || !m_bStarted || !record) return;
  const CSDateTime time = record->GetTime();

  // Each reformatter takes the record into its window and evaluates once the window is full.
  for (auto& reformatter : m_reformatters) {
    // Cleared for each record, so a processor never gets the output of an earlier record a second
    // time. A reformatter that did not compile stays not ready, and its processors receive
    // nothing.
    reformatter->ready = false;
    if (!reformatter->compiled) continue;
    const int window = reformatter->window;
    // With a window of 3, the first two records only fill slots 0 and 1. The third goes to slot 2
    // and brings the first evaluation; with a window of 1 the first record already does.
    if (reformatter->fed < window - 1) {
      *reformatter->slots[static_cast<size_t>(reformatter->fed)] = *record;
      ++reformatter->fed;
      continue;
    }
    // The first evaluation of a stretch passes 1 as last argument, later ones pass 0. From then on
    // `fed` stays at the window size and each new record is written to slot 0.
    if (reformatter->fed == window - 1) {
      *reformatter->slots[static_cast<size_t>(window - 1)] = *record;
      reformatter->compiler->Eval(reformatter->slots.data(), reformatter->output.get(), 1);
      reformatter->fed = window;
    } else {
      *reformatter->slots[0] = *record;
      reformatter->compiler->Eval(reformatter->slots.data(), reformatter->output.get(), 0);
    }
    reformatter->ready = true;
  }

  SYSTEMTIME recordTime;
  PrcCSDateTimeToSystemTime(&time, &recordTime);
  for (auto& run : m_run) {
    const CFmtSigRec* source = record;
    if (run->reformatter > 0) {
      const Reformatter& reformatter = *m_reformatters[run->reformatter - 1];
      if (!reformatter.ready) continue;
      source = reformatter.output.get();
    }
    SYSTEMTIME bufferTime = recordTime;
    float* buffer = nullptr;
    // A processor without a montage still gets its AppendBuffer call, with a null buffer and the
    // time of the record fed.
    if (run->usesMontage && run->record) {
      const CSDateTime sourceTime = source->GetTime();
      PrcCSDateTimeToSystemTime(&sourceTime, &bufferTime);
      const UINT channels = std::min<UINT>(run->record->GetNumChannels(), KVT_MAX_CHANNELS);
      KVT_ASSERT(source->GetNumChannels() >= channels, kProcRunSource);
      size_t at = 0;
      for (UINT c = 0; c < channels && c < source->GetNumChannels(); ++c) {
        const UINT count = source->GetNumSamples(c);
        KVT_ASSERT(static_cast<LONG>(count) == run->record->GetSamplesChannel(c), kProcRunSource);
        // Limited to the room left, so a channel with more samples than its montage record states
        // cannot write past the buffer.
        const size_t copied = std::min<size_t>(count, run->buffer.size() - at);
        std::copy_n(source->GetAt(c), copied, run->buffer.begin() + static_cast<std::ptrdiff_t>(at));
        at += copied;
      }
      KVT_ASSERT(at == run->buffer.size(), kProcRunSource);
      buffer = run->buffer.data();
    }
    // This call passes the record as fed and its own time, even when the buffer below comes from a
    // reformatter and carries the output's time.
    if (run->wantsRecord)
      run->processor->AppendRecord(&recordTime, record->GetNumSamples() ? record->GetAt(0) : nullptr, recordState,
                                   patientConnected);
    run->processor->AppendBuffer(&bufferTime, buffer, recordState, patientConnected);
  }

  // During a recording the events begun grow with every record (sections wait for their end).
  if (m_nMode == 0) {
    for (auto& run : m_run) {
      for (size_t slot = 0; slot < run->pending.size(); ++slot) {
        CStatusItem* pending = run->pending[slot];
        if (!pending || !run->groups[slot] || run->groups[slot]->GetGroupType() == kSectionType) continue;
        pending->SetTimeRange(pending->GetBeginTime(), time);
        pending->SetSampleRange(pending->GetBeginSample(), m_nFirstSample + m_nFedSamples);
      }
    }
  }

  // The channel with the most samples sets the length, so slower channels do not shorten the
  // count.
  UINT samples = 0;
  for (UINT c = 0; c < record->GetNumChannels(); ++c) samples = std::max(samples, record->GetNumSamples(c));
  m_nFedSamples += static_cast<LONG>(samples);
  m_lastRecordTime = time.GetValue();
  // The stretch is opened by its first record, not by PStart, because its start time is known only
  // now.
  if (m_bFirstRecord) {
    m_bFirstRecord = false;
    m_stretches.push_back(Stretch{time.GetValue(), m_nFirstSample, m_nFirstSample});
  }
  m_stretches.back().endSample += static_cast<LONG>(samples);
}

// Relies on stretches in ascending sample order: a stretch starting beyond the sample ends the
// search. With stretches 0 to 767 and from 1024 on, sample 900 lies in the gap and fails. At 256
// Hz, sample 1280 is one second after the start of the second.
bool CProcessorManager::TimeOfSample(LONG sample, double frequency, double* time) const {
  for (const Stretch& stretch : m_stretches) {
    if (stretch.firstSample > sample) return false;
    if (stretch.endSample >= sample) {
      *time = stretch.time + (frequency > 0 ? (sample - stretch.firstSample) / frequency : 0.0);
      return true;
    }
  }
  return false;
}

// Turns one item record into an event. Returns 1 when `item` has been set for the caller, and 0
// when the record was used up without one: refused, kept as pending, or applied to an event the
// caller already has.
int CProcessorManager::TakeItem(RunProcessor& run, const tagKVTITEM& record, CStatusItem** item) {
  const double f = m_pFile->GetTrueFrequency();
  const LONG spr = static_cast<LONG>(m_pFile->GetSamplesRecord());
  const auto s = static_cast<LONG>(record.GetSample());
  double ts = 0, tr0 = 0;
  LONG r0 = 0;
  CSDateTime sampleTime, recordTime;  // the empty time unless the sample lies in a stretch
  if (TimeOfSample(s, f, &ts)) {
    // First sample of the record holding `s`, counted from sample 0 and not from the stretch: s =
    // 700 at 256 per record gives 700 - 188 = 512. Sections use it to cover whole records.
    r0 = spr > 0 ? s - s % spr : s;
    sampleTime = AtSeconds(ts);
    if (TimeOfSample(r0, f, &tr0)) recordTime = AtSeconds(tr0);
  }
  const UINT groupIndex = record.GetGroupIndex();
  // A group the caller replaced by none takes no events either.
  const bool known = groupIndex < run.groups.size() && run.groups[groupIndex];
  KVT_ASSERT(known, kProcRunSource);
  if (!known) return 0;
  CStatusGroup* group = run.groups[groupIndex];
  const LONG channel = record.GetChannel();
  CString channelText;
  if (channel >= 0 && run.montage && static_cast<UINT>(channel) < run.montage->GetNumChannels())
    channelText = run.montage->GetLabel(static_cast<UINT>(channel));
  const CString name(record.szName, static_cast<int>(kvtrecord::TextLength(record.szName)));
  const CString comments(record.szComments, static_cast<int>(kvtrecord::TextLength(record.szComments)));
  auto setValues = [&](CStatusItem* event) {
    const int wanted = event->GetNumProperties();
    // The count comes from the processor, so it is capped before it indexes the value array; the
    // loop also stops at the number of properties the event has.
    const int given = static_cast<int>(std::min<DWORD>(record.GetNumValues(), KVT_MAX_GROUP_ENTRIES));
    KVT_ASSERT(static_cast<DWORD>(wanted) == record.GetNumValues(), kProcRunSource);
    for (int i = 0; i < std::min(wanted, given); ++i)
      event->SetPropertyValueAt(i, CString(record.szValue[i], static_cast<int>(kvtrecord::TextLength(record.szValue[i]))));
  };
  const bool section = group->GetGroupType() == kSectionType;
  switch (record.GetKind()) {
    case 0: {
      auto* event = new CStatusItem(group, s, sampleTime, s, sampleTime, channelText, name, comments,
                                    record.GetColor(), record.GetVisibility());
      setValues(event);
      if (m_nMode == 0 && m_pExportEvent) m_pExportEvent(event);
      *item = event;
      return 1;
    }
    case 1: {
      KVT_ASSERT(group->GetGroupExtent() == 1, kProcRunSource);
      if (group->GetGroupExtent() != 1) return 0;
      const LONG begin = section ? r0 : s;
      const CSDateTime beginTime = section ? recordTime : sampleTime;
      const CSDateTime endTime = AtSeconds(beginTime.GetValue() + (f > 0 ? 1.0 / f : 0.0));
      auto* event = new CStatusItem(group, begin, beginTime, kOpenEnd, endTime, channelText, name, comments,
                                    record.GetColor(), record.GetVisibility());
      // A second begin without an end replaces the first: the old event is deleted unless the
      // caller has it.
      DropPending(run, groupIndex);
      run.pending[groupIndex] = event;
      // In this mode a section is handed out while still open, so the caller has it before its end
      // is known. Other events wait in the slot for their end record.
      if (m_nMode == 0 && section) {
        run.handedOut[groupIndex] = 1;
        *item = event;
        return 1;
      }
      return 0;
    }
    case 2: {
      KVT_ASSERT(group->GetGroupExtent() == 1, kProcRunSource);
      CStatusItem* event = run.pending[groupIndex];
      if (group->GetGroupExtent() != 1 || !event) return 0;
      // A section ends on the last sample of its record: with r0 = 512 and 256 per record, on 767.
      // Its time lies 255 sample steps after the record's start.
      const LONG end = section ? r0 + spr - 1 : s;
      const CSDateTime endTime =
          section ? AtSeconds(recordTime.GetValue() + (f > 0 ? (spr - 1) / f : 0.0)) : sampleTime;
      // Read before the range changes, since the main window is told the former end below.
      const LONG previousEnd = event->GetEndSample();
      const bool wasHandedOut = run.handedOut[groupIndex] != 0;
      event->SetTimeRange(event->GetBeginTime(), endTime);
      event->SetSampleRange(event->GetBeginSample(), end);
      setValues(event);
      event->SetName(name);
      event->SetChannel(channelText);
      event->SetColor(record.GetColor());
      event->SetVisibility(record.GetVisibility());
      // The slot is emptied before the messages go out. SendMessage returns only after the window
      // has handled them, and a handler asking IsPendingItem must find the event closed.
      run.pending[groupIndex] = nullptr;
      run.handedOut[groupIndex] = 0;
      if (!wasHandedOut) {
        *item = event;
        return 1;
      }
      if (CWnd* main = AfxGetMainWnd()) {
        main->SendMessage(kProcSectionEndChanged, 0, static_cast<LPARAM>(previousEnd));
        main->SendMessage(kProcSectionClosed, 0, reinterpret_cast<LPARAM>(event));
      }
      // The caller already has this event, so it is not returned again and PRetrieve goes on to
      // the next record.
      return 0;
    }
    default:
      KVT_ASSERT(record.GetKind() <= 2, kProcRunSource);
      return 0;
  }
}

// Gives one event per call, so the caller repeats it until it returns 0. Processors are emptied in
// list order, and records that yield no event are passed over within the call. m_bProcessing is
// not tested.
int CProcessorManager::PRetrieve(CStatusItem** item) {
  *item = nullptr;
  if (!m_pFile) return 0;
  // One record serves every call; it is cleared after each item taken, so a processor that fills only a
  // part of it leaves zeros, not the last item's fields.
  if (!m_pItemRecord) {
    m_pItemRecord = std::make_unique<tagKVTITEM>();
    std::memset(m_pItemRecord.get(), 0, sizeof(tagKVTITEM));
  }
  tagKVTITEM& record = *m_pItemRecord;
  for (auto& run : m_run) {
    while (run->processor->RetrieveItem(&record) == 0) {
      const int taken = TakeItem(*run, record, item);
      std::memset(&record, 0, sizeof record);
      if (taken) return 1;
    }
  }
  return 0;
}

// Forgets the event without deleting it. Needed before the caller destroys a section it received
// while open; otherwise the end record would still write to it.
void CProcessorManager::PDiscardStatusItem(CStatusItem* item) {
  for (auto& run : m_run)
    for (size_t slot = 0; slot < run->pending.size(); ++slot)
      if (run->pending[slot] == item) {
        run->pending[slot] = nullptr;
        run->handedOut[slot] = 0;
      }
}

int CProcessorManager::IsPendingItem(CStatusItem* item) const {
  for (const auto& run : m_run)
    if (std::find(run->pending.begin(), run->pending.end(), item) != run->pending.end()) return 1;
  return 0;
}

void CProcessorManager::PStop() {
  KVT_ASSERT(m_bProcessing, kProcRunSource);
  const double spr = m_pMontage ? m_pMontage->GetSamplesRecord() : 0;
  const double base = m_pMontage ? m_pMontage->GetBaseFrequency() : 0;
  // The last record's time marks its start, so one record length is added: 256 samples at 256 Hz
  // move the end by one second.
  const CSDateTime end = AtSeconds(m_lastRecordTime + (base > 0 ? spr / base : 0.0));
  SYSTEMTIME endTime;
  PrcCSDateTimeToSystemTime(&end, &endTime);
  for (auto& run : m_run) run->processor->Stop(&endTime);
  m_bStarted = 0;
  // While feeding, the end is one past the last sample; here it becomes the last one. After
  // samples 0 to 767 it goes from 768 to 767. TimeOfSample accepts the end itself, so a next
  // stretch starting at 768 would otherwise be timed from this one.
  if (!m_stretches.empty()) m_stretches.back().endSample -= 1;
}

void CProcessorManager::PEndProcessing(ISigFile* file) {
  KVT_ASSERT(m_bProcessing, kProcRunSource);
  for (auto& run : m_run) run->processor->EndProcessing(file);
  // Events begun and never ended are never handed out; those handed out at their begin are the caller's.
  for (auto& run : m_run)
    for (size_t slot = 0; slot < run->pending.size(); ++slot) DropPending(*run, slot);
  // The run table stays until FreeRun, so PRetrieve and PGetGroupAt still work after the end.
  m_bProcessing = 0;
}

// `count` is output only. The caller must provide room for one entry per active processor with an
// adjustable parameter, as nothing here limits the writes.
void CProcessorManager::PGetAdjParam(tagKVTPARAMSPEC* array, UINT& count) {
  count = 0;
  for (auto& run : m_run) {
    tagKVTPROCSTATICSPECS specs;
    std::memset(&specs, 0, sizeof specs);
    run->processor->GetStaticSpecs(&specs);
    if (!specs.GetHasAdjustableParameter()) continue;
    tagKVTPARAMSPEC& parameter = array[count];
    run->processor->GetAdjParams(&parameter);
    char* ids[3] = {};
    run->processor->GetID(&ids[0], &ids[1], &ids[2]);
    // Written after GetAdjParams, so the first identifier replaces whatever the processor put in
    // that field. PSetAdjParam finds the processor by the same identifier.
    kvtrecord::SetText(parameter.szProcessorId, ids[0]);
    for (char* id : ids) CoTaskMemFree(id);
    ++count;
  }
}

void CProcessorManager::PSetAdjParam(float value, int index, char* label) {
  for (auto& run : m_run) {
    char* ids[3] = {};
    run->processor->GetID(&ids[0], &ids[1], &ids[2]);
    const bool match = label && ids[0] && std::strcmp(ids[0], label) == 0;
    for (char* id : ids) CoTaskMemFree(id);
    if (match) {
      // Only the first match in list order gets the value; a null or unknown label changes
      // nothing.
      run->processor->SetAdjParam(value, index);
      return;
    }
  }
}

CProcessorContext* CProcessorManager::GetProcessorContext(IKvtProcessor* processor) const {
  // Searched from the newest back, because each prepared run appends a context and a processor can
  // have several from earlier runs.
  for (auto it = m_contexts.rbegin(); it != m_contexts.rend(); ++it)
    if ((*it)->GetProcessor() == processor) return it->get();
  return nullptr;
}
