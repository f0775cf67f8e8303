// CVoltageMapCursorTool ("&Voltage Map"): a vertical cursor dragged over the traces; where it is released
// the voltage map of that sample opens (mapframe.h), or follows when it is open. The cursor then steps with
// the arrow keys, the view's scroll bar and the map's own previous and next sample commands, and the map
// follows. The map window belongs to the tool and goes with it; a map window closed otherwise leaves the
// tool and its cursor, and the next release or RecreateMap opens it again.
//
// A page move while the cursor steps can replace the view's tool, and the map's Close ends the tool: the
// tool holds a token that its destructor drops, so that a step finds out after the page move whether the
// tool still exists. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/windowplace.h"
#include "tracescope/tools/mapframe.h"
#include "tracescope/tools/tracetool.h"

class CVoltageMapCursorTool : public CTraceTool {
  DECLARE_DYNCREATE(CVoltageMapCursorTool)
 public:
  CVoltageMapCursorTool();
  ~CVoltageMapCursorTool() override;

  BOOL Attach(CTraceView* pView, UINT nCommandId) override;
  BOOL OnLButtonDown(int x, int y, BOOL bDoubleClick) override;
  void Show(BOOL bShow) override;
  void OnPageChanging() override;
  void OnPageChanged() override;
  void OnDisplayChanged() override;
  void OnEndDrag(BOOL bCompleted) override;

  // Moves the cursor to the display point nValue (bAbsolute) or by nValue display points, and the map with
  // it. A step past either end of the recording only repaints.
  virtual void MoveCursor(BOOL bAbsolute, int nValue);
  // Opens the map again at the cursor's sample (after a montage change).
  void RecreateMap();

  BOOL IsMapShown() const;
  BOOL IsPointLoaded(int point) const;
  int GetCursorSample() const { return m_nCursorSample; }
  CMapFrame& GetMapFrame() { return m_MapFrame; }

 protected:
  int m_nSkipDraws = 0;
  int m_nCursorSample = -1;
  CMapFrame m_MapFrame;
  WINDOWPLACEMENT m_wpMap{};
  // Dropped with the tool; a step holds a weak reference across the view's page move.
  std::shared_ptr<int> m_token = std::make_shared<int>(0);
};
