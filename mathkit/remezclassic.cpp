// The classic formulation of the equiripple design (exchange, grid and coefficient steps) and its
// frequency-response print-out. Arrays are indexed from 1, as in the classic formulation, so that the
// steps read as that formulation does.
#include <cmath>
#include <cstdio>
#include <vector>

#include "mathkit/remez.h"

namespace {

// The constants of the classic program: 2 pi as a single-precision value and pi to 15 digits.
constexpr double kTwoPi = 6.2831854820251465;
constexpr double kRemezClassicPi = 3.14159265358979;
constexpr int kRemezClassicGridDensity = 16;
constexpr int kRemezClassicMaxIterations = 250;
// The transform length stops at this power of two; the buffer has one entry more because entry 0
// is unused.
constexpr int kPrintMax = 4096;

}  // namespace

// State shared by remez_Parks, remez, d and gee. Entry 0 of each vector is unused. grid, des and
// wt hold ngrid points; iext, x, y and ad hold the nfcns + 1 extremal points, and iext has a
// further slot used as a bound and as scratch by the search.
struct CRemez_Filter::Classic {
  int nfcns = 0;
  int ngrid = 0;
  std::vector<double> grid, des, wt;
  std::vector<int> iext;
  std::vector<double> alpha, x, y, ad, a, p, q;
};

// For type 2 the desired value is a slope: 2 at frequency 0.25 asks for a gain of 0.5.
double CRemez_Filter::eff(double f, const double* desired, int band, int type) const {
  return type == 2 ? desired[band] * f : desired[band];
}

// Dividing the weight by f makes the error of a type 2 band relative to its rising gain. Bands
// with practically no gain keep the plain weight.
double CRemez_Filter::wate(double f, const double* desired, const double* weights, int band, int type) const {
  if (type == 2 && desired[band] >= 0.0001)
    return weights[band] / f;
  return weights[band];
}

void CRemez_Filter::ouch(int iterations) const {
  std::printf("Failure to converge after %d iterations.\n", iterations);
  std::printf("Design maybe correct anyways, but verify with FFT.\n");
}

void CRemez_Filter::toomuch() const {
  std::printf("Too many sample points or too dense grid.\n");
}

// Barycentric weight of abscissa k: the reciprocal of the product of 2 (x[k] - x[j]) over the
// other abscissae. The stride m mixes near and distant factors to keep the running product in
// range; n = 5 and m = 2 take j as 1, 3, 5, 2, 4.
double CRemez_Filter::d(const Classic& c, int k, int n, int m) const {
  double denominator = 1.0;
  const double q = c.x[k];
  for (int l = 1; l <= m; ++l)
    for (int j = l; j <= n; j += m)
      if (j != k)
        denominator = 2.0 * denominator * (q - c.x[j]);
  return 1.0 / denominator;
}

// Value of the interpolant at grid point k, with n abscissae. The frequency is read from c.grid,
// so evaluating elsewhere means storing that frequency in the grid first, as remez does at its
// end. x, y and ad must belong to the same set of extremal points.
double CRemez_Filter::gee(const Classic& c, int k, int n) const {
  const double xf = std::cos(kTwoPi * c.grid[k]);
  double p = 0.0, den = 0.0;
  for (int j = 1; j <= n; ++j) {
    const double diff = xf - c.x[j];
    // On an abscissa itself the interpolant is that abscissa's value (the quotient would be 0 / 0).
    if (diff == 0.0)
      return c.y[j];
    const double t = c.ad[j] / diff;
    den += t;
    p += t * c.y[j];
  }
  return p / den;
}

