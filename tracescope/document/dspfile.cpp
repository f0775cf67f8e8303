// The display file: creation, display points, the montage with its display filters and reformatter, record
// formatting, and the per-channel and per-type display state.
#include "tracescope/document/dspfile.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "mathkit/biquad.h"
#include "platform/base/chainrun.h"
#include "platform/base/workpool.h"
#include "tracescope/document/dspcache.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/rfmt.h"
#include "wavestore/model/sigrec.h"
#include "workbench/calibration/dsprec.h"
#include "workbench/display/sensitivitysettings.h"

// Turns the signal of a file set into display points, record by record, for the montage and
// filters in force. Setting a montage builds the display filters, compiles them into a reformatter
// and makes its input and output records. Painting then asks the page cache for a record, and a
// miss comes back here to read, evaluate and assign it. Cached records depend on the row map, the
// points per record and the reformatter, so a change of these empties the cache. Create allocates
// what the methods rely on, and Destroy is its counterpart.
IMPLEMENT_DYNAMIC(CDspFile, CObject)

namespace {

// Getters report under the lower-case name, everything else under the upper-case one.
constexpr char kGet[] = "dspfile";
constexpr char kSet[] = "DSPFILE";
constexpr char kNoFilter[] = "<NONE>";
constexpr char kNoFilterDash[] = "---";

void ReportDspLine(const char* unit, LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, unit, line);
}

CAppCfg& Config() { return GetRunningAppCfg(); }

bool IsReformatted(const CLogicalMontage* montage) {
  return montage != nullptr && montage->IsKindOf(RUNTIME_CLASS(CReformatedMontage));
}

bool HasItems(const CFilter* filter) { return filter != nullptr && filter->GetNumItems() > 0; }

// The fewest channels of a part of the montage: fewer would cost more in handing out than they save.
constexpr int kChannelsPerPart = 8;

// The records of a run whose parts' outputs are kept at once: a few turns of the parts' chains, so that the
// chains seldom wait for the display records to be filled.
constexpr int kRunSlots = 32;

bool IsFilterName(const CString& name) { return name != kNoFilter && name != kNoFilterDash; }

// The items of every filter of the set with the exact name and filter type whose first item for the trace
// frequency is taken into the display filter.
void AddSetItems(const CString& name, UINT filterType, UINT frequency, UINT traceType, LPCSTR label,
                 CFilter* display) {
  // The two placeholder names stand for no filter and add nothing; the same holds for a name that
  // the set does not contain.
  if (!IsFilterName(name)) return;
  const CFilterSet* set = CFilterSet::GetInstance();
  for (UINT f = 0; f < set->GetNumFilters(); ++f) {
    const CFilter& filter = (*set)[f];
    if (filter.GetName() != name || filter.GetFilterType() != filterType) continue;
    for (UINT i = 0; i < filter.GetNumItems(); ++i) {
      // The item is picked by trace frequency alone and stored under the channel's own type and
      // label, so that the display filter addresses this channel. A filter with no item for the
      // frequency adds nothing.
      if (filter.GetTraceFreq(i) != frequency) continue;
      display->Add(filter.GetTraceFreq(i), traceType, label, filter.GetFilterClass(i), filter.GetFilterOrder(i),
                   filter.GetFilterCut1(i), filter.GetFilterCut2(i));
      // One filter contributes one item at most, even when several of its items have the same
      // frequency.
      break;
    }
  }
}

CString FileInUserFolder(LPCSTR name) { return CString(KvtGetUserPath()) + name; }

}  // namespace

// ---- Creation and end -------------------------------------------------------------------------------------

CDspFile::CDspFile() {
  for (int c = 0; c < kMaxChannels; ++c) {
    m_strLowFilter[c] = kNoFilter;
    m_strHighFilter[c] = kNoFilter;
  }
  // Type 0 is initialised with the others, because the per-type arrays run from 0 to kNumTypes;
  // the filter resets from the settings start at type 1 and leave it alone.
  for (int t = 0; t <= kNumTypes; ++t) {
    m_strLowFilterOfType[t] = kNoFilter;
    m_strHighFilterOfType[t] = kNoFilter;
  }
  ReadGridLines();
  m_bRecordingMontage = 1;
}

// Frees the filters alone. The cache, the records and the sample table belong to Destroy, which
// deletes the object last.
CDspFile::~CDspFile() {
  delete m_pLowFilter;
  delete m_pHighFilter;
  delete m_pNotchFilter;
  m_arrFilterPerCh.RemoveAll();
}

// When the file cannot be opened the lists are emptied all the same, so each count stays equal to
// its list's size, here 0. The key carries the type number, for example TT_3 for type 3.
void CDspFile::ReadGridLines() {
  CFileProfile profile;
  const bool open = profile.Open(FileInUserFolder("Gridset.Ini"), 1) != 0;
  for (int t = 0; t <= kNumTypes; ++t) {
    m_arrGridLines[t].RemoveAll();
    if (open) {
      CString key;
      key.Format("TT_%d", t);
      profile.Read("Grid Settings", key, m_arrGridLines[t]);
    }
    m_nNumGridLines[t] = static_cast<int>(m_arrGridLines[t].GetSize());
  }
  if (open) profile.Close();
}

// Makes a display file that the caller ends with Destroy; fileSet must not be null, view may be.
CDspFile* CDspFile::Create(CVSigFile* fileSet, CTraceView* view, CLogicalMontage* montage, int pointsPerRecord,
                           int cachePage) {
  auto* file = new CDspFile;
  file->m_pVSigFile = fileSet;
  file->m_pView = view;
  file->m_bCachePage = cachePage;
  const CAppCfg& cfg = Config();
  file->m_bClipTraces = cfg.GetClipTraces();
  file->m_bTracesAsObserved = cfg.GetViewTracesAsObservedOn();
  file->m_dTimeLineInterval = cfg.GetTimeLineInterval();
  file->m_bTimelinesInSeconds = cfg.GetTimelinesInSeconds();
  file->m_nMaximumTimelines = static_cast<int>(cfg.GetMaximumTimelines());
  // At least 1, because the conversions between samples and points divide by it. The table below
  // has one entry per sample of a record and must exist before SetPointsPerRecord fills it.
  file->m_nSamplesRecord = std::max<LONG>(static_cast<LONG>(fileSet->GetSamplesRecord()), 1);
  file->m_pSampleToPoint = new LONG[static_cast<size_t>(file->m_nSamplesRecord)]();
  auto* physical = const_cast<CPhysicalMontage*>(fileSet->GetPhysicalMontage());
  CRecordingMontage* first =
      physical != nullptr && physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
  file->m_nBaseFrequency = first ? first->GetBaseFrequency() : 0;
  file->SetPointsPerRecord(pointsPerRecord);
  // Without a given montage the recording's own one is the default, or its first reformatted
  // montage when the configuration asks for that and there is one. A file set with no recording
  // montage leaves montage null.
  if (montage == nullptr && first != nullptr) {
    if (cfg.GetStartWithRefMtg() && first->GetNumReformatedMontages() > 0)
      montage = first->GetReformatedMontageAt(0);
    else
      montage = first;
  }
  file->SetMontageAndBuild(montage);
  return file;
}

