// CRecordingTemplate: everything the recorder needs to set up and run one recording: the electrode set and
// recording montage (names and an owned copy), the calibration choice, the annotation buttons (user,
// predefined, PAP, body position) with their keys and colours, the bio-calibration prompts, digital video,
// the photic stimulation protocols, the processing plug-ins with their settings and the automatic start,
// stop and restart.
//
// A template is made for one application mode (CQuilmaraModes: 0 full, 1 routine EEG, 2 long-term
// monitoring, 3 sleep), which decides the defaults of the annotation buttons, the photic protocols and the
// calibration choice. The owner creates it with a name; it then holds the defaults of the current mode.
// It is persisted only through its profile file (.TEM, LoadFromDisk and SaveToDisk below); it has no run-time
// class and no stored form.
//
// Lists: the getters that return a reference give the template's own list; GetBioCalibrationArray and
// GetStimuliProtocols fill the caller's container with copies. Every text that a list setter or Copy puts
// into a list is cut to its first 40 characters (Windows-1252 characters, the suite's bytes); only the PAP
// places that Copy fills are copied uncut. The predefined and PAP texts have no setter: they are always the
// fixed Workbench texts.
//
// Processor key filter: the template's own filter object (CKeyBooleanFilter<IKvtProcessor>) holds a category
// mask (EEG 1, epilepsy 2, sleep 4; the bits 8 and 16 are always set) and a key mode, which choose the
// processing plug-ins the template offers. SetKeyFilter hands the template another filter (or none).
//
// Checks (ValidateParameters and its three parts) are made before a recording and when the editor saves: each
// answers non-zero when the template passes, else 0 with a German message in the caller's text; they never
// change the template.
//
// Processor settings: six parallel lists of equal length (name, active, montage name, general settings,
// additional parameters, digital video), found by the exact name, the first match counting. The two flags
// are kept as their low byte.
//
// Failed preconditions are reported under the unit "RecTemplate" and the call goes on; where going on reaches
// an index outside a list, the list raises CInvalidArgException. Used on the user-interface thread only.
#pragma once

#include "commons/datetime.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"
#include "workbench/recording/stimuliprotocol.h"

class CPatient;
class CPhysicalMontage;
class CProfile;
class CRecordingMontage;
struct IKvtProcessor;
struct IProcessingServices;
template <class T>
class CKeyBooleanFilter;

class CRecordingTemplate : public CObject {
 public:
  // The literal calibration choices; any other choice names a calibration recording (with ".SIG").
  static constexpr const char* kCalibrateEveryRecording = "Calibrate Every Recording";
  static constexpr const char* kDefaultCalibrationFactors = "Default Calibration Factors";
  // The longest text a list keeps.
  static constexpr int kMaxListText = 40;

  // The template named so, with the defaults of the current application mode; the bio-calibration texts
  // are the defaults of "Biocalibration.Ini" in the template folder (biocaldefaults.h). The full path stays
  // empty until the owner sets it.
  explicit CRecordingTemplate(const char* templateFileName);
  // Deletes the montage copy and the key filter.
  ~CRecordingTemplate() override;
  CRecordingTemplate(const CRecordingTemplate&) = delete;
  CRecordingTemplate& operator=(const CRecordingTemplate&) = delete;

  // Resets the template to the defaults of its application mode; 1. Keeps the application mode, both video
  // flags, the body-position and bio-calibration flags, the bio-calibration texts and colour, the
  // saved-since flag, the split-night text, the name and the path; clears both switch-off flags.
  int SetToDefault();
  // Copies the source into this template; 1. Not copied: the version texts, the split-night text, the
  // saved-since flag, the bio-calibration colour and the predefined texts. A template without a key filter
  // first gets one (mask 24, mode 0) to take the source's mask and mode.
  int Copy(const CRecordingTemplate* source);

