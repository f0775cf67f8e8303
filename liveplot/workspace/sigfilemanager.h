// CSigFileManager: the trend program's access to the recording that a document follows. It opens the
// recording's signal file, reads once per opening what the trends need of its header and status data (the
// header scan), keeps the recording's sections and its duration in whole seconds up to date while the
// refresh works through the records, reads each block of records once for all graphs into per-channel
// caches, and answers the trend modules' questions about montages, channels, event groups, events, sleep
// staging, body positions and PAP pressure.
//
// Montage numbers are the same everywhere: 0 is the recording montage (recording montage 0 of the file's
// physical montage), m >= 1 is its reformatted montage m - 1. A recording without recording montage 0
// offers no montage and no channel. Sample numbers count samples of the whole file from its first record
// (record r begins at sample r x samples per record). Identifiers and names of groups are compared exactly
// (case counts).
//
// What the accessor lends stays its own: the sections until the next UpdateSections or scan, the typed
// channels until the next FindChannelsOfType, the sleep-feature groups until the next FindSleepFeatureGroups,
// a channel's sample cache until a larger block of the same channel is read, the event item copies until
// the file is closed, everything else until the next header scan.
//
// The recording is outside data: a count, index or number that does not fit what is there is reported (a
// failed precondition, source "SigFileManager") and answered with nothing, and a staging group whose epoch
// length is not a number of seconds from 1 to 86,400 leaves the recording unstaged.
//
// There is no lock. The document keeps the refresh pass (UpdateSections, ReadBlock and the sample queries,
// on the calculation thread) apart from opening and from the commands of the main thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "commons/datetime.h"
#include "platform/base/collections.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"
// The event copies are kept by value.
#include "wavestore/model/stsitm.h"

class CSigFile;
class CCalibration;
class CCReformater;
class CFmtSigRec;
class CLogicalMontage;
class CRecordingMontage;

// A section of the recording: whole-second start and end times (owned by the accessor) and the samples it
// spans, the end cut at the samples read.
struct tagSECTION {
  CSDateTime* pStartTime;
  CSDateTime* pEndTime;
  DWORD nBeginSample;
  DWORD nEndSample;
};

// A sleep-stage epoch: the begin and end sample of a sleep-stage event.
struct tagEPOCH {
  LONG nBeginSample;
  LONG nEndSample;
};

// One record of a channel in the per-record cache: the record's time and the channel's samples of it.
struct tagCHANREC {
  CSDateTime time;
  float* pSamples;
};

// The flat sample cache of one (montage, channel): record j of the last block at j x samples per record.
struct tagDATA_MEM {
  int nMontage = 0;
  int nChannel = 0;
  int nCapacity = 0;  // records
  UINT nSamplesRecord = 0;
  std::vector<float> samples;
};

// The per-record cache of one (montage, channel): one entry per record, its samples in one block.
struct tagCHANREC_MEM {
  int nMontage = 0;
  int nChannel = 0;
  int nCapacity = 0;  // records
  UINT nSamplesRecord = 0;
  std::vector<tagCHANREC> entries;
  std::vector<float> samples;
};

// Copies of the events of a group identifier (of one group name, or of every group for an empty name).
struct tagITEM_BLOCK {
  CString strGroupId;
  CString strGroupName;
  int nCount = 0;
  std::vector<CStatusItem> items;
};

class CSigFileManager : public CObject {
 public:
  // The body-position slots: slot 5 - uid for the uids 1 to 5.
  static constexpr int kBodyPositionSlots = 5;

  CSigFileManager();
  // Frees every array, record and cache, and closes a file that is still open.
  ~CSigFileManager() override;
  CSigFileManager(const CSigFileManager&) = delete;
  CSigFileManager& operator=(const CSigFileManager&) = delete;

  // ---- Opening and closing --------------------------------------------------------------------------------

