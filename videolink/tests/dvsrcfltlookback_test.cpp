// The growing-file source: a writer in another process appends to the file step by step while the stream
// serves only what the owner has announced, and the filter feeds the AVI splitter of a real playback graph.
// Waits are on events: the stream's 1-ms polls go through the platform's clock, which the tests watch.
#include "videolink/player/dvsrcfltlookback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/base/com.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "platform/base/thread.h"
#include "platform/media/dshow.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "playbackfixture.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"

namespace {

// The system's clock, but every sleep is counted and announced on an event before it is slept.
class WatchedClock : public platform::Clock {
 public:
  WatchedClock() : m_system(platform::CurrentClock()), m_slept(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {
    platform::SetClock(this);
  }
  ~WatchedClock() override {
    platform::SetClock(nullptr);
    CloseHandle(m_slept);
  }
  ULONGLONG NowFileTime() override { return m_system.NowFileTime(); }
  ULONGLONG MonotonicNanoseconds() override { return m_system.MonotonicNanoseconds(); }
  LONG LocalOffsetSeconds(ULONGLONG time) override { return m_system.LocalOffsetSeconds(time); }
  void SleepMilliseconds(DWORD milliseconds) override {
    ++sleeps;
    SetEvent(m_slept);
    m_system.SleepMilliseconds(milliseconds);
  }
  // Waits (at most 10 s, a failure guard) until someone sleeps after this call.
  bool AwaitSleep() {
    ResetEvent(m_slept);
    return WaitForSingleObject(m_slept, 10'000) == WAIT_OBJECT_0;
  }
  std::atomic<int> sleeps{0};

 private:
  platform::Clock& m_system;
  HANDLE m_slept;
};

// A read of the stream on a thread of its own, as the reader's worker makes it.
class PendingRead {
 public:
  PendingRead(CDvDynamicFileStream* stream, DWORD bytes) : buffer(bytes), m_stream(stream) {
    m_thread = CreateThread(nullptr, 0, &PendingRead::Run, this, 0, nullptr);
  }
  ~PendingRead() {
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
  bool Finished(DWORD waitMs) { return WaitForSingleObject(m_thread, waitMs) == WAIT_OBJECT_0; }
  std::vector<BYTE> buffer;
  DWORD read = 0;
  HRESULT result = E_FAIL;

 private:
  static DWORD Run(LPVOID self) {
    auto* read = static_cast<PendingRead*>(self);
    read->m_stream->Lock();
    read->result = read->m_stream->Read(read->buffer.data(), static_cast<DWORD>(read->buffer.size()), FALSE,
                                        &read->read);
    read->m_stream->Unlock();
    return 0;
  }
  CDvDynamicFileStream* m_stream;
  HANDLE m_thread = nullptr;
};

// Byte i of the recording: what the writer appends at that offset.
BYTE SourceByteAt(LONGLONG i) { return static_cast<BYTE>((i * 31 + 7) & 0xFF); }

class GrowingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    testsupport::WriteBytes(m_path, Bytes(0, 1000));
    // The recorder: opens the file for writing beside the reader and appends 1,000 bytes a message.
    ASSERT_TRUE(m_writer.Start([path = m_path] {
      HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) return 1;
      LONGLONG end = 1000;
      SetFilePointer(file, 0, nullptr, FILE_END);
      while (testsupport::AwaitParent() == "append") {
        const std::string block = Bytes(end, 1000);
        DWORD written = 0;
        if (!WriteFile(file, block.data(), 1000, &written, nullptr) || written != 1000) return 2;
        end += 1000;
        testsupport::TellParent("appended");
      }
      CloseHandle(file);
      return 0;
    }));
  }
  void TearDown() override {
    m_writer.Send("stop");
    EXPECT_TRUE(m_writer.Wait(std::chrono::seconds(30)).Succeeded());
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  }
  static std::string Bytes(LONGLONG from, int count) {
    std::string bytes;
    for (LONGLONG i = from; i < from + count; ++i) bytes += static_cast<char>(SourceByteAt(i));
    return bytes;
  }
  void Append() {
    std::string message;
    ASSERT_TRUE(m_writer.Send("append"));
    ASSERT_TRUE(m_writer.Receive(&message));
  }
  static void ExpectRecording(const BYTE* bytes, DWORD count, LONGLONG from) {
    for (DWORD i = 0; i < count; ++i) ASSERT_EQ(bytes[i], SourceByteAt(from + i)) << "byte " << from + i;
  }
  HRESULT ReadAt(CDvDynamicFileStream& stream, LONGLONG position, std::vector<BYTE>* bytes, DWORD* read) {
    stream.Lock();
    stream.SetPointer(position);
    HRESULT hr = stream.Read(bytes->data(), static_cast<DWORD>(bytes->size()), FALSE, read);
    stream.Unlock();
    return hr;
  }