// Create starts the copy from the settings of the channel types with the filters off; the loop
// then overwrites the per-channel values, and SetMontageWithFilters builds the reformatter anew
// from copies of the source's filters. Because Create has already set the montage, that last call
// does not reset what was just copied.
CDspFile* CDspFile::Clone(const CDspFile* source, CTraceView* view) {
  CDspFile* file =
      Create(source->m_pVSigFile, view, source->m_pMontage, source->m_nPointsPerRecord, source->m_bCachePage);
  const int channels = std::min(file->NumChannels(), source->NumChannels());
  for (int c = 0; c < channels; ++c) {
    file->ShowChannel(c, source->m_bShown[c]);
    file->m_fSensitivity[c] = source->m_fSensitivity[c];
    file->m_fBaseLine[c] = source->m_fBaseLine[c];
    file->m_bDigitalRO[c] = source->m_bDigitalRO[c];
    file->m_bSelected[c] = source->m_bSelected[c];
    file->m_bGridOn[c] = source->m_bGridOn[c];
    file->m_bFiltersOn[c] = source->m_bFiltersOn[c];
    file->m_strLowFilter[c] = source->m_strLowFilter[c];
    file->m_strHighFilter[c] = source->m_strHighFilter[c];
    file->m_bNotchOn[c] = source->m_bNotchOn[c];
  }
  file->m_bSleepFilterOn = source->m_bSleepFilterOn;
  for (int t = 1; t <= kNumTypes; ++t) {
    file->m_nNumGridLines[t] = source->m_nNumGridLines[t];
    file->m_arrGridLines[t].RemoveAll();
    for (int i = 0; i < source->m_arrGridLines[t].GetSize(); ++i) file->m_arrGridLines[t].Add(source->m_arrGridLines[t][i]);
  }
  file->m_bClipTraces = source->m_bClipTraces;
  file->SetMontageWithFilters(source->m_pMontage, source->m_pLowFilter, source->m_pHighFilter,
                              source->m_pNotchFilter);
  file->m_fTimeLineStep = source->m_fTimeLineStep;
  return file;
}

// Accepts null. The records go first, through the same routine that a change of montage uses, then
// the cache and the table, and the object itself last.
int CDspFile::Destroy(CDspFile* file) {
  if (file == nullptr) return 1;
  file->DeleteRecords();
  delete file->m_pPageCache;
  file->m_pPageCache = nullptr;
  delete[] file->m_pSampleToPoint;
  file->m_pSampleToPoint = nullptr;
  delete file;
  return 1;
}

// Leaves the file without a reformatter or records, so GetFmtRecord returns null until
// CompileAndMakeRecords has made new ones. The part lists and flags describe the old reformatter
// and are reset along with it.
void CDspFile::DeleteRecords() {
  delete m_pReformater;
  m_pReformater = nullptr;
  if (m_ppInputRecs != nullptr) {
    for (int i = 0; i < m_nInputRecs; ++i) delete m_ppInputRecs[i];
    delete[] m_ppInputRecs;
    m_ppInputRecs = nullptr;
  }
  m_nInputRecs = 0;
  delete m_pOutputRec;
  m_pOutputRec = nullptr;
  m_parts.clear();
  m_bReadsNewest = false;
  m_bPartsReadBytes = false;
  m_partChannels.clear();
  m_partCounts.clear();
  // The run's output records have the channels of the montage that goes.
  m_runOutputs.clear();
}

int CDspFile::NumRecords() const { return m_pVSigFile ? m_pVSigFile->GetNumRecords() : 0; }

// Capped at kMaxChannels, the range of the per-channel arrays, so an index checked against this
// count fits them; 0 without a montage.
int CDspFile::NumChannels() const {
  return m_pMontage ? static_cast<int>(std::min<UINT>(m_pMontage->GetNumChannels(), kMaxChannels)) : 0;
}

bool CDspFile::ChannelOk(int channel, const char* unit, LONG line) const {
  if (channel >= 0 && channel < NumChannels()) return true;
  ReportDspLine(unit, line);
  return false;
}

// Type 0 is refused here, although the filter settings per type accept it.
bool CDspFile::TypeOk(int type, const char* unit, LONG line) const {
  if (type >= 1 && type <= kNumTypes) return true;
  ReportDspLine(unit, line);
  return false;
}

// ---- Display points ---------------------------------------------------------------------------------------

void CDspFile::SetPointsPerRecord(int points) {
  if (points < 1) {
    ReportDspLine(kSet, 318);
    points = 1;
  }
  const int perPage = m_pView ? static_cast<int>(m_pView->GetRecordsPerPage()) : 0;
  // Nothing is redone when both figures are unchanged, so cached records survive a repeated call.
  if (points == m_nPointsPerRecord && perPage == m_nRecordsPerPage && m_pPageCache != nullptr) return;
  const int old = m_nPointsPerRecord;
  m_nPointsPerRecord = points;
  m_nRecordsPerPage = perPage;
  // The view's offset inside the first record goes over to the new points in whole records: a page whose
  // start lay inside its first record starts at that record's beginning.
  if (old != 0 && m_pView != nullptr) {
    const int offset = points * (std::max(m_pView->GetPointOffset(), 0) / old);
    m_pView->SetPointOffset(static_cast<UINT>(std::min(offset, old - 1)));
  }
  const UINT size = m_bCachePage ? static_cast<UINT>(perPage) + 1 : 1;
  if (m_pPageCache == nullptr || m_pPageCache->GetSize() != size) {
    delete m_pPageCache;
    m_pPageCache = new CDspCache(size, this);
  }
  // Cached records hold the old number of points, so they are dropped even when the cache keeps
  // its size.
  m_pPageCache->Empty();

  // The display point inside the record of every sample position. With no more points than samples each
  // point takes the samples up to the next point's first; with more points than samples (short records
  // shown as 64 points) a sample stands at the first point that repeats it, ceil(i * P / S), the inverse of
  // DisplayPointToSample, so that nothing is written beyond the S entries.
  const LONG samples = m_nSamplesRecord;
  // With 10 samples and 4 points the bounds c are 2, 5, 7 and 10, so samples 0 and 1 go to point
  // 0, samples 2 to 4 to point 1, samples 5 and 6 to point 2, and samples 7 to 9 to point 3.
  if (points <= samples) {
    LONG i = 0;
    for (LONG j = 1; j <= points; ++j) {
      const LONG c = static_cast<LONG>(static_cast<unsigned long long>(j) * static_cast<ULONG>(samples) /
                                       static_cast<ULONG>(points));
      do {
        if (i >= samples) {
          ReportDspLine(kSet, 318);
          break;
        }
        m_pSampleToPoint[i++] = j - 1;
      } while (i < c);
    }
  } else {
    // With 4 samples and 10 points the entries are 0, 3, 5 and 8; DisplayPointToSample leads each
    // of them back to its own sample, as 4 * 8 / 10 is 3.
    for (LONG i = 0; i < samples; ++i)
      m_pSampleToPoint[i] = static_cast<LONG>((static_cast<long long>(i) * points + samples - 1) / samples);
  }
}

// The whole records and the rest are scaled separately in 64 bits. With 200 samples and 100 points
// a record, point 250 is 2 records and 50 points, hence sample 400 + 100 = 500.
LONG CDspFile::DisplayPointToSample(LONG point) const {
  const long long s = m_nSamplesRecord, p = std::max(m_nPointsPerRecord, 1);
  return static_cast<LONG>(s * (point / p) + s * (point % p) / p);
}

LONG CDspFile::SampleToDisplayPoint(LONG sample) const {
  // Floor division: a sample before the sequence (-1 as "none") must not index before the table.
  const LONG s = m_nSamplesRecord;
  // With 200 samples and 100 points a record, sample -1 becomes record -1 and position 199, hence
  // point 99 - 100 = -1: a sample just before the start keeps a negative point.
  LONG record = sample / s;
  LONG position = sample % s;
  if (position < 0) {
    position += s;
    --record;
  }
  return m_pSampleToPoint[position] + m_nPointsPerRecord * record;
}

