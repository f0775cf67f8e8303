/*
 * Holds a recording template in memory, fills it with defaults that depend on the mode, copies it,
 * and moves it to and from a text profile. The constructor sets the mode and the disable flags and
 * then calls SetToDefault, which reads them. LoadFromDisk checks counts and protocols before
 * ReadProfile replaces the fields; SaveToDisk trims the disabled lists and writes through
 * WriteProfile, whose keys must match the reading side. The processors live in six parallel arrays
 * sharing one index. The template owns its montage copy and its filter. Loading and saving need
 * the full path set.
 */
#include "workbench/recording/rectemplate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "archivist/catalog/database/quilmaramodes.h"
#include "bedrock/assertion.h"
#include "commons/profile.h"
#include "platform/base/cnumber.h"
#include "wavestore/model/elecgroup.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/prockeyfilter.h"
#include "workbench/recording/biocaldefaults.h"

namespace {

constexpr const char* kRecTemplateUnit = "RecTemplate";

// The default annotation buttons: the Workbench string of the text and the key.
struct Button {
  UINT text;
  const char* key;
};

constexpr UINT kRecTemplateFreeText = 23362;         // "Freier Text"
constexpr UINT kSplitNightMarker = 23583;  // "Get. Nacht Markier."
constexpr Button kPapButtons[] = {{23784, "C"}, {23785, "B"}};  // "Cpap", "Bilevel"
// Supine, right, left, prone, upright; each key is the first character of the position's letter string.
constexpr UINT kRecTemplateBodyPositionTexts[] = {22196, 22197, 22199, 22200, 22201};
constexpr UINT kBodyPositionLetters[] = {29036, 29037, 29038, 29039, 29040};

// "LICHTER AN", "LICHTER AUS", "AUGEN OFFEN", "AUGEN GESCHLOSSEN", "SCHLÄFRIG", "SCHLAFEND", "BEWEGUNG",
// "BAD", "SCHNARCHEN", "TECH".
constexpr Button kLightsOn = {60077, "1"};
constexpr Button kLightsOff = {60078, "2"};
constexpr Button kEyesOpen = {60079, "O"};
constexpr Button kEyesClosed = {60080, "C"};
constexpr Button kDrowsy = {60081, "D"};
constexpr Button kAsleep = {60082, "A"};
constexpr Button kMovement = {60083, "M"};
constexpr Button kBathroom = {60084, "H"};
constexpr Button kSnoring = {60085, "G"};
constexpr Button kTech = {60086, "T"};

// The five user buttons of modes 1 to 3.
constexpr Button kUserButtons[4][5] = {
    {},
    {kEyesOpen, kEyesClosed, kDrowsy, kAsleep, kMovement},
    {kLightsOn, kLightsOff, kEyesOpen, kEyesClosed, kDrowsy},
    {kLightsOn, kLightsOff, kBathroom, kSnoring, kTech},
};

// The default photic protocols of modes 0 and 1: "1Hz" to "25Hz", one step of k Hz for 120 s each.
constexpr int kDefaultProtocols = 25;
constexpr unsigned int kDefaultProtocolSeconds = 120;

// The mask the defaults give the filter: every category. A new filter starts with the fixed bits alone.
constexpr DWORD kAllCategories = 31;

// Modes 0 (full) and 3 (sleep) offer the sleep annotations: split night, PAP and body position.
bool HasSleepAnnotations(UINT mode) { return mode == 0 || mode == 3; }

// Adds to both lists in one step, so a text and its key keep the same index.
void Append(CStringArray& texts, CStringArray& keys, UINT text, const CString& key) {
  texts.Add(CString(KvtLoadString(text)));
  keys.Add(key);
}

// The index of the recording montage of that name in the montage (exact comparison), -1 when there is none.
int FindRecordingMontage(const CPhysicalMontage& montage, const CString& name) {
  for (UINT m = 0; m < montage.GetNumRecordingMontages(); ++m) {
    if (name == montage.GetRecordingMontageAt(static_cast<int>(m))->GetMontageName()) return static_cast<int>(m);
  }
  return -1;
}

// Returns a default CSDateTime when the joined text does not parse, whatever FromString left in
// its target.
CSDateTime ParseDateTime(const CString& date, const CString& time) {
  CSDateTime result;
  CSDateTime parsed;
  if (parsed.FromString(date + " " + time)) result = parsed;
  return result;
}

// ---- The template file ----

constexpr const char* kRecTemplateVersion = "Version";
// These names are the file format: a renamed section makes its keys in existing templates count as
// missing.
constexpr const char* kBase = "Base Parameters";
constexpr const char* kPreDefAccels = "PreDefined Annotation Accels";
constexpr const char* kPapAccels = "Pap Annotation Accels";
constexpr const char* kAnnotationStrings = "Annotation Strings";
constexpr const char* kAnnotationAccels = "Annotation Accels";
constexpr const char* kBpStrings = "BodyPos Annotation Strings";
constexpr const char* kBpAccels = "BodyPos Annotation Accels";
constexpr const char* kBioStrings = "BioCalibration Strings";
constexpr const char* kManualSamples = "Manual Samples Parameters";
constexpr const char* kPushButton = "PushButton Parameters";
// The text capacity of a template file, in MiB.
constexpr UINT kFileCapacity = 5;

CString Numbered(const char* format, INT_PTR number) {
  CString text;
  text.Format(format, static_cast<int>(number));
  return text;
}

// A switch: on only for the exact text "On"; a missing key is off.
int ReadSwitch(CProfile& profile, const char* section, const char* key) {
  CString value;
  return profile.Read(section, key, value) && value == "On" ? 1 : 0;
}

int ReadYesNo(CProfile& profile, const char* section, const char* key) {
  CString value;
  return profile.Read(section, key, value) && value == "Yes" ? 1 : 0;
}

CString ReadText(CProfile& profile, const char* section, const char* key) {
  CString value;
  profile.Read(section, key, value);
  return value;
}

UINT ReadCount(CProfile& profile, const char* section, const char* key) {
  UINT count = 0;
  profile.Read(section, key, count, 0);
  return count;
}

// The number of lines of the profile's text: every entry of a list takes a line of its own (a key, or a
// section name), so a count beyond it marks a damaged file.
size_t CountLines(const CProfile& profile) {
  // Adds one for a last line without line end: two lines separated by one line feed give 1 + 1 =
  // 2.
  const char* text = profile.GetContents();
  return static_cast<size_t>(std::count(text, text + std::strlen(text), '\n')) + 1;
}

// Must pass before ReadProfile runs, because ReadPairs and ReadList size their arrays by these
// counts. In a file of 200 lines a count of 201 is refused before anything is allocated for it.
bool CountsFit(CProfile& profile) {
  const size_t length = CountLines(profile);
  for (const char* key : {"Number of Annotations", "Number of BP Annotations", "Number of PD Annotations",
                          "Number of Pap Annotations", "Number of BioCalibration", "Number of Processors",
                          "Number of Photic Stimulators"}) {
    if (ReadCount(profile, kBase, key) > length) return false;
  }
  return true;
}

// The photic protocols of the file ("Protocol%d" from 0); false when a section lacks "Name", "Number of
// Steps" or a step, or a step has fewer than two fields or a frequency the lamp cannot flash at.
bool ReadProtocols(CProfile& profile, CStimuliProtocolArray& protocols) {
  UINT count = 0;
  if (!profile.Read(kBase, "Number of Photic Stimulators", count, 0)) return true;
  const size_t length = CountLines(profile);
  for (UINT p = 0; p < count; ++p) {
    const CString section = Numbered("Protocol%d", p);
    CString name;
    UINT steps = 0;
    if (!profile.Read(section, "Name", name) || !profile.Read(section, "Number of Steps", steps, 0)) return false;
    // CountsFit looks only at the base section, so the step count of each protocol is checked
    // here.
    if (steps > length) return false;
    CStimuliProtocol protocol(name);
    for (UINT s = 0; s < steps; ++s) {
      CStringArray fields;
      // A step has the form WriteProfile gives it, for example 10.000000,120 for 10 Hz during 120
      // seconds; fields after the second are ignored.
      if (!profile.Read(section, Numbered("Step%d", s), fields) || fields.GetSize() < 2) return false;
      const double frequency = platform::StrToDoubleC(fields[0]);
      if (!CStimuliProtocol::IsStepFrequency(frequency)) return false;
      const LONGLONG duration = std::strtoll(fields[1], nullptr, 10);
      protocol.AddStep(static_cast<float>(frequency), static_cast<unsigned int>(duration));
    }
    // On a later failure the protocols added so far stay in the list; LoadFromDisk then discards
    // its local list, so the template never sees them.
    protocols.Add(protocol);
  }
  return true;
}

// Texts and keys of a numbered list ("S%d" in one section, "A%d" in another, from 1): both set to the count,
// filled until the first missing key of either kind.
void ReadPairs(CProfile& profile, UINT count, const char* textSection, const char* textFormat,
               const char* keySection, const char* keyFormat, CStringArray& texts, CStringArray& keys) {
  texts.RemoveAll();
  keys.RemoveAll();
  texts.SetSize(count);
  keys.SetSize(count);
  // The file counts from 1, the arrays from 0. With a count of 3 and A2 missing, the texts become
  // S1, S2 and empty, the keys A1 and two empty ones: the length stays 3.
  for (UINT i = 0; i < count; ++i) {
    CString text;
    if (!profile.Read(textSection, Numbered(textFormat, i + 1), text)) return;
    texts.SetAt(i, text);
    CString key;
    if (!profile.Read(keySection, Numbered(keyFormat, i + 1), key)) return;
    keys.SetAt(i, key);
  }
}

// A list of `count` entries filled from "format" from 1 until the first missing key.
void ReadList(CProfile& profile, UINT count, const char* section, const char* format, CStringArray& list) {
  list.RemoveAll();
  list.SetSize(count);
  for (UINT i = 0; i < count; ++i) {
    CString text;
    if (!profile.Read(section, Numbered(format, i + 1), text)) return;
    list.SetAt(i, text);
  }
}

// Collects the writes of one file: after the first refused key nothing more is added.
class ProfileWriter {
 public:
  explicit ProfileWriter(CProfile& profile) : m_profile(profile) {}
  void Text(const char* section, const char* key, const char* value) {
    if (m_ok) m_ok = m_profile.Write(section, key, value) != 0;
  }
  void Number(const char* section, const char* key, UINT value) {
    if (m_ok) m_ok = m_profile.Write(section, key, value) != 0;
  }
  // ReadSwitch accepts only the exact word On, so both words must stay as they are.
  void Switch(const char* section, const char* key, int on) { Text(section, key, on ? "On" : "Off"); }
  void YesNo(const char* section, const char* key, int yes) { Text(section, key, yes ? "Yes" : "No"); }
  bool Ok() const { return m_ok; }

