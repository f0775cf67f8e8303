/*
 * Gives Unix users and groups the face of Windows accounts: SIDs, tokens, logons, group lists,
 * domain queries and network connections. A uid or gid is wrapped into a 16-byte SID and unwrapped
 * again, so SIDs need no table of their own. The account calls go through the current
 * IdentityProvider, which is the system's databases and PAM unless another one was set. Names are
 * Windows-1252 or UTF-16 at the API and UTF-8 towards the provider, and the product's group names
 * are swapped for system names on the way. Impersonation is kept per thread, the list of
 * connections per process under a mutex.
 */
#include "platform/base/identity.h"

#include <grp.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/base/encoding.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/base/sync.h"
#include "platform/base/sysinfo.h"

// Converse hands PAM's msg_style straight to AnswerPamPrompt, which switches on the header's own
// constants; the build stops here if the two sets of values ever differ.
static_assert(platform::kPamPromptHidden == PAM_PROMPT_ECHO_OFF && platform::kPamPromptVisible == PAM_PROMPT_ECHO_ON &&
              platform::kPamErrorText == PAM_ERROR_MSG && platform::kPamInfoText == PAM_TEXT_INFO);

namespace {

// ---- SIDs: the system's binary layout (revision 1, authority, sub-authorities) ----

constexpr BYTE kUnixAuthority = 22;
// The first sub-authority tells users from groups, the second is the uid or gid: S-1-22-1-1000 is
// the user with uid 1000, S-1-22-2-27 the group with gid 27.
constexpr DWORD kUserKind = 1;
constexpr DWORD kGroupKind = 2;
// The largest count that IsValidSid accepts and that ConvertStringSidToSid will build.
constexpr int kMaxSubAuthorities = 15;

// Eight single bytes, so there is no padding and the struct can be copied to and from a SID as it
// stands. The sub-authorities follow directly, four bytes each.
struct SidHeader {
  BYTE revision;
  BYTE subAuthorityCount;
  BYTE authority[6];
};

// Eight bytes of header and four for each sub-authority: an account SID with two of them takes 8 +
// 8 = 16 bytes, the figure used for buffers throughout this code.
DWORD SidSize(BYTE subAuthorities) { return static_cast<DWORD>(sizeof(SidHeader) + 4u * subAuthorities); }

// Copied out with memcpy because a SID may start at any address. The index is not tested here and
// must be below the SID's subAuthorityCount.
DWORD SubAuthority(const void* sid, int index) {
  DWORD value;
  std::memcpy(&value, static_cast<const BYTE*>(sid) + sizeof(SidHeader) + 4 * index, 4);
  return value;
}

// The six bytes are read with the highest first, so {0, 0, 0, 0, 0, 22} gives 22. The result has
// at most 48 bits.
ULONGLONG Authority(const SidHeader& h) {
  ULONGLONG value = 0;
  for (BYTE b : h.authority) value = (value << 8) | b;
  return value;
}

// Writes the Unix-mapped SID of a user or group (16 bytes).
void WriteAccountSid(void* out, DWORD kind, uint32_t id) {
  SidHeader h{1, 2, {0, 0, 0, 0, 0, kUnixAuthority}};
  std::memcpy(out, &h, sizeof h);
  std::memcpy(static_cast<BYTE*>(out) + sizeof h, &kind, 4);
  std::memcpy(static_cast<BYTE*>(out) + sizeof h + 4, &id, 4);
}

// The account a SID maps, when it is one of this computer's users or groups.
bool AccountOfSid(PSID sid, DWORD* kind, uint32_t* id) {
  // The kind and id are written before the last test, so callers may use them only when the result
  // is true. A valid SID of another authority, or with another number of sub-authorities, is
  // simply no account of this computer.
  if (!IsValidSid(sid)) return false;
  const auto* h = static_cast<const SidHeader*>(sid);
  if (Authority(*h) != kUnixAuthority || h->subAuthorityCount != 2) return false;
  *kind = SubAuthority(sid, 0);
  *id = SubAuthority(sid, 1);
  return *kind == kUserKind || *kind == kGroupKind;
}

// ---- Names ----

std::string ComputerName() { return platform::CurrentSystemInfo().ComputerName(); }

// A null or empty name means this computer, as in the system's calls. Leading backslashes are
// skipped and case is ignored, so the plain name and the one with two backslashes before it both
// match.
bool IsThisComputer(LPCSTR name) {
  if (!name || !*name) return true;
  while (*name == '\\') ++name;
  return platform::CompareNoCase1252(name, ComputerName()) == 0;
}

std::string Lower(std::string text) {
  for (char& c : text) c = platform::ToLower1252(c);
  return text;
}

// ---- The product's groups: its names and the system's ----

struct GroupNamePair {
  const char* product;
  const char* system;
};
// Read in both directions: SystemGroupName goes from the left name to the right one and ignores
// case, ProductGroupName goes from right to left and compares exactly. Names outside the table
// pass through both unchanged.
constexpr GroupNamePair kProductGroups[] = {
    {"Quilmara Advanced Users", "quilmara-advanced-users"}, {"Quilmara Recorders", "quilmara-recorders"},
    {"Quilmara Reviewers", "quilmara-reviewers"},           {"Quilmara File Managers", "quilmara-file-managers"},
    {"Quilmara Report Writers", "quilmara-report-writers"}, {"Quilmara Administrators", "quilmara-administrators"},
};

// Detects a system group that itself carries one of the product's display names. The lists leave
// such a group out, because its name would be translated to the system name beside it in the table
// and so lead to a different group.
bool IsProductGroupName(const std::string& name) {
  for (const GroupNamePair& pair : kProductGroups)
    if (platform::CompareNoCase1252(name, pair.product) == 0) return true;
  return false;
}

// Finds a user or group by its Windows-1252 name, as given or in lower case; users first. A group is looked
// up by its system name.
bool FindAccount(const std::string& name, DWORD* kind, uint32_t* id) {
  platform::IdentityProvider& p = platform::CurrentIdentityProvider();
  // The name as given is tried for a user and then a group before the lower-case form is tried at
  // all. For "Anna" the order is user "Anna", group "Anna", user "anna", group "anna", so a group
  // that matches exactly wins over a user that matches only in lower case.
  for (const std::string& candidate : {name, Lower(name)}) {
    std::string utf8 = platform::Cp1252ToUtf8(candidate);
    if (p.UserByName(utf8, id)) {
      *kind = kUserKind;
      return true;
    }
    if (p.GroupByName(platform::Cp1252ToUtf8(platform::SystemGroupName(candidate)), id)) {
      *kind = kGroupKind;
      return true;
    }
  }
  return false;
}

// The reverse of FindAccount: turns an id into the name to show. It fails for an id the provider
// does not know and for a group that bears a product name; other groups get their display name
// where the table has one.
bool AccountName(DWORD kind, uint32_t id, std::string* name) {
  platform::IdentityProvider& p = platform::CurrentIdentityProvider();
  std::string utf8;
  if (!(kind == kUserKind ? p.UserName(id, &utf8) : p.GroupName(id, &utf8))) return false;
  *name = platform::Utf8ToCp1252(utf8);
  if (kind == kUserKind) return true;
  if (IsProductGroupName(*name)) return false;
  *name = platform::ProductGroupName(*name);
  return true;
}

// Copies text into a sized buffer as the account look-ups do; false when it does not fit.
bool Fits(const std::string& text, LPSTR buffer, LPDWORD size) {
  // The size counts the terminating zero: a text of 5 characters needs a size of at least 6. A
  // null buffer or size counts as not fitting, which lets callers ask for the sizes first.
  return buffer && size && *size >= text.size() + 1;
}

std::string Narrow(LPCWSTR text) { return text ? platform::Utf16ToCp1252(text) : std::string(); }

// Whether the system can hold the name as a group name (see the header).
bool IsSystemGroupName(const std::string& name) {
  // A leading '-' is refused because the name becomes an argument of the group tool, where it
  // would read as an option.
  if (name.empty() || name.size() > 32 || name.front() == '-') return false;
  bool allDigits = true;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool ordinary = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    // A '$' is accepted in the last place only: "host$" passes, "ho$t" does not.
    if (!ordinary && !(c == '$' && i + 1 == name.size())) return false;
    allDigits = allDigits && c >= '0' && c <= '9';
  }
  // A name of digits alone is refused, since it could be taken for a gid where a tool accepts
  // either.
  return !allDigits;
}

// The controller a group change goes to: empty for this computer, else the server's name without its
// leading backslashes.
std::string ControllerOf(LPCWSTR server) {
  std::string name = Narrow(server);
  if (IsThisComputer(name.c_str())) return std::string();
  size_t start = name.find_first_not_of('\\');
  return start == std::string::npos ? std::string() : name.substr(start);
}

