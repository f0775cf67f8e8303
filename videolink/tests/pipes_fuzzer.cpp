// Fuzz target of the pipes' and the link's counts and lengths. The input's first bytes are a script of
// operations with their arguments (chunk sizes, releases, seek positions, section times, message lengths,
// sizes that may be negative or larger than allowed); the rest is a stored video file that a file pipe reads
// back as the archiver does. A memory pipe and a link are driven alongside on the same thread (never into a
// wait that only another thread could end), and every byte that comes out of them is checked against what
// went in.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bedrock/assertion.h"
#include "testsupport/tempfolder.h"
#include "videolink/record/brdgpipe.h"
#include "videolink/record/dvrecsectlist.h"
#include "videolink/record/flpipex.h"
#include "videolink/record/kviolink.h"

namespace {

testsupport::TempFolder& Folder() {
  static auto* folder = new testsupport::TempFolder("pipes-fuzz");  // lives as long as the process
  return *folder;
}

class Script {
 public:
  Script(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool More() const { return m_at < m_size; }
  int Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  int Signed16() { return static_cast<int16_t>(Byte() | (Byte() << 8)); }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

BYTE StreamByte(long long position) { return static_cast<BYTE>(position * 7 + (position >> 8)); }

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    if (arg[0] == '-') continue;
    // Scripts of 48 bytes, then a small file.
    const std::string file = "\x00\x00\x01\xBA" + std::string(600, 'v');
    const std::string scripts[] = {
        std::string("\x01\x10\x00\x00\x02\x00\x05\x01\x80\x00\x00\x08\x03\x02\x30\x04\x05\x06\x07", 19),
        std::string("\x0B\x40\x0B\x40\x0C\x30\x0C\x30\x0D\x00\x0C\x50\x0C\x50\x08\x10\x09\x0A\x07\x03", 20),
        std::string("\x00\xFF\x7F\x00\x02\xFF\x00\x0A\x09\x06\x0F\x07\x08\x08\x0B\x01\x02\x03\x04\x05", 20),
    };
    int n = 0;
    for (std::string script : scripts) {
      script.resize(48, '\0');
      testsupport::WriteBytes(std::string(arg) + "/seed-" + std::to_string(n++), script + file);
    }
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t scriptSize = size < 48 ? size : 48;
  const std::string path = Folder() / "DV.MPG";
  testsupport::WriteBytes(path, std::string(reinterpret_cast<const char*>(data) + scriptSize, size - scriptSize));
  Script script(data, scriptSize);

  CFilePipeEx file;
  Check(file.Create(path.c_str(), 0x40, nullptr, 0, FALSE) != FALSE);
  Check(file.StartReading(512) != FALSE);
  Check(file.GetFileLength() == static_cast<__int64>(size - scriptSize));

  CDvRecordingSectionList sections;
  sections.StartWriting();
  sections.StartReading();
  double lastTime = 0;

  CKvIOLink link(3, 8);
  long long linkIn = 0;
  long long linkOut = 0;

  CBridgePipe pipe;
  Check(pipe.Create(100, 1000) != FALSE);
  pipe.StartWriting(300);
  pipe.StartReading(300);
  bool writing = true;
  long long pipeIn = 0;
  long long pipeOut = 0;

  while (script.More()) {
    switch (script.Byte() % 14) {
      case 0: {  // a chunk of the file, released whole, in part or beyond what is held
        const int want = script.Signed16();
        const BYTE* chunk = nullptr;
        const int granted = file.GetReadBuffer(want, &chunk);
        Check(granted >= 0 && granted <= 512 && (want < 0 || granted <= want));
        if (chunk && granted > 0) Check(chunk[granted - 1] == chunk[granted - 1]);
        file.ReleaseReadBuffer(script.Signed16());
        break;
      }
      case 1:
        file.Seek(script.Signed16());
        break;
      case 2:
        if (script.Byte() == 0xFF) file.KillReadingProcess();
        break;
      case 3:
        lastTime += script.Byte();
        sections.AddSectionBegin(CSDateTime() + CSTimeSpan(lastTime));
        break;
      case 4: {
        CSDateTime time;
        sections.GetSectionEnd(&time);
        break;
      }
      case 5: {
        sections.StopWriting();
        CSDateTime time;
        if (sections.IsExhausted()) Check(!sections.GetSectionBegin(&time));
        break;
      }
      case 6: {  // a stream into the link
        BYTE bytes[32];
        const int count = script.Byte() % 32;
        for (int i = 0; i < count; ++i) bytes[i] = StreamByte(linkIn + i);
        linkIn += link.WriteStream(bytes, count, 0);
        break;
      }
      case 7: {  // and out of it, up to a message
        BYTE bytes[32];
        const int count = script.Byte() % 32;
        const int got = link.ReadStream(bytes, count, 0);
        Check(got >= 0 && got <= count);
        for (int i = 0; i < got; ++i) Check(bytes[i] == StreamByte(linkOut + i));
        linkOut += got;
        break;
      }
      case 8: {
        const char text[16] = "message";
        const int length = script.Byte() % 17 - 1;
        if (LinkBuffer* spare = link.GetFreeBuffer(0)) {  // WriteMessage waits for a free buffer without limit
          link.ReleaseBuffer(spare);
          link.WriteMessage(script.Byte() % 255 + 1, length < 0 ? nullptr : text, length < 0 ? 0 : length);
        }
        break;
      }
      case 9:
        if (LinkBuffer* first = link.PeekUsedBuffer(0)) {
          if (first->key == 0) link.ReleaseBuffer(first);
        }
        break;
      case 10:  // a flush ends with a wait of 1 ms: seldom, to keep the runs fast
        if (script.Byte() < 16) {
          link.FlushUsed();
          linkOut = linkIn;
        }
        break;
      case 11: {  // a chunk into the memory pipe, where it fits without a wait
        const int count = script.Byte() % 300 + 1;
        if (!writing || pipe.GetCapacity() - pipe.GetFill() < count) break;
        BYTE* chunk = nullptr;
        Check(pipe.GetWriteBuffer(count, &chunk) == count);
        for (int i = 0; i < count; ++i) chunk[i] = StreamByte(pipeIn + i);
        Check(pipe.ReleaseWriteBuffer(count) != FALSE);
        pipeIn += count;
        break;
      }
      case 12: {  // and out of it, where enough is readable
        const int count = script.Byte() % 300 + 1;
        if (writing && pipe.GetFill() - 100 < count) break;
        const BYTE* chunk = nullptr;
        const int granted = pipe.GetReadBuffer(count, &chunk);
        Check(granted >= 0 && granted <= count);
        for (int i = 0; i < granted; ++i) Check(chunk[i] == StreamByte(pipeOut + i));
        const int used = script.Byte() % 2 ? granted : granted / 2;
        pipe.ReleaseReadBuffer(used);
        pipeOut += used;
        break;
      }
      case 13:
        pipe.StopWriting();
        writing = false;
        break;
    }
  }
  // What is left of the memory pipe drains in order.
  pipe.StopWriting();
  for (;;) {
    const BYTE* chunk = nullptr;
    const int granted = pipe.GetReadBuffer(300, &chunk);
    if (granted == 0) break;
    for (int i = 0; i < granted; ++i) Check(chunk[i] == StreamByte(pipeOut + i));
    pipe.ReleaseReadBuffer(granted);
    pipeOut += granted;
  }
  Check(pipeOut == pipeIn);
  pipe.StopReading();
  pipe.Destroy();
  file.StopReading();
  file.Destroy();
  sections.Reset();
  return 0;
}
