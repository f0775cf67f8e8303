// The checks of a recording template (rectemplate.h): before a recording and when the editor saves.
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>

#include "archivist/catalog/records/patient.h"
#include "commons/datetime.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "workbench/calibration/calibrationdlg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/prockeyfilter.h"
#include "workbench/recording/rectemplate.h"

namespace {

// Workbench's texts of the checks.
constexpr UINT kNoMontage = 23502;
constexpr UINT kNoRecordingMontage = 23503;
constexpr UINT kNoCalibrationFile = 23504;
constexpr UINT kBadCalibrationFile = 23505;
constexpr UINT kStopBeforeStart = 23506;
constexpr UINT kStopTooLate = 23507;
constexpr UINT kNoMontageData = 23508;
constexpr UINT kCalibrationMissing = 23509;
constexpr UINT kCalibrationChannelCount = 23510;
constexpr UINT kCalibrationChannels = 23511;
constexpr UINT kBadRestartTime = 23525;
constexpr UINT kBadRestartCount = 23526;
constexpr UINT kPushButtonFormat = 23527;
constexpr UINT kManualFormat = 23528;
constexpr UINT kManualNegative = 23529;
constexpr UINT kPushButtonNegative = 23530;
constexpr UINT kStartStopNegative = 23540;
constexpr UINT kTemplateCheckNotReady = 23553;
constexpr UINT kIcuCalibration = 23076;
constexpr UINT kTemplateCheckNeedsCatalogue = 60149;
constexpr UINT kPushButtonZero = 60158;
constexpr UINT kPushButtonShort = 60159;

// An automatic stop lies at most this long after the start.
constexpr double kLongestRecording = 86400.0;
// The push-button times together must exceed this many records.
constexpr double kPushButtonRecords = 2.5;

// The loaded text serves as the format string, so the text behind `id` must hold exactly one
// string placeholder.
CString Formatted(UINT id, LPCSTR value) {
  CString text;
  text.Format(KvtLoadString(id), value);
  return text;
}

// Looks at the first character only, and an empty text is not negative. Callers test this before
// parsing a time, so that a minus sign gets its own message instead of the one for a bad format.
bool Negative(const CString& text) { return !text.IsEmpty() && text[0] == '-'; }

// The whole number of the text's leading digits (after blanks and a sign), as atoi reads it; a number too
// large for an int keeps its sign at the int's end, which lies outside every range checked here.
long long LeadingNumber(const CString& text) {
  // strtoll sets errno on overflow but does not clear it on success; without this reset an earlier
  // ERANGE would turn a good number into a limit value.
  errno = 0;
  const long long value = std::strtoll(text, nullptr, 10);
  if (errno == ERANGE) return value < 0 ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
  return value;
}

// Closes a recording the check opened.
struct SigFileCloser {
  // Lets unique_ptr end its ownership with Close() instead of delete. It is not called for a null
  // pointer, so a failed open needs no special care.
  void operator()(CSigFile* file) const { file->Close(); }
};

}  // namespace

// The montage handed in wins; without one, the first recording montage of the template's own set
// is used. Null comes back with `message` already set, so callers only have to return 0. This lets
// each of the checks below be called with a null montage.
const CRecordingMontage* CRecordingTemplate::CheckedMontage(const CRecordingMontage* montage,
                                                            CString& message) const {
  if (montage) return montage;
  if (m_pMontage && m_pMontage->GetNumRecordingMontages() > 0) return m_pMontage->GetRecordingMontageAt(0);
  message = KvtLoadString(kNoMontageData);
  return nullptr;
}

