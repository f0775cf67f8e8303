/*
 * Checks what platform::SystemInfo says about the machine, the user, the session and the locale,
 * first through a fake source and then against the operating system's own records. SetSystemInfo
 * replaces the source for the whole process, so the first test passes null at its end to bring the
 * real one back. The session and locale tests steer the real source through environment variables,
 * with a new EnvironmentGuard for each case so that no case inherits the values of the one before.
 */
#include "platform/base/sysinfo.h"

#include <locale.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"

namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class EnvironmentGuard {
 public:
  ~EnvironmentGuard() {
    // An empty optional stands for a variable that was not set, which is removed again rather than
    // set to an empty string.
    for (const auto& [name, value] : m_saved)
      value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
  }
  void Set(const char* name, const char* value) {
    // Only the first Set of a name saves the old value; a second one would otherwise record the
    // test's own value as the one to restore.
    if (!m_saved.count(name)) {
      const char* old = std::getenv(name);
      m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    value ? setenv(name, value, 1) : unsetenv(name);
  }

 private:
  std::map<std::string, std::optional<std::string>> m_saved;
};

// The case table counts from these lengths: 8 characters for the computer name, 12 for the DNS
// name and 6 for the user name, whose \xFC is a single byte.
class FakeSystem : public platform::SystemInfo {
 public:
  std::string ComputerName() override { return "STATION7"; }
  std::string DnsHostName() override { return "Station7-lab"; }
  std::string UserName() override { return "m\xFCller"; }
  bool IsRemoteSession() override { return true; }
  bool LocaleIsMetric() override { return false; }
};

TEST(SystemInfo, AnswersComeFromTheReplaceableSource) {
  FakeSystem fake;
  platform::SetSystemInfo(&fake);
  EXPECT_TRUE(platform::CurrentSystemInfo().IsRemoteSession());
  EXPECT_FALSE(platform::CurrentSystemInfo().LocaleIsMetric());

  // The two name functions count their sizes differently, as the system's did.
  struct Case {
    // A lambda without captures converts to this pointer type, so GetComputerNameEx fits the table
    // despite its extra argument.
    BOOL (*function)(LPSTR, LPDWORD);
    DWORD size;
    BOOL ok;
    // On success the computer name functions give the length without the terminator, on failure
    // the size needed with it: 8 and 9 for STATION7. GetUserName counts the terminator both times,
    // so it gives 7 and 7.
    DWORD sizeAfter;
    DWORD error;
    const char* text;
  } cases[] = {
      {GetComputerName, 9, TRUE, 8, 0, "STATION7"},
      {GetComputerName, 8, FALSE, 9, ERROR_BUFFER_OVERFLOW, ""},
      {[](LPSTR b, LPDWORD s) { return GetComputerNameEx(ComputerNameDnsHostname, b, s); }, 13, TRUE, 12, 0,
       "Station7-lab"},
      {[](LPSTR b, LPDWORD s) { return GetComputerNameEx(ComputerNameDnsHostname, b, s); }, 12, FALSE, 13,
       ERROR_BUFFER_OVERFLOW, ""},
      {GetUserName, 7, TRUE, 7, 0, "m\xFCller"},
      {GetUserName, 6, FALSE, 7, ERROR_INSUFFICIENT_BUFFER, ""},
  };
  for (const Case& c : cases) {
    char buffer[32] = "";
    DWORD size = c.size;
    // Cleared so that an error left by the previous case cannot show up in a case that succeeds.
    SetLastError(0);
    EXPECT_EQ(c.function(buffer, &size), c.ok) << c.size;
    EXPECT_EQ(size, c.sizeAfter);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_STREQ(buffer, c.text);
  }
  platform::SetSystemInfo(nullptr);
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetComputerName(name, &size));
  EXPECT_STRNE(name, "STATION7");
}

