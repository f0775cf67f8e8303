/*
 * The code makes orthonormal wavelet filters and uses them in two ways. The periodic transform
 * needs a power-of-two length: ForwardWT splits the signal into an approximation and details, and
 * InvertWT rebuilds it from all or part of them. The filter bank works with plain convolutions,
 * takes other lengths too, and writes straight to the caller's rows. The steps share members:
 * MakeFilter sets m_filter, SetDynLength has to precede the convolutions that work on m_workLength
 * values, and the periodic results pass through m_output. SetSignalLength must come first, since
 * the calls that check the length return early without it.
 */
#include "mathkit/wavelet1d.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Published orthonormal filters (lowpass), before normalisation to unit norm.
const double kBeylkin[] = {0.099305765374, 0.424215360813, 0.699825214057, 0.449718251149, -0.110927598348, -0.264497231446, 0.026900308804, 0.155538731877, -0.017520746267, -0.088543630623, 0.019679866044, 0.042916387274, -0.017460408696, -0.014365807969, 0.010040411845, 0.001484234782, -0.002736031626, 0.000640485329};
const double kCoiflet1[] = {0.038580777748, -0.126969125396, -0.077161555496, 0.607491641386, 0.745687558934, 0.226584265197};
const double kCoiflet2[] = {-0.000720549445520347, -0.001823208870911032, 0.005611434819368834, 0.02368017194684777, -0.05943441864643109, -0.07648859907828076, 0.4170051844232391, 0.8127236354494135, 0.3861100668227629, -0.06737255472372559, -0.04146493678687178, 0.01638733646320364};
const double kCoiflet3[] = {-3.459977319727278e-05, -7.0983302506379e-05, 0.0004662169598204029, 0.00111751877083063, -0.002574517688136797, -0.009007976136730624, 0.01588054486366945, 0.03455502757329774, -0.08230192710629983, -0.07179982161915484, 0.42848347637737, 0.7937772226260872, 0.4051769024091182, -0.06112339000297255, -0.06577191128146936, 0.02345269614207717, 0.007782596425672746, -0.003793512864380802};
const double kCoiflet4[] = {-1.784990914493347e-06, -3.259647940030751e-06, 3.122986159919526e-05, 6.233885431278719e-05, -0.0002599743371222568, -0.0005890202246332165, 0.00126656107892566, 0.003751434697146087, -0.005658283800130883, -0.01521172818769721, 0.02508225333794961, 0.03933442260558915, -0.09622042453595264, -0.06662747236681717, 0.4343860331143565, 0.7822389344242826, 0.4153084270006823, -0.05607731960356926, -0.08126671024919373, 0.02668230466960483, 0.01606894713157503, -0.007346167936268051, -0.001629492425226786, 0.000892313902537003};
const double kCoiflet5[] = {-9.604010112767894e-08, -1.623799517204834e-07, 2.061220398578878e-06, 3.70072771133948e-06, -2.127022167251561e-05, -4.12198619242655e-05, 0.0001403563281237324, 0.0003018579416682448, -0.0006375589261258812, -0.001661627303929879, 0.002431575442538289, 0.006761520220620417, -0.009159507338676163, -0.01975839160096547, 0.03267479946705736, 0.04128753047211783, -0.1055631513073372, -0.06203775157498196, 0.4379823066591634, 0.7742936228603274, 0.4215712667307543, -0.05204667025355476, -0.09192158806008609, 0.02816974427053235, 0.02340832211892778, -0.01013158484690028, -0.00415931262757864, 0.002178294377845695, 0.0003585777411617577, -0.000212081862067494};
const double kDaubechies4[] = {0.4829629131445342, 0.8365163037378079, 0.2241438680420134, -0.1294095225512604};
const double kDaubechies6[] = {0.3326705529500826, 0.8068915093110925, 0.4598775021184915, -0.1350110200102546, -0.08544127388202666, 0.03522629188570953};
const double kDaubechies8[] = {0.2303778133088965, 0.7148465705529157, 0.6308807679298589, -0.02798376941685985, -0.1870348117190931, 0.03084138183556076, 0.0328830116668852, -0.01059740178506903};
const double kDaubechies10[] = {0.1601023979741929, 0.6038292697971896, 0.7243085284377729, 0.1384281459013207, -0.242294887066382, -0.03224486958463837, 0.07757149384004572, -0.006241490212798274, -0.012580751999082, 0.003335725285473771};
const double kDaubechies12[] = {0.1115407433501095, 0.4946238903984531, 0.7511339080210954, 0.3152503517091976, -0.2262646939654398, -0.1297668675672619, 0.09750160558732304, 0.02752286553030573, -0.03158203931748603, 0.0005538422011614961, 0.004777257510945511, -0.00107730108530848};
const double kDaubechies14[] = {0.07785205408500918, 0.3965393194819173, 0.7291320908462351, 0.4697822874051931, -0.143906003928565, -0.224036184993875, 0.07130921926683026, 0.08061260915108308, -0.03802993693501441, -0.01657454163066688, 0.01255099855609984, 0.0004295779729213665, -0.001801640704047491, 0.0003537137999745202};
const double kDaubechies16[] = {0.05441584224310401, 0.3128715909142999, 0.6756307362972898, 0.5853546836542067, -0.01582910525634931, -0.2840155429615469, 0.0004724845739132828, 0.1287474266204785, -0.01736930100180755, -0.04408825393079475, 0.01398102791739828, 0.008746094047405777, -0.004870352993451574, -0.000391740373376947, 0.0006754494064505693, -0.0001174767841247695};
const double kDaubechies18[] = {0.03807794736387834, 0.2438346746125903, 0.6048231236901112, 0.6572880780513005, 0.1331973858250076, -0.2932737832791749, -0.09684078322297646, 0.1485407493381064, 0.03072568147933338, -0.06763282906132997, 0.000250947114831452, 0.0223616621236791, -0.004723204757751397, -0.00428150368246343, 0.001847646883056227, 0.000230385763523196, -0.0002519631889427101, 3.93473203162716e-05};
const double kDaubechies20[] = {0.02667005790055555, 0.1881768000776915, 0.5272011889317256, 0.6884590394536035, 0.2811723436605775, -0.2498464243273154, -0.195946274377377, 0.1273693403357933, 0.09305736460357235, -0.07139414716639708, -0.02945753682187581, 0.033212674059341, 0.00360655356695617, -0.01073317548333057, 0.001395351747052901, 0.001992405295185056, -0.0006858566949597116, -0.0001164668551292854, 9.358867032006959e-05, -1.326420289452124e-05};
const double kSymmlet4[] = {-0.07576571478927333, -0.02963552764599851, 0.4976186676320155, 0.8037387518059161, 0.2978577956052774, -0.09921954357684722, -0.01260396726203783, 0.0322231006040427};
const double kSymmlet5[] = {0.02733306834507798, 0.02951949092577464, -0.03913424930238309, 0.1993975339773936, 0.7234076904024206, 0.6339789634582119, 0.01660210576452232, -0.1753280899084505, -0.02110183402475885, 0.01953888273528673};
const double kSymmlet6[] = {0.01540410932702737, 0.00349071208421747, -0.1179901111481906, -0.048311742585633, 0.4910559419267466, 0.787641141030194, 0.3379294217276218, -0.07263752278646252, -0.02106029251230056, 0.04472490177066578, 0.001767711864242804, -0.007800708325034148};
const double kSymmlet7[] = {0.002681814568257878, -0.001047384888682916, -0.01263630340325193, 0.03051551316596357, 0.0678926935013727, -0.04955283493712725, 0.01744125508685583, 0.5361019170917628, 0.7677643170031641, 0.2886296317515146, -0.1400472404429615, -0.1078082377038177, 0.004010244871533663, 0.01026817670851126};
const double kSymmlet8[] = {-0.003382415951006126, -0.0005421323317911481, 0.03169508781149298, 0.007607487324917605, -0.1432942383508097, -0.06127335906765852, 0.4813596512583722, 0.7771857517005235, 0.3644418948353314, -0.05194583810770904, -0.027219029917056, 0.04913717967360751, 0.003808752013890615, -0.01495225833704823, -0.0003029205147213668, 0.001889950332759461};

