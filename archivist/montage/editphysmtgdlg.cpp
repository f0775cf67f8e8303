// The physical montage editor's dialog: filling and saving, the electrode list, adding from the picture,
// through the electrode definition editor, inserting and deleting, the coordinate systems, closing,
// printing and help. The entry points are in editphysmtgentry.cpp.
#include "archivist/montage/editphysmtgdlg.h"

#include <memory>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/database/quilmaramodes.h"
#include "archivist/montage/editelectrodedlg.h"
#include "archivist/montage/elecmapwnd.h"
#include "archivist/montage/montagenames.h"
#include "archivist/montage/physmtggrid.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/ui/app.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/windowdc.h"
#include "prompter/kvmsgbox.h"
#include "wavestore/model/elecgroup.h"

namespace {

constexpr char kEditPhysMtgDlgUnit[] = "editphysmtgdlg";
constexpr char kEditPhysMtgDlgHelpTopic[] = "ARCHIVIST_IDD_EDITPHYSICALMONTAGE";
// OnInitDialog compares this with the program's mode; in that mode the body picture is shown
// whichever picture fits the electrodes best.
constexpr UINT kEditPhysMtgDlgSleepMode = 3;
constexpr UINT kEditPhysMtgDlgBodyMap = 4;
// Picture types run from 0 to 4. The button table below is indexed by type, so a new type needs a
// button there and a handler that calls LoadPic.
constexpr UINT kMapTypes = 5;

// The picture radio buttons, by picture type 0 to 4.
constexpr int kEditPhysMtgDlgMapButtons[kMapTypes] = {IDC_PHYMTG_MAP1020A, IDC_PHYMTG_MAP1020B, IDC_PHYMTG_MAP1010A,
                                        IDC_PHYMTG_MAP1010B, IDC_PHYMTG_MAPBODY};
// Controls that change the montage: disabled while the dialog only shows it.
constexpr int kEditControls[] = {IDC_PHYMTG_NAME,  IDC_PHYMTG_MAPTYPE, IDOK,          IDC_PHYMTG_ADD,
                                 IDC_PHYMTG_INSERT, IDC_PHYMTG_EDIT,   IDC_PHYMTG_DELETE, IDC_PHYMTG_ADDALL};

// List columns: titles and widths (per cent).
constexpr UINT kEditPhysMtgDlgColumnFormat = 9;
constexpr UINT kNumberTitle = 22250;
constexpr UINT kNameTitle = 22269;
constexpr UINT kGridXTitle = 22252;
constexpr UINT kGridYTitle = 22253;
constexpr UINT kThetaTitle = 22261;
constexpr UINT kPhiTitle = 22262;

// Messages.
constexpr UINT kEditPhysMtgDlgNotDeleted = 22263;
constexpr UINT kEditPhysMtgDlgNameExists = 22264;
constexpr UINT kEditPhysMtgDlgAskSaveForPrint = 22265;
constexpr UINT kElectrodeExists = 22268;
constexpr UINT kNoInsertPlace = 22270;
constexpr UINT kEditPhysMtgDlgAskDelete = 22327;
constexpr UINT kAskSave = 23136;
constexpr UINT kEditPhysMtgDlgAskAbandon = 23237;
constexpr UINT kPlaceRange = 23363;
constexpr UINT kEditPhysMtgDlgDeleting = 23578;
constexpr UINT kNameReservedByGroup = 60051;

// The field of an unplaced electrode.
constexpr char kNoPlace[] = " - ";

int AskPhysMontage(UINT text, UINT type) { return AfxMessageBox(ArchivistLoadString(text), type); }

}  // namespace

// The Edit button and a double click in the list share one handler. Clicks in the picture arrive
// as WM_ELECTRODEMAP_CLICK from the child map window.
BEGIN_MESSAGE_MAP(CEditPhysicalMontageDialog, CArchivistDialog)
  ON_BN_CLICKED(IDC_PHYMTG_ADD, OnAddElectrode)
  ON_BN_CLICKED(IDC_PHYMTG_INSERT, OnInsertElectrode)
  ON_BN_CLICKED(IDC_PHYMTG_EDIT, OnEditElectrode)
  ON_LBN_DBLCLK(IDC_PHYMTG_ELECTRODES, OnEditElectrode)
  ON_BN_CLICKED(IDC_PHYMTG_DELETE, OnDeleteElectrode)
  ON_BN_CLICKED(IDC_PHYMTG_ADDALL, OnAddAllElectrode)
  ON_BN_CLICKED(IDC_PHYMTG_PRINTPREVIEW, OnPrintpreview)
  ON_BN_CLICKED(IDC_PHYMTG_CANCEL, OnClickCancel)
  ON_BN_CLICKED(IDC_PHYMTG_HELP, OnHelpbuttoneditphy)
  ON_WM_HELPINFO()
  ON_LBN_SELCHANGE(IDC_PHYMTG_ELECTRODES, OnSelChangeChanList)
  ON_CBN_SELCHANGE(IDC_PHYMTG_MAPTYPE, OnSelchangeMaptype)
  ON_EN_CHANGE(IDC_PHYMTG_NAME, OnChangeMontagename)
  ON_BN_CLICKED(IDC_PHYMTG_MAP1020A, On1020A)
  ON_BN_CLICKED(IDC_PHYMTG_MAP1020B, On1020B)
  ON_BN_CLICKED(IDC_PHYMTG_MAP1010A, On1010A)
  ON_BN_CLICKED(IDC_PHYMTG_MAP1010B, On1010B)
  ON_BN_CLICKED(IDC_PHYMTG_MAPBODY, OnBody)
  ON_WM_DESTROY()
  ON_MESSAGE(WM_ELECTRODEMAP_CLICK, OnSelect)
