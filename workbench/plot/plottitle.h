// The title block of a plot window: one line of fields at the top of the title band, drawn on a context of
// the window's own (so that a cursor move can update it outside painting) with the base font as opaque text
// on the window colour. Each field stands at a fixed x, the width of a template text, and is widened with
// blanks to the width of its own template, so that the fields do not move as their contents change and a
// shorter text overwrites a longer one shown before. Every plot window of the suite writes its title block
// with it; the texts and templates are each window's own.
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/windowdc.h"

class CFont;

class CPlotTitle {
 public:
  // A context of the window with the font, left-aligned opaque text on the window colour and a brush of
  // the window colour; bandHeight is the title placement, the height of what ClearFrom clears.
  CPlotTitle(CWnd* wnd, CFont* font, UINT bandHeight);
  ~CPlotTitle();
  CPlotTitle(const CPlotTitle&) = delete;
  CPlotTitle& operator=(const CPlotTitle&) = delete;

  // The width of the text in the font.
  int Width(const CString& text);
  // The text at (x, 0); returns its width.
  int Draw(int x, const CString& text);
  // The text with blanks appended, at least one, until it is at least as wide as the template, at (x, 0);
  // returns the width drawn.
  int DrawPadded(int x, const CString& text, const CString& templateText);
  // The first fields of a title block of 30-second epochs (the hypnogram windows'): at 0 "E" and, with a
  // cursor at x, the time x epochs after midnight (wrapping after a day); the epoch field, cursorLead, the
  // text epoch and x as " %04d" with a cursor, "  " and epoch without; the count field, " ", the text of
  // and the number of epochs as " %04d". Returns the x of the field after them.
  int DrawEpochFields(bool cursor, double x, int epochs, const CString& epoch, const CString& of,
                      const char* cursorLead);
  // The first fields of an event window's title block: the label (with two blanks behind it while the
  // cursor is shown), the epoch field (four blanks and the text epoch; with the cursor two blanks, epoch and
  // the cursor's epoch x as " %04d") and the count field (" ", the text of and epochs as " %04d"), each
  // widened to its template. Returns the x of the read-out, the width of the label, four blanks, epoch,
  // " 5978 ", of and " 5978"; without the cursor the band is cleared from there.
  int DrawEventFields(bool cursor, double x, int epochs, const CString& label, const CString& epoch,
                      const CString& of);
  // An event window's read-out at x. Without values the text (four blanks and the text of no values, and
  // in the overflow plot the column's ends) and the band cleared after it. With values the text widened to
  // widenTo; then, with annotationX not negative, the annotation text (empty, or four blanks and the text) at
  // annotationX and the band cleared after it.
  void DrawEventReadOut(int x, bool values, const CString& text, const CString& widenTo, int annotationX,
                        const CString& annotation);
  // Fills the band from x to the client's right edge with the window colour.
  void ClearFrom(int x);
  // The colour of the texts drawn from now on; the context's own is restored at the end.
  void SetTextColor(COLORREF color) { m_dc.SetTextColor(color); }

  // The context, for a title block that draws more than texts; what it selects it selects back.
  CDC* DC() { return &m_dc; }

  // The text widened as DrawPadded widens it.
  CString Padded(const CString& text, const CString& templateText);

 private:
  CClientDC m_dc;
  CBrush m_brush;
  CFont* m_previousFont;
  CBrush* m_previousBrush;
  UINT m_previousAlign;
  int m_previousMode;
  COLORREF m_previousBackground;
  COLORREF m_previousText;
  UINT m_bandHeight;
  int m_clientWidth;
};
