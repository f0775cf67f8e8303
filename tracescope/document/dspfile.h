// CDspFile: the display state of one trace view over the recording's file set. It holds which montage is
// shown, which of its channels are shown and in which row, how each channel is scaled, offset, gridded,
// widened, selected and filtered, and how a data record of S samples becomes P display points (1 <= P; a
// page position is a data record and a display point inside it). It compiles the shown montage with the
// three display filters into a reformatter, formats the records of a page once into the display records
// of its page cache (CDspCache), and answers the view's and the tools' questions about events, stages and
// selections in display points.
//
// Every trace view owns one display file (CDspFile::Create, or CDspFile::Clone for a view opened beside an
// existing one) and deletes it with CDspFile::Destroy. The montage, the file set and the view are referred
// to, not owned.
//
// Settings: the per-type values come from and go to the application configuration (CAppCfg: section
// "Trace-View" of the program's profile); the grid lines from "Gridset.Ini" in the user folder (section
// "Grid Settings", keys "TT_0" to "TT_32", lists of reals); the notch type from "hwsetup.ini" in the user
// folder (section "Device Information", key "Notch Type"; 1 when missing), in the browse edition from the
// configuration. Both files are the user's, Windows-1252 text in the "C" number format.
//
// Failed preconditions are reported with KvtAssert under "dspfile" (getters) or "DSPFILE" (setters, resets
// and the other checks), with the line numbers the display file has always reported, and the operation
// goes on: a channel index outside the montage is then read as 0 and written nowhere. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "commons/datetime.h"
#include "commons/numarray.h"
#include "platform/base/chainrun.h"
#include "platform/base/collections.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "tracescope/shell/appcfg.h"

class CCalibration;
class CCReformater;
class CDspCache;
class CDspRec;
class CFilter;
class CFmtSigRec;
class CLogicalMontage;
class CPhysicalMontage;
class CStatusGroup;
class CStatusItem;
class CTraceView;
class CVSigFile;
struct SELECTION;

class CDspFile : public CObject {
  DECLARE_DYNAMIC(CDspFile)
  friend class CDspCache;

 public:
  static constexpr int kMaxChannels = 128;
  static constexpr int kNumTypes = 32;

  // ---- Creation and end ----------------------------------------------------------------------------------

  // A display file of the view over the file set, with the montage (null: the start montage of the
  // recording), P display points per record and the cache-page flag (1: the page cache holds a page of
  // display records and one more, 0: one).
  static CDspFile* Create(CVSigFile* fileSet, CTraceView* view, CLogicalMontage* montage, int pointsPerRecord,
                          int cachePage);
  // A display file for another view with the source's state (see the source file for what is copied).
  static CDspFile* Clone(const CDspFile* source, CTraceView* view);
  // Deletes the display file with its reformatter, page cache and records. 1.
  static int Destroy(CDspFile* file);

  // ---- Montage and display filters ---------------------------------------------------------------------

  int SetMontage(CLogicalMontage* montage);
  int SetMontageAndBuild(CLogicalMontage* montage);
  // Rebuilds the display filters (none with filtersOff) and the reformatter. 0 when the montage does not
  // compile: the previous reformatter and records stay in use.
  int BuildReformater(int filtersOff);
  // Steps 1 to 3 of BuildReformater: the three display filters from the per-channel or per-type choices.
  void BuildDisplayFilters(int filtersOff);
  // The montage with copies of the three filters (null: that filter stays null). 0 when it does not compile.
  int SetMontageWithFilters(CLogicalMontage* montage, const CFilter* low, const CFilter* high,
                            const CFilter* notch);
  // When the recording's physical montage is replaced: 1 when the shown montage changed.
  int SyncMontage(const CPhysicalMontage* montage);
  // 0 low, 1 high, 2 notch; null when that filter is not built.
  CFilter* GetFilter(int index) const;
  CLogicalMontage* GetMontage() const { return m_pMontage; }
  CVSigFile* GetVSigFile() const { return m_pVSigFile; }
  CTraceView* GetView() const { return m_pView; }
  CCReformater* GetReformater() const { return m_pReformater; }
  // The parts the montage is evaluated in on the work pool (0: the reformatter evaluates it whole).
  int GetNumParts() const { return static_cast<int>(m_parts.size()); }
  // Where a montage of this many channels is cut into parts for this many threads: the first channel of
  // each part and, last, the channel count (empty: no parts, the reformatter evaluates it whole).
  static std::vector<int> PartBounds(int channels, int threads);

