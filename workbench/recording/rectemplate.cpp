#include "workbench/recording/rectemplate.h"

#include "archivist/catalog/database/quilmaramodes.h"
#include "bedrock/assertion.h"
#include "wavestore/model/elecgroup.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/recording/biocaldefaults.h"

namespace {

constexpr const char* kUnit = "RecTemplate";

// The default annotation buttons: the Workbench string of the text and the key.
struct Button {
  UINT text;
  const char* key;
};

constexpr UINT kFreeText = 23362;         // "Freier Text"
constexpr UINT kSplitNightMarker = 23583;  // "Get. Nacht Markier."
constexpr Button kPapButtons[] = {{23784, "C"}, {23785, "B"}};  // "Cpap", "Bilevel"
// Supine, right, left, prone, upright; each key is the first character of the position's letter string.
constexpr UINT kBodyPositionTexts[] = {22196, 22197, 22199, 22200, 22201};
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

// The mask and mode a new filter starts with, before the defaults set the mask to every category.
constexpr DWORD kAllCategories = 31;

// Modes 0 (full) and 3 (sleep) offer the sleep annotations: split night, PAP and body position.
bool HasSleepAnnotations(UINT mode) { return mode == 0 || mode == 3; }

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

CSDateTime ParseDateTime(const CString& date, const CString& time) {
  CSDateTime result;
  CSDateTime parsed;
  if (parsed.FromString(date + " " + time)) result = parsed;
  return result;
}

}  // namespace

CRecordingTemplate::CRecordingTemplate(const char* templateFileName) : m_strTemplateFileName(templateFileName) {
  m_dwFilterKey = kFixedFilterBits;
  m_nFilterMode = 0;
  biocaldefaults::Read(m_bioCalibration);
  m_bioCalibrationColor = 33023;
  m_bDVContinuous = 0;
  m_bDVEnabled = 0;
  m_nQuilmaraMode = CQuilmaraModes::GetMode();
  m_bPreDefinedDisable = 0;
  m_bBposDisable = 0;
  SetToDefault();
}

CRecordingTemplate::~CRecordingTemplate() { delete m_pMontage; }

int CRecordingTemplate::SetToDefault() {
  const UINT mode = m_nQuilmaraMode;
  m_strMajorVersion = "2";
  m_strMinorVersion = "2";
  m_bGlobalPhysicalMontage = 1;
  delete m_pMontage;
  m_pMontage = nullptr;
  m_dwFilterKey = kAllCategories | kFixedFilterBits;
  m_nFilterMode = 0;
  m_strPhysicalMontage.Empty();
  m_strRecordingMontage.Empty();
  m_strStudyType.Empty();
  m_bICUTemplate = 0;
  m_bUseAlarms = 1;

  m_strCalibrationFileName = mode == 3 ? kCalibrateEveryRecording : kDefaultCalibrationFactors;

  m_bAnnotationOn = 1;
  for (CStringArray* list : {&m_annotations, &m_annotationAccels, &m_bpAnnotations, &m_bpAccels,
                             &m_preDefAnnotations, &m_preDefAccels, &m_papAnnotations, &m_papAccels})
    list->RemoveAll();
  if (!m_bPreDefinedDisable) Append(m_preDefAnnotations, m_preDefAccels, kFreeText, "0");
  if (HasSleepAnnotations(mode)) {
    if (!m_bPreDefinedDisable) {
      Append(m_preDefAnnotations, m_preDefAccels, kSplitNightMarker, "9");
      for (const Button& button : kPapButtons) Append(m_papAnnotations, m_papAccels, button.text, button.key);
    }
    if (!m_bBposDisable) {
      for (int p = 0; p < 5; ++p)
        Append(m_bpAnnotations, m_bpAccels, kBodyPositionTexts[p],
               CString(KvtLoadString(kBodyPositionLetters[p])).Left(1));
    }
  }
  if (mode >= 1 && mode <= 3) {
    for (const Button& button : kUserButtons[mode]) Append(m_annotations, m_annotationAccels, button.text, button.key);
  }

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

  const CSDateTime now = CSDateTime::GetTickCount();
  SetRecordingStartTime(now);
  SetRecordingStopTime(now + CSTimeSpan(86400.0));

  m_bReStartTimeOn = 0;
  m_strReStartTime = "24";
  m_strReStartCount = "0";
  m_bTimeCodeOn = 0;
  m_bPhoticOn = 0;
  m_annotationColor = 65535;
  m_bpAnnotationColor = 65280;
  m_bPreDefinedDisable = 0;
  m_bBposDisable = 0;
  ClearProcessors();
  return 1;
}

