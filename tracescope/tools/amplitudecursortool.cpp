/*
 * Draws the cursor of a held drag: the offscreen page is put back, a line marks the current point,
 * a square marks the pressed row's trace, and the value there is written out before the base
 * class's Show ends the drawing. Scale, number, unit and format all follow from a single reading
 * of the keys, so the texts of a drawing agree with each other. The point and the anchor row come
 * from the base class, and nothing is kept here between drawings.
 */
#include "tracescope/tools/amplitudecursortool.h"

#include <algorithm>

#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/tools/amplitudescale.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/logmtg.h"

IMPLEMENT_DYNCREATE(CAmplitudeCursorTool, CTraceTool)

namespace {
constexpr UINT kTimeText = 5020;
constexpr UINT kChannelText = 5059;
constexpr UINT kAmplitudeText = 5142;
constexpr UINT kAmplitudeCursorBodyPositionType = 22;
}  // namespace

void CAmplitudeCursorTool::Show(BOOL bShow) {
  if (!IsDragging() || !m_pView) return;
  CDspFile* file = m_pView->GetDspFile();
  RestoreOffscreen();
  CRect page;
  m_pView->GetPageRect(&page);
  const int x = static_cast<int>(m_pView->PointToX(m_nPoint));
  // The file may be missing or show fewer rows than when the button went down; the line is then
  // still drawn, but square and texts are left out.
  const BOOL onTrace = file && m_nAnchorRow >= 0 && m_nAnchorRow < file->GetNumShownRows();
  {
    // The braces end the drawing context before the texts are set and the base class draws.
    CMarkContext dc(m_pView);
    // 1. The line over the page.
    CPen line(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* old = dc->SelectObject(&line);
    dc->MoveTo(x, page.top);
    dc->LineTo(x, page.bottom);
    // 2.-3. The square around the pressed trace's pixel, inside the row's band when traces are clipped.
    if (onTrace) {
      int y = m_pView->GetTraceY(m_nPoint, m_nAnchorRow);
      if (file->GetClipTraces()) {
        CRect band;
        m_pView->GetChannelBand(&band, m_nAnchorRow);
        // In a band from 100 to 140, a trace at y 170 gets its square around 140.
        y = std::clamp(y, static_cast<int>(band.top), static_cast<int>(band.bottom));
      }
      CPen square(PS_SOLID, 2, RGB(255, 0, 0));
      dc->SelectObject(&square);
      dc->MoveTo(x - 4, y - 4);
      dc->LineTo(x + 4, y - 4);
      dc->LineTo(x + 4, y + 4);
      dc->LineTo(x - 4, y + 4);
      // LineTo leaves out its end pixel, so the last side runs one pixel past the corner at y - 4
      // to close the square.
      dc->LineTo(x - 4, y - 5);
    }
    dc->SelectObject(old);
  }
  // 4. The texts.
  if (bShow && onTrace) {
    int found = 0;
    const float shown = file->GetDisplayValue(static_cast<int>(m_nPoint), m_nAnchorRow, &found);
    const int channel = RowChannel(m_nAnchorRow);
    const AmplitudeScale scale = AmplitudeScaleOfKeys(IsRecordingMontageShown(file));
    const double value = ScaleAmplitude(file, channel, shown, scale);
    const CString unit = AmplitudeUnitName(file, channel, scale);
    const CLogicalMontage* montage = file->GetMontage();
    // For this channel type the read-out gives a position name, looked up from the unscaled value,
    // with the number in parentheses.
    const bool bodyPosition = montage && montage->GetType(static_cast<UINT>(channel)) == kAmplitudeCursorBodyPositionType;
    const CString number = AmplitudeNumberFormat(scale);
    const CString time = PointTime(m_nPoint);
    CString amount;
    // Joins the scale's format with the unit's, for example "%.2f" to "%.2f %s".
    amount.Format(number + " %s", value, unit.GetString());
    CString status;
    status.Format("%s %s  %s %s  %s %s", LoadText(kTimeText).GetString(), time.GetString(),
                  LoadText(kChannelText).GetString(), RowLabel(m_nAnchorRow).GetString(),
                  LoadText(kAmplitudeText).GetString(), amount.GetString());
    CString readOut = LoadText(kAmplitudeText);
    if (bodyPosition)
      readOut += " " + m_pView->GetBodyPositionName(shown) + " (" + amount + ")\n";
    else
      readOut += " " + amount + "\n";
    readOut += LoadText(kTimeText) + " " + time;
    SetStatusText(status);
    SetReadOut(readOut);
  }
  // 5.
  CTraceTool::Show(bShow);
}