  // ---- Identity and version ----
  CString GetTemplateFileName() const { return m_strTemplateFileName; }
  void SetTemplateFileName(const char* name) { m_strTemplateFileName = name; }
  CString GetTemplateFullPath() const { return m_strTemplateFullPath; }
  void SetTemplateFullPath(const char* path) { m_strTemplateFullPath = path; }
  CString GetMajorVersion() const { return m_strMajorVersion; }
  CString GetMinorVersion() const { return m_strMinorVersion; }
  UINT GetQuilmaraMode() const { return m_nQuilmaraMode; }
  void SetQuilmaraMode(UINT mode) { m_nQuilmaraMode = mode; }
  CString GetStudyType() const { return m_strStudyType; }
  void SetStudyType(const char* studyType) { m_strStudyType = studyType; }
  int GetICUTemplate() const { return m_bICUTemplate; }
  void SetICUTemplate(int on) { m_bICUTemplate = on; }
  int GetUseAlarms() const { return m_bUseAlarms; }
  void SetUseAlarms(int on) { m_bUseAlarms = on; }
  int GetToSaveObsSetgs() const { return m_bToSaveObsSetgs; }
  void SetToSaveObsSetgs(int on) { m_bToSaveObsSetgs = on; }

  // ---- Montage ----
  int IsGlobalPhysicalMontage() const { return m_bGlobalPhysicalMontage; }
  void SetGlobalPhysicalMontage(int on) { m_bGlobalPhysicalMontage = on; }
  // Replaces the montage copy by a copy of the montage (none: both montage names are emptied). Index 0 or
  // more keeps only that recording montage (when it has a name); a negative index keeps them all. The
  // names become the copy's and its first recording montage's. An index not below the montage's number of
  // recording montages is a failed precondition.
  void SetMontage(const CPhysicalMontage* montage, int recordingMontage);
  const CPhysicalMontage* GetMontage() const { return m_pMontage; }
  CString GetPhysicalMontage() const { return m_strPhysicalMontage; }
  void SetPhysicalMontage(const char* name) { m_strPhysicalMontage = name; }
  CString GetRecordingMontage() const { return m_strRecordingMontage; }
  void SetRecordingMontage(const char* name) { m_strRecordingMontage = name; }
  // Non-zero when the montage bears the physical montage name and has a recording montage of the recording
  // montage name (exact comparisons).
  int IsMontageCompatible(const CPhysicalMontage& montage) const;
  // Searches the array (of CPhysicalMontage) in order for the first compatible montage; non-zero, with its
  // index and that of its recording montage, when one is found. The message is emptied.
  int HasMontageCompatible(const CObArray& montages, int& physicalIndex, int& recordingIndex,
                           CString& message) const;

  // ---- Calibration ----
  CString GetCalibrationFileName() const { return m_strCalibrationFileName; }
  void SetCalibrationFileName(const char* choice) { m_strCalibrationFileName = choice; }

  // ---- User annotations ----
  int GetAnnotationOn() const { return m_bAnnotationOn; }
  void SetAnnotationOn(int on) { m_bAnnotationOn = on; }
  CStringArray& GetAnnotationsArray() { return m_annotations; }
  void SetAnnotationsArray(const CStringArray& texts) { SetCutList(m_annotations, texts); }
  CStringArray& GetAnnotationsAccelArray() { return m_annotationAccels; }
  void SetAnnotationAccelArray(const CStringArray& keys) { SetCutList(m_annotationAccels, keys); }
  COLORREF GetAnnotationColor() const { return m_annotationColor; }
  void SetAnnotationColor(COLORREF colour) { m_annotationColor = colour; }

  // ---- Predefined and PAP annotations ----
  CStringArray& GetPreDefAnnotationsArray() { return m_preDefAnnotations; }
  CStringArray& GetPreDefAnnotationsAccelArray() { return m_preDefAccels; }
  void SetPreDefAnnotationAccelArray(const CStringArray& keys) { SetCutList(m_preDefAccels, keys); }
  CStringArray& GetPapAnnotationsArray() { return m_papAnnotations; }
  CStringArray& GetPapAnnotationsAccelArray() { return m_papAccels; }
  void SetPapAnnotationAccelArray(const CStringArray& keys) { SetCutList(m_papAccels, keys); }
  // Switches off the split-night marker and the PAP annotations; the free-text annotation stays.
  int GetPreDefinedDisable() const { return m_bPreDefinedDisable; }
  void SetPreDefinedDisable(int on) { m_bPreDefinedDisable = on; }
  // Retired: every call is reported as a failed precondition, then the text is stored or returned.
  void SetSplitNightAnnot(const char* text);
  CString GetSplitNightAnnot() const;

