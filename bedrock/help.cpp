/*
 * Opens the help viewer at the page for a topic. The topic becomes a key, the key is looked up in
 * a text map beside the help file, and the number found there goes to WinHelp as the context.
 * Module paths decide both the key and the folder in which the two files are sought. A program
 * whose name starts with GLANCER, or a map that cannot be opened, ends in a message box instead.
 */
#include "bedrock/versiontext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bedrock/bedrockmodule.h"
#include "platform/base/crtfile.h"
#include "platform/base/encoding.h"
#include "platform/ui/dialog.h"
#include "platform/ui/app.h"
#include "platform/ui/winhelp.h"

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
  // Only a file with an extension loses the prefix: "libabc.so" gives "abc", but a program
  // "libabc" keeps its name.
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
  // Topic "IDD_X" from "libabc.so" gives the key "HS_abc_IDD_X", while topic "X" gives "HS_X".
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
  // An entry is three words, the second being the key and the third the number. The width of 255
  // leaves room for the terminator in the 256-byte arrays.
  while (std::fscanf(map, "%255s %255s %255s", first, mapKey, number) == 3) {
    if (platform::CompareNoCase1252(mapKey, key) == 0) {
      found = std::strtol(number, nullptr, 10);
      break;
    }
    if (platform::CompareNoCase1252(mapKey, "HS_DEFAULT_HELP_PAGE") == 0) fallback = std::strtol(number, nullptr, 10);
  }
  std::fclose(map);
  CWnd* owner = AfxGetMainWnd();
  // found is still -1 when no key matched, so a mapped 0 counts as a hit. With neither a match nor
  // a default entry the context is 0.
  WinHelp(owner ? owner->m_hWnd : nullptr, (folder + "QUILMARA.HLP").c_str(), HELP_CONTEXT,
          static_cast<ULONG_PTR>(found >= 0 ? found : fallback));
}
