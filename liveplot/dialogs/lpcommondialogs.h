// The trend program's colour, file and print dialogs: the platform's common dialogs, each of which is the
// application's open dialog from its initialisation until it ends (the colour dialog in its own record,
// CLivePlotApp::SetOpenColorDialog; the others in CLivePlotApp::SetOpenDialog), so that the remote
// commands can find and close them (CLivePlotApp::CloseModalWindows). OK, Cancel and a close request
// clear the record; an OK that the dialog refuses (a folder entered, a name refused, a page range out of
// bounds) leaves it open and recorded.
//
// The file dialog checks the file that a save under the chosen name then writes: for the extension kinds
// "lpw", "glf" and "txt" the chosen file name cut before its first ".lpw", ".glf" or ".txt" and that
// extension appended (CLivePlotDoc::WithExtension), for any other kind the chosen path. The path of an open
// document of the application's first document template is refused (61460); an existing file is asked
// about (its path and 61461 " besteht bereits. Ersetzen?", Yes and No), and No keeps the dialog open. The
// dialog's result stays the name the user gave; the caller completes it.
//
// CommonDialogEntries puts the three into the dialog registry of the workspace code (workspacedialogs.h,
// moduledialogs.h), so that the workspace's colour choices, its text export and the view's printing run
// them instead of the platform's dialogs; the application's start makes one that lives as long as the
// application object. Main thread only.
#pragma once

#include "liveplot/dialogs/graphdialogentries.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/workspacedialogs.h"
#include "platform/base/cstring.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/printdlg.h"

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

// A common dialog that is the application's open dialog in the record `Record` while it is open: from its
// initialisation until OK (unless the dialog refuses it and stays open), Cancel or a close request (which
// ends in Cancel).
template <class Base, void (*Record)(HWND)>
class CRecordedWhileOpen : public Base {
 public:
  using Base::Base;

 protected:
  BOOL OnInitDialog() override {
    Base::OnInitDialog();
    Record(this->m_hWnd);
    return TRUE;
  }
  void OnOK() override {
    Record(nullptr);
    Base::OnOK();
    if (this->ContinueModal()) Record(this->m_hWnd);
  }
  void OnCancel() override {
    Record(nullptr);
    Base::OnCancel();
  }
};

class CLPColorDialog : public CRecordedWhileOpen<CColorDialog, &CLivePlotApp::SetOpenColorDialog> {
  DECLARE_DYNAMIC(CLPColorDialog)
 public:
  explicit CLPColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
};

class CLPFileDialog : public CRecordedWhileOpen<CFileDialog, &CLivePlotApp::SetOpenDialog> {
  DECLARE_DYNAMIC(CLPFileDialog)
 public:
  CLPFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags, LPCSTR lpszFilter,
                CWnd* pParentWnd, const CString& extensionKind);

  CString GetExtensionKind() const { return m_strExtensionKind; }
  // The file the checks look at for a chosen path.
  static CString CheckedPath(const CString& chosen, const CString& extensionKind);

 protected:
  // TRUE keeps the dialog open.
  BOOL OnFileNameOK() override;

 private:
  CString m_strExtensionKind;
};

class CLPPrintDialog : public CRecordedWhileOpen<CWsDlgLPPrint, &CLivePlotApp::SetOpenDialog> {
  DECLARE_DYNAMIC(CLPPrintDialog)
 public:
  explicit CLPPrintDialog(BOOL bPrintSetupOnly,
                          DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                          PD_NOSELECTION,
                          CWnd* pParentWnd = nullptr);
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace lpdialogs {

// While it lives the registry's entries of the program's colour dialog (CWsDlgLPColor), the text export's
// save dialog (CModDlgExportFile, run as a CLPFileDialog in the folder it is given) and the view's print
// dialog (CWsDlgLPPrint) are these, and the graph dialogs' entries (graphdialogentries.h) with them; at
// its end the entries it replaced come back.
class CommonDialogEntries {
 public:
  CommonDialogEntries();
  ~CommonDialogEntries();
  CommonDialogEntries(const CommonDialogEntries&) = delete;
  CommonDialogEntries& operator=(const CommonDialogEntries&) = delete;

 private:
  CModuleDialogs::Factory<CWsDlgLPColor> m_color;
  CModuleDialogs::Factory<CModDlgExportFile> m_file;
  CModuleDialogs::Factory<CWsDlgLPPrint> m_print;
  // The graph list editor and the graph settings dialogs.
  GraphDialogEntries m_graphs;
};

}  // namespace lpdialogs
