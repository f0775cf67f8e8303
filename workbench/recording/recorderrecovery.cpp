/*
 * Prepares a workstation to start the recorder again after a stop, and puts the former settings
 * back later. The state is split between hwsetup.ini, opened for short spells through Profile, and
 * the machine's Run and Winlogon registry keys. SetAutoRecState saves the former log-on user in
 * the profile before it overwrites Winlogon, and ResetToPrevState takes the user from there.
 * UpdateRegCmdLine raises the numbers in the stored command line through NextRestartCommandLine,
 * and AbnormalPrevShutdown feeds the System log to ShutdownHistory until that has decided.
 */
#include "workbench/recording/recorderrecovery.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/administration.h"
#include "platform/base/eventlog.h"
#include "platform/base/identity.h"
#include "platform/base/power.h"
#include "platform/base/registry.h"
#include "platform/base/sync.h"
#include "platform/base/sysinfo.h"
#include "platform/ui/dialog.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kRecoveryUnit[] = "RecorderRecovery";
constexpr char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kWinlogonKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr char kRunValue[] = "CAPTURON";
constexpr char kAuto[] = "Auto Recovery";
constexpr char kVolatile[] = "Volatile Auto Recovery";
constexpr char kPrev[] = "Prev Auto Recovery";
constexpr UINT kNoAccessMessage = 23584;
// A registry text longer than this is not one the recorder wrote.
constexpr DWORD kMaxValueBytes = 32 * 1024;
// The System log's read buffer grows to the record's size, up to this.
constexpr DWORD kMaxRecordBytes = 1024 * 1024;

// Callers pass fixed numbers that tell the failed steps apart in the report; they do not follow
// the position of the call.
void RecoveryReport(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kRecoveryUnit, line);
}

// The hardware profile, opened for reading and writing; closed (written back) when it goes.
class Profile {
 public:
  explicit Profile(const CString& path) : m_open(m_file.Open(path, 0) != 0) {}
  ~Profile() { Close(); }
  bool IsOpen() const { return m_open; }
  CFileProfile* operator->() { return &m_file; }
  // Clears the flag, so that an explicit Close followed by the destructor closes the file once.
  void Close() {
    if (m_open) m_file.Close();
    m_open = false;
  }

 private:
  CFileProfile m_file;
  // Must stay declared after m_file: its initialiser calls m_file.Open, and members are built in
  // the order of declaration.
  bool m_open;
};

// A string value; false when it is absent, not a text or longer than any the recorder writes.
bool ReadText(HKEY key, const char* name, CString* text) {
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || size > kMaxValueBytes) return false;
  // One byte more than the reported size, so that the text ends in a null even when the stored
  // value has none. The value may change between the two queries; one that has grown makes the
  // second query fail.
  std::vector<BYTE> data(size + 1, 0);
  DWORD got = size;
  if (RegQueryValueEx(key, name, nullptr, &type, data.data(), &got) != ERROR_SUCCESS || got > size) return false;
  data[got] = 0;
  *text = reinterpret_cast<const char*>(data.data());
  return true;
}

LONG WriteText(HKEY key, const char* name, const CString& text) {
  // The length counts the terminating null, as REG_SZ data should.
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()),
                       static_cast<DWORD>(text.GetLength() + 1));
}

// Asks for write access even when the caller just reads, so null can also mean that the user may
// not change the key; HasRegistryAccess relies on this. The caller closes the key.
HKEY OpenMachineKey(const char* path) {
  HKEY key = nullptr;
  return RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ | KEY_WRITE, &key) == ERROR_SUCCESS ? key : nullptr;
}

// Message 23584, then the end of the process: whoever started the recorder sees a failure.
[[noreturn]] void EndWithoutAccess() {
  AfxMessageBox(KvtLoadString(kNoAccessMessage), MB_OK);
  std::exit(1);
}

// The character shift: every character of 1 to 255 stays within 1 to 255 (a text never gains a null).
unsigned char Shift(unsigned char c, size_t position, bool forward) {
  // The amount runs from 1 to 254 with the position, so it is never a full turn of 255 and every
  // character changes. Going back adds 255 - amount, which completes the turn. At position 0, 'A'
  // (65) gives 64 + 1 = 65, plus 1 = 66; back, 65 + 254 = 319, 319 % 255 = 64, plus 1 = 65.
  const int amount = static_cast<int>(position % 254) + 1;
  const int value = c - 1 + (forward ? amount : 255 - amount);
  return static_cast<unsigned char>(value % 255 + 1);
}

