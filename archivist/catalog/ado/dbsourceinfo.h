// CDbSourceInfo: the catalogue's name in the user's settings file "KvDBase.Ini" (connect text
// "<server>$<database>", section [Database]), the catalogue servers this computer knows (see
// catalogsource.h), the catalogue databases on a server, and the connection to a server under the
// catalogue's own server login "Quilmara".
//
// The settings file lies in the user's template folder (KvtGetUserPath()). The readers open it read-only
// and give empty texts when it or a key is missing; the login time-out is settled once per process, by the
// first object constructed.
//
// The server connection is process-wide: every object shares it, ConnectToServer replaces it and
// Disconnect (or the next ConnectToServer of a connected object) ends it; destroying an object leaves it.
// Used on the user-interface thread only.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"

class CDbSourceInfo {
 public:
  CDbSourceInfo();
  virtual ~CDbSourceInfo();
  CDbSourceInfo(const CDbSourceInfo&) = delete;
  CDbSourceInfo& operator=(const CDbSourceInfo&) = delete;

  // [Database] DbConnectStr; empty when missing.
  static CString GetDefaultConnectStr();
  // The text before / after the first "$"; both empty when there is none.
  static CString GetServerName(LPCSTR connectText);
  static CString GetDatabaseName(LPCSTR connectText);
  // [Database] DbTrueServerName, or, when it is empty, the server part of the default connect text.
  static CString GetTrueServerName();
  // The login time-out in seconds the next ConnectToServer applies: -1 when none is configured.
  static int GetLoginTimeout() { return m_iLoginTimeout; }

  // 1 when the catalogue server is this computer: the true server name's computer part is this computer's
  // whole host name (catalogue::IsThisComputer), or the default connect text holds "(local)" (without regard
  // to case).
  int IsLocalSQLServer();
  // The servers of the data-source profile ("(local)" as this computer's name, added only when no other
  // entry holds that name), or, when the profile names none, this computer's installed instances from the
  // registry ("MSSQLSERVER" as the computer's name, another as "<computer>\<instance>"). Always 1.
  int QuerySQLServer(CStringArray& servers);
  // Connects to the server's maintenance database as "Quilmara" (tried twice); on success the buffer
  // (at least 128 characters) receives the server's own name and the result is 1. On failure 0, after
  // showing string 22435 when showMessage is set.
  int ConnectToServer(char* serverName, int showMessage);
  // The catalogue databases of the server, in the server's order: those holding all eight catalogue
  // tables. A non-empty server name connects first (its failure gives 0) and is replaced by the server's own
  // name; an empty one uses the present connection.
  int QueryDatabases(CString& serverName, CStringArray& databases, int showMessage);
  // The folder (without a final separator, at most 259 characters) of a local catalogue's data: the folder
  // of the embedded catalogue's file, or the data folder a PostgreSQL server on this computer reports.
  // 0, without connecting, for a server on another computer; 0 when the folder cannot be had.
  int GetLocalDatabasePhyPath(LPCSTR connectText, char* folder);

 private:
  virtual int Disconnect();

  int m_bConnected = 0;
  static int m_iLoginTimeout;
};
