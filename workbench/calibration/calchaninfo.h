// CALCHANINFO: the calibration record of one channel, as the calibration dialogs hand it to each other by
// value (the channel list, the automatic calibration, the values dialog and the printout).
//
// The values are in the channel's unit (inputs) and in volts (outputs); CAL_NOVALUE in one of the six values
// from the input low to the offset means that the value is missing. The record never leaves the process, so
// its layout is the compiler's.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

// The mark of a missing calibration value.
constexpr float CAL_NOVALUE = 999999.0f;

struct CALCHANINFO {
  // Carried along by copies; nothing of the calibration sets or reads it.
  int nReserved = 0;
  // The channel's index in the recording montage.
  UINT nChannel = 0;
  CString strName;
  // Trace type and unit numbers (KvtGetTraceTypeName, KvtGetUnitName).
  UINT nType = 0;
  UINT nUnit = 0;
  // Physical values of the low and high point, and their voltages.
  float fInLow = 0.0f;
  float fInHigh = 0.0f;
  float fOutLow = 0.0f;
  float fOutHigh = 0.0f;
  float fGain = 0.0f;
  float fOffset = 0.0f;
  // Non-zero when the gain lies outside 30 % of the channel's default gain.
  int bOutOfRange = 0;
  // The device's default calibration values of the channel.
  float fDefInLow = 0.0f;
  float fDefInHigh = 0.0f;
  float fDefOutLow = 0.0f;
  float fDefOutHigh = 0.0f;

  // The two points with the gain and offset that follow from them.
  void SetValues(float inLow, float inHigh, float outLow, float outHigh, float gain, float offset) {
    fInLow = inLow;
    fInHigh = inHigh;
    fOutLow = outLow;
    fOutHigh = outHigh;
    fGain = gain;
    fOffset = offset;
  }
};
