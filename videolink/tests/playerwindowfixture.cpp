/*
 * Puts player windows into known states and reads back what they show, store and send. The graph
 * readers record a failed call as a test failure and still return a value, so a test runs on after
 * it. Letters makes the text in which CheckStoredPlacements hands a window placement to the
 * caller's store, before the caller's open shows the frame. Handlers and replacements set here
 * hold for the whole process, so HelpContextsDuring puts back the help handler it replaced, and
 * RestoreSurroundings belongs at the end of a test that scripted the media, the system information
 * or the clock.
 */
#include "playerwindowfixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "bedrock/bedrockmodule.h"
#include "platform/base/sysinfo.h"
#include "platform/base/systime.h"
#include "platform/media/mediatest.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windownumber.h"
#include "platform/ui/windowplace.h"
#include "platform/ui/winhelp.h"
#include "testsupport/filelock.h"
#include "videolink/record/dvcontrolscript.h"

namespace vltest {

std::string Letters(const void* data, size_t size) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    const BYTE b = static_cast<const BYTE*>(data)[i];
    // The low half comes first: 0x2C gives 'M' (12) and then 'C' (2), so "MC". The text is twice
    // as long as the data and uses just the letters A to P.
    text += static_cast<char>('A' + (b & 15));
    text += static_cast<char>('A' + (b >> 4));
  }
  return text;
}

BEGIN_MESSAGE_MAP(PlayerOwner, CWnd)
  ON_WM_KEYDOWN()
  ON_MESSAGE(WM_USER + 315, OnFocusNotice)
END_MESSAGE_MAP()

BOOL PlayerOwner::Make() {
  return CreateEx(0, AfxRegisterWndClass(0), "Besitzer", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0);
}

void PlayerOwner::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // The repeat count goes into the low word and the flags into the high word, as in the lParam of
  // WM_KEYDOWN, so a test can compare the whole value.
  keys.emplace_back(nChar, MAKELPARAM(nRepCnt, nFlags));
}

LRESULT PlayerOwner::OnFocusNotice(WPARAM wParam, LPARAM lParam) {
  notices.emplace_back(wParam, lParam);
  return 0;
}

std::vector<Band> Bands(CReBar& rebar) {
  CReBarCtrl& ctrl = rebar.GetReBarCtrl();
  std::vector<Band> bands;
  for (UINT i = 0; i < ctrl.GetBandCount(); ++i) {
    REBARBANDINFO info{};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_CHILD | RBBIM_ID | RBBIM_SIZE | RBBIM_STYLE;
    EXPECT_TRUE(ctrl.GetBandInfo(i, &info));
    bands.push_back({ULongToHwnd(info.hwndChild), info.wID, info.cx, (info.fStyle & RBBS_HIDDEN) != 0});
  }
  return bands;
}

std::vector<std::string> DrawnTitles(CReBar& rebar) {
  std::vector<std::string> titles;
  // The recorder has to exist before the redraw, which paints at once; drawing done earlier would
  // not be in its records.
  uitest::DrawingRecorder recorder(rebar.m_hWnd);
  rebar.RedrawWindow();
  for (const auto& record : recorder.Records()) {
    if (record.kind == platform::ui::DrawRecord::Kind::Text) titles.push_back(record.text);
  }
  return titles;
}

UINT MenuState(CFrameWnd& frame, UINT id, int position) {
  CMenu* menu = frame.GetMenu();
  // The same value GetMenuState returns for an item that does not exist, so a frame without a menu
  // and a missing item look alike to the caller.
  if (!menu) return 0xFFFFFFFFu;
  HMENU popup = ::GetSubMenu(menu->m_hMenu, position);
  // Sent by hand because no menu really opens here; without it the state read below would be the
  // one left by an earlier update.
  frame.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), static_cast<LPARAM>(position));
  return ::GetMenuState(popup, id, MF_BYCOMMAND);
}

CRect ClientOf(CWnd& window) {
  CRect rect;
  window.GetClientRect(&rect);
  return rect;
}

