/*
 * Answers questions about the computer, the current user, groups, SIDs and shares, changes groups
 * and their members, and writes the tool log. The 8-bit functions do the work: they convert names
 * to UTF-16 for the network calls and convert the answers back to Windows-1252 for comparing and
 * copying. Questions about the user start from his token, those about another domain's groups and
 * accounts mostly from its controller. The UTF-16 twins narrow their arguments, call the 8-bit
 * function and widen what it wrote.
 */
#include "bedrock/worktools/worktools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/crtfile.h"
#include "platform/base/encoding.h"
#include "platform/base/module.h"
#include "platform/base/sync.h"
#include "platform/base/sysinfo.h"
#include "platform/base/systime.h"
#include "platform/ui/dialog.h"

namespace {

// Computer and account names are read with room for this many characters.
constexpr int kNameSize = 257;

// The first filler character of ScrambleText. The catalogue's password does not derive from it; it only
// has to stay the same so that scrambles made earlier keep their value.
constexpr char kScrambleSeed = 'k';

bool Empty(const char* text) { return !text || !*text; }

// Copies the text with its terminator when it fits into `size` characters.
template <class Char>
bool CopyFitting(const std::basic_string<Char>& text, Char* target, int size) {
  // All or nothing: a text that does not fit leaves the target untouched. "abc" needs a size of 4.
  // The size is tested for being positive first, because a negative one would turn into a huge
  // number in the cast.
  if (!target || size <= 0 || text.size() + 1 > static_cast<size_t>(size)) return false;
  std::memcpy(target, text.c_str(), (text.size() + 1) * sizeof(Char));
  return true;
}

std::string ComputerName() {
  char name[kNameSize];
  DWORD size = kNameSize;
  return GetComputerName(name, &size) ? std::string(name) : std::string();
}

// When the computer's own name cannot be read, the answer is false for each name, since a
// non-empty name does not equal the empty one.
bool IsThisComputer(const char* name) {
  return !Empty(name) && platform::CompareNoCase1252(name, ComputerName()) == 0;
}

// The current user's token: the thread's when it holds one, else the process's. Closed by the caller.
HANDLE OpenCurrentToken() {
  HANDLE token = nullptr;
  // Asked first so that a thread acting for another user is judged as that user. TRUE opens the
  // token with the rights of the process, which the user acted for may lack.
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) return token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return token;
  return nullptr;
}

// One kind of the current token's information in a buffer of the size it needs.
std::vector<BYTE> CurrentTokenInformation(TOKEN_INFORMATION_CLASS infoClass) {
  std::vector<BYTE> info;
  HANDLE token = OpenCurrentToken();
  if (!token) return info;
  DWORD needed = 0;
  // This call has no buffer and is expected to fail; it only reports the size needed.
  GetTokenInformation(token, infoClass, nullptr, 0, &needed);
  info.resize(needed);
  // An empty vector is the callers' sign that the information could not be had.
  if (needed == 0 || !GetTokenInformation(token, infoClass, info.data(), needed, &needed)) info.clear();
  CloseHandle(token);
  return info;
}

// Both names are assigned only on success. A SID that no account can be found for gives false.
bool AccountOfSid(PSID sid, std::string* name, std::string* domain) {
  char nameBuffer[kNameSize], domainBuffer[kNameSize];
  DWORD nameSize = kNameSize, domainSize = kNameSize;
  SID_NAME_USE use;
  if (!LookupAccountSid(nullptr, sid, nameBuffer, &nameSize, domainBuffer, &domainSize, &use)) return false;
  *name = nameBuffer;
  *domain = domainBuffer;
  return true;
}

// Whether one of the current token's groups is the group `name` of `domain` (without regard to case).
bool TokenHasGroup(const char* name, const char* domain) {
  std::vector<BYTE> info = CurrentTokenInformation(TokenGroups);
  if (info.empty()) return false;
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(info.data());
  // A group whose SID has no account name is passed over and does not end the search.
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    std::string groupName, groupDomain;
    if (AccountOfSid(groups->Groups[i].Sid, &groupName, &groupDomain) &&
        platform::CompareNoCase1252(groupName, name) == 0 && platform::CompareNoCase1252(groupDomain, domain) == 0)
      return true;
  }
  return false;
}

