/*
 * Keeps one base line from AD counts to volts and, for each channel, a line from volts to world
 * values given by two points, and converts samples both ways along them. The setters store the
 * points, then Derive turns them into the channel's world values at the two AD ends and its gain,
 * and Usable decides whether the result stays or the former state comes back. The record
 * conversions work from these derived values only, so a change of the base range or a load has to
 * derive them again. Gains lie in a fixed array beside the channel vector, and both must keep the
 * same channel order. Raw to formatted runs through the shared sample kernels, while the way back
 * is computed here and clipped to 16 bits.
 */
#include "wavestore/model/calib.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bedrock/assertion.h"
#include "mathkit/kernels.h"
#include "platform/base/exceptions.h"
#include "wavestore/model/sigrec.h"

namespace {

// A count going back into a 16-bit sample: clipped, never wrapped; a value that is not finite (an infinite
// or NaN input, or a calibration loaded with a zero factor) becomes 0.
short ClipToShort(double value) {
  // The test comes before the clamp because clamp passes NaN through, and converting NaN to an
  // integer is undefined.
  if (!std::isfinite(value)) return 0;
  // The cast drops any fraction, so callers round first; 40000 becomes 32767.
  return static_cast<short>(std::clamp(value, -32768.0, 32767.0));
}

// A base range that maps AD counts onto volts one to one, with finite factors both ways.
bool UsableBase(short adMin, float voltMin, short adMax, float voltMax) {
  // Reversed ends (minimum above maximum) pass, since only equal ends leave the line without a
  // slope.
  return adMax != adMin && std::isfinite(voltMin) && std::isfinite(voltMax) && voltMax != voltMin;
}

template <class T>
void CopyArray(T& to, const T& from) {
  // Sizing first gives SetAt an element to write at each index and drops surplus old elements.
  to.SetSize(from.GetSize());
  for (INT_PTR i = 0; i < from.GetSize(); ++i) to.SetAt(i, from.GetAt(i));
}

}  // namespace

// The 1 is the class schema of the archive mechanism; the layout of the data is versioned
// separately by the WORD that Serialize writes first.
IMPLEMENT_SERIAL(CCalibration, CObject, 1)

CCalibration::CCalibration(UINT channels, short adMin, float voltMin, short adMax, float voltMax,
                           double trueFrequency) {
  // The result is not passed on: after refused arguments the object keeps its member defaults,
  // with no channels.
  Create(channels, adMin, voltMin, adMax, voltMax, trueFrequency);
}

CCalibration& CCalibration::operator=(const CCalibration& other) {
  if (this == &other) return *this;
  m_dTrueFrequency = other.m_dTrueFrequency;
  m_nAdMin = other.m_nAdMin;
  m_fVoltMin = other.m_fVoltMin;
  m_nAdMax = other.m_nAdMax;
  m_fVoltMax = other.m_fVoltMax;
  m_nChannels = other.m_nChannels;
  m_nBpos = other.m_nBpos;
  m_channels = other.m_channels;
  // The gains are derived from the world ends and the AD range, so both must have been copied
  // before this call.
  RecomputeGains();
  CopyArray(m_bposThresholds, other.m_bposThresholds);
  CopyArray(m_bposNames, other.m_bposNames);
  CopyArray(m_bposKeys, other.m_bposKeys);
  CopyArray(m_bposUids, other.m_bposUids);
  return *this;
}

int CCalibration::Create(UINT channels, short adMin, float voltMin, short adMax, float voltMax,
                         double trueFrequency) {
  // Checked before any member is touched, so a refused call leaves the calibration as it was.
  if (channels > kMaxChannels || !UsableBase(adMin, voltMin, adMax, voltMax)) {
    KVT_ASSERT(false, "calib");
    return 0;
  }
  m_nAdMin = adMin;
  m_fVoltMin = voltMin;
  m_nAdMax = adMax;
  m_fVoltMax = voltMax;
  m_dTrueFrequency = trueFrequency;
  // The count and the vector must be in place before the loop below, because SetCalibFromGain ends
  // in CheckChannel, which throws for an index not yet counted.
  m_nChannels = channels;
  m_channels.assign(channels, Channel());
  std::fill(std::begin(m_fGain), std::end(m_fGain), 0.0f);
  // Gain 1, offset 0 in volts gives the points 0 V = 0 and 1 V = 1, so world values equal volts.
  for (UINT c = 0; c < channels; ++c) SetCalibFromGain(c, 1, 0, 3);
  SetBposArrSize(0);
  return 1;
}

