// CLPHypWnd: the graph window of the hypnogram module: per second the sleep stage that the recording's
// stage events give, as a step line over one row per stage, a coloured bar under it in colour mode, the
// gap pattern where there is no stage and a black strip along the bottom where a second lies in a REM
// period (in the neonate layout: a period of active sleep). The title row shows the stage and the epoch
// number at the cursor.
//
// The window is lent the module's three arrays (valuearray.h), one int per second each: the stage code
// (-1 no stage, 0 to 6 the stages, 9 unscored; a code outside -1 to 9 reads as -1), the epoch number and
// the REM-period flag (1 inside a period, 0 outside, -1 in a gap). The hypnogram type chooses the layout
// and the stage names: 2 the adult one, 1 the neonate one. The plot and the axes are CSleepHypWnd's, drawn
// through EvalHyp and EvalRemp.
//
// Built by the module in this order: construct with its name, string 41462 ("Schlafstadium"), its colour
// mode and hypnogram type; SetStyle (31 or 30); SetXDataRange (0, n - 1, 1), or (0, 0, 1) before the
// first second; SetStartTime; SetAutoModeOn (0); SetValueBuffers; Create (style bit 8 added, control id
// 10); SetHScrollOn; SetLargeFont; SetAlarmStatus (0); then the workspace sets time scale and time mode.
#pragma once

#include "liveplot/graphs/lpgraphwnd.h"
#include "workbench/hypno/sleephypwnd.h"

// The hypnogram's axes and plots: the frame of its layout and plots in its colour mode.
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

  // The title row: axis label, name and, with the cursor shown, the stage and "Epoche Nr." with the epoch
  // number at the cursor.
  void DisplayWindowTitle(BOOL fromPaint) override;

  int GetHypType() const { return m_nHypType; }

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  int m_nHypType;
  CLentArray<int> m_stages;
  CLentArray<int> m_epochs;
  CLentArray<int> m_remPeriods;
};