bool CurrentUserAndDomain(std::string* user, std::string* domain) {
  std::vector<BYTE> info = CurrentTokenInformation(TokenUser);
  return !info.empty() && AccountOfSid(reinterpret_cast<const TOKEN_USER*>(info.data())->User.Sid, user, domain);
}

// The controller of a domain with its leading backslashes; empty when there is none.
std::string ControllerOf(const char* domain) {
  PDOMAIN_CONTROLLER_INFO info = nullptr;
  if (Empty(domain) || DsGetDcName(nullptr, domain, nullptr, nullptr, DS_DIRECTORY_SERVICE_PREFERRED, &info) != 0)
    return std::string();
  // Copied before the structure that holds the name is freed.
  std::string name = info->DomainControllerName;
  NetApiBufferFree(info);
  return name;
}

std::u16string Wide(const std::string& text) { return platform::Cp1252ToUtf16(text); }

// Group changes go to this computer (null server) when the domain is empty or its name, else to the domain's
// controller. False when the domain has no controller.
bool ServerForDomain(const char* domain, std::u16string* server, bool* thisComputer) {
  *thisComputer = Empty(domain) || IsThisComputer(domain);
  // The server string stays empty here, so callers must go by the flag and pass a null server.
  if (*thisComputer) return true;
  *server = Wide(ControllerOf(domain));
  // Without a controller the caller gives up, so a change meant for a domain is not made on this
  // computer instead.
  return !server->empty();
}

// Server "SRV", name "Main" and subfolder "Log" give "\\SRV\MainShare\Log\" with the separator at
// the end. A server that already begins with a backslash is used as it stands.
int Share(const char* server, const char* name, const char* subfolder, char* target, int size) {
  if (Empty(server) || Empty(name) || !target || size <= 0) return 0;
  std::string path = server[0] == '\\' ? std::string() : "\\\\";
  path += std::string(server) + "\\" + name + "Share\\";
  if (subfolder) path += std::string(subfolder) + "\\";
  return CopyFitting(path, target, size) ? 1 : 0;
}

// ---- The UTF-16 twins ----

// A UTF-16 argument in Windows-1252, converted by WideToAnsi; a null argument stays null.
class Narrow {
 public:
  explicit Narrow(const char16_t* text) : m_null(!text) {
    if (!text) return;
    // WideToAnsi writes at most one byte for each UTF-16 unit, so the length plus the terminator
    // is enough.
    std::vector<char> buffer(std::char_traits<char16_t>::length(text) + 1);
    WideToAnsi(buffer.data(), text, 0);
    m_text = buffer.data();
  }
  // The pointer is good as long as the object lives. A temporary made in a call's argument list
  // lasts until that call has returned, which the twins rely on.
  const char* get() const { return m_null ? nullptr : m_text.c_str(); }

 private:
  bool m_null;
  std::string m_text;
};

// Runs an 8-bit function on a buffer of the same size and converts what it wrote. A function that empties
// its target on failure empties the UTF-16 target too.
template <class Call>
int WideResult(char16_t* target, int size, Call call) {
  // With no usable target the 8-bit function still runs, so its own refusal decides the result.
  if (!target || size <= 0) return call(nullptr, size);
  // Filled with 1 and not 0, so that a leading 0 after a failure shows that the function emptied
  // its target itself. What fits into this many bytes also fits into as many UTF-16 units.
  std::vector<char> buffer(static_cast<size_t>(size), '\x01');
  int result = call(buffer.data(), size);
  if (result)
    AnsiToWide(target, buffer.data());
  else if (buffer[0] == '\0')
    target[0] = 0;
  return result;
}

}  // namespace

// ---- Tool log ----

