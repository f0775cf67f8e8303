/*
 * Draws calibration traces in two modes that share band layout, scaling and drawing code. While
 * recording, AddFmtRecord puts each record into a ring, updates the extremes and invalidates a
 * column; OnPaint later fetches the record back from the ring. After SetSigFile, painting and the
 * cursor read from the file instead, and GotoRecord moves the first record shown. m_pDspRec is one
 * scratch buffer that tracking, drawing, labels and cursor all refill, so its contents hold only
 * until the next Assign. Create must precede the per-channel setters, because it sizes the arrays
 * they check against.
 */
#include "workbench/calibration/caltracewindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/exceptions.h"
#include "platform/ui/dc.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowdc.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/calibration/calautodlg.h"

namespace {

constexpr char kCalTraceSourceUnit[] = "CalTraceWindow";
constexpr float kStartSensitivity = 0.05f;
// Start values for the extremes, set the wrong way round on purpose: the first sample between
// -10000 and 10000 is below this one and above kNoHighest, so it replaces both.
constexpr float kNoLowest = 10000.0f;
constexpr float kNoHighest = -10000.0f;
constexpr COLORREF kBarColor = RGB(255, 0, 0);
constexpr COLORREF kCursorColor = RGB(0, 255, 255);
constexpr int kCursorBox = 10;
constexpr UINT kStsItemVisible = 1;
constexpr UINT kBreakGroupType = 0;
// The read-out's leading tabs push the text to the right of the owner's static field.
constexpr char kReadOutTabs[] = "\t\t\t\t\t";
constexpr int kReadOutId = 20024;

// Callers handle the bad case themselves after this call, by skipping the channel, returning or
// leaving the layout as it was; none relies on it to stop execution.
void Report(int line) {
  KvtDumpStack();
  KvtAssert(nullptr, kCalTraceSourceUnit, line);
}

}  // namespace

IMPLEMENT_DYNAMIC(CCalTraceWindow, CWnd)

BEGIN_MESSAGE_MAP(CCalTraceWindow, CWnd)
  ON_WM_HSCROLL()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CCalTraceWindow::CCalTraceWindow() : m_pDspRec(std::make_unique<CDspRec>()) { m_BarBrush.CreateSolidBrush(kBarColor); }

// Defined here and not in the header, where CFmtSigRec is only forward-declared: the unique_ptr
// members need the complete type to delete their records.
CCalTraceWindow::~CCalTraceWindow() = default;

// The arrays are filled before the window is made, since creation already sends messages such as
// WM_SIZE to this object. A null montage gives zero channels, after which every index check
// throws.
BOOL CCalTraceWindow::Create(const RECT& rect, const CRecordingMontage* montage, CCalAutoDlg* owner, UINT id) {
  m_pMontage = montage;
  m_pOwner = owner;
  const size_t channels = montage ? montage->GetNumChannels() : 0;
  m_arrIncluded.assign(channels, 0);
  m_arrSensitivity.assign(channels, kStartSensitivity);
  m_arrBaseline.assign(channels, 0.0f);
  m_arrLowest.assign(channels, kNoLowest);
  m_arrHighest.assign(channels, kNoHighest);
  m_arrLowestSample.assign(channels, 0);
  m_arrHighestSample.assign(channels, 0);
  m_arrLowestTime.assign(channels, CSDateTime());
  m_arrHighestTime.assign(channels, CSDateTime());
  // The class has no background brush, so Windows erases nothing even when an area is invalidated
  // with TRUE; DrawRecord paints the white itself. The two redraw styles repaint the whole window
  // on a change of size.
  const LPCSTR windowClass =
      AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
  return CWnd::Create(windowClass, "", WS_CHILD | WS_VISIBLE | WS_DLGFRAME | WS_HSCROLL, rect, owner, id);
}

// ---- Channels and extremes ----------------------------------------------------------------------------

void CCalTraceWindow::CheckChannel(UINT channel) const {
  if (channel >= m_arrIncluded.size()) AfxThrowInvalidArgException();
}

// The limit is the montage's channel count, not the length of the list from SetValidIndexes, so a
// position past the end of a shorter list is still accepted.
void CCalTraceWindow::CheckPosition(UINT position) const {
  if (position >= m_arrLowest.size()) AfxThrowInvalidArgException();
}

// The list may not be longer than the montage's channel count, because each list position also
// indexes the extremes arrays. Before Create those arrays are empty and any non-empty list throws.
void CCalTraceWindow::SetValidIndexes(const CWordArray& indexes) {
  if (static_cast<size_t>(indexes.GetSize()) > m_arrLowest.size()) AfxThrowInvalidArgException();
  m_arrValid.RemoveAll();
  for (INT_PTR i = 0; i < indexes.GetSize(); ++i) {
    CheckChannel(indexes[i]);
    m_arrValid.Add(indexes[i]);
  }
}

