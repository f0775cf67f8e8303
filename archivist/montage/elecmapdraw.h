// What the two electrode map windows (CElectrodeMapWnd, CRefElectrodeMapWnd) draw alike: the definition of a
// picture type, the picture, the label boxes with their font and colours, and the columns of their lists.
// Used on the thread that owns the windows.
#pragma once

#include <functional>

#include "archivist/montage/elecmapdef.h"
#include "platform/ui/control.h"
#include "platform/ui/window.h"

namespace elecmap {

constexpr COLORREF kAvailable = RGB(255, 255, 0);
constexpr COLORREF kInert = RGB(192, 192, 192);
constexpr COLORREF kPressed = RGB(0, 255, 0);
// Archivist's text of the list's item for an empty place, "L\xFC" "cke".
constexpr UINT kGapTextId = 23118;
// Label heights in pixels: the intensive-care picture's larger font and everyone else's.
constexpr int kLargeLabelHeight = 21;
constexpr int kLabelHeight = 14;

// A new definition for types 0 10-20A, 1 10-20B, 2 10-10A, 3 10-10B, 4 body and 6 intensive-care 10-20;
// null for any other type. The caller owns it.
CElectrodeMapDef* NewMapDef(UINT type);
// Arial of the height, normal weight, Swiss family.
void CreateLabelFont(CFont& font, int height);
// Where the picture's pixel 0,0 lies in the window's client area.
CPoint PictureOrigin(const CWnd& wnd);
// Copies the definition's picture unscaled to the origin: the client's width and the picture's height.
void DrawPicture(CDC& dc, const CWnd& wnd, const CElectrodeMapDef& def, CPoint origin);
// Fills the label box and draws the name in it, centred on one line.
void DrawLabel(CDC& dc, const CRect& box, COLORREF colour, LPCSTR name);
// Columns wide enough for the widest item and a third more, and at most five across the list.
void FitListColumns(CListBox& list);
// The index of the definition's first electrode named like `name`, ignoring case; -1 when there is none.
int FindElectrode(const CElectrodeMapDef& def, LPCSTR name);

// The label boxes of a window's picture. lookup(entry, electrode) gives the definition's electrode that an
// entry lights, false for an entry that is not drawn. Clicks reach every electrode of the definition in
// show-all mode, else each entry's electrode (an electrode named by two entries twice). Lives only while
// the window's definition and entries stay as they are.
class PictureLabels {
 public:
  using Lookup = std::function<bool(UINT entry, UINT& electrode)>;
  using Visit = std::function<void(UINT electrode, const CRect& box, LPCSTR name)>;

  PictureLabels(CWnd& wnd, const CElectrodeMapDef& def, BOOL showAll, UINT entries, Lookup lookup);

  void ForEachClickable(const Visit& visit) const;
  // Every electrode grey (yellow in show-all mode) when allElectrodes, then each entry's electrode yellow.
  void Paint(CDC& dc, int fontHeight, bool allElectrodes) const;
  // The clickable boxes under the point turn green.
  void Press(CPoint point) const;
  // WM_ELECTRODEMAP_CLICK to the parent for each clickable box under the point.
  void Click(CPoint point, BOOL doubleClick, const char* unit) const;
  // Every clickable box yellow again (takes away the green of a press).
  void Restore() const;

 private:
  void DrawClickable(const std::function<bool(const CRect& box)>& which, COLORREF colour) const;

  CWnd& m_wnd;
  const CElectrodeMapDef& m_def;
  BOOL m_bShowAll;
  UINT m_nEntries;
  Lookup m_lookup;
  CPoint m_origin;
};

}  // namespace elecmap
