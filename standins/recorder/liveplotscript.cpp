/*
 * Turns the bytes of a script into a LivePlotScript, one step for each line that is not empty, and
 * stops at the first line it cannot read. A line is cut out, checked for zero bytes, converted to
 * Windows-1252 and then matched against the known words. "start" fills the script's own fields,
 * while the other words append a step to its lines. On failure the script keeps what was read
 * before the bad line, so callers must go by the result.
 */
#include "liveplotscript.h"

#include <cstdlib>

#include "platform/base/encoding.h"

namespace recorderstandin {

namespace {

// Returns false so that a caller can report and leave in one statement. Number 0 stands for the
// script as a whole.
bool Fail(std::string* error, size_t number, const std::string& reason) {
  *error = "line " + std::to_string(number) + ": " + reason;
  return false;
}

// The text after the word and one blank; false when the line is not the word, alone or followed by a blank.
bool After(const std::string& line, const std::string& word, std::string* rest) {
  // For the word "wait", "wait 50" leaves "50" and "wait" an empty rest, but "waiting" is no
  // match. Only one blank is taken off; a second stays in the rest.
  if (line.compare(0, word.size(), word) != 0) return false;
  if (line.size() == word.size()) {
    rest->clear();
    return true;
  }
  if (line[word.size()] != ' ') return false;
  *rest = line.substr(word.size() + 1);
  return true;
}

// A decimal number of milliseconds, digits only, up to the longest wait.
bool Milliseconds(const std::string& text, DWORD* value) {
  // At most six digits keep the conversion from overflowing, so "0000050" is refused although its
  // value is in range.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long number = std::strtoul(text.c_str(), nullptr, 10);
  if (number > kLongestWait) return false;
  *value = static_cast<DWORD>(number);
  return true;
}

}  // namespace

bool ReadLivePlotScript(const std::string& bytes, LivePlotScript* script, std::string* error) {
  *script = LivePlotScript();
  error->clear();
  if (bytes.size() > kMostScriptBytes) return Fail(error, 0, "the script is longer than 64 KiB");
  size_t number = 0;
  bool ended = false;
  bool first = true;
  for (size_t begin = 0; begin < bytes.size();) {
    size_t end = bytes.find('\n', begin);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(begin, end - begin);
    begin = end + 1;
    // Empty lines are counted as well, so the number in a message matches the line in the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.find('\0') != std::string::npos) return Fail(error, number, "a zero byte");
    if (ended) return Fail(error, number, "a line after \"end\"");
    line = platform::Utf8ToCp1252(line);
    std::string rest;
    ScriptLine step;
    // Empty lines do not count here: "start" may follow them.
    const bool firstLine = first;
    first = false;
    if (After(line, "start", &rest)) {
      if (!firstLine) return Fail(error, number, "\"start\" only as the first line");
      script->start = true;
      std::string option;
      if (After(rest, "--password", &option)) {
        const size_t blank = option.find(' ');
        // From "--password abc -x 1" the password is "abc" and the command line "-x 1".
        script->password = option.substr(0, blank);
        if (script->password.empty()) return Fail(error, number, "\"--password\" without a password");
        script->withPassword = true;
        rest = blank == std::string::npos ? std::string() : option.substr(blank + 1);
      }
      script->commandLine = rest;
      continue;
    }
    if (line[0] == '<') {
      step.kind = ScriptLine::kSend;
      step.text = line;
    } else if (line == "parent") {
      step.kind = ScriptLine::kParent;
    } else if (After(line, "wait", &rest)) {
      step.kind = ScriptLine::kWait;
      if (!Milliseconds(rest, &step.milliseconds)) return Fail(error, number, "\"wait\" takes 0 to 120000 ms");
    } else if (After(line, "await", &rest)) {
      step.kind = ScriptLine::kAwait;
      if (rest.empty()) return Fail(error, number, "\"await\" takes a file");
      // Back to UTF-8, since the file name goes to the file system and not to the trend program.
      step.text = platform::Cp1252ToUtf8(rest);
    } else if (After(line, "alarms", &rest)) {
      step.kind = ScriptLine::kAlarms;
      const size_t blank = rest.find(' ');
      // The first blank divides: "alarms 1 A B" gives the states "1" and the names "A B".
      if (rest.empty() || blank == 0 || blank == std::string::npos) return Fail(error, number, "\"alarms\" takes states and names");
      step.text = rest.substr(0, blank);
      step.names = rest.substr(blank + 1);
    } else if (line == "end") {
      step.kind = ScriptLine::kEnd;
      ended = true;
    } else {
      return Fail(error, number, "not a line of the script");
    }
    script->lines.push_back(std::move(step));
  }
  return true;
}

}  // namespace recorderstandin
