#include "tracescope/groups/stsitmdrawstd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/groups/durationtext.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/reviewbars/anntiplist.h"
#include "workbench/reviewbars/verticallayout.h"

namespace {

constexpr char kStsDrawUnit[] = "StsItmStd";
constexpr UINT kStsAllChannels = static_cast<UINT>(-1);
// Section tips sort after every event's tip.
constexpr long kStsSectionTipOrder = 2147483647;
constexpr COLORREF kStsBlack = RGB(0, 0, 0);

void StsDrawReport(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kStsDrawUnit, line);
}

// The spike and seizure detection groups, drawn on the traces only with "DisplayDetectionsOn"; their ids
// are compared as written, with case.
constexpr const char* kStsSpikeSeizureGroups[] = {
    "7964574F-B07A-4C90-9E8C-D67987F2C1CD", "3043C123-5BA0-45AC-BB8A-15508A89B917",
    "75FE095C-4CB8-4EC5-95D5-D7CD26FBFC5C", "E71D816D-D7AC-44A5-BFD5-839DA8BEC476",
    "6F69D0AB-5C98-496C-81F7-577C816CFF6F", "BC131598-1F0C-434F-9535-E22388E3C7AE",
    "DDE23DE2-238D-4296-A1AD-ECB325D49048", "4CE7D8DD-845C-408d-B953-08FE5A711304",
    "D9CC7293-33EC-4090-8AE7-740D9A074B11",
};

bool IsSpikeSeizureGroup(const CString& id) {
  return std::any_of(std::begin(kStsSpikeSeizureGroups), std::end(kStsSpikeSeizureGroups),
                     [&id](const char* group) { return id == group; });
}

// The stage watermark's labels of stage values 0 to 9: neonatal staging (stage type 1), adult staging.
constexpr const char* kStsNeonatalStageLabels[] = {"AW", "QW", "QS", "IS", "-", "AS", "M", "7", "8", "U"};
constexpr const char* kStsAdultStageLabels[] = {"W", "1", "2", "3", "4", "R", "M", "7", "8", "U"};

// What the routines read of the view and the context.
struct StsPage {
  CTraceView* view;
  CDspFile* file;
  CVSigFile* fileSet;
  CVerticalLayout* layout;
  bool printing;
  double pointsPerPixel;

  // The page x of a sample, in display points from the page start.
  LONG X(LONG sample) const { return view->PointToPagePoint(file->SampleToDisplayPoint(sample)); }
  // A width of device pixels in page units.
  LONG Pixels(int pixels) const { return static_cast<LONG>(pixels * pointsPerPixel); }
  // The page layout: the print job's while the context prints, the screen's otherwise.
  TRACEDRAWINFO& Layout() const { return printing ? view->GetDrawInfo() : view->GetScreenDrawInfo(); }
  CRect PageRect() const {
    CRect rect;
    view->GetPageRect(&rect);
    return rect;
  }
  // The rectangle cut at the piece being printed (unchanged on the screen); false when nothing is left.
  bool CutAtPiece(CRect& rect) const {
    if (!printing) return true;
    CRect piece;
    view->GetPrintClipRect(&piece);
    const CRect whole = rect;
    return rect.IntersectRect(&whole, &piece) != FALSE;
  }
};

StsPage StsPageOf(CTraceView* view, CDC* dc) {
  CDspFile* file = view->GetDspFile();
  return {view, file, file->GetVSigFile(), view->GetVerticalLayout(), dc->IsPrinting() != FALSE,
          view->GetPointsPerPixel()};
}

// The row an event is drawn in: the shown row of its channel, -1 for an event without channel or whose
// channel is no label of the display montage or is hidden.
int StsShownRow(const CDspFile* file, const CStatusItem* item) {
  const int row = file->GetItemRow(item);
  return row >= 0 && row < file->GetNumShownRows() ? row : -1;
}

// The event's colour, hatched forward-diagonally while the event is selected.
void MakeEventBrush(CBrush& brush, const CStatusItem* item, bool selected) {
  if (selected)
    brush.CreateHatchBrush(HS_FDIAGONAL, item->GetColor());
  else
    brush.CreateSolidBrush(item->GetColor());
}

