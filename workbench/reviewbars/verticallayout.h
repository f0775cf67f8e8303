// CVerticalLayout: the horizontal bands into which the trace view divides the height of its client area,
// from top to bottom the sections band (one row per long-term-monitoring section), the sleep-stages band,
// the traces band, the annotation line (drawn over the first rows of the traces band) and the time display
// (below the last row, beside the channel bar's time). Every band but the traces band can be switched off; a
// band that is off is empty (top equals bottom) and takes no height.
//
// Coordinates are y values in the view's client coordinates: pixels on the screen, logical units of the
// page while printing. The edges are unsigned and computed with unsigned arithmetic; a bottom that wraps
// around is left as it comes out, except for the sections band (RecalculateBands). The bands are consistent
// only after a recalculation: the constructor does not recalculate, so the owner switches a band or calls
// OnSize before the first drawing.
//
// The printing code saves the screen layout by assignment and assigns it back when the page is printed:
// copying takes every field, the view and the five flags included.
#pragma once

#include "platform/base/types.h"

class CView;

class CVerticalLayout {
 public:
  // Measures the client rectangle of the view's window (the view is not owned; it must outlive the layout).
  // All bands off, text height 0, event bar height 16, no sections; the bands are not yet calculated.
  explicit CVerticalLayout(CView* view);
  CVerticalLayout(const CVerticalLayout& other) = default;
  CVerticalLayout& operator=(const CVerticalLayout& other) = default;
  virtual ~CVerticalLayout();

  // Fill the band's edges and return its flag.
  int GetHorizAnnotBand(UINT& top, UINT& bottom) const;
  int GetSectionsBand(UINT& top, UINT& bottom) const;
  int GetSleepStagesBand(UINT& top, UINT& bottom) const;
  int GetTimeDisplayBand(UINT& top, UINT& bottom) const;
  void GetTracesBand(UINT& top, UINT& bottom) const;

  // Store and recalculate.
  void SetHorizAnnotOn(int on, UINT textHeight);
  void SetSectionsOn(int on);
  void SetEnlargedSectionsOn(int on);
  void SetSleepStagesOn(int on);
  void SetTimeDisplayOn(int on);
  // Measures the view's client rectangle again, then recalculates.
  void OnSize();
  // Recalculates only with a non-zero flag: the trace view sizes the layout for an enlarged off-screen page
  // and reads the traces band itself.
  void SetClientHeight(int height, int recalculate);
  void SetClientTop(UINT top);

  // Store only; the bands follow at the next recalculation.
  void SetTextHeight(UINT height) { m_nTextHeight = height; }
  void SetEventBarHeight(UINT height) { m_nEventBarHeight = height; }
  void SetNumSections(UINT count) { m_nNumSections = count; }

  // Overwrite the band without recalculating; the next recalculation overwrites it again.
  void SetSectionsBand(UINT top, UINT bottom);
  void SetTracesBand(UINT top, UINT bottom);

  UINT GetClientTop() const { return m_nClientTop; }
  UINT GetClientHeight() const { return static_cast<UINT>(m_nClientHeight); }

  void RecalculateBands();
  // The row of section `index` inside the sections band, the sections stacked as equal rows: 1 with its
  // top and bottom, 0 for a row of zero height (more sections than pixel rows). 0 with top and bottom
  // unchanged when the sections band is off or index is not below the number of sections.
  int GetSectionBandAt(UINT index, UINT& top, UINT& bottom) const;
  // The section whose row holds y when the sections are shown as equal rows of the traces band; -1 when the
  // sections band is shown, there are no sections, y lies above the sections band's top or at or below the
  // traces bottom, or the traces band is empty. A y above the traces top gives a negative index.
  int YToSectionIx(int y) const;

  // The rows of the traces band, which the trace view draws and the channel bar beside it labels: the band
  // is shared by `totalUnits` units (a normal row takes one, a wide row two), and the row that follows
  // `unitsBefore` units takes `rowUnits`. Its edges are whole shares of the band's height (band height ×
  // units ÷ total, truncated), so that rows meet without a gap; its centre, where the trace's baseline
  // lies, is band top + (unitsBefore + rowUnits / 2) × (band height ÷ total) in single precision,
  // truncated. 0 with the outputs untouched when there are no units.
  int GetTraceRow(int unitsBefore, int rowUnits, int totalUnits, int& top, int& bottom, int& centre) const;
  // The same rows over any band, for a channel bar that is not beside a trace view.
  static int GetRowOfBand(UINT bandTop, UINT bandBottom, int unitsBefore, int rowUnits, int totalUnits, int& top,
                          int& bottom, int& centre);

 private:
  void MeasureClient();
  // Stores the flag, then recalculates.
  void SwitchBand(int& flag, int on);

  int m_bHorizAnnot = 0;
  int m_bSections = 0;
  int m_bEnlargedSections = 0;
  int m_bSleepStages = 0;
  int m_bTimeDisplay = 0;
  CView* m_pView;
  UINT m_nHorizAnnotTop = 0;
  UINT m_nHorizAnnotBottom = 0;
  UINT m_nTextHeight = 0;
  UINT m_nSectionsTop = 0;
  UINT m_nSectionsBottom = 0;
  UINT m_nSleepStagesTop = 0;
  UINT m_nSleepStagesBottom = 0;
  UINT m_nTracesTop = 0;
  UINT m_nTracesBottom = 0;
  UINT m_nTimeDisplayTop = 0;
  UINT m_nTimeDisplayBottom = 0;
  int m_nClientHeight = 0;
  UINT m_nClientTop = 0;
  UINT m_nNumSections = 0;
  UINT m_nEventBarHeight = 16;
};
