// The workstation tools: the suite's view of accounts and machines. A one-line log writer, the computer's
// names and domain, the current user's name, full name and groups, local and domain groups, security
// identifiers and their text form, the network adapter's address, the share folders of the database server
// and whether the process runs in a remote session. Compiled into Bedrock; the libraries above use them from
// there.
//
// All results are 1 on success and 0 on failure unless stated; a failing function writes nothing into the
// caller's target (except WriteToolLog, which shows its message box, and GetComputerDomain, which also
// returns the platform's error code). A result longer than the caller's buffer is refused, never cut.
//
// The current user is the calling thread's logical identity when it holds one (impersonation), else the
// process's user. Accounts, groups and identifiers come from the platform's identity service; the computer's
// facts from its system information.
//
// Each function marked (W) has a twin of the same name followed by W that takes and returns UTF-16 texts
// (converted with AnsiToWide and WideToAnsi); its buffer sizes count UTF-16 characters.
#pragma once

#include "platform/base/identity.h"
#include "platform/base/types.h"

// Appends one line "[MM/DD/YY HH:MM:SS] message" (local time) to the tool log, or with `overwrite` starts
// the log afresh with it. The log lies beside the running executable: its path with the file name's
// extension replaced by ".log", or ".log" appended when the name has none. Each line reaches the file in one
// append, so the lines of two processes never mix. A log that cannot be written shows "Cannot create/write
// log file!" (caption "Workstation Tool", error icon) and gives 0.
int WriteToolLog(const char* message, int overwrite);

// Windows-1252 to UTF-16 and back, one character for one; the target needs the source's length plus one.
// WideToAnsi converts `count` characters (0: the whole text) and stops at the first character that has no
// single-byte form; AnsiToWide converts the whole text. Both terminate the target; 0 for a null source.
int WideToAnsi(char* target, const char16_t* source, int count);
int AnsiToWide(char16_t* target, const char* source);

// Group membership of the current user. For a domain other than this computer's name, whether one of the
// user's groups has that name and domain. For this computer's name, whether the user is a member of the
// local group, directly or through a domain group that the local group holds. (W)
int IsUserInGroup(const char* group, const char* domain);
int IsUserInGroupW(const char16_t* group, const char16_t* domain);
// Whether the domain's controller lists a global group of that name (without regard to case). (W)
int IsDomainGroup(const char* group, const char* domain);
int IsDomainGroupW(const char16_t* group, const char16_t* domain);
// Whether the server (null: this computer) has a local group of that name. (W)
int IsLocalGroup(const char* group, const char* server);
int IsLocalGroupW(const char16_t* group, const char16_t* server);
// A controller of the domain with its leading backslashes ("\\DC01"); the target (of `size` characters) is
// emptied on failure. (W)
int GetDomainControllerName(const char* domain, char* target, int size);
int GetDomainControllerNameW(const char16_t* domain, char16_t* target, int size);
// The domain the computer is joined to, or `computer` when it belongs to none; *joined becomes 1 on success.
// Another computer answers only while a share folder of it is mapped (NetGetJoinInformation); on failure
// *error receives the platform's error code (ERROR_BAD_NETPATH for a computer that does not answer). The target holds `size` characters.
int GetComputerDomain(int* joined, char* target, int size, const char* computer, int* error);
// The domain this computer is joined to, or its name when it belongs to none; *done becomes 1. (W)
int GetLogonDomainName(int* done, char* target, int size);
int GetLogonDomainNameW(int* done, char16_t* target, int size);
// The computer's name (upper case, at most 15 characters) and its DNS host name. (W)
int GetLocalComputerName(char* target, int size);
int GetLocalComputerNameW(char16_t* target, int size);
int GetDnsHostName(char* target, int size);
int GetDnsHostNameW(char16_t* target, int size);
// Name and domain of the current user. Refused when the user name is not shorter than userSize or the
// domain plus one is not shorter than domainSize. (W)
int GetCurrentUserAndDomain(char* user, int userSize, char* domain, int domainSize);
int GetCurrentUserAndDomainW(char16_t* user, int userSize, char16_t* domain, int domainSize);
// 128 lower-case hexadecimal digits derived from the text (at most its first 64 characters). A target of
// 128 characters or less is emptied and nothing more. (W)
int ScrambleText(const char* text, char* target, int size);
int ScrambleTextW(const char16_t* text, char16_t* target, int size);
// The current user's full name; empty and 0 when the account has none or it does not fit. (W)
int GetCurrentUserFullName(char* target, int size);
int GetCurrentUserFullNameW(char16_t* target, int size);

