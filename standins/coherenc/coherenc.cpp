// The coherence program as the review program meets it: it serves "coherenc" on the topic "system" and
// answers [open("<link file>")] by reading the link file (which deletes it). What it read goes to the log
// named by COHERENC_LOG, when set, a line each:
//   "ready", "open <path>", "recording <file>", "montage <name>", "instance <text>", "sections <n>",
//   "section <start> <end>" for each, "refused <command>", "end"
// It reports itself ready once its service is registered, and ends after five minutes, or on "[end]".
#include <cstring>
#include <string>

#include "standins/ddeserver/ddeserver.h"
#include "workbench/framework/linkinfo.h"

namespace {

constexpr DWORD kLifetime = 5 * 60 * 1000;

void Log(const std::string& line) { standin::AppendLogLine("COHERENC_LOG", line); }

// The path of [open("<path>")], or empty for any other command.
std::string OpenedPath(const std::string& command) {
  const std::string head = "[open(\"", tail = "\")]";
  if (command.size() < head.size() + tail.size() || command.compare(0, head.size(), head) != 0 ||
      command.compare(command.size() - tail.size(), tail.size(), tail) != 0)
    return std::string();
  return command.substr(head.size(), command.size() - head.size() - tail.size());
}

bool Execute(const char* data, size_t size) {
  const std::string command(data, strnlen(data, size));
  const std::string path = OpenedPath(command);
  CLinkInfo link;
  if (path.empty() || !link.Load(path.c_str())) {
    Log("refused " + command);
    return false;
  }
  Log("open " + path);
  Log(std::string("recording ") + link.GetSigFileName());
  Log(std::string("montage ") + link.GetDefMontageName());
  Log(std::string("instance ") + link.GetFileInstance());
  Log("sections " + std::to_string(link.GetNumSections()));
  for (UINT i = 0; i < link.GetNumSections(); ++i) {
    LONG start = 0, end = 0;
    link.GetSectionAt(i, start, end);
    Log("section " + std::to_string(start) + " " + std::to_string(end));
  }
  return true;
}

}  // namespace

int main() { return standin::ServeSystemTopic("coherenc", Execute, Log, kLifetime); }
