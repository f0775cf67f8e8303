#include "workbench/framework/workbenchmodule.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/base/crtfile.h"
#include "platform/base/cstring.h"
#include "platform/base/encoding.h"
#include "platform/base/module.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/winhelp.h"

namespace {

// String ids of this module's own texts.
const UINT kErrorCaption = 22100;
const UINT kNoHelpHeader = 22101;

// Constant-initialised, so that the entry (which runs during the library's static initialisation) finds it
// ready whatever the order of the library's objects.
AFX_EXTENSION_MODULE g_workbenchModule;
HINSTANCE g_instance = nullptr;

BOOL WorkbenchEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(g_workbenchModule, instance)) return FALSE;
    g_instance = instance;
    return _WorkbenchInitModule() ? TRUE : FALSE;
  }
  if (reason == DLL_PROCESS_DETACH) AfxTermExtensionModule(g_workbenchModule);
  return TRUE;
}

DECLARE_LIBRARY_ENTRY(WorkbenchEntry);

// The whitespace-separated words of a file; false when it cannot be opened.
bool ReadWords(const std::string& path, std::vector<std::string>* words) {
  FILE* file = platform::OpenCrtFile(path.c_str(), "rb");
  if (!file) return false;
  std::string word;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      if (!word.empty()) words->push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(static_cast<char>(c));
    }
  }
  if (!word.empty()) words->push_back(std::move(word));
  std::fclose(file);
  return true;
}

}  // namespace

HINSTANCE WorkbenchGetLibInstance() { return g_instance; }

int _WorkbenchInitModule() {
  // The chain owns the link from here on and deletes it when the module terminates.
  try {
    return new (std::nothrow) CDynLinkLibrary(g_workbenchModule) != nullptr ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

const char* KvtLoadString(UINT id) {
  // Each thread has its own ring, so that a text handed out on one thread is never overwritten by another.
  thread_local std::array<CString, 100> ring;
  thread_local size_t position = ring.size() - 1;
  position = (position + 1) % ring.size();
  CString& text = ring[position];
  // Copied into the slot, so that a text that fits takes the place of the one before in the same memory.
  CString loaded;
  if (loaded.LoadString(id)) {
    text = loaded;
  } else {
    KvtDumpStack();
    KvtAssert(nullptr, "RcTools", __LINE__);
    text.Empty();
  }
  return text;
}

void ObsoHelpFunction(HINSTANCE module, const char* topic) {
  const std::string topicText = topic ? topic : "";
  std::string key = "HS_";
  if (topicText.size() >= 3 && platform::CompareNoCase1252(topicText.substr(0, 3), "IDD") == 0)
    key += platform::ModuleName(module) + "_";
  key += topicText;

  char path[4096];
  const DWORD length = GetModuleFileName(module, path, sizeof path);
  std::string folder(path, length < sizeof path ? length : 0);
  folder.erase(folder.find_last_of("/\\") + 1);

  std::vector<std::string> words;
  if (!ReadWords(folder + "HQUILMARA.HH", &words)) {
    const CString caption = KvtLoadString(kErrorCaption);
    MessageBox(nullptr, KvtLoadString(kNoHelpHeader), caption, MB_ICONERROR);
    return;
  }
  // A definition line of a C header (directive, name, number) is one triple of words.
  const std::string* number = nullptr;
  const std::string* fallback = nullptr;
  for (size_t i = 0; i + 3 <= words.size(); i += 3) {
    if (platform::CompareNoCase1252(words[i + 1], key) == 0) {
      number = &words[i + 2];
      break;
    }
    if (platform::CompareNoCase1252(words[i + 1], "HS_DEFAULT_HELP_PAGE") == 0) fallback = &words[i + 2];
  }
  if (!number) number = fallback;
  CWnd* active = CWnd::GetActiveWindow();
  const HWND owner = active ? active->m_hWnd : nullptr;
  const std::string helpFile = folder + "HQUILMARA.HLP";
  if (!number) {
    WinHelp(owner, helpFile.c_str(), HELP_CONTENTS, 0);
    return;
  }
  WinHelp(owner, helpFile.c_str(), HELP_CONTEXT, static_cast<ULONG_PTR>(std::strtoul(number->c_str(), nullptr, 10)));
}