// Group changes, by name. Names the system cannot hold as group names (with blanks, for instance) fail, as
// does every change the process may not make. (W)
// A global group on the domain's controller; on this computer when the domain is empty or its name.
int CreateDomainGroup(const char* group, const char* domain);
int CreateDomainGroupW(const char16_t* group, const char16_t* domain);
int CreateLocalGroup(const char* group);
int CreateLocalGroupW(const char16_t* group);
// Adds the member to the group of the domain (this computer when the domain is empty or its name).
int AddMemberToDirectoryGroup(const char* member, const char* group, const char* domain);
int AddMemberToDirectoryGroupW(const char16_t* member, const char16_t* group, const char16_t* domain);
// Looks up the user's identifier and adds it to the local group.
int AddUserToLocalGroup(const char* user, const char* group);
int AddUserToLocalGroupW(const char16_t* user, const char16_t* group);

// The first network adapter's address as twelve upper-case hexadecimal digits, or null. The text belongs to
// the calling thread and is overwritten by its next call.
const char* GetAdapterAddress();

// A security identifier from its text form ("S-1-22-1-1000"); free *sid with LocalFree. (W)
int StringToSid(const char* text, PSID* sid);
int StringToSidW(const char16_t* text, PSID* sid);
// The text form of an identifier into a target of `size` characters. (W)
int SidToString(PSID sid, char* target, int size);
int SidToStringW(PSID sid, char16_t* target, int size);
// The text form of an account's identifier, looked up on this computer when the domain is its name, else on
// the domain's controller. (W)
int GetAccountSidString(const char* account, const char* domain, char* target, int size);
int GetAccountSidStringW(const char16_t* account, const char16_t* domain, char16_t* target, int size);
// Whether one of the current user's groups has the identifier given as text. (W)
int IsCurrentUserInSid(const char* sidText);
int IsCurrentUserInSidW(const char16_t* sidText);

// The share folder of the database `name` on `server`: "\\server\nameShare\" (the server may be given with
// its leading backslashes), and its subfolders "ReportTemplates", "FileNameGen", "Log" and "QuilmaraPath",
// each ending with a backslash. Fail for a missing or empty argument or a path that does not fit `size`
// characters with its terminator. (W)
int GetShareFolder(const char* server, const char* name, char* target, int size);
int GetShareFolderW(const char16_t* server, const char16_t* name, char16_t* target, int size);
int GetShareReportTemplatesFolder(const char* server, const char* name, char* target, int size);
int GetShareReportTemplatesFolderW(const char16_t* server, const char16_t* name, char16_t* target, int size);
int GetShareFileNameGenFolder(const char* server, const char* name, char* target, int size);
int GetShareFileNameGenFolderW(const char16_t* server, const char16_t* name, char16_t* target, int size);
int GetShareLogFolder(const char* server, const char* name, char* target, int size);
int GetShareLogFolderW(const char16_t* server, const char16_t* name, char16_t* target, int size);
int GetShareQuilmaraPathFolder(const char* server, const char* name, char* target, int size);
int GetShareQuilmaraPathFolderW(const char16_t* server, const char16_t* name, char16_t* target, int size);

// The session of the process: 1 for a remote session (the platform's answer), else 0; and whether it is
// remote (1) or at the computer's own console (0).
int GetProcessSessionId();
int IsRemoteSession();

// The local name of a well-known account (WELL_KNOWN_SID_TYPE: WinBuiltinAdministratorsSid). *size in: the
// target's size in characters; out: the name's length. A target too small fails with *size the size needed
// with the terminator. (W)
int GetWellKnownAccountName(int type, char* target, DWORD* size);
int GetWellKnownAccountNameW(int type, char16_t* target, DWORD* size);
// The well-known identifier in a block of 255 bytes from LocalAlloc (the caller frees it with LocalFree).
int CreateWellKnownSidBuffer(int type, PSID* sid);
