// The settings dialogs the trend modules open, reached through a registry: the modules do not link the
// dialogs, the program's dialog classes register themselves (liveplot/dialogs/ fills the entries when it is
// linked), and the tests register scripted doubles.
//
// One entry per dialog class, keyed by the module-side type below (its kClassName names the class that
// serves it). An entry builds an object from the dialog's constructor arguments (its Args); DoModal runs it
// modally and gives IDOK when the user accepted; the getters then answer what the dialog gives back. The
// getters belong to the type's Answers, from which the type derives: a dialog class serves an entry by
// deriving from the type and filling those answers before DoModal returns.
//
// EditSettings of a kind opens its dialog with OpenModuleDialog: without a registered entry that reports a
// failed precondition under the kind's source unit and gives null, and EditSettings returns 1 with the
// module unchanged. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
#include "liveplot/modules/modulealarm.h"
#include "liveplot/modules/modulerecord.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CSigFileManager;
class CWnd;

// What every module dialog is: its arguments, what it answers (the answers' fields and getters), and the
// modal run.
template <class ArgsT, class AnswersT>
class CModuleDialog : public AnswersT {
 public:
  using Args = ArgsT;
  using Answers = AnswersT;
  explicit CModuleDialog(const Args& args) : m_args(args) {}
  virtual ~CModuleDialog() = default;
  CModuleDialog(const CModuleDialog&) = delete;
  CModuleDialog& operator=(const CModuleDialog&) = delete;

  // Runs the dialog modally: IDOK when the user accepted, another result when the dialog was left.
  virtual INT_PTR DoModal() = 0;
  // The constructor arguments it was given.
  const Args& GetArgs() const { return m_args; }
  // What the getters answer, which the dialog fills when it ends.
  Answers& Answered() { return *this; }

 protected:
  Args m_args;
};

// The registry. Register and Create are keyed by the module-side dialog type.
class CModuleDialogs {
 public:
  template <class Dialog>
  using Factory = std::function<std::unique_ptr<Dialog>(const typename Dialog::Args&)>;

  // Registers the entry of a dialog type (an empty factory removes it); returns the entry it replaces.
  template <class Dialog>
  static Factory<Dialog> Register(Factory<Dialog> factory) {
    return std::exchange(Slot<Dialog>(), std::move(factory));
  }
  template <class Dialog>
  static bool IsRegistered() {
    return static_cast<bool>(Slot<Dialog>());
  }
  // The dialog built by the entry, or null when none is registered (or the entry built none).
  template <class Dialog>
  static std::unique_ptr<Dialog> Create(const typename Dialog::Args& args) {
    return Slot<Dialog>() ? Slot<Dialog>()(args) : nullptr;
  }

 private:
  template <class Dialog>
  static Factory<Dialog>& Slot() {
    static Factory<Dialog> slot;
    return slot;
  }
};

// The dialog for a module's EditSettings: null after reporting a failed precondition (KvtDumpStack,
// KvtAssert with the unit and the line) when no entry builds one.
template <class Dialog>
std::unique_ptr<Dialog> OpenModuleDialog(const typename Dialog::Args& args, const char* unit, LONG line) {
  std::unique_ptr<Dialog> dialog = CModuleDialogs::Create<Dialog>(args);
  if (!dialog) {
    KvtDumpStack();
    KvtAssert(nullptr, unit, line);
  }
  return dialog;
}

// ---- What several dialogs share ------------------------------------------------------------------------------

// The Y ranges of the bar and the line display, with their zoom steps (percent).
struct tagDLGYSCALES {
  double dBarYMin = 0, dBarYMax = 10;
  int nBarYIncrement = 20;
  double dLineYMin = 0, dLineYMax = 10;
  int nLineYIncrement = 20;

  double GetBarYMin() const { return dBarYMin; }
  double GetBarYMax() const { return dBarYMax; }
  int GetBarYIncrement() const { return nBarYIncrement; }
  double GetLineYMin() const { return dLineYMin; }
  double GetLineYMax() const { return dLineYMax; }
  int GetLineYIncrement() const { return nLineYIncrement; }
  bool operator==(const tagDLGYSCALES&) const = default;
};

