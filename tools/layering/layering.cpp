// Checks the layers of the source tree, as a test of the build:
//  - a library includes only itself, platform/ and the libraries below it (the table below);
//  - a file under a tests/ folder is included only by files of its own library; tests may include stand-ins;
//  - a library's testsupport/ folder holds the test fixtures it shares: its files count as test files, and
//    the tests of the library and of everything that stands on it may include them; benchmarks set up their
//    runs as tests do and count as tests here;
//  - above platform/ (testsupport excepted), no system header that belongs to the platform;
//  - toolkit headers (Qt, SQLite, libpq, GStreamer, GLib) only in platform/ implementation files and in
//    platform/*/internal/ folders, and an internal/ header only by its own platform folder;
//  - GStreamer and GLib headers only in platform/media, the one library that plays media.
//
//   suite_layering ROOT [--known FILE] [--expect FILE] [--skip DIR]...
//
// Prints each violation as "file: #include <x>  (why)" and exits 1 when there is any. --known names a list
// of violations that are tolerated for now (one "file: #include ..." per line, '#' comments); an entry that
// no longer occurs is itself an error, so the list only shrinks. --expect compares the violations found with
// a list and exits 0 exactly when they are the same (the checker's own fixture test). --skip leaves a folder
// (relative to ROOT) out of the walk.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kPlatform = {"platform/base", "platform/ui", "platform/data", "platform/media"};

// Which units a unit's files may include (besides their own unit, which is always allowed).
// The review program, stand-ins, tools and benchmarks sit on top and may include any library; the trend
// program includes the libraries it links.
const std::map<std::string, std::vector<std::string>>& Allowed() {
  static const std::map<std::string, std::vector<std::string>> table = [] {
    std::map<std::string, std::vector<std::string>> t;
    t["platform/base"] = {};
    t["platform/ui"] = {"platform/base"};
    t["platform/data"] = {"platform/base"};
    t["platform/media"] = {"platform/base", "platform/ui"};
    t["testsupport"] = {};
    auto above = [&](std::vector<std::string> libraries) {
      libraries.insert(libraries.end(), kPlatform.begin(), kPlatform.end());
      return libraries;
    };
    t["bedrock"] = above({});
    t["prompter"] = above({"bedrock"});
    t["commons"] = above({"bedrock"});
    t["mathkit"] = above({"bedrock"});
    t["dossier"] = above({});
    t["wavestore"] = above({"bedrock", "prompter", "commons", "mathkit", "dossier"});
    // The catalogue stores report contents with the compression library of the stand-ins; the recording
    // montage editor asks the acquisition device for its channel mapping through Auxio.
    t["archivist"] = above({"bedrock", "prompter", "commons", "mathkit", "dossier", "wavestore", "auxio", "standins"});
    t["auxio"] = above({"bedrock", "prompter", "commons", "mathkit", "dossier", "wavestore"});
    // The MPEG-2 multiplexer takes the records it hands the multiplexer library from the stand-in's header.
    t["videolink"] = above({"bedrock", "prompter", "commons", "mathkit", "dossier", "wavestore", "auxio", "standins"});
    t["workbench"] = above({"bedrock", "prompter", "commons", "mathkit", "dossier", "wavestore", "auxio",
                            "archivist", "videolink"});
    // The trend program stands on the libraries it links, and on no other program.
    t["liveplot"] = above({"bedrock", "prompter", "commons", "mathkit", "wavestore", "archivist", "workbench"});
    return t;
  }();
  return table;
}

const std::set<std::string> kTopUnits = {"bedrock",   "prompter",  "commons",     "mathkit",  "dossier",
                                         "wavestore", "archivist", "auxio",       "videolink", "workbench", "tracescope",
                                         "liveplot",  "testsupport", "standins",  "tools",      "bench"};

struct Place {
  std::string unit;  // "platform/ui", "wavestore", ...; empty outside every unit
  bool test = false;
  bool shared = false;  // in the unit's testsupport/ folder (a test file that tests above may include)
  bool internal = false;
};

std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> parts;
  for (const auto& part : fs::path(path)) parts.push_back(part.string());
  return parts;
}

