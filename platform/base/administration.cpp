#include "platform/base/administration.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/base/encoding.h"
#include "platform/base/identity.h"
#include "platform/base/lasterror.h"
#include "platform/base/module.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/replacefile.h"
#include "platform/base/winprocess.h"

namespace platform {
namespace {

constexpr char kAutostartFolder[] = "/etc/xdg/autostart";
constexpr char kEntryPrefix[] = "quilmara-run-";
constexpr char kValueKey[] = "X-Quilmara-Value";
constexpr char kCommandKey[] = "X-Quilmara-CommandLine";
constexpr char kGdmFile[] = "/etc/gdm3/daemon.conf";
constexpr char kLightDmFile[] = "/etc/lightdm/lightdm.conf";
// Files of the system read here are small; a larger one is not one of them.
constexpr size_t kMaxFileBytes = 1 << 20;
// The polkit action that allows the privileged program.
constexpr char kAdminAction[] = "org.quilmara.administration";

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return text->size() <= kMaxFileBytes;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r"), e = s.find_last_not_of(" \t\r");
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The value of a key in a section of a key file ("[section]" lines, "key=value" lines, '#' comments).
std::optional<std::string> IniValue(const std::string& text, const std::string& section, const std::string& key) {
  bool inside = false;
  for (const std::string& raw : Lines(text)) {
    const std::string line = Trim(raw);
    if (!line.empty() && line[0] == '[') {
      inside = line == "[" + section + "]";
      continue;
    }
    size_t eq = line.find('=');
    if (inside && eq != std::string::npos && line[0] != '#' && Trim(line.substr(0, eq)) == key)
      return Trim(line.substr(eq + 1));
  }
  return std::nullopt;
}

// The key file with the keys set (a value) or removed (no value) in the section; every other line stays.
std::string SetIniValues(const std::string& text, const std::string& section,
                         const std::vector<std::pair<std::string, std::optional<std::string>>>& values) {
  std::vector<std::string> lines = Lines(text);
  std::vector<bool> done(values.size(), false);
  std::vector<std::string> out;
  bool inside = false, seen = false;
  // New keys go after the section's last line that is not blank.
  auto addMissing = [&]() {
    size_t at = out.size();
    while (at > 0 && Trim(out[at - 1]).empty()) --at;
    for (size_t i = 0; i < values.size(); ++i)
      if (!done[i] && values[i].second)
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at++), values[i].first + "=" + *values[i].second);
    done.assign(values.size(), true);
  };
  for (const std::string& raw : lines) {
    const std::string line = Trim(raw);
    if (!line.empty() && line[0] == '[') {
      if (inside) addMissing();
      inside = line == "[" + section + "]";
      seen = seen || inside;
      out.push_back(raw);
      continue;
    }
    size_t eq = line.find('=');
    bool replaced = false;
    if (inside && eq != std::string::npos && line[0] != '#') {
      const std::string key = Trim(line.substr(0, eq));
      for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].first != key) continue;
        if (!done[i] && values[i].second) out.push_back(key + "=" + *values[i].second);
        done[i] = true;  // later copies of the key go
        replaced = true;
      }
    }
    if (!replaced) out.push_back(raw);
  }
  if (inside) addMissing();
  if (!seen) {
    if (!out.empty() && !out.back().empty()) out.push_back("");
    out.push_back("[" + section + "]");
    addMissing();
  }
  std::string result;
  for (const std::string& line : out) result += line + "\n";
  return result;
}

// Desktop entry string values: backslash, newline, tab and carriage return escaped.
std::string EscapeValue(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UnescapeValue(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == 's' ? ' ' : c;
  }
  return out;
}

// One argument of an Exec line: quoted, with the characters the quoting reserves escaped, and '%' doubled
// (field codes). The string escaping of the value comes on top (EscapeValue).
std::string ExecArgument(const std::string& argument) {
  std::string out = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  return out + "\"";
}

// `program`, when given, is the local path the entry starts instead of the command line's first item.
std::string ExecLine(const std::string& commandLine, const std::string& program) {
  std::vector<CString> items = SplitCommandLine(commandLine.c_str());
  std::string exec;
  for (size_t i = 0; i < items.size(); ++i) {
    std::string item = static_cast<LPCSTR>(items[i]);
    std::string text = Cp1252ToUtf8(item);
    if (i == 0 && !program.empty()) {
      text = program;
    } else if (i == 0 && item.find_first_of("\\/:") != std::string::npos) {
      // The program is started by the session, which knows no drive letters.
      std::string native;
      if (NativePath(item.c_str(), &native)) text = native;
    }
    if (i) exec += ' ';
    exec += ExecArgument(text);
  }
  return exec;
}