void ShiftText(CString& text, bool forward) {
  std::string shifted = text.GetString();
  for (size_t i = 0; i < shifted.size(); ++i)
    shifted[i] = static_cast<char>(Shift(static_cast<unsigned char>(shifted[i]), i, forward));
  text = shifted.c_str();
}

}  // namespace

// Answers from the administration service and keeps nothing here, so ReleasePowerRights has
// nothing to undo.
int GetPowerRights() { return platform::CurrentAdministrationService().MayAdminister() ? 1 : 0; }

void ReleasePowerRights() {}

namespace recovery {

namespace {

// A numbered name at `underscore`: "_", at least one digit, ".". The number (false beyond 18 digits).
bool NumberedNameAt(const std::string& line, size_t underscore, size_t* stop, unsigned long long* number) {
  if (line[underscore] != '_') return false;
  size_t i = underscore + 1;
  unsigned long long value = 0;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    // Refuses at the nineteenth digit: eighteen nines fit in 64 bits, with room for the 1 that the
    // caller adds.
    if (i - underscore > 18) return false;
    value = value * 10 + static_cast<unsigned>(line[i] - '0');
    ++i;
  }
  if (i == underscore + 1 || i >= line.size() || line[i] != '.') return false;
  *stop = i;
  *number = value;
  return true;
}

}  // namespace

// Takes the first numbered name after "/R:" and the last one in the whole text, and gives both the
// last one's number plus 1: "/R:a_2.x b_5.y" becomes "/R:a_6.x b_6.y". On failure next is the
// unchanged command line and failedLine tells which check refused it.
bool NextRestartCommandLine(const std::string& commandLine, std::string* next, int* failedLine) {
  *next = commandLine;
  const size_t restart = commandLine.find("/R:");
  if (restart == std::string::npos) {
    *failedLine = 548;
    return false;
  }
  size_t firstAt = std::string::npos, firstStop = 0, lastAt = std::string::npos, lastStop = 0;
  unsigned long long number = 0, lastNumber = 0;
  for (size_t i = restart + 3; i < commandLine.size(); ++i) {
    size_t stop = 0;
    if (!NumberedNameAt(commandLine, i, &stop, &number)) continue;
    if (firstAt == std::string::npos) {
      firstAt = i;
      firstStop = stop;
    }
  }
  // The test comes before the decrement, so index 0 is still looked at and the unsigned counter
  // does not wrap inside the loop.
  for (size_t i = commandLine.size(); i-- > 0;) {
    size_t stop = 0;
    if (!NumberedNameAt(commandLine, i, &stop, &lastNumber)) continue;
    lastAt = i;
    lastStop = stop;
    break;
  }
  if (lastAt == std::string::npos) {
    *failedLine = 550;
    return false;
  }
  // The backward scan also covers the text before "/R:", so it can find a number where the forward
  // scan found none.
  if (firstAt == std::string::npos) {
    *failedLine = 554;
    return false;
  }
  // A lone numbered name is both first and last. Past this check firstStop lies before lastAt,
  // because only digits stand between an underscore and its dot, so the length of the middle piece
  // below cannot wrap.
  if (firstAt == lastAt) {
    *failedLine = 556;
    return false;
  }
  const std::string n = std::to_string(lastNumber + 1);
  *next = commandLine.substr(0, firstAt + 1) + n + commandLine.substr(firstStop, lastAt + 1 - firstStop) + n +
          commandLine.substr(lastStop);
  *failedLine = 0;
  return true;
}

// Walks records of varying length packed one after another. False means a record that is cut short
// or gives an impossible length; an empty buffer is accepted.
bool ShutdownHistory::TakeRecords(const unsigned char* bytes, size_t size) {
  size_t at = 0;
  while (!m_decided && at < size) {
    if (size - at < sizeof(EVENTLOGRECORD)) return false;
    EVENTLOGRECORD record;
    // Copied out, because a record need not be aligned for its type within the byte buffer.
    std::memcpy(&record, bytes + at, sizeof record);
    // The lower bound makes each step move forward, and the upper one keeps it within the buffer.
    if (record.Length < sizeof(EVENTLOGRECORD) || record.Length > size - at) return false;
    TakeEvent(record.EventID);
    at += record.Length;
  }
  return true;
}

