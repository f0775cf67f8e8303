// The spectral factories' allocations: once their buffers have their shapes, a record appended and its
// spectra retrieved allocate the FFT records of the windows it completes and nothing else. The program
// counts every allocation.
#include <gtest/gtest.h>

#include <memory>

#include "testsupport/allocationprobe.h"
#include "wavestore/files/fft.h"
#include "wavestore/files/powerrec.h"
#include "workbench/spectral/csafactory.h"
#include "workbench/spectral/fmtfft.h"
#include "workbench/tests/spectraltest.h"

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

  // The FFT factory: 0.5 s apart, one FFT per 0.25 s record after the first 2 s.
  CFmtFftFactory fft(2.0, 0.25, 1, 2, m.recording, nullptr, 3, channels);
  std::unique_ptr<CFftRec> out(fft.CreateCompatibleFftRec());
  fft.NewSection(0, -1);
  size_t ffts = 0;
  const auto feed = [&](long from, long to) {
    for (long r = from; r < to; ++r) {
      source.Fill(r, *record);
      fft.Append(record.get());
      while (fft.Retrieve(out.get())) ++ffts;
    }
  };
  feed(0, 20);
  ffts = 0;
  {
    testsupport::AllocationProbe probe;
    feed(20, 100);
    const size_t bytes = probe.Tally().totalBytes;
    probe.Disarm();
    EXPECT_EQ(ffts, 80u);
    EXPECT_EQ(bytes, ffts * perFft);
  }

  // The spectral factory: epochs of 6 s every 4 s, each of five FFT windows.
  CCsaFactory csa(2.0, 1.0, 1, 2, 6, 4, m.recording, 3, channels);
  std::unique_ptr<CSpecRec> spectrum(csa.CreateCompatibleSpecRec());
  csa.NewSection(0.1, -1);
  size_t spectra = 0;
  const auto append = [&](long from, long to) {
    for (long r = from; r < to; ++r) {
      source.Fill(r, *record);
      csa.Append(record.get());
      if (csa.Retrieve(spectrum.get())) ++spectra;
    }
  };
  append(0, 25);
  ASSERT_EQ(spectra, 1u);
  spectra = 0;
  testsupport::AllocationProbe probe;
  append(25, 200);
  const size_t bytes = probe.Tally().totalBytes;
  probe.Disarm();
  EXPECT_EQ(spectra, 10u);  // the epochs from 4.1 s to 40.1 s
  EXPECT_EQ(bytes, spectra * 5 * perFft);
}

}  // namespace