int CRemez_Filter::remez_Parks(double* h, int N, int K, double* edges, const double* desired,
                               const double* weights, int type) {
  if (!h || N < 3 || K < 1 || !edges || !desired || !weights)
    return -2;
  m_classicCapacity = N + 2;
  const int gridLimit = kRemezClassicGridDensity * (N + 2);
  for (int i = 0; i < 2 * K; ++i)
    edges[i] *= 2.0;

  const int neg = type != 1 ? 1 : 0;
  const int nodd = N % 2;
  Classic c;
  // The number of cosine terms: N = 21 gives 11 when symmetric and 10 when antisymmetric, N = 20
  // gives 10.
  c.nfcns = N / 2 + (nodd == 1 && neg == 0 ? 1 : 0);
  const int nfcns = c.nfcns;
  c.grid.assign(static_cast<size_t>(gridLimit) + 1, 0.0);
  c.des.assign(static_cast<size_t>(gridLimit) + 1, 0.0);
  c.wt.assign(static_cast<size_t>(gridLimit) + 1, 0.0);
  const size_t small = static_cast<size_t>(N) + 3;
  c.iext.assign(small, 0);
  c.alpha.assign(small, 0.0);
  c.x.assign(small, 0.0);
  c.y.assign(small, 0.0);
  c.ad.assign(small, 0.0);
  c.a.assign(small, 0.0);
  c.p.assign(small, 0.0);
  c.q.assign(small, 0.0);

  // Edges and bands are addressed from 1 below: edge[l] is edges[l - 1], band j uses desired[j - 1].
  const double delf = 0.5 / (kRemezClassicGridDensity * nfcns);
  c.grid[1] = edges[0];
  // The sine factor of antisymmetric filters is 0 at frequency 0 and des is divided by it further
  // down, so the grid starts one step higher.
  if (neg && edges[0] < delf)
    c.grid[1] = delf;
  int j = 1;
  int l = 1;
  for (int band = 1;; ++band) {
    const double fup = edges[l];
    // Steps by delf until the next point would pass the band's upper edge, then moves the last
    // point onto the edge. With nfcns = 11 and a doubled band of 0 to 0.1, point 36 lies at about
    // 0.0994 and is moved to 0.1.
    for (;;) {
      const double temp = c.grid[j];
      c.des[j] = eff(temp, desired, band - 1, type);
      c.wt[j] = wate(temp, desired, weights, band - 1, type);
      ++j;
      // Checked before grid[j] is written, as the vectors end at index gridLimit.
      if (j > gridLimit) {
        toomuch();
        return -1;
      }
      c.grid[j] = temp + delf;
      if (c.grid[j] > fup)
        break;
    }
    c.grid[j - 1] = fup;
    // The point has moved, so its desired value and weight are computed again; for type 2 both can
    // depend on frequency.
    c.des[j - 1] = eff(fup, desired, band - 1, type);
    c.wt[j - 1] = wate(fup, desired, weights, band - 1, type);
    l += 2;
    if (band >= K)
      break;
    // Overwrites the point that overshot the previous band with the lower edge of the next one.
    c.grid[j] = edges[l - 1];
  }
  c.ngrid = j - 1;
  // For even symmetric and odd antisymmetric lengths the amplitude factor is 0 at 0.5, so a last
  // point there is dropped before the division below.
  if (neg == nodd && c.grid[c.ngrid] > 0.5 - delf)
    --c.ngrid;
  // Fewer grid points than extremal frequencies leave the exchange nothing to choose from.
  if (c.ngrid < nfcns + 1)
    return -2;

  for (int i = 1; i <= c.ngrid; ++i) {
    double change = 1.0;
    if (neg == 0 && nodd == 0)
      change = std::cos(kRemezClassicPi * c.grid[i]);
    else if (neg == 1 && nodd == 1)
      change = std::sin(kTwoPi * c.grid[i]);
    else if (neg == 1)
      change = std::sin(kRemezClassicPi * c.grid[i]);
    else
      continue;
    // Dividing des and multiplying wt by the same factor leaves the weighted error unchanged while
    // the exchange fits a plain cosine polynomial.
    c.des[i] /= change;
    c.wt[i] *= change;
  }

  // Spreads the first guess evenly over the grid: 65 points and nfcns = 4 give 1, 17, 33, 49, and
  // the last grid point 65 is set separately.
  const double spacing = static_cast<double>(c.ngrid - 1) / nfcns;
  for (int i = 1; i <= nfcns; ++i)
    c.iext[i] = static_cast<int>((i - 1) * spacing) + 1;
  c.iext[nfcns + 1] = c.ngrid;

  double deviation = 0.0;
  remez(c, &deviation, edges, K);

  const int nz = nfcns + 1;
  const int nm1 = nfcns - 1;
  const std::vector<double>& alpha = c.alpha;
  // g[i] is h[i - 1]; only the first half is written, the rest follows by (anti)symmetry.
  auto g = [h](int i) -> double& { return h[i - 1]; };
  // Turns the cosine coefficients into taps by multiplying the amplitude factor back in. The
  // product of two cosines, or of a sine and a cosine, splits into two terms, which is why taps
  // combine two alphas: sums for symmetric filters, differences for antisymmetric ones. Odd
  // symmetric lengths have no factor, so each tap is half an alpha and the centre a whole one.
  if (neg == 0) {
    if (nodd == 1) {
      for (int i = 1; i <= nm1; ++i)
        g(i) = 0.5 * alpha[nz - i];
      g(nfcns) = alpha[1];
    } else {
      g(1) = 0.25 * alpha[nfcns];
      for (int i = 2; i <= nm1; ++i)
        g(i) = 0.25 * (alpha[nz - i] + alpha[nfcns + 2 - i]);
      g(nfcns) = 0.5 * alpha[1] + 0.25 * alpha[2];
    }
  } else if (nodd == 1) {
    g(1) = 0.25 * alpha[nfcns];
    g(2) = 0.25 * alpha[nm1];
    for (int i = 3; i <= nm1; ++i)
      g(i) = 0.25 * (alpha[nz - i] - alpha[nfcns + 3 - i]);
    g(nfcns) = 0.5 * alpha[1] - 0.25 * alpha[3];
    g(nz) = 0.0;
  } else {
    g(1) = 0.25 * alpha[nfcns];
    for (int i = 2; i <= nm1; ++i)
      g(i) = 0.25 * (alpha[nz - i] - alpha[nfcns + 2 - i]);
    g(nfcns) = 0.5 * alpha[1] - 0.25 * alpha[2];
  }
  return 0;
}