int WriteToolLog(const char* message, int overwrite) {
  char program[4096];
  // A null module means the running program. A returned length equal to the buffer size stands for
  // a cut path and is not used.
  DWORD length = GetModuleFileName(nullptr, program, sizeof program);
  FILE* log = nullptr;
  std::string path;
  if (length > 0 && length < sizeof program) {
    // The extension of the file name, never a dot of a folder, gives way to ".log".
    path.assign(program, length);
    size_t name = path.find_last_of("/\\");
    name = name == std::string::npos ? 0 : name + 1;
    // "/opt/tool.exe" becomes "/opt/tool.log". In "/opt/v1.2/tool" the last dot lies before the
    // name, so nothing is cut and ".log" is added; a name that begins with its only dot is kept
    // whole as well.
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > name) path.erase(dot);
    path += ".log";
    log = platform::OpenCrtFile(path.c_str(), overwrite ? "wt" : "at");
  }
  if (!log) {
    MessageBox(nullptr, "Cannot create/write log file!", "Workstation Tool", MB_ICONERROR);
    return 0;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[48];
  // The month comes before the day, and the year keeps its last two digits, so 2005 is written as
  // 05.
  std::snprintf(stamp, sizeof stamp, "[%02u/%02u/%02u %02u:%02u:%02u] ", now.wMonth, now.wDay, now.wYear % 100u,
                now.wHour, now.wMinute, now.wSecond);
  std::string line = std::string(stamp) + (message ? message : "") + "\n";
  // One buffer for the whole line, so that it reaches the file in one append.
  std::setvbuf(log, nullptr, _IOFBF, 2 * line.size() + 16);
  bool written = std::fwrite(line.data(), 1, line.size(), log) == line.size();
  // Closing flushes the buffer, so a write error may show only here. The call stands before &&
  // because the file must be closed even when the write fell short.
  written = std::fclose(log) == 0 && written;
  if (!written) MessageBox(nullptr, "Cannot create/write log file!", "Workstation Tool", MB_ICONERROR);
  return written ? 1 : 0;
}

// ---- Conversions ----

int WideToAnsi(char* target, const char16_t* source, int count) {
  if (!source || !target) return 0;
  int i = 0;
  // A count of 0 means up to the terminator. The count limits the characters and not the buffer:
  // with 3, up to 4 bytes are written.
  for (; source[i] && (count == 0 || i < count); ++i) {
    // Halves of surrogate pairs have no byte of their own. The first character without a
    // Windows-1252 byte ends the text, and the function still returns 1: "Ann" followed by a
    // Cyrillic letter gives "Ann".
    int byte = source[i] >= 0xD800 && source[i] < 0xE000 ? -1 : platform::CodePointToCp1252(source[i]);
    if (byte < 0) break;
    target[i] = static_cast<char>(byte);
  }
  target[i] = '\0';
  return 1;
}

// The target needs room for as many units as the source has bytes, plus the terminator; no size is
// checked here.
int AnsiToWide(char16_t* target, const char* source) {
  if (!source || !target) return 0;
  size_t i = 0;
  // The cast to unsigned char keeps bytes from 0x80 up from turning negative; 0x80 becomes the
  // euro sign, U+20AC.
  for (; source[i]; ++i) target[i] = static_cast<char16_t>(platform::Cp1252ToCodePoint(static_cast<unsigned char>(source[i])));
  target[i] = 0;
  return 1;
}

// ---- Groups ----

int IsUserInGroup(const char* group, const char* domain) {
  // The domain may be empty but not null. An empty one is not this computer's name, so it is
  // looked for among the token's groups.
  if (Empty(group) || !domain) return 0;
  // A token keeps the groups it was given at logon. For this computer the group's member list is
  // read instead, so a direct membership changed since then counts at once.
  if (!IsThisComputer(domain)) return TokenHasGroup(group, domain) ? 1 : 0;

  std::string user, userDomain;
  if (!CurrentUserAndDomain(&user, &userDomain)) return 0;
  std::string me = userDomain + "\\" + user;
  std::u16string server = Wide("\\\\" + ComputerName());
  LPBYTE buffer = nullptr;
  DWORD read = 0, total = 0;
  // Level 2 gives each member's full name and kind. MAX_PREFERRED_LENGTH asks for the whole list
  // at once, so no resume handle is needed.
  if (NetLocalGroupGetMembers(server.c_str(), Wide(group).c_str(), 2, &buffer, MAX_PREFERRED_LENGTH, &read, &total,
                              nullptr) != NERR_Success)
    return 0;
  int found = 0;
  const auto* members = reinterpret_cast<const LOCALGROUP_MEMBERS_INFO_2*>(buffer);
  for (DWORD i = 0; i < read && !found; ++i) {
    std::string member = platform::Utf16ToCp1252(members[i].lgrmi2_domainandname);
    if (members[i].lgrmi2_sidusage == SidTypeGroup) {
      // A domain group held by the local group: the user belongs when his token has it.
      size_t slash = member.find('\\');
      // "SALES\Clerks" is split into the group "Clerks" and the domain "SALES"; a name without a
      // backslash cannot match.
      found = slash != std::string::npos &&
              TokenHasGroup(member.substr(slash + 1).c_str(), member.substr(0, slash).c_str());
    } else {
      found = platform::CompareNoCase1252(member, me) == 0;
    }
  }
  NetApiBufferFree(buffer);
  return found;
}

