// Accounts, security identifiers, tokens, log-on and network connections, in the shapes of the system's
// calls, over the computer's own users and groups.
//
// Accounts. Every user and group of the computer is an account of the domain named like the computer
// (GetComputerName); account look-ups and log-on know no other domain. Domain controllers and their groups
// exist only as far as the provider names them; the system's provider names none. Users have the SIDs
// S-1-22-1-<uid>, groups S-1-22-2-<gid>. Groups are local groups (SID_NAME_USE SidTypeAlias); they have
// users as members, never other groups. Names are Windows-1252 texts; a name is found as given, else in
// lower case (account names on this platform are lower case by custom).
//
// Tokens. A token is a handle (closed with CloseHandle) to a user and that user's groups. The process token
// holds the user the process runs as; a thread that impersonates holds another user's token until
// RevertToSelf. Impersonation is a logical identity that the suite's rights decisions ask for (the thread
// token, CheckTokenMembership); it never changes the user the process runs as nor what it may do with files.
//
// Log-on. LogonUser checks a name and password with the system's authentication modules (service
// "quilmara"), gives the system the usual delay after a wrong password, and returns a token for the user.
//
// Network. A connection to "\\server" or "\\server\share" succeeds when a share folder of that server is
// mapped (see paths.h) and exists; the mounted folder's own credentials govern access, so the user name and
// password are not checked against it. The network neighbourhood lists the domains and workgroups of the
// identity provider (none on a plain computer).
//
// The product's groups. The suite names its six groups with blanks ("Quilmara Reviewers"), which the
// system's group tools refuse; each is the system group of a fixed name (quilmara-reviewers). Every group
// look-up and change here takes the product's name for the system's, and every group name given back is the
// product's name for such a group. A system group that itself bears one of the product's names (with its
// blanks) is not that group: it is neither found nor named.
//
// Everything asks one replaceable platform::IdentityProvider; tests install a fake one.
#pragma once

#include <string>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/types.h"

#define ERROR_ALREADY_ASSIGNED 85
#define ERROR_INVALID_PASSWORD 86
#define ERROR_NO_TOKEN 1008
#define ERROR_NO_NET_OR_BAD_PATH 1222
#define ERROR_NO_IMPERSONATION_TOKEN 1309
#define ERROR_ACCOUNT_RESTRICTION 1327
#define ERROR_INVALID_SID 1337
#define ERROR_NO_SUCH_DOMAIN 1355
#define ERROR_NO_SUCH_ALIAS 1376
#define RPC_S_SERVER_UNAVAILABLE 1722
#define ERROR_ACCOUNT_EXPIRED 1793
#define ERROR_PASSWORD_MUST_CHANGE 1907
#define ERROR_NOT_CONNECTED 2250
#define ERROR_BAD_DEVICE 1200

typedef void* PSID;
typedef void* PVOID;
// Also declared by other services' headers; repeating a typedef of the same type is harmless.
typedef HANDLE* PHANDLE;
typedef BOOL* PBOOL;
typedef DWORD_PTR* PDWORD_PTR;

enum SID_NAME_USE {
  SidTypeUser = 1,
  SidTypeGroup,
  SidTypeDomain,
  SidTypeAlias,
  SidTypeWellKnownGroup,
  SidTypeDeletedAccount,
  SidTypeInvalid,
  SidTypeUnknown,
  SidTypeComputer,
};
typedef SID_NAME_USE* PSID_NAME_USE;

BOOL IsValidSid(PSID sid);
// Same revision, authority and sub-authorities. FALSE (last error 0) when they differ.
BOOL EqualSid(PSID a, PSID b);
DWORD GetLengthSid(PSID sid);
BOOL CopySid(DWORD destinationLength, PSID destination, PSID source);
// "S-1-22-1-1000". The text is allocated; free it with LocalFree.
BOOL ConvertSidToStringSid(PSID sid, LPSTR* text);
inline BOOL ConvertSidToStringSidA(PSID sid, LPSTR* text) { return ConvertSidToStringSid(sid, text); }
// Any SID in the "S-R-A-S1-S2..." form (up to 15 sub-authorities; decimal numbers, the authority may be
// 0x-prefixed hexadecimal). The SID is allocated; free it with LocalFree. ERROR_INVALID_SID otherwise.
BOOL ConvertStringSidToSid(LPCSTR text, PSID* sid);
inline BOOL ConvertStringSidToSidA(LPCSTR text, PSID* sid) { return ConvertStringSidToSid(text, sid); }