  // ---- Body-position annotations ----
  int GetBPAnnotationOn() const { return m_bBPAnnotationOn; }
  void SetBPAnnotationOn(int on) { m_bBPAnnotationOn = on; }
  CStringArray& GetBPAnnotationsArray() { return m_bpAnnotations; }
  void SetBPAnnotationsArray(const CStringArray& texts) { SetCutList(m_bpAnnotations, texts); }
  CStringArray& GetBPAnnotationsAccelArray() { return m_bpAccels; }
  void SetBPAnnotationAccelArray(const CStringArray& keys) { SetCutList(m_bpAccels, keys); }
  COLORREF GetBPAnnotationColor() const { return m_bpAnnotationColor; }
  void SetBPAnnotationColor(COLORREF colour) { m_bpAnnotationColor = colour; }
  // Switches off the default body-position buttons.
  int GetBposDisable() const { return m_bBposDisable; }
  void SetBposDisable(int on) { m_bBposDisable = on; }

  // ---- Bio-calibration ----
  int GetBioCalibrationOn() const { return m_bBioCalibrationOn; }
  void SetBioCalibrationOn(int on) { m_bBioCalibrationOn = on; }
  void GetBioCalibrationArray(CStringArray& texts) const { texts.Copy(m_bioCalibration); }
  void SetBioCalibrationArray(const CStringArray& texts) { SetCutList(m_bioCalibration, texts); }
  COLORREF GetBioCalibrationColor() const { return m_bioCalibrationColor; }
  void SetBioCalibrationColor(COLORREF colour) { m_bioCalibrationColor = colour; }

  // ---- Manual samples and push button (times as "hh:mm:ss") ----
  int GetManualSamplesOn() const { return m_bManualSamplesOn; }
  void SetManualSamplesOn(int on) { m_bManualSamplesOn = on; }
  CString GetDelayBeforeManual() const { return m_strDelayBeforeManual; }
  void SetDelayBeforeManual(const char* time) { m_strDelayBeforeManual = time; }
  int GetPushButtonsOn() const { return m_bPushButtonsOn; }
  void SetPushButtonsOn(int on) { m_bPushButtonsOn = on; }
  CString GetDelayBeforePB() const { return m_strDelayBeforePB; }
  void SetDelayBeforePB(const char* time) { m_strDelayBeforePB = time; }
  CString GetDelayAfterPB() const { return m_strDelayAfterPB; }
  void SetDelayAfterPB(const char* time) { m_strDelayAfterPB = time; }
  int GetDVPushButton() const { return m_bDVPushButton; }
  void SetDVPushButton(int on) { m_bDVPushButton = on; }

  // ---- Digital video ----
  int GetDVEnabled() const { return m_bDVEnabled; }
  void SetDVEnabled(int on) { m_bDVEnabled = on; }
  int GetDVContinuous() const { return m_bDVContinuous; }
  void SetDVContinuous(int on) { m_bDVContinuous = on; }
  int GetTraceAsAcquiredLocal() const { return m_bTraceAsAcquiredLocal; }
  void SetTraceAsAcquiredLocal(int on) { m_bTraceAsAcquiredLocal = on; }

  // ---- Automatic start, stop and restart (dates "%04d-%02d-%02d", times "%02d:%02d:%02d") ----
  int GetStartTimeOn() const { return m_bStartTimeOn; }
  void SetStartTimeOn(int on) { m_bStartTimeOn = on; }
  CString GetStartDateString() const { return m_strStartDate; }
  void SetStartDateString(const char* date) { m_strStartDate = date; }
  CString GetStartTimeString() const { return m_strStartTime; }
  void SetStartTimeString(const char* time) { m_strStartTime = time; }
  int GetStopTimeOn() const { return m_bStopTimeOn; }
  void SetStopTimeOn(int on) { m_bStopTimeOn = on; }
  CString GetStopDateString() const { return m_strStopDate; }
  void SetStopDateString(const char* date) { m_strStopDate = date; }
  CString GetStopTimeString() const { return m_strStopTime; }
  void SetStopTimeString(const char* time) { m_strStopTime = time; }
  // Date and time texts written from the time, or parsed from "date time" (a default CSDateTime, year 1,
  // when they do not parse).
  void SetRecordingStartTime(const CSDateTime& time);
  CSDateTime GetRecordingStartTime() const;
  void SetRecordingStopTime(const CSDateTime& time);
  CSDateTime GetRecordingStopTime() const;
  int GetReStartTimeOn() const { return m_bReStartTimeOn; }
  void SetReStartTimeOn(int on) { m_bReStartTimeOn = on; }
  // Whole hours between restarts.
  CString GetReStartTime() const { return m_strReStartTime; }
  void SetReStartTime(const char* hours) { m_strReStartTime = hours; }
  CString GetReStartCount() const { return m_strReStartCount; }
  void SetReStartCount(const char* count) { m_strReStartCount = count; }
  int GetTimeCodeOn() const { return m_bTimeCodeOn; }
  void SetTimeCodeOn(int on) { m_bTimeCodeOn = on; }

