#include "archivist/catalog/rights/permissions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "archivist/catalog/ado/adodatabase.h"
#include "archivist/catalog/ado/adorecordset.h"
#include "archivist/catalog/ado/dbsourceinfo.h"
#include "archivist/catalog/records/databaseinfo.h"
#include "archivist/catalog/rights/actionpermit.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/sysstatus.h"
#include "bedrock/worktools/worktools.h"
#include "commons/commonsutil.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/base/identity.h"
#include "platform/base/lasterror.h"
#include "platform/base/replacefile.h"
#include "platform/base/sync.h"
#include "platform/base/userfolders.h"
#include "platform/ui/app.h"

int CPermissions::m_bDbOffline = 0;
int CPermissions::m_bSavedToFile = 0;

namespace {

struct Action {
  const char* title;
  const char* phrase;
  bool changesCatalogue = false;  // the action writes the catalogue's records
};
constexpr bool kChanges = true;
constexpr Action kActions[CPermissions::kActionCount] = {
    {"Configure Hardware", "configure hardware"},
    {"Browse to Open Database", "browse database to open"},
    {"Create Global Montage", "create global montage"},
    {"Edit Global Montage", "modify global montage"},
    {"Delete Global Montage", "delete global montage"},
    {"Create Patient Montage", "create patient montage"},
    {"Edit Patient Montage", "modify patient montage"},
    {"Delete Patient Montage", "delete patient montage"},
    {"Create Recording Template", "create recording template"},
    {"Edit Recording Template", "modify recording template"},
    {"Delete Recording Template", "delete recording template"},
    {"Setup Detector Settings", "setup detector settings"},
    {"Start Recording", "start recording"},
    {"Create Volume", "create media", kChanges},
    {"Edit Volume", "edit media", kChanges},
    {"Delete Volume", "delete media", kChanges},
    {"Create SIG File", "create SIG file", kChanges},
    {"Edit SIG File", "modify SIG file", kChanges},
    {"Delete SIG File", "delete SIG file", kChanges},
    {"Create SPC File", "create spectra file", kChanges},
    {"Delete SPC File", "delete spectra file", kChanges},
    {"Delete SXT File", "delete SXT file", kChanges},
    {"Assign File", "assign file", kChanges},
    {"Backup File", "backup file", kChanges},
    {"Delete Backup File", "delete backup file", kChanges},
    {"Archive File", "archive file", kChanges},
    {"Undo Archive File", "undo archive file", kChanges},
    {"Create User Defined File Field", "create user defined file field", kChanges},
    {"Edit User Defined File Field", "edit user defined file field", kChanges},
    {"Delete User Defined File Field", "delete user defined file field", kChanges},
    {"Create Report", "create report", kChanges},
    {"Edit Report", "modify report", kChanges},
    {"Delete Report", "delete report", kChanges},
    {"Lock Report", "lock report", kChanges},
    {"Unlock Report", "unlock report", kChanges},
    {"Edit File Property", "modify file properties", kChanges},
    {"Create User Defined Patient Field", "create user defined patient field", kChanges},
    {"Edit User Defined Patient Field", "edit user defined patient field", kChanges},
    {"Delete User Defined Patient Field", "delete user defined patient field", kChanges},
    {"Create Patient", "create patient record", kChanges},
    {"Edit Patient", "modify patient information", kChanges},
    {"Delete Patient", "delete patient record", kChanges},
    {"Create Staff", "create staff record", kChanges},
    {"Edit Staff", "modify staff information", kChanges},
    {"Delete Staff", "delete staff record", kChanges},
    {"Import Data", "import data into database", kChanges},
    {"Export Data", "export data from database"},
    {"Setup Trending", "setup trending templates"},
    {"Define Study Type", "define study type"},
    {"Delete EMG File", "delete EMG file", kChanges},
    {"Edit Patient Folder", "perform unknown operation", kChanges},
    {"Move Files", "perform unknown operation", kChanges},
    {"Start Observer", "perform unknown operation"},
    {"Setup ICU", "perform unknown operation"},
};

// The product's groups in their order (the order of look-ups and of the SIDs kept) with their bits.
struct Group {
  const char* name;
  DWORD bit;
};
constexpr Group kGroups[] = {
    {"Quilmara Advanced Users", CPermissions::kAdvancedUsers}, {"Quilmara Recorders", CPermissions::kRecorders},
    {"Quilmara Reviewers", CPermissions::kReviewers},          {"Quilmara File Managers", CPermissions::kFileManagers},
    {"Quilmara Report Writers", CPermissions::kReportWriters}, {"Quilmara Administrators", CPermissions::kAdministrators},
};
constexpr int kGroupCount = 6;
constexpr char kPermitLetters[] = "ARWFC";
constexpr LONG kRightsCount = static_cast<LONG>(CPermissions::kActionCount);
// The modes of DatabaseInfo.SecurityMode the rights model tells apart; any other is workgroup-based.
constexpr WORD kFreeAccess = 0;
constexpr WORD kDomainBased = 2;

// Whether the system names the identifier as the product group. The group cache is the user's own file: an
// identifier that the system cannot name, or names as another account, counts for nothing.
bool SystemNamesGroupAs(const CString& sidText, const char* productGroup) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSid(sidText, &sid)) return false;
  char name[CPermissions::kMaxText + 1] = {}, domain[CPermissions::kMaxText + 1] = {};
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  SID_NAME_USE use = SidTypeUnknown;
  const BOOL named = LookupAccountSid(nullptr, sid, name, &nameSize, domain, &domainSize, &use);
  LocalFree(sid);
  return named && CString(name).CompareNoCase(productGroup) == 0;
}