// Whether the server (with or without leading backslashes) is a domain controller the provider knows.
bool IsKnownController(LPCSTR server) {
  std::string name = server ? server : "";
  size_t start = name.find_first_not_of('\\');
  std::vector<std::string> groups;
  // DomainGroups serves as the probe: it succeeds only for a controller the provider knows, and
  // the list it fills is dropped. The system's own provider knows none, so there the answer is
  // always false.
  return start != std::string::npos && platform::CurrentIdentityProvider().DomainGroups(name.substr(start), &groups);
}

// ---- Tokens ----

struct Identity {
  // An identity is a snapshot: the groups are those the provider reported when it was taken.
  // Tokens and impersonation keep copies, so a later change of membership does not show in a token
  // that is already open.
  uint32_t uid;
  std::vector<uint32_t> gids;
};

Identity IdentityOfUser(uint32_t uid) { return {uid, platform::CurrentIdentityProvider().GroupsOfUser(uid)}; }

// What a token handle refers to. It has no setters, so the identity and type stay as they were
// given when the token was made.
class TokenObject : public platform::HandleObject {
 public:
  TokenObject(Identity identity, TOKEN_TYPE type) : m_identity(std::move(identity)), m_type(type) {}
  const Identity& identity() const { return m_identity; }
  TOKEN_TYPE type() const { return m_type; }

 private:
  Identity m_identity;
  TOKEN_TYPE m_type;
};

// The identity this thread has taken on, empty when there is none. It changes what OpenThreadToken
// and CheckTokenMembership answer on this thread; the process keeps its Unix credentials, as no
// uid or gid is switched here.
thread_local std::optional<Identity> t_impersonation;

// Pseudo-handles: fixed values that OpenProcessToken and OpenThreadToken compare against and never
// look up as objects.
HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// The caller's keep holds a reference to the object, so the plain pointer returned stays good
// until keep goes, even if the handle is closed meanwhile. The cast turns away handles of other
// kinds; those give null with ERROR_INVALID_HANDLE.
TokenObject* TokenOf(HANDLE handle, std::shared_ptr<platform::HandleObject>* keep) {
  *keep = platform::ObjectFromHandle(handle);
  auto* token = dynamic_cast<TokenObject*>(keep->get());
  if (!token) SetLastError(ERROR_INVALID_HANDLE);
  return token;
}

bool IdentityHolds(const Identity& identity, PSID sid) {
  DWORD kind;
  uint32_t id;
  // A SID that maps no user or group here is not an error, just something the identity does not
  // hold.
  if (!AccountOfSid(sid, &kind, &id)) return false;
  if (kind == kUserKind) return identity.uid == id;
  return std::find(identity.gids.begin(), identity.gids.end(), id) != identity.gids.end();
}

// ---- Net API buffers: the entries, then the SIDs and texts they point at, in one allocation ----

size_t Align8(size_t n) { return (n + 7) & ~size_t(7); }

// One row of an answer before it is laid out in the caller's buffer. The kind and id are read only
// when hasSid is set.
struct NetEntry {
  bool hasSid = false;
  DWORD kind = 0;
  uint32_t id = 0;
  SID_NAME_USE use = SidTypeUnknown;
  std::u16string text;
};

// Lays all rows out in one zeroed block: first the array of Entry, then for each row its SID, if
// it has one, and its text, padded to 8 bytes. Fill stores the pointers into the row. With 8-byte
// entries, two rows without SIDs and with texts of 4 and 9 characters take 16 + 16 + 24 = 56
// bytes. One NetApiBufferFree releases everything.
template <class Entry, class Fill>
NET_API_STATUS BuildNetBuffer(const std::vector<NetEntry>& entries, LPBYTE* buffer, LPDWORD entriesRead,
                              LPDWORD totalEntries, Fill fill) {
  // Space for at least one entry is counted, so an empty list still gives a real buffer that the
  // caller can free.
  size_t size = Align8(std::max<size_t>(1, entries.size()) * sizeof(Entry));
  for (const NetEntry& e : entries) size += (e.hasSid ? 16 : 0) + Align8((e.text.size() + 1) * sizeof(char16_t));
  BYTE* block = static_cast<BYTE*>(std::calloc(1, size));
  if (!block) return ERROR_NOT_ENOUGH_MEMORY;
  auto* out = reinterpret_cast<Entry*>(block);
  // Has to be the same offset that the size above started from; otherwise the SIDs and texts would
  // run past the end of the block.
  BYTE* heap = block + Align8(std::max<size_t>(1, entries.size()) * sizeof(Entry));
  for (size_t i = 0; i < entries.size(); ++i) {
    PSID sid = nullptr;
    if (entries[i].hasSid) {
      sid = heap;
      WriteAccountSid(heap, entries[i].kind, entries[i].id);
      heap += 16;
    }
    auto* text = reinterpret_cast<LPWSTR>(heap);
    std::copy(entries[i].text.begin(), entries[i].text.end(), text);
    text[entries[i].text.size()] = 0;
    heap += Align8((entries[i].text.size() + 1) * sizeof(char16_t));
    fill(out[i], sid, entries[i].use, text);
  }
  *buffer = block;
  // Both counts are the same because the whole list is handed over in one call; callers have no
  // second part to fetch.
  if (entriesRead) *entriesRead = static_cast<DWORD>(entries.size());
  if (totalEntries) *totalEntries = static_cast<DWORD>(entries.size());
  return NERR_Success;
}

// The start of the calls that answer for this computer only. The buffer pointer is cleared before
// the server is tested, so after a failure the caller holds null and not an old pointer.
NET_API_STATUS CheckNetCall(LPCWSTR server, LPBYTE* buffer) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  *buffer = nullptr;
  if (!IsThisComputer(Narrow(server).c_str())) return ERROR_BAD_NETPATH;
  return NERR_Success;
}

std::vector<NetEntry> GroupNameEntries(const std::vector<uint32_t>& gids) {
  std::vector<NetEntry> entries;
  for (uint32_t gid : gids) {
    std::string name;
    // Groups without a usable name are left out, so the list may be shorter than the gids given.
    if (AccountName(kGroupKind, gid, &name)) entries.push_back({false, 0, 0, SidTypeAlias, platform::Cp1252ToUtf16(name)});
  }
  return entries;
}

NET_API_STATUS UserGroups(LPCWSTR server, LPCWSTR user, DWORD level, LPBYTE* buffer, LPDWORD entriesRead,
                          LPDWORD totalEntries) {
  NET_API_STATUS status = CheckNetCall(server, buffer);
  if (status != NERR_Success) return status;
  if (level != 0) return ERROR_INVALID_LEVEL;
  std::string name = Narrow(user);
  size_t slash = name.find('\\');
  // Only the part after the first backslash is looked up: "PC\anna" becomes "anna".
  if (slash != std::string::npos) name = name.substr(slash + 1);
  DWORD kind;
  uint32_t uid;
  // FindAccount may return a group of that name, and its id would then be a gid; the kind has to
  // be tested before the number is used as a uid.
  if (!FindAccount(name, &kind, &uid) || kind != kUserKind) return NERR_UserNotFound;
  return BuildNetBuffer<LOCALGROUP_USERS_INFO_0>(
      GroupNameEntries(platform::CurrentIdentityProvider().GroupsOfUser(uid)), buffer, entriesRead, totalEntries,
      [](LOCALGROUP_USERS_INFO_0& e, PSID, SID_NAME_USE, LPWSTR text) { e.lgrui0_name = text; });
}

// ---- Network connections and the neighbourhood ----

std::mutex& ConnectionsMutex() {
  // Guards the vector that Connections returns. Hold it for every access there, since adding or
  // erasing an entry may move the others.
  static std::mutex mutex;
  return mutex;
}
std::vector<std::string>& Connections() {
  static std::vector<std::string> connections;
  return connections;
}

// The state of one enumeration between WNetOpenEnum and WNetCloseEnum. Entry i of m_entries
// belongs with name i of m_names, so the two must grow together. The name pointer in an entry
// stays null until WNetEnumResource copies the text into the caller's buffer; m_next is the first
// entry not yet handed out.
class NetEnum : public platform::HandleObject {
 public:
  explicit NetEnum(std::vector<NETRESOURCE> entries, std::vector<std::string> names)
      : m_entries(std::move(entries)), m_names(std::move(names)) {}
  std::vector<NETRESOURCE> m_entries;  // lpRemoteName indexes m_names until handed out
  std::vector<std::string> m_names;
  size_t m_next = 0;
};

constexpr char kNetworkName[] = "Network";

// ---- The system's accounts ----

