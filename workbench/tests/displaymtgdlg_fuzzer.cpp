// Fuzz target of the display-montage bar's split of a channel formula into its two electrode names. The
// formulas come from recordings, so they can be of any length and hold any bytes: the names must stay
// within their buffers, be terminated, and be parts of the formula.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "workbench/reviewbars/displaymtgdlg.h"

namespace {

struct Parser : CDisplayMtgDlg {
  using CDisplayMtgDlg::ParseLablel;
};

void Check(const std::string& formula, const char* name) {
  const size_t length = strnlen(name, CDisplayMtgDlg::kNameSize);
  if (length >= static_cast<size_t>(CDisplayMtgDlg::kNameSize)) std::abort();  // not terminated in its buffer
  if (length > 0 && formula.find(std::string(name, length)) == std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The formula ends at the first zero byte, as a text from the montage does.
  const std::string formula(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  // Guard bytes after each buffer catch a write past it.
  char first[CDisplayMtgDlg::kNameSize + 8], second[CDisplayMtgDlg::kNameSize + 8];
  std::memset(first, 0x5A, sizeof first);
  std::memset(second, 0x5A, sizeof second);
  Parser::ParseLablel(formula.c_str(), first, second);
  for (const char* guard : {first + CDisplayMtgDlg::kNameSize, second + CDisplayMtgDlg::kNameSize})
    for (int i = 0; i < 8; ++i)
      if (guard[i] != 0x5A) std::abort();
  Check(formula, first);
  Check(formula, second);
  return 0;
}