// Copies a text into a field of kMaxText + 1 characters, cut to the field.
void CopyField(char* field, const char* text) {
  const size_t length = std::min<size_t>(text ? std::strlen(text) : 0, CPermissions::kMaxText);
  if (length) std::memcpy(field, text, length);
  field[length] = '\0';
}

void WipeField(char* field) { std::fill(field, field + CPermissions::kMaxText + 1, '\0'); }

// The text with its first "%s" replaced by the argument, cut to 255 characters. Catalogue values never act
// as a format.
CString Formatted(CString text, LPCSTR argument) {
  const int at = text.Find("%s");
  if (at >= 0) text = text.Left(at) + (argument ? argument : "") + text.Mid(at + 2);
  return text.Left(255);
}

// The process's rights objects: the database slot, the cache slot, and every object ever put into a slot,
// kept until Archivist unloads so that no caller is left holding a destroyed one.
struct Holder {
  const CPermissions* database = nullptr;
  const CPermissions* cache = nullptr;
  std::vector<std::unique_ptr<CPermissions>> objects;
};
Holder& TheHolder() {
  static Holder holder;
  return holder;
}

}  // namespace

CPermissions::CPermissions() = default;

CPermissions::~CPermissions() {
  // Only an object that logged a user on asks for the thread's identity: the process's objects end with the
  // process, when the identity service may already be gone.
  if (m_bLoggedOn && IsImpersonated()) RevertToSelf();
  WipeField(m_szPassword);
}

void CPermissions::ResetProcessState() {
  Holder& holder = TheHolder();
  holder.database = nullptr;
  holder.cache = nullptr;
  holder.objects.clear();
  m_bDbOffline = 0;
  m_bSavedToFile = 0;
}

const CPermissions* CPermissions::GetPermissionObject(LPCSTR connectString, LPCSTR trueServerName, int source) {
  Holder& holder = TheHolder();
  if (source == 0 && holder.database) return holder.database;
  if (source == 1 && holder.cache) return holder.cache;
  if (source == 2 && (holder.database || holder.cache)) return holder.database ? holder.database : holder.cache;
  CWaitCursor wait;
  int databaseObject = 1;
  CPermissions* created = CreatePermissionObject(connectString, trueServerName, source, &databaseObject);
  if (!created) return nullptr;
  holder.objects.emplace_back(created);
  if (source == 0 || (source == 2 && databaseObject == 1)) holder.database = created;
  holder.cache = created;
  return created;
}

