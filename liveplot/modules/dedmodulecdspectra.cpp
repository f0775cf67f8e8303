// The colour density spectral array module: its settings and their record, the binding to the recording,
// the settings dialog, the texts and the graph window. The calculation is in dedmodulecdspectracalc.cpp.
#include "liveplot/modules/dedmodulecdspectra.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "bedrock/assertion.h"
#include "liveplot/graphs/graphvalues.h"
#include "liveplot/graphs/lptimefreqwnd.h"
#include "liveplot/modules/cdsacolortable.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/modules/modulerecord.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/archive.h"
#include "platform/ui/windowdefs.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/saturatingcast.h"

// Keeps the spectral array's settings, finds its channel in the recording and shows the calculated
// spectra in one window. The settings members are the source for a new window, but an open window
// holds the current frequency range, so TakeBackYRange fetches it before the settings are stored,
// edited or described and before the window goes. The window is lent pointers to the spectra and
// column arrays, so it must be destroyed before they are. A change to what the spectra depend on
// resets the calculation state to 0, while colours and frequency range only alter the drawing.
// AttachToRecording needs the recording manager to be set first.
IMPLEMENT_SERIAL(CDedModuleCDSpectra, CModule, 0)

namespace {

constexpr char kCdsaUnit[] = "DedModuleCDSpectra";

// The texts of the description: the labels every module's description shares, then the module's own.
constexpr UINT kCdsaNameLabel = 41453;
constexpr UINT kCdsaTypeLabel = 41454;
constexpr UINT kCdsaMontageLabel = 41447;
constexpr UINT kCdsaChannelLabel = 144;
constexpr UINT kCdsaSegmentLabel = 148;
constexpr UINT kCdsaTypeName = 149;
constexpr UINT kCdsaSyncText = 150;
constexpr UINT kCdsaOverlapLabel = 151;
constexpr UINT kCdsaFftLabel = 152;
constexpr UINT kCdsaMinLabel = 153;
constexpr UINT kCdsaMaxLabel = 154;
constexpr UINT kCdsaLowLabel = 155;
constexpr UINT kCdsaHighLabel = 156;

// The rate a module takes its defaults from without a recording.
constexpr UINT kCdsaDefaultRate = 256;
// The stored version the writer writes.
constexpr LONG kCdsaVersion = 2;

// The plot styles of the window: title, both axes and both label sets; without the X axis line.
constexpr DWORD kCdsaScrollStyle = 31;
// Differs from the scrolling style only in bit 0, the bit CreateGraphWindow tests to see whether a
// kept window already has the scrolling style.
constexpr DWORD kCdsaPlainStyle = 30;

}  // namespace

CDedModuleCDSpectra::CDedModuleCDSpectra() = default;

// The body runs before the members are destroyed, so the window is gone before the arrays it
// paints from.
CDedModuleCDSpectra::~CDedModuleCDSpectra() { DestroyGraphWindow(); }

// Callers go on after this with a fallback of their own, such as the text "0" in GetValueText, so
// each must still handle its failed case.
void CDedModuleCDSpectra::Report(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kCdsaUnit, line);
}

// Sizes derived from the settings, such as m_nSegmentSeconds and m_nFftPoints, stay the target's
// own, and a window the target has open is not told of the new values.
void CDedModuleCDSpectra::CopySettings(const CDedModuleCDSpectra& source) {
  m_nVersion = source.m_nVersion;
  m_strName = source.m_strName;
  m_nMontage = source.m_nMontage;
  m_strMontage = source.m_strMontage;
  m_nChannel = source.m_nChannel;
  m_strChannel = source.m_strChannel;
  m_bSync = source.m_bSync;
  m_nSegmentLength = source.m_nSegmentLength;
  m_nOverlap = source.m_nOverlap;
  m_dFftLength = source.m_dFftLength;
  m_nMinFrequency = source.m_nMinFrequency;
  m_nMaxFrequency = source.m_nMaxFrequency;
  m_bLinear = source.m_bLinear;
  m_nColorLow = source.m_nColorLow;
  m_nColorHigh = source.m_nColorHigh;
  m_bCompatible = source.m_bCompatible;
  m_pManager = source.m_pManager;
  m_strWorkspace = source.m_strWorkspace;
  m_bLive = source.m_bLive;
  // The same values a newly constructed module starts with.
  m_dTop = -1;
  m_dHeight = -1;
}