  // ---- Records and values ------------------------------------------------------------------------------

  void SetPointsPerRecord(int points);
  int GetPointsPerRecord() const { return m_nPointsPerRecord; }
  // The formatted record of a data record, owned by the display file and overwritten by the next call;
  // null when a read fails.
  CFmtSigRec* GetFmtRecord(int record);
  // Formats the record into the display record (P points of each shown row). 0 when it cannot be read.
  int LoadDisplayRecord(int record, CDspRec* display);
  // Formats up to count records from record on into the display records, as LoadDisplayRecord one after
  // the other would: the records are read here, and the montage's parts (see below) are evaluated on the
  // work pool, each part over all the records, then the display records are filled on the pool. Returns
  // how many display records from the first were filled (fewer when a read fails; 0 when the first cannot
  // be formatted).
  UINT LoadDisplayRecords(int record, CDspRec* const* displays, UINT count);
  // How many records from record on a miss of the page cache formats at once: up to the end of the view's
  // page and the record after it while the montage is evaluated in parts, else 1.
  UINT GetRunLength(int record) const;
  // Whether the display records of first..last, looked up one after the other, all stay valid until the last
  // is looked up: the range starts at or after the view's first record and fits the page cache.
  bool KeepsDisplayRecords(int first, int last) const;
  // The cached display record; null for record -1, a record at or beyond the last, or a failed load.
  CDspRec* LookUpDisplayRecord(int record);
  float GetDisplayValue(int point, int row, int* found);
  void EmptyPageCache();
  CDspCache* GetPageCache() const { return m_pPageCache; }

  // ---- Display points, samples and times ---------------------------------------------------------------

  LONG DisplayPointToSample(LONG point) const;
  LONG SampleToDisplayPoint(LONG sample) const;
  CSDateTime GetClockTimeAtPoint(LONG point) const;
  CSDateTime GetTimeAtPoint(LONG point) const;
  LONG GetDisplayPointAtTime(CSDateTime time) const;
  UINT GetBaseFrequency() const { return m_nBaseFrequency; }
  int GetNumShownRows() const { return m_nShownRows; }
  // The row of a channel (the montage's channel count when hidden) and the channel of a row.
  int GetChannelRow(int channel) const;
  int GetRowChannel(int row) const;

  // ---- Rows and per-channel state ----------------------------------------------------------------------

