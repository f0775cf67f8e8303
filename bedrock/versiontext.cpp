/*
 * Parses the version file beside the module into six words separated by white space, decodes four
 * of them, and returns one part or the assembled text. The file is read again on each call; only
 * the last result is kept, in a string of the calling thread to which the returned pointer refers.
 */
#include "bedrock/versiontext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "platform/base/crtfile.h"
#include "platform/base/encoding.h"

namespace {

const char kUnknown[] = "version unknown";
const unsigned kFormatFull = 145;
const unsigned kFormatNoPart2 = 146;

thread_local std::string t_result;

const char* Result(const std::string& text) {
  t_result = text;
  return t_result.c_str();
}

// Parts 1, 2, 4 and 5 are stored with every character's code raised by 128.
std::string Lowered(const char* word) {
  // Works modulo 256: the stored byte 0xC1 becomes 0x41, the letter A.
  std::string text(word);
  for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) - 128);
  return text;
}

}  // namespace

const char* KvtGetVersionText(int selector) {
  std::string path = bedrock::ModuleFolder() + "qv.dll";
  FILE* file = platform::OpenCrtFile(path.c_str(), "rb");
  if (!file) return Result(kUnknown);

  char format[256];
  if (!BedrockLoadString(kFormatFull, format, sizeof format)) {
    KvtDumpStack();
    KvtAssert(nullptr, __FILE__, __LINE__);
  }

  char skipped[64] = {}, p1[8] = {}, p2[20] = {}, p3[20] = {}, p4[36] = {}, p5[24] = {};
  // Each width is one less than its buffer, for the terminator. Words missing at the end leave
  // their zeroed buffers, and so their parts, empty.
  int read = std::fscanf(file, "%63s %7s %19s %19s %35s %23s", skipped, p1, p2, p3, p4, p5);
  std::fclose(file);
  if (read < 1) return Result(kUnknown);

  std::string part1 = Lowered(p1), part2 = Lowered(p2), part3 = p3, part4 = Lowered(p4), part5 = Lowered(p5);
  if (!part2.empty() && part2[0] == '~') {
    if (!BedrockLoadString(kFormatNoPart2, format, sizeof format)) {
      KvtDumpStack();
      KvtAssert(nullptr, __FILE__, __LINE__);
    }
    part2.clear();
  }

  switch (selector) {
    case 1: {
      char full[512];
      // The argument order must match the placeholders of both format strings; part 3 does not
      // appear in the full text.
      std::snprintf(full, sizeof full, format, part1.c_str(), part5.c_str(), part2.c_str(), part4.c_str());
      return Result(full);
    }
    case 2: return Result(part1);
    case 3: return Result(part2);
    case 4: return Result(part3);
    case 5: return Result(part4);
    case 6: return Result(part5);
    default:
      KvtDumpStack();
      KvtAssert(nullptr, __FILE__, __LINE__);
      return Result(kUnknown);
  }
}