CSDateTime CDspFile::GetClockTimeAtPoint(LONG point) const {
  return m_pVSigFile->GetTimeAtSample(DisplayPointToSample(point));
}

CSDateTime CDspFile::GetTimeAtPoint(LONG point) const {
  if (Config().GetElapsedTime()) return m_pVSigFile->GetElapsedTimeAtSample(DisplayPointToSample(point));
  return GetClockTimeAtPoint(point);
}

// Gives -1 when the file set returns a negative sample for the time; the found flag is not used,
// the sign of the sample decides.
LONG CDspFile::GetDisplayPointAtTime(CSDateTime time) const {
  int found = 0;
  const LONG sample = m_pVSigFile->GetSampleAtTime(time, &found);
  return sample < 0 ? -1 : SampleToDisplayPoint(sample);
}

// ---- Records ------------------------------------------------------------------------------------------------

CFmtSigRec* CDspFile::GetFmtRecord(int record) {
  // Returns the shared output record, which the next call overwrites, or null on failure. The
  // reformatter keeps its window between records, so the cheap path applies only when the request
  // follows the record in m_nLastRecord.
  const int records = NumRecords();
  if (record < 0 || record >= records) {
    ReportDspLine(kSet, 901);
    return nullptr;
  }
  if (m_pOutputRec == nullptr) return nullptr;
  bool read = true;
  // Without a reformatter the file's record is the result as it stands.
  if (m_pReformater == nullptr) {
    m_pVSigFile->MoveTo(record);
    read = m_pVSigFile->ReadFmtRecord(m_pOutputRec) != 0;
  } else if (m_ppInputRecs == nullptr) {
    ReportDspLine(kSet, 906);
    return nullptr;
  } else {
    const int first = m_pReformater->GetFirstRecOfs();
    const int last = m_pReformater->GetLastRecOfs();
    // Record 0 is excluded because m_nLastRecord is -1 when no window is loaded, and 0 would then
    // look like its successor. With offsets -1 to 1, record 11 after record 10 needs just record
    // 12 read.
    if (record != 0 && record == m_nLastRecord + 1) {
      // The window moves by one record: only its newest input is read, where the file offers it straight
      // into the reformatter's inputs.
      bool evaluated = false;
      if (m_nInputRecs > 0) {
        if (record + last < records) {
          m_pVSigFile->MoveTo(record + last);
          if (m_bReadsNewest) {
            const auto fill = [&](float* const* to, CSDateTime& time) {
              return m_pVSigFile->ReadChannels(m_newestChannels.data(), m_newestCounts.data(), to,
                                               m_newestChannels.size(), time) != 0;
            };
            read = m_pReformater->EvalContinued(fill, m_pOutputRec);
            evaluated = true;
          } else {
            read = m_pVSigFile->ReadFmtRecord(m_ppInputRecs[0]) != 0;
          }
        } else {
          // Past the end of the recording the newest input is all zeros, as in the full path.
          m_ppInputRecs[0]->SetAll(0.0f);
        }
      }
      if (read && !evaluated) Evaluate(m_ppInputRecs, m_pOutputRec, 0);
    } else {
      // The full path zeroes the slots before record 0, reads those inside the recording in
      // sequence after a single MoveTo, and zeroes those behind the end. With offsets -1 to 1,
      // record 0 gets a zero slot followed by records 0 and 1.
      int k = 0;
      for (; k < m_nInputRecs && record + first + k < 0; ++k) m_ppInputRecs[k]->SetAll(0.0f);
      bool moved = false;
      for (; read && k < m_nInputRecs && record + first + k < records; ++k) {
        if (!moved) {
          m_pVSigFile->MoveTo(record + first + k);
          moved = true;
        }
        read = m_pVSigFile->ReadFmtRecord(m_ppInputRecs[k]) != 0;
        if (read) m_pVSigFile->MoveNext();
      }
      for (; read && k < m_nInputRecs; ++k) m_ppInputRecs[k]->SetAll(0.0f);
      if (read) Evaluate(m_ppInputRecs, m_pOutputRec, 1);
    }
  }
  if (!read) {
    // The reformatter's window no longer follows the records: the next record takes the full path.
    m_nLastRecord = -1;
    return nullptr;
  }
  m_nLastRecord = record;
  return m_pOutputRec;
}

// Returns the cut points of the parts, first 0 and last the channel count, or nothing when the
// work stays undivided. For lanes of 16, 128 channels and 4 threads give 8 groups and 8 parts, cut
// at 0, 16, 32 and so on to 128.
std::vector<int> CDspFile::PartBounds(int channels, int threads) {
  std::vector<int> bounds;
  if (threads < 2) return bounds;
  // Where there are two parts a thread of as many channels as the filters' widest lanes take together,
  // the parts are cut at multiples of them: a part's channels are then filtered in whole groups of the
  // widest lanes, which filter a channel in less time than the narrower ones (on AVX-512 sixteen lanes
  // take about three quarters of the time of eight a channel); the channels after the last whole group
  // make a group of their own, or join the last one when they are fewer than kChannelsPerPart.
  constexpr int kWide = CBiquad::kMostLanes;
  if (channels >= 2 * threads * kWide) {
    const int groups = channels / kWide + (channels % kWide >= kChannelsPerPart ? 1 : 0);
    const int parts = std::min(4 * threads, groups);
    for (int p = 0; p < parts; ++p) bounds.push_back(groups * p / parts * kWide);
    bounds.push_back(channels);
    return bounds;
  }
  // Else a few parts a thread, of at least kChannelsPerPart channels: a thread held up elsewhere leaves its
  // later parts to the others.
  const int parts = std::min(4 * threads, channels / kChannelsPerPart);
  // On this path 30 channels and 4 threads give min(16, 3) = 3 parts, cut at 0, 10, 20 and 30;
  // fewer than 16 channels make no parts.
  if (parts < 2) return bounds;
  for (int p = 0; p <= parts; ++p) bounds.push_back(channels * p / parts);
  return bounds;
}

// Needs m_pReformater compiled already. The parts are all or nothing: one that fails to compile or
// has a different window discards them, and Evaluate then uses the whole reformatter.
void CDspFile::MakeParts(const CLogicalMontage* montage) {
  m_parts.clear();
  const int channels = m_pReformater->GetNumChannels();
  const std::vector<int> bounds = PartBounds(channels, static_cast<int>(platform::WorkPool::Shared().GetThreads()));
  for (size_t p = 0; p + 1 < bounds.size(); ++p) {
    auto part = std::make_unique<CCReformater>();
    const UINT first = static_cast<UINT>(bounds[p]), end = static_cast<UINT>(bounds[p + 1]);
    // A part reads the same window as the whole, so that the window read for one serves all.
    if (!part->CompilePart(montage, m_pLowFilter, m_pHighFilter, m_pNotchFilter, first, end) ||
        part->GetFirstRecOfs() != m_pReformater->GetFirstRecOfs() ||
        part->GetLastRecOfs() != m_pReformater->GetLastRecOfs()) {
      m_parts.clear();
      return;
    }
    // A part already runs as one task of the pool, so it is kept from dividing its own work
    // further.
    part->SetThreads(1);
    m_parts.push_back(std::move(part));
  }
}

// The parts run side by side on the same input window and write to one output, each for its own
// range of channels.
void CDspFile::Evaluate(CFmtSigRec** records, CFmtSigRec* output, int full) {
  if (m_parts.empty()) {
    m_pReformater->Eval(records, output, full);
    return;
  }
  platform::WorkPool::Shared().For(m_parts.size(), [&](size_t p) { m_parts[p]->Eval(records, output, full); });
}

