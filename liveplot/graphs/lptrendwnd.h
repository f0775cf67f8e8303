// CLPTrendWnd: what LivePlot's trend graph windows share, written once for every plot window base they
// stand on: the line and bar trend (CLivePlotWnd on CBandWnd), the minimum/maximum and cerebral function
// monitor windows (on CEvent2FWnd), the hypnogram (on CSleepHypWnd), the body-position window (on
// CHypWnd), the presence window (on CPresenceWnd) and the time-frequency colour map (on CLPColormapWnd).
//
// Each window shows one module's trend over the workspace's time axis: X values are seconds from the
// recording start, one data item a second. The window keeps the graph's name (its title, by which the
// workspace and the view address it) and a short axis label drawn before the Y axis in the title row, the
// time mode and start time its X labels are written in, and its fonts:
//   - the base font: "Arial" of 0.15625 (large fonts: 0.3125) x the screen's vertical pixels per inch, the
//     plot window's own font, which lays out the Y axis, the title band and the ticks;
//   - the title font: an Arial point font fitted to the plot height (LayoutFonts), in which the title row
//     is written and the window's sample value text measured (the Y axis is as wide as the widest of the
//     workspace's sample texts);
//   - the bold title font: "Arial Bold", the title's font in large mode.
// The window owns its fonts; the module owns the arrays it lends the window (valuearray.h).
//
// Order of set-up, which the window relies on: the module constructs the window, sets its style, data
// range, start time and arrays and calls Create, then SetLargeFont; the workspace then sets the time scale,
// the time mode and the mouse tool, before the first paint.
//
// What the windows do with the mouse, the keys and the scroll bar goes through the workspace whose graph they
// show (graphlinks.h), so that every graph of it follows: the steps the windows share for that are here,
// as are the X axis and the paint through a memory bitmap.
//
// Everything runs on the window's thread.
#pragma once

#include <functional>

#include "commons/datetime.h"
#include "liveplot/graphs/graphlinks.h"
#include "liveplot/graphs/graphvalues.h"
#include "platform/base/cstring.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/window.h"

class CFont;

template <class Base>
class CLPTrendWnd : public Base {
 public:
  // Deletes the three fonts.
  ~CLPTrendWnd() override;

  // The graph's name and the axis label, as constructed.
  const CString& GetTitle() const { return m_strTitle; }
  const CString& GetAxisLabel() const { return m_strAxisLabel; }

  // Automatic X range off and the view 0 to hours x 3600 - 1 seconds.
  void SetTimeScale(float hours);
  // 0: X labels show the time elapsed since the recording start; any other value: the recorded clock
  // time. Invalidates the client area without erasing.
  void SetTimeMode(int mode);
  int GetTimeMode() const { return m_nTimeMode; }
  // The recording's start; no repaint.
  void SetStartTime(const CSDateTime& start) { m_startTime = start; }
  const CSDateTime& GetStartTime() const { return m_startTime; }

  // Normal (0) or large fonts: a new base font, the title band's height of "00000.00" in it, with the X
  // axis band 5 X ticks under an X axis of 20 pixels (large: 3 and 40), the title offset the width of
  // "WWWWWW" and the value offset that of 30 "W" in it (both / 2.5 in large mode), then LayoutFonts.
  void SetLargeFont(int large);
  int IsLargeFont() const { return m_bLargeFont; }
  // Fits the title font (and in large mode the bold title font) to the plot height: a point size of
  // 1.2 x the client height less the X axis band, between GetBaseHeight() / 3 and GetBaseHeight() tenths of
  // a point; the title band becomes the height of the sample value text in it, the value text width its
  // width. Run by SetLargeFont and on every resize.
  void LayoutFonts();
  // The width of the window's sample value text in the title font (the module's GetValueTextWidth).
  int GetValueTextWidth() const { return m_nValueTextWidth; }
  int GetTitleOffset() const { return m_nTitleOffset; }
  int GetValueOffset() const { return m_nValueOffset; }
  CFont* GetTitleFont() const { return m_pTitleFont; }
  CFont* GetBoldTitleFont() const { return m_pBoldTitleFont; }

  // 160 in large mode, else 80: the bound of the title font, in tenths of a point.
  int GetBaseHeight() override;
  // With the base font: the Y axis band the width of "00000.00", the title band the height of that text,
  // the tick length a third of it plus 1; the X axis band is left as it is.
  void InitializeXYTitlePlacement() override;
  // "%02d:%02d:%02d": the recording's clock time at x seconds in clock mode, the hours, minutes and seconds
  // elapsed in elapsed mode (25 hours read 25:00:00, and 50 hours 50:00:00). In the window's text buffer,
  // which the next call of FormatXValue or FormatYValue overwrites.
  const char* FormatXValue(double x) override;

 protected:
  // sampleText: the window's sample value text, which sets the title band and the value text width.
  CLPTrendWnd(const CString& title, const CString& axisLabel, const char* sampleText);

  // How a window's title row differs from the others'.
  struct TitleRowForm {
    // The axis label's lift, 1.2 x the title's height, is cut to whole pixels before it is subtracted
    // from the title band (the body-position window); else the difference is.
    bool wholeLabelLift = false;
    // The title band is cleared with the window colour first (the time-frequency window).
    bool clearBand = false;
    // In large mode the upper-cased title stands on the window colour, not transparent.
    bool opaqueLargeTitle = false;
    // With alarm status 2 the alarm mark (LivePlot's bitmap 219) fills 16 x 14 pixels at the right end of
    // the row, on a 16-pixel grid; left out when the bitmap cannot be loaded.
    bool alarmMark = false;
  };
  // The title row, only with the title band, on a context of the window's own in the title font, opaque on
  // the window colour: the axis label right-aligned before the Y axis and lifted to the bottom of the band,
  // the title at the title offset after the Y axis (in large mode upper-cased in the bold title font), and
  // the value text (null: none) at the value offset. The value text carries the blanks that wipe a longer
  // text shown before.
  void DrawTitleRow(const CString* valueText, const TitleRowForm& form);