  testsupport::TempFolder m_folder{"dvsrc"};
  std::string m_path = m_folder / "DV.MPG";
  testsupport::ChildProcess m_writer;
  WatchedClock m_clock;
};

TEST_F(GrowingFile, ServesWhatIsAnnouncedAndWaitsForTheOwnerBeyondIt) {
  CDvDynamicFileStream stream(m_path.c_str());
  ASSERT_TRUE(stream.IsOpen());
  stream.SetSize(1000);
  Append();  // 2,000 bytes on disk, 1,000 announced
  LONGLONG available = -1;
  EXPECT_EQ(stream.Size(&available), 1000);
  EXPECT_EQ(available, 1000);
  EXPECT_EQ(stream.Alignment(), 1u);

  // A read that ends exactly at the valid size is served at once.
  std::vector<BYTE> bytes(400);
  DWORD read = 0;
  EXPECT_EQ(ReadAt(stream, 600, &bytes, &read), S_OK);
  EXPECT_EQ(read, 400u);
  ExpectRecording(bytes.data(), read, 600);
  EXPECT_EQ(m_clock.sleeps, 0);

  // One that ends a byte beyond it waits until the owner raises the size.
  stream.Lock();
  ASSERT_EQ(stream.SetPointer(600), S_OK);
  stream.Unlock();
  {
    PendingRead pending(&stream, 401);
    // However the block ends, the owner's last word lets the read end before it is joined.
    struct Release {
      CDvDynamicFileStream& stream;
      ~Release() { stream.SetSize(3000); }
    } release{stream};
    ASSERT_TRUE(m_clock.AwaitSleep());
    EXPECT_FALSE(pending.Finished(0));
    Append();  // the file grows, the announced size does not: still waiting
    ASSERT_TRUE(m_clock.AwaitSleep());
    EXPECT_FALSE(pending.Finished(0));
    stream.SetSize(3000);
    ASSERT_TRUE(pending.Finished(10'000));
    EXPECT_EQ(pending.result, S_OK);
    EXPECT_EQ(pending.read, 401u);
    ExpectRecording(pending.buffer.data(), pending.read, 600);
  }
  EXPECT_EQ(stream.Size(), 3000);
}

TEST_F(GrowingFile, APositionPastTheValidSizeIsRefusedAndItsReadEndsAtOnce) {
  CDvDynamicFileStream stream(m_path.c_str());
  stream.SetSize(1000);
  Append();
  std::vector<BYTE> bytes(10);
  DWORD read = 99;
  // Exactly the valid size is accepted: a read of nothing there is served.
  std::vector<BYTE> none;
  EXPECT_EQ(ReadAt(stream, 1000, &none, &read), S_OK);
  EXPECT_EQ(read, 0u);
  // One byte beyond, or before the start, is refused; the read returns at once with nothing.
  for (LONGLONG position : {1001LL, -1LL}) {
    read = 99;
    EXPECT_EQ(ReadAt(stream, position, &bytes, &read), S_FALSE) << position;
    EXPECT_EQ(read, 0u) << position;
  }
  EXPECT_EQ(m_clock.sleeps, 0);
  // The next accepted position reads from there.
  EXPECT_EQ(ReadAt(stream, 990, &bytes, &read), S_OK);
  ASSERT_EQ(read, 10u);
  ExpectRecording(bytes.data(), read, 990);
  // An owner that announces more than the disk holds gets what is there, counted.
  stream.SetSize(5000);
  std::vector<BYTE> tail(2000);
  EXPECT_EQ(ReadAt(stream, 1500, &tail, &read), S_OK);
  EXPECT_EQ(read, 500u);
  ExpectRecording(tail.data(), read, 1500);
}

TEST_F(GrowingFile, ClosedAndReopenedOnAnotherFileItServesThatFileFromTheStart) {
  const std::string other = m_folder / "DV1.AVI";
  testsupport::WriteBytes(other, "RIFF of the next file");
  CDvSrcFltLookback* filter = nullptr;
  HRESULT hr = E_FAIL;
  CMediaType type;
  type.SetType(&MEDIATYPE_Stream);
  type.SetSubtype(&MEDIASUBTYPE_Avi);
  filter = new CDvSrcFltLookback(m_path.c_str(), &type, &hr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(*filter->LoadType()->Subtype(), MEDIASUBTYPE_Avi);
  filter->SetSize(1000);

  CComPtr<IAsyncReader> reader;
  ASSERT_EQ(S_OK, filter->GetPin(0)->QueryInterface(__uuidof(IAsyncReader), reinterpret_cast<void**>(&reader)));
  BYTE bytes[32] = {};
  ASSERT_EQ(S_OK, reader->SyncRead(10, 4, bytes));
  ExpectRecording(bytes, 4, 10);

  EXPECT_TRUE(filter->CloseFile());
  EXPECT_TRUE(filter->CloseFile());  // already closed: nothing happens
  ASSERT_EQ(S_OK, filter->OpenFile(other.c_str()));
  filter->SetSize(21);
  LONGLONG total = 0, available = 0;
  ASSERT_EQ(S_OK, reader->Length(&total, &available));
  EXPECT_EQ(total, 21);
  ASSERT_EQ(S_OK, reader->SyncRead(0, 21, bytes));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 21), "RIFF of the next file");
  // Past the announced size the reader asks for nothing.
  EXPECT_EQ(S_FALSE, reader->SyncRead(20, 4, bytes));
  EXPECT_EQ(m_clock.sleeps, 0);
  IAMovieSetup* setup = nullptr;
  ASSERT_EQ(S_OK, filter->QueryInterface(__uuidof(IAMovieSetup), reinterpret_cast<void**>(&setup)));
  EXPECT_EQ(S_OK, setup->Register());
  EXPECT_EQ(S_OK, setup->Unregister());
  setup->Release();
  reader.Release();
  filter->Release();
}

TEST_F(GrowingFile, AFileThatCannotBeOpenedIsShownAndFailsTheConstruction) {
  const std::string missing = m_folder / "DV7.AVI";
  uitest::AnswerMessageBox(IDOK);
  HRESULT hr = S_OK;
  CMediaType type;
  auto* filter = new CDvSrcFltLookback(missing.c_str(), &type, &hr);
  EXPECT_EQ(hr, E_HANDLE);
  std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "CDvDynamicFileStream::OpenFile: Could not open " + missing + "\n");
  // Without a file the stream serves nothing and does not wait.
  filter->SetSize(100);
  CComPtr<IAsyncReader> reader;
  ASSERT_EQ(S_OK, filter->GetPin(0)->QueryInterface(__uuidof(IAsyncReader), reinterpret_cast<void**>(&reader)));
  BYTE bytes[4];
  EXPECT_NE(S_OK, reader->SyncRead(0, 4, bytes));
  EXPECT_EQ(m_clock.sleeps, 0);
  reader.Release();
  filter->Release();
}

// ---- in a playback graph ----

class GrowingFilePlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    CoInitialize(nullptr);
    vltest::SilenceAudioOutput();
    platform::media::SetImageCallback([this](const platform::media::VideoFrame&) { ++m_frames; });
    ASSERT_TRUE(m_window.CreateEx(0, nullptr, "Video", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
  }
  void TearDown() override {
    platform::media::SetImageCallback(nullptr);
    m_window.DestroyWindow();
    uitest::PumpMessages();
    CoUninitialize();
  }
  static CComPtr<IBaseFilter> Create(REFCLSID clsid) {
    CComPtr<IBaseFilter> filter;
    EXPECT_EQ(S_OK, filter.CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER));
    return filter;
  }
  static CComPtr<IPin> Pin(IBaseFilter* filter, PIN_DIRECTION direction, int n) {
    CComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
      CComPtr<IPin> held;
      held.Attach(pin);
      PIN_DIRECTION d;
      pin->QueryDirection(&d);
      if (d == direction && n-- == 0) return held;
    }
    return nullptr;
  }

  testsupport::TempFolder m_folder{"dvplay"};
  std::atomic<int> m_frames{0};
  CWnd m_window;
};

