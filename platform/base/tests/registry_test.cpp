/*
 * Calls the registry functions as a program would and checks what they return, then goes behind
 * them to the hive files on disk. Small helpers create keys, store bytes and read values or name
 * lists back, so that a test body is mostly calls and expected results. The fixture's scratch
 * folder and the environment variables that name the hive folders decide which files a test
 * touches; some tests change a variable midway to look elsewhere. Two tests use child processes to
 * check writes made at the same time and writes that fail. The last test works on hive text alone,
 * without keys or files.
 */
#include "platform/base/registry.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "path_scratch.h"
#include "testsupport/childprocess.h"
#include "testsupport/filesizelimit.h"

namespace {

// A literal's bytes, embedded NULs included.
#define BYTES(literal) std::string(literal, sizeof(literal) - 1)

using RegistryTest = PathScratch;

// A failure is recorded with EXPECT, so the test goes on and gets a null key back. The caller owns
// the key and has to close it.
HKEY Create(HKEY parent, const char* path, DWORD* disposition = nullptr, REGSAM access = KEY_ALL_ACCESS) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(parent, path, 0, nullptr, 0, access, nullptr, &key, disposition), ERROR_SUCCESS) << path;
  return key;
}

// The bytes go in exactly as given: no terminator is added and the length is not checked against
// the type. This lets the tests store a REG_SZ without a NUL or a REG_DWORD of two bytes.
LONG SetBytes(HKEY key, const char* name, DWORD type, const std::string& bytes) {
  return RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
}

LONG SetText(HKEY key, const char* name, const char* text) {
  // The + 1 stores the terminating NUL as part of the data, as is usual for REG_SZ. "first"
  // becomes 6 bytes, and comparisons on reading need the NUL too.
  return SetBytes(key, name, REG_SZ, std::string(text, std::strlen(text) + 1));
}

// The value's bytes, or the error code as text.
std::string Query(HKEY key, const char* name, DWORD* type = nullptr) {
  DWORD size = 0;
  // The first call passes no buffer and gets the size, the second fetches the data into a string
  // of that size. Errors come back as text, so one EXPECT_EQ can check for bytes or for a code
  // such as "error 2" (not found) or "error 5" (access denied).
  LONG rc = RegQueryValueEx(key, name, nullptr, type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return "error " + std::to_string(rc);
  std::string data(size, '\0');
  rc = RegQueryValueEx(key, name, nullptr, type, reinterpret_cast<LPBYTE>(data.data()), &size);
  if (rc != ERROR_SUCCESS) return "error " + std::to_string(rc);
  data.resize(size);
  return data;
}

std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // The call replaces the size with the length of the name it found, so it is set again on every
    // round. Without this, a short name would leave too little room for a longer one after it.
    DWORD size = sizeof name;
    LONG rc = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(rc, ERROR_SUCCESS);
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

std::vector<std::string> ValueNames(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    LONG rc = RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(rc, ERROR_SUCCESS);
    // An unexpected error ends the loop as well; with the same error at every index it would
    // otherwise never stop.
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

TEST_F(RegistryTest, ValuesSurviveTheHiveFileUnchanged) {
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
  };
  // The bytes are chosen to be hard to keep in a text file: quotes, backslashes, line ends, NULs,
  // letters above 0x7F, and data whose length does not suit its type. One literal is split after
  // \x8C because the "d" that follows is a hex digit and would be read as part of the escape.
  const Case cases[] = {
      {"", REG_SZ, BYTES("default\0")},
      {"Patient", REG_SZ, BYTES("M\xFCller, \x8C" "dipe \"\x8E\" 5\x80\0")},
      {"Path", REG_EXPAND_SZ, BYTES("%TEMP%\\rec\0")},
      {"NoTerminator", REG_SZ, "abc"},
      {"Count", REG_DWORD, BYTES("\x2a\x00\x00\x80")},
      {"ShortDword", REG_DWORD, BYTES("\x01\x02")},
      {"Bytes", REG_BINARY, BYTES("\x00\n\r\t\"\\\x7f\x81\x9d\xff[]%")},
      {"Empty", REG_BINARY, ""},
      {"List", REG_MULTI_SZ, BYTES("a\0b c\0\0")},
      {"Odd type", 11, BYTES("\x01\x02\x03")},
      {"Name \"with\" \\ = [x] ;\n", REG_SZ, BYTES("v\0")},
  };
  // The key name holds characters that mean something in hive text. The "%20" must come back as
  // three characters, not as a blank.
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Test\\\xC4rzte;[1]%20");
  for (const Case& c : cases) ASSERT_EQ(SetBytes(key, c.name, c.type, c.bytes), ERROR_SUCCESS) << c.name;
  RegCloseKey(key);

  // A copy of the hive file under another machine folder is read from scratch.
  std::filesystem::create_directories(root_ + "/copy");
  // Nothing asks for a flush before the copy, so the test also needs the changes to be in the file
  // by the time the key is closed.
  std::filesystem::copy_file(root_ + "/machine/machine.reg", root_ + "/copy/machine.reg");
  setenv("QUILMARA_MACHINE_DIR", (root_ + "/copy").c_str(), 1);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Test\\\xC4rzte;[1]%20", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const Case& c : cases) {
    DWORD type = 0;
    EXPECT_EQ(Query(key, c.name, &type), c.bytes) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
  }
  std::vector<std::string> expectedNames;
  for (const Case& c : cases) expectedNames.push_back(c.name);
  // The order counts as well as the names: values are listed as they were set, also after a
  // reload.
  EXPECT_EQ(ValueNames(key), expectedNames);
  RegCloseKey(key);
}

TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheCaseGivenFirst) {
  DWORD disposition = 0;
  HKEY key = Create(HKEY_CURRENT_USER, "Software\\\xC4rzte\\Station", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  ASSERT_EQ(SetText(key, "Name", "first"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, "NAME", "second"), ERROR_SUCCESS);
  RegCloseKey(key);

  // 0xE4 is the small letter of 0xC4 in Windows-1252, so this path names the same key although no
  // part is spelled as before.
  key = Create(HKEY_CURRENT_USER, "SOFTWARE\\\xE4rzte\\STATION", &disposition);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  EXPECT_EQ(Query(key, "name"), BYTES("second\0"));
  EXPECT_EQ(ValueNames(key), std::vector<std::string>{"Name"});
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(key), std::vector<std::string>{"\xC4rzte"});
  RegCloseKey(key);
  // Only case is ignored: "Ae" does not stand for the umlaut.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Aerzte", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, SubkeysListInUpperCaseOrderAndValuesInOrderSet) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Order");
  // Created out of order on purpose. "_x" shows which case is used for sorting: compared in lower
  // case, '_' (0x5F) would come before 'a' (0x61) and lead the list.
  for (const char* name : {"b", "\xC4", "_x", "A", "a1"}) RegCloseKey(Create(key, name));
  for (const char* name : {"z", "a", "M"}) ASSERT_EQ(SetText(key, name, "v"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, "A", "again"), ERROR_SUCCESS);  // an update keeps the place

  // Upper-cased, '_' (0x5F) sorts after the letters; 'Ä' (0xC4) after ASCII.
  EXPECT_EQ(SubkeyNames(key), (std::vector<std::string>{"A", "a1", "b", "_x", "\xC4"}));
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"z", "a", "M"}));
  RegCloseKey(key);
}

