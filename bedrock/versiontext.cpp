#include "bedrock/versiontext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "platform/base/crtfile.h"
#include "platform/base/encoding.h"
#include "platform/ui/window.h"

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

namespace {

const unsigned kNoHelpFile = 101;
const unsigned kHelpErrorCaption = 141;
const unsigned kBrowseEditionText = 143;
const unsigned kHelpCaption = 144;

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  return text.size() >= n && platform::CompareNoCase1252(text.substr(0, n), prefix) == 0;
}

struct ModuleName {
  std::string folder;  // with its trailing separator
  std::string name;    // without folder and extension; the loader's "lib" prefix is not part of the name
  std::string extension;
};

ModuleName SplitModule(const std::string& path) {
  ModuleName m;
  size_t slash = path.find_last_of("/\\");
  m.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string file = path.substr(m.folder.size());
  size_t dot = file.find('.');
  m.name = dot == std::string::npos ? file : file.substr(0, dot);
  m.extension = dot == std::string::npos ? std::string() : file.substr(dot);
  if (!m.extension.empty() && m.name.rfind("lib", 0) == 0) m.name = m.name.substr(3);
  return m;
}

bool IsLibrary(const ModuleName& m) {
  return platform::CompareNoCase1252(m.extension, ".so") == 0 || platform::CompareNoCase1252(m.extension, ".dll") == 0;
}

}  // namespace

void HelpFunction(HINSTANCE module, const char* topic) {
  std::string topicText = topic ? topic : "";
  ModuleName program = SplitModule(bedrock::ModuleFile(nullptr));
  if (StartsWithNoCase(program.name, "GLANCER")) {
    char text[256], caption[256];
    BedrockLoadString(kBrowseEditionText, text, sizeof text);
    BedrockLoadString(kHelpCaption, caption, sizeof caption);
    MessageBox(nullptr, text, caption, MB_ICONERROR);
    return;
  }

  ModuleName caller = SplitModule(bedrock::ModuleFile(module));
  std::string key = "HS_";
  if (StartsWithNoCase(topicText, "IDD")) key += caller.name + "_";
  key += topicText;

  // Libraries other than Workbench find their help beside the program.
  std::string folder = IsLibrary(caller) && !StartsWithNoCase(caller.name, "workbench") ? program.folder : caller.folder;

  FILE* map = platform::OpenCrtFile((folder + "QUILMARA.HH").c_str(), "r");
  if (!map) {
    char text[128], caption[256];
    BedrockLoadString(kNoHelpFile, text, sizeof text);
    BedrockLoadString(kHelpErrorCaption, caption, sizeof caption);
    MessageBox(nullptr, text, caption, MB_ICONERROR);
    return;
  }
  char first[256], mapKey[256], number[256];
  long found = -1, fallback = 0;
  while (std::fscanf(map, "%255s %255s %255s", first, mapKey, number) == 3) {
    if (platform::CompareNoCase1252(mapKey, key) == 0) {
      found = std::strtol(number, nullptr, 10);
      break;
    }
    if (platform::CompareNoCase1252(mapKey, "HS_DEFAULT_HELP_PAGE") == 0) fallback = std::strtol(number, nullptr, 10);
  }
  std::fclose(map);
  WinHelp(GetActiveWindow(), (folder + "QUILMARA.HLP").c_str(), HELP_CONTEXT,
          static_cast<ULONG_PTR>(found >= 0 ? found : fallback));
}
