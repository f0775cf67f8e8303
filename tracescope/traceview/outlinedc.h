// COutlineDC: the context in which the trace view draws the outlines of an event being moved or resized:
// the view's window with x in page points and y in pixels, a yellow hairline in exclusive or, so that an
// outline drawn twice leaves the window as it was. The context's state is put back when it goes.
#pragma once

#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/windowdc.h"

class COutlineDC {
 public:
  // windowExtent: the page's width in points by the client height.
  COutlineDC(CWnd* view, CSize windowExtent);
  ~COutlineDC();
  COutlineDC(const COutlineDC&) = delete;
  COutlineDC& operator=(const COutlineDC&) = delete;

  CDC* Get() { return &m_dc; }

 private:
  CClientDC m_dc;
  CPen m_pen;
  CPen* m_pOldPen = nullptr;
  int m_nSaved = 0;
};

// An outline as one closed path: left top, right top, right bottom, left bottom, left top.
void DrawOutline(CDC* dc, const CRect& r);