// A marker pen of the width in device pixels: solid in the colour, or for a selected event a geometric pen
// whose width is painted with a hatched brush of the colour.
void MakeMarkerPen(CPen& pen, int width, COLORREF colour, bool selected, int hatch) {
  if (!selected) {
    pen.CreatePen(PS_SOLID, width, colour);
    return;
  }
  const LOGBRUSH brush{BS_HATCHED, colour, static_cast<ULONG_PTR>(hatch)};
  pen.CreatePen(PS_GEOMETRIC | PS_SOLID, width, &brush);
}

// x in device units, as a distance from the logical origin.
LONG StsDeviceX(CDC* dc, LONG x) {
  CSize size(x, 0);
  dc->LPtoDP(&size);
  return size.cx;
}

// A vertical line whose pen width counts device pixels: the context maps one unit to one device pixel for
// it, with x (and the bottom, with convertBottom) converted from the page's units and the window origin
// converted alike, so that the line stands where the page's mapping puts x.
void StsPixelLine(CDC* dc, CPen* pen, LONG x, int top, int bottom, bool convertBottom) {
  const int saved = dc->SaveDC();
  const CPoint origin = dc->GetWindowOrg();
  CSize at(x, bottom);
  dc->LPtoDP(&at);
  CSize shift(origin.x, 0);
  dc->LPtoDP(&shift);
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetWindowExt(1, 1);
  dc->SetViewportExt(1, 1);
  dc->SetWindowOrg(shift.cx, origin.y);
  dc->SelectObject(pen);
  dc->MoveTo(at.cx, top);
  dc->LineTo(at.cx, convertBottom ? at.cy : bottom);
  dc->RestoreDC(saved);
}

// Text drawn with a transparent background in the font and alignment; the context's are put back.
class StsTextScope {
 public:
  StsTextScope(CDC* dc, CFont* font, UINT align)
      : m_dc(dc), m_mode(dc->SetBkMode(TRANSPARENT)), m_align(dc->SetTextAlign(align)), m_font(dc->SelectObject(font)) {}
  ~StsTextScope() {
    if (m_font) m_dc->SelectObject(m_font);
    m_dc->SetTextAlign(m_align);
    m_dc->SetBkMode(m_mode);
  }
  StsTextScope(const StsTextScope&) = delete;
  StsTextScope& operator=(const StsTextScope&) = delete;

 private:
  CDC* m_dc;
  int m_mode;
  UINT m_align;
  CFont* m_font;
};

// The name one byte a line downward from top, centred on x.
void StsVerticalText(CDC* dc, const CString& name, LONG x, int top, int lineHeight) {
  for (int i = 0; i < name.GetLength(); ++i) dc->TextOut(x, top + i * lineHeight, name.GetString() + i, 1);
}

void StsFrame(CDC* dc, const CRect& rect) {
  CBrush black(kStsBlack);
  dc->FrameRect(&rect, &black);
}

}  // namespace

// ---- Dispatch ---------------------------------------------------------------------------------------------

void CStsItmDrawStd::Draw(const CStatusItem* item, CDC* dc, CView* view, LONG order, LONG page, LONG, LONG) {
  CTraceView* traces = DYNAMIC_DOWNCAST(CTraceView, view);
  if (!traces) {
    StsDrawReport(56);
    return;
  }
  const CStatusGroup* group = item ? item->GetGroup() : nullptr;
  CDspFile* file = traces->GetDspFile();
  if (!group || !dc || !file || !file->GetVSigFile() || !traces->GetVerticalLayout()) return;
  const BOOL events = traces->IsDisplayEventsOn();
  switch (group->GetGroupType()) {
    case 0:
      DrawMarker(item, dc, traces, order, page);
      break;
    case 1:
      if (traces->IsDisplaySectionsOn()) DrawSection(item, dc, traces, order, page);
      break;
    case 2:
      if (traces->IsDisplaySectionsOn()) DrawDetectionTick(item, dc, traces, order, page);
      if (!events) break;
      if (!GetRunningAppCfg().GetDisplayDetectionsOn() && IsSpikeSeizureGroup(group->GetGroupID())) break;
      // A detection on one channel is drawn while that channel is shown.
      if (group->GetGroupChannelType() == kStsAllChannels || StsShownRow(file, item) >= 0)
        DrawMarker(item, dc, traces, order, page);
      break;
    case 3:
      if (!events) break;
      if (group->GetGroupExtent() == 1)
        DrawSpan(item, dc, traces, order, page);
      else
        DrawMarker(item, dc, traces, order, page);
      break;
    case 4:
      if (traces->IsDisplayStagesOn() && group->GetGroupID() == StsGroupId::kSleepStages)
        DrawStage(item, dc, traces, order, page);
      break;
    case 5:
      if (events) DrawTimedBar(item, dc, traces, order, page);
      break;
    default:
      break;
  }
}

