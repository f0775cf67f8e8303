// Drop-down lists of catalogue rows that hand back the chosen row's object id ("DbObjId"), so that a dialog
// stores a reference to a staff member or a study type without knowing the tables.
//
// CComboBoxStaff lists the active staff members ("<first name> <last name>"), after up to three fixed entries
// for anybody ("*"), nobody (empty id) and somebody ("!"); its right-click menu sorts by last or first name,
// ascending or descending. Without a catalogue it lists the active members of the staff list saved by the
// data layer as "DbLess_Staff.adtg" in the user's folder (only read here).
//
// Each entry's item data is a number: a fixed entry's is its index; a member's is the number of fixed entries
// plus the position of its row in the record set, which the control keeps open until it is destroyed.
// Missing sets and failed list operations are reported as failed preconditions; the list goes on with what it
// has. User-interface thread only.
#pragma once

#include "archivist/catalog/records/staff.h"
#include "archivist/catalog/records/studytype.h"
#include "archivist/storage/archivistbars.h"
#include "platform/ui/control.h"
#include "platform/ui/msgmap.h"

class CKorvantaDatabase;

#define IDR_STAFF_SORT_MENU 16602
#define ID_STAFF_SORT_LASTNAME 32771
#define ID_STAFF_SORT_FIRSTNAME 32772
#define ID_STAFF_SORT_ASCENDING 32773
#define ID_STAFF_SORT_DESCENDING 32774

class CComboBoxStaff : public CComboBox {
  DECLARE_DYNAMIC(CComboBoxStaff)
 public:
  // No catalogue, nothing listed.
  CComboBoxStaff();
  ~CComboBoxStaff() override;
  CComboBoxStaff(const CComboBoxStaff&) = delete;
  CComboBoxStaff& operator=(const CComboBoxStaff&) = delete;

  // database: not owned, null for the database-less list. all, none and somebody choose the fixed entries;
  // alternativeTexts their second texts. Fills the list, then selects the entry at `selection` (-1: none).
  void Load(CKorvantaDatabase* database, int all, int none, int somebody, int alternativeTexts, int selection);
  // Rebuilds the list in the current sort order and selects the id, or without one (null) the entry that
  // was selected before.
  void Refresh(LPCSTR id);
  // Selects the entry of the id ("*", empty or "!" for the fixed entries); its index, or -1 with nothing
  // selected when no entry has the id.
  int SelectStaff(LPCSTR id);
  // The id of the selected entry; empty when none is selected (a failed precondition) or its row cannot be
  // reached.
  CString GetCurSelStaffDbObjId();

 protected:
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnSortLastName() { SetSortOrder(1, m_bAscending); }
  afx_msg void OnSortFirstName() { SetSortOrder(0, m_bAscending); }
  afx_msg void OnSortAscending() { SetSortOrder(m_bSortByLastName, 1); }
  afx_msg void OnSortDescending() { SetSortOrder(m_bSortByLastName, 0); }
  DECLARE_MESSAGE_MAP()

 private:
  // Refreshes only when an order changes.
  void SetSortOrder(int byLastName, int ascending);
  // The indexes of the none and somebody entries when they are shown.
  int NoneIndex() const { return m_bShowAll ? 1 : 0; }
  int SomebodyIndex() const { return (m_bShowAll ? 1 : 0) + (m_bShowNone ? 1 : 0); }
  // The sets' checks without a catalogue skip the catalogue's open state.
  int SkipDbCheck() const { return m_pDatabase ? 0 : 1; }

  CKorvantaDatabase* m_pDatabase = nullptr;
  CStaffSet* m_pStaffSet = nullptr;
  UINT m_nFixedEntries = 0;
  int m_bShowAll = 0;
  int m_bShowNone = 0;
  int m_bShowSomebody = 0;
  int m_bAlternativeTexts = 0;
  CArchivistMenu m_sortMenu;
  int m_bMenuLoaded = 0;
  int m_bSortByLastName = 1;
  int m_bAscending = 1;
};

// The study types in the order of their set; a catalogue is required.
class CComboBoxStudyType : public CComboBox {
  DECLARE_DYNAMIC(CComboBoxStudyType)
 public:
  CComboBoxStudyType() = default;
  ~CComboBoxStudyType() override;
  CComboBoxStudyType(const CComboBoxStudyType&) = delete;
  CComboBoxStudyType& operator=(const CComboBoxStudyType&) = delete;

  void Load(CKorvantaDatabase* database, int selection);
  // Without a catalogue a failed precondition, and the list stays empty with nothing selected.
  void Refresh(LPCSTR id);
  // A null or empty id, or one not listed, selects nothing and gives -1.
  int SelectStudyType(LPCSTR id);
  CString GetCurSelStudyTypeDbObjId();

 private:
  CKorvantaDatabase* m_pDatabase = nullptr;
  CStudyTypeInfoSet* m_pStudyTypeSet = nullptr;
};