  // Opens the recording read-only, refusing one whose latest range event ends more than 86,400 s after its
  // creation, and scans its header; 1 on success. Without force, the path that is open already (exact
  // comparison) gives 1 at once and scans nothing, and another path closes the open file first. The
  // accessor shows no message of its own: callers report the failure.
  // A stored open shows the wait note (string 61414) when it takes longer than a second; when it fails, 0
  // is returned and a file that is still open (force) stays open with the state unchanged. It keeps the
  // last-write times of the two files for CheckFilesChanged.
  // A live open (live non-zero) follows a recording that is still being written: it closes a file still
  // open, takes state 2 and tries up to twelve times, 100 ms apart (Sleep), since the recorder may hold
  // the files for a moment; it ends in state 1, or in state 0 with no file open when every attempt failed
  // or the header scan ended with an exception.
  int Open(BOOL live, CString path, BOOL force);
  // Closes the open file and forgets its path and the event item cache; state 0. Sections, groups and
  // sample caches stay until the next scan. Always 1.
  int Close();
  // 0 closed, 1 open, 2 a live open is under way (the document sets it before it starts one). The state
  // is the one field that another thread reads while a live open runs.
  int GetState() const { return m_nState.load(); }
  void SetState(int state) { m_nState.store(state); }
  // Whether the stored files changed since the stored open: 1 for the status file (the path's drive,
  // folder and name with ".STS", found whatever the letter case), 2 for the signal file, added. A file
  // that is not found counts with a zero time.
  int CheckFilesChanged() const;

  // Tests only: called on the opening thread at the beginning (TRUE) and the end (FALSE) of every open
  // that reaches the file layer, and before each header scan (an exception of the file layer thrown from
  // it ends the scan as a damaged file does). Null: none.
  void SetOpenHookForTesting(std::function<void(BOOL begin)> hook) { m_openHook = std::move(hook); }
  void SetScanHookForTesting(std::function<void()> hook) { m_scanHook = std::move(hook); }

  CSigFile* GetSigFile() const { return m_pFile; }
  // Counts every open and close: the file's status items (GetStatusItemAt) stay the same objects in the
  // same order for as long as the count does.
  UINT GetOpenCount() const { return m_nOpenCount; }
  CString GetFilePath() const { return m_strPath; }
  // With a file open, the name of the storage volume that holds it (empty for a file on no volume); empty
  // when closed.
  CString GetVolumeName() const;
  // "Patientenname: <first> <last>, Patienten ID: <id>, Datum: <yyyy-mm-dd of the creation>".
  CString GetPatientText() const { return m_strPatientText; }
  // The file's true sampling frequency (Hz), the recording montage's base frequency and the samples of one
  // record, all channels together.
  double GetTrueFrequency() const { return m_dTrueFrequency; }
  UINT GetBaseFrequency() const { return m_nBaseFrequency; }
  UINT GetSamplesRecord() const { return m_nSamplesRecord; }

  // ---- Sections and the refresh's limits ------------------------------------------------------------------

  // The records the refresh may process: the file's records; with sleep staging those up to the record
  // that holds the last epoch's end sample (0 without epochs), never more than the file has.
  UINT GetNumRecordsAvailable() const;
  // The records one refresh step hands over: those of two epochs plus 10 with staging, of 60 seconds plus
  // 20 without.
  int GetBlockLimit() const;
  // Builds the sections over the first `records` records and the duration from them.
  void UpdateSections(UINT records);
  // Whole seconds from the start of the first section to the end of the last, from the last UpdateSections
  // (0 after a scan until then); GetDurationAtOpen: the same for the records present at the last scan.
  int GetDuration() const { return m_nDuration; }
  int GetDurationAtOpen() const { return m_nDurationAtOpen; }
  // The start of section 0; 1 January of year 0, 00:00:00.000, without sections.
  CSDateTime GetStartTime() const;
  // The sections in time order (null and 0 without any).
  void GetSections(tagSECTION** sections, int* count);

  // ---- Montages and channels ------------------------------------------------------------------------------

  CString GetRecordingMontageName() const;
  UINT GetNumReformatedMontages() const;
  CString GetReformatedMontageName(UINT index) const;
  UINT GetNumChannels(int montage) const;
  CString GetChannelLabel(int montage, int channel) const;
  // The trace type code (1 "EEG", 8 "EKG", ...).
  int GetChannelType(int montage, int channel) const;
  int GetChannelFrequency(int montage, int channel) const;
  // The unit code (1 "uV", 2 "mV", 3 "V", ...).
  int GetChannelUnit(int montage, int channel) const;
  // The channels of the montage whose trace type name equals the name, in order: the count and the
  // accessor's array; a montage without channels gives 0 and a null array.
  void FindChannelsOfType(int montage, CString typeName, int* count, int** indexes);
  // The channel's samples per record in its montage's formatted record.
  UINT GetChannelSamplesRecord(int montage, int channel) const;
  // The channel's samples per record x the true frequency / the file's samples per record (Hz).
  double GetChannelTrueFrequency(int montage, int channel) const;

