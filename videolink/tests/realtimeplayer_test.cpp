// The real-time player over graphs of the scripted backend, on the test clock: the first packet's kind and
// rate, the graph rendered and run a few packets later at the start position, the supervision timer and
// its recoveries, failed builds, closing with its settings and the objects released, the MPEG-4 path
// through the splitter source, the properties and the settings handed to the caller.
#include "videolink/player/dvplayerrealtime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mpxfixture.h"
#include "platform/base/privateprofile.h"
#include "platform/base/sysinfo.h"
#include "platform/base/systime.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "playerwindowfixture.h"
#include "splitterpackets.h"
#include "testsupport/tempfolder.h"
#include "videolink/player/dvsplitter.h"
#include "videolink/player/dvsrcfltrealtime.h"
#include "videolink/record/dvcontrolscript.h"
#include "videolink/record/dvctrlr.h"

struct DvPlayerRealTimeProbe {
  static int Kind(CDvPlayerRealTime& p) { return p.m_nStreamKind; }
  static LONGLONG Rate(CDvPlayerRealTime& p) { return p.m_llRate; }
  static LONGLONG Count(CDvPlayerRealTime& p) { return p.m_llPacketCount; }
  static BOOL Running(CDvPlayerRealTime& p) { return p.m_bRunning; }
  static void SetRecovering(CDvPlayerRealTime& p, BOOL on) { p.m_bRecovering = on; }
  static UINT_PTR Timer(CDvPlayerRealTime& p) { return p.m_nTimer; }
  static CDvSrcFltRealtime* Source(CDvPlayerRealTime& p) { return p.m_pRtSource; }
  static CDVSplitter* Splitter(CDvPlayerRealTime& p) { return p.m_pPushSource; }
  static IGraphBuilder* Graph(CDvPlayerRealTime& p) { return p.m_pGraph; }
  static IMediaSeeking* Seeking(CDvPlayerRealTime& p) { return p.m_pMediaSeeking; }
  static CReBarCtrl& Bands(CDvPlayerRealTime& p) { return p.m_wndReBar.GetReBarCtrl(); }
};

