#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs the resource compiler on one script; returns its exit status and what it printed on stderr.
int Compile(const std::string& script, std::string* errors) {
  char dir[] = "/tmp/rctestXXXXXX";
  if (!mkdtemp(dir)) return -1;
  const std::string base(dir);
  std::ofstream(base + "/bad.rc", std::ios::binary) << script;
  const std::string command = std::string(SUITE_RC_PATH) + " -o " + base + "/out.cpp " + base + "/bad.rc 2>" + base + "/err";
  const int status = std::system(command.c_str());
  std::ifstream err(base + "/err");
  std::stringstream text;
  text << err.rdbuf();
  *errors = text.str();
  std::remove((base + "/bad.rc").c_str());
  std::remove((base + "/out.cpp").c_str());
  std::remove((base + "/err").c_str());
  rmdir(dir);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
  std::string errors;
  EXPECT_EQ(Compile("#define IDS_A 5\nSTRINGTABLE\nBEGIN\n  IDS_A \"ok\"\nEND\n", &errors), 0) << errors;
}

}  // namespace
