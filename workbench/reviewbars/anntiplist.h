// CAnnTipList: where the event annotations of the current page were drawn, so that the trace view can show
// a tool tip with an event's texts when the pointer rests on its annotation and can tell whether the
// pointer is on the body or on an end of an event that may be moved or resized.
//
// The status-item drawers add one entry per annotation they draw (one rectangle, or two when the annotation
// is drawn in two pieces); the trace view shifts, prunes or empties the list as the page scrolls or is
// redrawn, and hit-tests it on every mouse move. Rectangles are in the coordinates the view passes (x in page
// points, y in pixels); nothing here converts units.
//
// Events are kept without being owned. An entry's event must stay alive while the entry is in the list: the
// owner removes the entries (or empties the list) before their events are deleted. An event is read only
// while its entry is in the list; the current event that RemoveAll leaves behind is only compared with the
// events of later hits, never read. Main thread only.
#pragma once

#include <list>

#include "platform/base/cstring.h"
#include "platform/ui/gdi.h"

class CStatusItem;

// One annotation drawn on the page.
struct CAnnTip {
  CString strTitle;      // the event's or its group's name, at most 46 characters
  UINT nRects = 1;       // 1 or 2
  CString strComments;   // the event's comments
  CString strDetail;     // a short extra text such as the duration, at most 47 characters
  CRect rc1;
  CRect rc2;             // meaningful when nRects is 2
  long nKey = 0;         // the drawer's ordering key
  const CStatusItem* pItem = nullptr;  // not owned; may be null
};

class CAnnTipList {
 public:
  // The size of the current tip text, terminating zero included; the limits of Add keep every composed
  // text within it.
  static constexpr int kTipTextSize = 528;

  CAnnTipList();
  CAnnTipList(const CAnnTipList&) = delete;
  CAnnTipList& operator=(const CAnnTipList&) = delete;
  virtual ~CAnnTipList();

  // Deletes every entry. The current tip text and event stay as they are.
  void RemoveAll();
  // Adds an entry, kept in ascending key order (equal keys in the order added). A title longer than 42
  // characters is cut to 41 and "(...)"; comments longer than L - 6 characters (L = 384 with a title, 480
  // without) to L - 7 and "(...)"; the detail to 47 characters. Control characters of title and comments
  // become blanks. A first rectangle whose bottom is not below its top is turned over (bottom = old top +
  // 2). An entry with the same key and first rectangle as an existing one is not added: the existing
  // entry's texts are replaced, unless the key is -1. Null texts count as empty.
  void Add(UINT rectCount, RECT rc1, RECT rc2, const char* title, const char* comments, const char* detail,
           long key, const CStatusItem* item);
  // Deletes every entry whose first rectangle meets the redraw rectangle horizontally or does not meet the
  // visible rectangle horizontally (edges included; tops and bottoms play no part).
  void RemoveFromRectangle(RECT redraw, RECT visible);
  // Moves the left and right edges of every rectangle by dx.
  void ShiftAll(int dx);
  // 1 when an annotation lies under the point (edges inside), else 0. Of nested annotations the innermost
  // wins, of equal ones the one nearest the first entry. A hit on an entry without an event, or no hit,
  // clears the current tip and gives 0. hitPart: 3 when the event's group may not be changed (access
  // without 2), else 0 for the body, or, for groups whose events have a duration (extent with 1), 1 within
  // the tolerance of a left edge and 2 of a right edge; the tolerance is 2, or floor(2 * scale + 0.499)
  // with the scaled flag. newTip is 1 when the annotation hit belongs to another event than the current
  // one, which it then becomes.
  int HitTest(CPoint point, int scaled, double scale, int& newTip, UINT& hitPart);

  // The tip text of the last hit: the title, then the detail and the comments on lines of their own when
  // not empty. The tool tip shows it unchanged.
  char* GetCurrentTipText() { return m_szTipText; }
  const CStatusItem* GetCurrentEvent() const { return m_pCurrentItem; }
  // Forgets the current event and its tip text (the event is about to be deleted).
  void ClearCurrent();
  // Meaningful while there is a current event; the second rectangle only when GetRectNumber is 2.
  CRect GetCurrentRect() const { return m_rcCurrent1; }
  CRect GetCurrentRect2() const { return m_rcCurrent2; }
  UINT GetRectNumber() const { return m_nCurrentRects; }

  // 1 when both events belong to the same group object and have equal begin and end samples; 0 otherwise,
  // and when either is null.
  static int SameEvent(const CStatusItem* first, const CStatusItem* second);
  // Deletes the first entry whose event is the same event as this one, so that the annotation's tip goes
  // until the changed event is drawn again.
  void SetItemToUpdate(const CStatusItem* item);
  // The change is done: nothing to do, the event's new annotation comes with the next drawing.
  void SetUpdatedItem(const CStatusItem*) {}

 protected:
  // Replaces the codes 1 to 31 but line feed and carriage return by blanks, in place. Codes from 128 on are
  // Windows-1252 characters and stay.
  static void FilterASCII(char* text);

  std::list<CAnnTip> m_tips;
  char m_szTipText[kTipTextSize];
  const CStatusItem* m_pCurrentItem = nullptr;
  CRect m_rcCurrent1;
  CRect m_rcCurrent2;
  UINT m_nCurrentRects = 0;

 private:
  void ComposeTipText(const CAnnTip& tip);
};
