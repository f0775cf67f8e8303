// The catalogue database object: construction, opening, failure messages, transactions, statements, the
// multilingual data, the audit log, the change broadcast and the catalogue's server folders.
#include "archivist/catalog/database/korvantadatabase.h"

#include <cstring>
#include <iterator>

#include "archivist/catalog/ado/dbsourceinfo.h"
#include "archivist/catalog/ado/kvtdbtabledef.h"
#include "archivist/catalog/ado/kvdbaseini.h"
#include "archivist/catalog/records/databaseinfo.h"
#include "archivist/catalog/records/multlangdata.h"
#include "archivist/catalog/rights/logindlg.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/worktools/folders.h"
#include "commons/commonsmodule.h"
#include "commons/datetime.h"
#include "commons/profile.h"
#include "platform/base/lasterror.h"
#include "prompter/kvmsgbox.h"
#include "platform/base/privateprofile.h"
#include "platform/base/sysinfo.h"
#include "platform/ui/app.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/window.h"

// The current catalogue, shared by every object of the class: connect string "server$database" and
// the names it is made of. They belong together. GetConnectStr loads them when the connect string
// is empty, and UseCatalogue and OpenDb replace all four at once.
CString CKorvantaDatabase::m_strConnectStr;
CString CKorvantaDatabase::m_strDbServerName;
CString CKorvantaDatabase::m_strDatabaseName;
CString CKorvantaDatabase::m_strDbTrueServerName;
// Turned on by the constructor when no rights object can be had. From then on OpenDb gives 0 at
// once in the whole process, until ResetProcessState clears it.
int CKorvantaDatabase::m_bNoDatabaseMode = 0;
// With 0, ConnectRemoteStation reports success without touching the share.
int CKorvantaDatabase::m_bVerifyDbShareAccess = 1;

namespace {

constexpr char kDatabaseSection[] = "Database";
// Size of the folder buffers with the terminating zero, so the longest folder kept has 259
// characters.
constexpr size_t kMaxFolder = 260;
constexpr int kMaxAuditText = 255;
// A catalogue carrying this version number skips both version checks in OpenDb.
constexpr unsigned kAnyVersion = 85818581;

// The reason texts of the open error codes 1 to 9.
const char* const kOpenErrorReasons[] = {
    "- Sie haben keine Berechtigung, die Datenbank zu \xF6"
    "ffnen.\n\n M\xF6glicherweise ist der Datenbank-Computer nicht verf\xFC"
    "gbar. \n\n Vielleicht liegt ein Netzwerkproblem vor.\n\n W\xE4hrend der Aktualisierung, wurde nicht im "
    "Exklusivmodus auf die Datenbank zugegriffen.\n\nDatenbank-Aktualisierungsprozess abgebrochen.",
    "- Sie haben keine Berechtigung, die Datenbank zu \xF6"
    "ffnen.",
    "- W\xE4hrend der Aktualisierung der Datenbank auf eine neuere Version, wurde nicht im Exklusivmodus auf sie "
    "zugegriffen.",
    "- Auf den Computer, auf dem sich die Datenbank befindet kann m\xF6glicherweise nicht zugegriffen werden.",
    "- M\xF6glicherweise liegt ein Netzwerkproblem vor.",
    "- Der Aktualisierungsprozess der Datenbank wurde abgebrochen.",
    "- Die Datenbankversion ist zu hoch.",
    "- Ung\xFCltiger Server- oder Datenbankname.",
    "Ein Fehler ist beim \xD6"
    "ffnen der Datenbank aufgetreten. Bitte beheben Sie das Problem mit der Funktion Datenbank reparieren in der "
    "Vaultmend Anwendung.",
};

// A time-out key of the profile: its value, with the default written when the key is empty.
int ReadTimeout(CFileProfile& profile, LPCSTR key, LPCSTR defaultText) {
  // Read as text first, because a number alone could not tell an empty key from a stored 0. For an
  // empty key the default goes into the profile but 0 is returned, so the running process keeps 0
  // and the default counts from the next process on.
  CString text;
  profile.Read(kDatabaseSection, key, text);
  if (text.IsEmpty()) {
    profile.Write(kDatabaseSection, key, defaultText);
    return 0;
  }
  int value = 0;
  profile.Read(kDatabaseSection, key, value);
  return value;
}

// Copies the text into a folder buffer; empty when it does not fit.
const char* KeepFolder(char* buffer, const CString& text) {
  buffer[0] = 0;
  // The + 1 copies the terminating zero too. A text that is too long leaves an empty string rather
  // than a cut path, which could name another folder; callers test for empty.
  if (static_cast<size_t>(text.GetLength()) < kMaxFolder) std::memcpy(buffer, (LPCSTR)text, text.GetLength() + 1);
  return buffer;
}

// The folder of the catalogue's database files on this computer; empty when it is not found.
CString LocalCataloguePath() {
  CDbSourceInfo source;
  char folder[kMaxFolder] = {};
  if (!source.GetLocalDatabasePhyPath(CKorvantaDatabase::GetConnectStr(), folder)) return "";
  return folder;
}

// A folder of the catalogue: below the database files' folder on this computer, on the share otherwise.
CString CatalogueFolder(LPCSTR sub) {
  const CString database = CKorvantaDatabase::GetDatabaseName();
  const CString server = CKorvantaDatabase::GetDbServerName();
  if (database.IsEmpty() || server.IsEmpty()) return "";
  if (CKorvantaDatabase::IsLocalSQLServer()) {
    const CString base = LocalCataloguePath();
    if (base.IsEmpty()) return "";
    // With base "D:\Db", database "Clinic" and sub "Log" this gives "D:\Db\ClinicData\Log". Unlike
    // the share form below, it has no backslash at the end, so a caller that appends a file name
    // must see to it.
    CString folder = base + "\\" + database + "Data";
    if (*sub) folder += CString("\\") + sub;
    return folder;
  }
  char computer[kMaxFolder] = {};
  char key[kMaxFolder] = {};
  CKorvantaDatabase::ParseSQLComputerAndInstanceDbNameKey(computer, key);
  CString folder;
  // Computer "SRV" and key "KV_Clinic" give "\\SRV\KV_ClinicShare\", and with sub "Log"
  // "\\SRV\KV_ClinicShare\Log\".
  folder.Format(computer[0] == '\\' ? "%s\\%s%s\\" : "\\\\%s\\%s%s\\", computer, key, "Share");
  if (*sub) folder += CString(sub) + "\\";
  return folder;
}

}  // namespace

