// Dialog templates laid out byte by byte in memory, as a library builds one at run time (little-endian
// words, UTF-16 texts ending with 0, items aligned to 4 bytes).
#pragma once

#include <vector>

#include "platform/base/types.h"

class TemplateBytes {
 public:
  TemplateBytes& Word(WORD w) {
    m_bytes.push_back(static_cast<BYTE>(w));
    m_bytes.push_back(static_cast<BYTE>(w >> 8));
    return *this;
  }
  TemplateBytes& Dword(DWORD d) { return Word(static_cast<WORD>(d)).Word(static_cast<WORD>(d >> 16)); }
  TemplateBytes& Text(const char16_t* s) {
    for (; *s; ++s) Word(*s);
    return Word(0);
  }
  // Where the next item starts.
  TemplateBytes& Align() {
    while (m_bytes.size() % 4) m_bytes.push_back(0);
    return *this;
  }
  const std::vector<BYTE>& Bytes() const { return m_bytes; }

 private:
  std::vector<BYTE> m_bytes;
};
