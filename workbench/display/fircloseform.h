// CFirCloseForm: a linear-phase FIR filter designed in closed form by the window method (ideal low-pass
// prototypes under a Hann window, normalised to unit gain at 0 Hz), and its amplitude response on a grid of
// trunc(fs / 2) points from 0 Hz (point i at i * fs / (2 * points) Hz, one point per hertz for an even
// whole-number rate). The frequency response window designs its FIR filter items with it; it filters no
// signal.
//
// Everything is computed in 32-bit floats with pi taken as the float 3.1415927; sines and cosines are
// evaluated in double precision on a float argument and rounded to float, and the sums run in a fixed
// order, so the same arguments give the same response bit for bit. (The file is built without
// floating-point contractions for that reason.)
//
// Kinds: 1 low pass (edge f2; f1 is taken equal to f2), 2 high pass (edge f1), 3 band pass and 4 band stop
// (f1 to f2). Order M from 1 to 63 gives 4M + 1 taps symmetric about the centre tap c[0]. A failed
// precondition is reported with the source name "FirCloseForm" and the design goes on; a kind outside 1 to
// 4 leaves the coefficients at 0 (a zero response). The response is the signed zero-phase amplitude
// (negative in a stop band's ripple); a response whose peak exceeds 1 is divided by that peak.
#pragma once

#include <vector>

#include "platform/base/object.h"
#include "platform/base/types.h"

class CFirCloseForm : public CObject {
 public:
  enum { LowPass = 1, HighPass = 2, BandPass = 3, BandStop = 4 };

  CFirCloseForm(int type, int order, float fs, float f1, float f2);
  ~CFirCloseForm() override;

  // Computes the coefficients from the kind, order, rate and edges.
  void Coeff();
  unsigned GetNumFreqs() const { return m_numFreqs; }
  // The (scaled) response at point index; an index at or beyond GetNumFreqs is reported and gives 0.
  float GetFreqResponseAt(unsigned index) const;
  // Writes the response as text to "H(F1).TXT" in the current folder: per point the frequency ("%15.8f")
  // and the value ("%15.8e"). Nothing is written when the file cannot be created.
  void WriteFreqResp() const;

 protected:
  // The low-pass prototype of edge f into p (2M + 1 values), normalised to unit gain at 0 Hz.
  void Prototype(float f, std::vector<float>& p) const;
  void FreqResp();
  // The number of coefficients on each side of the centre (2M), 0 for an order below 1.
  int SideTaps() const { return m_order > 0 ? 2 * m_order : 0; }

  int m_order;
  int m_type;
  WORD m_numFreqs;
  float m_fs;
  float m_f1;
  float m_f2;
  float m_peak = 1.0f;
  float m_scale = 1.0f;
  std::vector<float> m_response;
  std::vector<float> m_coeff;  // c[0] the centre tap, c[i] the tap at distance i on either side
  int m_numCoeff;
};
