// CDedModuleCDSpectra: the colour density spectral array (module type 7), how the power spectrum of one EEG
// channel develops over the recording. The channel is cut into segments of L seconds (the segment length,
// or the sleep-staging epoch when synchronised); each segment's averaged power spectrum (Welch's method
// with the cosine taper, CFftToolbox::Psd, over FFT windows of F points with the chosen overlap) is kept in
// one growing array, and every second of recording time names the spectrum of its segment in a second
// array. Both are lent to the module's one window, a CLPTimeFreqWnd, which draws time across and frequency
// upwards through the 32 colours of kCdsaColorTable. The module has no alarms, no colour and no digital
// read-out; its colour scale (value range, linear or logarithmic power) is the workspace's, shared by all
// colour density spectral arrays of a workspace.
//
// Sizes. R = the channel's true frequency rounded to whole Hz, N = R / 2 (integer division) the highest
// frequency shown. The FFT length (seconds) is raised to the first power-of-two window w = 64, 128, ... below
// L x R that holds it (w / R seconds); F = R x FFT length rounded, and a spectrum keeps V = F / 2 + 1 values
// (bin j at j x f / F Hz), or 257 of them when F exceeds 512: every (F / 512)-th bin.
//
// The arrays: spectra, V floats each, spectrum k (from 0) at k x V, room for C / L + 1 spectra; one 16-bit
// column entry a second for C seconds: 0 no spectrum yet, k >= 1 spectrum k - 1, -1 a second between two
// sections. C grows by four hours at a time (at once to the recording's length when that is more). The column
// entries name at most 32,767 spectra: a further segment is reported once and leaves its seconds at 0.
//
// Segments. A section's segments start at its first sample; segment k of a section covers its samples
// floor(k L f) to floor((k + 1) L f) - 1 (f the channel's true frequency). Every second from the segment's
// first second to the end of the section shows the newest spectrum, so the column of the newest spectrum
// always reaches the newest second. The newest segment of the last section stays provisional until the
// segment after it is complete too: each block computes it again into the same slot and stretches its column
// to the newest second. A segment of a section that another section follows is final, so that a finished
// section keeps its own last spectrum. Only the samples from the next segment on are carried from block to
// block. A section's end sample is its last sample when the section is closed (its events end within what
// was read) and the samples read when it is still open; the module counts both as the end after the
// section's last sample, so that the last whole segment of a closed section is computed whatever block its
// end fell in.
//
// Settings record (class CDedModuleCDSpectra, schema 0): version (written 2; any version read is kept),
// type code 7, name, montage index, montage name, channel index, channel label, synchronise flag, segment
// length (s), overlap (percent), FFT length (double, s), minimum and maximum frequency (Hz), colour map low
// and high, linear flag, placement top and height (doubles). A record's values are checked: a segment length
// outside 1 to 3,600 s, an overlap outside 0 to 99 % or an FFT length that is not a number above 0 and at
// most the segment length raises the archive error (modulerecord.h).
//
// Threads as every module's (module.h): ProcessBlock and Calculate on the calculation thread; the window
// paints from the arrays it was lent (valuearray.h). Failed preconditions are reported under the source
// name "DedModuleCDSpectra".
#pragma once

#include <memory>
#include <vector>

#include "liveplot/modules/module.h"
#include "liveplot/modules/modulesteps.h"
#include "liveplot/modules/valuearray.h"

class CLPTimeFreqWnd;

class CDedModuleCDSpectra : public CModule {
  DECLARE_SERIAL(CDedModuleCDSpectra)

 public:
  // The most spectra the column entries can name.
  static constexpr UINT kMostSpectra = 32767;
  // The most values a spectrum keeps above 512 FFT points.
  static constexpr UINT kReducedValues = 257;
  // What a stored record may hold.
  static constexpr LONG kLongestSegment = 3600;
  static constexpr LONG kMostOverlap = 99;

  CDedModuleCDSpectra();
  ~CDedModuleCDSpectra() override;

  // Takes the source module's settings (its name included), its recording manager, workspace name, live
  // flag and compatible flag; the placement becomes -1, -1. Computed values, calculation state, window,
  // graph rectangle and font flag are not copied.
  void CopySettings(const CDedModuleCDSpectra& source);

