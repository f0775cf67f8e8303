// Fixtures of the player window tests: the scripted graph a player is shown over, the owner window that
// keeps what the player sends it, the rebar's bands, menu states, the picture's area, the settings as text,
// the help map and the video properties dialog.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/media/dshow.h"
#include "platform/ui/frame.h"
#include "platform/ui/rebar.h"
#include "platform/ui/window.h"
#include "scriptedgraph.h"

namespace vltest {

// Each byte as the settings keep it: 'A' plus the low four bits, then 'A' plus the high four bits.
std::string Letters(const void* data, size_t size);

// A player's owner or parent: a window that keeps the keys and the other messages it is sent.
class PlayerOwner : public CWnd {
 public:
  // Shown, at (0, 0), 200 by 100.
  BOOL Make();
  std::vector<std::pair<UINT, LPARAM>> keys;
  std::vector<std::pair<WPARAM, LPARAM>> notices;  // the look-back player's focus notices

 protected:
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg LRESULT OnFocusNotice(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};

// A band of a rebar: its window, its id, its width and whether it is hidden.
struct Band {
  HWND child;
  UINT id;
  UINT width;
  bool hidden;
  bool operator==(const Band&) const = default;
};
std::vector<Band> Bands(CReBar& rebar);
// The band titles as the rebar draws them, in order.
std::vector<std::string> DrawnTitles(CReBar& rebar);

// The state of a menu item after the update handlers checked the popup at `position`, as a menu opening does.
UINT MenuState(CFrameWnd& frame, UINT id, int position);
// A window's client rectangle.
CRect ClientOf(CWnd& window);
// The video window's position in the pane.
CRect VideoPosition(IVideoWindow* video);
// The graph's stop and current positions and rate (each read expected to succeed), and whether a filter of
// that name is in the graph.
LONGLONG StopPosition(IMediaSeeking* seeking);
LONGLONG CurrentPosition(IMediaSeeking* seeking);
double GraphRate(IMediaSeeking* seeking);
bool InGraph(IGraphBuilder* graph, const char16_t* name);
// Sizes the pane's client area and lets the frame paint.
void PaintWithPaneClient(CFrameWnd& frame, CWnd& pane, int width, int height);
// After a player test: the window messages pumped, the scripted media, the decoder scripts' folder, the
// system information and the clock back to the real ones, and no dialog left unexpected.
void RestoreSurroundings();
// The frame metrics of the window tests: frames of 4, a caption of 18, a menu of 19.
void UseTestMetrics();

// A value of the settings file as text, and one stored.
std::string Setting(const std::string& file, const char* section, const char* key);
void Store(const std::string& file, const char* section, const char* key, const std::string& value);

// Each stored "MainFrame" placement (through `store`, as the settings keep it) opens the frame (`open`) where
// it says, or at (10, 10) when it lies on no monitor, keeping its size; then `close` ends the player. The
// record's show command is `showCmd`.
void CheckStoredPlacements(UINT showCmd, const std::function<void(const std::string&)>& store,
                           const std::function<CWnd&()>& open, const std::function<void()>& close);

// The help contexts asked for while `action` runs, with a help map giving the topic "HS_<topic>" the
// context 4242.
std::vector<ULONG_PTR> HelpContextsDuring(const char* topic, const std::function<void()>& action);

// The names and values the video properties dialog (template 6) shows when the frame's command 32810 runs.
std::pair<CString, CString> PropertiesShown(CWnd& frame);

}  // namespace vltest
