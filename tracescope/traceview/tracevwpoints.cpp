// Page points, view toggles and the services the trace view offers its tools, the event-group plug-ins
// and the display file; the vector functions of the voltage map.
#include <algorithm>
#include <cmath>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/tools/sectionmarkertool.h"
#include "tracescope/tools/tracetool.h"
#include "tracescope/tools/voltagemapcursortool.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

// f: the base frequency of the physical montage's first recording montage; spr: samples per record.
struct PageBasis {
  double f = 0.0;
  double spr = 1.0;
  double ppr = 1.0;
};

// The defaults keep the page formulas defined without a file: spr and ppr stay at 1 or more, so a
// division by spr cannot be by zero, while f stays 0 and makes the point count come out as 0.
PageBasis BasisOf(const CDspFile* file) {
  PageBasis basis;
  if (!file) return basis;
  basis.f = file->GetBaseFrequency();
  const CVSigFile* fileSet = file->GetVSigFile();
  if (fileSet && fileSet->GetSamplesRecord() > 0) basis.spr = fileSet->GetSamplesRecord();
  basis.ppr = std::max(file->GetPointsPerRecord(), 1);
  return basis;
}

}  // namespace

// Seconds times f gives samples, divided by spr gives records, times ppr gives points, with the
// fraction cut off. With f 200, 10 seconds, spr 200 and ppr 64 this is 64 * 2000 / 200 = 640. A
// result of 0 or less is reported but still returned, so callers must be ready for it.
int CTraceView::GetPagePointsForSeconds() const {
  const PageBasis b = BasisOf(GetDspFile());
  const int points = static_cast<int>(b.ppr * (b.f * m_nSecondsPerPage) / b.spr);
  if (points <= 0) {
    KvtDumpStack();
    KvtAssert(nullptr, "tracevw", 6021);
  }
  return points;
}