// systemName: null, empty or this computer's name (with or without leading backslashes), or a domain
// controller the provider knows, which answers LookupAccountName from the same accounts (a group of its
// domain names that domain); any other computer fails with RPC_S_SERVER_UNAVAILABLE. The account may be "name" or "domain\name" (domain: this
// computer or "."). Buffers as the system sizes them: the SID in bytes, the names in characters with the
// NUL; when one is too small (or null) every size is set to what is needed and the call fails with
// ERROR_INSUFFICIENT_BUFFER. An unknown account: ERROR_NONE_MAPPED.
BOOL LookupAccountName(LPCSTR systemName, LPCSTR accountName, PSID sid, LPDWORD sidSize, LPSTR domainName,
                       LPDWORD domainSize, PSID_NAME_USE use);
BOOL LookupAccountSid(LPCSTR systemName, PSID sid, LPSTR name, LPDWORD nameSize, LPSTR domainName,
                      LPDWORD domainSize, PSID_NAME_USE use);
inline BOOL LookupAccountNameA(LPCSTR s, LPCSTR a, PSID sid, LPDWORD ss, LPSTR d, LPDWORD ds, PSID_NAME_USE u) {
  return LookupAccountName(s, a, sid, ss, d, ds, u);
}
inline BOOL LookupAccountSidA(LPCSTR s, PSID sid, LPSTR n, LPDWORD ns, LPSTR d, LPDWORD ds, PSID_NAME_USE u) {
  return LookupAccountSid(s, sid, n, ns, d, ds, u);
}

// ---- Tokens ----

// Pseudo handles of the calling process and thread, accepted by OpenProcessToken and OpenThreadToken.
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();

#define TOKEN_ASSIGN_PRIMARY 0x0001
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_READ 0x00020008
#define TOKEN_ALL_ACCESS 0x000F01FF

#define SE_GROUP_MANDATORY 0x00000001
#define SE_GROUP_ENABLED_BY_DEFAULT 0x00000002
#define SE_GROUP_ENABLED 0x00000004

struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};
struct TOKEN_USER {
  SID_AND_ATTRIBUTES User;
};
struct TOKEN_GROUPS {
  DWORD GroupCount;
  SID_AND_ATTRIBUTES Groups[1];
};
typedef TOKEN_GROUPS* PTOKEN_GROUPS;
typedef TOKEN_USER* PTOKEN_USER;

enum TOKEN_TYPE { TokenPrimary = 1, TokenImpersonation };
enum TOKEN_INFORMATION_CLASS { TokenUser = 1, TokenGroups = 2, TokenType = 8 };

// The process's token (GetCurrentProcess() only).
BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
// The impersonation token of the calling thread (GetCurrentThread() only); ERROR_NO_TOKEN when the thread
// does not impersonate. openAsSelf makes no difference here.
BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL openAsSelf, PHANDLE token);
// TokenUser, TokenGroups (the SIDs point into the caller's buffer) or TokenType. A buffer too small:
// ERROR_INSUFFICIENT_BUFFER with *returnLength the size needed.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info, DWORD infoLength,
                         PDWORD returnLength);
// Whether the token's user or one of its groups is the SID. A null token stands for the calling thread's
// token, else the process's. Unlike the system, a primary token is accepted too.
BOOL CheckTokenMembership(HANDLE token, PSID sid, PBOOL isMember);

#define LOGON32_LOGON_INTERACTIVE 2
#define LOGON32_LOGON_NETWORK 3
#define LOGON32_PROVIDER_DEFAULT 0
#define LOGON32_PROVIDER_WINNT50 3

// Checks name and password (domain: null, "." or this computer; another domain fails with
// ERROR_NO_SUCH_DOMAIN) and gives a primary token of the user. ERROR_LOGON_FAILURE for an unknown user or a
// wrong password, ERROR_ACCOUNT_RESTRICTION, ERROR_ACCOUNT_EXPIRED or ERROR_PASSWORD_MUST_CHANGE when the
// account may not log on now, ERROR_INVALID_PARAMETER for other log-on types.
BOOL LogonUser(LPCSTR user, LPCSTR domain, LPCSTR password, DWORD logonType, DWORD logonProvider, PHANDLE token);
inline BOOL LogonUserA(LPCSTR u, LPCSTR d, LPCSTR p, DWORD t, DWORD pr, PHANDLE tk) {
  return LogonUser(u, d, p, t, pr, tk);
}
// The calling thread takes the token's user and groups as its identity until RevertToSelf.
BOOL ImpersonateLoggedOnUser(HANDLE token);
BOOL RevertToSelf();