CPermissions* CPermissions::CreatePermissionObject(LPCSTR connectString, LPCSTR trueServerName, int source,
                                                   int* databaseObject) {
  CWaitCursor wait;
  std::unique_ptr<CPermissions> object(new (std::nothrow) CPermissions);
  if (!object) {
    PutStatus(kStatusNoMemory, 60001);
    return nullptr;
  }
  int fromDatabase = 1;
  if (!object->ReadQuilmaraDbInfo(connectString, trueServerName, source, &fromDatabase)) return nullptr;
  if (!GetLocalComputerName(object->m_szComputerName, kMaxText + 1)) {
    PutStatus(kStatusNoComputerName, 60003);
    return nullptr;
  }
  if (!object->AquireSecurityContext()) return nullptr;
  WipeField(object->m_szPassword);
  if (databaseObject) *databaseObject = fromDatabase;
  return object.release();
}

int CPermissions::CanPermitDbAction(UINT action) const {
  if (action >= kActionCount) return 0;
  // Rights read from the user's own cache, while the catalogue cannot be reached, never change it.
  if (m_bFromCache && kActions[action].changesCatalogue) return 0;
  if (m_wSecurityMode == kFreeAccess) return 1;
  if (IsCurUserInQuilUserGroup(kAdministrators)) return 1;
  return (m_dwCredentials & m_dwActionMasks[action]) != 0 ? 1 : 0;
}

int CPermissions::IsCurUserInQuilUserGroup(DWORD bits) const {
  if (m_wSecurityMode == kFreeAccess && bits == kAdministrators) return 1;
  return (m_dwCredentials & bits) == bits ? 1 : 0;
}

LPCSTR CPermissions::GetDbActionNameAsMessage(UINT action) {
  return action < kActionCount ? kActions[action].phrase : "perform unknown operation";
}

LPCSTR CPermissions::GetDbActionTitle(UINT action) { return action < kActionCount ? kActions[action].title : ""; }

CString CPermissions::RightsCachePath() { return CString(KvtGetUserPath()) + "PD.Dat"; }
CString CPermissions::GroupCachePath() { return CString(KvtGetUserPath()) + "QGSIDS.Dat"; }

void CPermissions::PutStatus(DWORD code, UINT stringId, LPCSTR argument) {
  SysStatus::Put(code, Formatted(ArchivistLoadString(stringId), argument));
}

void CPermissions::MakeSystemErrorMessage(UINT stringId, DWORD error, CString* text) {
  char system[256] = {};
  FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), system, sizeof system, nullptr);
  *text = Formatted(ArchivistLoadString(stringId), system);
}

// ---- Reading the rights ----

int CPermissions::ReadQuilmaraDbInfo(LPCSTR connectString, LPCSTR trueServerName, int source, int* databaseObject) {
  if (source == 1 || (source == 2 && m_bDbOffline)) {
    *databaseObject = 0;
    if (LoadFromFile()) return 1;
    PutStatus(kStatusNoDatabase, 60005);
    return 0;
  }
  if (source != 0 && source != 2) return 0;
  CString connect = connectString ? connectString : "";
  CString server = trueServerName ? trueServerName : "";
  if (connect.IsEmpty() || server.IsEmpty()) {
    connect = CDbSourceInfo::GetDefaultConnectStr();
    server = CDbSourceInfo::GetTrueServerName();
  }
  if (connect.IsEmpty() || server.IsEmpty()) {
    // No catalogue is named: as unreachable as one that does not open, and the cache names none either.
    PutStatus(kStatusNoDatabase, 60005);
    return 0;
  }
  m_strConnectString = connect;
  m_strTrueServerName = server;
  return ReadFromDatabase(source, databaseObject);
}

