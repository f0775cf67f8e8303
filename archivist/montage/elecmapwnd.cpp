/*
 * Shows a picture with clickable label boxes or a multi-column list, depending on the map type,
 * and sends the user's choice to the parent. For a picture, the mouse handlers build a short-lived
 * PictureLabels over the current definition and entries. For the list, painting refills the list
 * box from the entries, and its notifications turn selected rows into names. Both rest on three
 * parallel entry arrays: the first m_nEntries elements come from AddElectrodeName, and a gap entry
 * may follow. SetMapDef belongs before Reset, which reads the type, and the entries are added
 * after Reset, which clears them.
 */
#include "archivist/montage/elecmapwnd.h"

#include "archivist/montage/elecmapdraw.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "platform/ui/windowdc.h"

BOOL g_bElectrodeMapButtonDown = FALSE;

using namespace elecmap;

namespace {

constexpr char kElecMapWndUnit[] = "elecmapwnd";
constexpr char kNoGroup[] = "-";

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
  // Stored before the window exists, so that its first paint already uses the right mode.
  m_bShowAll = showAll;
  if (!CWnd::Create(nullptr, nullptr, style, rect, parent, 0)) return 0;
  CRect listRect;
  // GetWindowRect answers in screen coordinates, while a child's rectangle is relative to its
  // parent's client area, hence the conversion.
  GetWindowRect(&listRect);
  ScreenToClient(&listRect);
  const DWORD listStyle = WS_CHILD | WS_HSCROLL | WS_TABSTOP | LBS_DISABLENOSCROLL | LBS_EXTENDEDSEL |
                          LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS | LBS_NOTIFY;
  if (!m_pListBox->Create(listStyle, listRect, this, kListBoxId)) return 0;
  if (m_nMapType == kListType) m_pListBox->ShowWindow(SW_SHOW);
  return 1;
}

// The type changes in any case, the definition only when NewMapDef supplies a new one.
void CElectrodeMapWnd::SetMapDef(UINT type) {
  m_nMapType = type;
  if (CElectrodeMapDef* def = NewMapDef(type)) {
    delete m_pMapDef;
    m_pMapDef = def;
  }
}

void CElectrodeMapWnd::DeleteMapDef() {
  delete m_pMapDef;
  // Null makes the paint, press and click handlers leave the picture alone until a new definition
  // is set.
  m_pMapDef = nullptr;
}

void CElectrodeMapWnd::Reset() {
  // The handle is tested because Reset may run before Create has made the list box.
  if (m_pListBox->GetSafeHwnd()) m_pListBox->ShowWindow(m_nMapType == kListType ? SW_SHOW : SW_HIDE);
  m_entryNames.RemoveAll();
  m_entryKinds.RemoveAll();
  m_entryGroups.RemoveAll();
  m_nEntries = 0;
}

// All three arrays grow at the same index. With three counted entries and a gap entry at index 3,
// the new name takes index 3 and the gap moves to 4.
int CElectrodeMapWnd::AddElectrodeName(LPCSTR name, BOOL isGroup, LPCSTR groupName) {
  // Before the gap entry of the list, if a paint appended it already.
  m_entryNames.InsertAt(m_nEntries, name);
  m_entryKinds.InsertAt(m_nEntries, isGroup ? kGroupEntry : kElectrodeEntry);
  m_entryGroups.InsertAt(m_nEntries, isGroup || !groupName ? kNoGroup : groupName);
  ++m_nEntries;
  return 1;
}

// The electrode's index comes back through m_nCurrentMapElectrode, which Labels reads right after
// the call. On FALSE both rect and that index keep their old values.
BOOL CElectrodeMapWnd::GetElectrodeRectToDisplayAt(UINT entry, CRect& rect) {
  KVT_ASSERT(entry < m_nEntries, kElecMapWndUnit);
  if (entry >= m_nEntries || !m_pMapDef) return FALSE;
  // Electrodes of a group have places of their own in the group, not on the picture.
  if (m_entryGroups[entry] != kNoGroup) return FALSE;
  const int found = FindElectrode(*m_pMapDef, m_entryNames[entry]);
  if (found < 0) return FALSE;
  m_nCurrentMapElectrode = found;
  rect = m_pMapDef->GetElectrodeRectAt(static_cast<UINT>(found));
  return TRUE;
}