// The checks run in order, and the first that fails sets `message` and returns 0, so the user sees
// one problem at a time. The two montage checks must stay in front, because the later ones work on
// the recording montage at index 0.
int CRecordingTemplate::ValidateParameters(const CPatient* patient, IProcessingServices* services, CString& message,
                                           int dbLess) {
  if (!m_pMontage) {
    message = KvtLoadString(kNoMontage);
    return 0;
  }
  if (m_pMontage->GetNumRecordingMontages() == 0) {
    message = KvtLoadString(kNoRecordingMontage);
    return 0;
  }
  const CRecordingMontage* montage = m_pMontage->GetRecordingMontageAt(0);
  // Must precede ValidateCalibrationFile, which would otherwise append the empty name to the
  // folder and try to open the folder itself.
  if (m_strCalibrationFileName.IsEmpty()) {
    message = KvtLoadString(kNoCalibrationFile);
    return 0;
  }
  // The detail goes into a string of its own, so that the general text can be put in front of it.
  CString calibration;
  if (!ValidateCalibrationFile(montage, calibration)) {
    message = CString(KvtLoadString(kBadCalibrationFile)) + calibration;
    return 0;
  }
  // Compared only when both times are switched on. A stop equal to the start is refused, while one
  // exactly kLongestRecording after it still passes.
  if (m_bStartTimeOn && m_bStopTimeOn) {
    const CSDateTime start = GetRecordingStartTime();
    const CSDateTime stop = GetRecordingStopTime();
    if (stop <= start) {
      message = KvtLoadString(kStopBeforeStart);
      return 0;
    }
    if (stop > start + CSTimeSpan(kLongestRecording)) {
      message = KvtLoadString(kStopTooLate);
      return 0;
    }
  }
  // Not tied to the two switches: a leading minus sign fails the template even if that time is
  // off.
  if (Negative(m_strStartTime) || Negative(m_strStopTime)) {
    message = KvtLoadString(kStartStopNegative);
    return 0;
  }
  if (m_bReStartTimeOn) {
    const long long hours = LeadingNumber(m_strReStartTime);
    // Both limits are included: "1" and "24" pass. Empty text or letters read as 0 and are
    // refused, while "12h" reads as 12 and passes.
    if (hours < 1 || hours > 24) {
      message = KvtLoadString(kBadRestartTime);
      return 0;
    }
    const long long count = LeadingNumber(m_strReStartCount);
    if (count < 1 || count > 200) {
      message = KvtLoadString(kBadRestartCount);
      return 0;
    }
  }
  if (m_bManualSamplesOn) {
    if (Negative(m_strDelayBeforeManual)) {
      message = KvtLoadString(kManualNegative);
      return 0;
    }
    CSTimeSpan lead;
    // Only the success of the parsing counts; the parsed value is not used further.
    if (!lead.FromString(m_strDelayBeforeManual)) {
      message = KvtLoadString(kManualFormat);
      return 0;
    }
  }
  if (m_bPushButtonsOn && !ValidatePBParam(montage, message)) return 0;
  // Comes last because it loads the processor libraries, which is worth doing only once the
  // cheaper checks have passed. Its result is the result of the whole validation.
  return ValidateProcessors(montage, patient, services, message, dbLess);
}

int CRecordingTemplate::ValidateCalibrationFile(const CRecordingMontage* montage, CString& message) {
  montage = CheckedMontage(montage, message);
  if (!montage) return 0;
  // This name and the default factors stand for a way of calibrating, not for a file, so both are
  // settled before a path is built. An ICU template may not use this one.
  if (m_strCalibrationFileName == kCalibrateEveryRecording) {
    if (!m_bICUTemplate) return 1;
    message = KvtLoadString(kIcuCalibration);
    return 0;
  }
  if (m_strCalibrationFileName == kDefaultCalibrationFactors) return 1;

  const CString path = CCalibrationDlg::CalibrationFolder() + m_strCalibrationFileName;
  // No error out-parameter: the factory tells the user why the file did not open.
  const std::unique_ptr<CSigFile, SigFileCloser> file(CSigFile::Open(path, 1, nullptr, 1));
  if (!file) {
    message = Formatted(kCalibrationMissing, path);
    return 0;
  }
  const UINT channels = montage->GetNumChannels();
  const CPhysicalMontage* physical = file->GetPhysicalMontage();
  const CRecordingMontage* recorded =
      physical && physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
  // A file whose montage lacks channels it counts is as foreign to the montage as one of another count.
  if (file->GetNumChannels() != channels || !recorded || recorded->GetNumChannels() < channels) {
    message = KvtLoadString(kCalibrationChannelCount);
    return 0;
  }
  // Channels are compared position by position, so the same channels in another order fail
  // wherever type, unit or sample count differ.
  for (UINT c = 0; c < channels; ++c) {
    if (montage->GetType(c) != recorded->GetType(c) || montage->GetUnit(c) != recorded->GetUnit(c) ||
        montage->GetSamplesChannel(c) != recorded->GetSamplesChannel(c)) {
      message = KvtLoadString(kCalibrationChannels);
      return 0;
    }
  }
  return 1;
}

