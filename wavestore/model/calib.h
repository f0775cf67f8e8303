// CCalibration: turns raw AD counts into world values (and volts) and back.
//
// The base range maps AD counts [AD minimum, AD maximum] linearly onto input volts [volt minimum, volt
// maximum]. Each channel is calibrated by two points (AD count, volts, world value); from them the
// calibration derives the channel's world values at both AD ends and its gain (world units per count).
// Derived values are never stored: loading re-derives them. At most 128 channels (the suite's maximum): more
// is a failed precondition (unit "calib") and the operation is refused; a stream announcing more fails with
// the archive's generic cause. A bad channel index is reported and then fails with CInvalidArgException.
//
// Counts going back to AD are clipped to the 16-bit range (a count beyond it would change sign if wrapped);
// a value that is not finite goes back as 0. A calibration that could not be converted back (equal AD or
// volt ends, equal world values of a channel, a factor that is not finite) is refused where it is set:
// Create returns 0, SetCalibFromPoints, SetCalibFromGain and SetBaseCalib report it (unit "calib") and
// change nothing, InsertChannel reports it and returns 0. Loading keeps what is stored.
//
// Stored form (data schema 3): WORD 3; double true frequency; WORD AD min, float volt min, WORD AD max, float
// volt max; WORD channels; six raw blocks of channels x 4 bytes (point 1 AD counts as LONG, volts, world
// values; the same for point 2); WORD body positions; thresholds (WORD array), names, keys (text arrays),
// identifiers (WORD array), each as count and elements. Schema 1 has a block of channels WORDs before the
// points (skipped); schemas before 3 have no body-position table (left as it was).
#pragma once

#include <vector>

#include "platform/base/archive.h"
#include "platform/base/coll_ob.h"
#include "platform/base/object.h"

class CRawSigRec;
class CFmtSigRec;
class CSDateTime;

class CCalibration : public CObject {
  DECLARE_SERIAL(CCalibration)
 public:
  static constexpr UINT kMaxChannels = 128;

  CCalibration() = default;
  CCalibration(UINT channels, short adMin, float voltMin, short adMax, float voltMax, double trueFrequency);
  CCalibration(const CCalibration& other) : CObject() { *this = other; }
  CCalibration& operator=(const CCalibration& other);

  // Every channel reads world value = volts; body-position table emptied. 0 when channels exceed 128.
  int Create(UINT channels, short adMin, float voltMin, short adMax, float voltMax, double trueFrequency);

  void SetCalibFromPoints(UINT channel, LONG ad1, float volts1, float world1, LONG ad2, float volts2,
                          float world2);
  void GetCalibPoints(UINT channel, LONG& ad1, float& volts1, float& world1, LONG& ad2, float& volts2,
                      float& world2) const;
  // gain: input voltage per world unit, offset: input voltage at world value 0; the unit says in what the
  // gain is given (1 microvolts, 2 millivolts, any other value volts). The offset is always in volts.
  void SetCalibFromGain(UINT channel, double gain, double offset, UINT unit);
  void GetCalibGain(UINT channel, float& gain, float& offset, UINT unit) const;

  void SetBaseCalib(short adMin, float voltMin, short adMax, float voltMax);
  void GetBaseCalib(short& adMin, float& voltMin, short& adMax, float& voltMax) const;
  short GetAdMin() const { return m_nAdMin; }
  float GetVoltMin() const { return m_fVoltMin; }
  short GetAdMax() const { return m_nAdMax; }
  float GetVoltMax() const { return m_fVoltMax; }
  UINT GetNumChannels() const { return m_nChannels; }
  void SetTrueFrequency(double hertz) { m_dTrueFrequency = hertz; }
  double GetTrueFrequency() const { return m_dTrueFrequency; }
  // World units per AD count of the channel.
  float GetGain(UINT channel) const;

  int AddChannel(float volts1, float world1, float volts2, float world2);
  // 0 when the index exceeds the channel count or the calibration is full (both reported).
  int InsertChannel(UINT index, float volts1, float world1, float volts2, float world2);
  int DeleteChannel(UINT index);

