#include "bedrock/userroot.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "bedrock/worktools/folders.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/sharedmemory.h"
#include "platform/base/sync.h"
#include "platform/base/sysinfo.h"
#include "platform/base/userfolders.h"

namespace {

const char kProduct[] = "Quilmara";
// Written by the installation into the program folder (cmake/Install.cmake): the folder belongs to every
// user of the computer, so none keeps a user root in it, whoever may write it.
const char kInstallationMark[] = "INSTALLED";

// The cached root, with its trailing separator. Never destroyed: Bedrock's detach reads it while the
// process's static objects are being torn down.
std::string& CachedRoot() {
  static std::string* root = new std::string;
  return *root;
}
bool g_temporary = false;
int g_writableForTest = -1;

// The number of processes that use the temporary root, shared by every process that loads Bedrock.
platform::SharedMemoryBlock& SharedCount() {
  static platform::SharedMemoryBlock* block = [] {
    auto* b = new platform::SharedMemoryBlock;
    b->Open("BedrockSharedData", sizeof(LONG));
    return b;
  }();
  return *block;
}

volatile LONG* TemporaryRootUsers() {
  platform::SharedMemoryBlock& block = SharedCount();
  return block.Data() ? static_cast<volatile LONG*>(block.Data()) : nullptr;
}

void Fail(int line) {
  KvtDumpStack();
  KvtAssert(nullptr, __FILE__, line);
}

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
  DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void UseTemporaryRootPath() {
  if (g_temporary) Fail(__LINE__);
  if (!CachedRoot().empty()) Fail(__LINE__);
  g_temporary = true;
  if (volatile LONG* users = TemporaryRootUsers()) InterlockedIncrement(users);
}

int GetUserRootPath(char* buffer, unsigned short size) {
  if (CachedRoot().empty()) {
    std::string programFolder = bedrock::ModuleFolder();
    if (programFolder.empty()) return 0;
    std::string root = programFolder;
    bool seed = false;
    bool overwrite = true;

    if (g_temporary) {
      std::string temporary;
      if (platform::UserTemporaryFolder(&temporary)) {
        root = platform::SuitePath(temporary) + kProduct + "/";
        volatile LONG* users = TemporaryRootUsers();
        if (users && *users == 1) {
          DeleteDirTree(root.c_str());
          CreateDirectory(root.c_str(), nullptr);
          seed = true;
        }
      }
    } else {
      // A remote session keeps its settings with the user; so does an installed program (and any whose
      // folder its users cannot write): a root in its folder would find no seeded TEMPLATE folder there.
      const bool remote = platform::CurrentSystemInfo().IsRemoteSession();
      if (remote || !IsAppRootFolderWritable()) {
        std::string data;
        if (platform::UserDataFolder(&data)) {
          std::string folder = platform::SuitePath(data) + kProduct + "/";
          if (IsFolder(folder) || CreateDirectory(folder.c_str(), nullptr)) root = folder;
        }
        seed = true;
        // The installed program's seeding adds what is missing and keeps the user's own templates.
        overwrite = remote;
      }
    }

    std::string templates = root + "TEMPLATE";
    if (!IsFolder(templates)) CreateDirectory(templates.c_str(), nullptr);
    if (seed) {
      CopyDirTree((programFolder + "DEFTEMPLATE").c_str(), templates.c_str(), nullptr, 0, FALSE, overwrite, TRUE);
    }
    CachedRoot() = root;
  }
  if (!buffer || size == 0) return 1;
  size_t n = CachedRoot().size() < static_cast<size_t>(size - 1) ? CachedRoot().size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, CachedRoot().data(), n);
  buffer[n] = '\0';
  return 1;
}

int IsAppRootFolderWritable() {
  if (g_writableForTest >= 0) return g_writableForTest;
  std::string programFolder = bedrock::ModuleFolder();
  if (programFolder.empty() || IsFile(programFolder + kInstallationMark)) return 0;
  return IsPathAccessible(programFolder.c_str(), TRUE) ? 1 : 0;
}

void VerifyIniFileVersion(const char* path, unsigned major, unsigned minor, int checkMinor) {
  if (!path) return;
  UINT storedMajor = GetPrivateProfileInt("Version", "Major", 0, path);
  UINT storedMinor = GetPrivateProfileInt("Version", "Minor", 0, path);
  if (storedMajor == major && (!checkMinor || storedMinor == minor)) return;
  if (storedMajor != 0) DeleteFile(path);
  char text[16];
  std::snprintf(text, sizeof text, "%u", major);
  WritePrivateProfileString("Version", "Major", text, path);
  std::snprintf(text, sizeof text, "%u", minor);
  WritePrivateProfileString("Version", "Minor", text, path);
}

namespace bedrock {

void SetProgramFolderWritable(int writable) { g_writableForTest = writable < 0 ? -1 : (writable ? 1 : 0); }

void ForgetUserRoot() { CachedRoot().clear(); }

void ReleaseTemporaryRoot() {
  if (!g_temporary) return;
  volatile LONG* users = TemporaryRootUsers();
  if (!users) return;
  LONG before = InterlockedDecrement(users) + 1;
  if (before == 1 && !CachedRoot().empty()) DeleteDirTree(CachedRoot().c_str());
}

}  // namespace bedrock
