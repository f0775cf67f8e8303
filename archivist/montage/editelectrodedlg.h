// CEditElectrodeDialog: defines one entry of a physical montage's electrode list, either a single electrode
// (a name and, by the montage's coordinate system, a position) or an electrode group (grid, strip, depth or
// epidural electrode) whose contacts the group names. The physical montage editor opens it to add, insert
// or change an entry; OK changes the montage itself before the dialog closes, Cancel leaves it untouched.
//
// Position kinds: 0 none, 1 sphere angles theta (0 ... 120) and phi (0 ... 360) in degrees, 2 whole-number
// map places X and Y (1 ... 1000). For kind 2 the position keeps X in theta and Y in phi, radius 1 when the
// electrode is placed ("Aktiv") and -1 when not; the caller reads it back from the montage after OK.
//
// The last choices (single electrode or group, and the group's settings) are kept in ElectrodesDef.Ini
// (electrodesdef.h): read when a new entry is made, written after every OK.
//
// Used on the thread that owns the caller's window; the montage and the caller's arrays must outlive Edit.
#pragma once

#include "archivist/storage/archivistdialog.h"
#include "commons/colorbox.h"
#include "platform/base/collections.h"
#include "platform/ui/control.h"
#include "wavestore/model/elecgroup.h"
#include "wavestore/model/physmtg.h"

#define IDD_EDITELECTRODE 16382
#define IDC_ELEC_NAME 22278
#define IDC_ELEC_THETA 22279
#define IDC_ELEC_PHI 22280
#define IDC_ELEC_HELP 22282
#define IDC_ELEC_INCLUDE 22284
#define IDC_ELEC_EXCLUDE 22285
#define IDC_ELEC_THETA_LABEL 22286
#define IDC_ELEC_PHI_LABEL 22287
#define IDC_ELEC_POSITION_BOX 22288
#define IDC_ELEC_ROWS 23510
#define IDC_ELEC_COLUMNS 23511
#define IDC_ELEC_MODE_ELECTRODE 23522
#define IDC_ELEC_MODE_GROUP 23523
#define IDC_ELEC_COLOUR 23524
#define IDC_ELEC_SIZE_LABEL 23525
#define IDC_ELEC_DISTANCE_LABEL 23526
#define IDC_ELEC_ROWS_LABEL 23527
#define IDC_ELEC_COLUMNS_LABEL 23528
#define IDC_ELEC_TYPE_LABEL 23529
#define IDC_ELEC_SEQUENCE_LABEL 23530
#define IDC_ELEC_SEQUENCE_BOX 23531
#define IDC_ELEC_GROUP_NAME 23532
#define IDC_ELEC_TYPE 23533
#define IDC_ELEC_SET_COLOUR 23534
#define IDC_ELEC_ROWWISE 23535
#define IDC_ELEC_COLUMNWISE 23536
#define IDC_ELEC_DISTANCE 23537
#define IDC_ELEC_SIZE 23538
#define IDC_ELEC_CONTACTS 23539
#define IDC_ELEC_IDENT_BOX 23541
#define IDC_ELEC_NAME_LABEL 23542
#define IDC_ELEC_GROUP_NAME_LABEL 23543
#define IDC_ELEC_COLOUR_LABEL 23544
#define IDC_ELEC_PICTURE 23545
#define IDC_ELEC_TOPLEFT 23546
#define IDC_ELEC_TOPRIGHT 23547
#define IDC_ELEC_BOTTOMLEFT 23548
#define IDC_ELEC_BOTTOMRIGHT 23549
#define IDC_ELEC_ORIGIN_LABEL 23550

class CMontage;

class CEditElectrodeDialog : public CArchivistDialog {
 public:
  static constexpr int kMaxNameLength = 8;
  static constexpr int kMaxGroupNameLength = 5;

  // Position kinds 0 and 1.
  CEditElectrodeDialog(UINT kind, CWnd* parent = nullptr);
  // Position kind 2: the place of the entry at `index` comes from the caller's arrays (one element per
  // entry; X, Y and the placed flag); an index outside any of them raises CInvalidArgException. X and Y are
  // read again on OK to find places already given to other entries.
  CEditElectrodeDialog(UINT kind, CArray<UINT, UINT>& x, CArray<UINT, UINT>& y, CArray<int, int>& include, int index,
                       CWnd* parent = nullptr);
  ~CEditElectrodeDialog() override;

  // Entry `index` of the montage, or a new entry to go there (index = count appends). 1 when the dialog
  // ended with OK: the montage then holds the entry.
  int Edit(CMontage* montage, UINT index, int isNew);
  // After Edit: 1 when the entry is a single electrode, 0 for a group.
  int IsElectrode() const { return m_bIsElectrode; }

  // What the dialog paints, onto any context (OnPaint passes its paint context).
  void Paint(CDC& dc);

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

  afx_msg void OnHelpbuttoneditelec();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnRadioInclude();
  afx_msg void OnRadioExclude();
  afx_msg void OnPaint();
  afx_msg void OnSelGroupType();
  afx_msg void OnSelRow();
  afx_msg void OnSelCol();
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnSetColor();
  afx_msg void OnRadioElectrodeGroup();
  afx_msg void OnRadioElectrode();
  afx_msg void OnColumnwise();
  afx_msg void OnRowwise();
  afx_msg void OnTopleft();
  afx_msg void OnTopRight();
  afx_msg void OnBottomLeft();
  afx_msg void OnBottomRight();
  DECLARE_MESSAGE_MAP()

 private:
  void InitControls(int electrode);
  void InitElectrodeControls();
  void InitGroupControls();
  void EnableElectrodeControl(int electrode);
  void EnableNameSequenceControl(int enable);
  void UpdateRowCols();
  void DrawText(CDC& dc);
  void SetOrigin(int origin);
  void SetSequence(int sequence);
  void FillRowList(int selected);
  void ShowPosition();
  // Enables OK when at least one drawn contact is present.
  void EnableOkByContacts();
  CRect ContactRect(int row, int column) const;
  void DrawContact(CDC& dc, int row, int column);
  void OnOkGroup();
  void OnOkElectrode();
  // The polar position or map place read from the fields: false (after the message) when refused.
  bool ReadPolar(CPolar3D& position);
  bool ReadMapPlace(CPolar3D& position);
  // The trimmed text of a field, shown back in it.
  CString TrimmedField(int id);
  CString CurrentName() const;

  CMontage* m_pMontage = nullptr;
  UINT m_nIndex = 0;
  int m_bNew = 1;
  int m_bIsElectrode = 1;
  UINT m_nPosKind = 0;
  CPolar3D m_position{-1, 0, 0};
  int m_bInclude = 0;
  CArray<UINT, UINT>* m_pX = nullptr;
  CArray<UINT, UINT>* m_pY = nullptr;

  CString m_strName;
  CString m_strGroupName;
  int m_nGroupType = CElecGroup::kGrid;
  int m_nRows = 8;
  int m_nColumns = 8;
  int m_nOrigin = 1;
  int m_nSequence = 1;
  CElecGroup::Flags m_flags;
  int m_bContactsClicked = 0;

  // Dialog client coordinates.
  CRect m_drawRect;
  int m_x0 = 0;
  int m_y0 = 0;
  int m_dx = 0;
  int m_dy = 0;
  int m_nDrawnRows = 0;
  int m_nDrawnColumns = 0;

  CColorBox m_colour;
  CComboBox m_type;
  CComboBox m_rows;
  CComboBox m_columns;
};
