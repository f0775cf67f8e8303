// CProcessorManager: the host of the processing plug-ins (kvtprocessor.h). It creates every processor of the
// registry category "Sequential Processors", keeps them in the byte order of their names, keeps per
// processor the settings chosen for the next run (active, montage, general settings file, additional
// parameter file, ready), and runs the active processors over a recording: it feeds them the records and
// turns what they report into status groups and events.
//
// Who uses it: the review program over a stored recording (mode 1), the recording templates to validate
// their processor lists (mode 1, the editor mode 0) and the recorder program outside the suite during a
// recording (mode 0).
//
// Order of a run: InitSettings (for each recording), set-up (SetActiveAt, SetParamAt,
// RunSessionSettingsAt), InitProcessing, the groups with PGetNumGroupsAt/PGetGroupAt, then per stretch of
// records PStart, PAppend for each record with PRetrieve drained after each, PStop and a drain, and at the
// end PEndProcessing and a last drain.
//
// Ownership: the manager holds one reference on each processor until it is destroyed. The groups made by
// InitProcessing and every event PRetrieve hands out belong to the caller; the manager deletes a group only
// when PSetGroupAt replaces it. An event begun and never handed out is the manager's and is deleted when a
// later begin replaces it and when the run ends. In mode 0 a section is handed out at its begin and still
// changed in place at its end; a caller that deletes it earlier calls PDiscardStatusItem first.
//
// Failed preconditions are reported under the source name "ProcMgr" and the call goes on where it can (an
// index out of range then gives 0, null or an empty text and changes nothing). The per-processor settings
// exist from the first InitSettings on; indexes into them before that raise the invalid-argument
// exception. Everything runs on the thread that made the manager, which initialises COM for itself.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/module.h"
#include "platform/base/object.h"
#include "platform/base/types.h"
#include "workbench/processing/kvtprocessor.h"

class CCReformater;
class CFmtSigRec;
class CLogicalMontage;
class CRecordingMontage;
class CSigFile;
class CStatusGroup;
class CStatusItem;
class CWnd;

// The messages the manager sends the application's main window in mode 0 when a section handed out at its
// begin is closed: first kProcSectionEndChanged with the section's previous end sample as lParam, then
// kProcSectionClosed with the section (CStatusItem*) as lParam.
constexpr UINT kProcSectionClosed = 0x0400 + 550;      // 1574
constexpr UINT kProcSectionEndChanged = 0x0400 + 551;  // 1575

// The text of a processor's settings file: a 32-bit total length L at offset 0, header bytes up to offset
// 61, and from offset 62 a text ended by a zero byte. The text is the bytes from offset 62 up to the
// smaller of L and the file's size, ending at the first zero byte. false, with the text empty, when the file
// does not open or is shorter than 63 bytes.
bool PrcReadSettingsFileText(LPCSTR path, CString* text);

// The montage index of a montage name over the recording montage: 0 for the recording montage's own name,
// k + 1 for the last of its reformatted montages k of that name, -1 for none (or without a montage). Names
// compare byte for byte.
int PrcMontageIndexOf(const CRecordingMontage* montage, const CString& montageName);

// Orders two processors by the byte order (case counts) of their GetName texts: true when the first sorts
// before the second. Each call asks both processors for their names.
template <class T>
bool AlphaLessThan(T* first, T* second);

// What the manager learnt of a processor when it prepared it for a run: its groups as GetGroupAt returned
// them at that moment.
class CProcessorContext {
 public:
  explicit CProcessorContext(IKvtProcessor* processor);
  IKvtProcessor* GetProcessor() const { return m_pProcessor; }
  UINT GetNumGroups() const { return static_cast<UINT>(m_groups.size()); }
  // Null for an index beyond the groups.
  const tagKVTGROUP* GetGroupAt(UINT index) const;

 private:
  IKvtProcessor* m_pProcessor;  // not a reference of its own: the manager's outlives the context
  std::vector<std::unique_ptr<tagKVTGROUP>> m_groups;
};

class CProcessorManager : public CObject {
 public:
  CProcessorManager();
  ~CProcessorManager() override;
  CProcessorManager(const CProcessorManager&) = delete;
  CProcessorManager& operator=(const CProcessorManager&) = delete;

