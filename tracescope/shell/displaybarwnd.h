// CDisplayBarWnd: the small light-yellow box of text lines that a trace tool shows beside the pointer while
// the reader drags across the traces (times, amplitudes, durations). The tool creates it hidden as a child
// of the trace view, gives it its lines, moves and shows it, and destroys it when the drag ends. The window
// only paints what it was given and takes no input. Main thread only.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/ui/window.h"

class CDisplayBarWnd : public CWnd {
 public:
  using CWnd::Create;
  // A window of a class with CS_SAVEBITS and no cursor, brush or icon of its own, without title, child of
  // the parent with control id 0. TRUE when the window exists.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd);
  // Replaces the lines by a copy of the list; the window is repainted when the tool next shows it.
  void SetLines(const CStringArray& lines);
  const CStringArray& GetLines() const { return m_lines; }

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  CStringArray m_lines;
};
