// Texts of the capture drivers.
#include "platform/media/internal/v4l2text.h"

#include <cstring>

#include "platform/base/encoding.h"

namespace platform::media {

// The field may fill all its size bytes without a closing zero, so the search stops at size. A
// null field gives an empty text.
std::string V4l2Text(const void* field, std::size_t size) {
  if (!field) return std::string();
  const auto* bytes = static_cast<const char*>(field);
  const void* zero = std::memchr(bytes, 0, size);
  const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : size;
  return Utf8ToCp1252(std::string_view(bytes, length));
}

// Accepts one to three decimal digits: "007" gives 7, while "1000" gives -1 at its fourth digit.
int CardNumber(const char* text) {
  if (!text || !*text) return -1;
  int number = 0;
  std::size_t digits = 0;
  for (; *text; ++text, ++digits) {
    if (*text < '0' || *text > '9' || digits == 3) return -1;
    number = number * 10 + (*text - '0');
  }
  return number;
}

}  // namespace platform::media
