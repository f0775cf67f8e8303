// CVSigFile: the review program's view of one opened recording. It wraps the recording's signal file and
// shows it as the record sequence: the signal-file records covered by the displayed parts of the shown
// sections, in recording order, with the gaps removed. Every sample and record number that the document,
// the views, the tools and the dialogs exchange with the file set is a number of this sequence; only the
// file set translates them to the signal file's.
//
// The file set keeps its own sorted copies of the recording's events (clipped to the sequence and rebased
// to its samples), the section list, the selection lists, the selected events, the group order and the
// most-recently-used event names, and keeps them, the signal file and the views in step: every change
// reaches the document as a numbered hint (CSigDoc::UpdateAllViews). Without a document no hint is sent.
//
// Failed preconditions are reported with the source name "VSIGFILE" and the operation goes on in a safe
// way (see each operation); array indexes outside an array raise the framework's invalid-argument
// exception. Main thread only.
#pragma once

#include "commons/datetime.h"
#include "platform/base/coll_ob.h"
#include "platform/base/collections.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "tracescope/document/vstatusitemarray.h"

class CByteArray;
class CKorvantaDatabase;
class CCalibration;
class CDvArchiver;
class CFileHeader;
class CFmtSigRec;
class CPatientInfo;
class CPhysicalMontage;
class CRawSigRec;
class CSigCoDec;
class CSigDoc;
class CSigFile;
class CStatusGroup;
class CStatusItem;
class CWnd;

// One section of the recording: a status item of a group of type 1, and the part of it that is displayed
// (signal-file samples).
struct SECTIONINFO {
  CStatusItem* pItem = nullptr;  // the signal file's item (not owned)
  int bDisplayed = 1;
  LONG nDisplayBegin = 0;
  LONG nDisplayEnd = 0;
};

// A selection over the record sequence: first and last sample (inclusive), and whether it is to be saved
// with its video.
struct SELECTION {
  LONG nFirst = 0;
  LONG nLast = 0;
  int bVideo = 0;
};

// The object of the selection hints 25, 27 and 28: a selection-shaped range.
class CSelectionHint : public CObject {
  DECLARE_DYNAMIC(CSelectionHint)
 public:
  CSelectionHint(LONG first, LONG last, int video) {
    m_sel.nFirst = first;
    m_sel.nLast = last;
    m_sel.bVideo = video;
  }
  explicit CSelectionHint(const SELECTION& sel) : m_sel(sel) {}
  SELECTION m_sel;
};

// The event name last used or proposed for a group (keyed by the group's name, compared exactly).
struct MRUEVENTNAME {
  CString strGroup;
  CString strEventName;
  int nConfirmed = 0;
};

class CVSigFile : public CObject {
 public:
  // Document hints sent by the file set.
  enum : int {
    kHintLayout = 11,
    kHintItemAdding = 12,
    kHintItemAdded = 13,
    kHintItemRemoving = 14,
    kHintItemSelection = 15,
    kHintGroupAdding = 17,
    kHintGroupAdded = 18,
    kHintGroupDeleting = 19,
    kHintGroupDeleted = 20,
    kHintGroupReplacing = 21,
    kHintGroupReplaced = 22,
    kHintMontageChanging = 23,
    kHintMontageChanged = 24,
    kHintSelectionCut = 25,
    kHintSelectionStep = 26,
    kHintSelectionRange = 27,
    kHintSelectionRemoved = 28,
    kHintItemChanged = 33,
  };
  // Runs from which the sequence's rebuild shows a progress dialog instead of the wait cursor.
  static constexpr int kProgressRuns = 50;

  ~CVSigFile() override;
  CVSigFile(const CVSigFile&) = delete;
  CVSigFile& operator=(const CVSigFile&) = delete;

  // ---- Opening and closing ---------------------------------------------------------------------------

