// CCsaFactory: compressed spectral array records from the formatted records of a recording, section by
// section: one averaged power spectrum per CSA epoch for the chosen channels of a montage.
//
// A CSA epoch lasts the CSA epoch length C, and a new one starts every CSA restart interval I. Each epoch
// is handed to the FFT factory of formatted records (CFmtFftFactory, owned) as one run of consecutive
// records, from the record that holds its start to the record that holds its end, followed by the
// look-ahead records its reformatting reads; the FFT windows that lie inside the epoch are averaged. The
// record holds twice the mean power spectrum of those windows and the time of the first of them.
//
// Epoch case: 1 when I = C (epochs touch), 3 when I < C (they overlap), 5 when I > C (gaps between them).
// Records are taken to carry 64 samples at the base frequency and the FFT epoch to span whole records; a
// montage that does not fit, a restart interval shorter than a record, and case 5 whose gaps the
// look-ahead records cover are not supported: every Append then shows "Dieser Fall wird nicht
// unterstützt!" and gives 0, so that the caller abandons the spectral file.
//
// Use: Create (or the full constructor), CreateCompatibleSpecRec, then per section NewSection, Append every
// record of the section in time order with Retrieve after each, and EndSection. Broken calling rules are
// reported under the unit "CsaFactory" and the call goes on. One thread at a time; the montage is borrowed.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/object.h"
#include "platform/base/types.h"

class CFftRec;
class CFmtFftFactory;
class CFmtSigRec;
class CLogicalMontage;
class CSpecRec;

class CCsaFactory : public CObject {
  DECLARE_DYNAMIC(CCsaFactory)
 public:
  static constexpr UINT kMaxChannels = 128;
  // A formatted record's samples at the base frequency, as the factory's epoch layout takes them.
  static constexpr UINT kSamplesRecord = 64;

  CCsaFactory();
  CCsaFactory(double fftEpochLength, double fftRestartTime, UINT preprocessing, UINT tapering, double csaEpochLength,
              double csaRestartInterval, const CLogicalMontage* montage, UINT channelCount, const UINT* channels);
  ~CCsaFactory() override;
  CCsaFactory(const CCsaFactory&) = delete;
  CCsaFactory& operator=(const CCsaFactory&) = delete;

  // 1 when set up; 0 when the FFT factory could not be made (every Append then gives 0).
  int Create(double fftEpochLength, double fftRestartTime, UINT preprocessing, UINT tapering, double csaEpochLength,
             double csaRestartInterval, const CLogicalMontage* montage, UINT channelCount, const UINT* channels);

  double GetFftEpochLength() const { return m_fftEpoch; }
  double GetFftRestartTime() const { return m_fftRestart; }
  double GetCsaEpochLength() const { return m_csaEpoch; }
  double GetCsaRestartInterval() const { return m_csaRestart; }
  UINT GetFftPreprocessing() const { return m_preprocessing; }
  UINT GetFftTapering() const { return m_tapering; }
  UINT GetNumCsaChannels() const { return static_cast<UINT>(m_channels.size()); }
  const UINT* GetCsaChannels() const { return m_channels.data(); }
  const CLogicalMontage* GetCsaMontage() const { return m_montage; }

  // A new spectrum record for the chosen channels, the caller's: (frequency / 2) x E bins per channel, the
  // frequency halved in whole hertz (Retrieve reshapes it to the factory's own layout where they differ).
  CSpecRec* CreateCompatibleSpecRec() const;

  // A section whose first epoch starts offset seconds into its first record (0 <= offset < record
  // duration); length is the section's duration, -1 when unknown.
  void NewSection(double offset, double length);
  void EndSection();
  // 0 when the factory refuses the record (see above), else 1.
  int Append(const CFmtSigRec* record);
  // The spectrum of the epoch completed last into record (1), or 0 when none waits.
  int Retrieve(CSpecRec* record);

  // The derived quantities of the epoch layout.
  struct Layout {
    UINT epochCase = 0;
    UINT samplesFft = 0;     // S: samples per FFT epoch at the base frequency
    UINT recordsFft = 0;     // R: records per FFT epoch
    UINT fftRecords = 0;     // K: FFT records per CSA epoch
    UINT fftEpochs = 0;      // k: FFT epochs per CSA epoch
    UINT mainRecords = 0;    // N
    double recordDuration = 0;  // d
    int cycleBound = 0;      // M (case 5)
    UINT postRecords = 0;    // L: look-ahead records
    int holeRecords = 0;     // G = M - N - L (case 5)
  };
  const Layout& GetLayout() const { return m_layout; }

 private:
  void DetermineCsaEpochCase();
  void CreateCsaVariables();
  // Lays out epoch m_epochIndex of the run that began with the record m_origin.
  void PlanEpoch();
  // Keeps the buffered records from first to last (indexes in the buffer) at its front.
  void PushRecord(long first, long last);
  void TransformFmtRecToFftRecs();
  void TransformFmtRecToFftRecsNow(double offset);
  void AverageFftRecToSpecRec();
  void Destroy();

  double m_fftEpoch = 0;
  double m_fftRestart = 0;
  UINT m_preprocessing = 0;
  UINT m_tapering = 0;
  double m_csaEpoch = 0;
  double m_csaRestart = 0;
  const CLogicalMontage* m_montage = nullptr;
  std::vector<UINT> m_channels;

  Layout m_layout;
  bool m_supported = false;  // the epoch layout fits the montage's records
  std::unique_ptr<CFmtFftFactory> m_fftFactory;
  std::vector<std::unique_ptr<CFmtSigRec>> m_main;
  std::vector<CFmtSigRec*> m_mainPointers;
  std::unique_ptr<CFftRec> m_scratchFft;
  std::vector<std::unique_ptr<CFftRec>> m_fftRecs;  // K + 1
  std::unique_ptr<CSpecRec> m_result;
  std::unique_ptr<CSpecRec> m_scratchSpec;
  // Zero samples: what formulas that look back read before the first record the FFT factory receives.
  std::unique_ptr<CFmtSigRec> m_zeroRecord;
  bool m_historyFilled = false;

  // Section state.
  bool m_inSection = false;
  double m_sectionOffset = 0;
  double m_sectionLength = -1;
  UINT m_delivered = 0;  // s: spectra retrieved in this section
  bool m_ready = false;
  int m_fftCount = 0;    // FFT records of the current epoch

  // The run being collected: records are counted from the first record of the current first epoch. The
  // current epoch starts m_epochOffset seconds into record m_runFirst and ends in record m_runLast; the
  // buffer holds records m_runFirst on, m_held of them.
  bool m_started = false;  // a first epoch has begun with its first record
  bool m_completed = false;  // the last record completed an epoch
  long m_received = 0;     // index of the next record
  UINT m_epochIndex = 0;   // epochs since the first one
  long m_runFirst = 0;
  long m_runLast = 0;
  double m_epochOffset = 0;
  long m_held = 0;
};
