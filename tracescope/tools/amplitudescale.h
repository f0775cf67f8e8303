// How the measuring tools show an amplitude of a montage channel: in the channel's own unit, or, while the
// display montage is the recording montage itself (its rows are the recorded channels), in converter steps
// ("Ad") or in volts ("V", two decimals) through the recording's calibration. Main thread only.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CDspFile;

enum class AmplitudeScale { Channel, ConverterSteps, Volts };

// TRUE when the display file shows its recording montage itself (the montages' names are equal).
BOOL IsRecordingMontageShown(const CDspFile* file);
// The scale that the held keys ask for (Shift converter steps, else Ctrl volts), read as the keys are now;
// the channel's unit when the recording montage is not shown.
AmplitudeScale AmplitudeScaleOfKeys(BOOL raw);
// The world value in the scale (a value of a channel the calibration does not know stays as it is).
double ScaleAmplitude(const CDspFile* file, int channel, double value, AmplitudeScale scale);
// "Ad", "V" or the name of the channel's unit in the montage.
CString AmplitudeUnitName(const CDspFile* file, int channel, AmplitudeScale scale);
// The number format of the scale: "%.2f" for volts, else "%.0f".
const char* AmplitudeNumberFormat(AmplitudeScale scale);
