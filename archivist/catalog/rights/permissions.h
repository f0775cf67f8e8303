// CPermissions: the rights model of the catalogue. For the user of this workstation it decides each guarded
// catalogue action: it reads the catalogue's security mode, domain and the permits of the 54 actions
// (tables DatabaseInfo and ActionPermit), keeps a copy in the rights cache "PD.Dat" for deciding without the
// database, finds the user's membership in the product's six groups (local groups of this computer, or the
// domain's groups by their SIDs, kept in the group cache "QGSIDS.Dat"), and logs another user on as the
// calling thread's logical identity.
//
// Nothing here shows a message: each failure puts a status record (0x80070100 to 0x80070108 with its German
// text) on the process status stack for the caller to show.
//
// The caches lie in the user's template folder, written by their owner only (mode 0600). A cache that cannot
// be read to its end, that belongs to another user or that others may write is not used: a missing or
// unusable "PD.Dat" gives no rights object, a missing or unusable "QGSIDS.Dat" no group, and a SID in
// "QGSIDS.Dat" counts only when the system names it as the group it stands for. The caches carry no
// signature: what a user may change in the catalogue is enforced by the catalogue's database; the rights
// model decides what the programs offer.
//
// The process's objects (GetPermissionObject) and the two process-wide flags are plain values used from the
// user-interface thread; an impersonation belongs to the thread that logged on.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CArchive;

class CPermissions {
 public:
  // Actions are numbered 0 to kActionCount - 1.
  static constexpr UINT kActionCount = 54;
  // The group bits: "A", "R", "W", "F", "C" of a permit, and the administrators, who pass by rule.
  static constexpr DWORD kAdvancedUsers = 0x00000001;
  static constexpr DWORD kRecorders = 0x00000002;
  static constexpr DWORD kReviewers = 0x00000004;
  static constexpr DWORD kFileManagers = 0x00000008;
  static constexpr DWORD kReportWriters = 0x00000010;
  static constexpr DWORD kAdministrators = 0x80000000;
  // The status codes this class puts.
  static constexpr DWORD kStatusLogon = 0x80070100;
  static constexpr DWORD kStatusNoMemory = 0x80070101;
  static constexpr DWORD kStatusNoComputerName = 0x80070102;
  static constexpr DWORD kStatusNoUser = 0x80070103;
  static constexpr DWORD kStatusWrongDomain = 0x80070104;
  static constexpr DWORD kStatusNoDatabase = 0x80070105;
  static constexpr DWORD kStatusBadFormat = 0x80070106;
  static constexpr DWORD kStatusNoGroupCache = 0x80070107;
  static constexpr DWORD kStatusNoGroupSid = 0x80070108;
  // Texts hold at most this many characters (the fields' size without the terminator); longer ones are cut.
  static constexpr int kMaxText = 256;

  // Reverts an impersonation of the destroying thread (when this object logged a user on) and wipes the
  // password.
  virtual ~CPermissions();
  CPermissions(const CPermissions&) = delete;
  CPermissions& operator=(const CPermissions&) = delete;

  // The process's rights object; null when it cannot be made (the status says why). source 0 reads the
  // catalogue, 1 the rights cache only, 2 the catalogue and falls back to the cache. Null texts take the
  // default catalogue of "KvDBase.Ini". The object stays valid until Archivist unloads, also when a later
  // request puts another into its slot.
  static const CPermissions* GetPermissionObject(LPCSTR connectString, LPCSTR trueServerName, int source);
  // A new object owned by the caller, or null. *databaseObject (may be null) receives 1 when the object
  // was read from the catalogue or, the catalogue being down for this very request, from the cache.
  static CPermissions* CreatePermissionObject(LPCSTR connectString, LPCSTR trueServerName, int source,
                                              int* databaseObject);

  // Non-zero when the user may take the action: security off, an administrator, or a group of the action's
  // permit. An action number outside the table is refused, and so is every action that writes the
  // catalogue's records (files, volumes, reports, patients, staff, fields, imports) when the rights came from
  // the rights cache: the user writes that file himself, and the catalogue cannot be reached then anyway.
  int CanPermitDbAction(UINT action) const;
  // Non-zero when the user holds every given bit (0 always holds); under free access asking for exactly
  // the administrators' bit holds for everybody.
  int IsCurUserInQuilUserGroup(DWORD bits) const;
  DWORD GetCurrentUserCredentials() const { return m_dwCredentials; }
  WORD GetSecurityMode() const { return m_wSecurityMode; }
  LPCSTR GetDomainName() const { return m_szDomainName; }
  LPCSTR GetCurrentUserName() const { return m_szUserName; }
  LPCSTR GetCurrentUserDomain() const { return m_szUserDomain; }
  // Empty unless a log-on with password is in force on this object. Never log or show it.
  LPCSTR GetCurrentUserPassword() const { return m_szPassword; }