namespace {

using RealTimeProbe = DvPlayerRealTimeProbe;
const char kRealTimeSection[] = "DvRealTimePlayerSettings";

class RealTimeSession : public platform::SystemInfo {
 public:
  bool remote = false;
  bool IsRemoteSession() override { return remote; }
};

// The first bytes of a program stream as the recorder captures it, `bytes` long, with the multiplex rate
// field given (units of 50 bytes per second).
std::string FirstPacket(bool mpeg1, int bytes, int muxRate) {
  std::string s = mpeg1 ? vltest::Mpeg1Start() : vltest::Mpeg2Start(3);
  if (mpeg1) {
    s[9] = static_cast<char>(0x80 | ((muxRate >> 15) & 0x7F));
    s[10] = static_cast<char>(muxRate >> 7);
    s[11] = static_cast<char>(((muxRate << 1) & 0xFE) | 1);
  } else {
    s[10] = static_cast<char>(muxRate >> 14);
    s[11] = static_cast<char>(muxRate >> 6);
    s[12] = static_cast<char>(((muxRate << 2) & 0xFC) | 3);
  }
  s.resize(static_cast<size_t>(bytes), '\0');
  return s;
}

class RealTimePlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    uitest::ClearScripts();
    std::filesystem::remove(Settings());
    platform::SetClock(&m_clock);
    platform::SetSystemInfo(&m_session);
    platform::media::UseScriptedBackend(&m_script);
    m_script.duration = 100'000'000;
    videolink::SetDecoderScriptFolderForTesting((m_scripts.path() + "/").c_str());
    for (const char* name : {"MPEG2LoadObsDec.bat", "MPEG2UnloadDec.bat", "MPEG4LoadDec.bat"}) WriteScript(name);
    ASSERT_TRUE(m_parent.Make());
  }
  void TearDown() override {
    if (m_player && m_player->m_hWnd) m_player->SendMessage(WM_CLOSE);
    m_player.reset();
    m_parent.DestroyWindow();
    vltest::RestoreSurroundings();
    std::filesystem::remove(Settings());
  }
  static std::string Settings() { return vltest::UserSettingsFolder() + "DVRT.INI"; }
  void WriteScript(const std::string& name) {
    const std::string path = m_scripts / name;
    testsupport::WriteBytes(path, "#!/bin/sh\npwd >> \"$(dirname \"$0\")/" + name + ".log\"\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  bool ScriptRan(const std::string& name) { return std::filesystem::exists(m_scripts / (name + ".log")); }

  CDvPlayerRealTime& Make() {
    m_player = std::make_unique<CDvPlayerRealTime>(m_document, &m_parent, "Echtzeit", "Muster, Hans");
    return *m_player;
  }
  void Send(const std::string& bytes, ULONGLONG position) {
    CDvData packet;
    packet.m_position = position;
    packet.m_length = static_cast<WORD>(bytes.size());
    packet.m_data = new BYTE[bytes.size()];
    memcpy(packet.m_data, bytes.data(), bytes.size());
    m_player->AppendStream(packet);
  }
  void Send(const std::vector<BYTE>& bytes, ULONGLONG kind) { Send(std::string(bytes.begin(), bytes.end()), kind); }
  // The stream of a program stream recording: its first packet and then `more` packets of 2000 bytes.
  void Stream(bool mpeg1, int more, int muxRate = 20'000) {
    if (RealTimeProbe::Count(*m_player) == 0) Send(FirstPacket(mpeg1, 600, muxRate), 0);
    for (int i = 0; i < more; ++i) Send(std::string(2000, static_cast<char>(i)), 600 + m_sent++ * 2000ULL);
  }
  void Tick() { m_player->SendMessage(WM_TIMER, CDvPlayerRealTime::kTimerId); }
  bool InGraph(const char16_t* name) {
    IBaseFilter* filter = nullptr;
    const bool found = SUCCEEDED(RealTimeProbe::Graph(*m_player)->FindFilterByName(name, &filter)) && filter;
    if (filter) filter->Release();
    return found;
  }
  int FilterCount() {
    IEnumFilters* filters = nullptr;
    RealTimeProbe::Graph(*m_player)->EnumFilters(&filters);
    int count = 0;
    IBaseFilter* filter = nullptr;
    while (filters->Next(1, &filter, nullptr) == S_OK) {
      ++count;
      filter->Release();
    }
    filters->Release();
    return count;
  }
  LONGLONG Position() { return vltest::CurrentPosition(RealTimeProbe::Seeking(*m_player)); }

  platform::TestClock m_clock{SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0}};
  RealTimeSession m_session;
  platform::media::MediaScript m_script;
  testsupport::TempFolder m_scripts{"dvcontrol"};
  vltest::PlayerOwner m_parent;
  CDocument* const m_document = reinterpret_cast<CDocument*>(0x5eed);
  std::unique_ptr<CDvPlayerRealTime> m_player;
  int m_sent = 0;
};

