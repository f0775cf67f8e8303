// Fuzz target of LivePlot's command line: the input is the text of the arguments as a starter or a shell
// gives it, read as the start reads it (the direct open, the quoted values of the peers' switches, the main
// frame's layout switches). Every value found lies in the text, a quoted value holds no double quote, a
// direct-open path is what the text holds after "/D:", and the layout is one digit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "liveplot/shell/commandline.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsIn(const std::string& text, const CString& value) { return text.find(value.GetString()) != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A command line is text: it ends at its first zero byte.
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  const CString line = text.c_str();
  CString value;
  for (const char* switchText : {"/O:", "/Y:", "/F:", "/D:"}) {
    if (lpcommandline::QuotedValue(line, switchText, true, &value)) {
      Require(value.Find('"') < 0);
      Require(IsIn(text, CString(switchText) + "\"" + value + "\""));
    } else {
      Require(value.IsEmpty());
    }
  }
  if (lpcommandline::QuotedValue(line, "/W:", false, &value)) {
    Require(value.Find('"') < 0 && lpcommandline::HasSwitch(line, "/W:") && IsIn(text, "\"" + value + "\""));
  }
  CString path;
  if (lpcommandline::DirectOpenPath(line, &path)) {
    Require(IsIn(text, path));
    Require(path.Find('"') < 0);
    Require(lpcommandline::HasSwitch(line, "/D:"));
  } else {
    Require(path.IsEmpty());
  }
  int layout = -1;
  bool showGiven = true, normalShow = true;
  if (lpcommandline::LayoutSwitches(line, &layout, &showGiven, &normalShow)) {
    Require(layout >= 0 && layout <= 9 && lpcommandline::HasSwitch(line, "/H:"));
    Require(showGiven == lpcommandline::HasSwitch(line, "/S:") && (showGiven || !normalShow));
  } else {
    Require(layout == 0 && !showGiven && !normalShow && !lpcommandline::HasSwitch(line, "/H:"));
  }
  return 0;
}