// Settles the time-outs, then the catalogue's names, then the rights object, which is looked up
// with those names. No connection is opened here; that is OpenDb's work.
CKorvantaDatabase::CKorvantaDatabase() : m_pDatabaseInfo(std::make_unique<CDatabaseInfo>()) {
  // Once per process: the base constructor marks unset time-outs with -1.
  if (m_iConTimeout == -1 || m_iConTimeout == INT_MAX || m_iCmdTimeout == -1 || m_iCmdTimeout == INT_MAX) {
    // Set before the profile is opened, so that a profile that cannot be opened still ends the
    // "unset" state and later objects do not try again.
    m_iConTimeout = 0;
    m_iCmdTimeout = 0;
    CFileProfile profile;
    if (profile.Open(KvDBaseIniPath(), 0)) {
      const int conTimeout = ReadTimeout(profile, "ConTimeout", "30");
      const int cmdTimeout = ReadTimeout(profile, "CmdTimeout", "60");
      CString connect, trueServer;
      profile.Read(kDatabaseSection, "DbConnectStr", connect);
      profile.Read(kDatabaseSection, "DbTrueServerName", trueServer);
      // Only empty keys are filled, and only from names already known in this process; a stored
      // connect string is left as it is.
      if (connect.IsEmpty() && !m_strConnectStr.IsEmpty())
        profile.Write(kDatabaseSection, "DbConnectStr", m_strConnectStr);
      if (trueServer.IsEmpty() && !m_strDbTrueServerName.IsEmpty())
        profile.Write(kDatabaseSection, "DbTrueServerName", m_strDbTrueServerName);
      profile.Close();
      if (conTimeout > 0) m_iConTimeout = conTimeout;
      if (cmdTimeout > 0) m_iCmdTimeout = cmdTimeout;
    }
  }
  // This call also fills the static names used just below. A workstation without a catalogue
  // leaves here with no rights object but without no-database mode, so OpenDb can still be given a
  // catalogue and fetch the rights then.
  if (GetConnectStr().IsEmpty()) return;
  if (!m_bNoDatabaseMode)
    m_pPermissions = CPermissions::GetPermissionObject(m_strConnectStr, m_strDbTrueServerName, 0);
  // The mode is static: later objects skip the rights lookup and find it already on.
  if (!m_pPermissions) m_bNoDatabaseMode = 1;
}

// Defined here, where the record's header is included, because unique_ptr needs the complete
// CDatabaseInfo to delete it.
CKorvantaDatabase::~CKorvantaDatabase() = default;

// Makes the next GetConnectStr read the default catalogue again. Time-outs and the rights objects
// held by existing objects stay as they are.
void CKorvantaDatabase::ResetProcessState() {
  m_strConnectStr.Empty();
  m_strDbServerName.Empty();
  m_strDatabaseName.Empty();
  m_strDbTrueServerName.Empty();
  m_bNoDatabaseMode = 0;
  m_bVerifyDbShareAccess = 1;
}

// Loads the default catalogue on first use. An empty connect string is the only trigger: once it
// is filled, the other names are not looked at, so code that sets it must set them as well.
CString CKorvantaDatabase::GetConnectStr() {
  if (m_strConnectStr.IsEmpty()) {
    m_strConnectStr = CDbSourceInfo::GetDefaultConnectStr();
    // No default catalogue: the parts are emptied too, so that no name of an earlier catalogue
    // stays beside an empty connect string.
    if (m_strConnectStr.IsEmpty()) {
      m_strDbServerName.Empty();
      m_strDatabaseName.Empty();
      m_strDbTrueServerName.Empty();
    } else {
      m_strDbServerName = CDbSourceInfo::GetServerName(m_strConnectStr);
      m_strDatabaseName = CDbSourceInfo::GetDatabaseName(m_strConnectStr);
      m_strDbTrueServerName = CDbSourceInfo::GetTrueServerName();
      if (m_strDbTrueServerName.IsEmpty()) m_strDbTrueServerName = m_strDbServerName;
    }
  }
  return m_strConnectStr;
}

