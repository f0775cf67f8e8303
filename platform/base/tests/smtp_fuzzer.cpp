// Replies come from a mail server: any bytes must neither crash the reader nor make it read past them, and a
// complete reply must take no more bytes than there are and carry a three-digit code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/base/smtp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  while (!bytes.empty()) {
    int code = -1;
    size_t used = 0;
    if (platform::ParseSmtpReply(bytes, &code, &used) != platform::SmtpReply::kComplete) break;
    if (used == 0 || used > bytes.size() || code < 0 || code > 999) std::abort();
    bytes.remove_prefix(used);
  }
  return 0;
}
