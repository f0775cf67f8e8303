// CChannelsSelectorTool: the channels selector. Started by "&Channel Enhancer" (mode 1) it draws the trace
// under the pointer over in red and highlights its entry in the channel bar; started by "&Orvelle" (mode 0)
// it also selects channels by pressing or dragging over their rows, frames runs of selected channels, and
// offers on the right button to unselect them or to send them, with the patient and the recording, to the
// grid-electrode viewer. While the tool is active the coloured display of traces is off; the tool's end
// puts it back as it was. Main thread only.
#pragma once

#include "platform/base/cstring.h"
#include "tracescope/tools/tracetool.h"

class CChannelsSelectorTool : public CTraceTool {
  DECLARE_DYNCREATE(CChannelsSelectorTool)
 public:
  static constexpr int kMaxChannels = 128;

  CChannelsSelectorTool();
  ~CChannelsSelectorTool() override;

  void Show(BOOL bShow) override;
  void OnPageChanging() override;
  void OnPageChanged() override;
  void OnDisplayChanging() override;
  void OnDisplayChanged() override;
  // Mode 0: the context menu of the selection, at least one channel being selected.
  void OnRButtonDown(int x, int y) override;
  // The trace under the pointer becomes the highlighted one.
  void OnMouseMove(int x, int y) override;
  // Every press drags, a double click too.
  BOOL OnBeginDrag(int x, int y, BOOL bDoubleClick) override;
  void OnEndDrag(BOOL bCompleted) override;

  // The viewer's text: the patient's first name, last name and first identifier, the recording's path and
  // the display montage's name, then the labels of the selected channels in channel order, each in double
  // quotation marks and separated by blanks. FALSE when one of them holds a double quotation mark, which
  // the viewer's text cannot carry.
  BOOL BuildViewerText(CString& text) const;

 protected:
  // Hands the text to the grid-electrode viewer, starting it when it is not connected. TRUE when sent.
  virtual BOOL SendToViewer(const CString& text);
  // The selected channels go to the viewer ("Send to Orvelle").
  void SendSelection();
  // The highlighted row's trace in red, one pixel wide, over the page's display points.
  void DrawHighlight();

  BOOL m_bSelected[kMaxChannels];
  int m_nHighlightRow;
  BOOL m_bFirstShow;
  BOOL m_bSavedColorTraces;
};
