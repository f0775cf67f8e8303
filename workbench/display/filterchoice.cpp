/*
 * Holds the rules and the drawing that the two choice lists share. Text functions turn stored
 * names and notch flags into cell text, and CFilterColumns records which column plays which role.
 * A list first measures its header height to make room above the client area; painting the header
 * then yields the column unit by which the list also places its cells. Nothing is remembered here
 * between calls: the caller keeps columns, height and unit.
 */
#include "workbench/display/filterchoice.h"

#include <cstdio>

#include "bedrock/assertion.h"
#include "platform/ui/control.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/window.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowdefs.h"
#include "wavestore/model/filter.h"
#include "workbench/framework/workbenchmodule.h"

namespace {
constexpr UINT IDS_FILTER_NOTCH_ON = 23452;
// The lists' style flags, 3 from construction on; bit 0 draws the header's separator lines.
constexpr int kFilterListStyle = 3;
constexpr int kFilterHeaderLines = 1;
// The clipping precision "TrueType always" of the bold row font (kept in the font's description; the
// platform's fonts clip alike).
constexpr BYTE kClipTrueTypeAlways = 0x20;
}

// kFilterTypeNotInMontage falls to the default case, so stored choices of channels not displayed
// keep their rows.
bool IsFilterExcludedType(int64_t traceType) {
  switch (traceType) {
    case 5: case 17: case 20: case 21: case 22: case 25: case 26: case 27: case 28: case 32:
      return true;
    default:
      return false;
  }
}

// Narrower than "not excluded": type 0 is not excluded and can have a per-channel row, yet it
// fails the range test here.
bool IsFilterListedType(int64_t traceType) {
  return traceType >= 1 && traceType <= 31 && !IsFilterExcludedType(traceType);
}

CString FilterChoiceText(const CString& name) {
  return name.IsEmpty() || name == kFilterNone ? CString(kFilterNoText) : name;
}

CString FilterEditedText(const CString& name) { return name == kFilterNone ? CString(kFilterNoText) : name; }

CString NotchChoiceText(int notch) { return notch ? CString(KvtLoadString(IDS_FILTER_NOTCH_ON)) : CString(kFilterNoText); }

void CFilterColumns::InitRoles() {
  for (Role& role : m_roles) role = Role();
}

int CFilterColumns::Add(LPCSTR title, int width, int style) {
  m_columns.push_back(Column{CString(title), width, style});
  return Count() - 1;
}

void CFilterColumns::AddRole(int role, LPCSTR title, int width) {
  Role& r = m_roles[static_cast<size_t>(role)];
  r.index = Add(title, width, 9);
  r.width = width;
  r.present = true;
}

void LayOutFrameAgain(CWnd* wnd) {
  // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE although position and size stay, and the
  // list reserves the header's height in answer to it.
  if (wnd->GetSafeHwnd())
    wnd->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

LOGFONT FilterRowFont(bool bold) {
  LOGFONT font{};
  font.lfHeight = bold ? 14 : 15;
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = bold ? ANSI_CHARSET : DEFAULT_CHARSET;
  font.lfOutPrecision = bold ? OUT_TT_PRECIS : OUT_DEVICE_PRECIS;
  font.lfClipPrecision = bold ? kClipTrueTypeAlways : CLIP_DEFAULT_PRECIS;
  font.lfQuality = bold ? PROOF_QUALITY : DEFAULT_QUALITY;
  font.lfPitchAndFamily = bold ? 6 : 0;
  std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Arial");
  return font;
}

int FilterHeaderHeight(CWnd* list) {
  CClientDC dc(list);
  CFont* font = list->GetFont();
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  if (old) dc.SelectObject(old);
  return metrics.tmHeight;
}

// No font is selected first, so the result equals the unit PaintFilterHeader finds; an average
// width of 7 gives 5.
int FilterColumnUnit(CWnd* list) {
  CWindowDC dc(list);
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  return metrics.tmAveCharWidth - 2;
}

void PaintFilterHeader(CWnd* list, const CFilterColumns& columns, int headerHeight, const FilterListLook& look,
                       int* unit) {
  // The band: as wide as the client area, directly above it, in window coordinates.
  CRect client;
  list->GetClientRect(&client);
  list->ClientToScreen(&client);
  CRect window;
  list->GetWindowRect(&window);
  // With a window at (100, 200), a 1-pixel border and a 13-pixel header, the client area starts at
  // screen (101, 214); the band's top is 201 there and 1 after the shift, its bottom 14.
  CRect band(client.left, client.top - headerHeight, client.right, client.top);
  band.OffsetRect(-window.left, -window.top);

  CWindowDC dc(list);
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  *unit = metrics.tmAveCharWidth - 2;
  dc.FillSolidRect(&band, GetSysColor(COLOR_BTNFACE));
  CFont* font = list->GetFont();
  KVT_ASSERT(font != nullptr, look.unit);
  CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  CPen frame(PS_SOLID, 0, GetSysColor(COLOR_WINDOWFRAME));
  CPen* oldPen = dc.SelectObject(&frame);
  int x = band.left;
  for (int i = 0; i < columns.Count(); ++i) {
    const CFilterColumns::Column& column = columns.At(i);
    // With unit 5, shift 0 and separator inset 2, a column of width 11 at x = 1 has its title from
    // 1 to 56 and its separator at 56; the next title starts at 66.
    CRect title(x + look.titleShift, band.top, x + look.titleShift + column.width * *unit, band.bottom);
    dc.DrawText(column.title, -1, &title, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    title.InflateRect(2, 0);
    if ((kFilterListStyle & kFilterHeaderLines) && i < columns.Count() - 1) {
      dc.MoveTo(title.right - look.separatorInset, band.top);
      dc.LineTo(title.right - look.separatorInset, band.bottom);
    }
    x += (column.width + 2) * *unit;
  }
  if (kFilterListStyle & kFilterHeaderLines) {
    dc.MoveTo(0, band.bottom - 1);
    dc.LineTo(window.Width(), band.bottom - 1);
  }
  // The pen is destroyed before dc, so it must be deselected first.
  dc.SelectObject(oldPen);
  dc.SetBkMode(oldMode);
  if (oldFont) dc.SelectObject(oldFont);
}

void FillFilterChoices(CComboBox& box, UINT filterType) {
  box.ResetContent();
  // This has to be entry 0: the lists select that entry when a stored name is not found in the
  // box.
  box.AddString(kFilterNoText);
  const CFilterSet* filters = CFilterSet::GetInstance();
  for (UINT i = 0; i < filters->GetNumFilters(); ++i)
    if ((*filters)[i].GetFilterType() == filterType) box.AddString((*filters)[i].GetName());
}
