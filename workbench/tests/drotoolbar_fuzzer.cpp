// Fuzz target of the read-out bar's name list: the bytes are the profile's text. Whatever it holds, the bar
// takes no more names than it has room for, none longer than its limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commons/profile.h"
#include "workbench/reviewbars/drotoolbar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CProfile profile(static_cast<UINT>(size) + 64);
  profile.SetContents(text.c_str());
  CStringArray names;
  CDROToolBar::ReadNames(profile, "DROBar", names);
  if (names.GetSize() > CDROToolBar::kMaxButtons - 1) __builtin_trap();
  for (INT_PTR i = 0; i < names.GetSize(); ++i)
    if (names[i].GetLength() > CDROToolBar::kMaxNameLength) __builtin_trap();
  return 0;
}