// Needs a definition, since m_pMapDef is dereferenced here; the callers test it first.
PictureLabels CElectrodeMapWnd::Labels() {
  return PictureLabels(*this, *m_pMapDef, m_bShowAll, m_nEntries, [this](UINT entry, UINT& electrode) {
    CRect box;
    if (!GetElectrodeRectToDisplayAt(entry, box)) return false;
    electrode = static_cast<UINT>(m_nCurrentMapElectrode);
    return true;
  });
}

void CElectrodeMapWnd::OnPaint() {
  // Constructed for the list type too, because it validates the update region; otherwise Windows
  // would keep sending WM_PAINT.
  CPaintDC dc(this);
  if (m_nMapType == kListType) {
    // Emptied first, or each repaint would append the names again.
    m_pListBox->ResetContent();
    EditListBox();
    return;
  }
  if (!m_pMapDef) return;
  DrawPicture(dc, *this, *m_pMapDef, PictureOrigin(*this));
  Labels().Paint(dc, m_nMapType == kIcuType ? kLargeLabelHeight : kLabelHeight, m_nMapType != kIcuType);
}

void CElectrodeMapWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  g_bElectrodeMapButtonDown = TRUE;
  if (m_nMapType != kListType && m_nMapType != kIcuType && m_pMapDef) Labels().Press(point);
  CWnd::OnLButtonDown(nFlags, point);
}

void CElectrodeMapWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  if (g_bElectrodeMapButtonDown) LButtonClick(point, FALSE);
  CWnd::OnLButtonUp(nFlags, point);
  g_bElectrodeMapButtonDown = FALSE;
}

// Windows sends press, release, double click, release. This handler does not set the press flag,
// so the last release adds no second single click.
void CElectrodeMapWnd::OnLButtonDblClk(UINT nFlags, CPoint point) {
  LButtonClick(point, TRUE);
  CWnd::OnLButtonDblClk(nFlags, point);
}

void CElectrodeMapWnd::LButtonClick(CPoint point, BOOL doubleClick) {
  if (m_nMapType == kListType || m_nMapType == kIcuType || !m_pMapDef) return;
  Labels().Click(point, doubleClick, kElecMapWndUnit);
  // The parent may have changed the window while it handled the message.
  if (!m_pMapDef || !::IsWindow(m_hWnd)) return;
  // Labels is called anew because the object used for the click refers to the definition as it was
  // before the parent's reply.
  Labels().Restore();
}

void CElectrodeMapWnd::EditListBox() {
  // The list style has no LBS_SORT, so row n shows entry n; ChanListClick depends on that.
  for (UINT entry = 0; entry < m_nEntries; ++entry) m_pListBox->AddString(m_entryNames[entry]);
  const CString gap = ArchivistLoadString(kGapTextId);
  m_pListBox->AddString(gap);
  // One gap entry follows the counted ones, however often the list is painted.
  if (m_entryNames.GetSize() == m_nEntries) {
    m_entryNames.Add(gap);
    m_entryKinds.Add(kGapEntry);
    m_entryGroups.Add(kNoGroup);
  }
  FitListColumns(*m_pListBox);
}

void CElectrodeMapWnd::OnSelChangeChanList() { ChanListClick(FALSE); }

void CElectrodeMapWnd::OnDbClkChanList() { ChanListClick(TRUE); }

void CElectrodeMapWnd::ChanListClick(BOOL doubleClick) {
  const int count = m_pListBox->GetSelCount();
  CArray<int, int> rows;
  rows.SetSize(count > 0 ? count : 0);
  const int got = count > 0 ? m_pListBox->GetSelItems(count, rows.GetData()) : 0;
  KVT_ASSERT(got == count, kElecMapWndUnit);
  CStringArray picked;
  const int entries = static_cast<int>(m_entryNames.GetSize());
  // The rows were copied beforehand, so the SetSel calls below do not disturb this loop. SetSel
  // sends no LBN_SELCHANGE either, so the handler is not entered again.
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
      // The gap adds no name; selected alone, it sends the parent an empty array.
      case kGapEntry:
        break;
      default:
        KVT_ASSERT(FALSE, kElecMapWndUnit);
        break;
    }
  }
  // Repeats after the counted entries go; the counted ones always stay, so that the list and the entries
  // keep their rows in step.
  for (int first = 0; first < m_entryNames.GetSize(); ++first) {
    // Runs backwards so that RemoveAt does not shift elements still to be compared.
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