END_MESSAGE_MAP()

CEditPhysicalMontageDialog::CEditPhysicalMontageDialog(CKorvantaDatabase* database, int ownerIsPatient, CWnd* parent)
    : CArchivistDialog(IDD_EDITPHYSICALMONTAGE, parent), m_bOwnerIsPatient(ownerIsPatient), m_pDatabase(database) {
  KVT_ASSERT(database && database->IsOpen(), kEditPhysMtgDlgUnit);
  m_name.SetInvalidChars(montagenames::kRefusedChars, 1);
}

CEditPhysicalMontageDialog::CEditPhysicalMontageDialog(CWnd* parent)
    : CArchivistDialog(IDD_EDITPHYSICALMONTAGE, parent) {}

// DestroyMapWindow sets the pointer to null, so this frees a map only if OnDestroy did not get to
// it.
CEditPhysicalMontageDialog::~CEditPhysicalMontageDialog() { delete m_pMap; }

// Fills the three parallel grid arrays (column, row, placed) from the angles of the montage. In
// the grid system they have one entry per electrode, in list order, and adding, inserting and
// deleting must keep them in step.
void CEditPhysicalMontageDialog::ThetaPhiToXY(CMontage* montage) {
  if (montage) physgrid::ThetaPhiToXY(*montage, m_x, m_y, m_placed);
}

// The way back from the grid arrays to the angles of m_montage. On false the user has already been
// told that a place is out of range, so the caller just stops.
bool CEditPhysicalMontageDialog::XYTOThetaPhi() {
  if (physgrid::XYToThetaPhi(m_montage, m_x, m_y, m_placed)) return true;
  AfxMessageBox(ArchivistLoadString(kPlaceRange), MB_OK);
  return false;
}

// ---- Filling and saving ----------------------------------------------------------------------------------

