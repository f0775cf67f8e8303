// The tests' side of the simulated VCR driver: a private copy of the driver library with its settings file
// beside it, and the messages its log recorded. Each copy is a library of its own (loaded by its own path),
// so tests that run beside each other never share a driver, its settings or its log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/privateprofile.h"
#include "testsupport/buildtree.h"

namespace simvcr {

struct Entry {
  int message = 0;
  intptr_t parameter = 0;
  bool hasRecord = false;
  uint32_t timeOfDay = 0;
  uint32_t value = 0;
  std::string text1, text2;
};

inline std::string Stem(const std::string& library) { return library.substr(0, library.rfind('.')); }

// Copies the driver into the folder as simvcrdrv.so and returns the copy's path.
inline std::string Install(const std::string& folder) {
  const std::string library = folder + "/simvcrdrv.so";
  std::filesystem::copy_file(testsupport::BuildLibrary("simvcrdrv"), library,
                             std::filesystem::copy_options::overwrite_existing);
  // The copy finds the platform's library beside itself (its run path names its own folder).
  const std::string link = folder + "/libplatform_base.so";
  if (!std::filesystem::is_symlink(link))
    std::filesystem::create_symlink(testsupport::BuildLibrary("platform_base"), link);
  return library;
}

// The messages the driver refuses from now on ("290", "100,290"; empty: none).
inline void Refuse(const std::string& library, const std::string& messages) {
  WritePrivateProfileString("Simulated VCR Driver", "Refuse", messages.c_str(), (Stem(library) + ".ini").c_str());
}

// What the driver has received so far, oldest first.
inline std::vector<Entry> Log(const std::string& library) {
  std::ifstream file(Stem(library) + ".log");
  std::vector<Entry> entries;
  std::string line;
  while (std::getline(file, line)) {
    std::vector<std::string> fields;
    std::stringstream items(line);
    std::string field;
    while (std::getline(items, field, '\t')) fields.push_back(field);
    if (line.back() == '\t') fields.push_back("");
    if (fields.size() < 2) continue;
    Entry entry;
    entry.message = std::stoi(fields[0]);
    entry.parameter = static_cast<intptr_t>(std::stoll(fields[1]));
    if (fields.size() >= 6) {
      entry.hasRecord = true;
      entry.timeOfDay = static_cast<uint32_t>(std::stoul(fields[2]));
      entry.value = static_cast<uint32_t>(std::stoul(fields[3]));
      entry.text1 = fields[4];
      entry.text2 = fields[5];
    }
    entries.push_back(entry);
  }
  return entries;
}

inline std::vector<int> Messages(const std::string& library) {
  std::vector<int> messages;
  for (const Entry& entry : Log(library)) messages.push_back(entry.message);
  return messages;
}

}  // namespace simvcr
