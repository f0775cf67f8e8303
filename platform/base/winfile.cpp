/*
 * Implements the Win32 calls for files and serial ports on top of POSIX descriptors. CreateFile
 * decides from the name whether it opens a port or a file, and puts the descriptor in a FileObject
 * behind a handle. The other calls get that object back through FileFromHandle, directly or by way
 * of PlainFile and PortSettings, which also refuse the wrong kind of handle. The file position
 * lives in the descriptor, so reads, writes and pointer moves on one handle affect each other.
 * Failures reach the caller through the thread's last error, translated from errno where a system
 * call failed.
 */
#include "platform/base/winfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/cstring.h"
#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"
#include "platform/base/localfile.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "platform/base/sharemode.h"

namespace {

// Owns the descriptor. Calls hold the object by shared_ptr while they work, so the descriptor
// cannot be closed and its number reused in the middle of a read or write.
class FileObject : public platform::HandleObject {
 public:
  FileObject(int fd, bool port, bool canRead, bool canWrite)
      : m_fd(fd), m_port(port), m_canRead(canRead), m_canWrite(canWrite) {}
  ~FileObject() override {
    // The exclusive mode stays on the terminal until its last descriptor closes; the next opener of the
    // port (a test's own end of a pseudo-terminal, say) must not meet it.
    if (m_port) ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
  }
  int fd() const { return m_fd; }
  bool port() const { return m_port; }
  // The rights the caller asked for, which can be narrower than the descriptor's: a write-only
  // file handle normally sits on a read-write descriptor, so ReadFile and WriteFile must test
  // these.
  bool canRead() const { return m_canRead; }
  bool canWrite() const { return m_canWrite; }
  // What SetCommState was given of the fields the device does not keep.
  DCB kept{};
  // False until SetCommState first succeeds; until then GetCommState fills in defaults instead of
  // reading kept.
  bool haveKept = false;

