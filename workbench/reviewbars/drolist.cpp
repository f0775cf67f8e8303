/*
 * Remembers texts with the rectangles they occupy, in the order added. Callers shift the entries
 * sideways, drop those IsRedrawnOrGone picks out for two rectangles, test a place with Intersect
 * and draw what remains with DrawAll.
 */
#include "workbench/reviewbars/drolist.h"

#include "platform/ui/dc.h"
#include "workbench/reviewbars/pagerects.h"

CDROList::CDROList() = default;

CDROList::~CDROList() { RemoveAll(); }

void CDROList::Add(RECT rect, const char* text) { m_entries.push_back(CDROEntry{CString(text), rect}); }

void CDROList::RemoveAll() { m_entries.clear(); }

void CDROList::RemoveFromRectangle(RECT first, RECT second) {
  std::erase_if(m_entries, [&](const CDROEntry& entry) { return IsRedrawnOrGone(entry.rect, first, second); });
}

void CDROList::ShiftAll(int dx) {
  for (CDROEntry& entry : m_entries) {
    entry.rect.left += dx;
    entry.rect.right += dx;
  }
}

int CDROList::Intersect(RECT r) const {
  for (const CDROEntry& entry : m_entries) {
    const RECT& e = entry.rect;
    // Touching edges count as meeting: an entry ending at 10 intersects a rectangle starting at
    // 10.
    if (e.right >= r.left && e.left <= r.right && e.bottom >= r.top && e.top <= r.bottom) return 1;
  }
  return 0;
}

void CDROList::DrawAll(CDC* dc, RECT* clip) const {
  if (!dc) return;
  for (const CDROEntry& entry : m_entries) {
    if (clip && !MeetsHorizontally(entry.rect, *clip)) continue;
    dc->TextOut(entry.rect.left, entry.rect.top, entry.strText);
  }
}