int IsDomainGroup(const char* group, const char* domain) {
  if (Empty(group)) return 0;
  // Also empty for a null or empty domain, which then gives 0.
  std::u16string controller = Wide(ControllerOf(domain));
  if (controller.empty()) return 0;
  DWORD index = 0;
  for (;;) {
    DWORD count = 0;
    PVOID buffer = nullptr;
    // Level 3 lists the domain's global groups, here at most 1000 in a page. The index starts at 0
    // and says where the next page begins.
    NET_API_STATUS status = NetQueryDisplayInformation(controller.c_str(), 3, index, 1000, MAX_PREFERRED_LENGTH, &count, &buffer);
    // ERROR_MORE_DATA is no failure: the page is valid and others follow.
    if (status != NERR_Success && status != ERROR_MORE_DATA) return 0;
    const auto* page = static_cast<const NET_DISPLAY_GROUP*>(buffer);
    bool found = false;
    for (DWORD i = 0; i < count && !found; ++i) {
      found = platform::CompareNoCase1252(platform::Utf16ToCp1252(page[i].grpi3_name), group) == 0;
      // After a page without a match this holds the last entry's value, from which the next query
      // goes on.
      index = page[i].grpi3_next_index;
    }
    NetApiBufferFree(buffer);
    if (found) return 1;
    // The test for an empty page keeps the loop from running for ever, since without entries the
    // index would not move.
    if (status == NERR_Success || count == 0) return 0;
  }
}

int IsLocalGroup(const char* group, const char* server) {
  if (Empty(group)) return 0;
  // Keeps the converted name alive for the call below. A null server is passed on as null and
  // means this computer.
  std::u16string wideServer = server ? Wide(server) : std::u16string();
  LPBYTE buffer = nullptr;
  DWORD read = 0, total = 0;
  if (NetLocalGroupEnum(server ? wideServer.c_str() : nullptr, 0, &buffer, MAX_PREFERRED_LENGTH, &read, &total,
                        nullptr) != NERR_Success)
    return 0;
  int found = 0;
  const auto* groups = reinterpret_cast<const LOCALGROUP_INFO_0*>(buffer);
  for (DWORD i = 0; i < read && !found; ++i)
    found = platform::CompareNoCase1252(platform::Utf16ToCp1252(groups[i].lgrpi0_name), group) == 0;
  NetApiBufferFree(buffer);
  return found;
}

int GetDomainControllerName(const char* domain, char* target, int size) {
  // Emptied first so that a failure leaves an empty text, which WideResult passes on to the UTF-16
  // target.
  if (target && size > 0) target[0] = '\0';
  // When there is no controller the empty name is copied without trouble, and the test of the
  // first character turns that into 0.
  return CopyFitting(ControllerOf(domain), target, size) && target[0] ? 1 : 0;
}