// The page width becomes millimetres, then seconds at the set speed, and from there the sum is the
// same as for seconds, except that a fraction is rounded up. A width of 900 at 3 pixels per
// millimetre and speed 30 spans 10 seconds.
int CTraceView::GetPagePointsForSpeed() const {
  const PageBasis b = BasisOf(GetDspFile());
  const double width = (m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_rcPage.Width();
  const double mm = KvtGetLogPixelsX();
  const double speed = m_nSpeed ? m_nSpeed : 1;
  const int points = static_cast<int>(std::ceil(b.ppr * (b.f * ((width / mm) / speed)) / b.spr));
  if (points <= 0) {
    KvtDumpStack();
    KvtAssert(nullptr, "tracevw", 6036);
  }
  return points;
}

// Besides returning the points, this sets m_nRecordsPerPage, except when the whole time scale is
// shown: that early return leaves the member as it was.
UINT CTraceView::ComputePointsPerRecord(UINT secondsPerPage) {
  if (GetRunningAppCfg().GetShowAllTimeScale()) return 64;
  const PageBasis b = BasisOf(GetDspFile());
  const UINT spr = static_cast<UINT>(b.spr);
  const double w = (m_pDrawInfo ? m_pDrawInfo : &m_DrawInfo)->m_rcPage.Width();
  const BOOL drawAll = GetRunningAppCfg().GetDrawAllSamples();
  // The order matters: the value is made even, then capped at spr, then raised to at least 2. So
  // 75 becomes 74, an odd spr that caps the value is returned as it is, and the minimum of 2 holds
  // even for an spr of 1.
  auto limit = [spr](long r) {
    r &= ~1L;
    if (r > static_cast<long>(spr)) r = static_cast<long>(spr);
    if (r < 2) r = 2;
    return static_cast<UINT>(r);
  };
  if (m_bTimeScaleMMs) {
    const double speed = m_nSpeed ? m_nSpeed : 1;
    const double g = b.f * ((w / KvtGetLogPixelsX()) / speed);
    m_nRecordsPerPage = std::max<UINT>(static_cast<UINT>(g / b.spr + 0.5), 1);
    // g is the number of samples across the page. With fewer samples than pixels there is nothing
    // to thin out, so each sample keeps its own point.
    if (g < w || drawAll) return spr;
    return limit(static_cast<long>(w / (g / b.spr)));
  }
  const UINT records = static_cast<UINT>(static_cast<double>(static_cast<UINT>(secondsPerPage * b.f) / spr) + 0.5);
  // At least one record, because the page width is divided by this count next.
  m_nRecordsPerPage = std::max<UINT>(records, 1);
  const UINT r = limit(static_cast<long>(static_cast<UINT>(std::max(w, 0.0)) / m_nRecordsPerPage));
  return drawAll ? spr : r;
}

int CTraceView::GetPointOffset() const { return m_nPointOffset; }

// An offset beyond the record is pulled back to its last point: with 64 points per record, 70
// becomes 63. Without a file or points there is no limit to apply and the value is stored
// unchanged.
void CTraceView::SetPointOffset(UINT value) {
  const CDspFile* file = GetDspFile();
  const UINT points = file ? static_cast<UINT>(file->GetPointsPerRecord()) : 0;
  m_nPointOffset = static_cast<int>(points == 0 || value < points ? value : points - 1);
}

// Null deletes the current tool, so pointers to it held elsewhere end here. A new tool is only
// stored; the previous one is not deleted by this call.
void CTraceView::SetTool(CTraceTool* tool) {
  if (tool == nullptr && m_pTool) {
    // The tool's class has to be tested before the delete below.
    if (m_pTool->IsKindOf(RUNTIME_CLASS(CVoltageMapCursorTool))) m_bRedrawPage = TRUE;
    Invalidate(TRUE);
    delete m_pTool;
  }
  m_pTool = tool;
}

CDC* CTraceView::GetOffscreenDC() {
  if (!m_dcOffscreen.GetSafeHdc()) {
    KvtDumpStack();
    KvtAssert(nullptr, "tracevw", 6093);
  }
  ClearOffscreenIfDue();
  return &m_dcOffscreen;
}

// Column 2 of a row's entry is the index at which its points start in the shared point buffer. The
// result points into that buffer and must not be freed. On null, count is left untouched, so test
// the pointer first.
CPoint* CTraceView::GetRowPoints(int row, int* count) const {
  if (!m_pPointBuf || m_nRowBufSize == 0 || !m_pRowBuf || row < 0 || row >= 128) return nullptr;
  *count = m_nRowBufSize;
  return m_pPointBuf + m_pRowBuf[row][2];
}

CString CTraceView::GetBodyPositionName(float value) const {
  const CDspFile* file = GetDspFile();
  const CCalibration* calibration = file ? file->GetCalibration() : nullptr;
  if (!calibration || calibration->GetNumBpos() == 0) return CString();
  const WORD* l = m_wBposLevel;
  // The calibration may hold fewer names than there are levels; an index past its end yields an
  // empty string.
  const auto name = [calibration](UINT i) { return i < calibration->GetNumBpos() ? calibration->GetBposNamesAt(i) : CString(); };
  if (value < l[0]) return name(0);
  if (value >= l[1] && value < l[2]) return name(1);
  if (value >= l[2] && value < l[3]) return name(2);
  if (value >= l[3] && value < l[4]) return name(3);
  if (value > l[4]) return name(4);
  return CString();
}

// ---- View toggles -------------------------------------------------------------------------------------

void CTraceView::OnEditSections() {
  // The tool pointer is itself the on/off state, which the menu's check mark also reads, so it
  // must be null again after the delete.
  if (m_pTool2) {
    if (m_pLayout) m_pLayout->SetEnlargedSectionsOn(FALSE);
    delete m_pTool2;
    m_pTool2 = nullptr;
  } else {
    m_pTool2 = new CSectionMarkerTool;
    m_pTool2->Attach(this, 33203);
    if (m_pLayout) m_pLayout->SetEnlargedSectionsOn(TRUE);
  }
  FillChannelBar();
  Invalidate(TRUE);
  m_bRedrawPage = TRUE;
}

void CTraceView::OnUpdateEditSections(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_nSections > 0 && m_bDisplaySections);
  pCmdUI->SetCheck(m_pTool2 != nullptr);
}

