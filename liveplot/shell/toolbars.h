// The tool bars of the trend program's main frame beside its main tool bar. The main frame creates,
// captions, docks, shows and hides them; the child frame refills the graph tool bar and shows or hides the
// CDS tool bar. Their buttons send commands that the active document handles.
//
// - CGraphBar (resource 165): the graphs of the active workspace in a list, the one chosen there becomes the
//   selected graph; beside it the selected graph's Y range.
// - CCDSBar (resource 213): the colour scale of the colour density spectral arrays (kCdsaColorTable) beside
//   the button of their colour mapping, a row while the bar lies along the top and a column, the last colour
//   at the top, while it stands on the left.
// - COnlineCompactBar (183), CSplitCompactBar1 (184) and CSplitCompactBar2 (185): the menu's commands for
//   the frames that run without a menu.
//
// Held in place: beside a peer program (observer and reviewer modes) the graph and CDS tool bars, and the
// compact bars always, ignore a double click and take a left press only on a button, so that they cannot be
// dragged away. Main thread only.
#pragma once

#include "liveplot/dialogs/colormapbox.h"
#include "platform/ui/control.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/toolbar.h"

// The bars' Create takes their own arguments and hides the base classes' on purpose, as the framework's do.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

// A tool bar that may be held where the frame put it.
class CHeldToolBar : public CToolBar {
  DECLARE_DYNAMIC(CHeldToolBar)
 public:
  // Whether the point (client coordinates) lies on a button (not a separator).
  BOOL HitsButton(CPoint point) const;

 protected:
  // Whether the bar is held now.
  virtual BOOL IsHeld() const = 0;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

// Held beside a peer program.
class CPeerHeldToolBar : public CHeldToolBar {
  DECLARE_DYNAMIC(CPeerHeldToolBar)

 protected:
  BOOL IsHeld() const override;
};

class CGraphBar : public CPeerHeldToolBar {
  DECLARE_DYNAMIC(CGraphBar)
 public:
  static constexpr UINT kResource = 165;
  static constexpr UINT kGraphListId = 100;
  static constexpr UINT kLowerId = 1;
  static constexpr UINT kUpperId = 2;
  static constexpr int kMaxGraphs = 30;
  // The lower and upper value of a graph without a Y range (the largest single-precision value).
  static constexpr double kNoRange = 3.402823466e38;

  CGraphBar() = default;
  ~CGraphBar() override = default;

  // The tool bar with its buttons behind seven separators that hold the labels, the graph list and the two
  // value fields, all in the bar font; the list then holds "Keine" only. FALSE when the bar cannot be made.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
  // No entries; the labels' texts, the list with the single row "Keine" shown and both fields "N/A".
  void ResetGraphList();
  // Appends an entry and its name to the list. A thirty-first entry is reported and not stored.
  void AddGraph(const CString& name, double lower, double upper, int graphKind);
  // Row 0 is "Keine", row i + 1 entry i.
  void SelectGraph(int row);
  // The list and both value fields.
  void EnableGraphControls(BOOL enable);
  // The buttons, then the value fields of the row chosen: "N/A" for "Keine" and for graphs of the kinds
  // presence, digital read-out, hypnogram and body position, else the Y range ("%g").
  void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) override;

  int GetGraphCount() const { return m_nGraphs; }
  CComboBox& GetGraphList() { return m_graphList; }
  CEdit& GetLowerField() { return m_lower; }
  CEdit& GetUpperField() { return m_upper; }
  CStatic& GetLabel(int index) { return m_labels[index]; }
  CFont& GetBarFont() { return m_font; }

 protected:
  // The row chosen becomes the selected graph of the active document's active workspace (row 0: none),
  // and the document tells its views of the changed graph (hint 3).
  afx_msg void OnSelChangeGraphList();
  DECLARE_MESSAGE_MAP()

 private:
  struct Graph {
    CString name;
    double lower = 0;
    double upper = 0;
    int kind = 0;
  };
  static void Report(int line);
  // The bar font: Arial, from the item height less 6 points down until a "B" is at most that many pixels high.
  void MakeFont(int itemHeight);
  // The width of the sample text in the bar font.
  int TextWidth(LPCSTR sample);

  Graph m_graphs[kMaxGraphs];
  int m_nGraphs = 0;
  CFont m_font;
  // "Aktives Diagramm:", "Y-Skala:", "Min:", "Max:".
  CStatic m_labels[4];
  CComboBox m_graphList;
  CEdit m_lower;
  CEdit m_upper;
};

class CCDSBar : public CPeerHeldToolBar {
  DECLARE_DYNAMIC(CCDSBar)
 public:
  static constexpr UINT kResource = 213;
  static constexpr int kLegendLength = 240;

  CCDSBar() = default;
  ~CCDSBar() override = default;

  // The tool bar with its button behind two separators that make room for the legend. FALSE when the bar
  // cannot be made.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
  // The frames' enable and update calls; the bar has nothing to enable or update.
  void EnableCDSControls(BOOL) {}
  void UpdateCDSControls() {}
  // The legend moves with the side the bar is put on: over the two separators of a horizontal bar, a
  // column below the button of a vertical one.
  void SetBarStyle(DWORD dwStyle) override;
  // A vertical bar is as long as its button and the legend's column.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

  CColorMapBox& GetLegend() { return m_legend; }

 protected:
  // The legend paints a row on a bar along the top, a column on a bar on the left.
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  static void Report(int line);
  bool IsUpright() const;
  void PlaceLegend();
  CColorMapBox m_legend;
};

// Held always.
class CCompactBar : public CHeldToolBar {
  DECLARE_DYNAMIC(CCompactBar)
 public:
  // The tool bar with the buttons of its resource. FALSE when the bar cannot be made.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);

 protected:
  explicit CCompactBar(UINT resource) : m_nResource(resource) {}
  BOOL IsHeld() const override { return TRUE; }

 private:
  UINT m_nResource;
};

class COnlineCompactBar : public CCompactBar {
  DECLARE_DYNAMIC(COnlineCompactBar)
 public:
  static constexpr UINT kResource = 183;
  COnlineCompactBar() : CCompactBar(kResource) {}
};

class CSplitCompactBar1 : public CCompactBar {
  DECLARE_DYNAMIC(CSplitCompactBar1)
 public:
  static constexpr UINT kResource = 184;
  CSplitCompactBar1() : CCompactBar(kResource) {}
};

class CSplitCompactBar2 : public CCompactBar {
  DECLARE_DYNAMIC(CSplitCompactBar2)
 public:
  static constexpr UINT kResource = 185;
  CSplitCompactBar2() : CCompactBar(kResource) {}
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