  double AdToWorld(UINT channel, int ad) const;
  int WorldToAd(UINT channel, double world) const;
  double AdToVolt(int ad) const;
  int VoltToAd(double volts) const;

  // The output record must have the input's layout (reported otherwise, and nothing is converted); it
  // takes the input's time stamp.
  void Calibrate(const CRawSigRec& raw, CFmtSigRec& fmt) const;
  void Decalibrate(const CFmtSigRec& fmt, CRawSigRec& raw) const;
  void CalibrateAsVolts(const CRawSigRec& raw, CFmtSigRec& fmt) const;
  // Calibrate or CalibrateAsVolts of the samples of a raw record of fmt's layout (channel c from
  // samples[start[c]] on) with the time stamp given, wherever those samples lie.
  void CalibrateSamples(const short* samples, const CSDateTime& time, CFmtSigRec& fmt, bool asVolts) const;
  // Channels channels[k] of a record's stored samples (start: the record's start table, one entry more
  // than its channels) to places of their own, to[k] of counts[k] samples, in world units as CalibrateSamples
  // gives them; false, with nothing written, for a channel beyond the table or the calibration or of
  // another count.
  bool CalibrateChannels(const short* samples, const std::vector<WORD>& start, const UINT* channels, const UINT* counts,
                         float* const* to, size_t n) const;
  void DecalibrateAsVolts(const CFmtSigRec& fmt, CRawSigRec& raw) const;

  void SetBposArrSize(UINT n);
  void SetNumBpos(UINT n) { m_nBpos = n; }
  UINT GetNumBpos() const { return m_nBpos; }
  void SetBposThresAt(UINT i, WORD value) { m_bposThresholds.SetAt(i, value); }
  WORD GetBposThresAt(UINT i) const { return m_bposThresholds.GetAt(i); }
  void SetBposNamesAt(UINT i, LPCSTR text) { m_bposNames.SetAt(i, text); }
  CString GetBposNamesAt(UINT i) const { return m_bposNames.GetAt(i); }
  void SetBposKeysAt(UINT i, LPCSTR text) { m_bposKeys.SetAt(i, text); }
  CString GetBposKeysAt(UINT i) const { return m_bposKeys.GetAt(i); }
  void SetBposUidAt(UINT i, WORD value) { m_bposUids.SetAt(i, value); }
  WORD GetBposUidAt(UINT i) const { return m_bposUids.GetAt(i); }

  // Value at x of the line through (x1, y1) and (x2, y2).
  static double Eval(double x1, double y1, double x2, double y2, double x);

  void Serialize(CArchive& ar) override;

 private:
  struct Channel {
    LONG ad1 = 0;
    float volts1 = 0, world1 = 0;
    LONG ad2 = 0;
    float volts2 = 0, world2 = 0;
    float worldAtMin = 0, worldAtMax = 0;  // derived
  };

  // Reports a bad index and throws CInvalidArgException.
  void CheckChannel(UINT channel) const;
  void Derive(UINT channel);
  // The channel's derived values convert both ways (finite, distinct world ends, a non-zero gain).
  bool Usable(UINT channel) const;
  void RecomputeGains();
  bool CheckLayout(const std::vector<WORD>& in, const std::vector<WORD>& out) const;
  // The values of the samples of a raw record of fmt's layout (channel c from samples[start[c]] on), all
  // channels in one call of the conversion kernel.
  void ConvertSamples(const short* samples, CFmtSigRec& fmt, bool asVolts) const;

  double m_dTrueFrequency = 0;
  short m_nAdMin = 0;
  float m_fVoltMin = 0;
  short m_nAdMax = 0;
  float m_fVoltMax = 0;
  UINT m_nChannels = 0;
  UINT m_nBpos = 0;
  std::vector<Channel> m_channels;
  float m_fGain[kMaxChannels] = {};
  CWordArray m_bposThresholds;
  CStringArray m_bposNames;
  CStringArray m_bposKeys;
  CWordArray m_bposUids;
};