template <class Record, class Lookup>
bool WithRecord(Lookup lookup, Record** result, std::vector<char>* buffer) {
  // sysconf may answer -1 when the system names no limit; 4096 bytes are then the first try.
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  buffer->resize(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
  // The record found is this static and its strings lie in the caller's buffer. A result is
  // therefore good only while that buffer lives and until the same look-up runs again on this
  // thread; callers copy out what they need.
  static thread_local Record record;
  for (;;) {
    int rc = lookup(&record, buffer->data(), buffer->size(), result);
    // ERANGE means the strings did not fit. The buffer is doubled until it has reached 1 MiB,
    // which takes eight rounds from 4096 bytes; after that the look-up fails.
    if (rc == ERANGE && buffer->size() < (1u << 20)) {
      buffer->resize(buffer->size() * 2);
      continue;
    }
    // A missing account is no error to the C library: it returns 0 and leaves the result null, so
    // both must be tested.
    return rc == 0 && *result;
  }
}

bool PasswdByName(const std::string& name, passwd** pw, std::vector<char>* buffer) {
  return WithRecord<passwd>(
      [&](passwd* r, char* b, size_t n, passwd** out) { return getpwnam_r(name.c_str(), r, b, n, out); }, pw, buffer);
}
bool PasswdById(uint32_t uid, passwd** pw, std::vector<char>* buffer) {
  return WithRecord<passwd>([&](passwd* r, char* b, size_t n, passwd** out) { return getpwuid_r(uid, r, b, n, out); },
                            pw, buffer);
}
bool GroupRecordById(uint32_t gid, group** gr, std::vector<char>* buffer) {
  return WithRecord<group>([&](group* r, char* b, size_t n, group** out) { return getgrgid_r(gid, r, b, n, out); },
                           gr, buffer);
}
bool GroupRecordByName(const std::string& name, group** gr, std::vector<char>* buffer) {
  return WithRecord<group>(
      [&](group* r, char* b, size_t n, group** out) { return getgrnam_r(name.c_str(), r, b, n, out); }, gr, buffer);
}

// The database walks (getpwent, getgrent) keep their position in the C library: one walk at a time.
std::mutex& WalkMutex() {
  static std::mutex mutex;
  return mutex;
}

// Passed through PAM as the conversation's data. The strings are borrowed and have to outlive the
// PAM handle, which they do as arguments of Authenticate.
struct PamAnswers {
  const std::string* user;
  const std::string* password;
};

// The callback through which PAM asks its questions. It answers the whole batch or none of it. On
// success the replies belong to PAM, which frees them, so they must come from the C allocator and
// not from new.
int Converse(int count, const struct pam_message** messages, struct pam_response** responses, void* data) {
  if (count <= 0 || count > PAM_MAX_NUM_MSG || !responses) return PAM_CONV_ERR;
  auto* answers = static_cast<PamAnswers*>(data);
  auto* replies = static_cast<pam_response*>(std::calloc(static_cast<size_t>(count), sizeof(pam_response)));
  if (!replies) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    std::string answer;
    bool answered = false;
    if (!platform::AnswerPamPrompt(messages[i]->msg_style, *answers->user, *answers->password, &answer, &answered)) {
      // On failure PAM takes nothing over, so the answers made so far are released here. They may
      // hold the password and are overwritten before they are freed.
      for (int j = 0; j < i; ++j) {
        if (replies[j].resp) {
          explicit_bzero(replies[j].resp, std::strlen(replies[j].resp));
          std::free(replies[j].resp);
        }
      }
      std::free(replies);
      return PAM_CONV_ERR;
    }
    // A message that wants no answer keeps the null pointer that calloc left in its reply.
    if (answered) replies[i].resp = strdup(answer.c_str());
    // Clears the local copy, which may be the password. A plain memset just before the string goes
    // away could be optimized out; explicit_bzero is not.
    explicit_bzero(answer.data(), answer.size());
  }
  *responses = replies;
  return PAM_SUCCESS;
}

// The provider used when no other one is set. It reads the user and group databases through the C
// library, checks passwords with PAM and changes groups with the system's tools. It knows no
// domains, so calls that name a controller are refused.
class SystemProvider : public platform::IdentityProvider {
 public:
  uint32_t ProcessUserId() override { return geteuid(); }
  bool UserByName(const std::string& name, uint32_t* uid) override {
    std::vector<char> buffer;
    passwd* pw;
    if (!PasswdByName(name, &pw, &buffer)) return false;
    *uid = pw->pw_uid;
    return true;
  }
  bool UserName(uint32_t uid, std::string* name) override {
    std::vector<char> buffer;
    passwd* pw;
    if (!PasswdById(uid, &pw, &buffer)) return false;
    *name = pw->pw_name;
    return true;
  }
  bool GroupByName(const std::string& name, uint32_t* gid) override {
    std::vector<char> buffer;
    group* gr;
    if (!GroupRecordByName(name, &gr, &buffer)) return false;
    *gid = gr->gr_gid;
    return true;
  }
  bool GroupName(uint32_t gid, std::string* name) override {
    std::vector<char> buffer;
    group* gr;
    if (!GroupRecordById(gid, &gr, &buffer)) return false;
    *name = gr->gr_name;
    return true;
  }
  std::string FullName(uint32_t uid) override {
    std::vector<char> buffer;
    passwd* pw;
    if (!PasswdById(uid, &pw, &buffer) || !pw->pw_gecos) return std::string();
    // The comment field holds the full name first, then office and telephone numbers after commas.
    std::string gecos = pw->pw_gecos;
    // Without a comma find gives npos and the whole field is returned; "Night Desk,Room 4" gives
    // "Night Desk".
    return gecos.substr(0, gecos.find(','));
  }
  std::vector<uint32_t> GroupsOfUser(uint32_t uid) override {
    std::vector<char> buffer;
    passwd* pw;
    if (!PasswdById(uid, &pw, &buffer)) return {};
    std::vector<gid_t> groups(32);
    int count = static_cast<int>(groups.size());
    // getgrouplist returns a negative value when the array is too small and puts the number it
    // needs in count. A user in 40 groups fails with 32 places, then succeeds with 40. Should
    // count not have grown, the array is doubled, so the loop always moves on.
    while (getgrouplist(pw->pw_name, pw->pw_gid, groups.data(), &count) < 0) {
      groups.resize(static_cast<size_t>(count > static_cast<int>(groups.size()) ? count : 2 * groups.size()));
      count = static_cast<int>(groups.size());
    }
    // The primary group goes first. getgrouplist lists it as well, so the loop leaves out gids
    // that are already there.
    std::vector<uint32_t> result{pw->pw_gid};
    for (int i = 0; i < count; ++i)
      if (std::find(result.begin(), result.end(), groups[i]) == result.end()) result.push_back(groups[i]);
    return result;
  }
  // Joins two sources, because the group record lists only supplementary members: the names in the
  // record, and the users whose primary group this is, who are found by walking the user database.
  // A user in both appears once.
  std::vector<uint32_t> MembersOfGroup(uint32_t gid) override {
    std::vector<uint32_t> members;
    std::vector<std::string> listed;
    {
      std::vector<char> buffer;
      group* gr;
      if (GroupRecordById(gid, &gr, &buffer))
        for (char** m = gr->gr_mem; m && *m; ++m) listed.emplace_back(*m);
    }
    {
      // The lock covers just the walk. The listed names were copied into strings before it and are
      // resolved after it, through look-ups that do not use the C library's walk position.
      std::lock_guard<std::mutex> lock(WalkMutex());
      setpwent();
      while (passwd* pw = getpwent())
        if (pw->pw_gid == gid) members.push_back(pw->pw_uid);
      endpwent();
    }
    for (const std::string& name : listed) {
      uint32_t uid;
      // A listed name that has no account is skipped.
      if (UserByName(name, &uid) && std::find(members.begin(), members.end(), uid) == members.end())
        members.push_back(uid);
    }
    return members;
  }
  std::vector<uint32_t> AllGroups() override {
    std::vector<uint32_t> groups;
    std::lock_guard<std::mutex> lock(WalkMutex());
    setgrent();
    // Several records may share a gid; it is kept once, at its first place.
    while (group* gr = getgrent())
      if (std::find(groups.begin(), groups.end(), gr->gr_gid) == groups.end()) groups.push_back(gr->gr_gid);
    endgrent();
    return groups;
  }
  DWORD Authenticate(const std::string& user, const std::string& password) override {
    // The answers point at the arguments, so no further copy of the password is made here.
    PamAnswers answers{&user, &password};
    pam_conv conversation{&Converse, &answers};
    pam_handle_t* handle = nullptr;
    if (pam_start("quilmara", user.c_str(), &conversation, &handle) != PAM_SUCCESS) return ERROR_LOGON_FAILURE;
    // With PAM_DISALLOW_NULL_AUTHTOK an account without a password cannot log on.
    int rc = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    // The account check runs only after the password was right; this is where an expired account
    // or a password due for change comes to light.
    if (rc == PAM_SUCCESS) rc = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    pam_end(handle, rc);
    // The results not named here share one code with a wrong password, an unknown user among them.
    switch (rc) {
      case PAM_SUCCESS: return 0;
      case PAM_ACCT_EXPIRED: return ERROR_ACCOUNT_EXPIRED;
      case PAM_NEW_AUTHTOK_REQD: return ERROR_PASSWORD_MUST_CHANGE;
      case PAM_PERM_DENIED: return ERROR_ACCOUNT_RESTRICTION;
      default: return ERROR_LOGON_FAILURE;
    }
  }
  DWORD ConnectShare(const std::string& remoteName, const std::string&, const std::string&) override {
    // The user name and password play no part: a share can be reached when the table of mapped
    // shares leads to an existing folder.
    return platform::MappedShareExists(remoteName) ? 0 : ERROR_BAD_NET_NAME;
  }
  std::vector<std::string> NetworkDomains() override { return {}; }
  bool DomainController(const std::string&, std::string*) override { return false; }
  bool DomainGroups(const std::string&, std::vector<std::string>*) override { return false; }
  DWORD AddGroup(const std::string& controller, const std::string& group) override {
    if (!controller.empty()) return ERROR_BAD_NETPATH;
    uint32_t gid;
    // Tested first so that the caller learns of an existing group by its own code; a failing tool
    // is reported only as ERROR_ACCESS_DENIED.
    if (GroupByName(group, &gid)) return NERR_GroupExists;
    return RunGroupTool("/usr/sbin/groupadd", {group.c_str()});
  }
  DWORD AddGroupMember(const std::string& controller, const std::string& group, const std::string& member) override {
    if (!controller.empty()) return ERROR_BAD_NETPATH;
    uint32_t gid, uid;
    if (!GroupByName(group, &gid)) return ERROR_NO_SUCH_ALIAS;
    if (!UserByName(member, &uid)) return ERROR_NO_SUCH_MEMBER;
    std::vector<uint32_t> members = MembersOfGroup(gid);
    if (std::find(members.begin(), members.end(), uid) != members.end()) return ERROR_MEMBER_IN_ALIAS;
    // With -a the group is added to those the user already has; -G alone would replace the user's
    // supplementary groups by this one. The "--" ends the options, so the member name cannot be
    // read as one.
    return RunGroupTool("/usr/sbin/usermod", {"-a", "-G", group.c_str(), "--", member.c_str()});
  }