  // The platform's event log is the system's own and read-only: there is no source to register, and the
  // manager writes nothing through one. Keeps a null handle.
  void AddAsEventSource();

  // ---- Processors and their settings ----------------------------------------------------------------
  // Creates the processors of the category, sorts them by name (equal names keep the order they were
  // made in), drops in mode 0 those that may not run during a recording, and loads the event exporter
  // "DaVar.Dll" of the program folder when it has "ExportEvent". Returns 1; the error stays empty.
  int LoadDLLs(int mode, CString& error);
  UINT GetNumProcessors() const { return static_cast<UINT>(m_processors.size()); }
  // No new reference; null for an index beyond the list (reported).
  IKvtProcessor* GetProcessorAt(UINT index) const;
  void GetIDAt(UINT index, CString* first, CString* guid, CString* second, CString* third);
  void SetActiveAt(UINT index, int active);
  int GetActiveAt(UINT index) const;
  int GetReadyStateAt(UINT index) const;
  // Chooses the montage by name (PrcMontageIndexOf; -1: the name is then kept), stores the files and the video flag, and asks the processor
  // whether it is ready. When it is not and error is given, error receives the reason.
  void SetParamAt(UINT index, CString montageName, CString generalPath, CString additionalPath, int videoFlag,
                  CString* error);
  void GetParamAt(UINT index, CString* montageName, CString* generalPath, CString* additionalPath,
                  CString* additionalText, int* videoFlag);
  // A zeroed record filled by the processor.
  tagKVTPROCSTATICSPECS GetStaticSpecsAt(UINT index);
  // The montage, general settings and additional parameter lines the processor uses, with the files' texts.
  CString GetDescriptionAt(UINT index);
  // Runs the set-up dialog for the processor; 1 after OK (the choice is stored and the processor asked
  // again whether it is ready), 0 after Cancel or when a reformatted montage has a label too long for the
  // processors (after the message).
  int RunSessionSettingsAt(UINT index, CWnd* parent);
  // Builds the montage table of the recording montage (kept, not owned) and hands it to every processor
  // in list order. 0 with the processor's text in error at the first refusal (the later processors are not
  // asked); 1 otherwise, every processor then inactive, not ready, without montage and files.
  int InitSettings(const CRecordingMontage* montage, const char* patientId, IProcessingServices* services,
                   CString& error);
  CString GetPatientID() const { return m_strPatientId; }
  int IsInProcessingMode() const { return m_bProcessing; }

  // ---- The run -----------------------------------------------------------------------------------------
  // Prepares the active processors over the recording (kept, not owned). 1 when ready; 0 with the reason
  // in error when an active processor is not ready (nothing prepared) or refuses (" < name > \n" and its
  // text; the processors before it stay prepared, processing mode stays off).
  int InitProcessing(CSigFile*& file, CString& error);
  UINT PGetNumActiveProcessors() const;
  void PGetIDAt(UINT k, CString* first, CString* guid, CString* second, CString* third);
  CString PGetDescriptionAt(UINT k);
  UINT PGetNumGroupsAt(UINT k) const;
  CStatusGroup* PGetGroupAt(UINT k, UINT j) const;
  // Deletes the group it replaces; 1, or 0 for an index out of range (reported, nothing changes).
  int PSetGroupAt(UINT k, UINT j, CStatusGroup* group);
  // The largest creation delays of the active processors in records.
  ULONG PGetMaxSectionCreationDelayRec() const;
  ULONG PGetMaxSectionWithDVDelayRec() const;
  ULONG PGetMaxItemCreationDelayRec() const { return m_nItemDelayRec; }
  // A stretch of records begins at the sample: every reformatter's window fills anew.
  void PStart(LONG firstSample);
  int PHasStarted() const;
  // Feeds one record of the recording (its channels as the file formats them) to the active processors.
  void PAppend(CFmtSigRec* record, UINT recordState, int patientConnected);
  // The next event the processors report: 1 with *item set (the caller's), 0 with *item null when every
  // processor has nothing more.
  int PRetrieve(CStatusItem** item);
  void PDiscardStatusItem(CStatusItem* item);
  int IsPendingItem(CStatusItem* item) const;
  void PStop();
  void PEndProcessing(ISigFile* file);
  // One record per active processor with an adjustable parameter, each with the processor's first
  // identification string at offset 41. The array holds one record per active processor.
  void PGetAdjParam(tagKVTPARAMSPEC* array, UINT& count);
  // To the first active processor whose first identification string is the label, byte for byte.
  void PSetAdjParam(float value, int index, char* label);
  // The latest context of the processor, or null.
  CProcessorContext* GetProcessorContext(IKvtProcessor* processor) const;

