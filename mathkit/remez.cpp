/*
 * Computes equiripple linear-phase FIR taps with an exchange on a dense frequency grid and hands
 * them to the base filter. CreateBandPass clears the designed flag, Create checks and copies the
 * specification, and remez_Torvin does the numeric work on one Design passed from step to step.
 * There the grid and a first guess are laid out, then CalcParms, CalcError, Search and isDone
 * repeat until the error ripples are level. The resulting curve is sampled and turned into taps by
 * FreqSample. The designed flag is set last and gates FilterMe, so a design that stops halfway
 * stays silent.
 */
#include "mathkit/remez.h"

#include <cmath>
#include <new>

#include "mathkit/numeric.h"

namespace {

// Grid spacing is 0.5 / (16 r): with r = 11 the steps are 0.5 / 176, about 0.00284.
constexpr int kGridDensity = 16;
constexpr int kMaxIterations = 250;
// Above this order 32 r (the grid's points per unit of bandwidth) no longer fits the grid's int arithmetic.
constexpr int kRemezMaxOrder = 1 << 26;

}  // namespace

// grid, D, W and E run in parallel over G grid points; ext, x, ad and y run in parallel over the r
// + 1 extremal frequencies. ext holds ascending indices into the grid, and x, ad and y are valid
// only for the ext they were computed from.
struct CRemez_Filter::Design {
  int r = 0;  // cosine terms; the exchange uses r + 1 extremal frequencies
  int G = 0;  // grid points
  std::vector<double> grid, D, W, E;
  std::vector<int> ext;
  std::vector<double> x, ad, y;
  std::vector<int> candidates;
  const double* edges = nullptr;  // the caller's 2K band edges
};

CRemez_Filter::CRemez_Filter()
    : m_minPrintLength(128),
      m_designed(0),
      m_tapCount(0),
      m_type(1),
      m_bandCount(0),
      m_classicCapacity(1) {}

CRemez_Filter::CRemez_Filter(const CRemez_Filter& other)
    : CDigiFilter(other),
      m_minPrintLength(128),
      m_designTaps(other.m_designTaps),
      m_designed(other.m_designed),
      m_tapCount(other.m_tapCount),
      m_type(other.m_type),
      m_bandCount(other.m_bandCount),
      m_edges(other.m_edges),
      m_desired(other.m_desired),
      m_weights(other.m_weights),
      m_classicCapacity(other.m_classicCapacity) {}

CRemez_Filter& CRemez_Filter::operator=(const CRemez_Filter& other) {
  if (this == &other)
    return *this;
  CDigiFilter::operator=(other);
  m_designTaps = other.m_designTaps;
  m_designed = other.m_designed;
  m_tapCount = other.m_tapCount;
  m_type = other.m_type;
  m_bandCount = other.m_bandCount;
  m_edges = other.m_edges;
  m_desired = other.m_desired;
  m_weights = other.m_weights;
  m_classicCapacity = other.m_classicCapacity;
  return *this;
}

CRemez_Filter::~CRemez_Filter() = default;