// Expects the events newest first. 6009 then 6006 means that a clean shutdown came before the
// current start, so the result is 0; 6009 then 6009 means two starts with no clean shutdown
// between them, so it is 1. Once decided, older events change nothing.
void ShutdownHistory::TakeEvent(unsigned int eventId) {
  if (m_decided) return;
  // The event's code is in the low 16 bits, below severity and facility: 0x80001779 gives 0x1779,
  // which is 6009.
  switch (eventId & 0xFFFF) {
    case 6006:  // a clean shutdown
      m_decided = true;
      m_abnormal = 0;
      break;
    case 6009:  // a start: the first is the current one
      if (++m_starts == 2) {
        m_decided = true;
        m_abnormal = 1;
      }
      break;
    default:
      break;
  }
}

}  // namespace recovery

// The two parts are joined with nothing between them, so the user path has to end in a separator.
CRecorderRecovery::CRecorderRecovery() { m_strProfile.Format("%s%s", KvtGetUserPath(), "hwsetup.ini"); }

int CRecorderRecovery::GetRecoveryOn() const {
  Profile profile(m_strProfile);
  int on = 0;
  if (profile.IsOpen()) profile->Read(kAuto, "RecoveryOn", on, 0);
  return on;
}

// A missing count reads as 0, so the first failure writes 1. The result tells whether the profile
// opened.
int CRecorderRecovery::IncrementNumFailures() {
  Profile profile(m_strProfile);
  if (!profile.IsOpen()) return 0;
  int failures = 0;
  profile->Read(kAuto, "NumFailures", failures, 0);
  profile->Write(kAuto, "NumFailures", failures + 1);
  return 1;
}

void CRecorderRecovery::UpdateRegCmdLine() {
  GetPowerRights();
  HKEY run = OpenMachineKey(kRunKey);
  // EndWithoutAccess does not return, so the key is valid from here on. The rights are not tested
  // above; opening the key decides.
  if (!run) EndWithoutAccess();
  CString commandLine;
  if (!ReadText(run, kRunValue, &commandLine)) {
    RegCloseKey(run);
    ReleasePowerRights();
    return;
  }
  std::string next;
  int failedLine = 0;
  // When no next command line can be made, the registry keeps the old one and the number of the
  // refused check is reported.
  if (recovery::NextRestartCommandLine(commandLine.GetString(), &next, &failedLine))
    WriteText(run, kRunValue, CString(next.c_str()));
  else
    RecoveryReport(failedLine);
  RegCloseKey(run);
  ReleasePowerRights();
}

// Returns 1 when the profile opened and the rights were there; a registry key that does not open
// is reported and does not change the result.
int CRecorderRecovery::SetAutoRecState(const CString& commandLine, const CString& userName, const CString&,
                                       int setLogOn) {
  {
    // The block closes this Profile before the next one opens the same file, so the second sees
    // the count already at 0.
    Profile profile(m_strProfile);
    if (profile.IsOpen()) profile->Write(kAuto, "NumFailures", 0);
  }
  Profile profile(m_strProfile);
  if (!profile.IsOpen()) return 0;
  // Refused, the call changes no log-on: a former log-on user saved by an earlier call stays for the reset.
  if (!GetPowerRights()) return 0;
  profile->DeleteSection(kPrev);
  profile->CreateSection(kPrev);
  if (HKEY run = OpenMachineKey(kRunKey)) {
    WriteText(run, kRunValue, commandLine);
    RegCloseKey(run);
  } else {
    RecoveryReport(759);
  }
  if (setLogOn) {
    if (HKEY winlogon = OpenMachineKey(kWinlogonKey)) {
      CString former;
      // Must come before DefaultUserName is overwritten below. Without a readable value the saved
      // name is empty, and ResetToPrevState then leaves DefaultUserName as it finds it.
      ReadText(winlogon, "DefaultUserName", &former);
      profile->Write(kPrev, "DefaultUserName", former.GetString());
      // The platform's automatic log-on takes no password: none is handed on.
      WriteText(winlogon, "DefaultUserName", userName);
      WriteText(winlogon, "DefaultPassword", CString());
      WriteText(winlogon, "AutoAdminLogon", CString("1"));
      RegCloseKey(winlogon);
    } else {
      RecoveryReport(772);
    }
  }
  profile.Close();
  ReleasePowerRights();
  return 1;
}

