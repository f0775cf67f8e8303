// The tests' side of the simulated recording device: a private copy of the driver library with its settings
// file beside it, and the messages its log recorded. Each copy is a library of its own (loaded by its own
// path), so tests that run beside each other never share a driver, its settings or its log.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/privateprofile.h"
#include "testsupport/buildtree.h"

namespace simdv {

struct Settings {
  int apiVersion = 3;
  int flags = 2;
  int videoBitRate = 4000000;
  int audioBitRate = 224000;
  std::string frameRate = "25";
  std::string stream;  // local path of the file served; empty: nothing
  int chunkSize = 2324;
  bool paced = false;
  bool leadChunk = false;  // paced: one chunk ahead of the pace, the first at once
  bool refuseLoad = false;
  bool refuseInit = false;
  bool zeroLengthRead = false;
  int stopAfter = 0;
  bool removeSettings = false;
};

// Copies the driver into the folder as <name>.so, writes <name>.ini beside it and returns the copy's path.
inline std::string Install(const std::string& folder, const Settings& s, const std::string& name = "simdvdrv") {
  const std::string library = folder + "/" + name + ".so";
  std::filesystem::copy_file(testsupport::BuildLibrary("simdvdrv"), library,
                             std::filesystem::copy_options::overwrite_existing);
  // The copy finds the platform's libraries beside itself (its run path names its own folder), as the
  // original finds them in the build's library folder.
  for (const char* needed : {"platform_base", "platform_ui"}) {
    const std::string link = folder + "/lib" + needed + ".so";
    if (!std::filesystem::is_symlink(link)) std::filesystem::create_symlink(testsupport::BuildLibrary(needed), link);
  }
  const std::string ini = folder + "/" + name + ".ini";
  const char* section = "Simulated Recording Device";
  auto put = [&](const char* key, const std::string& value) {
    WritePrivateProfileString(section, key, value.c_str(), ini.c_str());
  };
  put("API Version", std::to_string(s.apiVersion));
  put("Flags", std::to_string(s.flags));
  put("Video Bit Rate", std::to_string(s.videoBitRate));
  put("Audio Bit Rate", std::to_string(s.audioBitRate));
  put("Frame Rate", s.frameRate);
  put("Stream", s.stream);
  put("Chunk Size", std::to_string(s.chunkSize));
  put("Paced", s.paced ? "1" : "0");
  put("Lead Chunk", s.leadChunk ? "1" : "0");
  put("Refuse Load", s.refuseLoad ? "1" : "0");
  put("Refuse Init", s.refuseInit ? "1" : "0");
  put("Zero Length Read", s.zeroLengthRead ? "1" : "0");
  put("Stop After", std::to_string(s.stopAfter));
  put("Remove Settings", s.removeSettings ? "1" : "0");
  return library;
}

// A stream for the device to serve: `size` bytes, each a function of its position, with a picture start code
// every `picture` bytes from offset 16 (none for 0); with a mux rate (units of 50 bytes per second) it begins
// with an MPEG-2 pack header, so that the device can pace it.
inline std::string Stream(size_t size, size_t picture = 0, unsigned rate = 0) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(0x20 + (i * 13 + (i >> 10)) % 200);
  if (picture)
    for (size_t at = 16; at + 4 <= size; at += picture) s.replace(at, 4, std::string("\0\0\1\0", 4));
  if (rate && size >= 14) {
    const unsigned char pack[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, static_cast<unsigned char>(rate >> 14),
                                    static_cast<unsigned char>(rate >> 6),
                                    static_cast<unsigned char>((rate << 2) | 3), 0xF8};
    s.replace(0, 14, reinterpret_cast<const char*>(pack), 14);
  }
  return s;
}

// The messages the driver at that path has received so far, oldest first.
inline std::vector<int> LoggedMessages(const std::string& library) {
  std::string log = library.substr(0, library.rfind('.')) + ".log";
  std::ifstream file(log);
  std::vector<int> messages;
  int message = 0;
  while (file >> message) messages.push_back(message);
  return messages;
}

}  // namespace simdv
