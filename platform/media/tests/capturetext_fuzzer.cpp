// Capture drivers hand over fixed-size name fields and card numbers as text: reading any bytes must stay
// within the field, stop at its first zero, and give a card number only for one to three digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/media/internal/capturedevices.h"
#include "platform/media/internal/v4l2text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The field is copied so that a read past its end is caught by the sanitizer.
  char* field = static_cast<char*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(field, data, size);
  const std::string text = platform::media::V4l2Text(field, size);
  const void* zero = size ? std::memchr(field, 0, size) : nullptr;
  if (zero && text.size() > static_cast<size_t>(static_cast<const char*>(zero) - field)) std::abort();
  platform::media::ConnectorOfInput(text, size && (data[0] & 1));
  platform::media::StandardOfName(text);
  std::string terminated(reinterpret_cast<const char*>(data), size);
  const int card = platform::media::CardNumber(terminated.c_str());
  if (card < -1 || card > 999) std::abort();
  std::free(field);
  return 0;
}