int CPermissions::ReadFromDatabase(int source, int* databaseObject) {
  // The catalogue's own login with its password (no user, no password given).
  CAdoDatabase database;
  if (!database.Open(CDbSourceInfo::GetDatabaseName(m_strConnectString),
                     CDbSourceInfo::GetServerName(m_strConnectString), m_strTrueServerName, "sqloledb", "", "")) {
    m_bDbOffline = 1;
    // Source 2 falls back to the cache; the object still fills both slots (the flag stays 1).
    if (source == 2 && LoadFromFile()) return 1;
    PutStatus(kStatusNoDatabase, 60005);
    return 0;
  }
  WORD mode = 0;
  CString domain;
  {
    CAdoRecordSet info(&database);
    if (!info.OpenSet(CString("SELECT * FROM ") + CDatabaseInfoSet::GetTableNameDatabaseInfo(), nullptr)) {
      PutStatus(kStatusBadFormat, 60006);
      return 0;
    }
    // A table without its row names no security mode: read as empty, that would be free access.
    info.MoveFirst();
    if (info.IsEOF()) {
      PutStatus(kStatusBadFormat, 60006);
      return 0;
    }
    domain = info.GetFieldAt(CDatabaseInfoSet::GetFieldNameDomainName());
    mode = static_cast<WORD>(std::strtol(info.GetFieldAt(CDatabaseInfoSet::GetFieldNameSecurityMode()), nullptr, 10));
  }
  std::vector<std::pair<CString, CString>> permits;
  {
    CAdoRecordSet rows(&database);
    if (!rows.OpenSet(CString("SELECT * FROM ") + CActionPermitSet::GetTableNameActionPermit(), nullptr)) {
      PutStatus(kStatusBadFormat, 60006);
      return 0;
    }
    for (rows.MoveFirst(); !rows.IsEOF(); rows.MoveNext())
      permits.emplace_back(rows.GetFieldAt(CActionPermitSet::GetFieldNameAction()),
                           rows.GetFieldAt(CActionPermitSet::GetFieldNamePermission()));
  }
  database.Close();
  CopyField(m_szDomainName, domain);
  m_wSecurityMode = mode;
  for (UINT action = 0; action < kActionCount; ++action) {
    CString permit;
    for (const auto& row : permits) {
      if (row.first == kActions[action].title) {
        permit = row.second;
        break;
      }
    }
    permit.MakeUpper();
    DWORD mask = 0;
    for (int i = 0; i < permit.GetLength(); ++i) {
      const char* letter = std::strchr(kPermitLetters, permit[i]);
      if (letter && *letter) mask |= 1u << (letter - kPermitLetters);
    }
    m_dwActionMasks[action] = mask;
  }
  if (!m_bSavedToFile) SaveToFile();
  m_bDbOffline = 0;
  *databaseObject = 1;
  return 1;
}

// ---- Security context and membership ----

int CPermissions::AquireSecurityContext() {
  char user[kMaxText + 1] = {};
  char domain[kMaxText + 1] = {};
  if (!GetCurrentUserAndDomain(user, sizeof user, domain, sizeof domain)) {
    PutStatus(kStatusNoUser, 60004);
    return 0;
  }
  CopyField(m_szUserName, user);
  CopyField(m_szUserDomain, domain);
  if (m_wSecurityMode == kDomainBased && CString(m_szUserDomain).CompareNoCase(m_szDomainName) != 0) {
    PutStatus(kStatusWrongDomain, 60002, m_szDomainName);
    return 0;
  }
  return GetCurUserMembership();
}