void RestoreSurroundings() {
  // Messages still queued are handled while the scripted replacements are in place, and a dialog
  // they raise is still counted by the check at the end.
  uitest::PumpMessages();
  platform::media::UseScriptedBackend(nullptr);
  videolink::SetDecoderScriptFolderForTesting(nullptr);
  platform::SetSystemInfo(nullptr);
  platform::SetClock(nullptr);
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

LONGLONG StopPosition(IMediaSeeking* seeking) {
  LONGLONG stop = 0;
  EXPECT_EQ(S_OK, seeking->GetStopPosition(&stop));
  return stop;
}

LONGLONG CurrentPosition(IMediaSeeking* seeking) {
  LONGLONG current = 0;
  EXPECT_EQ(S_OK, seeking->GetCurrentPosition(&current));
  return current;
}

double GraphRate(IMediaSeeking* seeking) {
  double rate = 0;
  EXPECT_EQ(S_OK, seeking->GetRate(&rate));
  return rate;
}

bool InGraph(IGraphBuilder* graph, const char16_t* name) {
  IBaseFilter* filter = nullptr;
  const bool found = SUCCEEDED(graph->FindFilterByName(name, &filter)) && filter;
  // A filter found by name comes with a reference of its own, which would keep it alive beyond the
  // graph if it were not released.
  if (filter) filter->Release();
  return found;
}

CRect VideoPosition(IVideoWindow* video) {
  LONG left = 0, top = 0, width = 0, height = 0;
  EXPECT_EQ(S_OK, video->GetWindowPosition(&left, &top, &width, &height));
  return CRect(CPoint(left, top), CSize(width, height));
}

void PaintWithPaneClient(CFrameWnd& frame, CWnd& pane, int width, int height) {
  CRect window, client;
  pane.GetWindowRect(&window);
  pane.GetClientRect(&client);
  // MoveWindow takes the outer size, so the border is added: with a window 204 wide around a
  // client area of 200, a wanted width of 160 becomes 164.
  pane.MoveWindow(0, 0, width + window.Width() - client.Width(), height + window.Height() - client.Height());
  frame.Invalidate(FALSE);
  frame.UpdateWindow();
}

void UseTestMetrics() {
  platform::ui::SetSystemMetric(SM_CXFRAME, 4);
  platform::ui::SetSystemMetric(SM_CYFRAME, 4);
  platform::ui::SetSystemMetric(SM_CYCAPTION, 18);
  platform::ui::SetSystemMetric(SM_CYMENU, 19);
}

std::string Setting(const std::string& file, const char* section, const char* key) {
  char value[4096];
  // A missing key and an empty value both come back as an empty string.
  GetPrivateProfileString(section, key, "", value, sizeof value, file.c_str());
  return value;
}

void Store(const std::string& file, const char* section, const char* key, const std::string& value) {
  WritePrivateProfileString(section, key, value.c_str(), file.c_str());
}

void CheckStoredPlacements(UINT showCmd, const std::function<void(const std::string&)>& store,
                           const std::function<CWnd&()>& open, const std::function<void()>& close) {
  const struct {
    CRect stored;
    CPoint expected;
  } cases[] = {
      {CRect(CPoint(5000, 4000), CSize(420, 390)), CPoint(10, 10)},
      {CRect(CPoint(100, 120), CSize(420, 390)), CPoint(100, 120)},
  };
  for (const auto& c : cases) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.showCmd = showCmd;
    placement.rcNormalPosition = c.stored;
    store(Letters(&placement, sizeof placement));
    CWnd& frame = open();
    CRect rect;
    frame.GetWindowRect(&rect);
    // The size must survive in both cases: 420 by 390 moved to (10, 10) ends at (430, 400).
    EXPECT_EQ(CRect(c.expected, c.stored.Size()), rect);
    EXPECT_TRUE(frame.IsWindowVisible());
    close();
  }
}

namespace {
// The help handler is a plain function without a context argument, so it finds the list through
// this pointer, which is set only while HelpContextsDuring runs.
std::vector<ULONG_PTR>* g_helpContexts = nullptr;
BOOL RecordHelp(HWND, LPCSTR, UINT, ULONG_PTR context) {
  if (g_helpContexts) g_helpContexts->push_back(context);
  return TRUE;
}
}  // namespace

std::vector<ULONG_PTR> HelpContextsDuring(const char* topic, const std::function<void()>& action) {
  // Held until the function returns, because the map has a fixed name in the program's folder and
  // another test process could otherwise replace or remove it during the action.
  const testsupport::ExclusiveFileLock helpMap = testsupport::LockHelpMap();
  const std::string program = bedrock::ModuleFile(nullptr);
  const std::string map = program.substr(0, program.find_last_of('/') + 1) + "QUILMARA.HH";
  // The temporary stream closes at the end of this statement, so the map is completely written
  // before the action looks for it.
  std::ofstream(map) << "x HS_DEFAULT_HELP_PAGE 7\nx HS_" << topic << " 4242\n";
  std::vector<ULONG_PTR> contexts;
  g_helpContexts = &contexts;
  const platform::ui::HelpHandler previous = platform::ui::SetHelpHandler(RecordHelp);
  action();
  platform::ui::SetHelpHandler(previous);
  // The list is a local of this function, so the pointer must not outlive the call.
  g_helpContexts = nullptr;
  std::remove(map.c_str());
  return contexts;
}

std::pair<CString, CString> PropertiesShown(CWnd& frame) {
  CString names, values;
  // Set up before the command is sent, since SendMessage returns only after the dialog has been
  // closed; the click on OK ends it, and both strings are filled by then.
  uitest::OnDialog(6, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(CString("Video Eigenschaften"), d.Caption());
    names = d.Text(14);
    values = d.Text(15);
    d.Click(IDOK);
  });
  frame.SendMessage(WM_COMMAND, 32810);
  return {names, values};
}

}  // namespace vltest
