// Helpers of the tests that play video through the platform's filter graphs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "platform/base/registry.h"
#include "platform/media/dshow.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"

namespace vltest {

// Whether real-time media keeps its pace: under the sanitizers the encoders fall behind the live sources and
// the decoders behind the clock (a busy machine makes it worse), so a capture's frame count no longer rises by
// a second's frames per second, and a picture shown while playing or just after a pause can be a few frames
// off its time. Checks that depend on that pace are left to the plain build.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kKeepsPace = false;
#else
constexpr bool kKeepsPace = true;
#endif
#else
constexpr bool kKeepsPace = true;
#endif

// The audio renderer plays into a silent sink (the private registry of the test process).
inline void SilenceAudioOutput() {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, platform::media::kMediaSettingsKey, 0, nullptr, 0,
                                          KEY_ALL_ACCESS, nullptr, &key, nullptr));
  const char silent[] = "fakeaudiosink";
  RegSetValueEx(key, platform::media::kAudioOutputValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(silent), sizeof silent);
  RegCloseKey(key);
}

// What the platform's player showed of a file played to its end.
struct Playback {
  int frames = 0;              // images shown (a picture may be shown again, as on the start)
  int pictures = 0;            // distinct pictures shown, by their times
  REFERENCE_TIME last = -1;  // the last shown picture's time
  LONG code = 0;             // the event that ended it (EC_COMPLETE)
};

// Plays the file in a window of 160 x 120 pixels until it completes or fails (at most 20 s), counting
// the pictures shown.
inline void PlayToEnd(const std::string& path, Playback& result) {
  uitest::StartToolkit();
  CoInitialize(nullptr);
  SilenceAudioOutput();
  std::atomic<int> frames{0};
  std::atomic<REFERENCE_TIME> last{-1};
  std::mutex timesLock;
  std::set<REFERENCE_TIME> times;
  platform::media::SetImageCallback([&](const platform::media::VideoFrame& frame) {
    ++frames;
    last = frame.time;
    std::lock_guard<std::mutex> hold(timesLock);
    times.insert(frame.time);
  });
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, "Video", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
  {
    CComPtr<IGraphBuilder> graph;
    ASSERT_EQ(S_OK, graph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER));
    CComPtr<IMediaControl> control;
    CComPtr<IMediaEvent> events;
    CComPtr<IVideoWindow> video;
    ASSERT_EQ(S_OK, graph.QueryInterface(&control));
    ASSERT_EQ(S_OK, graph.QueryInterface(&events));
    ASSERT_EQ(S_OK, graph.QueryInterface(&video));
    const std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(S_OK, graph->RenderFile(wide.c_str(), nullptr));
    ASSERT_EQ(S_OK, video->put_Owner(reinterpret_cast<OAHWND>(window.m_hWnd)));
    ASSERT_EQ(S_OK, video->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS));
    ASSERT_EQ(S_OK, video->SetWindowPosition(0, 0, 160, 120));
    ASSERT_EQ(S_OK, control->Run());
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    const bool ended = uitest::PumpUntil(
        [&] {
          while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
            events->FreeEventParams(code, p1, p2);
            if (code == EC_COMPLETE || code == EC_ERRORABORT) return true;
          }
          return false;
        },
        20'000);
    EXPECT_TRUE(ended);
    result.code = code;
    control->Stop();
    video->put_Owner(0);
  }
  platform::media::SetImageCallback(nullptr);
  window.DestroyWindow();
  uitest::PumpMessages();
  CoUninitialize();
  result.frames = frames;
  result.pictures = static_cast<int>(times.size());
  result.last = last;
}

}  // namespace vltest