CString CKorvantaDatabase::GetDbServerName() {
  if (m_strDbServerName.IsEmpty()) GetConnectStr();
  return m_strDbServerName;
}

CString CKorvantaDatabase::GetDatabaseName() {
  if (m_strDatabaseName.IsEmpty()) GetConnectStr();
  return m_strDatabaseName;
}

CString CKorvantaDatabase::GetDbTrueServerName() {
  if (m_strDbTrueServerName.IsEmpty()) GetConnectStr();
  if (m_strDbTrueServerName.IsEmpty()) m_strDbTrueServerName = m_strDbServerName;
  return m_strDbTrueServerName;
}

void CKorvantaDatabase::WriteConnectKeys() {
  WritePrivateProfileString(kDatabaseSection, "DbConnectStr", m_strConnectStr, KvDBaseIniPath());
  WritePrivateProfileString(kDatabaseSection, "DbTrueServerName", m_strDbTrueServerName, KvDBaseIniPath());
}

// Makes a catalogue the current one for the process and for later starts, without opening it or
// fetching its rights object. Server "SRV\KV" and database "Clinic" give "SRV\KV$Clinic"; a null
// or empty true server becomes the server name.
void CKorvantaDatabase::UseCatalogue(const char* server, const char* database, const char* trueServer) {
  m_strDbServerName = server ? server : "";
  m_strDatabaseName = database ? database : "";
  m_strDbTrueServerName = trueServer && *trueServer ? trueServer : m_strDbServerName.GetString();
  m_strConnectStr.Format("%s$%s", (LPCSTR)m_strDbServerName, (LPCSTR)m_strDatabaseName);
  WriteConnectKeys();
}

// Gives 0 only when the set cannot be opened. A table without a row still gives 1, and the record
// then keeps what it held before.
int CKorvantaDatabase::ReadDatabaseInfo() {
  CDatabaseInfoSet set(this);
  if (!set.OpenSet()) return 0;
  if (set.IsCurSelValid(0)) set.Retrieve(m_pDatabaseInfo.get());
  set.Close();
  return 1;
}