void CEditPhysicalMontageDialog::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  // The list paints its column titles with its own font, which the platform's dialogs do not hand to their
  // controls: it gets the template's font before it is attached.
  if (!m_electrodes.GetSafeHwnd() && !m_listFont.GetSafeHandle() && m_listFont.CreatePointFont(80, "Arial")) {
    // This must come before the DDX_Control calls. Once those have attached the list, the
    // condition above fails, so later exchanges do not set the font again. The size 80 is in
    // tenths of a point, so it gives 8 points.
    if (CWnd* list = GetDlgItem(IDC_PHYMTG_ELECTRODES))
      list->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_listFont.GetSafeHandle()), FALSE);
  }
  DDX_Control(pDX, IDC_PHYMTG_NAME, m_name);
  DDX_Control(pDX, IDC_PHYMTG_MAPTYPE, m_mapType);
  DDX_Control(pDX, IDC_PHYMTG_ELECTRODES, m_electrodes);
  // Saving takes only the name and the coordinate system from the controls; electrodes are changed
  // in m_montage as they are edited. The map window goes too, and the filling direction creates a
  // new one.
  if (pDX->m_bSaveAndValidate) {
    CString name;
    m_name.GetWindowText(name);
    m_montage.SetMontageName(name);
    m_montage.SetMapType(ComboMapType());
    DestroyMapWindow();
    return;
  }
  // SetWindowText raises EN_CHANGE, and without this guard OnChangeMontagename would mark a
  // freshly opened montage as changed.
  m_bLoading = 1;
  m_name.SetWindowText(m_montage.GetMontageName());
  m_mapType.ResetContent();
  // The strings go in by ascending system value, so that the combo index is the value itself.
  // SetCurSel below and ComboMapType rely on this, so the combo must not sort its entries.
  for (UINT type = kNoCoordinates; type <= kGrid; ++type) m_mapType.AddString(KvtGetMapTypeName(type));
  m_mapType.SetCurSel(static_cast<int>(m_montage.GetMapType()));
  m_bLoading = 0;

  // The map window covers the inside of its frame, below the frame's title (as in the recording montage
  // editor: the platform's dialogs have no caption inside their window rectangle to offset it by).
  GetDlgItem(IDC_PHYMTG_MAPFRAME)->GetWindowRect(&m_mapRect);
  ScreenToClient(&m_mapRect);
  const CSize frameSize = m_mapRect.Size();
  // A frame of 200 by 150 pixels leaves a map of 190 by 133: 5 off the left, right and bottom, 12
  // off the top. The region keeps the size of the whole frame, taken before shrinking.
  m_mapRect.DeflateRect(5, 12, 5, 5);
  // A region object can hold one handle only, and this code runs again on each change of the
  // coordinate system, so the old region has to go first.
  if (m_mapRegion.GetSafeHandle()) m_mapRegion.DeleteObject();
  m_mapRegion.CreateRectRgn(0, 0, frameSize.cx, frameSize.cy);

  const UINT system = m_montage.GetMapType();
  // The columns depend on the coordinate system, so they are rebuilt on each filling. The widths
  // add up to 100 with two place columns (20 + 30 + 25 + 25); without coordinates only number and
  // name are added.
  m_electrodes.RemoveColumn();
  m_electrodes.AddColumn(ArchivistLoadString(kNumberTitle), 20, kEditPhysMtgDlgColumnFormat);
  m_electrodes.AddColumn(ArchivistLoadString(kNameTitle), 30, kEditPhysMtgDlgColumnFormat);
  if (system == kSphere) {
    m_electrodes.AddColumn(ArchivistLoadString(kThetaTitle), 25, kEditPhysMtgDlgColumnFormat);
    m_electrodes.AddColumn(ArchivistLoadString(kPhiTitle), 25, kEditPhysMtgDlgColumnFormat);
  } else if (system == kGrid) {
    m_electrodes.AddColumn(ArchivistLoadString(kGridXTitle), 25, kEditPhysMtgDlgColumnFormat);
    m_electrodes.AddColumn(ArchivistLoadString(kGridYTitle), 25, kEditPhysMtgDlgColumnFormat);
    // Must run before the rows are added, because Format reads the grid places from these arrays
    // and not from the montage.
    ThetaPhiToXY(&m_montage);
  }
  m_electrodes.ResetContent();
  for (UINT i = 0; i < m_montage.GetNumElectrodes(); ++i) m_electrodes.AddString(Format(i));
  SelectAlone(0);
  UpdateEditButtons();
  m_name.LimitText(kMaxNameLength);
  // This comes after UpdateEditButtons and before the map is created. Both UpdateEditButtons and
  // SetMapTypeMode return at once when read-only, so nothing enables these controls again.
  if (m_bReadOnly)
    for (int id : kEditControls) GetDlgItem(id)->EnableWindow(FALSE);
  CreateMapWindow();
}

// Replaces any existing map and picks its picture by name matches, ignoring case. With 12, 19, 19,
// 5 and 0 matches, picture 1 wins, since only a higher count replaces the choice. Without any
// match picture 0 remains.
void CEditPhysicalMontageDialog::CreateMapWindow() {
  DestroyMapWindow();
  m_pMap = new CElectrodeMapWnd;
  // The picture with the most of the montage's electrodes; the earlier one on a tie.
  UINT chosen = 0, most = 0;
  for (UINT type = 0; type < kMapTypes; ++type) {
    // The definition can be loaded and searched before the map has a window, so all five pictures
    // are tried on the one object without any flicker.
    m_pMap->SetMapDef(type);
    UINT count = 0;
    for (UINT e = 0; e < m_montage.GetNumElectrodes(); ++e) {
      const CString name = m_montage.GetElectrodeName(e);
      for (UINT m = 0; m < m_pMap->GetNumElectrodes(); ++m)
        if (name.CompareNoCase(m_pMap->GetElectrodeNameAt(m)) == 0) ++count;
    }
    if (count > most) {
      most = count;
      chosen = type;
    }
  }
  m_pMap->SetMapDef(chosen);
  CheckMapButton(chosen);
  SetMapTypeMode();
  m_pMap->Create(WS_CHILD | WS_VISIBLE, m_mapRect, this, 0, TRUE);
}

// The window is destroyed while its C++ object still exists, then the object is deleted. Calling
// this again does nothing, which the several callers (saving, refilling, closing) depend on.
void CEditPhysicalMontageDialog::DestroyMapWindow() {
  if (!m_pMap) return;
  if (m_pMap->GetSafeHwnd()) m_pMap->DestroyWindow();
  delete m_pMap;
  m_pMap = nullptr;
}

