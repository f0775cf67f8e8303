// The multiplexer library over arbitrary elementary streams: the first byte chooses the stream kind and
// the size of the fill requests, the next two where the video ends and the audio begins. Whatever the
// streams hold, the output is whole packs that the strict reader accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "standins/mpspsm/testsupport/memorysource.h"
#include "standins/mpspsm/testsupport/psreader.h"

namespace {

// An input of the layout above: kind and request size, the video's length, the video, the audio.
std::string Seed(int first, const std::string& video, const std::string& audio) {
  std::string seed;
  seed += static_cast<char>(first);
  seed += static_cast<char>((video.size() >> 8) & 0xFF);
  seed += static_cast<char>(video.size() & 0xFF);
  return seed + video + audio;
}

}  // namespace

// Seeds in the corpus folder (the first argument that is no option): small streams of both kinds.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    const std::string folder = (*argv)[i];
    if (folder[0] == '-') continue;
    if (!std::filesystem::is_directory(folder)) return 0;
    const std::string video = mpstest::VideoEs(3, "IBBPBB", true, 300, 3, 200), audio = mpstest::AudioEs(30);
    const std::pair<const char*, std::string> seeds[] = {{"seed-mpeg2", Seed(0x21, video, audio)},
                                                         {"seed-mpeg1", Seed(0x20, mpstest::VideoEs(3, "IPP", false, 300), audio)}};
    for (const auto& [name, bytes] : seeds) {
      const std::filesystem::path path = std::filesystem::path(folder) / name;
      if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary) << bytes;
    }
    return 0;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool mpeg2 = data[0] & 1;
  const int chunk = 1 + (data[0] >> 1) * 97;
  const size_t split = std::min<size_t>(size - 3, static_cast<size_t>((data[1] << 8) | data[2]));
  const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
  mpstest::MemorySource video{rest.substr(0, split)}, audio{rest.substr(split)};
  video.chunk = audio.chunk = chunk;
  // The smallest rings: more pulls, and no megabytes to map for every input.
  if (mpstest::Multiplex(video, audio, mpeg2, true, 16) == 0) return 0;
  const mpstest::Stream s = mpstest::Read(mpstest::TheOutput().bytes);
  if (!s.error.empty() || s.video != video.bytes || s.audio != audio.bytes) std::abort();
  return 0;
}