Place PlaceOf(const std::string& relative) {
  Place place;
  const std::vector<std::string> parts = Segments(relative);
  if (parts.empty()) return place;
  if (parts[0] == "platform" && parts.size() > 2) {
    place.unit = "platform/" + parts[1];
  } else if (parts[0] == "resources" && parts.size() > 2) {
    place.unit = parts[1];  // a deliverable's resource scripts and their headers
  } else if (kTopUnits.count(parts[0]) && parts.size() > 1) {
    place.unit = parts[0];
  }
  if (parts[0] == "bench") place.test = true;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == "tests") place.test = true;
    if (i > 0 && parts[i] == "testsupport" && !place.unit.empty()) place.test = place.shared = true;
    if (parts[i] == "internal") place.internal = true;
  }
  return place;
}

bool IsPlatform(const std::string& unit) { return unit.rfind("platform/", 0) == 0; }

// Whether the files of a unit may include the other unit (programs, stand-ins, tools and benchmarks sit on
// top of every library).
bool StandsOn(const std::string& from, const std::string& to) {
  const auto allowed = Allowed().find(from);
  return allowed == Allowed().end() ||
         std::find(allowed->second.begin(), allowed->second.end(), to) != allowed->second.end();
}

bool IsSource(const fs::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".cpp" || extension == ".cc" || extension == ".h" || extension == ".hpp";
}

struct Violation {
  std::string key;  // "file: #include <x>"
  std::string why;
};

class Checker {
 public:
  Checker(fs::path root, std::vector<std::string> skipped) : m_root(std::move(root)), m_skipped(std::move(skipped)) {}

  std::vector<Violation> Run() {
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(m_root); it != fs::recursive_directory_iterator(); ++it) {
      const std::string relative = fs::relative(it->path(), m_root).generic_string();
      if (it->is_directory()) {
        const std::string name = it->path().filename().string();
        if (name.rfind(".", 0) == 0 || name.rfind("build", 0) == 0 ||
            std::find(m_skipped.begin(), m_skipped.end(), relative) != m_skipped.end())
          it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file() && IsSource(it->path())) files.push_back(relative);
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) CheckFile(file);
    return m_violations;
  }

 private:
  void CheckFile(const std::string& file) {
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::ifstream in(m_root / file);
    std::string line;
    while (std::getline(in, line)) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const bool quoted = match[1] == "\"";
      const std::string name = match[2];
      const std::string written = quoted ? "\"" + name + "\"" : "<" + name + ">";
      if (quoted)
        CheckQuoted(file, name, written);
      else
        CheckAngled(file, name, written);
    }
  }

  void Report(const std::string& file, const std::string& written, const std::string& why) {
    m_violations.push_back({file + ": #include " + written, why});
  }

  // The tree file a quoted include names: beside the includer first, then from the top of the tree.
  std::string Resolve(const std::string& file, const std::string& name) const {
    const fs::path beside = (fs::path(file).parent_path() / name).lexically_normal();
    if (fs::exists(m_root / beside)) return beside.generic_string();
    const fs::path top = fs::path(name).lexically_normal();
    return top.generic_string();
  }

  void CheckQuoted(const std::string& file, const std::string& name, const std::string& written) {
    const Place from = PlaceOf(file);
    const std::string target = Resolve(file, name);
    const Place to = PlaceOf(target);
    if (from.unit.empty() || to.unit.empty()) return;
    if (to.test && to.shared && from.test && to.unit != from.unit && !StandsOn(from.unit, to.unit)) {
      Report(file, written, "the test fixtures of " + to.unit + " are included only by tests that stand on it");
      return;
    }
    if (to.test && !to.shared && (to.unit != from.unit || !from.test)) {
      Report(file, written, "a test file of " + to.unit + " is included only by " + to.unit + "'s own tests");
      return;
    }
    if (to.shared && !from.test) {
      Report(file, written, "the test fixtures of " + to.unit + " are included only by tests");
      return;
    }
    if (to.internal && to.unit != from.unit) {
      Report(file, written, "an internal header of " + to.unit + " is included only by " + to.unit + " itself");
      return;
    }
    if (to.unit == from.unit) return;
    if (from.test && to.unit == "testsupport") return;
    // A library's tests drive the stand-ins of the outside components it talks to (loaded by path, never
    // linked), and may name what a stand-in's header declares for its tests.
    if (from.test && to.unit == "standins") return;
    if (!StandsOn(from.unit, to.unit)) Report(file, written, from.unit + " does not stand on " + to.unit);
  }

  void CheckAngled(const std::string& file, const std::string& name, const std::string& written) {
    static const std::regex toolkit(R"(^(Q[A-Za-z]+|Qt[A-Za-z]+/|qt|sqlite3|libpq|gst/|glib|alsa/))");
    static const std::regex media(R"(^(gst/|glib|alsa/))");
    static const std::regex system(R"(^(pthread\.h|unistd\.h|execinfo\.h|locale\.h|dlfcn\.h|sys/))");
    const Place from = PlaceOf(file);
    const bool implementation = fs::path(file).extension() == ".cpp" || fs::path(file).extension() == ".cc";
    if (std::regex_search(name, toolkit) && !(IsPlatform(from.unit) && (implementation || from.internal))) {
      Report(file, written, "toolkit headers only in platform implementation files and internal/ folders");
      return;
    }
    if (std::regex_search(name, media) && from.unit != "platform/media") {
      Report(file, written, "GStreamer and ALSA headers only in platform/media");
      return;
    }
    if (std::regex_search(name, system) && !IsPlatform(from.unit) && from.unit != "testsupport")
      Report(file, written, "a system interface of the platform, above platform/");
  }

  fs::path m_root;
  std::vector<std::string> m_skipped;
  std::vector<Violation> m_violations;
};