int CRecorderRecovery::ResetToPrevState(int restoreLogOn) {
  {
    // Comes before the check of the rights, so the counters and the volatile section are cleared
    // even if the reset is refused further down.
    Profile profile(m_strProfile);
    if (profile.IsOpen()) {
      profile->Write(kAuto, "NumFailures", 0);
      profile->Write(kAuto, "WriteToDisk", 0);
      profile->DeleteSection(kVolatile);
    }
  }
  Profile profile(m_strProfile);
  if (!profile.IsOpen()) return 0;
  CString savedUser;
  profile->Read(kPrev, "DefaultUserName", savedUser, "");
  // The former log-on user is forgotten only once it is restored: a reset refused on the way leaves the
  // workstation in the recovery state, and the next reset still has the user to give back.
  if (!GetPowerRights()) return 0;
  if (HKEY run = OpenMachineKey(kRunKey)) {
    RegDeleteValue(run, kRunValue);
    RegCloseKey(run);
  }
  if (restoreLogOn) {
    HKEY winlogon = OpenMachineKey(kWinlogonKey);
    if (!winlogon) {
      RecoveryReport(618);
      ReleasePowerRights();
      return 0;
    }
    // The platform never stores the password: finding none to delete is no failure.
    const LONG deleted = RegDeleteValue(winlogon, "DefaultPassword");
    bool written = deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
    // Each write runs only if the step before it succeeded. An empty saved name is skipped, not
    // written over the present one.
    if (written && !savedUser.IsEmpty()) written = WriteText(winlogon, "DefaultUserName", savedUser) == ERROR_SUCCESS;
    if (written) written = WriteText(winlogon, "AutoAdminLogon", CString("0")) == ERROR_SUCCESS;
    RegCloseKey(winlogon);
    if (!written) {
      ReleasePowerRights();
      return 0;
    }
  }
  profile->DeleteSection(kPrev);
  profile.Close();
  ReleasePowerRights();
  return 1;
}

int CRecorderRecovery::PrevSettingsExist() const {
  Profile profile(m_strProfile);
  CString user;
  // Goes by whether the key was found, not by its text, so a saved name that is empty counts as
  // well.
  return profile.IsOpen() && profile->Read(kPrev, "DefaultUserName", user, "") ? 1 : 0;
}

int CRecorderRecovery::AbnormalPrevShutdown() const {
  HANDLE log = OpenEventLog(nullptr, "System");
  if (!log) return 0;
  recovery::ShutdownHistory history;
  std::vector<unsigned char> buffer(4096);
  while (!history.Decided()) {
    DWORD read = 0, needed = 0;
    if (!ReadEventLog(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(),
                      static_cast<DWORD>(buffer.size()), &read, &needed)) {
      // A record larger than the buffer is tried again with the size the log asks for. Since
      // needed must exceed the present size, each retry has a larger buffer and the retries end;
      // other errors, the end of the log among them, stop the reading.
      if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > buffer.size() && needed <= kMaxRecordBytes) {
        buffer.resize(needed);
        continue;
      }
      break;
    }
    if (read > buffer.size() || !history.TakeRecords(buffer.data(), read)) break;
  }
  CloseEventLog(log);
  return history.Abnormal();
}