// One row per tabulated filter; the values point to the static arrays above.
struct FilterEntry {
  int family;
  int parameter;  // -1: any parameter
  const double* values;
  int length;
};

// The length is taken from the array itself, so a row cannot disagree with its table.
#define FILTER(family, parameter, table) {family, parameter, table, static_cast<int>(std::size(table))}
const FilterEntry kFilters[] = {
    FILTER(1, -1, kBeylkin),        FILTER(2, 1, kCoiflet1),        FILTER(2, 2, kCoiflet2),
    FILTER(2, 3, kCoiflet3),        FILTER(2, 4, kCoiflet4),        FILTER(2, 5, kCoiflet5),
    FILTER(3, 4, kDaubechies4),     FILTER(3, 6, kDaubechies6),     FILTER(3, 8, kDaubechies8),
    FILTER(3, 10, kDaubechies10),   FILTER(3, 12, kDaubechies12),   FILTER(3, 14, kDaubechies14),
    FILTER(3, 16, kDaubechies16),   FILTER(3, 18, kDaubechies18),   FILTER(3, 20, kDaubechies20),
    FILTER(4, 4, kSymmlet4),        FILTER(4, 5, kSymmlet5),        FILTER(4, 6, kSymmlet6),
    FILTER(4, 7, kSymmlet7),        FILTER(4, 8, kSymmlet8),
};
#undef FILTER

