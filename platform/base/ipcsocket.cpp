/*
 * Opens, finds and connects local sockets for one user's processes and moves length-prefixed
 * frames over them. Listen and Endpoints first obtain the checked folder, and Accept and Connect
 * run the peer check before they hand a socket out. SendFrame puts a length before the payload,
 * and FrameReader cuts the stream back into payloads, keeping an unfinished frame in its buffer
 * between calls. A reader therefore belongs to one connection for as long as that lasts.
 */
#include "platform/base/ipcsocket.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/base/ipcframe.h"
#include "platform/base/lasterror.h"
#include "platform/base/runtimefolder.h"

namespace platform {
namespace ipc {

namespace {

// Null selects PeerIsSameUser. Checked loads it once per connection, so a change affects only
// later checks.
std::atomic<PeerCheck> g_peerCheck{nullptr};

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // The >= leaves room for the terminating zero copied below: a sun_path of 108 bytes takes a path
  // of at most 107.
  if (path.size() >= sizeof address->sun_path) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool Checked(int socket) {
  PeerCheck check = g_peerCheck.load();
  return check ? check(socket) : PeerIsSameUser(socket);
}

// The process id in a file name's field ".p<digits>", or 0.
pid_t OwnerOf(const char* fileName) {
  const char* field = std::strstr(fileName, ".p");
  while (field) {
    const char* p = field + 2;
    pid_t pid = 0;
    while (*p >= '0' && *p <= '9') pid = pid * 10 + (*p++ - '0');
    // The field needs at least one digit and must end at a dot or at the end of the name.
    // "a.px.p123.s" fails at ".px", moves on and gives 123.
    if (p != field + 2 && (*p == '.' || *p == 0)) return pid;
    field = std::strstr(field + 1, ".p");
  }
  return 0;
}

// Removes the endpoints of processes that no longer exist.
void Sweep(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    const pid_t pid = OwnerOf(entry->d_name);
    // Signal 0 only tests whether the process exists. Other errors, such as EPERM for a process
    // that may not be signalled, leave the file alone. A pid of 0 must not reach kill, where it
    // means the caller's own process group.
    if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) ::unlink((folder + "/" + entry->d_name).c_str());
  }
  ::closedir(dir);
}

void SetReadNonBlocking(int socket) { ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK); }

void SetSendTimeout(int socket) {
  timeval timeout{5, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

}  // namespace

bool EndpointFolder(std::string* folder) {
  std::string runtime;
  if (!UserRuntimeFolder(&runtime)) return false;
  const std::string path = runtime + "/ipc";
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    SetLastErrorFromErrno(errno, path.c_str());
    return false;
  }
  struct stat st;
  // Because mkdir accepts EEXIST, whatever already stands at the path is examined here. lstat does
  // not follow a symbolic link, so a link fails the directory test even when it points to a
  // folder.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  *folder = path;
  return true;
}

int Listen(const std::string& fileName, std::string* path) {
  std::string folder;
  if (!EndpointFolder(&folder)) return -1;
  Sweep(folder);
  const std::string final = folder + "/" + fileName;
  const std::string staging = final + ".new";
  sockaddr_un address;
  // The staging name is the longer one by four characters, so a final name whose staging name fits
  // also fits when a client connects.
  if (!FillAddress(staging, &address)) return -1;
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) {
    SetLastErrorFromErrno(errno);
    return -1;
  }
  ::unlink(staging.c_str());
  // Bound and listening under a staging name first, so that a client never finds the final name
  // without a listener behind it (and takes it for a stale endpoint).
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 64) != 0 ||
      ::rename(staging.c_str(), final.c_str()) != 0) {
    // The error is recorded before unlink and close, which may change errno.
    SetLastErrorFromErrno(errno, final.c_str());
    ::unlink(staging.c_str());
    ::close(s);
    return -1;
  }
  *path = final;
  return s;
}

int Accept(int listenSocket) {
  // The flags are given again because on Linux an accepted socket does not inherit them from the
  // listener.
  const int s = ::accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (s < 0) return -1;
  if (!Checked(s)) {
    ::close(s);
    return -1;
  }
  SetSendTimeout(s);
  return s;
}

int Connect(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, &address)) return -1;
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    SetLastErrorFromErrno(errno);
    return -1;
  }
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Kept in a local because unlink and close may overwrite errno before it is mapped.
    const int error = errno;
    // Only a refusal shows that a socket file has no listener behind it; after other errors the
    // file stays.
    if (error == ECONNREFUSED) ::unlink(path.c_str());
    ::close(s);
    SetLastErrorFromErrno(error, path.c_str());
    return -1;
  }
  if (!Checked(s)) {
    ::close(s);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  SetSendTimeout(s);
  SetReadNonBlocking(s);
  return s;
}

std::vector<std::string> Endpoints(const std::string& prefix) {
  std::vector<std::string> paths;
  std::string folder;
  if (!EndpointFolder(&folder)) return paths;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return paths;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // The length test keeps size() - 4 from wrapping and also drops "." and "..". Names ending in
    // ".new" are endpoints that Listen has not yet put in place.
    if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".new") != 0)
      paths.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  return paths;
}

bool SendFrame(int socket, const std::string& payload) {
  if (payload.size() > kMaxFrameSize) return false;
  const uint32_t length = static_cast<uint32_t>(payload.size());
  // The length is in host byte order, as Read copies it back; both ends run on the same machine.
  std::string frame(reinterpret_cast<const char*>(&length), sizeof length);
  frame += payload;
  size_t sent = 0;
  while (sent < frame.size()) {
    // send may take only part of the data, so the loop goes on from what was sent. MSG_NOSIGNAL
    // turns a vanished peer into an error instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(socket, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// First drains the socket into m_buffer, then cuts out the complete frames. Frames that arrived
// just before the end of the stream are still delivered by the call that returns false.
bool FrameReader::Read(int socket, std::vector<std::string>* frames) {
  char chunk[65536];
  bool open = true;
  while (open) {
    const ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
    if (n == 0) open = false;
    if (n < 0) {
      if (errno == EINTR) continue;
      // EAGAIN means the socket is drained, so the connection still counts as open.
      if (errno != EAGAIN && errno != EWOULDBLOCK) open = false;
      break;
    }
    m_buffer.append(chunk, static_cast<size_t>(n));
  }
  size_t pos = 0;
  while (m_buffer.size() - pos >= sizeof(uint32_t)) {
    uint32_t length;
    std::memcpy(&length, m_buffer.data() + pos, sizeof length);
    // Leaves before the buffer is trimmed, so the same reader must not be used again after this.
    if (length > kMaxFrameSize) return false;
    // Waits for the rest of the frame. With a whole 5-byte frame followed by a length of 10 and 3
    // bytes of data, pos stops at 9 and the last 7 bytes stay for the next call.
    if (m_buffer.size() - pos - sizeof length < length) break;
    frames->push_back(m_buffer.substr(pos + sizeof length, length));
    pos += sizeof length + length;
  }
  m_buffer.erase(0, pos);
  return open;
}

bool PeerIsSameUser(int socket) {
  ucred credentials;
  socklen_t size = sizeof credentials;
  // A failed query counts as a foreign peer. The comparison uses the effective user id, as the
  // folder's owner check does.
  return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::geteuid();
}

void SetPeerCheckForTesting(PeerCheck check) { g_peerCheck.store(check); }

}  // namespace ipc
}  // namespace platform
