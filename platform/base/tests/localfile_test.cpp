// How the platform opens files by name: a creation in a folder that other users may change never goes through
// a final link planted there, and a thread in a RegularFilesOnly scope opens nothing but regular files,
// without waiting.
#include "platform/base/localfile.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/crtfile.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/base/privateprofile.h"
#include "platform/base/replacefile.h"
#include "platform/base/winfile.h"
#include "testsupport/fifo.h"
#include "testsupport/tempfolder.h"

namespace {

namespace fs = std::filesystem;

// The ways the platform creates a file by name; each answers whether it made (or wrote) the file.
struct Creator {
  const char* what;
  std::function<bool(const std::string& path)> create;
};

bool WriteStream(const std::string& path, const char* mode) {
  FILE* file = platform::OpenCrtFile(path.c_str(), mode);
  if (!file) return false;
  std::fputs("new", file);
  return std::fclose(file) == 0;
}

const Creator kCreators[] = {
    {"CFile modeCreate",
     [](const std::string& path) {
       CFile file;
       if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite)) return false;
       file.Write("new", 3);
       file.Close();
       return true;
     }},
    {"run-time stream w", [](const std::string& path) { return WriteStream(path, "wb"); }},
    {"run-time stream a", [](const std::string& path) { return WriteStream(path, "ab"); }},
    {"CreateFile CREATE_ALWAYS",
     [](const std::string& path) {
       HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
       if (file == INVALID_HANDLE_VALUE) return false;
       DWORD written = 0;
       const bool ok = WriteFile(file, "new", 3, &written, nullptr) != FALSE;
       CloseHandle(file);
       return ok;
     }},
    {"CopyFile", [](const std::string& path) {
       const std::string source = fs::path(path).parent_path().string() + "/source";
       testsupport::WriteBytes(source, "new");
       const bool ok = CopyFile(source.c_str(), path.c_str(), FALSE) != FALSE;
       fs::remove(source);
       return ok;
     }},
    {"WritePrivateProfileString", [](const std::string& path) {
       return WritePrivateProfileString("Section", "Key", "new", path.c_str()) != FALSE;
     }},
};

class LocalFileOpening : public ::testing::Test {
 protected:
  // A folder that other users may change, made so in the way `how` says.
  std::string SharedFolder(const std::string& how) {
    const std::string folder = m_temp / how;
    fs::create_directory(folder);
    if (how == "others-write") fs::permissions(folder, fs::perms(0777));
    if (how == "group-write") {
      // A group of other users: the system's "nogroup".
      fs::permissions(folder, fs::perms(0770));
      if (::chown(folder.c_str(), static_cast<uid_t>(-1), 65534) != 0) return std::string();
    }
    if (how == "sticky") fs::permissions(folder, fs::perms(01777));
    if (how == "another-users") {
      fs::permissions(folder, fs::perms(0755));
      if (!testsupport::GiveToOtherUser(folder)) return std::string();
    }
    return folder;
  }
  // The reader's own file that a planted link points at.
  std::string Victim() {
    const std::string victim = m_own / "victim.txt";
    testsupport::WriteBytes(victim, "the reader's own data");
    return victim;
  }

  testsupport::TempFolder m_temp{"localfile"};
  testsupport::TempFolder m_own{"localfile-own"};
};

// Another user who may write the folder puts a link under the name the program is about to create: the
// creation fails with access denied, the file the link points at keeps its bytes and the link stays.
TEST_F(LocalFileOpening, ACreationInASharedFolderDoesNotFollowAPlantedLink) {
  for (const char* how : {"others-write", "group-write", "sticky", "another-users"}) {
    const std::string folder = SharedFolder(how);
    if (folder.empty()) {
      ADD_FAILURE() << how << ": the folder cannot be given to another user or group (the tests run as root)";
      continue;
    }
    EXPECT_TRUE(platform::IsSharedFolder(folder)) << how;
    for (const Creator& c : kCreators) {
      const std::string victim = Victim();
      const std::string planted = folder + "/probe.dat";
      fs::remove(planted);
      fs::create_symlink(victim, planted);
      SetLastError(0);
      EXPECT_FALSE(c.create(planted)) << how << ", " << c.what;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << how << ", " << c.what;
      EXPECT_EQ(testsupport::ReadBytes(victim), "the reader's own data") << how << ", " << c.what;
      EXPECT_TRUE(fs::is_symlink(planted)) << how << ", " << c.what;
      // A dangling link would have made the file where it points.
      const std::string nowhere = m_own / "nowhere.txt";
      fs::remove(planted);
      fs::create_symlink(nowhere, planted);
      EXPECT_FALSE(c.create(planted)) << how << ", " << c.what;
      EXPECT_FALSE(fs::exists(nowhere)) << how << ", " << c.what;
      fs::remove(planted);
      // A plain new file there is made as ever.
      EXPECT_TRUE(c.create(planted)) << how << ", " << c.what;
      EXPECT_NE(testsupport::ReadBytes(planted).find("new"), std::string::npos) << how << ", " << c.what;
      fs::remove(planted);
    }
  }
}