 private:
  int m_fd;
  bool m_port, m_canRead, m_canWrite;
};

std::shared_ptr<FileObject> FileFromHandle(HANDLE handle) {
  // The cast gives null both when there is no object and when the handle belongs to another kind
  // of object, such as a thread.
  auto object = std::dynamic_pointer_cast<FileObject>(platform::ObjectFromHandle(handle));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

HANDLE FailHandle(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

// The port number of "COMn" or "\\.\COMn" (1 to 255), else 0.
int PortNumber(LPCSTR name) {
  std::string s(name);
  if (s.rfind("\\\\.\\", 0) == 0) s = s.substr(4);
  // "COM" and one to three digits, which also keeps n at 999 or less, so the sum below cannot
  // overflow.
  if (s.size() < 4 || s.size() > 6 || platform::CompareUpper1252(s.substr(0, 3), "COM") != 0) return 0;
  int n = 0;
  for (size_t i = 3; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    n = n * 10 + (s[i] - '0');
  }
  // A leading zero or a number above 255 makes it no port: "COM0", "COM01" and "COM256" all give
  // 0, and CreateFile then treats them as file names.
  return s[3] == '0' || n > 255 ? 0 : n;
}

// A non-empty string value named "COMn" under the machine's serial port key chooses the device;
// otherwise the numbering shifts by one, so COM1 is /dev/ttyS0.
std::string PortDevice(int number) {
  const std::string name = "COM" + std::to_string(number);
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, platform::kSerialPortKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    char data[MAX_PATH] = {};
    // One byte less than the zeroed buffer, so the text stays terminated even when the stored
    // value has no terminator.
    DWORD type = 0, size = sizeof data - 1;
    LONG rc = RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
    RegCloseKey(key);
    if (rc == ERROR_SUCCESS && type == REG_SZ && data[0]) return platform::Cp1252ToUtf8(data);
  }
  return "/dev/ttyS" + std::to_string(number - 1);
}

HANDLE OpenPort(int number, DWORD access, DWORD disposition) {
  // A port can be neither created nor truncated, so opening an existing one is the sole
  // disposition that fits.
  if (disposition != OPEN_EXISTING) return FailHandle(ERROR_INVALID_PARAMETER);
  const std::string device = PortDevice(number);
  // O_NONBLOCK keeps the open from waiting for a carrier signal; it is cleared again below so that
  // later reads and writes follow the normal blocking rules. O_NOCTTY keeps the port from becoming
  // the process's controlling terminal.
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  // EBUSY is the answer when another opener holds the port in exclusive mode; it is reported as
  // access denied, like the failed flock below.
  if (fd == -1) return FailHandle(errno == EBUSY ? ERROR_ACCESS_DENIED : platform::Win32ErrorFromErrno(errno, device.c_str()));
  termios tio;
  if (::tcgetattr(fd, &tio) != 0) {
    ::close(fd);
    return FailHandle(ERROR_FILE_NOT_FOUND);  // not a serial device
  }
  // flock keeps the suite's processes out (root included), TIOCEXCL every other program but root's.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return FailHandle(ERROR_ACCESS_DENIED);
  }
  ::ioctl(fd, TIOCEXCL);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Raw from the start: nothing the suite writes is translated.
  ::cfmakeraw(&tio);
  // CLOCAL ignores the modem status lines, so a device that raises no carrier still works; CREAD
  // turns the receiver on.
  tio.c_cflag |= CLOCAL | CREAD;
  // Without HUPCL the last close does not drop the modem lines, which could reset or hang up the
  // attached device.
  tio.c_cflag &= ~HUPCL;
  ::tcsetattr(fd, TCSANOW, &tio);
  return platform::NewHandle(std::make_shared<FileObject>(fd, true, access & GENERIC_READ, access & GENERIC_WRITE));
}

struct Speed {
  DWORD baud;
  speed_t code;
};
// The rates that can be set. SetCommState refuses a rate outside this table, and GetCommState
// reports 0 for a device speed that is not in it.
constexpr Speed kSpeeds[] = {{110, B110},       {300, B300},       {600, B600},       {1200, B1200},
                             {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
                             {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
                             {460800, B460800}, {921600, B921600}};

// The serial port of a handle and its current settings; null with the last error set.
std::shared_ptr<FileObject> PortSettings(HANDLE file, LPDCB dcb, termios* tio) {
  auto f = FileFromHandle(file);
  if (!f) return nullptr;
  if (!f->port()) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  if (!dcb) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  if (::tcgetattr(f->fd(), tio) != 0) return platform::SetLastErrorFromErrno(errno), nullptr;
  return f;
}

}  // namespace

HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
  if (!fileName || !*fileName || creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING)
    return FailHandle(ERROR_INVALID_PARAMETER);
  // Ports are recognised before the name is mapped to a path. The share mode is not passed on,
  // because a port is always opened exclusively.
  if (int port = PortNumber(fileName)) return OpenPort(port, desiredAccess, creationDisposition);

  const bool create = creationDisposition != OPEN_EXISTING && creationDisposition != TRUNCATE_EXISTING;
  std::string native;
  if (!platform::NativePath(fileName, &native, create)) return INVALID_HANDLE_VALUE;
  const bool wantRead = desiredAccess & GENERIC_READ, wantWrite = desiredAccess & GENERIC_WRITE;
  // Truncating needs a writable descriptor, and without GENERIC_WRITE the file is opened
  // read-only.
  if (creationDisposition == TRUNCATE_EXISTING && !wantWrite) return FailHandle(ERROR_INVALID_PARAMETER);

  int flags = O_CLOEXEC | O_NOCTTY | (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH ? O_DSYNC : 0);
  if (creationDisposition == CREATE_NEW) flags |= O_CREAT | O_EXCL;
  if (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS) flags |= O_CREAT;
  struct stat before;
  // Must be asked before the open, which may itself create the file; it decides the last error set
  // at the end.
  const bool existed = ::stat(native.c_str(), &before) == 0;
  // Read locks need a readable descriptor: a write-only handle opens read-write where the file allows it.
  bool lockable = true;
  int fd = platform::OpenLocalFile(native, flags | (wantWrite ? O_RDWR : O_RDONLY));
  if (fd == -1 && errno == EACCES && wantWrite && !wantRead) {
    fd = platform::OpenLocalFile(native, flags | O_WRONLY);
    lockable = false;
  }
  if (fd == -1) return FailHandle(errno == EEXIST ? ERROR_FILE_EXISTS : platform::Win32ErrorFromErrno(errno, native.c_str()));
  struct stat st;
  // POSIX lets a folder be opened for reading, so it has to be turned away here.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return FailHandle(ERROR_ACCESS_DENIED);
  }
  // The last three fields turn the share flags round: a flag that is absent becomes a denial.
  // GENERIC_READ with FILE_SHARE_READ alone gives true, false, false, true, true.
  const platform::share::Wish wish{wantRead, wantWrite, !(shareMode & FILE_SHARE_READ),
                                   !(shareMode & FILE_SHARE_WRITE), !(shareMode & FILE_SHARE_DELETE)};
  bool locked = false;
  if (!platform::share::Acquire(fd, wish, lockable, &locked)) {
    ::close(fd);
    return FailHandle(ERROR_SHARING_VIOLATION);
  }
  // Truncation waits for the share check so that a refused open leaves the other handle's data alone.
  const bool truncate = creationDisposition == TRUNCATE_EXISTING || creationDisposition == CREATE_ALWAYS;
  if (truncate && ::ftruncate(fd, 0) != 0) {
    // Saved first, because close may change errno.
    int err = errno;
    ::close(fd);
    return FailHandle(platform::Win32ErrorFromErrno(err, native.c_str()));
  }
  if (flagsAndAttributes & FILE_FLAG_RANDOM_ACCESS) ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  HANDLE handle = platform::NewHandle(std::make_shared<FileObject>(fd, false, wantRead, wantWrite));
  const bool always = creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS;
  // The handle is valid in both cases; the last error tells the caller whether CREATE_ALWAYS or
  // OPEN_ALWAYS found the file already there.
  SetLastError(always && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  auto f = FileFromHandle(file);
  if (!f) return FALSE;
  if (overlapped || (!buffer && toRead)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  // The descriptor itself might allow the read, so the handle's own right is what refuses it.
  if (!f->canRead()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  ssize_t n;
  // A single read that is repeated only when a signal interrupts it. It may deliver fewer bytes
  // than asked for, and at the end of a file it succeeds with 0.
  do n = ::read(f->fd(), buffer, toRead);
  while (n < 0 && errno == EINTR);
  if (n < 0) return platform::SetLastErrorFromErrno(errno), FALSE;
  if (read) *read = static_cast<DWORD>(n);
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written) *written = 0;
  auto f = FileFromHandle(file);
  if (!f) return FALSE;
  if (overlapped || (!buffer && toWrite)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!f->canWrite()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  const char* bytes = static_cast<const char*>(buffer);
  DWORD done = 0;
  // Continues after a short write: if 6 of 10 bytes go out, the next round writes 4 from offset 6.
  // A request for 0 bytes succeeds without a system call.
  while (done < toWrite) {
    ssize_t n = ::write(f->fd(), bytes + done, toWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The bytes already written stay written, so the caller is told how many there were.
      if (written) *written = done;
      platform::SetLastErrorFromErrno(errno);
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  auto f = FileFromHandle(file);
  if (!f) return FALSE;
  // For a port this waits until the output has been transmitted, for a file until its data is on
  // the storage device.
  int rc = f->port() ? ::tcdrain(f->fd()) : ::fsync(f->fd());
  if (rc != 0) return platform::SetLastErrorFromErrno(errno), FALSE;
  return TRUE;
}

namespace {

// The file (not a serial port) behind a handle; null with the last error set.
std::shared_ptr<FileObject> PlainFile(HANDLE handle) {
  auto f = FileFromHandle(handle);
  if (f && f->port()) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  return f;
}

// Moves the pointer; false with the last error set (the pointer unchanged) when the move is refused.
bool MovePointer(HANDLE file, LONGLONG distance, DWORD method, LONGLONG* position) {
  auto f = PlainFile(file);
  if (!f) return false;
  if (method > FILE_END) return SetLastError(ERROR_INVALID_PARAMETER), false;
  LONGLONG base = 0;
  if (method == FILE_CURRENT) {
    base = ::lseek(f->fd(), 0, SEEK_CUR);
  } else if (method == FILE_END) {
    struct stat st;
    // -1 sends a failed fstat into the same check as a failed lseek, with errno still intact.
    base = ::fstat(f->fd(), &st) == 0 ? static_cast<LONGLONG>(st.st_size) : -1;
  }
  // From here base is not negative, which the sums below depend on: adding a negative distance
  // cannot overflow, nor can INT64_MAX - base. From position 10, a move of -10 lands on 0 and one
  // of -11 is a negative seek.
  if (base < 0) return platform::SetLastErrorFromErrno(errno), false;
  // The sum is checked before it is formed: a distance near the 64-bit limits must not overflow.
  if ((distance < 0 && base + distance < 0) || (distance > 0 && distance > INT64_MAX - base))
    return SetLastError(distance < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER), false;
  const off_t target = static_cast<off_t>(base + distance);
  // A target beyond the end is accepted and does not lengthen the file; a later write or
  // SetEndOfFile does.
  if (::lseek(f->fd(), target, SEEK_SET) != target) return platform::SetLastErrorFromErrno(errno), false;
  *position = target;
  return true;
}

// The file's length; false with the last error set.
bool FileLength(HANDLE file, LONGLONG* length) {
  auto f = PlainFile(file);
  if (!f) return false;
  struct stat st;
  if (::fstat(f->fd(), &st) != 0) return platform::SetLastErrorFromErrno(errno), false;
  *length = static_cast<LONGLONG>(st.st_size);
  return true;
}

}  // namespace

DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD moveMethod) {
  // With a high part the two halves form one signed 64-bit distance. The low half goes through
  // DWORD so that its sign does not spread into the high half: high -1 and low -16 together give
  // -16. Without a high part, distance is signed by itself.
  const LONGLONG move = distanceHigh
                            ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                    static_cast<DWORD>(distance))
                            : static_cast<LONGLONG>(distance);
  if (!distanceHigh) {
    // Without the high part the new position must fit the 32-bit result; it is checked before moving.
    LONGLONG now = 0, length = 0;
    // A move by 0 reads the current position and checks the handle at the same time.
    if (moveMethod == FILE_CURRENT && !MovePointer(file, 0, FILE_CURRENT, &now)) return INVALID_SET_FILE_POINTER;
    if (moveMethod == FILE_END && !FileLength(file, &length)) return INVALID_SET_FILE_POINTER;
    const LONGLONG base = moveMethod == FILE_CURRENT ? now : moveMethod == FILE_END ? length : 0;
    // At 0xFFFFFFFA a move of 5 still fits, while 6 would reach 0x100000000 and is refused with
    // the pointer where it was.
    if (base + move >= 0x100000000LL) return SetLastError(ERROR_INVALID_PARAMETER), INVALID_SET_FILE_POINTER;
  }
  LONGLONG position = 0;
  if (!MovePointer(file, move, moveMethod, &position)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
  // 0xFFFFFFFF can also be the low half of a valid position, so the cleared last error is what
  // tells such a result from INVALID_SET_FILE_POINTER.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position & 0xFFFFFFFFu);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod) {
  LONGLONG position = 0;
  if (!MovePointer(file, distance.QuadPart, moveMethod, &position)) return FALSE;
  if (newPosition) newPosition->QuadPart = position;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
  auto f = PlainFile(file);
  if (!f) return FALSE;
  if (!f->canWrite()) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  // The file is cut or extended to the current pointer, which itself does not move; an extension
  // reads as zeros.
  const off_t here = ::lseek(f->fd(), 0, SEEK_CUR);
  if (here < 0 || ::ftruncate(f->fd(), here) != 0) return platform::SetLastErrorFromErrno(errno), FALSE;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  LONGLONG length = 0;
  if (!FileLength(file, &length)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(length) >> 32);
  // Cleared for the same reason as in SetFilePointer: a length of 0x1FFFFFFFF also returns
  // 0xFFFFFFFF in its low half.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(length & 0xFFFFFFFFu);
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  if (!size) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  LONGLONG length = 0;
  if (!FileLength(file, &length)) return FALSE;
  size->QuadPart = length;
  return TRUE;
}

BOOL GetCommState(HANDLE file, LPDCB dcb) {
  termios tio;
  auto f = PortSettings(file, dcb, &tio);
  if (!f) return FALSE;
  // Starts from what SetCommState was last given, then overwrites the fields that the device can
  // answer for; the rest, such as XonLim and XoffLim, come back as they were set.
  DCB d = f->haveKept ? f->kept : DCB{};
  if (!f->haveKept) {
    d.fTXContinueOnXoff = 1;
    d.XonLim = 2048;
    d.XoffLim = 512;
  }
  d.DCBlength = sizeof(DCB);
  d.fBinary = 1;
  // Reset so that a speed missing from the table shows as 0 rather than as the rate in the kept
  // copy.
  d.BaudRate = 0;
  for (const Speed& s : kSpeeds)
    if (s.code == ::cfgetospeed(&tio)) d.BaudRate = s.baud;
  switch (tio.c_cflag & CSIZE) {
    case CS5: d.ByteSize = 5; break;
    case CS6: d.ByteSize = 6; break;
    case CS7: d.ByteSize = 7; break;
    default: d.ByteSize = 8; break;
  }
  // CMSPAR changes what PARODD means: without it the bit chooses odd over even, with it mark over
  // space.
  if (!(tio.c_cflag & PARENB))
    d.Parity = NOPARITY;
  else if (tio.c_cflag & CMSPAR)
    d.Parity = tio.c_cflag & PARODD ? MARKPARITY : SPACEPARITY;
  else
    d.Parity = tio.c_cflag & PARODD ? ODDPARITY : EVENPARITY;
  // One and a half stop bits come back as two, since the device stores both as CSTOPB.
  d.StopBits = tio.c_cflag & CSTOPB ? TWOSTOPBITS : ONESTOPBIT;
  d.fParity = (tio.c_iflag & INPCK) ? 1 : 0;
  d.fOutxCtsFlow = (tio.c_cflag & CRTSCTS) ? 1 : 0;
  d.fOutxDsrFlow = 0;
  d.fOutX = (tio.c_iflag & IXON) ? 1 : 0;
  d.fInX = (tio.c_iflag & IXOFF) ? 1 : 0;
  d.XonChar = static_cast<char>(tio.c_cc[VSTART]);
  d.XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
  int lines = 0;
  if (::ioctl(f->fd(), TIOCMGET, &lines) == 0) {
    d.fDtrControl = (lines & TIOCM_DTR) ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    // Handshake is tested first, because under CRTSCTS the driver moves RTS and its momentary
    // level says nothing about the setting.
    d.fRtsControl = (tio.c_cflag & CRTSCTS) ? RTS_CONTROL_HANDSHAKE
                    : (lines & TIOCM_RTS)   ? RTS_CONTROL_ENABLE
                                            : RTS_CONTROL_DISABLE;
  } else if (!f->haveKept) {
    // Used when the line state cannot be read and nothing was set before; after a SetCommState the
    // kept values stand instead.
    d.fDtrControl = DTR_CONTROL_ENABLE;
    d.fRtsControl = RTS_CONTROL_ENABLE;
  }
  *dcb = d;
  return TRUE;
}

BOOL SetCommState(HANDLE file, LPDCB dcb) {
  termios tio;
  auto f = PortSettings(file, dcb, &tio);
  if (!f) return FALSE;
  const Speed* speed = nullptr;
  for (const Speed& s : kSpeeds)
    if (s.baud == dcb->BaudRate) speed = &s;
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // Everything is checked before the device is touched, so a refused DCB leaves the port as it
  // was. DSR flow control, DTR handshake and RTS toggle have no counterpart in the termios flags
  // used here.
  if (!speed || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > SPACEPARITY || dcb->StopBits > TWOSTOPBITS ||
      dcb->fOutxDsrFlow || dcb->fDtrControl == DTR_CONTROL_HANDSHAKE || dcb->fRtsControl == RTS_CONTROL_TOGGLE)
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  ::cfmakeraw(&tio);
  ::cfsetispeed(&tio, speed->code);
  ::cfsetospeed(&tio, speed->code);
  // The old bits must go before new ones are added: cfmakeraw leaves CS8, whose bits include those
  // of CS7, so adding CS7 to it would still mean eight data bits.
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | HUPCL);
  tio.c_cflag |= kSizes[dcb->ByteSize - 5] | CLOCAL | CREAD;
  // The reverse of the decoding in GetCommState: mark parity sets all three flags, space parity
  // PARENB and CMSPAR, odd PARENB and PARODD, even PARENB alone.
  if (dcb->Parity != NOPARITY) tio.c_cflag |= PARENB;
  if (dcb->Parity == ODDPARITY || dcb->Parity == MARKPARITY) tio.c_cflag |= PARODD;
  if (dcb->Parity == MARKPARITY || dcb->Parity == SPACEPARITY) tio.c_cflag |= CMSPAR;
  // One and a half stop bits exist only with five data bits; the device knows two in their place.
  if (dcb->StopBits != ONESTOPBIT) tio.c_cflag |= CSTOPB;
  // One flag covers both directions, so asking for either CTS output flow or RTS handshake turns
  // on both.
  if (dcb->fOutxCtsFlow || dcb->fRtsControl == RTS_CONTROL_HANDSHAKE) tio.c_cflag |= CRTSCTS;
  tio.c_iflag &= ~(INPCK | IXON | IXOFF);
  if (dcb->fParity) tio.c_iflag |= INPCK;
  if (dcb->fOutX) tio.c_iflag |= IXON;
  if (dcb->fInX) tio.c_iflag |= IXOFF;
  // A zero character in the DCB selects the usual XON and XOFF codes; stored as it is, zero would
  // disable the character on Linux.
  tio.c_cc[VSTART] = static_cast<cc_t>(dcb->XonChar ? dcb->XonChar : 0x11);
  tio.c_cc[VSTOP] = static_cast<cc_t>(dcb->XoffChar ? dcb->XoffChar : 0x13);
  if (::tcsetattr(f->fd(), TCSANOW, &tio) != 0) return platform::SetLastErrorFromErrno(errno), FALSE;
  // The ioctl takes a pointer to a mask and raises (TIOCMBIS) or drops (TIOCMBIC) just the lines
  // named in it. RTS is left alone under handshake, where the driver controls it.
  int dtr = TIOCM_DTR, rts = TIOCM_RTS;
  // A device without modem lines refuses these; its other settings stand.
  ::ioctl(f->fd(), dcb->fDtrControl == DTR_CONTROL_ENABLE ? TIOCMBIS : TIOCMBIC, &dtr);
  if (dcb->fRtsControl != RTS_CONTROL_HANDSHAKE)
    ::ioctl(f->fd(), dcb->fRtsControl == RTS_CONTROL_ENABLE ? TIOCMBIS : TIOCMBIC, &rts);
  // Stored only once the device has taken the settings, so after a failure GetCommState still
  // works from the previous copy.
  f->kept = *dcb;
  f->haveKept = true;
  return TRUE;
}