// ---- Storage ----------------------------------------------------------------------------------------------------

void CDedModuleCDSpectra::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The range shown may have changed in the window since the members were last set, and the
    // record is written from the members.
    if (m_pWnd) TakeBackYRange();
    m_nVersion = kCdsaVersion;
    // The int members are cast to LONG because the loading branch reads LONGs: both sides must
    // agree on the type and order of every field.
    ar << m_nVersion << static_cast<LONG>(kModuleCdsa) << m_strName;
    ar << static_cast<LONG>(m_nMontage) << m_strMontage << static_cast<LONG>(m_nChannel) << m_strChannel;
    ar << static_cast<LONG>(m_bSync) << static_cast<LONG>(m_nSegmentLength) << static_cast<LONG>(m_nOverlap);
    ar << m_dFftLength << static_cast<LONG>(m_nMinFrequency) << static_cast<LONG>(m_nMaxFrequency);
    ar << static_cast<LONG>(m_nColorLow) << static_cast<LONG>(m_nColorHigh) << static_cast<LONG>(m_bLinear);
    ar << m_dTop << m_dHeight;
    return;
  }
  // The same fields whatever the version; the type code is the kind's own whatever was stored.
  LONG version = 0, type = 0, montage = 0, channel = 0, sync = 0, segment = 0, overlap = 0;
  CString name, montageName, label;
  double fftLength = 0;
  // Everything is read into locals first. When a Require raises the archive error, no member has
  // been changed yet and the module keeps the settings it had.
  ar >> version >> type >> name >> montage >> montageName >> channel >> label >> sync >> segment >> overlap;
  ar >> fftLength;
  // The segment length divides the recording into segments and sizes their buffer, the overlap steps the
  // FFT windows through a segment, and the FFT length sizes the spectrum: none may be such that the
  // calculation would never advance or allocate what the file says. Synchronised with the stage epochs, the
  // segment is the epoch, which the FFT length may pass the segment setting to fill.
  modulerecord::Require(segment >= 1 && segment <= kLongestSegment);
  modulerecord::Require(overlap >= 0 && overlap <= kMostOverlap);
  // With a segment setting of 30, an FFT length of 45 s is refused when the flag is clear, but
  // accepted when it is set, since the limit is then 3,600 s.
  modulerecord::Require(std::isfinite(fftLength) && fftLength > 0 && fftLength <= (sync ? kLongestSegment : segment));
  LONG minimum = 0, maximum = 0, low = 0, high = 0, linear = 0;
  double top = 0, height = 0;
  ar >> minimum >> maximum >> low >> high >> linear >> top >> height;
  m_nVersion = version;
  m_strName = name;
  m_nMontage = montage;
  m_strMontage = montageName;
  m_nChannel = channel;
  m_strChannel = label;
  m_bSync = sync;
  m_nSegmentLength = segment;
  m_nOverlap = overlap;
  m_dFftLength = fftLength;
  m_nMinFrequency = minimum;
  m_nMaxFrequency = maximum;
  m_nColorLow = low;
  m_nColorHigh = high;
  m_bLinear = linear;
  m_dTop = top;
  m_dHeight = height;
  // A loaded module calculates anew.
  SetCalcState(0);
}

// ---- Settings ---------------------------------------------------------------------------------------------------

int CDedModuleCDSpectra::GetName(CString& name) {
  name = m_strName;
  return 0;
}