void CCalTraceWindow::SetChannelInclAt(UINT channel, int included) {
  CheckChannel(channel);
  m_arrIncluded[channel] = included;
}
int CCalTraceWindow::GetChannelInclAt(UINT channel) const {
  CheckChannel(channel);
  return m_arrIncluded[channel];
}
void CCalTraceWindow::SetChannelSensAt(UINT channel, float sensitivity) {
  CheckChannel(channel);
  m_arrSensitivity[channel] = sensitivity;
}
float CCalTraceWindow::GetChannelSensAt(UINT channel) const {
  CheckChannel(channel);
  return m_arrSensitivity[channel];
}
void CCalTraceWindow::SetChannelBaseline(UINT channel, float baseline) {
  CheckChannel(channel);
  m_arrBaseline[channel] = baseline;
}
float CCalTraceWindow::GetChannelBaseline(UINT channel) const {
  CheckChannel(channel);
  return m_arrBaseline[channel];
}
void CCalTraceWindow::SetMinSampleAt(UINT position, LONG sample) {
  CheckPosition(position);
  m_arrLowestSample[position] = sample;
}
LONG CCalTraceWindow::GetMinSampleAt(UINT position) const {
  CheckPosition(position);
  return m_arrLowestSample[position];
}
void CCalTraceWindow::SetMaxSampleAt(UINT position, LONG sample) {
  CheckPosition(position);
  m_arrHighestSample[position] = sample;
}
LONG CCalTraceWindow::GetMaxSampleAt(UINT position) const {
  CheckPosition(position);
  return m_arrHighestSample[position];
}
// Replaces the tracked value only; its sample and time stay as they were. CalcMinMax goes on
// comparing with the value set here, so after setting -0.5 only a sample below -0.5 replaces it.
void CCalTraceWindow::SetMinOuputValAt(UINT position, float value) {
  CheckPosition(position);
  m_arrLowest[position] = value;
}
float CCalTraceWindow::GetMinOuputValAt(UINT position) const {
  CheckPosition(position);
  return m_arrLowest[position];
}
void CCalTraceWindow::SetMaxOuputValAt(UINT position, float value) {
  CheckPosition(position);
  m_arrHighest[position] = value;
}
float CCalTraceWindow::GetMaxOuputValAt(UINT position) const {
  CheckPosition(position);
  return m_arrHighest[position];
}
CSDateTime CCalTraceWindow::GetMinTimeAt(UINT position) const {
  CheckPosition(position);
  return m_arrLowestTime[position];
}
CSDateTime CCalTraceWindow::GetMaxTimeAt(UINT position) const {
  CheckPosition(position);
  return m_arrHighestTime[position];
}

// Expects m_nRecordsReceived to count this record already, and a montage to be set, since the base
// frequency comes from it.
void CCalTraceWindow::CalcMinMax(const CFmtSigRec* record) {
  // The owner's reset request is consumed here, at the next record, so tracking restarts on a
  // record boundary and this record is the first one counted.
  if (m_pOwner && m_pOwner->GetResetStatus()) {
    m_pOwner->SetResetOff();
    std::fill(m_arrHighest.begin(), m_arrHighest.end(), kNoHighest);
    std::fill(m_arrLowest.begin(), m_arrLowest.end(), kNoLowest);
    std::fill(m_arrHighestSample.begin(), m_arrHighestSample.end(), 0);
    std::fill(m_arrLowestSample.begin(), m_arrLowestSample.end(), 0);
    std::fill(m_arrHighestTime.begin(), m_arrHighestTime.end(), record->GetTime());
    std::fill(m_arrLowestTime.begin(), m_arrLowestTime.end(), record->GetTime());
  }
  m_pDspRec->Assign(record, m_nSamplesRec, static_cast<float>(m_pMontage->GetBaseFrequency()));
  // Sample numbers run on from the first record received, not from the reset: with 64 samples per
  // record, the third record starts at (3 - 1) * 64 = 128.
  const LONG first = (m_nRecordsReceived - 1) * static_cast<LONG>(m_nSamplesRec);
  for (INT_PTR p = 0; p < m_arrValid.GetSize(); ++p) {
    const UINT channel = m_arrValid[p];
    if (channel >= m_pDspRec->GetNumChannels()) {
      Report(__LINE__);
      continue;
    }
    const float* samples = m_pDspRec->GetAt(channel);
    for (UINT s = 0; s < m_pDspRec->GetNumSamples(); ++s) {
      // The strict comparison keeps the first of several equal extremes. The arrays are indexed by
      // list position p, while the samples are fetched by montage channel.
      if (samples[s] > m_arrHighest[p]) {
        m_arrHighest[p] = samples[s];
        m_arrHighestSample[p] = first + static_cast<LONG>(s);
        // The time is read from the record as a whole, so every extreme found in one record gets
        // the same time; only the sample number tells them apart.
        m_arrHighestTime[p] = m_pDspRec->GetTime();
      }
      if (samples[s] < m_arrLowest[p]) {
        m_arrLowest[p] = samples[s];
        m_arrLowestSample[p] = first + static_cast<LONG>(s);
        m_arrLowestTime[p] = m_pDspRec->GetTime();
      }
    }
  }
}

// ---- Recording ---------------------------------------------------------------------------------------

