#include "mathkit/digifilter.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "mathkit/ffttoolbox.h"
#include "mathkit/kvcomplex.h"
#include "mathkit/simd.h"

namespace {

constexpr float kCoefficientFloor = 1e-12f;

// Scratch of the block operations, kept per thread between calls: allocating it afresh for every block costs
// more than filtering a long one.
thread_local std::vector<float> t_values;
thread_local std::vector<float> t_feeds;

float* Scratch(std::vector<float>& scratch, size_t size) {
  if (scratch.size() < size)
    scratch.resize(size);
  return scratch.data();
}

template <typename T>
float Floored(T value, T floor) {
  return std::fabs(value) <= floor ? 0.0f : static_cast<float>(value);
}

}  // namespace

CDigiFilter::CDigiFilter() {
  setDefault();
}

CDigiFilter::CDigiFilter(const float* b, int nb, const float* a, int na) {
  setDefault();
  setCoefs(b, nb, a, na);
}

CDigiFilter::CDigiFilter(const double* b, int nb, const double* a, int na) {
  setDefault();
  setCoefs(b, nb, a, na);
}

CDigiFilter::CDigiFilter(const CDigiFilter& other) {
  setDefault();
  if (other.m_b)
    setCoefs(other.m_b.get(), other.m_nb, other.m_a.get(), other.m_na);
}

CDigiFilter& CDigiFilter::operator=(const CDigiFilter& other) {
  if (this == &other)
    return *this;
  setDefault();
  if (other.m_b)
    setCoefs(other.m_b.get(), other.m_nb, other.m_a.get(), other.m_na);
  return *this;
}

CDigiFilter::~CDigiFilter() = default;

void CDigiFilter::setDefault() {
  DelCoefs();
  DelDataPipe();
  m_nb = 0;
  m_na = 0;
  m_work.reset();
  m_workLength = 0;
  m_workCapacity = 0;
  m_floor = kCoefficientFloor;
  m_feedbackSum = 0.0f;
  m_outputSum = 0.0f;
}

void CDigiFilter::DelCoefs() {
  m_a.reset();
  m_b.reset();
}

void CDigiFilter::DelDataPipe() {
  m_pipe.reset();
  m_pipeLength = 0;
}

void CDigiFilter::allocate(int nb, int naGiven) {
  DelCoefs();
  DelDataPipe();
  m_pipeLength = static_cast<uint32_t>(nb > naGiven ? nb : naGiven);
  m_pipe.reset(new float[m_pipeLength]());
  m_b.reset(new float[nb]());
  m_nb = nb;
}

void CDigiFilter::setCoefs(const float* b, int nb, const float* a, int na) {
  if (nb < 0 || !b)
    nb = 0;
  if (na < 0)
    na = 0;
  allocate(nb, na);
  for (int i = 0; i < nb; ++i)
    m_b[i] = Floored(b[i], m_floor);
  if (a) {
    m_a.reset(new float[na > 0 ? na : 1]());
    for (int i = 0; i < na; ++i)
      m_a[i] = Floored(a[i], m_floor);
    m_na = na;
  } else {
    m_a.reset(new float[1]{1.0f});
    m_na = 1;
  }
}

void CDigiFilter::setCoefs(const double* b, int nb, const double* a, int na) {
  if (nb < 0 || !b)
    nb = 0;
  if (na < 0)
    na = 0;
  allocate(nb, na);
  const double floor = 1e-12;
  for (int i = 0; i < nb; ++i)
    m_b[i] = Floored(b[i], floor);
  if (a) {
    m_a.reset(new float[na > 0 ? na : 1]());
    for (int i = 0; i < na; ++i)
      m_a[i] = Floored(a[i], floor);
    m_na = na;
  } else {
    m_a.reset(new float[1]{1.0f});
    m_na = 1;
  }
}

