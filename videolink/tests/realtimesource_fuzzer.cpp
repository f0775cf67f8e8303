// The real-time player's two sources over packets from outside: a script of records, each a command byte,
// a 16-bit length and that many bytes. Odd commands go to the splitter's packet entry (kind = command / 2:
// 0 format, 10 video, 11 audio, others), the pins' queues drained now and then through FillBuffer after a
// stop; even commands go to the memory source: appends at a position taken from the record, reads at a
// position and of a length taken from it (on a test clock, so that the waits cost nothing), reset, starving,
// ring size. No read or write may leave its buffer (the sanitizers watch), and what the memory source serves
// at position 0 is its header.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mpxfixture.h"
#include "platform/base/systime.h"
#include "splitterpackets.h"
#include "videolink/player/dvsplitter.h"
#include "videolink/player/dvsrcfltrealtime.h"

namespace {

struct Record {
  BYTE command;
  std::vector<BYTE> bytes;
};

std::string Script(const std::vector<Record>& records) {
  std::string out;
  for (const Record& r : records) {
    out.push_back(static_cast<char>(r.command));
    out.push_back(static_cast<char>(r.bytes.size() & 0xFF));
    out.push_back(static_cast<char>(r.bytes.size() >> 8));
    out.append(r.bytes.begin(), r.bytes.end());
  }
  return out;
}

LONGLONG Get64(const std::vector<BYTE>& bytes) {
  LONGLONG value = 0;
  if (bytes.empty()) return 0;
  memcpy(&value, bytes.data(), std::min<size_t>(bytes.size(), sizeof value));
  return value;
}

void Drain(CDvSplitterPin* pin, CMemAllocator* allocator) {
  for (int i = 0; i < 64; ++i) {
    IMediaSample* sample = nullptr;
    if (allocator->GetBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT) != S_OK) return;
    const HRESULT hr = pin->FillBuffer(sample);
    if (hr == S_OK && (sample->GetActualDataLength() < 0 || sample->GetActualDataLength() > sample->GetSize()))
      __builtin_trap();
    sample->Release();
    if (hr != S_OK) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const std::vector<BYTE> format = vltest::FormatPacket(400'000);
  std::vector<BYTE> position(8, 0);
  position[0] = 0x10;
  std::vector<BYTE> append = position;
  append.insert(append.end(), 40, 0x33);
  std::vector<BYTE> read = {0x12, 0, 0, 0, 0, 0, 0, 0, 0x20, 0};
  vltest::WriteFuzzSeeds(*argc, *argv,
                         {{"splitter", Script({{1, format},
                                               {21, vltest::SamplePacket(true, 30, 1)},
                                               {23, vltest::SamplePacket(false, 20, 2)},
                                               {21, vltest::SamplePacket(false, 65535 - 48, 3)},
                                               {3, {}}})},
                          {"source", Script({{6, {0x00, 0x01}},
                                             {0, std::vector<BYTE>(8 + 20, 0)},
                                             {0, append},
                                             {2, read},
                                             {4, {}},
                                             {0, append},
                                             {2, read}})}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::TestClock clock(SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0});
  platform::SetClock(&clock);
  HRESULT hr = S_OK;
  CDVSplitter* splitter = CDVSplitter::CreateInstance(nullptr, &hr);
  auto* stream = new CDvRealtimeStream;
  auto* allocator = new CMemAllocator;
  ALLOCATOR_PROPERTIES request{8, 4096, 1, 0}, actual{};
  allocator->SetProperties(&request, &actual);
  allocator->Commit();
  stream->SetBufSize(4096);
  std::vector<BYTE> header;
  size_t at = 0;
  while (at + 3 <= size) {
    const BYTE command = data[at];
    const size_t length = std::min<size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
    const std::vector<BYTE> bytes(data + at + 3, data + at + 3 + length);
    at += 3 + length;
    if (command & 1) {
      splitter->AppendStream(command / 2, static_cast<DWORD>(bytes.size()), bytes.data());
      if (command / 2 == 1) {
        // Stops the pins for good and takes what they hold.
        splitter->Stop();
        Drain(splitter->VideoPin(), allocator);
        Drain(splitter->AudioPin(), allocator);
      }
      continue;
    }
    switch (command / 2 % 5) {
      case 0: {  // append: 8 bytes of position, then the packet
        const LONGLONG position = Get64(bytes);
        const size_t skip = std::min<size_t>(8, bytes.size());
        stream->AppendStream(bytes.data() + skip, static_cast<DWORD>(bytes.size() - skip), position);
        if (position == 0) header.insert(header.end(), bytes.begin() + skip, bytes.end());
        break;
      }
      case 1: {  // read: 8 bytes of position, 2 of length
        const LONGLONG position = Get64(bytes);
        const DWORD count = bytes.size() >= 10 ? static_cast<DWORD>(bytes[8] | bytes[9] << 8) * 4 : 0;
        std::vector<BYTE> buffer(count);
        DWORD read = 0;
        stream->Lock();
        const HRESULT set = stream->SetPointer(position);
        stream->Read(buffer.data(), count, FALSE, &read);
        stream->Unlock();
        if (read > count) __builtin_trap();
        if (set == S_OK && position == 0) {
          const size_t kept = std::min<size_t>({header.size(), count, size_t{CDvRealtimeStream::kHeaderBytes}});
          if (kept > 0 && memcmp(buffer.data(), header.data(), kept) != 0) __builtin_trap();
        }
        break;
      }
      case 2:
        stream->Reset();
        break;
      case 3:
        stream->SetBufSize(bytes.size() >= 2 ? bytes[0] | bytes[1] << 8 : 0);
        break;
      default:
        stream->SetStarving();
        break;
    }
  }
  splitter->Stop();
  Drain(splitter->VideoPin(), allocator);
  Drain(splitter->AudioPin(), allocator);
  allocator->Decommit();
  allocator->Release();
  splitter->Release();
  delete stream;
  platform::SetClock(nullptr);
  return 0;
}
