/*
 * Designs FIR filters by sampling a sin(x)/x response and, for two of the three kinds, multiplying
 * it by a cosine. Each design method clears m_created, checks order and frequencies, fills a
 * temporary array and passes it to Store, which gives the coefficients to the CDigiFilter base and
 * records the design. The coefficients are stored unscaled and without a taper. NormalizeGain is a
 * separate later step that relies on the recorded kind and frequencies.
 */
#include "mathkit/firwindow.h"

#include <climits>
#include <cmath>
#include <memory>
#include <new>

#include "mathkit/numeric.h"

namespace {

// An order below this limit can be raised by one without wrapping to 0.
constexpr uint32_t kOrderLimit = 0xFFFFFFFEu;

// The ideal low-pass impulse response sin(omega (i - c)) / (omega (i - c)), 1 at the centre.
double Prototype(uint32_t i, double centre, double omega) {
  // For an odd order the centre lies between two taps, so t is never 0: order 5 gives centre 2.5.
  const double t = i - centre;
  if (t == 0.0)
    return 1.0;
  return std::sin(omega * t) / (omega * t);
}

}  // namespace

CFIRWindow_Filter::CFIRWindow_Filter()
    : m_kind(0), m_created(0), m_orderLimit(kOrderLimit), m_fs(0.0f), m_f1(0.0f), m_f2(0.0f) {}

// The order limit restarts at its default, and the design fields are taken only from a created
// source; assignment copies them all.
CFIRWindow_Filter::CFIRWindow_Filter(const CFIRWindow_Filter& other)
    : CDigiFilter(other), m_kind(0), m_created(0), m_orderLimit(kOrderLimit), m_fs(0.0f), m_f1(0.0f), m_f2(0.0f) {
  if (other.m_created == 1) {
    m_created = other.m_created;
    m_kind = other.m_kind;
    m_fs = other.m_fs;
    m_f1 = other.m_f1;
    m_f2 = other.m_f2;
  }
}

CFIRWindow_Filter& CFIRWindow_Filter::operator=(const CFIRWindow_Filter& other) {
  if (this == &other)
    return *this;
  CDigiFilter::operator=(other);
  m_kind = other.m_kind;
  m_created = other.m_created;
  m_orderLimit = other.m_orderLimit;
  m_fs = other.m_fs;
  m_f1 = other.m_f1;
  m_f2 = other.m_f2;
  return *this;
}

int CFIRWindow_Filter::Store(const double* h, uint32_t taps, uint32_t kind, double fs, double f1, double f2) {
  setCoefs(h, static_cast<int>(taps), static_cast<const double*>(nullptr), 0);
  m_fs = static_cast<float>(fs);
  m_f1 = static_cast<float>(f1);
  m_f2 = static_cast<float>(f2);
  m_kind = kind;
  // Set last, so an exception from setCoefs leaves the filter marked as not created.
  m_created = 1;
  return 1;
}

int CFIRWindow_Filter::CreateLowPass(unsigned int order, double fc, double fs) {
  m_created = 0;
  // The negated test also refuses NaN frequencies. The INT_MAX bound lets order + 1 fit the int
  // that Store passes on.
  if (!(fc > 0.0 && fc < fs / 2) || order >= m_orderLimit || order >= static_cast<unsigned int>(INT_MAX))
    return 0;
  const uint32_t taps = order + 1;
  std::unique_ptr<double[]> h(new (std::nothrow) double[taps]);
  if (!h)
    return 0;
  const double centre = order / 2.0;
  const double omega = 2.0 * M_PI * fc / fs;
  for (uint32_t i = 0; i < taps; ++i)
    h[i] = Prototype(i, centre, omega);
  try {
    return Store(h.get(), taps, 1, fs, fc, 0.0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int CFIRWindow_Filter::CreateHighPass(unsigned int order, double fc, double fs) {
  m_created = 0;
  if (!(fc > 0.0 && fc < fs / 2) || order >= m_orderLimit)
    return 0;
  // An odd order is raised so that the centre falls on a tap: order 5 becomes 6, with 7 taps and
  // centre 3.
  const uint32_t m = order % 2 == 1 ? order + 1 : order;
  if (m >= static_cast<uint32_t>(INT_MAX))
    return 0;
  const uint32_t taps = m + 1;
  std::unique_ptr<double[]> h(new (std::nothrow) double[taps]);
  if (!h)
    return 0;
  const double centre = m / 2.0;
  const double omega = 2.0 * M_PI * fc / fs;
  for (uint32_t i = 0; i < taps; ++i)
    h[i] = Prototype(i, centre, omega) * std::cos(M_PI * (i - centre));
  try {
    return Store(h.get(), taps, 2, fs, fc, 0.0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int CFIRWindow_Filter::CreateBandPass(unsigned int order, double f1, double f2, double fs) {
  m_created = 0;
  if (!(f1 > 0.0 && f1 < f2 && f2 < fs / 2) || order >= m_orderLimit ||
      order >= static_cast<unsigned int>(INT_MAX))
    return 0;
  const uint32_t taps = order + 1;
  std::unique_ptr<double[]> h(new (std::nothrow) double[taps]);
  if (!h)
    return 0;
  const double centre = order / 2.0;
  // Half the bandwidth is the prototype's cutoff, and the cosine moves it to mid-band: 100 to 300
  // at fs 1000 gives cutoff 100 moved by 200.
  const double omega = 2.0 * M_PI * ((f2 - f1) / 2) / fs;
  const double shift = 2.0 * M_PI * ((f1 + f2) / 2) / fs;
  for (uint32_t i = 0; i < taps; ++i)
    h[i] = Prototype(i, centre, omega) * std::cos((i - centre) * shift);
  try {
    return Store(h.get(), taps, 3, fs, f1, f2);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void CFIRWindow_Filter::NormalizeGain(float gain) {
  float* b = bCoefs();
  const int nb = numB();
  if (!b || nb == 0)
    return;
  float reference = 0.0f;
  switch (m_kind) {
    case 1:
      reference = PrclSum(b, nb, 0);
      break;
    case 2:
      // Alternating signs evaluate the response at fs / 2.
      for (int i = 0; i < nb; ++i)
        reference += static_cast<float>(b[i] * std::cos(i * M_PI));
      break;
    case 3:
      // Mid-band as a fraction of the sampling rate: 100 to 300 at 1000 gives 0.2.
      reference = GetFreqResponse(((m_f1 + m_f2) / 2) / m_fs);
      break;
    default:
      return;
  }
  if (reference == 0.0f)
    return;
  for (int i = 0; i < nb; ++i) {
    const float scaled = b[i] / reference;
    b[i] = scaled * gain;
  }
}
