/*
 * Draws a step line of stage codes over a time axis, with optional colour fills, REMP bars, row
 * labels, a title block and printed pages. EvalHyp gives the code at x, StageAt guards it with the
 * data range, and TransformStageToY turns it into a height; Steps ties these together for both
 * walks. The screen and print methods prepare a canvas and an item range, then share WalkItems for
 * the normal plot and WalkColumns for the overflow plot. m_nStageType selects the standard (2) or
 * neonate (1) rows and m_bShowRempOn can add a row, and both the frame and the step heights depend
 * on them, so a change of either needs frame and plot redrawn together.
 */
#include "workbench/hypno/sleephypwnd.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/plotcanvas.h"
#include "workbench/plot/plotpaint.h"
#include "workbench/plot/plotsteps.h"
#include "workbench/plot/plottitle.h"
#include "workbench/plot/saturatingcast.h"

namespace {

const char kSleepHypUnit[] = "sleephypwnd";

// The title block's and the frames' strings.
constexpr UINT kSleepHypEpochString = 22189;
constexpr UINT kSleepHypOfString = 22190;
constexpr UINT kSleepHypGapString = 22191;
constexpr UINT kStageString = 22193;
constexpr UINT kSleepHypYesString = 22194;
constexpr UINT kSleepHypNoString = 22195;
constexpr UINT kSleepHypPrintedTitleString = 23437;
constexpr UINT kWakeLabel = 23707;
constexpr UINT kActiveWakeLabel = 23666;
constexpr UINT kQuietSleepLabel = 23667;
constexpr UINT kQuietWakeLabel = 23668;
constexpr UINT kIndeterminateLabel = 23669;
constexpr UINT kMovementLabel = 23670;
constexpr UINT kActiveSleepPeriodLabel = 23671;
constexpr UINT kActiveSleepLabel = 23672;

// -1 means no value and is drawn as a gap; 9 is an epoch that has a value but no row, which leaves
// a hole in the step line.
constexpr int kSleepHypNoStage = -1;
constexpr int kUnscored = 9;
constexpr COLORREF kSleepHypBlack = RGB(0, 0, 0);
// The printed gap runs' colour of a form that fills them, without the gap bitmap.
constexpr COLORREF kPaperGapColor = RGB(255, 255, 0);
// The screen's x ticks of mode 1 hang this many pixels below the plot.
constexpr int kTickBlockLength = 5;

// The solid brushes of the stage colours of one drawing, made when a colour is first used.
class StageBrushes {
 public:
  // The returned brush stays owned by this object and lives as long as it does. Growing the vector
  // moves only the owning pointers, so brushes handed out earlier remain valid. A linear search is
  // enough for the handful of stage colours.
  CBrush* Get(COLORREF color) {
    for (const auto& brush : m_brushes) {
      if (brush.first == color) return brush.second.get();
    }
    m_brushes.emplace_back(color, std::make_unique<CBrush>(color));
    return m_brushes.back().second.get();
  }

 private:
  std::vector<std::pair<COLORREF, std::unique_ptr<CBrush>>> m_brushes;
};

}  // namespace

IMPLEMENT_DYNAMIC(CSleepHypWnd, CRawBaseWnd)

