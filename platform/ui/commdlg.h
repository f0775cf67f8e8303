// The common dialogs: file open and save, colour, and the folder browser. Each is a dialog window of the
// process (the platform's own, built at run time), so that a derived class's OnInitDialog, OnOK,
// OnCancel and message map run for it and other code can close it with WM_CLOSE (its Cancel).
//
// Paths are Windows-1252 texts of absolute Linux paths. Filter patterns match without regard to case, as
// FindFirstFile does ("*.SIG" lists "x.sig").
#pragma once

#include <string>
#include <vector>

#include "platform/base/com.h"
#include "platform/ui/dialog.h"

// The template ids the common dialogs carry, by which the test driver tells them apart.
#define FILEOPENORD 1536
#define PRINTDLGORD 1538
#define PRNSETUPDLGORD 1539
#define COLORDLGORD 1547
#define FOLDERDLGORD 1548
#define PRNPROPDLGORD 1549

// Control ids of the common dialogs.
#define chx1 0x0410
#define chx2 0x0411
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define stc5 0x0444
#define lst1 0x0460
#define cmb1 0x0470
#define edt1 0x0480
#define edt2 0x0481
#define edt3 0x0482
#define rad1 0x0420
#define rad2 0x0421
#define rad3 0x0422
#define psh1 0x0400
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_CURRENT 709
#define COLOR_ADD 712

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_NOVALIDATE 0x00000100
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLESIZING 0x00800000

struct OPENFILENAME {
  DWORD lStructSize = sizeof(OPENFILENAME);
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  // Pairs of texts (description, patterns separated by ';'), each ending with 0, the list with a further 0.
  LPCSTR lpstrFilter = nullptr;
  LPSTR lpstrCustomFilter = nullptr;
  DWORD nMaxCustFilter = 0;
  DWORD nFilterIndex = 0;  // 1-based; 0 takes the first
  LPSTR lpstrFile = nullptr;
  DWORD nMaxFile = 0;
  LPSTR lpstrFileTitle = nullptr;
  DWORD nMaxFileTitle = 0;
  LPCSTR lpstrInitialDir = nullptr;
  LPCSTR lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0;
  WORD nFileExtension = 0;
  LPCSTR lpstrDefExt = nullptr;
  LPARAM lCustData = 0;
  void* lpfnHook = nullptr;
  LPCSTR lpTemplateName = nullptr;
};
typedef OPENFILENAME* LPOPENFILENAME;

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_ANYCOLOR 0x00000100
#define CC_SOLIDCOLOR 0x00000080

struct CHOOSECOLOR {
  DWORD lStructSize = sizeof(CHOOSECOLOR);
  HWND hwndOwner = nullptr;
  HWND hInstance = nullptr;
  COLORREF rgbResult = 0;
  COLORREF* lpCustColors = nullptr;  // 16 colours
  DWORD Flags = 0;
  LPARAM lCustData = 0;
  void* lpfnHook = nullptr;
  LPCSTR lpTemplateName = nullptr;
};
typedef CHOOSECOLOR* LPCHOOSECOLOR;

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

// The base of the common dialogs: a modal dialog whose template the platform builds.
class CCommonDialog : public CDialog {
  DECLARE_DYNAMIC(CCommonDialog)
 public:
  explicit CCommonDialog(CWnd* pParentWnd);

 protected:
  // Runs the dialog from the built template under the template id that names its kind.
  INT_PTR RunBuilt(const std::vector<BYTE>& dialogTemplate, UINT kindId);
};

class CFileDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  // The filter is given as "description|patterns|...|" ("|" for each 0); the default extension with or
  // without its dot; the file name may hold a folder, which then is the initial folder.
  explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);

  // IDOK with the chosen path in m_ofn.lpstrFile, or IDCANCEL.
  INT_PTR DoModal() override;

  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;  // without the dot
  CString GetFileTitle() const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
  CString GetFolderPath() const { return m_folder; }
  BOOL IsOpenDialog() const { return m_bOpenFileDialog; }

  OPENFILENAME m_ofn;

 protected:
  // Called with the chosen path in m_ofn; TRUE keeps the dialog open.
  virtual BOOL OnFileNameOK();
  BOOL OnInitDialog() override;
  // Takes the typed name: a folder is entered, a pattern filters the list, a file name is checked
  // against the flags and accepted when OnFileNameOK agrees.
  void OnOK() override;

  afx_msg void OnFilterChange();
  afx_msg void OnListChange();
  afx_msg void OnListDoubleClick();
  DECLARE_MESSAGE_MAP()

 private:
  void Fill(const CString& patterns);
  CString CurrentPatterns() const;
  void EnterFolder(const CString& folder);

  BOOL m_bOpenFileDialog;
  std::string m_strFilter;  // the filter with 0 for each "|"
  CString m_strDefExt;
  CString m_folder;
  char m_szFileName[4096] = "";
  char m_szFileTitle[256] = "";
};

class CColorDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CColorDialog)
 public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);

  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_cc.rgbResult; }
  void SetCurrentColor(COLORREF clr);
  // The process's 16 custom colours, which every colour dialog starts with unless told otherwise.
  static COLORREF* GetSavedCustomColors();

  CHOOSECOLOR m_cc;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnComponentChange();
  afx_msg void OnCustomChosen();
  afx_msg void OnAddCustom();
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  COLORREF Typed() const;
  void ShowColor(COLORREF clr);
  void FillCustom();
  HBRUSH m_preview = nullptr;
  int m_nextCustom = 0;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// ---------------------------------------------------------------------------------------------------------
// The folder browser. The item list of a folder is one item holding the folder's path; it is allocated
// with the task allocator, which the caller frees (CoTaskMemFree or CoGetMalloc's Free).

#pragma pack(push, 1)
struct SHITEMID {
  USHORT cb;  // the item's bytes, cb included
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
#pragma pack(pop)
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

typedef int (*BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_SETSELECTION (WM_USER + 102)
#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_EDITBOX 0x00000010
#define BIF_NEWDIALOGSTYLE 0x00000040
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)

struct BROWSEINFO {
  HWND hwndOwner = nullptr;
  LPCITEMIDLIST pidlRoot = nullptr;  // null: the whole file system
  LPSTR pszDisplayName = nullptr;    // MAX_PATH characters: the chosen folder's name
  LPCSTR lpszTitle = nullptr;
  UINT ulFlags = 0;
  BFFCALLBACK lpfn = nullptr;
  LPARAM lParam = 0;
  int iImage = 0;
};
typedef BROWSEINFO* LPBROWSEINFO;

// Null when the user cancels.
LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFO lpbi);
// Copies the item list's path into pszPath (MAX_PATH characters); FALSE for a list that holds none.
BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, LPSTR pszPath);

namespace platform::ui {
// What a folder browser window was asked for (null for other windows), for the test driver.
const BROWSEINFO* FolderBrowserRequest(HWND hDlg);
}  // namespace platform::ui