// ---- Local groups (Net API: wide texts, buffers freed with NetApiBufferFree) ----

typedef DWORD NET_API_STATUS;
#define NERR_Success 0
#define NERR_GroupNotFound 2220
#define NERR_UserNotFound 2221
#define MAX_PREFERRED_LENGTH ((DWORD)-1)

struct LOCALGROUP_MEMBERS_INFO_2 {
  PSID lgrmi2_sid;
  SID_NAME_USE lgrmi2_sidusage;
  LPWSTR lgrmi2_domainandname;
};
struct LOCALGROUP_INFO_0 {
  LPWSTR lgrpi0_name;
};
struct LOCALGROUP_USERS_INFO_0 {
  LPWSTR lgrui0_name;
};
struct GROUP_USERS_INFO_0 {
  LPWSTR grui0_name;
};

// All entries come in one call (prefMaxLength and resumeHandle are accepted and ignored; *totalEntries
// equals *entriesRead). server: null, empty or this computer (ERROR_BAD_NETPATH for another). Only level 2
// for the members (the users of the group: those who have it as their primary group and the listed
// members), level 0 for the others. ERROR_NO_SUCH_ALIAS for an unknown group, NERR_UserNotFound for an
// unknown user, ERROR_INVALID_LEVEL for another level.
NET_API_STATUS NetLocalGroupGetMembers(LPCWSTR server, LPCWSTR group, DWORD level, LPBYTE* buffer,
                                       DWORD prefMaxLength, LPDWORD entriesRead, LPDWORD totalEntries,
                                       PDWORD_PTR resumeHandle);
NET_API_STATUS NetLocalGroupEnum(LPCWSTR server, DWORD level, LPBYTE* buffer, DWORD prefMaxLength,
                                 LPDWORD entriesRead, LPDWORD totalEntries, PDWORD_PTR resumeHandle);
// The user's groups. There are no global groups on this platform, so NetUserGetGroups lists the same
// local groups as NetUserGetLocalGroups (flags are ignored).
NET_API_STATUS NetUserGetLocalGroups(LPCWSTR server, LPCWSTR user, DWORD level, DWORD flags, LPBYTE* buffer,
                                     DWORD prefMaxLength, LPDWORD entriesRead, LPDWORD totalEntries);
NET_API_STATUS NetUserGetGroups(LPCWSTR server, LPCWSTR user, DWORD level, LPBYTE* buffer, DWORD prefMaxLength,
                                LPDWORD entriesRead, LPDWORD totalEntries);
// Level 10 only: the account's name, its full name and empty comments.
struct USER_INFO_10 {
  LPWSTR usri10_name;
  LPWSTR usri10_comment;
  LPWSTR usri10_usr_comment;
  LPWSTR usri10_full_name;
};
NET_API_STATUS NetUserGetInfo(LPCWSTR server, LPCWSTR user, DWORD level, LPBYTE* buffer);
NET_API_STATUS NetApiBufferFree(LPVOID buffer);

// ---- Domain membership ----

enum NETSETUP_JOIN_STATUS { NetSetupUnknownStatus = 0, NetSetupUnjoined, NetSetupWorkgroupName, NetSetupDomainName };
typedef NETSETUP_JOIN_STATUS* PNETSETUP_JOIN_STATUS;

// The domain or workgroup of a computer (server: null, empty or this computer, or another computer's name,
// with or without leading backslashes). This computer answers its own name, not joined. Another computer
// answers when a share folder of it is mapped and exists (see paths.h): with the identity provider's domain
// or workgroup for it (NetSetupDomainName, NetSetupWorkgroupName), else its own name (NetSetupUnjoined); any
// other computer gives ERROR_BAD_NETPATH. Free the name with NetApiBufferFree.
NET_API_STATUS NetGetJoinInformation(LPCWSTR server, LPWSTR* name, PNETSETUP_JOIN_STATUS status);
inline NET_API_STATUS NetGetJoinInformationA(LPCWSTR s, LPWSTR* n, PNETSETUP_JOIN_STATUS st) {
  return NetGetJoinInformation(s, n, st);
}