int CDedModuleCDSpectra::GetTypeAndSource(int* type, int* montage, int* channel) {
  *type = kModuleCdsa;
  *montage = m_nMontage;
  *channel = m_nChannel;
  return 0;
}

void CDedModuleCDSpectra::GetYRange(double* min, double* max, int* increment) {
  *min = m_nMinFrequency;
  *max = m_nMaxFrequency;
  *increment = 0;
}

// The members keep whole hertz, while the window is given the range as passed, fractions included.
void CDedModuleCDSpectra::SetYRange(double min, double max, int) {
  m_nMinFrequency = SaturatingCast<int>(min);
  m_nMaxFrequency = SaturatingCast<int>(max);
  if (m_pWnd) m_pWnd->SetYRange(min, max);
}

void CDedModuleCDSpectra::SetDefaults() {
  UINT rate = 0;
  if (m_pManager && m_pManager->GetNumChannels(0) > 0)
    rate = SaturatingCast<UINT>(std::floor(m_pManager->GetChannelTrueFrequency(0, 0) + 0.5));
  // Also catches a channel rate below 0.5 Hz, which rounds to 0 and would make the FFT length
  // below a division by zero.
  if (rate == 0) rate = kCdsaDefaultRate;
  m_strName = KvtLoadString(kCdsaTypeName);
  m_nMontage = 0;
  m_strMontage.Empty();
  m_nChannel = 0;
  m_strChannel.Empty();
  m_bSync = 0;
  m_nSegmentLength = 30;
  m_nOverlap = 0;
  // A window of 256 samples whatever the rate: 1 s at 256 Hz, 0.5 s at 512 Hz.
  m_dFftLength = 256.0 / rate;
  m_nMinFrequency = 0;
  // Integer division, as for the highest frequency shown: 256 Hz gives 128, 125 Hz gives 62.
  m_nMaxFrequency = static_cast<int>(rate / 2);
  m_nColorLow = 0;
  m_nColorHigh = 100;
  m_bLinear = 1;
}

// The values are kept even without a window, because CreateGraphWindow hands them to the next one.
// With a window a repaint is enough: the stored spectra do not depend on the colour scale, so the
// calculation state is left alone.
void CDedModuleCDSpectra::SetColorScale(int lower, int upper, int linear) {
  m_nColorLow = lower;
  m_nColorHigh = upper;
  m_bLinear = linear;
  if (!m_pWnd) return;
  m_pWnd->SetValueRange(lower, upper);
  m_pWnd->SetLinearScale(linear);
  m_pWnd->InvalidateRect(nullptr, TRUE);
}

void CDedModuleCDSpectra::GetColorScale(int* lower, int* upper, int* linear) {
  *lower = m_nColorLow;
  *upper = m_nColorHigh;
  *linear = m_bLinear;
}

