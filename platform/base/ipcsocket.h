// Local endpoints between the user's processes: Unix-domain stream sockets in the folder "ipc" of the
// user's runtime folder (mode 0700), carrying length-prefixed frames.
//
// Every connection is checked, on both ends, to come from a process of the same user (the kernel's
// record of the peer's credentials); a connection from anyone else is closed before a byte is read.
// An endpoint's file name holds its process id as a field "p<pid>"; endpoints of processes that ended
// are removed when a connection to them is refused and by the sweep that runs when a process opens an
// endpoint. The folder's mode keeps other users out as well; the check also covers a folder whose
// mode was changed by hand.
#pragma once

#include <string>
#include <vector>

namespace platform {
namespace ipc {

// "<runtime folder>/ipc", created with mode 0700 when missing. False with the last error set.
bool EndpointFolder(std::string* folder);

// Opens a listening endpoint under the given file name (placed atomically, replacing a stale one).
// Returns the socket (close-on-exec, non-blocking) and its path, or -1 with the last error set.
int Listen(const std::string& fileName, std::string* path);

// Takes a waiting connection from a listening socket. Returns -1 when there is none, and also when
// the peer is not of this user (that connection is closed).
int Accept(int listenSocket);

// Connects to the endpoint at path. Returns the socket (close-on-exec, blocking writes with a 5 s send
// time-out, non-blocking reads) or -1 with errno-mapped last error; an endpoint that refuses (its
// process ended) is removed.
int Connect(const std::string& path);

// Paths of the endpoints whose file names start with prefix, in no particular order.
std::vector<std::string> Endpoints(const std::string& prefix);

// Sends one frame whole (a payload of at most 16 MiB). False when the peer is gone or stopped reading.
bool SendFrame(int socket, const std::string& payload);

// Collects frames from a non-blocking socket.
class FrameReader {
 public:
  // Reads what is there. Complete frames are appended to frames. False at the end of the stream, on a
  // read error and on a frame longer than the limit: the connection is then over.
  bool Read(int socket, std::vector<std::string>* frames);

 private:
  std::string m_buffer;
};

// Whether the process at the other end of a connected socket runs as this user.
bool PeerIsSameUser(int socket);

// Tests only: replaces the peer check (null restores the real one). Lets a test without the rights to
// switch users see a foreign peer refused.
typedef bool (*PeerCheck)(int socket);
void SetPeerCheckForTesting(PeerCheck check);

}  // namespace ipc
}  // namespace platform
