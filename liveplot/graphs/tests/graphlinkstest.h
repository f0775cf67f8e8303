// The workspace, document and view that the graph windows of the tests stand in (graphlinks.h): each keeps
// what the windows asked of it, in one list in the order asked, and the workspace does with the windows it
// is given what a workspace does with its graphs: the cursor, the shown range and the section in every one.
#pragma once

#include <string>
#include <vector>

#include "liveplot/graphs/graphlinks.h"
#include "platform/ui/docview.h"
#include "workbench/plot/rawbasewnd.h"

namespace graphtest {

// A call as the lists hold it: its name and arguments, numbers as "%g" ("%.0f" for a date-time).
inline std::string Call(const char* name, std::initializer_list<double> numbers, const CString& text = CString()) {
  std::string call = name;
  if (!text.IsEmpty()) call += std::string(" ") + static_cast<const char*>(text);
  for (double n : numbers) {
    CString number;
    number.Format(" %g", n);
    call += number;
  }
  return call;
}

class RecordingWorkspace : public IGraphWorkspace {
 public:
  explicit RecordingWorkspace(std::vector<std::string>& calls) : m_calls(calls) {}

  void DisplayCursor(double position, double value) override {
    Note(Call("DisplayCursor", {position, value}));
    for (CRawBaseWnd* graph : graphs) graph->DisplayCursor(position, value);
  }
  void DisplayCursorOnDigitalGraphs(double position) override {
    Note(Call("DisplayCursorOnDigitalGraphs", {position}));
  }
  void ShowCursorTime(double position) override { Note(Call("ShowCursorTime", {position})); }
  void StoreCursor(double position) override { Note(Call("StoreCursor", {position})); }
  void StoreXRange(double from, double to) override { Note(Call("StoreXRange", {from, to})); }
  void SetXRange(double from, double to) override {
    Note(Call("SetXRange", {from, to}));
    for (CRawBaseWnd* graph : graphs) graph->SetXRange(from, to);
  }
  void MarkSection(double from, double to, int flag) override {
    Note(Call("MarkSection", {from, to, static_cast<double>(flag)}));
    for (CRawBaseWnd* graph : graphs) graph->MarkSection(from, to, flag);
  }
  void SetSectionFlag(int flag) override { Note(Call("SetSectionFlag", {static_cast<double>(flag)})); }
  void FetchSection() override { Note("FetchSection"); }
  void SelectGraphByName(const CString& name) override { Note(Call("SelectGraphByName", {}, name)); }
  void ResizeGraphByDrag(const CString& name, BOOL topEdge, int startY, int endY) override {
    Note(Call("ResizeGraphByDrag",
              {static_cast<double>(topEdge), static_cast<double>(startY), static_cast<double>(endY)}, name));
  }
  void MoveTrendGraphByDrag(const CString& name, int startY, int endY) override {
    Note(Call("MoveTrendGraphByDrag", {static_cast<double>(startY), static_cast<double>(endY)}, name));
  }
  void SetModified(BOOL modified) override { Note(Call("SetModified", {static_cast<double>(modified)})); }

  // The graphs the workspace shows.
  std::vector<CRawBaseWnd*> graphs;

 private:
  void Note(const std::string& call) { m_calls.push_back(call); }
  std::vector<std::string>& m_calls;
};

class RecordingDocument : public CDocument, public IGraphDocument {
 public:
  explicit RecordingDocument(std::vector<std::string>& calls) : m_calls(calls) { m_bAutoDelete = FALSE; }

  IGraphWorkspace* GetActiveWorkspace() override { return active; }
  void SendMoveCursor(const CSTimeSpan& at) override {
    CString seconds;
    seconds.Format("SendMoveCursor %.0f", static_cast<double>(at));
    m_calls.push_back(static_cast<const char*>(seconds));
  }

  // The active workspace; null: none.
  IGraphWorkspace* active = nullptr;

 private:
  std::vector<std::string>& m_calls;
};

// Made with new: a view deletes itself with its window.
class RecordingView : public CView, public IGraphView {
 public:
  explicit RecordingView(std::vector<std::string>& calls) : m_calls(calls) {}

  void OnDraw(CDC*) override {}
  void ShowContextMenu(const CString& name, CPoint point, int kind) override {
    const double x = point.x, y = point.y;
    m_calls.push_back(Call("ShowContextMenu", {x, y, static_cast<double>(kind)}, name));
  }

 private:
  std::vector<std::string>& m_calls;
};

// The three of them over a host window: the view fills the host and shows the document, whose active
// workspace is the one here. The graph windows are children of the view.
struct GraphLinks {
  explicit GraphLinks(CWnd& host) {
    CRect client;
    host.GetClientRect(&client);
    view = new RecordingView(calls);
    EXPECT_TRUE(view->Create(nullptr, "view", WS_CHILD | WS_VISIBLE, client, &host, AFX_IDW_PANE_FIRST, nullptr));
    viewWindow = view->m_hWnd;
    document.AddView(view);
    document.active = &workspace;
  }
  // The view goes with its window, the host's child, whichever goes first.
  ~GraphLinks() {
    if (::IsWindow(viewWindow)) view->DestroyWindow();
  }
  GraphLinks(const GraphLinks&) = delete;
  GraphLinks& operator=(const GraphLinks&) = delete;

  // What was asked since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
  }

  std::vector<std::string> calls;
  RecordingWorkspace workspace{calls};
  RecordingDocument document{calls};
  RecordingView* view = nullptr;
  HWND viewWindow = nullptr;
};

}  // namespace graphtest
