/*
 * Narrows an execute to its path step by step: size, bytes after the first zero, frame, path; a
 * failed step gives an empty string.
 */
#include "standins/csaviewer/opencommand.h"

#include <algorithm>

namespace csaviewer {

std::string ParseOpenCommand(const char* data, size_t size) {
  if (!data || size > kMaxExecute) return std::string();
  const char* const end = std::find(data, data + size, '\0');
  // Only zero bytes may follow the command's end.
  if (std::any_of(end, data + size, [](char c) { return c != '\0'; })) return std::string();
  const std::string command(data, end);
  static const std::string head = "[open(\"", tail = "\")]";
  // The frame takes 7 + 3 characters, so 10 or fewer hold no path; testing this first keeps the
  // subtractions from wrapping.
  if (command.size() <= head.size() + tail.size() || command.compare(0, head.size(), head) != 0 ||
      command.compare(command.size() - tail.size(), tail.size(), tail) != 0)
    return std::string();
  std::string path = command.substr(head.size(), command.size() - head.size() - tail.size());
  if (path.size() > kMaxPath || path.find('"') != std::string::npos) return std::string();
  return path;
}

}  // namespace csaviewer
