/*
 * Runs CFile against real files in temporary folders and checks results, file contents and
 * positions, and for refused calls the exception cause, the Win32 code or both. Most refusals go
 * through Failure, which turns a thrown CFileException into a comparable pair, while ReadBytes and
 * WriteBytes reach the disk through stdio, independently of the class under test. Sharing and
 * locking between processes use Holder, whose child takes its hold before the parent goes on and
 * drops it when the parent's object is destroyed. Limits and mounts that would disturb the whole
 * process are set up in child processes, which report through their exit status.
 */
#include "platform/base/file.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/lasterror.h"
#include "testsupport/tempfolder.h"
#include "testsupport/childprocess.h"
#include "testsupport/filesizelimit.h"

namespace {

using TempDir = testsupport::TempFolder;

// A file that cannot be opened gives the text "<missing>", so one string comparison tells a
// missing file from an empty one.
std::string ReadBytes(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  // An int, because fgetc returns EOF outside the range of byte values; in a char, a 0xFF byte
  // could be mistaken for the end.
  int c;
  while ((c = std::fgetc(f)) != EOF) out += static_cast<char>(c);
  std::fclose(f);
  return out;
}

// Replaces the whole content, so an empty string leaves an empty file. Closing flushes the stdio
// buffer, which makes the bytes visible to whatever opens the path next.
void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Runs `body` in a CFile operation expected to throw; returns cause and Win32 code (-1/-1 when nothing
// was thrown) and checks that the last error matches the exception.
std::pair<int, LONG> Failure(const std::function<void()>& body) {
  try {
    body();
  } catch (CFileException* e) {
    // Cause and code are copied out first, because the exception object must not be used after
    // Delete.
    std::pair<int, LONG> r(e->m_cause, e->m_lOsError);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(e->m_lOsError));
    e->Delete();
    return r;
  }
  // Tests that expect success compare the first member with -1, as the full-device test does for
  // its write into reserved space.
  return {-1, -1};
}

// A second process that holds something on a file until the parent lets it go. The child ends by itself
// after a few seconds if the parent never does.
class Holder {
 public:
  // `hold` runs in the child and returns false when it could not take what it should hold.
  explicit Holder(const std::function<bool()>& hold) {
    // The ready pipe carries one byte from child to parent, the answer of `hold`. The release pipe
    // carries no data at all; closing its write end is the signal.
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) std::abort();
    m_pid = ::fork();
    if (m_pid == 0) {
      ::alarm(5);
      ::close(ready[0]);
      ::close(release[1]);
      // `hold` finishes before the byte is written, so once the parent's read returns, the file is
      // either held or known not to be.
      char ok = hold() ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      // This read blocks until the parent closes its write end and then returns end of file. It
      // works only because the child has closed its own copy of that end; otherwise the pipe would
      // stay open and only the alarm would end the child.
      char c;
      (void)!::read(release[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // The write end stays open for the life of the object, and the child keeps its hold for just
    // as long.
    m_release = release[1];
    // Preset to 'n', so a child that dies before answering counts as not holding: the read then
    // meets end of file and leaves the value as it is.
    char ok = 'n';
    (void)!::read(ready[0], &ok, 1);
    ::close(ready[0]);
    m_held = ok == 'y';
  }
  // Closing comes before waiting. The other way round, the parent would wait for a child that is
  // itself waiting for the close, until the alarm killed it.
  ~Holder() {
    ::close(m_release);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // A child ended by its alarm was killed by a signal, so WIFEXITED is false and the test using
    // it fails.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the holding process did not end cleanly";
  }
  // Tests assert this before anything else, since without the hold the refusals they expect would
  // not come.
  bool held() const { return m_held; }

 private:
  pid_t m_pid;
  int m_release;
  bool m_held = false;
};

// Each row is tried twice, through Open with an exception object to fill and through the throwing
// constructor. A missing file in an existing folder is told apart from a missing folder:
// "missing.dat" gives fileNotFound, "nofolder/x.dat" gives badPath, even when the open was meant
// to create the file.
TEST(CFileOpen, FailuresCarryTheFrameworkCauseAndTheWin32Code) {
  TempDir dir;
  ::mkdir((dir / "folder").c_str(), 0755);
  struct Case {
    const char* name;
    UINT flags;
    int cause;
    LONG osError;
  } cases[] = {
      {"missing.dat", CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
      {"missing.dat", CFile::modeReadWrite, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
      {"nofolder/x.dat", CFile::modeRead, CFileException::badPath, ERROR_PATH_NOT_FOUND},
      {"nofolder/x.dat", CFile::modeCreate | CFile::modeWrite, CFileException::badPath, ERROR_PATH_NOT_FOUND},
      {"folder", CFile::modeRead, CFileException::accessDenied, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / c.name;
    CFile file;
    CFileException e;
    // Cleared for each row, so that a matching last error cannot be left over from the row before.
    SetLastError(0);
    EXPECT_FALSE(file.Open(path.c_str(), c.flags, &e));
    EXPECT_EQ(e.m_cause, c.cause);
    EXPECT_EQ(e.m_lOsError, c.osError);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.osError));
    // The exception carries the path exactly as it was passed in.
    EXPECT_STREQ(e.m_strFileName, path.c_str());
    EXPECT_FALSE(file.IsOpen());
    // The throwing constructor reports the same.
    EXPECT_EQ(Failure([&] { CFile thrown(path.c_str(), c.flags); }), std::make_pair(c.cause, c.osError));
  }
}

// Follows one small file through a chain of calls in which each expected position depends on the
// calls before it, then opens a reader and a writer on it side by side. Inserting a call in the
// middle changes the numbers after it.
TEST(CFileIo, ReadWriteSeekAndLength) {
  TempDir dir;
  std::string path = dir / "data.bin";
  CFile file(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
  file.Write("0123456789", 10);
  EXPECT_EQ(file.GetPosition(), 10u);
  // Four back from the end of ten bytes is offset 6, so the next read asks for eight bytes and
  // gets the four from "6789".
  EXPECT_EQ(file.Seek(-4, CFile::end), 6u);
  char buf[8] = {};
  EXPECT_EQ(file.Read(buf, 8), 4u);  // a short read at the end is not an error
  EXPECT_EQ(std::string(buf, 4), "6789");
  EXPECT_EQ(file.Read(buf, 8), 0u);
  // The reads stopped at 10, so eight back is 2. Writing "ab" there turns the content into
  // "01ab456789", and cutting it to six bytes leaves "01ab45".
  EXPECT_EQ(file.Seek(-8, CFile::current), 2u);
  file.Write("ab", 2);
  file.SetLength(6);
  EXPECT_EQ(file.GetLength(), 6u);
  EXPECT_EQ(Failure([&] { file.Seek(-1, CFile::begin); }),
            std::make_pair(int(CFileException::badSeek), LONG(ERROR_NEGATIVE_SEEK)));
  EXPECT_EQ(file.GetPosition(), 4u);  // a refused seek leaves the position alone
  file.Close();
  EXPECT_EQ(ReadBytes(path), "01ab45");
  EXPECT_FALSE(file.IsOpen());
  // Closing also clears the stored path, not just the handle.
  EXPECT_STREQ(file.GetFilePath(), "");

  // Reader and writer are open on the same path together, so both must deny nothing; a stricter
  // share on either would refuse the second open.
  CFile reader(path.c_str(), CFile::modeRead | CFile::shareDenyNone);
  EXPECT_EQ(Failure([&] { reader.Write("x", 1); }),
            std::make_pair(int(CFileException::accessDenied), LONG(ERROR_ACCESS_DENIED)));
  CFile writer(path.c_str(), CFile::modeWrite | CFile::modeNoTruncate | CFile::shareDenyNone);
  EXPECT_EQ(Failure([&] { writer.Read(buf, 1); }),
            std::make_pair(int(CFileException::accessDenied), LONG(ERROR_ACCESS_DENIED)));
  EXPECT_EQ(Failure([&] { writer.ReadAt(0, buf, 1); }),
            std::make_pair(int(CFileException::accessDenied), LONG(ERROR_ACCESS_DENIED)));

  // Reading at a position leaves the file position alone; short at the end, nothing beyond it.
  reader.Seek(1, CFile::begin);
  // With "01ab45" in the file, three bytes from offset 2 are "ab4", and eight asked for from
  // offset 4 give only "45".
  EXPECT_EQ(reader.ReadAt(2, buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "ab4");
  EXPECT_EQ(reader.ReadAt(4, buf, 8), 2u);
  EXPECT_EQ(std::string(buf, 2), "45");
  EXPECT_EQ(reader.ReadAt(100, buf, 8), 0u);
  EXPECT_EQ(reader.GetPosition(), 1u);
  // The offset is 2^64 - 3, and adding the eight bytes would wrap round to 5. The range has to be
  // refused as a bad seek, not read from the wrapped offset or reported as an empty read.
  EXPECT_EQ(Failure([&] { reader.ReadAt(~0ull - 2, buf, 8); }),
            std::make_pair(int(CFileException::badSeek), LONG(ERROR_NEGATIVE_SEEK)));

  // Writing at a position leaves the file position alone too, and may extend the file.
  EXPECT_EQ(Failure([&] { reader.WriteAt(0, "x", 1); }),
            std::make_pair(int(CFileException::accessDenied), LONG(ERROR_ACCESS_DENIED)));
  writer.Seek(1, CFile::begin);
  // Bytes 4 and 5 ("45") are overwritten and the third byte extends the file from six to seven,
  // which gives "01abXYZ".
  writer.WriteAt(4, "XYZ", 3);
  EXPECT_EQ(writer.GetPosition(), 1u);
  EXPECT_EQ(Failure([&] { writer.WriteAt(~0ull - 2, buf, 8); }),
            std::make_pair(int(CFileException::badSeek), LONG(ERROR_NEGATIVE_SEEK)));
  writer.Close();
  EXPECT_EQ(ReadBytes(path), "01abXYZ");
}

// A scattered read fills its parts in turn from the position on: across part boundaries, past empty parts,
// short at the end of the file (the parts after the end untouched), over more parts than one system call
// takes; the file position stays. Refused on a write-only handle and beyond the largest offset.
TEST(CFile, ReadScatterAtFillsThePartsInTurn) {
  TempDir dir;
  std::string path = dir / "scatter.bin";
  std::string content;
  // The letters run through the alphabet again and again, so bytes taken from a slightly wrong
  // offset differ from the expected ones.
  for (int i = 0; i < 3000; ++i) content += static_cast<char>('A' + i % 26);
  WriteBytes(path, content);
  CFile reader(path.c_str(), CFile::modeRead | CFile::shareDenyNone);
  // A position other than zero, which each case checks again after its read.
  reader.Seek(7, CFile::begin);
  struct Case {
    ULONGLONG position;
    std::vector<UINT> sizes;
    ULONGLONG read;
  };
  const Case cases[] = {
      {0, {5}, 5},
      {3, {4, 0, 6, 1}, 11},
      {2990, {4, 4, 4}, 10},  // ends inside the third part
      {2996, {4, 4}, 4},      // ends with the first part
      {3000, {4}, 0},
      {5000, {4, 4}, 0},
      {1, std::vector<UINT>(2100, 1), 2100},  // more parts than IOV_MAX
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " parts " << c.sizes.size());
    std::vector<std::string> buffers;
    // The fill character does not occur in the content, so bytes the read left untouched can be
    // recognised.
    for (UINT size : c.sizes) buffers.emplace_back(size, '-');
    std::vector<CFile::ScatterPart> parts;
    // Pointers are taken only once all buffers exist. A growing vector may move its strings, and
    // short strings keep their bytes inside the object, so earlier pointers would go stale.
    for (std::string& buffer : buffers) parts.push_back({buffer.data(), static_cast<UINT>(buffer.size())});
    EXPECT_EQ(reader.ReadScatterAt(c.position, parts.data(), static_cast<UINT>(parts.size())), c.read);
    std::string joined;
    for (const std::string& buffer : buffers) joined += buffer;
    // substr throws when the start lies beyond the end, as with position 5000 in 3000 bytes, so
    // such cases expect an empty text instead.
    std::string expected = c.position < content.size() ? content.substr(c.position, c.read) : "";
    // Padded with the fill character to the full size of the parts. From 2990, three parts of four
    // expect the last ten bytes followed by two dashes.
    expected.resize(joined.size(), '-');
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(reader.GetPosition(), 7u);
  }
  char buf[4];
  CFile::ScatterPart part{buf, sizeof buf};
  EXPECT_EQ(Failure([&] { reader.ReadScatterAt(~0ull - 2, &part, 1); }),
            std::make_pair(int(CFileException::badSeek), LONG(ERROR_NEGATIVE_SEEK)));
  CFile writer(path.c_str(), CFile::modeWrite | CFile::modeNoTruncate | CFile::shareDenyNone);
  EXPECT_EQ(Failure([&] { writer.ReadScatterAt(0, &part, 1); }),
            std::make_pair(int(CFileException::accessDenied), LONG(ERROR_ACCESS_DENIED)));
}

// Ranges copied between two files, inside the kernel within one file system and through the buffer across
// two (when /dev/shm is one of its own) or into a device.
TEST(CFileIo, CopyRangeFromKeepsThePositionsAndEndsWithTheSource) {
  TempDir dir;
  const std::string bytes = [] {
    std::string b(3 << 20, '\0');
    // i * 7 alone repeats every 256 bytes, which would make all 4096-byte pages equal. Adding the
    // page number makes neighbouring pages differ, so a copy that is one page off is noticed.
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 7 + i / 4096);
    return b;
  }();
  const std::string sourcePath = dir / "source.bin";
  WriteBytes(sourcePath, bytes);
  char pattern[] = "/dev/shm/filetest.XXXXXX";
  // mkdtemp writes the chosen name into `pattern`. If it fails, the name stays empty and the loop
  // passes over that folder.
  const std::string shm = ::mkdtemp(pattern) ? pattern : "";
  for (const std::string& folder : {dir.path(), shm}) {
    if (folder.empty()) continue;
    SCOPED_TRACE(folder);
    const std::string targetPath = folder + "/target.bin";
    WriteBytes(targetPath, "HEAD");
    CFile source(sourcePath.c_str(), CFile::modeRead | CFile::shareDenyNone);
    CFile target(targetPath.c_str(), CFile::modeReadWrite | CFile::modeNoTruncate | CFile::shareDenyNone);
    // Both files get a position that matches neither copy offset, so a copy that moved or used the
    // file position would show.
    source.Seek(5, CFile::begin);
    target.Seek(1, CFile::begin);
    // The length is three bytes more than 2 MiB, so the copy does not end on a block boundary. The
    // target begins at offset 4 and keeps its "HEAD".
    EXPECT_EQ(target.CopyRangeFrom(source, 1000, 4, (2 << 20) + 3), (2u << 20) + 3);
    // Past the source's end: what is there.
    EXPECT_EQ(target.CopyRangeFrom(source, bytes.size() - 10, 100, 50), 10u);
    // A start beyond the source's end copies nothing and returns 0; it is not a failure.
    EXPECT_EQ(target.CopyRangeFrom(source, bytes.size() + 10, 100, 50), 0u);
    EXPECT_EQ(source.GetPosition(), 5u);
    EXPECT_EQ(target.GetPosition(), 1u);
    target.Close();
    // The second copy overwrote bytes 100..109 with the source's last ten.
    std::string expected = "HEAD" + bytes.substr(1000, (2 << 20) + 3);
    expected.replace(100, 10, bytes.substr(bytes.size() - 10));
    const std::string copied = ReadBytes(targetPath);
    EXPECT_EQ(copied.size(), expected.size());
    // Compared as a truth value, so that a mismatch does not print megabytes of bytes.
    EXPECT_TRUE(copied == expected) << "the copied bytes differ";
  }
  if (!shm.empty()) std::filesystem::remove_all(shm);

  CFile source(sourcePath.c_str(), CFile::modeRead | CFile::shareDenyNone);
  // Each write to /dev/full fails for lack of space, which gives a full disk without filling one.
  CFile full("/dev/full", CFile::modeWrite | CFile::shareDenyNone);
  EXPECT_EQ(Failure([&] { full.CopyRangeFrom(source, 0, 0, 100); }),
            std::make_pair(int(CFileException::diskFull), LONG(ERROR_DISK_FULL)));
  // Here the read-only file is the target of the copy, so the refusal is about writing to it.
  CFile reader(sourcePath.c_str(), CFile::modeRead | CFile::shareDenyNone);
  EXPECT_EQ(Failure([&] { reader.CopyRangeFrom(source, 0, 0, 1); }),
            std::make_pair(int(CFileException::accessDenied), LONG(ERROR_ACCESS_DENIED)));
}

// modeCreate on an existing file empties it unless modeNoTruncate is given as well. Each CFile
// lives in its own braces and is closed before the content is read back.
TEST(CFileIo, CreateTruncatesUnlessNoTruncate) {
  TempDir dir;
  std::string path = dir / "keep.bin";
  WriteBytes(path, "old data");
  { CFile f(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite); }
  EXPECT_EQ(ReadBytes(path), "old data");
  { CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite); }
  EXPECT_EQ(ReadBytes(path), "");
}

// Works on the path text alone; none of these files needs to exist. Backslash, slash and the
// drive's colon all end the folder part. The title loses only the last extension, so
// "archive.tar.gz" becomes "archive.tar", and the leading dot of ".profile" does not start an
// extension.
TEST(CFileNames, NameTitleAndPath) {
  struct Case {
    const char* path;
    const char* name;
    const char* title;
  } cases[] = {
      {"C:\\Studies\\Night 1\\PAT001.EEG", "PAT001.EEG", "PAT001"},
      {"/tmp/archive.tar.gz", "archive.tar.gz", "archive.tar"},
      {"D:noext", "noext", "noext"},
      {"\\\\server\\share\\.profile", ".profile", ".profile"},
  };
  for (const Case& c : cases) {
    CFile file;
    file.SetFilePath(c.path);
    EXPECT_STREQ(file.GetFileName(), c.name) << c.path;
    EXPECT_STREQ(file.GetFileTitle(), c.title) << c.path;
    EXPECT_STREQ(file.GetFilePath(), c.path);
  }
}

// Short forms that keep the rows of the share table readable; a row combines one access with one
// share mode.
constexpr UINT R = CFile::modeRead, W = CFile::modeWrite, RW = CFile::modeReadWrite;
constexpr UINT kNone = CFile::shareDenyNone, kDenyW = CFile::shareDenyWrite, kDenyR = CFile::shareDenyRead,
               kExcl = CFile::shareExclusive, kCompat = CFile::shareCompat;

// Windows' rule: the second open must not ask for an access the first denies, nor deny an access the first
// holds. Handles of one process are as separate as handles of two.
TEST(CFileShare, SecondOpenBetweenHandles) {
  // Both halves of the rule have rows of their own. A writer that denies nothing still blocks a
  // reader that denies writing, because the second open denies what the first holds. A writer that
  // denies reading lets another plain writer in, since writing was not denied.
  struct Case {
    UINT first, second;
    bool allowed;
  } cases[] = {
      {R | kNone, R | kNone, true},     {R | kNone, RW | kNone, true},   {RW | kNone, W | kNone, true},
      {R | kDenyW, R | kNone, true},    {R | kDenyW, W | kNone, false},  {R | kDenyW, R | kDenyW, true},
      {W | kNone, R | kDenyW, false},   {R | kNone, R | kDenyR, false},  {W | kNone, R | kDenyR, true},
      {W | kDenyR, R | kNone, false},   {W | kDenyR, W | kNone, true},   {R | kExcl, R | kNone, false},
      {R | kNone, W | kExcl, false},    {W | kExcl, W | kNone, false},   {R | kCompat, R | kNone, false},
  };
  TempDir dir;
  std::string path = dir / "shared.dat";
  WriteBytes(path, "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "first 0x" << c.first << " second 0x" << c.second);
    // Both handles are closed at the end of each round, so no row is affected by the one before
    // it.
    CFile first(path.c_str(), c.first);
    CFile second;
    CFileException e;
    EXPECT_EQ(second.Open(path.c_str(), c.second, &e), c.allowed ? TRUE : FALSE);
    if (!c.allowed) {
      EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
      EXPECT_EQ(e.m_lOsError, ERROR_SHARING_VIOLATION);
      EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    }
  }
  // Closing the refusing handle lifts the refusal.
  { CFile exclusive(path.c_str(), R | kExcl); }
  // Asks for both accesses and denies both, so it can succeed only when no other handle is left on
  // the file.
  CFile again(path.c_str(), RW | kExcl);
  EXPECT_TRUE(again.IsOpen());
}

TEST(CFileShare, DenyWriteHeldByAnotherProcess) {
  TempDir dir;
  std::string path = dir / "recording.dat";
  WriteBytes(path, "signal");
  Holder holder([&] {
    // A local CFile would be closed when the lambda returns, before the parent has tried anything.
    CFile* held = new CFile;  // kept open until the child exits
    return held->Open(path.c_str(), R | kDenyW) == TRUE;
  });
  ASSERT_TRUE(holder.held());
  EXPECT_EQ(Failure([&] { CFile f(path.c_str(), RW | kNone); }),
            std::make_pair(int(CFileException::sharingViolation), LONG(ERROR_SHARING_VIOLATION)));
  // A refused create must not have truncated the other process's file.
  EXPECT_EQ(Failure([&] { CFile f(path.c_str(), CFile::modeCreate | W | kNone); }).first,
            CFileException::sharingViolation);
  EXPECT_EQ(ReadBytes(path), "signal");
  // The other process denies writing only, so a plain reader is still let in while it holds the
  // file.
  CFile reader(path.c_str(), R | kNone);
  EXPECT_TRUE(reader.IsOpen());
}

// Even a handle that denies neither reading nor writing blocks removal and renaming, because
// deleting is a share of its own that these modes do not grant.
TEST(CFileShare, OpenFileCannotBeRemovedOrRenamed) {
  TempDir dir;
  std::string path = dir / "busy.dat", other = dir / "other.dat";
  WriteBytes(path, "x");
  WriteBytes(other, "y");
  {
    CFile open(path.c_str(), R | kNone);
    EXPECT_EQ(Failure([&] { CFile::Remove(path.c_str()); }).first, CFileException::sharingViolation);
    EXPECT_EQ(Failure([&] { CFile::Rename(path.c_str(), (dir / "new.dat").c_str()); }).first,
              CFileException::sharingViolation);
  }
  // The handle is closed by now, so this refusal comes from the existing target alone. It leaves
  // the source in place for the rename that follows.
  EXPECT_EQ(Failure([&] { CFile::Rename(path.c_str(), other.c_str()); }),
            std::make_pair(int(CFileException::accessDenied), LONG(ERROR_ALREADY_EXISTS)));
  CFile::Rename(path.c_str(), (dir / "new.dat").c_str());
  EXPECT_EQ(ReadBytes(dir / "new.dat"), "x");
  CFile::Remove((dir / "new.dat").c_str());
  EXPECT_EQ(Failure([&] { CFile::Remove((dir / "new.dat").c_str()); }),
            std::make_pair(int(CFileException::fileNotFound), LONG(ERROR_FILE_NOT_FOUND)));
  EXPECT_EQ(Failure([&] { CFile::Rename(other.c_str(), (dir / "no/where.dat").c_str()); }),
            std::make_pair(int(CFileException::badPath), LONG(ERROR_PATH_NOT_FOUND)));
}

// A plain rename cannot cross file systems, so here the content has to be copied and the source
// removed. Where /dev/shm is missing or lies on the same device as the temporary folder, the test
// is skipped.
TEST(CFileShare, RenameMovesAcrossFileSystems) {
  TempDir dir;
  char pattern[] = "/dev/shm/filetest.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) GTEST_SKIP() << "needs /dev/shm";
  std::string other(pattern);
  struct stat here, there;
  // Differing device numbers show that the two folders lie on different file systems.
  bool apart = ::stat(dir.path().c_str(), &here) == 0 && ::stat(pattern, &there) == 0 && here.st_dev != there.st_dev;
  if (apart) {
    std::string from = dir / "moved.dat", to = other + "/moved.dat";
    // The marker at the end of the 100003 bytes shows that the last, partly filled block arrived
    // too.
    WriteBytes(from, std::string(100000, 'm') + "end");
    CFile::Rename(from.c_str(), to.c_str());
    EXPECT_EQ(ReadBytes(to), std::string(100000, 'm') + "end");
    EXPECT_EQ(ReadBytes(from), "<missing>");
  }
  // The folder is removed before the skip, because GTEST_SKIP returns from the test at once.
  std::filesystem::remove_all(other);
  if (!apart) GTEST_SKIP() << "needs /dev/shm on a file system of its own";
}

TEST(CFileLock, RangeHeldByAnotherProcessIsRefused) {
  TempDir dir;
  std::string path = dir / "index.dat";
  WriteBytes(path, std::string(100, 'i'));
  // The child holds bytes 10 to 19, and does so through a handle opened for reading only.
  Holder holder([&] {
    CFile* held = new CFile(path.c_str(), R | kNone);
    held->LockRange(10, 10);
    return true;
  });
  ASSERT_TRUE(holder.held());
  CFile file(path.c_str(), RW | kNone);
  const std::pair<int, LONG> violation(CFileException::lockViolation, ERROR_LOCK_VIOLATION);
  EXPECT_EQ(Failure([&] { file.LockRange(15, 10); }), violation);
  // Bytes 0 to 10 overlap the held range in a single byte, number 10; the attempt before it, 15 to
  // 24, overlaps in five.
  EXPECT_EQ(Failure([&] { file.LockRange(0, 11); }), violation);
  file.LockRange(20, 5);  // touching, not overlapping
  EXPECT_EQ(Failure([&] { file.LockRange(24, 1); }), violation) << "a handle's own range is exclusive too";
  EXPECT_EQ(Failure([&] { file.UnlockRange(20, 4); }).second, 158) << "only the exact range unlocks";
  file.UnlockRange(20, 5);
  // The same byte was refused while 20 to 24 were locked, so getting it now shows that the exact
  // unlock released the range.
  file.LockRange(24, 1);
}

TEST(CFileIo, WriteToFullDiskIsDiskFull) {
  CFile full("/dev/full", W | kNone);
  EXPECT_EQ(Failure([&] { full.Write("data", 4); }),
            std::make_pair(int(CFileException::diskFull), LONG(ERROR_DISK_FULL)));

  // A file-size limit stands in for a full disk on an ordinary file (in a child, so the limit stays there).
  TempDir dir;
  std::string path = dir / "big.dat";
  const testsupport::ChildEnd end = testsupport::RunInChild([&] {
    testsupport::FileSizeLimit limit(1000);
    CFile file(path.c_str(), CFile::modeCreate | W);
    std::string block(1500, 'b');
    // The first 1000 bytes fit under the limit and the other 500 do not. The write fails as a full
    // disk, yet the bytes that fitted stay in the file.
    int cause = Failure([&] { file.Write(block.data(), 1500); }).first;
    // The result travels as an exit status, since the child's memory is not shared with the
    // parent. Active() is part of it, so a limit that did not take hold fails the test.
    return limit.Active() && cause == CFileException::diskFull && file.GetLength() == 1000 ? 0 : 1;
  });
  EXPECT_TRUE(end.Succeeded());
}

TEST(CFileReserve, GrowsWithZerosAndKeepsTheBytes) {
  TempDir dir;
  std::string path = dir / "reserve.dat";
  WriteBytes(path, "old text");
  CFile file(path.c_str(), RW | kNone);
  file.Reserve(4);
  EXPECT_EQ(file.GetLength(), 8u) << "a reservation inside the file changes nothing";
  // Growing from 8 to 20000 bytes adds 19992 zeros after the old text.
  file.Reserve(20000);
  EXPECT_EQ(file.GetLength(), 20000u);
  EXPECT_EQ(ReadBytes(path), "old text" + std::string(19992, '\0'));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // st_blocks counts units of 512 bytes, so 20000 bytes need at least 40 of them. A file merely
  // extended by its length would have fewer.
  EXPECT_GE(st.st_blocks * 512, 20000) << "the space is taken, not a hole";
  CFile reader(path.c_str(), R | kNone);
  EXPECT_EQ(Failure([&] { reader.Reserve(30000); }).second, LONG(ERROR_ACCESS_DENIED));
}

TEST(CFileReserve, BeyondTheFileSizeLimitFailsAndKeepsTheFile) {
  TempDir dir;
  std::string path = dir / "limited.dat";
  WriteBytes(path, "old text");
  testsupport::ChildEnd end = testsupport::RunInChild([&] {
    testsupport::FileSizeLimit limit(1000);
    CFile file(path.c_str(), RW | kNone);
    // One byte more than the limit allows. Unlike a write, which keeps the part that fitted, a
    // failed reservation must leave the length at 8 and the text unchanged.
    auto failure = Failure([&] { file.Reserve(1001); });
    bool refused = failure == std::make_pair(int(CFileException::diskFull), LONG(ERROR_DISK_FULL));
    bool kept = file.GetLength() == 8 && ReadBytes(path) == "old text";
    // Exactly the limit still succeeds, after the refusal and on the same handle.
    file.Reserve(1000);
    return limit.Active() && refused && kept && file.GetLength() == 1000 ? 0 : 1;
  });
  EXPECT_TRUE(end.Succeeded()) << end.status;
}

// On a device that is full, writes below the reserved length still succeed and the next byte fails. The
// child mounts a small memory file system in a mount namespace of its own (as root, or else in a user
// namespace); where neither may be had, the test is skipped.
TEST(CFileReserve, WritesIntoReservedSpaceSucceedOnAFullDevice) {
  // An exit status apart from the child's 0 and 1, so the parent can tell an environment without
  // namespaces from a failed check.
  constexpr int kNoNamespace = 77;
  constexpr UINT kReserved = 64 * 1024;
  TempDir dir;
  std::string device = dir / "device";
  ASSERT_EQ(::mkdir(device.c_str(), 0700), 0);
  testsupport::ChildEnd end = testsupport::RunInChild([&] {
    if (::unshare(CLONE_NEWNS) != 0) {
      // Maps user 0 inside the namespace to the present user outside, for one id. The ids must be
      // read before unshare, because in a new user namespace without a map they no longer show the
      // real ones.
      std::string uidMap = "0 " + std::to_string(::getuid()) + " 1";
      std::string gidMap = "0 " + std::to_string(::getgid()) + " 1";
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return kNoNamespace;
      // The kernel lets an unprivileged process write gid_map only after setgroups has been
      // denied, so this comes first.
      WriteBytes("/proc/self/setgroups", "deny");
      WriteBytes("/proc/self/uid_map", uidMap);
      WriteBytes("/proc/self/gid_map", gidMap);
    }
    // Mounts are made private first; with shared propagation, the new one could also appear
    // outside the child's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", device.c_str(), "tmpfs", 0, "size=256k") != 0)
      return kNoNamespace;
    CFile reserved((device + "/reserved.dat").c_str(), CFile::modeCreate | RW | kNone);
    reserved.Reserve(kReserved);
    CFile filler((device + "/filler.dat").c_str(), CFile::modeCreate | RW | kNone);
    std::string block(4096, 'f');
    int fillCause = -1;
    // The loop ends with the first failing write. Of the 256 KiB, 64 are reserved, so at most 48
    // blocks of 4096 bytes fit, far fewer than the 1000 attempts.
    for (int i = 0; i < 1000 && fillCause < 0; ++i) fillCause = Failure([&] { filler.Write(block.data(), 4096); }).first;
    std::string text(kReserved, 't');
    // The handle has not been written to yet, so this fills exactly the reserved 65536 bytes from
    // the start; -1 means nothing was thrown. The byte after them needs space the device no longer
    // has.
    int reservedCause = Failure([&] { reserved.Write(text.data(), kReserved); }).first;
    int beyondCause = Failure([&] { reserved.Write("x", 1); }).first;
    return fillCause == CFileException::diskFull && reservedCause == -1 && beyondCause == CFileException::diskFull
               ? 0
               : 1;
  });
  // The exit status means something only if the child ended by itself, so this is checked before
  // it is used.
  ASSERT_TRUE(end.exited);
  if (end.status == kNoNamespace) GTEST_SKIP() << "no mount namespace for a small file system";
  EXPECT_EQ(end.status, 0);
}

TEST(CFileStatusTest, StaticAndMemberAgree) {
  TempDir dir;
  std::string path = dir / "status.dat";
  WriteBytes(path, "12345");
  ::chmod(path.c_str(), 0444);
  CFileStatus byName{}, byHandle{};
  ASSERT_TRUE(CFile::GetStatus(path.c_str(), byName));
  EXPECT_EQ(byName.m_size, 5u);
  // Compared as a whole value, so no other attribute may be set beside readOnly.
  EXPECT_EQ(byName.m_attribute, CFile::readOnly);
  EXPECT_STREQ(byName.m_szFullName, path.c_str());
  CFile file(path.c_str(), R);
  ASSERT_TRUE(file.GetStatus(byHandle));
  EXPECT_EQ(byHandle.m_mtime, byName.m_mtime);
  // A missing file is reported by the return value and the last error, not by an exception.
  EXPECT_FALSE(CFile::GetStatus((dir / "none").c_str(), byName));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

}  // namespace