  int IsChannelShown(int channel) const;
  void ShowChannel(int channel, int shown);
  void ShowAllChannels();
  float GetSensitivity(int channel) const;
  void SetSensitivity(int channel, float value);
  float GetBaseLine(int channel) const;
  void SetBaseLine(int channel, float value);
  int GetGridOn(int channel) const;
  void SetGridOn(int channel, int on);
  int IsWideChannel(int channel) const;
  void SetWideChannel(int channel, int wide);
  int GetDigitalROOn(int channel) const;
  void SetDigitalROOn(int channel, int on);
  int GetNegativeUp(int channel) const;
  void SetNegativeUp(int channel, int on);
  int IsChannelSelected(int channel) const;
  // The previous flag.
  int SelectChannel(int channel, int selected);
  void ClearChannelSelection();
  CString GetLowFilter(int channel) const;
  CString GetHighFilter(int channel) const;
  int GetNotchOn(int channel) const;
  int GetFiltersOn(int channel) const;
  CString GetLowFilterOfType(int type) const;
  CString GetHighFilterOfType(int type) const;
  int GetNotchOfType(int type) const;
  void SetNumGridLines(int type, int count);
  int GetNumGridLines(int type) const;
  void RemoveGridLines(int type);
  void AddGridLine(int type, float value);
  float GetGridLineAt(int type, int index) const;
  int CountWideRowsUpTo(int row) const;
  int GetNumWideRows() const;
  int IsLabelShown(LPCSTR label) const;
  // The montage's colour of the channel while the configuration colours the traces, else 0 (black).
  unsigned long GetTraceColor(int channel) const;
  void SetLowFilterOfChannel(int channel, LPCSTR name);
  void SetHighFilterOfChannel(int channel, LPCSTR name);
  void SetNotchOfChannel(int channel, int on);
  void SetFilterPerChannelOn(int channel, int on);
  void SetLowFilterOfType(int type, LPCSTR name);
  void SetHighFilterOfType(int type, LPCSTR name);
  void SetNotchOfType(int type, int on);
  void SetFilterPerChannel(const FILTER_perCH_SETTINGS& settings);
  INT_PTR GetFilterPerChannelCount() const { return m_arrFilterPerCh.GetSize(); }
  const FILTER_perCH_SETTINGS& GetFilterPerChannelAt(INT_PTR index) const { return m_arrFilterPerCh[index]; }
  // Empties the list of filters per channel label (the view refills it from the configuration).
  void ClearFiltersPerChannel() { m_arrFilterPerCh.RemoveAll(); }
  // The record of the label goes (nothing when there is none).
  void RemoveFilterPerChannel(LPCSTR label);
  // The channel type whose sensitivities the sensitivity bar steps (0: all).
  int GetTypeForSensitivity() const { return m_nTypeForSensitivity; }
  void SetTypeForSensitivity(int type) { m_nTypeForSensitivity = type; }
  void ResetSensitivities();
  void ResetBaseLines();
  void ResetDigitalRO();
  void ResetGridOn();
  void ResetWideChannels();
  void ResetNegativeUp();
  void ResetLowFiltersPerType();
  void ResetHighFiltersPerType();
  void ResetNotchPerType();
  void ResetTypeForFilter();
  // The entry chosen in the filter bar's type list.
  int GetTypeForFilter() const { return m_nTypeForFilter; }
  void SetTypeForFilter(int type) { m_nTypeForFilter = type; }
  // Every channel of the type (all for type 0) one step through the type's sensitivity levels; 1 when a
  // shown channel changed.
  int IncreaseSensitivities(int type);
  int DecreaseSensitivities(int type);

  // ---- Scalar settings ---------------------------------------------------------------------------------

  int GetClipTraces() const { return m_bClipTraces; }
  void SetClipTraces(int on) { m_bClipTraces = on; }
  int GetTimeScaleTypeMMs() const { return m_nTimeScaleTypeMMs; }
  void SetTimeScaleTypeMMs(int type) { m_nTimeScaleTypeMMs = type; }
  int GetSleepFilterOn() const { return m_bSleepFilterOn; }
  void SetSleepFilterOn(int on) { m_bSleepFilterOn = on; }
  int GetFiltersOff() const { return m_bFiltersOff; }
  void SetFiltersOff(int off) { m_bFiltersOff = off; }
  int GetTracesAsObserved() const { return m_bTracesAsObserved; }
  void SetTracesAsObserved(int on) { m_bTracesAsObserved = on; }
  double GetTimeLineInterval() const { return m_dTimeLineInterval; }
  void SetTimeLineInterval(double interval) { m_dTimeLineInterval = interval; }
  int GetMaximumTimelines() const { return m_nMaximumTimelines; }
  void SetMaximumTimelines(int count) { m_nMaximumTimelines = count; }
  int GetTimelinesInSeconds() const { return m_bTimelinesInSeconds; }
  void SetTimelinesInSeconds(int on) { m_bTimelinesInSeconds = on; }
  float GetTimeLineStep() const { return m_fTimeLineStep; }
  void SetTimeLineStep(float step) { m_fTimeLineStep = step; }
  int IsRecordingMontage() const { return m_bRecordingMontage; }
  const CCalibration* GetCalibration() const;
  int IsIOError() const;
  void ClearIOError();

  // ---- Status items and selections (display points; see dspquery.cpp) -------------------------------