  // Opens the recording at the path as a file set reporting to the document (may be null). In the browse
  // edition only the native format opens, always read-only, and a failure shows message 61400; otherwise
  // the format factory chooses the format (asked for its 24-hour check) and a failure leaves its code in
  // *error and shows nothing. Null on failure, after enabling the main window again.
  static CVSigFile* Open(CSigDoc* doc, LPCSTR path, int readOnly, LONG* error);
  // Closes the signal file (flushing it unless read-only), deletes the event copies and this object. 1.
  int Close();
  // The signal file's Flush (a failure it raises counts as a failed flush); the modified flag follows. On
  // failure *error (when given) receives the system code of the failed write, ERROR_WRITE_FAULT when the
  // signal file gives none.
  int Flush(LONG* error = nullptr);
  int IsModified() const { return m_bModified; }
  // Counts the changes announced to the document (every hint): equal counts mean no announced change between.
  UINT GetChangeCount() const { return m_nChanges; }
  // Rebuilds the record sequence when the layout changed, empties the selection list and sends hint 11.
  void ApplySectionLayout(CWnd* progressParent);
  BOOL IsLayoutChanged() const { return m_bLayoutChanged; }

  // ---- Records of the sequence -------------------------------------------------------------------------

  int GetNumRecords() const { return m_nRecords; }
  BOOL IsWholeRecording() const;
  int GetCurrentRecord() const { return m_nCurrentRecord; }
  // A record outside the sequence is reported and the current record stays.
  void MoveTo(int record);
  void MoveFirst() { m_nCurrentRecord = 0; }
  void MoveLast() { m_nCurrentRecord = m_nRecords - 1; }
  // Past the end (or before the start): reported, and the current record stays.
  void MoveNext();
  void MovePrev();
  BOOL IsBOF() const { return m_nCurrentRecord == -1; }
  BOOL IsEOF() const { return m_nCurrentRecord == m_nRecords; }
  // The signal file's record of the current record, read in the form asked. A current record outside the
  // sequence is reported and fails as a failed read does (0).
  int ReadFmtRecord(CFmtSigRec* record);
  // The current record's channels, each to a place of its own (see CSigFile::ReadChannels).
  int CanReadChannels(const UINT* channels, const UINT* counts, size_t n) const;
  int ReadChannels(const UINT* channels, const UINT* counts, float* const* to, size_t n, CSDateTime& time);
  // The channels of a record's bytes as ReadRecordBytes gave them (see CSigFile::ReadChannelsOfBytes).
  int ReadChannelsOfBytes(const CByteArray& bytes, const UINT* channels, const UINT* counts, float* const* to, size_t n,
                          CSDateTime& time) const;
  int ReadRawRecord(CRawSigRec* record);
  int ReadRecordBytes(CByteArray* bytes);
  // The signal file's record and sample of a record and sample of the sequence; beyond the sequence:
  // reported, -1.
  int GetFileRecord(int record) const;
  int GetFileSample(UINT sample) const;
  // The position of a signal-file record in the sequence (by halving search); reported when the record is
  // not in the sequence (the position found is returned all the same, -1 for an empty sequence).
  int FindRecordIndex(int fileRecord) const;

  // ---- Times and samples (samples of the sequence; only the section copies are consulted) --------------

  // The section copy whose begin tells the time of a sample: of those that hold it, the one that begins
  // last; null when none holds it.
  const CStatusItem* FindSectionAtSample(LONG sample) const;
  CSDateTime GetTimeAtSample(LONG sample) const;
  // The sample at a time: inside a section the sample there (found := 1); between sections the nearer
  // edge (found untouched); no section: -1 (found := 0).
  LONG GetSampleAtTime(CSDateTime time, int* found) const;
  // The time from sample 0 as a date-time of year 1, January, day = whole days (at least 1).
  CSDateTime GetElapsedTimeAtSample(LONG sample) const;

  // ---- The signal file ---------------------------------------------------------------------------------

  CSigFile* GetSigFile() const { return m_pSigFile; }
  LPCSTR GetFileName() const;
  int IsReadOnly() const;
  int IsIOError() const;
  void ClearIOError();
  const CFileHeader* GetFileHeader() const;
  const CPatientInfo* GetPatientInfo() const;
  const CPhysicalMontage* GetPhysicalMontage() const;
  const CCalibration* GetCalibration() const;
  void SetCalibration(CCalibration* calibration);
  const CSigCoDec* GetSigCoDec() const;
  double GetTrueFrequency() const;
  CRawSigRec* CreateCompatibleRawCapturon() const;
  CFmtSigRec* CreateCompatibleFmtCapturon() const;
  UINT GetNumChannels() const;
  UINT GetSamplesRecord() const;
  UINT GetSamplesChannel(UINT channel) const;
  BOOL HasSigExtension() const { return m_bSigExtension; }
  // The video archiver that the size estimate of a save prepared; null when there is none.
  CDvArchiver* GetDvArchiver() const { return m_pDvArchiver; }
  CSigDoc* GetDocument() const { return m_pDoc; }