  // What the calculation has made, for the tests and the text export: the spectra and the column entries,
  // the spectra that are final (a provisional one lies in the slot after them), the values per spectrum (V)
  // and the FFT points (F); the segment length in use (L) and the FFT length (raised as above).
  const CStepArray<float>& Spectra() const { return m_spectra; }
  const CStepArray<short>& Columns() const { return m_columns; }
  UINT GetNumSpectra() const { return m_nSpectra; }
  UINT GetFftPoints() const { return m_nFftPoints; }
  UINT GetSegmentSeconds() const { return m_nSegmentSeconds; }
  double GetFftLength() const { return m_dFftLength; }
  CLPTimeFreqWnd* GetWindow() const { return m_pWnd; }

  void Serialize(CArchive& ar) override;

  int EditSettings(int graphIndex, int colorScaleEditable) override;
  int GetName(CString& name) override;
  int GetTypeAndSource(int* type, int* montage, int* channel) override;
  void SetName(CString name) override { m_strName = name; }
  int GetDisplayStyle() override { return 2; }
  void GetYRange(double* min, double* max, int* increment) override;
  void GetAlarmSettings(double*, double*, int*, int*) override {}
  int GetAlarmStatus() override { return 0; }
  void GetDigitalFlash(int*) override {}
  COLORREF GetColor() override { return 0; }
  void SetColor(COLORREF) override {}
  void SetYRange(double min, double max, int increment) override;
  void SetAlarmSettings(double, double, int, int) override {}
  void SetAlarmStatus(int) override {}
  void SetDigitalFlash(int) override {}
  void SetSigFileManager(CSigFileManager* manager) override { m_pManager = manager; }
  void SetWorkspaceName(CString name) override { m_strWorkspace = name; }
  // The defaults, with R taken from channel 0 of montage 0 (without a recording manager or such a channel,
  // the defaults of a channel at 256 Hz).
  void SetDefaults() override;
  void SetLiveMode(int live) override { m_bLive = live; }
  void SetCurrentTool(int tool) override;
  void SetTimeScale(float hours) override;
  void SetTimeMode(int mode) override;
  void SetColorScale(int lower, int upper, int linear) override;
  void GetColorScale(int* lower, int* upper, int* linear) override;

  // 0 when the channel cannot be calculated here (no recording manager, a channel without samples or of
  // no usable rate, or buffers that cannot be allocated).
  int InitCalculation() override;
  void ClearInitialized() override { m_bInitialized = 0; }
  int IsInitialized() override { return m_bInitialized; }
  void AttachToRecording() override;
  void SetCompatible(int compatible) override { m_bCompatible = compatible; }
  int IsCompatible() override { return m_bCompatible; }

