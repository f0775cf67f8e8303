/*
 * Reads the host name, the password database, /sys, the clocks, the environment and the user's
 * locale, and turns each into one plain answer, with an empty string, false or a default where the
 * system gives none. The global functions at the end fetch the current source through
 * CurrentSystemInfo and add the buffer sizes and last errors their callers expect. No answer is
 * cached; the pointer set by SetSystemInfo is what calls share.
 */
#include "platform/base/sysinfo.h"

#include <dirent.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"

namespace {

// Null means that the system's own source answers.
std::atomic<platform::SystemInfo*> g_info{nullptr};

std::string HostName() {
  // The zeroed array and the size one short keep the name terminated even when gethostname cuts it
  // without writing a NUL.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

// A file that is missing or unreadable gives an empty string, so callers compare the text without
// a separate error check.
std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Needs six groups of up to two hexadecimal digits with colons between them. An address of zeros
// only counts as none; `address` has been overwritten by then, so callers may use it only after
// true.
bool ParseMac(const std::string& text, BYTE address[6]) {
  unsigned b[6];
  if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6)
    return false;
  bool zero = true;
  for (int i = 0; i < 6; ++i) {
    address[i] = static_cast<BYTE>(b[i]);
    zero = zero && b[i] == 0;
  }
  return !zero;
}

// Takes the host by value because it lower-cases its copy. On a computer named "Box.example.org"
// both "box" and "box.example.org" are local, since the full name and the part before the first
// dot are compared.
bool IsLocalHost(std::string host) {
  if (host.empty() || host == "unix" || host.front() == '/') return true;
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  if (host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]") return true;
  std::string self = HostName();
  std::transform(self.begin(), self.end(), self.begin(), [](unsigned char c) { return std::tolower(c); });
  return !self.empty() && (host == self || host == self.substr(0, self.find('.')));
}

bool NonEmpty(const char* value) { return value && *value; }

// The user's locale for one category, without touching the process locale; null when it is not installed.
locale_t UserLocale(int categoryMask) { return newlocale(categoryMask, "", static_cast<locale_t>(nullptr)); }

}  // namespace

namespace platform {

std::string SystemInfo::ComputerName() {
  std::string name = HostName();
  // Without a dot, find gives npos and substr keeps the whole name.
  name = name.substr(0, name.find('.'));
  if (name.size() > MAX_COMPUTERNAME_LENGTH) name.resize(MAX_COMPUTERNAME_LENGTH);
  name = Utf8ToCp1252(name);
  for (char& c : name) c = ToUpper1252(c);
  return name;
}

std::string SystemInfo::DnsHostName() {
  std::string name = HostName();
  return Utf8ToCp1252(name.substr(0, name.find('.')));
}

std::string SystemInfo::UserName() {
  // Holds the strings that `entry` points to, so it must live until pw_name has been converted.
  std::vector<char> scratch(16384);
  passwd entry {}, *found = nullptr;
  if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) == 0 && found && found->pw_name)
    return Utf8ToCp1252(found->pw_name);
  // Reached when the user database has no entry for the effective user; the first variable that is
  // set and not empty wins.
  for (const char* variable : {"USER", "LOGNAME"})
    if (const char* value = std::getenv(variable); NonEmpty(value)) return Utf8ToCp1252(value);
  return std::string();
}

bool SystemInfo::AdapterAddress(BYTE address[6]) {
  std::vector<std::string> physical, virtualOnes;
  if (DIR* dir = opendir("/sys/class/net")) {
    while (dirent* item = readdir(dir)) {
      std::string name = item->d_name;
      if (name == "." || name == "..") continue;
      std::string base = "/sys/class/net/" + name;
      // The kernel gives the adapter's type as a decimal number in text, so it is compared as a
      // string.
      if (ReadFirstLine(base + "/type") == "772") continue;  // ARPHRD_LOOPBACK
      struct stat st {};
      (stat((base + "/device").c_str(), &st) == 0 ? physical : virtualOnes).push_back(name);
    }
    closedir(dir);
  }
  // readdir returns entries in no fixed order. Each group is sorted by itself before they are
  // joined, so that a virtual adapter cannot come before a physical one through its name.
  std::sort(physical.begin(), physical.end());
  std::sort(virtualOnes.begin(), virtualOnes.end());
  physical.insert(physical.end(), virtualOnes.begin(), virtualOnes.end());
  for (const std::string& name : physical) {
    std::string base = "/sys/class/net/" + name;
    // Adapters with hardware addresses of another length cannot fill the 6-byte result.
    if (ReadFirstLine(base + "/addr_len") != "6") continue;
    if (ParseMac(ReadFirstLine(base + "/address"), address)) return true;
  }
  return false;
}

