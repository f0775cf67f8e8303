/*
 * Turns a list of electrode or channel entries into either a clickable electrode picture or a list
 * box, and passes the user's choice to the parent window. SetMapDef picks the mode, Reset empties
 * the entries and AddElectrode refills them, and the next paint shows the result. In picture mode
 * paint, press and click each build the label boxes anew from the entries and the map definition,
 * matching by name. In list mode the list box's own notifications lead to ChanListClick instead.
 */
#include "archivist/montage/refelecmapwnd.h"

#include "archivist/montage/elecmapdraw.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "platform/ui/windowdc.h"

using namespace elecmap;

namespace {

constexpr char kRefElecMapWndUnit[] = "refelecmapwnd";

}  // namespace

BEGIN_MESSAGE_MAP(CRefElectrodeMapWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_LBN_SELCHANGE(CRefElectrodeMapWnd::kListBoxId, OnSelChangeChanList)
  ON_LBN_DBLCLK(CRefElectrodeMapWnd::kListBoxId, OnDbClkChanList)
END_MESSAGE_MAP()

CRefElectrodeMapWnd::CRefElectrodeMapWnd() : m_pListBox(new CListBox) {}

CRefElectrodeMapWnd::~CRefElectrodeMapWnd() {
  delete m_pMapDef;
  delete m_pListBox;
}

int CRefElectrodeMapWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT, BOOL showAll) {
  m_bShowAll = showAll;
  if (!CWnd::Create(nullptr, nullptr, style, rect, parent, 0)) return 0;
  CRect listRect;
  GetClientRect(&listRect);
  // WS_VISIBLE is left out so that the list stays hidden in picture mode. LBS_NOTIFY is needed for
  // the selection and double-click handlers in the message map to be called.
  const DWORD listStyle = WS_CHILD | WS_HSCROLL | WS_TABSTOP | LBS_DISABLENOSCROLL | LBS_MULTICOLUMN |
                          LBS_NOINTEGRALHEIGHT | LBS_USETABSTOPS | LBS_NOTIFY;
  if (!m_pListBox->Create(listStyle, listRect, this, kListBoxId)) return 0;
  if (m_nMapType == kListType) m_pListBox->ShowWindow(SW_SHOW);
  return 1;
}

void CRefElectrodeMapWnd::SetMapDef(UINT type) {
  // Stored before the range check, so the list type takes effect even though the definition is
  // left as it was.
  m_nMapType = type;
  // The intensive-care picture is the other window's alone.
  if (type > 4) return;
  // A pointer obtained earlier from GetElectrodeMapDef is invalid from here on.
  delete m_pMapDef;
  m_pMapDef = NewMapDef(type);
}

void CRefElectrodeMapWnd::DeleteMapDef() {
  delete m_pMapDef;
  m_pMapDef = nullptr;
}

void CRefElectrodeMapWnd::Reset() {
  // Reset may run before Create: without a list box window only the entries are cleared.
  if (m_pListBox->GetSafeHwnd()) m_pListBox->ShowWindow(m_nMapType == kListType ? SW_SHOW : SW_HIDE);
  m_entryNames.RemoveAll();
  m_entrySecondNames.RemoveAll();
  m_entryGroupFlags.RemoveAll();
  m_nEntries = 0;
}

int CRefElectrodeMapWnd::AddElectrode(LPCSTR name, LPCSTR secondName, int isGroup) {
  m_bSecondNameMode = secondName != nullptr;
  m_entryNames.Add(name);
  m_entrySecondNames.Add(secondName ? secondName : "");
  m_entryGroupFlags.Add(static_cast<DWORD>(isGroup));
  ++m_nEntries;
  return 1;
}

BOOL CRefElectrodeMapWnd::GetElectrodeRectToDisplayAt(UINT entry, CRect& rect) {
  KVT_ASSERT(entry < m_nEntries, kRefElecMapWndUnit);
  rect.SetRectEmpty();
  if (entry >= m_nEntries || !m_pMapDef) return FALSE;
  // Electrodes of a group have places of their own in the group, not on the picture.
  if (m_entryGroupFlags[entry] != 0) return FALSE;
  const int found = FindElectrode(*m_pMapDef, m_entryNames[entry]);
  if (found < 0) return FALSE;
  // Labels reads the index from this member right after the call and ignores the rectangle, so it
  // must be set before every successful return.
  m_nCurrentMapElectrode = found;
  rect = m_pMapDef->GetElectrodeRectAt(static_cast<UINT>(found));
  return TRUE;
}