  void AddStatusItem(CStatusItem* item);
  void DeleteStatusItem(CStatusItem* item, BOOL withDependents);
  // The edited event (taken over) in place of the item (see CVSigFile::ReplaceStatusItem).
  void ReplaceStatusItem(CStatusItem* item, CStatusItem* edited);
  void NotifyStatusItemChanged(CStatusItem* item);
  BOOL HasSelections() const;
  BOOL HasSelections();
  // The selection at the one-based position in display points; the position advances (0 after the last).
  void GetSelectionAt(SELECTION* selection, int* position) const;
  void GetNextSelectionRun(SELECTION* selection, int* position) const;
  void AddSelection(LONG firstPoint, LONG lastPoint, int video);
  void RemoveSelectionRange(LONG firstPoint, LONG lastPoint);
  LONG ReplaceMarkedSelections(LONG firstPoint, LONG lastPoint, BOOL copyOnly, int video);
  void ClearMarkedSelections(BOOL copyOnly, LONG firstPoint, LONG lastPoint);
  // The row of an item's channel; -1 without channel or for a channel that is no label of the montage.
  int GetItemRow(const CStatusItem* item) const;
  int IsItemShown(const CStatusItem* item, LONG firstSample, LONG lastSample) const;
  int CountItemsInRect(LONG firstPoint, int firstRow, LONG lastPoint, int lastRow, UINT accessMask, int* count,
                       int* inside, int select);
  int CollectItemsInRect(LONG firstPoint, int firstRow, LONG lastPoint, int lastRow, CObArray* items) const;
  int DeleteItemsInRect(LONG firstPoint, int firstRow, LONG lastPoint, int lastRow, int whole);
  CStatusItem* FindItemInRect(LONG firstPoint, int firstRow, LONG lastPoint, int lastRow);
  CStatusItem* FindItemAtPoint(LONG point, int row) const;
  LONG FindNextEventPoint(LONG point) const;
  LONG FindPreviousEventPoint(LONG point) const;
  int CanMarkRange(LONG firstPoint, LONG lastPoint) const;
  CStatusItem* FindStageItem(LONG firstPoint, LONG lastPoint) const;
  CStatusItem* FindStageItemBackward(LONG firstPoint, LONG lastPoint) const;
  CStatusItem* GetStageItemAt(int n) const;
  CStatusItem* FindPrevItemOfGroup(const CStatusGroup* group, LONG point) const;
  CStatusItem* FindNextItemOfGroup(const CStatusGroup* group, LONG point) const;
  CStatusItem* FindVideoSectionAfter(CSDateTime time) const;
  CStatusItem* FindVideoSectionBefore(CSDateTime time) const;

  // Read and written directly by the view.
  int m_nTypeForSensitivity = 1;
  int m_nTypeForFilter = 0;

 private:
  CDspFile();
  ~CDspFile() override;
  CDspFile(const CDspFile&) = delete;
  CDspFile& operator=(const CDspFile&) = delete;

  // The grid lines of "Gridset.Ini" (empty lists when the file or a key is missing).
  void ReadGridLines();
  UINT ReadNotchType() const;
  // Steps 4 and 5 of building: decides and compiles the reformatter, then the records. 0: compile failed.
  int CompileAndMakeRecords(const CLogicalMontage* montage, bool markReformatted);
  // The montage's channels in parts, a reformatter each, when there are channels enough for two parts
  // and the work pool has threads for them; none otherwise (the whole reformatter evaluates them).
  void MakeParts(const CLogicalMontage* montage);
  // One output record from the window of input records: the reformatter's evaluation, or its parts' on
  // the work pool.
  void Evaluate(CFmtSigRec** records, CFmtSigRec* output, int full);
  void DeleteRecords();
  void ResetForMontage();
  int NumRecords() const;
  int NumChannels() const;
  bool ChannelOk(int channel, const char* unit, LONG line) const;
  bool TypeOk(int type, const char* unit, LONG line) const;
  // The type's value of a per-channel setting becomes the most frequent one among its channels.
  template <class T, class Store>
  void StoreTypeMajority(int channel, const T* values, LONG line, Store store);
  int StepSensitivities(int type, bool increase);
  int IsInRows(int row, int firstRow, int lastRow) const { return row >= firstRow && row <= lastRow; }
  bool CoversAllRows(int firstRow, int lastRow) const { return firstRow == 0 && lastRow == m_nShownRows - 1; }