const double kHaar[] = {1.0, 1.0};
// Filter for unknown families or parameters: a single 1, which leaves a signal unchanged under
// convolution.
const double kIdentity[] = {1.0};

// The highpass of a lowpass h: g[i] = (-1)^i h[i].
std::vector<double> Mirror(const double* h, int p) {
  std::vector<double> g(h, h + p);
  for (int i = 1; i < p; i += 2) g[i] = -g[i];
  return g;
}

}  // namespace

// Starts from the identity filter and replaces it when the family and parameter are known, so a
// bad request does not fail but gives length 1. Dividing by the norm turns the Haar pair (1, 1)
// into 0.7071 twice and evens out rounding in the tables.
void CWavelet_1D::MakeFilter(int family, int parameter) {
  const double* values = kIdentity;
  int length = 1;
  if (family == Haar) {
    values = kHaar;
    length = 2;
  }
  // No two rows match the same request, so the loop can run to the end.
  for (const FilterEntry& e : kFilters) {
    if (e.family == family && (e.parameter == -1 || e.parameter == parameter)) {
      values = e.values;
      length = e.length;
    }
  }
  double norm = 0;
  for (int i = 0; i < length; ++i) norm += values[i] * values[i];
  norm = std::sqrt(norm);
  m_filter.assign(values, values + length);
  for (double& v : m_filter) v /= norm;
  m_filterLength = length;
}

// Also clears the last result; a length of 0 or less leaves an empty output.
void CWavelet_1D::SetSignalLength(int n) {
  m_signalLength = n;
  m_output.assign(n > 0 ? static_cast<size_t>(n) : 0, 0.0f);
}

// The buffer must have room for the full signal length.
void CWavelet_1D::GetWavelet(float* out) const { std::copy(m_output.begin(), m_output.end(), out); }

// The largest J with 2^J not above the signal length: 256 gives 8, and 12 gives 3. The bound of 30
// keeps the shift inside an int.
int CWavelet_1D::Levels() const {
  int J = 0;
  while (J < 30 && (1 << (J + 1)) <= m_signalLength) ++J;
  return J;
}

// The periodic transform halves the signal again and again and writes 2^J results to m_output, so
// the length must be a power of two, at least 4, and match the output's size.
bool CWavelet_1D::PeriodicReady() const {
  const int n = m_signalLength;
  return n >= 4 && (n & (n - 1)) == 0 && static_cast<int>(m_output.size()) == n;
}

void CWavelet_1D::Linfilter(double* f, double* y, int, double* x) {
  const int total = m_workLength + m_filterLength;
  for (int i = 0; i < total; ++i) {
    double sum = 0;
    for (int k = 0; k <= std::min(i, m_filterLength - 1); ++k) sum += f[k] * x[i - k];
    y[i] = sum;
  }
}

// Periodic correlation: the filter looks forward from i and wraps around at the work length, so it
// may even be longer than the signal.
void CWavelet_1D::aconv(double* f, double* x, double* y) {
  const int m = m_workLength;
  for (int i = 0; i < m; ++i) {
    double sum = 0;
    for (int k = 0; k < m_filterLength; ++k) sum += f[k] * x[(i + k) % m];
    y[i] = sum;
  }
}