  // Takes the montage over: a copy goes to the signal file between hints 23 and 24, the sequence is
  // rebuilt, and the montage given is deleted.
  void SetPhysicalMontage(CPhysicalMontage* montage);
  // The calibration dialog over the signal file; after OK the sequence is rebuilt and hint 11 sent.
  void OnCalibration(int option);

  // ---- Events ------------------------------------------------------------------------------------------

  int GetNumStatusItems() const { return static_cast<int>(m_items.GetSize()); }
  CStatusItem* GetStatusItemAt(int index) const;
  // The event, in samples of the sequence, is taken over (hints 12 and 13).
  void AddStatusItem(CStatusItem* item);
  // Removes and deletes the copy at the index and its source event in the signal file (hint 14).
  void RemoveStatusItemAt(int index);
  // Removes the copy, and with its dependents the detections of the dependent group inside it.
  void DeleteStatusItem(CStatusItem* item, BOOL withDependents);
  // An edit of the copy: the copy goes as DeleteStatusItem takes it (without dependents) and the edited
  // event (samples of the sequence, taken over) is added in its place. An edge the edit left where the copy
  // had it keeps its source event's sample and time, and a section its displayed range there, so a section
  // clipped to the sequence keeps the part outside it; a moved edge goes to its new place.
  void ReplaceStatusItem(CStatusItem* item, CStatusItem* edited);
  void NotifyStatusItemChanged(CStatusItem* item);
  void NotifyStatusItemChangedAt(int index);
  // The signal file's event that a copy stands for; null for a run marker or an unknown pointer.
  const CStatusItem* GetSourceItem(const CStatusItem* item) const;

  // ---- Groups ------------------------------------------------------------------------------------------

  UINT GetNumGroups() const;
  const CStatusGroup* GetGroupAt(UINT index) const;
  // The signal file takes the group over (hints 17 and 18).
  void AddGroup(CStatusGroup* group);
  // The signal file's group at the index takes the new group's contents; the group given is taken over
  // and deleted (hints 21 and 22, the latter with the signal file's group). 1.
  int UpdateGroup(UINT index, CStatusGroup* group);
  // Deletes the group with its events (hints 19 and 20).
  void DeleteGroup(UINT index);
  int GetNumOrderedGroups() const { return static_cast<int>(m_groupOrder.GetSize()); }
  const CStatusGroup* GetOrderedGroupAt(int position) const;
  int UpdateOrderedGroupAt(int position, CStatusGroup* group);
  void DeleteOrderedGroupAt(int position);
  void RebuildShownGroupLists();

  // ---- Selected events (not owned) ---------------------------------------------------------------------

  void AddSelectedItem(CStatusItem* item);
  BOOL IsItemSelected(const CStatusItem* item) const;
  void ClearSelectedItems();
  int GetNumSelectedItems() const { return static_cast<int>(m_selectedItems.GetSize()); }

  // ---- Most-recently-used event names ------------------------------------------------------------------

  void SetMruEventName(LPCSTR group, LPCSTR eventName, int confirmed);
  // Reported, and ".", for a group never set.
  CString GetMruEventName(LPCSTR group) const;
  int GetMruEventValue(LPCSTR group) const;
  void RefreshMruEventNames();
  // The main frame's hypnogram bar back to its empty state, by its one-line mode.
  static void ResetHypnogramBar();

  // ---- Section groups and sections -----------------------------------------------------------------------