// ---- Markers ----------------------------------------------------------------------------------------------

void CStsItmDrawStd::DrawMarker(const CStatusItem* item, CDC* dc, CTraceView* view, LONG order, LONG) {
  const StsPage p = StsPageOf(view, dc);
  TRACEDRAWINFO& layout = p.Layout();
  // 1. While printing, only a marker on the piece being printed.
  const LONG x = p.X(item->GetBeginSample());
  if (p.printing) {
    CRect piece;
    view->GetPrintClipRect(&piece);
    if (x < piece.left || x >= piece.right) return;
  }
  // 2.
  UINT bandTop = 0, bandBottom = 0;
  p.layout->GetTracesBand(bandTop, bandBottom);
  const int top = static_cast<int>(bandTop);
  const int bottom = static_cast<int>(bandBottom);
  const UINT height = bandBottom - bandTop;
  const CRect page = p.PageRect();
  const bool selected = p.fileSet->IsItemSelected(item) != FALSE;
  const int penWidth = p.printing ? 16 : 3;
  const int lineHeight = layout.m_tmFont1.tmHeight;
  const CString& name = item->GetName();
  const CString& comments = item->GetComments();
  const LONG labelWidth = p.Pixels(p.printing ? 160 : 40);
  CAnnTipList& tips = view->GetAnnTipList();
  CBrush brush;
  MakeEventBrush(brush, item, selected);
  // 4. The row of the event's channel.
  const int row = StsShownRow(p.file, item);
  if (row < 0) {
    // 5. The line across the traces.
    if (x < 0) return;
    CPen pen;
    MakeMarkerPen(pen, penWidth, item->GetColor(), selected, HS_DIAGCROSS);
    StsPixelLine(dc, &pen, x, top + 1, page.bottom, true);
    const CRect line(std::max<LONG>(x - 1, 0), top + 1, x + 1, page.bottom - 2);
    if (name.IsEmpty()) {
      tips.Add(1, line, line, name, comments, "", order, item);
      return;
    }
    if (!GetRunningAppCfg().GetHorizontalAnnotation()) {
      // 5.5 The name downward over the traces, its label no lower than the traces band.
      StsTextScope text(dc, &layout.m_font1, TA_CENTER);
      CRect label;
      label.top = top + static_cast<int>(height / 10);
      label.bottom = std::min(bottom, static_cast<int>(label.top) + name.GetLength() * lineHeight);
      label.left = std::max<LONG>(0, x - labelWidth / 2);
      label.right = x + labelWidth - labelWidth / 2 + 1;
      tips.Add(2, label, line, name, comments, "", order, item);
      dc->FillRect(&label, &brush);
      StsVerticalText(dc, name, x, label.top, lineHeight);
      if (!comments.IsEmpty()) {
        CPen black(PS_SOLID, 1, kStsBlack);
        CPen* oldPen = dc->SelectObject(&black);
        dc->MoveTo(label.left + 1, label.top + 1);
        dc->LineTo(label.left + 1, label.bottom - 1);
        dc->LineTo(label.right - 1, label.bottom - 1);
        dc->LineTo(label.right - 1, label.top + 1);
        dc->LineTo(label.left + 1, label.top + 1);
        dc->SelectObject(oldPen);
      }
      return;
    }
    // 5.6 The name in the annotation band, cut on the screen when it is wider than a quarter of it.
    UINT annotTop = 0, annotBottom = 0;
    if (!p.layout->GetHorizAnnotBand(annotTop, annotBottom)) StsDrawReport(349);
    CFont arial;
    CFont* font = &layout.m_font1;
    if (!p.printing) {
      arial.CreateFont(15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEVICE_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "Arial");
      font = &arial;
    }
    StsTextScope text(dc, font, TA_LEFT);
    TEXTMETRIC tm{};
    dc->GetTextMetrics(&tm);
    const int textTop = static_cast<int>(annotTop) - 1;
    const LONG widest = p.Pixels(GetSystemMetrics(SM_CXSCREEN) / 4);
    const LONG width = dc->GetTextExtent(name).cx;
    const bool shorten = width > widest && !p.printing;
    const CRect label(shorten ? std::max<LONG>(x - 2, 0) : x - 2, textTop, shorten ? x + widest + 2 : x + width + 2,
                      static_cast<int>(annotTop) + tm.tmHeight);
    tips.Add(2, label, line, name, comments, "", order, item);
    dc->FillRect(&label, &brush);
    CString shown = name;
    if (shorten) {
      int i = 0;
      while (i < name.GetLength() && dc->GetTextExtent(name.Left(i) + "(...)").cx <= widest) ++i;
      shown = name.Left(std::max(i - 1, 0)) + "(...)";
    }
    dc->TextOut(x, textTop, shown);
    if (!comments.IsEmpty()) StsFrame(dc, label);
    return;
  }
  // 6. The stem at the event's point of its row's trace, inside the row's clip band or the traces band.
  const int centre = view->GetRowPosition(row);
  int y = view->GetTraceY(p.file->SampleToDisplayPoint(item->GetBeginSample()), row);
  if (p.file->GetClipTraces()) {
    const UINT units = static_cast<UINT>(p.file->GetNumShownRows() + p.file->GetNumWideRows());
    const int unit = static_cast<int>(height / (units * 2));
    const int reach = p.file->IsWideChannel(p.file->GetRowChannel(row)) ? 2 * unit : unit;
    y = std::clamp(y, centre - reach, centre + reach);
  } else {
    y = std::clamp(y, top, std::max(top, bottom));
  }
  const int labelHeight = name.GetLength() * lineHeight;
  if (StsDeviceX(dc, x) < 0) return;
  CPen pen;
  MakeMarkerPen(pen, penWidth, item->GetColor(), selected, HS_FDIAGONAL);
  // Near the band's top the stem points down, its label below it; elsewhere up, the label above.
  const bool down = y - lineHeight - labelHeight < top;
  const int end = down ? y + lineHeight : y - lineHeight;
  const int labelTop = down ? end : end - labelHeight;
  CRect stem(x - 1, y, x + 1, end);
  int from = y, to = end;
  if (p.printing) {
    const CRect& rect = layout.m_rcPage;
    const float scale = rect.bottom != 0 ? static_cast<float>(rect.Height()) / static_cast<float>(rect.bottom) : 1.0f;
    from = static_cast<int>(static_cast<float>(from) * scale);
    to = static_cast<int>(static_cast<float>(to) * scale);
  }
  StsPixelLine(dc, &pen, x, from, to, false);
  if (name.IsEmpty()) {
    // 6.6 An unnamed stem is easier to point at when a point is narrower than a pixel.
    const LONG reach = p.Pixels(4);
    if (reach > 4) {
      stem.right = stem.left + reach;
      stem.left -= reach;
    }
    tips.Add(1, stem, stem, name, comments, "", order, item);
    return;
  }
  const CRect label(x - labelWidth / 2, labelTop, x - labelWidth / 2 + labelWidth, labelTop + labelHeight);
  tips.Add(2, label, stem, name, comments, "", order, item);
  dc->FillRect(&label, &brush);
  if (!comments.IsEmpty()) {
    StsFrame(dc, label);
    StsFrame(dc, CRect(label.left + 1, label.top + 1, label.right - 1, label.bottom - 1));
  }
  StsTextScope text(dc, &layout.m_font1, TA_CENTER);
  StsVerticalText(dc, name, x, label.top, lineHeight);
}

