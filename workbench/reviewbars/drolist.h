// CDROList: the digital read-out texts that the trace view writes over its traces, each with the rectangle
// it occupies, so that the view can avoid overlapping texts, draw them again, move them when the page
// scrolls and drop those that scroll out or are painted over.
//
// Rectangles are in the coordinates the view passes (x in page points, y in pixels); nothing here converts
// units. Only the horizontal extents decide what is removed or drawn. Main thread only.
#pragma once

#include <list>

#include "platform/base/cstring.h"
#include "platform/ui/gdi.h"

class CDC;

// One read-out text and where it lies.
struct CDROEntry {
  CString strText;
  CRect rect;
};

class CDROList {
 public:
  CDROList();
  CDROList(const CDROList&) = delete;
  CDROList& operator=(const CDROList&) = delete;
  virtual ~CDROList();

  // Appends a copy of the text with its rectangle; overlap is the caller's concern (Intersect). A null text
  // counts as empty.
  void Add(RECT rect, const char* text);
  void RemoveAll();
  // Deletes every entry whose horizontal extent meets the first rectangle's or lies wholly outside the
  // second's (edges included; tops and bottoms play no part).
  void RemoveFromRectangle(RECT first, RECT second);
  // Moves every entry's left and right edges by dx; entries moved out of the view stay until removed.
  void ShiftAll(int dx);
  // 1 when some entry's rectangle meets r, edges included; else 0.
  int Intersect(RECT r) const;
  // Writes, in the context's current font, colours, background mode and alignment, the text of every entry
  // whose horizontal extent meets the clip's (every entry without clip) at the entry's left and top.
  // Nothing without a context.
  void DrawAll(CDC* dc, RECT* clip) const;

 protected:
  std::list<CDROEntry> m_entries;
};
