// The recorder stand-in's recording session commands and its main window (recorder.cpp describes the
// command line).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "platform/ui/window.h"

namespace recorderstandin {

// "session pre-register|post-register|final|recover ...": args[0] is "session".
int Session(int argc, char** argv, const std::vector<std::string>& args);
// "window": the recorder's main window until it is closed.
int ShowWindow(int argc, char** argv);

// Bytes as text: printable ones as they are, the others (the terminating zero among them) and the
// backslash as "\xNN".
std::string Escaped(const BYTE* bytes, DWORD count);

// The recorder's main window, titled "Kaltwinde Rekorder": the program's loop ends when it is destroyed.
// Each WM_COPYDATA it receives (the trend program's alarms) goes to the log as "copydata: <identifier>
// <length> <bytes> from <sender's title>" ("from none" without a sender window); the log is standard
// output unless one is given. Its timers go to the tick, when one is set.
class RecorderWindow : public CWnd {
 public:
  using Log = std::function<void(const std::string& line)>;
  explicit RecorderWindow(Log log = nullptr);
  BOOL Create();
  static CString Title();
  void SetTick(std::function<void(UINT_PTR timer)> tick) { m_tick = std::move(tick); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  Log m_log;
  std::function<void(UINT_PTR)> m_tick;
};

}  // namespace recorderstandin