void CCalTraceWindow::AddFmtRecord(const CFmtSigRec* record) {
  if (!record) return;
  while (m_Ring.size() > static_cast<size_t>(std::max(m_nSlots, 0))) m_Ring.pop_back();
  // When the ring is full, the oldest record's memory is reused for the new copy, so steady
  // recording allocates nothing here. With no slots yet the ring is emptied first and holds just
  // the newest record.
  std::unique_ptr<CFmtSigRec> copy;
  if (m_nSlots > 0 && m_Ring.size() == static_cast<size_t>(m_nSlots)) {
    copy = std::move(m_Ring.back());
    m_Ring.pop_back();
    *copy = *record;
  } else {
    copy = std::make_unique<CFmtSigRec>(*record);
  }
  // Counted before CalcMinMax, which subtracts one to get this record's first sample number.
  ++m_nRecordsReceived;
  CalcMinMax(record);
  m_Ring.push_front(std::move(copy));
  // Without a window the record is still stored and tracked, but the write column does not
  // advance.
  if (!GetSafeHwnd()) return;
  const int width = static_cast<int>(m_nSamplesRec);
  // Starts one pixel to the left of the column, because DrawRecord joins the trace to the previous
  // record's last sample at x0 - 1.
  CRect column(m_nWriteSlot * width - 1, 0, m_nWriteSlot * width + width, m_rcClient.Height());
  InvalidateRect(&column, TRUE);
  // Advances after the column was invalidated, so that rectangle also covers the old bar. After
  // the last column the sweep starts again at 0.
  if (++m_nWriteSlot >= m_nSlots) m_nWriteSlot = 0;
  // Must match the rectangle in DrawBar. With 64 samples per record the bar is 64 / 8 = 8 pixels
  // wide.
  CRect bar(m_nWriteSlot * width, 0, m_nWriteSlot * width + width / 8, m_rcClient.Height());
  InvalidateRect(&bar, TRUE);
}

// Counts back from the write column, whose left neighbour holds the newest record, entry 0. With 5
// slots and write column 2, column 1 gives entry 0, column 4 gives 2 - 4 + 5 = 3 and so entry 2,
// and column 2 itself gives the oldest, entry 4. Column -1 wraps round to the last column, which
// DrawRecord uses to find the record before column 0.
const CFmtSigRec* CCalTraceWindow::GetFmtCapturonRel(int column) const {
  if (column >= m_nSlots) return nullptr;
  int distance = m_nWriteSlot - column;
  if (distance <= 0) distance += m_nSlots;
  const int entry = distance - 1;
  if (entry < 0 || static_cast<size_t>(entry) >= m_Ring.size()) return nullptr;
  return m_Ring[static_cast<size_t>(entry)].get();
}

// Moves the file's read position as a side effect. A null buffer, as before the first SetSigFile,
// counts as a failed read.
bool CCalTraceWindow::GetFmtCapturonAt(LONG record, CFmtSigRec* buffer) {
  if (!m_pSigFile || !buffer || record < 0 || record >= m_pSigFile->GetNumRecords()) return false;
  m_pSigFile->MoveTo(record);
  return m_pSigFile->ReadAsVolts(buffer) != 0;
}

// ---- Drawing -------------------------------------------------------------------------------------------

int CCalTraceWindow::BandCentre(int row) const {
  const UINT rows = std::max<UINT>(m_nVisibleRows, 1);
  // Multiplies before dividing, so rounding does not add up from band to band: height 400, 4 rows
  // and row 1 give 3 * 400 / 8 = 150. Zero visible rows are treated as one.
  return static_cast<int>((2 * static_cast<UINT>(row) + 1) * static_cast<UINT>(m_rcClient.Height()) / (2 * rows));
}

float CCalTraceWindow::PixelsPerVolt(UINT channel) const {
  const float sensitivity = m_arrSensitivity[channel];
  // The sensitivity is a divisor, so a smaller value makes a taller trace. Zero gives a scale of
  // 0, which draws a flat line at the band's centre.
  return sensitivity != 0.0f ? KvtGetLogPixelsY() / sensitivity : 0.0f;
}

void CCalTraceWindow::OnPaint() {
  CPaintDC dc(this);
  // A record length of 0 must be turned away here, because the column numbers below are divided by
  // it.
  if (!m_pMontage || m_nSamplesRec == 0) return;
  CRect clip;
  dc.GetClipBox(&clip);
  const LONG samples = static_cast<LONG>(m_nSamplesRec);
  const LONG first = static_cast<LONG>(static_cast<UINT>(std::max<LONG>(clip.left, 0)) / m_nSamplesRec) + m_nFirstRecord;
  // The clip's right edge is exclusive, hence the - 1: with 64 samples, a clip from 128 to 192
  // touches column 2 only, as 191 / 64 = 2.
  LONG last = static_cast<LONG>(static_cast<UINT>(std::max<LONG>(clip.right - 1, 0)) / m_nSamplesRec) + m_nFirstRecord;
  (void)samples;
  if (m_bRecording) {
    if (last - first > m_nSlots) return;
    for (LONG i = first; i <= last; ++i) {
      DrawRecord(dc, i, nullptr);
      // The bar comes after its column, because DrawRecord fills the whole column with white
      // first.
      if (i == m_nWriteSlot) DrawBar(dc);
    }
    return;
  }
  if (!m_pSigFile) return;
  last = std::min(last, LastRecord());
  for (LONG r = first; r <= last; ++r) {
    if (GetFmtCapturonAt(r, m_pCurrentRec.get())) DrawRecord(dc, r, m_pCurrentRec.get());
  }
  // Labels and breaks go on after all the records, otherwise the white fill of a later column
  // would cut off a label that reaches into it.
  DrawLabels(dc);
}

