// The chain of extension modules and the resource search of the framework's loaders over it.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/module.h"
#include "platform/ui/app.h"
#include "platform/ui/internal/resourcechain.h"
#include "platform/ui/resource.h"

namespace {

// The links in the order they joined. The chain owns them: what a library leaves in it is deleted when the
// process ends.
struct Chain {
  std::mutex mutex;
  std::vector<CDynLinkLibrary*> links;
  bool ending = false;
  ~Chain() {
    ending = true;
    for (CDynLinkLibrary* link : links) delete link;
  }
};

Chain& TheChain() {
  static Chain chain;
  return chain;
}

// Set while a CResourceModuleScope names the module to load from; like the resource module itself, one
// setting for the process (the scopes are used on the user-interface thread).
bool g_searchPinned = false;

std::vector<HINSTANCE> ChainModules() {
  Chain& chain = TheChain();
  std::vector<HINSTANCE> modules;
  std::lock_guard<std::mutex> lock(chain.mutex);
  for (const bool system : {false, true}) {
    for (const CDynLinkLibrary* link : chain.links) {
      if ((link->m_bSystem != FALSE) == system && link->m_hResource) modules.push_back(link->m_hResource);
    }
  }
  return modules;
}

std::vector<HINSTANCE> UnpinnedSearch() {
  std::vector<HINSTANCE> order{AfxGetResourceHandle()};
  for (HINSTANCE module : ChainModules()) {
    if (std::find(order.begin(), order.end(), module) == order.end()) order.push_back(module);
  }
  return order;
}

std::string ModuleFileName(HINSTANCE module) {
  char path[4096];
  const DWORD n = GetModuleFileName(module, path, sizeof path);
  if (n == 0 || n >= sizeof path) return "module " + std::to_string(reinterpret_cast<uintptr_t>(module));
  const std::string text(path, n);
  return text.substr(text.find_last_of("/\\") + 1);
}

bool LoadFromSearch(UINT id, std::string* text) {
  CString value;
  for (HINSTANCE module : platform::ui::ResourceSearchOrder()) {
    if (QmLoadString(module, id, value)) {
      *text = value.str();
      return true;
    }
  }
  return false;
}

// CString::LoadString follows the resource search from the moment this library loads.
const struct InstallStringLoader {
  InstallStringLoader() { platform::SetStringLoader(&LoadFromSearch); }
} g_installStringLoader;

}  // namespace

namespace platform::ui {

std::vector<HINSTANCE> ResourceSearchOrder() {
  if (g_searchPinned) return {AfxGetResourceHandle()};
  return UnpinnedSearch();
}

bool PinResourceSearch(bool pinned) {
  const bool previous = g_searchPinned;
  g_searchPinned = pinned;
  return previous;
}

void ReportSharedStringIds(HINSTANCE module) {
  const std::vector<HINSTANCE> order = UnpinnedSearch();
  const auto place = std::find(order.begin(), order.end(), module);
  if (!module || place == order.end()) return;
  const std::vector<UINT> own = ModuleStringIds(module);
  if (own.empty()) return;
  for (auto other = order.begin(); other != order.end(); ++other) {
    if (other == place) continue;
    for (UINT id : ModuleStringIds(*other)) {
      if (!std::binary_search(own.begin(), own.end(), id)) continue;
      // The module earlier in the search is the one whose text is found.
      const bool otherFirst = other < place;
      const std::string found = ModuleFileName(otherFirst ? *other : module);
      const std::string hidden = ModuleFileName(otherFirst ? module : *other);
      platform::ReportFault("string id " + std::to_string(id) + " is defined by both " + found + " and " + hidden +
                            "; the resource search finds the text of " + found);
    }
  }
}

}  // namespace platform::ui

HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType) {
  for (HINSTANCE module : platform::ui::ResourceSearchOrder()) {
    if (FindResource(module, lpszName, lpszType)) return module;
  }
  return AfxGetResourceHandle();
}

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule) {
  if (state.bInitialized) return TRUE;
  if (!hModule) return FALSE;
  state.hModule = hModule;
  state.hResource = hModule;
  state.bInitialized = TRUE;
  return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL) {
  if (!state.hModule) return;
  Chain& chain = TheChain();
  std::vector<CDynLinkLibrary*> leaving;
  {
    std::lock_guard<std::mutex> lock(chain.mutex);
    for (CDynLinkLibrary* link : chain.links) {
      if (link->m_hModule == state.hModule) leaving.push_back(link);
    }
  }
  for (CDynLinkLibrary* link : leaving) delete link;
}

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(bSystem) {
  Chain& chain = TheChain();
  {
    std::lock_guard<std::mutex> lock(chain.mutex);
    chain.links.push_back(this);
  }
  platform::ui::ReportSharedStringIds(m_hResource);
}

CDynLinkLibrary::~CDynLinkLibrary() {
  Chain& chain = TheChain();
  if (chain.ending) return;
  std::lock_guard<std::mutex> lock(chain.mutex);
  chain.links.erase(std::remove(chain.links.begin(), chain.links.end(), this), chain.links.end());
}