 private:
  CProfile& m_profile;
  bool m_ok = true;
};

}  // namespace

// The mode and the disable flags are set before SetToDefault because it chooses the annotations by
// them. The biocalibration texts and colour and the two digital video flags are set here, since
// SetToDefault leaves them alone.
CRecordingTemplate::CRecordingTemplate(const char* templateFileName) : m_strTemplateFileName(templateFileName) {
  m_pKeyFilter = new CKeyBooleanFilter<IKvtProcessor>(kFixedFilterBits, 0);
  biocaldefaults::Read(m_bioCalibration);
  m_bioCalibrationColor = 33023;
  m_bDVContinuous = 0;
  m_bDVEnabled = 0;
  m_nQuilmaraMode = CQuilmaraModes::GetMode();
  m_bPreDefinedDisable = 0;
  m_bBposDisable = 0;
  SetToDefault();
}

CRecordingTemplate::~CRecordingTemplate() {
  delete m_pMontage;
  delete m_pKeyFilter;
}

// Creates a missing filter, so the setters can rely on one; the const getters cannot create it and
// answer 0 instead.
CKeyBooleanFilter<IKvtProcessor>& CRecordingTemplate::KeyFilter() {
  if (!m_pKeyFilter) m_pKeyFilter = new CKeyBooleanFilter<IKvtProcessor>(kFixedFilterBits, 0);
  return *m_pKeyFilter;
}

