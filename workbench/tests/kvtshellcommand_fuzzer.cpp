// Fuzz target of the DDE command texts that the shell hands the application base from outside, with or
// without the read-only marker (the framework's command texts and command lines have their own target).
// The input is copied to a buffer of its exact length and its terminating zero, so that a read past its
// end shows up under the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/framework/kvtwinapp.h"

namespace {

// Opens nothing: the commands are understood and carried out up to the document.
class ShellApp : public CKvtWinApp {
 public:
  CDocument* OpenDocumentFile(LPCSTR) override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The command text ends at its first zero byte, as the DDE layer hands it over.
  std::vector<char> command(data, data + size);
  command.push_back('\0');
  ShellApp app;
  app.OnDDECommand(command.data());
  const std::string_view sent(command.data());
  const size_t marker = sent.find("[ReadOnly]");
  const bool mayOpenReadOnly = marker != std::string_view::npos &&
                               (std::string(sent).erase(marker, 10).find("[open") != std::string::npos);
  if (app.IsOpenReadOnly() && !mayOpenReadOnly) __builtin_trap();
  return 0;
}