int CRemez_Filter::CreateBandPass(int order, double* edges, int K, double* desired) {
  m_type = 1;
  m_designed = 0;
  // K is checked before the weights are sized, because a negative K converted to size_t would
  // request an enormous vector.
  if (K < 1)
    return 0;
  try {
    SetWeights2One(K);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return Create(order, edges, K, desired, m_weights.data());
}

int CRemez_Filter::CreateBandPass(int order, double* edges, int K, double* desired, double* weights) {
  m_type = 1;
  m_designed = 0;
  return Create(order, edges, K, desired, weights);
}

float CRemez_Filter::FilterMe(float x) {
  if (!m_designed)
    return 0.0f;
  return CDigiFilter::FilterMe(x);
}

void CRemez_Filter::NormalizeGain(float f, float gain) {
  float* b = bCoefs();
  if (!b)
    return;
  const float g = GetFreqResponse(f);
  if (g == 0.0f)
    return;
  // Two float steps: divide by the present response, then apply the gain. With a response of 0.5
  // and a gain of 1, a tap of 0.2 becomes 0.4.
  for (int i = 0; i < numB(); ++i) {
    const float scaled = b[i] / g;
    b[i] = scaled * gain;
  }
}

void CRemez_Filter::SetWeights2One(int K) {
  m_weights.assign(static_cast<size_t>(K), 1.0);
}

// Besides checking, this may raise m_tapCount, so Create must set the count before the call and
// size its tap vector after it.
int CRemez_Filter::RemezCheck(int order, const double* edges, int K, const double* desired,
                              const double* weights) {
  if (order < 3 || order > kRemezMaxOrder || K < 1 || !edges || !desired || !weights)
    return 0;
  if (PrclMinVec(edges, 2 * K, 0) != 0.0 || PrclMaxVec(edges, 2 * K, 0) != 0.5)
    return 0;
  if (!PrclIncrease(edges, 2 * K))
    return 0;
  // Written as a negated comparison so that a NaN weight is refused too.
  for (int i = 0; i < K; ++i)
    if (!(weights[i] >= 0.0))
      return 0;
  // A symmetric filter of even length has a zero at half the sampling rate; a last band that must pass
  // needs an odd length.
  if (desired[K - 1] != 0.0 && order % 2 == 1 && m_type == 1)
    ++m_tapCount;
  return 1;
}

int CRemez_Filter::Create(int order, double* edges, int K, double* desired, double* weights) {
  // Order 31 gives 32 taps here; a last band with nonzero gain then makes RemezCheck raise it to
  // 33.
  m_tapCount = order + 1;
  m_bandCount = K;
  if (!RemezCheck(order, edges, K, desired, weights))
    return 0;
  try {
    m_edges.assign(edges, edges + 2 * K);
    m_desired.assign(desired, desired + K);
    // The overload without weights passes m_weights' own storage, and a vector must not be
    // assigned from its own range.
    if (weights != m_weights.data())
      m_weights.assign(weights, weights + K);
    m_designTaps.assign(static_cast<size_t>(m_tapCount), 0.0);
    if (remez_Torvin(m_designTaps.data(), m_tapCount, K, m_edges.data(), m_desired.data(), m_weights.data(),
                     m_type) != 0)
      return 0;
    if (PrclMinVec(m_designTaps.data(), m_tapCount, 0) == 0.0 && PrclMaxVec(m_designTaps.data(), m_tapCount, 0) == 0.0)
      return 0;
    // The base receives taps only at this point, after the design has succeeded, which is why
    // earlier returns keep the previous ones.
    setCoefs(m_designTaps.data(), m_tapCount, static_cast<const double*>(nullptr), 1);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  m_designed = 1;
  return 1;
}

// Gives each band its width divided by delta, rounded, as its number of points. With r = 11, a
// band from 0 to 0.1 spans 35.2 steps and gets 35 points; the last, at about 0.0966, is then moved
// to 0.1.
void CRemez_Filter::CreateDenseGrid(Design& d, int K, const double* edges, const double* desired,
                                    const double* weights, bool symmetric, int N) {
  const double delta = 0.5 / (kGridDensity * d.r);
  int position = 0;
  for (int band = 0; band < K; ++band) {
    double lower = edges[2 * band];
    const double upper = edges[2 * band + 1];
    // The sine factor of antisymmetric filters is 0 at frequency 0 and D is later divided by it,
    // so the grid starts one step higher.
    if (band == 0 && !symmetric && lower < delta)
      lower = delta;
    const int k = static_cast<int>((upper - lower) / delta + 0.5);
    for (int i = 0; i < k; ++i, ++position) {
      // Points beyond G are counted but not stored, which keeps rounding differences from writing
      // past the arrays.
      if (position >= d.G)
        continue;
      d.grid[position] = lower + i * delta;
      d.D[position] = desired[band];
      d.W[position] = weights[band];
    }
    // The last point must equal the upper edge exactly, since Search recognises band edges by
    // comparing for equality.
    if (k > 0 && position - 1 < d.G)
      d.grid[position - 1] = upper;
  }
  // For odd antisymmetric lengths the factor sin(2 pi f) vanishes at 0.5 as well, so the last
  // point is pulled back one step.
  if (!symmetric && N % 2 == 1 && d.grid[d.G - 1] > 0.5 - delta)
    d.grid[d.G - 1] = 0.5 - delta;
}

// Spreads r + 1 indices evenly from 0 to G - 1: r = 4 and G = 65 give 0, 16, 32, 48, 64. The
// product is formed in long long because it can exceed int.
void CRemez_Filter::InitialGuess(Design& d) {
  for (int i = 0; i <= d.r; ++i)
    d.ext[i] = static_cast<int>(static_cast<long long>(i) * (d.G - 1) / d.r);
}

void CRemez_Filter::CalcParms(Design& d) {
  const int r = d.r;
  for (int i = 0; i <= r; ++i)
    d.x[i] = std::cos(2 * M_PI * d.grid[d.ext[i]]);
  // The product runs in interleaved strides so that its factors, all below 2 in magnitude, do not
  // underflow in one long run.
  const int ld = (r - 1) / 15 + 1;
  for (int i = 0; i <= r; ++i) {
    double p = 1.0;
    for (int s = 0; s < ld; ++s)
      for (int j = s; j <= r; j += ld)
        if (j != i)
          p *= 2.0 * (d.x[i] - d.x[j]);
    // The floor keeps the reciprocal finite and limits ad to a magnitude of 1e5.
    if (std::fabs(p) < 1e-5)
      p = 1e-5;
    d.ad[i] = 1.0 / p;
  }
  double numerator = 0.0, denominator = 0.0, sign = 1.0;
  for (int i = 0; i <= r; ++i) {
    numerator += d.ad[i] * d.D[d.ext[i]];
    denominator += sign * d.ad[i] / d.W[d.ext[i]];
    sign = -sign;
  }
  // This is the one deviation for which a polynomial of r cosine terms can pass through all r + 1
  // points with weighted errors of equal size and alternating sign. The y values below are those
  // points.
  const double deviation = numerator / denominator;
  sign = 1.0;
  for (int i = 0; i <= r; ++i) {
    d.y[i] = d.D[d.ext[i]] - sign * deviation / d.W[d.ext[i]];
    sign = -sign;
  }
}

// Evaluates the interpolant through the x, y pairs in barycentric form, so it needs a preceding
// CalcParms. Close to an abscissa the quotient would blow up, and the stored value is returned
// instead.
double CRemez_Filter::ComputeA(const Design& d, double f) const {
  const double c = std::cos(2 * M_PI * f);
  double numerator = 0.0, denominator = 0.0;
  for (int i = 0; i <= d.r; ++i) {
    const double diff = c - d.x[i];
    if (std::fabs(diff) < 1e-7)
      return d.y[i];
    const double t = d.ad[i] / diff;
    numerator += t * d.y[i];
    denominator += t;
  }
  return numerator / denominator;
}

void CRemez_Filter::CalcError(Design& d) {
  for (int i = 0; i < d.G; ++i)
    d.E[i] = d.W[i] * (d.D[i] - ComputeA(d, d.grid[i]));
}

// Collects the local extrema of the error curve in ascending order, then removes one per pass
// until r + 1 remain. ext is changed only on success.
bool CRemez_Filter::Search(Design& d, int K) {
  const int r = d.r;
  const int G = d.G;
  const std::vector<double>& E = d.E;
  const std::vector<double>& f = d.grid;
  const size_t capacity = static_cast<size_t>(2 * r);
  std::vector<int>& list = d.candidates;
  list.clear();
  // The list has room for 2r candidates; an error curve with more local extrema than that (or fewer than
  // the r + 1 the exchange needs) means the exchange has broken down.
  auto add = [&](int i) {
    if (list.size() >= capacity)
      return false;
    list.push_back(i);
    return true;
  };

  if ((E[0] > 0 && E[0] > E[1]) || (E[0] < 0 && E[0] < E[1]))
    if (!add(0))
      return false;
  int b = 1;
  const int lastEdge = 2 * K - 1;
  for (int i = 1; i < G - 1; ++i) {
    while (b < lastEdge && f[i] > d.edges[b])
      ++b;
    // The comparison is loose on the left and strict on the right, so a flat top is taken once, at
    // its last point.
    if ((E[i] >= E[i - 1] && E[i] > E[i + 1] && E[i] > 0) || (E[i] <= E[i - 1] && E[i] < E[i + 1] && E[i] < 0)) {
      if (!add(i))
        return false;
    } else if (f[i] == d.edges[b] && b < lastEdge) {
      // Inner band edges are kept as candidates even where the error has no local extremum there.
      if (!add(i))
        return false;
      ++b;
    }
  }
  if ((E[G - 1] > 0 && E[G - 1] > E[G - 2]) || (E[G - 1] < 0 && E[G - 1] < E[G - 2]))
    if (!add(G - 1))
      return false;
  if (list.size() < static_cast<size_t>(r + 1))
    return false;

  // Each pass walks the list until two neighbours have the same sign and drops the smallest error
  // met so far, the repeated one included. Errors 3, 2, -4 lose the 2, leaving 3, -4.
  while (list.size() > static_cast<size_t>(r + 1)) {
    const size_t extra = list.size() - (r + 1);
    bool up = E[list[0]] > 0;
    size_t l = 0;
    bool alternating = true;
    for (size_t j = 1; j < list.size(); ++j) {
      if (std::fabs(E[list[j]]) < std::fabs(E[list[l]]))
        l = j;
      if (up && E[list[j]] < 0) {
        up = false;
      } else if (!up && E[list[j]] > 0) {
        up = true;
      } else {
        alternating = false;
        break;
      }
    }
    size_t remove = l;
    // With signs alternating and one entry too many, dropping an inner entry would put two equal
    // signs side by side, so the smaller of the two ends goes.
    if (alternating && extra == 1)
      remove = std::fabs(E[list.back()]) < std::fabs(E[list.front()]) ? list.size() - 1 : 0;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(remove));
  }
  for (int i = 0; i <= r; ++i)
    d.ext[i] = list[i];
  return true;
}

// Done when the largest and smallest extremal errors differ by less than 0.01 percent of the
// largest.
bool CRemez_Filter::isDone(const Design& d) const {
  double mx = std::fabs(d.E[d.ext[0]]), mn = mx;
  for (int i = 1; i <= d.r; ++i) {
    const double e = std::fabs(d.E[d.ext[i]]);
    if (e > mx)
      mx = e;
    if (e < mn)
      mn = e;
  }
  return (mx - mn) / mx < 0.0001;
}

// Inverse DFT of the amplitude samples A, using symmetry about the centre M to sum cosines or
// sines alone. For even symmetric lengths the sample at N / 2 is left out because its factor
// cos(pi / 2) is 0.
void CRemez_Filter::FreqSample(int N, const std::vector<double>& A, double* h, bool symmetric) const {
  const double M = (N - 1) / 2.0;
  const bool odd = N % 2 == 1;
  for (int n = 0; n < N; ++n) {
    const double theta = 2 * M_PI * (n - M) / N;
    double value = 0.0;
    if (symmetric) {
      const int last = odd ? static_cast<int>(M) : N / 2 - 1;
      value = A[0];
      for (int k = 1; k <= last; ++k)
        value += 2 * A[k] * std::cos(k * theta);
    } else if (odd) {
      for (int k = 1; k <= static_cast<int>(M); ++k)
        value += 2 * A[k] * std::sin(k * theta);
    } else {
      // The sample at half the sampling rate is its own mirror image, so it counts once while the
      // others count twice.
      value = A[N / 2] * std::sin(M_PI * (n - M));
      for (int k = 1; k <= N / 2 - 1; ++k)
        value += 2 * A[k] * std::sin(k * theta);
    }
    h[n] = value / N;
  }
}

int CRemez_Filter::remez_Torvin(double* h, int N, int K, const double* edges, const double* desired,
                                const double* weights, int type) {
  for (int i = 0; i < N; ++i)
    h[i] = 0.0;
  const bool symmetric = type == 1;
  const bool odd = N % 2 == 1;
  Design d;
  // N = 21 gives 11 terms when symmetric and 10 when antisymmetric; N = 20 gives 10 either way.
  d.r = N / 2 + (odd && symmetric ? 1 : 0);
  if (d.r < 1)
    return 1;
  for (int band = 0; band < K; ++band)
    d.G += static_cast<int>(2 * kGridDensity * d.r * (edges[2 * band + 1] - edges[2 * band]) + 0.5);
  if (!symmetric)
    --d.G;
  // The exchange needs at least r + 1 distinct grid points to place its extremal frequencies on.
  if (d.G < d.r + 1)
    return 1;
  d.grid.assign(d.G, 0.0);
  d.D.assign(d.G, 0.0);
  d.W.assign(d.G, 0.0);
  d.E.assign(d.G, 0.0);
  d.ext.assign(d.r + 1, 0);
  d.x.assign(d.r + 1, 0.0);
  d.ad.assign(d.r + 1, 0.0);
  d.y.assign(d.r + 1, 0.0);
  d.candidates.reserve(static_cast<size_t>(2 * d.r));
  d.edges = edges;

  CreateDenseGrid(d, K, edges, desired, weights, symmetric, N);
  InitialGuess(d);
  if (type == 2)
    for (int i = 0; i < d.G; ++i)
      if (d.D[i] > 0.0001)
        d.W[i] /= d.grid[i];
  // The filter's amplitude is c(f) times a cosine polynomial; the exchange approximates D / c with W c.
  for (int i = 0; i < d.G; ++i) {
    double c = 1.0;
    if (symmetric && !odd)
      c = std::cos(M_PI * d.grid[i]);
    else if (!symmetric && odd)
      c = std::sin(2 * M_PI * d.grid[i]);
    else if (!symmetric)
      c = std::sin(M_PI * d.grid[i]);
    // Since W c (D / c - P) equals W (D - c P), the error being levelled is still that of the real
    // amplitude.
    d.D[i] /= c;
    d.W[i] *= c;
  }

  bool converged = false;
  for (int iteration = 0; iteration < kMaxIterations && !converged; ++iteration) {
    CalcParms(d);
    CalcError(d);
    if (!Search(d, K))
      return 1;
    converged = isDone(d);
  }
  if (!converged)
    return 1;

  // Search has just replaced ext, so x, ad and y must be refreshed before the curve is sampled.
  CalcParms(d);
  std::vector<double> A(static_cast<size_t>(N / 2) + 1, 0.0);
  for (int i = 0; i <= N / 2; ++i) {
    double c = 1.0;
    if (symmetric && !odd)
      c = std::cos(M_PI * i / N);
    else if (!symmetric && odd)
      c = std::sin(2 * M_PI * i / N);
    else if (!symmetric)
      c = -std::sin(M_PI * i / N);
    // Sampling at i / N and putting the factor back gives the amplitude at the DFT frequencies;
    // even antisymmetric lengths take the factor with a minus sign.
    A[i] = ComputeA(d, static_cast<double>(i) / N) * c;
  }
  FreqSample(N, A, h, symmetric);
  return 0;
}
