// CRemez_Filter: linear-phase FIR design with an equiripple weighted error over a set of bands (the Remez
// exchange on a dense grid, extremal values interpolated in barycentric Lagrange form), filtering through
// the direct-form base.
//
// Band edges are fractions of the sampling rate (0 to 0.5), given as lower and upper edge of each of K bands;
// each band has a desired gain and a weight. The taps of the last successful design stay in the base as
// float numerator; a refused or failed design leaves the object undesigned (FilterMe returns 0) but keeps
// those taps.
//
// The class also carries the classic formulation of the exchange (remez_Parks) and its frequency-response
// print-out (dofft), which write progress and results to standard output.
#pragma once

#include <vector>

#include "mathkit/digifilter.h"

class CRemez_Filter : public CDigiFilter {
 public:
  CRemez_Filter();
  CRemez_Filter(const CRemez_Filter& other);
  CRemez_Filter& operator=(const CRemez_Filter& other);
  ~CRemez_Filter() override;

  // Designs a symmetric (multiband) filter of order + 1 taps, one more when the last band's gain is not 0
  // and the order is odd. Returns 1 when designed, 0 when refused or failed. Refused: order below 3 (or too
  // large for the grid's arithmetic), K below 1, a null array, edges that do not run strictly upwards from
  // exactly 0.0 to exactly 0.5, a negative weight. Failed: no convergence within 250 iterations, an exchange
  // that finds too few or too many extremal candidates, allocation failure. Without weights every band
  // weighs 1.
  int CreateBandPass(int order, double* edges, int K, double* desired);
  int CreateBandPass(int order, double* edges, int K, double* desired, double* weights);

  // 0 while undesigned; else the base's one-sample step.
  float FilterMe(float x);
  // Scales the taps so that the magnitude at f (cycles per sample) becomes gain; nothing when it is 0 there.
  void NormalizeGain(float f, float gain);
  const float* GetCoefs() const { return getBCoefs(); }
  int GetNumCoefs() const { return numB(); }

 protected:
  // Fills h[0..N-1] with an N-tap design; type 1 is symmetric, any other antisymmetric, type 2 with the
  // differentiator weighting. Returns 0 when designed; 1 when the exchange did not converge or its candidate
  // list left its bounds, with h all zero.
  int remez_Torvin(double* h, int N, int K, const double* edges, const double* desired, const double* weights,
                   int type);

  // The classic routine. Doubles the caller's 2K edges in place (so the caller gives them on a scale where
  // 0.25 is half the sampling rate) and writes the first half of the impulse response into h (nfcns values,
  // one more, 0, for an antisymmetric odd design). Prints each iteration's deviation to standard output.
  // Returns 0 when designed (also after a reported failure to converge), -1 when the grid would exceed
  // 16 (N + 2) points, -2 for input it cannot design (N below 3, K below 1, null arrays, fewer grid points
  // than extremal frequencies). On -2 nothing is written; on -1 the edges are already doubled.
  int remez_Parks(double* h, int N, int K, double* edges, const double* desired, const double* weights, int type);

  // Prints the frequency response of the filter whose first nfcns taps are h[1..nfcns] (h[0] is not read)
  // and returns a plot floor in dB: 10 dB below the lowest printed level, or -10 when none is below 0 dB.
  // N above 4096, nfcns below 1 or above N print nothing and return 0.
  double dofft(const double* h, int nfcns, int N, int antisymmetric, int odd, double fs);

  // The smallest transform length of the print-out.
  int m_minPrintLength;

 private:
  struct PrintValue {
    double re;
    double im;
  };

  int Create(int order, double* edges, int K, double* desired, double* weights);
  int RemezCheck(int order, const double* edges, int K, const double* desired, const double* weights);
  void SetWeights2One(int K);

  // Working state of one remez_Torvin call.
  struct Design;
  void CreateDenseGrid(Design& d, int K, const double* edges, const double* desired, const double* weights,
                       bool symmetric, int N);
  void InitialGuess(Design& d);
  void CalcParms(Design& d);
  double ComputeA(const Design& d, double f) const;
  void CalcError(Design& d);
  bool Search(Design& d, int K);
  void FreqSample(int N, const std::vector<double>& A, double* h, bool symmetric) const;
  bool isDone(const Design& d) const;

  // Classic routine's steps (arrays indexed from 1).
  struct Classic;
  void remez(Classic& c, double* deviation, const double* edges, int K);
  double d(const Classic& c, int k, int n, int m) const;
  double gee(const Classic& c, int k, int n) const;
  double eff(double f, const double* desired, int band, int type) const;
  double wate(double f, const double* desired, const double* weights, int band, int type) const;
  void ouch(int iterations) const;
  void toomuch() const;
  void fft(int m);

  std::vector<double> m_designTaps;
  int m_designed;
  int m_tapCount;
  int m_type;
  int m_bandCount;
  std::vector<double> m_edges;
  std::vector<double> m_desired;
  std::vector<double> m_weights;
  int m_classicCapacity;
  // Entries 1 to 4096 are the print-out's transform; made on first use.
  std::vector<PrintValue> m_printBuffer;
};