// Opens the current catalogue or the one named by connect, then checks rights, version and share
// in that order. 1 means ready for use. On 0, m_nOpenDbErr usually holds the reason for
// ShowOpenDbErr; the computer name check returns before resetting it, and no-database mode leaves
// it at 0.
int CKorvantaDatabase::OpenDb(const char* connect, int bWarnNewerMinor, int bVerifyShare, int bReportNoDatabase) {
  char computer[64] = {};
  DWORD size = sizeof computer;
  const BOOL named = GetComputerName(computer, &size);
  // Fifteen characters is the limit of a NetBIOS computer name. ERROR_BUFFER_OVERFLOW covers names
  // that do not even fit the 64 bytes.
  if ((named && std::strlen(computer) >= 16) || (!named && GetLastError() == ERROR_BUFFER_OVERFLOW)) {
    AfxMessageBox("Quilmara kann auf diesem Computer nicht ausgef\xFChrt werden, da der Computername l\xE4nger als "
                  "15 Zeichn ist.",
                  MB_ICONERROR | MB_OK);
    return 0;
  }
  m_nOpenDbErr = 0;
  if (m_bNoDatabaseMode) {
    if (bReportNoDatabase)
      AfxMessageBox("Datenbank kann nicht ge\xF6"
                    "ffnet werden. Bitte schlie\xDF"
                    "en Sie Patientendatenbank und \xF6"
                    "ffnen Sie sie erneut.",
                    MB_OK);
    return 0;
  }
  // The names must be loaded before they are copied as the previous ones; otherwise a failed
  // switch would put back empty names.
  if (m_strConnectStr.IsEmpty() || m_strDbServerName.IsEmpty() || m_strDatabaseName.IsEmpty() ||
      m_strDbTrueServerName.IsEmpty())
    GetConnectStr();
  const CString previousServer = m_strDbServerName;
  const CString previousDatabase = m_strDatabaseName;
  const CString previousTrueServer = m_strDbTrueServerName;

  // Puts the previous catalogue's names back into the class and "KvDBase.Ini".
  auto restorePrevious = [&] {
    m_strDbServerName = previousServer;
    m_strDatabaseName = previousDatabase;
    m_strDbTrueServerName = previousTrueServer;
    // A workstation that had no catalogue keeps none: "$" alone would name one, which no rights object is
    // had for, and the process would then work without a catalogue for good.
    if (previousServer.IsEmpty() && previousDatabase.IsEmpty())
      m_strConnectStr.Empty();
    else
      m_strConnectStr.Format("%s$%s", (LPCSTR)previousServer, (LPCSTR)previousDatabase);
    WriteConnectKeys();
  };
  bool switched = false;
  if (connect && *connect) {
    const CString text = connect;
    // The first "$" divides the text and both parts are trimmed: " SRV\KV $ Clinic " gives
    // "SRV\KV" and "Clinic". A missing "$" or an empty part is error 8, and the current catalogue
    // stays untouched.
    const int dollar = text.Find('$');
    if (dollar < 0) {
      m_nOpenDbErr = 8;
      return 0;
    }
    CString server = text.Left(dollar);
    CString database = text.Mid(dollar + 1);
    server.Trim();
    database.Trim();
    if (server.IsEmpty() || database.IsEmpty()) {
      m_nOpenDbErr = 8;
      return 0;
    }
    // Compared without regard to case, so naming the current catalogue in other letters is no
    // switch: no new rights object, no profile entry and no audit line.
    if (server.CompareNoCase(m_strDbServerName) != 0 || database.CompareNoCase(m_strDatabaseName) != 0) {
      CString trueServer = CDbSourceInfo::GetTrueServerName();
      if (trueServer.IsEmpty()) trueServer = server;
      m_strDbServerName = server;
      m_strDatabaseName = database;
      m_strDbTrueServerName = trueServer;
      m_strConnectStr.Format("%s$%s", (LPCSTR)server, (LPCSTR)database);
      // From here the static names already point to the new catalogue, though nothing is open yet.
      // Every failure of the opening itself has to go through restorePrevious.
      switched = true;
    }
  }

  // The catalogue login "Korvanta _ <database>" with its password setting (or the default derived from the
  // true server and database) is CAdoDatabase::Open's own when no credentials are given.
  LONG result = 0;
  int opened = 0;
  try {
    opened = Open(m_strDatabaseName, m_strDbServerName, m_strDbTrueServerName, "SQLOLEDB.1", nullptr, nullptr,
                  &result);
  } catch (const _com_error& error) {
    CString message;
    message.Format("%s :%s", KvtDbGetExceptionStrCode(error), KvtDbGetExceptionDescription(error));
    AfxMessageBox(message, MB_OK);
    KvtDbDeleteException(error);
    // The process still works on the previous catalogue: its names come back.
    if (switched) restorePrevious();
    m_nOpenDbErr = 1;
    return 0;
  }
  if (switched) {
    if (opened) {
      // The profile is written only once the catalogue has opened, so a failed attempt does not
      // become the default of the next start. The new rights object must come before AuditLog,
      // which takes the user name from it and writes into the catalogue just opened.
      WriteConnectKeys();
      m_pPermissions = CPermissions::GetPermissionObject(m_strConnectStr, m_strDbTrueServerName, 2);
      CString action;
      if (!previousServer.IsEmpty() && !previousDatabase.IsEmpty()) {
        CString previous;
        previous.Format("%s$%s", (LPCSTR)previousServer, (LPCSTR)previousDatabase);
        action.Format("Offene Datenbank durchsuchen: %s (%s).", (LPCSTR)m_strConnectStr, (LPCSTR)previous);
      } else {
        action.Format("Offene Datenbank durchsuchen: %s.", (LPCSTR)m_strConnectStr);
      }
      AuditLog(action);
    } else {
      restorePrevious();
    }
  }
  if (!opened) {
    // This one result code selects text 9, which points to the repair function; every other
    // failure without an exception gets the network text 5.
    m_nOpenDbErr = result == static_cast<LONG>(0x80040E4D) ? 9 : 5;
    return 0;
  }

  ReadDatabaseInfo();
  const UINT mode = m_pDatabaseInfo->GetSecurityMode();
  // Without a rights object nobody gets in, and mode 3 refuses everybody. Modes 1 and 2 also need
  // a user with credentials other than 0; any other mode asks for nothing more.
  if (!m_pPermissions || mode == 3 || ((mode == 1 || mode == 2) && m_pPermissions->GetCurrentUserCredentials() == 0)) {
    m_nOpenDbErr = 2;
    return 0;
  }
  const UINT version = m_pDatabaseInfo->GetVersion();
  if (version != kAnyVersion) {
    if (GetMajorVersion(version) > 4) {
      AfxMessageBox("Datenbank kann nicht ge\xF6"
                    "ffnet werden!\nDie Datenbank ist nicht kompatibel mit der aktuellen Quilmaraversion. Bitte "
                    "verwenden Sie die neueste Quilmara Version, um sie zu \xF6"
                    "ffnen.",
                    MB_ICONERROR | MB_OK);
      m_nOpenDbErr = 7;
      return 0;
    }
    // Only a warning: the opening goes on. Within major version 4 the last digit decides, so one
    // ending in 2 warns and one ending in 0 or 1 does not.
    if (GetMajorVersion(version) == 4 && version % 10 > 1 && bWarnNewerMinor)
      AfxMessageBox("Quilmara hat eine \xE4ltere Version als die ge\xF6"
                    "ffnete Datenbank. Einige Datenbankoptionen sind m\xF6glicherweise nicht verf\xFC"
                    "gbar.\nUm alle Optionen nutzen zu k\xF6nnen, sollten Sie die Datenbank mit der neuesten "
                    "Version von Quilmara \xF6"
                    "ffnen.",
                    MB_OK);
  }
  ReadDatabaseInfo();
  // Sets this object's language code. With 0, rows are added only when no language in the
  // catalogue has this program's texts.
  UpdateMultLangData(0);

  // The order of the tests matters: ConnectRemoteStation may show a logon dialog, so it is reached
  // only for a remote server and when the caller wants the share checked.
  if (IsLocalSQLServer() || !bVerifyShare || ConnectRemoteStation()) return 1;
  // The share cannot be reached: the previous catalogue's names come back, its true server name with them
  // (the catalogue's login password is derived from it), and the reason is kept for ShowOpenDbErr.
  restorePrevious();
  m_nOpenDbErr = 4;
  return 0;
}

