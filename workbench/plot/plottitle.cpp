/*
 * Writes a plot window's line of title fields directly on a client context of its own. The
 * constructor selects font, brush and colours and remembers the former ones, which the destructor
 * puts back. The field methods build their texts, find a field's x by measuring a template with
 * Width, and draw through DrawPadded, so that a field covers what stood there before. ClearFrom
 * wipes the rest of the band.
 */
#include "workbench/plot/plottitle.h"

#include <algorithm>

#include "commons/datetime.h"
#include "platform/ui/sysmetrics.h"
#include "workbench/plot/plotpaint.h"
#include "workbench/plot/saturatingcast.h"

CPlotTitle::CPlotTitle(CWnd* wnd, CFont* font, UINT bandHeight) : m_dc(wnd), m_bandHeight(bandHeight) {
  CRect client;
  wnd->GetClientRect(&client);
  m_clientWidth = client.right;
  const COLORREF window = ::GetSysColor(COLOR_WINDOW);
  m_brush.CreateSolidBrush(window);
  // Without a font the context keeps its own, and the destructor then has none to select back.
  m_previousFont = font ? m_dc.SelectObject(font) : nullptr;
  m_previousBrush = m_dc.SelectObject(&m_brush);
  m_previousAlign = m_dc.SetTextAlign(TA_LEFT);
  m_previousMode = m_dc.SetBkMode(OPAQUE);
  m_previousBackground = m_dc.SetBkColor(window);
  m_previousText = m_dc.GetTextColor();
}

CPlotTitle::~CPlotTitle() {
  m_dc.SetTextColor(m_previousText);
  m_dc.SetBkColor(m_previousBackground);
  m_dc.SetBkMode(m_previousMode);
  m_dc.SetTextAlign(m_previousAlign);
  // m_brush is destroyed after this body but before m_dc, so it has to leave the context here.
  m_dc.SelectObject(m_previousBrush);
  if (m_previousFont) m_dc.SelectObject(m_previousFont);
}

int CPlotTitle::Width(const CString& text) { return m_dc.GetTextExtent(text).cx; }

int CPlotTitle::Draw(int x, const CString& text) {
  m_dc.TextOut(x, 0, text);
  return Width(text);
}

CString CPlotTitle::Padded(const CString& text, const CString& templateText) {
  return PadToWidth(&m_dc, text, templateText);
}

int CPlotTitle::DrawPadded(int x, const CString& text, const CString& templateText) {
  return Draw(x, Padded(text, templateText));
}

void CPlotTitle::ClearFrom(int x) {
  if (x < m_clientWidth) m_dc.PatBlt(x, 0, m_clientWidth - x, static_cast<int>(m_bandHeight), PATCOPY);
}

int CPlotTitle::DrawEpochFields(bool cursor, double x, int epochs, const CString& epoch, const CString& of,
                                const char* cursorLead) {
  CString time = "E";
  // An epoch lasts 30 seconds: x = 120 lies 3600 seconds in, which is one hour.
  if (cursor) time += (CSDateTime() + CSTimeSpan(x * 30.0)).AsString(2);
  DrawPadded(0, time, "E22:59:57 ");
  CString number;
  number.Format(" %04d", SaturatingCast<int>(x));
  DrawPadded(Width("E22:59:59"), cursor ? cursorLead + epoch + number : "  " + epoch, "  " + epoch + " 59787");
  number.Format(" %04d", epochs);
  DrawPadded(Width("E22:59:59  " + epoch + " 5978"), " " + of + number, " " + of + " 5978 ");
  return Width("E22:59:59  " + epoch + " 5978 " + of + " 5978");
}

int CPlotTitle::DrawEventFields(bool cursor, double x, int epochs, const CString& label, const CString& epoch,
                                const CString& of) {
  CString number;
  if (cursor) {
    Draw(0, label + "  ");
    number.Format(" %04d", SaturatingCast<int>(x));
    DrawPadded(Width(label + "  "), "  " + epoch + number, "  " + epoch + " 5978 ");
  } else {
    Draw(0, label);
    DrawPadded(Width(label), "    " + epoch, "    " + epoch + " 5978 ");
  }
  number.Format(" %04d", epochs);
  DrawPadded(Width(label + "    " + epoch + " 5978"), " " + of + number, " " + of + " 5978 ");
  const int readOut = Width(label + "    " + epoch + " 5978 " + of + " 5978");
  // With no cursor nothing follows the count field, so whatever stood in the read-out's place is
  // wiped.
  if (!cursor) ClearFrom(readOut);
  return readOut;
}

void CPlotTitle::DrawEventReadOut(int x, bool values, const CString& text, const CString& widenTo, int annotationX,
                                  const CString& annotation) {
  if (!values) {
    ClearFrom(x + Draw(x, text));
    return;
  }
  DrawPadded(x, text, widenTo);
  // A negative annotationX leaves the band behind the read-out as it is, while an empty annotation
  // still clears the band from annotationX.
  if (annotationX < 0) return;
  ClearFrom(annotationX + (annotation.IsEmpty() ? 0 : Draw(annotationX, annotation)));
}
