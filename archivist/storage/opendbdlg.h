// CDbBrowseDialog ("Datenbank oeffnen"): the user chooses a catalogue server and, on it, a catalogue
// database. The servers come from the catalogue's server discovery; the databases of a server, those that
// hold the catalogue's tables, are queried when the user chooses the server from the list or opens the
// database list. OK connects to the server (under the catalogue's server login) to learn its own name.
//
// The results start as the texts given to the constructor: OK without any server text returns them.
// A failed connection at OK has shown its message and still ends the dialog with IDOK; the true server is
// then the server text as typed. For tools beside the suite; UI thread only.
#pragma once

#include "archivist/storage/archivistdialog.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/msgmap.h"

class CDbSourceInfo;

#define IDD_OPENDATABASE 16599
#define IDC_OPENDB_SERVER 23498
#define IDC_OPENDB_DATABASE 23499
#define IDC_OPENDB_HELP 22035

class CDbBrowseDialog : public CArchivistDialog {
 public:
  CDbBrowseDialog(LPCSTR server, LPCSTR database, LPCSTR trueServer, CWnd* parent = nullptr);
  ~CDbBrowseDialog() override;

  CString GetServer() const { return m_strServer; }
  CString GetDatabase() const { return m_strDatabase; }
  CString GetTrueServer() const { return m_strTrueServer; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSelServer();
  afx_msg void OnEditServer();
  afx_msg void OnDropdownDatabase();
  afx_msg void OnHelpbuttonBrowseDb();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 private:
  // The selected server's text, else the text of the server field.
  CString ServerText();
  // Adds the text to the list unless an entry equals it (without regard to case), then selects the first
  // entry that begins with it.
  static void AddAndSelect(CComboBox& list, const CString& text);
  void EmptyDatabases();

  CComboBox m_comboDatabase;
  CComboBox m_comboServer;
  CDbSourceInfo* m_pSourceInfo;
  CString m_strDatabase;
  CString m_strServer;
  CString m_strInitDatabase;
  CString m_strInitServer;
  int m_bServerEdited = 0;
  CString m_strTrueServer;
  CStringArray m_arrDatabases;
};