// The alarm limits and times.
struct tagDLGALARM {
  tagALARMLIMITS limits;

  double GetAlarmMax() const { return limits.dAmax; }
  double GetAlarmMin() const { return limits.dAmin; }
  int GetAlarmT1() const { return limits.nT1; }
  int GetAlarmT2() const { return limits.nT2; }
};

// What every module dialog is handed first: its parent (the modules pass none), the graph's position in the
// workspace's list (-1 for a graph being added) and the recording manager.
struct tagDLGARGS {
  CWnd* pParent = nullptr;
  int nGraphIndex = -1;
  CSigFileManager* pManager = nullptr;
  CString strName;
};

// ---- The standard module's property sheet -------------------------------------------------------------------

// The sixteen analysis settings, in their stored order (times in seconds, -1: not chosen), with the analysis
// page's getters.
struct tagSTDANALYSIS {
  int nAnalysisType = -1;
  int nCountMode = -1;
  int nCountUnit = -1;
  int nCountUnitSeconds = 20;
  int nCountWindowLength = 60;
  int nCountRefreshRate = 60;
  int nDurationMode = -1;
  int nDurationWindowLength = 60;
  int nDurationRefreshRate = 60;
  int nDurationStatistic = -1;
  int nWindowDurationStatistic = -1;
  int nValueMode = -1;
  int nValueWindowLength = 60;
  int nValueStepLength = 60;
  int nWindowValueStatistic = -1;
  int nEpochValueStatistic = -1;

  int GetAnalysisType() const { return nAnalysisType; }
  int GetCountMode() const { return nCountMode; }
  int GetCountUnit() const { return nCountUnit; }
  int GetCountUnitSeconds() const { return nCountUnitSeconds; }
  int GetCountWindowLength() const { return nCountWindowLength; }
  int GetCountRefreshRate() const { return nCountRefreshRate; }
  int GetDurationMode() const { return nDurationMode; }
  int GetDurationWindowLength() const { return nDurationWindowLength; }
  int GetDurationRefreshRate() const { return nDurationRefreshRate; }
  int GetDurationStatistic() const { return nDurationStatistic; }
  int GetWindowDurationStatistic() const { return nWindowDurationStatistic; }
  int GetValueMode() const { return nValueMode; }
  int GetValueWindowLength() const { return nValueWindowLength; }
  int GetValueStepLength() const { return nValueStepLength; }
  int GetWindowValueStatistic() const { return nWindowValueStatistic; }
  int GetEpochValueStatistic() const { return nEpochValueStatistic; }
  bool operator==(const tagSTDANALYSIS&) const = default;
};

// The identification page's answers.
struct tagSTDMODIDEN {
  int bCompleted = 0;
  CString strGraphName;
  CString strDescription;
  int nDataType = 0;
  int nMontageIndex = -1;
  int nChannelIndex = -1;
  int nEventGroupIndex = -1;
  std::vector<int> events;  // the selected events' indexes among the group's default event names
  int nPropertyGroupIndex = -1;
  std::vector<int> propertyEvents;
  int nPropertyIndex = -1;

  // Whether the user left the page with the next button (else the sheet was cancelled).
  int IsCompleted() const { return bCompleted; }
  CString GetGraphName() const { return strGraphName; }
  CString GetDescription() const { return strDescription; }
  int GetDataType() const { return nDataType; }
  int GetMontageIndex() const { return nMontageIndex; }
  int GetChannelIndex() const { return nChannelIndex; }
  int GetEventGroupIndex() const { return nEventGroupIndex; }
  int GetEventCount() const { return static_cast<int>(events.size()); }
  // The event index at a position (-1 beyond the count).
  int GetEvent(int position) const { return At(events, position); }
  int GetPropertyGroupIndex() const { return nPropertyGroupIndex; }
  int GetPropertyEventCount() const { return static_cast<int>(propertyEvents.size()); }
  int GetPropertyEvent(int position) const { return At(propertyEvents, position); }
  int GetPropertyIndex() const { return nPropertyIndex; }

