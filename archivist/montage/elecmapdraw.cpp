/*
 * Draws an electrode picture with its label boxes and reports clicks on the boxes to the window's
 * parent. DrawPicture copies the bitmap and PictureLabels paints the labels, so the picture has to
 * come first or it covers them. Press, Restore and Click find their boxes through
 * ForEachClickable, which keeps what is highlighted and what is reported the same. The show-all
 * flag decides which boxes count: every electrode of the definition, or only those the lookup
 * finds for the window's entries.
 */
#include "archivist/montage/elecmapdraw.h"

#include <vector>

#include "archivist/montage/elecmapwnd.h"
#include "archivist/storage/archivistbars.h"
#include "bedrock/assertion.h"
#include "platform/ui/windowdc.h"

namespace elecmap {

// The caller owns the new definition. 5 and values above 6 have no picture and give null, so the
// result must be tested.
CElectrodeMapDef* NewMapDef(UINT type) {
  switch (type) {
    case 0: return new C1020ElectrodeMapDefA;
    case 1: return new C1020ElectrodeMapDefB;
    case 2: return new C1010ElectrodeMapDefA;
    case 3: return new C1010ElectrodeMapDefB;
    case 4: return new CBodyElectrodeMapDef;
    case 6: return new C1020ElectrodeMapDefAICU;
    default: return nullptr;
  }
}

void CreateLabelFont(CFont& font, int height) {
  font.CreateFont(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "Arial");
}

// The window's outer corner in client coordinates: 0,0 without a border, -2,-2 with a border of
// two pixels.
CPoint PictureOrigin(const CWnd& wnd) {
  CRect own;
  wnd.GetWindowRect(&own);
  wnd.ScreenToClient(&own);
  return own.TopLeft();
}

void DrawPicture(CDC& dc, const CWnd& wnd, const CElectrodeMapDef& def, CPoint origin) {
  CArchivistBitmap picture;
  CDC memory;
  if (!picture.LoadBitmap(def.GetBitmapId()) || !memory.CreateCompatibleDC(&dc)) return;
  BITMAP size{};
  picture.GetBitmap(&size);
  CBitmap* old = memory.SelectObject(&picture);
  CRect client;
  wnd.GetClientRect(&client);
  dc.BitBlt(origin.x, origin.y, client.Width(), size.bmHeight, &memory, 0, 0, SRCCOPY);
  // The memory DC needs its own bitmap back before it and the picture are destroyed.
  memory.SelectObject(old);
}

void DrawLabel(CDC& dc, const CRect& box, COLORREF colour, LPCSTR name) {
  CRect text = box;
  dc.FillSolidRect(&box, colour);
  dc.DrawText(name, -1, &text, DT_CENTER | DT_SINGLELINE);
}

void FitListColumns(CListBox& list) {
  CClientDC dc(&list);
  int widest = 0;
  for (int row = 0; row < list.GetCount(); ++row) {
    CString text;
    list.GetText(row, text);
    const int width = dc.GetTextExtent(text).cx;
    if (width > widest) widest = width;
  }
  CRect client;
  list.GetClientRect(&client);
  // A third more than the widest text, but at least a fifth of the list: in a list 250 wide, text
  // of 30 gives 40 and the column becomes 50, text of 60 gives 80. An empty list gets the fifth.
  const int columnWidth = widest * 4 / 3;
  list.SetColumnWidth(columnWidth > client.Width() / 5 ? columnWidth : client.Width() / 5);
}

// Ignores case and returns the first match. "t7" gives 13 on the 10-20 map B but -1 on map A,
// which calls that electrode T3.
int FindElectrode(const CElectrodeMapDef& def, LPCSTR name) {
  const CString wanted(name);
  for (UINT i = 0; i < def.GetNumElectrodes(); ++i)
    if (wanted.CompareNoCase(def.GetElectrodeNameAt(i)) == 0) return static_cast<int>(i);
  return -1;
}

PictureLabels::PictureLabels(CWnd& wnd, const CElectrodeMapDef& def, BOOL showAll, UINT entries, Lookup lookup)
    : m_wnd(wnd), m_def(def), m_bShowAll(showAll), m_nEntries(entries), m_lookup(std::move(lookup)),
      m_origin(PictureOrigin(wnd)) {}

void PictureLabels::ForEachClickable(const Visit& visit) const {
  if (m_bShowAll) {
    for (UINT i = 0; i < m_def.GetNumElectrodes(); ++i) {
      CRect box = m_def.GetElectrodeRectAt(i);
      box.OffsetRect(m_origin);
      visit(i, box, m_def.GetElectrodeNameAt(i));
    }
    return;
  }
  for (UINT entry = 0; entry < m_nEntries; ++entry) {
    UINT found = 0;
    // Entries without an electrode on this picture are skipped. The visitor gets the electrode's
    // index, not the entry's, and two entries that lead to the same electrode visit it twice.
    if (!m_lookup(entry, found)) continue;
    CRect box = m_def.GetElectrodeRectAt(found);
    box.OffsetRect(m_origin);
    visit(found, box, m_def.GetElectrodeNameAt(found));
  }
}

void PictureLabels::Paint(CDC& dc, int fontHeight, bool allElectrodes) const {
  CFont font;
  CreateLabelFont(font, fontHeight);
  CFont* oldFont = dc.SelectObject(&font);
  if (allElectrodes) {
    for (UINT i = 0; i < m_def.GetNumElectrodes(); ++i) {
      CRect box = m_def.GetElectrodeRectAt(i);
      box.OffsetRect(m_origin);
      DrawLabel(dc, box, m_bShowAll ? kAvailable : kInert, m_def.GetElectrodeNameAt(i));
    }
  }
  // Drawn after the full set, so the electrodes of the entries replace their inert boxes with
  // available ones.
  for (UINT entry = 0; entry < m_nEntries; ++entry) {
    UINT found = 0;
    if (!m_lookup(entry, found)) continue;
    CRect box = m_def.GetElectrodeRectAt(found);
    box.OffsetRect(m_origin);
    DrawLabel(dc, box, kAvailable, m_def.GetElectrodeNameAt(found));
  }
  dc.SelectObject(oldFont);
}

void PictureLabels::DrawClickable(const std::function<bool(const CRect& box)>& which, COLORREF colour) const {
  CClientDC dc(&m_wnd);
  CFont font;
  CreateLabelFont(font, kLabelHeight);
  CFont* oldFont = dc.SelectObject(&font);
  ForEachClickable([&](UINT, const CRect& box, LPCSTR name) {
    if (which(box)) DrawLabel(dc, box, colour, name);
  });
  dc.SelectObject(oldFont);
}

void PictureLabels::Press(CPoint point) const {
  DrawClickable([point](const CRect& box) { return box.PtInRect(point) != FALSE; }, kPressed);
}

// Repaints every clickable box, so nobody has to remember which one was pressed.
void PictureLabels::Restore() const {
  DrawClickable([](const CRect&) { return true; }, kAvailable);
}

void PictureLabels::Click(CPoint point, BOOL doubleClick, const char* unit) const {
  // The hits are taken before the first message: the parent may change the window's picture or entries
  // while it handles one.
  struct Hit {
    UINT index;
    CString name;
  };
  std::vector<Hit> hits;
  ForEachClickable([&](UINT index, const CRect& box, LPCSTR name) {
    if (box.PtInRect(point)) hits.push_back({index, name});
  });
  // Index and flag travel in one value, so the flag must not use the low seven bits, which indices
  // up to 127 need.
  const WPARAM flag = doubleClick ? ELECTRODEMAP_DOUBLE : ELECTRODEMAP_SINGLE;
  for (Hit& hit : hits) {
    CWnd* parent = m_wnd.GetParent();
    KVT_ASSERT(parent != nullptr, unit);
    if (!parent) return;
    // The name lives in the local list, and the pointer is good only because SendMessage returns
    // after the parent has handled it; a parent that needs the name later must copy it.
    parent->SendMessage(WM_ELECTRODEMAP_CLICK, hit.index | flag, reinterpret_cast<LPARAM>(&hit.name));
  }
}

}  // namespace elecmap
