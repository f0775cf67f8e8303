// CEditPhysicalMontageDialog: the modal editor of a physical montage: its name, its coordinate system (none,
// sphere or grid) and its list of electrodes and electrode groups with their positions. Electrodes are added
// by clicking them on an electrode map picture, all at once from the picture, or through the electrode
// definition editor, which also edits and creates groups.
//
// The dialog never edits the caller's montage in place: the entry points (editphysmtgentry.cpp) load a copy
// that the dialog owns, run the dialog and then store the copy in the catalogue or hand it back. With a
// catalogue the montages of one owner keep unique names (ignoring case); a montage that another workstation
// changed meanwhile is stored under a new name instead of being overwritten.
//
// While the grid is the coordinate system the column (X) and row (Y) of each electrode live in three arrays
// parallel to the electrodes; OK writes them into the montage as sphere positions (physmtggrid.h). Used on
// the thread that owns the caller's window.
#pragma once

#include "archivist/catalog/records/montage.h"
#include "archivist/storage/archivistdialog.h"
#include "commons/editfilename.h"
#include "commons/lstboxex.h"
#include "platform/base/collections.h"
#include "platform/ui/control.h"
#include "platform/ui/gdiobject.h"

#define IDD_EDITPHYSICALMONTAGE 16381
#define IDC_PHYMTG_NAME 21683
#define IDC_PHYMTG_MAPFRAME 21725
#define IDC_PHYMTG_PRINTPREVIEW 21790
#define IDC_PHYMTG_ADDALL 22249
#define IDC_PHYMTG_ELECTRODES 22251
#define IDC_PHYMTG_MAPTYPE 22273
#define IDC_PHYMTG_ADD 22274
#define IDC_PHYMTG_EDIT 22275
#define IDC_PHYMTG_DELETE 22276
#define IDC_PHYMTG_INSERT 22277
#define IDC_PHYMTG_HELP 22283
#define IDC_PHYMTG_MAP1020A 22289
#define IDC_PHYMTG_MAP1020B 22290
#define IDC_PHYMTG_MAP1010A 22291
#define IDC_PHYMTG_MAP1010B 22292
#define IDC_PHYMTG_MAPBODY 22293
#define IDC_PHYMTG_CANCEL 23368

class CElectrodeMapWnd;
class CKorvantaDatabase;

class CEditPhysicalMontageDialog : public CArchivistDialog {
 public:
  // Names hold at most this many characters.
  static constexpr int kMaxNameLength = 16;
  // Coordinate systems (the montage's map type).
  enum : UINT { kNoCoordinates = 0, kSphere = 1, kGrid = 2 };

  // With the catalogue, which must be open (else a failed precondition); the name field refuses the
  // characters of montagenames::kRefusedChars. ownerIsPatient names the owner in the audit entries.
  CEditPhysicalMontageDialog(CKorvantaDatabase* database, int ownerIsPatient, CWnd* parent = nullptr);
  // Without catalogue: every character may be typed and nothing is stored by the dialog.
  explicit CEditPhysicalMontageDialog(CWnd* parent = nullptr);
  ~CEditPhysicalMontageDialog() override;

  // ---- Entry points with the catalogue (0 at once without one) ----
  // A new montage of the owner, stored after OK: 1 when stored; 0 after Cancel or when the table does not
  // open. A montage that cannot be stored shows the dialog again with the user's montage.
  int AddNew(const char* ownerId);
  // Edits the stored montage: 1 when the user's version was stored, in its row or, when another
  // workstation changed the row meanwhile, as a new montage of the owner under a name the user gives (also
  // 1 when the user declines to give one: nothing is stored then). 0 after Cancel, when the row cannot be
  // read or the table does not open. A row another workstation holds shows the dialog again.
  int Edit(CString ownerId, const char* montageId);
  // Shows the stored montage without letting anything change; nothing when the row cannot be read.
  void Show(const char* montageId);

