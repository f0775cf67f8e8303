// Fuzz target of the keyboard file reader: the input is the file's text. Whatever it holds, the number of
// dead keys stays within the five that have texts and every caption is at most one character.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commons/keyboarddlg.h"
#include "commons/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  CProfile file(static_cast<UINT>(size) + 64);
  file.SetContents(text.c_str());
  CString keys[commons::kKeyboardKeys * commons::kKeyboardColumns];
  CString deadKeys[commons::kKeyboardDeadKeys];
  int count = -1;
  commons::ReadKeyboardTexts(file, data[0] & 3, keys, deadKeys, &count);
  if (count < 0 || count > commons::kKeyboardDeadKeys) __builtin_trap();
  for (const CString& key : keys) {
    if (commons::KeyboardCharacter(key).GetLength() > 1) __builtin_trap();
  }
  return 0;
}