// A run reaches one record past the page, for the one the right edge cuts. From first record 100
// with 10 a page, record 103 gives 111 - 103 = 8. A record at or after the end, or a display file
// without parts, gets 1.
UINT CDspFile::GetRunLength(int record) const {
  if (m_parts.empty() || m_pView == nullptr) return 1;
  const int end = std::min(m_pView->GetFirstRecord() + m_nRecordsPerPage + 1, NumRecords());
  return end - record > 1 ? static_cast<UINT>(end - record) : 1;
}

// The range is inclusive, so records 100 to 110 are 11 records and fit a cache of 11 entries.
bool CDspFile::KeepsDisplayRecords(int first, int last) const {
  if (m_pPageCache == nullptr || last - first + 1 > static_cast<int>(m_pPageCache->GetSize())) return false;
  return m_pView == nullptr || first >= m_pView->GetFirstRecord();
}

UINT CDspFile::LoadDisplayRecords(int record, CDspRec* const* displays, UINT count) {
  const int records = NumRecords();
  // A case that a run cannot serve falls back to the single load, which makes its own range check.
  if (m_parts.empty() || count < 2 || record < 0 || record >= records || m_ppInputRecs == nullptr ||
      m_pOutputRec == nullptr)
    return LoadDisplayRecord(record, displays[0]) ? 1 : 0;
  const int n = static_cast<int>(std::min<UINT>(count, static_cast<UINT>(records - record)));
  // The inputs as GetFmtRecord reads them for the records one after the other: the window of the first
  // (only its newest record when it follows the record formatted last), then the newest of each next one.
  const int first = m_pReformater->GetFirstRecOfs();
  const int last = m_pReformater->GetLastRecOfs();
  // A run that continues the last formatted record reuses the window held by the parts. With
  // offsets -1 to 1, record 10 and 4 records, a fresh run reads records 9 to 14, six inputs, while
  // a following one reads 11 to 14, four inputs.
  const bool follows = record != 0 && record == m_nLastRecord + 1;
  const int from = follows ? record + last : record + first;
  const int inputs = record + n - 1 + last - from + 1;
  while (static_cast<int>(m_runInputs.size()) < inputs) m_runInputs.emplace_back(m_pVSigFile->CreateCompatibleFmtCapturon());
  // The parts' outputs go through a ring of a few records, which the display records are filled from soon
  // after: one output a record of the run was a page's worth of memory (10 MB at 128 channels of 2,048 Hz)
  // written and read back through the memory at every move.
  const int slots = std::min(n, kRunSlots);
  while (static_cast<int>(m_runOutputs.size()) < slots) m_runOutputs.emplace_back(m_pReformater->CreateCompatibleFmtSigRec());
  m_runInputPtrs.resize(static_cast<size_t>(inputs));
  for (int i = 0; i < inputs; ++i) m_runInputPtrs[static_cast<size_t>(i)] = m_runInputs[static_cast<size_t>(i)].get();
  // The inputs from firstBytes on serve as a continuation's newest record alone (those after the first
  // record's window, or all when the run follows the record formatted last): where the parts can, they
  // convert their channels of such a record from its stored bytes straight into their inputs, instead of
  // the whole record converted here and each part's channels copied from it.
  const int firstBytes = m_bPartsReadBytes ? (follows ? 0 : record + last - from + 1) : inputs;
  while (static_cast<int>(m_runBytes.size()) < inputs) m_runBytes.push_back(std::make_unique<CByteArray>());
  // Each flag tells evaluate in which form an input arrived; readInputs sets it before the record
  // is published, so that a part finds it settled.
  m_runByBytes.assign(static_cast<size_t>(inputs), 0);
  std::atomic<bool> unconverted{false};
  // The inputs are read while the parts evaluate: the run's producer reads them one after the other and
  // makes record k available once its newest input is there; each part is a chain that evaluates the
  // records in order, and the display record of record k is filled once every part has evaluated it (the
  // threads that run out of parts fill them while the others evaluate on).
  const int newest = record + last - from;  // the newest input of the run's first record
  const auto readInputs = [&] {
    for (int i = 0; i < inputs; ++i) {
      const int at = from + i;
      CFmtSigRec* input = m_runInputs[static_cast<size_t>(i)].get();
      if (at < 0 || at >= records) {
        input->SetAll(0.0f);
      } else {
        m_pVSigFile->MoveTo(at);
        CByteArray& bytes = *m_runBytes[static_cast<size_t>(i)];
        CSDateTime time;
        // Bytes that do not hold the samples as they lie (none of the channels converted) go the way of a
        // record.
        if (i >= firstBytes && m_pVSigFile->ReadRecordBytes(&bytes) &&
            m_pVSigFile->ReadChannelsOfBytes(bytes, nullptr, nullptr, nullptr, 0, time)) {
          m_runByBytes[static_cast<size_t>(i)] = 1;
        } else if (!m_pVSigFile->ReadFmtRecord(input)) {
          // Stops without publishing, so the run ends with the records made available before the
          // failed read.
          return;
        }
      }
      // In the fresh run of the example above the newest input of record 10 has index 2, so
      // reading it publishes 1 record, and index 5 publishes all 4.
      if (i + 1 > newest) m_chains.Publish(static_cast<size_t>(i + 1 - newest));
    }
  };
  const auto evaluate = [&](size_t p, size_t k) {
    // The first record of a fresh run gets the whole window from index 0; every later evaluation
    // is handed its newest input alone.
    const bool full = k == 0 && !follows;
    const int at = full ? 0 : newest + static_cast<int>(k);
    // With 32 slots, records 0 and 32 of a run share one output of the ring, which is why the slot
    // count also goes to Run.
    CFmtSigRec* output = m_runOutputs[k % static_cast<size_t>(slots)].get();
    if (!full && m_runByBytes[static_cast<size_t>(at)]) {
      const CByteArray& bytes = *m_runBytes[static_cast<size_t>(at)];
      const auto convert = [&](float* const* to, CSDateTime& time) {
        return m_pVSigFile->ReadChannelsOfBytes(bytes, m_partChannels[p].data(), m_partCounts[p].data(), to,
                                                m_partChannels[p].size(), time) != 0;
      };
      if (!m_parts[p]->EvalContinued(convert, output)) unconverted = true;
      return;
    }
    m_parts[p]->Eval(m_runInputPtrs.data() + at, output, full ? 1 : 0);
  };
  const auto fill = [&](size_t k) {
    displays[k]->Assign(m_runOutputs[k % static_cast<size_t>(slots)].get(), static_cast<UINT>(m_nPointsPerRecord), static_cast<UINT>(m_nShownRows),
                        reinterpret_cast<const UINT*>(m_nRowToChan), static_cast<float>(m_nBaseFrequency));
  };
  // A run that fails part way leaves the parts' windows behind the records: the next takes the full path.
  m_nLastRecord = -1;
  const int done = static_cast<int>(m_chains.Run(m_parts.size(), static_cast<size_t>(n), readInputs, evaluate, fill,
                                                   static_cast<size_t>(slots)));
  // Bytes that were offered but not converted leave a part's inputs unwritten: nothing of the run is
  // shown, and the next record takes the full path.
  if (unconverted) {
    ReportDspLine(kSet, 907);
    return 0;
  }
  if (done == 0) return 0;
  // Restored just for a complete run, since only then do all parts stand at the same record.
  if (done == n) m_nLastRecord = record + n - 1;
  return static_cast<UINT>(done);
}