int GetComputerDomain(int* joined, char* target, int size, const char* computer, int* error) {
  // The computer must be named; there is no default. The error code is written only on failure,
  // and its pointer may be null.
  if (Empty(computer)) {
    if (error) *error = ERROR_INVALID_PARAMETER;
    return 0;
  }
  LPWSTR name = nullptr;
  NETSETUP_JOIN_STATUS status = NetSetupUnknownStatus;
  const std::u16string server = Wide(computer);
  const NET_API_STATUS answer = NetGetJoinInformation(server.c_str(), &name, &status);
  if (answer != NERR_Success) {
    if (error) *error = static_cast<int>(answer);
    return 0;
  }
  // A computer that belongs to no domain answers its own name.
  const std::string domain = platform::Utf16ToCp1252(name);
  NetApiBufferFree(name);
  if (!CopyFitting(domain, target, size)) {
    if (error) *error = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  if (joined) *joined = 1;
  return 1;
}

// Answers with the name of this computer and asks for no domain. The flag is set to 1 only once
// the name has been copied.
int GetLogonDomainName(int* done, char* target, int size) {
  if (!CopyFitting(ComputerName(), target, size) || !target[0]) return 0;
  if (done) *done = 1;
  return 1;
}

int GetLocalComputerName(char* target, int size) {
  std::string name = ComputerName();
  return !name.empty() && CopyFitting(name, target, size) ? 1 : 0;
}

int GetDnsHostName(char* target, int size) {
  char name[kNameSize];
  DWORD length = kNameSize;
  return GetComputerNameEx(ComputerNameDnsHostname, name, &length) && CopyFitting(std::string(name), target, size) ? 1 : 0;
}

int GetCurrentUserAndDomain(char* user, int userSize, char* domain, int domainSize) {
  std::string name, userDomain;
  if (!user || !domain || !CurrentUserAndDomain(&name, &userDomain)) return 0;
  // Both sizes are checked before either text is copied, so a refusal writes nothing. The domain
  // needs one character more than its text and terminator: user "ann" fits a size of 4, domain
  // "LAB" needs 5. Negative sizes count as 0.
  if (name.size() >= static_cast<size_t>(std::max(userSize, 0)) ||
      userDomain.size() + 1 >= static_cast<size_t>(std::max(domainSize, 0)))
    return 0;
  std::memcpy(user, name.c_str(), name.size() + 1);
  std::memcpy(domain, userDomain.c_str(), userDomain.size() + 1);
  return 1;
}

int ScrambleText(const char* text, char* target, int size) {
  if (!target || size <= 0) return 0;
  target[0] = '\0';
  // The 64 characters become 128 digits, so with the terminator the target needs at least 129. On
  // refusal it already holds an empty text.
  if (size <= 128 || !text) return 0;
  char padded[64];
  // Only the first 64 characters count. A text of that length gets no filler, and the copy has no
  // terminator.
  size_t length = std::min<size_t>(std::strlen(text), 64);
  std::memcpy(padded, text, length);
  char filler = kScrambleSeed;
  while (length < 64) {
    padded[length++] = filler;
    // The step grows with the length reached, already counting the filler just stored: "ab" goes
    // on with k, then j (less 3 / 2 = 1), then h (less 4 / 2 = 2).
    filler = static_cast<char>(filler - static_cast<char>(length / 2));
  }
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < 64; ++i) {
    // Each character is combined with the padded one before it, and the first with the last. A "b"
    // after an "a" gives 0x62 ^ 0x61 = 3, written "03". The unsigned type keeps the shift below
    // from yielding a negative index.
    auto value = static_cast<unsigned char>(padded[i] ^ padded[i == 0 ? 63 : i - 1]);
    target[2 * i] = kDigits[value >> 4];
    target[2 * i + 1] = kDigits[value & 15];
  }
  target[128] = '\0';
  return 1;
}

int GetCurrentUserFullName(char* target, int size) {
  if (target && size > 0) target[0] = '\0';
  std::string user, domain;
  if (!target || size <= 0 || !CurrentUserAndDomain(&user, &domain)) return 0;
  // A domain account's entry is kept by its controller, a local one by this computer.
  std::u16string server = IsThisComputer(domain.c_str()) ? std::u16string() : Wide(ControllerOf(domain.c_str()));
  LPBYTE buffer = nullptr;
  // An empty server name becomes null, which means this computer; this is also the case when no
  // controller was found for the domain.
  if (NetUserGetInfo(server.empty() ? nullptr : server.c_str(), Wide(user).c_str(), 10, &buffer) != NERR_Success)
    return 0;
  std::string fullName = platform::Utf16ToCp1252(reinterpret_cast<USER_INFO_10*>(buffer)->usri10_full_name);
  NetApiBufferFree(buffer);
  // An account without a full name counts as a failure and leaves the target empty.
  return !fullName.empty() && CopyFitting(fullName, target, size) ? 1 : 0;
}