  // Fields in the display file's declared order.
  CArray<FILTER_perCH_SETTINGS, const FILTER_perCH_SETTINGS&> m_arrFilterPerCh;
  CLogicalMontage* m_pMontage = nullptr;
  CVSigFile* m_pVSigFile = nullptr;
  CTraceView* m_pView = nullptr;
  int m_nPointsPerRecord = 0;
  int m_bClipTraces = 0;
  UINT m_nBaseFrequency = 0;

 public:
  // The number of shown rows; the view reads it directly.
  int m_nShownRows = 0;

 private:
  CCReformater* m_pReformater = nullptr;
  int m_nLastRecord = -1;
  CDspCache* m_pPageCache = nullptr;
  int m_bCachePage = 1;
  int m_nInputRecs = 0;
  CFmtSigRec** m_ppInputRecs = nullptr;
  CFmtSigRec* m_pOutputRec = nullptr;
  // The reformatter's parts (each evaluates a run of the montage's channels on one thread), and the input
  // records of a run formatted at once with the ring of its last output records (record k in k % slots).
  std::vector<std::unique_ptr<CCReformater>> m_parts;
  std::vector<std::unique_ptr<CFmtSigRec>> m_runInputs;
  std::vector<CFmtSigRec*> m_runInputPtrs;
  std::vector<std::unique_ptr<CFmtSigRec>> m_runOutputs;
  platform::ChainRun m_chains;  // a run's parts on the work pool
  // Where the reformatter evaluates alone and the file offers it, a continuation's newest record is read
  // straight into the reformatter's inputs: their channels and samples per record.
  bool m_bReadsNewest = false;
  std::vector<UINT> m_newestChannels;
  std::vector<UINT> m_newestCounts;
  // Where the file offers every part's inputs so, a run's records that only a continuation reads are kept
  // as their stored bytes, which each part converts straight into its inputs (its used inputs' channels
  // and samples per record, as GetNewestInputs gives them); the others are read as records.
  bool m_bPartsReadBytes = false;
  std::vector<std::vector<UINT>> m_partChannels;
  std::vector<std::vector<UINT>> m_partCounts;
  std::vector<std::unique_ptr<CByteArray>> m_runBytes;
  std::vector<char> m_runByBytes;  // per input of the run: held as bytes (else as a record)
  LONG* m_pSampleToPoint = nullptr;
  float m_fSensitivity[kMaxChannels] = {};
  float m_fBaseLine[kMaxChannels] = {};
  BYTE m_bShown[kMaxChannels] = {};
  int m_nChanToRow[kMaxChannels] = {};
  int m_nRowToChan[kMaxChannels] = {};
  CFilter* m_pLowFilter = nullptr;
  CFilter* m_pHighFilter = nullptr;
  CFilter* m_pNotchFilter = nullptr;
  BYTE m_bGridOn[kMaxChannels] = {};
  BYTE m_bWide[kMaxChannels] = {};
  int m_nNumGridLines[kNumTypes + 1] = {};
  CFloatArray m_arrGridLines[kNumTypes + 1];
  BYTE m_bDigitalRO[kMaxChannels] = {};
  BYTE m_bSelected[kMaxChannels] = {};
  BYTE m_bNegativeUp[kMaxChannels] = {};
  int m_nTimeScaleTypeMMs = -1;
  CString m_strLowFilter[kMaxChannels];
  CString m_strHighFilter[kMaxChannels];
  int m_bNotchOn[kMaxChannels] = {};
  int m_bFiltersOn[kMaxChannels] = {};
  CString m_strLowFilterOfType[kNumTypes + 1];
  CString m_strHighFilterOfType[kNumTypes + 1];
  int m_bNotchOfType[kNumTypes + 1] = {};
  int m_bSleepFilterOn = 0;
  int m_bFiltersOff = 0;
  int m_bRecordingMontage = 1;
  int m_nRecordsPerPage = 0;
  int m_bTracesAsObserved = 0;
  double m_dTimeLineInterval = 1.0;
  int m_bTimelinesInSeconds = 1;
  int m_nMaximumTimelines = 20;
  float m_fTimeLineStep = 0.0f;
  // S, the samples per record of the recording (the size of m_pSampleToPoint).
  LONG m_nSamplesRecord = 0;
};