// Codes start at 1 and the texts at index 0, so code 4 shows kOpenErrorReasons[3]. Code 9 is a
// full sentence and stands without the frame of possible reasons. Code 0 or one out of range shows
// nothing.
void CKorvantaDatabase::ShowOpenDbErr() {
  if (m_nOpenDbErr < 1 || m_nOpenDbErr > 9) return;
  if (m_nOpenDbErr == 9) {
    AfxMessageBox(kOpenErrorReasons[8], MB_ICONERROR | MB_OK);
    return;
  }
  CString reasons;
  reasons.Format("\n\nM\xF6gliche Gr\xFC"
                 "nde:\n\n%s\n\n\nBitte \xFC"
                 "berpr\xFC"
                 "fen und beheben Sie das Problem, bevor Sie die Datenbank erneut \xF6"
                 "ffnen.\n",
                 kOpenErrorReasons[m_nOpenDbErr - 1]);
  AfxMessageBox(CString("Die Datenbank konnte nicht ge\xF6"
                        "ffnet werden:\n") +
                    m_strConnectStr + reasons,
                MB_ICONERROR | MB_OK);
}

// The result is 0 in every case and says nothing; failure, also on a closed connection, comes as
// an exception. The same holds for CommitTrans and Rollback, so a caller that wants to go on after
// a refused commit must catch it, as Committed does in the file lookups.
long CKorvantaDatabase::BeginTrans() {
  if (!IsOpen()) KvtDbThrowException(E_FAIL);
  Ado::Connection connection = GetDbConnection();
  KvtDbRaising([&] { return connection.BeginTrans(); });
  return 0;
}

long CKorvantaDatabase::CommitTrans(long) {
  if (!IsOpen()) KvtDbThrowException(E_FAIL);
  Ado::Connection connection = GetDbConnection();
  KvtDbRaising([&] { connection.CommitTrans(); });
  return 0;
}

long CKorvantaDatabase::Rollback() {
  if (!IsOpen()) KvtDbThrowException(E_FAIL);
  Ado::Connection connection = GetDbConnection();
  KvtDbRaising([&] { connection.RollbackTrans(); });
  return 0;
}

// The provider's reason is dropped here; the overload with a message keeps it.
int CKorvantaDatabase::ExecuteSQL(const char* sql, const std::vector<Ado::Value>& parameters) {
  // A closed connection's E_FAIL reaches the caller; a statement the server refuses gives 0.
  if (!IsOpen()) Execute(sql, 0, parameters);
  try {
    Execute(sql, 0, parameters);
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    return 0;
  }
  return 1;
}

// Here even a closed connection is met inside the try, unlike in the overload above. The message
// is "OK" on success, so test the result and not whether the message is empty.
int CKorvantaDatabase::ExecuteSQL(const char* sql, CString& message, const std::vector<Ado::Value>& parameters) {
  try {
    Execute(sql, 0, parameters);
  } catch (const _com_error& error) {
    message = KvtDbGetExceptionDescription(error);
    KvtDbDeleteException(error);
    return 0;
  }
  message = "OK";
  return 1;
}

// A negative member means not set: 0 is returned and value stays as the caller left it.
int CKorvantaDatabase::GetIncludeDV(int& value) const {
  if (m_nIncludeDV < 0) return 0;
  value = m_nIncludeDV;
  return 1;
}

void CKorvantaDatabase::SetTargetVolume(const char* first, const char* second) {
  m_strTargetVolume1 = first ? first : "";
  m_strTargetVolume2 = second ? second : "";
}

// The two count only as a pair. If one of them is empty, both results come back empty with 0, so
// no caller gets half a target.
int CKorvantaDatabase::GetTargetVolume(CString& first, CString& second) const {
  first.Empty();
  second.Empty();
  if (m_strTargetVolume1.IsEmpty() || m_strTargetVolume2.IsEmpty()) return 0;
  first = m_strTargetVolume1;
  second = m_strTargetVolume2;
  return 1;
}

// Without a rights object there is no user to name and nothing is written. The text is cut to 255
// characters, and the date is the server's, so entries from different workstations share one
// clock. A refused insert is ignored and does not disturb the action being logged.
void CKorvantaDatabase::AuditLog(const char* text) {
  if (!m_pPermissions) return;
  const CString action = CString(text ? text : "").Left(kMaxAuditText);
  ExecuteSQL("INSERT INTO LOG (DbUser, LogDate, DbAction) VALUES (?, GETDATE(), ?)",
             {Ado::Value(CString(m_pPermissions->GetCurrentUserName())), Ado::Value(action)});
}

