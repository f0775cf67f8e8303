// The recent-file list of the File menu: full paths, the newest first, kept in the application's profile
// and shown as menu items from a command id on (ID_FILE_MRU_FILE1 and up).
#pragma once

#include "platform/ui/msgmap.h"

class CRecentFileList {
 public:
  // nStart is added to the entry's position for its menu number; the entries are read and written as
  // lpszEntryFormat (a "%d" for the number from 1) in lpszSection. nMaxDispLen limits the menu text of
  // an entry (longer paths lose middle folders, shown as "...").
  CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize, int nMaxDispLen = 30);
  CRecentFileList(const CRecentFileList&) = delete;
  CRecentFileList& operator=(const CRecentFileList&) = delete;

  int GetSize() const { return m_nSize; }
  // nIndex below GetSize(), else CInvalidArgException.
  CString& operator[](int nIndex);

  // The virtual operations in the order that derived lists rely on.
  // Removes the entry; those after it move up.
  virtual void Remove(int nIndex);
  // Puts the path at the top; an entry of the same path (compared without regard to case) is taken out,
  // and the last entry drops off a full list.
  virtual void Add(LPCSTR lpszPathName);
  // The menu text of an entry: the path, without lpszCurDir (nCurDir bytes) when it begins with it, and
  // shortened to the display length. FALSE for an empty entry.
  virtual BOOL GetDisplayName(CString& strName, int nIndex, LPCSTR lpszCurDir, int nCurDir,
                              BOOL bAtLeastName = TRUE) const;
  // Replaces the menu's items from the command's id on by the entries ("&1 <name>", ampersands doubled);
  // without entries the item shows its first text, disabled.
  virtual void UpdateMenu(CCmdUI* pCmdUI);
  virtual void ReadList();
  virtual void WriteList();
  virtual ~CRecentFileList();

 protected:
  CString* m_arrNames;
  CString m_strSectionName;
  CString m_strEntryFormat;
  UINT m_nStart;
  int m_nMaxDisplayLength;
  CString m_strOriginal;  // the item's text before the list filled the menu
  int m_nSize;
};