int CPermissions::GetCurUserMembership() {
  m_dwCredentials = 0;
  DWORD bits = 0;
  if (m_wSecurityMode == kDomainBased) {
    m_groupSids.clear();
    if (IsDomainGroup(kGroups[0].name, m_szDomainName)) {
      // On this computer when the catalogue's domain is its name, else on the domain's controller.
      const bool here = CString(m_szDomainName).CompareNoCase(m_szComputerName) == 0;
      for (const Group& group : kGroups) {
        char sid[kMaxText + 1] = {};
        if (!GetAccountSidString(group.name, here ? m_szComputerName : m_szDomainName, sid, sizeof sid)) {
          m_groupSids.clear();
          PutStatus(kStatusNoGroupSid, 60090, m_szDomainName);
          return 0;
        }
        m_groupSids.emplace_back(sid);
      }
      SaveGroupSids();
      for (size_t i = 0; i < m_groupSids.size() && i < static_cast<size_t>(kGroupCount); ++i)
        if (IsCurrentUserInSid(m_groupSids[i])) bits |= kGroups[i].bit;
    } else {
      // Without the controller the system answers for every product group it knows (the user's groups
      // through the name service, which covers a computer joined to a directory). The group cache, which the
      // user writes himself, serves only for a group the system cannot name by its name, and only with an
      // identifier that the system names as that group.
      bool cacheRead = false, cacheUsable = false;
      for (int i = 0; i < kGroupCount; ++i) {
        if (IsLocalGroup(kGroups[i].name, nullptr)) {
          if (IsUserInGroup(kGroups[i].name, m_szComputerName)) bits |= kGroups[i].bit;
          continue;
        }
        if (!cacheRead) {
          cacheRead = true;
          cacheUsable = LoadGroupSids() != 0;
          // Without a usable group cache the user holds none of the groups the system cannot name.
          if (!cacheUsable) PutStatus(kStatusNoGroupCache, 60089, m_szDomainName);
        }
        const size_t at = static_cast<size_t>(i);
        if (cacheUsable && at < m_groupSids.size() && SystemNamesGroupAs(m_groupSids[at], kGroups[i].name) &&
            IsCurrentUserInSid(m_groupSids[at]))
          bits |= kGroups[i].bit;
      }
    }
  } else {
    for (const Group& group : kGroups)
      if (IsUserInGroup(group.name, m_szComputerName)) bits |= group.bit;
  }
  m_dwCredentials = bits;
  return 1;
}

// ---- Log-on ----

int CPermissions::LogonAndImpersonate(LPCSTR user, LPCSTR password, LPCSTR domain) {
  RevertToOriginal();
  const char* logonDomain = domain && *domain ? domain : ".";
  HANDLE token = nullptr;
  if (!LogonUser(user, logonDomain, password, LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_WINNT50, &token)) {
    CString text;
    MakeSystemErrorMessage(60007, GetLastError(), &text);
    SysStatus::Put(kStatusLogon, text);
    return 0;
  }
  // "." and this computer's name both name this computer.
  CString given = logonDomain;
  if (given == ".") given = m_szComputerName;
  if (CString(user).CompareNoCase(m_szUserName) == 0 && given.CompareNoCase(m_szUserDomain) == 0) {
    CloseHandle(token);
    return 1;
  }
  if (!ImpersonateLoggedOnUser(token)) {
    CString text;
    MakeSystemErrorMessage(60008, GetLastError(), &text);
    SysStatus::Put(kStatusLogon, text);
    CloseHandle(token);
    return 0;
  }
  CloseHandle(token);
  m_bLoggedOn = 1;
  if (!AquireSecurityContext()) {
    RevertToOriginal();
    return 0;
  }
  CopyField(m_szPassword, password);
  return 1;
}

void CPermissions::RevertToOriginal() {
  if (!IsImpersonated()) return;
  RevertToSelf();
  AquireSecurityContext();
  WipeField(m_szPassword);
}

int CPermissions::IsImpersonated() {
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return 0;
  TOKEN_TYPE type = TokenPrimary;
  DWORD length = 0;
  const BOOL known = GetTokenInformation(token, TokenType, &type, sizeof type, &length);
  CloseHandle(token);
  return known && type == TokenImpersonation ? 1 : 0;
}

// ---- The caches ----

bool CPermissions::ReadRightsCache(CArchive& archive, RightsCache* cache) {
  archive >> cache->connectString;
  LONG count = 0;
  archive >> count;
  if (count != kRightsCount) return false;
  archive >> cache->domain;
  archive >> cache->securityMode;
  for (DWORD& mask : cache->masks) archive >> mask;
  return true;
}

bool CPermissions::ReadGroupCache(CArchive& archive, GroupCache* cache) {
  archive >> cache->domain;
  WORD count = 0;
  archive >> count;
  if (count != kGroupCount) return false;
  for (int i = 0; i < kGroupCount; ++i) {
    CString sid;
    archive >> sid;
    cache->sids.push_back(sid);
  }
  return true;
}