// Returns 0 when the dialog was accepted and 1 when it was cancelled or could not be opened; in
// the second case nothing but the frequency range taken back from the window has changed.
int CDedModuleCDSpectra::EditSettings(int graphIndex, int colorScaleEditable) {
  if (m_pWnd) TakeBackYRange();
  tagCDSPECTRAARGS args;
  args.nGraphIndex = graphIndex;
  args.pManager = m_pManager;
  args.strName = m_strName;
  args.nMontageIndex = m_nMontage;
  args.nChannelIndex = m_nChannel;
  args.bSynchronise = m_bSync;
  args.nSegmentLength = m_nSegmentLength;
  args.nOverlap = m_nOverlap;
  args.dFftLength = m_dFftLength;
  args.nMinFrequency = m_nMinFrequency;
  args.nMaxFrequency = m_nMaxFrequency;
  args.bLinear = m_bLinear;
  args.nColorMapLow = m_nColorLow;
  args.nColorMapHigh = m_nColorHigh;
  args.bColorScaleEditable = colorScaleEditable;
  std::unique_ptr<CModDlgCDSpectra> dialog = OpenModuleDialog<CModDlgCDSpectra>(args, kCdsaUnit, __LINE__);
  if (!dialog || dialog->DoModal() != IDOK) return 1;
  // Compared before the members are overwritten below. A new name, frequency range or colour scale
  // is not among the conditions, as the spectra already calculated remain valid for it.
  const bool restart = dialog->GetMontageIndex() != m_nMontage || dialog->GetChannelIndex() != m_nChannel ||
                       dialog->GetSyncWithEpoch() != m_bSync || dialog->GetEpochSize() != m_nSegmentLength ||
                       dialog->GetOverlap() != m_nOverlap || dialog->GetFftLength() != m_dFftLength;
  m_strName = dialog->GetGraphName();
  m_nMontage = dialog->GetMontageIndex();
  m_nChannel = dialog->GetChannelIndex();
  m_strMontage = dialog->GetMontageName();
  m_strChannel = dialog->GetChannelName();
  m_bSync = dialog->GetSyncWithEpoch();
  m_nSegmentLength = dialog->GetEpochSize();
  m_nOverlap = dialog->GetOverlap();
  m_dFftLength = dialog->GetFftLength();
  // The sizes of the new FFT length (not raised: the dialog offers powers of two only). A spectrum of
  // another size cannot stay in the array: it is replaced by a zeroed one, which the window is lent.
  const UINT values = m_nValues;
  if (m_pManager) PrepareSizes(false);
  // Different FFT lengths can keep the same number of values: 512 and 1,024 points both give 257,
  // and the array then stays as it is. Without a block there is nothing to replace yet.
  if (m_nValues != values && m_spectra.GetBlock()) {
    // The segment length in use is 0 until it has been looked up, and it divides the capacity
    // below.
    const UINT segment = std::max(m_nSegmentSeconds, 1u);
    // Calculated in 64 bits so that a product too large for UINT is noticed before the cast. A
    // capacity of 14,400 s with 30 s segments has room for 481 spectra; at 129 values each that is
    // 62,049 floats.
    const unsigned long long size = (static_cast<unsigned long long>(m_nCapacity) / segment + 1) * m_nValues;
    if (size <= ~0u && m_spectra.Reallocate(static_cast<UINT>(size), 0, 0.0f)) {
      m_nSpectraCapacity = m_nCapacity / segment + 1;
      m_spectra.FreeRetired();
    } else {
      Report(__LINE__);
    }
  }
  m_nMinFrequency = dialog->GetMinFrequency();
  m_nMaxFrequency = dialog->GetMaxFrequency();
  m_bLinear = dialog->GetLinearAmplitude();
  m_nColorLow = dialog->GetColorMapLow();
  m_nColorHigh = dialog->GetColorMapHigh();
  // The window shows the range chosen, which it would otherwise hand back over it when it is stored or
  // made anew.
  if (m_pWnd && m_nMinFrequency < m_nMaxFrequency) m_pWnd->SetYRange(m_nMinFrequency, m_nMaxFrequency);
  m_bCompatible = 1;
  // Cleared on every accepted dialog, whereas the calculation state is reset only when a setting
  // behind the spectra has changed.
  m_bInitialized = 0;
  if (restart) SetCalcState(0);
  return 0;
}

// ---- The recording ----------------------------------------------------------------------------------------------

UINT CDedModuleCDSpectra::LookUpSegmentSeconds() const {
  // A negative setting counts as 0 instead of turning into a huge unsigned length.
  if (!m_bSync) return static_cast<UINT>(std::max(m_nSegmentLength, 0));
  // Whole seconds only: an epoch of 30.5 s gives 30, and one shorter than a second gives 0, which
  // AttachToRecording turns down.
  return m_pManager ? SaturatingCast<UINT>(std::trunc(m_pManager->GetEpochLength())) : 0;
}

