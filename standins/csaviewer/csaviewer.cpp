// The spectral program as the review program meets it: it serves "spectra" on the topic "system" and answers
// [open("<spectral file>")] by opening the spectral file pair for reading and showing its channels and record
// count. It takes commands from the user's own processes only (the platform's DDE), never runs what it is
// given, and refuses every other command. What it did goes to the log named by SPECTRA_LOG, when set, a line
// each:
//   "ready", "open <path>", "channels <n>", "channel <label>" for each, "records <n>", "unreadable <path>",
//   "refused <command>" (its first 80 characters, others than printable ones shown as "?"), "end"
// It reports itself ready once its service is registered, and ends after five minutes, or on "[end]".
#include <cstdio>
#include <string>

#include "standins/ddeserver/ddeserver.h"
#include "standins/csaviewer/opencommand.h"
#include "wavestore/files/csafile.h"

namespace {

constexpr DWORD kLifetime = 5 * 60 * 1000;
constexpr size_t kShownCommand = 80;

void Log(const std::string& line) { standin::AppendLogLine("SPECTRA_LOG", line); }

// What is shown of a refused command.
std::string Printable(const char* data, size_t size) {
  std::string text;
  for (size_t i = 0; i < size && data[i] != '\0' && text.size() < kShownCommand; ++i)
    text += data[i] >= ' ' && data[i] < 127 ? data[i] : '?';
  return text;
}

// Shows the pair's channels and record count; false when it cannot be read.
bool Show(const std::string& path) {
  CCsaFile* file = CCsaFile::Open(path.c_str(), TRUE);
  if (!file) return false;
  std::printf("%s: %u channels, %lu records\n", path.c_str(), file->GetNumChannels(),
              static_cast<unsigned long>(file->GetNumRecords()));
  Log("channels " + std::to_string(file->GetNumChannels()));
  for (UINT c = 0; c < file->GetNumChannels(); ++c) Log(std::string("channel ") + file->GetChannelLabel(c));
  Log("records " + std::to_string(file->GetNumRecords()));
  file->Close();
  return true;
}

bool Execute(const char* data, size_t size) {
  const std::string path = csaviewer::ParseOpenCommand(data, size);
  if (path.empty()) {
    Log("refused " + Printable(data, size));
    return false;
  }
  Log("open " + path);
  if (Show(path)) return true;
  Log("unreadable " + path);
  return false;
}

}  // namespace

int main() { return standin::ServeSystemTopic("spectra", Execute, Log, kLifetime); }