// Nothing guards against x1 equal to x2: the division then gives an infinity or NaN, which callers
// that set a calibration detect afterwards through Usable.
double CCalibration::Eval(double x1, double y1, double x2, double y2, double x) {
  double slope = (y2 - y1) / (x2 - x1);
  double intercept = y1 - x1 * slope;
  return slope * x + intercept;
}

void CCalibration::CheckChannel(UINT channel) const {
  if (channel < m_nChannels) return;
  KVT_ASSERT(false, "calib");
  AfxThrowInvalidArgException();
}

// Works in two steps: the base line, read from volts to counts, places both points on the AD axis,
// then the line through them is evaluated at the AD ends. With counts -1000 to 1000 for -1 to 1 V
// and the points 0 V = 0 and 0.5 V = 100, p1 is 0 and p2 is 500, the world ends are -200 and 200,
// and the gain is 400 / 2000 = 0.2. The stored counts ad1 and ad2 take no part.
void CCalibration::Derive(UINT channel) {
  Channel& ch = m_channels[channel];
  double p1 = Eval(m_fVoltMin, m_nAdMin, m_fVoltMax, m_nAdMax, ch.volts1);
  double p2 = Eval(m_fVoltMin, m_nAdMin, m_fVoltMax, m_nAdMax, ch.volts2);
  ch.worldAtMin = static_cast<float>(Eval(p1, ch.world1, p2, ch.world2, m_nAdMin));
  ch.worldAtMax = static_cast<float>(Eval(p1, ch.world1, p2, ch.world2, m_nAdMax));
  m_fGain[channel] = static_cast<float>((static_cast<double>(ch.worldAtMax) - ch.worldAtMin) /
                                        (static_cast<double>(m_nAdMax) - m_nAdMin));
}

// Points with equal volts are caught here too: both land on the same count, and the slope between
// them is not finite.
bool CCalibration::Usable(UINT channel) const {
  const Channel& ch = m_channels[channel];
  return std::isfinite(ch.worldAtMin) && std::isfinite(ch.worldAtMax) && ch.worldAtMax != ch.worldAtMin &&
         std::isfinite(m_fGain[channel]) && m_fGain[channel] != 0.0f;
}

void CCalibration::RecomputeGains() {
  // Clearing the whole array first leaves zeros behind the last channel, also after a channel has
  // been removed.
  std::fill(std::begin(m_fGain), std::end(m_fGain), 0.0f);
  for (UINT c = 0; c < m_nChannels; ++c) {
    const Channel& ch = m_channels[c];
    m_fGain[c] = static_cast<float>((static_cast<double>(ch.worldAtMax) - ch.worldAtMin) /
                                    (static_cast<double>(m_nAdMax) - m_nAdMin));
  }
}

// Stores the points, derives, and puts both the channel and its gain back if the result cannot be
// used. An index out of range throws before anything changes.
void CCalibration::SetCalibFromPoints(UINT channel, LONG ad1, float volts1, float world1, LONG ad2,
                                      float volts2, float world2) {
  CheckChannel(channel);
  // Taken as a copy because the reference below writes into the same element.
  const Channel before = m_channels[channel];
  const float gainBefore = m_fGain[channel];
  Channel& ch = m_channels[channel];
  ch.ad1 = ad1;
  ch.volts1 = volts1;
  ch.world1 = world1;
  ch.ad2 = ad2;
  ch.volts2 = volts2;
  ch.world2 = world2;
  Derive(channel);
  if (!Usable(channel)) {
    // Equal world values, or points that give no finite factor, cannot be converted back to counts.
    KVT_ASSERT(false, "calib");
    m_channels[channel] = before;
    m_fGain[channel] = gainBefore;
  }
}

void CCalibration::GetCalibPoints(UINT channel, LONG& ad1, float& volts1, float& world1, LONG& ad2,
                                  float& volts2, float& world2) const {
  CheckChannel(channel);
  const Channel& ch = m_channels[channel];
  ad1 = ch.ad1;
  volts1 = ch.volts1;
  world1 = ch.world1;
  ad2 = ch.ad2;
  volts2 = ch.volts2;
  world2 = ch.world2;
}