// Repeats the exchange until no extremal point moves, the deviation stops growing or the iteration
// limit is reached, then converts the interpolant into the coefficients alpha. Stopping early
// still yields coefficients, built from the latest x, y and ad. grid[1] is borrowed for a while
// and restored.
void CRemez_Filter::remez(Classic& c, double* deviation, const double* edges, int K) {
  const int nfcns = c.nfcns;
  const int ngrid = c.ngrid;
  const int nz = nfcns + 1;
  const int nzz = nfcns + 2;
  std::vector<int>& iext = c.iext;
  std::vector<double>& x = c.x;
  std::vector<double>& y = c.y;
  std::vector<double>& ad = c.ad;
  const std::vector<double>& des = c.des;
  const std::vector<double>& wt = c.wt;
  auto error = [&](int index) { return (gee(c, index, nz) - des[index]) * wt[index]; };

  double devl = -1.0;
  double dev = 0.0;
  double comp = 0.0, y1 = 0.0, ynz = 0.0;
  int niter = 0;
  for (;;) {
    // A bound one past the grid, so that the search around the last extremal point has an upper
    // limit like the others.
    iext[nzz] = ngrid + 1;
    ++niter;
    if (niter > kRemezClassicMaxIterations) {
      ouch(kRemezClassicMaxIterations);
      break;
    }
    std::printf("ITERATION %2d: ", niter);
    for (int j = 1; j <= nz; ++j)
      x[j] = std::cos(kTwoPi * c.grid[iext[j]]);
    // Stride for the products in d: 1 up to 15 terms, 3 for nfcns = 31.
    const int jet = (nfcns - 1) / 15 + 1;
    for (int j = 1; j <= nz; ++j)
      ad[j] = d(c, j, nz, jet);
    double dnum = 0.0, dden = 0.0;
    int k = 1;
    for (int j = 1; j <= nz; ++j) {
      const int l = iext[j];
      // The quotient of these two sums is the deviation at which nfcns cosine terms can meet all
      // nz points with alternating error.
      dnum += ad[j] * des[l];
      dden += k * ad[j] / wt[l];
      k = -k;
    }
    dev = dnum / dden;
    // The sign of the deviation goes into the alternation; the deviation itself is kept non-negative.
    const int nu = dev > 0.0 ? -1 : 1;
    dev = -nu * dev;
    std::printf("DEVIATION = %lg\n", dev);
    k = nu;
    for (int j = 1; j <= nz; ++j) {
      const int l = iext[j];
      y[j] = des[l] + k * dev / wt[l];
      k = -k;
    }
    // The deviation must grow from one exchange to the next; when it does not, rounding has taken
    // over and further rounds would not help.
    if (dev <= devl) {
      ouch(niter);
      break;
    }
    devl = dev;

    // Search for the extremal frequencies of the best approximation. The classic search is a web of
    // jumps; its labels become the states below.
    int jchnge = 0;
    // The first and last extremal points before the search; S300 widens them if the search moved
    // either outwards.
    int k1 = iext[1];
    int knz = iext[nz];
    int klow = 0;
    // The sign expected of the error, flipped for each extremal point, so nut * err is positive
    // where the error has the right direction. S200 flips it before use, hence the negated start.
    int nut = -nu;
    int nut1 = 0;
    int luck = 0;
    int j = 1;
    int l = 0;
    int kup = 0;
    double err = 0.0;
    enum State { S200, S210, S215, S220, S225, S230, S235, S240, S250, S255, S260, S300, S310, S315, S320,
                 S325, S330, S340, S350, S370, NEXT, DONE };
    State s = S200;
    while (s != NEXT && s != DONE) {
      switch (s) {
        case S200:
          // Start of one extremal point j. The size of the first point's error goes to y1 and that
          // of the last to ynz, for the end searches. The point to the right is tried first; S210
          // climbs while the error grows.
          if (j == nzz)
            ynz = comp;
          if (j >= nzz) {
            s = S300;
            break;
          }
          kup = iext[j + 1];
          l = iext[j] + 1;
          nut = -nut;
          if (j == 2)
            y1 = comp;
          comp = dev;
          if (l >= kup) {
            s = S220;
            break;
          }
          err = error(l);
          if (nut * err - comp <= 0.0) {
            s = S220;
            break;
          }
          comp = nut * err;
          s = S210;
          break;
        case S210:
          ++l;
          if (l >= kup) {
            s = S215;
            break;
          }
          err = error(l);
          if (nut * err - comp <= 0.0) {
            s = S215;
            break;
          }
          comp = nut * err;
          break;
        case S215:
          // The climb went one step too far, so the peak is at l - 1. It also becomes the lower
          // limit for the next point.
          iext[j] = l - 1;
          ++j;
          klow = l - 1;
          ++jchnge;
          s = S200;
          break;
        case S220:
          --l;
          s = S225;
          break;
        case S225:
          --l;
          // Tries the points to the left, down to the previous extremal point. As long as nothing
          // has moved in this round the scan goes on past smaller errors; once something has, the
          // first failure leaves this point where it is.
          if (l <= klow) {
            s = S250;
            break;
          }
          err = error(l);
          if (nut * err - comp > 0.0) {
            s = S230;
            break;
          }
          if (jchnge <= 0)
            break;
          s = S260;
          break;
        case S230:
          comp = nut * err;
          s = S235;
          break;
        case S235:
          --l;
          if (l <= klow) {
            s = S240;
            break;
          }
          err = error(l);
          if (nut * err - comp <= 0.0) {
            s = S240;
            break;
          }
          comp = nut * err;
          break;
        case S240:
          // The lower limit for the next point is the old position, not the new one further left.
          klow = iext[j];
          iext[j] = l + 1;
          ++j;
          ++jchnge;
          s = S200;
          break;
        case S250:
          l = iext[j] + 1;
          // Nothing larger was found on the left. If an earlier point has moved, the present
          // position is kept through S215; otherwise S255 scans further right.
          s = jchnge > 0 ? S215 : S255;
          break;
        case S255:
          ++l;
          if (l >= kup) {
            s = S260;
            break;
          }
          err = error(l);
          if (nut * err - comp <= 0.0)
            break;
          comp = nut * err;
          s = S210;
          break;
        case S260:
          klow = iext[j];
          ++j;
          s = S200;
          break;
        case S300:
          if (j > nzz) {
            s = S320;
            break;
          }
          // With the inner points settled, the stretches outside them are searched, first below
          // the first point and then above the last. An extra extremum must have the opposite sign
          // to its neighbour and exceed the error at the far end by a factor of 1.00001, because
          // it will replace that end.
          if (k1 > iext[1])
            k1 = iext[1];
          if (knz < iext[nz])
            knz = iext[nz];
          nut1 = nut;
          nut = -nu;
          l = 0;
          kup = k1;
          comp = ynz * 1.00001;
          luck = 1;
          s = S310;
          break;
        case S310:
          ++l;
          if (l >= kup) {
            s = S315;
            break;
          }
          err = error(l);
          if (nut * err - comp <= 0.0)
            break;
          comp = nut * err;
          j = nzz;
          s = S210;
          break;
        case S315:
          // 6 records that nothing was found below; S340 reads it to tell whether the set of
          // points stays as it is.
          luck = 6;
          s = S325;
          break;
        case S320:
          if (luck > 9) {
            s = S350;
            break;
          }
          if (comp > y1)
            y1 = comp;
          // The extremum found below is kept in k1, as the search above may reuse the slot
          // iext[nzz].
          k1 = iext[nzz];
          s = S325;
          break;
        case S325:
          l = ngrid + 1;
          klow = knz;
          nut = -nut1;
          comp = y1 * 1.00001;
          s = S330;
          break;
        case S330:
          --l;
          if (l <= klow) {
            s = S340;
            break;
          }
          err = error(l);
          if (nut * err - comp <= 0.0)
            break;
          j = nzz;
          comp = nut * err;
          // Raises luck above 9, which sends S320 to S350 once the new peak has been recorded.
          luck += 10;
          s = S235;
          break;
        case S340:
          if (luck == 6) {
            s = S370;
            break;
          }
          // Only the lower end gained a point: the others move up one place, the last drops out
          // and k1 becomes the first. The loop runs from the top down so that no entry is
          // overwritten before it is copied.
          for (int i = 1; i <= nfcns; ++i)
            iext[nzz - i] = iext[nz - i];
          iext[1] = k1;
          s = NEXT;
          break;
        case S350: {
          // The upper end gained a point: the first drops out, the others move down and the new
          // one becomes the last.
          const int kn = iext[nzz];
          for (int i = 1; i <= nfcns; ++i)
            iext[i] = iext[i + 1];
          iext[nz] = kn;
          s = NEXT;
          break;
        }
        case S370:
          s = jchnge > 0 ? NEXT : DONE;
          break;
        default:
          s = DONE;
          break;
      }
    }
    if (s == DONE)
      break;
  }
  *deviation = dev;

  // Coefficients of the best approximation: sample the interpolant at 2 nfcns - 1 equally spaced abscissae
  // and transform.
  const int nm1 = nfcns - 1;
  // Samples this close to an abscissa take its y directly, since the quotient in gee loses
  // accuracy there.
  const double fsh = 1.0e-06;
  const double gtemp = c.grid[1];
  // Below any cosine, so the scan over the descending x stops here at the latest.
  x[nzz] = -2.0;
  const double cn = 2 * nfcns - 1;
  const double delf = 1.0 / cn;
  int l = 1;
  const bool fullBand = (edges[0] == 0.0 && edges[2 * K - 1] == 0.5) || nfcns <= 3;
  double aa = 0.0, bb = 0.0;
  if (!fullBand) {
    const double dtemp = std::cos(kTwoPi * c.grid[1]);
    const double dnum = std::cos(kTwoPi * c.grid[ngrid]);
    // A linear map that takes the cosines from 1 down to -1 onto the range the grid covers. If
    // that range is 1 to 0, aa is 2 and bb is -1, and (xt - bb) / aa takes 1 to 1 and -1 to 0.
    aa = 2.0 / (dtemp - dnum);
    bb = -(dtemp + dnum) / (dtemp - dnum);
  }
  std::vector<double>& a = c.a;
  std::vector<double>& p = c.p;
  std::vector<double>& q = c.q;
  std::vector<double>& alpha = c.alpha;
  for (int j = 1; j <= nfcns; ++j) {
    double ft = (j - 1) * delf;
    double xt = std::cos(kTwoPi * ft);
    if (!fullBand) {
      xt = (xt - bb) / aa;
      const double xt1 = std::sqrt(1.0 - xt * xt);
      ft = std::atan2(xt1, xt) / kTwoPi;
    }
    for (;;) {
      const double xe = x[l];
      if (xt > xe) {
        if (xt - xe < fsh) {
          a[j] = y[l];
        } else {
          // gee reads its frequency from the grid, so the first entry carries the sample frequency
          // until gtemp is put back after the loop.
          c.grid[1] = ft;
          a[j] = gee(c, 1, nz);
        }
        break;
      }
      if (xe - xt < fsh) {
        a[j] = y[l];
        break;
      }
      ++l;
    }
    // One step back, so that the next sample is compared with the preceding abscissa as well.
    if (l > 1)
      --l;
  }
  c.grid[1] = gtemp;
  const double dden = kTwoPi / cn;
  // Inverse cosine transform of the samples. Terms after the first stand for a pair of mirrored
  // frequencies, hence the doubling here and again for alpha below.
  for (int j = 1; j <= nfcns; ++j) {
    double dtemp = 0.0;
    const double dnum = (j - 1) * dden;
    for (int k = 1; k <= nm1; ++k)
      dtemp += a[k + 1] * std::cos(dnum * k);
    dtemp = 2.0 * dtemp + a[1];
    alpha[j] = dtemp / cn;
  }
  for (int j = 2; j <= nfcns; ++j)
    alpha[j] = 2.0 * alpha[j];
  if (!fullBand) {
    // Undo the change of variable that mapped the grid's own frequency range onto the whole axis.
    p[1] = 2.0 * alpha[nfcns] * bb + alpha[nm1];
    p[2] = 2.0 * aa * alpha[nfcns];
    q[1] = alpha[nfcns - 2] - alpha[nfcns];
    for (int j = 2; j <= nm1; ++j) {
      // The Chebyshev recurrence uses 2x in its inner steps but plain x in the last one, so both
      // parts of the map are halved there.
      if (j >= nm1) {
        aa = 0.5 * aa;
        bb = 0.5 * bb;
      }
      p[j + 1] = 0.0;
      for (int k = 1; k <= j; ++k) {
        // a no longer needs its samples and now holds the previous p, from which the new p and
        // then q are formed.
        a[k] = p[k];
        p[k] = 2.0 * bb * a[k];
      }
      p[2] += a[1] * 2.0 * aa;
      for (int k = 1; k <= j - 1; ++k)
        p[k] += q[k] + aa * a[k + 1];
      for (int k = 3; k <= j + 1; ++k)
        p[k] += aa * a[k - 1];
      if (j == nm1)
        break;
      for (int k = 1; k <= j; ++k)
        q[k] = -a[k];
      q[1] += alpha[nfcns - 1 - j];
    }
    for (int j = 1; j <= nfcns; ++j)
      alpha[j] = p[j];
  }
  if (nfcns <= 3) {
    // remez_Parks reads up to alpha[3] even when there are fewer terms, so the entries behind the
    // last one must be 0.
    alpha[nfcns + 1] = 0.0;
    alpha[nfcns + 2] = 0.0;
  }
}

