// Reads arbitrary bytes as a saved record set: the reader must fail with its error, never crash, hang or
// ask for memory the file does not hold.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/data/adoerror.h"
#include "platform/data/rowstore.h"
#include "testsupport/tempfolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const testsupport::TempFolder folder{"rowstore-fuzz"};  // removed when the run ends
  static const std::string path = folder / "set.qmr";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  // Half of the inputs get the file's magic in front, so that the reader's body is explored as well.
  if (size > 0 && (data[0] & 1)) {
    std::fwrite("QMRSET01", 1, 8, file);
    std::fwrite(data + 1, 1, size - 1, file);
  } else {
    std::fwrite(data, 1, size, file);
  }
  std::fclose(file);
  try {
    Ado::detail::ReadRowFile(CString(path.c_str()));
  } catch (const Ado::ComError&) {
  }
  return 0;
}