std::string Upper(const std::string& s) {
  std::string out;
  for (char c : s) out += ToUpper1252(c);
  return out;
}

// The privileged program of the installation that holds this library: <prefix>/libexec/quilmara beside the
// library's <prefix>/lib/quilmara/lib. The polkit action names the same path, so pkexec asks for nothing more
// than the action allows; any other place is the system's own question for an administrator's password.
std::string AdminProgram() {
  const std::filesystem::path library = ModulePath(reinterpret_cast<const void*>(&AdminProgram));
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(library.parent_path(), error);
  return (folder / "../../../libexec/quilmara/quilmara-admin").lexically_normal().string();
}

class HelperAdministration : public AdministrationService {
 public:
  bool MayAdminister() override {
    DWORD code = 1;
    std::vector<CString> arguments = {"--action-id", kAdminAction, "--process", std::to_string(::getpid()).c_str()};
    return RunProgram("/usr/bin/pkcheck", arguments, &code, 30000) && code == 0;
  }
  std::vector<std::pair<std::string, std::string>> StartupEntries() override { return m_files.StartupEntries(); }
  DWORD SetStartupEntry(const std::string& name, const std::string& commandLine) override {
    return Run({"run-set", name.c_str(), commandLine.c_str()});
  }
  DWORD DeleteStartupEntry(const std::string& name) override { return Run({"run-delete", name.c_str()}); }
  DWORD ReadAutoLogon(bool* enabled, std::string* user) override { return m_files.ReadAutoLogon(enabled, user); }
  DWORD WriteAutoLogon(bool enabled, const std::string& user) override {
    return Run({"autologon", enabled ? "1" : "0", user.c_str()});
  }

 private:
  // The privileged program answers with a Win32 code as its exit code.
  DWORD Run(std::vector<CString> arguments) {
    arguments.insert(arguments.begin(), Utf8ToCp1252(AdminProgram()).c_str());
    DWORD code = 0;
    if (!RunProgram("/usr/bin/pkexec", arguments, &code, 120000)) return GetLastError();
    return code == 126 || code == 127 ? ERROR_ACCESS_DENIED : code;
  }
  FileAdministration m_files{"/"};
};

std::atomic<AdministrationService*> g_service{nullptr};

bool Printable(const std::string& s, size_t max) {
  if (s.empty() || s.size() > max) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

bool IsValidStartupName(const std::string& name) {
  return Printable(name, 64) && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

bool IsValidCommandLine(const std::string& commandLine) { return Printable(commandLine, 4096); }

bool IsValidUserName(const std::string& user) {
  if (user.empty() || user.size() > 32 || user[0] == '-') return false;
  for (char c : user)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.'))
      return false;
  return true;
}

namespace {

// The programs of the installation that a log-on may start, by their file name in the program folder, and the
// arguments each takes: the review programs open at most one recording (a path, never a switch).
struct LogOnProgram {
  const char* name;
  size_t maxArguments;
};
constexpr LogOnProgram kLogOnPrograms[] = {{"TraceScope", 1}, {"Glancer", 1}};

// A recording to open, as the programs' command line tells it from a switch: not "-...", and "/..." only
// when a second '/' makes it a path.
bool IsRecordingArgument(const CString& argument) {
  const std::string text = static_cast<LPCSTR>(argument);
  if (text.empty() || text[0] == '-') return false;
  return text[0] != '/' || text.find('/', 1) != std::string::npos;
}

// A folder through which only root can change what a path leads to: root's, and writable by nobody else, or
// root's and sticky (there nobody else can move or remove root's entries, which every step below must be).
bool RootsFolder(const struct stat& st) {
  return S_ISDIR(st.st_mode) && st.st_uid == 0 && ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX));
}

// The path with every link on it resolved, once, when each folder on the way is root's (RootsFolder), each
// link root's, and the end a regular file of root's that nobody else may write; false otherwise (also for a
// missing file, a relative path, or more than 40 links). What the resolved path names cannot change after
// this without root.
bool ResolveRootsFile(const std::string& path, std::string* resolved) {
  if (path.empty() || path[0] != '/') return false;
  struct stat st {};
  if (::lstat("/", &st) != 0 || !RootsFolder(st)) return false;
  // The steps still to take, the next one last.
  std::vector<std::string> pending;
  auto push = [&pending](const std::string& text) {
    std::vector<std::string> steps;
    size_t start = 0;
    while (start <= text.size()) {
      const size_t slash = std::min(text.find('/', start), text.size());
      if (slash > start) steps.push_back(text.substr(start, slash - start));
      start = slash + 1;
    }
    pending.insert(pending.end(), steps.rbegin(), steps.rend());
  };
  push(path);
  std::string current;  // "" is the root folder
  int links = 0;
  bool file = false;
  while (!pending.empty()) {
    const std::string step = pending.back();
    pending.pop_back();
    // Nothing lies below a file.
    if (file) return false;
    if (step == ".") continue;
    if (step == "..") {
      current.resize(current.rfind('/') == std::string::npos ? 0 : current.rfind('/'));
      continue;
    }
    const std::string next = current + "/" + step;
    if (::lstat(next.c_str(), &st) != 0 || st.st_uid != 0) return false;
    if (S_ISLNK(st.st_mode)) {
      if (++links > 40) return false;
      std::string target(PATH_MAX, '\0');
      const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
      if (n <= 0 || static_cast<size_t>(n) >= target.size()) return false;
      target.resize(static_cast<size_t>(n));
      if (target[0] == '/') current.clear();
      push(target);
      continue;
    }
    if (S_ISREG(st.st_mode)) {
      if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
      file = true;
    } else if (!RootsFolder(st)) {
      return false;
    }
    current = next;
  }
  if (!file) return false;
  *resolved = current;
  return true;
}

}  // namespace