void CDedModuleCDSpectra::AttachToRecording() {
  // Cleared first, so that each early return below leaves the module incompatible with its montage
  // and channel indices untouched. They are replaced only once a channel has been found and the
  // staging check passed.
  m_bCompatible = 0;
  if (!m_pManager) {
    Report(__LINE__);
    return;
  }
  // By its label: in the recording montage whatever its kind, else in the first reformatted montage that
  // has it as an EEG channel.
  int montage = -1, channel = -1;
  const UINT recorded = m_pManager->GetNumChannels(0);
  // The search ends at the first match, so of several channels with the same label the one with
  // the lowest index is taken.
  for (UINT c = 0; c < recorded && montage < 0; ++c)
    if (m_pManager->GetChannelLabel(0, static_cast<int>(c)) == m_strChannel) {
      montage = 0;
      channel = static_cast<int>(c);
    }
  const UINT reformatted = m_pManager->GetNumReformatedMontages();
  // Montage 0 is the recording montage, so the reformatted ones count from 1 up to and including
  // their number.
  for (UINT m = 1; m <= reformatted && montage < 0; ++m) {
    const UINT channels = m_pManager->GetNumChannels(static_cast<int>(m));
    for (UINT c = 0; c < channels && montage < 0; ++c)
      if (m_pManager->GetChannelLabel(static_cast<int>(m), static_cast<int>(c)) == m_strChannel &&
          m_pManager->GetChannelType(static_cast<int>(m), static_cast<int>(c)) == 1) {
        montage = static_cast<int>(m);
        channel = static_cast<int>(c);
      }
  }
  if (montage < 0) return;
  // Segments of the staging epoch need a staged recording whose epoch lasts a second at least.
  if (m_bSync && (!m_pManager->HasSleepStaging() || LookUpSegmentSeconds() < 1)) return;
  m_bCompatible = 1;
  m_nMontage = montage;
  m_nChannel = channel;
  // The name lookup counts reformatted montages from 0, unlike the channel calls: montage 3 here
  // is name index 2.
  m_strMontage = montage == 0 ? m_pManager->GetRecordingMontageName()
                              : m_pManager->GetReformatedMontageName(static_cast<UINT>(montage - 1));
  // Set before PrepareSizes, which measures the FFT window against the segment length and takes
  // the rate from the channel chosen above.
  m_nSegmentSeconds = LookUpSegmentSeconds();
  // Here the FFT length may be raised to a power-of-two window, since a stored length need not fit
  // this channel's rate.
  PrepareSizes(true);
  const int nyquist = static_cast<int>(m_nNyquist);
  // The limits may come from a channel of a higher rate. With a highest frequency of 100 Hz, a
  // stored range of 110 to 128 becomes 99 to 100; lowering the minimum to one below the top leaves
  // at least 1 Hz to show.
  if (m_nMinFrequency >= nyquist) m_nMinFrequency = nyquist - 1;
  if (m_nMaxFrequency > nyquist) m_nMaxFrequency = nyquist;
}

// ---- Texts ------------------------------------------------------------------------------------------------------