void CRecordingTemplate::SetCutList(CStringArray& list, const CStringArray& source) {
  list.SetSize(source.GetSize());
  for (INT_PTR i = 0; i < source.GetSize(); ++i) list.SetAt(i, source.GetAt(i).Left(kMaxListText));
}

int CRecordingTemplate::Copy(const CRecordingTemplate* source) {
  KVT_ASSERT(source != nullptr, kUnit);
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
  SetFilterKey(s.m_dwFilterKey);
  m_nFilterMode = s.m_nFilterMode;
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

CPhysicalMontage* CRecordingTemplate::CopyMontage(const CPhysicalMontage& source) {
  CPhysicalMontage* copy = new CPhysicalMontage(source.GetMontageName(), source.GetMapType());
  for (UINT e = 0; e < source.GetNumElectrodes(); ++e) {
    if (source.IsElecGroup(e)) {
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

void CRecordingTemplate::SetMontage(const CPhysicalMontage* montage, int recordingMontage) {
  delete m_pMontage;
  m_pMontage = nullptr;
  if (!montage) {
    m_strPhysicalMontage.Empty();
    m_strRecordingMontage.Empty();
    return;
  }
  KVT_ASSERT(recordingMontage < static_cast<int>(montage->GetNumRecordingMontages()), kUnit);
  m_pMontage = new CPhysicalMontage(montage->GetMontageName(), montage->GetMapType());
  *m_pMontage = *montage;
  if (recordingMontage >= 0) {
    const CString name = m_pMontage->GetRecordingMontageAt(recordingMontage)->GetMontageName();
    if (!name.IsEmpty()) {
      for (int m = static_cast<int>(m_pMontage->GetNumRecordingMontages()) - 1; m >= 0; --m) {
        if (name != m_pMontage->GetRecordingMontageAt(m)->GetMontageName()) m_pMontage->DeleteRecordingMontageAt(m);
      }
      KVT_ASSERT(m_pMontage->GetNumRecordingMontages() == 1, kUnit);
    }
  }
  m_strPhysicalMontage = m_pMontage->GetMontageName();
  if (m_pMontage->GetNumRecordingMontages() > 0)
    m_strRecordingMontage = m_pMontage->GetRecordingMontageAt(0)->GetMontageName();
  else
    m_strRecordingMontage.Empty();
}

int CRecordingTemplate::IsMontageCompatible(const CPhysicalMontage& montage) const {
  return m_strPhysicalMontage == montage.GetMontageName() && FindRecordingMontage(montage, m_strRecordingMontage) >= 0
             ? 1
             : 0;
}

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

void CRecordingTemplate::SetSplitNightAnnot(const char* text) {
  KVT_ASSERT(false, kUnit);
  m_strSplitNightAnnot = text;
}

CString CRecordingTemplate::GetSplitNightAnnot() const {
  KVT_ASSERT(false, kUnit);
  return m_strSplitNightAnnot;
}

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

void CRecordingTemplate::ClearProcessors() {
  m_procNames.RemoveAll();
  m_procActive.RemoveAll();
  m_procMontages.RemoveAll();
  m_procGeneralSettings.RemoveAll();
  m_procAdditionalParameters.RemoveAll();
  m_procDigitalVideo.RemoveAll();
}

CString CRecordingTemplate::GetProcessorAt(UINT index) const {
  KVT_ASSERT(index < GetNumProcessors(), kUnit);
  return m_procNames.GetAt(static_cast<INT_PTR>(index));
}

int CRecordingTemplate::FindProcessor(const char* name) const {
  for (INT_PTR i = 0; i < m_procNames.GetSize(); ++i) {
    if (m_procNames.GetAt(i) == (name ? name : "")) return static_cast<int>(i);
  }
  return -1;
}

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