// The entries of a list file: one "file: #include ..." per line; blank lines and '#' comments skipped.
std::set<std::string> ReadList(const std::string& path, bool* ok) {
  std::set<std::string> entries;
  std::ifstream in(path);
  *ok = static_cast<bool>(in);
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const size_t end = line.find_last_not_of(" \t\r");
    entries.insert(line.substr(start, end - start + 1));
  }
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, known, expect;
  std::vector<std::string> skipped;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--known" || arg == "--expect" || arg == "--skip") && i + 1 < argc) {
      (arg == "--known" ? known : arg == "--expect" ? expect : skipped.emplace_back()) = argv[++i];
    } else if (root.empty() && arg.rfind("--", 0) != 0) {
      root = arg;
    } else {
      std::fprintf(stderr, "usage: suite_layering ROOT [--known FILE] [--expect FILE] [--skip DIR]...\n");
      return 2;
    }
  }
  if (root.empty() || !fs::is_directory(root)) {
    std::fprintf(stderr, "suite_layering: no source tree at '%s'\n", root.c_str());
    return 2;
  }
  const std::vector<Violation> found = Checker(root, skipped).Run();
  std::set<std::string> keys;
  for (const Violation& v : found) keys.insert(v.key);

  if (!expect.empty()) {
    bool ok = false;
    const std::set<std::string> expected = ReadList(expect, &ok);
    if (!ok) {
      std::fprintf(stderr, "suite_layering: cannot read %s\n", expect.c_str());
      return 2;
    }
    int differences = 0;
    for (const Violation& v : found)
      if (!expected.count(v.key)) ++differences, std::printf("unexpected: %s  (%s)\n", v.key.c_str(), v.why.c_str());
    for (const std::string& key : expected)
      if (!keys.count(key)) ++differences, std::printf("not found: %s\n", key.c_str());
    std::printf("%zu violations found, %zu expected, %d differences\n", keys.size(), expected.size(), differences);
    return differences == 0 ? 0 : 1;
  }

  std::set<std::string> tolerated;
  if (!known.empty()) {
    bool ok = false;
    tolerated = ReadList(known, &ok);
    if (!ok) {
      std::fprintf(stderr, "suite_layering: cannot read %s\n", known.c_str());
      return 2;
    }
  }
  int failures = 0;
  for (const Violation& v : found) {
    if (tolerated.count(v.key)) continue;
    ++failures;
    std::printf("%s  (%s)\n", v.key.c_str(), v.why.c_str());
  }
  for (const std::string& key : tolerated) {
    if (keys.count(key)) continue;
    ++failures;
    std::printf("%s  (listed as known but no longer there: take it off %s)\n", key.c_str(), known.c_str());
  }
  std::printf("%d layering violations (%zu known ones tolerated)\n", failures, tolerated.size());
  return failures == 0 ? 0 : 1;
}