// Dereferences the definition, so callers check m_pMapDef first.
PictureLabels CRefElectrodeMapWnd::Labels() {
  return PictureLabels(*this, *m_pMapDef, m_bShowAll, m_nEntries, [this](UINT entry, UINT& electrode) {
    CRect box;
    if (!GetElectrodeRectToDisplayAt(entry, box)) return false;
    electrode = static_cast<UINT>(m_nCurrentMapElectrode);
    return true;
  });
}

void CRefElectrodeMapWnd::OnPaint() {
  // Constructed even in list mode, because it validates the update region; otherwise Windows would
  // keep sending WM_PAINT.
  CPaintDC dc(this);
  if (m_nMapType == kListType) {
    // Each paint refills the list, so without this the items would be there twice after the second
    // paint.
    m_pListBox->ResetContent();
    EditListBox();
    return;
  }
  if (!m_pMapDef) return;
  DrawPicture(dc, *this, *m_pMapDef, PictureOrigin(*this));
  Labels().Paint(dc, kLabelHeight, true);
}

void CRefElectrodeMapWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  g_bElectrodeMapButtonDown = TRUE;
  if (m_nMapType != kListType && m_pMapDef) Labels().Press(point);
  CWnd::OnLButtonDown(nFlags, point);
}

void CRefElectrodeMapWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  // A double click arrives as down, up, double click, up. The first release reports a single click
  // and clears the flag, so the last release reports nothing more.
  if (g_bElectrodeMapButtonDown) LButtonClick(point, FALSE);
  CWnd::OnLButtonUp(nFlags, point);
  g_bElectrodeMapButtonDown = FALSE;
}

void CRefElectrodeMapWnd::OnLButtonDblClk(UINT nFlags, CPoint point) {
  LButtonClick(point, TRUE);
  CWnd::OnLButtonDblClk(nFlags, point);
}

void CRefElectrodeMapWnd::LButtonClick(CPoint point, BOOL doubleClick) {
  if (m_nMapType == kListType || !m_pMapDef) return;
  // Every entry that names the electrode reports it: two channels on the same first electrode send twice.
  Labels().Click(point, doubleClick, kRefElecMapWndUnit);
  // The parent may have changed the window while it handled the message.
  if (!m_pMapDef || !::IsWindow(m_hWnd)) return;
  // Built a second time because the parent may have changed the entries or the definition during
  // the click.
  Labels().Restore();
}

void CRefElectrodeMapWnd::EditListBox() {
  for (UINT entry = 0; entry < m_nEntries; ++entry) {
    CString text = m_entryNames[entry];
    // A macro, and an entry that came without a second name, show the name alone.
    const CString& second = m_entrySecondNames[entry];
    if (m_bSecondNameMode && !second.IsEmpty() && second != kMacroSecondName)
      text.Format("%s - %s", m_entryNames[entry].GetString(), second.GetString());
    m_pListBox->AddString(text);
  }
  // The gap is an item of the list only, never an entry.
  if (!m_bSecondNameMode) m_pListBox->AddString(ArchivistLoadString(kGapTextId));
  FitListColumns(*m_pListBox);
}

void CRefElectrodeMapWnd::OnSelChangeChanList() { ChanListClick(FALSE); }

void CRefElectrodeMapWnd::OnDbClkChanList() { ChanListClick(TRUE); }

void CRefElectrodeMapWnd::ChanListClick(BOOL doubleClick) {
  CString chosen;
  const int row = m_pListBox->GetCurSel();
  // With no row selected the text stays empty, and the parent is still told.
  if (row >= 0) m_pListBox->GetText(row, chosen);
  // A channel item is "name - second name": its name goes, with the blank before the "-".
  const int dash = chosen.Find('-');
  // In "C3 - A1" the dash is at index 3, which leaves "C3 ". Text without a dash (-1) or starting
  // with one (0) goes whole.
  if (dash > 0) chosen = chosen.Left(dash);
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_ELECTRODEMAP_PICK, doubleClick ? ELECTRODEMAP_DOUBLE : ELECTRODEMAP_SINGLE,
                        reinterpret_cast<LPARAM>(&chosen));
}