  // The steps of the mouse, key and scroll handlers that every trend window takes alike.
  //
  // The cursor's date and time to the peer program through the document: the start time plus the cursor's
  // X seconds, as seconds from the zero of CSDateTime (whatever the time mode). Nothing without a document.
  void SendCursorTime();
  // A scroll bar code (SB_LINELEFT to SB_ENDSCROLL) applied through the workspace. The page P is the items
  // shown less one, a line a tenth of the items shown (at least 1); line, page and end codes move the
  // scroll position by it within the bar's range, and do nothing at all when it stands at that end already;
  // the thumb's release moves it to where the thumb was let go, read from the bar's 32-bit track position
  // (a trend of more than 65,535 seconds does not fit the message's 16 bits). A move shows NXTodX(p) to
  // NXTodX(p + P) in every graph (SetXRange), with a cursor outside it moved to its nearer end first, the
  // read-outs' cursor at the cursor and the new range stored. Thumb tracking moves nothing; the end of the
  // scroll sends the cursor time. After each of these codes the workspace shows the cursor's time and stores
  // the cursor; other codes do nothing. The bar itself follows the range the graphs are given.
  void ScrollShownRange(IGraphWorkspace& workspace, UINT code);
  // A key: with horizontal scrolling on, Page Up and Down, Home, End, Left and Right scroll (a page, to the
  // ends, a line); Up and Down move the cursor a second back or on in every graph, after a page back (on)
  // when that second lies before (after) the shown range; with scrolling off only Up and Down act, without
  // paging. Every key, acted on or not, then sends the cursor time.
  void StepByKey(IGraphWorkspace& workspace, UINT key);
  // The move/resize tool (3): a press between the edge zones (8 < y < client bottom - 8) drags the graph,
  // one in the top 8 pixels its top edge, one in the bottom zone its bottom edge; the release hands the
  // drag to the workspace with the rows it began and ended at. Without a button the pointer shows the zone:
  // the size-all cursor between the zones, the north-south sizing cursor in them.
  void BeginMoveResize(int y);
  void EndMoveResize(IGraphWorkspace& workspace, int y);
  void ShowMoveResizePointer(int y);

  // The X axis, with which each window's own axes begin: in client pixels, the X axis band cleared with
  // the window colour and its line, the Y axis band cleared and its line, the evenly spaced X ticks (at most
  // one an item) and, with the X labels bit, their times in the base font: the shown minimum's
  // left-aligned at the first tick, the maximum's right-aligned at the second (the right end), those
  // between centred. The context's mapping is given back as it was.
  void RedrawXAxis(CDC* dc);
  // The window's WM_PAINT: nothing while it is minimised; a cursor outside the shown range is marked hidden;
  // the whole client area is drawn in a memory bitmap cleared with the window colour, through axesAndPlot
  // in the base mapping, and copied to the window in one transfer; then the cursor, the frame section (or
  // the marked section) and the title row are drawn on the window. A client area too small for the bands
  // shows only the window colour, or, without blankUnmapped, is not drawn into at all.
  void PaintThroughBitmap(const std::function<void(CDC*)>& axesAndPlot, bool blankUnmapped = true);
  // Where the key and scroll handlers take the cursor to stand: at its X, or at the shown minimum while it
  // is hidden.
  double CursorOrShownMin() const { return this->m_bCursorVisible ? this->m_dCursorX : this->m_dXMin; }
  // The printed title row, after the printed axes (which leave the context in device units at the print
  // rectangle's corner): only with the title and Y axis bits, in the printer base font, transparent and
  // left-aligned on the top line: the axis label at the printer Y axis placement and the title that far
  // plus the width of "BBBBBGGGGGHHHHHFFFFFRRRRR".
  void PrintTitleRow(CDC* dc);

  // WM_CREATE: default processing, then mouse tool 0, annotations off and 5 X ticks.
  afx_msg int OnCreate(LPCREATESTRUCT create);
  // WM_SIZE: LayoutFonts, then the base's size handling.
  afx_msg void OnSize(UINT type, int cx, int cy);

  CString m_strTitle;
  CString m_strAxisLabel;
  int m_nTimeMode = 0;
  CSDateTime m_startTime;
  // The text FormatXValue and the windows' FormatYValue return.
  CString m_strFormatted;
  CFont* m_pTitleFont = nullptr;
  // The window's own base font, which the base copies (SetBaseFont).
  CFont* m_pLabelFont = nullptr;
  CFont* m_pBoldTitleFont = nullptr;
  int m_nTitleOffset = 0;
  int m_nValueOffset = 0;
  int m_nValueTextWidth = 0;
  int m_bLargeFont = 0;
  // Room the time-frequency window keeps beside its value text in normal size (its frequency bar).
  int m_nValueTextMargin = 0;
  // The mouse's drag: the flag while a tool holds the capture, and what the move/resize tool drags (a body
  // drag between the edge zones, else the top or the bottom edge) with where each drag began and ended.
  BOOL m_bMouseDown = FALSE;
  BOOL m_bBodyDrag = FALSE;
  BOOL m_bTopEdgeDrag = FALSE;
  int m_nBodyStartY = 0, m_nBodyEndY = 0;
  int m_nTopStartY = 0, m_nTopEndY = 0;
  int m_nBottomStartY = 0, m_nBottomEndY = 0;

 private:
  const char* m_pszSampleText;
  // PaintThroughBitmap's memory bitmap and its size.
  CBitmap m_paintBitmap;
  CSize m_paintSize{0, 0};
};