 private:
  static int At(const std::vector<int>& list, int position) {
    return position >= 0 && position < static_cast<int>(list.size()) ? list[static_cast<size_t>(position)] : -1;
  }
};

// The display and alarm page's answers.
struct tagSTDMODDISP : tagDLGYSCALES, tagDLGALARM {
  int nDisplayType = -1;
  CString strYUnit;
  int nDecimals = 2;
  COLORREF crColor = 0;
  int bAlarmEnabled = 0;
  int bFlashEnabled = 0;

  int GetDisplayType() const { return nDisplayType; }
  CString GetYUnit() const { return strYUnit; }
  int GetDecimals() const { return nDecimals; }
  COLORREF GetColor() const { return crColor; }
  int IsAlarmEnabled() const { return bAlarmEnabled; }
  int GetFlashEnabled() const { return bFlashEnabled; }
};

struct tagSTDMODSHEETARGS : tagDLGARGS {
  CString strDescription;
  int nDataType = 0;
  int nMontageIndex = -1;
  int nChannelIndex = -1;
  int nEventGroupIndex = -1;
  std::vector<int> events;
  int nPropertyGroupIndex = -1;
  std::vector<int> propertyEvents;
  int nPropertyIndex = -1;
  tagSTDANALYSIS analysis;
  int nDisplayStyle = -1;
  CString strYUnit;
  tagDLGYSCALES scales;
  int nDecimals = 2;
  COLORREF crColor = 0;
  tagALARMLIMITS alarm;
  int bFlash = 0;
};
struct tagSTDMODSHEETANSWERS {
  tagSTDMODIDEN iden;
  tagSTDANALYSIS anal;
  tagSTDMODDISP disp;

  const tagSTDMODIDEN& GetPageIden() const { return iden; }
  const tagSTDANALYSIS& GetPageAnal() const { return anal; }
  const tagSTDMODDISP& GetPageDisp() const { return disp; }
};

// The standard module's three-page property sheet; its modal result is not used, the identification page
// tells whether it was completed.
class CModDlgStdSheet : public CModuleDialog<tagSTDMODSHEETARGS, tagSTDMODSHEETANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgStdModPropSheet";
  using CModuleDialog::CModuleDialog;
};

// ---- The colour density spectral array ----------------------------------------------------------------------

struct tagCDSPECTRAARGS : tagDLGARGS {  // graph index -1: the dialog proposes "CDSA" and the channel text
  int nMontageIndex = 0;
  int nChannelIndex = 0;
  int bSynchronise = 0;
  int nSegmentLength = 30;  // seconds
  int nOverlap = 0;         // percent
  double dFftLength = 0;    // seconds
  int nMinFrequency = 0;
  int nMaxFrequency = 0;
  int bLinear = 1;
  int nColorMapLow = 0;
  int nColorMapHigh = 100;
  int bColorScaleEditable = 1;  // 0 disables the colour-map controls
};
struct tagCDSPECTRAANSWERS {
  CString strGraphName;
  int nMontageIndex = 0;
  int nChannelIndex = 0;
  CString strMontageName;
  CString strChannelName;
  int bSyncWithEpoch = 0;
  int nEpochSize = 30;
  int nOverlap = 0;
  double dFftLength = 0;
  int nMinFrequency = 0;
  int nMaxFrequency = 0;
  int bLinearAmplitude = 1;
  int nColorMapLow = 0;
  int nColorMapHigh = 100;

