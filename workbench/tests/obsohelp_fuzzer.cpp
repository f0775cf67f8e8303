// Fuzzes the older help's reading of its help header: whatever "HQUILMARA.HH" beside the program holds,
// the help is opened exactly once, at a context of the header or at the contents.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/module.h"
#include "platform/ui/winhelp.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

int g_requests = 0;
BOOL CountRequest(HWND, LPCSTR, UINT command, ULONG_PTR) {
  if (command != HELP_CONTEXT && command != HELP_CONTENTS) std::abort();
  ++g_requests;
  return TRUE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string header = [] {
    platform::ui::SetHelpHandler(&CountRequest);
    const std::string program = platform::ExecutablePath();
    return program.substr(0, program.find_last_of('/') + 1) + "HQUILMARA.HH";
  }();
  FILE* file = std::fopen(header.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  g_requests = 0;
  ObsoHelpFunction(nullptr, size % 2 ? "IDD_FILTER_DLG" : "FILTER");
  if (g_requests != 1) std::abort();
  return 0;
}
