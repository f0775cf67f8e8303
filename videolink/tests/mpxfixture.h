// Fixtures of the video index tests: .MPX files and program-stream starts laid out byte by byte, times of a
// recording, and the user root that the MPEG-4 index reads its settings from.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "bedrock/testsupport/privateroot.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "testsupport/surroundings.h"
#include "testsupport/tempfolder.h"

namespace vltest {

// Little-endian items, as the object stream lays them out.
class Bytes {
 public:
  Bytes& Word(uint16_t v) { return Raw(&v, 2); }
  Bytes& Dword(uint32_t v) { return Raw(&v, 4); }
  Bytes& Qword(uint64_t v) { return Raw(&v, 8); }
  Bytes& Double(double v) { return Raw(&v, 8); }
  Bytes& Byte(uint8_t v) { return Raw(&v, 1); }
  Bytes& Text(const std::string& s) {
    m_bytes += s;
    return *this;
  }
  // An archive count: a WORD, or 0xFFFF and a DWORD.
  Bytes& Count(uint32_t n, bool longForm = false) {
    if (!longForm && n < 0xFFFF) return Word(static_cast<uint16_t>(n));
    return Word(0xFFFF).Dword(n);
  }
  const std::string& str() const { return m_bytes; }

 private:
  Bytes& Raw(const void* p, size_t n) {
    m_bytes.append(static_cast<const char*>(p), n);
    return *this;
  }
  std::string m_bytes;
};

// 2024-03-01 08:00:00 plus seconds.
inline CSDateTime At(double seconds) {
  CSDateTime t(2024, 3, 1, 8, 0, 0, 0);
  return t + CSTimeSpan(seconds);
}

struct Anchor {
  int frame;
  double seconds;  // after At(0)
  int sectPos;
};

inline Bytes& AppendAnchor(Bytes& b, const Anchor& a) {
  return b.Dword(static_cast<uint32_t>(a.frame)).Double(At(a.seconds).GetValue()).Dword(static_cast<uint32_t>(a.sectPos));
}

// A version-2 index of these anchors (the header's count may be given apart from them).
inline std::string Mpx2(double period, const std::vector<Anchor>& anchors, int count = -1, uint16_t flags = 0) {
  Bytes b;
  b.Word(2).Word(flags).Double(period).Dword(count < 0 ? static_cast<uint32_t>(anchors.size()) : static_cast<uint32_t>(count));
  for (const Anchor& a : anchors) AppendAnchor(b, a);
  return b.str();
}

// A version-1 index (any version word below 2), its count short or in the long form.
inline std::string Mpx1(double period, const std::vector<Anchor>& anchors, bool longCount = false, uint16_t version = 1) {
  Bytes b;
  b.Word(version).Word(0).Double(period).Count(static_cast<uint32_t>(anchors.size()), longCount);
  for (const Anchor& a : anchors) AppendAnchor(b, a);
  return b.str();
}

struct VideoFile {
  int64_t first;
  int64_t dropped;
  int64_t total;
  std::string name;
};

// An archive text of 8-bit characters: a BYTE length below 255, else 0xFF and a WORD length.
inline Bytes& AppendName(Bytes& b, const std::string& name) {
  if (name.size() < 0xFF)
    b.Byte(static_cast<uint8_t>(name.size()));
  else
    b.Byte(0xFF).Word(static_cast<uint16_t>(name.size()));
  return b.Text(name);
}

// A version-3 (MPEG-4) index. Sections are (begin, end) in seconds after At(0); start is the time of clock
// frame 0 in seconds after At(0). The frame rate is written when flags is nonzero.
inline std::string Mpx3(double period, double start, uint64_t size, const std::vector<std::pair<double, double>>& sections,
                        const std::vector<VideoFile>& files, uint16_t flags = 1, double rate = 25.0) {
  Bytes b;
  b.Word(3).Word(flags).Double(period).Double(At(start).GetValue()).Qword(size);
  b.Dword(static_cast<uint32_t>(sections.size()));
  for (const auto& [begin, end] : sections) b.Double(At(begin).GetValue()).Double(At(end).GetValue());
  b.Dword(static_cast<uint32_t>(files.size()));
  for (const VideoFile& f : files) {
    b.Qword(static_cast<uint64_t>(f.first)).Qword(static_cast<uint64_t>(f.dropped)).Qword(static_cast<uint64_t>(f.total));
    AppendName(b, f.name);
  }
  if (flags != 0) b.Double(rate);
  return b.str();
}

// The first 25 bytes of a program stream: a pack header (MPEG-1: 12 bytes; MPEG-2: 14 plus stuffing) and
// then the system header's start code, or whatever `next` says.
inline std::string Mpeg1Start(uint8_t next = 0xBB) {
  std::string s("\x00\x00\x01\xBA", 4);
  s += std::string("\x21\x00\x01\x00\x01\x80\x1B\x91", 8);
  s += std::string("\x00\x00\x01", 3) + static_cast<char>(next);
  s.resize(25, '\x00');
  return s;
}

inline std::string Mpeg2Start(int stuffing, uint8_t next = 0xBB) {
  std::string s("\x00\x00\x01\xBA", 4);
  s += std::string("\x44\x00\x04\x00\x04\x01\x01\x89\xC3", 9);
  s += static_cast<char>(0xF8 | stuffing);
  s += std::string(static_cast<size_t>(stuffing), '\xFF');
  s += std::string("\x00\x00\x01", 3) + static_cast<char>(next);
  s.resize(std::max<size_t>(s.size(), 25), '\x00');
  return s;
}

// Owns a video index, which is ended with Release.
struct Releaser {
  template <class Index>
  void operator()(Index* index) const {
    index->Release();
  }
};

// Counts failed-precondition reports instead of showing them.
class AssertCounter {
 public:
  AssertCounter() {
    s_count = 0;
    m_previous = KvtSetAssertHook([](const char*, LONG, BOOL) {
      ++s_count;
      return 0;
    });
  }
  ~AssertCounter() { KvtSetAssertHook(m_previous); }
  int count() const { return s_count; }

 private:
  static inline int s_count = 0;
  KvtAssertHook m_previous;
};

// The program folder of the test process becomes the user root; its TEMPLATE folder (the user's settings
// folder) is made. Returns that folder with a trailing '/'.
inline std::string UserSettingsFolder() { return testsupport::PrivateTemplates(); }

// Writes the seeds into the corpus folder of a fuzz target's command line (its first argument that is no
// option), each as "seed-<name>" unless it is there already.
inline void WriteFuzzSeeds(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& seeds) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    // A file given alone (a run that reproduces one input) gets no seeds beside it.
    if (!std::filesystem::is_directory(argv[i])) return;
    for (const auto& [name, bytes] : seeds) {
      const std::string seed = std::string(argv[i]) + "/seed-" + name;
      if (!testsupport::Exists(seed)) testsupport::WriteBytes(seed, bytes);
    }
    return;
  }
}

}  // namespace vltest