// Expresses the gain as two points, the first being world value 0 at the offset. For microvolts
// and millivolts the second lies at world value 100: a gain of 2 microvolts puts it 2 x 0.0001 =
// 0.0002 V above the offset. The points are stored as floats, so a gain too small to change the
// offset's float value gives equal volts and is refused.
void CCalibration::SetCalibFromGain(UINT channel, double gain, double offset, UINT unit) {
  double volts2 = offset + gain, world2 = 1;
  if (unit == 1) {
    volts2 = offset + gain * 0.0001;
    world2 = 100;
  } else if (unit == 2) {
    volts2 = offset + gain * 0.1;
    world2 = 100;
  }
  // The -1 fills the AD counts of both points; they are stored and returned by GetCalibPoints but
  // do not enter the derivation.
  SetCalibFromPoints(channel, -1, static_cast<float>(offset), 0, -1, static_cast<float>(volts2),
                     static_cast<float>(world2));
}

void CCalibration::GetCalibGain(UINT channel, float& gain, float& offset, UINT unit) const {
  CheckChannel(channel);
  const Channel& ch = m_channels[channel];
  // The line is read backwards, from world value to volts: at 0 it gives the offset, and the step
  // from 0 to 1 the volts per world unit. With world ends -200 and 200 for -1 and 1 V the step is
  // 0.005 V, which unit 2 reports as 5.
  double b = Eval(ch.worldAtMin, m_fVoltMin, ch.worldAtMax, m_fVoltMax, 0);
  double c = Eval(ch.worldAtMin, m_fVoltMin, ch.worldAtMax, m_fVoltMax, 1);
  double d = unit == 1 ? 0.000001 : unit == 2 ? 0.001 : 1;
  offset = static_cast<float>(b);
  gain = static_cast<float>((c - b) / d);
}

void CCalibration::SetBaseCalib(short adMin, float voltMin, short adMax, float voltMax) {
  // A full copy, since every channel's derived values are overwritten before it is known whether
  // all of them can be used.
  const CCalibration before(*this);
  m_nAdMin = adMin;
  m_fVoltMin = voltMin;
  m_nAdMax = adMax;
  m_fVoltMax = voltMax;
  bool usable = UsableBase(adMin, voltMin, adMax, voltMax);
  for (UINT c = 0; c < m_nChannels; ++c) {
    // The points keep their volts and world values; only where they fall on the AD axis changes.
    // One unusable channel rejects the new range for all.
    Derive(c);
    usable = usable && Usable(c);
  }
  if (!usable) {
    KVT_ASSERT(false, "calib");
    *this = before;
  }
}

void CCalibration::GetBaseCalib(short& adMin, float& voltMin, short& adMax, float& voltMax) const {
  adMin = m_nAdMin;
  voltMin = m_fVoltMin;
  adMax = m_nAdMax;
  voltMax = m_fVoltMax;
}

float CCalibration::GetGain(UINT channel) const {
  CheckChannel(channel);
  return m_fGain[channel];
}

int CCalibration::AddChannel(float volts1, float world1, float volts2, float world2) {
  return InsertChannel(m_nChannels, volts1, world1, volts2, world2);
}

int CCalibration::InsertChannel(UINT index, float volts1, float world1, float volts2, float world2) {
  // The limit also guarantees the free slot in the gain array that the shift below needs.
  if (index > m_nChannels || m_nChannels >= kMaxChannels) {
    KVT_ASSERT(false, "calib");
    return 0;
  }
  m_channels.insert(m_channels.begin() + index, Channel());
  // Moves the gains from the index on up by one, from the back because source and target overlap.
  // It uses the old count, so it must run before the increment.
  std::copy_backward(m_fGain + index, m_fGain + m_nChannels, m_fGain + m_nChannels + 1);
  // Counted before the points are set, otherwise CheckChannel would throw for a channel appended
  // at the end.
  ++m_nChannels;
  SetCalibFromPoints(index, -1, volts1, world1, -1, volts2, world2);
  // A refused channel falls back to its blank state, whose world ends are both 0, so this test
  // recognises the refusal.
  if (!Usable(index)) {
    // Refused (and reported) by SetCalibFromPoints: the channel goes again.
    m_channels.erase(m_channels.begin() + index);
    --m_nChannels;
    RecomputeGains();
    return 0;
  }
  return 1;
}