// Periodic convolution, the counterpart of aconv that looks backward from i.
void CWavelet_1D::iconv(double* f, double* x, double* y) {
  const int m = m_workLength;
  for (int i = 0; i < m; ++i) {
    double sum = 0;
    // In C++ the remainder of a negative number is not positive, hence the second step: with m =
    // 4, i = 0 and k = 5, -5 % 4 is -1, and adding 4 gives index 3.
    for (int k = 0; k < m_filterLength; ++k) sum += f[k] * x[((i - k) % m + m) % m];
    y[i] = sum;
  }
}

// Filters one period and keeps the even places, giving length / 2 approximation values. The result
// goes through y because the filter step yields twice as many values as are kept.
void CWavelet_1D::DownLowpass(double* in, double* out, double* h, int length) {
  SetDynLength(length);
  std::vector<double> y(length);
  aconv(h, in, y.data());
  for (int i = 0; i < length / 2; ++i) out[i] = y[2 * i];
}

// The shift by one sample pairs the highpass with the lowpass. For Haar, the pair (a, b) gives (b
// - a) / sqrt 2, so samples 4 and 2 give -2 / sqrt 2.
void CWavelet_1D::DownHighpass(double* in, double* out, double* h, int length) {
  SetDynLength(length);
  std::vector<double> shifted(length), y(length);
  for (int i = 0; i < length; ++i) shifted[i] = in[(i + 1) % length];
  std::vector<double> g = Mirror(h, m_filterLength);
  iconv(g.data(), shifted.data(), y.data());
  for (int i = 0; i < length / 2; ++i) out[i] = y[2 * i];
}

// Reverses the direction of DownLowpass: the values go to the even places with zeros between, and
// convolution replaces correlation. The output needs room for 2 * length values.
void CWavelet_1D::UpLowpass(double* in, double* out, double* h, int length) {
  SetDynLength(2 * length);
  std::vector<double> u(2 * length, 0.0);
  for (int i = 0; i < length; ++i) u[2 * i] = in[i];
  iconv(h, u.data(), out);
}

void CWavelet_1D::UpHighpass(double* in, double* out, double* h, int length) {
  SetDynLength(2 * length);
  std::vector<double> u(2 * length, 0.0);
  // The odd places undo the shift by one made in DownHighpass.
  for (int i = 0; i < length; ++i) u[(2 * i + 1) % (2 * length)] = in[i];
  std::vector<double> g = Mirror(h, m_filterLength);
  aconv(g.data(), u.data(), out);
}

// Repeatedly splits the approximation in half, from level J - 1 down to L. The result holds 2^L
// approximation values first, then the details of level j at places 2^j to 2^(j+1) - 1. When L
// equals J nothing is split and the signal is returned unchanged. Callers check PeriodicReady
// first, so that m_output has room.
void CWavelet_1D::ForwardWT(double* x, double* h, int L) {
  const int J = Levels();
  const int n = 1 << J;
  std::vector<double> beta(x, x + n), w(n, 0.0), next(n);
  for (int j = J - 1; j >= L; --j) {
    const int length = 2 << j;
    // Both filters need the same input, so beta is overwritten only after the two calls.
    DownHighpass(beta.data(), w.data() + (1 << j), h, length);
    DownLowpass(beta.data(), next.data(), h, length);
    std::copy(next.begin(), next.begin() + (1 << j), beta.begin());
  }
  std::copy(beta.begin(), beta.begin() + (1 << L), w.begin());
  for (int i = 0; i < n; ++i) m_output[i] = static_cast<float>(w[i]);
}

// Starts with the 2^L approximation values and doubles their number at each level by adding the
// smoothed approximation and the details of that level. On a bad length or level m_output keeps
// its former content.
void CWavelet_1D::InvertWT(double* w, int L, double* h) {
  const int J = Levels();
  if (!PeriodicReady() || L < 0 || L > J) return;
  const int n = 1 << J;
  std::vector<double> x(w, w + (1 << L)), low(n), high(n);
  for (int j = L; j < J; ++j) {
    const int length = 1 << j;
    UpLowpass(x.data(), low.data(), h, length);
    // The details of level j begin at place 2^j, which is also their number.
    UpHighpass(w + length, high.data(), h, length);
    x.resize(2 * length);
    for (int i = 0; i < 2 * length; ++i) x[i] = low[i] + high[i];
  }
  for (int i = 0; i < n; ++i) m_output[i] = static_cast<float>(x[i]);
}