// ---- Changing groups ----
//
// Group names must be names the system can hold as group names: 1 to 32 letters, digits, ".", "_" or "-",
// not beginning with "-" and not all digits, and a "$" at the end at most. Another name (one with blanks, for
// instance) fails with ERROR_INVALID_NAME; the system has no group of such a name either, so look-ups answer
// it as unknown. The system's provider changes groups with the system's group tools, started directly, and
// fails with ERROR_ACCESS_DENIED when the process may not change groups.

#define NERR_GroupExists 2223
#define ERROR_MEMBER_IN_ALIAS 1378

struct GROUP_INFO_0 {
  LPWSTR grpi0_name;
};
struct LOCALGROUP_MEMBERS_INFO_0 {
  PSID lgrmi0_sid;
};
struct LOCALGROUP_MEMBERS_INFO_3 {
  LPWSTR lgrmi3_domainandname;
};

// Level 0 only. NetGroupAdd creates a global group on the domain controller `server` (null, empty or this
// computer: a group of this computer; a controller the provider does not know: ERROR_BAD_NETPATH);
// NetLocalGroupAdd a group of this computer. NERR_GroupExists when the name is taken.
NET_API_STATUS NetGroupAdd(LPCWSTR server, DWORD level, LPBYTE buffer, LPDWORD parmErr);
NET_API_STATUS NetLocalGroupAdd(LPCWSTR server, DWORD level, LPBYTE buffer, LPDWORD parmErr);
// Adds accounts to a group of `server` (as NetGroupAdd): level 0 by SID, level 3 by "name" or
// "domain\name". Stops at the first that fails: ERROR_NO_SUCH_ALIAS (group), ERROR_NO_SUCH_MEMBER (account),
// ERROR_MEMBER_IN_ALIAS (already a member).
NET_API_STATUS NetLocalGroupAddMembers(LPCWSTR server, LPCWSTR group, DWORD level, LPBYTE buffer, DWORD totalEntries);
#define ERROR_NO_SUCH_MEMBER 1387

// ---- Well-known identifiers ----

// int-sized with every value valid: callers may pass any type number, and those not known here are refused.
enum WELL_KNOWN_SID_TYPE : int { WinBuiltinAdministratorsSid = 26 };
#define SECURITY_MAX_SID_SIZE 68

// The SID of a well-known account as this computer has it. Known here: WinBuiltinAdministratorsSid, the
// system group whose members may administer the computer ("sudo"). domainSid is not read. *size in: the
// buffer's size in bytes, out: the SID's; ERROR_INSUFFICIENT_BUFFER when it does not fit,
// ERROR_INVALID_PARAMETER for another type, ERROR_NONE_MAPPED when the computer lacks that group.
BOOL CreateWellKnownSid(WELL_KNOWN_SID_TYPE type, PSID domainSid, PSID sid, LPDWORD size);

// ---- Domains (a plain computer belongs to none; a provider may know some) ----

#define DS_DIRECTORY_SERVICE_PREFERRED 0x00000020
#define DS_NETBIOS_ADDRESS 2

struct DOMAIN_CONTROLLER_INFO {
  LPSTR DomainControllerName;  // two backslashes and the controller's computer name
  LPSTR DomainControllerAddress;
  ULONG DomainControllerAddressType;
  GUID DomainGuid;
  LPSTR DomainName;
  LPSTR DnsForestName;
  ULONG Flags;
  LPSTR DcSiteName;
  LPSTR ClientSiteName;
};
typedef DOMAIN_CONTROLLER_INFO* PDOMAIN_CONTROLLER_INFO;
typedef DOMAIN_CONTROLLER_INFO DOMAIN_CONTROLLER_INFOA;
typedef DOMAIN_CONTROLLER_INFO* PDOMAIN_CONTROLLER_INFOA;

// A controller of the domain (computerName must name this computer or be null; the other selectors are
// accepted and ignored). ERROR_NO_SUCH_DOMAIN when the provider knows no controller for it. Free the
// information with NetApiBufferFree.
DWORD DsGetDcName(LPCSTR computerName, LPCSTR domainName, GUID* domainGuid, LPCSTR siteName, ULONG flags,
                  PDOMAIN_CONTROLLER_INFO* info);