  int GetNumSectionGroups() const { return static_cast<int>(m_sectionGroupShown.GetSize()); }
  const CStatusGroup* GetSectionGroupAt(int number) const;
  int GetSectionGroupNumber(const CStatusGroup* group) const;
  BOOL IsSectionGroupShown(int number) const;
  void ShowSectionGroup(int number, BOOL shown);
  const CPtrArray& GetShownSectionGroups() const { return m_shownSectionGroups; }
  BOOL IsSectionGroupFullyDisplayed(const CStatusGroup* group) const;
  const CStatusGroup* GetLtmSectionGroup() const;

  int GetNumShownSections() const { return m_nShownSections; }
  int GetNumDisplayedSections() const;
  int GetShownSectionGroupNumber(int shown) const;
  CString GetShownSectionGroupName(int shown) const;
  CString GetShownSectionGroupID(int shown) const;
  COLORREF GetShownSectionColor(int shown) const;
  LONG GetShownSectionBeginSample(int shown) const;
  LONG GetShownSectionEndSample(int shown) const;
  CSDateTime GetShownSectionBeginTime(int shown) const;
  CSDateTime GetShownSectionEndTime(int shown) const;
  LONG GetShownSectionDisplayBegin(int shown) const;
  LONG GetShownSectionDisplayEnd(int shown) const;
  CSDateTime GetShownSectionStartTime(int shown) const;
  CSDateTime GetShownSectionStopTime(int shown) const;
  BOOL IsShownSectionDisplayed(int shown) const;
  void SetShownSectionDisplayed(int shown, BOOL displayed);
  BOOL IsInDisplayedList(int shown) const;
  void SetShownSectionRange(int shown, CSDateTime from, CSDateTime to);
  void SetGroupSectionsRange(int number, CSTimeSpan skip, CSTimeSpan cut);

  // ---- Selections (samples of the sequence) ------------------------------------------------------------

  BOOL HasSelections() const { return !m_selections.IsEmpty(); }
  int GetNumSelections() const { return static_cast<int>(m_selections.GetSize()); }
  SELECTION GetSelectionAt(int index) const;
  SELECTION GetNextSelection(int* position) const;
  SELECTION GetNextSelectionRun(int* position) const;
  void AddSelection(LONG first, LONG last, int video);
  void RemoveSelectionRange(LONG first, LONG last);
  void InvertSelections();
  int GetNumMarkedSelections() const { return static_cast<int>(m_markedSelections.GetSize()); }
  SELECTION GetMarkedSelectionAt(int index) const;
  void ReplaceMarkedSelections(LONG first, LONG last, BOOL copyOnly, int video, BOOL startFromSelections);
  void ClearMarkedSelections(BOOL copyOnly, LONG first, LONG last);

  // ---- Saving the selections as a new recording (samples of the sequence) -------------------------------

  // Writes the selection list as a new recording of the file type (1 native, 2 legacy DOS, 5 through the
  // signal-file server) with the video of the selections marked for it, and registers it: in the catalogue
  // when one is given, else in the temporary recording repository. 0 when any step failed (after its
  // message); the new recording stays written when only its registration failed.
  BOOL SaveAsRecording(CKorvantaDatabase* catalogue, LPCSTR name, LPCSTR target, UINT fileType, LPCSTR folderId,
                       LPCSTR createdBy, LPCSTR assignedTo, int fileCopyStatus, BOOL edited);
  // Writes the selection runs as a new recording; its bytes (signal and status file) and creation time.
  // A cancelled or failed write leaves no target.
  BOOL WriteRecording(LPCSTR name, LPCSTR target, UINT fileType, __int64* size, CSDateTime* created);
  // Archives the video of the selections marked for it into "DV\" beside the target; its bytes (-1: none).
  BOOL ArchiveVideo(LPCSTR target, __int64* videoSize);
  // The bytes that saving the marked selections would take: signal and status share, and video share. 1.
  int EstimateSelectionSize(__int64* signalBytes, __int64* videoBytes, BOOL withVideo);

  // ---- Processors ----------------------------------------------------------------------------------------

  // The reader chooses processing plug-ins in the processors dialog; the records of the selection runs are
  // fed to them with a progress dialog, and the groups and events they return are added. 1 when the run
  // went to its end (also when the reader stopped it), 0 when it was refused (a group name declared twice
  // or already in the recording, logged), cancelled in the processors dialog, failed to start (after the
  // manager's message) or met a record it could not read.
  BOOL RunProcessors();

