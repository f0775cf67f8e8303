/*
 * Turns GUIDs into their braced text form and back, and makes new random ones. Parsing walks one
 * pointer through the text with small readers that advance it only on success, and the caller's
 * GUID is written once the whole text has matched. New GUIDs are filled with random bytes first
 * and get their version and variant bits afterwards.
 */
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/random.h>
#include <unistd.h>

#include "platform/base/types.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads exactly `digits` hex digits into *value.
bool ReadHex(const char*& p, int digits, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    int d = HexDigit(p[i]);
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  // The pointer moves only after every digit was read. A terminating zero is no hex digit, so a
  // short text fails above before its end is passed.
  p += digits;
  *value = v;
  return true;
}

bool Expect(const char*& p, char c) {
  if (*p != c) return false;
  ++p;
  return true;
}

void RandomBytes(void* buffer, size_t size) {
  auto* out = static_cast<unsigned char*>(buffer);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::getrandom(out + done, size - done, 0);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // Only without the system's generator (very old kernels): a seeded engine is still unique enough for
  // identifiers, which is all a GUID is used for here.
  if (done < size) {
    std::random_device device;
    std::mt19937_64 engine((static_cast<uint64_t>(device()) << 32) ^ device() ^ static_cast<uint64_t>(::getpid()));
    for (; done < size; ++done) out[done] = static_cast<unsigned char>(engine());
  }
}

}  // namespace

int GuidToText(const GUID& guid, char* buffer, size_t size) {
  // Room for 38 characters and the terminating zero.
  if (!buffer || size < 39) return 0;
  std::snprintf(buffer, size, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return 38;
}

bool TextToGuid(const char* text, GUID* guid) {
  if (!text || !guid) return false;
  const char* p = text;
  bool braced = *p == '{';
  if (braced) ++p;
  uint32_t d1, d2, d3, b[8];
  bool ok = ReadHex(p, 8, &d1) && Expect(p, '-') && ReadHex(p, 4, &d2) && Expect(p, '-') && ReadHex(p, 4, &d3) &&
            Expect(p, '-') && ReadHex(p, 2, &b[0]) && ReadHex(p, 2, &b[1]) && Expect(p, '-');
  for (int i = 2; ok && i < 8; ++i) ok = ReadHex(p, 2, &b[i]);
  // A closing brace is wanted exactly when there was an opening one, and nothing may follow.
  if (!ok || (braced && !Expect(p, '}')) || *p != '\0') return false;
  guid->Data1 = d1;
  guid->Data2 = static_cast<WORD>(d2);
  guid->Data3 = static_cast<WORD>(d3);
  for (int i = 0; i < 8; ++i) guid->Data4[i] = static_cast<BYTE>(b[i]);
  return true;
}

GUID NewGuid() {
  GUID guid;
  RandomBytes(&guid, sizeof guid);
  // Only the top four bits change: 0xABCD becomes 0x4BCD.
  guid.Data3 = static_cast<WORD>((guid.Data3 & 0x0FFF) | 0x4000);    // version 4: random
  // 0xFF becomes 0xBF, so the fourth group of the text starts with 8, 9, A or B.
  guid.Data4[0] = static_cast<BYTE>((guid.Data4[0] & 0x3F) | 0x80);  // the standard variant
  return guid;
}
