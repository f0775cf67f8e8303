// CFmtFftFactory: FFT records from a stream of formatted sample records, one every restart interval, each
// over an epoch that may span several records.
//
// A reformatted montage, or a filter with items, is first computed through the montage formula evaluator
// (CCReformater), which needs a window of neighbouring records: while that window fills, Append gives 0
// and nothing is buffered. The window's history runs on across sections. The reformatter gives the record
// that lies "last record offset" records before the one handed in; after a new section the outputs of the
// records handed before it are not buffered, so that a section's buffer starts with the first record
// handed in it.
//
// Calling order: Create (or the full constructor), then per section NewSection, Append record after
// record, and after each Append Retrieve until it gives 0. Broken calling rules are reported under the
// unit "FmtFft" and the call goes on. One thread at a time.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/object.h"
#include "platform/base/types.h"

class CCReformater;
class CFftFactory;
class CFftRec;
class CFilter;
class CFmtSigRec;
class CLogicalMontage;

class CFmtFftFactory : public CObject {
 public:
  CFmtFftFactory();
  // Runs Create with the arguments; its result is not reported.
  CFmtFftFactory(double epoch, double restart, UINT preprocessing, UINT tapering, const CLogicalMontage* montage,
                 CFilter* filter, UINT channelCount, const UINT channels[]);
  ~CFmtFftFactory() override;
  CFmtFftFactory(const CFmtFftFactory&) = delete;
  CFmtFftFactory& operator=(const CFmtFftFactory&) = delete;

  // 1 when set up. 0 (reported) for a restart interval not above 0 or above the epoch; 0 when the montage
  // and filter do not compile (the former set-up then stays) or the FFT factory cannot be made.
  int Create(double epoch, double restart, UINT preprocessing, UINT tapering, const CLogicalMontage* montage,
             CFilter* filter, UINT channelCount, const UINT channels[]);

  double GetFftEpochLength() const { return m_epoch; }
  double GetFftRestartInterval() const { return m_restart; }
  UINT GetFftPreprocessing() const { return m_preprocessing; }
  UINT GetFftTapering() const { return m_tapering; }
  UINT GetNumFftChannels() const { return static_cast<UINT>(m_channels.size()); }
  const UINT* GetFftChannels() const { return m_channels.data(); }
  const CLogicalMontage* GetMontage() const { return m_montage; }
  // The reformatter's record offsets (0 and 0 without one).
  int GetFirstRecOfs() const;
  int GetLastRecOfs() const;

  // A section whose first FFT starts offset seconds into its first record (0 <= offset < record duration)
  // and whose FFTs end within length seconds of that start (negative: no limit).
  void NewSection(double offset, double length);
  // 0 while the record only fills the reformatter's window, else 1.
  int Append(const CFmtSigRec* record);
  // The oldest pending FFT record into out (1), or 0 when none is pending.
  int Retrieve(CFftRec* out);
  // A new record of this factory's layout, the caller's; null before a successful Create.
  CFftRec* CreateCompatibleFftRec() const;

  // The most records the buffer holds.
  UINT GetBufferSize() const { return static_cast<UINT>(m_buffer.size()); }
  // The records buffered now.
  UINT GetBufferFill() const { return m_fill; }

 private:
  // Makes the FFTs that the buffered records hold and drops the records they no longer need.
  void TransformBuffered(UINT needed);
  void DeletePending();

  double m_epoch = 0;
  double m_restart = 0;
  UINT m_preprocessing = 0;
  UINT m_tapering = 0;
  const CLogicalMontage* m_montage = nullptr;
  CFilter* m_filter = nullptr;
  std::vector<UINT> m_channels;
  std::unique_ptr<CFftFactory> m_fft;

  double m_sectionLength = -1;
  double m_elapsed = 0;

  std::unique_ptr<CCReformater> m_reformater;
  UINT m_windowSize = 0;
  UINT m_windowFill = 0;
  std::vector<std::unique_ptr<CFmtSigRec>> m_window;
  std::vector<CFmtSigRec*> m_windowPointers;
  std::unique_ptr<CFmtSigRec> m_output;
  int m_primed = 0;
  UINT m_staleOutputs = 0;  // outputs still to come that belong to records handed before the section

  // Record duration and sample period of the recording, and its sampling.
  double m_recordDuration = 0;
  double m_samplePeriod = 0;
  UINT m_baseFrequency = 0;
  UINT m_samplesRecord = 0;

  double m_position = 0;
  UINT m_fill = 0;
  std::vector<std::unique_ptr<CFmtSigRec>> m_buffer;
  std::vector<CFmtSigRec*> m_bufferPointers;

  // Pending FFT records, oldest first from m_pendingHead on; the list's room is kept.
  std::vector<CFftRec*> m_pending;
  size_t m_pendingHead = 0;
};