int CCalibration::DeleteChannel(UINT index) {
  CheckChannel(index);
  m_channels.erase(m_channels.begin() + index);
  --m_nChannels;
  // Closes the gap in the gain array, which the erase from the vector does not touch.
  RecomputeGains();
  return 1;
}

double CCalibration::AdToWorld(UINT channel, int ad) const {
  CheckChannel(channel);
  const Channel& ch = m_channels[channel];
  double w0 = ch.worldAtMin, wm = ch.worldAtMax;
  // Counts outside the base range are not clipped but follow the same line. With world ends -200
  // and 200 for counts -1000 to 1000, count 250 gives -200 + 1250 x 0.2 = 50.
  return w0 + (static_cast<double>(ad) - m_nAdMin) * ((wm - w0) / (static_cast<double>(m_nAdMax) - m_nAdMin));
}

int CCalibration::WorldToAd(UINT channel, double world) const {
  CheckChannel(channel);
  const Channel& ch = m_channels[channel];
  double w0 = ch.worldAtMin, wm = ch.worldAtMax;
  // A degenerate calibration (equal world ends, factors out of range) or a value beyond the counts gives
  // the clipped count, as Decalibrate writes it, never an integer conversion out of range.
  const double k = (static_cast<double>(m_nAdMax) - m_nAdMin) / (wm - w0);
  // Rounding is done on the distance from the AD minimum, which is not negative for values inside
  // the range, so adding 0.5 and truncating rounds to the nearest count.
  return ClipToShort(std::trunc((world - w0) * k + 0.5) + m_nAdMin);
}

double CCalibration::AdToVolt(int ad) const {
  double v0 = m_fVoltMin, vm = m_fVoltMax;
  return v0 + (static_cast<double>(ad) - m_nAdMin) * ((vm - v0) / (static_cast<double>(m_nAdMax) - m_nAdMin));
}

