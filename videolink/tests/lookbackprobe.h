// The tests' and fuzz targets' view of the look-back player: what the graph's builder and playback give
// its window.
#pragma once

#include <vector>

#include "platform/ui/testdriver.h"
#include "scriptedgraph.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/player/dvplayerlookback.h"

// The graph of a rendered file shown paused, the index, the displayed and no-video states, and the bars.
struct DvPlayerLookBackProbe {
  // False when the graph cannot be had.
  static bool ShowOverGraph(CDvPlayerLookBack& p) {
    if (!vltest::OpenScriptedGraph({&p.m_pGraph, &p.m_pMediaControl, &p.m_pVideoWindow, &p.m_pMediaSeeking,
                                    &p.m_pBasicVideo, &p.m_pMediaEvent})) {
      return false;
    }
    dvplayer::PrepareVideoWindow(p.m_pVideoWindow, p.m_wndVideoPane, p);
    p.ShowWindow(SW_SHOW);
    p.Play();
    p.Pause();
    dvplayer::ReadVideoSize(p.m_pBasicVideo, p.m_video);
    p.ApplyWindowState();
    p.m_bDisplayed = TRUE;
    // Without an index the player keeps its frame count: video to play up to a live end far ahead.
    p.m_llFrameCount = 1000;
    // The scripted backend shows no pictures, so the video window does not show itself with the first one.
    p.m_pVideoWindow->put_Visible(OATRUE);
    return true;
  }
  static void SetIndex(CDvPlayerLookBack& p, CDvIdx* index, int file) {
    p.m_pIdx = index;
    p.m_nVideoKind = index->GetVideoKind();
    p.m_nCurrentFile = file;
  }
  static void SetKind(CDvPlayerLookBack& p, int kind) { p.m_nVideoKind = kind; }
  static void SetNoVideo(CDvPlayerLookBack& p, BOOL noVideo) { p.m_bNoVideo = noVideo; }
  static void SetDisplayed(CDvPlayerLookBack& p, BOOL displayed) { p.m_bDisplayed = displayed; }
  static CWnd& Pane(CDvPlayerLookBack& p) { return p.m_wndVideoPane; }
  static CReBar& ReBar(CDvPlayerLookBack& p) { return p.m_wndReBar; }
  static CToolBar& LargeTransport(CDvPlayerLookBack& p) { return p.m_wndLargeTransportBar; }
  static CWnd& TimeBar(CDvPlayerLookBack& p) { return p.m_wndTimeBar; }
  static IVideoWindow* Video(CDvPlayerLookBack& p) { return p.m_pVideoWindow; }
  static IMediaControl* Control(CDvPlayerLookBack& p) { return p.m_pMediaControl; }
  static int SizeMode(const CDvPlayerLookBack& p) { return p.m_nSizeMode; }
  static int ToolsMode(const CDvPlayerLookBack& p) { return p.m_nToolsMode; }
  static BOOL Zoomed(const CDvPlayerLookBack& p) { return p.m_bZoomed; }
  static UINT_PTR Timer(const CDvPlayerLookBack& p) { return p.m_nTimer; }
  static void StartTimer(CDvPlayerLookBack& p) { p.m_nTimer = p.SetTimer(44444, 250, nullptr); }
  // Playback.
  static LONGLONG Frame(CDvPlayerLookBack& p) { return p.m_llCurrentFrame; }
  static LONGLONG FrameCount(CDvPlayerLookBack& p) { return p.m_llFrameCount; }
  static int File(CDvPlayerLookBack& p) { return p.m_nCurrentFile; }
  static int Ticks(CDvPlayerLookBack& p) { return p.m_nTickCounter; }
  static BOOL Emulated(CDvPlayerLookBack& p) { return p.m_bArtificialRate; }
  static double Step(CDvPlayerLookBack& p) { return p.m_dFramesPerTick; }
  static double Rate(CDvPlayerLookBack& p) { return p.m_dRate; }
  static BOOL NoVideo(CDvPlayerLookBack& p) { return p.m_bNoVideo; }
  static BOOL RefreshPending(CDvPlayerLookBack& p) { return p.m_bLengthRefreshPending; }
  static LONGLONG Threshold(CDvPlayerLookBack& p) { return p.m_llSizeThreshold; }
  static CDvIdx* Index(CDvPlayerLookBack& p) { return p.m_pIdx; }
  static IGraphBuilder* Graph(CDvPlayerLookBack& p) { return p.m_pGraph; }
  static IMediaSeeking* Seeking(CDvPlayerLookBack& p) { return p.m_pMediaSeeking; }
  static CSliderCtrl& TimeLine(CDvPlayerLookBack& p) { return p.m_wndTimeSlider; }
  static BOOL InsertAudio(CDvPlayerLookBack& p) { return p.InsertAudioRenderFlt(); }
  static BOOL RemoveAudio(CDvPlayerLookBack& p) { return p.RemoveAudioRenderFlt(); }
  static void Actualize(CDvPlayerLookBack& p) { p.ActualizeFilterSize(); }
  static void Goto(CDvPlayerLookBack& p, LONGLONG frame) { p.GotoFramePos(frame); }
  static LONGLONG FramePos(CDvPlayerLookBack& p) { return p.GetFramePos(); }
  static BOOL SetRate(CDvPlayerLookBack& p, double rate) { return p.SetRate(rate); }
  // Sends timer ticks until the player has re-read its index once more (period: ticks between refreshes).
  static void TickToRefresh(CDvPlayerLookBack& p, int period) {
    const int target = (Ticks(p) / period + 1) * period;
    while (Ticks(p) <= target) p.SendMessage(WM_TIMER, 44444);
  }
  // Waits until the player is paused on its live end, or on the key frame before it where the seek there
  // landed (the test media have a key frame every 12 or 15 frames).
  static bool PausesAtTheLiveEnd(CDvPlayerLookBack& p, int timeoutMs = 10'000) {
    return uitest::PumpUntil(
        [&] {
          const LONGLONG end = FrameCount(p) - 1;
          const LONGLONG frame = FramePos(p);
          return p.GetPlayBackState() == State_Paused && frame <= end && frame > end - 15;
        },
        timeoutMs);
  }
  // The bars in the order of the band table.
  static std::vector<CWnd*> BandTable(CDvPlayerLookBack& p) {
    return {&p.m_wndTransportBar, &p.m_wndSpeedBar, &p.m_wndFrameBar, &p.m_wndZoomBar,
            &p.m_wndTimeSlider,   &p.m_wndNameBar,  &p.m_wndTimeBar};
  }
  static std::vector<CToolBar*> ToolBars(CDvPlayerLookBack& p) {
    return {&p.m_wndTransportBar, &p.m_wndLargeTransportBar, &p.m_wndSpeedBar, &p.m_wndFrameBar, &p.m_wndZoomBar};
  }
};
