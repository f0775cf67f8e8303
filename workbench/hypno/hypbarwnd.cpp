/*
 * Draws the stages of one hypnogram store over a window of 1 to 24 hours and lets the user drag a
 * cursor along them. The x value is the epoch index, and the Eval methods read the active store,
 * so ActivateHypInfo has to come before the modes, the paging and the texts have an effect.
 * Changes of window length and cursor position meet in SetCursorPos, which settles the cursor on a
 * staged epoch and pages the view to it. A mouse drag moves the cursor inside the view without
 * paging. In the other direction, the store calls RefreshEpoch when an epoch changes.
 */
#include "workbench/hypno/hypbarwnd.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "bedrock/assertion.h"
#include "commons/commonsmodule.h"
#include "platform/ui/frame.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/hypno/hypbar.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/plot/plottitle.h"
#include "workbench/plot/saturatingcast.h"

namespace {

const char kHypBarWndUnit[] = "hypbrwnd";

constexpr int kNoStage = -1;
constexpr int kNumWndLens = CHypBarWnd::kNumWndLens;
// By window-length index: hours shown, tick step and tick alignment in seconds.
constexpr int kHours[kNumWndLens] = {1, 2, 4, 8, 12, 16, 24};
constexpr double kTickStep[kNumWndLens] = {900, 1800, 3600, 3600, 5400, 7200, 10800};
// The alignment only picks where the first tick stands in real-time mode; the step sets the
// distance between ticks. At 24 hours the first tick goes to a whole hour, say 22:00, and the step
// leads on to 01:00.
constexpr int kTickAlign[kNumWndLens] = {900, 1800, 3600, 3600, 3600, 3600, 3600};

constexpr UINT kEpochString = 22189;
constexpr UINT kUnclassifiedString = 23432;
constexpr UINT kPositionString = 23433;
constexpr UINT kInterruptionString = 23664;
constexpr UINT kUnknownPositionString = 23673;
constexpr UINT kArtefactString = 60074;

constexpr COLORREF kLabelColor = RGB(255, 0, 0);
constexpr COLORREF kValueColor = RGB(0, 0, 255);

// The midnight that elapsed times count from.
CSDateTime Midnight() { return CSDateTime(2000, 1, 1, 0, 0, 0, 0); }

// Commons' stage texts by code, standard and neonate staging; 0: this library's "Unterbrechung".
UINT StageString(int code, int stageType) {
  static const UINT kStandard[10] = {13, 14, 15, 16, 17, 18, 19, 0, 0, 20};
  static const UINT kNeonate[10] = {22, 23, 24, 25, 0, 26, 19, 0, 0, 28};
  // An unstaged epoch arrives here as -1 and gets 0 like codes 7 and 8, so FormatStage answers the
  // interruption text for it.
  if (code < 0 || code > 9) return 0;
  return stageType == 2 ? kStandard[code] : kNeonate[code];
}

}  // namespace

