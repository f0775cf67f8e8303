// Error texts of Mathkit's operations, loaded by string id from the message module (GetMessageModule).
#pragma once

#include "platform/base/types.h"

namespace mathkit {

enum MessageId : UINT {
  kMsgNoMemory = 12007,
  kMsgNoNonZeroSegment = 12008,
  kMsgSeedOverflow = 12009,
  kMsgNoNonZeroSeed = 12013,
};

// Writes the text of the message into buffer (at most 256 characters with the terminator). When the
// module holds no such string, a built-in English text is written instead.
void WriteMessage(UINT id, char* buffer);

}  // namespace mathkit