int CreateDomainGroup(const char* group, const char* domain) {
  // The name is converted before the arguments are checked, so a null group is replaced by an
  // empty text here.
  std::u16string server, name = Wide(group ? group : "");
  bool local;
  if (Empty(group) || !ServerForDomain(domain, &server, &local)) return 0;
  // The structure only points into the name, which must live until the call is done.
  GROUP_INFO_0 info{name.data()};
  return NetGroupAdd(local ? nullptr : server.c_str(), 0, reinterpret_cast<LPBYTE>(&info), nullptr) == NERR_Success;
}

int CreateLocalGroup(const char* group) {
  if (Empty(group)) return 0;
  std::u16string name = Wide(group);
  LOCALGROUP_INFO_0 info{name.data()};
  // Only NERR_Success counts, so a group that already exists gives 0.
  return NetLocalGroupAdd(nullptr, 0, reinterpret_cast<LPBYTE>(&info), nullptr) == NERR_Success;
}

int AddMemberToDirectoryGroup(const char* member, const char* group, const char* domain) {
  std::u16string server, name = Wide(member ? member : "");
  bool local;
  if (Empty(member) || Empty(group) || !ServerForDomain(domain, &server, &local)) return 0;
  LOCALGROUP_MEMBERS_INFO_3 info{name.data()};
  // Level 3 takes the member by name and leaves finding the account to the server. The group must
  // be a local group there, and a member it already has gives 0.
  return NetLocalGroupAddMembers(local ? nullptr : server.c_str(), Wide(group).c_str(), 3,
                                 reinterpret_cast<LPBYTE>(&info), 1) == NERR_Success;
}

int AddUserToLocalGroup(const char* user, const char* group) {
  if (Empty(user) || Empty(group)) return 0;
  // Large enough for any valid SID, so the size need not be asked for first.
  BYTE sid[SECURITY_MAX_SID_SIZE];
  char domain[kNameSize];
  DWORD sidSize = sizeof sid, domainSize = kNameSize;
  SID_NAME_USE use;
  // Resolved here with a null system, which starts the search on this computer; the group call
  // below then gets the SID at level 0 and no name.
  if (!LookupAccountName(nullptr, user, sid, &sidSize, domain, &domainSize, &use)) return 0;
  LOCALGROUP_MEMBERS_INFO_0 info{sid};
  return NetLocalGroupAddMembers(nullptr, Wide(group).c_str(), 0, reinterpret_cast<LPBYTE>(&info), 1) == NERR_Success;
}

// ---- Adapter, identifiers, shares, sessions ----

const char* GetAdapterAddress() {
  // Twelve digits and the terminator. Each thread has its own text, which its next successful call
  // overwrites.
  thread_local char text[13];
  BYTE address[6];
  if (!platform::CurrentSystemInfo().AdapterAddress(address)) return nullptr;
  // Two digits for each byte, with a leading zero: 10 is written as "0A".
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", address[0], address[1], address[2], address[3],
                address[4], address[5]);
  return text;
}

// On success the SID is memory that the caller must give back with LocalFree.
int StringToSid(const char* text, PSID* sid) { return text && sid && ConvertStringSidToSid(text, sid) ? 1 : 0; }

int SidToString(PSID sid, char* target, int size) {
  LPSTR text = nullptr;
  if (!ConvertSidToStringSid(sid, &text)) return 0;
  int result = CopyFitting(std::string(text), target, size) ? 1 : 0;
  // The text was allocated by the conversion and is freed whether or not it fitted.
  LocalFree(text);
  return result;
}

int GetAccountSidString(const char* account, const char* domain, char* target, int size) {
  if (Empty(account)) return 0;
  std::string system;
  if (!Empty(domain) && !IsThisComputer(domain)) {
    system = ControllerOf(domain);
    // A domain without a controller fails here; going on with an empty system would look the
    // account up from this computer instead.
    if (system.empty()) return 0;
  }
  BYTE sid[SECURITY_MAX_SID_SIZE];
  char accountDomain[kNameSize];
  DWORD sidSize = sizeof sid, domainSize = kNameSize;
  SID_NAME_USE use;
  if (!LookupAccountName(system.empty() ? nullptr : system.c_str(), account, sid, &sidSize, accountDomain, &domainSize,
                         &use))
    return 0;
  return SidToString(sid, target, size);
}