// ---- Sections, detection ticks and the clock bar --------------------------------------------------------

void CStsItmDrawStd::DrawSection(const CStatusItem* item, CDC* dc, CTraceView* view, LONG, LONG) {
  const StsPage p = StsPageOf(view, dc);
  const CStatusGroup* group = item->GetGroup();
  // 1.
  if (group->GetGroupType() != 1) StsDrawReport(651);
  // 2. The band of the k-th shown section group.
  UINT k = 0;
  bool found = false;
  for (UINT g = 0; g < p.fileSet->GetNumGroups() && !found; ++g) {
    const CStatusGroup* other = p.fileSet->GetGroupAt(g);
    if (other == group)
      found = true;
    else if (other && other->GetGroupType() == 1 && other->GetGroupVisibility() == 1)
      ++k;
  }
  if (!found) StsDrawReport(694);
  // 3.
  UINT top = 0, bottom = 0;
  if (!p.layout->GetSectionBandAt(k, top, bottom)) return;
  // 4.
  const LONG right = p.X(item->GetEndSample());
  if (right < 0) return;
  CRect bar(std::max<LONG>(p.X(item->GetBeginSample()), 0), static_cast<int>(top), right, static_cast<int>(bottom));
  // 5.
  if (view->GetTool2())
    view->GetAnnTipList().Add(1, bar, bar, group->GetGroupName(), item->GetComments(), EventDurationText(*item),
                              kStsSectionTipOrder, item);
  // 6. Selection does not show here.
  if (!p.CutAtPiece(bar)) return;
  CBrush brush(item->GetColor());
  dc->FillRect(&bar, &brush);
}

