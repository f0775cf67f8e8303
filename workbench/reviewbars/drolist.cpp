#include "workbench/reviewbars/drolist.h"

#include "platform/ui/dc.h"

namespace {

// Edges included.
bool MeetsHorizontally(const RECT& rect, const RECT& band) { return rect.right >= band.left && rect.left <= band.right; }

}  // namespace

CDROList::CDROList() = default;

CDROList::~CDROList() { RemoveAll(); }

void CDROList::Add(RECT rect, const char* text) { m_entries.push_back(CDROEntry{CString(text), rect}); }

void CDROList::RemoveAll() { m_entries.clear(); }

void CDROList::RemoveFromRectangle(RECT first, RECT second) {
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    if (MeetsHorizontally(it->rect, first) || !MeetsHorizontally(it->rect, second))
      it = m_entries.erase(it);
    else
      ++it;
  }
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
