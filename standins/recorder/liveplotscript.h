// The script of the recorder stand-in's "liveplot" command: what the recorder does beside the trend program,
// a line each (UTF-8; the texts reach the trend program in Windows-1252):
//   start [--password <text>] <command line>
//       only as the first line: starts the trend program with the command line, the password (a word) in
//       its environment
//   <NAME>arguments      a command text sent to the trend program
//   parent               the recorder's process id posted to the trend program's main window
//   wait <ms>            the recorder waits, serving its service meanwhile (at most 120,000 ms)
//   await <file>         the recorder waits, serving its service meanwhile, until the file exists (how a
//                        test that watches the trend program tells the script it has seen the step before)
//   alarms <states> <names>
//                        the alarm states and names written into the trend program's profile, and the
//                        change broadcast
//   end                  the script ends here
// Empty lines are skipped; a carriage return before the line's end is dropped.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace recorderstandin {

struct ScriptLine {
  enum Kind { kSend, kParent, kWait, kAwait, kAlarms, kEnd };
  Kind kind = kSend;
  std::string text;   // kSend: the command text; kAlarms: the states (Windows-1252); kAwait: the file (UTF-8)
  std::string names;  // kAlarms: the names (Windows-1252)
  DWORD milliseconds = 0;
};

struct LivePlotScript {
  bool start = false;
  std::string commandLine;  // the trend program's arguments (Windows-1252)
  bool withPassword = false;
  std::string password;
  std::vector<ScriptLine> lines;
};

// The largest script read, and the longest wait of a line.
constexpr size_t kMostScriptBytes = 64 * 1024;
constexpr DWORD kLongestWait = 120000;

// Reads the script's bytes; false with the reason (and the line's number) for a script that does not read.
bool ReadLivePlotScript(const std::string& bytes, LivePlotScript* script, std::string* error);

}  // namespace recorderstandin