void CDedModuleCDSpectra::GetDescription(CString& description) {
  if (m_pWnd) TakeBackYRange();
  CString segmentation, line;
  if (m_bSync)
    segmentation = KvtLoadString(kCdsaSyncText);
  else
    segmentation.Format("%d", m_nSegmentLength);
  // Format takes variable arguments, so a CString is passed as its character pointer to match %s.
  description.Format("%s %s\r\n", KvtLoadString(kCdsaNameLabel), m_strName.GetString());
  line.Format("%s %s\r\n", KvtLoadString(kCdsaTypeLabel), KvtLoadString(kCdsaTypeName));
  description += line;
  line.Format("%s %s\r\n", KvtLoadString(kCdsaMontageLabel), m_strMontage.GetString());
  description += line;
  line.Format("%s %s\r\n\r\n", KvtLoadString(kCdsaChannelLabel), m_strChannel.GetString());
  description += line;
  line.Format("%s %s\r\n", KvtLoadString(kCdsaSegmentLabel), segmentation.GetString());
  description += line;
  line.Format("%s%d\r\n", KvtLoadString(kCdsaOverlapLabel), m_nOverlap);
  description += line;
  // The width of 6 supplies the gap after the label: a length of 1 s is written as a space and
  // 1.000.
  line.Format("%s%#6.3f\r\n\r\n", KvtLoadString(kCdsaFftLabel), m_dFftLength);
  description += line;
  // The %15s with an empty argument only writes fifteen spaces between the two limits.
  line.Format("%s %d%15s%s %d\r\n", KvtLoadString(kCdsaMinLabel), m_nMinFrequency, "", KvtLoadString(kCdsaMaxLabel),
              m_nMaxFrequency);
  description += line;
  line.Format("%s %d%15s%s %d%s", KvtLoadString(kCdsaLowLabel), m_nColorLow, "", KvtLoadString(kCdsaHighLabel),
              m_nColorHigh, m_bLinear ? " (Linear Power)" : " (Logarithm Power)");
  description += line;
}

void CDedModuleCDSpectra::GetValueText(CString& text, UINT step, int column) {
  // Tested before the range check, so that asking a module that has calculated nothing yet is not
  // reported as a failed precondition.
  if (m_nDataLength == 0) {
    text = "0";
    return;
  }
  if (step >= m_nDataLength || column < 0 || static_cast<UINT>(column) >= m_nValues) {
    Report(__LINE__);
    text = "0";
    return;
  }
  // The column entry leads from a second to its spectrum: negative is a gap, 0 no spectrum yet,
  // and k names spectrum k - 1. With 129 values a spectrum, entry 3 and column 10 read float 2 x
  // 129 + 10 = 268.
  const short entry = m_columns.Get(step);
  if (entry < 0) {
    text = KvtLoadString(kGraphGapString);
    return;
  }
  double value = 0;
  if (entry > 0)
    value = m_spectra.Get(static_cast<UINT>(entry - 1) * m_nValues + static_cast<UINT>(column));
  // Cut down to a millionth because %f alone would round: 0.0000019 is shown as 0.000001, not
  // 0.000002.
  text.Format("%f", std::floor(value / 0.000001) * 0.000001);
}

// ---- The graph window -------------------------------------------------------------------------------------------

void CDedModuleCDSpectra::TakeBackYRange() {
  // Uses the window without testing for it, so every caller must have checked m_pWnd.
  double low = 0, high = 0;
  m_pWnd->GetYRange(low, high);
  m_nMinFrequency = SaturatingCast<int>(low);
  m_nMaxFrequency = SaturatingCast<int>(high);
}

