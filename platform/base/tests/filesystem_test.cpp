/*
 * Checks the Win32-style file calls and the platform helpers beside them on a scratch tree, where
 * drive letters and shares are mapped to local folders. The tests act through Windows paths, often
 * in a different case from the names on disk, and then look at the local files directly to see
 * what really happened. Failed calls are judged by their last error, so it is read before another
 * call can change it. Disk shortage is imitated with a file-size limit in a child process, and
 * free space with a replaceable query.
 */
#include "platform/base/filesystem.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "path_scratch.h"
#include "platform/base/file.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "testsupport/childprocess.h"
#include "testsupport/filesizelimit.h"

namespace {

// Gives each test the same folder, c/rec, reached as C:\REC. Its names differ in case, number of
// dots and a leading dot, and the tests rely on these exact names and on their sizes: 5 and 7
// bytes for the two reports, one byte for the others.
class FileSystemTest : public PathScratch {
 protected:
  void SetUp() override {
    PathScratch::SetUp();
    MakeFile("c/rec/recinfo00000001.rep", "first");
    MakeFile("c/rec/RECINFO00000002.REP", "second!");
    MakeFile("c/rec/readme");
    MakeFile("c/rec/a.b.c");
    MakeFile("c/rec/.hidden");
    MakeFolder("c/rec/sub");
    MapDrive("C", "c");
  }
  // The local path of an entry, spelled with the exact case on disk; it bypasses the drive mapping
  // and the search that ignores case.
  std::string Rec(const std::string& name) { return root_ + "/c/rec/" + name; }
};

// Names found for a pattern in the search's order; the error code as text when nothing is found.
std::vector<std::string> FindAll(const char* pattern) {
  WIN32_FIND_DATA data;
  HANDLE find = FindFirstFile(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) return {"error " + std::to_string(GetLastError())};
  std::vector<std::string> names;
  // FindFirstFile has already delivered the first match, so it is stored before the next one is
  // asked for.
  do names.push_back(data.cFileName);
  while (FindNextFile(find, &data));
  // Read before FindClose, which could change the last error. It tells the ordinary end of the
  // search from a failure on the way.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(find));
  return names;
}

TEST_F(FileSystemTest, WildcardsMatchWithoutCaseInTheSystemsOrder) {
  using Names = std::vector<std::string>;
  // Sorted without regard to case, so "RECINFO00000002.REP" follows its lower-case neighbour;
  // plain byte order would put it before all the lower-case names.
  const Names all = {".", "..", ".hidden", "a.b.c", "readme", "recinfo00000001.rep", "RECINFO00000002.REP", "sub"};
  struct Case {
    const char* pattern;
    Names names;
  };
  // "*.*" also finds names without a dot, and "README.*" finds "readme". A pattern must match to
  // the end of the name, so "*.b" does not find "a.b.c", and "?" finds "." but not "..". Error 2
  // means the folder holds no match; error 3 means the folder or the drive is not there.
  const Case cases[] = {
      {"C:\\REC\\*.REP", {"recinfo00000001.rep", "RECINFO00000002.REP"}},
      {"c:/rec/*.rep", {"recinfo00000001.rep", "RECINFO00000002.REP"}},
      {"C:\\REC\\*.*", all},
      {"C:\\REC\\*", all},
      {"C:\\REC\\REC?NFO*1.*", {"recinfo00000001.rep"}},
      {"C:\\REC\\*0?.rep", {"recinfo00000001.rep", "RECINFO00000002.REP"}},
      {"C:\\REC\\README.*", {"readme"}},
      {"C:\\REC\\*.C", {"a.b.c"}},
      {"C:\\REC\\*.b", {"error 2"}},
      {"C:\\REC\\README", {"readme"}},
      {"C:\\REC\\r*e", {"readme"}},
      {"C:\\REC\\?", {"."}},
      {"C:\\REC\\nothing*", {"error 2"}},
      {"C:\\NOPE\\*.*", {"error 3"}},
      {"Q:\\REC\\*.*", {"error 3"}},
  };
  for (const Case& c : cases) EXPECT_EQ(FindAll(c.pattern), c.names) << c.pattern;
}

TEST_F(FileSystemTest, FileFindDescribesEachName) {
  std::filesystem::permissions(Rec("RECINFO00000002.REP"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  // The first entry is the access time and the second the modification time. They differ, so
  // reading the wrong one is noticed.
  timespec times[2] = {{1700000000, 0}, {1600000000, 500000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, Rec("recinfo00000001.rep").c_str(), times, 0), 0);

  struct Seen {
    std::string name, path, title;
    ULONGLONG length;
    bool directory, dots, readOnly, hidden;
    // What FindNextFile returned when it moved to this entry, so it is false for the last one
    // although that entry is valid.
    bool more;
  };
  std::vector<Seen> seen;
  CFileFind finder;
  // FindFile only starts the search. An entry can be read after FindNextFile, whose result says
  // whether another follows, so the loop reads the entry before it looks at that result again.
  BOOL more = finder.FindFile("C:\\Rec\\*.*");
  ASSERT_TRUE(more);
  while (more) {
    more = finder.FindNextFile();
    seen.push_back({finder.GetFileName().str(), finder.GetFilePath().str(), finder.GetFileTitle().str(),
                    finder.GetLength(), finder.IsDirectory() != 0, finder.IsDots() != 0, finder.IsReadOnly() != 0,
                    finder.IsHidden() != 0, more != 0});
    if (seen.back().name == "recinfo00000001.rep") {
      CTime written;
      ASSERT_TRUE(finder.GetLastWriteTime(written));
      EXPECT_EQ(written.GetTime(), 1600000000);
      FILETIME ft;
      ASSERT_TRUE(finder.GetLastWriteTime(&ft));
      // FILETIME counts units of 100 nanoseconds from the year 1601. A second is 10000000 units,
      // the half second adds 5000000, and the last term is the distance from 1601 to 1970.
      EXPECT_EQ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime,
                1600000000ULL * 10000000ULL + 5000000ULL + 116444736000000000ULL);
    }
  }
  ASSERT_EQ(seen.size(), 8u);
  // A title is the name cut at its last dot, so "a.b.c" gives "a.b" and ".." gives ".". The names
  // "." and ".hidden" stay whole, because a dot at the very start does not begin an extension.
  const Seen expected[] = {
      {".", "C:\\Rec\\.", ".", 0, true, true, false, false, true},
      {"..", "C:\\Rec\\..", ".", 0, true, true, false, false, true},
      {".hidden", "C:\\Rec\\.hidden", ".hidden", 1, false, false, false, true, true},
      {"a.b.c", "C:\\Rec\\a.b.c", "a.b", 1, false, false, false, false, true},
      {"readme", "C:\\Rec\\readme", "readme", 1, false, false, false, false, true},
      {"recinfo00000001.rep", "C:\\Rec\\recinfo00000001.rep", "recinfo00000001", 5, false, false, false, false, true},
      {"RECINFO00000002.REP", "C:\\Rec\\RECINFO00000002.REP", "RECINFO00000002", 7, false, false, true, false, true},
      {"sub", "C:\\Rec\\sub", "sub", 0, true, false, false, false, false},
  };
  for (size_t i = 0; i < seen.size(); ++i) {
    const Seen& s = seen[i];
    const Seen& e = expected[i];
    EXPECT_EQ(s.name, e.name);
    EXPECT_EQ(s.path, e.path) << e.name;
    EXPECT_EQ(s.title, e.title) << e.name;
    EXPECT_EQ(s.length, e.length) << e.name;
    EXPECT_EQ(std::vector<bool>({s.directory, s.dots, s.readOnly, s.hidden, s.more}),
              std::vector<bool>({e.directory, e.dots, e.readOnly, e.hidden, e.more}))
        << e.name;
  }
  EXPECT_FALSE(finder.FindNextFile());
  EXPECT_FALSE(finder.FindFile("C:\\Rec\\*.xyz"));
  // A search that finds nothing also drops the entry of the search before it.
  EXPECT_EQ(finder.GetFileName(), "");

  // A search relative to the current directory gives local paths.
  ASSERT_TRUE(SetCurrentDirectory("C:\\REC"));
  ASSERT_TRUE(finder.FindFile("*1.REP"));
  // False already on the first call, because there is just one match; the entry is there all the
  // same and its path is read next.
  EXPECT_FALSE(finder.FindNextFile());
  EXPECT_EQ(finder.GetFilePath(), (Rec("recinfo00000001.rep")).c_str());
}

TEST_F(FileSystemTest, AttributesFollowTheLocalFile) {
  std::filesystem::permissions(Rec("readme"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  ASSERT_EQ(::mkfifo(Rec("pipe.sig").c_str(), 0600), 0);
  // An error of 0 means that the call succeeds and the last error is not looked at.
  struct Case {
    const char* path;
    DWORD attributes;
    DWORD error;
  };
  const Case cases[] = {
      {"C:\\REC\\RECINFO00000001.REP", FILE_ATTRIBUTE_ARCHIVE, 0},
      {"C:\\REC\\README", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY, 0},
      {"C:\\REC\\.HIDDEN", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, 0},
      {"C:\\REC\\SUB", FILE_ATTRIBUTE_DIRECTORY, 0},
      {"C:\\REC", FILE_ATTRIBUTE_DIRECTORY, 0},
      // A named pipe is no file to be read.
      {"C:\\REC\\PIPE.SIG", FILE_ATTRIBUTE_DEVICE, 0},
      {"C:\\REC\\MISSING", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
      {"C:\\NOPE\\MISSING", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
      {"Q:\\X", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(GetFileAttributes(c.path), c.attributes) << c.path;
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
  }

  // A read-only file is kept from deletion (even for root) until the attribute is cleared.
  EXPECT_FALSE(DeleteFile("C:\\REC\\README"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(std::filesystem::exists(Rec("readme")));
  // Setting the normal attribute clears read-only. Reading it back gives the archive attribute,
  // which the calls report for an ordinary file.
  ASSERT_TRUE(SetFileAttributes("C:\\REC\\README", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributes("C:\\REC\\README"), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_TRUE(DeleteFile("C:\\REC\\README"));
  EXPECT_FALSE(std::filesystem::exists(Rec("readme")));
  ASSERT_TRUE(SetFileAttributes("C:\\REC\\A.B.C", FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(GetFileAttributes("C:\\REC\\A.B.C") & FILE_ATTRIBUTE_READONLY);
}

// A file and its companion made under a name nobody can foresee: both new and empty, under a name of its own
// each time; a folder that is not there leaves nothing.
TEST_F(FileSystemTest, UniqueFilesShareANewNameOfTheirOwn) {
  CString first, second;
  ASSERT_TRUE(platform::CreateUniqueFiles("C:\\REC\\", {".SPC", ".SPH"}, &first));
  ASSERT_TRUE(platform::CreateUniqueFiles("C:\\REC\\", {".SPC", ".SPH"}, &second));
  EXPECT_NE(first, second);
  for (const CString& stem : {first, second}) {
    EXPECT_EQ(stem.Left(7), CString("C:\\REC\\"));
    // Seven characters of folder and eight of generated name make 15; the extension is not part of
    // the stem.
    EXPECT_EQ(stem.GetLength(), 15);
    for (const char* extension : {".SPC", ".SPH"}) {
      // Mid(7) drops "C:\REC\" and leaves the generated name, which is then looked up on disk
      // directly.
      const std::string name = Rec((stem.Mid(7) + extension).GetString());
      ASSERT_TRUE(std::filesystem::is_regular_file(name)) << name;
      EXPECT_EQ(std::filesystem::file_size(name), 0u) << name;
    }
  }
  // Counted before and after the failed call, so a file left behind in the parent folder would be
  // noticed.
  const size_t before = FindAll("C:\\REC\\*.*").size();
  SetLastError(0);
  CString none;
  EXPECT_FALSE(platform::CreateUniqueFiles("C:\\REC\\MISSING\\", {".SPC", ".SPH"}, &none));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(FindAll("C:\\REC\\*.*").size(), before);
}

TEST_F(FileSystemTest, CopyKeepsContentAndTimeAndRefusesWhatWindowsRefuses) {
  timespec times[2] = {{1700000000, 0}, {1600000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Rec("recinfo00000001.rep").c_str(), times, 0), 0);
  ASSERT_TRUE(CopyFile("C:\\REC\\RECINFO00000001.REP", "C:\\REC\\Copy.Rep", TRUE));
  EXPECT_EQ(Read(Rec("Copy.Rep")), "first");
  struct stat st;
  ASSERT_EQ(stat(Rec("Copy.Rep").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);

  struct Case {
    const char* from;
    const char* to;
    BOOL failIfExists;
    DWORD error;
  };
  // The second row names one file in two spellings. Copying it onto itself is refused even though
  // overwriting is allowed, since opening the target for writing would empty the source.
  const Case failures[] = {
      {"C:\\REC\\RECINFO00000002.REP", "C:\\REC\\COPY.REP", TRUE, ERROR_FILE_EXISTS},
      {"C:\\REC\\recinfo00000001.rep", "C:\\REC\\RECINFO00000001.REP", FALSE, ERROR_SHARING_VIOLATION},
      {"C:\\REC\\MISSING", "C:\\REC\\X", FALSE, ERROR_FILE_NOT_FOUND},
      {"C:\\REC\\README", "C:\\NOPE\\X", FALSE, ERROR_PATH_NOT_FOUND},
      {"C:\\REC\\SUB", "C:\\REC\\X", FALSE, ERROR_ACCESS_DENIED},
  };
  for (const Case& c : failures) {
    EXPECT_FALSE(CopyFile(c.from, c.to, c.failIfExists)) << c.from << " -> " << c.to;
    EXPECT_EQ(GetLastError(), c.error) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(Read(Rec("Copy.Rep")), "first");
  EXPECT_EQ(Read(Rec("recinfo00000001.rep")), "first");

  // The existing "Copy.Rep" is found under another case and overwritten; its entry keeps the old
  // spelling, as the next read shows.
  ASSERT_TRUE(CopyFile("C:\\REC\\RECINFO00000002.REP", "C:\\REC\\COPY.REP", FALSE));
  EXPECT_EQ(Read(Rec("Copy.Rep")), "second!");
  ASSERT_TRUE(SetFileAttributes("C:\\REC\\COPY.REP", FILE_ATTRIBUTE_READONLY));
  // Permission to overwrite does not extend to a read-only target, and its content stays.
  EXPECT_FALSE(CopyFile("C:\\REC\\README", "C:\\REC\\COPY.REP", FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Read(Rec("Copy.Rep")), "second!");
}

// The file-size limit stands in for a disk that fills up during the copy.
TEST_F(FileSystemTest, CopyThatFailsPartWayLeavesNoTarget) {
  const testsupport::ChildEnd end = testsupport::RunInChild([] {
    // The source has seven bytes and the limit allows three, so the copy starts well and fails
    // part way.
    testsupport::FileSizeLimit limit(3);
    BOOL copied = CopyFile("C:\\REC\\RECINFO00000002.REP", "C:\\REC\\Part.rep", FALSE);
    return limit.Active() && !copied && GetLastError() == ERROR_DISK_FULL ? 0 : 1;
  });
  EXPECT_TRUE(end.Succeeded());
  // Checked in the parent, which shares the disk with the child though not its size limit.
  EXPECT_FALSE(std::filesystem::exists(Rec("Part.rep")));
}

TEST_F(FileSystemTest, MoveRenamesAndReplacesOnlyWhenAsked) {
  EXPECT_FALSE(MoveFile("C:\\REC\\README", "C:\\REC\\A.B.C"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(MoveFileEx("C:\\REC\\RECINFO00000002.REP", "C:\\REC\\A.B.C", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(Read(Rec("a.b.c")), "second!");
  EXPECT_FALSE(std::filesystem::exists(Rec("RECINFO00000002.REP")));

  // Only the case changes: the entry takes the new name.
  EXPECT_TRUE(MoveFile("C:\\REC\\recinfo00000001.rep", "C:\\REC\\RecInfo00000001.Rep"));
  // The new name already finds a file when case is ignored, namely the source itself, and this
  // must not count as an existing target. Only one name is left because the other report was moved
  // to "a.b.c" above.
  EXPECT_EQ(FindAll("C:\\REC\\*.rep"), std::vector<std::string>{"RecInfo00000001.Rep"});

  EXPECT_TRUE(MoveFile("C:\\REC\\SUB", "C:\\Moved"));
  EXPECT_TRUE(std::filesystem::is_directory(root_ + "/c/Moved"));
  // The replace flag covers files only; an existing folder is not replaced by a file.
  EXPECT_FALSE(MoveFileEx("C:\\REC\\README", "C:\\MOVED", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(MoveFile("C:\\REC\\MISSING", "C:\\REC\\X"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FileSystemTest, SameObjectWhateverTheSpelling) {
  // Makes the same files reachable by three routes: drive C, drive E pointing at its rec folder,
  // and a share. Equality then has to come from the object and not from the path text.
  MapDrive("E", "c/rec");
  MapShare("srv\\vol", "c");
  struct Case {
    const char* first;
    const char* second;
    BOOL same;
  } cases[] = {
      {"C:\\REC\\SUB", "c:\\rec\\sub\\", TRUE},
      {"C:\\REC\\", "E:", TRUE},
      {"C:\\REC\\README", "\\\\srv\\vol\\Rec\\readme", TRUE},
      {"C:\\REC", "C:\\REC\\SUB", FALSE},
      {"C:\\REC\\README", "C:\\REC\\A.B.C", FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::IsSameFileObject(c.first, c.second), c.same) << c.first << " " << c.second;
  // Two identical spellings are still not the same object when nothing is there; the call fails
  // and says why.
  EXPECT_FALSE(platform::IsSameFileObject("C:\\REC\\MISSING", "C:\\REC\\MISSING"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(platform::IsSameFileObject("Q:\\REC", "C:\\REC"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(FileSystemTest, FoldersAreCreatedAndRemovedWithWindowsCodes) {
  struct Case {
    BOOL (*call)(LPCSTR);
    const char* path;
    DWORD error;  // 0: succeeds
  };
  // Supplies the second argument of CreateDirectory, so that it fits the one-argument pointer in
  // the table. A lambda without captures converts to such a pointer.
  auto create = [](LPCSTR path) { return CreateDirectory(path, nullptr); };
  // The rows depend on their order: the first makes "New Folder", the second runs into it under
  // another case, and the last removes it again.
  const Case cases[] = {
      {create, "C:\\REC\\New Folder", 0},
      {create, "C:\\REC\\NEW FOLDER", ERROR_ALREADY_EXISTS},
      {create, "C:\\REC\\README", ERROR_ALREADY_EXISTS},
      {create, "C:\\NOPE\\X", ERROR_PATH_NOT_FOUND},
      {DeleteFile, "C:\\REC\\SUB", ERROR_ACCESS_DENIED},
      {DeleteFile, "C:\\REC\\MISSING", ERROR_FILE_NOT_FOUND},
      {RemoveDirectory, "C:\\REC", ERROR_DIR_NOT_EMPTY},
      {RemoveDirectory, "C:\\REC\\README", ERROR_DIRECTORY},
      {RemoveDirectory, "C:\\REC\\MISSING", ERROR_FILE_NOT_FOUND},
      {RemoveDirectory, "C:\\REC\\new folder", 0},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.call(c.path), c.error == 0) << c.path;
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
  }
  EXPECT_EQ(FindAll("C:\\REC\\new*"), std::vector<std::string>{"error 2"});
}

TEST_F(FileSystemTest, FreeSpaceComesFromTheReplaceableQuery) {
  ULARGE_INTEGER available{}, total{}, free{};
  ASSERT_TRUE(GetDiskFreeSpaceEx("C:\\REC", &available, &total, &free));
  EXPECT_GT(total.QuadPart, 0u);
  // Space open to the caller may be less than the free space, since a file system can keep part of
  // it back, but not more.
  EXPECT_LE(available.QuadPart, free.QuadPart);

  std::string asked;
  // The query receives the local folder, not the Windows path. It holds `asked` by reference, so
  // it must be replaced before this test returns.
  platform::SetDiskSpaceQuery([&](const std::string& folder, platform::DiskSpace* space) -> DWORD {
    asked = folder;
    if (folder.find("nope") != std::string::npos) return ERROR_NOT_READY;
    *space = {0, 1000, 10};
    return ERROR_SUCCESS;
  });
  BOOL full = GetDiskFreeSpaceEx("c:\\rec\\SUB", &available, &total, &free);
  // All three results may be left out by passing null.
  ASSERT_TRUE(GetDiskFreeSpaceEx("C:\\REC\\", nullptr, nullptr, nullptr));
  // Copied now, because the next call overwrites `asked`.
  const std::string root = asked;
  BOOL failed = GetDiskFreeSpaceEx("C:\\nope", &available, nullptr, nullptr);
  // Saved before the query is reset, so that the reset cannot change it.
  DWORD error = GetLastError();
  platform::SetDiskSpaceQuery({});

  EXPECT_TRUE(full);
  EXPECT_EQ(std::vector<ULONGLONG>({available.QuadPart, total.QuadPart, free.QuadPart}),
            std::vector<ULONGLONG>({0, 1000, 10}));
  EXPECT_FALSE(failed);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_READY));
  EXPECT_EQ(asked, root_ + "/c/nope");
  EXPECT_EQ(root, root_ + "/c/rec/") << "asked as a root, with its separator";
}

// A folder tree goes without a link ever being followed: links inside are removed as links, a folder that is
// itself a link is refused, read-only folders go, and a file the suite holds without the share to delete stays.
TEST_F(FileSystemTest, FolderTreesAreRemovedWithoutFollowingLinks) {
  // symlink_status looks at the link itself. An ordinary existence check would follow it and
  // report a link with a missing target as gone.
  const auto Exists = [](const std::string& path) {
    return std::filesystem::symlink_status(path).type() != std::filesystem::file_type::not_found;
  };
  MakeFile("outside/keep.txt", "keep");
  MakeFile("c/tree/a.txt", "a");
  MakeFile("c/tree/sub/b.txt", "b");
  MakeFolder("c/tree/locked");
  MakeFile("c/tree/locked/c.txt", "c");
  ASSERT_EQ(::symlink((root_ + "/outside").c_str(), (root_ + "/c/tree/sub/link").c_str()), 0);
  ASSERT_EQ(::symlink((root_ + "/outside/keep.txt").c_str(), (root_ + "/c/tree/filelink").c_str()), 0);
  // Without write permission on the folder, a user other than root cannot unlink the entries
  // inside, so removing the tree has to get past that.
  ASSERT_EQ(::chmod((root_ + "/c/tree/locked").c_str(), 0555), 0);
  ASSERT_EQ(::symlink((root_ + "/outside").c_str(), (root_ + "/c/linked").c_str()), 0);

  EXPECT_TRUE(platform::IsSymbolicLink("C:\\linked"));
  EXPECT_FALSE(platform::IsSymbolicLink("C:\\tree"));
  EXPECT_FALSE(platform::RemoveFolderTree("C:\\linked"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_TRUE(platform::IsPathInFolder("C:\\tree\\sub", "C:\\"));
  EXPECT_FALSE(platform::IsPathInFolder("C:\\linked", "C:\\")) << "it leads out of the folder";

  // A file held open without the share to delete keeps the tree.
  {
    CFile held;
    // The share denies writing and does not grant deletion, which is enough to keep the file and
    // to make the whole removal fail.
    ASSERT_TRUE(held.Open("C:\\tree\\a.txt", CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_FALSE(platform::RemoveFolderTree("C:\\tree"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // Only the held file is checked; the test leaves open how much of the rest a failed removal
    // has already taken.
    EXPECT_TRUE(Exists(root_ + "/c/tree/a.txt"));
  }
  // The handle was closed with the block above, so the same call now succeeds, read-only folder
  // included.
  EXPECT_TRUE(platform::RemoveFolderTree("C:\\tree"));
  EXPECT_FALSE(Exists(root_ + "/c/tree"));
  // The tree held links to this file and to its folder, so its survival shows that the links went
  // and their targets did not.
  EXPECT_TRUE(Exists(root_ + "/outside/keep.txt"));
  EXPECT_TRUE(Exists(root_ + "/c/linked"));
}

}  // namespace