  // ---- Entry points without catalogue ----
  // A new montage (the caller deletes it) after OK, else null. Its owner id is a fresh object id.
  CPhysicalMontage* AddNew();
  // 1 when the dialog ended with OK: the caller's montage is then replaced by the edited copy.
  int Edit(CPhysicalMontage* montage);
  void Show(const CPhysicalMontage* montage);

  // Whether the user left through the print preview button: the caller prints the montage.
  int IsPrintRequired() const { return m_bPrintRequired; }
  // The edited copy; it stays after the entry point returned until the dialog object goes.
  CMontage* GetEditPhyMontage() { return &m_montage; }
  CArray<UINT, UINT>* GetX() { return &m_x; }
  CArray<UINT, UINT>* GetY() { return &m_y; }
  // The grid places of the montage's sphere positions into the dialog's arrays.
  void ThetaPhiToXY(CMontage* montage);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnAddElectrode();
  afx_msg void OnInsertElectrode();
  afx_msg void OnEditElectrode();
  afx_msg void OnDeleteElectrode();
  afx_msg void OnAddAllElectrode();
  afx_msg void OnPrintpreview();
  afx_msg void OnClickCancel();
  afx_msg void OnHelpbuttoneditphy();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnSelChangeChanList();
  afx_msg void OnSelchangeMaptype();
  afx_msg void OnChangeMontagename();
  afx_msg void On1020A();
  afx_msg void On1020B();
  afx_msg void On1010A();
  afx_msg void On1010B();
  afx_msg void OnBody();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnSelect(WPARAM flags, LPARAM name);
  DECLARE_MESSAGE_MAP()

 private:
  // Resets the edited montage to an empty sphere montage of the owner.
  void StartNewMontage(const char* ownerId);
  // Writes the audit entry (string id) for the montage name, with the owner patient's name when the owner
  // is a patient.
  void WriteAudit(UINT textId, const CString& montageName, const char* ownerId);
  // False when a placed electrode has no sphere position (after the message).
  bool XYTOThetaPhi();
  // The row of electrode i, or of a row without electrode yet numbered i + 1.
  CString Format(UINT i, bool placeholder = false) const;
  void AddElectrode(LPCSTR name, CPolar3D position);
  // The electrode of the picture's table index, with its standard position where the picture has one.
  void OnElectrodeAdd(UINT index, LPCSTR name);
  int NewElectrode();
  int EditCurSelElectrode(int isNew);
  int ReNumberElectrodeList(int start);
  void LoadPic(UINT mapType);
  void SetChanged() { m_bChanged = 1; }
  void SetFlagOfChanging();
  void UpdateEditButtons();
  void SetMapTypeMode();
  void SelectAlone(int row);
  // The first selected row, -1 when none.
  int CurrentRow();
  UINT ComboMapType() const;
  // Creates the map window on the picture with the most of the montage's electrodes.
  void CreateMapWindow();
  void DestroyMapWindow();
  void CheckMapButton(UINT mapType);
  // True when the name field differs from the montage's stored name and another montage of the owner
  // bears it (ignoring case), after the message; also true when the names cannot be read.
  bool IsNameRefused(const CString& name);

  int m_bQuiet = 0;
  int m_bPrintRequired = 0;
  int m_bChanged = 0;
  int m_bReadOnly = 0;
  int m_bOwnerIsPatient = 0;
  CMontage m_montage;
  CKorvantaDatabase* m_pDatabase = nullptr;
  CArray<UINT, UINT> m_x;
  CArray<UINT, UINT> m_y;
  CArray<int, int> m_placed;
  CElectrodeMapWnd* m_pMap = nullptr;
  CRect m_mapRect;
  CRgn m_mapRegion;

  // The montage's name when the dialog opened: OK checks a different name against the owner's montages.
  CString m_strOpenedName;
  // Texts set while the controls fill are no changes of the user.
  int m_bLoading = 0;
  CFont m_listFont;
  CEditFileName m_name;
  CComboBox m_mapType;
  CListBoxEx m_electrodes;
};