int CDspFile::LoadDisplayRecord(int record, CDspRec* display) {
  const CFmtSigRec* formatted = GetFmtRecord(record);
  if (formatted == nullptr) return 0;
  display->Assign(formatted, static_cast<UINT>(m_nPointsPerRecord), static_cast<UINT>(m_nShownRows),
                  reinterpret_cast<const UINT*>(m_nRowToChan), static_cast<float>(m_nBaseFrequency));
  return 1;
}

// Bad numbers give null without a report. The record belongs to the cache and its slot may be
// reused by a later look-up, so the pointer is for immediate use unless KeepsDisplayRecords holds
// for the range.
CDspRec* CDspFile::LookUpDisplayRecord(int record) {
  if (record < 0 || record >= NumRecords() || m_pPageCache == nullptr) return nullptr;
  CObject* object = nullptr;
  if (!m_pPageCache->LookUp(static_cast<DWORD>(record), object, 0)) return nullptr;
  return static_cast<CDspRec*>(object);
}

float CDspFile::GetDisplayValue(int point, int row, int* found) {
  // Point 250 with 100 points a record is point 50 of record 2. A failure returns 0.0, which is
  // also a possible signal value, so a caller that must tell them apart passes found.
  const int points = std::max(m_nPointsPerRecord, 1);
  const CDspRec* display = point < 0 ? nullptr : LookUpDisplayRecord(point / points);
  if (display == nullptr) {
    if (found) *found = 0;
    return 0.0f;
  }
  if (found) *found = 1;
  return display->GetAt(static_cast<UINT>(row), static_cast<UINT>(point % points));
}

void CDspFile::EmptyPageCache() {
  if (m_pPageCache) m_pPageCache->Empty();
}

const CCalibration* CDspFile::GetCalibration() const { return m_pVSigFile->GetCalibration(); }
int CDspFile::IsIOError() const { return m_pVSigFile->IsIOError(); }
void CDspFile::ClearIOError() { m_pVSigFile->ClearIOError(); }

// ---- Montage, display filters and reformatter ------------------------------------------------------------

int CDspFile::SetMontage(CLogicalMontage* montage) {
  // Changes the montage and the display settings but not the reformatter; SetMontageAndBuild is
  // the call that does both.
  if (IsReformatted(montage)) m_bRecordingMontage = 0;
  if (montage == m_pMontage) return 1;
  const bool first = m_pMontage == nullptr;
  m_pMontage = montage;
  const CSigDoc* doc = m_pVSigFile ? m_pVSigFile->GetDocument() : nullptr;
  // A display file's first montage always starts from the settings of the channel types, whatever the
  // document asks for later montages.
  if (doc == nullptr || doc->GetResetDisplayOnMontage() || first)
    ResetForMontage();
  else if (doc->GetChannelBarSel() >= 0)
    ShowAllChannels();
  return 1;
}

// Needs m_pMontage set, because the per-channel values are looked up by the type of each channel.
// ShowAllChannels also empties the page cache.
void CDspFile::ResetForMontage() {
  ResetSensitivities();
  ResetBaseLines();
  ShowAllChannels();
  ResetDigitalRO();
  ClearChannelSelection();
  ResetGridOn();
  ResetWideChannels();
  ResetLowFiltersPerType();
  ResetHighFiltersPerType();
  ResetNotchPerType();
  ResetTypeForFilter();
}

// The 1 means filters off: the montage starts unfiltered until BuildReformater(0) is called.
int CDspFile::SetMontageAndBuild(CLogicalMontage* montage) {
  SetMontage(montage);
  return BuildReformater(1);
}

// A result of 0 selects the 50 Hz notch and another value the 60 Hz one; 1 is the result when
// hwsetup.ini cannot be opened.
UINT CDspFile::ReadNotchType() const {
  if (IsBrowseEditionRunning()) return Config().GetNotchType();
  CFileProfile profile;
  if (!profile.Open(FileInUserFolder("hwsetup.ini"), 1)) return 1;
  UINT type = 1;
  profile.Read("Device Information", "Notch Type", type, 1);
  profile.Close();
  return type;
}

// Deletes the old filters first and leaves all three pointers null when filters are off, which
// CompileAndMakeRecords treats like empty filters.
void CDspFile::BuildDisplayFilters(int filtersOff) {
  delete m_pLowFilter;
  delete m_pHighFilter;
  delete m_pNotchFilter;
  m_pLowFilter = m_pHighFilter = m_pNotchFilter = nullptr;
  if (filtersOff) return;
  m_pLowFilter = new CFilter;
  m_pHighFilter = new CFilter;
  m_pNotchFilter = new CFilter;
  const bool fifty = ReadNotchType() == 0;
  const float lower = fifty ? 48.0f : 58.0f;
  const float upper = fifty ? 52.0f : 62.0f;
  m_pNotchFilter->SetName(fifty ? "50Hz" : "60Hz");
  m_pNotchFilter->SetFilterType(4);
  m_pLowFilter->SetName("LowFilter");
  m_pLowFilter->SetFilterType(2);
  m_pHighFilter->SetName("HighFilter");
  m_pHighFilter->SetFilterType(1);
  const int channels = NumChannels();
  for (int c = 0; c < channels; ++c) {
    const UINT type = m_pMontage->GetType(static_cast<UINT>(c));
    const UINT frequency = m_pMontage->GetFrequency(static_cast<UINT>(c));
    // A recording montage formats its labels into a shared buffer: keep a copy.
    const CString label(m_pMontage->GetLabel(static_cast<UINT>(c)));
    CString low(kNoFilter), high(kNoFilter);
    int notch = 0;
    // A channel with its own filters switched on uses its own choice; the others use that of their
    // type. A type beyond kNumTypes is reported and the channel stays unfiltered.
    if (m_bFiltersOn[c]) {
      low = m_strLowFilter[c];
      high = m_strHighFilter[c];
      notch = m_bNotchOn[c];
    } else if (type > static_cast<UINT>(kNumTypes)) {
      ReportDspLine(kGet, 276);
    } else {
      low = m_strLowFilterOfType[type];
      high = m_strHighFilterOfType[type];
      notch = m_bNotchOfType[type];
    }
    AddSetItems(low, 2, frequency, type, label, m_pLowFilter);
    AddSetItems(high, 1, frequency, type, label, m_pHighFilter);
    // The band must not reach above half the sampling frequency: with the 60 Hz notch, a 100 Hz
    // channel gives 50 < 62 and gets none, while 200 Hz gives 100 and gets one.
    if (notch && frequency * 0.5 >= upper) m_pNotchFilter->Add(frequency, type, label, 1, 5, lower, upper);
  }
}

int CDspFile::BuildReformater(int filtersOff) {
  BuildDisplayFilters(filtersOff);
  return CompileAndMakeRecords(m_pMontage, true);
}