std::string SystemInfo::MachineIdentity() {
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::string id = ReadFirstLine(file);
    // A file with other content, such as an empty one, is passed over and the next is tried.
    if (id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos) return id;
  }
  return std::string();
}

LONGLONG SystemInfo::BootTime() {
  timespec now {}, up {};
  clock_gettime(CLOCK_REALTIME, &now);
  clock_gettime(CLOCK_BOOTTIME, &up);
  // The last term borrows a second when the nanoseconds would go negative: with a clock of 1000.2
  // s and 300.7 s since boot, 1000 - 300 - 1 gives 699, the whole seconds of 699.5.
  return static_cast<LONGLONG>(now.tv_sec) - static_cast<LONGLONG>(up.tv_sec) - (now.tv_nsec < up.tv_nsec ? 1 : 0);
}

bool SystemInfo::IsRemoteSession() {
  if (NonEmpty(std::getenv("SSH_CONNECTION")) || NonEmpty(std::getenv("SSH_CLIENT"))) return true;
  const char* display = std::getenv("DISPLAY");
  if (!NonEmpty(display)) return false;
  std::string text = display;
  // The last colon separates host and display number: ":0" has an empty host and is local, "box:0"
  // and "box::0" both give "box". A DISPLAY without a colon names no host and counts as local.
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  // "host::0" is the old DECnet form.
  size_t hostEnd = colon > 0 && text[colon - 1] == ':' ? colon - 1 : colon;
  return !IsLocalHost(text.substr(0, hostEnd));
}

bool SystemInfo::LocaleUsesDecimalComma() {
  locale_t locale = UserLocale(LC_NUMERIC_MASK);
  if (!locale) return false;
  // The text belongs to the locale object, so it must be examined before freelocale.
  bool comma = std::strchr(nl_langinfo_l(RADIXCHAR, locale), ',') != nullptr;
  freelocale(locale);
  return comma;
}

// The measurement item is a single byte holding a number, not a digit character, hence the
// comparison with 2 instead of '2'. Like the text above, it is read before the locale is freed.
bool SystemInfo::LocaleIsMetric() {
  locale_t locale = UserLocale(LC_MEASUREMENT_MASK);
  if (!locale) return true;
  // 1 is metric, 2 the US customary system.
  bool metric = nl_langinfo_l(_NL_MEASUREMENT_MEASUREMENT, locale)[0] != 2;
  freelocale(locale);
  return metric;
}

// The object must outlive its use: CurrentSystemInfo hands out references to it, and a caller may
// still hold one after the source was replaced.
void SetSystemInfo(SystemInfo* info) { g_info.store(info); }

SystemInfo& CurrentSystemInfo() {
  static SystemInfo system;
  SystemInfo* info = g_info.load();
  return info ? *info : system;
}

}  // namespace platform

// With the name "BOX" a size of 3 fails and becomes 4, the room needed with the NUL; calling again
// with 4 succeeds and sets it to 3. A null buffer takes the same path as one that is too small, so
// it serves to ask for the size.
BOOL GetComputerNameEx(COMPUTER_NAME_FORMAT format, LPSTR buffer, LPDWORD size) {
  if (!size || (format != ComputerNameNetBIOS && format != ComputerNameDnsHostname)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::SystemInfo& info = platform::CurrentSystemInfo();
  std::string name = format == ComputerNameNetBIOS ? info.ComputerName() : info.DnsHostName();
  if (name.empty()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

BOOL GetComputerName(LPSTR buffer, LPDWORD size) { return GetComputerNameEx(ComputerNameNetBIOS, buffer, size); }

// Differs from GetComputerName in its error code and in the size on success: a name of 3
// characters gives 4, as the NUL is counted.
BOOL GetUserName(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name = platform::CurrentSystemInfo().UserName();
  if (name.empty()) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}