inline DWORD DsGetDcNameA(LPCSTR c, LPCSTR d, GUID* g, LPCSTR s, ULONG f, PDOMAIN_CONTROLLER_INFO* i) {
  return DsGetDcName(c, d, g, s, f, i);
}

struct NET_DISPLAY_GROUP {
  LPWSTR grpi3_name;
  LPWSTR grpi3_comment;
  DWORD grpi3_group_id;
  DWORD grpi3_attributes;
  DWORD grpi3_next_index;
};

// Level 3 only: the global groups of the domain whose controller is `server`, in pages of at most
// `entriesRequested`, starting after the entry whose grpi3_next_index was given (0: from the start).
// ERROR_MORE_DATA when more entries follow, NERR_Success with the last page; ERROR_BAD_NETPATH when the
// server is no controller the provider knows.
NET_API_STATUS NetQueryDisplayInformation(LPCWSTR server, DWORD level, DWORD index, DWORD entriesRequested,
                                          DWORD prefMaxLength, LPDWORD returnedCount, PVOID* buffer);
#define ERROR_INVALID_LEVEL 124

// ---- Network connections and the network neighbourhood ----

#define RESOURCETYPE_ANY 0x00000000
#define RESOURCETYPE_DISK 0x00000001
#define RESOURCE_CONNECTED 0x00000001
#define RESOURCE_GLOBALNET 0x00000002
#define RESOURCEUSAGE_CONNECTABLE 0x00000001
#define RESOURCEUSAGE_CONTAINER 0x00000002
#define RESOURCEDISPLAYTYPE_GENERIC 0x00000000
#define RESOURCEDISPLAYTYPE_DOMAIN 0x00000001
#define RESOURCEDISPLAYTYPE_SERVER 0x00000002
#define RESOURCEDISPLAYTYPE_SHARE 0x00000003
#define RESOURCEDISPLAYTYPE_NETWORK 0x00000006
#define CONNECT_UPDATE_PROFILE 0x00000001
#define ERROR_EXTENDED_ERROR 1208

struct NETRESOURCE {
  DWORD dwScope;
  DWORD dwType;
  DWORD dwDisplayType;
  DWORD dwUsage;
  LPSTR lpLocalName;
  LPSTR lpRemoteName;
  LPSTR lpComment;
  LPSTR lpProvider;
};
typedef NETRESOURCE* LPNETRESOURCE;
typedef NETRESOURCE NETRESOURCEA;
typedef NETRESOURCE* LPNETRESOURCEA;

// Connects to the remote name ("\\server" or "\\server\share"; see the header comment). ERROR_BAD_NET_NAME
// when no mapped share folder of the server exists, ERROR_INVALID_PARAMETER without a remote name,
// ERROR_BAD_DEVICE for a local device name (drive letters are mapped through the drive table instead).
DWORD WNetAddConnection2(LPNETRESOURCE resource, LPCSTR password, LPCSTR user, DWORD flags);
inline DWORD WNetAddConnection2A(LPNETRESOURCE r, LPCSTR p, LPCSTR u, DWORD f) { return WNetAddConnection2(r, p, u, f); }
// Ends a connection made by WNetAddConnection2 in this process; ERROR_NOT_CONNECTED for any other name.
DWORD WNetCancelConnection2(LPCSTR name, DWORD flags, BOOL force);
inline DWORD WNetCancelConnection2A(LPCSTR n, DWORD f, BOOL force) { return WNetCancelConnection2(n, f, force); }

// The neighbourhood of RESOURCE_GLOBALNET: the top (container null) holds one network container; it holds
// the domains and workgroups (RESOURCEDISPLAYTYPE_DOMAIN). Other scopes: ERROR_NOT_SUPPORTED.
DWORD WNetOpenEnum(DWORD scope, DWORD type, DWORD usage, LPNETRESOURCE container, LPHANDLE enumHandle);
// As many entries as fit into the buffer (texts after the entries); *count in: the most wanted
// ((DWORD)-1: all), out: the number given. ERROR_NO_MORE_ITEMS at the end, ERROR_MORE_DATA with *bufferSize
// the size needed when not even one entry fits.
DWORD WNetEnumResource(HANDLE enumHandle, LPDWORD count, LPVOID buffer, LPDWORD bufferSize);
DWORD WNetCloseEnum(HANDLE enumHandle);

