/*
 * Chooses the scale of a measured amplitude and converts value, unit and number format to it.
 * Callers ask for the scale once and pass it to the three other functions, since a second reading
 * of the keys could differ. Where file, montage or calibration is missing, the functions fall back
 * to the plain value or an empty unit.
 */
#include "tracescope/tools/amplitudescale.h"

#include <cstring>

#include "commons/commonsutil.h"
#include "platform/ui/window.h"
#include "tracescope/document/dspfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/recmtg.h"

namespace {
constexpr UINT kVoltUnit = 3;
}

BOOL IsRecordingMontageShown(const CDspFile* file) {
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  const CRecordingMontage* recording = montage ? montage->GetRecordingMontage() : nullptr;
  // The montages count as the same by name, not by object.
  return recording && std::strcmp(montage->GetMontageName(), recording->GetMontageName()) == 0;
}

AmplitudeScale AmplitudeScaleOfKeys(BOOL raw) {
  if (!raw) return AmplitudeScale::Channel;
  // A negative result means that the key is down now. Shift is tested first, so Shift with Ctrl
  // gives converter steps.
  if (GetAsyncKeyState(VK_SHIFT) < 0) return AmplitudeScale::ConverterSteps;
  if (GetAsyncKeyState(VK_CONTROL) < 0) return AmplitudeScale::Volts;
  return AmplitudeScale::Channel;
}

double ScaleAmplitude(const CDspFile* file, int channel, double value, AmplitudeScale scale) {
  const CCalibration* calibration = file ? file->GetCalibration() : nullptr;
  if (scale == AmplitudeScale::Channel || !calibration || channel < 0 ||
      static_cast<UINT>(channel) >= calibration->GetNumChannels())
    return value;
  // Volts are worked out from the whole converter step, so they move in steps too and not as
  // finely as the world value.
  const int ad = calibration->WorldToAd(static_cast<UINT>(channel), value);
  return scale == AmplitudeScale::ConverterSteps ? ad : calibration->AdToVolt(ad);
}

CString AmplitudeUnitName(const CDspFile* file, int channel, AmplitudeScale scale) {
  if (scale == AmplitudeScale::ConverterSteps) return "Ad";
  if (scale == AmplitudeScale::Volts) return KvtGetUnitName(kVoltUnit);
  const CLogicalMontage* montage = file ? file->GetMontage() : nullptr;
  if (!montage || channel < 0 || static_cast<UINT>(channel) >= montage->GetNumChannels()) return CString();
  return KvtGetUnitName(montage->GetUnit(static_cast<UINT>(channel)));
}

const char* AmplitudeNumberFormat(AmplitudeScale scale) { return scale == AmplitudeScale::Volts ? "%.2f" : "%.0f"; }
