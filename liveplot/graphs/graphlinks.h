// What LivePlot's graph windows reach beyond themselves. A window shows one graph of a workspace, and the
// workspace holds what all its graphs share: the cursor, the section, the shown range and the layout. So a
// window does not move its own cursor or scroll itself when the user acts in it: it asks the workspace,
// which does it in every graph. The document that holds the workspace tells the peer program where the
// cursor stands, and the view the window stands in opens the context menu.
//
// The workspace, the document and the view offer these operations through the interfaces below. A window
// finds them through its parent: the view (a CView offering IGraphView), that view's document (offering
// IGraphDocument) and the document's active workspace. Whenever the user acts in a graph window its frame
// is the main frame's active child, so the document's active workspace is the one the user works in; and
// the windows find it without a main frame, as in the tests. A window that finds no document or no active
// workspace does its default processing only.
//
// Everything runs on the window thread.
#pragma once

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "platform/base/geometry.h"
#include "platform/base/types.h"

class CWnd;

// The second value the graph windows hand IGraphWorkspace::DisplayCursor with a position.
constexpr double kGraphCursorValue = -1;

// The workspace's operations on the graphs it shows. Positions and ranges are X values: seconds from the
// recording start.
class IGraphWorkspace {
 public:
  virtual ~IGraphWorkspace() = default;

  // The cursor at the position in every graph, the second value handed to the graphs unchanged (the graph
  // windows pass -1); then the cursor time in the status bar.
  virtual void DisplayCursor(double position, double value) = 0;
  // The cursor of the read-outs alone.
  virtual void DisplayCursorOnDigitalGraphs(double position) = 0;
  // The cursor's clock and elapsed times in the status bar.
  virtual void ShowCursorTime(double position) = 0;
  // What the workspace keeps of the view, which a refresh and a saved workspace give back: the cursor and
  // the shown range.
  virtual void StoreCursor(double position) = 0;
  virtual void StoreXRange(double from, double to) = 0;
  // The shown range of every trend graph (what is kept is not changed).
  virtual void SetXRange(double from, double to) = 0;
  // The section from..to in every graph: flag 1 the frame a drag shows, 0 the marked section.
  virtual void MarkSection(double from, double to, int flag) = 0;
  virtual void SetSectionFlag(int flag) = 0;
  // Takes over the section the graphs show.
  virtual void FetchSection() = 0;
  // The graph of that name becomes the selected one.
  virtual void SelectGraphByName(const CString& name) = 0;
  // The graph's top edge (topEdge TRUE) or bottom edge dragged from startY to endY, or the whole graph
  // moved so (client pixels of the graph's window).
  virtual void ResizeGraphByDrag(const CString& name, BOOL topEdge, int startY, int endY) = 0;
  virtual void MoveTrendGraphByDrag(const CString& name, int startY, int endY) = 0;
  // Whether the workspace holds changes not saved (a graph's shown frequency range dragged, for one).
  virtual void SetModified(BOOL modified) = 0;
};

// The document's: its active workspace (null when there is none), and the cursor's date and time sent to
// the peer program (seconds from the zero of CSDateTime).
class IGraphDocument {
 public:
  virtual ~IGraphDocument() = default;

  virtual IGraphWorkspace* GetActiveWorkspace() = 0;
  virtual void SendMoveCursor(const CSTimeSpan& at) = 0;
};

// The view's: the context menu of a graph, at a point of the graph window's client area, for the window
// kind (0 line or bar trend, 1 presence, 2 minimum/maximum, 3 digital read-out, 4 hypnogram, 5 body
// position, 6 colour density spectral array, 7 cerebral function monitor).
class IGraphView {
 public:
  virtual ~IGraphView() = default;

  virtual void ShowContextMenu(const CString& name, CPoint point, int kind) = 0;
};

// The window's parent as a graph view, its document and that document's active workspace; null where
// there is none.
IGraphView* FindGraphView(CWnd* window);
IGraphDocument* FindGraphDocument(CWnd* window);
IGraphWorkspace* FindActiveWorkspace(CWnd* window);
