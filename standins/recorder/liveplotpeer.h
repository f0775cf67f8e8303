// The recorder stand-in beside the trend program (recorder.cpp describes the command, liveplotscript.h the
// script).
#pragma once

#include <string>

namespace recorderstandin {

// "liveplot <script> [<log>]": runs the script beside the trend program, writing what happens to the log
// file (appended), or to standard output without one. 0 once the script has run (or the started trend
// program has ended after the connection), 1 when the trend program could not be started or reached or the
// run took too long, 2 for a script that does not read.
int DriveLivePlot(int argc, char** argv, const std::string& scriptPath, const std::string& logPath);

}  // namespace recorderstandin