// The fixed bits are put back into each mask, so neither a caller nor a template file can switch
// them off.
void CRecordingTemplate::SetFilterKey(DWORD mask) { KeyFilter().SetMask(mask | kFixedFilterBits); }

DWORD CRecordingTemplate::GetFilterKey() const { return m_pKeyFilter ? m_pKeyFilter->GetMask() : 0; }

void CRecordingTemplate::SetFilterMode(UINT mode) { KeyFilter().SetKeyMode(mode); }

UINT CRecordingTemplate::GetFilterMode() const { return m_pKeyFilter ? m_pKeyFilter->GetKeyMode() : 0; }

// Builds the defaults from the mode and the disable flags as they stand. It leaves alone, among
// others, the file name and path, the biocalibration fields, the body position switch, and the
// digital video enable and continuous flags.
int CRecordingTemplate::SetToDefault() {
  const UINT mode = m_nQuilmaraMode;
  m_strMajorVersion = "2";
  m_strMinorVersion = "2";
  m_bGlobalPhysicalMontage = 1;
  delete m_pMontage;
  m_pMontage = nullptr;
  SetFilterKey(kAllCategories);
  SetFilterMode(0);
  m_strPhysicalMontage.Empty();
  m_strRecordingMontage.Empty();
  m_strStudyType.Empty();
  m_bICUTemplate = 0;
  m_bUseAlarms = 1;

  m_strCalibrationFileName = mode == 3 ? kCalibrateEveryRecording : kDefaultCalibrationFactors;

  m_bAnnotationOn = 1;
  // Append only adds, so without emptying the lists a second call would double the buttons.
  for (CStringArray* list : {&m_annotations, &m_annotationAccels, &m_bpAnnotations, &m_bpAccels,
                             &m_preDefAnnotations, &m_preDefAccels, &m_papAnnotations, &m_papAccels})
    list->RemoveAll();
  if (!m_bPreDefinedDisable) Append(m_preDefAnnotations, m_preDefAccels, kRecTemplateFreeText, "0");
  // With nothing disabled, mode 0 gets two predefined, two PAP and five body position annotations
  // and no user buttons; mode 3 gets the same and five user buttons; modes 1 and 2 get free text
  // alone and five user buttons.
  if (HasSleepAnnotations(mode)) {
    if (!m_bPreDefinedDisable) {
      Append(m_preDefAnnotations, m_preDefAccels, kSplitNightMarker, "9");
      for (const Button& button : kPapButtons) Append(m_papAnnotations, m_papAccels, button.text, button.key);
    }
    if (!m_bBposDisable) {
      // The texts and letters are parallel tables of five; the key is cut from the loaded string,
      // so it changes with that string.
      for (int p = 0; p < 5; ++p)
        Append(m_bpAnnotations, m_bpAccels, kRecTemplateBodyPositionTexts[p],
               CString(KvtLoadString(kBodyPositionLetters[p])).Left(1));
    }
  }
  // kUserButtons has rows 0 to 3 and row 0 holds no buttons, so its null keys must not reach
  // Append, and a higher mode would index past the table.
  if (mode >= 1 && mode <= 3) {
    for (const Button& button : kUserButtons[mode]) Append(m_annotations, m_annotationAccels, button.text, button.key);
  }

  // In other modes the protocols stay as they were; they are not emptied.
  if (mode == 0 || mode == 1) {
    m_protocols.RemoveAll();
    for (int k = 1; k <= kDefaultProtocols; ++k) {
      CString name;
      name.Format("%dHz", k);
      CStimuliProtocol protocol(name);
      protocol.AddStep(static_cast<float>(k), kDefaultProtocolSeconds);
      m_protocols.Add(protocol);
    }
  }

  m_bManualSamplesOn = 1;
  m_strDelayBeforeManual = "00:00:00";
  m_bDVManualSamples = 0;
  m_bPushButtonsOn = 0;
  m_strDelayBeforePB = "00:02:00";
  m_strDelayAfterPB = "00:02:00";
  m_bDVPushButton = 0;
  m_bTraceAsAcquiredLocal = 1;
  m_bStartTimeOn = 0;
  m_bStopTimeOn = 0;

  // One clock reading serves both times, so the stop lies exactly 86400 seconds after the start,
  // normally the same time of day on the next date.
  const CSDateTime now = CSDateTime::GetTickCount();
  SetRecordingStartTime(now);
  SetRecordingStopTime(now + CSTimeSpan(86400.0));

  m_bReStartTimeOn = 0;
  m_strReStartTime = "24";
  m_strReStartCount = "0";
  m_bTimeCodeOn = 0;
  m_bPhoticOn = 0;
  // ReadProfile falls back to the same colour values when a key is missing; change them together.
  m_annotationColor = 65535;
  m_bpAnnotationColor = 65280;
  // Cleared only now, after the lists were built by them, so a flag set before the call works for
  // this one call.
  m_bPreDefinedDisable = 0;
  m_bBposDisable = 0;
  ClearProcessors();
  return 1;
}

// The target gets the source's length, and each text is cut to kMaxListText characters, so lists
// copied in pairs stay parallel.
void CRecordingTemplate::SetCutList(CStringArray& list, const CStringArray& source) {
  list.SetSize(source.GetSize());
  for (INT_PTR i = 0; i < source.GetSize(); ++i) list.SetAt(i, source.GetAt(i).Left(kMaxListText));
}