// Answers whether the SID is one of the groups in the current token; the token's own user SID is
// not compared.
int IsCurrentUserInSid(const char* sidText) {
  PSID wanted = nullptr;
  if (!sidText || !ConvertStringSidToSid(sidText, &wanted)) return 0;
  std::vector<BYTE> info = CurrentTokenInformation(TokenGroups);
  int found = 0;
  if (!info.empty()) {
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(info.data());
    for (DWORD i = 0; i < groups->GroupCount && !found; ++i) found = EqualSid(groups->Groups[i].Sid, wanted) ? 1 : 0;
  }
  // Reached also when the token could not be read, so the converted SID is freed in that case too.
  LocalFree(wanted);
  return found;
}

int GetShareFolder(const char* server, const char* name, char* target, int size) {
  return Share(server, name, nullptr, target, size);
}
int GetShareReportTemplatesFolder(const char* server, const char* name, char* target, int size) {
  return Share(server, name, "ReportTemplates", target, size);
}
int GetShareFileNameGenFolder(const char* server, const char* name, char* target, int size) {
  return Share(server, name, "FileNameGen", target, size);
}
int GetShareLogFolder(const char* server, const char* name, char* target, int size) {
  return Share(server, name, "Log", target, size);
}
int GetShareQuilmaraPathFolder(const char* server, const char* name, char* target, int size) {
  return Share(server, name, "QuilmaraPath", target, size);
}

// The console is session 0; a remote user works in a session of his own, numbered 1 here.
int GetProcessSessionId() { return platform::CurrentSystemInfo().IsRemoteSession() ? 1 : 0; }
int IsRemoteSession() { return platform::CurrentSystemInfo().IsRemoteSession() ? 1 : 0; }

int GetWellKnownAccountName(int type, char* target, DWORD* size) {
  if (!size) return 0;
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof sid;
  std::string name, domain;
  if (!CreateWellKnownSid(static_cast<WELL_KNOWN_SID_TYPE>(type), nullptr, sid, &sidSize) ||
      !AccountOfSid(sid, &name, &domain))
    return 0;
  // The size is capped so that it does not turn negative as an int. A null or too small target
  // gets the room needed, terminator included: "Guests" sets 7. After success the size is the
  // length alone, 6.
  if (!CopyFitting(name, target, static_cast<int>(std::min<DWORD>(*size, 0x7FFFFFFF)))) {
    *size = static_cast<DWORD>(name.size() + 1);
    return 0;
  }
  *size = static_cast<DWORD>(name.size());
  return 1;
}

// On success the caller owns the block and frees it with LocalFree; on failure the caller's
// pointer is not written.
int CreateWellKnownSidBuffer(int type, PSID* sid) {
  if (!sid) return 0;
  constexpr DWORD kBlock = 255;
  void* block = LocalAlloc(LMEM_ZEROINIT, kBlock);
  if (!block) return 0;
  DWORD size = kBlock;
  if (!CreateWellKnownSid(static_cast<WELL_KNOWN_SID_TYPE>(type), nullptr, block, &size)) {
    LocalFree(block);
    return 0;
  }
  *sid = block;
  return 1;
}

// ---- The UTF-16 twins ----