void CDigiFilter::WindowBCoefs(int kind) {
  // The tapers divide by nb - 1.
  if (!m_b || m_nb < 2)
    return;
  std::unique_ptr<float[]> w(new float[m_nb]);
  const unsigned int n = static_cast<unsigned int>(m_nb);
  switch (kind) {
    case CFftToolbox::Cosine:
      CFftToolbox::CosineTaper(w.get(), n);
      break;
    case CFftToolbox::Hanning:
      CFftToolbox::HanningTaper(w.get(), n);
      break;
    case CFftToolbox::Hamming:
      CFftToolbox::HammingTaper(w.get(), n);
      break;
    case CFftToolbox::Blackman:
      CFftToolbox::BlackmanTaper(w.get(), n);
      break;
    case CFftToolbox::Kaiser:
      CFftToolbox::KaiserTaper(w.get(), n, CFftToolbox::kKaiserBeta);
      break;
    default:
      return;
  }
  for (int i = 0; i < m_nb; ++i)
    m_b[i] *= w[i];
}

void CDigiFilter::ClearPipe() {
  if (m_pipe && m_pipeLength > 0)
    std::memset(m_pipe.get(), 0, m_pipeLength * sizeof(float));
}

float CDigiFilter::FilterMe(float x) {
  // A filter made with nb = na = 0 has arrays but no pipe to move.
  if (!m_pipe || !m_a || !m_b || m_pipeLength == 0)
    return 0.0f;
  float* pipe = m_pipe.get();
  std::memmove(pipe + 1, pipe, (m_pipeLength - 1) * sizeof(float));
  m_feedbackSum = 0.0f;
  for (int i = 1; i < m_na; ++i)
    m_feedbackSum += -m_a[i] * pipe[i];
  pipe[0] = m_feedbackSum + x;
  m_outputSum = 0.0f;
  for (int i = 0; i < m_nb; ++i)
    m_outputSum += m_b[i] * pipe[i];
  return m_outputSum;
}

float CDigiFilter::MultirateFilter(float x, unsigned int step, unsigned int phase) {
  if (!m_pipe || !m_a || !m_b || m_pipeLength == 0 || step == 0)
    return 0.0f;
  m_pipe[0] = x;
  float sum = 0.0f;
  float gain = 0.0f;
  for (uint64_t i = phase; i < static_cast<uint64_t>(m_nb); i += step) {
    sum += m_b[i] * m_pipe[i];
    gain += m_b[i];
  }
  // Taps that sum to 0 give no usable normalisation; 0 keeps the output finite.
  m_outputSum = gain == 0.0f ? 0.0f : sum / gain;
  return m_outputSum;
}

void CDigiFilter::RunFeeds(const float* in, size_t count, float* out) {
  const size_t history = m_pipeLength - 1;
  // The internal values w, oldest first: the pipe's, then one per feed.
  float* w = Scratch(t_values, history + count);
  for (size_t i = 0; i < history; ++i)
    w[history - 1 - i] = m_pipe[i];
  // The recursion runs sample by sample with FilterMe's arithmetic; only the numerator is summed in blocks.
  float* next = w + history;
  for (size_t t = 0; t < count; ++t) {
    float feedback = 0.0f;
    for (int i = 1; i < m_na; ++i)
      feedback += -m_a[i] * next[static_cast<ptrdiff_t>(t) - i];
    next[t] = feedback + in[t];
    m_feedbackSum = feedback;
  }
  mathkit_simd::FirSums(m_b.get(), m_nb, next, out, count);
  for (size_t i = 0; i < m_pipeLength; ++i)
    m_pipe[i] = next[static_cast<ptrdiff_t>(count) - 1 - static_cast<ptrdiff_t>(i)];
  m_outputSum = out[count - 1];
}

void CDigiFilter::FilterMe(const float* x, float* y, int n) {
  if (n < 1)
    return;
  const int64_t L = m_pipeLength;
  if (L == 0 || !m_a || !m_b) {
    std::memset(y, 0, static_cast<size_t>(n) * sizeof(float));
    return;
  }
  ClearPipe();
  // Feeding the block backwards and then L - 1 copies of x[0] lets the output of the last feed land on y[0]:
  // the pipe's delay of L - 1 samples is taken back by dropping the first L - 1 outputs.
  const size_t feeds = static_cast<size_t>(n + L - 1);
  float* run = Scratch(t_feeds, feeds);
  for (size_t t = 0; t < feeds; ++t)
    run[t] = t < static_cast<size_t>(n) ? x[n - 1 - t] : x[0];
  RunFeeds(run, feeds, run);
  for (int64_t index = 0; index < n; ++index)
    y[index] = run[n + L - 2 - index];
}