  // ---- Photic stimulation ----
  int GetPhoticOn() const { return m_bPhoticOn; }
  void SetPhoticOn(int on) { m_bPhoticOn = on; }
  // Copies the given protocols into the template.
  void SetStimuliProtocols(const CStimuliProtocolArray& protocols) { m_protocols.Copy(protocols); }
  // Copies the template's protocols into the given array.
  void GetStimuliProtocols(CStimuliProtocolArray& protocols) const { protocols.Copy(m_protocols); }

  // ---- Processor key filter ----
  // Stores the mask with the bits 8 and 16 added. Without a filter (SetKeyFilter(nullptr)) this and
  // SetFilterMode first make one of mask 24 and mode 0.
  void SetFilterKey(DWORD mask);
  // The filter's mask; 0 without a filter.
  DWORD GetFilterKey() const;
  void SetFilterMode(UINT mode);
  // The key mode, for the callers that read the filter's two values without the filter object; 0 without
  // a filter.
  UINT GetFilterMode() const;
  // The template's filter (still the template's), or null.
  CKeyBooleanFilter<IKvtProcessor>* GetKeyFilter() const { return m_pKeyFilter; }
  // The template takes the filter (null: none). The filter it held is not deleted: it is the caller's now.
  void SetKeyFilter(CKeyBooleanFilter<IKvtProcessor>* filter) { m_pKeyFilter = filter; }

  // ---- Checks ----
  // The whole template for a recording of the patient (may be null) without the catalogue when dbLess: the
  // montage copy and its recording montage, the calibration choice (ValidateCalibrationFile), the automatic
  // start and stop times, the restart values, the manual-sample lead time, the push-button times
  // (ValidatePBParam, when they are on) and the processing plug-ins (ValidateProcessors); the first failure
  // ends the check.
  int ValidateParameters(const CPatient* patient, IProcessingServices* services, CString& message, int dbLess);
  // The three parts take the montage, or, when null, the montage copy's first recording montage (23508 when
  // there is no copy). The calibration choice: a calibration recording of the calibration folder must match
  // the montage channel by channel; the recording-file factory shows its own message when it cannot open it.
  int ValidateCalibrationFile(const CRecordingMontage* montage, CString& message);
  // The push-button lead and follow-up times: time spans, not negative, together longer than 2.5 records.
  int ValidatePBParam(const CRecordingMontage* montage, CString& message);
  // Every plug-in that the key filter lets through, set up as the template says, must be ready; an active one
  // that needs the catalogue fails a recording without it.
  int ValidateProcessors(const CRecordingMontage* montage, const CPatient* patient, IProcessingServices* services,
                         CString& message, int dbLess);

  // ---- The template file (".TEM", an ini-format profile at the full path) ----
  // Reads the file at the full path into the template; 1 when it was read to its end. 0, with the template
  // left exactly as it was, for an empty path, a file that cannot be opened, a missing "Major" or "Minor",
  // a protocol section without "Name", "Number of Steps" or a step (or a step of fewer than two fields),
  // and a count that the file cannot hold (more entries than the file has lines). Texts come back as
  // written (not cut); the push-button flag follows the mode; dates and the times whose flag is off come
  // from the current local time.
  int LoadFromDisk();
  // Writes the template to the full path; 1 when written. First empties the body-position lists when their
  // switch-off flag is set, cuts the predefined lists to the free text and empties the PAP lists when the
  // predefined switch-off flag is set (these changes stay) and sets both versions to "2". 0 for an empty
  // path, a text beyond 5 MiB (or a key or value the profile refuses: one holding "[" or a line feed) and a
  // failed write; the file on disk is then unchanged.
  int SaveToDisk();

  // ---- Processor settings ----
  void ClearProcessors();
  UINT GetNumProcessors() const { return static_cast<UINT>(m_procNames.GetSize()); }
  // The name of the setting at the index; an index not below GetNumProcessors is a failed precondition.
  CString GetProcessorAt(UINT index) const;
  void AddProcessor(const char* name, int active, const char* montageName, const char* generalSettings,
                    const char* additionalParameters, int digitalVideo);
  // Changes the setting of that name in place, or appends one when there is none.
  void SetProcessor(const char* name, int active, const char* montageName, const char* generalSettings,
                    const char* additionalParameters, int digitalVideo);
  // The setting of that name (flags 0 to 255); active 0, three empty texts and video 0 when there is none.
  void GetParameter(const char* name, int& active, CString& montageName, CString& generalSettings,
                    CString& additionalParameters, int& digitalVideo) const;

