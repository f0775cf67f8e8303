// The calculation of the colour density spectral array module: its sizes, the blocks it takes in, the
// segments over the recording's sections and the spectrum of each (dedmodulecdspectra.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "liveplot/modules/dedmodulecdspectra.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "mathkit/ffttoolbox.h"
#include "workbench/plot/saturatingcast.h"

namespace {

// The smallest FFT window the length is raised to, and the window above which a spectrum keeps every
// (F / 512)-th bin.
constexpr double kSmallestFftWindow = 64;
constexpr UINT kReducedFftPoints = 512;
// The largest FFT window Psd transforms.
constexpr UINT kLargestPsdWindow = 32768;

// A buffer of `size` floats, zeroed; false (the buffer as it was) when it cannot be had.
bool ResizeBuffer(std::vector<float>& buffer, double size) {
  if (!(size >= 0) || size > static_cast<double>(~0u)) return false;
  try {
    buffer.assign(static_cast<size_t>(size), 0.0f);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The bins Psd writes at most for FFT windows of `points` asked for: its window is the power of two at or
// above them (below them when the segment is shorter), at most 32,768.
UINT MostPsdBins(UINT points) {
  UINT window = 2;
  while (window < points && window < kLargestPsdWindow) window *= 2;
  return window / 2 + 1;
}

}  // namespace

// ---- Sizes ------------------------------------------------------------------------------------------------------

bool CDedModuleCDSpectra::PrepareSizes(bool search) {
  const double frequency = m_pManager->GetChannelTrueFrequency(m_nMontage, m_nChannel);
  m_nRate = frequency >= 0 ? SaturatingCast<UINT>(std::floor(frequency + 0.5)) : 0;
  if (search) {
    const double samples = static_cast<double>(m_nSegmentSeconds) * m_nRate;
    if (samples < kSmallestFftWindow) {
      Report(__LINE__);
    } else {
      for (double window = kSmallestFftWindow; window < samples; window *= 2)
        if (m_dFftLength <= window / m_nRate) {
          m_dFftLength = window / m_nRate;
          break;
        }
    }
  }
  m_nNyquist = m_nRate / 2;
  const double points = std::trunc(m_nRate * m_dFftLength + 0.5);
  if (!(points >= 0) || points > static_cast<double>(~0u / 2)) {
    Report(__LINE__);
    return false;
  }
  m_nFftPoints = static_cast<UINT>(points);
  m_nValues = m_nFftPoints / 2 + 1;
  // Room for every bin the reduction reads and every bin Psd may write.
  if (!ResizeBuffer(m_output, std::max(m_nValues, MostPsdBins(m_nFftPoints)))) {
    Report(__LINE__);
    return false;
  }
  if (m_nFftPoints > kReducedFftPoints) m_nValues = kReducedValues;
  return true;
}

int CDedModuleCDSpectra::InitCalculation() {
  if (!m_pManager) return 0;
  m_nSegmentSeconds = LookUpSegmentSeconds();
  m_nProcessedEnd = 0;
  m_dFrequency = m_pManager->GetChannelTrueFrequency(m_nMontage, m_nChannel);
  m_nChannelSamples = m_pManager->GetChannelSamplesRecord(m_nMontage, m_nChannel);
  m_nRatio = m_nChannelSamples ? m_pManager->GetSamplesRecord() / m_nChannelSamples : 0;
  m_carry.reset();
  m_nCarryStart = 0;
  m_nCarryCount = 0;
  // A segment must hold a sample at least, or the segments would never advance.
  const double segmentSamples = std::floor(m_nSegmentSeconds * m_dFrequency);
  if (m_nChannelSamples == 0 || m_nRatio == 0 || !(segmentSamples >= 1)) return 0;
  if (!ResizeBuffer(m_segment, segmentSamples + 10)) {
    Report(__LINE__);
    return 0;
  }
  m_nSegment = 0;
  m_nNextSample = 0;
  m_nNextSecond = 0;
  m_nSpectra = 0;
  m_bSpectraFullReported = false;
  if (!PrepareSizes(true)) return 0;
  m_bInitialized = 1;
  return 1;
}

void CDedModuleCDSpectra::SetCalcState(int state) {
  m_nCalcState = state;
  if (state != 0) return;
  m_nCapacity = 0;
  m_nSpectraCapacity = 0;
  m_nSecondsInFile = 0;
}

// ---- Blocks -----------------------------------------------------------------------------------------------------

void CDedModuleCDSpectra::Calculate(UINT firstRecord, UINT records) {
  m_pSamples = nullptr;
  m_nSamples = 0;
  // The records from the processed end on; a block that begins after it leaves the records between out.
  const unsigned long long end = static_cast<unsigned long long>(firstRecord) + records;
  m_nBlockStart = std::max(firstRecord, m_nProcessedEnd);
  if (end <= m_nBlockStart) return;
  float* samples = nullptr;
  UINT count = 0;
  m_pManager->GetChannelSamples(m_nMontage, m_nChannel, firstRecord, records, &samples, &count);
  const unsigned long long skip = static_cast<unsigned long long>(m_nBlockStart - firstRecord) * m_nChannelSamples;
  if (!samples || count <= skip) return;
  m_pSamples = samples + skip;
  m_nSamples = static_cast<UINT>(count - skip);
}

int CDedModuleCDSpectra::ProcessBlock(UINT firstRecord, UINT records) {
  if (!m_pManager) {
    Report(__LINE__);
    return 0;
  }
  // Only a module whose set-up succeeded (InitCalculation) calculates.
  if (m_nRatio == 0 || m_nChannelSamples == 0 || m_nSegmentSeconds == 0 || m_segment.empty()) return 0;
  m_nDataLength = static_cast<UINT>(std::max(m_pManager->GetDuration(), 0));
  const UINT end = records > ~0u - firstRecord ? ~0u : firstRecord + records;
  if (m_nCalcState == 0) {
    m_nCalcState = 1;
    // What is handed while the recording has no duration yet is never analysed.
    if (m_nDataLength == 0) {
      m_nProcessedEnd = end;
      return 0;
    }
  } else {
    m_nCalcState = end > m_nProcessedEnd ? 1 : 2;
    if (m_nCalcState == 2) return 0;
  }
  tagSECTION* sections = nullptr;
  int count = 0;
  m_pManager->GetSections(&sections, &count);
  m_sections.Build(sections, count);
  m_nReadSamples = static_cast<unsigned long long>(end) * m_pManager->GetSamplesRecord();
  Calculate(firstRecord, records);
  if (m_nSamples == 0) return 0;
  if (!GrowArrays() || !ComputeSegments()) return 0;
  m_nProcessedEnd = end;
  return 0;
}

bool CDedModuleCDSpectra::GrowArrays() {
  m_nSecondsInFile = static_cast<UINT>(std::max({m_pManager->GetDurationAtOpen(), static_cast<int>(m_nDataLength), 0}));
  if (m_nNextSecond > m_nCapacity) Report(__LINE__);
  if (m_nSecondsInFile <= m_nCapacity) return true;
  const UINT capacity = GrownCapacity(m_nCapacity, m_nSecondsInFile);
  const UINT spectra = capacity / m_nSegmentSeconds + 1;
  const unsigned long long values = static_cast<unsigned long long>(spectra) * m_nValues;
  const unsigned long long kept = std::min<unsigned long long>(m_nSpectra, spectra) * m_nValues;
  const UINT columns = static_cast<UINT>(std::min<long long>(std::max(m_nNextSecond, 0LL), capacity));
  if (values > ~0u || !m_spectra.Reallocate(static_cast<UINT>(values), static_cast<UINT>(kept), 0.0f) ||
      !m_columns.Reallocate(capacity, columns, 0)) {
    Report(__LINE__);
    return false;
  }
  m_nCapacity = capacity;
  m_nSpectraCapacity = spectra;
  return true;
}

void CDedModuleCDSpectra::CheckAlarm() {
  m_spectra.FreeRetired();
  m_columns.FreeRetired();
}

// ---- Segments ---------------------------------------------------------------------------------------------------

void CDedModuleCDSpectra::WriteColumns(long long from, long long to, short entry, long long limit) {
  const long long end = std::min({to, limit, static_cast<long long>(m_nCapacity)});
  for (long long second = std::max(from, 0LL); second < end; ++second) m_columns.Set(static_cast<UINT>(second), entry);
}

bool CDedModuleCDSpectra::ComputeSegments() {
  const long long perRecord = m_nChannelSamples;
  const long long blockStart = static_cast<long long>(m_nBlockStart) * perRecord;  // G
  const long long blockEnd = blockStart + m_nSamples;                             // G + c
  const long long ratio = m_nRatio;                                               // Q
  const double segmentSamples = m_nSegmentSeconds * m_dFrequency;                 // L x f
  const long long segmentSeconds = m_nSegmentSeconds;
  const long long columnLimit = std::min(m_nSecondsInFile, m_nCapacity);
  const UINT mostSpectra = std::min(kMostSpectra, m_nSpectraCapacity);
  // What a failed keeping of the carried samples puts back, so that the block is taken in again whole.
  const long long savedNext = m_nNextSample, savedSegment = m_nSegment, savedSecond = m_nNextSecond;
  const UINT savedSpectra = m_nSpectra;

  const int count = m_sections.GetCount();
  for (int i = 0; i < count; ++i) {
    const tagSTEPSECTION& section = m_sections.GetAt(i);
    const bool last = i + 1 == count;
    const long long first = section.nBeginSample / ratio;
    // The end after the section's last sample: a closed section's end sample is its last one.
    const unsigned long long endSample =
        section.nEndSample < m_nReadSamples ? static_cast<unsigned long long>(section.nEndSample) + 1 : section.nEndSample;
    const long long end = static_cast<long long>(endSample / static_cast<unsigned long long>(ratio));
    const long long dataEnd = section.nDataEnd;      // Tend
    const long long nextStart = section.nNextStart;  // Tnext
    const long long nextFirst = last ? end : m_sections.GetAt(i + 1).nBeginSample / ratio;

    if (m_nNextSample == 0) m_nNextSample = first;
    // A position before the section (after sections that had no samples) moves to its start.
    if (m_nNextSample < first) m_nNextSample = first;
    if (m_nNextSample == first) m_nSegment = 0;
    // A section with no samples before another one is passed through to it.
    const bool processed = first <= m_nNextSample && (m_nNextSample < end || (!last && m_nNextSample == first));
    if (!processed) continue;

    long long second = m_nNextSecond;  // d
    long long kept = 0;
    long long stopAt = m_nNextSample;  // the first sample of the segment the loop stops at
    long long position = m_nNextSample;
    // The newest segment's column entry and first second: its column reaches the section's end.
    bool any = false;
    short newest = 0;
    long long newestFrom = 0;
    while (position < end) {
      const long long a = first + static_cast<long long>(std::floor(m_nSegment * segmentSamples));
      const long long z = first + static_cast<long long>(std::floor((m_nSegment + 1) * segmentSamples)) - 1;
      stopAt = a;
      // Not complete yet (or beyond what has been handed).
      if (z >= end || z >= blockEnd || z < a) break;
      ++m_nSegment;
      // The segment's samples: those before the block from the carried ones, the rest from the block.
      const long long n = std::min<long long>(z - a + 1, static_cast<long long>(m_segment.size()));
      std::fill(m_segment.begin(), m_segment.begin() + n, 0.0f);
      for (long long x = a; x < a + n && x < blockStart; ++x)
        if (x - m_nCarryStart >= 0 && x - m_nCarryStart < m_nCarryCount) m_segment[x - a] = m_carry[x - m_nCarryStart];
      const long long fromBlock = std::max(a, blockStart);
      if (fromBlock < a + n)
        std::memcpy(m_segment.data() + (fromBlock - a), m_pSamples + (fromBlock - blockStart),
                    sizeof(float) * static_cast<size_t>(a + n - fromBlock));
      // At most 32,767 spectra, and no more than the array holds: the seconds of a further segment name none.
      const bool stored = m_nSpectra < mostSpectra;
      if (stored) {
        ComputeSpectrum(static_cast<UINT>(n), m_nSpectra);
        ++m_nSpectra;
      } else if (!m_bSpectraFullReported) {
        m_bSpectraFullReported = true;
        Report(__LINE__);
      }
      any = true;
      newest = stored ? static_cast<short>(m_nSpectra) : 0;
      newestFrom = second;
      ++kept;
      position = first + static_cast<long long>(std::floor(m_nSegment * segmentSamples));
      // Final when the next segment is complete too, so that this pass computes it and its column reaches
      // the section's end, and the seconds up to that end hold a whole segment; always in a section that
      // another follows. Otherwise the next block computes it again and stretches its column.
      const long long nextLast = first + static_cast<long long>(std::floor((m_nSegment + 1) * segmentSamples)) - 1;
      if (!last || (nextLast < end && nextLast < blockEnd && dataEnd - second + 1 >= segmentSeconds)) {
        WriteColumns(second, std::min(second + segmentSeconds, dataEnd + 1), newest, columnLimit);
        second += segmentSeconds;
        continue;
      }
      --kept;
      --m_nSegment;
      if (stored) --m_nSpectra;
      break;
    }
    if (any) WriteColumns(newestFrom, dataEnd + 1, newest, columnLimit);
    // The seconds of the pause before the next section.
    WriteColumns(dataEnd, nextStart, -1, m_nCapacity);
    if (last) {
      m_nNextSecond = second;
      if (kept > 0) m_nNextSample = stopAt;
    } else {
      m_nNextSample = nextFirst;
      m_nNextSecond = nextStart;
    }
  }

  // The samples from the next segment's first on are carried to the next block: those before the block
  // from the carried ones, the rest from the block.
  const long long keepFrom = std::max(m_nCarryStart, m_nNextSample);
  const long long keep = std::max(blockEnd - keepFrom, 0LL);
  std::unique_ptr<float[]> carry;
  if (keep > 0) {
    carry.reset(new (std::nothrow) float[static_cast<size_t>(keep)]);
    if (!carry) {
      Report(__LINE__);
      m_nNextSample = savedNext;
      m_nSegment = savedSegment;
      m_nNextSecond = savedSecond;
      m_nSpectra = savedSpectra;
      return false;
    }
    for (long long x = keepFrom; x < std::min(blockStart, blockEnd); ++x)
      carry[x - keepFrom] = x - m_nCarryStart < m_nCarryCount ? m_carry[x - m_nCarryStart] : 0.0f;
    const long long fromBlock = std::max(keepFrom, blockStart);
    std::memcpy(carry.get() + (fromBlock - keepFrom), m_pSamples + (fromBlock - blockStart),
                sizeof(float) * static_cast<size_t>(blockEnd - fromBlock));
  }
  m_carry = std::move(carry);
  m_nCarryStart = keepFrom;
  m_nCarryCount = keep;
  return true;
}

void CDedModuleCDSpectra::ComputeSpectrum(UINT n, UINT slot) {
  std::fill(m_output.begin(), m_output.end(), 0.0f);
  CFftToolbox::Psd(m_segment.data(), m_output.data(), n, m_nFftPoints, static_cast<ULONG>(m_nOverlap),
                   CFftToolbox::Cosine);
  const UINT base = slot * m_nValues;
  const UINT every = m_nFftPoints / kReducedFftPoints;
  if (every <= 1) {
    for (UINT j = 0; j < m_nValues; ++j) m_spectra.Set(base + j, m_output[j]);
    return;
  }
  UINT j = 0;
  for (UINT i = 0; i <= m_nFftPoints / 2 && j < m_nValues; i += every, ++j) m_spectra.Set(base + j, m_output[i]);
}