TEST_F(RealTimePlayback, TheFirstPacketDecidesTheKindTheRateAndTheScript) {
  const struct {
    int bytes;
    bool mpeg1;
    int kind;
    const char* script;
  } cases[] = {{499, false, 2, "MPEG4LoadDec.bat"},
               {500, false, 1, "MPEG2LoadObsDec.bat"},
               {500, true, 0, "MPEG2UnloadDec.bat"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::filesystem::remove_all(m_scripts.path());
    std::filesystem::create_directories(m_scripts.path());
    for (const char* name : {"MPEG2LoadObsDec.bat", "MPEG2UnloadDec.bat", "MPEG4LoadDec.bat"}) WriteScript(name);
    CDvPlayerRealTime& player = Make();
    EXPECT_EQ(nullptr, player.m_hWnd);
    EXPECT_TRUE(player.IsWindowDisplayed());
    EXPECT_FALSE(player.Play());
    EXPECT_FALSE(player.Pause());
    EXPECT_FALSE(player.Stop());
    EXPECT_EQ(0, player.GetPlayBackState());
    Send(FirstPacket(c.mpeg1, c.bytes, 20'000), 0);
    EXPECT_EQ(c.kind, RealTimeProbe::Kind(player));
    EXPECT_TRUE(ScriptRan(c.script));
    EXPECT_NE(nullptr, player.m_hWnd);
    EXPECT_FALSE(player.IsWindowVisible());  // until rendered
    EXPECT_EQ(c.kind == 1, player.IsPlayerTaxing() != FALSE);
    if (c.kind != 2) {
      EXPECT_EQ(1'000'000, RealTimeProbe::Rate(player));
      EXPECT_EQ(4'000'000, RealTimeProbe::Source(player)->Stream().GetBufSize());
      EXPECT_EQ(1, RealTimeProbe::Count(player));
    }
    player.SendMessage(WM_CLOSE);
  }
}

TEST_F(RealTimePlayback, AnMpeg2StreamRunsAtItsFourthPacketAQuarterSecondAfterTheEarliestPosition) {
  m_script.available = std::make_pair(40'000'000LL, 90'000'000LL);
  CDvPlayerRealTime& player = Make();
  Stream(false, 2);
  EXPECT_EQ(3, RealTimeProbe::Count(player));
  EXPECT_FALSE(RealTimeProbe::Running(player));
  EXPECT_FALSE(player.IsWindowVisible());
  EXPECT_EQ(0u, RealTimeProbe::Timer(player));
  Stream(false, 1);
  EXPECT_TRUE(RealTimeProbe::Running(player));
  EXPECT_TRUE(player.IsWindowVisible());
  EXPECT_EQ(CDvPlayerRealTime::kTimerId, RealTimeProbe::Timer(player));
  EXPECT_EQ(State_Running, player.GetPlayBackState());
  for (const char16_t* name : {u"MPEG Splitter", u"MPEG Video Decoder", u"Moonlight Odio Dekoda",
                               u"Default DirectSound Device", u"Video Renderer"}) {
    EXPECT_TRUE(InGraph(name));
  }
  GUID format{};
  RealTimeProbe::Seeking(player)->GetTimeFormat(&format);
  EXPECT_EQ(TIME_FORMAT_MEDIA_TIME, format);
  EXPECT_EQ(42'500'000, Position());
  const int filters = FilterCount();
  Stream(false, 3);
  EXPECT_EQ(filters, FilterCount());  // not rendered again
  EXPECT_EQ(7, RealTimeProbe::Count(player));
  // The play command starts at the bytes the source holds.
  EXPECT_EQ(TRUE, player.Pause());
  player.SendMessage(WM_COMMAND, 32794);
  EXPECT_EQ(State_Running, player.GetPlayBackState());
}

TEST_F(RealTimePlayback, AnMpeg1StreamRunsAtItsSecondPacketInByteTime) {
  CDvPlayerRealTime& player = Make();
  Stream(true, 0);
  EXPECT_FALSE(RealTimeProbe::Running(player));
  Stream(true, 1);
  EXPECT_TRUE(RealTimeProbe::Running(player));
  GUID format{};
  RealTimeProbe::Seeking(player)->GetTimeFormat(&format);
  EXPECT_EQ(TIME_FORMAT_BYTE, format);
  EXPECT_EQ(1'000'000, RealTimeProbe::Rate(player));
}

TEST_F(RealTimePlayback, ThreeStillPlayingErrorsOrOneAbortRecoverThePlayback) {
  CDvPlayerRealTime& player = Make();
  Stream(false, 3);
  ASSERT_TRUE(RealTimeProbe::Running(player));
  CDvRealtimeStream& stream = RealTimeProbe::Source(player)->Stream();
  EXPECT_EQ(6000, stream.Available());
  for (LONG code : {EC_STREAM_ERROR_STILLPLAYING, EC_ERROR_STILLPLAYING}) {
    m_script.RaiseEvent(code);
    Tick();
    EXPECT_TRUE(RealTimeProbe::Running(player));
  }
  EXPECT_EQ(2, CDvPlayerRealTime::StillPlayingErrors());
  // Other events change nothing.
  m_script.RaiseEvent(EC_COMPLETE);
  Tick();
  EXPECT_TRUE(RealTimeProbe::Running(player));
  m_script.RaiseEvent(EC_STREAM_ERROR_STILLPLAYING);
  Tick();
  EXPECT_FALSE(RealTimeProbe::Running(player));
  EXPECT_EQ(0, CDvPlayerRealTime::StillPlayingErrors());
  EXPECT_EQ(State_Stopped, player.GetPlayBackState());
  EXPECT_EQ(600, stream.Available());  // the header alone
  EXPECT_EQ(0, stream.GetGapOffset());
  EXPECT_EQ(CDvPlayerRealTime::kTimerId, RealTimeProbe::Timer(player));
  // The next packet runs again.
  Stream(false, 1);
  EXPECT_TRUE(RealTimeProbe::Running(player));
  EXPECT_EQ(State_Running, player.GetPlayBackState());
  m_script.RaiseEvent(EC_ERRORABORT);
  Tick();
  EXPECT_FALSE(RealTimeProbe::Running(player));
  // Packets during a recovery are dropped and not counted.
  const LONGLONG count = RealTimeProbe::Count(player);
  RealTimeProbe::SetRecovering(player, TRUE);
  Stream(false, 1);
  EXPECT_EQ(count, RealTimeProbe::Count(player));
  RealTimeProbe::SetRecovering(player, FALSE);
}

TEST_F(RealTimePlayback, ClosingBeforeTheGraphRanSavesNoSettings) {
  CDvPlayerRealTime& player = Make();
  Stream(false, 1);
  player.SendMessage(WM_CLOSE);
  EXPECT_FALSE(player.IsWindowDisplayed());
  EXPECT_EQ(0u, GetPrivateProfileInt(kRealTimeSection, "SizeToView", 0, Settings().c_str()));
  char text[64] = {};
  GetPrivateProfileString(kRealTimeSection, "MainFrame", "", text, sizeof text, Settings().c_str());
  EXPECT_STREQ("", text);
  // Packets after closing are dropped.
  Stream(false, 1);
  EXPECT_EQ(2, RealTimeProbe::Count(player));
}

TEST_F(RealTimePlayback, ClosingAbortsTheSourceStopsTheGraphSavesAndReleasesEverything) {
  CDvPlayerRealTime& player = Make();
  Stream(false, 3);
  ASSERT_TRUE(RealTimeProbe::Running(player));
  player.SendMessage(WM_COMMAND, 32791);  // half size
  CDvSrcFltRealtime* source = RealTimeProbe::Source(player);
  IGraphBuilder* graph = RealTimeProbe::Graph(player);
  source->AddRef();
  graph->AddRef();
  player.SendMessage(WM_CLOSE);
  EXPECT_FALSE(player.IsWindowDisplayed());
  EXPECT_EQ(nullptr, RealTimeProbe::Source(player));
  EXPECT_EQ(nullptr, RealTimeProbe::Graph(player));
  // Aborted: appends change nothing.
  const LONGLONG available = source->Stream().Available();
  const std::vector<BYTE> bytes(100, 1);
  source->Stream().AppendStream(bytes.data(), 100, 99'999);
  EXPECT_EQ(available, source->Stream().Available());
  IMediaControl* control = nullptr;
  ASSERT_EQ(S_OK, graph->QueryInterface(__uuidof(IMediaControl), reinterpret_cast<void**>(&control)));
  OAFilterState state = -1;
  control->GetState(0, &state);
  EXPECT_EQ(State_Stopped, state);
  control->Release();
  EXPECT_EQ(0u, graph->Release());  // the graph held the source: it goes with it
  EXPECT_EQ(0u, source->Release());
  EXPECT_EQ(1u, GetPrivateProfileInt(kRealTimeSection, "SizeToView", 7, Settings().c_str()));
  EXPECT_EQ(0u, GetPrivateProfileInt(kRealTimeSection, "ToolsToView", 7, Settings().c_str()));
  char text[512] = {};
  GetPrivateProfileString(kRealTimeSection, "MainFrame", "", text, sizeof text, Settings().c_str());
  EXPECT_STRNE("", text);
}

TEST_F(RealTimePlayback, AGraphThatCannotBeBuiltIsTriedThreeTimesThenPacketsAreDropped) {
  m_script.FailClass(CLSID_VideoRenderer);
  CDvPlayerRealTime& player = Make();
  for (int i = 0; i < 3; ++i) {
    uitest::AnswerMessageBox(IDOK);
    Send(FirstPacket(false, 600, 20'000), 0);
    EXPECT_EQ(0, RealTimeProbe::Count(player));
    EXPECT_EQ(nullptr, player.m_hWnd);  // the attempt's window went with its objects
    EXPECT_EQ(nullptr, RealTimeProbe::Graph(player));
  }
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(3u, boxes.size());
  EXPECT_EQ(CString("Failed to create Video Renderer."), boxes[0].text);
  m_script.AllowClass(CLSID_VideoRenderer);
  Send(FirstPacket(false, 600, 20'000), 0);
  EXPECT_EQ(0, RealTimeProbe::Count(player));
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_F(RealTimePlayback, AnMpeg4StreamRunsAtItsFormatPacketThroughTheSplitterSource) {
  CDvPlayerRealTime& player = Make();
  const std::vector<BYTE> format = vltest::FormatPacket(400'000);
  ASSERT_LT(format.size(), 500u);
  Send(format, kDvFormatPacket);
  EXPECT_EQ(CDvPlayerRealTime::KIND_MPEG4, RealTimeProbe::Kind(player));
  EXPECT_TRUE(RealTimeProbe::Running(player));
  EXPECT_TRUE(player.IsWindowVisible());
  for (const char16_t* name : {u"Korvanta DVSplitter", u"Korvanta MPEG Video Decoder", u"Video Renderer"}) {
    EXPECT_TRUE(InGraph(name));
  }
  EXPECT_EQ(6, RealTimeProbe::Splitter(player)->QuarterSecondFrames());
  EXPECT_EQ(0u, RealTimeProbe::Timer(player));  // supervision watches the program streams only
  Send(vltest::SamplePacket(true, 100, 1), kDvVideoPacket);
  Send(vltest::SamplePacket(false, 50, 2), kDvAudioPacket);
  EXPECT_EQ(3, RealTimeProbe::Count(player));
  EXPECT_FALSE(player.IsPlayerTaxing());
}

TEST_F(RealTimePlayback, PropertiesNameTheKindAndLeaveTheFrameRateOutInARemoteSession) {
  CDvPlayerRealTime& player = Make();
  Stream(true, 1);
  auto [names, values] = vltest::PropertiesShown(player);
  EXPECT_EQ(CString("Typ\nOriginalgr\xF6\xDF" "e\nStandard\nRahmenrate\n"), names);
  EXPECT_EQ(0, values.Find("MPEG-1\n"));
  m_session.remote = true;
  names = vltest::PropertiesShown(player).first;
  EXPECT_EQ(CString("Typ\nOriginalgr\xF6\xDF" "e\nStandard\n"), names);
}

TEST_F(RealTimePlayback, TheSettingsGoToTheCallerAndComeBack) {
  CDvPlayerRealTime& player = Make();
  Stream(false, 3);
  player.SendMessage(WM_COMMAND, 32793);  // double size
  CStringArray bands;
  CString placement, size, tools;
  player.GetDVSettings(bands, placement, size, tools);
  EXPECT_EQ(4, bands.GetSize());
  EXPECT_EQ(CString("3"), size);
  EXPECT_EQ(CString("0"), tools);
  EXPECT_FALSE(placement.IsEmpty());
  CString half("1"), none("2");
  bands[0] = "text";
  player.SetDVSettings(bands, placement, half, none);
  char text[64] = {};
  GetPrivateProfileString(kRealTimeSection, "ReBarBand#0", "", text, sizeof text, Settings().c_str());
  EXPECT_STREQ("text", text);
  player.GetDVSettings(bands, placement, size, tools);
  EXPECT_EQ(4, bands.GetSize());  // laid out again
  EXPECT_EQ(CString("2"), tools);

  // Band records in their stored text form lay the bands out: the zoom band (id 2, 150 wide) first, then
  // the playback band; a damaged record and a second one of the zoom band are skipped, and the bands no
  // record names follow in their default order.
  auto record = [&](UINT id, UINT width) {
    REBARBANDINFO info{};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_ID | RBBIM_SIZE;
    info.wID = id;
    info.cx = width;
    WritePrivateProfileBinary("Scratch", "Band", reinterpret_cast<const BYTE*>(&info), sizeof info, Settings().c_str());
    char stored[512] = {};
    GetPrivateProfileString("Scratch", "Band", "", stored, sizeof stored, Settings().c_str());
    return CString(stored);
  };
  bands.RemoveAll();
  bands.Add(record(2, 150));
  bands.Add("0011");
  bands.Add(record(0, 90));
  bands.Add(record(2, 60));
  player.SetDVSettings(bands, placement, size, tools);
  CReBarCtrl& rebar = RealTimeProbe::Bands(player);
  ASSERT_EQ(4u, rebar.GetBandCount());
  const UINT order[] = {2, 0, 1, 3};
  for (UINT i = 0; i < 4; ++i) {
    REBARBANDINFO info{};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_ID | RBBIM_SIZE;
    ASSERT_TRUE(rebar.GetBandInfo(i, &info));
    EXPECT_EQ(order[i], info.wID) << i;
    if (i == 0) {
      EXPECT_EQ(150u, info.cx);
    }
  }
}

}  // namespace