  // ---- Sample blocks --------------------------------------------------------------------------------------

  // Reads records firstRecord .. firstRecord + records - 1 once and keeps, for each of the `count`
  // requests (montage, channel), the channel's samples: per record with the record's time when withTime is
  // set (GetChannelRecords), else in one run (GetChannelSamples). Each reformatted montage is evaluated once
  // per record for all its requests: in full over the window of records its formulas reach (zero beyond the
  // file's records) for the first record it evaluates and for a record that does not follow the one it
  // evaluated last, else continued with the one record its window gains, read ahead. A request of a
  // montage or channel the recording does not have is reported and left out. A record that cannot be read
  // is tried three times; then the block stops there (the records before it stay in the caches) and 0 is
  // returned, so that the caller can ask for the block again. 1 when the whole block was read (also for 0
  // records, which change nothing).
  int ReadBlock(const int* montages, const int* channels, const int* withTime, UINT count, int firstRecord,
                UINT records);
  // The channel's samples of the last block, `records` x its samples per record of them (first + records
  // must not exceed the file's records); null and 0 for no records, a file without records or a channel
  // that no block read.
  void GetChannelSamples(int montage, int channel, UINT firstRecord, UINT records, float** samples, UINT* count);
  // The channel's records of the last block (requested with their times): the entries and `records`.
  void GetChannelRecords(int montage, int channel, UINT firstRecord, UINT records, tagCHANREC** entries,
                         UINT* count);
  // How often montage m was evaluated since the last header scan (0 for the recording montage, which needs
  // no evaluation).
  UINT GetNumEvaluations(int montage) const;

  // ---- Event groups and items -----------------------------------------------------------------------------

  // The groups offered to the modules (the recording's groups but the excluded identifiers), by their
  // position i in the offered list.
  UINT GetNumEventGroups() const { return static_cast<UINT>(m_offeredGroups.size()); }
  CString GetEventGroupName(int i) const;
  const char* GetEventGroupID(int i) const;
  UINT GetNumDefaultEventNames(int i) const;
  CString GetDefaultEventName(int i, int k) const;
  // The event property keys of the group.
  UINT GetNumGroupProperties(int i) const;
  CString GetGroupPropertyKey(int i, int k) const;
  // The identifier of the group at file index j.
  const char* GetGroupIDAt(int j) const;

  // Copies of the recording's events whose group has the identifier and, for a non-empty name, that
  // name, in the recording's order; built on the first request of the (identifier, name) pair and kept
  // until the file is closed. An empty name matches only a block built for the empty name. Count 0 gives a
  // null array.
  void GetEventItems(const char* groupId, CString groupName, CStatusItem** items, int* count);
  // The file's own events (not copies).
  int GetNumStatusItems() const;
  const CStatusItem* GetStatusItemAt(int i) const;

  // Sleep staging: the first group of type 4 (its "EpochLength" in seconds and its "Type": 1 "Neonate", 2
  // any other); the epochs are the events of the sleep-stage identifier.
  int HasSleepStaging() const { return m_bStaging; }
  int GetStagingType() const { return m_nStagingType; }
  double GetEpochLength() const { return m_dEpochLength; }
  void GetStageEpochs(tagEPOCH** epochs, int* count);

  // Body position.
  int HasBodyPositionTrace() const { return m_bBodyPositionTrace; }
  int HasBodyPositionGroup() const { return m_bBodyPositionGroup; }
  int GetNumBodyPositionGroups() const { return static_cast<int>(m_bodyPositionGroupIndexes.size()); }
  void GetBodyPositionGroups(CString** names, int** indexes);
  // The calibration's count of body positions and the five slots: slot 5 - uid holds the position of that
  // uid; a slot the calibration has no position for is empty (threshold 0, empty name and key, uid 0).
  void GetBodyPositions(UINT* count, int** thresholds, CString** names, CString** keys, int** uids);
  // 5 and "Aufr.", "Bauchl.", "Links", "Rechts", "Rücken." (in slot order); the recording must be staged.
  void GetDefaultBodyPositionNames(UINT* count, CString** names);
  // The default event names of the first body-position group, in reverse order.
  void GetBodyPositionEventNames(UINT* count, CString** names);

