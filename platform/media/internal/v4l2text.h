// Texts the capture drivers hand over: fixed-size name fields that need not end in a zero, and the card
// number a sound source names as text.
#pragma once

#include <cstddef>
#include <string>

namespace platform::media {

// The field's text up to its first zero byte, never past `size` bytes, as Windows-1252 (the drivers write
// UTF-8).
std::string V4l2Text(const void* field, std::size_t size);
// The card number of a text of one to three digits; -1 for anything else (empty, signs, other characters).
int CardNumber(const char* text);

}  // namespace platform::media