void CStsItmDrawStd::DrawDetectionTick(const CStatusItem* item, CDC* dc, CTraceView* view, LONG, LONG) {
  const StsPage p = StsPageOf(view, dc);
  const LONG x = p.X(item->GetBeginSample());
  UINT top = 0, bottom = 0;
  p.layout->GetSectionsBand(top, bottom);
  if (StsDeviceX(dc, x) < 0) return;
  const LOGBRUSH solid{BS_SOLID, item->GetColor(), 0};
  CPen pen(PS_GEOMETRIC | PS_SOLID, 3, &solid);
  StsPixelLine(dc, &pen, x, static_cast<int>(top), static_cast<int>(bottom) - 2, false);
}

void CStsItmDrawStd::DrawTimedBar(const CStatusItem* item, CDC* dc, CTraceView* view, LONG, LONG) {
  const StsPage p = StsPageOf(view, dc);
  // 1.
  if (item->GetGroup()->GetGroupType() != 5) StsDrawReport(773);
  // 2. The bar along the page bottom.
  const CRect page = p.PageRect();
  const CRect bar(std::max<LONG>(0, p.X(item->GetBeginSample())), page.bottom - (p.printing ? 16 : 4),
                  p.X(item->GetEndSample()), page.bottom);
  if (bar.right < 0) return;
  CRect fill = bar;
  if (p.CutAtPiece(fill)) {
    CBrush brush(item->GetColor());
    dc->FillRect(&fill, &brush);
  }
  // 3. A tick every ten seconds from the event's begin record. Records longer than ten seconds have no
  // step: the bar stands without ticks.
  const CPhysicalMontage* physical = p.fileSet->GetPhysicalMontage();
  const CRecordingMontage* recording = physical ? physical->GetRecordingMontageAt(0) : nullptr;
  const UINT frequency = recording ? recording->GetBaseFrequency() : 0;
  const UINT samples = p.fileSet->GetSamplesRecord();
  const LONG step = samples ? static_cast<LONG>(frequency * 10 / samples) : 0;
  if (step <= 0) return;
  const LONG begin = static_cast<LONG>(static_cast<UINT>(item->GetBeginSample()) / samples);
  const int first = view->GetFirstRecord();
  const int last = static_cast<int>(std::min<LONGLONG>(static_cast<LONGLONG>(first) + view->GetRecordsPerPage() + 1,
                                                       static_cast<LONGLONG>(p.fileSet->GetNumRecords()) - 1));
  const LONG pointsPerRecord = p.file->GetPointsPerRecord();
  CRect piece(bar.left, page.top, bar.right + 1, page.bottom);
  if (p.printing) view->GetPrintClipRect(&piece);
  CPen pen(PS_SOLID, p.Pixels(3), item->GetColor());
  CPen* oldPen = dc->SelectObject(&pen);
  StsTextScope text(dc, &view->GetScreenDrawInfo().m_font1, TA_LEFT);
  const COLORREF oldColour = dc->SetTextColor(item->GetColor());
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  // 4.
  for (int r = first; r < last; ++r) {
    const LONG distance = r - begin;
    if (distance % step != 0) continue;
    const LONG x = static_cast<LONG>(r - first) * pointsPerRecord;
    if (x > bar.right) break;
    // A tick belongs to the bar; while printing, to the piece printed.
    if (x < bar.left || x < piece.left || x >= piece.right) continue;
    dc->MoveTo(x, page.bottom - 8);
    dc->LineTo(x, page.bottom);
    const CString label = CSTimeSpan(static_cast<double>(distance / step) * 10.0).AsString(10);
    dc->TextOut(x - label.GetLength() / 2, page.bottom - tm.tmHeight - 8, label);
  }
  dc->SetTextColor(oldColour);
  dc->SelectObject(oldPen);
}