int CRecordingTemplate::Copy(const CRecordingTemplate* source) {
  // A null source is a failed precondition; when the assertion returns, nothing is copied and the
  // result is still 1.
  KVT_ASSERT(source != nullptr, kRecTemplateUnit);
  // Copying a template onto itself would delete the montage copy it reads from.
  if (!source || source == this) return 1;
  const CRecordingTemplate& s = *source;
  m_strTemplateFileName = s.m_strTemplateFileName;
  m_strTemplateFullPath = s.m_strTemplateFullPath;
  m_strStudyType = s.m_strStudyType;
  m_bICUTemplate = s.m_bICUTemplate;
  m_bUseAlarms = s.m_bUseAlarms;
  m_bGlobalPhysicalMontage = s.m_bGlobalPhysicalMontage;
  m_strCalibrationFileName = s.m_strCalibrationFileName;
  m_strPhysicalMontage = s.m_strPhysicalMontage;
  m_strRecordingMontage = s.m_strRecordingMontage;

  // The template owns its montage, so the old one goes first and the source's is duplicated rather
  // than shared.
  delete m_pMontage;
  m_pMontage = s.m_pMontage ? CopyMontage(*s.m_pMontage) : nullptr;

  m_bAnnotationOn = s.m_bAnnotationOn;
  SetCutList(m_annotations, s.m_annotations);
  SetCutList(m_annotationAccels, s.m_annotationAccels);
  m_bBPAnnotationOn = s.m_bBPAnnotationOn;
  SetCutList(m_bpAnnotations, s.m_bpAnnotations);
  SetCutList(m_bpAccels, s.m_bpAccels);
  m_bBposDisable = s.m_bBposDisable;
  // Only the two PAP places, uncut, and only where both templates have them: the target keeps its length.
  for (INT_PTR i = 0; i < 2; ++i) {
    // A mode 1 target has empty PAP lists after SetToDefault, so copying a mode 0 template into it
    // brings no PAP entries.
    if (i < s.m_papAnnotations.GetSize() && i < m_papAnnotations.GetSize())
      m_papAnnotations.SetAt(i, s.m_papAnnotations.GetAt(i));
    if (i < s.m_papAccels.GetSize() && i < m_papAccels.GetSize()) m_papAccels.SetAt(i, s.m_papAccels.GetAt(i));
  }
  m_annotationColor = s.m_annotationColor;
  m_bpAnnotationColor = s.m_bpAnnotationColor;
  SetCutList(m_preDefAccels, s.m_preDefAccels);
  m_bPreDefinedDisable = s.m_bPreDefinedDisable;
  m_bBioCalibrationOn = s.m_bBioCalibrationOn;
  SetCutList(m_bioCalibration, s.m_bioCalibration);
  m_bManualSamplesOn = s.m_bManualSamplesOn;
  m_strDelayBeforeManual = s.m_strDelayBeforeManual;
  m_bDVManualSamples = s.m_bDVManualSamples;
  SetFilterKey(s.GetFilterKey());
  SetFilterMode(s.GetFilterMode());
  m_bPushButtonsOn = s.m_bPushButtonsOn;
  m_strDelayBeforePB = s.m_strDelayBeforePB;
  m_strDelayAfterPB = s.m_strDelayAfterPB;
  m_bDVPushButton = s.m_bDVPushButton;
  m_bDVEnabled = s.m_bDVEnabled;
  m_bDVContinuous = s.m_bDVContinuous;
  m_nQuilmaraMode = s.m_nQuilmaraMode;
  m_bTraceAsAcquiredLocal = s.m_bTraceAsAcquiredLocal;
  m_bStartTimeOn = s.m_bStartTimeOn;
  m_bStopTimeOn = s.m_bStopTimeOn;
  m_strStartDate = s.m_strStartDate;
  m_strStartTime = s.m_strStartTime;
  m_strStopDate = s.m_strStopDate;
  m_strStopTime = s.m_strStopTime;
  m_bReStartTimeOn = s.m_bReStartTimeOn;
  m_strReStartTime = s.m_strReStartTime;
  m_strReStartCount = s.m_strReStartCount;
  m_bTimeCodeOn = s.m_bTimeCodeOn;
  m_bPhoticOn = s.m_bPhoticOn;
  m_protocols.Copy(s.m_protocols);
  ClearProcessors();
  for (UINT p = 0; p < s.GetNumProcessors(); ++p) {
    const INT_PTR i = static_cast<INT_PTR>(p);
    AddProcessor(s.m_procNames.GetAt(i), s.m_procActive.GetAt(i), s.m_procMontages.GetAt(i),
                 s.m_procGeneralSettings.GetAt(i), s.m_procAdditionalParameters.GetAt(i),
                 s.m_procDigitalVideo.GetAt(i));
  }
  return 1;
}

// Copies the electrodes one by one and, of the recording montages, only the one at index 0, whose
// name SetMontage records. The caller owns the result.
CPhysicalMontage* CRecordingTemplate::CopyMontage(const CPhysicalMontage& source) {
  CPhysicalMontage* copy = new CPhysicalMontage(source.GetMontageName(), source.GetMapType());
  for (UINT e = 0; e < source.GetNumElectrodes(); ++e) {
    if (source.IsElecGroup(e)) {
      // Once added, the group belongs to the copy; only a refused group is still ours to delete.
      CElecGroup* group = new CElecGroup;
      *group = *source.GetElecGroupAt(static_cast<int>(e));
      if (!copy->AddElectrode(group)) delete group;
    } else {
      copy->AddElectrode(source.GetElectrodeName(e), source.GetElectrodePosition(e));
    }
  }
  // A source without recording montages (an electrode set copied whole) gives a copy without one.
  if (source.GetNumRecordingMontages() > 0) *copy->CreateRecordingMontage() = *source.GetRecordingMontageAt(0);
  return copy;
}

// Keeps a private copy, reduced to the recording montage chosen; a negative index keeps them all,
// and a null montage clears montage and names. The argument must not be the template's own
// montage, which is deleted before the copying starts.
void CRecordingTemplate::SetMontage(const CPhysicalMontage* montage, int recordingMontage) {
  delete m_pMontage;
  m_pMontage = nullptr;
  if (!montage) {
    m_strPhysicalMontage.Empty();
    m_strRecordingMontage.Empty();
    return;
  }
  KVT_ASSERT(recordingMontage < static_cast<int>(montage->GetNumRecordingMontages()), kRecTemplateUnit);
  m_pMontage = new CPhysicalMontage(montage->GetMontageName(), montage->GetMapType());
  *m_pMontage = *montage;
  if (recordingMontage >= 0) {
    const CString name = m_pMontage->GetRecordingMontageAt(recordingMontage)->GetMontageName();
    // An unnamed choice cannot be matched by name, so then the copy keeps all its recording
    // montages.
    if (!name.IsEmpty()) {
      // Goes from the last to the first, so a deletion does not shift the indexes still to come.
      // With A, B and C and index 1, C goes, B stays, A goes, and B ends at index 0.
      for (int m = static_cast<int>(m_pMontage->GetNumRecordingMontages()) - 1; m >= 0; --m) {
        if (name != m_pMontage->GetRecordingMontageAt(m)->GetMontageName()) m_pMontage->DeleteRecordingMontageAt(m);
      }
      KVT_ASSERT(m_pMontage->GetNumRecordingMontages() == 1, kRecTemplateUnit);
    }
  }
  // The names are kept as text beside the montage, because the file stores only names and the
  // compatibility checks compare them.
  m_strPhysicalMontage = m_pMontage->GetMontageName();
  if (m_pMontage->GetNumRecordingMontages() > 0)
    m_strRecordingMontage = m_pMontage->GetRecordingMontageAt(0)->GetMontageName();
  else
    m_strRecordingMontage.Empty();
}

