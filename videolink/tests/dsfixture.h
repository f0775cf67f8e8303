// What the stream controller's tests share: COM started, a private folder, the callbacks' records, a test
// upstream filter whose two output pins deliver samples made by the test, and a test sink.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/com.h"
#include "platform/media/baseclasses.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "videolink/record/dsstreamctlr.h"

namespace dstest {

struct FileReport {
  LONGLONG first, dropped, total;
  std::u16string name;
};
// The vector owns its bytes, so a record stays readable after the data pointer given to the
// callback has gone.
struct Message {
  BYTE type;
  std::vector<BYTE> bytes;
};

// What the two C callbacks received, for the whole process (one test at a time uses them).
struct Reports {
  // Guards both vectors. The fixture's SetUp holds it while clearing them, and a test that reads
  // them directly should hold it too.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<FileReport> files;
  std::vector<Message> messages;
  template <class Predicate>
  bool WaitFor(Predicate ready) {
    // The predicate runs with the mutex held, so it may read the vectors but must not lock the
    // mutex itself. It is tested once before waiting and again at each wake-up; false means it
    // still did not hold after 20 seconds. The lock is gone on return.
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return ready(); });
  }
};
Reports& TheReports();
void FileCallback(LONGLONG first, LONGLONG dropped, LONGLONG total, const WCHAR* name);
int SampleCallback(BYTE type, WORD length, const void* data);

// The image size is not derived from width and height: the default of 230,400 bytes fits only 320
// x 240 at 3 bytes a pixel, so a caller with another picture size passes its own.
inline CMediaType Mpeg4Type(LONG width = 320, LONG height = 240, DWORD imageBytes = 320 * 240 * 3) {
  CMediaType type(&MEDIATYPE_Video);
  type.SetSubtype(&MEDIASUBTYPE_MP4V);
  type.SetFormatType(&FORMAT_VideoInfo);
  type.SetTemporalCompression(TRUE);
  VIDEOINFOHEADER info{};
  // In units of 100 ns: 400'000 is 40 ms, or 25 frames per second.
  info.AvgTimePerFrame = 400'000;
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biCompression = 0x5634504D;
  info.bmiHeader.biSizeImage = imageBytes;
  type.SetFormat(reinterpret_cast<const BYTE*>(&info), sizeof info);
  return type;
}
// The rate is in bytes: the default 16'000 per second is 128 kbit/s.
inline CMediaType MpegAudioType(DWORD bytesPerSecond = 16'000) {
  CMediaType type(&MEDIATYPE_Audio);
  type.SetSubtype(&MEDIASUBTYPE_MPEG1AudioPayload);
  type.SetFormatType(&FORMAT_WaveFormatEx);
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_MPEG;
  format.nChannels = 2;
  format.nSamplesPerSec = 48'000;
  format.nAvgBytesPerSec = bytesPerSecond;
  format.nBlockAlign = 1;
  type.SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof format);
  return type;
}

// A filter with a video and an audio output pin; the test hands each pin its samples.
class Upstream : public CBaseFilter {
 public:
  class Out : public CBaseOutputPin {
   public:
    Out(Upstream* owner, LPCWSTR name, const CMediaType& type, LONG bufferBytes)
        : CBaseOutputPin("upstream", owner, &owner->m_lock, nullptr, name), m_type(type), m_bytes(bufferBytes) {}
    // Only the major type is compared, so a peer may settle on another subtype or format; S_FALSE
    // counts as a refusal.
    HRESULT CheckMediaType(const CMediaType* type) override { return type->majortype == m_type.majortype ? S_OK : S_FALSE; }
    HRESULT GetMediaType(int position, CMediaType* type) override {
      if (position < 0) return E_INVALIDARG;
      if (position > 0) return VFW_S_NO_MORE_ITEMS;
      *type = m_type;
      return S_OK;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
      request->cbBuffer = m_bytes;
      // The peer's wish for a buffer count is kept, with 4 when it states none; the buffer size is
      // always the pin's own.
      if (request->cBuffers <= 0) request->cBuffers = 4;
      ALLOCATOR_PROPERTIES actual{};
      return allocator->SetProperties(request, &actual);
    }
    // One sample: `bytes` of the value, times when start >= 0, the key-frame flag; `kept` gets a reference.
    HRESULT Send(size_t bytes, BYTE value, REFERENCE_TIME start, bool sync, IMediaSample** kept = nullptr) {
      return Send(std::vector<BYTE>(bytes, value), start, sync, kept);
    }
    // One sample of the given bytes.
    HRESULT Send(const std::vector<BYTE>& bytes, REFERENCE_TIME start, bool sync, IMediaSample** kept = nullptr) {
      IMediaSample* sample = nullptr;
      // Waits for a free buffer when all are in use, so samples a test keeps reduce what later
      // calls can get.
      HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
      if (FAILED(hr)) return hr;
      // With a 4,096-byte buffer, 4,097 bytes are refused here, and the release returns the buffer
      // to the pool.
      if (bytes.size() > static_cast<size_t>(sample->GetSize())) {
        sample->Release();
        return E_INVALIDARG;
      }
      BYTE* data = nullptr;
      sample->GetPointer(&data);
      if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
      sample->SetActualDataLength(static_cast<LONG>(bytes.size()));
      // A start of 800'000 gives a stop of 1'200'000; a negative start sets no times.
      if (start >= 0) {
        REFERENCE_TIME stop = start + 400'000;
        sample->SetTime(&start, &stop);
      }
      sample->SetSyncPoint(sync);
      // The extra reference is taken before delivery, so the caller must release the sample even
      // when Deliver fails.
      if (kept) {
        *kept = sample;
        sample->AddRef();
      }
      hr = Deliver(sample);
      sample->Release();
      return hr;
    }
    CMediaType m_type;
    LONG m_bytes;
  };

  Upstream(const CMediaType& video, const CMediaType& audio, LONG videoBytes = 100'000)
      : CBaseFilter("upstream", nullptr, &m_lock, GUID{}),
        m_video(this, u"Video", video, videoBytes),
        m_audio(this, u"Audio", audio, 4'096) {}
  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int n) override { return n == 0 ? &m_video : n == 1 ? static_cast<CBasePin*>(&m_audio) : nullptr; }

  // Declared before the pins because they take its address: members are built in this order and
  // destroyed in reverse, so the lock outlives both pins.
  CCritSec m_lock;
  Out m_video;
  Out m_audio;
};

class StreamCtlrTest : public testing::Test {
 protected:
  // The reports outlive each test, so what an earlier one left is cleared here. The script is not
  // installed; a test that wants it calls UseScriptedBackend itself.
  void SetUp() override {
    uitest::StartToolkit();
    CoInitialize(nullptr);
    std::lock_guard<std::mutex> lock(TheReports().mutex);
    TheReports().files.clear();
    TheReports().messages.clear();
  }
  void TearDown() override {
    // Detaches the backend while the script member still exists, since members are destroyed only
    // after TearDown.
    platform::media::UseScriptedBackend(nullptr);
    CoUninitialize();
  }
  std::string Base() { return folder / "DV"; }

  testsupport::TempFolder folder{"dsctlr"};
  platform::media::MediaScript script;
};

}  // namespace dstest