// Sets each button explicitly, because CheckDlgButton does not clear the others of a group as a
// click by the user does.
void CEditPhysicalMontageDialog::CheckMapButton(UINT mapType) {
  for (UINT type = 0; type < kMapTypes; ++type)
    CheckDlgButton(kEditPhysMtgDlgMapButtons[type], type == mapType ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CEditPhysicalMontageDialog::OnInitDialog() {
  // IsNameRefused lets this name pass, so that a montage keeping its name does not clash with its
  // own stored entry.
  m_strOpenedName = m_montage.GetMontageName();
  CArchivistDialog::OnInitDialog();
  const bool complete = m_montage.GetMontageName()[0] != '\0' && m_electrodes.GetCount() > 0;
  GetDlgItem(IDC_PHYMTG_PRINTPREVIEW)->EnableWindow(complete && !m_bReadOnly);
  // Shown again after a store failed: the user's changes are still to be stored, so OK is offered.
  if (m_bChanged && !m_bReadOnly) SetFlagOfChanging();
  // Runs after the base class has filled the dialog, so it overrides the picture CreateMapWindow
  // chose. LoadPic does not touch the radio buttons, hence the separate call.
  if (CQuilmaraModes::GetMode() == kEditPhysMtgDlgSleepMode) {
    LoadPic(kEditPhysMtgDlgBodyMap);
    CheckMapButton(kEditPhysMtgDlgBodyMap);
  }
  return TRUE;
}

void CEditPhysicalMontageDialog::OnDestroy() {
  // The map is a child window, so it is taken down before the base class handles the end of its
  // parent.
  DestroyMapWindow();
  CArchivistDialog::OnDestroy();
}

void CEditPhysicalMontageDialog::LoadPic(UINT mapType) {
  if (!m_pMap) return;
  m_pMap->SetMapDef(mapType);
  if (m_pMap->GetSafeHwnd()) m_pMap->RedrawWindow(nullptr, &m_mapRegion, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
}

void CEditPhysicalMontageDialog::On1020A() { LoadPic(0); }
void CEditPhysicalMontageDialog::On1020B() { LoadPic(1); }
void CEditPhysicalMontageDialog::On1010A() { LoadPic(2); }
void CEditPhysicalMontageDialog::On1010B() { LoadPic(3); }
void CEditPhysicalMontageDialog::OnBody() { LoadPic(kEditPhysMtgDlgBodyMap); }

// ---- The electrode list ----------------------------------------------------------------------------------

CString CEditPhysicalMontageDialog::Format(UINT i, bool placeholder) const {
  // A row is its fields joined by tabs, in the order of the columns set up in DoDataExchange.
  // Index 0 is shown as number 1.
  const UINT system = m_montage.GetMapType();
  const UINT number = i + 1;
  CString row;
  // A placeholder stands for an electrode still to be defined, so i may lie past the end of the
  // montage. It must return before anything is read from m_montage.
  if (placeholder) {
    if (system == kNoCoordinates)
      row.Format("%u\t%s", number, "");
    else
      row.Format("%u\t%s\t%s\t%s", number, "", kNoPlace, kNoPlace);
    return row;
  }
  const CString name = m_montage.GetElectrodeName(i);
  // A group has no single place, so its two place fields show its numbers of rows and columns
  // instead, or 0 when no group object is found.
  if (CElecGroup::IsElecGroup(name)) {
    const CElecGroup* group = m_montage.GetElecGroupAt(static_cast<int>(i));
    row.Format("%u\t%s\t%d\t%d", number, name.GetString(), group ? group->GetNumRow() : 0,
               group ? group->GetNumCol() : 0);
    return row;
  }
  const INT_PTR at = static_cast<INT_PTR>(i);
  if (system == kSphere) {
    const CPolar3D position = m_montage.GetElectrodePosition(i);
    // A negative radius marks an electrode without a place. Otherwise the angles are shown with
    // two decimals, so 45 appears as 45.00.
    if (position.radius < 0)
      row.Format("%u\t%s\t%s\t%s", number, name.GetString(), kNoPlace, kNoPlace);
    else
      row.Format("%u\t%s\t%6.2f\t%6.2f", number, name.GetString(), position.theta, position.phi);
  } else if (system == kGrid) {
    // The bounds check covers grid arrays that are shorter than the montage; such an electrode is
    // shown as unplaced.
    if (at < m_placed.GetSize() && m_placed[at])
      row.Format("%u\t%s\t%u\t%u", number, name.GetString(), m_x[at], m_y[at]);
    else
      row.Format("%u\t%s\t%s\t%s", number, name.GetString(), kNoPlace, kNoPlace);
  } else {
    row.Format("%u\t%s", number, name.GetString());
  }
  return row;
}

void CEditPhysicalMontageDialog::SelectAlone(int row) {
  // Index -1 addresses all rows of a multiple selection list. A row out of range, such as -1 or 0
  // in an empty list, leaves nothing selected.
  m_electrodes.SetSel(-1, FALSE);
  if (row >= 0 && row < m_electrodes.GetCount()) m_electrodes.SetSel(row, TRUE);
}

// The list allows several selected rows; the topmost one counts as current, and -1 means none.
int CEditPhysicalMontageDialog::CurrentRow() {
  for (int row = 0; row < m_electrodes.GetCount(); ++row)
    if (m_electrodes.GetSel(row) > 0) return row;
  return -1;
}

UINT CEditPhysicalMontageDialog::ComboMapType() const {
  const int selected = m_mapType.GetCurSel();
  // With nothing chosen the combo reports a negative index, which is taken as a montage without
  // coordinates.
  return selected < 0 ? kNoCoordinates : static_cast<UINT>(selected);
}

// OK needs a name and at least one list row. OnCancel and OnClickCancel read the state of the OK
// button to decide whether to ask the user, so enabling it elsewhere changes how the dialog
// closes.
void CEditPhysicalMontageDialog::SetFlagOfChanging() {
  SetChanged();
  CString name;
  m_name.GetWindowText(name);
  const BOOL complete = !name.IsEmpty() && m_electrodes.GetCount() > 0;
  GetDlgItem(IDOK)->EnableWindow(complete);
  GetDlgItem(IDC_PHYMTG_PRINTPREVIEW)->EnableWindow(complete);
  SetMapTypeMode();
}

void CEditPhysicalMontageDialog::UpdateEditButtons() {
  if (m_bReadOnly) return;
  const int selected = m_electrodes.GetSelCount();
  // Editing needs exactly one row. Inserting accepts several and uses the topmost; deleting works
  // through all of them.
  GetDlgItem(IDC_PHYMTG_EDIT)->EnableWindow(selected == 1);
  GetDlgItem(IDC_PHYMTG_INSERT)->EnableWindow(selected > 0);
  GetDlgItem(IDC_PHYMTG_DELETE)->EnableWindow(selected > 0);
}

void CEditPhysicalMontageDialog::SetMapTypeMode() {
  // The combo stays disabled while the dialog only shows the montage.
  if (m_bReadOnly) return;
  // The coordinate system may be changed only while no electrode has a place, since existing
  // places belong to the present system. One placed electrode is enough to lock the combo, and an
  // empty list frees it.
  bool free = true;
  if (m_electrodes.GetCount() > 0) {
    if (m_montage.GetMapType() == kSphere) {
      for (UINT i = 0; i < m_montage.GetNumElectrodes() && free; ++i)
        free = m_montage.GetElectrodePosition(i).radius == -1;
    } else if (ComboMapType() == kGrid) {
      for (INT_PTR i = 0; i < m_placed.GetSize() && free; ++i) free = m_placed[i] == 0;
    } else {
      // Without coordinates the combo is left as it is.
      return;
    }
  }
  m_mapType.EnableWindow(free);
}

// The number is part of the row text, so a shift means rebuilding the rows. With five electrodes
// and start 2, rows 4, 3 and 2 are removed, then electrodes 2 to 4 are appended as numbers 3 to 5.
// A start outside the list returns 0 and changes nothing.
int CEditPhysicalMontageDialog::ReNumberElectrodeList(int start) {
  const int count = m_electrodes.GetCount();
  if (start < 0 || start >= count) return 0;
  // Rebuilding loses the selection, so the current row is remembered by index. Of several selected
  // rows only the topmost is selected again.
  const int current = CurrentRow();
  // Going from the end upwards keeps the indexes of the rows still to be removed valid.
  for (int row = count - 1; row >= start; --row) m_electrodes.DeleteString(static_cast<UINT>(row));
  for (UINT i = static_cast<UINT>(start); i < m_montage.GetNumElectrodes(); ++i) m_electrodes.AddString(Format(i));
  SelectAlone(current);
  return 1;
}

void CEditPhysicalMontageDialog::OnSelChangeChanList() { UpdateEditButtons(); }

void CEditPhysicalMontageDialog::OnChangeMontagename() {
  if (!m_bLoading) SetFlagOfChanging();
}

// ---- Adding from the picture -----------------------------------------------------------------------------

LRESULT CEditPhysicalMontageDialog::OnSelect(WPARAM flags, LPARAM name) {
  // Double clicks add nothing.
  if (!(flags & ELECTRODEMAP_SINGLE) || !name) return 0;
  // The low 12 bits of flags carry the electrode's index in the picture, so at most 4095; the name
  // comes as a pointer to a CString.
  OnElectrodeAdd(static_cast<UINT>(flags & 0xFFF), *reinterpret_cast<const CString*>(name));
  return 0;
}

void CEditPhysicalMontageDialog::OnElectrodeAdd(UINT index, LPCSTR name) {
  // Radius -1 means no place. The electrode stays so in the grid system, on the body picture, and
  // when the index lies beyond the position table, because the tables hold head positions as
  // angles.
  CPolar3D position(-1, 0, 0);
  if (ComboMapType() != kGrid) {
    const bool head1020 = IsDlgButtonChecked(IDC_PHYMTG_MAP1020A) || IsDlgButtonChecked(IDC_PHYMTG_MAP1020B);
    const bool head1010 = IsDlgButtonChecked(IDC_PHYMTG_MAP1010A) || IsDlgButtonChecked(IDC_PHYMTG_MAP1010B);
    // Both pictures of a pair share one table, so the index in the picture must equal the index in
    // the table.
    if (head1020 && index < kNum1020Electrodes) position = k1020ElectrodePositions[index];
    if (head1010 && index < kNum1010Electrodes) position = k1010ElectrodePositions[index];
  }
  AddElectrode(name, position);
}

// Adds one electrode at the end, after refusing names already present in any case and names
// reserved by a group. The checks come first, so a refusal leaves montage, arrays and list
// untouched.
void CEditPhysicalMontageDialog::AddElectrode(LPCSTR name, CPolar3D position) {
  if (m_bReadOnly) return;
  auto refuse = [this](UINT text) {
    // OnAddAllElectrode sets m_bQuiet, as otherwise each electrode already in the montage would
    // bring up a message box.
    if (!m_bQuiet) AfxMessageBox(ArchivistLoadString(text), MB_OK);
  };
  for (UINT i = 0; i < m_montage.GetNumElectrodes(); ++i) {
    const CString entry = m_montage.GetElectrodeName(i);
    if (entry.CompareNoCase(name) == 0) {
      refuse(kElectrodeExists);
      return;
    }
  }
  for (UINT i = 0; i < m_montage.GetNumElectrodes(); ++i) {
    const CElecGroup* group = m_montage.GetElecGroupAt(static_cast<int>(i));
    if (!group) continue;
    // Group entries carry square brackets in their names, and the check wants the bare name: [AB]
    // becomes AB.
    CString bare = m_montage.GetElectrodeName(i);
    bare.Remove('[');
    bare.Remove(']');
    if (CElecGroup::CheckNameReservedInGroup(bare, name, group->GetNumRow(), group->GetNumCol())) {
      refuse(kNameReservedByGroup);
      return;
    }
  }
  if (!m_montage.AddElectrode(name, position)) return;
  const UINT added = m_montage.GetNumElectrodes() - 1;
  // The grid arrays must grow before Format is called for the new row. A new electrode starts
  // without a place, so column and row 0 mean nothing yet.
  if (ComboMapType() == kGrid) {
    m_x.SetAtGrow(added, 0);
    m_y.SetAtGrow(added, 0);
    m_placed.SetAtGrow(added, 0);
  }
  SelectAlone(m_electrodes.AddString(Format(added)));
  SetFlagOfChanging();
  UpdateEditButtons();
}

void CEditPhysicalMontageDialog::OnAddAllElectrode() {
  // The index passed on is that of the picture on display, which OnElectrodeAdd matches with the
  // checked radio button to find the position table.
  if (!m_pMap || !m_pMap->GetElectrodeMapDef()) return;
  m_bQuiet = 1;
  for (UINT index = 0; index < m_pMap->GetNumElectrodes(); ++index)
    OnElectrodeAdd(index, m_pMap->GetElectrodeNameAt(index));
  m_bQuiet = 0;
}

// ---- The electrode definition editor ---------------------------------------------------------------------

void CEditPhysicalMontageDialog::OnAddElectrode() {
  // A placeholder row and, for the grid, empty array entries are made first, because the
  // definition editor works on the selected row and receives the arrays. NewElectrode takes both
  // away again if the editor is left without a result.
  const int row = m_electrodes.GetCount();
  if (ComboMapType() == kGrid) {
    m_x.SetAtGrow(row, 0);
    m_y.SetAtGrow(row, 0);
    m_placed.SetAtGrow(row, 0);
  }
  SelectAlone(m_electrodes.AddString(Format(static_cast<UINT>(row), true)));
  NewElectrode();
}

void CEditPhysicalMontageDialog::OnInsertElectrode() {
  int position = 0;
  // An empty list has no row to insert before, so the new electrode becomes the first; otherwise
  // it goes before the topmost selected row.
  if (m_electrodes.GetCount() > 0) {
    position = CurrentRow();
    if (position < 0) {
      AfxMessageBox(ArchivistLoadString(kNoInsertPlace), MB_OK);
      return;
    }
  }
  if (ComboMapType() == kGrid) {
    m_x.InsertAt(position, 0u);
    m_y.InsertAt(position, 0u);
    m_placed.InsertAt(position, 0);
  }
  // The placeholder first shows the number after the last one. Inserting at row 2 of five shows 6,
  // and the renumbering after a successful edit turns rows 2 to 5 into numbers 3 to 6.
  m_electrodes.InsertString(position, Format(static_cast<UINT>(m_electrodes.GetCount()), true));
  SelectAlone(position);
  if (NewElectrode()) {
    CWaitCursor wait;
    ReNumberElectrodeList(position);
  }
}

int CEditPhysicalMontageDialog::NewElectrode() {
  // Read before the editor opens, so that the placeholder can be found again if the edit yields
  // nothing.
  const int row = CurrentRow();
  if (EditCurSelElectrode(1)) {
    UpdateEditButtons();
    return 1;
  }
  if (row < 0) return 0;
  m_electrodes.DeleteString(static_cast<UINT>(row));
  const int count = m_electrodes.GetCount();
  // Selects the row that moved into the gap, or the last one if the placeholder was at the end. In
  // an emptied list this is -1 and selects nothing.
  SelectAlone(row < count ? row : count - 1);
  if (ComboMapType() == kGrid && row < m_x.GetSize()) {
    m_x.RemoveAt(row);
    m_y.RemoveAt(row);
    m_placed.RemoveAt(row);
  }
  return 0;
}

void CEditPhysicalMontageDialog::OnEditElectrode() { EditCurSelElectrode(0); }

int CEditPhysicalMontageDialog::EditCurSelElectrode(int isNew) {
  if (m_bReadOnly) return 0;
  const int row = CurrentRow();
  // Without a current row there is nothing to edit, and 1 keeps NewElectrode from removing a row.
  if (row < 0) return 1;
  const UINT system = ComboMapType();
  std::unique_ptr<CEditElectrodeDialog> editor;
  if (system == kGrid)
    editor = std::make_unique<CEditElectrodeDialog>(kGrid, m_x, m_y, m_placed, row, this);
  else
    editor = std::make_unique<CEditElectrodeDialog>(system, this);
  // The editor works on m_montage directly. A 0 means no change was taken over, and for a new
  // electrode NewElectrode then removes the placeholder.
  if (!editor->Edit(&m_montage, static_cast<UINT>(row), isNew)) return 0;
  const UINT index = static_cast<UINT>(row);
  if (editor->IsElectrode() && system == kGrid) {
    // The editor leaves the grid place in theta (column) and phi (row), radius 1 when placed.
    const CPolar3D place = m_montage.GetElectrodePosition(index);
    // The casts drop any fraction. The values are copied for an unplaced electrode too; m_placed
    // alone decides whether they count.
    m_x[row] = static_cast<UINT>(place.theta);
    m_y[row] = static_cast<UINT>(place.phi);
    m_placed[row] = place.radius != -1 ? 1 : 0;
  }
  // A list box cannot change the text of a row in place, so the row is replaced, which also loses
  // its selection.
  m_electrodes.DeleteString(index);
  m_electrodes.InsertString(row, Format(index));
  SelectAlone(row);
  SetFlagOfChanging();
  return 1;
}

// ---- Deleting --------------------------------------------------------------------------------------------

void CEditPhysicalMontageDialog::OnDeleteElectrode() {
  const bool several = m_electrodes.GetSelCount() > 1;
  const CWinApp* app = AfxGetApp();
  const char* caption = app && app->m_pszAppName ? app->m_pszAppName : "";
  // Exclamation icon, No as default, system modal; several rows add Cancel and the do-not-ask-again box.
  const unsigned int style = several ? 0x1001133u : 0x1134u;
  int first = -1, deleted = 0;
  bool yesToAll = false;
  // The row advances only when it stays in the list. With rows 1 and 2 selected, deleting row 1
  // moves the old row 2 to index 1, which is then examined next.
  for (int row = 0; row < m_electrodes.GetCount();) {
    if (m_electrodes.GetSel(row) <= 0) {
      ++row;
      continue;
    }
    // Stays at the topmost selected row even if the user declines it, so renumbering from here
    // covers every deleted row.
    if (first < 0) first = row;
    const UINT index = static_cast<UINT>(row);
    if (!yesToAll) {
      const CString text = ArchivistLoadString(kEditPhysMtgDlgDeleting) + "\n" + m_montage.GetElectrodeName(index) + "\n\n" +
                           ArchivistLoadString(kEditPhysMtgDlgAskDelete);
      const int answer = KvMsgBox(GetSafeHwnd(), text, caption, style);
      const int button = answer & KVID_BUTTONMASK;
      // A negative answer is no button at all, so its bits must not be read as the
      // do-not-ask-again mark.
      const bool forAll = answer > 0 && (answer & KVID_ASKAGAIN) == KVID_ASKAGAIN;
      if (answer < 0 || button == KVID_CANCEL) break;
      if (button == KVID_NO) {
        // No together with do-not-ask-again ends the run; No alone skips this row. Rows deleted
        // before then stay deleted, and the list is still renumbered below.
        if (forAll) break;
        ++row;
        continue;
      }
      yesToAll = forAll;
    }
    int recordings = 0, references = 0, globals = 0;
    CWaitCursor wait;
    const CElecGroup* group = m_montage.GetElecGroupAt(row);
    // The montage decides first. Only after its success are the row and its grid entries removed,
    // so that index, row and array position keep meaning the same electrode.
    if (m_montage.CarryDeleteElectrode(index, &recordings, &references, &globals, group)) {
      m_electrodes.DeleteString(index);
      if (ComboMapType() == kGrid && row < m_x.GetSize()) {
        m_x.RemoveAt(row);
        m_y.RemoveAt(row);
        m_placed.RemoveAt(row);
      }
      ++deleted;
      continue;
    }
    AfxMessageBox(ArchivistLoadString(kEditPhysMtgDlgNotDeleted), MB_OK);
    // A refused row stays, and the loop goes on with the next selected one.
    ++row;
  }
  if (deleted == 0) return;
  // Does nothing when the deleted rows were the last ones, as first then lies past the end; the
  // remaining numbers are still right.
  ReNumberElectrodeList(first);
  SelectAlone(first);
  SetFlagOfChanging();
  UpdateEditButtons();
}

// ---- Coordinate systems ----------------------------------------------------------------------------------

void CEditPhysicalMontageDialog::OnSelchangeMaptype() {
  m_electrodes.ResetContent();
  // The order matters: saving first puts the typed name and the new system into m_montage, then
  // filling rebuilds columns, rows and map from it. Filling first would set the combo back to the
  // old system.
  UpdateData(TRUE);
  UpdateData(FALSE);
  SetFlagOfChanging();
}

// ---- Closing, printing and help --------------------------------------------------------------------------

bool CEditPhysicalMontageDialog::IsNameRefused(const CString& name) {
  // Without a database there is nothing to compare with. The opened name passes in any case, so a
  // montage opened as Standard may be saved as STANDARD.
  if (!m_pDatabase || name.CompareNoCase(m_strOpenedName) == 0) return false;
  CPhyMtgSet names(m_pDatabase);
  CString filter;
  // Only montages of the same owner are searched, so different owners may use the same name. The
  // comparison is made in code below to ignore case whatever the database does.
  filter.Format("[%s] = ? ORDER BY [%s]", CMontageSet::GetFieldNameDbOwnerId(), CMontageSet::GetFieldNameMontageName());
  names.SetFilter(filter, {Ado::Value(m_montage.GetDbOwnerId())});
  // If the names cannot be read, the name counts as refused, since a duplicate could not be ruled
  // out. The message about an existing name appears only for a real match.
  if (!names.OpenSet()) return true;
  bool taken = false;
  try {
    for (; !taken && !names.IsEOF(); names.MoveNext())
      taken = name.CompareNoCase(names.GetFieldAt(CMontageSet::GetFieldNameMontageName())) == 0;
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    names.Close();
    return true;
  }
  names.Close();
  if (taken) AfxMessageBox(ArchivistLoadString(kEditPhysMtgDlgNameExists), MB_OK);
  return taken;
}

void CEditPhysicalMontageDialog::OnOK() {
  CString name;
  m_name.GetWindowText(name);
  // Each return keeps the dialog open with the user's input. The grid places are turned into
  // angles before the base class ends the dialog, and only after the name has been accepted.
  if (IsNameRefused(name)) return;
  if (ComboMapType() == kGrid && !XYTOThetaPhi()) return;
  CArchivistDialog::OnOK();
}

void CEditPhysicalMontageDialog::OnCancel() {
  // An enabled OK button stands for changes that can be stored. If it is disabled, the dialog
  // closes without a question.
  if (!GetDlgItem(IDOK)->IsWindowEnabled()) {
    EndDialog(IDCANCEL);
    return;
  }
  switch (AskPhysMontage(kAskSave, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    // OnOK may still refuse the name or a grid place, and then the dialog stays open.
    case IDYES: OnOK(); break;
    case IDNO: EndDialog(IDCANCEL); break;
    default: break;
  }
}

void CEditPhysicalMontageDialog::OnClickCancel() {
  // Unlike OnCancel, which also serves the Escape key, the Cancel button offers no saving: it only
  // asks whether to abandon the changes.
  if (GetDlgItem(IDOK)->IsWindowEnabled() && AskPhysMontage(kEditPhysMtgDlgAskAbandon, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  EndDialog(IDCANCEL);
}

void CEditPhysicalMontageDialog::OnPrintpreview() {
  if (m_bChanged) {
    switch (AskPhysMontage(kEditPhysMtgDlgAskSaveForPrint, MB_YESNOCANCEL)) {
      case IDYES: OnOK(); break;
      case IDNO: OnCancel(); break;
      // Cancel returns before the print flag is set, so the dialog stays open and no print is
      // requested.
      default: return;
    }
  } else {
    OnCancel();
  }
  m_bPrintRequired = 1;
}

void CEditPhysicalMontageDialog::OnHelpbuttoneditphy() { HelpFunction(ArchivistGetLibInstance(), kEditPhysMtgDlgHelpTopic); }

BOOL CEditPhysicalMontageDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbuttoneditphy();
  return FALSE;
}
