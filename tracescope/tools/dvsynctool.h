// CDvSyncTool ("Digital Video Player"): opens the review video player on the video recorded with the
// recording and keeps a cursor in the trace view in step with it. It lives beside the view's active tool,
// and the whole program has at most one.
//
// Until the player link is built the factory makes no tool, the tool refuses to attach, and the operations
// the view calls on it do nothing.
#pragma once

#include "tracescope/tools/tracetool.h"

class CSDateTime;

class CDvSyncTool : public CTraceTool {
  DECLARE_DYNCREATE(CDvSyncTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;

  // A new tool attached to the view for the command, or null.
  static CDvSyncTool* Create(CTraceView* pView, UINT nCommandId);

  // Pauses the player and seeks it to the time, when its window is shown.
  void SeekPlayer(const CSDateTime& time);
  // Pauses the player when its window is shown.
  virtual void PauseIfShown();
  // Brings the video to the cursor's place on the page after the view moved its page.
  void FollowPage();
  // A key was released in the view.
  virtual void OnKeyUp();
};