// Compares names only: electrodes are not looked at.
int CRecordingTemplate::IsMontageCompatible(const CPhysicalMontage& montage) const {
  return m_strPhysicalMontage == montage.GetMontageName() && FindRecordingMontage(montage, m_strRecordingMontage) >= 0
             ? 1
             : 0;
}

// Looks for the first montage in the list that holds both names. The two indexes are written only
// on success, so after a 0 the caller still has its earlier values; the message comes back empty
// in both cases.
int CRecordingTemplate::HasMontageCompatible(const CObArray& montages, int& physicalIndex, int& recordingIndex,
                                             CString& message) const {
  message.Empty();
  for (INT_PTR p = 0; p < montages.GetSize(); ++p) {
    const CPhysicalMontage* montage = QmDynamicDowncast<CPhysicalMontage>(montages.GetAt(p));
    if (!montage || m_strPhysicalMontage != montage->GetMontageName()) continue;
    const int r = FindRecordingMontage(*montage, m_strRecordingMontage);
    if (r < 0) continue;
    physicalIndex = static_cast<int>(p);
    recordingIndex = r;
    return 1;
  }
  return 0;
}

// Calling this or its getter is itself a failed precondition; the split night marker that
// SetToDefault sets up is in the predefined annotations.
void CRecordingTemplate::SetSplitNightAnnot(const char* text) {
  KVT_ASSERT(false, kRecTemplateUnit);
  m_strSplitNightAnnot = text;
}

CString CRecordingTemplate::GetSplitNightAnnot() const {
  KVT_ASSERT(false, kRecTemplateUnit);
  return m_strSplitNightAnnot;
}

// Kept as date text and time text, whose formats must be ones that ParseDateTime can read again
// when they are joined by a blank; the getter does so on each call.
void CRecordingTemplate::SetRecordingStartTime(const CSDateTime& time) {
  m_strStartDate = time.AsString(0x10);
  m_strStartTime = time.AsString(0x02);
}

CSDateTime CRecordingTemplate::GetRecordingStartTime() const { return ParseDateTime(m_strStartDate, m_strStartTime); }

void CRecordingTemplate::SetRecordingStopTime(const CSDateTime& time) {
  m_strStopDate = time.AsString(0x10);
  m_strStopTime = time.AsString(0x02);
}

CSDateTime CRecordingTemplate::GetRecordingStopTime() const { return ParseDateTime(m_strStopDate, m_strStopTime); }

// The six arrays share one index, so they are emptied, extended and changed together; a list left
// out here would shift every later processor.
void CRecordingTemplate::ClearProcessors() {
  m_procNames.RemoveAll();
  m_procActive.RemoveAll();
  m_procMontages.RemoveAll();
  m_procGeneralSettings.RemoveAll();
  m_procAdditionalParameters.RemoveAll();
  m_procDigitalVideo.RemoveAll();
}

CString CRecordingTemplate::GetProcessorAt(UINT index) const {
  KVT_ASSERT(index < GetNumProcessors(), kRecTemplateUnit);
  return m_procNames.GetAt(static_cast<INT_PTR>(index));
}

// A null name is looked up as the empty name; of duplicates the first is found.
int CRecordingTemplate::FindProcessor(const char* name) const {
  for (INT_PTR i = 0; i < m_procNames.GetSize(); ++i) {
    if (m_procNames.GetAt(i) == (name ? name : "")) return static_cast<int>(i);
  }
  return -1;
}

// Appends without looking for the name, so a duplicate gets an entry of its own that FindProcessor
// does not reach. The flags are narrowed to a byte and should be passed as 0 or 1.
void CRecordingTemplate::AddProcessor(const char* name, int active, const char* montageName,
                                      const char* generalSettings, const char* additionalParameters,
                                      int digitalVideo) {
  m_procNames.Add(CString(name));
  m_procActive.Add(static_cast<BYTE>(active));
  m_procMontages.Add(CString(montageName));
  m_procGeneralSettings.Add(CString(generalSettings));
  m_procAdditionalParameters.Add(CString(additionalParameters));
  m_procDigitalVideo.Add(static_cast<BYTE>(digitalVideo));
}

// Changes the first entry of that name in place, so its index stays; an unknown name is appended
// at the end.
void CRecordingTemplate::SetProcessor(const char* name, int active, const char* montageName,
                                      const char* generalSettings, const char* additionalParameters,
                                      int digitalVideo) {
  const int i = FindProcessor(name);
  if (i < 0) {
    AddProcessor(name, active, montageName, generalSettings, additionalParameters, digitalVideo);
    return;
  }
  m_procActive.SetAt(i, static_cast<BYTE>(active));
  m_procMontages.SetAt(i, CString(montageName));
  m_procGeneralSettings.SetAt(i, CString(generalSettings));
  m_procAdditionalParameters.SetAt(i, CString(additionalParameters));
  m_procDigitalVideo.SetAt(i, static_cast<BYTE>(digitalVideo));
}

// An unknown name gives the same answer as an inactive processor without settings; FindProcessor
// tells the two apart.
void CRecordingTemplate::GetParameter(const char* name, int& active, CString& montageName, CString& generalSettings,
                                      CString& additionalParameters, int& digitalVideo) const {
  const int i = FindProcessor(name);
  if (i < 0) {
    active = 0;
    montageName.Empty();
    generalSettings.Empty();
    additionalParameters.Empty();
    digitalVideo = 0;
    return;
  }
  active = m_procActive.GetAt(i);
  montageName = m_procMontages.GetAt(i);
  generalSettings = m_procGeneralSettings.GetAt(i);
  additionalParameters = m_procAdditionalParameters.GetAt(i);
  digitalVideo = m_procDigitalVideo.GetAt(i);
}