// With reconfigure set and a window open, that window is kept and brought up to date; otherwise an
// old one is destroyed and a new one built from the members. The last parameter is not used, as
// the module has no alarms.
int CDedModuleCDSpectra::CreateGraphWindow(RECT rect, int hScroll, CWnd* parent, int reconfigure, int) {
  // The index of the last second: 3,600 s of data run from 0 to 3,599. Without data the range is 0
  // to 0 rather than ending at -1.
  const double last = m_nDataLength ? m_nDataLength - 1.0 : 0.0;
  const CSDateTime start = m_pManager ? m_pManager->GetStartTime() : CSDateTime();
  if (reconfigure && m_pWnd) {
    m_pWnd->SetSpectraBuffer(&m_spectra);
    m_pWnd->SetColumnBuffer(&m_columns);
    m_pWnd->SetXDataRange(0, last, 1);
    // Scrolling is only ever switched on here; without hScroll a kept window stays as it was.
    if (hScroll) {
      if (!(m_pWnd->GetStyle() & 1)) m_pWnd->SetStyle(kCdsaScrollStyle);
      m_pWnd->SetHScrollOn(TRUE);
    }
    m_pWnd->SetStartTime(start);
    m_pWnd->SetLinearScale(m_bLinear);
    // A kept window keeps its own frequency range and the members follow it, the reverse of the
    // new window below, which takes its range from the members.
    TakeBackYRange();
    return 0;
  }
  // Also takes back the old window's frequency range, so the new window opens on the same
  // frequencies.
  DestroyGraphWindow();
  m_pWnd = new CLPTimeFreqWnd(m_strName, " ");
  m_pWnd->SetStyle(hScroll ? kCdsaScrollStyle : kCdsaPlainStyle);
  m_pWnd->SetXDataRange(0, last, 1);
  m_pWnd->SetStartTime(start);
  m_pWnd->SetAutoModeOn(FALSE);
  m_pWnd->SetSpectraBuffer(&m_spectra);
  m_pWnd->SetColumnBuffer(&m_columns);
  // One grid row a spectrum value: value j at j x 2N / F Hz, or at j x 2N / 512 Hz when every
  // (F / 512)-th bin is kept. A spectrum of one value (no FFT points) fills the one row.
  const double spacing = m_nFftPoints > 512 ? 512.0 : m_nFftPoints;
  // With a highest frequency of 128 Hz, 256 points give rows 1 Hz apart. 1,024 points give 0.5 Hz,
  // so that the 257 values kept still span 0 to 128 Hz.
  const double step = spacing > 0 ? 2.0 * m_nNyquist / spacing : 2.0 * m_nNyquist;
  m_pWnd->SetYGrid(0, m_nNyquist, step);
  m_pWnd->SetYRange(m_nMinFrequency, m_nMaxFrequency);
  m_pWnd->SetNumColors(kCdsaColors);
  m_pWnd->SetColorTable(kCdsaColorTable);
  m_pWnd->SetValueRange(m_nColorLow, m_nColorHigh);
  // Created with the scroll bar style in either case; SetHScrollOn on the next line then applies
  // what the caller asked for.
  m_pWnd->Create(m_strName, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_HSCROLL, rect, parent, 10);
  m_pWnd->SetHScrollOn(hScroll);
  m_pWnd->SetLinearScale(m_bLinear);
  m_pWnd->SetLargeFont(m_bLargeFont);
  m_pWnd->SetAlarmStatus(0);
  return 0;
}

// The range is read while the window object still exists. The handle is tested because Windows
// destroys child windows along with their parent, which leaves only the object to delete. Clearing
// the pointer makes a second call, such as the destructor's, do nothing.
void CDedModuleCDSpectra::DestroyGraphWindow() {
  if (!m_pWnd) return;
  TakeBackYRange();
  if (::IsWindow(m_pWnd->m_hWnd)) m_pWnd->DestroyWindow();
  delete m_pWnd;
  m_pWnd = nullptr;
}

void CDedModuleCDSpectra::DisplayCursor(double x, double y) {
  if (!m_pWnd) return;
  m_pWnd->DisplayCursor(x, y == -1 ? m_pWnd->GetCursorY() : y);
}

int CDedModuleCDSpectra::IsCursorVisible() { return m_pWnd ? m_pWnd->IsCursorVisible() : 0; }

void CDedModuleCDSpectra::MarkSection(double from, double to, int flag) {
  if (m_pWnd) m_pWnd->MarkSection(from, to, flag);
}

void CDedModuleCDSpectra::HideSection() {
  if (m_pWnd) m_pWnd->HideSection();
}

// Without a window the outputs are not written, so the caller must initialise them; the same holds
// for GetXRange and GetXDataRange.
void CDedModuleCDSpectra::GetRectSection(double* from, double* to) {
  if (m_pWnd) m_pWnd->GetRectSection(*from, *to);
}

int CDedModuleCDSpectra::IsSectionMarked() { return m_pWnd ? m_pWnd->IsSectionMarked() : 0; }

// Sent rather than posted: the window has handled the key by the time this returns.
void CDedModuleCDSpectra::SendKeyDown(int key) {
  if (m_pWnd) m_pWnd->SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key), 0);
}