int CDspFile::CompileAndMakeRecords(const CLogicalMontage* montage, bool markReformatted) {
  // A plain recording montage without filter items needs no reformatter; its records then come
  // straight from the file set.
  const bool needed = montage != nullptr && (IsReformatted(montage) || HasItems(m_pLowFilter) ||
                                             HasItems(m_pHighFilter) || HasItems(m_pNotchFilter));
  CCReformater* made = nullptr;
  if (needed) {
    made = new CCReformater;
    // Compiled before DeleteRecords, so a failure leaves the working reformatter and its records
    // in place.
    if (!made->Compile(montage, m_pLowFilter, m_pHighFilter, m_pNotchFilter)) {
      delete made;
      return 0;
    }
    if (markReformatted) m_bRecordingMontage = 0;
  }
  DeleteRecords();
  m_pReformater = made;
  if (made != nullptr) {
    m_nInputRecs = std::max(made->GetLastRecOfs() - made->GetFirstRecOfs() + 1, 0);
    // At least one element, so that the array is not null while a reformatter exists; GetFmtRecord
    // takes null as an error.
    m_ppInputRecs = new CFmtSigRec*[static_cast<size_t>(std::max(m_nInputRecs, 1))]();
    for (int i = 0; i < m_nInputRecs; ++i) m_ppInputRecs[i] = m_pVSigFile->CreateCompatibleFmtCapturon();
    m_pOutputRec = made->CreateCompatibleFmtSigRec();
    MakeParts(montage);
    made->GetNewestInputs(m_newestChannels, m_newestCounts);
    // Reading the newest record straight into the reformatter is used only while it works
    // undivided. With parts, each must be able to convert its own channels; one that cannot turns
    // the shortcut off for all.
    m_bReadsNewest = m_parts.empty() && m_nInputRecs > 0 &&
                     m_pVSigFile->CanReadChannels(m_newestChannels.data(), m_newestCounts.data(), m_newestChannels.size());
    m_bPartsReadBytes = !m_parts.empty() && m_nInputRecs > 0;
    m_partChannels.resize(m_parts.size());
    m_partCounts.resize(m_parts.size());
    for (size_t p = 0; p < m_parts.size() && m_bPartsReadBytes; ++p) {
      m_parts[p]->GetNewestInputs(m_partChannels[p], m_partCounts[p]);
      m_bPartsReadBytes = m_pVSigFile->CanReadChannels(m_partChannels[p].data(), m_partCounts[p].data(),
                                                       m_partChannels[p].size()) != 0;
    }
  } else {
    m_pOutputRec = m_pVSigFile->CreateCompatibleFmtCapturon();
  }
  // No earlier record matches the new reformatter's window, so the next request takes the full
  // path.
  m_nLastRecord = -1;
  EmptyPageCache();
  return 1;
}

int CDspFile::SetMontageWithFilters(CLogicalMontage* montage, const CFilter* low, const CFilter* high,
                                    const CFilter* notch) {
  // The arguments are copied after the old filters are deleted, so they must not be this object's
  // own filters. Null means no filter of that kind.
  delete m_pLowFilter;
  delete m_pHighFilter;
  delete m_pNotchFilter;
  m_pLowFilter = low ? new CFilter(*low) : nullptr;
  m_pHighFilter = high ? new CFilter(*high) : nullptr;
  m_pNotchFilter = notch ? new CFilter(*notch) : nullptr;
  // m_pMontage changes only after the reformatter has compiled; on failure the old montage stays.
  if (!CompileAndMakeRecords(montage, false)) return 0;
  if (montage != m_pMontage) {
    m_pMontage = montage;
    const CSigDoc* doc = m_pVSigFile ? m_pVSigFile->GetDocument() : nullptr;
    if (doc == nullptr || doc->GetResetDisplayOnMontage()) ResetForMontage();
  }
  return 1;
}

// Finds the counterpart of the shown montage in the given physical montage, by name without regard
// to case, and switches to it. Returns 1 when a rebuild was called for or a colour or label
// differs, else 0. The shown montage must still exist, since it is compared here.
int CDspFile::SyncMontage(const CPhysicalMontage* montage) {
  auto* physical = const_cast<CPhysicalMontage*>(montage);
  CRecordingMontage* recording =
      physical != nullptr && physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
  if (recording == nullptr) return 0;
  const CLogicalMontage* shown = m_pMontage;
  CLogicalMontage* candidate = recording;
  bool named = false;
  if (shown != nullptr) {
    const CString name(shown->GetMontageName());
    if (name.CompareNoCase(recording->GetMontageName()) == 0) {
      named = true;
    } else if (CReformatedMontage* same = recording->GetReformatedMontage(name)) {
      candidate = same;
      named = true;
    }
  }
  // A different formula changes the computed signal and calls for a rebuild. With no montage
  // shown, named is false and the loops below are not entered, so shown is not dereferenced.
  bool rebuild = !named || candidate->GetNumChannels() != shown->GetNumChannels();
  for (UINT c = 0; !rebuild && c < shown->GetNumChannels(); ++c) {
    const CString formula(shown->GetFormula(c));
    rebuild = formula.CompareNoCase(candidate->GetFormula(c)) != 0;
  }
  for (UINT g = 0; !rebuild && g < shown->GetNumGlobals(); ++g) {
    if (g >= candidate->GetNumGlobals()) {
      rebuild = true;
      break;
    }
    const CString name(shown->GetGlobalName(g)), formula(shown->GetGlobalFormula(g));
    rebuild = name.CompareNoCase(candidate->GetGlobalName(g)) != 0 ||
              formula.CompareNoCase(candidate->GetGlobalFormula(g)) != 0;
  }
  if (rebuild) {
    // When no name matched, candidate still holds the recording montage, which is then the one
    // shown.
    SetMontageAndBuild(candidate);
    return 1;
  }
  int changed = 0;
  for (UINT c = 0; c < shown->GetNumChannels(); ++c) {
    const CString label(shown->GetLabel(c));
    if (shown->GetColor(c) != candidate->GetColor(c) || label.CompareNoCase(candidate->GetLabel(c)) != 0) {
      changed = 1;
      break;
    }
  }
  // Without a rebuild only the pointer moves; the reformatter, the filters and the cached records
  // are kept.
  m_pMontage = candidate;
  return changed;
}

CFilter* CDspFile::GetFilter(int index) const {
  // Null is also the normal result while the filters are off. The pointer stays valid until the
  // filters are built again.
  switch (index) {
    case 0:
      return m_pLowFilter;
    case 1:
      return m_pHighFilter;
    case 2:
      return m_pNotchFilter;
    default:
      ReportDspLine(kSet, 1015);
      return nullptr;
  }
}

// ---- Rows ------------------------------------------------------------------------------------------------

int CDspFile::IsChannelShown(int channel) const { return ChannelOk(channel, kGet, 131) ? m_bShown[channel] : 0; }

void CDspFile::ShowAllChannels() {
  const int channels = NumChannels();
  m_nShownRows = channels;
  for (int c = 0; c < channels; ++c) {
    m_bShown[c] = 1;
    m_nChanToRow[c] = c;
    m_nRowToChan[c] = c;
  }
  EmptyPageCache();
}

void CDspFile::ShowChannel(int channel, int shown) {
  if (!ChannelOk(channel, kSet, 826)) return;
  const BYTE flag = shown ? 1 : 0;
  // m_nShownRows moves only on a real change, so showing a channel twice does not count it twice.
  if (m_bShown[channel] != flag) {
    m_bShown[channel] = flag;
    m_nShownRows += flag ? 1 : -1;
  }
  const int channels = NumChannels();
  // Both maps are rebuilt from the flags. Of 4 channels with channel 1 hidden, channels 0, 2 and 3
  // get rows 0, 1 and 2, and channel 1 gets 4, a row that does not exist.
  int rows = 0;
  for (int c = 0; c < channels; ++c) {
    if (m_bShown[c]) {
      m_nChanToRow[c] = rows;
      m_nRowToChan[rows++] = c;
    } else {
      m_nChanToRow[c] = channels;
    }
  }
  if (rows != m_nShownRows) {
    ReportDspLine(kSet, 843);
    m_nShownRows = rows;
  }
  // Display records are filled through the row map, so cached ones no longer fit.
  EmptyPageCache();
}

int CDspFile::GetChannelRow(int channel) const {
  return channel >= 0 && channel < NumChannels() ? m_nChanToRow[channel] : NumChannels();
}

// Out of range gives -1 here, while GetChannelRow answers with the channel count.
int CDspFile::GetRowChannel(int row) const { return row >= 0 && row < m_nShownRows ? m_nRowToChan[row] : -1; }