void CCalTraceWindow::DrawBar(CDC& dc) {
  if (m_nSamplesRec == 0) {
    Report(__LINE__);
    return;
  }
  const int width = static_cast<int>(m_nSamplesRec);
  CRect bar(m_nWriteSlot * width, 0, m_nWriteSlot * width + width / 8, m_rcClient.Height());
  dc.FillRect(&bar, &m_BarBrush);
}

// The meaning of index depends on record: with a null record it is a screen column looked up in
// the ring, otherwise it is the record's number in the file and m_nFirstRecord is subtracted to
// get the column.
void CCalTraceWindow::DrawRecord(CDC& dc, LONG index, const CFmtSigRec* record) {
  const int width = static_cast<int>(m_nSamplesRec);
  const int x0 = static_cast<int>(record ? index - m_nFirstRecord : index) * width;
  // Cleared before the lookup, so a column without a record ends up blank instead of keeping old
  // pixels.
  dc.FillSolidRect(x0, 0, width, m_rcClient.Height(), RGB(255, 255, 255));
  if (!record) record = GetFmtCapturonRel(static_cast<int>(index));
  if (!record) return;
  const CFmtSigRec* previous = nullptr;
  // The preceding record supplies the point that joins the two traces. From the file it is read
  // into m_pPrevRec, because record normally points at m_pCurrentRec, which must not be
  // overwritten.
  if (m_bRecording) {
    previous = GetFmtCapturonRel(static_cast<int>(index) - 1);
  } else if (index > 0 && m_pPrevRec && GetFmtCapturonAt(index - 1, m_pPrevRec.get())) {
    previous = m_pPrevRec.get();
  }
  const float frequency = static_cast<float>(m_pMontage->GetBaseFrequency());
  std::vector<float> lastSamples;
  // The last sample of each channel is copied out now, since the next Assign reuses the same
  // scratch buffer for the current record.
  if (previous) {
    m_pDspRec->Assign(previous, m_nSamplesRec, frequency);
    for (UINT c = 0; c < m_pDspRec->GetNumChannels(); ++c)
      lastSamples.push_back(m_pDspRec->GetAt(c, m_pDspRec->GetNumSamples() - 1));
  }
  m_pDspRec->Assign(record, m_nSamplesRec, frequency);
  int row = -1;
  std::vector<POINT> points;
  for (INT_PTR p = 0; p < m_arrValid.GetSize(); ++p) {
    const UINT channel = m_arrValid[p];
    if (!m_arrIncluded[channel]) continue;
    // Bands are numbered over included channels only. Counting comes before the range check, so a
    // channel that cannot be drawn keeps its band empty and those below do not move up.
    ++row;
    if (channel >= m_pDspRec->GetNumChannels()) {
      Report(__LINE__);
      continue;
    }
    const int centre = BandCentre(row);
    const float scale = PixelsPerVolt(channel);
    points.clear();
    if (previous && static_cast<UINT>(p) < m_pDspRec->GetNumChannels() && channel < lastSamples.size())
      points.push_back({x0 - 1, centre + static_cast<int>(lastSamples[channel] * scale)});
    const float* samples = m_pDspRec->GetAt(channel);
    // One sample takes one pixel across, which is why a column is exactly m_nSamplesRec pixels
    // wide.
    for (UINT s = 0; s < m_pDspRec->GetNumSamples(); ++s)
      points.push_back({x0 + static_cast<int>(s), centre + static_cast<int>(samples[s] * scale)});
    if (m_pOwner) m_pOwner->UpdateOutputValues(static_cast<UINT>(p), m_arrLowest[p], m_arrHighest[p]);
    CPen pen;
    if (!pen.CreatePen(PS_SOLID, 0, m_pMontage->GetColor(channel))) {
      Report(__LINE__);
      continue;
    }
    CPen* old = dc.SelectObject(&pen);
    dc.Polyline(points.data(), static_cast<int>(points.size()));
    // The old pen goes back in before pen is destroyed at the end of the pass, since GDI should
    // not delete a pen that is still selected.
    dc.SelectObject(old);
  }
}

// ---- Showing the recording -----------------------------------------------------------------------------

LONG CCalTraceWindow::LastRecord() const { return m_pSigFile ? m_pSigFile->GetNumRecords() - 1 : -1; }

// Keeps a plain pointer and does not own the file. A null file returns early and leaves the
// buffers and font alone; the other methods then see that there is no recording.
void CCalTraceWindow::SetSigFile(CSigFile* file) {
  m_pSigFile = file;
  if (!file) return;
  m_pCurrentRec.reset(file->CreateCompatibleFmtCapturon());
  m_pPrevRec.reset(file->CreateCompatibleFmtCapturon());
  // Empties the font object first, so that a second call does not create a font while one is still
  // attached.
  m_LabelFont.DeleteObject();
  m_LabelFont.CreateFont(3, 0, 0, 0, 100, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                         PROOF_QUALITY, 6, "MS Sans Serif");
  UpdateStatusItems();
  if (GetSafeHwnd()) Invalidate(TRUE);
  SetScrollBar();
}

