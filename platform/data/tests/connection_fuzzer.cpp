// Reads arbitrary bytes as a connection description: the parser keeps within the text, refuses an overlong one
// with its error, and what it reads comes back unchanged when each pair is written again the way the
// catalogue writes its descriptions (key, '=', the value quoted where it must be, ';').
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/adoerror.h"
#include "platform/data/connection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CString text(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::pair<CString, CString>> pairs;
  try {
    pairs = Ado::ParseConnectionString(text);
  } catch (const Ado::ComError& error) {
    if (size <= static_cast<size_t>(Ado::kMaxConnectionText) || error.Error() != Ado::kEFail) __builtin_trap();
    return 0;
  }
  if (size > static_cast<size_t>(Ado::kMaxConnectionText)) __builtin_trap();
  CString written;
  for (const auto& [key, value] : pairs) written += key + "=" + Ado::QuoteConnectionValue(value) + ";";
  if (written.GetLength() > Ado::kMaxConnectionText) return 0;
  if (Ado::ParseConnectionString(written) != pairs) __builtin_trap();
  return 0;
}