  int CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int hideAlarm) override;
  void DestroyGraphWindow() override;
  // y = -1 keeps the window's cursor frequency.
  void DisplayCursor(double x, double y) override;
  int IsCursorVisible() override;
  void MarkSection(double from, double to, int flag) override;
  void HideSection() override;
  void GetRectSection(double* from, double* to) override;
  int IsSectionMarked() override;
  void SendKeyDown(int key) override;
  double GetCursor() override;
  void GetXRange(double* from, double* to) override;
  void SetXRange(double from, double to) override;
  void GetXDataRange(double* first, double* last, double* step) override;
  int GetDataLength() override { return static_cast<int>(m_nDataLength); }
  int GetNumValuesPerStep() override { return static_cast<int>(m_nValues); }
  int GetGraphType() override { return 6; }
  int GetXAxisPlacement() override;
  void MoveGraph(int left, int top, int right, int bottom) override;
  void SetNumXTicks(int few) override;
  void SetGraphRect(int left, int top, int right, int bottom) override;
  RECT GetGraphRect() override { return m_rcGraph; }
  void SetPlacement(double top, double height) override;
  void GetPlacement(double* top, double* height) override;
  UINT PrGetXAxisPlacement(CDC* dc) override;
  CFont* GetPrBaseFont(CDC* dc) override;
  void OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT rect, UINT mode) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;

  void GetDescription(CString& description) override;
  // "0" without data; "UNTERBRECHUNG" between sections; else the value of the second's spectrum at that
  // value column, floored to a millionth, "%f" (0 before the first spectrum). A second at or beyond the
  // data, or a column beyond the values, is a failed precondition and gives "0".
  void GetValueText(CString& text, UINT step, int column) override;

  void Calculate(UINT firstRecord, UINT records) override;
  int ProcessBlock(UINT firstRecord, UINT records) override;
  int GetCalcState() override { return m_nCalcState; }
  void SetCalcState(int state) override;
  UINT GetProcessedEnd() override { return m_nProcessedEnd; }
  // No alarms; frees the array storage a pass replaced.
  void CheckAlarm() override;
  int GetValueTextWidth() override;
  void SetYAxisPlacement(UINT placement) override;
  void SetLargeFont(int large) override;

 private:
  static void Report(LONG line);

  // Step 1 of the calculation's set-up: R, N, F and V from the channel's rate, the FFT length raised to a
  // power-of-two window when `search` is set (a segment of fewer than 64 samples is reported and keeps
  // it), the spectrum buffer sized. False when the buffer cannot be allocated.
  bool PrepareSizes(bool search);
  // The segment length in use: the staging epoch's whole seconds when synchronised, else the setting.
  UINT LookUpSegmentSeconds() const;
  // The window's frequency range taken into the minimum and maximum frequency.
  void TakeBackYRange();
  // The arrays grown to cover the recording; false when they could not be (reported).
  bool GrowArrays();
  // The segments of the block (from the processed end) over the sections; false when the carried samples
  // could not be kept (reported; the block is then to be handed again, with nothing of it taken in).
  bool ComputeSegments();
  // The spectrum of the n samples of the segment buffer into slot `slot`.
  void ComputeSpectrum(UINT n, UINT slot);
  // Columns [from, to) name spectrum entry `entry`, as far as the arrays and `limit` reach.
  void WriteColumns(long long from, long long to, short entry, long long limit);

  // Settings.
  LONG m_nVersion = 2;
  CString m_strName;
  int m_nMontage = 0;
  CString m_strMontage;
  int m_nChannel = 0;
  CString m_strChannel;
  int m_bSync = 0;
  int m_nSegmentLength = 30;
  int m_nOverlap = 0;
  double m_dFftLength = 1.0;
  int m_nMinFrequency = 0;
  int m_nMaxFrequency = 128;
  int m_nColorLow = 0;
  int m_nColorHigh = 100;
  int m_bLinear = 1;
  double m_dTop = -1, m_dHeight = -1;

  // Links and flags.
  CSigFileManager* m_pManager = nullptr;
  CString m_strWorkspace;
  int m_bLive = 0;
  int m_bLargeFont = 0;
  RECT m_rcGraph{};
  CLPTimeFreqWnd* m_pWnd = nullptr;
  int m_bCompatible = 0;
  int m_bInitialized = 0;
  int m_nCalcState = 0;

  // Sizes: R, N, F, V, L, f, Q, S.
  UINT m_nRate = 0;
  UINT m_nNyquist = 0;
  UINT m_nFftPoints = 0;
  UINT m_nValues = 1;
  UINT m_nSegmentSeconds = 0;
  double m_dFrequency = 0;
  UINT m_nRatio = 0;
  UINT m_nChannelSamples = 0;

  // Progress: the processed end (records), the seconds of data and of the whole file, the capacity C in
  // seconds and the spectra the array has room for.
  UINT m_nProcessedEnd = 0;
  UINT m_nDataLength = 0;
  UINT m_nSecondsInFile = 0;
  UINT m_nCapacity = 0;
  UINT m_nSpectraCapacity = 0;
  CStepSections m_sections;

  CStepArray<float> m_spectra;
  CStepArray<short> m_columns;

  // Scratch: the spectrum as computed, the segment's samples, and the carried samples from channel sample
  // m_nCarryStart (B) on.
  std::vector<float> m_output;
  std::vector<float> m_segment;
  std::unique_ptr<float[]> m_carry;
  long long m_nCarryStart = 0;
  long long m_nCarryCount = 0;

  // The block being analysed (the recording manager's cache) from record m_nBlockStart on, and the samples
  // of the recording read up to its end (the file's numbering).
  float* m_pSamples = nullptr;
  UINT m_nSamples = 0;
  UINT m_nBlockStart = 0;
  unsigned long long m_nReadSamples = 0;

  // Segment bookkeeping: the next sample position P, the segment k within the section, the next second D,
  // the spectra M that are final.
  long long m_nNextSample = 0;
  long long m_nSegment = 0;
  long long m_nNextSecond = 0;
  UINT m_nSpectra = 0;
  bool m_bSpectraFullReported = false;
};