bool CPermissions::ReadCache(const CString& path, bool (*reader)(CArchive&, void*), void* target) {
  if (platform::CheckOwnFile(path) != platform::FilePrivacy::kPrivate) return false;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return false;
  try {
    CArchive archive(&file, CArchive::load);
    const bool read = reader(archive, target);
    archive.Close();
    return read;
  } catch (CException* error) {
    error->Delete();
    return false;
  }
}

namespace {

// Writes a cache whole, readable and writable by its owner alone; false when it could not be written (the
// old file then stays as it was).
bool WriteCache(const CString& path, const std::function<void(CArchive&)>& write) {
  platform::FileReplacement replacement;
  if (!replacement.Open(path, CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary, nullptr, 0600))
    return false;
  try {
    CArchive archive(&replacement.File(), CArchive::store);
    write(archive);
    archive.Close();
  } catch (CException* error) {
    error->Delete();
    return false;
  }
  return replacement.Commit() != FALSE;
}

}  // namespace

int CPermissions::SaveToFile() {
  const bool written = WriteCache(RightsCachePath(), [this](CArchive& archive) {
    archive << m_strConnectString;
    archive << kRightsCount;
    archive << CString(m_szDomainName);
    archive << m_wSecurityMode;
    for (DWORD mask : m_dwActionMasks) archive << mask;
  });
  if (!written) return 0;
  m_bSavedToFile = 1;
  return 1;
}

int CPermissions::LoadFromFile() {
  RightsCache cache;
  if (!ReadCache(RightsCachePath(),
                 [](CArchive& archive, void* target) { return ReadRightsCache(archive, static_cast<RightsCache*>(target)); },
                 &cache))
    return 0;
  const CString expected = CDbSourceInfo::GetDefaultConnectStr();
  if (expected.IsEmpty() || expected.CompareNoCase(cache.connectString) != 0) return 0;
  m_strConnectString = cache.connectString;
  CopyField(m_szDomainName, cache.domain);
  m_wSecurityMode = cache.securityMode;
  std::copy(std::begin(cache.masks), std::end(cache.masks), std::begin(m_dwActionMasks));
  m_bFromCache = 1;
  return 1;
}

int CPermissions::SaveGroupSids() {
  return WriteCache(GroupCachePath(),
                    [this](CArchive& archive) {
                      archive << CString(m_szDomainName);
                      archive << static_cast<WORD>(kGroupCount);
                      for (int i = 0; i < kGroupCount; ++i) archive << m_groupSids[static_cast<size_t>(i)];
                    })
             ? 1
             : 0;
}

int CPermissions::LoadGroupSids() {
  GroupCache cache;
  if (!ReadCache(GroupCachePath(),
                 [](CArchive& archive, void* target) { return ReadGroupCache(archive, static_cast<GroupCache*>(target)); },
                 &cache))
    return 0;
  if (cache.domain.CompareNoCase(m_szDomainName) != 0) return 0;
  m_groupSids.insert(m_groupSids.end(), cache.sids.begin(), cache.sids.end());
  return 1;
}

// ---- The catalogue login's password ----

LPCSTR CPermissions::GetDbPassword(LPCSTR connectText) {
  static char password[129];
  CString base = connectText ? connectText : "";
  if (base.IsEmpty()) {
    base = CDbSourceInfo::GetTrueServerName() + "$" +
           CDbSourceInfo::GetDatabaseName(CDbSourceInfo::GetDefaultConnectStr());
  }
  // Each character moves by 1 to 7 places after its position, within the byte values 1 to 255 so that no
  // character becomes the text's end. The scrambler reads the first 64 characters only.
  std::string shifted(base.GetString(), static_cast<size_t>(base.GetLength()));
  for (size_t i = 0; i < shifted.size(); ++i) {
    const unsigned value = static_cast<unsigned char>(shifted[i]);
    shifted[i] = static_cast<char>(1 + (value - 1 + 1 + i % 7) % 255);
  }
  ScrambleText(shifted.c_str(), password, sizeof password);
  std::fill(shifted.begin(), shifted.end(), '\0');
  return password;
}