int CCalibration::VoltToAd(double volts) const {
  double v0 = m_fVoltMin, vm = m_fVoltMax;
  // A loaded base range with equal volt ends has no factor, and a value far beyond the range no int: the
  // first gives 0, the second the nearest int, never a conversion out of range.
  const double count =
      std::trunc((volts - v0) * ((static_cast<double>(m_nAdMax) - m_nAdMin) / (vm - v0)) + 0.5) + m_nAdMin;
  if (!std::isfinite(count)) return 0;
  // Unlike WorldToAd this does not clip to 16 bits, so the result may lie outside the range of a
  // sample.
  return static_cast<int>(std::clamp(count, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

// Equal start tables mean the same channels with the same sample counts, which lets the
// conversions use one table for both records.
bool CCalibration::CheckLayout(const std::vector<WORD>& in, const std::vector<WORD>& out) const {
  if (in == out) return true;
  KVT_ASSERT(false, "calib");
  return false;
}

void CCalibration::ConvertSamples(const short* samples, CFmtSigRec& fmt, bool asVolts) const {
  const std::vector<WORD>& start = fmt.GetStartTable();
  const UINT channels = fmt.GetNumChannels();
  // The table has one entry more than there are channels, the last being the end of the last
  // channel; without it the run lengths below could not be read.
  if (channels == 0 || start.size() != channels + 1) return;
  // Shifted back by the first start, so that out[start[c]] is the first sample of channel c, the
  // same indexing as for the input. This relies on the channels lying in one block.
  float* out = fmt.GetAt(0) - start[0];
  if (asVolts) {
    // One factor for every channel: the record's samples in one run.
    const double volts = static_cast<float>((static_cast<double>(m_fVoltMax) - m_fVoltMin) /
                                            (static_cast<double>(m_nAdMax) - m_nAdMin));
    // Volts depend on the base range alone, so the channel count of the calibration is not checked
    // on this path.
    ScaleSamples(samples + start[0], out + start[0], start[channels] - start[0], m_nAdMin, volts, m_fVoltMin);
    return;
  }
  // The channels this calibration has are converted; a further one is then reported and thrown.
  const UINT known = std::min(channels, m_nChannels);
  float bases[kMaxChannels] = {};
  // The kernel takes the world value at the AD minimum as each channel's base, matching gains that
  // count from that minimum.
  for (UINT c = 0; c < known; ++c) bases[c] = m_channels[c].worldAtMin;
  ScaleSampleRuns(samples, out, start.data(), known, m_nAdMin, m_fGain, bases);
  if (known < channels) CheckChannel(known);
}

void CCalibration::Calibrate(const CRawSigRec& raw, CFmtSigRec& fmt) const {
  if (!CheckLayout(raw.GetStartTable(), fmt.GetStartTable())) return;
  fmt.SetTime(raw.GetTime());
  // A record without channels still gets the time stamp, but its first channel is not asked for.
  if (raw.GetNumChannels() != 0) ConvertSamples(raw.GetAt(0) - raw.GetStartTable()[0], fmt, false);
}

void CCalibration::Decalibrate(const CFmtSigRec& fmt, CRawSigRec& raw) const {
  if (!CheckLayout(fmt.GetStartTable(), raw.GetStartTable())) return;
  raw.SetTime(fmt.GetTime());
  for (UINT c = 0; c < fmt.GetNumChannels(); ++c) {
    // Checked channel by channel, so the channels before a missing one have already been converted
    // when this throws.
    CheckChannel(c);
    double w0 = m_channels[c].worldAtMin, wm = m_channels[c].worldAtMax;
    KVT_ASSERT(wm != w0, "calib");
    double k = static_cast<float>((static_cast<double>(m_nAdMax) - m_nAdMin) / (wm - w0));
    const float* in = fmt.GetAt(c);
    short* out = raw.GetAt(c);
    for (UINT i = 0, n = fmt.GetNumSamples(c); i < n; ++i) {
      double h = (in[i] - w0) * k;
      // Rounds halves away from zero in both directions: 2.5 becomes 3 and -2.5 becomes -3. Values
      // below the world value at the AD minimum give the negative case.
      double r = h < 0 ? std::ceil(h - 0.5) : std::floor(h + 0.5);
      out[i] = ClipToShort(r + m_nAdMin);
    }
  }
}

void CCalibration::CalibrateAsVolts(const CRawSigRec& raw, CFmtSigRec& fmt) const {
  if (!CheckLayout(raw.GetStartTable(), fmt.GetStartTable())) return;
  fmt.SetTime(raw.GetTime());
  if (raw.GetNumChannels() != 0) ConvertSamples(raw.GetAt(0) - raw.GetStartTable()[0], fmt, true);
}

// The caller vouches for the layout: there is no start table to compare, and the samples are read
// by the table of the output record.
void CCalibration::CalibrateSamples(const short* samples, const CSDateTime& time, CFmtSigRec& fmt,
                                    bool asVolts) const {
  fmt.SetTime(time);
  ConvertSamples(samples, fmt, asVolts);
}

bool CCalibration::CalibrateChannels(const short* samples, const std::vector<WORD>& start, const UINT* channels,
                                     const UINT* counts, float* const* to, size_t n) const {
  // An empty table is handled apart because its size minus one would wrap to a huge unsigned
  // number.
  const size_t known = std::min<size_t>(m_nChannels, start.empty() ? 0 : start.size() - 1);
  // All requests are checked before the first is converted, which is what keeps the outputs
  // untouched on failure. The index test stands first so that the table is not read beyond its
  // end.
  for (size_t k = 0; k < n; ++k)
    if (channels[k] >= known || start[channels[k] + 1] < start[channels[k]] ||
        static_cast<UINT>(start[channels[k] + 1] - start[channels[k]]) != counts[k])
      return false;
  // Each channel as a run of its own: the same conversion, sample for sample, as the record's runs.
  for (size_t k = 0; k < n; ++k) {
    const UINT c = channels[k];
    // The sample pointer is already moved to the channel, so its run starts at 0; gain and base
    // are passed as arrays of one element.
    const unsigned short run[2] = {0, static_cast<unsigned short>(start[c + 1] - start[c])};
    ScaleSampleRuns(samples + start[c], to[k], run, 1, m_nAdMin, &m_fGain[c], &m_channels[c].worldAtMin);
  }
  return true;
}

void CCalibration::DecalibrateAsVolts(const CFmtSigRec& fmt, CRawSigRec& raw) const {
  if (!CheckLayout(fmt.GetStartTable(), raw.GetStartTable())) return;
  raw.SetTime(fmt.GetTime());
  KVT_ASSERT(m_fVoltMax != m_fVoltMin, "calib");
  // One factor from the base range serves all channels, so a record may have more channels than
  // the calibration.
  double k = static_cast<float>((static_cast<double>(m_nAdMax) - m_nAdMin) /
                                (static_cast<double>(m_fVoltMax) - m_fVoltMin));
  for (UINT c = 0; c < fmt.GetNumChannels(); ++c) {
    const float* in = fmt.GetAt(c);
    short* out = raw.GetAt(c);
    for (UINT i = 0, n = fmt.GetNumSamples(c); i < n; ++i)
      out[i] = ClipToShort(std::trunc((in[i] - static_cast<double>(m_fVoltMin)) * k) + m_nAdMin);
  }
}

// Resizes the four lists together with the count, as loading refuses a count larger than any of
// them; SetNumBpos changes the count alone.
void CCalibration::SetBposArrSize(UINT n) {
  m_nBpos = n;
  m_bposThresholds.SetSize(n);
  m_bposNames.SetSize(n);
  m_bposKeys.SetSize(n);
  m_bposUids.SetSize(n);
}

void CCalibration::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<WORD>(3);
    ar << m_dTrueFrequency;
    ar << m_nAdMin << m_fVoltMin << m_nAdMax << m_fVoltMax;
    ar << static_cast<WORD>(m_nChannels);
    // Written field by field over all channels, not channel by channel; the loops when loading
    // must keep this order.
    for (const Channel& ch : m_channels) ar << ch.ad1;
    for (const Channel& ch : m_channels) ar << ch.volts1;
    for (const Channel& ch : m_channels) ar << ch.world1;
    for (const Channel& ch : m_channels) ar << ch.ad2;
    for (const Channel& ch : m_channels) ar << ch.volts2;
    for (const Channel& ch : m_channels) ar << ch.world2;
    ar << static_cast<WORD>(m_nBpos);
    m_bposThresholds.Serialize(ar);
    m_bposNames.Serialize(ar);
    m_bposKeys.Serialize(ar);
    m_bposUids.Serialize(ar);
    return;
  }
  WORD schema = 0;
  ar >> schema;
  if (schema > 3) AfxThrowArchiveException(CArchiveException::badSchema);
  double frequency;
  short adMin, adMax;
  float voltMin, voltMax;
  WORD channels;
  ar >> frequency >> adMin >> voltMin >> adMax >> voltMax >> channels;
  // Refused before the vector is allocated, and needed because the gain array has a fixed size.
  if (channels > kMaxChannels) AfxThrowArchiveException(CArchiveException::genericException);
  if (schema == 1) {
    ar.EnsureAvailable(channels * 2ull);
    for (WORD c = 0; c < channels; ++c) {
      WORD ignored;
      ar >> ignored;
    }
  }
  // Read into locals, so an archive that ends early throws before the base range, the channels or
  // the gains have changed.
  std::vector<Channel> loaded(channels);
  for (Channel& ch : loaded) ar >> ch.ad1;
  for (Channel& ch : loaded) ar >> ch.volts1;
  for (Channel& ch : loaded) ar >> ch.world1;
  for (Channel& ch : loaded) ar >> ch.ad2;
  for (Channel& ch : loaded) ar >> ch.volts2;
  for (Channel& ch : loaded) ar >> ch.world2;
  if (schema >= 3) {
    WORD positions;
    ar >> positions;
    m_bposThresholds.Serialize(ar);
    m_bposNames.Serialize(ar);
    m_bposKeys.Serialize(ar);
    m_bposUids.Serialize(ar);
    // Every body position has its threshold, name, key and id: a count beyond a list is a damaged file.
    const INT_PTR listed = std::min({m_bposThresholds.GetSize(), m_bposNames.GetSize(), m_bposKeys.GetSize(),
                                     m_bposUids.GetSize()});
    if (positions > listed) AfxThrowArchiveException(CArchiveException::genericException);
    m_nBpos = positions;
  }
  m_dTrueFrequency = frequency;
  m_nAdMin = adMin;
  m_fVoltMin = voltMin;
  m_nAdMax = adMax;
  m_fVoltMax = voltMax;
  m_nChannels = channels;
  m_channels = std::move(loaded);
  std::fill(std::begin(m_fGain), std::end(m_fGain), 0.0f);
  // Needs the base range and channels assigned above. Usable is not asked here, so the conversions
  // must cope with factors that are not finite.
  for (UINT c = 0; c < m_nChannels; ++c) Derive(c);
}