  CString GetGraphName() const { return strGraphName; }
  int GetMontageIndex() const { return nMontageIndex; }
  int GetChannelIndex() const { return nChannelIndex; }
  CString GetMontageName() const { return strMontageName; }
  CString GetChannelName() const { return strChannelName; }
  int GetSyncWithEpoch() const { return bSyncWithEpoch; }
  int GetEpochSize() const { return nEpochSize; }
  int GetOverlap() const { return nOverlap; }
  double GetFftLength() const { return dFftLength; }
  int GetMinFrequency() const { return nMinFrequency; }
  int GetMaxFrequency() const { return nMaxFrequency; }
  int GetLinearAmplitude() const { return bLinearAmplitude; }
  int GetColorMapLow() const { return nColorMapLow; }
  int GetColorMapHigh() const { return nColorMapHigh; }
};
class CModDlgCDSpectra : public CModuleDialog<tagCDSPECTRAARGS, tagCDSPECTRAANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgDedModCDSpectra";
  using CModuleDialog::CModuleDialog;
};

// ---- The spectral function ----------------------------------------------------------------------------------

struct tagSPECTRALARGS : tagDLGARGS {
  int nEventGroupIndex = 0;
  int bSingleWaveform = 1;
  std::vector<int> wave1;  // the property indexes of wave 1 (their count is the vector's size)
  std::vector<int> wave2;
  COLORREF crColor = 0;
  int nPowerMeasure = 0;
  int nCombination = 0;
  CString strYUnit;
  int nDisplayType = -1;
  tagDLGYSCALES scales;
  int nDecimals = 2;
  int bFlash = 0;
  tagALARMLIMITS alarm;
  int bCompatible = 0;
};
struct tagSPECTRALANSWERS : tagDLGYSCALES, tagDLGALARM {
  CString strGraphName;
  int nEventGroup = 0;
  CString strEventGroupName;
  int bSingleWaveform = 1;
  tagINDEXEDNAMES wave1;  // property indexes and keys
  tagINDEXEDNAMES wave2;
  COLORREF crColor = 0;
  int nPowerMeasure = 0;
  int nCombination = 0;
  CString strYUnit;
  int nDisplayType = -1;
  int nDecimals = 2;
  int bFlashEnabled = 0;

  CString GetGraphName() const { return strGraphName; }
  int GetEventGroup() const { return nEventGroup; }
  CString GetEventGroupName() const { return strEventGroupName; }
  int GetSingleWaveform() const { return bSingleWaveform; }
  int GetWave1Count() const { return wave1.GetCount(); }
  int GetWave2Count() const { return wave2.GetCount(); }
  // The property index and key of wave 1 or 2 at position j (-1 and empty beyond the count).
  int GetWave1Channel(int j) const { return IndexAt(wave1, j); }
  int GetWave2Channel(int j) const { return IndexAt(wave2, j); }
  CString GetWave1ChannelName(int j) const { return NameAt(wave1, j); }
  CString GetWave2ChannelName(int j) const { return NameAt(wave2, j); }
  COLORREF GetColor() const { return crColor; }
  int GetPowerMeasure() const { return nPowerMeasure; }
  int GetCombination() const { return nCombination; }
  CString GetYUnit() const { return strYUnit; }
  int GetDisplayType() const { return nDisplayType; }
  int GetDecimals() const { return nDecimals; }
  int GetFlashEnabled() const { return bFlashEnabled; }

 private:
  static int IndexAt(const tagINDEXEDNAMES& list, int j) {
    return j >= 0 && j < list.GetCount() ? list.indexes[static_cast<size_t>(j)] : -1;
  }
  static CString NameAt(const tagINDEXEDNAMES& list, int j) {
    return j >= 0 && j < static_cast<int>(list.names.size()) ? list.names[static_cast<size_t>(j)] : CString();
  }
};
class CModDlgSpectral : public CModuleDialog<tagSPECTRALARGS, tagSPECTRALANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgDedModSpectral";
  using CModuleDialog::CModuleDialog;
};

// ---- The cerebral function monitor --------------------------------------------------------------------------