int CRecorderRecovery::ShutdownComputer() {
  if (!GetPowerRights()) return 0;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    ReleasePowerRights();
    return 0;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  LookupPrivilegeValue(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
  AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  // AdjustTokenPrivileges can report success without granting the privilege; the last error tells
  // the difference. It is read before CloseHandle, which could change it.
  const DWORD granted = GetLastError();
  CloseHandle(token);
  if (granted != ERROR_SUCCESS) {
    ReleasePowerRights();
    return 0;
  }
  {
    // The block closes the profile, and so writes it back, before the shutdown is requested.
    Profile profile(m_strProfile);
    if (profile.IsOpen()) profile->Write(kAuto, "Dummy", 1);
  }
  char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof computer;
  GetComputerName(computer, &size);
  // No waiting time, programs closed by force, and a restart afterwards: the computer comes up
  // again and does not stay off.
  InitiateSystemShutdown(computer, nullptr, 0, TRUE, TRUE);
  ReleasePowerRights();
  return 1;
}

int CRecorderRecovery::ValidateUserCredentials(const CString& userName, const CString& password) {
  if (!GetPowerRights()) return 0;
  HKEY winlogon = OpenMachineKey(kWinlogonKey);
  if (!winlogon) {
    RecoveryReport(952);
    ReleasePowerRights();
    return 0;
  }
  CString domain;
  // An absent domain ends the check as a failure, while one that is present but empty is handed to
  // LogonUser.
  const bool hasDomain = ReadText(winlogon, "DefaultDomainName", &domain);
  RegCloseKey(winlogon);
  ReleasePowerRights();
  if (!hasDomain) {
    RecoveryReport(956);
    return 0;
  }
  HANDLE token = nullptr;
  // A network log-on checks the name and password without starting an interactive session; the
  // token serves no other purpose and is closed at once.
  if (!LogonUser(userName, domain, password, LOGON32_LOGON_NETWORK, LOGON32_PROVIDER_DEFAULT, &token)) {
    std::fprintf(stderr, "LogonUser failed with %08X\n", static_cast<unsigned>(GetLastError()));
    return 0;
  }
  CloseHandle(token);
  return 1;
}

// Gives the default user set in Winlogon, who need not be the one logged on now. When the value is
// missing or empty, name keeps what the caller put in it.
void CRecorderRecovery::GetCurrentUserName(CString& name) const {
  GetPowerRights();
  HKEY winlogon = OpenMachineKey(kWinlogonKey);
  if (!winlogon) {
    ReleasePowerRights();
    EndWithoutAccess();
  }
  CString user;
  if (!ReadText(winlogon, "DefaultUserName", &user))
    RecoveryReport(986);
  else if (!user.IsEmpty())
    name = user;
  RegCloseKey(winlogon);
  ReleasePowerRights();
}

int CRecorderRecovery::HasRegistryAccess() {
  if (!GetPowerRights()) return 0;
  HKEY winlogon = OpenMachineKey(kWinlogonKey);
  if (winlogon) RegCloseKey(winlogon);
  ReleasePowerRights();
  // The key is closed by now; its handle is merely compared with null.
  return winlogon ? 1 : 0;
}

// The password comes back empty in every case, and the name too when the profile does not open.
void CRecorderRecovery::GetAutoDefCredentials(CString& userName, CString& password) const {
  Profile profile(m_strProfile);
  userName.Empty();
  password.Empty();
  if (profile.IsOpen()) profile->Read(kAuto, "AutoDefUserName", userName, "");
}

void CRecorderRecovery::SaveAutoDefCredentials(const CString& userName, const CString&) {
  Profile profile(m_strProfile);
  if (!profile.IsOpen()) return;
  profile->Write(kAuto, "AutoDefUserName", userName.GetString());
  // The profile writes an empty text as a new key but removes a key that exists: a password an older
  // version stored goes, and the key is written again empty.
  CString stored;
  const bool present = profile->Read(kAuto, "AutoDefPassword", stored, "") != 0;
  // A stored "x" takes both writes: the first removes the key, the second makes it anew and empty.
  // An absent key takes the second write alone, and a key that is already empty takes neither.
  if (present && !stored.IsEmpty()) profile->Write(kAuto, "AutoDefPassword", "");
  if (!present || !stored.IsEmpty()) profile->Write(kAuto, "AutoDefPassword", "");
}

// Both keys must be there, so the empty password key written by SaveVolatileAutoDefCreds is needed
// for a result of 1. On 0 userName is unchanged, but password has been emptied.
int CRecorderRecovery::GetVolatileAutoDefCreds(CString& userName, CString& password) const {
  Profile profile(m_strProfile);
  password.Empty();
  CString user, stored;
  if (!profile.IsOpen() || !profile->Read(kVolatile, "AutoDefUserName", user, "") ||
      !profile->Read(kVolatile, "AutoDefPassword", stored, ""))
    return 0;
  userName = user;
  return 1;
}

void CRecorderRecovery::SaveVolatileAutoDefCreds(const CString& userName, const CString&) {
  Profile profile(m_strProfile);
  if (!profile.IsOpen()) return;
  // Removing the section first makes the password key a new one below; writing an empty text to an
  // existing key would remove it.
  profile->DeleteSection(kVolatile);
  profile->CreateSection(kVolatile);
  profile->Write(kVolatile, "AutoDefUserName", userName.GetString());
  profile->Write(kVolatile, "AutoDefPassword", "");
}

void CRecorderRecovery::DeleteVolatileAutoDefCreds() {
  Profile profile(m_strProfile);
  if (profile.IsOpen()) profile->DeleteSection(kVolatile);
}

// ResetToPrevState sets this value back to 0.
void CRecorderRecovery::SaveWriteToDisk(int value) {
  Profile profile(m_strProfile);
  if (profile.IsOpen()) profile->Write(kAuto, "WriteToDisk", value);
}

int CRecorderRecovery::GetWriteToDisk() const {
  Profile profile(m_strProfile);
  int value = 0;
  if (profile.IsOpen()) profile->Read(kAuto, "WriteToDisk", value, 0);
  return value;
}

// The shift depends on the position counted from the start, so Decript must be given the whole
// text, not a piece from its middle.
void CRecorderRecovery::Encript(CString& text) { ShiftText(text, true); }

void CRecorderRecovery::Decript(CString& text) { ShiftText(text, false); }