void CKorvantaDatabase::BroadcastForceRead() {
  // Windows gives the same number for this text to every program that registers it, which is how
  // receivers recognise the message. It is posted, so the sender does not wait for them; changes
  // should be committed first, since a receiver may read at once.
  static const UINT message = RegisterWindowMessage("DB_FORCEREAD");
  DWORD recipients = BSM_APPLICATIONS;
  BroadcastSystemMessage(BSF_POSTMESSAGE, &recipients, message, 0, 0);
}

// Finds the language id whose rows carry exactly this program's texts, or makes a new one, and
// keeps it in m_strLangCode and the profile. Rows that exist are not changed; missing ones are
// added when bAddMissing is set or the language is new.
int CKorvantaDatabase::UpdateMultLangData(int bAddMissing) {
  struct Entry {
    const char* keyCode;
    CString text;
  };
  // "NONE" stands here twice. That does no harm: both entries match the same row when counting,
  // and when adding, the second finds the row the first one wrote.
  const Entry entries[] = {
      {"NONE", ArchivistLoadString(22367)},         {"Master File", CommonsLoadString(30)},
      {"Backup of Master", CommonsLoadString(31)},  {"Archive File", CommonsLoadString(32)},
      {"Backup of Archive", CommonsLoadString(33)}, {"Edited", CommonsLoadString(49)},
      {"Backup of Edited", CommonsLoadString(50)},  {"NONE", ArchivistLoadString(22367)},
      {"Read", CommonsLoadString(34)},              {"Unread", CommonsLoadString(35)},
      {"Unknown", ArchivistLoadString(22364)},      {"Male", ArchivistLoadString(22133)},
      {"Female", ArchivistLoadString(22363)},
  };
  const CString keyColumn = CString("[") + CMultLangDataSet::GetFieldNameKeyCode() + "] = ?";
  const CString rowFilter =
      CString("[") + CMultLangDataSet::GetFieldNameLanguageId() + "] = ? AND " + keyColumn;

  // Every language that has a "NONE" row is a candidate. The ids are collected and the set closed
  // before the queries for the single texts begin.
  std::vector<CString> candidates;
  {
    CMultLangDataSet set(this);
    set.SetFilter(keyColumn, {Ado::Value(CString("NONE"))});
    if (set.OpenSet()) {
      for (int more = set.DbGotoFirst(); more; more = set.DbGotoNext()) {
        CMultLangData row;
        set.Retrieve(&row);
        candidates.push_back(row.GetLanguageId());
      }
      set.Close();
    }
  }
  CString language;
  for (const CString& candidate : candidates) {
    int matches = 0;
    for (const Entry& entry : entries) {
      CMultLangDataSet set(this);
      set.SetFilter(rowFilter, {Ado::Value(candidate), Ado::Value(CString(entry.keyCode))});
      if (!set.OpenSet()) continue;
      if (set.IsCurSelValid(0)) {
        CMultLangData row;
        set.Retrieve(&row);
        if (entry.text.CompareNoCase(row.GetValue()) == 0) ++matches;
      }
      set.Close();
    }
    // All 13 entries must match. A language with 12 equal texts and one different or missing does
    // not count, so changed program texts lead to a new language rather than to mixed ones.
    if (matches == static_cast<int>(std::size(entries))) {
      language = candidate;
      break;
    }
  }
  if (language.IsEmpty()) {
    language = GetNewDbObjId();
    // Setting the code here makes the next block see no difference and skip its profile entry; the
    // forced adding below writes the key instead.
    m_strLangCode = language;
    bAddMissing = 1;
  }
  if (m_strLangCode.IsEmpty() || m_strLangCode.CompareNoCase(language) != 0) {
    m_strLangCode = language;
    if (ReadKvDBaseIni(kDatabaseSection, "LanguageCode") != language)
      WritePrivateProfileString(kDatabaseSection, "LanguageCode", language, KvDBaseIniPath());
  }
  if (bAddMissing) {
    for (const Entry& entry : entries) {
      CMultLangDataSet set(this);
      set.SetFilter(rowFilter, {Ado::Value(m_strLangCode), Ado::Value(CString(entry.keyCode))});
      if (!set.OpenSet()) continue;
      // A row is added only where none exists, so a value already in the catalogue is not
      // overwritten.
      if (!set.IsCurSelValid(0) && set.AddNew()) {
        CMultLangData row;
        row.SetLanguageId(m_strLangCode);
        row.SetKeyCode(entry.keyCode);
        row.SetValue(entry.text);
        set.Update(&row);
      }
      set.Close();
    }
    WritePrivateProfileString(kDatabaseSection, "LanguageCode", m_strLangCode, KvDBaseIniPath());
  }
  return 1;
}

int CKorvantaDatabase::IsLocalSQLServer() {
  CDbSourceInfo source;
  return source.IsLocalSQLServer();
}

CString CKorvantaDatabase::GetLocalDatabasePhysicalPath() { return LocalCataloguePath(); }

// Server "SRV\KV" with database "Clinic" gives "SRV" and "KV_Clinic"; plain "SRV" gives "SRV" and
// "Clinic". The instance is part of the key so that two instances on one computer get different
// shares. Both buffers must hold kMaxFolder characters, as no size is passed.
void CKorvantaDatabase::ParseSQLComputerAndInstanceDbNameKey(char* computer, char* key) {
  const CString server = GetDbServerName();
  const CString database = GetDatabaseName();
  const int slash = server.Find('\\');
  CString computerPart = slash < 0 ? server : server.Left(slash);
  CString keyPart = database;
  if (slash >= 0) keyPart.Format("%s_%s", (LPCSTR)server.Mid(slash + 1), (LPCSTR)database);
  KeepFolder(computer, computerPart);
  KeepFolder(key, keyPart);
}

