#include "testsupport/tempfolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace testsupport {

namespace {

// The process that made each folder. A program under test may end a forked child through exit(), which
// destroys the child's copies of the parent's static folders (a user root kept for the whole test process):
// only the maker removes a folder. Never destroyed, so folders that static objects hold find it at exit.
std::mutex g_makersLock;
std::map<std::string, pid_t>& Makers() {
  static auto* makers = new std::map<std::string, pid_t>;
  return *makers;
}

// Removes the folders this process made that are still held when it ends through exit(): folders of objects
// made to live as long as the process (a fuzz target's fixture, which libFuzzer never destroys) and those of
// a test program ended by exit() before its main's objects went. A process that dies of a signal or through
// _exit() leaves its folders behind (the test command runs every phase in a temporary folder of its own).
void RemoveHeldFolders() {
  std::vector<std::string> held;
  {
    std::lock_guard<std::mutex> guard(g_makersLock);
    for (auto it = Makers().begin(); it != Makers().end();) {
      if (it->second != ::getpid()) {
        ++it;
        continue;
      }
      held.push_back(it->first);
      it = Makers().erase(it);
    }
  }
  for (const std::string& folder : held) RemoveTree(folder);
}

}  // namespace

bool RemoveTree(const std::string& folder) {
  struct stat status;
  if (::lstat(folder.c_str(), &status) != 0) return errno == ENOENT;
  if (!S_ISDIR(status.st_mode)) return ::unlink(folder.c_str()) == 0 || errno == ENOENT;
  // A test may have taken the rights away (to provoke a refused change); give them back to list and empty it.
  ::chmod(folder.c_str(), S_IRWXU);
  std::vector<std::string> names;
  if (DIR* listing = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
  }
  bool whole = true;
  for (const std::string& name : names) whole = RemoveTree(folder + "/" + name) && whole;
  return ::rmdir(folder.c_str()) == 0 && whole;
}

TempFolder::TempFolder(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) throw std::runtime_error("cannot create a temporary folder from " + pattern);
  // The canonical form, so tests may compare it with paths the suite resolves.
  char resolved[PATH_MAX];
  m_path = ::realpath(name.data(), resolved) ? resolved : name.data();
  std::lock_guard<std::mutex> guard(g_makersLock);
  static const bool atExit = std::atexit(&RemoveHeldFolders) == 0;
  (void)atExit;
  Makers()[m_path] = ::getpid();
}

TempFolder::~TempFolder() {
  pid_t maker;
  {
    std::lock_guard<std::mutex> guard(g_makersLock);
    auto it = Makers().find(m_path);
    maker = it != Makers().end() ? it->second : ::getpid();
    if (it != Makers().end()) Makers().erase(it);
  }
  if (maker == ::getpid()) RemoveTree(m_path);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // In blocks, not a byte at a time: some tests read recordings of many megabytes, again and again while
  // they grow.
  std::string bytes;
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, static_cast<size_t>(in.gcount()));
  return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool Exists(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0;
}

unsigned long long FileNumber(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 ? static_cast<unsigned long long>(status.st_ino) : 0;
}

unsigned long long AllocatedBytes(const std::string& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return 0;
  return static_cast<unsigned long long>(status.st_blocks) * 512;  // st_blocks counts 512-byte units
}

bool GiveToOtherUser(const std::string& path) { return ::chown(path.c_str(), 65534, 65534) == 0; }

}  // namespace testsupport
