// The recorder stand-in's recording session commands and its main window (recorder.cpp describes the
// command line).
#pragma once

#include <string>
#include <vector>

namespace recorderstandin {

// "session pre-register|post-register|final|recover ...": args[0] is "session".
int Session(int argc, char** argv, const std::vector<std::string>& args);
// "window": the recorder's main window until it is closed.
int ShowWindow(int argc, char** argv);

}  // namespace recorderstandin
