// CLPHypWnd: the graph window of the hypnogram module: per second the sleep stage that the recording's
// stage events give, as a step line over one row per stage, a coloured bar under it in colour mode, the
// gap pattern where there is no stage and a black strip along the bottom where a second lies in a REM
// period (in the neonate layout: a period of active sleep). The title row shows the stage and the epoch
// number at the cursor.
//
// The window is lent the module's three arrays (valuearray.h), one int per second each: the stage code
// (-1 no stage, 0 to 6 the stages, 9 unscored; a code outside -1 to 9 reads as -1), the epoch number and
// the REM-period flag (1 inside a period, 0 outside, -1 in a gap). The hypnogram type chooses the layout
// and the stage names: 2 the adult one, 1 the neonate one; every paint hands it and the colour mode to
// CSleepHypWnd, whose rows, colours, gap tests and printed axes the window draws with.
//
// Codes without a row of the layout (7 and 8, and 4 in the neonate layout) are drawn as unscored seconds
// are: no line, no bar and no riser into or out of them; an overflow column whose last second carries one
// takes that code's colour for its bar (the grey of a gap for 7 and 8). The title row still names them
// ("UNTERBRECHUNG").
//
// Built by the module in this order: construct with its name, string 41462 ("Schlafstadium"), its colour
// mode and hypnogram type; SetStyle (31 or 30); SetXDataRange (0, n - 1, 1), or (0, 0, 1) before the
// first second; SetStartTime; SetAutoModeOn (0); SetValueBuffers; Create (style bit 8 added, control id
// 10); SetHScrollOn; SetLargeFont; SetAlarmStatus (0); then the workspace sets time scale and time mode.
// Failed preconditions are reported with the source name "LPHypWnd" and the drawing goes on.
#pragma once

#include "liveplot/graphs/lpgraphwnd.h"
#include "workbench/hypno/sleephypwnd.h"

// The axes and plots of a window on the hypnogram base: the frame of the base's stage type and the plots
// in its colour mode.
template <>
void CLPGraphWnd<CSleepHypWnd>::DrawAxesAndPlot(CDC* dc);

class CLPHypWnd : public CLPGraphWnd<CSleepHypWnd> {
 public:
  // colorMode: non-zero draws the coloured bars; hypType: 2 adult, 1 neonate. Both become the base's
  // colour mode and stage type, by which it paints and prints.
  CLPHypWnd(CString title, CString axisLabel, int colorMode, int hypType);
  ~CLPHypWnd() override;

  // Lends the window the module's arrays (null: none); later storage reaches it through the loans.
  void SetValueBuffers(CStepArray<int>* stages, CStepArray<int>* epochs, CStepArray<int>* remPeriods);

  // 9 (unscored) without a stage array; else the code at x truncated toward zero, -1 for a code outside
  // -1 to 9.
  int EvalHyp(double x) override;
  // 0 without a REM-period array, else the flag at x.
  int EvalRemp(double x) override;
  // 0 without an epoch array, else the epoch number at x.
  int EvalEpoch(double x);
  // The name of a stage code: type 2 Commons' "Wach", "Stufe1" to "Stufe4", "REM", "Stad.M" (0 to 6) and
  // "Stad.U" (9); type 1 LivePlot's "Aktiv Wach", "Ruhig Wach", "Ruhiger Schlaf", "Unbestimmter Schlaf",
  // "Aktiver Schlaf", "Bewegungszeit" and "Ungestuft" (0, 1, 2, 3, 5, 6, 9); any other code of either type
  // (-1 included) "UNTERBRECHUNG" (Workbench's string 22191); another type an empty text. The module also
  // names its values with it.
  static CString GetStageName(UINT code, int hypType);

  // The title row: axis label, name and, with the cursor shown, two blanks, the stage's name (or
  // "UNTERBRECHUNG" for a gap), four blanks, "Epoche Nr." with the epoch number at the cursor and 152
  // blanks that wipe a longer text shown before.
  void DisplayWindowTitle(BOOL fromPaint) override;

  int GetHypType() const { return m_nHypType; }
  int GetHypColorMode() const { return m_nHypColorMode; }

  // The screen axes of the adult and the neonate layout, in client pixels (dc in the base mapping, given
  // back so): the X axis, then on the stage axis a tick at the plot's top and bottom edges and one per row
  // line between, and the rows' names in the title font, right-aligned 2 pixels left of the ticks (every
  // other one widened with blanks, to the width of "WW", of "WWW" in the neonate layout), "M" above the
  // top and the REM-period strip's name ("RP", "ASP") at the bottom. The adult ticks are as long as the
  // smaller of the width of "0" in the title font and the tick length, the neonate ones the tick length.
  void RedrawCoordinates(CDC* dc) override;
  void RedrawNeonateCoordinates(CDC* dc) override;

  // The screen plots in the base mapping: per second the stage line, black, over its row with a riser to
  // the next second's row, and with the colour mode on the bar in the stage's colour under it from one
  // unit below the line; gaps (and the columns beyond the data end, to the right edge) in the gap pattern
  // over the full height (solid black without its bitmap); unscored and rowless seconds nothing at all;
  // the black REM-period strip, H / 14 high, along the bottom. The overflow plot draws per pixel column a
  // stroke from the highest to the lowest row met there, joined to the column before, with the bar in the
  // colour of the column's last second (grey for a gap, white for an unscored second) from two units below
  // the stroke's top, also under the column before when the line joins it; a column of gaps only breaks
  // the line and takes the pattern. Without the X axis the base line runs one unit above the bottom, before
  // and after the plot.
  void DoDrawPlot(CDC* dc, int colorMode) override;
  void DoDrawOverflowPlot(CDC* dc, int colorMode) override;
  // Their twins on a printed page: no clipping, bars from two units below the line (an overflow column's
  // only under itself), risers only to seconds on the same page, gaps in the pattern (solid yellow without
  // its bitmap) and, without the X axis, the base line on the bottom edge after the plot, black.
  void PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage, int colorMode) override;
  void PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage, int colorMode) override;

 protected:
  // Hands the hypnogram type and the colour mode to the base, then draws the axes and the plot.
  void DrawAxesAndPlot(CDC* dc) override;
  DECLARE_MESSAGE_MAP()

 private:
  void DrawStageAxes(CDC* dc, bool neonate);
  // How the window's plots differ from the Workbench base's.
  static StagePlotForm PlotForm();

  int m_nHypType;
  int m_nHypColorMode;
  CLentArray<int> m_stages;
  CLentArray<int> m_epochs;
  CLentArray<int> m_remPeriods;
};
