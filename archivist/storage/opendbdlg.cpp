/*
 * Fills the server list once when the dialog opens and the database list on demand, and leaves the
 * user's choice in member strings. m_arrDatabases keeps the answer of the last database query;
 * choosing or typing a server empties it together with the combo box. Choosing a server from the
 * list queries at once, while typing only sets a flag, so that no connection is tried at each
 * keystroke and the query waits until the database list is opened.
 */
#include "archivist/storage/opendbdlg.h"

#include <cstdio>

#include "archivist/catalog/ado/dbsourceinfo.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/versiontext.h"
#include "platform/ui/app.h"

namespace {

constexpr char kOpenDbDlgHelpTopic[] = "ARCHIVIST_IDD_OPENDATABASE";
constexpr UINT IDS_NO_DATABASE = 22436;
constexpr UINT IDS_SERVER_UNAVAILABLE = 23053;

}  // namespace

BEGIN_MESSAGE_MAP(CDbBrowseDialog, CArchivistDialog)
  ON_CBN_SELCHANGE(IDC_OPENDB_SERVER, OnSelServer)
  ON_CBN_EDITCHANGE(IDC_OPENDB_SERVER, OnEditServer)
  ON_CONTROL(CBN_DROPDOWN, IDC_OPENDB_DATABASE, OnDropdownDatabase)
  ON_BN_CLICKED(IDC_OPENDB_HELP, OnHelpbuttonBrowseDb)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDbBrowseDialog::CDbBrowseDialog(LPCSTR server, LPCSTR database, LPCSTR trueServer, CWnd* parent)
    : CArchivistDialog(IDD_OPENDATABASE, parent),
      m_pSourceInfo(new CDbSourceInfo),
      m_strDatabase(database ? database : ""),
      m_strServer(server ? server : ""),
      m_strInitDatabase(m_strDatabase),
      m_strInitServer(m_strServer),
      m_strTrueServer(trueServer ? trueServer : "") {}

// Owned since the constructor; this one object serves the server discovery, the database queries
// and the connection at OK.
CDbBrowseDialog::~CDbBrowseDialog() { delete m_pSourceInfo; }

void CDbBrowseDialog::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_OPENDB_DATABASE, m_comboDatabase);
  DDX_Control(pDX, IDC_OPENDB_SERVER, m_comboServer);
}

BOOL CDbBrowseDialog::OnInitDialog() {
  CArchivistDialog::OnInitDialog();
  CStringArray servers;
  if (!m_pSourceInfo->QuerySQLServer(servers)) {
    AfxMessageBox(ArchivistLoadString(IDS_SERVER_UNAVAILABLE), MB_OK | MB_ICONERROR);
    // The dialog stays open with empty lists. The result strings still hold the constructor's
    // texts, so OK without further input returns those.
    return TRUE;
  }
  m_comboServer.ResetContent();
  for (INT_PTR i = 0; i < servers.GetSize(); ++i) m_comboServer.AddString(servers[i]);
  m_comboServer.SetCurSel(-1);
  m_comboDatabase.SetCurSel(-1);
  // Only a complete pair is shown. The database is put in without a query, so m_arrDatabases stays
  // empty and the first opening of the database list still asks the server.
  if (!m_strInitServer.IsEmpty() && !m_strInitDatabase.IsEmpty()) {
    AddAndSelect(m_comboServer, m_strInitServer);
    AddAndSelect(m_comboDatabase, m_strInitDatabase);
  }
  return TRUE;
}

void CDbBrowseDialog::AddAndSelect(CComboBox& list, const CString& text) {
  if (list.FindStringExact(-1, text) == CB_ERR) list.AddString(text);
  list.SelectString(-1, text);
}

void CDbBrowseDialog::EmptyDatabases() {
  m_comboDatabase.ResetContent();
  m_arrDatabases.RemoveAll();
}

CString CDbBrowseDialog::ServerText() {
  CString server;
  // GetCurSel gives CB_ERR (-1) when the text was typed and not chosen from the list; only then
  // does the edit field count.
  const int selected = m_comboServer.GetCurSel();
  if (selected >= 0)
    m_comboServer.GetLBText(selected, server);
  else
    m_comboServer.GetWindowText(server);
  return server;
}

void CDbBrowseDialog::OnSelServer() {
  CWaitCursor wait;
  CString server;
  const int selected = m_comboServer.GetCurSel();
  // During CBN_SELCHANGE the edit field still shows the previous text, so the name has to come
  // from the list.
  if (selected >= 0) m_comboServer.GetLBText(selected, server);
  EmptyDatabases();
  // The query connects and gives back the server's own name.
  if (!m_pSourceInfo->QueryDatabases(server, m_arrDatabases, 0)) return;
  for (INT_PTR i = 0; i < m_arrDatabases.GetSize(); ++i) m_comboDatabase.AddString(m_arrDatabases[i]);
  m_comboDatabase.SetCurSel(0);
  // Compared after the query, so it is the name the server gave back that must match. The initial
  // database is then selected even if the query did not list it.
  if (server.CompareNoCase(m_strInitServer) == 0 && !m_strInitDatabase.IsEmpty()) {
    AddAndSelect(m_comboDatabase, m_strInitDatabase);
  }
}

void CDbBrowseDialog::OnEditServer() {
  // Nothing sets this flag back, so after the first typed character every opening of the database
  // list queries again and the kept answer is no longer used.
  m_bServerEdited = 1;
  EmptyDatabases();
}

void CDbBrowseDialog::OnDropdownDatabase() {
  CString server = ServerText();
  server.Trim();
  if (server.IsEmpty()) return;
  // This also drops the current selection, and nothing is selected again below: OK sees a database
  // only after the user picks a row.
  m_comboDatabase.ResetContent();
  if (m_bServerEdited || m_arrDatabases.GetSize() == 0) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const int listed = m_pSourceInfo->QueryDatabases(server, m_arrDatabases, 1);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (!listed) {
      AfxMessageBox(ArchivistLoadString(IDS_NO_DATABASE), MB_OK | MB_ICONERROR);
      return;
    }
  }
  for (INT_PTR i = 0; i < m_arrDatabases.GetSize(); ++i) m_comboDatabase.AddString(m_arrDatabases[i]);
}

void CDbBrowseDialog::OnOK() {
  const int selected = m_comboDatabase.GetCurSel();
  // Without a selected row m_strDatabase keeps its earlier value, which is the constructor's.
  if (selected >= 0) m_comboDatabase.GetLBText(selected, m_strDatabase);
  const CString server = ServerText();
  if (!server.IsEmpty()) {
    m_strServer = server;
    m_strTrueServer = server;
    // The connection takes at most 127 characters and gives back the server's own name.
    char name[128];
    // Longer text is cut for the connection only: of 130 characters the first 127 go into name,
    // while m_strServer keeps all 130.
    std::snprintf(name, sizeof name, "%s", server.GetString());
    if (m_pSourceInfo->ConnectToServer(name, 1)) m_strTrueServer = name;
  }
  EndDialog(IDOK);
}

void CDbBrowseDialog::OnHelpbuttonBrowseDb() { HelpFunction(ArchivistGetLibInstance(), kOpenDbDlgHelpTopic); }

BOOL CDbBrowseDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbuttonBrowseDb();
  return TRUE;
}