int CRecordingTemplate::LoadFromDisk() {
  if (m_strTemplateFullPath.IsEmpty()) return 0;
  CFileProfile profile;
  if (!profile.Open(m_strTemplateFullPath, 1)) return 0;
  // Everything that can refuse the file is read first, so that a refused file changes nothing.
  CString major;
  CString minor;
  CStimuliProtocolArray protocols;
  // The order counts: CountsFit bounds the number of protocols before ReadProtocols loops over it,
  // and the first failure ends the chain.
  const bool whole = profile.Read(kRecTemplateVersion, "Major", major) &&
                     profile.Read(kRecTemplateVersion, "Minor", minor) && CountsFit(profile) &&
                     ReadProtocols(profile, protocols);
  if (whole) {
    m_strMajorVersion = major;
    m_strMinorVersion = minor;
    ReadProfile(profile);
    m_protocols.Copy(protocols);
  }
  profile.Close();
  return whole ? 1 : 0;
}

// Cannot refuse the file: missing keys have fallbacks. Expects a profile that passed CountsFit.
// The mode and the disable flags are read before the annotation lists that depend on them.
void CRecordingTemplate::ReadProfile(CProfile& profile) {
  CString global;
  // Unlike ReadSwitch, a missing key counts as on: absent and On give 1, any other text gives 0.
  m_bGlobalPhysicalMontage = !profile.Read(kBase, "Global Physical Montage", global) || global == "On" ? 1 : 0;
  m_strPhysicalMontage = ReadText(profile, kBase, "Physical Montage");
  m_strRecordingMontage = ReadText(profile, kBase, "Recording Montage");
  m_strCalibrationFileName = ReadText(profile, kBase, "Calibration File");
  UINT mask = 0;
  if (profile.Read(kBase, "Filter Key", mask, 0)) SetFilterKey(mask);
  m_bAnnotationOn = ReadSwitch(profile, kBase, "Annotations");
  m_bManualSamplesOn = ReadSwitch(profile, kBase, "Manual Samples");
  m_bDVManualSamples = ReadSwitch(profile, kBase, "DV Manual Samples");
  m_bDVEnabled = ReadSwitch(profile, kBase, "DV EnableDV");
  m_bDVContinuous = ReadSwitch(profile, kBase, "DV ContinuousDV");
  m_bDVPushButton = ReadSwitch(profile, kBase, "DV Push Buttons");

  // Any number above the highest mode (a negative one too) gives mode 0.
  int mode = 0;
  profile.Read(kBase, "Quilmara Mode", mode, 0);
  m_nQuilmaraMode = mode >= 0 && static_cast<UINT>(mode) <= CQuilmaraModes::GetMaxMode() ? static_cast<UINT>(mode) : 0;
  SetFilterMode(m_nQuilmaraMode);
  // Follows from the mode and not from the file: modes 0 and 2 give 1, the others 0.
  m_bPushButtonsOn = m_nQuilmaraMode == 0 || m_nQuilmaraMode == 2 ? 1 : 0;

  m_bTraceAsAcquiredLocal = ReadSwitch(profile, kBase, "Trace as Observed Local");
  ReadAutomaticTimes(profile);
  m_bReStartTimeOn = ReadSwitch(profile, kBase, "ReStart");
  m_strReStartTime = ReadText(profile, kBase, "ReStart Hours");
  m_strReStartCount = ReadText(profile, kBase, "ReStart Count");
  m_bTimeCodeOn = ReadSwitch(profile, kBase, "Time Code Generator");
  m_bPhoticOn = ReadSwitch(profile, kBase, "Photic Stimulator");
  m_bBPAnnotationOn = ReadSwitch(profile, kBase, "BodyPos Annotations");
  m_strStudyType = ReadText(profile, kBase, "Study Type");
  m_bICUTemplate = ReadSwitch(profile, kBase, "ICUTemplate");
  CString alarms;
  // Alarms are off only for the exact word Off; a missing key leaves them on.
  m_bUseAlarms = profile.Read(kBase, "UseAlarms", alarms) && alarms == "Off" ? 0 : 1;
  UINT colour = 0;
  profile.Read(kBase, "Annotation Color", colour, 65535);
  m_annotationColor = colour;

  ReadPairs(profile, ReadCount(profile, kBase, "Number of Annotations"), kAnnotationStrings, "S%d",
            kAnnotationAccels, "A%d", m_annotations, m_annotationAccels);
  profile.Read(kAnnotationStrings, "Disable Predef", m_bPreDefinedDisable, 0);
  ReadPairs(profile, ReadCount(profile, kBase, "Number of BP Annotations"), kBpStrings, "BPS%d", kBpAccels,
            "BPA%d", m_bpAnnotations, m_bpAccels);
  profile.Read(kBpStrings, "Disable Bpos", m_bBposDisable, 0);

  // The predefined and PAP texts are always the fixed texts; the file holds their keys.
  const bool sleepAnnotations = HasSleepAnnotations(m_nQuilmaraMode);
  m_preDefAnnotations.RemoveAll();
  const UINT preDefKeys = ReadCount(profile, kBase, "Number of PD Annotations");
  // Also empties the key list, so the defaults appended for a count of 0 start at index 0.
  ReadList(profile, preDefKeys, kPreDefAccels, "PDA%d", m_preDefAccels);
  if (preDefKeys >= 1) {
    m_preDefAnnotations.Add(CString(KvtLoadString(kRecTemplateFreeText)));
    // With two keys, mode 3 shows free text and the split night marker, mode 1 only free text,
    // though both keys stay in the list.
    if (preDefKeys > 1 && sleepAnnotations) m_preDefAnnotations.Add(CString(KvtLoadString(kSplitNightMarker)));
  } else if (!m_bPreDefinedDisable) {
    Append(m_preDefAnnotations, m_preDefAccels, kRecTemplateFreeText, "0");
    if (sleepAnnotations) Append(m_preDefAnnotations, m_preDefAccels, kSplitNightMarker, "9");
  }

  m_papAnnotations.RemoveAll();
  m_papAccels.RemoveAll();
  if (!m_bPreDefinedDisable) {
    const UINT papKeys = ReadCount(profile, kBase, "Number of Pap Annotations");
    m_papAccels.SetSize(papKeys);
    if (papKeys > 0 && sleepAnnotations) {
      // A key is taken only where the list has its place.
      for (UINT i = 0; i < 2 && i < papKeys; ++i) {
        CString key;
        if (profile.Read(kPapAccels, Numbered("PAPA%d", i + 1), key)) m_papAccels.SetAt(i, key);
      }
      for (const Button& button : kPapButtons) m_papAnnotations.Add(CString(KvtLoadString(button.text)));
    } else if (papKeys == 0 && sleepAnnotations) {
      // A sleep mode without stored keys gets the same pair as SetToDefault, with the keys C and
      // B.
      for (const Button& button : kPapButtons) Append(m_papAnnotations, m_papAccels, button.text, button.key);
    }
  }

  profile.Read(kBase, "BodyPos Annotation Color", colour, 65280);
  m_bpAnnotationColor = colour;
  m_bBioCalibrationOn = ReadSwitch(profile, kBase, "BioCalibration");
  ReadList(profile, ReadCount(profile, kBase, "Number of BioCalibration"), kBioStrings, "BC%d", m_bioCalibration);
  profile.Read(kBase, "BioCalibration Color", colour, 33023);
  m_bioCalibrationColor = colour;

  m_strDelayBeforeManual = ReadText(profile, kManualSamples, "Before Manual Delay");
  m_strDelayBeforePB = ReadText(profile, kPushButton, "Before Delay");
  m_strDelayAfterPB = ReadText(profile, kPushButton, "After Delay");

  ClearProcessors();
  const UINT processors = ReadCount(profile, kBase, "Number of Processors");
  for (UINT i = 0; i < processors; ++i) {
    CString section;
    section.Format("Processor %u", i);
    CString name;
    // A section without a name is passed over and the rest still read: with 0 and 2 present and 1
    // nameless, processor 2 lands at index 1.
    if (!profile.Read(section, "Name", name)) continue;
    AddProcessor(name, ReadYesNo(profile, section, "Active"), ReadText(profile, section, "Montage Name"),
                 ReadText(profile, section, "General Settings"), ReadText(profile, section, "Additional Parameters"),
                 ReadYesNo(profile, section, "Digital Video"));
  }
}