// Inverts a copy of w in which everything outside from to to - 1 is zero. The transform is linear,
// so the results for separate ranges add up to the full signal. The result replaces m_output,
// which is why callers keep w as a copy of their own.
void CWavelet_1D::InvertPart(const std::vector<double>& w, int L, int from, int to) {
  std::vector<double> part(w.size(), 0.0);
  std::copy(w.begin() + from, w.begin() + to, part.begin() + from);
  InvertWT(part.data(), L, m_filter.data());
}

void CWavelet_1D::CalcuSpec(float* x, int family, int parameter, int levels) {
  MakeFilter(family, parameter);
  if (!PeriodicReady() || levels < 1) return;
  // The approximation counts as one of the levels: 256 samples and 4 levels give L = 8 - 4 + 1 =
  // 5, so details exist for levels 5, 6 and 7. The lower bound keeps at least four approximation
  // values.
  const int L = std::max(Levels() - levels + 1, 2);
  std::vector<double> signal(x, x + m_signalLength);
  ForwardWT(signal.data(), m_filter.data(), L);
}

// Uses the filter made last and no family of its own, so it has to follow a call that made the
// same filter, with the same number of levels.
void CWavelet_1D::ReconFromSpec(float* w, float* out, int, int levels) {
  if (!PeriodicReady() || levels < 1) return;
  const int L = std::max(Levels() - levels + 1, 2);
  std::vector<double> spectrum(w, w + m_signalLength);
  InvertWT(spectrum.data(), L, m_filter.data());
  GetWavelet(out);
}

// Writes one row of n samples per detail level, finest first, without the approximation. Here
// levels counts details alone: 256 samples and 4 levels give L = 4 and rows for levels 7, 6, 5 and
// 4. Where the lower bound of 2 applies, fewer rows are written: 16 samples give two at most.
void CWavelet_1D::SeizeWT(float* x, float* out, int family, int parameter, int levels) {
  MakeFilter(family, parameter);
  if (!PeriodicReady() || levels < 0) return;
  const int J = Levels();
  const int n = m_signalLength;
  const int L = std::max(J - levels, 2);
  std::vector<double> signal(x, x + n);
  ForwardWT(signal.data(), m_filter.data(), L);
  const std::vector<double> w(m_output.begin(), m_output.end());
  for (int j = J - 1; j >= L; --j) {
    // Starting the inverse at level j skips the coarser levels, which are zero in this part
    // anyway.
    InvertPart(w, j, 1 << j, 2 << j);
    std::copy(m_output.begin(), m_output.end(), out + static_cast<ptrdiff_t>(J - 1 - j) * n);
  }
}

// Splits the signal into rows that add up to it: the details from finest to coarsest, then the
// approximation. For 256 samples and 4 levels these are levels 7, 6 and 5 in rows 0 to 2 and the
// approximation in row 3.
void CWavelet_1D::Decomposite(float* x, float* out, int family, int parameter, int levels) {
  MakeFilter(family, parameter);
  if (!PeriodicReady() || levels < 1) return;
  const int J = Levels();
  const int n = m_signalLength;
  const int L = std::max(J - levels + 1, 2);
  std::vector<double> signal(x, x + n);
  ForwardWT(signal.data(), m_filter.data(), L);
  const std::vector<double> w(m_output.begin(), m_output.end());
  for (int j = J - 1; j >= L; --j) {
    InvertPart(w, j, 1 << j, 2 << j);
    std::copy(m_output.begin(), m_output.end(), out + static_cast<ptrdiff_t>(J - 1 - j) * n);
  }
  InvertPart(w, L, 0, 1 << L);
  std::copy(m_output.begin(), m_output.end(), out + static_cast<ptrdiff_t>(J - L) * n);
}