namespace platform {

// The accounts of the computer and the checks behind log-on and network connections. Names are UTF-8 as
// the system keeps them; the Win32-shaped calls above convert.
class IdentityProvider {
 public:
  virtual ~IdentityProvider() = default;
  // The user the process runs as.
  virtual uint32_t ProcessUserId() = 0;
  virtual bool UserByName(const std::string& name, uint32_t* uid) = 0;
  virtual bool UserName(uint32_t uid, std::string* name) = 0;
  virtual bool GroupByName(const std::string& name, uint32_t* gid) = 0;
  virtual bool GroupName(uint32_t gid, std::string* name) = 0;
  // The user's full name (empty when the account has none).
  virtual std::string FullName(uint32_t uid) = 0;
  // The user's groups, the primary group first.
  virtual std::vector<uint32_t> GroupsOfUser(uint32_t uid) = 0;
  // The users that belong to the group (primary group or listed member), each once.
  virtual std::vector<uint32_t> MembersOfGroup(uint32_t gid) = 0;
  virtual std::vector<uint32_t> AllGroups() = 0;
  // 0 when the password is the user's and the user may log on now, else the Win32 code (see LogonUser).
  virtual DWORD Authenticate(const std::string& user, const std::string& password) = 0;
  // 0 when the connection to the remote name ("\\server" or "\\server\share", Windows-1252) can be made.
  virtual DWORD ConnectShare(const std::string& remoteName, const std::string& user, const std::string& password) = 0;
  // Domains and workgroups of the network (Windows-1252).
  virtual std::vector<std::string> NetworkDomains() = 0;
  // The controller (computer name without backslashes) of a domain, and the global groups a controller
  // lists; false when there is none (Windows-1252).
  virtual bool DomainController(const std::string& domain, std::string* controller) = 0;
  virtual bool DomainGroups(const std::string& controller, std::vector<std::string>* groups) = 0;

  // What a provider that knows no domains and may change no groups answers:
  // The domain of a group that belongs to a domain rather than to this computer (Windows-1252); empty for
  // this computer's own groups.
  virtual std::string GroupDomain(uint32_t gid);
  // The groups a local group holds as members (domain groups), each once.
  virtual std::vector<uint32_t> GroupsInGroup(uint32_t gid);
  // The domain or workgroup (Windows-1252) of another computer that answers, with NetSetupDomainName or
  // NetSetupWorkgroupName; false when it belongs to none. The default knows none.
  virtual bool ServerJoin(const std::string& server, std::string* name, NETSETUP_JOIN_STATUS* status);
  // Creates a group (UTF-8 name): on this computer when `controller` is empty, else a global group of the
  // domain whose controller that is (Windows-1252). 0 or the Net API's code (see NetGroupAdd); the default
  // refuses with ERROR_ACCESS_DENIED.
  virtual DWORD AddGroup(const std::string& controller, const std::string& group);
  // Adds the account (UTF-8 name) to the group, with the same `controller` rule. 0 or the code of
  // NetLocalGroupAddMembers; the default refuses with ERROR_ACCESS_DENIED.
  virtual DWORD AddGroupMember(const std::string& controller, const std::string& group, const std::string& member);
};

// The system's accounts (the password and group databases), PAM for passwords, the share table for
// connections, groupadd and usermod for changing groups, and no network domains.
IdentityProvider& SystemIdentityProvider();
// Whether a share folder of "\\server\share" (or, for "\\server", of any share of the server) is mapped in the
// share table and exists.
bool MappedShareExists(const std::string& remoteName);
IdentityProvider& CurrentIdentityProvider();
// Installs a provider (null: the system's again). Not synchronised with calls in flight: tests set it up
// before use.
void SetIdentityProvider(IdentityProvider* provider);

// The system's name of a group the suite names (one of the product's groups, compared without regard to
// case), or the name unchanged; and the product's name of a system group, or the name unchanged. Both
// Windows-1252.
std::string SystemGroupName(const std::string& name);
std::string ProductGroupName(const std::string& systemName);

// The answer the log-on gives to one question of the authentication modules: the password to a hidden
// prompt, the user name to a visible one, nothing to information and error texts. False for a style it
// does not know, which ends the conversation.
enum PamPromptStyle { kPamPromptHidden = 1, kPamPromptVisible = 2, kPamErrorText = 3, kPamInfoText = 4 };
bool AnswerPamPrompt(int style, const std::string& user, const std::string& password, std::string* answer,
                     bool* answered);

}  // namespace platform
