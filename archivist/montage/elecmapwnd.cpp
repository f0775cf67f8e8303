#include "archivist/montage/elecmapwnd.h"

#include "archivist/storage/archivistbars.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "platform/ui/windowdc.h"

BOOL g_bElectrodeMapButtonDown = FALSE;

namespace {

constexpr char kUnit[] = "elecmapwnd";
constexpr COLORREF kAvailable = RGB(255, 255, 0);
constexpr COLORREF kInert = RGB(192, 192, 192);
constexpr COLORREF kPressed = RGB(0, 255, 0);
// The text of the list's item for an empty place.
constexpr UINT kGapTextId = 23118;
constexpr char kNoGroup[] = "-";

// The label font: 21 pixels high on the intensive-care picture, 14 on the others.
void CreateLabelFont(CFont& font, int height) {
  font.CreateFont(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "Arial");
}

CElectrodeMapDef* NewMapDef(UINT type) {
  switch (type) {
    case 0: return new C1020ElectrodeMapDefA;
    case 1: return new C1020ElectrodeMapDefB;
    case 2: return new C1010ElectrodeMapDefA;
    case 3: return new C1010ElectrodeMapDefB;
    case 4: return new CBodyElectrodeMapDef;
    case CElectrodeMapWnd::kIcuType: return new C1020ElectrodeMapDefAICU;
    default: return nullptr;
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CElectrodeMapWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_LBN_SELCHANGE(CElectrodeMapWnd::kListBoxId, OnSelChangeChanList)
  ON_LBN_DBLCLK(CElectrodeMapWnd::kListBoxId, OnDbClkChanList)
END_MESSAGE_MAP()

CElectrodeMapWnd::CElectrodeMapWnd() : m_pListBox(new CListBox) {}

CElectrodeMapWnd::~CElectrodeMapWnd() {
  delete m_pMapDef;
  delete m_pListBox;
}

int CElectrodeMapWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT, BOOL showAll) {
  m_bShowAll = showAll;
  if (!CWnd::Create(nullptr, nullptr, style, rect, parent, 0)) return 0;
  CRect listRect;
  GetWindowRect(&listRect);
  ScreenToClient(&listRect);
  const DWORD listStyle = WS_CHILD | WS_HSCROLL | WS_TABSTOP | LBS_DISABLENOSCROLL | LBS_EXTENDEDSEL |
                          LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS | LBS_NOTIFY;
  if (!m_pListBox->Create(listStyle, listRect, this, kListBoxId)) return 0;
  if (m_nMapType == kListType) m_pListBox->ShowWindow(SW_SHOW);
  return 1;
}

void CElectrodeMapWnd::SetMapDef(UINT type) {
  m_nMapType = type;
  if (CElectrodeMapDef* def = NewMapDef(type)) {
    delete m_pMapDef;
    m_pMapDef = def;
  }
}

void CElectrodeMapWnd::DeleteMapDef() {
  delete m_pMapDef;
  m_pMapDef = nullptr;
}

void CElectrodeMapWnd::Reset() {
  if (m_pListBox->GetSafeHwnd()) m_pListBox->ShowWindow(m_nMapType == kListType ? SW_SHOW : SW_HIDE);
  m_entryNames.RemoveAll();
  m_entryKinds.RemoveAll();
  m_entryGroups.RemoveAll();
  m_nEntries = 0;
}

int CElectrodeMapWnd::AddElectrodeName(LPCSTR name, BOOL isGroup, LPCSTR groupName) {
  // Before the gap entry of the list, if a paint appended it already.
  m_entryNames.InsertAt(m_nEntries, name);
  m_entryKinds.InsertAt(m_nEntries, isGroup ? kGroupEntry : kElectrodeEntry);
  m_entryGroups.InsertAt(m_nEntries, isGroup || !groupName ? kNoGroup : groupName);
  ++m_nEntries;
  return 1;
}

CPoint CElectrodeMapWnd::PictureOrigin() const {
  CRect own;
  GetWindowRect(&own);
  ScreenToClient(&own);
  return own.TopLeft();
}

BOOL CElectrodeMapWnd::GetElectrodeRectToDisplayAt(UINT entry, CRect& rect) {
  KVT_ASSERT(entry < m_nEntries, kUnit);
  if (entry >= m_nEntries || !m_pMapDef) return FALSE;
  // Electrodes of a group have places of their own in the group, not on the picture.
  if (m_entryGroups[entry] != kNoGroup) return FALSE;
  for (UINT i = 0; i < m_pMapDef->GetNumElectrodes(); ++i) {
    if (m_entryNames[entry].CompareNoCase(m_pMapDef->GetElectrodeNameAt(i)) == 0) {
      m_nCurrentMapElectrode = static_cast<int>(i);
      rect = m_pMapDef->GetElectrodeRectAt(i);
      return TRUE;
    }
  }
  return FALSE;
}

void CElectrodeMapWnd::DrawLabel(CDC& dc, const CRect& box, COLORREF colour, LPCSTR name) {
  CRect text = box;
  dc.FillSolidRect(&box, colour);
  dc.DrawText(name, -1, &text, DT_CENTER | DT_SINGLELINE);
}

template <class VISIT>
void CElectrodeMapWnd::ForEachClickable(VISIT visit) {
  const CPoint origin = PictureOrigin();
  if (m_bShowAll) {
    for (UINT i = 0; i < m_pMapDef->GetNumElectrodes(); ++i) {
      CRect box = m_pMapDef->GetElectrodeRectAt(i);
      box.OffsetRect(origin);
      visit(i, box, m_pMapDef->GetElectrodeNameAt(i));
    }
    return;
  }
  for (UINT entry = 0; entry < m_nEntries; ++entry) {
    CRect box;
    if (!GetElectrodeRectToDisplayAt(entry, box)) continue;
    box.OffsetRect(origin);
    const UINT found = static_cast<UINT>(m_nCurrentMapElectrode);
    visit(found, box, m_pMapDef->GetElectrodeNameAt(found));
  }
}

void CElectrodeMapWnd::OnPaint() {
  CPaintDC dc(this);
  if (m_nMapType == kListType) {
    m_pListBox->ResetContent();
    EditListBox();
    return;
  }
  if (!m_pMapDef) return;
  const CPoint origin = PictureOrigin();
  CArchivistBitmap picture;
  CDC memory;
  if (picture.LoadBitmap(m_pMapDef->GetBitmapId()) && memory.CreateCompatibleDC(&dc)) {
    BITMAP size{};
    picture.GetBitmap(&size);
    CBitmap* old = memory.SelectObject(&picture);
    CRect client;
    GetClientRect(&client);
    dc.BitBlt(origin.x, origin.y, client.Width(), size.bmHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
  }
  CFont font;
  CreateLabelFont(font, m_nMapType == kIcuType ? 21 : 14);
  CFont* oldFont = dc.SelectObject(&font);
  if (m_nMapType != kIcuType) {
    for (UINT i = 0; i < m_pMapDef->GetNumElectrodes(); ++i) {
      CRect box = m_pMapDef->GetElectrodeRectAt(i);
      box.OffsetRect(origin);
      DrawLabel(dc, box, m_bShowAll ? kAvailable : kInert, m_pMapDef->GetElectrodeNameAt(i));
    }
  }
  for (UINT entry = 0; entry < m_nEntries; ++entry) {
    CRect box;
    if (!GetElectrodeRectToDisplayAt(entry, box)) continue;
    box.OffsetRect(origin);
    DrawLabel(dc, box, kAvailable, m_pMapDef->GetElectrodeNameAt(static_cast<UINT>(m_nCurrentMapElectrode)));
  }
  dc.SelectObject(oldFont);
}

void CElectrodeMapWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  g_bElectrodeMapButtonDown = TRUE;
  if (m_nMapType != kListType && m_nMapType != kIcuType && m_pMapDef) {
    CClientDC dc(this);
    CFont font;
    CreateLabelFont(font, 14);
    CFont* oldFont = dc.SelectObject(&font);
    ForEachClickable([&](UINT, const CRect& box, LPCSTR name) {
      if (box.PtInRect(point)) DrawLabel(dc, box, kPressed, name);
    });
    dc.SelectObject(oldFont);
  }
  CWnd::OnLButtonDown(nFlags, point);
}

void CElectrodeMapWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  if (g_bElectrodeMapButtonDown) LButtonClick(point, FALSE);
  CWnd::OnLButtonUp(nFlags, point);
  g_bElectrodeMapButtonDown = FALSE;
}

void CElectrodeMapWnd::OnLButtonDblClk(UINT nFlags, CPoint point) {
  LButtonClick(point, TRUE);
  CWnd::OnLButtonDblClk(nFlags, point);
}

void CElectrodeMapWnd::LButtonClick(CPoint point, BOOL doubleClick) {
  if (m_nMapType == kListType || m_nMapType == kIcuType || !m_pMapDef) return;
  const WPARAM flag = doubleClick ? ELECTRODEMAP_DOUBLE : ELECTRODEMAP_SINGLE;
  ForEachClickable([&](UINT index, const CRect& box, LPCSTR name) {
    if (!box.PtInRect(point)) return;
    CWnd* parent = GetParent();
    KVT_ASSERT(parent != nullptr, kUnit);
    if (!parent) return;
    CString electrode(name);
    parent->SendMessage(WM_ELECTRODEMAP_CLICK, index | flag, reinterpret_cast<LPARAM>(&electrode));
  });
  // The parent may have changed the window while it handled the message.
  if (!m_pMapDef || !::IsWindow(m_hWnd)) return;
  // Every box back to yellow: this takes away the green of the press.
  CClientDC dc(this);
  CFont font;
  CreateLabelFont(font, 14);
  CFont* oldFont = dc.SelectObject(&font);
  ForEachClickable([&](UINT, const CRect& box, LPCSTR name) { DrawLabel(dc, box, kAvailable, name); });
  dc.SelectObject(oldFont);
}

void CElectrodeMapWnd::EditListBox() {
  for (UINT entry = 0; entry < m_nEntries; ++entry) m_pListBox->AddString(m_entryNames[entry]);
  const CString gap = ArchivistLoadString(kGapTextId);
  m_pListBox->AddString(gap);
  // One gap entry follows the counted ones, however often the list is painted.
  if (m_entryNames.GetSize() == m_nEntries) {
    m_entryNames.Add(gap);
    m_entryKinds.Add(kGapEntry);
    m_entryGroups.Add(kNoGroup);
  }
  // Columns wide enough for the widest item and a third more, and at most five across the list.
  CClientDC dc(m_pListBox);
  int widest = 0;
  for (int row = 0; row < m_pListBox->GetCount(); ++row) {
    CString text;
    m_pListBox->GetText(row, text);
    const int width = dc.GetTextExtent(text).cx;
    if (width > widest) widest = width;
  }
  CRect client;
  m_pListBox->GetClientRect(&client);
  const int columnWidth = widest * 4 / 3;
  m_pListBox->SetColumnWidth(columnWidth > client.Width() / 5 ? columnWidth : client.Width() / 5);
}

void CElectrodeMapWnd::OnSelChangeChanList() { ChanListClick(FALSE); }

void CElectrodeMapWnd::OnDbClkChanList() { ChanListClick(TRUE); }

void CElectrodeMapWnd::ChanListClick(BOOL doubleClick) {
  const int count = m_pListBox->GetSelCount();
  CArray<int, int> rows;
  rows.SetSize(count > 0 ? count : 0);
  const int got = count > 0 ? m_pListBox->GetSelItems(count, rows.GetData()) : 0;
  KVT_ASSERT(got == count, kUnit);
  CStringArray picked;
  const int entries = static_cast<int>(m_entryNames.GetSize());
  for (int i = 0; i < got && i < count; ++i) {
    const int row = rows[i];
    if (row < 0 || row >= entries) continue;
    switch (m_entryKinds[row]) {
      case kElectrodeEntry: {
        bool known = false;
        for (int p = 0; p < picked.GetSize() && !known; ++p) known = picked[p] == m_entryNames[row];
        if (!known) picked.Add(m_entryNames[row]);
        break;
      }
      case kGroupEntry:
        // A group stands for its electrodes: they are picked and selected in its place.
        m_pListBox->SetSel(row, FALSE);
        for (int entry = 0; entry < entries; ++entry) {
          if (m_entryGroups[entry] != m_entryNames[row]) continue;
          picked.Add(m_entryNames[entry]);
          m_pListBox->SetSel(entry, TRUE);
        }
        break;
      case kGapEntry:
        break;
      default:
        KVT_ASSERT(FALSE, kUnit);
        break;
    }
  }
  // Repeats after the counted entries go; the counted ones always stay, so that the list and the entries
  // keep their rows in step.
  for (int first = 0; first < m_entryNames.GetSize(); ++first) {
    for (int later = m_entryNames.GetSize() - 1; later > first && later >= m_nEntries; --later) {
      if (m_entryNames[later] != m_entryNames[first]) continue;
      m_entryNames.RemoveAt(later);
      m_entryKinds.RemoveAt(later);
      m_entryGroups.RemoveAt(later);
    }
  }
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_ELECTRODEMAP_PICK, doubleClick ? ELECTRODEMAP_DOUBLE : ELECTRODEMAP_SINGLE,
                        reinterpret_cast<LPARAM>(&picked));
}