// Unlike SetSigFile, this leaves the read buffers, label font and scroll bar as they are and asks
// for no repaint.
void CCalTraceWindow::UpdateFileAndStatusItems(CSigFile* file) {
  m_pSigFile = file;
  UpdateStatusItems();
}

void CCalTraceWindow::SetScrollBar() {
  if (!GetSafeHwnd() || !m_pSigFile) return;
  SetScrollRange(SB_HORZ, 1, std::max<LONG>(m_pSigFile->GetNumRecords(), 1), FALSE);
  SetScrollPos(SB_HORZ, 0);
}

// Appends a Low and a High event per listed channel without looking for earlier ones, so a
// repeated call on the same recording adds further pairs. The name shows the channel's calibration
// input value, while the place comes from the tracked extreme.
void CCalTraceWindow::UpdateStatusItems() {
  CStatusGroup* group = m_pOwner ? m_pOwner->GetLabelGroup() : nullptr;
  if (!m_pSigFile || !group) return;
  CString name;
  for (INT_PTR p = 0; p < m_arrValid.GetSize(); ++p) {
    const UINT channel = m_arrValid[p];
    // The owner's factors go by list position, the montage's label by channel index; the two
    // numbers are not interchangeable.
    const CALCHANINFO info = m_pOwner->GetCalibrationFactorsAt(static_cast<int>(p));
    const LPCSTR label = m_pMontage->GetLabel(channel);
    name.Format(" %.2f", info.fInLow);
    m_pSigFile->AddStatusItem(new CStatusItem(group, m_arrLowestSample[p], m_arrLowestTime[p], m_arrLowestSample[p],
                                              m_arrLowestTime[p], label, name, "Low", group->GetGroupColor(),
                                              kStsItemVisible));
    name.Format(" %.2f", info.fInHigh);
    m_pSigFile->AddStatusItem(new CStatusItem(group, m_arrHighestSample[p], m_arrHighestTime[p],
                                              m_arrHighestSample[p], m_arrHighestTime[p], label, name, "High",
                                              group->GetGroupColor(), kStsItemVisible));
  }
}

// Events carry their channel as text, so it has to be looked up again. If two channels share a
// label, the first one wins.
int CCalTraceWindow::ChannelOfLabel(const CString& label) const {
  for (UINT c = 0; c < m_pMontage->GetNumChannels(); ++c) {
    if (label.CompareNoCase(m_pMontage->GetLabel(c)) == 0) return static_cast<int>(c);
  }
  return -1;
}

void CCalTraceWindow::UpdateStatusLabelAt(UINT channel, LPCSTR comment, LONG sample, float value, CSDateTime time) {
  if (!m_pSigFile) return;
  // The recording keeps its events sorted by their place: a moved event is taken out and put in again.
  std::vector<UINT> found;
  // The matching indexes are gathered before anything is changed, because deleting and adding
  // events would disturb this scan.
  for (UINT i = 0; i < m_pSigFile->GetNumStatusItems(); ++i) {
    const CStatusItem* item = m_pSigFile->GetStatusItemAt(i);
    if (!item || !item->GetGroup() || item->GetGroup()->GetGroupID() != StsGroupId::kCalibrationLabel) continue;
    if (ChannelOfLabel(item->GetChannel()) == static_cast<int>(channel) && item->GetComments() == comment)
      found.push_back(i);
  }
  CString name;
  name.Format("%.2f", value);
  for (auto i = found.rbegin(); i != found.rend(); ++i) {
    // The copy is made before the delete below, which removes the item it is copied from.
    auto* moved = new CStatusItem(*m_pSigFile->GetStatusItemAt(*i));
    moved->SetName(name);
    moved->SetSampleRange(sample, sample);
    moved->SetTimeRange(time, time);
    m_pSigFile->DeleteStatusItemAt(*i);
    m_pSigFile->AddStatusItem(moved);
  }
}

// Works in sample numbers over the visible range plus one record. With 64 samples, first record 10
// and 5 slots it runs from 640 to 64 * 16 = 1024, or to the file's end if that comes sooner. A
// label needs only to overlap the range, a break must lie wholly inside it.
void CCalTraceWindow::DrawLabels(CDC& dc) {
  const LONG samples = static_cast<LONG>(m_nSamplesRec);
  const LONG a = m_nFirstRecord * samples;
  const LONG e = std::min<LONG>(samples * (m_nFirstRecord + m_nSlots + 1), m_pSigFile->GetNumRecords() * samples);
  for (UINT i = 0; i < m_pSigFile->GetNumStatusItems(); ++i) {
    const CStatusItem* item = m_pSigFile->GetStatusItemAt(i);
    if (!item || !item->GetGroup()) continue;
    if (item->GetGroup()->GetGroupID() == StsGroupId::kCalibrationLabel && item->GetEndSample() >= a &&
        item->GetBeginSample() <= e) {
      const int channel = ChannelOfLabel(item->GetChannel());
      if (channel >= 0 && m_arrIncluded[static_cast<size_t>(channel)]) DrawInstantaneousLabel(dc, *item);
    }
    if (item->GetGroup()->GetGroupType() == kBreakGroupType && item->GetBeginSample() >= a && item->GetEndSample() <= e)
      DrawStatusBreak(dc, *item);
  }
}