// The file holds times of day without dates, so the dates come from the clock. A switch that is
// off leaves date and time at the moment of loading.
void CRecordingTemplate::ReadAutomaticTimes(CProfile& profile) {
  const CSDateTime now = CSDateTime::GetTickCount();
  const CString today = now.AsString(0x10);
  const CString time = now.AsString(0x02);
  m_strStartDate = today;
  m_strStartTime = time;
  m_bStartTimeOn = ReadSwitch(profile, kBase, "Start Time On");
  if (m_bStartTimeOn) profile.Read(kBase, "Auto Start Time", m_strStartTime, time);
  m_strStopDate = today;
  m_strStopTime = time;
  m_bStopTimeOn = ReadSwitch(profile, kBase, "Stop Time On");
  // The start must be set by now, as it is compared. Start 22:00 and stop 23:00 stay on today;
  // stop 06:00 is not later than 22:00 and moves to tomorrow, and so does a stop equal to the
  // start.
  if (m_bStopTimeOn && profile.Read(kBase, "Auto Stop Time", m_strStopTime, time)) {
    // The stop lies after the start: today when that is later than the start, else tomorrow.
    if (!(ParseDateTime(today, m_strStopTime) > GetRecordingStartTime()))
      m_strStopDate = (now + CSTimeSpan(86400.0)).AsString(0x10);
  }
}

int CRecordingTemplate::SaveToDisk() {
  if (m_strTemplateFullPath.IsEmpty()) return 0;
  // Stays 0 when the save fails; only the last step sets it to 1.
  m_bToSaveObsSetgs = 0;
  // The trimming changes the template itself, not just the file, and remains when the save fails.
  if (m_bBposDisable) {
    m_bpAnnotations.RemoveAll();
    m_bpAccels.RemoveAll();
  }
  if (m_bPreDefinedDisable) {
    // The first entry is the free text, which survives the disabling; a reload then finds one key
    // and restores just that text.
    if (m_preDefAnnotations.GetSize() > 1) m_preDefAnnotations.SetSize(1);
    if (m_preDefAccels.GetSize() > 1) m_preDefAccels.SetSize(1);
    m_papAnnotations.RemoveAll();
    m_papAccels.RemoveAll();
  }
  // A loaded file may have brought other numbers; what is written here is always marked 2 and 2.
  m_strMajorVersion = "2";
  m_strMinorVersion = "2";

  CFileProfile profile;
  profile.SetNewSize(kFileCapacity);
  // A refused key ends the save before SaveAs, so an incomplete profile is not stored.
  if (!WriteProfile(profile) || !profile.SaveAs(m_strTemplateFullPath)) return 0;
  profile.Close();
  m_bToSaveObsSetgs = 1;
  return 1;
}

