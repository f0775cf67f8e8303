// CDvSyncTool ("Digital Video Player"): opens the review video player on the video recorded with the
// recording and keeps a blue cursor in the trace view in step with it. While the video plays the cursor
// follows its time and the view turns its pages; while the reader drags the cursor (Shift and the left
// button) the video follows the cursor. It lives beside the view's active tool, and the whole program has
// at most one.
//
// A thread timer of 33 ms on the platform's clock polls the player; its procedure reaches the one tool
// through the class's record. A key release in the view (re)starts a one-shot timer of 250 ms after which
// the video is brought to the cursor's place on the page. Main thread only.
#pragma once

#include "commons/datetime.h"
#include "tracescope/tools/tracetool.h"

class CDvPlayerReview;

class CDvSyncTool : public CTraceTool {
  DECLARE_DYNCREATE(CDvSyncTool)
 public:
  CDvSyncTool();
  ~CDvSyncTool() override;

  // A new tool attached to the view for the command, or null: refused with a message while another tool
  // exists anywhere in the program, and silently when the video cannot be opened.
  static CDvSyncTool* Create(CTraceView* pView, UINT nCommandId);
  // The one tool of the program, or null.
  static CDvSyncTool* GetExisting() { return s_pExisting; }

  // Opens the player on the recording's video paused at a fifth of the page, with the cursor there, and
  // starts the timer. FALSE when the player cannot open the video or the tool cannot attach.
  BOOL Init(CTraceView* pView, UINT nCommandId);

  // Pauses the player and seeks it to the time, when its window is shown.
  void SeekPlayer(const CSDateTime& time);
  // Pauses the player when its window is shown (the view, at every left press in the traces band).
  virtual void PauseIfShown();
  // Brings the video to the cursor's place on the page after the view moved its page.
  void FollowPage();
  // A key was released in the view: the video follows the cursor's place on the page 250 ms after the last
  // release, while the player is shown.
  virtual void OnKeyUp();
  // The document's change hint: the recording's events or groups may have changed.
  void OnDocumentChanged(LPARAM hint);

  // The blue cursor over the traces band (TRUE), or the page image without it (FALSE); while dragged, the
  // time of the cursor in the status bar and the read-out.
  void Show(BOOL bShow) override;
  // Shift-drags: refused while the player is closed; the video pauses and follows the cursor.
  BOOL OnLButtonDown(int x, int y, BOOL bDoubleClick) override;
  BOOL OnBeginDrag(int x, int y, BOOL bDoubleClick) override;
  void OnEndDrag(BOOL bCompleted) override;
  // One tick of the 33 ms timer.
  virtual void OnTimer();

  CDvPlayerReview* GetPlayer() const { return m_pPlayer; }
  int GetSyncMode() const { return m_nSyncMode; }

 protected:
  CDvPlayerReview* m_pPlayer = nullptr;
  int m_nDrawCount;
  int m_nSyncMode;
  int m_nDrawnPoint = 0;
  UINT_PTR m_nTimerId;
  int m_nVideoStatusLevel;
  int m_nSavedPlayState = 0;
  CSDateTime m_tVideo;
  int m_nPageOffset;
  int m_nPageFirst = 0;

 private:
  static void SyncTimerProc(HWND, UINT, UINT_PTR, DWORD);
  static void KeyTimerProc(HWND, UINT, UINT_PTR, DWORD);
  // The rest of a key release, when its timer runs out.
  void OnKeyTimer();
  // The page's first point plus the cursor's offset, not beyond the last sample's point.
  LONG PagePlace() const;
  // "Digital Video Time" and the cursor's time in the tool's status level, and that time in the player.
  void WriteTime(LONG point);
  // Whether the recording holds an event of a section group (asked again after the document changed).
  bool HasSectionItem();
  bool IsPlayerShown() const;
  // Closes the player's window and deletes the player.
  void ClosePlayer();

  static inline CDvSyncTool* s_pExisting = nullptr;
  // The point last sent to the player while dragging.
  LONG m_nSentPoint = -1;
  UINT_PTR m_nKeyTimerId = 0;
  // The playback state when the view paused the player at the latest press.
  int m_nPressPlayState = 0;
  int m_nSectionKnown = 0;  // 0 unknown, 1 none, 2 one at least
};
