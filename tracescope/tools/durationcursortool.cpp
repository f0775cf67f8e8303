/*
 * Draws the red ruler of a drag into the view's off-screen image and reports the time it spans.
 * Each call first restores that image, which removes the previous ruler, then draws line and ticks
 * anew from the inherited anchor and current point. The texts and the base class's Show follow
 * only when bShow is set.
 */
#include "tracescope/tools/durationcursortool.h"

#include <cstdlib>

#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/traceview/tracevw.h"

IMPLEMENT_DYNCREATE(CDurationCursorTool, CTraceTool)

namespace {
constexpr UINT kStatusText = 5122;
constexpr UINT kReadOutText = 61319;
constexpr int kLongTick = 8;
constexpr int kShortTick = 4;
}  // namespace

void CDurationCursorTool::Show(BOOL bShow) {
  if (!IsDragging() || !m_pView) return;
  const CDspFile* file = m_pView->GetDspFile();
  if (!file) return;
  RestoreOffscreen();
  // 1. Ticks per second and display points per second (either 0: no ticks but the closing one).
  const LONG ticks = GetRunningAppCfg().GetRulerTicksPerSecond();
  const CVSigFile* fileSet = file->GetVSigFile();
  const LONG samples = fileSet ? static_cast<LONG>(fileSet->GetSamplesRecord()) : 0;
  // Points per record times records per second: 200 points and 256 samples per record at a base
  // frequency of 256 give 200 * 256 / 256 = 200.
  const LONG pointsPerSecond =
      samples > 0 ? file->GetPointsPerRecord() * static_cast<LONG>(file->GetBaseFrequency()) / samples : 0;
  {
    CMarkContext dc(m_pView);
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* old = dc->SelectObject(&pen);
    const int y = m_ptCurrent.y;
    auto tick = [&](LONG point, int length) {
      const int x = static_cast<int>(m_pView->PointToX(point));
      dc->MoveTo(x, y - length);
      dc->LineTo(x, y + length);
    };
    // 2. The line.
    dc->MoveTo(static_cast<int>(m_pView->PointToX(m_nAnchorPoint)), y);
    dc->LineTo(static_cast<int>(m_pView->PointToX(m_nPoint)), y);
    // 3. The ticks from the press towards the pointer.
    if (m_nPoint != m_nAnchorPoint && ticks > 0 && pointsPerSecond > 0) {
      const long long distance = std::llabs(static_cast<long long>(m_nPoint) - m_nAnchorPoint);
      // A distance of 250 points at 10 ticks and 200 points per second gives k = 0 to 12, the last
      // at 240 points; k = 0 and 10 are long.
      const long long count = distance * ticks / pointsPerSecond;
      const int direction = m_nPoint > m_nAnchorPoint ? 1 : -1;
      for (long long k = 0; k <= count; ++k) {
        // Computed from k each time, so rounding does not add up: 3 ticks over 200 points land at
        // 66, 133 and 200.
        const LONG point = m_nAnchorPoint + direction * static_cast<LONG>(k * pointsPerSecond / ticks);
        tick(point, k % ticks == 0 ? kLongTick : kShortTick);
      }
    }
    // 4. The closing tick.
    tick(m_nPoint, kLongTick);
    dc->SelectObject(old);
  }
  // 5. The texts.
  if (!bShow) return;
  const CSDateTime begin = file->GetTimeAtPoint(m_nAnchorPoint);
  const CSDateTime end = file->GetTimeAtPoint(m_nPoint);
  // After a drag to the left the end is the earlier time; the length stays positive.
  const CSTimeSpan length = end > begin ? end - begin : begin - end;
  const CString lengthText = length.AsString(5);
  CString status;
  status.Format(LoadText(kStatusText), CString(begin.AsString(1)).GetString(), CString(end.AsString(1)).GetString(),
                lengthText.GetString());
  CString readOut;
  readOut.Format(LoadText(kReadOutText), lengthText.GetString());
  SetStatusText(status);
  SetReadOut(readOut);
  CTraceTool::Show(TRUE);
}