BEGIN_MESSAGE_MAP(CHypBarWnd, CSleepHypWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CHypBarWnd::CHypBarWnd(CWnd* owner) : m_pOwnerBar(owner) {
  m_dCursorX = 0;
  m_bCursorVisible = TRUE;
  SetXDataRange(0, 1, 1);
  SetXRange(0, 1);
}

CHypBarWnd::~CHypBarWnd() = default;

// The settings need the created window, so they follow the base's Create. The active store is
// cleared here too, so ActivateHypInfo must come after Create.
BOOL CHypBarWnd::Create(LPCSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CSleepHypWnd::Create(name, style, rect, parent, id)) return FALSE;
  SetStyle(XAxisBand | XAxisLabels | YAxisBand | YAxisLabels | TitleBand);
  SetAutoModeOn(FALSE);
  SetHScrollOn(FALSE);
  SetCurrentTool(1);
  SetShowRempOn(FALSE);
  SetToolbarModeOn(TRUE);
  SetXTicksMode(1);
  m_nBarColorMode = 1;
  m_pActiveInfo = nullptr;
  m_nSecondHypo = 0;
  SetAmpCursorColor(RGB(0, 255, 255));
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// The store

void CHypBarWnd::ActivateHypInfo(CHypInfo* info) {
  // Set ahead of the loop, because EvalHyp reads the stages through m_pActiveInfo. Without a
  // staged epoch the loop ends at -1 and the range becomes 0 to 0.
  m_pActiveInfo = info;
  if (info) {
    int last = static_cast<int>(info->GetNumEpochs()) - 1;
    while (last >= 0 && EvalHyp(last) == kNoStage) --last;
    SetXDataRange(0, std::max(last, 0), 1);
    // A store that is replaced later keeps this pointer. It compares GetActiveInfo with itself
    // before it uses the window, and so stays quiet while another store is shown.
    info->SetHypBarWnd(this);
  }
  if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CHypBarWnd::RefreshEpoch(UINT epoch) {
  if (m_pActiveInfo) RefreshXDataRegion(epoch, epoch);
}

// x is tested before the cast because the store reports an index out of range as a failed
// assertion, and PlaceCursor can step past the last epoch. The form !(x >= 0) also turns away NaN.
int CHypBarWnd::EvalHyp(double x) {
  if (!m_pActiveInfo || !(x >= 0) || x >= m_pActiveInfo->GetNumEpochs()) return kNoStage;
  return m_pActiveInfo->GetHypStgAt(static_cast<UINT>(x));
}

void CHypBarWnd::EvalSao2(double x, float& min, float& max) {
  min = max = 0;
  if (m_pActiveInfo) m_pActiveInfo->GetSao2At(SaturatingCast<UINT>(x), min, max);
}

void CHypBarWnd::EvalPap(double x, float& a, float& b) {
  a = b = 0;
  if (m_pActiveInfo) m_pActiveInfo->GetPapAt(SaturatingCast<UINT>(x), a, b);
}

int CHypBarWnd::EvalBodyPos(double x) {
  return m_pActiveInfo ? m_pActiveInfo->GetBodyPosAt(SaturatingCast<UINT>(x)) : 0;
}

int CHypBarWnd::EvalRealIndex(double x) {
  return m_pActiveInfo ? m_pActiveInfo->GetRealEpochIx(SaturatingCast<UINT>(x)) : -1;
}

// ---------------------------------------------------------------------------------------------------------
// Modes

void CHypBarWnd::SetRealTimeOn(BOOL on) {
  if (!m_pActiveInfo) return;
  m_bRealTimeOn = on;
  if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

// Eight hours of 30-second epochs are 8 * 3600 / 30 = 960. The lower limit of 1 also matters to
// SetCursorPos, whose paging loop adds this value and would not end with 0.
UINT CHypBarWnd::WindowEpochs() const {
  const float length = m_pActiveInfo ? m_pActiveInfo->GetEpochLength() : 30.0F;
  // A window shorter than one epoch (epochs of hours) still holds one.
  return std::max(SaturatingCast<UINT>(std::floor(kHours[m_nWndLenIx] * 3600.0 / length)), 1U);
}

void CHypBarWnd::SetWndLenIx(int index) {
  if (!m_pActiveInfo) return;
  KVT_ASSERT(index >= 0 && index < kNumWndLens, kHypBarWndUnit);
  if (index < 0 || index >= kNumWndLens) return;
  m_nWndLenIx = index;
  // Placing the cursor again on its own epoch is what pages the view to the new length.
  SetCursorPos(GetCursorEpoch());
  if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

void CHypBarWnd::MoveNextWndLen() {
  if (m_pActiveInfo) SetWndLenIx(m_nWndLenIx == kNumWndLens - 1 ? 0 : m_nWndLenIx + 1);
}

void CHypBarWnd::MovePrevWndLen() {
  if (m_pActiveInfo) SetWndLenIx(m_nWndLenIx == 0 ? kNumWndLens - 1 : m_nWndLenIx - 1);
}

void CHypBarWnd::SetDisplayRange(double from, double to) {
  if (!m_pActiveInfo) return;
  // This range bounds the cursor search only: SetWndLenIx leads to SetCursorPos, which replaces it
  // with a page of the chosen length.
  SetXRange(from, to);
  // The span is turned back into hours: 960 epochs of 30 seconds give 8, which is index 3. Hours
  // that are not in kHours, such as 3, select index 0.
  const long long hours = SaturatingCast<long long>(m_pActiveInfo->GetEpochLength() * (to - from) / 3600);
  const int* found = std::find(std::begin(kHours), std::end(kHours), hours);
  SetWndLenIx(found == std::end(kHours) ? 0 : static_cast<int>(found - std::begin(kHours)));
}

void CHypBarWnd::GetDisplayRange(double& from, double& to) const { GetXRange(from, to); }

void CHypBarWnd::ColorHypBarWnd() {
  if (!::IsWindow(m_hWnd)) return;
  if (m_pActiveInfo) Draw(m_pActiveInfo->GetStageType(), m_nBarColorMode);
  Invalidate(TRUE);
  if (CFrameWnd* frame = GetParentFrame()) frame->RecalcLayout(TRUE);
}

// ---------------------------------------------------------------------------------------------------------
// The cursor

double CHypBarWnd::PlaceCursor(double x) {
  // Two probes move away from x one epoch at a time. The right one is tested first, which gives a
  // tie to the later epoch: from 10, with stages at 8 and 12, the answer is 12. A probe at its
  // edge of the view rests while the other goes on.
  double r = x, l = x;
  for (;;) {
    if (EvalHyp(r) != kNoStage) return r;
    if (EvalHyp(l) != kNoStage) return l;
    const bool right = r < m_dXMax, left = l > m_dXMin;
    if (!right && !left) return -1;
    if (right) r += 1;
    if (left) l -= 1;
  }
}

void CHypBarWnd::SetCursorPos(UINT epoch) {
  if (!m_pActiveInfo) return;
  const UINT epochs = m_pActiveInfo->GetNumEpochs();
  KVT_ASSERT(epoch <= epochs, kHypBarWndUnit);
  if (epoch > epochs) return;
  if (epoch == epochs && epoch != 0) epoch = epochs - 1;
  // The search uses the view as it stands before paging. If it finds nothing, the requested epoch
  // is used unchanged.
  const double placed = PlaceCursor(epoch);
  if (placed >= 0) epoch = static_cast<UINT>(placed);
  const UINT w = WindowEpochs();
  // Pages start at multiples of w. With 2881 epochs and w = 1920 (16 hours of 30-second epochs),
  // epoch 2000 first gives start 1920. Since 1920 + 1920 passes the end, the page moves back to
  // 2881 - 1920 - 1 = 960 and shows 960 to 2880, the last index.
  UINT start = 0;
  while (start + w < epoch) start += w;
  if (start + w >= epochs) start = epochs >= w ? epochs - w - 1 : 0;
  SetXRange(start, static_cast<double>(start) + w);
  HideCursor();
  DisplayCursor(epoch, kNoValue);
  m_bCursorVisible = TRUE;
}

void CHypBarWnd::SetCursorPos(CSDateTime time) {
  if (!m_pActiveInfo) return;
  // Caught ahead of GetEpochIndex, which treats times before the start as the start and would put
  // the cursor on epoch 0.
  if (time == CSDateTime(1000, 1, 1, 0, 0, 0, 0)) {
    HideCursor();
    return;
  }
  SetCursorPos(m_pActiveInfo->GetEpochIndex(time));
}

void CHypBarWnd::SetCursorRPos(UINT realIndex) {
  if (!m_pActiveInfo) return;
  const UINT epochs = m_pActiveInfo->GetNumEpochs();
  // The 0xFFFFFFFF that GetCursorRPos gives for an unstaged epoch becomes -1 in the comparison and
  // matches the first unstaged epoch.
  UINT epoch = 0;
  while (epoch < epochs && m_pActiveInfo->GetRealEpochIx(epoch) != static_cast<int>(realIndex)) ++epoch;
  SetCursorPos(epoch);
}

UINT CHypBarWnd::GetCursorEpoch() const { return SaturatingCast<UINT>(m_dCursorX); }

UINT CHypBarWnd::GetCursorRPos() const {
  if (!m_pActiveInfo) return GetCursorEpoch();
  return static_cast<UINT>(m_pActiveInfo->GetRealEpochIx(GetCursorEpoch()));
}

CSDateTime CHypBarWnd::GetCursorRTime() const {
  if (!m_pActiveInfo) return CSDateTime(2000, 1, 1, 1, 1, 0, 0);
  return m_pActiveInfo->GetEpochRealTime(GetCursorEpoch());
}

void CHypBarWnd::SetCursorEpoch(int) { m_dCursorX = 0; }

// ---------------------------------------------------------------------------------------------------------
// Texts

const char* CHypBarWnd::FormatStage(int code, int stageType) {
  if (!m_pActiveInfo) return nullptr;
  if (stageType != 1 && stageType != 2) return m_strBuffer;
  const UINT id = StageString(code, stageType);
  m_strBuffer = id ? CommonsLoadString(id) : CString(KvtLoadString(kInterruptionString));
  return m_strBuffer;
}

const char* CHypBarWnd::FormatBP(int code) {
  if (!m_pActiveInfo) return nullptr;
  static const UINT kPositions[7] = {kUnknownPositionString, 22196, 0, 22197, 22199, 22200, 22201};
  // A position that was never set is FLT_MAX cast to int, which lies outside the table and gives
  // an empty text, as code 2 does.
  const UINT id = code >= 0 && code < 7 ? kPositions[code] : 0;
  m_strBuffer = id ? CString(KvtLoadString(id)) : CString();
  return m_strBuffer;
}

const char* CHypBarWnd::FormatXValue(double x) {
  m_strBuffer.Empty();
  if (!m_pActiveInfo) return m_strBuffer;
  const UINT epoch = SaturatingCast<UINT>(x);
  CSDateTime time = m_bRealTimeOn ? m_pActiveInfo->GetEpochRealTime(epoch)
                                  : Midnight() + m_pActiveInfo->GetEpochElapsedTime(epoch);
  // The quarter epoch equals the tolerance in GetNextXTick, so a tick on an epoch that starts
  // slightly early still reads as the full time: 21:59:53 plus 7.5 seconds is shown as 22:00.
  time += CSTimeSpan(m_pActiveInfo->GetEpochLength() / 4.0);
  m_strBuffer.Format("%d:%02d", time.GetHour(), time.GetMinute());
  return m_strBuffer;
}

// ---------------------------------------------------------------------------------------------------------
// Ticks

BOOL CHypBarWnd::GetNextXTick(double from, double to, double& x) {
  if (!m_pActiveInfo) return FALSE;
  const double length = m_pActiveInfo->GetEpochLength();
  // A call with x at the left edge starts a new run and sets m_dTickStep for the calls that
  // follow. At 8 hours and 30-second epochs it is 3600 / 30 = 120 epochs.
  if (x == from) {
    m_dTickStep = kTickStep[m_nWndLenIx] / length;
    if (!m_bRealTimeOn) return TRUE;
    const int align = kTickAlign[m_nWndLenIx];
    const double last = std::min(std::trunc(to), m_dXDataMax);
    for (double i = std::trunc(from); i < last; i += 1) {
      const CSDateTime time = m_pActiveInfo->GetEpochRealTime(SaturatingCast<UINT>(i));
      // Seconds since the last aligned time of day. With 30-second epochs and an alignment of
      // 3600, remainders up to 7 and from 3593 on are accepted; the upper group holds epochs that
      // start just before the tick time.
      const int remainder =
          static_cast<int>((time.GetHour() * 3600 + time.GetMinute() * 60 + time.GetSecond()) % align);
      if (remainder <= length / 4 || remainder >= align - length / 4) {
        x = i;
        return TRUE;
      }
    }
    // No epoch in view starts near a tick time: one tick, at the left edge.
    x = from;
    // One more than the width of the view, so a step from the left edge lands beyond it and the
    // run ends.
    m_dTickStep = to - from + 1;
    return TRUE;
  }
  const double next = x + m_dTickStep;
  if (next > to || next > m_dXDataMax) return FALSE;
  x = next - m_dXStep;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// The title block

CString CHypBarWnd::Sao2Text() {
  const double c = m_dCursorX;
  if (EvalHyp(c) == kNoStage) return "N/A";
  float min = 0, max = 0;
  EvalSao2(c, min, max);
  // The order of the tests matters: both markers are negative, so the max < 0 test below would
  // blank them if it came first.
  if (min == -FLT_MAX || max == -FLT_MAX) return KvtLoadString(kArtefactString);
  if (min == -FLT_MIN || max == -FLT_MIN) return "N/A";
  // An epoch whose SpO2 was never set shows nothing (as its PAP does).
  if (min == FLT_MAX || max == FLT_MAX || max < 0) return CString();
  CString text;
  text.Format("%3.0f -%3.0f", min, max);
  return text;
}

CString CHypBarWnd::PapText() {
  float a = 0, b = 0;
  EvalPap(m_dCursorX, a, b);
  if (a == -FLT_MAX || b == -FLT_MAX) return KvtLoadString(kArtefactString);
  // Testing a is enough: an epoch never set holds FLT_MAX in both values, and the two-value
  // SetPapAt stores the larger one first.
  if (a == FLT_MAX) return CString();
  // Needs an active store; DisplayWindowTitle checks for one before it calls this.
  const UINT type = m_pActiveInfo->GetPapType();
  KVT_ASSERT(type <= 1, kHypBarWndUnit);
  CString text;
  // In type 0 the second value is a filler 0 from SetPapAt, so it is left out. Type 1 shows the
  // higher value, then the lower.
  if (type == 0) text.Format("%.1f", a);
  if (type == 1) text.Format("%.1f\\%.1f", a, b);
  return text;
}

void CHypBarWnd::DisplayWindowTitle(BOOL) {
  if (!m_pActiveInfo || !::IsWindow(m_hWnd)) return;
  LOGFONT description{};
  description.lfHeight = 15;
  description.lfWeight = FW_NORMAL;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfOutPrecision = OUT_DEVICE_PRECIS;
  std::snprintf(description.lfFaceName, sizeof description.lfFaceName, "%s", "Arial");
  CFont font;
  font.CreateFontIndirect(&description);
  CPlotTitle title(this, &font, m_uTitlePlacement);
  const double c = m_dCursorX;
  const UINT epoch = GetCursorEpoch();
  CString line;  // the template the columns stand at
  // A label or a value at the end of the template, filled up to its column's template word when given.
  auto field = [&](COLORREF color, const CString& text, const CString& fill, const CString& grow) {
    title.SetTextColor(color);
    if (fill.IsEmpty())
      title.Draw(title.Width(line), text);
    else
      title.DrawPadded(title.Width(line), text, fill);
    // The template grows by a fixed sample and not by the text drawn, so the columns keep their
    // places when values change length.
    line += grow;
  };

  field(kLabelColor, m_bRealTimeOn ? " R" : " E", CString(), " E");
  // Clock times get nearly half a second added here. Elapsed times do not, since
  // GetEpochElapsedTime has already rounded them to whole seconds.
  const CSDateTime time = m_bRealTimeOn ? m_pActiveInfo->GetEpochRealTime(epoch) + CSTimeSpan(0.499)
                                        : Midnight() + m_pActiveInfo->GetEpochElapsedTime(epoch);
  field(kValueColor, time.AsString(2), "22:59:59", "22:59:59");
  const CString epochLabel = CString(" ") + KvtLoadString(kEpochString);
  field(kLabelColor, epochLabel, CString(), epochLabel);
  CString number;
  number.Format("%d:%d", epoch + 1, m_pActiveInfo->GetNumValidEpochs());
  field(kValueColor, number, "9999:9999", "9999:9999");
  const CString unclassified = CString(" ") + KvtLoadString(kUnclassifiedString);
  // Copied at once, because FormatStage returns the shared buffer that FormatBP overwrites further
  // down.
  field(kValueColor, " " + CString(FormatStage(EvalHyp(c), m_pActiveInfo->GetStageType())), unclassified,
        unclassified);
  const CString position = CString(" ") + KvtLoadString(kPositionString);
  field(kLabelColor, position, CString(), position);
  const CString unknown(KvtLoadString(kUnknownPositionString));
  field(kValueColor, FormatBP(EvalBodyPos(c)), unknown, unknown);
  field(kLabelColor, "SpO2:", CString(), "SpO2:");
  field(kValueColor, Sao2Text(), "000-100", "000-100");
  field(kLabelColor, "PAP:", CString(), "PAP:");
  field(kValueColor, PapText(), "999,999.9", "999,999");
  field(kLabelColor, "H:", CString(), "H:");
  number.Format("%d", m_pActiveInfo->GetHypNum());
  field(kValueColor, number, CString(), CString());
}

// ---------------------------------------------------------------------------------------------------------
// Painting and the mouse

void CHypBarWnd::OnPaint() {
  if (m_pActiveInfo && m_pActiveInfo->HasOneEpoch()) {
    Draw(m_pActiveInfo->GetStageType(), m_nBarColorMode);
    m_pActiveInfo->SetWaitForPaint(FALSE);
    return;
  }
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CBrush face(::GetSysColor(COLOR_BTNFACE));
  dc.FillRect(&client, &face);
}

double CHypBarWnd::DragX(CPoint point) {
  // The data maximum is applied first and the view second, so data that ends left of the view
  // gives m_dXMin. The inner std::max keeps the upper limit from falling below the lower one,
  // which std::clamp does not allow.
  const double x = std::min(ClientToXValue(point.x), m_dXDataMax);
  return std::clamp(x, m_dXMin, std::max(m_dXMin, m_dXMax));
}

void CHypBarWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  if (!m_pActiveInfo) return;
  const double x = std::min(ClientToXValue(point.x), m_dXDataMax);
  // With the mouse captured, moves and the button release reach this window even when the pointer
  // has left it; otherwise a release outside would leave m_bDrag set.
  SetCapture();
  m_bDrag = TRUE;
  DisplayCursor(x, kNoValue);
  CWnd::OnLButtonDown(nFlags, point);
}

void CHypBarWnd::OnMouseMove(UINT nFlags, CPoint point) {
  if (m_bDrag) DisplayCursor(DragX(point), kNoValue);
  CWnd::OnMouseMove(nFlags, point);
}

void CHypBarWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  if (m_bDrag) {
    // Where no staged epoch lies in view, the cursor stays where the drag put it (-1 is not shown).
    DisplayCursor(PlaceCursor(DragX(point)), kNoValue);
    ReleaseCapture();
    m_bDrag = FALSE;
    // The tool bar hears of the drag only now, and tells its frame.
    if (auto* bar = dynamic_cast<CHypBar*>(m_pOwnerBar)) bar->CursorMoved();
  }
  CWnd::OnLButtonUp(nFlags, point);
}
