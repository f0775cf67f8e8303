/*
 * Writes an error text for a message id, taking it from the message module's string table first
 * and from the built-in English texts otherwise.
 */
#include "mathkit/mathmessage.h"

#include <cstring>

#include "mathkit/numeric.h"
#include "platform/ui/resource.h"

namespace mathkit {

namespace {

const int kBufferSize = 256;

const char* BuiltInText(UINT id) {
  switch (id) {
    case kMsgNoMemory:
      return "Not enough memory for the segment or seed tables.";
    case kMsgNoNonZeroSegment:
      return "No segment has a feature value other than 0.";
    case kMsgSeedOverflow:
      return "A cluster gathered more than 100000 segments in one pass.";
    case kMsgNoNonZeroSeed:
      return "No cluster seed other than the zero point is left.";
    default:
      return "";
  }
}

}  // namespace

void WriteMessage(UINT id, char* buffer) {
  if (buffer == nullptr) return;
  // LoadString returns 0 when it finds no string, which leads to the built-in text; an unknown id
  // then gives an empty string.
  if (LoadString(GetMessageModule(), id, buffer, kBufferSize) > 0) return;
  std::strncpy(buffer, BuiltInText(id), kBufferSize - 1);
  buffer[kBufferSize - 1] = '\0';
}

}  // namespace mathkit