  // Checks the password (the system's authentication, service "quilmara") and gives the calling thread
  // the user's identity until RevertToOriginal; the object then describes that user. The user already
  // running the program succeeds without an identity of its own and keeps no password. domain "." or
  // null: this computer. 0 with a status on failure; the thread is then the process's user again.
  int LogonAndImpersonate(LPCSTR user, LPCSTR password, LPCSTR domain);
  // The calling thread acts as the process's user again; the object describes that user and the password
  // is wiped.
  void RevertToOriginal();
  // Non-zero when the calling thread holds another user's identity.
  static int IsImpersonated();

  // The default password of the catalogue login "Korvanta _ <database>": 128 lower-case hexadecimal digits
  // derived from a connect text ("<true server>$<database>"); a null or empty text stands for the default
  // catalogue of "KvDBase.Ini". The same text gives the same password on every workstation. The result
  // lies in one buffer of the process that the next call overwrites; a caller copies it at once and wipes
  // it (with its copy) once the log-in is done. Never log or show it.
  static LPCSTR GetDbPassword(LPCSTR connectText);
  // The phrase of an action for messages ("configure hardware"); "perform unknown operation" from 50 on.
  static LPCSTR GetDbActionNameAsMessage(UINT action);
  // The title of an action as the ActionPermit column DbAction holds it; empty outside the table.
  static LPCSTR GetDbActionTitle(UINT action);

  // Writes the rights cache; non-zero on success.
  int SaveToFile();

  // The caches' paths in the user's template folder.
  static CString RightsCachePath();
  static CString GroupCachePath();

  // Tests only: forgets the process's objects and both flags, as at load.
  static void ResetProcessState();

 private:
  CPermissions();

  int ReadQuilmaraDbInfo(LPCSTR connectString, LPCSTR trueServerName, int source, int* databaseObject);
  int ReadFromDatabase(int source, int* databaseObject);
  int AquireSecurityContext();
  int GetCurUserMembership();
  int LoadFromFile();
  int LoadGroupSids();
  int SaveGroupSids();
  // Loads a cache through its reader when the file is the user's own and no one else may write it.
  static bool ReadCache(const CString& path, bool (*reader)(CArchive&, void*), void* target);
  static void PutStatus(DWORD code, UINT stringId, LPCSTR argument = nullptr);
  static void MakeSystemErrorMessage(UINT stringId, DWORD error, CString* text);

 public:
  // The readers of the caches' contents, for the fuzz target: false (the object untouched up to the point
  // reached) when the stream does not hold what it must.
  struct RightsCache {
    CString connectString;
    CString domain;
    WORD securityMode = 0;
    DWORD masks[kActionCount] = {};
  };
  struct GroupCache {
    CString domain;
    std::vector<CString> sids;
  };
  // Throws the archive's exceptions on a short or damaged stream.
  static bool ReadRightsCache(CArchive& archive, RightsCache* cache);
  static bool ReadGroupCache(CArchive& archive, GroupCache* cache);

 private:
  std::vector<CString> m_groupSids;
  WORD m_wSecurityMode = 0;
  DWORD m_dwCredentials = 0;
  DWORD m_dwActionMasks[kActionCount] = {};
  char m_szUserName[kMaxText + 1] = {};
  char m_szUserDomain[kMaxText + 1] = {};
  char m_szPassword[kMaxText + 1] = {};
  char m_szDomainName[kMaxText + 1] = {};
  char m_szComputerName[kMaxText + 1] = {};
  CString m_strConnectString;
  CString m_strTrueServerName;
  // Set once this object gave a thread another user's identity.
  int m_bLoggedOn = 0;
  // Set when the rights came from the rights cache.
  int m_bFromCache = 0;

  static int m_bDbOffline;
  static int m_bSavedToFile;
};