 private:
  // The category bits that every mask holds.
  static constexpr DWORD kFixedFilterBits = 8 | 16;

  // The key filter, made (mask 24, mode 0) when the template has none.
  CKeyBooleanFilter<IKvtProcessor>& KeyFilter();
  // The montage a part of the checks works on: the given one, else the montage copy's first recording
  // montage; null (with 23508 in the message) when there is neither.
  const CRecordingMontage* CheckedMontage(const CRecordingMontage* montage, CString& message) const;

  // Sets the list to the source's length, each text cut to 40 characters.
  static void SetCutList(CStringArray& list, const CStringArray& source);
  // The index of the first setting of that name (exact comparison), -1 when there is none.
  int FindProcessor(const char* name) const;
  // The montage copy of Copy: the source's electrodes and groups in order and its first recording montage.
  static CPhysicalMontage* CopyMontage(const CPhysicalMontage& source);
  // The fields of the file (all but the versions and the protocols, which LoadFromDisk reads first); the
  // profile has been checked not to announce more entries than it can hold.
  void ReadProfile(CProfile& profile);
  void ReadAutomaticTimes(CProfile& profile);
  // The text of the file; false when a key could not be added.
  bool WriteProfile(CProfile& profile) const;

  CString m_strTemplateFileName;
  CString m_strTemplateFullPath;
  CString m_strMajorVersion;
  CString m_strMinorVersion;
  UINT m_nQuilmaraMode = 0;
  CString m_strStudyType;
  int m_bICUTemplate = 0;
  int m_bUseAlarms = 1;
  int m_bToSaveObsSetgs = 0;

  int m_bGlobalPhysicalMontage = 1;
  CPhysicalMontage* m_pMontage = nullptr;  // owned
  CString m_strPhysicalMontage;
  CString m_strRecordingMontage;
  CString m_strCalibrationFileName;

  int m_bAnnotationOn = 1;
  CStringArray m_annotations;
  CStringArray m_annotationAccels;
  COLORREF m_annotationColor = 65535;
  CStringArray m_preDefAnnotations;
  CStringArray m_preDefAccels;
  CStringArray m_papAnnotations;
  CStringArray m_papAccels;
  int m_bPreDefinedDisable = 0;
  CString m_strSplitNightAnnot;

  // Not set by the defaults; 0 is what a file without the key loads.
  int m_bBPAnnotationOn = 0;
  CStringArray m_bpAnnotations;
  CStringArray m_bpAccels;
  COLORREF m_bpAnnotationColor = 65280;
  int m_bBposDisable = 0;

  int m_bBioCalibrationOn = 0;
  CStringArray m_bioCalibration;
  COLORREF m_bioCalibrationColor = 33023;

  int m_bManualSamplesOn = 1;
  CString m_strDelayBeforeManual;
  // Video with manual samples; the template file's "DV Manual Samples", no accessor.
  int m_bDVManualSamples = 0;
  int m_bPushButtonsOn = 0;
  CString m_strDelayBeforePB;
  CString m_strDelayAfterPB;
  int m_bDVPushButton = 0;

  int m_bDVEnabled = 0;
  int m_bDVContinuous = 0;
  int m_bTraceAsAcquiredLocal = 1;

  int m_bStartTimeOn = 0;
  CString m_strStartDate;
  CString m_strStartTime;
  int m_bStopTimeOn = 0;
  CString m_strStopDate;
  CString m_strStopTime;
  int m_bReStartTimeOn = 0;
  CString m_strReStartTime;
  CString m_strReStartCount;
  int m_bTimeCodeOn = 0;

  int m_bPhoticOn = 0;
  CStimuliProtocolArray m_protocols;

  CKeyBooleanFilter<IKvtProcessor>* m_pKeyFilter = nullptr;  // owned

  CStringArray m_procNames;
  CByteArray m_procActive;
  CStringArray m_procMontages;
  CStringArray m_procGeneralSettings;
  CStringArray m_procAdditionalParameters;
  CByteArray m_procDigitalVideo;
};