  // PAP pressure.
  int HasPressureTrace() const { return m_bPressureTrace; }
  int HasPapGroup() const { return m_bPapGroup; }
  int GetNumPapGroups() const { return static_cast<int>(m_papGroupIndexes.size()); }
  void GetPapGroups(CString** names, int** indexes);
  // The default event names of the first PAP group, in their order.
  void GetPapEventNames(int* count, CString** names);

  // Other kinds.
  int HasEcgTrace() const { return m_bEcgTrace; }
  int HasSleepFeatureGroup() const { return m_bSleepFeatureGroup; }
  // The offered-group positions of the sleep-feature groups; the name is not looked at. No offered group:
  // 0 and null.
  void FindSleepFeatureGroups(const char* name, int* count, UINT** indexes);
  // "Duration" (samples, as an integer) of the first event of a sleep-feature group of exactly that name;
  // 0 when there is none.
  int GetSleepFeatureDuration(CString groupName) const;

 private:
  // A recording start: its time and begin sample.
  struct Start {
    CSDateTime time;
    LONG sample;
  };
  // A section event: group name, times and samples.
  struct SectionItem {
    CString groupName;
    CSDateTime beginTime;
    CSDateTime endTime;
    LONG beginSample;
    LONG endSample;
  };
  // The stretch after a recording start, as far as its section events reach.
  struct Segment {
    CSDateTime startTime;
    CSDateTime endTime;
    long long beginSample;
    long long endSample;
  };
  // What a montage number evaluates: montage m's reformatter and formatted record, the window of records
  // its formulas reach, and the record it evaluated last (-1: the next one is evaluated in full).
  struct Evaluator {
    std::unique_ptr<CCReformater> reformater;
    std::unique_ptr<CFmtSigRec> record;
    int firstOffset = 0;
    int lastOffset = -1;
    long long lastRecord = -1;
    long long recordsThen = 0;  // the file's records when it evaluated last
    UINT evaluations = 0;
    std::vector<CFmtSigRec*> window;
  };

  // The highest sampling rate the section arithmetic steps through (samples per second), and the largest
  // block the refresh is handed (records): a damaged file's rate must not make either run away.
  static constexpr double kHighestRate = 1e7;
  static constexpr double kLargestBlock = 1e8;
  // The identifier of the sleep-feature (spectral analysis) groups.
  static constexpr const char kSleepFeatureGroupId[] = "6fa6eddb-5d7f-4662-b54a-ebad88bd4f0f";

  static void Report(LONG line);
  // Whether the identifier is one of the table's, compared exactly.
  template <size_t N>
  static bool IsOneOf(const CString& id, const char* const (&ids)[N]) {
    for (const char* one : ids)
      if (id == one) return true;
    return false;
  }
  void KeepLastWriteTimes(const CString& path);
  // The status file's path beside the signal file (false when the path has no name to take).
  static bool StatusFilePath(const CString& path, CString* status);
  // The two branches of Open, after the test for the path that is open already.
  int OpenLive(const CString& path);
  int OpenStored(const CString& path);
  // The header scan, behind the test hook; false when it ended with an exception of the file layer.
  bool Scan();

  // The header scan: classification, sections, body positions, evaluators.
  void ScanHeader();
  void ClassifyChannels();
  void ClassifyGroups();
  void BuildBodyPositionSlots();
  void CollectSectionEvents();
  void MakeEvaluators();

  // Sections: the two builds of UpdateSections (without and with staging), each adding through AddSection.
  void GrowSections(size_t count);
  void BuildSegmentSections(long long samples);
  void BuildStagedSections(long long samples);
  void AddSection(const CSDateTime& start, const CSDateTime& end, long long beginSample, long long endSample);
  long long StepsToNextSecond(CSDateTime& time) const;
  CSDateTime OpenSegmentEnd(long long endSample, const CSDateTime& startTime, long long beginSample);

  // Montages and channels: the montage of a number (null without a recording montage; a number it does
  // not have is reported under the line), the montage when the channel is one of its channels, and the
  // formatted record of the montage when the channel is one of its channels (else null).
  const CLogicalMontage* Montage(int montage, LONG line) const;
  const CLogicalMontage* MontageOfChannel(int montage, int channel, LONG line) const;
  const CFmtSigRec* RecordOfChannel(int montage, int channel) const;

