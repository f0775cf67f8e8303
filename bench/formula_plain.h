// The baseline of the formula benchmark: the montage of formula_eval.cpp with three filters, computed by
// plain scalar loops over whole arrays (compiled at -O3 for this machine), record by record as a
// continuation.
#pragma once

#include <cstddef>
#include <vector>

namespace bench {

class PlainChain {
 public:
  // channels recorded channels of records of samplesRec samples; the FIR has 2 * 31 + 1 taps.
  PlainChain(int channels, int samplesRec);
  // Computes the next output record from the recorded samples: in[c] points at channel c's sample 0 of the
  // record, with 31 samples readable before and after it.
  void Record(const float* const* in, float* const* out);

 private:
  int m_channels;
  int m_samplesRec;
  std::vector<float> m_h;           // FIR taps 0 .. 31
  std::vector<float> m_state;       // per channel: low-pass w1, w2, high-pass w1, w2
  std::vector<float> m_derivation;  // one channel's derivation with the FIR's margins
  std::vector<float> m_mean;        // the average reference with margins
};

}  // namespace bench
