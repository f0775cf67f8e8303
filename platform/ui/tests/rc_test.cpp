/*
 * Runs the built resource compiler as a child process on small scripts and checks its exit status
 * and its diagnostics. Both tests go through Compile, which gives every run a temporary folder of
 * its own. Refused scripts must end with status 1 and a message that names the place and the
 * cause.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "testsupport/childprocess.h"

namespace {

// Runs the resource compiler on one script (with one file beside it, when named); returns its exit status
// and what it printed on stderr.
int Compile(const std::string& script, std::string* errors, const std::string& fileName = "",
            const std::string& fileBytes = "") {
  testsupport::TempFolder dir("rctest");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the child opens the script.
  std::ofstream(dir / "bad.rc", std::ios::binary) << script;
  if (!fileName.empty()) std::ofstream(dir / fileName, std::ios::binary) << fileBytes;
  errors->clear();
  const testsupport::ChildEnd end = testsupport::RunProgram(
      {testsupport::BuildProgram("suite_rc"), "-o", dir / "out.cpp", dir / "bad.rc"}, nullptr, errors);
  // A child that did not exit by itself gives -1, which matches neither 0 nor 1, so a crash fails
  // the caller's check.
  return end.exited ? end.status : -1;
}

TEST(ResourceCompiler, ErrorsNameTheLineAndWhatWasWrong) {
  struct Case {
    const char* script;
    const char* message;  // after "<dir>/bad.rc:"
  } cases[] = {
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  PUSHBUTTON \"a\", IDC_UNKNOWN, 0, 0, 1, 1\nEND\n",
       "bad.rc:3: error: unknown symbol 'IDC_UNKNOWN'"},
      {"STRINGTABLE\nBEGIN\n  1 \"abc\nEND\n", "bad.rc:3: error: unterminated string"},
      {"STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND\n", "bad.rc:4: error: string id 1 given twice"},
      {"7 BITMAP \"missing.bmp\"\n", "bad.rc:1: error: cannot open 'missing.bmp'"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  SLIDER 5, 0, 0, 1, 1\nEND\n", "bad.rc:3: error: unknown control statement 'SLIDER'"},
      {"#ifdef X\n", "bad.rc: error: missing #endif"},
  };
  for (const auto& c : cases) {
    std::string errors;
    EXPECT_EQ(Compile(c.script, &errors), 1) << c.message;
    // Searched as a substring, since the folder's path, different for each run, may stand in
    // front.
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
  // The counterpart to the refusals: a symbol set with #define serves as a string id and the
  // script compiles.
  std::string errors;
  EXPECT_EQ(Compile("#define IDS_A 5\nSTRINGTABLE\nBEGIN\n  IDS_A \"ok\"\nEND\n", &errors), 0) << errors;
}

TEST(ResourceCompiler, IconAndCursorFilesMustHoldWhatTheirDirectorySays) {
  struct Case {
    const char* statement;
    // Built with an explicit length, because the bytes start with zeros and a plain C string would
    // end there. The six header bytes are three little-endian words: reserved, type (1 icon, 2
    // cursor) and image count. A count of 2 needs 6 + 2 * 16 = 38 bytes, but that file has only 6.
    std::string bytes;
    const char* message;
  } cases[] = {
      {"1 ICON \"f.ico\"\n", std::string("\0\0\2\0\1\0", 6), "bad.rc:1: error: 'f.ico': not an icon file"},
      {"1 CURSOR \"f.ico\"\n", std::string("\0\0\1\0\1\0", 6), "bad.rc:1: error: 'f.ico': not a cursor file"},
      {"1 ICON \"f.ico\"\n", std::string("\0\0\1\0\2\0", 6),
       "bad.rc:1: error: 'f.ico': the directory of 2 images does not fit the file"},
      // One entry whose 40 image bytes would start at offset 22 of a 22-byte file.
      {"1 ICON \"f.ico\"\n", std::string("\0\0\1\0\1\0" "\1\1\0\0\1\0\x20\0" "\x28\0\0\0\x16\0\0\0", 22),
       "bad.rc:1: error: 'f.ico': image 1 lies outside the file"},
  };
  for (const Case& c : cases) {
    std::string errors;
    EXPECT_EQ(Compile(c.statement, &errors, "f.ico", c.bytes), 1) << c.message;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
}

}  // namespace