  // Blocks: the read-ahead ring of file records, the evaluation of a montage at a record, the caches.
  void PrepareRing(size_t slots);
  CFmtSigRec* RecordAt(long long record, long long records);
  bool EvaluateAt(Evaluator& evaluator, long long record, long long records);
  tagDATA_MEM* FindFlat(int montage, int channel);
  tagCHANREC_MEM* FindPerRecord(int montage, int channel);
  tagDATA_MEM* PrepareFlat(int montage, int channel, UINT records, UINT samples);
  tagCHANREC_MEM* PreparePerRecord(int montage, int channel, UINT records, UINT samples);
  void ForgetEvaluations();
  void ClearItemCache();

  // The offered group at position i, or null after the report.
  const class CStatusGroup* OfferedGroup(int i, LONG line) const;

  CString m_strPath;
  CSigFile* m_pFile = nullptr;
  CString m_strPatientText;
  const CRecordingMontage* m_pRecordingMontage = nullptr;
  double m_dTrueFrequency = 0;
  UINT m_nBaseFrequency = 0;
  UINT m_nSamplesRecord = 0;
  long long m_nTotalSamples = 0;
  int m_nDuration = 0;
  int m_nDurationAtOpen = 0;
  std::atomic<int> m_nState{0};
  UINT m_nOpenCount = 0;
  std::function<void(BOOL)> m_openHook;
  std::function<void()> m_scanHook;

  std::vector<int> m_typedChannels;
  int m_nTypedChannels = 0;
  std::vector<int> m_offeredGroups;
  std::vector<UINT> m_sleepFeatureGroups;

  // Classification, set anew by every scan.
  int m_bStaging = 0;
  int m_bEcgTrace = 0;
  int m_bPressureTrace = 0;
  int m_bBodyPositionTrace = 0;
  int m_bBodyPositionGroup = 0;
  int m_bPapGroup = 0;
  int m_bSleepFeatureGroup = 0;
  int m_nStagingType = 0;
  double m_dEpochLength = 0;
  std::vector<tagEPOCH> m_epochs;
  // The groups of the body-position and the PAP kind: names and file indexes.
  std::vector<CString> m_bodyPositionGroupNames;
  std::vector<int> m_bodyPositionGroupIndexes;
  std::vector<CString> m_papGroupNames;
  std::vector<int> m_papGroupIndexes;
  std::vector<CString> m_bodyPositionEventNames;
  std::vector<CString> m_papEventNames;
  std::vector<CString> m_defaultPositionNames;

  // The body-position slots and the calibration's count of positions.
  const CCalibration* m_pCalibration = nullptr;
  UINT m_nBodyPositions = 0;
  int m_bposThresholds[kBodyPositionSlots] = {};
  CString m_bposNames[kBodyPositionSlots];
  CString m_bposKeys[kBodyPositionSlots];
  int m_bposUids[kBodyPositionSlots] = {};

  // Recording starts, section events, segments (one per start) and the sections built from them. A
  // section's times live in m_sectionTimes (two per section), which the sections point into.
  std::vector<Start> m_starts;
  int m_nPreviousStarts = 0;
  std::vector<SectionItem> m_sectionItems;
  std::vector<Segment> m_segments;
  std::vector<tagSECTION> m_sections;
  std::vector<CSDateTime> m_sectionTimes;
  int m_nSections = 0;
  // A record for the end time of an open segment.
  std::unique_ptr<CFmtSigRec> m_pTimeRecord;

  // The last-write times of the status file and the signal file, kept by a stored open.
  FILETIME m_ftStsLastWrite{};
  FILETIME m_ftSigLastWrite{};

  // Caches (block size 10, as the lists are built).
  CList<tagITEM_BLOCK, tagITEM_BLOCK&> m_itemCache{10};
  CList<tagDATA_MEM, tagDATA_MEM&> m_flatCache{10};
  CList<tagCHANREC_MEM, tagCHANREC_MEM&> m_perRecordCache{10};

  // Montage evaluation: entry m for montage number m (entry 0 the recording montage, which has only its
  // formatted record); the ring of file records read ahead, its slots' record numbers, and a record of
  // zeros for the records beyond the file.
  std::vector<Evaluator> m_evaluators;
  std::vector<std::unique_ptr<CFmtSigRec>> m_ring;
  std::vector<long long> m_ringRecords;
  std::unique_ptr<CFmtSigRec> m_pZeroRecord;
  // Per request of the block being read: the channel's samples per record (0: not served) and its cache.
  struct Target {
    UINT samples = 0;
    tagDATA_MEM* flat = nullptr;
    tagCHANREC_MEM* perRecord = nullptr;
  };
  std::vector<Target> m_targets;
  std::vector<char> m_done;
};