int CRecordingTemplate::ValidatePBParam(const CRecordingMontage* montage, CString& message) {
  montage = CheckedMontage(montage, message);
  if (!montage) return 0;
  if (Negative(m_strDelayBeforePB) || Negative(m_strDelayAfterPB)) {
    message = KvtLoadString(kPushButtonNegative);
    return 0;
  }
  CSTimeSpan before;
  CSTimeSpan after;
  if (!before.FromString(m_strDelayBeforePB) || !after.FromString(m_strDelayAfterPB)) {
    message = KvtLoadString(kPushButtonFormat);
    return 0;
  }
  // For an ICU template the delays only have to be readable and not negative; the checks of their
  // length are skipped.
  if (m_bICUTemplate) return 1;
  const double total = static_cast<double>(before) + static_cast<double>(after);
  // Tested on its own so that two zero delays get their own message; the comparison below would
  // refuse them too, but as too short.
  if (total == 0.0) {
    message = KvtLoadString(kPushButtonZero);
    return 0;
  }
  // A montage without a base frequency has no record length that any time could exceed.
  const double frequency = montage->GetBaseFrequency();
  // With 100 samples a record and a base frequency of 200, a record lasts 0.5, so the delays
  // together must exceed 1.25: a total of 1.25 is refused, 1.5 passes. The infinite length makes
  // the comparison below refuse any finite total.
  const double record = frequency > 0 ? montage->GetSamplesRecord() / frequency
                                      : std::numeric_limits<double>::infinity();
  if (kPushButtonRecords * record >= total) {
    message = KvtLoadString(kPushButtonShort);
    return 0;
  }
  return 1;
}

int CRecordingTemplate::ValidateProcessors(const CRecordingMontage* montage, const CPatient* patient,
                                           IProcessingServices* services, CString& message, int dbLess) {
  montage = CheckedMontage(montage, message);
  if (!montage) return 0;
  // The adapter shows every processor until it is given the filter.
  CProcessorManagerKeyFilteringAdapter adapter(nullptr, new CProcessorManager);
  // Calls DeleteProcessorManager on each way out, the early returns included. `release` is
  // declared after the adapter, so it is destroyed first, while the adapter still exists.
  struct Release {
    CProcessorManagerKeyFilteringAdapter& adapter;
    ~Release() { adapter.DeleteProcessorManager(); }
  } release{adapter};
  // Set before the processors are loaded and counted, so the loop below sees only what the filter
  // lets through.
  adapter.SetKeyFilter(m_pKeyFilter);
  if (!adapter.LoadDLLs(1, message)) return 0;
  if (!adapter.InitSettings(montage, patient ? patient->GetDbObjId() : "", services, message)) return 0;
  for (UINT k = 0; k < adapter.GetNumProcessors(); ++k) {
    CString name;
    adapter.GetIDAt(k, &name, nullptr, nullptr, nullptr);
    // Starting at 0 means that a processor for which GetParameter sets nothing counts as inactive.
    int active = 0;
    int video = 0;
    CString montageName, generalSettings, additionalParameters;
    GetParameter(name, active, montageName, generalSettings, additionalParameters, video);
    const tagKVTPROCSTATICSPECS specs = adapter.GetStaticSpecsAt(k);
    // Without a database, a processor that uses an additional parameter file is refused, but only
    // if the template has it active.
    if (active && dbLess && specs.GetUsesAdditionalParameterFile()) {
      message = Formatted(kTemplateCheckNeedsCatalogue, name);
      return 0;
    }
    // Inactive processors are given their state and parameters as well; only the readiness test
    // below is limited to active ones.
    adapter.SetActiveAt(k, active);
    CString reason;
    adapter.SetParamAt(k, montageName, generalSettings, additionalParameters, video, &reason);
    // Activity is asked of the adapter again rather than taken from `active`, so its own state
    // decides. The processor's reason follows the general text in the message.
    if (adapter.GetActiveAt(k) && !adapter.GetReadyStateAt(k)) {
      message = Formatted(kTemplateCheckNotReady, name) + reason;
      return 0;
    }
  }
  return 1;
}
