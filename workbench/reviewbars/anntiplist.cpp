/*
 * Keeps the annotation entries in a list sorted by key and finds the one under a point. Add trims
 * and cleans the texts once, so that ComposeTipText can join them into the fixed buffer without
 * losing anything. HitTest walks the list, settles on one entry and records its event, text and
 * rectangles as the current tip, which the getters then report. Entries leave by rectangle, by
 * event or all together; none of these removals touches the recorded tip, which is what
 * ClearCurrent is for.
 */
#include "workbench/reviewbars/anntiplist.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/reviewbars/pagerects.h"

namespace {

constexpr size_t kTitleKept = 42;
constexpr size_t kDetailKept = 47;
constexpr size_t kCommentsRoomWithTitle = 384;
// With a title the longest tip has 46 + 1 + 47 + 1 + 382 = 477 characters. Without one it has 0 +
// 1 + 47 + 1 + 478 = 527, which with the terminating zero fills kTipTextSize exactly. Neither this
// limit nor kDetailKept can grow unless the buffer does.
constexpr size_t kCommentsRoomWithoutTitle = 480;
constexpr char kCutMark[] = "(...)";

// The text whole when it has at most `kept` characters, else its first kept - 1 characters and the mark
// (which leaves the cut text 4 characters longer than the longest one kept whole).
CString Shortened(const char* text, size_t kept) {
  const size_t length = std::strlen(text);
  if (length <= kept) return CString(text, static_cast<int>(length));
  CString cut(text, static_cast<int>(kept - 1));
  cut += kCutMark;
  return cut;
}

bool Contains(const RECT& rect, POINT point) {
  return rect.left <= point.x && point.x <= rect.right && rect.top <= point.y && point.y <= rect.bottom;
}

// Inner lies within outer; edges may coincide.
bool Within(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// The buffer has no initializer of its own; the zero makes the tip text a valid empty string
// before the first hit.
CAnnTipList::CAnnTipList() { m_szTipText[0] = '\0'; }

CAnnTipList::~CAnnTipList() { RemoveAll(); }

void CAnnTipList::RemoveAll() { m_tips.clear(); }

void CAnnTipList::FilterASCII(char* text) {
  // Read as unsigned: with a signed char the codes from 128 on would be negative, count as below
  // 32 and be blanked.
  for (unsigned char* c = reinterpret_cast<unsigned char*>(text); *c; ++c) {
    if (*c < 32 && *c != '\n' && *c != '\r') *c = ' ';
  }
}

void CAnnTipList::Add(UINT rectCount, RECT rc1, RECT rc2, const char* title, const char* comments, const char* detail,
                      long key, const CStatusItem* item) {
  if (!title) title = "";
  if (!comments) comments = "";
  if (!detail) detail = "";
  const auto filtered = [](CString text) {
    FilterASCII(text.GetBuffer());
    text.ReleaseBuffer();
    return text;
  };
  // The limits keep the longest composed tip text within the tip text buffer.
  CString newTitle = filtered(Shortened(title, kTitleKept));
  const size_t room = *title ? kCommentsRoomWithTitle : kCommentsRoomWithoutTitle;
  CString newComments = filtered(Shortened(comments, room - 6));
  CString newDetail(detail, static_cast<int>(strnlen(detail, kDetailKept)));

  // An annotation drawn upside down or without height still gets two rows to rest on.
  if (rc1.bottom <= rc1.top) {
    // For example top 120 and bottom 80 become 80 and 122; top and bottom both 100 become 100 and
    // 102.
    const LONG oldTop = rc1.top;
    rc1.top = rc1.bottom;
    rc1.bottom = oldTop + 2;
  }

  auto place = m_tips.end();
  // The drawers add in ascending key order mostly: then no walk is needed.
  if (m_tips.empty() || m_tips.back().nKey < key) {
    place = m_tips.end();
  } else {
    for (auto it = m_tips.begin(); it != m_tips.end(); ++it) {
      // Inserting before the first greater key keeps equal keys in the order added. No duplicate
      // can follow, as the list ascends.
      if (it->nKey > key) {
        place = it;
        break;
      }
      if (it->nKey == key && SameRect(it->rc1, rc1)) {
        // Only the texts are renewed; the entry keeps its event, its second rectangle and its
        // place.
        if (key != -1) {
          it->strTitle = std::move(newTitle);
          it->strComments = std::move(newComments);
          it->strDetail = std::move(newDetail);
        }
        return;
      }
    }
  }
  CAnnTip& tip = *m_tips.emplace(place);
  tip.strTitle = std::move(newTitle);
  tip.nRects = rectCount;
  tip.strComments = std::move(newComments);
  tip.strDetail = std::move(newDetail);
  tip.rc1 = rc1;
  tip.rc2 = rc2;
  tip.nKey = key;
  tip.pItem = item;
}

void CAnnTipList::RemoveFromRectangle(RECT redraw, RECT visible) {
  std::erase_if(m_tips, [&](const CAnnTip& tip) { return IsRedrawnOrGone(tip.rc1, redraw, visible); });
}

void CAnnTipList::ShiftAll(int dx) {
  for (CAnnTip& tip : m_tips) {
    tip.rc1.left += dx;
    tip.rc1.right += dx;
    if (tip.nRects == 2) {
      tip.rc2.left += dx;
      tip.rc2.right += dx;
    }
  }
}

void CAnnTipList::ClearCurrent() {
  m_szTipText[0] = '\0';
  m_pCurrentItem = nullptr;
}

void CAnnTipList::ComposeTipText(const CAnnTip& tip) {
  const bool comments = !tip.strComments.IsEmpty();
  const bool detail = !tip.strDetail.IsEmpty();
  if (comments && detail)
    std::snprintf(m_szTipText, sizeof m_szTipText, "%s\n%s\n%s", tip.strTitle.GetString(), tip.strDetail.GetString(),
                  tip.strComments.GetString());
  else if (comments || detail)
    std::snprintf(m_szTipText, sizeof m_szTipText, "%s\n%s", tip.strTitle.GetString(),
                  (detail ? tip.strDetail : tip.strComments).GetString());
  else
    std::snprintf(m_szTipText, sizeof m_szTipText, "%s", tip.strTitle.GetString());
}

int CAnnTipList::HitTest(CPoint point, int scaled, double scale, int& newTip, UINT& hitPart) {
  newTip = 0;
  // Scale 1.3 gives floor(3.099) = 3 and scale 1.25 gives floor(2.999) = 2: an exact half rounds
  // down.
  const int tolerance = scaled ? static_cast<int>(std::floor(2.0 * scale + 0.499)) : 2;
  const CAnnTip* chosen = nullptr;
  // From the last entry to the first: a later hit replaces the one chosen when it lies within it, so the
  // innermost annotation wins and, of equal ones, the one nearest the first entry.
  for (auto it = m_tips.rbegin(); it != m_tips.rend(); ++it) {
    const CAnnTip& tip = *it;
    const bool two = tip.nRects == 2;
    if (!Contains(tip.rc1, point) && !(two && Contains(tip.rc2, point))) continue;
    // This ends the whole search, even when an entry with an event was already chosen.
    if (!tip.pItem) {
      ClearCurrent();
      return 0;
    }
    const CStatusGroup* group = tip.pItem->GetGroup();
    if (group && (group->GetGroupAccess() & 2)) {
      hitPart = 0;
      if (group->GetGroupExtent() & 1) {
        if (point.x <= tip.rc1.left + tolerance || (two && point.x <= tip.rc2.left + tolerance))
          hitPart = 1;
        else if (point.x >= tip.rc1.right - tolerance || (two && point.x >= tip.rc2.right - tolerance))
          hitPart = 2;
      }
    } else {
      hitPart = 3;
    }
    if (!chosen || Within(tip.rc1, chosen->rc1) || (two && Within(tip.rc2, chosen->rc1))) chosen = &tip;
  }
  if (!chosen) {
    ClearCurrent();
    return 0;
  }
  ComposeTipText(*chosen);
  // Compared by address only. While the pointer stays on one event newTip remains 0, though the
  // text above is composed anew on each hit.
  if (chosen->pItem != m_pCurrentItem) {
    newTip = 1;
    m_pCurrentItem = chosen->pItem;
    m_rcCurrent1 = chosen->rc1;
    m_nCurrentRects = chosen->nRects;
    if (chosen->nRects == 2) m_rcCurrent2 = chosen->rc2;
  }
  return 1;
}

int CAnnTipList::SameEvent(const CStatusItem* first, const CStatusItem* second) {
  if (!first || !second) return 0;
  return first->GetGroup() == second->GetGroup() && first->GetBeginSample() == second->GetBeginSample() &&
                 first->GetEndSample() == second->GetEndSample()
             ? 1
             : 0;
}

void CAnnTipList::SetItemToUpdate(const CStatusItem* item) {
  for (auto it = m_tips.begin(); it != m_tips.end(); ++it) {
    // Reads the event of each entry it passes, so those events must still exist. A null item
    // matches nothing, and the list stays as it is.
    if (SameEvent(it->pItem, item)) {
      m_tips.erase(it);
      return;
    }
  }
}