// In the user's own folder a link is the user's: it is opened as before, and the safe replacement of a file
// works in a shared folder as in a private one.
TEST_F(LocalFileOpening, OwnFoldersFollowLinksAndReplacementsWorkInSharedFolders) {
  std::vector<std::string> own{m_temp.path()};
  // A folder of the user's own private group (a umask of 002 makes every folder so) lets nobody else in.
  const passwd* user = ::getpwuid(::geteuid());
  const group* primary = user ? ::getgrgid(user->pw_gid) : nullptr;
  if (primary && std::string(primary->gr_name) == user->pw_name && !primary->gr_mem[0]) {
    own.push_back(m_temp / "private-group");
    fs::create_directory(own.back());
    fs::permissions(own.back(), fs::perms(0770));
    ASSERT_EQ(::chown(own.back().c_str(), static_cast<uid_t>(-1), user->pw_gid), 0);
  }
  for (const std::string& folder : own) {
    EXPECT_FALSE(platform::IsSharedFolder(folder)) << folder;
    for (const Creator& c : kCreators) {
      const std::string victim = Victim();
      const std::string link = folder + "/link.dat";
      fs::remove(link);
      fs::create_symlink(victim, link);
      EXPECT_TRUE(c.create(link)) << folder << ", " << c.what;
      // Written through the link (a profile is replaced whole, the link with it).
      EXPECT_NE(testsupport::ReadBytes(link).find("new"), std::string::npos) << folder << ", " << c.what;
    }
  }
  for (const char* how : {"others-write", "sticky"}) {
    const std::string target = SharedFolder(how) + "/kept.ini";
    testsupport::WriteBytes(target, "old");
    ASSERT_TRUE(platform::ReplaceFileContents(target.c_str(), "replaced", 8)) << how;
    EXPECT_EQ(testsupport::ReadBytes(target), "replaced") << how;
  }
}

// Under RegularFilesOnly a pipe without writer is refused at once instead of holding the thread, and so are
// links and folders; a regular file reads as ever. The scope binds its own thread only.
TEST_F(LocalFileOpening, RegularFilesOnlyRefusesPipesAndLinksWithoutWaiting) {
  const std::string pipe = m_temp / "TRAP.SIG";
  ASSERT_TRUE(testsupport::MakeFifo(pipe));
  const std::string regular = m_temp / "REC.SIG";
  testsupport::WriteBytes(regular, "recording");
  const std::string link = m_temp / "LINK.SIG";
  fs::create_symlink(regular, link);
  struct Case {
    std::string path;
    bool opens;
  };
  const Case cases[] = {{pipe, false}, {link, false}, {m_temp.path(), false}, {regular, true}};
  platform::RegularFilesOnly scope;
  for (const Case& c : cases) {
    CFile file;
    SetLastError(0);
    EXPECT_EQ(file.Open(c.path.c_str(), CFile::modeRead | CFile::shareDenyNone) != FALSE, c.opens) << c.path;
    if (!c.opens) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.path;
    }
    FILE* stream = platform::OpenCrtFile(c.path.c_str(), "rb");
    EXPECT_EQ(stream != nullptr, c.opens) << c.path;
    if (stream) std::fclose(stream);
    char value[16] = "";
    GetPrivateProfileString("S", "K", "none", value, sizeof value, c.path.c_str());
    EXPECT_STREQ(value, "none") << c.path;
  }
  {
    platform::RegularFilesOnly nested;
    CFile file;
    EXPECT_FALSE(file.Open(pipe.c_str(), CFile::modeWrite | CFile::shareDenyNone));
  }
  CFile file;
  EXPECT_FALSE(file.Open(link.c_str(), CFile::modeRead | CFile::shareDenyNone));
  // Another thread follows the link as ever.
  bool opened = false;
  std::thread([&] {
    CFile other;
    opened = other.Open(link.c_str(), CFile::modeRead | CFile::shareDenyNone) != FALSE;
  }).join();
  EXPECT_TRUE(opened);
}

}  // namespace