void CDigiFilter::ZeroPhaseFilter(const float* x, float* y, int n) {
  if (n < 1)
    return;
  const int64_t L = m_pipeLength;
  const int64_t E = 3 * (L - 1);
  if (L == 0 || n <= E || !m_a || !m_b) {
    std::memset(y, 0, static_cast<size_t>(n) * sizeof(float));
    return;
  }
  const int64_t W = n + 2 * E;
  if (W > UINT32_MAX) {
    std::memset(y, 0, static_cast<size_t>(n) * sizeof(float));
    return;
  }
  m_workLength = static_cast<uint32_t>(W);
  if (m_workLength != m_workCapacity) {
    m_work.reset(new (std::nothrow) float[m_workLength]);
    m_workCapacity = m_work ? m_workLength : 0;
    if (!m_work) {
      std::memset(y, 0, static_cast<size_t>(n) * sizeof(float));
      return;
    }
  }
  float* work = m_work.get();
  // Odd reflection about the end samples keeps value and slope continuous, so the start-up transients of
  // both passes die out in the extensions.
  for (int64_t i = 0; i < E; ++i)
    work[i] = 2.0f * x[0] - x[E - i];
  std::memcpy(work + E, x, static_cast<size_t>(n) * sizeof(float));
  for (int64_t i = 0; i < E; ++i)
    work[E + n + i] = 2.0f * x[n - 1] - x[n - 2 - i];

  // Backward: the extended block from its end, then L - 1 more copies of its first value; the output of
  // feed t belongs at W + L - 2 - t, which drops the first L - 1 outputs and takes the pipe's delay back.
  const size_t feeds = static_cast<size_t>(W + L - 1);
  float* run = Scratch(t_feeds, feeds);
  for (size_t t = 0; t < feeds; ++t)
    run[t] = t < static_cast<size_t>(W) ? work[W - 1 - t] : work[0];
  ClearPipe();
  RunFeeds(run, feeds, run);
  for (int64_t i = 0; i < W; ++i)
    work[i] = run[W + L - 2 - i];

  // Forward over the result; the output of feed i belongs at i - (L - 1).
  ClearPipe();
  RunFeeds(work, static_cast<size_t>(W), work);
  std::memcpy(y, work + E + (L - 1), static_cast<size_t>(n) * sizeof(float));
}

void CDigiFilter::ShiftDataPipe(unsigned int k) {
  if (!m_pipe || k > m_pipeLength || k == 0)
    return;
  std::memmove(m_pipe.get() + k, m_pipe.get(), (m_pipeLength - k) * sizeof(float));
}

void CDigiFilter::ShiftDataPipeValue(float v) {
  if (!m_pipe || m_pipeLength == 0)
    return;
  std::memmove(m_pipe.get() + 1, m_pipe.get(), (m_pipeLength - 1) * sizeof(float));
  m_pipe[0] = v;
}

void CDigiFilter::SetPipeData(unsigned int i, float v) {
  if (m_pipe && i < m_pipeLength)
    m_pipe[i] = v;
}

float CDigiFilter::GetPipeData(unsigned int i) const {
  return m_pipe && i < m_pipeLength ? m_pipe[i] : 0.0f;
}

float CDigiFilter::GetFreqResponse(float f) {
  const double w = 2.0 * M_PI * f;
  CKvComplex numerator;
  for (int i = 0; i < m_nb; ++i)
    numerator += m_b[i] * CKvComplex(static_cast<float>(std::cos(w * i)), static_cast<float>(-std::sin(w * i)));
  CKvComplex denominator(1.0f);
  for (int i = 1; i < m_na; ++i)
    denominator += m_a[i] * CKvComplex(static_cast<float>(std::cos(w * i)), static_cast<float>(-std::sin(w * i)));
  return (numerator / denominator).Abs();
}