// In-place radix-2 transform of entries 1 to 2^m of the print buffer, with a positive exponent.
// The buffer must already hold that many entries; dofft sizes it.
void CRemez_Filter::fft(int m) {
  std::vector<PrintValue>& x = m_printBuffer;
  const int n = 1 << m;
  const int nv2 = n / 2;
  int j = 1;
  for (int i = 1; i < n; ++i) {
    if (i < j)
      std::swap(x[j], x[i]);
    // Advances j as a bit-reversed counter, carrying from the top bit down. With m = 3, entry 2
    // trades places with entry 5; the test i < j makes each swap happen once.
    int k = nv2;
    while (k < j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  for (int s = 1; s <= m; ++s) {
    const int le = 1 << s;
    const int le1 = le / 2;
    double ure = 1.0, uim = 0.0;
    const double wre = std::cos(kRemezClassicPi / le1), wim = std::sin(kRemezClassicPi / le1);
    for (int jj = 1; jj <= le1; ++jj) {
      for (int i = jj; i <= n; i += le) {
        const int ip = i + le1;
        const double tre = x[ip].re * ure - x[ip].im * uim;
        const double tim = x[ip].re * uim + x[ip].im * ure;
        x[ip].re = x[i].re - tre;
        x[ip].im = x[i].im - tim;
        x[i].re += tre;
        x[i].im += tim;
      }
      // The new real part waits in nre because the imaginary part still needs the old one.
      const double nre = ure * wre - uim * wim;
      uim = ure * wim + uim * wre;
      ure = nre;
    }
  }
}

double CRemez_Filter::dofft(const double* h, int nfcns, int N, int antisymmetric, int odd, double fs) {
  if (!h || N < 1 || N > kPrintMax || nfcns < 1 || nfcns > N)
    return 0.0;
  m_printBuffer.assign(kPrintMax + 1, PrintValue{0.0, 0.0});
  std::vector<PrintValue>& buffer = m_printBuffer;
  // Rebuilds the whole impulse response from its first half: with N = 5 and nfcns = 2, entries 1
  // and 2 are mirrored to 5 and 4, and the middle one is cleared below for an antisymmetric
  // filter.
  for (int k = 1; k <= nfcns; ++k) {
    buffer[k] = {h[k], 0.0};
    buffer[N + 1 - k] = {antisymmetric ? -h[k] : h[k], 0.0};
  }
  if (antisymmetric && odd && nfcns + 1 <= N)
    buffer[nfcns + 1] = {0.0, 0.0};

  // The smallest power of two that reaches both m_minPrintLength and N, up to 4096: N = 200 with a
  // minimum of 128 gives 256. The zeros appended below make the printed curve finer.
  int m = 1;
  while (((1 << m) < m_minPrintLength || (1 << m) < N) && (1 << m) < kPrintMax)
    ++m;
  const int L = 1 << m;
  for (int k = N + 1; k <= L; ++k)
    buffer[k] = {0.0, 0.0};
  fft(m);

  const char* unit = fs == 1.0 ? "" : "Hz";
  const char* spacer = fs == 1.0 ? "" : "  ";
  std::printf("\nRESULTING FREQUENCY RESPONSE\n");
  std::printf("%12s%s   %12s %8s    %8s    \n", "FREQ.", spacer, "MAGNITUDE", "", "PHASE");
  double lowest = 0.0;
  for (int k = 0; k <= L / 2; ++k) {
    const PrintValue& v = buffer[k + 1];
    const double magnitude = std::sqrt(v.re * v.re + v.im * v.im);
    // A magnitude of 0 has no logarithm; it prints as -999 dB and does not count towards the
    // lowest level.
    double db = -999.0;
    double phase = 0.0;
    if (magnitude != 0.0) {
      db = 20.0 * std::log10(magnitude);
      if (db < lowest)
        lowest = db;
      // Subtracts the linear phase of a delay of (N - 1) / 2 samples, so what is printed is the
      // phase around the centre of the filter. The subtraction can only lower the angle, so
      // wrapping upwards is enough.
      phase = std::atan2(v.im, v.re) * 360.0 / kTwoPi - (N - 1) * 180.0 * k / L;
      while (phase <= -180.0)
        phase += 360.0;
    }
    std::printf("%12.4lf%s   %12.8lf %8.3lf dB %8.3lf deg\n", k * fs / L, unit, magnitude, db, phase);
  }
  std::printf("\n");
  for (int i = 0; i < 60; ++i)
    std::printf("*");
  std::printf("\n");
  // The cast and the integer division both cut towards 0: a lowest level of -63.7 becomes -63,
  // then -6, and the result is -70.
  return static_cast<double>((static_cast<int>(lowest) / 10 - 1) * 10);
}
