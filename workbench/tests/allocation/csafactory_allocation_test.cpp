// The spectral factories' allocations: once their buffers have their shapes, a record appended and its
// spectra retrieved allocate the FFT records of the windows it completes and nothing else. The program
// counts every allocation.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "testsupport/allocationprobe.h"
#include "wavestore/files/fft.h"
#include "wavestore/files/powerrec.h"
#include "workbench/csa/csafactory.h"
#include "workbench/csa/fmtfft.h"
#include "workbench/tests/csatest.h"

namespace {

using namespace spectraltest;

TEST(SpectralAllocation, OnlyTheFftRecordsAreAllocatedPerRecord) {
  const Montage m = MakeMontage(256, {256, 256, 128});
  const SignalSource source(m.recording, {{{10, 3.0, 0}}});
  const UINT channels[] = {0, 1, 2};
  CFftFactory layout(2.0, 1, 2);
  for (UINT c : channels) layout.AddChannel(c, m.recording->GetFrequency(c));
  size_t perFft = 0;
  {
    testsupport::AllocationProbe probe;
    delete layout.CreateCompatibleFftRec();
    perFft = probe.Tally().totalBytes;
  }
  ASSERT_GT(perFft, 0u);
  std::unique_ptr<CFmtSigRec> record = source.Make(0);
  // Records from to (not including) to handed over; what they gave, and the bytes allocated meanwhile.
  struct Fed {
    size_t outputs;
    size_t bytes;
  };
  const auto feed = [&](long from, long to, const std::function<size_t(const CFmtSigRec*)>& hand) {
    Fed fed{0, 0};
    testsupport::AllocationProbe probe;
    for (long r = from; r < to; ++r) {
      source.Fill(r, *record);
      fed.outputs += hand(record.get());
    }
    fed.bytes = probe.Tally().totalBytes;
    return fed;
  };

  // The FFT factory: 0.25 s apart, one FFT per 0.25 s record after the first 2 s.
  CFmtFftFactory fft(2.0, 0.25, 1, 2, m.recording, nullptr, 3, channels);
  std::unique_ptr<CFftRec> out(fft.CreateCompatibleFftRec());
  const auto appendFft = [&](const CFmtSigRec* r) {
    fft.Append(r);
    size_t n = 0;
    while (fft.Retrieve(out.get())) ++n;
    return n;
  };
  fft.NewSection(0, -1);
  feed(0, 20, appendFft);
  const Fed ffts = feed(20, 100, appendFft);
  EXPECT_EQ(ffts.outputs, 80u);
  EXPECT_EQ(ffts.bytes, ffts.outputs * perFft);

  // The spectral factory: epochs of 6 s every 4 s, each of five FFT windows.
  CCsaFactory csa(2.0, 1.0, 1, 2, 6, 4, m.recording, 3, channels);
  std::unique_ptr<CSpecRec> spectrum(csa.CreateCompatibleSpecRec());
  const auto appendCsa = [&](const CFmtSigRec* r) -> size_t {
    csa.Append(r);
    return csa.Retrieve(spectrum.get());
  };
  csa.NewSection(0.1, -1);
  ASSERT_EQ(feed(0, 25, appendCsa).outputs, 1u);
  const Fed spectra = feed(25, 200, appendCsa);
  EXPECT_EQ(spectra.outputs, 10u);  // the epochs from 4.1 s to 40.1 s
  EXPECT_EQ(spectra.bytes, spectra.outputs * 5 * perFft);
}

}  // namespace
