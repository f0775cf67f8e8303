// The application base of both programs: the framework's application with a one-shot request to open the
// next file read-only (from the command line's "ReadOnly" switch or a "[ReadOnly]" in front of the shell's
// DDE open command), and a recent-file list that shows full paths and a recording folder by its folder.
#pragma once

#include "platform/ui/app.h"
#include "platform/ui/recentfilelist.h"

// The command-line parser that knows the read-only switch.
class CKvtCommandLineInfo : public CCommandLineInfo {
 public:
  CKvtCommandLineInfo() = default;
  ~CKvtCommandLineInfo() override = default;

  // A switch goes to ParseParamFlag, a plain argument to ParseParamNotFlag; the last one turns a file name
  // into the shell command that opens it.
  void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;
  // "ReadOnly" (exactly so, without its "/" or "-") sets m_bReadOnly; other switches are the framework's.
  virtual void ParseParamFlag(const char* pszParam);
  // The framework's: the file name, or the printer, driver and port of a print-to command.
  virtual void ParseParamNotFlag(const char* pszParam);

  BOOL m_bReadOnly = FALSE;
};

// The recent-file list the application base installs: entries are full paths, shown whole (never
// shortened, never relative to the current folder), and a file inside a recording folder is shown as the
// folder. Choosing an entry opens the stored path, not the shown one.
class CRecentFileListFolderBased : public CRecentFileList {
 public:
  CRecentFileListFolderBased(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize,
                             int nMaxDispLen = 30);

  // The current folder and bAtLeastName are not used. FALSE for an empty entry, and for an index outside
  // the list (reported first).
  BOOL GetDisplayName(CString& strName, int nIndex, LPCSTR lpszCurDir, int nCurDir,
                      BOOL bAtLeastName = TRUE) const override;
  // The entries as menu items "&1 <name>" from the command's id on, ampersands in names doubled; an
  // empty list shows the item's own text, disabled.
  void UpdateMenu(CCmdUI* pCmdUI) override;
};

class CKvtWinApp : public CWinApp {
  DECLARE_DYNAMIC(CKvtWinApp)
 public:
  explicit CKvtWinApp(LPCSTR lpszAppName = nullptr);
  ~CKvtWinApp() override;

  void ParseCommandLine(CKvtCommandLineInfo& rCmdInfo);
  // Executes the shell's DDE commands; "[ReadOnly]" anywhere in the text is taken out first and, when an
  // open command remains, makes the next open read-only.
  BOOL OnDDECommand(LPSTR lpszCommand) override;
  // A file-open command sets the read-only request to the parser's flag; other commands leave it. Then
  // the framework carries the command out; its result.
  virtual BOOL ProcessShellCommand(CKvtCommandLineInfo& rCmdInfo);
  // The pending read-only request, which the call clears: the document that opens a file asks once.
  virtual BOOL IsOpenReadOnly();
  // The first time in a run: the application's printer selection made sure of (the print system's
  // default printer when none is chosen) and its orientation set to landscape. Later changes of the
  // orientation by the user stay.
  void SetLandscapeOnce();

 protected:
  // The recent-file list of nMaxMRU entries ("Recent File List", "File%d"; none for 0) read from the
  // application's profile, and "PreviewPages" of "Settings" (default 0). A second call is reported; its
  // list then replaces the first one.
  void LoadStdProfileSettings(UINT nMaxMRU = 4);

  BOOL m_bOpenReadOnly = FALSE;
  BOOL m_bPrinterLandscapeSet = FALSE;

  DECLARE_MESSAGE_MAP()
};
