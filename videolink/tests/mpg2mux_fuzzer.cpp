// The MPEG-2 multiplexer's readers of the filter's bytes: the header checks over arbitrary chunks, and the
// fill callback topping up a ring in any state from a pipe of arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "mpxfixture.h"
#include "standins/mpspsm/testsupport/psreader.h"
#include "standins/mpspsm/mpspsm.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/mpeg/mpg2mux.h"
#include "videolink/mpeg/mpgfltr.h"
#include "videolink/record/brdgpipe.h"
#include "videolink/record/flpipex.h"

namespace {

// Hands out the bytes it holds without blocking.
class BytesPipe : public CPipe {
 public:
  std::string bytes;
  size_t at = 0;
  int StartReading(int) override { return TRUE; }
  int GetReadBuffer(int size, const BYTE** data) override {
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(size), bytes.size() - at));
    *data = n > 0 ? reinterpret_cast<const BYTE*>(bytes.data() + at) : nullptr;
    return n;
  }
  int ReleaseReadBuffer(int size) override {
    at += static_cast<size_t>(size);
    return TRUE;
  }
  int StopReading() override { return TRUE; }
};

class NoEvent : public CDvEvent {
 public:
  int Notify(int) override { return 1; }
};

// One started multiplexer for the whole run: it sets the read limits the fill callback caps its requests at.
struct Bound {
  BytesPipe video, audio;
  NoEvent event;
  CFilePipeEx file;
  CMpgVideoIndexList list;
  CDvFrameIndexFile index;
  CMpg2Mux mux;
  Bound() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    file.Create("/dev/null", 0x1041, &event, 0, FALSE);
    mux.Start(&video, &audio, &file, &list, &index, &event, 40, 30, TRUE);
  }
};

}  // namespace

// Seeds: chunks that pass the checks, as rings of a few states.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  const std::string video = mpstest::VideoEs(2, "IBBPBB", true, 200), audio = mpstest::AudioEs(3);
  vltest::WriteFuzzSeeds(*argc, *argv,
                         {{"video", video}, {"audio", audio}, {"ring-wrap", std::string("\x63\x14\x46\x01", 4) + video},
                          {"ring-empty", std::string("\x63\x28\x28\x00", 4) + audio}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bound bound;
  CMpg2Mux::CheckVideoChunk(data, static_cast<int>(size));
  CMpg2Mux::CheckAudioHeader(data, static_cast<int>(size));
  if (size < 4) return 0;
  // A ring of 2 to 257 bytes with its positions anywhere inside, filled from the rest of the bytes.
  const int ringSize = 2 + data[0];
  std::vector<BYTE> ring(static_cast<size_t>(ringSize), 0);
  BytesPipe source;
  source.bytes.assign(reinterpret_cast<const char*>(data + 4), size - 4);
  MpsRing r{ring.data(), ring.data() + ringSize, ring.data() + data[1] % (ringSize + 1),
            ring.data() + data[2] % (ringSize + 1), ringSize, 0, ring.data()};
  MpsSource s{data[3] & 1, 0, &source};
  CMpg2Mux::FillRing(nullptr, &r, &s);
  // The positions stay inside the ring, and a ring that was not empty is never made to look empty.
  if (r.read < r.start || r.write < r.start || r.read > r.end || r.write > r.end) __builtin_trap();
  if (data[1] % (ringSize + 1) != data[2] % (ringSize + 1) && r.read == r.write) __builtin_trap();
  return 0;
}