// Writes the signal itself, then its approximation, then versions that take in one more detail
// level each, from coarse to fine. For 256 samples and 4 levels that makes five rows, the last of
// them the full reconstruction.
void CWavelet_1D::ReconWT(float* x, float* out, int family, int parameter, int levels) {
  MakeFilter(family, parameter);
  if (!PeriodicReady() || levels < 1) return;
  const int J = Levels();
  const int n = m_signalLength;
  const int L = std::max(J - levels + 1, 2);
  std::copy(x, x + n, out);
  std::vector<double> signal(x, x + n);
  ForwardWT(signal.data(), m_filter.data(), L);
  const std::vector<double> w(m_output.begin(), m_output.end());
  InvertPart(w, L, 0, 1 << L);
  std::copy(m_output.begin(), m_output.end(), out + n);
  for (int j = L; j < J; ++j) {
    // The range takes in the approximation and the details up to level j, so the inverse has to
    // start at L; for j = J - 1 it covers the whole vector.
    InvertPart(w, L, 0, 2 << j);
    std::copy(m_output.begin(), m_output.end(), out + static_cast<ptrdiff_t>(j - L + 2) * n);
  }
}

// Adds the rows from the bottom up in place, so the caller's rows are changed: row i ends as the
// sum of rows i to rowCount - 1, and row 0 is the total.
void CWavelet_1D::ReconFromDetail(float* rows, float* out, int n, int rowCount) {
  if (n < 1 || rowCount < 1) return;
  for (int i = rowCount - 2; i >= 0; --i) {
    float* row = rows + static_cast<ptrdiff_t>(i) * n;
    const float* below = row + n;
    for (int s = 0; s < n; ++s) row[s] += below[s];
  }
  std::copy(rows, rows + n, out);
}

// Inverts a vector with a single 1 in it, which gives one basis function in m_output. Kind 1 picks
// detail k of level j, other kinds approximation value k. For j = 2 and k = 1 the 1 goes to place
// 5 or place 1.
void CWavelet_1D::MakeWavelet(int j, int k, int family, int parameter, int kind, int length) {
  // With j at most 27 the default length below is at most 2^30, which fits an int.
  if (j < 0 || j > 27) return;
  if (length < 1) length = 1 << (j + 3);
  if (family != Haar && family != Coiflet && family != Daubechies && family != Symmlet) return;
  // The inverse reads the whole vector of the signal length and the entry set must lie inside it.
  const int entry = kind == 1 ? (1 << j) + k : k;
  if (!PeriodicReady() || j > Levels() || length < m_signalLength || entry < 0 || entry >= length) return;
  MakeFilter(family, parameter);
  std::vector<double> w(length, 0.0);
  w[entry] = 1.0;
  InvertWT(w.data(), j, m_filter.data());
}

// Full linear convolution without wrapping: m values and p coefficients give m + p - 1 results,
// for which y needs room. The bounds on k keep i - k between 0 and m - 1.
void CWavelet_1D::Conv(double* x, double* f, double* y) {
  const int m = m_workLength;
  const int p = m_filterLength;
  for (int i = 0; i < m + p - 1; ++i) {
    double sum = 0;
    for (int k = std::max(0, i - m + 1); k <= std::min(i, p - 1); ++k) sum += f[k] * x[i - k];
    y[i] = sum;
  }
}

// Goes through the same lengths as FilterBank without touching data and refuses if a stage would
// pass 2n values. With n = 16 and 20 coefficients the first convolution already needs 16 + 19 = 35
// places, more than 32. The two loops must be changed together.
bool CWavelet_1D::FilterBankFits(int K) const {
  const long long n = m_signalLength;
  const long long d = m_filterLength - 1;
  const long long room = 2 * n;
  if (n < 1 || K < 1 || K > 30 || d < 0) return false;
  long long m = n;
  for (int k = 1; k <= K; ++k) {
    if (m + d > room) return false;
    m = (m + d) / 2 + 1;
    if (2 * m > room) return false;
    long long l = m;
    for (int s = k; s >= 1; --s) {
      if (2 * l + d > room) return false;
      l = 2 * l + d;
      // The result of this stage is spread over every second place for the next one, so it may
      // have at most n values.
      if (s >= 2 && l > n) return false;
    }
    // The row read at the end starts after the delay and is n samples long.
    if (((1LL << k) - 1) * d + n > room) return false;
  }
  return true;
}

void CWavelet_1D::SeizeUV(float* x, float* out, int, int parameter, int levels) {
  FilterBank(x, out, parameter, levels, false);
}