// 0 is also the answer without a window, so it does not by itself mean that a cursor stands at the
// start.
double CDedModuleCDSpectra::GetCursor() { return m_pWnd ? m_pWnd->GetCursor() : 0; }

void CDedModuleCDSpectra::GetXRange(double* from, double* to) {
  if (m_pWnd) m_pWnd->GetXRange(*from, *to);
}

void CDedModuleCDSpectra::SetXRange(double from, double to) {
  if (m_pWnd) m_pWnd->SetXRange(from, to);
}

void CDedModuleCDSpectra::GetXDataRange(double* first, double* last, double* step) {
  if (m_pWnd) m_pWnd->GetXDataRange(*first, *last, *step);
}

int CDedModuleCDSpectra::GetXAxisPlacement() { return m_pWnd ? static_cast<int>(m_pWnd->GetXAxisPlacement()) : 0; }

// MoveWindow wants a width and a height: the corners 10, 20 and 110, 70 become 100 by 50.
void CDedModuleCDSpectra::MoveGraph(int left, int top, int right, int bottom) {
  if (m_pWnd) m_pWnd->MoveWindow(left, top, right - left, bottom - top, TRUE);
}

void CDedModuleCDSpectra::SetNumXTicks(int few) {
  if (m_pWnd) m_pWnd->SetNumXTicks(few ? 3 : 5);
}

// Only remembers the rectangle for GetGraphRect; the window itself is moved by MoveGraph.
void CDedModuleCDSpectra::SetGraphRect(int left, int top, int right, int bottom) {
  m_rcGraph = {left, top, right, bottom};
}

// Kept for the settings record and GetPlacement; an open window is not moved.
void CDedModuleCDSpectra::SetPlacement(double top, double height) {
  m_dTop = top;
  m_dHeight = height;
}

void CDedModuleCDSpectra::GetPlacement(double* top, double* height) {
  *top = m_dTop;
  *height = m_dHeight;
}

// The printed axis is placed as on the screen.
UINT CDedModuleCDSpectra::PrGetXAxisPlacement(CDC*) { return m_pWnd ? m_pWnd->GetXAxisPlacement() : 0; }

// Null without a window, which the caller must be ready for.
CFont* CDedModuleCDSpectra::GetPrBaseFont(CDC* dc) { return m_pWnd ? m_pWnd->GetPrBaseFont(dc) : nullptr; }

void CDedModuleCDSpectra::OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT rect, UINT mode) {
  if (m_pWnd) m_pWnd->OnBeginPrinting(dc, info, rect, mode);
}

void CDedModuleCDSpectra::OnPrint(CDC* dc, CPrintInfo* info) {
  if (m_pWnd) m_pWnd->OnPrint(dc, info);
}

void CDedModuleCDSpectra::SetCurrentTool(int tool) {
  if (m_pWnd) m_pWnd->SetCurrentTool(tool);
}

// Passed on without a copy being kept here, as are the tool, the time mode and the Y axis
// placement: they have to be set again after a new window is created.
void CDedModuleCDSpectra::SetTimeScale(float hours) {
  if (m_pWnd) m_pWnd->SetTimeScale(hours);
}

void CDedModuleCDSpectra::SetTimeMode(int mode) {
  if (m_pWnd) m_pWnd->SetTimeMode(mode);
}

int CDedModuleCDSpectra::GetValueTextWidth() { return m_pWnd ? m_pWnd->GetValueTextWidth() : 0; }

void CDedModuleCDSpectra::SetYAxisPlacement(UINT placement) {
  if (m_pWnd) m_pWnd->SetYAxisPlacement(placement);
}

// Kept as well as passed on, so that a choice made before the window exists reaches it in
// CreateGraphWindow.
void CDedModuleCDSpectra::SetLargeFont(int large) {
  m_bLargeFont = large;
  if (m_pWnd) m_pWnd->SetLargeFont(large);
}