void CCalTraceWindow::DrawInstantaneousLabel(CDC& dc, const CStatusItem& item) {
  CFont* oldFont = dc.SelectObject(&m_LabelFont);
  const LONG samples = static_cast<LONG>(m_nSamplesRec);
  // Splits the sample number into record and offset: sample 700 at 64 per record is record 10,
  // offset 60. With first record 8 that gives x = 2 * 64 + 60 = 188.
  const LONG r = item.GetBeginSample() / samples;
  const LONG s = item.GetBeginSample() - r * samples;
  const int x = static_cast<int>((r - m_nFirstRecord) * samples + s);
  const CString text = item.GetName().IsEmpty() ? item.GetGroup()->GetGroupName() : item.GetName();
  // Only the sign matters: negative voltages lie above the band's centre, so their label goes
  // above the trace, the others below. The leading space in the name is skipped by atof, and text
  // without a number counts as 0.
  const double v = std::atof(text.GetString());
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  const int h = metrics.tmHeight;
  const int average = metrics.tmAveCharWidth;
  const int w = text.GetLength() * average;
  const int channel = ChannelOfLabel(item.GetChannel());
  if (channel < 0) {
    Report(__LINE__);
    dc.SelectObject(oldFont);
    return;
  }
  // Stays 0 if the record cannot be read, which puts the label at the band's centre.
  float value = 0.0f;
  if (GetFmtCapturonAt(r, m_pCurrentRec.get())) {
    m_pDspRec->Assign(m_pCurrentRec.get(), m_nSamplesRec, static_cast<float>(m_pMontage->GetBaseFrequency()));
    value = m_pDspRec->GetAt(static_cast<UINT>(channel), static_cast<UINT>(s));
  }
  // Counts the included channels with a lower montage index. This agrees with the bands in
  // DrawRecord as long as the calibration list is in ascending order and holds every included
  // channel.
  int row = 0;
  for (int c = 0; c < channel; ++c) row += m_arrIncluded[static_cast<size_t>(c)] ? 1 : 0;
  int y = static_cast<int>(value * PixelsPerVolt(static_cast<UINT>(channel))) + BandCentre(row);

  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* oldPen = dc.SelectObject(&black);
  dc.MoveTo(x, y);
  y = v < 0 ? y - h : y + h;
  dc.LineTo(x, y);
  dc.SelectObject(oldPen);
  if (y < m_rcClient.top) y = m_rcClient.top;
  if (y > m_rcClient.bottom - GetSystemMetrics(SM_CXHSCROLL)) y = m_rcClient.bottom - h;
  if (y <= 0) y = v < 0 ? 2 * h : 0;
  CRect box;
  box.top = v < 0 ? y - h : y;
  box.bottom = v < 0 ? y : y + h;
  const int left = x - w / 2 - 2;
  box.left = std::max(left, 0);
  // Near the left edge the box starts at 0 and is given the full text width to the right of x
  // instead of half of it.
  box.right = left < 0 ? x + w + 2 : x + w / 2 + 2;
  CBrush fill(item.GetGroup()->GetGroupColor());
  CBrush frame(RGB(0, 0, 0));
  dc.FillRect(&box, &fill);
  dc.FrameRect(&box, &frame);
  const UINT oldAlign = dc.SetTextAlign(TA_CENTER);
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  int tx = std::max(x - w / 2, 0);
  // Characters are set one by one at the average width, because the box was sized as length times
  // that width; the font's own spacing could make the text wider or narrower than the box.
  for (int i = 0; i < text.GetLength(); ++i) {
    dc.TextOut(tx, box.top, text.Mid(i, 1));
    tx += average;
  }
  dc.SetBkMode(oldMode);
  dc.SetTextAlign(oldAlign);
  dc.SelectObject(oldFont);
}

void CCalTraceWindow::DrawStatusBreak(CDC& dc, const CStatusItem& item) {
  const LONG samples = static_cast<LONG>(m_nSamplesRec);
  const LONG r = item.GetBeginSample() / samples;
  const LONG s = item.GetBeginSample() - r * samples;
  const int x = static_cast<int>((r - m_nFirstRecord) * samples + s);
  CPen pen(PS_SOLID, 1, item.GetGroup()->GetGroupColor());
  CPen* old = dc.SelectObject(&pen);
  // Three one-pixel lines side by side make the break three pixels wide, centred on its sample.
  for (int dx = -1; dx <= 1; ++dx) {
    dc.MoveTo(x + dx, m_rcClient.top);
    dc.LineTo(x + dx, m_rcClient.bottom);
  }
  dc.SelectObject(old);
}

// ---- Layout, sensitivity and scrolling ------------------------------------------------------------------