 private:
  explicit CVSigFile(CSigDoc* doc);

  void Hint(int hint, CObject* object);
  // Adds the event (samples of the sequence, taken over) whose signal-file event is to run over the file
  // samples and times given.
  void StoreStatusItem(CStatusItem* item, LONG fileBegin, const CSDateTime& beginTime, LONG fileEnd,
                       const CSDateTime& endTime);
  void BuildRecordSequence();
  // After a rebuild outside ApplySectionLayout, given the record table before it: a layout the section
  // dialogs changed and did not apply yet takes effect with the rebuild, and when the sequence is another
  // one the selections, which number the samples of the sequence that was, go as an applied layout takes
  // them. The layout stays to be applied, which tells the views.
  void DropSelectionsOfAnotherSequence(const LONG* recordsBefore, int countBefore);
  // Whether every displayed record of the group's sections is a record of the sequence as last built.
  bool IsSectionGroupInSequence(const CStatusGroup* group) const;
  void RebuildDisplayedSections();
  void RebuildShownSections();
  // The signal-file sample of a sequence sample; reported and clamped into the sequence when outside.
  LONG ToFileSample(LONG sample) const;
  // The index of the signal file's event, found by its samples; -1 when it is not there.
  int FindSourceIndex(const CStatusItem* source) const;
  // The index of this very copy in the sorted array (by halving search, then among those that sort alike);
  // -1 when it is not there.
  int FindItemIndex(const CStatusItem* item) const;
  // The entry of m_sections for a section event; -1 when none.
  int FindSection(const CStatusItem* source) const;
  const SECTIONINFO& ShownSection(int shown) const;
  SECTIONINFO& ShownSection(int shown);
  // Inserts the copy into m_items and maps it to its source (null: a run marker).
  void InsertCopy(CStatusItem* copy, const CStatusItem* source);
  void RemoveCopyOf(const CStatusItem* source, const CStatusItem* except);
  // Merges a new selection into a sorted list (steps 3 and 4 of adding one): the entries it covers or
  // overlaps are removed, widened into it or cut back; pending keeps what is still to be inserted, and the
  // result is the place where it goes.
  static INT_PTR MergeSelection(CArray<SELECTION>& list, SELECTION& pending);
  static void JoinVideoSelections(CArray<SELECTION>& list);
  void CutSelections(CArray<SELECTION>& list, LONG first, LONG last, bool notify);
  // What a processor is told of the record at the sample (of the sequence): the kind by the displayed
  // electrode-test, calibration and release sections there, and 0 for connected inside a displayed
  // patient-not-connected section (later sections win).
  void RecordStateAt(LONG sample, UINT* kind, int* connected) const;

  int m_bLayoutChanged = 1;
  CSigFile* m_pSigFile = nullptr;
  CVStatusItemArray m_items;
  CMapPtrToPtr m_copyToOriginal{1024};
  int m_nRecords = 0;
  int m_nCurrentRecord = 0;
  LONG* m_pRecordTable = nullptr;
  CByteArray m_sectionGroupShown;
  CArray<SECTIONINFO> m_sections;
  int m_nShownSections = 0;
  // 32-bit entries: a recording can hold more sections than a 16-bit index names.
  CDWordArray m_shownSections;
  CDWordArray m_displayedSections;
  CSigDoc* m_pDoc = nullptr;
  int m_bModified = 0;
  UINT m_nChanges = 0;
  CArray<SELECTION> m_selections;
  CArray<SELECTION> m_markedSelections;
  CMapPtrToWord m_groupToSectionGroup{10};
  CObArray m_selectedItems;
  CWnd* m_pProgressParent = nullptr;
  int m_bSigExtension = 0;
  CDvArchiver* m_pDvArchiver = nullptr;
  CDWordArray m_groupOrder;
  CPtrArray m_shownSectionGroups;
  CList<MRUEVENTNAME> m_mruEventNames{10};
};

// 1 when the path, upper-cased, holds ".SIG" at an index of 1 or more.
int HasSigExtension(LPCSTR path);