// The pointer leads to a static buffer that the next call of this method overwrites; copy the text
// to keep it. The other folder methods have buffers of their own, so their results can be used
// side by side.
const char* CKorvantaDatabase::GetSvrDataPath() {
  static char buffer[kMaxFolder];
  return KeepFolder(buffer, CatalogueFolder(""));
}

const char* CKorvantaDatabase::GetSvrRptTempSubPath() {
  static char buffer[kMaxFolder];
  return KeepFolder(buffer, CatalogueFolder("ReportTemplates"));
}

const char* CKorvantaDatabase::GetSvrFileGenSubPath() {
  static char buffer[kMaxFolder];
  return KeepFolder(buffer, CatalogueFolder("FileNameGen"));
}

const char* CKorvantaDatabase::GetSvrLogSubPath() {
  static char buffer[kMaxFolder];
  return KeepFolder(buffer, CatalogueFolder("Log"));
}

// Tells whether the catalogue's share can be reached, asking the user to log on if it cannot. The
// dialog is modal, so the call may wait for the user; after it, OK counts as success and
// cancelling as failure.
int CKorvantaDatabase::ConnectRemoteStation() {
  if (!m_bVerifyDbShareAccess) return 1;
  const CString folder = GetSvrDataPath();
  if (folder.IsEmpty()) return 0;
  if (IsPathAccessible(folder, 0)) return 1;
  // The user may log on to the server's share.
  CStringArray paths;
  paths.Add(folder);
  char chosen[MAX_PATH] = {};
  CLoginDlg logon(paths, chosen, CLoginDlg::kSqlServerLogon, nullptr);
  return logon.DoModal() == IDOK ? 1 : 0;
}

// 0 means either that the table is absent or that the list could not be read; in the second case
// the user has seen the provider's report. Names are compared without regard to case.
int CKorvantaDatabase::FindTable(CString table) {
  try {
    const std::vector<CString> tables = KvtDbRaising([&] { return Ado::Catalog(GetDbConnection()).GetTables(); });
    for (const CString& name : tables)
      if (name.CompareNoCase(table) == 0) return 1;
  } catch (const _com_error& error) {
    char report[2048] = {};
    PrintProviderError(GetDbConnection(), report, sizeof report);
    PrintComError(error, report, sizeof report);
    AfxMessageBox(report, MB_OK);
  }
  return 0;
}

// Errors are silent here, so a table that cannot be opened looks the same as one without the
// column.
int CKorvantaDatabase::FindTableField(CString table, CString column) {
  try {
    CKvtDbTableDef definition(this);
    definition.Open(table);
    for (short i = 0, count = definition.GetFieldCount(); i < count; ++i)
      if (column.CompareNoCase(definition.GetFieldName(i)) == 0) return 1;
  } catch (const _com_error&) {
  }
  return 0;
}

int CKorvantaDatabase::AddTableField(CString table, CKvtDbFieldInfo& field) {
  try {
    CKvtDbTableDef definition(this);
    definition.Open(table);
    definition.CreateField(field);
  } catch (const _com_error& error) {
    CString message;
    message.Format("Failed to create new %s field in %s: %s\n\n%s", (LPCSTR)field.m_strName, (LPCSTR)table,
                   KvtDbGetExceptionDescription(error),
                   "To avoid this conflict, shut down all workstations that access current Master Database!");
    AfxMessageBox(message, MB_OK);
    return 0;
  }
  return 1;
}

// With alias "F" and columns Id and Path the result is "F.Id,F.Path", without alias "Id,Path". An
// error while reading gives an empty list, not the part gathered so far, so a query is not built
// on half the columns.
CString CKorvantaDatabase::GetTableFieldList(CString table, CString alias) {
  CString list;
  try {
    CKvtDbTableDef definition(this);
    definition.Open(table);
    for (short i = 0, count = definition.GetFieldCount(); i < count; ++i) {
      if (!list.IsEmpty()) list += ",";
      if (!alias.IsEmpty()) list += alias + ".";
      list += definition.GetFieldName(i);
    }
  } catch (const _com_error& error) {
    CString message;
    message.Format("%s :%s", KvtDbGetExceptionStrCode(error), KvtDbGetExceptionDescription(error));
    AfxMessageBox(message, MB_OK);
    return "";
  }
  return list;
}

