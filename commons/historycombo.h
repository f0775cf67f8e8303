// CHistoryCombo: a drop-down combo box that remembers what the user typed: the newest entry on top, no
// entry twice (compared without regard to case), at most a maximum number of entries (10 unless set), and
// the text last shown. The history is kept in the application's profile under a section and a key prefix
// (entries prefix0, prefix1, ... newest first), in an object stream, in one delimited text, or taken from
// the framework's recent-file list.
//
// The window is a plain drop-down combo box ("COMBOBOX" with CBS_DROPDOWN). Entries live in the window and
// are lost with it unless saved. The edit field refuses the characters set with SetInvalidChars once the
// box has been subclassed (SubclassWindow, SubclassDlgItem, a dialog's DDX_Control). User-interface
// thread only.
#pragma once

#include "commons/editfilename.h"
#include "platform/base/archive.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/recentfilelist.h"

class CHistoryCombo : public CComboBoxEx {
  DECLARE_SERIAL(CHistoryCombo)
 public:
  // allowSort 0 takes the sorting style away from the window when it is created.
  explicit CHistoryCombo(int allowSort = 0);
  ~CHistoryCombo() override;

  // The characters the edit field refuses, with a beep. Kept for a field attached later.
  void SetInvalidChars(LPCSTR chars);

  // Puts the text, trimmed of blanks, at the top and selects it; an entry of the same text further down
  // goes, and the oldest entries beyond the maximum drop off. The new entry's index, or the box's error
  // value when it could not be inserted.
  int AddString(LPCSTR text);
  // Adds the box's current text; with ignoreEmpty set an empty text is not added.
  void StoreValue(int ignoreEmpty = 1);
  // Sets the maximum and deletes the entries beyond it.
  void SetMaxHistoryItems(int n);

  // Fills the box with the list's names in their order; selects the first when asked. The box's text.
  CString LoadHistory(CRecentFileList* list, int selectFirst = 1);
  // Binds the box to the profile section and key prefix and fills it from there (at most the maximum
  // number of entries, up to the first empty one). With saveCurrent, the text last shown is read (and
  // later saved) under currentKey, else the prefix, else "Last". Returns the last value read; a null
  // section or prefix, or an empty section, gives an empty text and changes nothing.
  CString LoadHistory(LPCSTR section, LPCSTR keyPrefix, int saveCurrent = 1, LPCSTR currentKey = nullptr);
  // The object-stream form: the count, the entries newest first, the text last shown. A damaged stream
  // raises CArchiveException and leaves the box empty.
  void LoadHistory(CArchive& ar);
  void SaveHistory(CArchive& ar, int storeCurrent = 1);
  // The profile form, after the profile form of LoadHistory; without it nothing happens. Keys of older,
  // longer histories are deleted.
  void SaveHistory(int storeCurrent = 1);
  // Empties the box; with removeFromProfile also the bound profile keys.
  void ClearHistory(int removeFromProfile = 1);

  // Fills the box from the pieces of the text between runs of the delimiter characters (CR and LF when
  // none are given); a null or empty text changes nothing. A current text not in the list is shown in the
  // edit field.
  void LoadHistoryFromText(LPCSTR text, LPCSTR current = nullptr, LPCSTR delimiters = nullptr);
  // Joins the entries with the delimiter (CR LF when none) into `out`; returns the text the box showed
  // before storeCurrent added it.
  CString SaveHistoryToText(CString& out, int storeCurrent = 1, LPCSTR delimiter = nullptr);

  void Serialize(CArchive& ar) override;

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // Attaches the edit field to the box's first child window, the field of a drop-down box.
  void PreSubclassWindow() override;
  // The field gets back the selection it had when it last lost the focus, the caret at its start.
  afx_msg void OnSetFocus();
  DECLARE_MESSAGE_MAP()

 private:
  // Widens the dropped list to its widest entry; it never narrows.
  void AdjustWidth();
  // The key of the text last shown.
  CString CurrentValueKey() const;
  // Shows the text: selects the equal entry, or, when none and the box has an edit field, puts the text
  // there.
  void ShowCurrent(LPCSTR text);

  CEditFileName m_edit;
  CString m_strInvalidChars;
  CString m_strSection;
  CString m_strKeyPrefix;
  CString m_strCurrentKey;
  int m_bSaveCurrent = 1;
  int m_nMaxHistoryItems = 10;
  int m_bAllowSortStyle;
};

namespace commons {

// Reads a history in the object-stream form: the count, each entry, and the text last shown. Raises
// CArchiveException (or the file's exception) on a damaged or short stream; counts are checked against
// what the stream still holds before anything is kept.
void ReadHistoryArchive(CArchive& ar, CStringArray& entries, CString& last);

}  // namespace commons