// ---- Sleep stages -------------------------------------------------------------------------------------------

void CStsItmDrawStd::DrawStage(const CStatusItem* item, CDC* dc, CTraceView* view, LONG, LONG) {
  const StsPage p = StsPageOf(view, dc);
  // 1.
  const CSigDoc* doc = p.fileSet->GetDocument();
  const CHypInfo* hypnogram = doc ? doc->GetHypInfo() : nullptr;
  const int stageType = hypnogram ? hypnogram->GetStageType() : 2;
  // 2. The epoch in the stages band.
  const LONG x1 = p.X(item->GetBeginSample());
  const LONG x2 = p.X(item->GetEndSample());
  UINT top = 0, bottom = 0;
  p.layout->GetSleepStagesBand(top, bottom);
  CRect epoch(x1, static_cast<int>(top), x2 + 1, static_cast<int>(bottom) + 2);
  if (!p.CutAtPiece(epoch)) epoch.SetRectEmpty();
  epoch.left = std::max<LONG>(epoch.left, 0);
  // 3. A stage outside the tables counts as stage 9, as an epoch without a stage does. Stages 7 and 8 have
  // no colour of their own: they take stage 9's grey without asking for one.
  const char* value = item->GetPropertyValueAt(doc && doc->IsSecondHypnogram() ? "Stage1" : "Stage");
  long stage = value && *value ? std::strtol(value, nullptr, 10) : 9;
  // 4.
  if (epoch.right <= 0) return;
  // 5.
  if (stage < 0 || stage > 9) stage = 9;
  const COLORREF colour = stage == 7 || stage == 8 ? RGB(127, 127, 127)
                                                   : KvtGetSleepStageColor(static_cast<UINT>(stage), stageType);
  CBrush fill(colour);
  dc->FillRect(&epoch, &fill);
  // 6.
  if (view->IsDisplaySectionsOn()) {
    CBrush black(kStsBlack);
    const CRect line(epoch.left, static_cast<int>(top) - 1, epoch.right, static_cast<int>(top) + 1);
    dc->FillRect(&line, &black);
  }
  const CRect page = p.PageRect();
  // 7. The stage's label large over the epoch.
  if (view->IsWatermarkOn()) {
    StsTextScope text(dc, &p.Layout().m_font3, TA_LEFT);
    TEXTMETRIC tm{};
    dc->GetTextMetrics(&tm);
    const int width = static_cast<int>(tm.tmAveCharWidth * (stageType == 1 ? 3.5 : 2.0));
    const LONG span = p.file->SampleToDisplayPoint(item->GetEndSample()) - p.file->SampleToDisplayPoint(item->GetBeginSample());
    const LONG left = x1 + span / 2 - width / 2;
    const int y = (page.bottom - page.top) / 2 - tm.tmHeight / 2;
    CRect box(left, y, left + tm.tmMaxCharWidth, y + tm.tmHeight);
    if (!p.CutAtPiece(box)) box.SetRectEmpty();
    if (box.left >= 0) {
      COLORREF ink = view->GetStageWatermarkColor();
      if (p.printing && dc->GetDeviceCaps(BITSPIXEL) * dc->GetDeviceCaps(PLANES) <= 1) ink = kStsBlack;
      const COLORREF oldColour = dc->SetTextColor(ink);
      const char* label = (stageType == 1 ? kStsNeonatalStageLabels : kStsAdultStageLabels)[stage];
      dc->DrawText(label, static_cast<int>(std::strlen(label)), &box, DT_LEFT | DT_TOP);
      dc->SetTextColor(oldColour);
    }
  }
  // 8. The epoch's start over the traces, when it lies on the page.
  if (x1 >= 0) {
    CPen dashed(PS_DASH, 1, kStsBlack);
    CPen* oldPen = dc->SelectObject(&dashed);
    dc->MoveTo(epoch.left, static_cast<int>(top));
    dc->LineTo(epoch.left, page.bottom);
    dc->SelectObject(oldPen);
  }
}

