/*
 * Resolves a graph window's links anew at each call, starting from its parent; the casts turn a
 * null window, another kind of parent or a missing document into null.
 */
#include "liveplot/graphs/graphlinks.h"

#include "platform/ui/docview.h"
#include "platform/ui/window.h"

IGraphView* FindGraphView(CWnd* window) {
  CWnd* parent = window ? window->GetParent() : nullptr;
  return dynamic_cast<IGraphView*>(parent);
}

IGraphDocument* FindGraphDocument(CWnd* window) {
  auto* view = dynamic_cast<CView*>(window ? window->GetParent() : nullptr);
  return view ? dynamic_cast<IGraphDocument*>(view->GetDocument()) : nullptr;
}

IGraphWorkspace* FindActiveWorkspace(CWnd* window) {
  IGraphDocument* document = FindGraphDocument(window);
  return document ? document->GetActiveWorkspace() : nullptr;
}
