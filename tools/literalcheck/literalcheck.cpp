// Checks that no narrow string or character literal of the suite's sources (libraries, their tests and
// programs) holds a byte above 0x7F. gcc compiles those literals to Windows-1252 and clang (the fuzz build,
// where the tests run under the sanitizers) cannot, so the two builds give the same bytes only as long as
// they are ASCII: other characters are written as escapes ("\xE4") or live in the resource scripts.
// Literals with an encoding prefix (u8, u, U, L) are encoded alike by both compilers.
//
//   suite_literal_check <folder>...
// Scans every .h and .cpp below the folders and prints each offending literal as
// "<file>:<line>: byte 0x.. in a literal". Exit status 1 when there is one, 2 when a folder cannot be read,
// else 0.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reports the non-ASCII bytes of the literals in one source text; the number of reports.
int CheckText(const std::string& name, const std::string& text) {
  int reports = 0;
  int line = 1;
  size_t i = 0;
  const size_t n = text.size();
  auto report = [&](unsigned char byte, int at) {
    std::printf("%s:%d: byte 0x%02X in a literal\n", name.c_str(), at, byte);
    ++reports;
  };
  while (i < n) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      i += 2;
      while (i < n && !(text[i] == '*' && i + 1 < n && text[i + 1] == '/')) {
        if (text[i] == '\n') ++line;
        ++i;
      }
      i += 2;
    } else if (c == 'R' && i + 1 < n && text[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_') ||
                text[i - 1] == '8' || text[i - 1] == 'u' || text[i - 1] == 'U' || text[i - 1] == 'L')) {
      // A raw string: R"delimiter( ... )delimiter".
      const size_t open = text.find('(', i + 2);
      if (open == std::string::npos) break;
      const std::string end = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const size_t close = text.find(end, open + 1);
      const size_t stop = close == std::string::npos ? n : close;
      for (size_t k = open + 1; k < stop; ++k) {
        if (text[k] == '\n') ++line;
        if (static_cast<unsigned char>(text[k]) > 0x7F) report(static_cast<unsigned char>(text[k]), line);
      }
      i = close == std::string::npos ? n : close + end.size();
    } else if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
      // A string or character literal (a quote between digits is a digit separator).
      const char quote = c;
      const bool prefixed = i > 0 && (text[i - 1] == '8' || text[i - 1] == 'u' || text[i - 1] == 'U' ||
                                      text[i - 1] == 'L');
      for (++i; i < n && text[i] != quote && text[i] != '\n'; ++i) {
        if (text[i] == '\\' && i + 1 < n) {
          ++i;
          if (text[i] == '\n') ++line;
        }
        if (!prefixed && static_cast<unsigned char>(text[i]) > 0x7F) {
          report(static_cast<unsigned char>(text[i]), line);
        }
      }
      ++i;
    } else {
      ++i;
    }
  }
  return reports;
}

}  // namespace

int main(int argc, char** argv) {
  int reports = 0;
  for (int a = 1; a < argc; ++a) {
    std::error_code error;
    fs::recursive_directory_iterator it(argv[a], error), end;
    if (error) {
      std::fprintf(stderr, "%s: %s\n", argv[a], error.message().c_str());
      return 2;
    }
    std::vector<fs::path> files;
    for (; it != end; it.increment(error)) {
      if (error) return 2;
      const fs::path ext = it->path().extension();
      if (it->is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(it->path());
    }
    for (const fs::path& file : files) {
      std::ifstream in(file, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      reports += CheckText(file.string(), text);
    }
  }
  return reports > 0 ? 1 : 0;
}