void CTraceView::OnShowChannelLabels() {
  m_bChanBarStyle1 = TRUE;
  m_bChanBarStyle4 = FALSE;
  m_bChanBarStyle2 = FALSE;
  m_bChanBarStyle8 = FALSE;
  GetRunningAppCfg().SetChannelBarStyle(17);
  FillChannelBar();
  Invalidate(TRUE);
  m_bRedrawPage = TRUE;
}

// The command is available only while no bar style is set. Running it sets style 1, which disables
// it until all four flags are clear again.
void CTraceView::OnUpdateShowChannelLabels(CCmdUI* pCmdUI) {
  const BOOL none = !m_bChanBarStyle1 && !m_bChanBarStyle4 && !m_bChanBarStyle2 && !m_bChanBarStyle8;
  pCmdUI->Enable(none);
  if (none) pCmdUI->SetCheck(0);
}

void CTraceView::OnShowStageWatermark() {
  m_bWatermarkOn = !m_bWatermarkOn;
  GetRunningAppCfg().SetWatermarkOn(m_bWatermarkOn);
  m_bRedrawPage = TRUE;
  Invalidate(TRUE);
}

void CTraceView::OnUpdateShowStageWatermark(CCmdUI* pCmdUI) {
  auto* doc = dynamic_cast<CSigDoc*>(GetDocument());
  const CVSigFile* fileSet = doc ? doc->GetVSigFile() : nullptr;
  // A document of another class fails the cast and disables the command, as does a read-only file
  // set; a missing file set alone does not.
  if (IsBrowseEditionRunning() || !doc || !doc->GetHypInfo() || (fileSet && fileSet->IsReadOnly())) {
    pCmdUI->Enable(FALSE);
    return;
  }
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(m_bWatermarkOn ? 1 : 0);
}

// ---- Vector functions -----------------------------------------------------------------------------------

VECTOR3F Vector3Subtract(VECTOR3F a, VECTOR3F b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

VECTOR3F Vector3Set(float x, float y, float z) { return {x, y, z}; }

VECTOR3F Vector3Add(VECTOR3F a, VECTOR3F b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

float Vector3Dot(VECTOR3F a, VECTOR3F b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The vector must not have zero length, as each component is divided by it. (3, 0, 4) has length 5
// and becomes (0.6, 0, 0.8).
void Vector3Normalize(VECTOR3F& v) {
  const float length = std::sqrt(Vector3Dot(v, v));
  v = {v.x / length, v.y / length, v.z / length};
}

float Point3Distance(VECTOR3F p, VECTOR3F q) {
  const VECTOR3F d = Vector3Subtract(p, q);
  return std::sqrt(Vector3Dot(d, d));
}

// The line runs through q along d, which need not be of unit length but must not be zero. p is
// projected onto it and measured to the foot: for p (3, 4, 0), d (2, 0, 0) and q at the origin, t
// is 3, the foot (3, 0, 0) and the distance 4.
float Point3ToLineDistance(VECTOR3F p, VECTOR3F d, VECTOR3F q) {
  VECTOR3F unit = d;
  Vector3Normalize(unit);
  const float t = Vector3Dot(Vector3Subtract(p, q), unit);
  const VECTOR3F foot = Vector3Add(Vector3Set(unit.x * t, unit.y * t, unit.z * t), q);
  return Point3Distance(foot, p);
}

// Nearer values weigh more: 10, 20 and 30 at distances 1, 2 and 2 give 35 / 2 = 17.5. No distance
// may be zero, so a caller has to handle a point that coincides with one of the three itself.
float InverseDistanceMean3(float a, float b, float c, float da, float db, float dc) {
  return (a / da + b / db + c / dc) / (1 / da + 1 / db + 1 / dc);
}
