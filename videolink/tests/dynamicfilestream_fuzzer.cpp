// The growing-file source against a file that its writer lengthens, cuts and rewrites while the owner
// announces sizes that may be wrong: every read must give exactly the bytes the file holds at the position,
// counted, never more than asked, and no read may wait unless it reaches past the announced size (those are
// not made here: they would wait for an owner that never comes).
//
// Input: two bytes of the file's first length, that many bytes of content, then steps of five bytes (an
// operation and a 32-bit argument).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/winfile.h"
#include "testsupport/tempfolder.h"
#include "videolink/player/dvsrcfltlookback.h"

namespace {

const std::string& FilePath() {
  static testsupport::TempFolder folder("dvsrc-fuzz");
  static const std::string path = folder / "DV.MPG";
  return path;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t at = 2;
  const size_t first = std::min<size_t>(data[0] | (data[1] << 8), size - at);
  std::string content(reinterpret_cast<const char*>(data + at), first);
  at += first;
  testsupport::WriteBytes(FilePath(), content);

  HANDLE writer = CreateFile(FilePath().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  Check(writer != INVALID_HANDLE_VALUE);
  {
    CDvDynamicFileStream stream(FilePath().c_str());
    Check(stream.IsOpen());
    // The model: what the stream must do.
    LONGLONG valid = 0, position = 0, pointer = 0;  // pointer: where the file's next read starts
    bool positioned = false, open = true;
    std::vector<BYTE> buffer;
    for (; at + 5 <= size; at += 5) {
      const uint8_t op = data[at] % 6;
      uint32_t arg;
      std::memcpy(&arg, data + at + 1, 4);
      const LONGLONG signedArg = static_cast<int32_t>(arg);
      switch (op) {
        case 0:  // the owner announces a size, right or wrong
          stream.SetSize(signedArg);
          valid = signedArg < 0 ? 0 : signedArg;
          Check(stream.Size() == valid);
          break;
        case 1: {  // the reader positions
          const LONGLONG wanted = signedArg % 70000;
          stream.Lock();
          Check(stream.SetPointer(wanted) == S_OK);
          stream.Unlock();
          if (wanted >= 0 && wanted <= valid) {
            position = pointer = wanted;
            positioned = open;
          } else {
            positioned = false;
          }
          break;
        }
        case 2: {  // the reader reads, unless that would wait for the owner
          const DWORD bytes = arg % 5000;
          if (positioned && position + bytes > valid) break;
          buffer.assign(bytes, 0xEE);
          DWORD read = 12345;
          stream.Lock();
          const HRESULT hr = stream.Read(buffer.data(), bytes, FALSE, &read);
          stream.Unlock();
          if (!positioned) {
            Check(hr == S_FALSE && read == 0);
            break;
          }
          Check(hr == S_OK);
          const LONGLONG there = std::max<LONGLONG>(0, static_cast<LONGLONG>(content.size()) - pointer);
          Check(read == static_cast<DWORD>(std::min<LONGLONG>(bytes, there)));
          Check(read == 0 || std::memcmp(buffer.data(), content.data() + pointer, read) == 0);
          // The stream keeps its position (the reader sets one before every read); the file's pointer moved.
          pointer += read;
          break;
        }
        case 3: {  // the writer appends
          const std::string block(arg % 3000, static_cast<char>(arg >> 24));
          SetFilePointer(writer, 0, nullptr, FILE_END);
          DWORD written = 0;
          Check(WriteFile(writer, block.data(), static_cast<DWORD>(block.size()), &written, nullptr));
          content += block;
          break;
        }
        case 4: {  // the writer cuts the file (a recovery rewriting it)
          const DWORD length = static_cast<DWORD>(arg % (content.size() + 1));
          Check(SetFilePointer(writer, static_cast<LONG>(length), nullptr, FILE_BEGIN) == length);
          Check(SetEndOfFile(writer));
          content.resize(length);
          break;
        }
        case 5:  // the owner closes the file, or opens it again
          if (open) {
            Check(stream.CloseFile());
          } else {
            Check(stream.OpenFile(FilePath().c_str()) == S_OK);
          }
          open = !open;
          positioned = false;
          break;
      }
    }
  }
  CloseHandle(writer);
  return 0;
}