// Gives 1 only when a backup is scheduled, the last one succeeded and the last success is less
// than three days old. Otherwise 0, whether the user is warned now or was warned recently enough,
// or has turned the warning off.
int CKorvantaDatabase::CheckScheduleBackup() {
  // These starting values describe a catalogue without a schedule file: nothing planned, but
  // nothing failed either, so the user is told that no backup is planned.
  bool noFile = true, scheduled = false, failed = false, stale = true;
  CString lastBackup, lastMessage, lastSuccess;
  CString folder = GetSvrLogSubPath();
  if (!folder.IsEmpty()) {
    // The share form of the folder ends in a backslash and the local one does not.
    if (folder.Right(1) != "\\") folder += "\\";
    CFileProfile schedule;
    if (schedule.Open(folder + "ScheduleBackup.INI", 1)) {
      noFile = false;
      int state = 0, backupState = 0;
      schedule.Read("Schedule", "ScheduleState", state, 0);
      schedule.Read("Backup", "LastBackupState", backupState, 0);
      schedule.Read("Backup", "LastSuccessfulBackupDate", lastSuccess);
      schedule.Read("Backup", "LastBackupMsg", lastMessage);
      schedule.Read("Backup", "LastBackupDate", lastBackup);
      schedule.Close();
      scheduled = state > 0;
      failed = backupState < 1;
      CSDateTime success;
      // A missing or unreadable date counts as stale. A success 2 days and 23 hours ago still
      // passes; one exactly three days old does not.
      stale = !(success.FromString(lastSuccess) && success > CSDateTime::GetTickCount() - CSTimeSpan(3, 0, 0, 0, 0));
    }
  }
  if (scheduled && !failed && !stale) return 1;

  CFileProfile settings;
  int w = 0, a = 0;
  CString checkText;
  if (settings.Open(KvDBaseIniPath(), 1)) {
    settings.Read("BackupDatabase", "NotShowWarning", w, 0);
    settings.Read("BackupDatabase", "NotShowWarningAgain", a, 0);
    settings.Read("BackupDatabase", "CheckDate", checkText);
    settings.Close();
  }
  checkText.Trim();
  // Turning the reminder off for good also silences the message about a failed backup.
  if (a) return 0;
  CSDateTime checked;
  if (checkText.GetLength() && checked.FromString(checkText)) {
    // The test before the "?" is the whole "or". Three days of quiet apply only when the user
    // asked for them and the backup is unscheduled or stale. With w at 1, no schedule and a check
    // 2 days ago, nothing is shown; with a schedule and a fresh success but a failed last run, one
    // day is the limit and the warning comes.
    const LONG days = !w || (scheduled && !stale) ? 1 : 3;
    if (checked > CSDateTime::GetTickCount() - CSTimeSpan(days, 0, 0, 0, 0)) return 0;
  }

  CString lastSuccessSentence;
  if (!lastSuccess.IsEmpty())
    lastSuccessSentence.Format("\n\nDie letzte erfolgreiche Datenbanksicherung war am %s.", (LPCSTR)lastSuccess);
  // Failure is tested before the missing schedule, so its text wins when both apply. This box
  // offers no choice, and w and a are written back below as they were read.
  if (failed) {
    CString text;
    text.Format("Die geplante Datenbanksicherung %s war nicht erfolgreich. Bitte informieren Sie Ihren "
                "Quilmara-Administrator",
                (LPCSTR)lastBackup);
    if (!lastMessage.IsEmpty()) text += CString("\n\n  Fehler: ") + lastMessage;
    AfxMessageBox(text + lastSuccessSentence, MB_OK | MB_ICONWARNING);
  } else {
    CString text;
    if (!scheduled)
      text = noFile ? "Quilmara hat gesehen, dass keine Datenbanksicherung geplant ist. Bitte informieren Sie Ihren "
                      "Quilmara-Administrator."
                    : "Es wurde keine Datenbanksicherung festgelegt. Bitte informieren Sie Ihren "
                      "Quilmaraadminstrator. Bitte.";
    else
      text = CString("Die Datenbank wurde seit 3 Tagen nicht mehr gesichert.") + lastSuccessSentence +
             "\n\nKaltwinde empfiehlt dringend, die Datenbank t\xE4glich zu sichern.";
    const CWinApp* app = AfxGetApp();
    const int result = KvMsgBox(nullptr, text, app && app->m_pszAppName ? app->m_pszAppName : "", MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL | KVMB_SHOWAGAIN,
                                nullptr, nullptr,
                                "Keine Erinnerung f\xFCr die n\xE4"
                                "chsten 3 Tage.");
    // The sign is tested first because a negative result would have its high bits set and could
    // pass the mask test without any choice made.
    const bool threeDays = result > 0 && (result & KVID_USERCHECK) == KVID_USERCHECK;
    const bool never = result > 0 && (result & KVID_SHOWAGAIN) == KVID_SHOWAGAIN;
    // The two choices exclude each other: if both are ticked, neither is stored and the reminder
    // returns after a day.
    w = threeDays && !never ? 1 : 0;
    a = never && !threeDays ? 1 : 0;
  }
  CFileProfile written;
  if (written.Open(KvDBaseIniPath(), 0)) {
    // The time of this warning starts the next quiet period, after a failure message too. It is
    // stored as text that FromString reads back at the next check.
    CSDateTime now = CSDateTime::GetTickCount();
    now.SetTime(now.GetHour(), now.GetMinute(), now.GetSecond(), 0);
    written.Write("BackupDatabase", "NotShowWarning", w);
    written.Write("BackupDatabase", "NotShowWarningAgain", a);
    written.Write("BackupDatabase", "CheckDate", now.AsString(18));
    written.Close();
  }
  return 0;
}