BEGIN_MESSAGE_MAP(CSleepHypWnd, CRawBaseWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CSleepHypWnd::CSleepHypWnd() = default;

CSleepHypWnd::~CSleepHypWnd() = default;

void CSleepHypWnd::SetShowRempOn(BOOL on) {
  // Repaints only on a real change. The whole window is redrawn because the standard layout gains
  // or loses a row, which moves every row line.
  if (on == m_bShowRempOn) return;
  m_bShowRempOn = on;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CSleepHypWnd::SetToolbarModeOn(BOOL on) {
  KVT_ASSERT(::IsWindow(m_hWnd), kSleepHypUnit);
  if (on == m_bToolbarModeOn) return;
  m_bToolbarModeOn = on;
  LOGFONT description{};
  if (on) {
    description.lfHeight = 14;
  } else {
    // The base's default: a cell height of 15/96 of the screen's vertical resolution (the window's contexts
    // are the screen's).
    const HDC screen = ::GetDC(nullptr);
    // At 96 dots per inch this is 96 * 0.15625 = 15; at 120 it is 18.75, cut to 18.
    description.lfHeight = static_cast<LONG>(::GetDeviceCaps(screen, LOGPIXELSY) * 0.15625);
    ::ReleaseDC(nullptr, screen);
  }
  description.lfWeight = FW_NORMAL;
  description.lfCharSet = ANSI_CHARSET;
  description.lfPitchAndFamily = FF_SWISS;
  std::snprintf(description.lfFaceName, sizeof description.lfFaceName, "%s", "Arial");
  CFont font;
  font.CreateFontIndirect(&description);
  SetBaseFont(&font);
  if (!on || !::IsWindow(m_hWnd)) return;
  // Compact bands for the small font: three wide letters beside the rows, and the x labels close under
  // their ticks.
  CClientDC dc(this);
  // The new font must be selected while measuring, since text metrics and extents describe the
  // context's current font. The old one goes back before the context is released.
  CFont* previous = dc.SelectObject(GetBaseFont());
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  // For a font 14 high with a descent of 3 the tick is 14 / 3 + 1 = 5. The x labels' band is then
  // 5 + 14 - 6 + 3 = 16, and a "WWW" 33 wide gives a y axis band of 38.
  const int tick = metrics.tmHeight / 3 + 1;
  const int wide = dc.GetTextExtent("WWW", 3).cx;
  dc.SelectObject(previous);
  SetYAxisPlacement(static_cast<UINT>(wide + tick));
  SetXAxisPlacement(static_cast<UINT>(tick + metrics.tmHeight - 2 * metrics.tmDescent + 3));
}

// ---------------------------------------------------------------------------------------------------------
// Stages, rows and colours

int CSleepHypWnd::EvalHyp(double x) {
  // The tests run in order: outside the data and the two gap stretches give no stage, then 201 to
  // 249 are unscored, and only the rest reaches the pattern.
  if (!IsXValid(x)) return kSleepHypNoStage;
  if ((100 < x && x < 150) || (300 < x && x < 500)) return kSleepHypNoStage;
  if (200 < x && x < 250) return kUnscored;
  // The codes repeat every 7 epochs: x = 9 leaves 2 and gives code 5, x = 14 leaves 0 and gives
  // code 6. A negative x leaves a negative remainder in C++, which must not index the table and so
  // becomes no stage.
  const int remainder = SaturatingCast<int>(x) % 7;
  KVT_ASSERT(remainder >= 0, kSleepHypUnit);
  static const int kPattern[7] = {6, 0, 5, 1, 2, 3, 4};
  return remainder < 0 ? kSleepHypNoStage : kPattern[remainder];
}

int CSleepHypWnd::EvalRemp(double x) {
  // Derived from the stage code, so the two cannot disagree: code 5 is 1, a gap or an unscored
  // epoch is -1, any other code is 0.
  const int code = EvalHyp(x);
  if (code == 5) return 1;
  return code == kSleepHypNoStage || code == kUnscored ? -1 : 0;
}

int CSleepHypWnd::StageAt(double x) { return IsXValid(x) ? EvalHyp(x) : kSleepHypNoStage; }

// Intervals between row lines, one fewer than the lines themselves. Only the standard layout grows
// with REMP; the neonate layout keeps its seventh line either way and just leaves that label
// empty.
UINT CSleepHypWnd::RowIntervals(bool neonate) const { return neonate || !m_bShowRempOn ? 6 : 7; }

int CSleepHypWnd::TransformStageToY(CDC* dc, int code) {
  // The window extent is negative because logical y runs upwards, so its negation is the plot
  // height.
  const double h = -static_cast<double>(dc->GetWindowExt().cy);
  const bool neonate = m_nStageType == 1;
  // The row line of each code, counted up from the bottom row line.
  static const int kStandardRows[7] = {1, 3, 4, 5, 6, 2, 0};
  static const int kNeonateRows[7] = {1, 2, 3, 4, -1, 5, 0};
  // Must be settled before the tables are read: it keeps out codes beyond 6 and the -1 that stands
  // for neonate code 4. Such codes are reported and drawn at height 1.
  const bool known = code >= 0 && code <= 6 && (!neonate || code != 4);
  KVT_ASSERT(code >= 0 && code <= 6, kSleepHypUnit);
  KVT_ASSERT(!neonate || code != 4, kSleepHypUnit);
  if (!known) return 1;
  const double b = h / RowIntervals(neonate);
  const int line = neonate ? kNeonateRows[code] : kStandardRows[code];
  const double y = h - line * b;
  return y < 1 ? 1 : SaturatingCast<int>(y);
}

COLORREF CSleepHypWnd::StageColor(int code) const {
  switch (code) {
    case 0:
      return RGB(0, 255, 0);
    case 1:
      return RGB(0, 255, 255);
    case 2:
      return RGB(255, 255, 0);
    case 3:
      // The one colour that depends on the layout; the other codes look the same in both.
      return m_nStageType == 2 ? RGB(255, 0, 255) : RGB(100, 0, 0);
    case 4:
      return RGB(128, 0, 128);
    case 5:
      return RGB(255, 0, 0);
    case kUnscored:
      return RGB(255, 255, 255);
    default:
      // Takes in code 6 as well as codes that have no colour of their own.
      return RGB(127, 127, 127);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Texts

BOOL CSleepHypWnd::IsAnnotationAt(double x) { return IsSampleAnnotation(x, StageAt(x) != kSleepHypNoStage); }

const char* CSleepHypWnd::GetAnnotationTextAt(double x) { return SampleAnnotationText(m_strText, x, kSleepHypUnit); }

const char* CSleepHypWnd::FormatXValue(double x) { return FormatWholeX(m_strText, x); }

BOOL CSleepHypWnd::GetNextXTick(double, double, double&) { return FALSE; }

// ---------------------------------------------------------------------------------------------------------
// Title block

void CSleepHypWnd::DisplayWindowTitle(BOOL) {
  if (!(m_dwStyle & TitleBand) || !::IsWindow(m_hWnd)) return;
  const CString epoch = KvtLoadString(kSleepHypEpochString), of = KvtLoadString(kSleepHypOfString);
  const CString gap = KvtLoadString(kSleepHypGapString), stage = KvtLoadString(kStageString);
  const CString yes = KvtLoadString(kSleepHypYesString);
  const bool cursor = m_bCursorVisible != FALSE;
  const double c = m_dCursorX;
  CPlotTitle title(this, GetBaseFont(), m_uTitlePlacement);

  // Returns where the stage field begins, so that field follows the epoch fields at a fixed place.
  const int stageX = title.DrawEpochFields(cursor, c, SaturatingCast<int>(m_dXDataMax - m_dXDataMin + 1), epoch, of, " ");
  if (cursor) {
    const int code = EvalHyp(c);
    // The gap test comes first because -1 converted to UINT would ask for a huge stage number.
    const CString name =
        code == kSleepHypNoStage ? gap : CString(KvtGetSleepStageName(static_cast<UINT>(code), m_nStageType));
    title.DrawPadded(stageX, "  " + stage + " " + name, "  " + stage + " " + gap);
  } else {
    title.DrawPadded(stageX, "  " + stage, stage + " " + gap);
  }

  // Never drawn, only measured: its sample text marks where the REMP field or, without one, the
  // annotation begins, whatever the current texts are.
  CString annotationTemplate = "E22:59:59  " + epoch + " 2595 " + of + " 2595  " + stage + " " + gap;
  if (m_bShowRempOn) {
    CString rem = "  REMP=";
    if (cursor) {
      const int remp = EvalRemp(c);
      // For -1 neither branch applies and the field stays a bare "REMP=".
      if (remp == 1) rem += yes;
      if (remp == 0) rem += KvtLoadString(kSleepHypNoString);
    }
    title.DrawPadded(title.Width(annotationTemplate), rem, "  REMP=" + yes);
    annotationTemplate += "  REMP=" + yes;
  }
  if (!m_bShowAnnotationsOn) return;
  int x = title.Width(annotationTemplate);
  if (cursor && IsAnnotationAt(c)) x += title.Draw(x, CString("  ") + GetAnnotationTextAt(c));
  // Clears from the end of the annotation, or from its start when there is none, so an earlier
  // text does not linger.
  title.ClearFrom(x);
}

void CSleepHypWnd::PrDisplayWindowTitle(CDC* dc) {
  if (!(m_dwStyle & TitleBand)) return;
  PrintPlotTitle(dc, m_rcPrint, GetPrBaseFont(dc), KvtLoadString(kSleepHypPrintedTitleString));
}

// ---------------------------------------------------------------------------------------------------------
// Coordinate frames

std::vector<PlotRowLabel> CSleepHypWnd::RowLabels(bool neonate) const {
  std::vector<PlotRowLabel> labels;
  if (neonate) {
    labels = {{KvtLoadString(kMovementLabel)},
              {KvtLoadString(kActiveWakeLabel), "WWW"},
              {KvtLoadString(kQuietWakeLabel)},
              {KvtLoadString(kQuietSleepLabel), "WWW"},
              {KvtLoadString(kIndeterminateLabel)},
              {KvtLoadString(kActiveSleepLabel), "WWW"},
              {m_bShowRempOn ? CString(KvtLoadString(kActiveSleepPeriodLabel)) : CString(), "WWW", true}};
    return labels;
  }
  labels = {{"M"}, {KvtLoadString(kWakeLabel), "WW"}, {"R"}, {"1", "WW"}, {"2"}, {"3", "WW"}, {"4"}};
  if (m_bShowRempOn) labels.push_back({"RP", "WW"});
  return labels;
}

// Leaves dc in the base mapping, with the x extent changed as well in the overflow case; DrawFrame
// has to reset it afterwards. Returns false when the plot cannot be mapped.
bool CSleepHypWnd::DrawTickBlocks(CDC* dc) {
  if (!SetBaseMapMode(dc)) return false;
  const bool overflow = !CanShowCursorVal();
  if (overflow) dc->SetWindowExt(dc->GetViewportExt().cx, dc->GetWindowExt().cy);
  const PlotItemRange range = GetItemRange();
  CBrush black(kSleepHypBlack);
  CBrush* previous = dc->SelectObject(&black);
  double x = m_dXMin;
  // x goes in as the place to search from and comes back as the tick found. The step added at the
  // end of the loop moves past that tick; without it the same one could be found again.
  while (GetNextXTick(m_dXMin, m_dXMax, x) && x <= m_dXMax) {
    KVT_ASSERT(x >= m_dXMin, kSleepHypUnit);
    // In the normal plot a logical unit is an item, so x = 11 with a minimum of 1 and a step of 1
    // lands at 10. In the overflow plot the unit is a pixel column and the range does the
    // conversion.
    const int at = overflow ? range.LastColumnLimited(x) : SaturatingCast<int>((x - m_dXMin) / m_dXStep);
    // The negative height draws downwards from the plot's bottom edge, as logical y grows upwards.
    dc->PatBlt(at, 0, 1, -kTickBlockLength, PATCOPY);
    x += m_dXStep;
  }
  dc->SelectObject(previous);
  return true;
}

void CSleepHypWnd::DrawFrame(CDC* dc, bool neonate) {
  PlotFrameLayout layout = GetFrameLayout();
  layout.raiseXLabels = m_bToolbarModeOn != FALSE;
  CPlotFrame frame(dc, this, layout, GetBaseFont(), kSleepHypUnit);
  frame.DrawAxes(nullptr);
  if (m_nXTicksMode == 1) {
    // The frame gives dc back its mapping and brush when the plot cannot be mapped.
    if (!DrawTickBlocks(dc)) return;
    // Undoes the plot mapping for the rest of the frame. MM_TEXT resets the extents but leaves the
    // viewport origin where it was, so that is set back separately.
    dc->SetMapMode(MM_TEXT);
    dc->SetViewportOrg(0, 0);
    frame.DrawXTicks(false);
  } else {
    frame.DrawXTicks();
  }
  const UINT intervals = RowIntervals(neonate);
  frame.DrawYTicks(intervals + 1);
  frame.DrawRowLabels(intervals, RowLabels(neonate));
}

void CSleepHypWnd::PrDrawFrame(CDC* dc, double xStart, UINT itemsPerPage, bool neonate) {
  PlotFrameLayout layout = PrGetFrameLayout(dc, xStart, itemsPerPage);
  layout.raiseXLabels = m_bToolbarModeOn != FALSE;
  // Only the axes use this pen; ticks and labels are drawn with what the context has. It outlives
  // the frame object, which is declared after it and so destroyed first.
  CPen black(PS_SOLID, 1, kSleepHypBlack);
  CPlotFrame frame(dc, this, layout, GetPrBaseFont(dc), kSleepHypUnit);
  frame.DrawAxes(&black);
  frame.DrawXTicks();
  const UINT intervals = RowIntervals(neonate);
  frame.DrawYTicks(intervals + 1);
  frame.DrawRowLabels(intervals, RowLabels(neonate));
}

void CSleepHypWnd::RedrawCoordinates(CDC* dc) { DrawFrame(dc, false); }

void CSleepHypWnd::RedrawNeonateCoordinates(CDC* dc) { DrawFrame(dc, true); }

void CSleepHypWnd::PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage) {
  PrDrawFrame(dc, xStart, itemsPerPage, false);
}

void CSleepHypWnd::PrRedrawNeonateCoordinates(CDC* dc, double xStart, UINT itemsPerPage) {
  PrDrawFrame(dc, xStart, itemsPerPage, true);
}

void CSleepHypWnd::RedrawXYCoordinates(CDC* dc) {
  // Any other stage type has no frame, and nothing is drawn.
  if (m_nStageType == 2)
    RedrawCoordinates(dc);
  else if (m_nStageType == 1)
    RedrawNeonateCoordinates(dc);
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void CSleepHypWnd::Draw(int stageType, int colorMode) {
  // CPaintDC begins and ends a paint cycle, so this must run inside WM_PAINT handling, for which
  // this class has no message map entry. It is created before the iconic test so that an early
  // return still validates the window.
  CPaintDC dc(this);
  if (IsIconic()) return;
  if (!BeginPlotPaint(&dc, false)) return;
  // Stored before the frame and the steps are drawn, because the step heights, colours and holes
  // read the member, not the parameter.
  m_nStageType = stageType;
  if (stageType == 2)
    RedrawCoordinates(&dc);
  else if (stageType == 1)
    RedrawNeonateCoordinates(&dc);
  m_nColorMode = colorMode;
  PaintPlot(&dc);
}

void CSleepHypWnd::ColorHypBarWnd(int mode) {
  m_nColorMode = mode;
  CPaintDC dc(this);
  // Repaints the plot in another colour mode without the frame, so the mapping that Draw gets from
  // BeginPlotPaint has to be set here. The stage type stays as last set.
  if (!SetBaseMapMode(&dc)) return;
  PaintPlot(&dc);
}

void CSleepHypWnd::PaintPlot(CPaintDC* dc) {
  if (CanShowCursorVal())
    DoDrawPlot(dc, m_nColorMode);
  else
    DoDrawOverflowPlot(dc, m_nColorMode);
  // Comes last so that the cursor and the marked section lie over the plot.
  PaintCursorAndSection(dc);
}

void CSleepHypWnd::DoDrawPlot(CDC* dc, int colorMode) { DrawStagePlot(dc, colorMode, StagePlotForm{}); }

void CSleepHypWnd::DoDrawOverflowPlot(CDC* dc, int colorMode) {
  DrawStageOverflowPlot(dc, colorMode, StagePlotForm{});
}

void CSleepHypWnd::PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage, int colorMode) {
  PrDrawStagePlot(dc, xStart, itemsOnPage, colorMode, StagePlotForm{});
}

void CSleepHypWnd::PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage,
                                        int colorMode) {
  PrDrawStageOverflowPlot(dc, xStart, itemsPerPage, itemsOnPage, colorMode, StagePlotForm{});
}

void CSleepHypWnd::DrawStagePlot(CDC* dc, int colorMode, const StagePlotForm& form) {
  CPlotCanvas canvas(this, dc, false, kSleepHypBlack);
  canvas.BaseLine(1);
  WalkItems(canvas, m_dXMin, GetNumXDataItem(), m_dXMax, colorMode, form);
  // Drawn a second time because the colour fills and REMP bars start at y 0 and can paint over the
  // first line.
  canvas.BaseLine(1);
}

void CSleepHypWnd::DrawStageOverflowPlot(CDC* dc, int colorMode, const StagePlotForm& form) {
  KVT_ASSERT(!CanShowCursorVal(), form.unit);
  // Created before the x extent changes. The y extent is left alone, so canvas.h and the stage
  // heights stay valid.
  CPlotCanvas canvas(this, dc, false, kSleepHypBlack);
  canvas.BaseLine(1);
  // One logical unit per pixel column.
  dc->SetWindowExt(dc->GetViewportExt().cx, dc->GetWindowExt().cy);
  const PlotItemRange range = GetItemRange();
  WalkColumns(canvas, range, range.last, [this](double x) { return IsGroupDiscontinues(x); }, colorMode, form);
  canvas.BaseLine(1);
}

void CSleepHypWnd::PrBaseLine(CPlotCanvas& canvas, const StagePlotForm& form) {
  if (!form.paperGaps) {
    canvas.BaseLine(0);
    return;
  }
  CPen black(PS_SOLID, 1, kSleepHypBlack);
  // The previous pen is put back before `black` is destroyed, since a selected GDI object must not
  // be deleted.
  CPen* previous = canvas.DC()->SelectObject(&black);
  canvas.BaseLine(0);
  canvas.DC()->SelectObject(previous);
}

void CSleepHypWnd::PrDrawStagePlot(CDC* dc, double xStart, UINT itemsOnPage, int colorMode,
                                   const StagePlotForm& form) {
  {
    // The canvas lives only in this scope, so it is gone before the annotation texts are written
    // to the same context.
    CPlotCanvas canvas(this, dc, true, kSleepHypBlack);
    if (form.paperGaps) canvas.FillGapsOnPaper(kPaperGapColor);
    WalkItems(canvas, xStart, itemsOnPage, xStart + (static_cast<double>(itemsOnPage) - 1) * m_dXStep, colorMode,
              form);
    PrBaseLine(canvas, form);
  }
  if (!m_bShowAnnotationsOn) return;
  // The page's items as a range of their own: one per logical unit.
  PlotItemRange range = GetItemRange();
  range.first = xStart;
  // For 120 items from 241 with step 1 the last x is 360. Converting to double before subtracting
  // keeps 0 items from wrapping round.
  range.last = xStart + (static_cast<double>(itemsOnPage) - 1) * m_dXStep;
  CPrintedAnnotations(dc).WriteItems(this, range, range.last, false,
                                     [this](double x) { return StageAt(x) != kSleepHypNoStage; });
}

void CSleepHypWnd::PrDrawStageOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage,
                                           int colorMode, const StagePlotForm& form) {
  KVT_ASSERT(PrIsMoreXDataThenPixels(dc, itemsPerPage), form.unit);
  const PlotItemRange range = PrGetItemRange(dc, xStart, itemsPerPage);
  // The page may hold fewer items than itemsPerPage, which sets the column scale. The walk ends
  // here, so a short last page is not stretched to full width.
  const double pageLast = xStart + (static_cast<double>(itemsOnPage) - 1) * m_dXStep;
  dc->SetWindowExt(dc->GetViewportExt().cx, dc->GetWindowExt().cy);
  {
    CPlotCanvas canvas(this, dc, true, kSleepHypBlack);
    if (form.paperGaps) canvas.FillGapsOnPaper(kPaperGapColor);
    WalkColumns(
        canvas, range, pageLast, [&](double x) { return PrIsGroupDiscontinues(dc, x, xStart, itemsPerPage); },
        colorMode, form);
    PrBaseLine(canvas, form);
  }
  if (!m_bShowAnnotationsOn) return;
  CPrintedAnnotations(dc).WriteItems(this, range, pageLast, true,
                                     [this](double x) { return StageAt(x) != kSleepHypNoStage; });
}

BOOL CSleepHypWnd::IsGroupDiscontinues(double x) {
  // The callback answers whether an item has a value. Unscored epochs do have one, so they never
  // make a column a gap.
  return ScreenGapColumn(x, [this](double item) { return EvalHyp(item) != kSleepHypNoStage; }, kSleepHypUnit);
}

BOOL CSleepHypWnd::PrIsGroupDiscontinues(CDC* dc, double x, double xStart, UINT itemsPerPage) {
  return PageGapColumn(
      dc, x, xStart, itemsPerPage, [this](double item) { return EvalHyp(item) != kSleepHypNoStage; }, kSleepHypUnit);
}

// The step line of the stages, which a deriving window's codes feed: unscored epochs leave holes.
CPlotSteps CSleepHypWnd::Steps(CPlotCanvas& canvas, const StagePlotForm& form) {
  CDC* dc = canvas.DC();
  // The callbacks copy `this` and dc instead of referring to locals, because the steps object is
  // returned and used after this method has ended. The canvas and context must outlive it.
  CPlotSteps steps(this, canvas, [this](double x) { return StageAt(x); }, kUnscored,
                   [this, dc](int code) { return TransformStageToY(dc, code); });
  // Every code from 7 up, and 4 of the neonate layout.
  if (form.rowlessUnscored) steps.extraHoles = (~0ULL << 7) | (m_nStageType == 1 ? 1ULL << 4 : 0);
  return steps;
}

// The normal plot, on the screen (the view's items, drawn where they meet the paint rectangle) and on a
// page (its items, everything drawn, gap runs left blank): the steps with the colour fill under each, then
// the REM-period bars.
void CSleepHypWnd::WalkItems(CPlotCanvas& canvas, double first, UINT count, double nextLast, int colorMode,
                             const StagePlotForm& form) {
  // Declared before the steps object, whose callback refers to it and to fillDrop, so both outlive
  // the callback.
  StageBrushes colors;
  const int fillDrop = canvas.Printer() ? 2 : 1;
  CPlotSteps steps = Steps(canvas, form);
  if (colorMode != 0) {
    steps.beforeStep = [&](int column, int code, int y) {
      // The fill stops short of the step line: y = 100 gives a height of 99 on the screen and 98
      // on paper. At y = 1 nothing is left and the fill is skipped.
      if (y - fillDrop > 0) canvas.Fill(column, 0, 1, y - fillDrop, colors.Get(StageColor(code)));
    };
  }
  steps.WalkItems(first, count, nextLast);
  if (!m_bShowRempOn) return;
  // The bars take a fourteenth of the plot height, 10 units of 140. A plot less than 14 units high
  // gets none.
  const int height = canvas.h / 14;
  if (height <= 0) return;
  CBrush black(kSleepHypBlack);
  for (UINT i = 0; i < count; ++i) {
    const double x = first + static_cast<double>(i) * m_dXStep;
    // Stops short of INT_MAX so that column + 1 below cannot overflow.
    const int column = static_cast<int>(std::min<UINT>(i, INT_MAX - 2));
    if (IsXValid(x) && EvalRemp(x) == 1 && canvas.Meets(column, 0, column + 1, height, 0))
      canvas.Fill(column, 0, 1, height, &black);
  }
}

// The overflow plot, on the screen and on a page: per pixel column a vertical span from its highest to its
// lowest stage and a step at the lowest, the fill in the colour of the column's last item; then the
// REM-period bars and the annotation marks over everything.
void CSleepHypWnd::WalkColumns(CPlotCanvas& canvas, const PlotItemRange& range, double walkLast,
                               const std::function<bool(double)>& gapColumn, int colorMode,
                               const StagePlotForm& form) {
  StageBrushes colors;
  // With joined fills on the screen and a highest step at 50, the column is filled 48 high and,
  // when joined, the column to its left 49 high. Without them the screen fill is 49 high and the
  // neighbour is left alone.
  const int fillDrop = canvas.Printer() || form.joinedColumnFills ? 2 : 1;
  const bool fillBefore = form.joinedColumnFills && !canvas.Printer();
  CPlotSteps steps = Steps(canvas, form);
  if (colorMode != 0) {
    steps.beforeColumn = [&](int column, int lastCode, int highest, bool joined) {
      CBrush* brush = colors.Get(StageColor(lastCode));
      if (highest - fillDrop > 0) canvas.Fill(column, 0, 1, highest - fillDrop, brush);
      if (fillBefore && joined && highest - 1 > 0) canvas.Fill(column - 1, 0, 1, highest - 1, brush);
    };
  }
  steps.WalkColumns(range, walkLast, gapColumn);
  if (m_bShowRempOn) {
    const int height = canvas.h / 14;
    CBrush black(kSleepHypBlack);
    // Goes item by item, not column by column, so one REMP item among several is enough to give
    // the column its bar; further hits only repaint it. The height test in the condition ends the
    // loop at once for a very low plot.
    for (long long k = 0; height > 0 && range.ItemX(k) <= walkLast; ++k) {
      const double x = range.ItemX(k);
      const int column = range.LastColumnLimited(x);
      if (range.InData(x) && EvalRemp(x) == 1 && canvas.Meets(column, 0, column + 1, height, 0))
        canvas.Fill(column, 0, 1, height, &black);
    }
  }
  // Kept until after the fills and bars, which would otherwise cover the marks.
  steps.MarkColumns(range, walkLast);
}

// ---------------------------------------------------------------------------------------------------------
// Printing

void CSleepHypWnd::PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  // The mapping must be in place before the plot methods run, as they take their extents from dc.
  // The page uses the stage type and colour mode held in the members, and the frame follows the
  // plot, so its lines end up on top.
  PrSetBaseMapMode(dc, itemsPerPage);
  if (PrIsMoreXDataThenPixels(dc, itemsPerPage))
    PrDoDrawOverflowPlot(dc, xStart, itemsPerPage, itemsOnPage, m_nColorMode);
  else
    PrDoDrawPlot(dc, xStart, itemsOnPage, m_nColorMode);
  if (m_nStageType == 2)
    PrRedrawCoordinates(dc, xStart, itemsPerPage);
  else if (m_nStageType == 1)
    PrRedrawNeonateCoordinates(dc, xStart, itemsPerPage);
  if (m_dwStyle & TitleBand) PrDisplayWindowTitle(dc);
}

// ---------------------------------------------------------------------------------------------------------
// Mouse

void CSleepHypWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // The plot's own cursor or section step runs first, then the base class sees the message; the
  // move and release handlers keep the same order and share m_bCapture.
  PlotButtonDown(m_bCapture, point);
  CRawBaseWnd::OnLButtonDown(nFlags, point);
}

void CSleepHypWnd::OnMouseMove(UINT nFlags, CPoint point) {
  PlotMouseMove(m_bCapture, point);
  CRawBaseWnd::OnMouseMove(nFlags, point);
}

void CSleepHypWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  PlotButtonUp(m_bCapture, point);
  CRawBaseWnd::OnLButtonUp(nFlags, point);
}

void CSleepHypWnd::OnLButtonDblClk(UINT nFlags, CPoint point) { CRawBaseWnd::OnLButtonDblClk(nFlags, point); }