// Writes the keys that ReadProfile and ReadProtocols look up: a key or number format changed here
// must be changed there. Counts are taken from the arrays as they are, so SaveToDisk has to trim
// the disabled lists before.
bool CRecordingTemplate::WriteProfile(CProfile& profile) const {
  ProfileWriter w(profile);
  w.Text(kRecTemplateVersion, "Major", m_strMajorVersion);
  w.Text(kRecTemplateVersion, "Minor", m_strMinorVersion);
  w.Switch(kBase, "Global Physical Montage", m_bGlobalPhysicalMontage);
  w.Text(kBase, "Physical Montage", m_strPhysicalMontage);
  w.Text(kBase, "Recording Montage", m_strRecordingMontage);
  w.Text(kBase, "Calibration File", m_strCalibrationFileName);
  w.Number(kBase, "Filter Key", GetFilterKey());
  w.Switch(kBase, "Annotations", m_bAnnotationOn);
  w.Switch(kBase, "Manual Samples", m_bManualSamplesOn);
  w.Switch(kBase, "DV Manual Samples", m_bDVManualSamples);
  w.Switch(kBase, "Push Buttons", m_bPushButtonsOn);
  w.Switch(kBase, "DV EnableDV", m_bDVEnabled);
  w.Switch(kBase, "DV ContinuousDV", m_bDVContinuous);
  w.Switch(kBase, "DV Push Buttons", m_bDVPushButton);
  w.Number(kBase, "Quilmara Mode", m_nQuilmaraMode);
  w.Switch(kBase, "Trace as Observed Local", m_bTraceAsAcquiredLocal);
  w.Switch(kBase, "Start Time On", m_bStartTimeOn);
  // Written only when on, matching ReadAutomaticTimes, which looks for it only then; the date is
  // not saved.
  if (m_bStartTimeOn) w.Text(kBase, "Auto Start Time", m_strStartTime);
  w.Switch(kBase, "Stop Time On", m_bStopTimeOn);
  if (m_bStopTimeOn) w.Text(kBase, "Auto Stop Time", m_strStopTime);
  w.Switch(kBase, "ReStart", m_bReStartTimeOn);
  w.Text(kBase, "ReStart Hours", m_strReStartTime);
  w.Text(kBase, "ReStart Count", m_strReStartCount);
  w.Switch(kBase, "Time Code Generator", m_bTimeCodeOn);
  w.Switch(kBase, "Photic Stimulator", m_bPhoticOn);
  w.Number(kBase, "Number of Photic Stimulators", static_cast<UINT>(m_protocols.GetSize()));
  w.Switch(kBase, "BodyPos Annotations", m_bBPAnnotationOn);
  w.Switch(kBase, "BioCalibration", m_bBioCalibrationOn);
  w.Number(kBase, "Number of Processors", GetNumProcessors());
  w.Number(kBase, "Number of Annotations", static_cast<UINT>(m_annotations.GetSize()));
  w.Number(kBase, "Number of BP Annotations", static_cast<UINT>(m_bpAnnotations.GetSize()));
  // Counts the keys, not the texts, because only keys are stored and the texts are rebuilt on
  // loading.
  w.Number(kBase, "Number of PD Annotations", static_cast<UINT>(m_preDefAccels.GetSize()));
  for (INT_PTR i = 0; i < m_preDefAccels.GetSize(); ++i)
    w.Text(kPreDefAccels, Numbered("PDA%d", i + 1), m_preDefAccels[i]);
  w.Number(kBase, "Number of Pap Annotations", static_cast<UINT>(m_papAccels.GetSize()));
  for (INT_PTR i = 0; i < m_papAccels.GetSize(); ++i) w.Text(kPapAccels, Numbered("PAPA%d", i + 1), m_papAccels[i]);
  w.Text(kBase, "Study Type", m_strStudyType);
  w.Switch(kBase, "ICUTemplate", m_bICUTemplate);
  w.Switch(kBase, "UseAlarms", m_bUseAlarms);
  w.Number(kBase, "Number of BioCalibration", static_cast<UINT>(m_bioCalibration.GetSize()));
  w.Number(kBase, "Annotation Color", m_annotationColor);
  w.Number(kBase, "BodyPos Annotation Color", m_bpAnnotationColor);
  w.Number(kBase, "BioCalibration Color", m_bioCalibrationColor);
  for (INT_PTR i = 0; i < m_annotations.GetSize(); ++i) {
    w.Text(kAnnotationStrings, Numbered("S%d", i + 1), m_annotations[i]);
    // Where the keys are fewer, the missing one is left out and ReadPairs stops there: with 3
    // texts and 2 keys, the third text is still read and its key stays empty.
    if (i < m_annotationAccels.GetSize()) w.Text(kAnnotationAccels, Numbered("A%d", i + 1), m_annotationAccels[i]);
  }
  w.Number(kAnnotationStrings, "Disable Predef", static_cast<UINT>(m_bPreDefinedDisable));
  for (INT_PTR i = 0; i < m_bpAnnotations.GetSize(); ++i) {
    w.Text(kBpStrings, Numbered("BPS%d", i + 1), m_bpAnnotations[i]);
    if (i < m_bpAccels.GetSize()) w.Text(kBpAccels, Numbered("BPA%d", i + 1), m_bpAccels[i]);
  }
  w.Number(kBpStrings, "Disable Bpos", static_cast<UINT>(m_bBposDisable));
  for (INT_PTR i = 0; i < m_bioCalibration.GetSize(); ++i) w.Text(kBioStrings, Numbered("BC%d", i + 1), m_bioCalibration[i]);
  w.Text(kManualSamples, "Before Manual Delay", m_strDelayBeforeManual);
  w.Text(kPushButton, "Before Delay", m_strDelayBeforePB);
  w.Text(kPushButton, "After Delay", m_strDelayAfterPB);
  for (INT_PTR p = 0; p < m_protocols.GetSize(); ++p) {
    // Protocols and steps are numbered from 0, the annotation lists from 1; ReadProtocols relies
    // on this.
    const CString section = Numbered("Protocol%d", p);
    const CStimuliProtocol& protocol = m_protocols[p];
    w.Text(section, "Name", protocol.GetProtocolName());
    w.Number(section, "Number of Steps", protocol.GetNumSteps());
    for (unsigned int s = 0; s < protocol.GetNumSteps(); ++s) {
      CString step;
      // Gives 10.000000,120 for a step of 10 Hz and 120 seconds; the cast fits the unsigned
      // duration to %d.
      step.Format("%f,%d", static_cast<double>(protocol.GetStepFrequency(s)),
                  static_cast<int>(protocol.GetStepDuration(s)));
      w.Text(section, Numbered("Step%d", s), step);
    }
  }
  for (INT_PTR i = 0; i < m_procNames.GetSize(); ++i) {
    // Numbered from 0 in array order, so loading restores the same order.
    const CString section = Numbered("Processor %d", i);
    w.Text(section, "Name", m_procNames[i]);
    w.YesNo(section, "Active", m_procActive[i]);
    w.Text(section, "General Settings", m_procGeneralSettings[i]);
    w.Text(section, "Montage Name", m_procMontages[i]);
    w.Text(section, "Additional Parameters", m_procAdditionalParameters[i]);
    w.YesNo(section, "Digital Video", m_procDigitalVideo[i]);
  }
  return w.Ok();
}
