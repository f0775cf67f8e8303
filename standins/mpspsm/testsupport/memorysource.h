// The multiplexer driven from memory, for its tests, fuzz target and bench: each stream's bytes handed to
// the library's ring in requests of at most `chunk` bytes, every write kept (or only counted), and the
// records filled in as the chains fill them.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standins/mpspsm/mpspsm.h"

namespace mpstest {

struct MemorySource {
  // The bytes it owns, or bytes that outlive it.
  explicit MemorySource(std::string owned) : m_owned(std::move(owned)), bytes(m_owned) {}
  struct Borrowed {};
  MemorySource(Borrowed, std::string_view view) : bytes(view) {}
  MemorySource(const MemorySource&) = delete;
  MemorySource& operator=(const MemorySource&) = delete;

 private:
  std::string m_owned;

 public:
  std::string_view bytes;
  size_t at = 0;
  int chunk = 65536;
  int fills = 0;
};

// What the write callback saw; process-wide, as the library's callbacks carry no context.
struct Output {
  std::string bytes;
  bool keep = true;
  long long written = 0;
  int writes = 0;
  int largestWrite = 0;
  int refuseFrom = -1;  // writes from this one on are refused
  int idles = 0, begins = 0, ends = 0;
};
inline Output& TheOutput() {
  static Output output;
  return output;
}

extern "C" {
inline int MemoryIdle(void*) {
  ++TheOutput().idles;
  return 0;
}
inline int MemoryWrite(void*, const void* data, int size) {
  Output& o = TheOutput();
  if (o.refuseFrom >= 0 && o.writes >= o.refuseFrom) {
    ++o.writes;
    return 0;
  }
  ++o.writes;
  o.largestWrite = std::max(o.largestWrite, size);
  o.written += size;
  if (o.keep) o.bytes.append(static_cast<const char*>(data), static_cast<size_t>(size));
  return 1;
}
inline void MemoryBegin(void*) { ++TheOutput().begins; }
inline void MemoryEnd(void*) { ++TheOutput().ends; }
// Fills an empty ring from its start (the library asks only when its ring is empty).
inline void MemoryFill(void*, MpsRing* ring, MpsSource* source) {
  auto* m = static_cast<MemorySource*>(source->pipe);
  if (ring->read != ring->write) return;
  ++m->fills;
  const size_t n = std::min({m->bytes.size() - m->at, static_cast<size_t>(ring->size - 1), static_cast<size_t>(m->chunk)});
  ring->read = ring->recorded = ring->start;
  std::memcpy(ring->start, m->bytes.data() + m->at, n);
  ring->write = ring->start + n;
  m->at += n;
}
}

// The records of one run, filled as the chains fill them.
struct Records {
  MpsSettings settings{};
  MpsVideoStream video{};
  MpsAudioStream audio{};
  MpsSource videoSource{}, audioSource{};

  Records(MemorySource* videoIn, MemorySource* audioIn, bool mpeg2) {
    settings.programStream = mpeg2 ? 1 : 0;
    settings.packSize = kMpsPackSize;
    settings.constantRate = 1;
    for (int32_t& s : settings.switches) s = 1;
    settings.clockKilohertz = 90;
    settings.video = &video;
    settings.audio = &audio;
    video.ringKilobytes = 2048;
    video.present = 1;
    video.streamId = kMpsVideoStreamId;
    video.reordered = 1;
    video.source = &videoSource;
    audio.ringKilobytes = 512;
    audio.present = 1;
    audio.streamId = kMpsAudioStreamId;
    audio.source = &audioSource;
    videoSource.kind = 1;
    videoSource.pipe = videoIn;
    audioSource.kind = 0;
    audioSource.pipe = audioIn;
  }
};

// Runs initsdk, mux_init and mux over the two streams; the bit rate mux_init answered (0 when it refused).
// `ringKilobytes` replaces the chains' ring sizes (0: theirs).
inline int Multiplex(MemorySource& video, MemorySource& audio, bool mpeg2, bool keep = true, int ringKilobytes = 0) {
  TheOutput() = Output{};
  TheOutput().keep = keep;
  initsdk(MemoryIdle, MemoryWrite, MemoryBegin, MemoryEnd, MemoryFill);
  Records records(&video, &audio, mpeg2);
  if (ringKilobytes) records.video.ringKilobytes = records.audio.ringKilobytes = ringKilobytes;
  int bitRate = -1;
  void* handle = mux_init(&records.settings, &bitRate);
  if (!handle) return 0;
  mux(handle);
  return bitRate;
}

}  // namespace mpstest