struct tagCFMARGS : tagDLGARGS {
  int nMontageIndex = 0;
  int nChannelIndex = 0;
  int nWindowLength = 10;
  COLORREF crColor = 0;
  tagALARMLIMITS alarm;
};
struct tagCFMANSWERS : tagDLGALARM {
  CString strGraphName;
  int nMontageIndex = 0;
  int nChannel = 0;
  CString strMontageName;
  CString strChannelName;
  int nWindowSize = 10;  // 5, 10 or 30
  COLORREF crColor = 0;

  CString GetGraphName() const { return strGraphName; }
  int GetMontageIndex() const { return nMontageIndex; }
  int GetChannel() const { return nChannel; }
  CString GetMontageName() const { return strMontageName; }
  CString GetChannelName() const { return strChannelName; }
  int GetWindowSize() const { return nWindowSize; }
  COLORREF GetColor() const { return crColor; }
};
class CModDlgCFM : public CModuleDialog<tagCFMARGS, tagCFMANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgDedModCFM";
  using CModuleDialog::CModuleDialog;
};

// ---- The PAP pressure ---------------------------------------------------------------------------------------

struct tagCPAPARGS : tagDLGARGS {
  int nSource = -1;
  int nChannelIndex = -1;
  int bOverStageEpoch = 1;
  int nWindowLength = 30;
  int nEventGroupIndex = -1;
  int nDisplayType = -1;
  double dYMin = 0, dYMax = 10;
  int nYIncrement = 20;
  int nDecimals = 2;
  COLORREF crColor = 0;
};
struct tagCPAPANSWERS {
  CString strGraphName;
  int nSource = -1;  // 0 channel, 1 event group, 2 epoch-marker property
  int nChannel = -1;
  CString strChannelName;
  int bOverStageEpoch = 0;
  int nWindowLength = 30;
  int nEvent = -1;
  CString strEventName;
  int nDisplayType = -1;  // 0 line graph, 1 digital read-out
  double dYMin = 0, dYMax = 10;
  int nYIncrement = 20;
  int nDecimals = 2;
  COLORREF crColor = 0;

  CString GetGraphName() const { return strGraphName; }
  int GetSource() const { return nSource; }
  int GetChannel() const { return nChannel; }
  CString GetChannelName() const { return strChannelName; }
  int GetOverStageEpoch() const { return bOverStageEpoch; }
  int GetWindowLength() const { return nWindowLength; }
  int GetEvent() const { return nEvent; }
  CString GetEventName() const { return strEventName; }
  int GetDisplayType() const { return nDisplayType; }
  double GetYMin() const { return dYMin; }
  double GetYMax() const { return dYMax; }
  int GetYIncrement() const { return nYIncrement; }
  int GetDecimals() const { return nDecimals; }
  COLORREF GetColor() const { return crColor; }
};
class CModDlgCPAP : public CModuleDialog<tagCPAPARGS, tagCPAPANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgDedModCPAP";
  using CModuleDialog::CModuleDialog;
};

// ---- The heart rate -----------------------------------------------------------------------------------------

struct tagECGARGS : tagDLGARGS {
  int nMontageIndex = 0;
  int nChannelIndex = 0;
  int nAveraging = -1;
  int nWindowLength = 60;
  int nStep = 60;
  int nDisplayType = -1;
  tagDLGYSCALES scales{30, 150, 20, 30, 150, 20};
  int nDecimals = 2;
  int bFlash = 0;
  COLORREF crColor = 0;
  int bLargeTWave = 0;
  int bExcludeRR = 0;
  tagALARMLIMITS alarm;
};
struct tagECGANSWERS : tagDLGYSCALES, tagDLGALARM {
  CString strGraphName;
  int nMontageIndex = 0;
  int nChannel = 0;
  CString strMontageName;
  CString strChannelName;
  int nAveragingMode = -1;  // 0 time window, 1 epochs
  int nWindowLength = 60;
  int nRefreshRate = 60;
  int nDisplayType = -1;  // 0 bar, 1 line, 2 digital
  int nDecimals = 2;
  COLORREF crColor = 0;
  int bLargeTWave = 0;
  int bExcludeNoisyRR = 0;
  int bFlashEnabled = 0;