TEST_F(RegistryTest, ShortBuffersGetMoreDataAndTheSizeNeeded) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Sizes");
  RegCloseKey(Create(key, "Child"));
  ASSERT_EQ(SetText(key, "Text", "12345"), ERROR_SUCCESS);  // 6 bytes with the terminator

  // room is the size passed in, sizeAfter the size the call leaves behind, and written tells
  // whether the buffer may have changed.
  struct Case {
    DWORD room;
    LONG rc;
    DWORD sizeAfter;
    bool written;
  };
  const Case valueCases[] = {{0, ERROR_MORE_DATA, 6, false},
                             {5, ERROR_MORE_DATA, 6, false},
                             {6, ERROR_SUCCESS, 6, true},
                             {100, ERROR_SUCCESS, 6, true}};
  for (const Case& c : valueCases) {
    char buffer[100];
    std::memset(buffer, '#', sizeof buffer);
    DWORD size = c.room, type = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size), c.rc) << c.room;
    EXPECT_EQ(size, c.sizeAfter) << c.room;
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // A buffer that is too small stays untouched; it does not get a cut value. With room for 5 of
    // the 6 bytes, all six '#' are still there.
    EXPECT_EQ(std::string(buffer, 6), c.written ? BYTES("12345\0") : std::string(6, '#')) << c.room;

    char name[16];
    DWORD nameSize = sizeof name;
    // The query above has changed size to 6, so the room is set again; otherwise the enumeration
    // would not see the short buffer.
    size = c.room;
    EXPECT_EQ(RegEnumValue(key, 0, name, &nameSize, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size), c.rc);
    EXPECT_EQ(size, c.sizeAfter) << c.room;
  }

  // Name buffers count characters with the terminator; on success the length without it comes back.
  const Case nameCases[] = {{5, ERROR_MORE_DATA, 5, false}, {6, ERROR_SUCCESS, 5, true}};
  // "Child" needs 6 characters with its terminator. The size is 5 after both cases, once as the
  // room given and once as the length found, so the return code and the buffer tell them apart.
  for (const Case& c : nameCases) {
    char name[16] = {};
    DWORD size = c.room;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), c.rc) << c.room;
    EXPECT_EQ(size, c.sizeAfter) << c.room;
    EXPECT_EQ(std::string(name), c.written ? "Child" : "") << c.room;
    size = c.room - 1;  // "Text" is one character shorter
    EXPECT_EQ(RegEnumValue(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), c.rc) << c.room;
  }

  char name[16];
  DWORD size = sizeof name;
  EXPECT_EQ(RegEnumKeyEx(key, 1, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumValue(key, 1, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(Query(key, "Missing"), "error 2");

  DWORD subKeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &maxSub, nullptr, &values, &maxName, &maxData,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  // One subkey with a name of 5 characters ("Child") and one value with a name of 4 ("Text"). Name
  // lengths leave out the terminator, but the 6 bytes of data include it.
  EXPECT_EQ(std::vector<DWORD>({subKeys, maxSub, values, maxName, maxData}), std::vector<DWORD>({1, 5, 1, 4, 6}));
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteKeyRefusesKeysWithSubkeys) {
  HKEY parent = Create(HKEY_LOCAL_MACHINE, "Software\\Del\\Parent");
  HKEY child = Create(parent, "Child");
  ASSERT_EQ(SetText(child, "v", "1"), ERROR_SUCCESS);

  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Del\\Parent"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Query(child, "v"), BYTES("1\0"));
  // The key is deleted while child is still open on it. That handle then reports ERROR_KEY_DELETED
  // rather than a missing value, and still has to be closed.
  EXPECT_EQ(RegDeleteKey(parent, "CHILD"), ERROR_SUCCESS);
  EXPECT_EQ(Query(child, "v"), "error " + std::to_string(ERROR_KEY_DELETED));
  EXPECT_EQ(RegDeleteKey(parent, "Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Software\\Del\\Parent"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
  RegCloseKey(child);
  RegCloseKey(parent);

  // Recreating the key does not bring its values back.
  HKEY again = Create(HKEY_LOCAL_MACHINE, "Software\\Del\\Parent\\Child");
  EXPECT_EQ(Query(again, "v"), "error 2");
  EXPECT_EQ(RegDeleteValue(again, "v"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(again);
  // Closing the same key a second time is meant to fail.
  EXPECT_EQ(RegCloseKey(again), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, KeysOpenedForReadingRefuseChanges) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, "Software\\Locked"));
  HKEY key;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Locked", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(SetText(key, "v", "1"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(key, "v"), ERROR_ACCESS_DENIED);
  HKEY sub;
  EXPECT_EQ(RegCreateKeyEx(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Locked", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  // "v" was never stored, so "error 5" instead of "error 2" shows that access is checked before
  // the value is looked up. The right to set values does not include reading them.
  EXPECT_EQ(Query(key, "v"), "error 5");
  RegCloseKey(key);
}

TEST_F(RegistryTest, HivesLiveWhereTheEnvironmentSays) {
  HKEY key = Create(HKEY_CLASSES_ROOT, ".rep");
  ASSERT_EQ(SetText(key, "", "Report"), ERROR_SUCCESS);
  RegCloseKey(key);
  // HKEY_CLASSES_ROOT is a view of Software\Classes in the machine hive, so the key made above is
  // found here under its full path.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\CLASSES\\.REP", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, nullptr), BYTES("Report\0"));
  RegCloseKey(key);

  key = Create(HKEY_CURRENT_USER, "Software\\User");
  ASSERT_EQ(SetText(key, "v", "1"), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(std::filesystem::exists(root_ + "/machine/machine.reg"));
  EXPECT_NE(Read(root_ + "/config/quilmara/user.reg").find("[Software\\User]"), std::string::npos);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\User", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

  // The variable is changed while the process runs and must count for the next open. No key was
  // made under the new folder, so the path is not found there.
  setenv("XDG_CONFIG_HOME", (root_ + "/other").c_str(), 1);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\User", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

// Two processes adding values to one key at the same time; every value of both must be there after, and
// this process, which read the hive before, must see them.
TEST_F(RegistryTest, ConcurrentWritersInTwoProcessesLoseNothing) {
  constexpr int kValues = 40;
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Shared");
  ASSERT_EQ(SetText(key, "before", "1"), ERROR_SUCCESS);
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      // A child stuck waiting is ended by the signal after 20 seconds. The parent then sees that
      // it did not exit normally and fails, instead of hanging in waitpid.
      alarm(20);
      int failures = 0;
      for (int i = 0; i < kValues; ++i) {
        HKEY k;
        // The key is opened anew for every value, so the two children keep alternating between
        // opening, writing and closing.
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                           nullptr) != ERROR_SUCCESS) {
          ++failures;
          continue;
        }
        std::string name = "p" + std::to_string(c) + "_" + std::to_string(i);
        // Failures are counted and passed on through the exit code, because a failed EXPECT in the
        // child would not reach the parent's results. The value is its own name, so a mix-up would
        // show as well as a loss.
        failures += SetText(k, name.c_str(), name.c_str()) != ERROR_SUCCESS;
        RegCloseKey(k);
      }
      // _exit leaves at once, without running the exit handlers and destructors copied from the
      // parent.
      _exit(failures == 0 ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  // 2 * 40 values from the children and "before" make 81.
  EXPECT_EQ(values, static_cast<DWORD>(2 * kValues + 1));
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kValues; ++i) {
      std::string name = "p" + std::to_string(c) + "_" + std::to_string(i);
      EXPECT_EQ(Query(key, name.c_str()), name + '\0');
    }
  RegCloseKey(key);
}

// A hive that cannot be written (the file-size limit stands in for a full disk) keeps its old content, and
// the failed change is not reported by later reads.
TEST_F(RegistryTest, FailedWriteLeavesTheHiveAsItWas) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Full");
  ASSERT_EQ(SetText(key, "kept", "old"), ERROR_SUCCESS);
  std::string before = Read(root_ + "/machine/machine.reg");
  const testsupport::ChildEnd end = testsupport::RunInChild([&] {
    // 16 spare bytes cannot take 100 bytes of data, but "new" is as long as "old" and still fits.
    // The limit is set in a child so that the rest of the test run is not bound by it.
    testsupport::FileSizeLimit limit(before.size() + 16);
    // The order matters: the large write fails first, the value must then be absent, and a write
    // that fits must still succeed after the failure.
    bool ok = limit.Active() && SetBytes(key, "big", REG_BINARY, std::string(100, 'x')) == ERROR_DISK_FULL &&
              Query(key, "big") == "error 2" && SetText(key, "kept", "new") == ERROR_SUCCESS;
    return ok ? 0 : 1;
  });
  EXPECT_TRUE(end.Succeeded());
  // The child made this change, so the parent must notice that the file is newer than what it read
  // before.
  EXPECT_EQ(Query(key, "kept"), BYTES("new\0"));
  EXPECT_EQ(Query(key, "big"), "error 2");
  // Only the hive and its lock file may be in the folder; a temporary file left by the failed
  // write would be found here.
  for (const auto& entry : std::filesystem::directory_iterator(root_ + "/machine"))
    EXPECT_TRUE(entry.path().filename() == "machine.reg" || entry.path().filename() == "machine.reg.lock")
        << entry.path();
  RegCloseKey(key);
}

TEST(RegistryHiveText, LinesThatCannotBeReadAreDropped) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // A bad line is dropped alone, except that a bad key line takes its values with it: "lost" does
  // not move to another key. Parents missing from the text get their own line, as [A] before
  // [A\B]. A dword needs eight digits and hex data whole pairs without a comma at the end. The
  // type number 4294967295 is the largest that fits 32 bits, so 4294967296 is dropped. Of two
  // names that differ in case, the first spelling and the last value stay. %5C is an escaped
  // backslash, which separates keys and cannot be part of a name.
  const Case cases[] = {
      {"QUILMARA REGISTRY 1\n[A]\n\"v\"=dword:0000002A\n", "QUILMARA REGISTRY 1\n[A]\n\"v\"=dword:0000002a\n"},
      {"[A]\r\n\"v\"=sz:\"x\\0\"\r\n", "QUILMARA REGISTRY 1\n[A]\n\"v\"=sz:\"x\\0\"\n"},
      {"[A\\B]\n", "QUILMARA REGISTRY 1\n[A]\n[A\\B]\n"},
      {"[A]\n\"short\"=dword:2a\n\"odd\"=hex:0\n\"tail\"=hex:01,\n\"open\"=sz:\"x\n\"esc\"=sz:\"\\q\"\n\"t\"=what:1\n",
       "QUILMARA REGISTRY 1\n[A]\n"},
      {"[Bad%zz]\n\"lost\"=dword:00000001\n[Ok]\n", "QUILMARA REGISTRY 1\n[Ok]\n"},
      {"@=hex(4294967296):00\n\"big\"=hex(4294967295):00\n", "QUILMARA REGISTRY 1\n\"big\"=hex(4294967295):00\n"},
      {"\"a\"=dword:00000001\n\"A\"=dword:00000002\n", "QUILMARA REGISTRY 1\n\"a\"=dword:00000002\n"},
      {"[%5C]\n", "QUILMARA REGISTRY 1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::NormalizeRegistryHive(c.text), c.expected) << c.text;
}

}  // namespace
