// Inside platform/base only: the share modes of open files, kept between the suite's processes (and between
// handles of one process) with open-file-description locks. CFile (file.cpp), the Win32 file handles
// (winfile.cpp) and the deletes, moves and renames by name (file.cpp, filesystem.cpp) use it.
//
// Every open handle holds shared read locks on marker bytes far beyond any data: R when it may read, W when
// it may write, DR when it denies reading to others, DW when it denies writing, DD when it denies deleting
// (an open without delete sharing: every CFile, and CreateFile without FILE_SHARE_DELETE). A new open asks
// (F_OFD_GETLK, which works whatever the descriptor's access) whether another description holds the markers
// it must not meet: reading meets DR, writing meets DW, denying read meets R, denying write meets W. A
// delete, move or rename of the file by name meets DD. Check and acquisition happen under flock(LOCK_EX) on
// the new descriptor, so two openers cannot both pass the check before either holds its markers. Closing
// the descriptor (or the death of the process) drops the markers.
//
// Read locks need a readable descriptor, so a write-only open opens read-write and refuses reads itself.
// When the file may be written but not read by this user, the write-only descriptor is checked but holds no
// markers: that handle denies nothing to others.
//
// All of this binds only programs that take the same locks, i.e. the suite's own processes; any other
// program reads, writes and deletes the file as it likes. File systems without byte-range locks open files
// without share checks.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::share {

// Markers start here; data and range locks stay below.
inline constexpr off_t kMarkerBase = off_t(1) << 62;

struct Wish {
  bool read, write, denyRead, denyWrite, denyDelete;
};

// Does another open file description hold a lock on [start, start+length) that an exclusive lock would
// meet? Errors (no lock support) count as "no".
bool OtherHolds(int fd, off_t start, off_t length);
bool SetLock(int fd, short type, off_t start, off_t length);

// Checks the wish against the other handles of the file and, when `lockable`, takes its markers
// (*locked tells whether it holds them). false: another handle's share mode refuses it.
bool Acquire(int fd, const Wish& wish, bool lockable, bool* locked);

// Another handle has the file open without delete sharing: it may not be deleted, moved or renamed.
// Missing files and files this user cannot open pass.
bool DeleteDenied(const std::string& native);

// Serialises check-and-acquire between openers of the same file; released on every path by the destructor.
// Openers hold it for microseconds. Should someone else keep the file flock()ed (no suite code does), the
// gate gives up after about a second and the check runs unguarded rather than hanging the caller.
class Gate {
 public:
  explicit Gate(int fd);
  ~Gate();
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

 private:
  int m_fd;
  bool m_held = false;
};

}  // namespace platform::share