int IsUserInGroupW(const char16_t* group, const char16_t* domain) {
  return IsUserInGroup(Narrow(group).get(), Narrow(domain).get());
}
int IsDomainGroupW(const char16_t* group, const char16_t* domain) {
  return IsDomainGroup(Narrow(group).get(), Narrow(domain).get());
}
int IsLocalGroupW(const char16_t* group, const char16_t* server) {
  return IsLocalGroup(Narrow(group).get(), Narrow(server).get());
}
int GetDomainControllerNameW(const char16_t* domain, char16_t* target, int size) {
  // A named object and no temporary, because the lambda uses its text while WideResult runs.
  Narrow d(domain);
  return WideResult(target, size, [&](char* t, int s) { return GetDomainControllerName(d.get(), t, s); });
}
int GetLogonDomainNameW(int* done, char16_t* target, int size) {
  return WideResult(target, size, [&](char* t, int s) { return GetLogonDomainName(done, t, s); });
}
int GetLocalComputerNameW(char16_t* target, int size) { return WideResult(target, size, GetLocalComputerName); }
int GetDnsHostNameW(char16_t* target, int size) { return WideResult(target, size, GetDnsHostName); }
int GetCurrentUserAndDomainW(char16_t* user, int userSize, char16_t* domain, int domainSize) {
  // Checked before the buffers are made, because a negative size would ask for a huge vector.
  if (!user || !domain || userSize <= 0 || domainSize <= 0) return 0;
  std::vector<char> u(static_cast<size_t>(userSize)), d(static_cast<size_t>(domainSize));
  if (!GetCurrentUserAndDomain(u.data(), userSize, d.data(), domainSize)) return 0;
  AnsiToWide(user, u.data());
  AnsiToWide(domain, d.data());
  return 1;
}
int ScrambleTextW(const char16_t* text, char16_t* target, int size) {
  Narrow t(text);
  return WideResult(target, size, [&](char* out, int s) { return ScrambleText(t.get(), out, s); });
}
int GetCurrentUserFullNameW(char16_t* target, int size) { return WideResult(target, size, GetCurrentUserFullName); }
int CreateDomainGroupW(const char16_t* group, const char16_t* domain) {
  return CreateDomainGroup(Narrow(group).get(), Narrow(domain).get());
}
int CreateLocalGroupW(const char16_t* group) { return CreateLocalGroup(Narrow(group).get()); }
int AddMemberToDirectoryGroupW(const char16_t* member, const char16_t* group, const char16_t* domain) {
  return AddMemberToDirectoryGroup(Narrow(member).get(), Narrow(group).get(), Narrow(domain).get());
}
int AddUserToLocalGroupW(const char16_t* user, const char16_t* group) {
  return AddUserToLocalGroup(Narrow(user).get(), Narrow(group).get());
}
int StringToSidW(const char16_t* text, PSID* sid) { return StringToSid(Narrow(text).get(), sid); }
int SidToStringW(PSID sid, char16_t* target, int size) {
  return WideResult(target, size, [&](char* t, int s) { return SidToString(sid, t, s); });
}
int GetAccountSidStringW(const char16_t* account, const char16_t* domain, char16_t* target, int size) {
  Narrow a(account), d(domain);
  return WideResult(target, size, [&](char* t, int s) { return GetAccountSidString(a.get(), d.get(), t, s); });
}
int IsCurrentUserInSidW(const char16_t* sidText) { return IsCurrentUserInSid(Narrow(sidText).get()); }

// Defines the twin of a share function by adding W to its name. It fits only functions that take a
// server, a name, a target and a size, in this order.
#define SHARE_TWIN(function)                                                                          \
  int function##W(const char16_t* server, const char16_t* name, char16_t* target, int size) {         \
    Narrow s(server), n(name);                                                                        \
    return WideResult(target, size, [&](char* t, int z) { return function(s.get(), n.get(), t, z); }); \
  }
SHARE_TWIN(GetShareFolder)
SHARE_TWIN(GetShareReportTemplatesFolder)
SHARE_TWIN(GetShareFileNameGenFolder)
SHARE_TWIN(GetShareLogFolder)
SHARE_TWIN(GetShareQuilmaraPathFolder)
#undef SHARE_TWIN

int GetWellKnownAccountNameW(int type, char16_t* target, DWORD* size) {
  // Unlike in the 8-bit form, a null target is refused at once and the size needed is not
  // reported. WideResult does not serve here, as the size is passed by pointer and changed.
  if (!size || !target) return 0;
  // At least one byte, so that the buffer has a valid address even for a size of 0. The 8-bit
  // function still sees the 0, refuses, and sets the size needed.
  std::vector<char> buffer(std::max<DWORD>(*size, 1));
  if (!GetWellKnownAccountName(type, buffer.data(), size)) return 0;
  AnsiToWide(target, buffer.data());
  return 1;
}