bool ResolveLogOnProgram(const std::string& commandLine, const std::string& programFolder, std::string* program) {
  const std::vector<CString> items = SplitCommandLine(commandLine.c_str());
  if (items.empty() || programFolder.empty()) return false;
  std::string given;
  if (!NativePath(items[0], &given) || given.empty() || given[0] != '/') return false;
  std::string resolved;
  if (!ResolveRootsFile(given, &resolved)) return false;
  for (const LogOnProgram& allowed : kLogOnPrograms) {
    std::string fixed;
    // The program's own place, resolved by the same rules: the installation's folder and file, root's alone.
    if (!ResolveRootsFile(programFolder + "/" + allowed.name, &fixed) || fixed != resolved) continue;
    if (items.size() - 1 > allowed.maxArguments) return false;
    for (size_t i = 1; i < items.size(); ++i)
      if (!IsRecordingArgument(items[i])) return false;
    *program = resolved;
    return true;
  }
  return false;
}

bool MayLogOnAutomatically(const std::string& user, uint32_t caller) {
  IdentityProvider& identity = CurrentIdentityProvider();
  uint32_t uid = 0;
  // The system's range of ordinary accounts: below it system accounts, above it "nobody" and the reserved.
  if (!IsValidUserName(user) || !identity.UserByName(user, &uid) || uid < 1000 || uid >= 60000) return false;
  const std::string recorders = SystemGroupName("Quilmara Recorders");
  bool recorder = false;
  for (uint32_t gid : identity.GroupsOfUser(uid)) {
    std::string group;
    if (!identity.GroupName(gid, &group)) continue;
    for (const char* privileged : {"sudo", "wheel", "adm", "admin"})
      if (group == privileged) return false;
    recorder = recorder || group == recorders;
  }
  return uid == caller || recorder;
}

FileAdministration::FileAdministration(std::string root) : m_root(std::move(root)) {
  while (m_root.size() > 1 && m_root.back() == '/') m_root.pop_back();
  if (m_root == "/") m_root.clear();
}

bool FileAdministration::MayAdminister() {
  const std::string autostart = m_root + kAutostartFolder;
  if (::access(Exists(autostart) ? autostart.c_str() : (m_root + "/etc/xdg").c_str(), W_OK) != 0) return false;
  for (const char* file : {kGdmFile, kLightDmFile})
    if (Exists(m_root + file) && ::access((m_root + file).c_str(), W_OK) != 0) return false;
  return true;
}

std::string FileAdministration::EntryFile(const std::string& name) const {
  // One file per name whatever its case; other characters than letters and digits as %XX.
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : Upper(name)) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return m_root + kAutostartFolder + "/" + kEntryPrefix + encoded + ".desktop";
}