// ---- Events with a duration ----------------------------------------------------------------------------------

void CStsItmDrawStd::DrawSpan(const CStatusItem* item, CDC* dc, CTraceView* view, LONG order, LONG) {
  const StsPage p = StsPageOf(view, dc);
  const CStatusGroup* group = item->GetGroup();
  // 1. The screen's page font also while printing.
  TRACEDRAWINFO& screen = view->GetScreenDrawInfo();
  const int lineHeight = screen.m_tmFont1.tmHeight;
  const int widest = screen.m_tmFont1.tmMaxCharWidth;
  // 2. Over the traces for a group on all channels, and for an event on no shown channel; else over the
  // row of its channel.
  const CRect page = p.PageRect();
  const int row = group->GetGroupChannelType() == kStsAllChannels ? -1 : StsShownRow(p.file, item);
  int top, bottom;
  if (row < 0) {
    UINT tracesTop = 0, tracesBottom = 0;
    p.layout->GetTracesBand(tracesTop, tracesBottom);
    top = static_cast<int>(tracesTop) + lineHeight / 2;
    bottom = page.bottom - lineHeight / 2;
  } else {
    CRect band;
    view->GetChannelBand(&band, row);
    top = band.top + lineHeight / 2;
    bottom = band.bottom;
  }
  // 3.
  const CRect span(p.X(item->GetBeginSample()), top, p.X(item->GetEndSample()), bottom);
  const CString& name = item->GetName();
  view->GetAnnTipList().Add(1, span, span, name, item->GetComments(), EventDurationText(*item), order, item);
  if (span.right < 0) return;
  // 4. The event's brush serves the rectangle and the label.
  CBrush brush;
  MakeEventBrush(brush, item, p.fileSet->IsItemSelected(item) != FALSE);
  CBrush* oldBrush = dc->SelectObject(&brush);
  CRect body = span;
  if (p.CutAtPiece(body)) {
    body.left = std::max<LONG>(body.left, 0);
    dc->Rectangle(&body);
  }
  // 5. The name across the rectangle's upper edge.
  {
    StsTextScope text(dc, &screen.m_font1, TA_LEFT);
    const LONG left = span.left + p.Pixels(4);
    const LONG width = dc->GetTextExtent(name).cx;
    CRect label(left, span.top - lineHeight / 2, left + width, span.top - lineHeight / 2 + lineHeight);
    if (width > 0 && p.CutAtPiece(label)) {
      dc->FillRect(&label, &brush);
      if (!item->GetComments().IsEmpty()) {
        CRect strip(label.left + 1, label.top + 1, label.right - 1, label.top + 1 + widest / 2);
        if (p.CutAtPiece(strip)) {
          CBrush note(RGB(255, 255, 231));
          dc->FillRect(&strip, &note);
        }
      }
      // A label that reaches past the event's end closes its own outline.
      dc->MoveTo(label.left, label.top + lineHeight / 2);
      dc->LineTo(label.left, label.top);
      dc->LineTo(label.right - 1, label.top);
      if (span.right < label.right) {
        dc->LineTo(label.right - 1, label.top + lineHeight);
        dc->LineTo(span.right, label.top + lineHeight);
      } else {
        dc->LineTo(label.right - 1, label.top + lineHeight / 2);
      }
      dc->DrawText(name, &label, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
    }
  }
  dc->SelectObject(oldBrush);
}