  CString GetGraphName() const { return strGraphName; }
  int GetMontageIndex() const { return nMontageIndex; }
  int GetChannel() const { return nChannel; }
  CString GetMontageName() const { return strMontageName; }
  CString GetChannelName() const { return strChannelName; }
  int GetAveragingMode() const { return nAveragingMode; }
  int GetWindowLength() const { return nWindowLength; }
  int GetRefreshRate() const { return nRefreshRate; }
  int GetDisplayType() const { return nDisplayType; }
  int GetDecimals() const { return nDecimals; }
  COLORREF GetColor() const { return crColor; }
  int GetLargeTWave() const { return bLargeTWave; }
  int GetExcludeNoisyRR() const { return bExcludeNoisyRR; }
  int GetFlashEnabled() const { return bFlashEnabled; }
};
class CModDlgECG : public CModuleDialog<tagECGARGS, tagECGANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgDedModECG";
  using CModuleDialog::CModuleDialog;
};

// ---- The hypnogram ------------------------------------------------------------------------------------------

struct tagHYPARGS : tagDLGARGS {
  int nHypnogramType = -1;
  int bColorHypnogram = 0;
  int nMaxRemSeparation = 15;  // minutes
};
struct tagHYPANSWERS {
  CString strGraphName;
  int nHypnogramType = -1;  // 0 main, 1 second
  int bColorHypnogram = 0;
  int nMaxRemSeparation = 15;

  CString GetGraphName() const { return strGraphName; }
  int GetHypnogramType() const { return nHypnogramType; }
  int GetColorHypnogram() const { return bColorHypnogram; }
  int GetMaxRemSeparation() const { return nMaxRemSeparation; }
};
class CModDlgHyp : public CModuleDialog<tagHYPARGS, tagHYPANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgDedModHyp";
  using CModuleDialog::CModuleDialog;
};

// ---- The body position --------------------------------------------------------------------------------------

// The graph index is the module's first EditSettings argument; the dialog is given no parent.
struct tagBPOSARGS : tagDLGARGS {
  int nSource = -1;
  int nChannelIndex = -1;
  int bOverStageEpoch = 1;
  int nGroupIndex = -1;
  COLORREF crColor = 0;
};
struct tagBPOSANSWERS {
  CString strGraphName;
  int nSource = -1;  // 0 channel, 1 event group, 2 epoch markers
  int nChannel = -1;
  CString strChannelName;
  int bOverStageEpoch = 0;
  int nEvent = -1;
  CString strEventName;
  COLORREF crColor = 0;

  CString GetGraphName() const { return strGraphName; }
  int GetSource() const { return nSource; }
  int GetChannel() const { return nChannel; }
  CString GetChannelName() const { return strChannelName; }
  int GetOverStageEpoch() const { return bOverStageEpoch; }
  int GetEvent() const { return nEvent; }
  CString GetEventName() const { return strEventName; }
  COLORREF GetColor() const { return crColor; }
};
class CModDlgBpos : public CModuleDialog<tagBPOSARGS, tagBPOSANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgDedModBpos";
  using CModuleDialog::CModuleDialog;
};

// ---- The save dialog of the workspace's text export ---------------------------------------------------------

// The file dialog's arguments (save mode, no default extension, the default name, the flags, the filter, the
// parent, the expected extension) and the folder it starts in.
struct tagEXPORTFILEARGS {
  BOOL bOpenFileDialog = FALSE;
  CString strDefaultExtension;
  CString strFileName;
  DWORD dwFlags = 0;
  CString strFilter;
  CWnd* pParent = nullptr;
  CString strExpectedExtension;
  CString strInitialFolder;
};
struct tagEXPORTFILEANSWERS {
  CString strPathName;

  CString GetPathName() const { return strPathName; }
};
class CModDlgExportFile : public CModuleDialog<tagEXPORTFILEARGS, tagEXPORTFILEANSWERS> {
 public:
  static constexpr const char* kClassName = "CLPFileDialog";
  using CModuleDialog::CModuleDialog;
};