void CCalTraceWindow::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  HideCursor();
  if (cx > 0) {
    if (m_nSamplesRec == 0) {
      Report(__LINE__);
    } else {
      // The extra slot is for the partly visible column at the right: 400 / 64 + 1 = 7. The slot
      // count is set only here, so a changed record length takes effect on it at the next resize.
      m_nSlots = cx / static_cast<int>(m_nSamplesRec) + 1;
      if (m_nWriteSlot >= m_nSlots) m_nWriteSlot = 0;
    }
  }
  // Updated after HideCursor, because the cursor must be erased with the same top and bottom it
  // was drawn with.
  GetClientRect(&m_rcClient);
  Invalidate(TRUE);
}

void CCalTraceWindow::IncreaseSensitivity() {
  // Halving volts per millimetre doubles the height of the traces, for example from 0.05 to 0.025.
  for (float& sensitivity : m_arrSensitivity) sensitivity /= 2.0f;
  if (!m_bRecording && GetSafeHwnd()) Invalidate(TRUE);
}

void CCalTraceWindow::DecreaseSensitivity() {
  for (float& sensitivity : m_arrSensitivity) sensitivity *= 2.0f;
  if (!m_bRecording && GetSafeHwnd()) Invalidate(TRUE);
}

void CCalTraceWindow::PageLeft() {
  if (!m_bRecording) GotoRecord(m_nFirstRecord - m_nSlots);
}
void CCalTraceWindow::PageRight() {
  if (!m_bRecording) GotoRecord(m_nFirstRecord + m_nSlots);
}
void CCalTraceWindow::LineLeft() {
  if (!m_bRecording) GotoRecord(m_nFirstRecord - 1);
}
void CCalTraceWindow::LineRight() {
  if (!m_bRecording) GotoRecord(m_nFirstRecord + 1);
}
void CCalTraceWindow::Home() {
  if (!m_bRecording) GotoRecord(0);
}
void CCalTraceWindow::End() {
  if (!m_bRecording) GotoRecord(LastRecord());
}

void CCalTraceWindow::OnHScroll(UINT code, UINT position, CScrollBar* bar) {
  if (m_bRecording || !m_pSigFile) return;
  // Hidden before anything scrolls; otherwise the cursor's pixels would move with the picture and
  // the second XOR drawing would miss them.
  HideCursor();
  CWnd::OnHScroll(code, position, bar);
  switch (code) {
    case SB_LINELEFT: GotoRecord(m_nFirstRecord - 1); break;
    case SB_LINERIGHT: GotoRecord(m_nFirstRecord + 1); break;
    case SB_PAGELEFT: GotoRecord(m_nFirstRecord - m_nSlots); break;
    case SB_PAGERIGHT: GotoRecord(m_nFirstRecord + m_nSlots); break;
    // The scroll bar counts from 1 and records from 0; GotoRecord adds the 1 back when it sets the
    // position.
    case SB_THUMBPOSITION: GotoRecord(static_cast<LONG>(position) - 1); break;
    case SB_LEFT: GotoRecord(0); break;
    case SB_RIGHT: GotoRecord(LastRecord()); break;
    default: break;
  }
}

void CCalTraceWindow::GotoRecord(LONG record) {
  if (!m_pSigFile) return;
  // An empty file has a last record of -1, so the upper limit is raised to 0 to keep the clamp's
  // bounds in order.
  record = std::clamp<LONG>(record, 0, std::max<LONG>(LastRecord(), 0));
  if (record == m_nFirstRecord) return;
  const LONG d = m_nFirstRecord - record;
  m_nFirstRecord = record;
  const int width = static_cast<int>(m_nSamplesRec);
  CRect area(0, 0, m_nSlots * width, m_rcClient.Height());
  if (GetSafeHwnd()) {
    if (std::labs(d) < m_nSlots) {
      // Going from record 10 to 8 gives d = 2, which moves the picture two columns to the right. A
      // jump of m_nSlots or more leaves nothing to reuse and repaints the whole area.
      ScrollWindow(static_cast<int>(d) * width, 0, &area, &area);
      if (d > 0) {
        CRect strip(-1, 0, 2 * static_cast<int>(d) * width + 1, m_rcClient.Height());
        InvalidateRect(&strip, TRUE);
      }
    } else {
      InvalidateRect(&area, TRUE);
    }
    SetScrollPos(SB_HORZ, static_cast<int>(m_nFirstRecord + 1));
  }
}

// ---- Cursor --------------------------------------------------------------------------------------------

void CCalTraceWindow::OnLButtonDown(UINT, CPoint point) {
  if (m_bRecording) return;
  // Capture keeps mouse moves coming once the pointer leaves the window, which is what lets
  // OnMouseMove scroll at the edges.
  SetCapture();
  ShowCursor(point);
}

void CCalTraceWindow::OnMouseMove(UINT flags, CPoint point) {
  if (m_bRecording) return;
  if (point.x > m_rcClient.right) {
    HideCursor();
    LineRight();
  } else if (point.x < m_rcClient.left) {
    HideCursor();
    LineLeft();
  }
  if (GetCapture() == this && (flags & MK_LBUTTON)) ShowCursor(point);
}

void CCalTraceWindow::OnLButtonUp(UINT, CPoint) {
  if (m_bRecording) return;
  ReleaseCapture();
  // Forgetting the row makes the next press report its channel to the owner even if it is the same
  // one. The cursor itself stays, so GetCursorParameters still answers after the button is
  // released.
  m_nActiveRow = -1;
  if (m_pOwner) m_pOwner->SetActiveChannel(-1);
}

