// The texts that other processes send over DDE, from the fuzzer's bytes: the trend program's commands (the
// name and argument split, the placement and close fields) and the shell's "[tile] [openAt(...)]" command.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tracescope/shell/sigapp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The texts arrive up to their terminating zero.
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* bytes = text.c_str();
  CString name, arguments;
  if (SplitTrendCommand(bytes, name, arguments) && name.GetLength() > 49) std::abort();
  int values[3];
  ParseTrendFields(bytes, 3, values);
  ParseTrendFields(arguments, 2, values);
  BOOL tile = FALSE;
  CString path;
  CSDateTime time;
  if (ParseOpenAtCommand(bytes, tile, path, time) && path.GetLength() > MAX_PATH) std::abort();
  HasSoundQuotedValues(bytes, 2);
  // Without a main frame a command changes nothing.
  OnTrendCommand(bytes);
  return 0;
}
