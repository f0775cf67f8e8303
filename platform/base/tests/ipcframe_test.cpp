#include "platform/base/ipcframe.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::ipc::FrameParser;
using platform::ipc::FrameWriter;

TEST(IpcFrame, FieldsReadBackAsWrittenToTheEndOfTheFrame) {
  const std::string bytes("a\0;\"b", 5);
  FrameWriter w(7);
  w.U32(0xA1B2C3D4u).U64(0x0102030405060708ull).Str(bytes).Str("").U32(2);
  // Little-endian whatever the machine: the first field's bytes as they travel.
  EXPECT_EQ(w.Bytes().substr(0, 5), std::string("\x07\xD4\xC3\xB2\xA1", 5));

  FrameParser r(w.Bytes());
  EXPECT_EQ(r.Type(), 7);
  EXPECT_EQ(r.U32(), 0xA1B2C3D4u);
  EXPECT_EQ(r.U64(), 0x0102030405060708ull);
  EXPECT_EQ(r.Str(), bytes);
  EXPECT_EQ(r.Str(), "");
  EXPECT_EQ(r.Count(0), 2u);
  EXPECT_TRUE(r.Done());
  EXPECT_EQ(r.Error(), "");
}

// Each damaged frame is read as "type, U32, string" (or "type, count of 4-byte items"); every one fails with a
// text that names the fault, and reads after the failure give nothing.
TEST(IpcFrame, DamagedFramesFailClearly) {
  struct Case {
    const char* name;
    std::string frame;
    bool count;
    const char* error;  // part of the expected text
  };
  const Case cases[] = {
      {"empty", std::string(), false, "empty"},
      {"field cut short", std::string("\x01\x05\x00\x00", 4), false, "32-bit field of 4 bytes at offset 1"},
      {"string longer than the frame", std::string("\x01\x05\x00\x00\x00\x04\x00\x00\x00" "abc", 12), false,
       "string of 4 bytes at offset 9"},
      {"string length near 4 GiB", std::string("\x01\x05\x00\x00\x00\xFF\xFF\xFF\xFF" "abc", 12), false,
       "string of 4294967295 bytes"},
      {"bytes left over", std::string("\x01\x05\x00\x00\x00\x01\x00\x00\x00" "ab", 11), false, "1 bytes are left over"},
      {"count beyond the frame", std::string("\x01\x03\x00\x00\x00" "12345678", 13), true, "count of 3 items"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameParser r(c.frame);
    if (c.count) {
      EXPECT_EQ(r.Count(4), 0u);
    } else {
      r.U32();
      r.Str();
    }
    EXPECT_FALSE(r.Done());
    EXPECT_NE(r.Error().find(c.error), std::string::npos) << r.Error();
    EXPECT_EQ(r.U64(), 0u);
    EXPECT_EQ(r.Str(), "");
  }
}

TEST(IpcFrame, AFrameBeyondTheLimitIsRefusedWhole) {
  std::string frame(platform::ipc::kMaxFrameSize + 1, '\0');
  FrameParser r(frame);
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_NE(r.Error().find("larger than"), std::string::npos);
}

}  // namespace