void CCalTraceWindow::ShowCursor(CPoint point) {
  // Erases at the stored coordinates, before GetVoltValue computes new ones. If the new point has
  // no value, no cursor is left showing.
  if (m_bCursorShown) DrawCursor(m_ptCursor.x, m_nCursorY);
  m_bCursorShown = 0;
  if (!GetVoltValue(point.x, point.y)) return;
  m_ptCursor = point;
  m_nCursorY = static_cast<int>(m_fCursorPosition);
  DrawCursor(m_ptCursor.x, m_nCursorY);
  m_bCursorShown = 1;
}

void CCalTraceWindow::HideCursor() {
  if (m_bCursorShown && GetSafeHwnd()) DrawCursor(m_ptCursor.x, m_nCursorY);
  m_bCursorShown = 0;
}

void CCalTraceWindow::DrawCursor(int x, int y) {
  if (!GetSafeHwnd()) return;
  CClientDC dc(this);
  // On a white background the cyan pen turns pixels red, as (0, 255, 255) XOR (255, 255, 255) is
  // (255, 0, 0). Pen, box size and client rectangle must be the same in both drawings for the
  // cursor to vanish.
  const int oldRop = dc.SetROP2(R2_XORPEN);
  CPen pen(PS_SOLID, 1, kCursorColor);
  CPen* old = dc.SelectObject(&pen);
  const int half = kCursorBox / 2;
  const POINT box[] = {{x - half, y - half}, {x + half, y - half}, {x + half, y + half}, {x - half, y + half},
                       {x - half, y - half}};
  dc.Polyline(box, 5);
  dc.MoveTo(x, m_rcClient.top);
  dc.LineTo(x, m_rcClient.bottom);
  dc.SelectObject(old);
  dc.SetROP2(oldRop);
}

int CCalTraceWindow::GetVoltValue(int x, int y) {
  // A negative x is refused here because integer division rounds towards zero: -5 / 64 would pick
  // the first visible record with an offset of -5.
  if (!m_pSigFile || m_nVisibleRows == 0 || m_arrValid.GetSize() == 0 || m_nSamplesRec == 0 || x < 0) return 0;
  const int rowHeight = std::max(m_rcClient.Height() / static_cast<int>(m_nVisibleRows), 1);
  // With height 403 and 4 rows a band is 100 pixels, so y = 250 is row 2, but y = 402 gives row 4,
  // which does not exist. The loop below then runs to the end of the list and keeps the last row
  // it counted.
  const int row = std::min(std::max(y, 0) / rowHeight, static_cast<int>(m_nVisibleRows));
  int counted = -1;
  INT_PTR position = 0;
  for (INT_PTR p = 0; p < m_arrValid.GetSize(); ++p) {
    position = p;
    if (m_arrIncluded[m_arrValid[p]]) ++counted;
    if (counted == row) break;
  }
  const int shownRow = std::max(counted, 0);
  // The owner is told only when the row changes, and before the record is checked, so the active
  // channel follows the pointer even past the last record.
  if (shownRow != m_nActiveRow) {
    m_nActiveRow = shownRow;
    if (m_pOwner) m_pOwner->SetActiveChannel(shownRow);
  }
  const LONG samples = static_cast<LONG>(m_nSamplesRec);
  // With 64 samples per record and first record 10, x = 200 is record 13, offset 8, and the
  // cursor's sample becomes 13 * 64 + 8 = 840.
  const LONG r = x / samples + m_nFirstRecord;
  const LONG s = x % samples;
  if (r < 0 || r > LastRecord() || !GetFmtCapturonAt(r, m_pCurrentRec.get())) return 0;
  const UINT channel = m_arrValid[position];
  m_pDspRec->Assign(m_pCurrentRec.get(), m_nSamplesRec, static_cast<float>(m_pMontage->GetBaseFrequency()));
  m_fCursorValue = m_pDspRec->GetAt(channel, static_cast<UINT>(s));
  // Uses the same scale and band centre as DrawRecord, so the cursor box sits on the trace
  // whatever the pointer's height within the band.
  m_fCursorPosition = m_fCursorValue * PixelsPerVolt(channel) + static_cast<float>(BandCentre(shownRow));
  m_nCursorSample = r * samples + s;
  m_CursorTime = m_pDspRec->GetTime();
  m_nCursorPos = static_cast<int>(position);
  if (m_pOwner) {
    const CALCHANINFO info = m_pOwner->GetCalibrationFactorsAt(m_nCursorPos);
    CString text;
    text.Format("%s %s %.2f V", info.strName.GetString(), KvtGetTraceTypeName(info.nType), m_fCursorValue);
    m_pOwner->SetDlgItemText(kReadOutId, CString(kReadOutTabs) + text);
  }
  return 1;
}

// The values are those stored by the last successful GetVoltValue. Without a cursor the output
// arguments are left untouched.
int CCalTraceWindow::GetCursorParameters(float& value, LONG& sample, int& position, CSDateTime& time) const {
  if (!m_bCursorShown) return 0;
  value = m_fCursorValue;
  sample = m_nCursorSample;
  position = m_nCursorPos;
  time = m_CursorTime;
  return 1;
}