void CWavelet_1D::WTfromUV(float* x, float* out, int, int parameter, int levels) {
  FilterBank(x, out, parameter, levels, true);
}

// Splits the signal level by level and brings each level back to the full rate on its own, so the
// rows add up to the signal. Row k - 1 gets the details of level k, finest first, and row K the
// approximation if wanted. The filter comes from the Daubechies family whatever family the public
// calls are given. If the lengths do not fit, out stays untouched.
void CWavelet_1D::FilterBank(float* x, float* out, int parameter, int levels, bool withApproximation) {
  MakeFilter(Daubechies, parameter);
  const int K = levels;
  if (!FilterBankFits(K)) return;
  const int n = m_signalLength;
  const int p = m_filterLength;
  const int d = p - 1;
  std::vector<double>& h = m_filter;
  std::vector<double> g(p), hr(p), gr(p);
  // The highpass is the reversed lowpass with alternating signs; the reversed copies hr and gr
  // split the signal, h and g rebuild it.
  for (int i = 0; i < p; ++i) g[i] = ((i % 2) ? -1.0 : 1.0) * h[p - 1 - i];
  for (int i = 0; i < p; ++i) {
    hr[i] = h[p - 1 - i];
    gr[i] = g[p - 1 - i];
  }
  // One spare entry: the even places read below may reach one past a convolution's last value, which
  // counts as 0.
  const size_t room = 2 * static_cast<size_t>(n) + 1;
  std::vector<double> a(x, x + n), t(room), u(room);
  int m = n;
  // Clears u before filling it, so the source must be another vector than u.
  auto upsample = [&](const std::vector<double>& from, int count) {
    std::fill(u.begin(), u.end(), 0.0);
    for (int i = 0; i < count; ++i) u[2 * i] = from[i];
  };
  for (int k = 1; k <= K; ++k) {
    // The clearing matters: the even places read below can go one past what Conv writes, and an
    // old value there would enter the result.
    std::fill(t.begin(), t.end(), 0.0);
    SetDynLength(m);
    Conv(a.data(), gr.data(), t.data());
    const int next = (m + d) / 2 + 1;
    std::fill(u.begin(), u.end(), 0.0);
    // Dropping the odd places and putting zeros between the kept values happen in one step here,
    // since the details are needed in no other form.
    for (int i = 0; i < next; ++i) u[2 * i] = t[2 * i];
    std::fill(t.begin(), t.end(), 0.0);
    // The highpass result has been taken from a already, so a can now be replaced by its lowpass
    // half for the next level.
    Conv(a.data(), hr.data(), t.data());
    for (int i = 0; i < next; ++i) a[i] = t[2 * i];
    m = next;

    int l = m;
    // The first stage rebuilds with the highpass, the remaining k - 1 with the lowpass; the last
    // one leaves its result in u without spreading it.
    for (int s = k; s >= 1; --s) {
      std::fill(t.begin(), t.end(), 0.0);
      SetDynLength(2 * l);
      Conv(u.data(), s == k ? g.data() : h.data(), t.data());
      l = 2 * l + d;
      if (s >= 2)
        upsample(t, l);
      else
        u = t;
    }
    // Splitting and rebuilding delay the signal by d samples at each rate, d * (1 + 2 + ... +
    // 2^(k-1)) in total. Skipping them lines the row up with the input.
    const size_t delay = ((size_t{1} << k) - 1) * d;
    float* row = out + static_cast<ptrdiff_t>(k - 1) * n;
    for (int i = 0; i < n; ++i) row[i] = static_cast<float>(u[delay + i]);
  }
  if (!withApproximation) return;
  // After the loop, a holds the m approximation values of level K, which take K lowpass stages
  // back to the full rate.
  upsample(a, m);
  int l = m;
  for (int s = 1; s <= K; ++s) {
    std::fill(t.begin(), t.end(), 0.0);
    SetDynLength(2 * l);
    Conv(u.data(), h.data(), t.data());
    l = 2 * l + d;
    // The last stage is not spread, so the final samples are read from t below.
    if (s < K) upsample(t, l);
  }
  const size_t delay = ((size_t{1} << K) - 1) * d;
  float* row = out + static_cast<ptrdiff_t>(K) * n;
  for (int i = 0; i < n; ++i) row[i] = static_cast<float>(t[delay + i]);
}