int CDspFile::CountWideRowsUpTo(int row) const {
  // The given row itself is counted; a negative row gives 0, which GetNumWideRows relies on when
  // no row is shown.
  int wide = 0;
  for (int r = 0; r <= row && r < m_nShownRows; ++r) wide += m_bWide[m_nRowToChan[r]] ? 1 : 0;
  return wide;
}

unsigned long CDspFile::GetTraceColor(int channel) const {
  if (!Config().GetColorTraces() || !m_pMontage || channel < 0) return 0;
  return m_pMontage->GetColor(static_cast<UINT>(channel));
}

int CDspFile::GetNumWideRows() const { return CountWideRowsUpTo(m_nShownRows - 1); }

int CDspFile::IsLabelShown(LPCSTR label) const {
  for (int r = 0; r < m_nShownRows; ++r) {
    const CString shown(m_pMontage->GetLabel(static_cast<UINT>(m_nRowToChan[r])));
    if (shown.CompareNoCase(label) == 0) return 1;
  }
  return 0;
}

// ---- Per-channel values with a per-type setting ----------------------------------------------------------

template <class T, class Store>
void CDspFile::StoreTypeMajority(int channel, const T* values, LONG line, Store store) {
  // Hands store the value that is most frequent among the channels of this channel's type, hidden
  // ones included. With 50, 50 and 70 the type keeps 50 although the caller has just set 70.
  const UINT type = m_pMontage->GetType(static_cast<UINT>(channel));
  std::vector<std::pair<T, int>> counts;
  for (int c = 0; c < NumChannels(); ++c) {
    if (m_pMontage->GetType(static_cast<UINT>(c)) != type) continue;
    auto it = std::find_if(counts.begin(), counts.end(), [&](const std::pair<T, int>& e) { return e.first == values[c]; });
    if (it == counts.end())
      counts.emplace_back(values[c], 1);
    else
      ++it->second;
  }
  if (counts.empty()) {
    ReportDspLine(kSet, line);
    return;
  }
  // On equal counts the value met first wins.
  auto best = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it->second > best->second) best = it;
  store(static_cast<int>(type), best->first);
}

float CDspFile::GetSensitivity(int channel) const {
  return ChannelOk(channel, kGet, 97) ? m_fSensitivity[channel] : 0.0f;
}

void CDspFile::SetSensitivity(int channel, float value) {
  if (!ChannelOk(channel, kSet, 421)) return;
  m_fSensitivity[channel] = value;
  StoreTypeMajority(channel, m_fSensitivity, 445, [](int type, float v) { Config().SetSensitivity(type, v); });
}

float CDspFile::GetBaseLine(int channel) const { return ChannelOk(channel, kGet, 105) ? m_fBaseLine[channel] : 0.0f; }

void CDspFile::SetBaseLine(int channel, float value) {
  if (!ChannelOk(channel, kSet, 475)) return;
  m_fBaseLine[channel] = value;
  StoreTypeMajority(channel, m_fBaseLine, 499, [](int type, float v) { Config().SetBaseLine(type, v); });
}

int CDspFile::GetGridOn(int channel) const { return ChannelOk(channel, kGet, 143) ? m_bGridOn[channel] : 0; }

void CDspFile::SetGridOn(int channel, int on) {
  if (!ChannelOk(channel, kSet, 531)) return;
  m_bGridOn[channel] = on ? 1 : 0;
  StoreTypeMajority(channel, m_bGridOn, 557, [](int type, BYTE v) { Config().SetGridOn(type, v); });
}

int CDspFile::IsWideChannel(int channel) const { return ChannelOk(channel, kGet, 150) ? m_bWide[channel] : 0; }

void CDspFile::SetWideChannel(int channel, int wide) {
  if (!ChannelOk(channel, kSet, 624)) return;
  m_bWide[channel] = wide ? 1 : 0;
  // The configuration keeps the opposite sense, so a wide channel is stored as 0.
  StoreTypeMajority(channel, m_bWide, 650, [](int type, BYTE v) { Config().SetWidthNormal(type, v ? 0 : 1); });
}

int CDspFile::GetDigitalROOn(int channel) const { return ChannelOk(channel, kGet, 164) ? m_bDigitalRO[channel] : 0; }

void CDspFile::SetDigitalROOn(int channel, int on) {
  if (!ChannelOk(channel, kSet, 705)) return;
  m_bDigitalRO[channel] = on ? 1 : 0;
  StoreTypeMajority(channel, m_bDigitalRO, 731, [](int type, BYTE v) { Config().SetDigitalROOn(type, v); });
}

int CDspFile::GetNegativeUp(int channel) const { return ChannelOk(channel, kGet, 769) ? m_bNegativeUp[channel] : 0; }

void CDspFile::SetNegativeUp(int channel, int on) {
  if (!ChannelOk(channel, kSet, 769)) return;
  m_bNegativeUp[channel] = on ? 1 : 0;
  StoreTypeMajority(channel, m_bNegativeUp, 793, [](int type, BYTE v) { Config().SetNegativeUp(type, v); });
}

int CDspFile::IsChannelSelected(int channel) const { return ChannelOk(channel, kGet, 170) ? m_bSelected[channel] : 0; }

int CDspFile::SelectChannel(int channel, int selected) {
  if (!ChannelOk(channel, kSet, 745)) return 0;
  const int previous = m_bSelected[channel];
  m_bSelected[channel] = selected ? 1 : 0;
  return previous;
}

void CDspFile::ClearChannelSelection() {
  if (m_pMontage == nullptr) ReportDspLine(kSet, 369);
  std::fill(std::begin(m_bSelected), std::end(m_bSelected), 0);
}

// ---- Filter choices ----------------------------------------------------------------------------------

CString CDspFile::GetLowFilter(int channel) const {
  return ChannelOk(channel, kGet, 208) ? m_strLowFilter[channel] : CString();
}
CString CDspFile::GetHighFilter(int channel) const {
  return ChannelOk(channel, kGet, 213) ? m_strHighFilter[channel] : CString();
}
int CDspFile::GetNotchOn(int channel) const { return ChannelOk(channel, kGet, 218) ? m_bNotchOn[channel] : 0; }
int CDspFile::GetFiltersOn(int channel) const { return ChannelOk(channel, kGet, 223) ? m_bFiltersOn[channel] : 0; }

CString CDspFile::GetLowFilterOfType(int type) const {
  if (type >= 0 && type <= kNumTypes) return m_strLowFilterOfType[type];
  ReportDspLine(kGet, 266);
  return CString();
}
CString CDspFile::GetHighFilterOfType(int type) const {
  if (type >= 0 && type <= kNumTypes) return m_strHighFilterOfType[type];
  ReportDspLine(kGet, 271);
  return CString();
}
int CDspFile::GetNotchOfType(int type) const {
  if (type >= 0 && type <= kNumTypes) return m_bNotchOfType[type];
  ReportDspLine(kGet, 276);
  return 0;
}

// The channel setters here record the choice and leave the reformatter alone; it reaches the
// signal at the next BuildReformater(0), and only where SetFilterPerChannelOn has switched the
// channel's own filters on.
void CDspFile::SetLowFilterOfChannel(int channel, LPCSTR name) {
  if (ChannelOk(channel, kSet, 1040)) m_strLowFilter[channel] = name;
}
void CDspFile::SetHighFilterOfChannel(int channel, LPCSTR name) {
  if (ChannelOk(channel, kSet, 1047)) m_strHighFilter[channel] = name;
}
void CDspFile::SetNotchOfChannel(int channel, int on) {
  if (ChannelOk(channel, kSet, 1054)) m_bNotchOn[channel] = on;
}
void CDspFile::SetFilterPerChannelOn(int channel, int on) {
  if (ChannelOk(channel, kSet, 1061)) m_bFiltersOn[channel] = on;
}

