// CLPPresenceWnd: the graph window of the standard module's event presence: one band per chosen event,
// filled in the graph colour over the seconds in which that event occurs, and the gap pattern over seconds
// without data. With no events chosen (an event count of 0) one band stands for the whole event group.
//
// The window is lent the module's array of one double per second (valuearray.h): -1.0 a gap; any other
// value a whole number whose bit r is set when the r-th chosen event occurs in that second (with an event
// count of 0: 1 when any event of the group does). Bits 0 to 30 carry rows; a 32nd row never reads as
// present. The events' names are the module's array of event count texts, which the window keeps a pointer
// to and never copies. The plot and the axes are CPresenceWnd's, drawn through EvalPr.
//
// Built by the module in this order: construct with the graph name, its axis label, the event count, the
// group name and the event names; SetStyle (31 or 30); SetXDataRange (0, n - 1, 1), or (0, 0, 1) before
// the first second; SetStartTime; SetAutoModeOn (0); SetValueBuffer; SetColor; Create (control id 10);
// SetHScrollOn; SetLargeFont; SetAlarmStatus. Failed preconditions are reported with the source name
// "LPPresenceWnd".
#pragma once

#include "liveplot/graphs/lpgraphwnd.h"
#include "workbench/hypno/presencewnd.h"

class CLPPresenceWnd : public CLPGraphWnd<CPresenceWnd> {
 public:
  CLPPresenceWnd(CString title, CString axisLabel, int events, CString groupName, const CString* eventNames);
  ~CLPPresenceWnd() override;

  // Lends the window the module's values (null: none); later storage reaches it through the loan.
  void SetValueBuffer(CStepArray<double>* values);
  // 0 without an array; -1 for the gap value -1.0; else 1 when bit `row` of the value is set, 0 when not.
  int EvalPr(double x, UINT row) override;
  // The event's name of a row, or the group name with an event count of 0; in the window's text buffer.
  const char* FormatYValue(UINT row) override;
  // The text of a second's value: the name of the first row present there; else "Null" when the last row
  // asked is absent, "UNTERBRECHUNG" (string 41473) when it has no data. With an event count of 0 only row
  // 0 is asked.
  CString GetPresenceText(UINT step);
  // The title row: axis label, name and, with the cursor shown, the event present there: "UNTERBRECHUNG"
  // in a gap, the one present event's name (with an event count of 0 the group's), blanks when several are,
  // else "Keine".
  void DisplayWindowTitle(BOOL fromPaint) override;
  // Nothing: the title row and the plot are drawn anew where they change.
  void RedrawXYCoordinates(CDC* dc) override;
  // The X axis, then a tick and the name of each row at the middle of its band, in the title font; a
  // name too wide for the Y axis is shortened with "..." (to "..." alone). Without rows (reported) only
  // the X axis.
  void RedrawCoordinates(CDC* dc) override;

  int GetEventCount() const { return m_nEvents; }
  const CString& GetGroupName() const { return m_strGroupName; }

 protected:
  // WM_CREATE: the common creation, then a row for each event (one for an event count of 0).
  afx_msg int OnCreate(LPCREATESTRUCT create);
  DECLARE_MESSAGE_MAP()

 private:
  // The rows the window shows: the event count, or 1.
  UINT Rows() const { return m_nEvents > 0 ? static_cast<UINT>(m_nEvents) : 1; }
  // The value of a row at the cursor: EvalPr there, or in the overflow plot the cursor's pixel column's.
  int CursorAnswer(UINT row);

  int m_nEvents;
  CString m_strGroupName;
  const CString* m_pEventNames;
  CLentArray<double> m_values;
};