TEST_F(GrowingFilePlayback, TheAviSplitterPlaysAnMpeg4FileThroughTheSource) {
  const std::string path = m_folder / "DV0.AVI";
  const std::string failure = platform::media::WriteTestMedia(platform::media::TestMedia::Avi, path, 2);
  if (!failure.empty()) GTEST_SKIP() << failure;
  const LONGLONG length = static_cast<LONGLONG>(testsupport::ReadBytes(path).size());

  CMediaType type;
  type.SetType(&MEDIATYPE_Stream);
  type.SetSubtype(&MEDIASUBTYPE_Avi);
  HRESULT hr = E_FAIL;
  CComPtr<IBaseFilter> source;
  auto* filter = new CDvSrcFltLookback(path.c_str(), &type, &hr);
  source.Attach(filter);
  ASSERT_EQ(S_OK, hr);
  filter->SetSize(length);

  CComPtr<IGraphBuilder> graph;
  ASSERT_EQ(S_OK, graph.CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER));
  CComPtr<IMediaControl> control;
  CComPtr<IMediaSeeking> seeking;
  CComPtr<IVideoWindow> video;
  ASSERT_EQ(S_OK, graph.QueryInterface(&control));
  ASSERT_EQ(S_OK, graph.QueryInterface(&seeking));
  ASSERT_EQ(S_OK, graph.QueryInterface(&video));
  CComPtr<IBaseFilter> splitter = Create(CLSID_AviSplitter);
  ASSERT_EQ(S_OK, graph->AddFilter(source, u"File Source"));
  ASSERT_EQ(S_OK, graph->AddFilter(splitter, u"AVI Splitter"));
  ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_DSoundRender), u"Default DirectSound Device"));
  ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_MPEG4VideoDecoder), u"Korvanta MPEG Video Decoder"));
  ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_VideoRenderer), u"Video Renderer"));
  ASSERT_EQ(S_OK, graph->ConnectDirect(Pin(source, PINDIR_OUTPUT, 0), Pin(splitter, PINDIR_INPUT, 0), nullptr));
  ASSERT_EQ(S_OK, graph->Render(Pin(splitter, PINDIR_OUTPUT, 0)));
  ASSERT_EQ(S_OK, graph->Render(Pin(splitter, PINDIR_OUTPUT, 1)));
  GUID frames = TIME_FORMAT_FRAME;
  ASSERT_EQ(S_OK, seeking->SetTimeFormat(&frames));
  LONGLONG duration = 0;
  ASSERT_EQ(S_OK, seeking->GetDuration(&duration));
  EXPECT_EQ(50, duration);
  ASSERT_EQ(S_OK, video->put_Owner(reinterpret_cast<OAHWND>(m_window.m_hWnd)));
  ASSERT_EQ(S_OK, video->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS));
  ASSERT_EQ(S_OK, video->SetWindowPosition(0, 0, 320, 240));
  ASSERT_EQ(S_OK, control->Run());
  EXPECT_TRUE(uitest::PumpUntil([&] { return m_frames >= 5; }, 10'000));
  ASSERT_EQ(S_OK, control->Stop());
  ASSERT_EQ(S_OK, graph->RemoveFilter(source));
  video.Release();
  seeking.Release();
  control.Release();
  graph.Release();
}

}  // namespace