  // Tests name the folder "DaVar.Dll" is loaded from; null or empty: the program folder (KvtGetModuleDir).
  static void SetExporterFolderForTesting(LPCSTR folder);

 private:
  struct Settings;
  struct RunProcessor;
  struct Reformatter;
  struct Stretch {
    double time;  // the clock time of the stretch's first record (seconds)
    LONG firstSample;
    LONG endSample;  // one past the last sample fed while the stretch runs, the last after PStop
  };

  bool CheckIndex(UINT index) const;
  bool CheckActive(UINT k) const;
  // The montage table's name of the index, or the kept name.
  CString MontageNameOf(int montageIndex, const CString& keptName) const;
  const CLogicalMontage* MontageAt(int montageIndex) const;
  CString Describe(const tagKVTPROCSTATICSPECS& specs, const CString& montageName, const CString& generalPath,
                   const CString& additionalPath, const CString& additionalText) const;
  void ReleaseProcessors();
  void FreeRun();
  void LoadExporter();
  void UnloadExporter();
  // The time of a sample within the stretches fed; false when it lies in none.
  bool TimeOfSample(LONG sample, double frequency, double* time) const;
  // Turns one reported record into events; 1 when *item was set.
  int TakeItem(RunProcessor& run, const tagKVTITEM& record, CStatusItem** item);
  void DropPending(RunProcessor& run, size_t slot);

  std::vector<IKvtProcessor*> m_processors;
  int m_nMode = 0;
  // The montage table.
  const CRecordingMontage* m_pMontage = nullptr;
  std::vector<tagKVTMTG> m_montages;
  std::vector<char> m_conversionFailed;
  CString m_strPatientId;
  bool m_bInitialised = false;
  // Per processor, indexed like the list (bounds-checked: empty before InitSettings).
  CByteArray m_active;
  CByteArray m_ready;
  CDWordArray m_montageIndex;  // int values
  CStringArray m_generalPath;
  CStringArray m_additionalPath;
  CStringArray m_additionalText;
  CStringArray m_keptMontageName;
  CWordArray m_videoFlag;

  // The run.
  int m_bProcessing = 0;
  int m_bStarted = 0;
  CSigFile* m_pFile = nullptr;
  std::vector<std::unique_ptr<RunProcessor>> m_run;
  std::vector<std::unique_ptr<Reformatter>> m_reformatters;
  std::vector<std::unique_ptr<CProcessorContext>> m_contexts;
  std::vector<Stretch> m_stretches;
  LONG m_nFirstSample = 0;
  LONG m_nFedSamples = 0;
  double m_lastRecordTime = 0;
  bool m_bFirstRecord = false;
  ULONG m_nSectionDelayRec = 0;
  ULONG m_nSectionWithDVDelayRec = 0;
  ULONG m_nItemDelayRec = 0;
  std::unique_ptr<tagKVTITEM> m_pItemRecord;  // the record RetrieveItem fills

  // The event exporter, when it was found with its entry point.
  HMODULE m_hExporter = nullptr;
  void (*m_pExportEvent)(CStatusItem*) = nullptr;
  HANDLE m_hEventSource = nullptr;
  bool m_bCom = false;
};

template <class T>
bool AlphaLessThan(T* first, T* second) {
  char* a = nullptr;
  char* b = nullptr;
  first->GetName(&a);
  second->GetName(&b);
  const bool less = std::strcmp(a ? a : "", b ? b : "") < 0;
  CoTaskMemFree(a);
  CoTaskMemFree(b);
  return less;
}