void CDspFile::SetLowFilterOfType(int type, LPCSTR name) {
  if (type < 0 || type > kNumTypes) return ReportDspLine(kSet, 1068);
  m_strLowFilterOfType[type] = name;
  // Type 0 is held by this display file alone and is not written to the configuration.
  if (type >= 1) Config().SetLFPerType(type, name);
}
void CDspFile::SetHighFilterOfType(int type, LPCSTR name) {
  if (type < 0 || type > kNumTypes) return ReportDspLine(kSet, 1075);
  m_strHighFilterOfType[type] = name;
  if (type >= 1) Config().SetHFPerType(type, name);
}
void CDspFile::SetNotchOfType(int type, int on) {
  if (type < 0 || type > kNumTypes) return ReportDspLine(kSet, 1082);
  m_bNotchOfType[type] = on;
  if (type >= 1) Config().SetNotchPerType(type, on);
}

void CDspFile::RemoveFilterPerChannel(LPCSTR label) {
  // Runs backwards, as RemoveAt moves the later entries down and a forward loop would skip the one
  // after each removal.
  for (INT_PTR i = m_arrFilterPerCh.GetSize() - 1; i >= 0; --i)
    if (m_arrFilterPerCh[i].strLabel == label) m_arrFilterPerCh.RemoveAt(i);
}

void CDspFile::SetFilterPerChannel(const FILTER_perCH_SETTINGS& settings) {
  // Replaces the entry with the same label or appends a new one, so that a label occurs once in
  // the list.
  for (INT_PTR i = 0; i < m_arrFilterPerCh.GetSize(); ++i) {
    if (m_arrFilterPerCh[i].strLabel == settings.strLabel) {
      m_arrFilterPerCh[i] = settings;
      return;
    }
  }
  m_arrFilterPerCh.Add(settings);
}

// ---- Grid lines ----------------------------------------------------------------------------------------

void CDspFile::SetNumGridLines(int type, int count) {
  if (!TypeOk(type, kSet, 573)) return;
  // A negative count is taken as 0, and the list is resized with the count so that both agree.
  m_nNumGridLines[type] = std::max(count, 0);
  m_arrGridLines[type].SetSize(m_nNumGridLines[type]);
}
int CDspFile::GetNumGridLines(int type) const { return TypeOk(type, kGet, 581) ? m_nNumGridLines[type] : 0; }
void CDspFile::RemoveGridLines(int type) {
  if (!TypeOk(type, kSet, 588)) return;
  m_arrGridLines[type].RemoveAll();
  m_nNumGridLines[type] = 0;
}
void CDspFile::AddGridLine(int type, float value) {
  if (!TypeOk(type, kSet, 596)) return;
  m_arrGridLines[type].Add(value);
  m_nNumGridLines[type] = static_cast<int>(m_arrGridLines[type].GetSize());
}
float CDspFile::GetGridLineAt(int type, int index) const {
  if (!TypeOk(type, kGet, 604)) return 0.0f;
  // Only the type has been checked; index must be from 0 to GetNumGridLines(type) - 1.
  return m_arrGridLines[type].GetAt(index);
}

// ---- Resets from the settings of the channel types ---------------------------------------------------------

void CDspFile::ResetSensitivities() {
  // The resets write the arrays directly and not through the setters, which would store values
  // back into the configuration. Without a montage there are no channel types to look up, so the
  // old values stay.
  if (m_pMontage == nullptr) return ReportDspLine(kSet, 340);
  for (int c = 0; c < NumChannels(); ++c)
    m_fSensitivity[c] = Config().GetSensitivity(static_cast<int>(m_pMontage->GetType(static_cast<UINT>(c))));
}
void CDspFile::ResetBaseLines() {
  if (m_pMontage == nullptr) return ReportDspLine(kSet, 350);
  for (int c = 0; c < NumChannels(); ++c)
    m_fBaseLine[c] = Config().GetBaseLine(static_cast<int>(m_pMontage->GetType(static_cast<UINT>(c))));
}
void CDspFile::ResetDigitalRO() {
  if (m_pMontage == nullptr) return ReportDspLine(kSet, 360);
  for (int c = 0; c < NumChannels(); ++c)
    m_bDigitalRO[c] = Config().GetDigitalROOn(static_cast<int>(m_pMontage->GetType(static_cast<UINT>(c)))) ? 1 : 0;
}
void CDspFile::ResetGridOn() {
  if (m_pMontage == nullptr) return ReportDspLine(kSet, 378);
  for (int c = 0; c < NumChannels(); ++c)
    m_bGridOn[c] = Config().GetGridOn(static_cast<int>(m_pMontage->GetType(static_cast<UINT>(c)))) ? 1 : 0;
}
void CDspFile::ResetWideChannels() {
  if (m_pMontage == nullptr) return ReportDspLine(kSet, 389);
  for (int c = 0; c < NumChannels(); ++c)
    m_bWide[c] = Config().GetWidthNormal(static_cast<int>(m_pMontage->GetType(static_cast<UINT>(c)))) ? 0 : 1;
}
void CDspFile::ResetNegativeUp() {
  if (m_pMontage == nullptr) return ReportDspLine(kSet, 399);
  for (int c = 0; c < NumChannels(); ++c)
    m_bNegativeUp[c] = Config().GetNegativeUp(static_cast<int>(m_pMontage->GetType(static_cast<UINT>(c)))) ? 1 : 0;
}
void CDspFile::ResetLowFiltersPerType() {
  for (int t = 1; t <= kNumTypes; ++t) m_strLowFilterOfType[t] = Config().GetLFPerType(t);
}
void CDspFile::ResetHighFiltersPerType() {
  for (int t = 1; t <= kNumTypes; ++t) m_strHighFilterOfType[t] = Config().GetHFPerType(t);
}
void CDspFile::ResetNotchPerType() {
  for (int t = 1; t <= kNumTypes; ++t) m_bNotchOfType[t] = Config().GetNotchPerType(t);
}
void CDspFile::ResetTypeForFilter() { m_nTypeForFilter = static_cast<int>(Config().GetTypeForFilter()); }

// ---- Sensitivity steps ---------------------------------------------------------------------------------

int CDspFile::StepSensitivities(int type, bool increase) {
  const CSensitivitySettings* levels = CSensitivitySettings::GetInstance();
  int changed = 0;
  for (int c = 0; c < NumChannels(); ++c) {
    const UINT channelType = m_pMontage->GetType(static_cast<UINT>(c));
    // Type 0 stands for the channels of every type.
    if (type != 0 && channelType != static_cast<UINT>(type)) continue;
    const float now = m_fSensitivity[c];
    const float next = increase ? levels->Increase(channelType, now) : levels->Decrease(channelType, now);
    // An unchanged value means the level table offers no other step, so nothing is stored.
    if (next == now) continue;
    // Goes through the setter, so the configuration follows the majority. With three channels of a
    // type stepping from 50 to 70, it still gets 50 after the first and gets 70 from the second
    // on.
    SetSensitivity(c, next);
    // Hidden channels are stepped too, but the result tells only whether a shown one changed.
    if (m_bShown[c]) changed = 1;
  }
  return changed;
}

int CDspFile::IncreaseSensitivities(int type) { return StepSensitivities(type, true); }
int CDspFile::DecreaseSensitivities(int type) { return StepSensitivities(type, false); }