 private:
  // Only the administrator may change the group database; anyone else is refused before a tool runs. The
  // names are ASCII (IsSystemGroupName, or found in the user database), so they pass unchanged.
  static DWORD RunGroupTool(LPCSTR tool, const std::vector<CString>& arguments) {
    if (geteuid() != 0) return ERROR_ACCESS_DENIED;
    DWORD exitCode = 0;
    // A tool that does not run and one that ends with an exit code other than 0 look the same to
    // the caller.
    if (!platform::RunProgram(tool, arguments, &exitCode, 60000) || exitCode != 0) return ERROR_ACCESS_DENIED;
    return NERR_Success;
  }
};

// The provider set by SetIdentityProvider, or null for the system's. It is borrowed and never
// deleted here.
platform::IdentityProvider* g_provider = nullptr;

}  // namespace

// ---- SIDs ----

BOOL IsValidSid(PSID sid) {
  if (!sid) return FALSE;
  const auto* h = static_cast<const SidHeader*>(sid);
  // Tests just the revision and the count. Whether the memory really holds that many
  // sub-authorities cannot be told from here, so the caller must pass a whole SID.
  return h->revision == 1 && h->subAuthorityCount <= kMaxSubAuthorities;
}

BOOL EqualSid(PSID a, PSID b) {
  // Cleared first because FALSE has two meanings: with ERROR_SUCCESS the SIDs are valid and
  // differ, with ERROR_INVALID_SID one of them is not a SID.
  SetLastError(ERROR_SUCCESS);
  if (!IsValidSid(a) || !IsValidSid(b)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  // The lengths are compared before the bytes, so memcmp never reads past the shorter SID.
  DWORD size = GetLengthSid(a);
  return size == GetLengthSid(b) && std::memcmp(a, b, size) == 0;
}

DWORD GetLengthSid(PSID sid) { return IsValidSid(sid) ? SidSize(static_cast<const SidHeader*>(sid)->subAuthorityCount) : 0; }

BOOL CopySid(DWORD destinationLength, PSID destination, PSID source) {
  if (!IsValidSid(source) || !destination) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (destinationLength < GetLengthSid(source)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(destination, source, GetLengthSid(source));
  return TRUE;
}

// Writes the S-revision-authority-sub-authorities form, such as S-1-22-1-1000. The text comes from
// malloc and belongs to the caller.
BOOL ConvertSidToStringSid(PSID sid, LPSTR* text) {
  if (!text || !IsValidSid(sid)) {
    SetLastError(!text ? ERROR_INVALID_PARAMETER : ERROR_INVALID_SID);
    return FALSE;
  }
  const auto* h = static_cast<const SidHeader*>(sid);
  ULONGLONG authority = Authority(*h);
  char number[32];
  std::string out = "S-" + std::to_string(h->revision) + "-";
  // The system writes authorities above 32 bits in hexadecimal.
  if (authority >= (1ull << 32))
    std::snprintf(number, sizeof number, "0x%012llX", static_cast<unsigned long long>(authority));
  else
    std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(authority));
  out += number;
  for (int i = 0; i < h->subAuthorityCount; ++i) out += "-" + std::to_string(SubAuthority(sid, i));
  *text = static_cast<LPSTR>(std::malloc(out.size() + 1));
  if (!*text) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  std::memcpy(*text, out.c_str(), out.size() + 1);
  return TRUE;
}

BOOL ConvertStringSidToSid(LPCSTR text, PSID* sid) {
  if (!text || !sid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *sid = nullptr;
  auto fail = [] {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  };
  if ((text[0] != 'S' && text[0] != 's') || text[1] != '-') return fail();
  // The numbers between the dashes in order: the revision, the authority, then the
  // sub-authorities. "S-1-22-1-1000" gives 1, 22, 1, 1000, from which a SID with two
  // sub-authorities is built.
  std::vector<ULONGLONG> parts;
  const char* p = text + 2;
  for (;;) {
    // strtoull would skip spaces and accept a sign, so each part has to begin with a digit.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return fail();
    // Hexadecimal is accepted for the authority alone, the part read when one number is already
    // stored; this matches how ConvertSidToStringSid writes large authorities.
    int base = (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && parts.size() == 1) ? 16 : 10;
    if (base == 16) p += 2;
    errno = 0;
    char* end = nullptr;
    ULONGLONG value = std::strtoull(p, &end, base);
    if (end == p || errno == ERANGE) return fail();
    parts.push_back(value);
    p = end;
    if (*p == '\0') break;
    if (*p != '-') return fail();
    ++p;
  }
  // At least one and at most 15 sub-authorities make 3 to 17 parts. The authority has to fit its
  // six bytes, hence the limit of 48 bits.
  if (parts.size() < 3 || parts.size() > 2 + kMaxSubAuthorities || parts[0] != 1 || parts[1] >= (1ull << 48))
    return fail();
  for (size_t i = 2; i < parts.size(); ++i)
    if (parts[i] > 0xFFFFFFFFull) return fail();
  BYTE count = static_cast<BYTE>(parts.size() - 2);
  BYTE* out = static_cast<BYTE*>(std::malloc(SidSize(count)));
  if (!out) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  SidHeader h{1, count, {}};
  // Stores the authority with its highest byte first, the order in which Authority reads it: byte
  // 0 takes bits 40 to 47, byte 5 the lowest eight.
  for (int i = 0; i < 6; ++i) h.authority[i] = static_cast<BYTE>(parts[1] >> (8 * (5 - i)));
  std::memcpy(out, &h, sizeof h);
  for (BYTE i = 0; i < count; ++i) {
    DWORD value = static_cast<DWORD>(parts[2 + i]);
    std::memcpy(out + sizeof h + 4 * i, &value, 4);
  }
  *sid = out;
  return TRUE;
}

BOOL LookupAccountName(LPCSTR systemName, LPCSTR accountName, PSID sid, LPDWORD sidSize, LPSTR domainName,
                       LPDWORD domainSize, PSID_NAME_USE use) {
  if (!accountName || !sidSize || !domainSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Besides this computer, a domain controller known to the provider may be asked; the account is
  // looked up through the same provider in both cases. Other servers count as unavailable.
  const bool controller = !IsThisComputer(systemName) && IsKnownController(systemName);
  if (!IsThisComputer(systemName) && !controller) {
    SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return FALSE;
  }
  std::string account = accountName;
  size_t slash = account.find('\\');
  if (slash != std::string::npos) {
    std::string domain = account.substr(0, slash);
    account = account.substr(slash + 1);
    // A domain in front of the name may only be "." or this computer; accounts under another
    // domain are not mapped.
    if (domain != "." && !IsThisComputer(domain.c_str())) {
      SetLastError(ERROR_NONE_MAPPED);
      return FALSE;
    }
  }
  DWORD kind;
  uint32_t id;
  if (account.empty() || !FindAccount(account, &kind, &id)) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  // A group may belong to a domain the provider names. Users, and groups without a domain, are
  // reported under the computer's name.
  std::string domain = kind == kGroupKind ? platform::CurrentIdentityProvider().GroupDomain(id) : std::string();
  if (domain.empty()) domain = ComputerName();
  // If either buffer is missing or too small, both needed sizes are returned and neither buffer is
  // touched, so a caller can ask with empty buffers and call again. The size asked for includes
  // the terminating zero; the one returned on success does not, so the domain "PC" gives 3, then
  // 2.
  if (!sid || *sidSize < 16 || !Fits(domain, domainName, domainSize)) {
    *sidSize = 16;
    *domainSize = static_cast<DWORD>(domain.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  WriteAccountSid(sid, kind, id);
  *sidSize = 16;
  std::memcpy(domainName, domain.c_str(), domain.size() + 1);
  *domainSize = static_cast<DWORD>(domain.size());
  if (use) *use = kind == kUserKind ? SidTypeUser : SidTypeAlias;
  return TRUE;
}

BOOL LookupAccountSid(LPCSTR systemName, PSID sid, LPSTR name, LPDWORD nameSize, LPSTR domainName,
                      LPDWORD domainSize, PSID_NAME_USE use) {
  if (!IsValidSid(sid) || !nameSize || !domainSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsThisComputer(systemName)) {
    SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return FALSE;
  }
  DWORD kind;
  uint32_t id;
  std::string account;
  // A group hidden by AccountName is unmapped here too, so it cannot be reached by SID under a
  // name that leads elsewhere.
  if (!AccountOfSid(sid, &kind, &id) || !AccountName(kind, id, &account)) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  std::string domain = kind == kGroupKind ? platform::CurrentIdentityProvider().GroupDomain(id) : std::string();
  bool domainGroup = !domain.empty();
  if (!domainGroup) domain = ComputerName();
  // Both texts are checked before either is copied; the sizes follow the same rule as in
  // LookupAccountName, with the terminating zero when too small and without it on success.
  if (!Fits(account, name, nameSize) || !Fits(domain, domainName, domainSize)) {
    *nameSize = static_cast<DWORD>(account.size() + 1);
    *domainSize = static_cast<DWORD>(domain.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(name, account.c_str(), account.size() + 1);
  std::memcpy(domainName, domain.c_str(), domain.size() + 1);
  *nameSize = static_cast<DWORD>(account.size());
  *domainSize = static_cast<DWORD>(domain.size());
  if (use) *use = kind == kUserKind ? SidTypeUser : domainGroup ? SidTypeGroup : SidTypeAlias;
  return TRUE;
}

// ---- Tokens ----

HANDLE GetCurrentProcess() { return kCurrentProcess; }
HANDLE GetCurrentThread() { return kCurrentThread; }

BOOL OpenProcessToken(HANDLE process, DWORD, PHANDLE token) {
  // Only the pseudo-handle of this process is accepted. The identity is read from the provider at
  // this moment, so each call gives a fresh token.
  if (process != kCurrentProcess || !token) {
    SetLastError(process != kCurrentProcess ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *token = platform::NewHandle(std::make_shared<TokenObject>(
      IdentityOfUser(platform::CurrentIdentityProvider().ProcessUserId()), TokenPrimary));
  return TRUE;
}

BOOL OpenThreadToken(HANDLE thread, DWORD, BOOL, PHANDLE token) {
  if (thread != kCurrentThread || !token) {
    SetLastError(thread != kCurrentThread ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // ERROR_NO_TOKEN says that the thread acts as the process itself; a caller can then turn to
  // OpenProcessToken.
  if (!t_impersonation) {
    SetLastError(ERROR_NO_TOKEN);
    return FALSE;
  }
  *token = platform::NewHandle(std::make_shared<TokenObject>(*t_impersonation, TokenImpersonation));
  return TRUE;
}

// Answers in two steps: the needed size is worked out and stored in any case, then the data is
// written if the buffer holds it. The SIDs follow the structure in the same buffer and the
// pointers lead into that buffer, so a copy made elsewhere would still point at the first one.
BOOL GetTokenInformation(HANDLE handle, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD infoLength,
                         PDWORD returnLength) {
  std::shared_ptr<platform::HandleObject> keep;
  TokenObject* token = TokenOf(handle, &keep);
  if (!token) return FALSE;
  if (!returnLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Identity& identity = token->identity();
  size_t needed;
  switch (infoClass) {
    case TokenUser: needed = sizeof(TOKEN_USER) + 16; break;
    case TokenGroups:
      // The array is counted with at least one element, as TOKEN_GROUPS declares one, and 16 bytes
      // are added for the SID of each group. With 8-byte pointers three groups take 8 + 3 * 16 + 3
      // * 16 = 104 bytes.
      needed = offsetof(TOKEN_GROUPS, Groups) + std::max<size_t>(1, identity.gids.size()) * sizeof(SID_AND_ATTRIBUTES) +
               16 * identity.gids.size();
      break;
    case TokenType: needed = sizeof(TOKEN_TYPE); break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  *returnLength = static_cast<DWORD>(needed);
  if (!info || infoLength < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  BYTE* out = static_cast<BYTE*>(info);
  if (infoClass == TokenUser) {
    auto* user = reinterpret_cast<TOKEN_USER*>(out);
    user->User.Sid = out + sizeof(TOKEN_USER);
    user->User.Attributes = 0;
    WriteAccountSid(user->User.Sid, kUserKind, identity.uid);
  } else if (infoClass == TokenGroups) {
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(out);
    groups->GroupCount = static_cast<DWORD>(identity.gids.size());
    // Has to skip the same array size that was counted in needed above, so that the last SID ends
    // within the buffer.
    BYTE* sids = out + offsetof(TOKEN_GROUPS, Groups) +
                 std::max<size_t>(1, identity.gids.size()) * sizeof(SID_AND_ATTRIBUTES);
    for (size_t i = 0; i < identity.gids.size(); ++i) {
      groups->Groups[i].Sid = sids + 16 * i;
      groups->Groups[i].Attributes = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
      WriteAccountSid(groups->Groups[i].Sid, kGroupKind, identity.gids[i]);
    }
  } else {
    TOKEN_TYPE type = token->type();
    std::memcpy(out, &type, sizeof type);
  }
  return TRUE;
}

BOOL CheckTokenMembership(HANDLE handle, PSID sid, PBOOL isMember) {
  if (!isMember || !IsValidSid(sid)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Without a handle the question is about the calling thread: the identity it impersonates, or
  // else the user of the process.
  if (!handle) {
    Identity identity =
        t_impersonation ? *t_impersonation : IdentityOfUser(platform::CurrentIdentityProvider().ProcessUserId());
    *isMember = IdentityHolds(identity, sid);
    return TRUE;
  }
  std::shared_ptr<platform::HandleObject> keep;
  TokenObject* token = TokenOf(handle, &keep);
  if (!token) return FALSE;
  *isMember = IdentityHolds(token->identity(), sid);
  return TRUE;
}

BOOL LogonUser(LPCSTR user, LPCSTR domain, LPCSTR password, DWORD logonType, DWORD, PHANDLE token) {
  if (!user || !token || (logonType != LOGON32_LOGON_INTERACTIVE && logonType != LOGON32_LOGON_NETWORK)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *token = nullptr;
  std::string name = user;
  std::string domainName = domain ? domain : "";
  // "domain\user" and "user@domain" name the domain inside the user name when no domain is given.
  size_t slash = name.find('\\');
  // "PC\anna" without a domain becomes the domain "PC" and the user "anna". When a domain was
  // given, the user name is taken whole.
  if (domainName.empty() && slash != std::string::npos) {
    domainName = name.substr(0, slash);
    name = name.substr(slash + 1);
  }
  if (!domainName.empty() && domainName != "." && !IsThisComputer(domainName.c_str())) {
    SetLastError(ERROR_NO_SUCH_DOMAIN);
    return FALSE;
  }
  DWORD kind;
  uint32_t uid;
  // An unknown user gives the same error as a wrong password, so the answer does not tell which
  // names exist.
  if (!FindAccount(name, &kind, &uid) || kind != kUserKind) {
    SetLastError(ERROR_LOGON_FAILURE);
    return FALSE;
  }
  std::string systemName;
  // FindAccount may have matched the lower-case form, so the name for the password check is read
  // back by uid, as the system spells it.
  platform::CurrentIdentityProvider().UserName(uid, &systemName);
  std::string secret = platform::Cp1252ToUtf8(password ? password : "");
  DWORD result = platform::CurrentIdentityProvider().Authenticate(systemName, secret);
  // Cleared before the result is looked at, so the success and failure paths both leave no
  // password in this string.
  explicit_bzero(secret.data(), secret.size());
  if (result != 0) {
    SetLastError(result);
    return FALSE;
  }
  *token = platform::NewHandle(std::make_shared<TokenObject>(IdentityOfUser(uid), TokenPrimary));
  return TRUE;
}

BOOL ImpersonateLoggedOnUser(HANDLE handle) {
  std::shared_ptr<platform::HandleObject> keep;
  TokenObject* token = TokenOf(handle, &keep);
  if (!token) return FALSE;
  // The identity is copied, so the caller may close the token while the thread goes on
  // impersonating. It lasts until RevertToSelf or the next call on this thread.
  t_impersonation = token->identity();
  return TRUE;
}

BOOL RevertToSelf() {
  // Succeeds also when the thread was not impersonating.
  t_impersonation.reset();
  return TRUE;
}

// ---- Local groups ----

NET_API_STATUS NetLocalGroupGetMembers(LPCWSTR server, LPCWSTR groupName, DWORD level, LPBYTE* buffer, DWORD,
                                       LPDWORD entriesRead, LPDWORD totalEntries, PDWORD_PTR) {
  NET_API_STATUS status = CheckNetCall(server, buffer);
  if (status != NERR_Success) return status;
  if (level != 2) return ERROR_INVALID_LEVEL;
  uint32_t gid;
  if (!groupName || !platform::CurrentIdentityProvider().GroupByName(
                        platform::Cp1252ToUtf8(platform::SystemGroupName(Narrow(groupName))), &gid))
    return ERROR_NO_SUCH_ALIAS;
  std::string domain = ComputerName();
  std::vector<NetEntry> entries;
  for (uint32_t uid : platform::CurrentIdentityProvider().MembersOfGroup(gid)) {
    std::string name;
    // A member without a name is skipped; the call goes on with the others.
    if (!AccountName(kUserKind, uid, &name)) continue;
    entries.push_back({true, kUserKind, uid, SidTypeUser, platform::Cp1252ToUtf16(domain + "\\" + name)});
  }
  // Groups inside the group come from the provider; the default implementation reports none. A
  // nested group is listed under its own domain, or under this computer's name when it has none.
  for (uint32_t member : platform::CurrentIdentityProvider().GroupsInGroup(gid)) {
    std::string name;
    if (!AccountName(kGroupKind, member, &name)) continue;
    std::string memberDomain = platform::CurrentIdentityProvider().GroupDomain(member);
    if (memberDomain.empty()) memberDomain = domain;
    entries.push_back({true, kGroupKind, member, SidTypeGroup, platform::Cp1252ToUtf16(memberDomain + "\\" + name)});
  }
  return BuildNetBuffer<LOCALGROUP_MEMBERS_INFO_2>(
      entries, buffer, entriesRead, totalEntries, [](LOCALGROUP_MEMBERS_INFO_2& e, PSID sid, SID_NAME_USE use, LPWSTR text) {
        e.lgrmi2_sid = sid;
        e.lgrmi2_sidusage = use;
        e.lgrmi2_domainandname = text;
      });
}

NET_API_STATUS NetLocalGroupEnum(LPCWSTR server, DWORD level, LPBYTE* buffer, DWORD, LPDWORD entriesRead,
                                 LPDWORD totalEntries, PDWORD_PTR) {
  NET_API_STATUS status = CheckNetCall(server, buffer);
  if (status != NERR_Success) return status;
  if (level != 0) return ERROR_INVALID_LEVEL;
  return BuildNetBuffer<LOCALGROUP_INFO_0>(GroupNameEntries(platform::CurrentIdentityProvider().AllGroups()), buffer,
                                           entriesRead, totalEntries,
                                           [](LOCALGROUP_INFO_0& e, PSID, SID_NAME_USE, LPWSTR text) { e.lgrpi0_name = text; });
}

NET_API_STATUS NetUserGetLocalGroups(LPCWSTR server, LPCWSTR user, DWORD level, DWORD, LPBYTE* buffer, DWORD,
                                     LPDWORD entriesRead, LPDWORD totalEntries) {
  return UserGroups(server, user, level, buffer, entriesRead, totalEntries);
}

NET_API_STATUS NetUserGetGroups(LPCWSTR server, LPCWSTR user, DWORD level, LPBYTE* buffer, DWORD,
                                LPDWORD entriesRead, LPDWORD totalEntries) {
  // UserGroups fills entries of the local type while the caller reads them as GROUP_USERS_INFO_0,
  // so the two must have the same size.
  static_assert(sizeof(GROUP_USERS_INFO_0) == sizeof(LOCALGROUP_USERS_INFO_0));
  return UserGroups(server, user, level, buffer, entriesRead, totalEntries);
}

NET_API_STATUS NetUserGetInfo(LPCWSTR server, LPCWSTR user, DWORD level, LPBYTE* buffer) {
  NET_API_STATUS status = CheckNetCall(server, buffer);
  if (status != NERR_Success) return status;
  if (level != 10) return ERROR_INVALID_LEVEL;
  DWORD kind;
  uint32_t uid;
  std::string name;
  if (!FindAccount(Narrow(user), &kind, &uid) || kind != kUserKind || !AccountName(kUserKind, uid, &name))
    return NERR_UserNotFound;
  std::u16string fullName =
      platform::Cp1252ToUtf16(platform::Utf8ToCp1252(platform::CurrentIdentityProvider().FullName(uid)));
  std::u16string wideName = platform::Cp1252ToUtf16(name);
  // After the structure come the name, one zero that serves as the empty text, and the full name.
  // A name of 4 and a full name of 9 characters need (5 + 1 + 10) * 2 = 32 bytes there.
  size_t size = Align8(sizeof(USER_INFO_10)) + (wideName.size() + 1 + 1 + fullName.size() + 1) * sizeof(char16_t);
  BYTE* block = static_cast<BYTE*>(std::calloc(1, size));
  if (!block) return ERROR_NOT_ENOUGH_MEMORY;
  auto* info = reinterpret_cast<USER_INFO_10*>(block);
  auto* text = reinterpret_cast<LPWSTR>(block + Align8(sizeof(USER_INFO_10)));
  info->usri10_name = text;
  // The copy ends where the name's terminating zero already stands in the zeroed block; one step
  // further the next text begins.
  text = std::copy(wideName.begin(), wideName.end(), text) + 1;
  info->usri10_comment = text;  // the block is zeroed: an empty text
  info->usri10_usr_comment = text;
  ++text;
  info->usri10_full_name = text;
  std::copy(fullName.begin(), fullName.end(), text);
  *buffer = block;
  return NERR_Success;
}

NET_API_STATUS NetGetJoinInformation(LPCWSTR server, LPWSTR* name, PNETSETUP_JOIN_STATUS status) {
  if (!name || !status) return ERROR_INVALID_PARAMETER;
  std::string serverName = Narrow(server);
  while (!serverName.empty() && serverName.front() == '\\') serverName.erase(0, 1);
  std::string joined;
  NETSETUP_JOIN_STATUS how = NetSetupUnjoined;
  if (IsThisComputer(serverName.c_str())) {
    // This platform joins no computer to a domain.
    joined = ComputerName();
  } else {
    // Only a plain server name is taken, without a share behind it, and the server has to have at
    // least one mapped share with an existing folder.
    if (serverName.find('\\') != std::string::npos || !platform::MappedShareExists("\\\\" + serverName))
      return ERROR_BAD_NETPATH;
    // When the provider has no answer, or one that is neither a domain nor a workgroup, the server
    // is reported as unjoined under its own name.
    if (!platform::CurrentIdentityProvider().ServerJoin(serverName, &joined, &how) ||
        (how != NetSetupDomainName && how != NetSetupWorkgroupName)) {
      joined = serverName;
      how = NetSetupUnjoined;
    }
  }
  const std::u16string wide = platform::Cp1252ToUtf16(joined);
  auto* text = static_cast<LPWSTR>(std::calloc(wide.size() + 1, sizeof(char16_t)));
  if (!text) return ERROR_NOT_ENOUGH_MEMORY;
  std::copy(wide.begin(), wide.end(), text);
  *name = text;
  *status = how;
  return NERR_Success;
}

NET_API_STATUS NetApiBufferFree(LPVOID buffer) {
  // The buffers handed out by the calls above come from calloc as one block each, so a single free
  // is enough; null is accepted too.
  std::free(buffer);
  return NERR_Success;
}

// ---- Changing groups ----

namespace {

NET_API_STATUS AddGroupAt(const std::string& controller, DWORD level, LPCWSTR name, LPDWORD parmErr) {
  if (parmErr) *parmErr = 0;
  if (level != 0) return ERROR_INVALID_LEVEL;
  std::string group = platform::SystemGroupName(Narrow(name));
  // Checked after the translation: the product's display names contain spaces and would fail,
  // while their system names pass.
  if (!IsSystemGroupName(group)) return ERROR_INVALID_NAME;
  return platform::CurrentIdentityProvider().AddGroup(controller, group);
}

}  // namespace

NET_API_STATUS NetGroupAdd(LPCWSTR server, DWORD level, LPBYTE buffer, LPDWORD parmErr) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  return AddGroupAt(ControllerOf(server), level, reinterpret_cast<GROUP_INFO_0*>(buffer)->grpi0_name, parmErr);
}

NET_API_STATUS NetLocalGroupAdd(LPCWSTR server, DWORD level, LPBYTE buffer, LPDWORD parmErr) {
  if (!buffer) return ERROR_INVALID_PARAMETER;
  // A local group can be added on this computer only; NetGroupAdd passes the name of another
  // server on to the provider as the controller.
  if (!IsThisComputer(Narrow(server).c_str())) return ERROR_BAD_NETPATH;
  return AddGroupAt(std::string(), level, reinterpret_cast<LOCALGROUP_INFO_0*>(buffer)->lgrpi0_name, parmErr);
}

NET_API_STATUS NetLocalGroupAddMembers(LPCWSTR server, LPCWSTR groupName, DWORD level, LPBYTE buffer,
                                       DWORD totalEntries) {
  if (!buffer || !groupName) return ERROR_INVALID_PARAMETER;
  if (level != 0 && level != 3) return ERROR_INVALID_LEVEL;
  std::string group = platform::SystemGroupName(Narrow(groupName));
  if (!IsSystemGroupName(group)) return ERROR_NO_SUCH_ALIAS;
  std::string controller = ControllerOf(server);
  // Members are added one at a time and the first failure ends the call. Those added before it
  // stay in the group, so a failed call may have done part of the work.
  for (DWORD i = 0; i < totalEntries; ++i) {
    std::string member;
    if (level == 0) {
      DWORD kind;
      uint32_t id;
      PSID sid = reinterpret_cast<LOCALGROUP_MEMBERS_INFO_0*>(buffer)[i].lgrmi0_sid;
      // Level 0 gives members as SIDs, which are turned back into names because the provider adds
      // by name.
      if (!AccountOfSid(sid, &kind, &id) || !AccountName(kind, id, &member)) return ERROR_NO_SUCH_MEMBER;
    } else {
      member = Narrow(reinterpret_cast<LOCALGROUP_MEMBERS_INFO_3*>(buffer)[i].lgrmi3_domainandname);
      // Drops a domain in front of the name: "PC\anna" gives "anna", and a name without a
      // backslash is kept whole.
      member = member.substr(member.find('\\') == std::string::npos ? 0 : member.find('\\') + 1);
      if (member.empty()) return ERROR_NO_SUCH_MEMBER;
    }
    NET_API_STATUS status = platform::CurrentIdentityProvider().AddGroupMember(
        controller, platform::Cp1252ToUtf8(group), platform::Cp1252ToUtf8(member));
    if (status != NERR_Success) return status;
  }
  return NERR_Success;
}

// ---- Well-known identifiers ----

BOOL CreateWellKnownSid(WELL_KNOWN_SID_TYPE type, PSID, PSID sid, LPDWORD size) {
  // The group that Debian's administrators belong to: its members may run anything as root.
  static const char kAdministratorsGroup[] = "sudo";
  if (!size || type != WinBuiltinAdministratorsSid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The administrators are represented by a Unix group, so the SID made here has the same form as
  // any other group's and IdentityHolds finds it among the gids of a token.
  uint32_t gid;
  if (!platform::CurrentIdentityProvider().GroupByName(kAdministratorsGroup, &gid)) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  if (!sid || *size < 16) {
    *size = 16;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  WriteAccountSid(sid, kGroupKind, gid);
  *size = 16;
  return TRUE;
}

// ---- Domains ----

DWORD DsGetDcName(LPCSTR computerName, LPCSTR domainName, GUID*, LPCSTR, ULONG, PDOMAIN_CONTROLLER_INFO* info) {
  if (!info) return ERROR_INVALID_PARAMETER;
  *info = nullptr;
  if (!IsThisComputer(computerName)) return RPC_S_SERVER_UNAVAILABLE;
  std::string controller;
  std::string domain = domainName ? domainName : "";
  // There is no default domain to fall back on: the caller has to name one, and the provider has
  // to know its controller.
  if (domain.empty() || !platform::CurrentIdentityProvider().DomainController(domain, &controller))
    return ERROR_NO_SUCH_DOMAIN;
  std::string name = "\\\\" + controller;
  // Room for the structure, the controller name twice with its terminating zero, once as name and
  // once as address, and the domain. It is one block, so one free releases it.
  size_t size = Align8(sizeof(DOMAIN_CONTROLLER_INFO)) + 2 * (name.size() + 1) + domain.size() + 1;
  BYTE* block = static_cast<BYTE*>(std::calloc(1, size));
  if (!block) return ERROR_NOT_ENOUGH_MEMORY;
  auto* out = reinterpret_cast<DOMAIN_CONTROLLER_INFO*>(block);
  char* text = reinterpret_cast<char*>(block + Align8(sizeof(DOMAIN_CONTROLLER_INFO)));
  out->DomainControllerName = text;
  text = std::copy(name.begin(), name.end(), text) + 1;
  out->DomainControllerAddress = text;
  text = std::copy(name.begin(), name.end(), text) + 1;
  out->DomainControllerAddressType = DS_NETBIOS_ADDRESS;
  out->DomainName = text;
  std::copy(domain.begin(), domain.end(), text);
  *info = out;
  return NO_ERROR;
}

NET_API_STATUS NetQueryDisplayInformation(LPCWSTR server, DWORD level, DWORD index, DWORD entriesRequested, DWORD,
                                          LPDWORD returnedCount, PVOID* buffer) {
  if (!buffer || !returnedCount) return ERROR_INVALID_PARAMETER;
  *buffer = nullptr;
  *returnedCount = 0;
  if (level != 3) return ERROR_INVALID_LEVEL;
  std::string controller = Narrow(server);
  while (!controller.empty() && controller[0] == '\\') controller.erase(0, 1);
  std::vector<std::string> groups;
  // Unlike the group calls above, this one asks the provider about whatever server is named; one
  // it does not know is a bad path.
  if (!platform::CurrentIdentityProvider().DomainGroups(controller, &groups)) return ERROR_BAD_NETPATH;
  // The hidden groups are removed before the paging, so index counts positions in the shortened
  // list and stays consistent from call to call.
  std::vector<std::string> named;
  for (const std::string& group : groups)
    if (!IsProductGroupName(group)) named.push_back(platform::ProductGroupName(group));
  groups.swap(named);
  // An index past the end is cut to the size of the list and gives an empty page with success.
  size_t first = std::min<size_t>(index, groups.size());
  // A request for 0 entries is treated as one for 1, so a caller who loops on ERROR_MORE_DATA
  // still gets forward.
  size_t count = std::min<size_t>(groups.size() - first, entriesRequested ? entriesRequested : 1);
  std::vector<NetEntry> page;
  for (size_t i = first; i < first + count; ++i)
    page.push_back({false, 0, 0, SidTypeGroup, platform::Cp1252ToUtf16(groups[i])});
  DWORD position = static_cast<DWORD>(first);
  LPBYTE block = nullptr;
  NET_API_STATUS status = BuildNetBuffer<NET_DISPLAY_GROUP>(
      page, &block, returnedCount, nullptr, [&position](NET_DISPLAY_GROUP& e, PSID, SID_NAME_USE, LPWSTR text) {
        e.grpi3_name = text;
        e.grpi3_comment = text + std::char_traits<char16_t>::length(text);  // its terminator: an empty text
        e.grpi3_group_id = position;
        // The next index is one past this entry; the caller passes that of the last entry to fetch
        // the following page.
        e.grpi3_next_index = ++position;
      });
  if (status != NERR_Success) return status;
  *buffer = block;
  // ERROR_MORE_DATA comes with a filled buffer that has to be freed too. With 5 groups, index 2
  // and 2 entries requested, groups 2 and 3 are returned and 4 < 5 gives this code; the call with
  // index 4 returns the last one and success.
  return first + count < groups.size() ? static_cast<NET_API_STATUS>(ERROR_MORE_DATA) : NERR_Success;
}

// ---- Network connections ----

DWORD WNetAddConnection2(LPNETRESOURCE resource, LPCSTR password, LPCSTR user, DWORD) {
  if (!resource || !resource->lpRemoteName) return ERROR_INVALID_PARAMETER;
  // Connections have no local device here, so a request for a drive letter or port is refused.
  if (resource->lpLocalName && *resource->lpLocalName) return ERROR_BAD_DEVICE;
  std::string remote = resource->lpRemoteName;
  if (remote.size() < 3 || remote[0] != '\\' || remote[1] != '\\') return ERROR_BAD_NET_NAME;
  DWORD result =
      platform::CurrentIdentityProvider().ConnectShare(remote, user ? user : "", password ? password : "");
  if (result != 0) return result;
  // The lock is taken after ConnectShare has returned, so a slow provider does not hold up other
  // threads. Connecting twice records the name twice, and each cancel removes one record.
  std::lock_guard<std::mutex> lock(ConnectionsMutex());
  Connections().push_back(remote);
  return NO_ERROR;
}

DWORD WNetCancelConnection2(LPCSTR name, DWORD, BOOL) {
  if (!name) return ERROR_INVALID_PARAMETER;
  std::lock_guard<std::mutex> lock(ConnectionsMutex());
  std::vector<std::string>& list = Connections();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (platform::CompareNoCase1252(*it, name) == 0) {
      list.erase(it);
      return NO_ERROR;
    }
  }
  return ERROR_NOT_CONNECTED;
}

DWORD WNetOpenEnum(DWORD scope, DWORD, DWORD, LPNETRESOURCE container, LPHANDLE enumHandle) {
  if (!enumHandle) return ERROR_INVALID_PARAMETER;
  if (scope != RESOURCE_GLOBALNET) return ERROR_NOT_SUPPORTED;
  std::vector<NETRESOURCE> entries;
  std::vector<std::string> names;
  NETRESOURCE entry{};
  entry.dwScope = RESOURCE_GLOBALNET;
  // The tree is walked from the top: no container gives the single network entry, and that entry
  // as container gives the domains. Any other container yields an enumeration without entries, not
  // an error.
  if (!container) {
    entry.dwDisplayType = RESOURCEDISPLAYTYPE_NETWORK;
    entry.dwUsage = RESOURCEUSAGE_CONTAINER;
    entries.push_back(entry);
    names.push_back(kNetworkName);
  } else if (container->dwDisplayType == RESOURCEDISPLAYTYPE_NETWORK) {
    entry.dwDisplayType = RESOURCEDISPLAYTYPE_DOMAIN;
    entry.dwUsage = RESOURCEUSAGE_CONTAINER;
    for (const std::string& domain : platform::CurrentIdentityProvider().NetworkDomains()) {
      entries.push_back(entry);
      names.push_back(domain);
    }
  }
  // A domain holds no browsable servers here: its enumeration is empty.
  *enumHandle = platform::NewHandle(std::make_shared<NetEnum>(std::move(entries), std::move(names)));
  return NO_ERROR;
}

DWORD WNetEnumResource(HANDLE enumHandle, LPDWORD count, LPVOID buffer, LPDWORD bufferSize) {
  if (!count || !bufferSize) return ERROR_INVALID_PARAMETER;
  auto object = platform::ObjectFromHandle(enumHandle);
  auto* walk = dynamic_cast<NetEnum*>(object.get());
  if (!walk) return ERROR_INVALID_HANDLE;
  if (walk->m_next >= walk->m_entries.size()) {
    *count = 0;
    return ERROR_NO_MORE_ITEMS;
  }
  // Entries fill the buffer from its start, their texts from its end.
  DWORD wanted = *count;
  DWORD given = 0;
  size_t front = 0;
  // Without a buffer the room is zero, so the first entry does not fit and the caller learns the
  // size it needs.
  size_t back = buffer ? *bufferSize : 0;
  BYTE* out = static_cast<BYTE*>(buffer);
  while (given < wanted && walk->m_next < walk->m_entries.size()) {
    const std::string& name = walk->m_names[walk->m_next];
    size_t needed = sizeof(NETRESOURCE) + name.size() + 1;
    if (front + needed > back) {
      // Too little room is an error only when nothing was given yet. Otherwise the call succeeds
      // with the entries that fitted, and m_next stays at the one that did not, for the next call.
      if (given == 0) {
        *bufferSize = static_cast<DWORD>(needed);
        return ERROR_MORE_DATA;
      }
      break;
    }
    back -= name.size() + 1;
    std::memcpy(out + back, name.c_str(), name.size() + 1);
    NETRESOURCE entry = walk->m_entries[walk->m_next];
    // Points into the caller's buffer, so the name is good for as long as that buffer is left
    // alone.
    entry.lpRemoteName = reinterpret_cast<LPSTR>(out + back);
    std::memcpy(out + front, &entry, sizeof entry);
    front += sizeof(NETRESOURCE);
    ++given;
    ++walk->m_next;
  }
  *count = given;
  return NO_ERROR;
}

DWORD WNetCloseEnum(HANDLE enumHandle) {
  auto object = platform::ObjectFromHandle(enumHandle);
  // Tested before closing, so a handle of another kind is refused and stays open.
  if (!dynamic_cast<NetEnum*>(object.get())) return ERROR_INVALID_HANDLE;
  // Lets go of the reference taken above before the handle is closed.
  object.reset();
  CloseHandle(enumHandle);
  return NO_ERROR;
}

namespace platform {

std::string SystemGroupName(const std::string& name) {
  for (const GroupNamePair& pair : kProductGroups)
    if (CompareNoCase1252(name, pair.product) == 0) return pair.system;
  return name;
}

std::string ProductGroupName(const std::string& systemName) {
  for (const GroupNamePair& pair : kProductGroups)
    if (systemName == pair.system) return pair.product;
  return systemName;
}

// The answer for providers without domains; callers then use the computer's name instead.
std::string IdentityProvider::GroupDomain(uint32_t) { return std::string(); }
bool IdentityProvider::ServerJoin(const std::string&, std::string*, NETSETUP_JOIN_STATUS*) { return false; }

bool MappedShareExists(const std::string& remoteName) {
  // "\\server\share" needs that share's folder; "\\server" any folder of the server's shares.
  if (remoteName.compare(0, 2, "\\\\") != 0) return false;
  std::string name = remoteName.substr(2);
  while (!name.empty() && name.back() == '\\') name.pop_back();
  if (name.empty()) return false;
  const bool serverOnly = name.find('\\') == std::string::npos;
  HKEY table;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kShareTableKey, 0, KEY_QUERY_VALUE, &table) != ERROR_SUCCESS) return false;
  bool found = false;
  char valueName[512];
  char folder[4096];
  for (DWORD i = 0; !found; ++i) {
    DWORD nameSize = sizeof valueName;
    // One byte is held back for the terminating zero that is set below, since the data may come
    // without one.
    DWORD dataSize = sizeof folder - 1;
    DWORD type = 0;
    LONG rc = RegEnumValue(table, i, valueName, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(folder), &dataSize);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS || type != REG_SZ) continue;
    folder[dataSize] = '\0';
    std::string entry(valueName, nameSize);
    // For a server the backslash is part of the comparison: "srv" matches the entry "srv\data" but
    // not "srv2\data". For a share the whole entry has to match.
    bool matches = serverOnly ? CompareNoCase1252(entry.substr(0, name.size() + 1), name + "\\") == 0
                              : CompareNoCase1252(entry, name) == 0;
    struct stat st;
    // An entry alone is not enough: its folder must exist now and be a directory. The search goes
    // on with the next entry otherwise.
    if (matches && ::stat(folder, &st) == 0 && S_ISDIR(st.st_mode)) found = true;
  }
  RegCloseKey(table);
  return found;
}
std::vector<uint32_t> IdentityProvider::GroupsInGroup(uint32_t) { return {}; }
// A provider that does not override the two group changes refuses them.
DWORD IdentityProvider::AddGroup(const std::string&, const std::string&) { return ERROR_ACCESS_DENIED; }
DWORD IdentityProvider::AddGroupMember(const std::string&, const std::string&, const std::string&) {
  return ERROR_ACCESS_DENIED;
}

IdentityProvider& SystemIdentityProvider() {
  // Built at the first call and shared by all callers from then on.
  static SystemProvider provider;
  return provider;
}

IdentityProvider& CurrentIdentityProvider() { return g_provider ? *g_provider : SystemIdentityProvider(); }

// Null brings the system's provider back. The object has to live as long as it is set, and since
// no lock guards the pointer, it should be changed only while no other thread is in these
// functions.
void SetIdentityProvider(IdentityProvider* provider) { g_provider = provider; }

// Decides the reply by the prompt's style alone, not by its text: a hidden prompt gets the
// password, a visible one the user name. Errors and information are accepted without an answer.
// For an unknown style it returns false, and Converse then gives up the whole conversation.
bool AnswerPamPrompt(int style, const std::string& user, const std::string& password, std::string* answer,
                     bool* answered) {
  *answered = false;
  answer->clear();
  switch (style) {
    case kPamPromptHidden:
      *answer = password;
      *answered = true;
      return true;
    case kPamPromptVisible:
      *answer = user;
      *answered = true;
      return true;
    case kPamErrorText:
    case kPamInfoText:
      return true;
    default:
      return false;
  }
}

}  // namespace platform