TEST(SystemInfo, RealAnswersArePlausible) {
  platform::SystemInfo& system = platform::CurrentSystemInfo();
  std::string computer = system.ComputerName();
  EXPECT_FALSE(computer.empty());
  EXPECT_LE(computer.size(), static_cast<size_t>(MAX_COMPUTERNAME_LENGTH));
  EXPECT_EQ(computer.find('.'), std::string::npos);
  for (char c : computer) EXPECT_FALSE(c >= 'a' && c <= 'z') << computer;

  passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(system.UserName(), user->pw_name);
  // The DNS host name is the computer's name in its own case, not cut to the NetBIOS length.
  std::string dns = system.DnsHostName();
  EXPECT_EQ(dns.find('.'), std::string::npos);
  std::string upper = dns.substr(0, MAX_COMPUTERNAME_LENGTH);
  for (char& c : upper) c = platform::ToUpper1252(c);
  EXPECT_EQ(upper, computer);

  // The kernel's own record of the boot time, in whole seconds.
  std::ifstream stat("/proc/stat");
  // The file is read word by word; the number wanted is the word that follows "btime".
  long long kernelBoot = 0;
  for (std::string word; stat >> word;)
    if (word == "btime") stat >> kernelBoot;
  ASSERT_GT(kernelBoot, 0);
  EXPECT_NEAR(static_cast<double>(system.BootTime()), static_cast<double>(kernelBoot), 2.0);

  BYTE first[6] = {}, again[6] = {};
  // A machine without an adapter address passes; where there is one, it must be the same on a
  // second call and not all zeros.
  if (system.AdapterAddress(first)) {
    ASSERT_TRUE(system.AdapterAddress(again));
    EXPECT_EQ(std::string(first, first + 6), std::string(again, again + 6));
    EXPECT_NE(std::string(first, first + 6), std::string(6, '\0'));
  }
}

TEST(SystemInfo, RemoteSessionFromTheEnvironment) {
  char host[256] = {};
  // A name that is cut may come back without a terminator, so the last byte of the zeroed array is
  // kept out of reach.
  gethostname(host, sizeof host - 1);
  std::string ownDisplay = std::string(host) + ":0";
  struct Case {
    const char *sshConnection, *sshClient, *display;
    // A non-empty SSH variable makes the session remote even with a local display. Otherwise the
    // host part of DISPLAY decides: empty, "unix", "localhost" or this machine's own name is
    // local.
    bool remote;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},  // unattended: no console, no display
      {"10.0.0.5 50122 10.0.0.9 22", nullptr, nullptr, true},
      {nullptr, "10.0.0.5 50122 22", ":0", true},
      {"", "", ":0", false},
      {nullptr, nullptr, ":0.0", false},
      {nullptr, nullptr, "unix:1", false},
      {nullptr, nullptr, "localhost:10.0", false},
      {nullptr, nullptr, ownDisplay.c_str(), false},
      {nullptr, nullptr, "station7.example.org:0.0", true},
      {nullptr, nullptr, "10.0.0.5:0", true},
  };
  for (const Case& c : cases) {
    EnvironmentGuard environment;
    environment.Set("SSH_CONNECTION", c.sshConnection);
    environment.Set("SSH_CLIENT", c.sshClient);
    environment.Set("DISPLAY", c.display);
    EXPECT_EQ(platform::CurrentSystemInfo().IsRemoteSession(), c.remote)
        << (c.sshConnection ? c.sshConnection : "-") << " " << (c.sshClient ? c.sshClient : "-") << " "
        << (c.display ? c.display : "-");
  }
}

TEST(SystemInfo, LocaleAnswersLeaveTheProcessLocaleAlone) {
  // newlocale only builds a separate locale object, so asking whether the locale is installed
  // leaves the process locale untouched.
  locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
  if (!german) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  freelocale(german);
  struct Case {
    const char *all, *numeric, *lang;
    bool comma, metric;
  } cases[] = {
      {"C", "de_DE.UTF-8", "de_DE.UTF-8", false, true},  // LC_ALL wins
      {nullptr, "de_DE.UTF-8", "C", true, true},          // then the category
      {nullptr, nullptr, "de_DE.UTF-8", true, true},      // then LANG
      {nullptr, nullptr, "C", false, true},
      {"xx_NOWHERE.UTF-8", nullptr, nullptr, false, true},  // not installed: as "C"
  };
  platform::SystemInfo& system = platform::CurrentSystemInfo();
  for (const Case& c : cases) {
    EnvironmentGuard environment;
    environment.Set("LC_ALL", c.all);
    environment.Set("LC_NUMERIC", c.numeric);
    // Removed so that a value in the tester's own environment cannot decide the metric answer.
    environment.Set("LC_MEASUREMENT", nullptr);
    environment.Set("LANG", c.lang);
    EXPECT_EQ(system.LocaleUsesDecimalComma(), c.comma) << (c.all ? c.all : "-") << " " << (c.lang ? c.lang : "-");
    EXPECT_EQ(system.LocaleIsMetric(), c.metric);
  }
  char text[16];
  // printf takes its decimal sign from the process locale, so a German locale left in force would
  // print "1,5".
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  EXPECT_STREQ(text, "1.5");
}

}  // namespace
