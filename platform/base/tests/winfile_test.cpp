/*
 * Tests the Win32-style file functions, CFile and serial ports on a Unix system: sharing between
 * handles and processes, creation dispositions, positions past 4 GiB, changes of length and port
 * settings. OpenFiles puts two small files in a scratch folder and maps it as drive C, so
 * C:\REC\PAT.SIG is c/rec/PAT.SIG below the scratch root. Where a second process is needed, a
 * child is started and kept in step by messages rather than by delays. SerialPort uses a
 * pseudo-terminal as the device and enters it in the registry as COM2.
 */
#include "platform/base/winfile.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "path_scratch.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/base/replacefile.h"
#include "testsupport/childprocess.h"

namespace {

// PAT.SIG holds 6 bytes and PAT.STS 8, and the length checks count from these. The tests write REC
// where the disk has rec, so they also depend on names being found without regard to case.
class OpenFiles : public PathScratch {
 protected:
  void SetUp() override {
    PathScratch::SetUp();
    MakeFile("c/rec/PAT.SIG", "signal");
    MakeFile("c/rec/PAT.STS", "status 1");
    MapDrive("C", "c");
  }
};

// The cause CFile::Remove raises, or -1 when it removes the file.
int RemoveCause(LPCSTR name) {
  try {
    CFile::Remove(name);
    return -1;
  } catch (CFileException* e) {
    // The cause is copied out first, because Delete ends the life of the exception object.
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
}

TEST_F(OpenFiles, AFileAnotherProcessHoldsOpenIsNotDeletedMovedOrRenamedUntilItIsClosed) {
  testsupport::ChildProcess holder;
  ASSERT_TRUE(holder.Start([] {
    CFile file;
    // shareDenyNone lets others read and write but does not grant delete sharing, which is why the
    // parent's deletes and renames are refused.
    if (!file.Open("C:\\REC\\PAT.SIG", CFile::modeRead | CFile::shareDenyNone)) return 1;
    testsupport::TellParent("open");
    testsupport::AwaitParent();
    file.Close();
    return 0;
  }));
  std::string message;
  // The child reports only after its open has succeeded; without this wait the parent could delete
  // the file before anyone holds it.
  ASSERT_TRUE(holder.Receive(&message));

  EXPECT_FALSE(DeleteFile("C:\\REC\\PAT.SIG"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(RemoveCause("C:\\REC\\PAT.SIG"), CFileException::sharingViolation);
  EXPECT_FALSE(MoveFile("C:\\REC\\PAT.SIG", "C:\\REC\\OTHER.SIG"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Here the held file is the one being moved; the target PAT.STS is open nowhere, so the refusal
  // comes from the source alone.
  EXPECT_FALSE(MoveFileEx("C:\\REC\\PAT.SIG", "C:\\REC\\PAT.STS", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(Read(root_ + "/c/rec/PAT.SIG"), "signal");

  ASSERT_TRUE(holder.Send("close"));
  // Once the child has ended its handle is certainly gone, so the delete that follows must
  // succeed.
  ASSERT_TRUE(holder.Wait(std::chrono::seconds(30)).Succeeded());
  EXPECT_TRUE(DeleteFile("C:\\REC\\PAT.SIG"));
}

TEST_F(OpenFiles, AFileOpenedWithDeleteSharingCanBeDeletedWhileOpen) {
  HANDLE shared = CreateFile("C:\\REC\\PAT.SIG", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  HANDLE unshared = CreateFile("C:\\REC\\PAT.STS", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(unshared, INVALID_HANDLE_VALUE);
  // A delete needs FILE_SHARE_DELETE from the handles already open on the file. The handle on
  // PAT.SIG grants it, the one on PAT.STS does not.
  EXPECT_TRUE(DeleteFile("C:\\REC\\PAT.SIG"));
  EXPECT_FALSE(DeleteFile("C:\\REC\\PAT.STS"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // The deleted file still reads through the handle that had it open.
  char bytes[16] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(shared, bytes, sizeof bytes, &read, nullptr));
  EXPECT_EQ(std::string(bytes, read), "signal");
  EXPECT_TRUE(CloseHandle(shared));
  EXPECT_TRUE(CloseHandle(unshared));
  EXPECT_TRUE(DeleteFile("C:\\REC\\PAT.STS"));
}

// Unlike the refused renames above, the file held open here is the one being replaced, not the one
// being moved. The child opens it before the rewrite and reads only after it, so finding "status
// 1" shows that it still has the old file and not a mixture of both.
TEST_F(OpenFiles, AStatusFileAReaderHoldsOpenIsStillReplacedWhole) {
  testsupport::ChildProcess reader;
  ASSERT_TRUE(reader.Start([] {
    CFile file;
    if (!file.Open("C:\\REC\\PAT.STS", CFile::modeRead | CFile::shareDenyNone)) return 1;
    testsupport::TellParent("open");
    testsupport::AwaitParent();
    // The reader goes on reading the file it opened.
    char bytes[16] = {};
    UINT n = file.Read(bytes, sizeof bytes);
    // Status 1 stands for a failed open and 2 for wrong contents, which tells the two failures
    // apart.
    return std::string(bytes, n) == "status 1" ? 0 : 2;
  }));
  std::string message;
  ASSERT_TRUE(reader.Receive(&message));
  EXPECT_TRUE(platform::ReplaceFileContents("C:\\REC\\PAT.STS", "status 2", 8));
  EXPECT_EQ(Read(root_ + "/c/rec/PAT.STS"), "status 2");
  // A rename over it, as the rewrite does, is not refused for the readers of the file it replaces.
  EXPECT_TRUE(MoveFileEx("C:\\REC\\PAT.SIG", "C:\\REC\\PAT.STS", MOVEFILE_REPLACE_EXISTING));
  ASSERT_TRUE(reader.Send("read"));
  EXPECT_TRUE(reader.Wait(std::chrono::seconds(30)).Succeeded());
}

TEST_F(OpenFiles, CreateFileSharesAndDispositionsAsTheSystemDoes) {
  HANDLE writer = CreateFile("C:\\REC\\NEW.DAT", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(writer, "abc", 3, &written, nullptr));
  EXPECT_EQ(written, 3u);
  // Another writer meets the first one's deny-write; a reader is let in.
  EXPECT_EQ(CreateFile("C:\\REC\\NEW.DAT", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Sharing is checked both ways: the reader must itself allow writing, because a handle with
  // write access is already open.
  HANDLE reader = CreateFile("C:\\REC\\NEW.DAT", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(reader));
  EXPECT_TRUE(CloseHandle(writer));

  EXPECT_EQ(CreateFile("C:\\REC\\NEW.DAT", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(CreateFile("C:\\REC\\NONE.DAT", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HANDLE again = CreateFile("C:\\REC\\NEW.DAT", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(again, INVALID_HANDLE_VALUE);
  // CREATE_ALWAYS sets this error although it succeeds, to tell that a file was there before. The
  // handle, not the last error, therefore decides whether the call worked. The old "abc" is gone,
  // as the empty read below shows.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(CloseHandle(again));
  EXPECT_EQ(Read(root_ + "/c/rec/NEW.DAT"), "");
}

// The file pointer and length. Positions past 4 GiB are made on a sparse file (nothing is written there).
TEST_F(OpenFiles, PointersAndLengthsPast4GiBAndBeforeTheStart) {
  HANDLE file = CreateFile("C:\\REC\\BIG.DAT", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const LONGLONG far = 0x100000000LL + 10;  // 4 GiB + 10
  // SetFilePointer takes the position in two halves and writes the new upper half back here: 1 * 4
  // GiB + 10.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(file, 10, &high, FILE_BEGIN), 10u);
  // With an upper half in play, a low half of 0xFFFFFFFF can be a valid position, so callers need
  // the last error to tell success from failure.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(high, 1);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, "end", 3, &written, nullptr));
  DWORD sizeHigh = 0;
  // Three bytes written at 4 GiB + 10 end the file at 4 GiB + 13, split into 13 and 1.
  EXPECT_EQ(GetFileSize(file, &sizeHigh), 13u);
  EXPECT_EQ(sizeHigh, 1u);
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(file, &size));
  EXPECT_EQ(size.QuadPart, far + 3);

  // SetFilePointerEx from each origin, and the read at 4 GiB + 10.
  struct Case {
    LONGLONG distance;
    DWORD method;
    LONGLONG expected;
  } cases[] = {{far, FILE_BEGIN, far}, {-4, FILE_CURRENT, far - 4}, {-3, FILE_END, far}, {0, FILE_CURRENT, far}};
  // The order of the cases matters, as FILE_CURRENT starts from where the previous case stopped:
  // to far, back 4 to far - 4, then 3 before the end at far + 3, which is far again. The last case
  // moves by 0 and only reports the position, and the read after the loop starts there.
  for (const Case& c : cases) {
    LARGE_INTEGER distance{}, position{};
    distance.QuadPart = c.distance;
    ASSERT_TRUE(SetFilePointerEx(file, distance, &position, c.method)) << c.distance;
    EXPECT_EQ(position.QuadPart, c.expected) << c.distance;
  }
  char bytes[8] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(file, bytes, sizeof bytes, &read, nullptr));
  EXPECT_EQ(std::string(bytes, read), "end");

  // Before the start: 131, and the pointer stays where it was (just past "end").
  high = -1;
  // The halves -1 and -1 join to the 64-bit distance -1, one byte before the start.
  EXPECT_EQ(SetFilePointer(file, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  LARGE_INTEGER back{}, position{};
  // The read left the pointer at far + 3, so going back far + 4 would land at -1.
  back.QuadPart = -(far + 4);
  EXPECT_FALSE(SetFilePointerEx(file, back, &position, FILE_CURRENT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  // A move by 0 from the current position is the way to ask where the pointer is.
  LARGE_INTEGER none{};
  ASSERT_TRUE(SetFilePointerEx(file, none, &position, FILE_CURRENT));
  EXPECT_EQ(position.QuadPart, far + 3);
  // Without the high part a position of 4 GiB or more cannot be given back.
  EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(GetFileSize(file, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(OpenFiles, SetEndOfFileCutsAndLengthensAFileAnotherHandleReads) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE writer = CreateFile("C:\\REC\\PAT.SIG", GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  HANDLE reader = CreateFile("C:\\REC\\PAT.SIG", GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(SetEndOfFile(reader));  // no write access
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  // SetEndOfFile puts the end at the handle's own pointer, so 3 cuts "signal" to "sig".
  EXPECT_EQ(SetFilePointer(writer, 3, nullptr, FILE_BEGIN), 3u);
  ASSERT_TRUE(SetEndOfFile(writer));
  EXPECT_EQ(GetFileSize(reader, nullptr), 3u);
  char bytes[16] = {};
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(reader, bytes, sizeof bytes, &read, nullptr));
  EXPECT_EQ(std::string(bytes, read), "sig");

  // Five on from 3 is 8, past the end. Moving there does not change the length; the SetEndOfFile
  // below does.
  EXPECT_EQ(SetFilePointer(writer, 5, nullptr, FILE_CURRENT), 8u);
  ASSERT_TRUE(SetEndOfFile(writer));
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(reader, &size));
  EXPECT_EQ(size.QuadPart, 8);
  // The reader's own pointer stands at 3 after its first read, so it gets just the 5 added bytes,
  // which read as zeros.
  ASSERT_TRUE(ReadFile(reader, bytes, sizeof bytes, &read, nullptr));
  EXPECT_EQ(std::string(bytes, read), std::string(5, '\0'));
  EXPECT_TRUE(CloseHandle(reader));
  EXPECT_TRUE(CloseHandle(writer));
}

TEST_F(OpenFiles, GetFileSizeExFollowsAWriterInAnotherProcess) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE reader = CreateFile("C:\\REC\\PAT.SIG", GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  testsupport::ChildProcess writer;
  ASSERT_TRUE(writer.Start([] {
    HANDLE file = CreateFile("C:\\REC\\PAT.SIG", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    // The handle starts at offset 0, where writing would overwrite "signal". After this one move
    // each write carries on where the last one ended.
    SetFilePointer(file, 0, nullptr, FILE_END);
    // Each message of the parent appends 1,000 bytes.
    while (testsupport::AwaitParent() == "append") {
      std::string block(1000, 'v');
      DWORD written = 0;
      if (!WriteFile(file, block.data(), 1000, &written, nullptr)) return 2;
      testsupport::TellParent("appended");
    }
    CloseHandle(file);
    return 0;
  }));
  std::string message;
  // PAT.SIG starts with 6 bytes, so the sizes seen are 6, 1006, 2006 and 3006, all through the
  // handle opened before the writer existed.
  for (LONGLONG expected = 6; expected <= 3006; expected += 1000) {
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(reader, &size));
    EXPECT_EQ(size.QuadPart, expected);
    ASSERT_TRUE(writer.Send("append"));
    // The child answers after its WriteFile, so the next size is not asked for before the bytes
    // are there.
    ASSERT_TRUE(writer.Receive(&message));
  }
  ASSERT_TRUE(writer.Send("stop"));
  EXPECT_TRUE(writer.Wait(std::chrono::seconds(30)).Succeeded());
  EXPECT_TRUE(CloseHandle(reader));
}

// openpty gives two joined ends: m_device plays the port and m_master the far end of the cable,
// where written bytes come out. The test keeps m_device open to set and read the terminal settings
// directly, independently of the functions under test.
class SerialPort : public PathScratch {
 protected:
  void SetUp() override {
    PathScratch::SetUp();
    ASSERT_EQ(openpty(&m_master, &m_device, nullptr, nullptr, nullptr), 0);
    const std::string name = ttyname(m_device);
    HKEY ports;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kSerialPortKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &ports, nullptr),
              ERROR_SUCCESS);
    // The value's name is the port and its data the device path; a REG_SZ value is stored with its
    // terminator, hence the + 1.
    ASSERT_EQ(RegSetValueEx(ports, "COM2", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                            static_cast<DWORD>(name.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(ports);
  }
  void TearDown() override {
    close(m_master);
    close(m_device);
    PathScratch::TearDown();
  }
  // Share mode 0 asks for sole use of the port.
  static HANDLE Open(LPCSTR name) {
    return CreateFile(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_WRITE_THROUGH, nullptr);
  }
  // TearDown also runs when SetUp stops early, and closing -1 then merely fails.
  int m_master = -1, m_device = -1;
};

TEST_F(SerialPort, TheTimeCodeSettingsReachTheDeviceAndBytesArriveInOrder) {
  // Settings the port must lose: 1200 baud, 7 data bits, even parity, two stop bits, hardware flow control.
  termios before;
  // The settings belong to the terminal, not to one descriptor, so what is set here also holds for
  // the handle opened by name, and the other way round.
  ASSERT_EQ(tcgetattr(m_device, &before), 0);
  cfsetspeed(&before, B1200);
  before.c_cflag = (before.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
  before.c_iflag |= IXON | IXOFF;
  ASSERT_EQ(tcsetattr(m_device, TCSANOW, &before), 0);

  HANDLE port = Open("COM2");
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
  DCB dcb{};
  // Starting from the current state gives the fields not assigned below valid values.
  ASSERT_TRUE(GetCommState(port, &dcb));
  dcb.BaudRate = CBR_9600;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fAbortOnError = FALSE;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  ASSERT_TRUE(SetCommState(port, &dcb));

  termios after;
  ASSERT_EQ(tcgetattr(m_device, &after), 0);
  EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B9600));
  // CSIZE masks a field of several bits, so it is compared with CS8 as a whole, while the flags
  // below are each expected to be off.
  EXPECT_EQ(after.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(after.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(after.c_iflag & (IXON | IXOFF | INPCK), 0u);
  DCB back{};
  ASSERT_TRUE(GetCommState(port, &back));
  EXPECT_EQ(back.BaudRate, 9600u);
  EXPECT_EQ(back.ByteSize, 8);
  EXPECT_EQ(back.Parity, NOPARITY);
  EXPECT_EQ(back.StopBits, ONESTOPBIT);
  EXPECT_EQ(back.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
  EXPECT_EQ(back.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));

  // A second open of the port, by this process or another, is refused while the first holds it.
  EXPECT_EQ(Open("com2"), INVALID_HANDLE_VALUE);
  // Access denied, and not file not found, shows that "com2" in small letters was recognised as
  // the same port.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(testsupport::RunInChild([] { return Open("COM2") == INVALID_HANDLE_VALUE ? 0 : 1; }).status, 0);

  // Text and control bytes are mixed, and the comparison further down wants them back unchanged,
  // so the terminal layer must not translate or swallow one.
  const char sequence[] = {0x10, 'V', 'I', 'D', 0x0D, 0x04, 0x14, '1', '0', ',', '1', '5', 0x0D, 0x03};
  for (char c : sequence) {
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, &c, 1, &written, nullptr));
    EXPECT_EQ(written, 1u);
  }
  EXPECT_TRUE(FlushFileBuffers(port));
  std::string arrived;
  // One read may return only part of what was sent, so the pieces are collected until the full
  // count is there.
  while (arrived.size() < sizeof sequence) {
    char buffer[64];
    ssize_t n = read(m_master, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    arrived.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(arrived, std::string(sequence, sizeof sequence));

  EXPECT_TRUE(CloseHandle(port));
  // The device form of the name leads to the same port, which is free again now that its handle is
  // closed.
  HANDLE reopened = Open("\\\\.\\COM2");
  EXPECT_NE(reopened, INVALID_HANDLE_VALUE);
  CloseHandle(reopened);
}

TEST_F(SerialPort, BadSettingsAndMissingPortsAreRefused) {
  HANDLE port = Open("COM2");
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  DCB good{};
  ASSERT_TRUE(GetCommState(port, &good));
  struct Case {
    const char* what;
    void (*change)(DCB&);
  };
  const Case cases[] = {
      {"baud rate", [](DCB& d) { d.BaudRate = 12345; }},
      {"byte size", [](DCB& d) { d.ByteSize = 9; }},
      {"parity", [](DCB& d) { d.Parity = 5; }},
      {"stop bits", [](DCB& d) { d.StopBits = 3; }},
      {"DSR flow", [](DCB& d) { d.fOutxDsrFlow = 1; }},
  };
  for (const Case& c : cases) {
    // Each case spoils one field of a copy of valid settings, so the refusal can only come from
    // that field.
    DCB bad = good;
    c.change(bad);
    EXPECT_FALSE(SetCommState(port, &bad)) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
  }
  DCB after{};
  ASSERT_TRUE(GetCommState(port, &after));
  // A refused call must leave the port as it was; 12345 from the first case must not have stuck.
  EXPECT_EQ(after.BaudRate, good.BaudRate);
  EXPECT_TRUE(CloseHandle(port));

  // A port whose device does not exist, and a name that is no port.
  HKEY ports;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, platform::kSerialPortKey, 0, KEY_SET_VALUE, &ports), ERROR_SUCCESS);
  const char missing[] = "/dev/quilmara-no-such-port";
  // For a char array sizeof counts the terminator, so no + 1 is needed here.
  ASSERT_EQ(RegSetValueEx(ports, "COM4", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing), sizeof missing),
            ERROR_SUCCESS);
  RegCloseKey(ports);
  EXPECT_EQ(Open("COM4"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  DCB dcb{};
  EXPECT_FALSE(GetCommState(INVALID_HANDLE_VALUE, &dcb));
}

}  // namespace