std::vector<std::pair<std::string, std::string>> FileAdministration::StartupEntries() {
  std::vector<std::pair<std::string, std::string>> entries;
  const std::string folder = m_root + kAutostartFolder;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return entries;
  while (dirent* entry = ::readdir(dir)) {
    const std::string file = entry->d_name;
    if (file.rfind(kEntryPrefix, 0) != 0 || file.size() < 8 || file.substr(file.size() - 8) != ".desktop") continue;
    std::string text;
    if (!ReadFile(folder + "/" + file, &text)) continue;
    auto name = IniValue(text, "Desktop Entry", kValueKey);
    auto command = IniValue(text, "Desktop Entry", kCommandKey);
    if (name && command) entries.emplace_back(Utf8ToCp1252(UnescapeValue(*name)), Utf8ToCp1252(UnescapeValue(*command)));
  }
  ::closedir(dir);
  return entries;
}

DWORD FileAdministration::SetStartupEntry(const std::string& name, const std::string& commandLine) {
  return SetStartupEntry(name, commandLine, std::string());
}

DWORD FileAdministration::SetStartupEntry(const std::string& name, const std::string& commandLine,
                                          const std::string& program) {
  if (!IsValidStartupName(name) || !IsValidCommandLine(commandLine)) return ERROR_INVALID_PARAMETER;
  const std::string folder = m_root + kAutostartFolder;
  if (!Exists(folder) && ::mkdir(folder.c_str(), 0755) != 0) return Win32ErrorFromErrno(errno, folder.c_str());
  const std::string text = "[Desktop Entry]\nType=Application\nName=" + EscapeValue(Cp1252ToUtf8(name)) +
                           "\nExec=" + EscapeValue(ExecLine(commandLine, program)) + "\nNoDisplay=true\n" +
                           kValueKey + "=" + EscapeValue(Cp1252ToUtf8(name)) + "\n" + kCommandKey + "=" +
                           EscapeValue(Cp1252ToUtf8(commandLine)) + "\n";
  return ReplaceLocalFile(EntryFile(name), text, 0644) ? ERROR_SUCCESS : GetLastError();
}

DWORD FileAdministration::DeleteStartupEntry(const std::string& name) {
  if (!IsValidStartupName(name)) return ERROR_FILE_NOT_FOUND;
  if (::unlink(EntryFile(name).c_str()) != 0) return Win32ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

DWORD FileAdministration::ReadAutoLogon(bool* enabled, std::string* user) {
  *enabled = false;
  user->clear();
  std::string text;
  if (ReadFile(m_root + kGdmFile, &text)) {
    auto on = IniValue(text, "daemon", "AutomaticLoginEnable");
    *enabled = on && (Upper(*on) == "TRUE" || *on == "1");
    *user = Utf8ToCp1252(IniValue(text, "daemon", "AutomaticLogin").value_or(""));
    return ERROR_SUCCESS;
  }
  if (ReadFile(m_root + kLightDmFile, &text)) {
    *user = Utf8ToCp1252(IniValue(text, "Seat:*", "autologin-user").value_or(""));
    *enabled = !user->empty();
    return ERROR_SUCCESS;
  }
  return ERROR_SUCCESS;
}

DWORD FileAdministration::WriteAutoLogon(bool enabled, const std::string& user) {
  if ((enabled || !user.empty()) && !IsValidUserName(user)) return ERROR_INVALID_PARAMETER;
  std::string text, file;
  std::string changed;
  if (ReadFile(m_root + kGdmFile, &text)) {
    file = m_root + kGdmFile;
    std::vector<std::pair<std::string, std::optional<std::string>>> values = {
        {"AutomaticLoginEnable", std::string(enabled ? "true" : "false")}};
    if (!user.empty()) values.push_back({"AutomaticLogin", user});
    changed = SetIniValues(text, "daemon", values);
  } else if (ReadFile(m_root + kLightDmFile, &text)) {
    file = m_root + kLightDmFile;
    changed = SetIniValues(text, "Seat:*", {{"autologin-user", enabled ? std::optional<std::string>(user) : std::nullopt}});
  } else {
    return ERROR_NOT_SUPPORTED;
  }
  struct stat st;
  const int mode = ::stat(file.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : 0644;
  return ReplaceLocalFile(file, changed, mode) ? ERROR_SUCCESS : GetLastError();
}

void SetAdministrationService(AdministrationService* service) { g_service.store(service); }

AdministrationService& CurrentAdministrationService() {
  static HelperAdministration system;
  AdministrationService* service = g_service.load();
  return service ? *service : system;
}

}  // namespace platform
