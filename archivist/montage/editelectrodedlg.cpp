/*
 * Adds or edits one entry of a montage's electrode list, either a single electrode or a group of
 * contacts drawn as a clickable layout. Edit stores the montage, index and new flag before the
 * dialog opens; the mode flag then decides which controls show, what is painted, which help opens
 * and which OK path runs. In group mode the type, size, numbering and contact flags live in
 * members that the handlers change and that painting and hit-testing share. Each OK path makes its
 * checks before it touches the montage, and a refusal leaves the dialog open.
 */
#include "archivist/montage/editelectrodedlg.h"

#include "archivist/catalog/records/montage.h"
#include "archivist/montage/electrodesdef.h"
#include "archivist/storage/archivistbars.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "platform/base/cnumber.h"
#include "platform/ui/app.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/windowdc.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/rfmt.h"

namespace {

constexpr char kEditElectrodeDlgUnit[] = "EdElec";
constexpr char kHelpElectrode[] = "ARCHIVIST_IDD_EDITELECTRODE";
constexpr char kHelpGroup[] = "ARCHIVIST_IDD_EDITELECTRODE_GROUP";

// Pictures of the single-electrode mode: the half-sphere with theta and phi, the X/Y map.
constexpr UINT kPolarPicture = 16532;
constexpr UINT kMapPicture = 16533;

// Texts.
constexpr UINT kTypeTexts[] = {60032, 60033, 60034, 60035};
constexpr UINT kElectrodesLabel = 60064;
constexpr UINT kRowsLabel = 60065;
constexpr UINT kXLabel = 23366;
constexpr UINT kYLabel = 23367;
constexpr UINT kThetaLabel = 23368;
constexpr UINT kPhiLabel = 23369;

// Messages.
constexpr UINT kXNotWhole = 22255;
constexpr UINT kYNotWhole = 22256;
constexpr UINT kThetaRange = 22257;
constexpr UINT kPhiRange = 22258;
constexpr UINT kNameSyntax = 22266;
constexpr UINT kRenameRefused = 22267;
constexpr UINT kEditElectrodeDlgNameExists = 22268;
constexpr UINT kAskRename = 22330;
constexpr UINT kNameIsMacro = 22350;
constexpr UINT kEditElectrodeDlgPlaceRange = 23363;
constexpr UINT kPlaceTaken = 23364;
constexpr UINT kGroupExists = 60021;
constexpr UINT kAskGroupRename = 60022;
constexpr UINT kDistanceNotNumber = 60046;
constexpr UINT kEditElectrodeDlgNameReservedByGroup = 60051;
constexpr UINT kContactNameExists = 60052;
constexpr UINT kSizeRange = 60053;
constexpr UINT kDistanceRange = 60054;
constexpr UINT kSizeNotBelowDistance = 60055;
constexpr UINT kAskLayoutChange = 60056;
constexpr UINT kSizeNotNumber = 60088;

// EnableElectrodeControl shows this list and hides the next one, or the reverse, so a control that
// belongs to one mode must stand in that mode's list. Controls common to both modes stand in
// neither.
constexpr int kSingleControls[] = {IDC_ELEC_PICTURE,  IDC_ELEC_NAME,        IDC_ELEC_POSITION_BOX,
                                   IDC_ELEC_INCLUDE,  IDC_ELEC_EXCLUDE,     IDC_ELEC_THETA,
                                   IDC_ELEC_PHI,      IDC_ELEC_IDENT_BOX,   IDC_ELEC_NAME_LABEL,
                                   IDC_ELEC_THETA_LABEL, IDC_ELEC_PHI_LABEL};
constexpr int kGroupControls[] = {
    IDC_ELEC_GROUP_NAME_LABEL, IDC_ELEC_GROUP_NAME,    IDC_ELEC_TYPE_LABEL,     IDC_ELEC_ROWS_LABEL,
    IDC_ELEC_COLUMNS_LABEL,    IDC_ELEC_DISTANCE_LABEL, IDC_ELEC_SIZE_LABEL,    IDC_ELEC_COLOUR_LABEL,
    IDC_ELEC_SET_COLOUR,       IDC_ELEC_SIZE,          IDC_ELEC_DISTANCE,       IDC_ELEC_ROWS,
    IDC_ELEC_COLUMNS,          IDC_ELEC_TYPE,          IDC_ELEC_SEQUENCE_LABEL, IDC_ELEC_ROWWISE,
    IDC_ELEC_COLUMNWISE,       IDC_ELEC_COLOUR,        IDC_ELEC_CONTACTS,       IDC_ELEC_SEQUENCE_BOX,
    IDC_ELEC_ORIGIN_LABEL,     IDC_ELEC_TOPLEFT,       IDC_ELEC_TOPRIGHT,       IDC_ELEC_BOTTOMLEFT,
    IDC_ELEC_BOTTOMRIGHT};
// The order defines the origin numbers: entry 0 is origin 1 and entry 3 is origin 4. CornerNumbers
// and DrawText count the corners in the same order.
constexpr int kCorners[] = {IDC_ELEC_TOPLEFT, IDC_ELEC_TOPRIGHT, IDC_ELEC_BOTTOMLEFT, IDC_ELEC_BOTTOMRIGHT};

constexpr COLORREF kPresent = RGB(0, 0, 0);
constexpr COLORREF kAbsent = RGB(192, 192, 192);
constexpr COLORREF kAreaColour = RGB(255, 255, 255);
// Half the width of a contact's ellipse, and half its height (depth electrodes draw flat ellipses).
constexpr int kContactHalfWidth = 5;
constexpr int kContactHalfHeight = 5;
constexpr int kDepthContactHalfHeight = 2;

// Digits and full stops only; the empty text counts as a number (0).
bool IsNumeric(const CString& text) {
  // A minus sign or an exponent fails here, so negative input is refused as not being a number.
  for (int i = 0; i < text.GetLength(); ++i)
    if (!(text[i] >= '0' && text[i] <= '9') && text[i] != '.') return false;
  return true;
}

// A whole number of decimal digits (empty: 0), kept from growing past what the caller's arrays hold; false
// for any other character.
bool ReadWhole(const CString& text, double& value) {
  double whole = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    // Past the limit further digits are still checked but no longer added. For 99999999999 the
    // value stops growing at 9999999999 and is then capped to 4294967295, which the 1 to 1000
    // range of an included place refuses.
    if (whole < 4294967295.0) whole = whole * 10 + (text[i] - '0');
  }
  value = whole < 4294967295.0 ? whole : 4294967295.0;
  return true;
}

void Refuse(UINT id) { AfxMessageBox(ArchivistLoadString(id), MB_OK); }

// The numbers of the four corner contacts (top left, top right, bottom left, bottom right) of an R x C grid
// numbered from the origin corner along the rows (sequence 1) or down the columns (2).
void CornerNumbers(int origin, int sequence, int R, int C, int numbers[4]) {
  // Example with 3 rows and 4 columns and the origin at the top right (2): along the rows the top
  // left gets 4, the bottom right 9 and the bottom left 12; down the columns the top left gets 10,
  // the bottom right 3 and the bottom left again 12.
  const int last = R * C;
  const int rowEnd = C, rowStart = (R - 1) * C + 1;  // along the rows: the first row's end, the last row's start
  const int columnEnd = R, columnStart = (C - 1) * R + 1;
  const bool rowWise = sequence == 1;
  const int across = rowWise ? rowEnd : columnStart;  // the other end of the origin's row
  const int down = rowWise ? rowStart : columnEnd;    // the other end of the origin's column
  // Index of the corner: 0 top left, 1 top right, 2 bottom left, 3 bottom right; the origin gets 1, the
  // corner beside it in its row `across`, the one in its column `down`, the opposite one the last.
  const int o = origin - 1;
  numbers[o] = 1;
  // Bit 0 of a corner's index tells left from right and bit 1 top from bottom, so flipping one bit
  // reaches the neighbour in the row or column and flipping both the opposite corner.
  numbers[o ^ 1] = across;
  numbers[o ^ 2] = down;
  numbers[o ^ 3] = last;
}

}  // namespace

BEGIN_MESSAGE_MAP(CEditElectrodeDialog, CArchivistDialog)
  ON_BN_CLICKED(IDC_ELEC_HELP, OnHelpbuttoneditelec)
  ON_WM_HELPINFO()
  ON_BN_CLICKED(IDC_ELEC_INCLUDE, OnRadioInclude)
  ON_BN_CLICKED(IDC_ELEC_EXCLUDE, OnRadioExclude)
  ON_WM_PAINT()
  ON_CBN_SELCHANGE(IDC_ELEC_TYPE, OnSelGroupType)
  ON_CBN_SELCHANGE(IDC_ELEC_ROWS, OnSelRow)
  ON_CBN_SELCHANGE(IDC_ELEC_COLUMNS, OnSelCol)
  ON_WM_LBUTTONDOWN()
  ON_BN_CLICKED(IDC_ELEC_SET_COLOUR, OnSetColor)
  ON_BN_CLICKED(IDC_ELEC_MODE_GROUP, OnRadioElectrodeGroup)
  ON_BN_CLICKED(IDC_ELEC_MODE_ELECTRODE, OnRadioElectrode)
  ON_BN_CLICKED(IDC_ELEC_COLUMNWISE, OnColumnwise)
  ON_BN_CLICKED(IDC_ELEC_ROWWISE, OnRowwise)
  ON_BN_CLICKED(IDC_ELEC_TOPLEFT, OnTopleft)
  ON_BN_CLICKED(IDC_ELEC_TOPRIGHT, OnTopRight)
  ON_BN_CLICKED(IDC_ELEC_BOTTOMLEFT, OnBottomLeft)
  ON_BN_CLICKED(IDC_ELEC_BOTTOMRIGHT, OnBottomRight)
END_MESSAGE_MAP()

CEditElectrodeDialog::CEditElectrodeDialog(UINT kind, CWnd* parent)
    : CArchivistDialog(IDD_EDITELECTRODE, parent), m_nPosKind(kind) {
  for (auto& row : m_flags)
    for (int& cell : row) cell = 1;
}

CEditElectrodeDialog::CEditElectrodeDialog(UINT kind, CArray<UINT, UINT>& x, CArray<UINT, UINT>& y,
                                           CArray<int, int>& include, int index, CWnd* parent)
    : CEditElectrodeDialog(kind, parent) {
  // GetAt raises the invalid-argument exception for an index outside an array.
  const int placed = include.GetAt(index);
  // The radius serves as a mark: 1 for an entry with a place, -1 for one without. For a map, theta
  // and phi carry x and y.
  m_position = CPolar3D(placed ? 1 : -1, x.GetAt(index), y.GetAt(index));
  m_bInclude = placed;
  // Kept by address and read again when OK checks for a taken place, so both arrays must outlive
  // the dialog. No other constructor sets them, so a dialog of kind 2 has to be built through this
  // one.
  m_pX = &x;
  m_pY = &y;
}

CEditElectrodeDialog::~CEditElectrodeDialog() = default;

// The handlers use the montage through this pointer while the dialog runs, so it must stay alive
// until Edit returns. For a new entry the index is the place to insert at, and an index equal to
// the number of electrodes appends.
int CEditElectrodeDialog::Edit(CMontage* montage, UINT index, int isNew) {
  m_pMontage = montage;
  m_nIndex = index;
  m_bNew = isNew;
  m_bIsElectrode = 1;
  // An existing entry's name decides its mode. A new entry starts as a single electrode, which
  // OnInitDialog may replace by the mode used last.
  if (!isNew) m_bIsElectrode = CElecGroup::IsElecGroup(montage->GetElectrodeName(index)) ? 0 : 1;
  return DoModal() == IDOK ? 1 : 0;
}

void CEditElectrodeDialog::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ELEC_COLOUR, m_colour);
  DDX_Control(pDX, IDC_ELEC_TYPE, m_type);
  DDX_Control(pDX, IDC_ELEC_ROWS, m_rows);
  DDX_Control(pDX, IDC_ELEC_COLUMNS, m_columns);
  DDX_Text(pDX, IDC_ELEC_GROUP_NAME, m_strGroupName);
  DDV_MaxChars(pDX, m_strGroupName, kMaxGroupNameLength);
  DDX_Text(pDX, IDC_ELEC_NAME, m_strName);
}

BOOL CEditElectrodeDialog::OnInitDialog() {
  // Comes first because its data exchange attaches m_columns and the other control members that
  // the lines below use.
  CArchivistDialog::OnInitDialog();
  for (char column = '1'; column <= '8'; ++column) m_columns.AddString(CString(column));
  m_columns.SetCurSel(7);
  GetDlgItem(IDC_ELEC_GROUP_NAME)->SendMessage(EM_LIMITTEXT, kMaxGroupNameLength);
  if (m_bNew) {
    m_bIsElectrode = electrodesdef::ReadLastWasElectrode(m_bIsElectrode);
    GetDlgItem(IDC_ELEC_MODE_ELECTRODE)->EnableWindow(TRUE);
    GetDlgItem(IDC_ELEC_MODE_GROUP)->EnableWindow(TRUE);
  }
  CheckDlgButton(IDC_ELEC_MODE_ELECTRODE, m_bIsElectrode ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_ELEC_MODE_GROUP, m_bIsElectrode ? BST_UNCHECKED : BST_CHECKED);
  // Has to follow the choice of mode above, since it fills only the controls of the mode it is
  // given.
  InitControls(m_bIsElectrode);
  // An existing entry stays what it is.
  if (!m_bNew) GetDlgItem(m_bIsElectrode ? IDC_ELEC_MODE_GROUP : IDC_ELEC_MODE_ELECTRODE)->EnableWindow(FALSE);
  EnableElectrodeControl(m_bIsElectrode);
  GotoDlgCtrl(GetDlgItem(m_bIsElectrode ? IDC_ELEC_NAME : IDC_ELEC_GROUP_NAME));
  // FALSE tells the framework that the focus is already set; TRUE would move it to the first
  // control.
  return FALSE;
}

CString CEditElectrodeDialog::CurrentName() const {
  // A new entry has no name yet, and its index may belong to the entry now at that place or lie
  // one past the last.
  return m_bNew ? CString() : CString(m_pMontage->GetElectrodeName(m_nIndex));
}

void CEditElectrodeDialog::EnableElectrodeControl(int electrode) {
  for (int id : kSingleControls) GetDlgItem(id)->ShowWindow(electrode ? SW_SHOW : SW_HIDE);
  for (int id : kGroupControls) GetDlgItem(id)->ShowWindow(electrode ? SW_HIDE : SW_SHOW);
}

void CEditElectrodeDialog::EnableNameSequenceControl(int enable) {
  for (int id : {IDC_ELEC_ROWWISE, IDC_ELEC_COLUMNWISE}) GetDlgItem(id)->EnableWindow(enable);
  for (int id : kCorners) GetDlgItem(id)->EnableWindow(enable);
  if (enable) return;
  // Types without a choice of numbering show row by row from the top left, the same state that
  // OnSelGroupType gives a newly chosen type. Only the buttons change here; m_nSequence and
  // m_nOrigin are left to the callers.
  CheckDlgButton(IDC_ELEC_ROWWISE, BST_CHECKED);
  CheckDlgButton(IDC_ELEC_COLUMNWISE, BST_UNCHECKED);
  for (int id : kCorners) CheckDlgButton(id, id == IDC_ELEC_TOPLEFT ? BST_CHECKED : BST_UNCHECKED);
}

void CEditElectrodeDialog::InitControls(int electrode) {
  if (electrode)
    InitElectrodeControls();
  else
    InitGroupControls();
}

void CEditElectrodeDialog::ShowPosition() {
  CString text;
  // Shown as whole numbers. On OK the place is read back from these texts, not from m_position.
  text.Format("%.0f", m_position.theta);
  SetDlgItemText(IDC_ELEC_THETA, text);
  text.Format("%.0f", m_position.phi);
  SetDlgItemText(IDC_ELEC_PHI, text);
}

void CEditElectrodeDialog::InitElectrodeControls() {
  if (!m_bNew) {
    m_strName = CurrentName();
    SetDlgItemText(IDC_ELEC_NAME, m_strName);
    // Only kind 1 takes the place from the montage; kind 2 keeps the one its constructor read from
    // the caller's arrays.
    if (m_nPosKind == 1) m_position = m_pMontage->GetElectrodePosition(m_nIndex);
  }
  GetDlgItem(IDC_ELEC_NAME)->SendMessage(EM_LIMITTEXT, kMaxNameLength);
  // Kind 0 has no place to edit, so only the name stays open and OK stores the entry without a
  // place.
  if (m_nPosKind == 0) {
    for (int id : {IDC_ELEC_THETA, IDC_ELEC_PHI, IDC_ELEC_INCLUDE, IDC_ELEC_EXCLUDE, IDC_ELEC_THETA_LABEL,
                   IDC_ELEC_PHI_LABEL, IDC_ELEC_POSITION_BOX})
      GetDlgItem(id)->EnableWindow(FALSE);
    return;
  }
  // For a map the include flag decides; for angles only a radius of exactly 1 counts as placed.
  const bool placed = m_nPosKind == 2 ? m_bInclude != 0 : m_position.radius == 1;
  SetDlgItemText(IDC_ELEC_THETA_LABEL, ArchivistLoadString(m_nPosKind == 2 ? kXLabel : kThetaLabel));
  SetDlgItemText(IDC_ELEC_PHI_LABEL, ArchivistLoadString(m_nPosKind == 2 ? kYLabel : kPhiLabel));
  if (placed) ShowPosition();
  GetDlgItem(IDC_ELEC_THETA)->EnableWindow(placed);
  GetDlgItem(IDC_ELEC_PHI)->EnableWindow(placed);
  CheckDlgButton(IDC_ELEC_INCLUDE, placed ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_ELEC_EXCLUDE, placed ? BST_UNCHECKED : BST_CHECKED);
}

// Takes a list index, which is the row count less one. The length of the list depends on
// m_nGroupType, so the type must be set before the call.
void CEditElectrodeDialog::FillRowList(int selected) {
  m_rows.ResetContent();
  const int limit = CElecGroup::GetRowLimit(m_nGroupType);
  CString item;
  for (int row = 1; row <= limit; ++row) {
    item.Format("%d", row);
    m_rows.AddString(item);
  }
  m_rows.SetCurSel(selected);
}

void CEditElectrodeDialog::SetSequence(int sequence) {
  m_nSequence = sequence;
  CheckDlgButton(IDC_ELEC_ROWWISE, sequence == 1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_ELEC_COLUMNWISE, sequence == 1 ? BST_UNCHECKED : BST_CHECKED);
}

void CEditElectrodeDialog::SetOrigin(int origin) {
  m_nOrigin = origin;
  for (int corner = 1; corner <= 4; ++corner)
    CheckDlgButton(kCorners[corner - 1], corner == origin ? BST_CHECKED : BST_UNCHECKED);
}

void CEditElectrodeDialog::InitGroupControls() {
  // The contacts control only lends its rectangle, turned into client coordinates. UpdateRowCols
  // works out the contact positions from it, so this must be done before that call.
  GetDlgItem(IDC_ELEC_CONTACTS)->GetWindowRect(&m_drawRect);
  ScreenToClient(&m_drawRect);
  m_type.ResetContent();
  for (UINT text : kTypeTexts) m_type.AddString(ArchivistLoadString(text));
  SetDlgItemText(IDC_ELEC_ROWS_LABEL, ArchivistLoadString(kElectrodesLabel));
  double distance = 0, size = 0;
  COLORREF colour = 0;
  if (m_bNew) {
    electrodesdef::GroupSettings settings;
    electrodesdef::ReadGroupSettings(settings);
    m_nGroupType = settings.type;
    m_nRows = settings.rows;
    m_nColumns = settings.columns;
    m_nOrigin = settings.origin;
    m_nSequence = settings.sequence;
    distance = settings.distance;
    size = settings.size;
    colour = settings.colour;
    m_strGroupName.Empty();
  } else {
    const CElecGroup* group = m_pMontage->GetElecGroup(CurrentName());
    KVT_ASSERT(group != nullptr, kEditElectrodeDlgUnit);
    if (!group) return;
    m_strGroupName = group->GetName();
    // The montage's list holds a group's name in brackets; the user edits it without them and
    // OnOkGroup puts them back.
    m_strGroupName.Remove('[');
    m_strGroupName.Remove(']');
    m_nGroupType = group->GetType();
    m_nOrigin = group->GetOriginPoint();
    m_nSequence = group->GetNameSequence();
    m_nRows = group->GetNumRow();
    m_nColumns = group->GetNumCol();
    distance = group->GetInterDistance();
    size = group->GetContactSize();
    colour = group->GetColor();
  }
  SetDlgItemText(IDC_ELEC_GROUP_NAME, m_strGroupName);
  m_type.SetCurSel(m_nGroupType);
  CString text;
  text.Format("%.1f", m_nGroupType == CElecGroup::kEpidural ? 0.0 : distance);
  SetDlgItemText(IDC_ELEC_DISTANCE, text);
  text.Format("%.1f", size);
  SetDlgItemText(IDC_ELEC_SIZE, text);
  m_colour.SetColor(colour);
  // Must run before the contacts of an existing group are read: it marks every contact of the
  // layout as present, which would overwrite them.
  UpdateRowCols();
  if (!m_bNew && m_nGroupType != CElecGroup::kEpidural) {
    const CElecGroup* group = m_pMontage->GetElecGroup(CurrentName());
    // An existing group may lack some contacts, so all flags are cleared and only those it has are
    // set. Positions count from 1, with x as the row and y as the column: the contact at (2, 3)
    // sets m_flags[1][2]. The bounds test keeps the writes inside the array.
    for (auto& row : m_flags)
      for (int& cell : row) cell = 0;
    for (int e = 0; e < group->GetElectrodeCount(); ++e) {
      const CPoint* place = group->GetElectrodeAt(e)->GetPosition();
      if (place->x >= 1 && place->x <= CElecGroup::kMaxRows && place->y >= 1 && place->y <= CElecGroup::kMaxColumns)
        m_flags[place->x - 1][place->y - 1] = 1;
    }
  }
  if (m_nGroupType == CElecGroup::kGrid) SetDlgItemText(IDC_ELEC_ROWS_LABEL, ArchivistLoadString(kRowsLabel));
  GetDlgItem(IDC_ELEC_DISTANCE)->EnableWindow(m_nGroupType != CElecGroup::kEpidural);
  EnableNameSequenceControl(m_nGroupType == CElecGroup::kGrid);
  m_columns.EnableWindow(m_nGroupType == CElecGroup::kGrid);
  m_columns.SetCurSel(m_nColumns - 1);
  FillRowList(m_nRows - 1);
  // Follows EnableNameSequenceControl, which may have reset the buttons, so that these and the
  // members agree in the end.
  SetSequence(m_nSequence);
  SetOrigin(m_nOrigin);
}

// Rebuilds flags and geometry after a change of type or size. Every contact within the new size
// becomes present again, so contacts clicked away before are back; a caller that wants others must
// set them after this call.
void CEditElectrodeDialog::UpdateRowCols() {
  // Has no drawn contacts, so the flags are all cleared and OK is available without any.
  if (m_nGroupType == CElecGroup::kEpidural) {
    for (auto& row : m_flags)
      for (int& cell : row) cell = 0;
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    return;
  }
  m_nDrawnRows = m_nRows;
  m_nDrawnColumns = m_nGroupType == CElecGroup::kGrid ? m_nColumns : 1;
  for (int i = 0; i < CElecGroup::kMaxRows; ++i)
    for (int j = 0; j < CElecGroup::kMaxColumns; ++j) m_flags[i][j] = i < m_nRows && j < m_nColumns ? 1 : 0;
  GetDlgItem(IDOK)->EnableWindow(TRUE);
  const int left = m_drawRect.left, top = m_drawRect.top;
  const int W = m_drawRect.Width(), H = m_drawRect.Height();
  switch (m_nGroupType) {
    case CElecGroup::kGrid:
      // The pitch of an 8 x 8 grid whatever the size: smaller grids take the top left part of the area.
      if (m_nDrawnRows == 1) {
        // A single row is centred, and the step is 0 because there is no second row to reach. A
        // single column below is treated alike.
        m_y0 = top + H / 2;
        m_dy = 0;
      } else {
        m_y0 = top + 17;
        // Eight rows have seven gaps: an area 171 high gives a step of 20, which puts the eighth
        // row 157 below the top.
        m_dy = (H - 31) / 7;
      }
      if (m_nDrawnColumns == 1) {
        m_x0 = left + W / 2;
        m_dx = 0;
      } else {
        m_x0 = left + 16;
        m_dx = (W - 31) / 7;
      }
      break;
    case CElecGroup::kStrip:
      m_x0 = left + W / 2;
      m_dx = 0;
      m_y0 = top + 7;
      // Eleven gaps make room for twelve contacts: an area 123 high gives a step of 10 and puts
      // the twelfth 117 below the top. The seventeen gaps of the default case make room for
      // eighteen.
      m_dy = (H - 13) / 11;
      break;
    default:
      m_x0 = left + W / 2;
      m_dx = 0;
      m_y0 = top + 9;
      m_dy = (H - 13) / 17;
      break;
  }
  // The background need not be erased, since Paint fills the whole drawing area itself.
  Invalidate(FALSE);
}

// Keeps a drawn group without any contact from being confirmed. It runs after clicks;
// UpdateRowCols needs no such test because it always leaves contacts present.
void CEditElectrodeDialog::EnableOkByContacts() {
  bool any = false;
  for (int i = 0; i < m_nDrawnRows && i < CElecGroup::kMaxRows; ++i)
    for (int j = 0; j < m_nDrawnColumns && j < CElecGroup::kMaxColumns; ++j) any = any || m_flags[i][j] == 1;
  GetDlgItem(IDOK)->EnableWindow(any);
}

// Used for drawing and for hit-testing, so a click counts exactly where the contact is drawn. Row
// and column count from 0: with m_x0 at 100 and a step of 20, column 2 reaches from 135 to 145.
CRect CEditElectrodeDialog::ContactRect(int row, int column) const {
  const int x = m_x0 + column * m_dx, y = m_y0 + row * m_dy;
  const int halfHeight = m_nGroupType == CElecGroup::kLine ? kDepthContactHalfHeight : kContactHalfHeight;
  return CRect(x - kContactHalfWidth, y - halfHeight, x + kContactHalfWidth, y + halfHeight);
}

void CEditElectrodeDialog::DrawContact(CDC& dc, int row, int column) {
  const COLORREF colour = m_flags[row][column] ? kPresent : kAbsent;
  CPen pen(PS_SOLID, 3, colour);
  CBrush brush(colour);
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush* oldBrush = dc.SelectObject(&brush);
  dc.Ellipse(ContactRect(row, column));
  // The old objects go back before the pen and brush are destroyed, because a GDI object must not
  // be deleted while a device context still has it selected.
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
}

void CEditElectrodeDialog::OnPaint() {
  CPaintDC dc(this);
  Paint(dc);
}

void CEditElectrodeDialog::Paint(CDC& dc) {
  if (m_bIsElectrode) {
    if (m_nPosKind != 1 && m_nPosKind != 2) return;
    CArchivistBitmap picture;
    CDC memory;
    if (!picture.LoadBitmap(m_nPosKind == 1 ? kPolarPicture : kMapPicture) || !memory.CreateCompatibleDC(&dc)) return;
    BITMAP size{};
    picture.GetBitmap(&size);
    CRect frame;
    GetDlgItem(IDC_ELEC_PICTURE)->GetWindowRect(&frame);
    ScreenToClient(&frame);
    CBitmap* old = memory.SelectObject(&picture);
    dc.BitBlt(frame.left, frame.top, frame.Width(), size.bmHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    return;
  }
  // Filled before the epidural return, so that the drawing of the type chosen before disappears.
  dc.FillSolidRect(&m_drawRect, kAreaColour);
  if (m_nGroupType == CElecGroup::kEpidural) return;
  m_nDrawnRows = m_nRows;
  m_nDrawnColumns = m_nGroupType == CElecGroup::kGrid ? m_nColumns : 1;
  const int R = m_nDrawnRows, C = m_nDrawnColumns;
  CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
  // The connecting lines come first so that the contacts, drawn last, cover them.
  for (int i = 0; i < R; ++i) {
    dc.MoveTo(m_x0, m_y0 + i * m_dy);
    dc.LineTo(m_x0 + (C - 1) * m_dx, m_y0 + i * m_dy);
  }
  for (int j = 0; j < C; ++j) {
    dc.MoveTo(m_x0 + j * m_dx, m_y0);
    dc.LineTo(m_x0 + j * m_dx, m_y0 + (R - 1) * m_dy);
  }
  CFont font;
  font.CreateFont(12, 0, 0, 0, FW_LIGHT, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
  CFont* oldFont = dc.SelectObject(&font);
  DrawText(dc);
  for (int i = 0; i < R && i < CElecGroup::kMaxRows; ++i)
    for (int j = 0; j < C && j < CElecGroup::kMaxColumns; ++j) DrawContact(dc, i, j);
  dc.SelectObject(oldFont);
  dc.SelectObject(oldPen);
}

void CEditElectrodeDialog::DrawText(CDC& dc) {
  const int R = m_nDrawnRows, C = m_nDrawnColumns;
  const CPoint corners[4] = {{m_x0 - 15, m_y0 - 17},
                             {m_x0 + (C - 1) * m_dx - 4, m_y0 - 17},
                             {m_x0 - 15, m_y0 + (R - 1) * m_dy + 5},
                             {m_x0 + (C - 1) * m_dx - 4, m_y0 + (R - 1) * m_dy + 5}};
  auto write = [&dc](CPoint at, int number) {
    CString text;
    text.Format("( %d )", number);
    dc.TextOut(at.x, at.y, text);
  };
  // These types form one column numbered from the top, so a single 1 beside the first contact is
  // enough.
  if (m_nGroupType != CElecGroup::kGrid) {
    write(CPoint(m_x0 - 25, m_y0 - 5), 1);
    return;
  }
  // The origin indexes the corner arrays here and in CornerNumbers, so a value outside 1 to 4 must
  // not get past this point.
  if (m_nOrigin < 1 || m_nOrigin > 4) return;
  // With one row or one column, two corners are the same contact and would get its number twice,
  // so only the 1 at the origin is written.
  if (R == 1 || C == 1) {
    write(corners[m_nOrigin - 1], 1);
    return;
  }
  int numbers[4];
  CornerNumbers(m_nOrigin, m_nSequence, R, C, numbers);
  for (int corner = 0; corner < 4; ++corner) write(corners[corner], numbers[corner]);
}

void CEditElectrodeDialog::OnRadioElectrode() {
  m_bIsElectrode = 1;
  InitControls(1);
  CheckDlgButton(IDC_ELEC_MODE_ELECTRODE, BST_CHECKED);
  CheckDlgButton(IDC_ELEC_MODE_GROUP, BST_UNCHECKED);
  Invalidate();
  EnableElectrodeControl(1);
}

void CEditElectrodeDialog::OnRadioElectrodeGroup() {
  m_bIsElectrode = 0;
  // Loads the stored settings again and empties the name, so group input made before a switch to
  // the other mode is dropped.
  InitControls(0);
  CheckDlgButton(IDC_ELEC_MODE_GROUP, BST_CHECKED);
  CheckDlgButton(IDC_ELEC_MODE_ELECTRODE, BST_UNCHECKED);
  Invalidate();
  EnableElectrodeControl(0);
}

void CEditElectrodeDialog::OnRadioInclude() {
  // Brings a place back into the fields: a new entry starts at 0, 0, an existing one of kind 1
  // returns to the montage's place, and one of kind 2 to the place taken from the caller's arrays.
  if (m_nPosKind == 1) m_position = m_bNew ? CPolar3D(1, 0, 0) : m_pMontage->GetElectrodePosition(m_nIndex);
  if (m_nPosKind == 2 && m_bNew) m_position = CPolar3D(1, 0, 0);
  if (m_nPosKind == 1 || m_nPosKind == 2) ShowPosition();
  CheckDlgButton(IDC_ELEC_EXCLUDE, BST_UNCHECKED);
  GetDlgItem(IDC_ELEC_THETA)->EnableWindow(TRUE);
  GetDlgItem(IDC_ELEC_PHI)->EnableWindow(TRUE);
}

void CEditElectrodeDialog::OnRadioExclude() {
  // OK reads both fields even for an excluded entry, so they must hold valid numbers.
  SetDlgItemText(IDC_ELEC_THETA, "0");
  SetDlgItemText(IDC_ELEC_PHI, "0");
  CheckDlgButton(IDC_ELEC_INCLUDE, BST_UNCHECKED);
  GetDlgItem(IDC_ELEC_THETA)->EnableWindow(FALSE);
  GetDlgItem(IDC_ELEC_PHI)->EnableWindow(FALSE);
}

void CEditElectrodeDialog::OnSelGroupType() {
  const int type = m_type.GetCurSel();
  switch (type) {
    case CElecGroup::kGrid:
      // Each type starts at full size: a grid with 8 by 8, the others with as many contacts as
      // GetRowLimit allows in one column.
      m_nRows = m_nColumns = 8;
      break;
    case CElecGroup::kStrip:
    case CElecGroup::kLine:
    case CElecGroup::kEpidural:
      m_nRows = CElecGroup::GetRowLimit(type);
      m_nColumns = 1;
      break;
    default:
      // Also reached with -1 when the list has no selection; no member has been changed by then.
      KVT_ASSERT(false, kEditElectrodeDlgUnit);
      return;
  }
  // Has to be set before FillRowList and UpdateRowCols, which both read it.
  m_nGroupType = type;
  if (type == CElecGroup::kEpidural) SetDlgItemText(IDC_ELEC_DISTANCE, "0.0");
  SetOrigin(1);
  SetSequence(1);
  SetDlgItemText(IDC_ELEC_ROWS_LABEL, ArchivistLoadString(type == CElecGroup::kGrid ? kRowsLabel : kElectrodesLabel));
  GetDlgItem(IDC_ELEC_CONTACTS)->ShowWindow(type == CElecGroup::kEpidural ? SW_HIDE : SW_SHOW);
  EnableNameSequenceControl(type == CElecGroup::kGrid);
  m_columns.EnableWindow(type == CElecGroup::kGrid);
  m_columns.SetCurSel(m_nColumns - 1);
  GetDlgItem(IDC_ELEC_DISTANCE)->EnableWindow(type != CElecGroup::kEpidural);
  FillRowList(m_nRows - 1);
  UpdateRowCols();
}

void CEditElectrodeDialog::OnSelRow() {
  const int selected = m_rows.GetCurSel();
  // Without a selection the index is -1 and the old count stays.
  if (selected >= 0) m_nRows = selected + 1;
  UpdateRowCols();
}

void CEditElectrodeDialog::OnSelCol() {
  const int selected = m_columns.GetCurSel();
  if (selected >= 0) m_nColumns = selected + 1;
  UpdateRowCols();
}

void CEditElectrodeDialog::OnLButtonDown(UINT flags, CPoint point) {
  if (!m_bIsElectrode && m_nGroupType != CElecGroup::kEpidural) {
    CClientDC dc(this);
    for (int i = 0; i < m_nDrawnRows && i < CElecGroup::kMaxRows; ++i) {
      for (int j = 0; j < m_nDrawnColumns && j < CElecGroup::kMaxColumns; ++j) {
        if (!ContactRect(i, j).PtInRect(point)) continue;
        m_flags[i][j] = m_flags[i][j] ? 0 : 1;
        // Makes OnOkGroup ask before it replaces an existing group. It stays set even if a second
        // click brings the contact back.
        m_bContactsClicked = 1;
        // Drawn at once through the client device context, so one click does not repaint the whole
        // layout.
        DrawContact(dc, i, j);
      }
    }
    if (IsDlgButtonChecked(IDC_ELEC_MODE_GROUP)) EnableOkByContacts();
  }
  CArchivistDialog::OnLButtonDown(flags, point);
}

void CEditElectrodeDialog::OnSetColor() {
  CColorDialog dialog(0, CC_FULLOPEN, this);
  if (dialog.DoModal() != IDOK) return;
  m_colour.SetColor(dialog.GetColor());
}

void CEditElectrodeDialog::OnRowwise() {
  SetSequence(1);
  // A repaint is enough, here and in the handlers that follow: the numbering moves the corner
  // numbers but leaves the contact flags as they are, so UpdateRowCols must not run.
  Invalidate(FALSE);
}

void CEditElectrodeDialog::OnColumnwise() {
  SetSequence(2);
  Invalidate(FALSE);
}

void CEditElectrodeDialog::OnTopleft() {
  SetOrigin(1);
  Invalidate(FALSE);
}

void CEditElectrodeDialog::OnTopRight() {
  SetOrigin(2);
  Invalidate(FALSE);
}

void CEditElectrodeDialog::OnBottomLeft() {
  SetOrigin(3);
  Invalidate(FALSE);
}

void CEditElectrodeDialog::OnBottomRight() {
  SetOrigin(4);
  Invalidate(FALSE);
}

void CEditElectrodeDialog::OnHelpbuttoneditelec() {
  HelpFunction(ArchivistGetLibInstance(), m_bIsElectrode ? kHelpElectrode : kHelpGroup);
}

BOOL CEditElectrodeDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbuttoneditelec();
  return TRUE;
}

// Writes the trimmed text back so that the user sees the very name that is checked and stored.
// Only spaces are removed, not tabs.
CString CEditElectrodeDialog::TrimmedField(int id) {
  CString text;
  GetDlgItemText(id, text);
  text.Trim(' ');
  SetDlgItemText(id, text);
  return text;
}

void CEditElectrodeDialog::OnOK() {
  // Stays open when the exchange refuses the data. The base class's OnOK is not called, as it
  // would close the dialog whatever the checks find; both paths end the dialog themselves.
  if (!UpdateData(TRUE)) return;
  if (m_bIsElectrode)
    OnOkElectrode();
  else
    OnOkGroup();
}

void CEditElectrodeDialog::OnOkGroup() {
  // A list without a selection gives 0 here, which the test below refuses.
  const int rows = m_rows.GetCurSel() + 1, columns = m_columns.GetCurSel() + 1;
  KVT_ASSERT(rows >= 1 && columns >= 1, kEditElectrodeDlgUnit);
  if (rows < 1 || columns < 1) return;
  const CString name = TrimmedField(IDC_ELEC_GROUP_NAME);
  if (!CCReformater::ValidateElectrodeName(name)) {
    Refuse(kNameSyntax);
    return;
  }
  const CString bracketed = "[" + name + "]";
  // Compared without regard to case, so a change of case alone does not count as a new name.
  const int nameChanged = m_bNew || bracketed.CompareNoCase(CurrentName()) != 0;
  for (UINT i = 0; i < m_pMontage->GetNumElectrodes(); ++i) {
    // The entry being edited may keep its name. For a new entry nothing is skipped, because its
    // index belongs to another entry or to none.
    if (i == m_nIndex && !nameChanged) continue;
    const CString entry = m_pMontage->GetElectrodeName(i);
    if (entry.CompareNoCase(bracketed) == 0) {
      Refuse(kGroupExists);
      return;
    }
    // Tests the existing entry against the names this group reserves at its size; OnOkElectrode
    // makes the same test the other way round.
    if (CElecGroup::CheckNameReservedInGroup(name, entry, rows, columns)) {
      Refuse(kContactNameExists);
      return;
    }
  }
  const int type = m_type.GetCurSel();
  KVT_ASSERT(type >= CElecGroup::kGrid && type <= CElecGroup::kEpidural, kEditElectrodeDlgUnit);
  if (type < CElecGroup::kGrid || type > CElecGroup::kEpidural) return;
  CString distanceText, sizeText;
  GetDlgItemText(IDC_ELEC_DISTANCE, distanceText);
  GetDlgItemText(IDC_ELEC_SIZE, sizeText);
  distanceText.Trim(' ');
  sizeText.Trim(' ');
  const bool epidural = type == CElecGroup::kEpidural;
  // The empty text is tested apart because IsNumeric accepts it.
  if (!epidural && (distanceText.IsEmpty() || !IsNumeric(distanceText))) {
    Refuse(kDistanceNotNumber);
    return;
  }
  if (sizeText.IsEmpty() || !IsNumeric(sizeText)) {
    Refuse(kSizeNotNumber);
    return;
  }
  // An epidural line has no inter-contact distance.
  const double distance = epidural ? 0.0 : platform::StrToDoubleC(distanceText);
  const double size = platform::StrToDoubleC(sizeText);
  if (size < 1 || size > 10) {
    Refuse(kSizeRange);
    return;
  }
  if (!epidural && (distance < 1 || distance > 20)) {
    Refuse(kDistanceRange);
    return;
  }
  // Equal values are refused too: size 5 needs a distance above 5. The range tests before this one
  // include their limits, 1 and 10 for the size, 1 and 20 for the distance.
  if (!epidural && size >= distance) {
    Refuse(kSizeNotBelowDistance);
    return;
  }
  // Belongs to this method until the montage accepts it: each way out before that deletes it, and
  // after success it must not be deleted here.
  auto* group = new CElecGroup(bracketed, type, rows, columns, &m_flags, distance, size, m_colour.GetColor(),
                               m_nSequence, m_nOrigin);
  if (m_bNew) {
    const int added = m_nIndex == m_pMontage->GetNumElectrodes() ? m_pMontage->AddElectrode(group)
                                                                 : m_pMontage->InsertElectrode(m_nIndex, group);
    if (!added) {
      delete group;
      return;
    }
  } else {
    const CElecGroup* current = m_pMontage->GetElecGroupAt(static_cast<int>(m_nIndex));
    KVT_ASSERT(current != nullptr, kEditElectrodeDlgUnit);
    if (!current) {
      delete group;
      return;
    }
    UINT question = 0;
    // The question about the layout comes before the one about the name, so changing both asks
    // only once. A change of distance, size or colour alone asks nothing.
    if (m_bContactsClicked || type != current->GetType() || m_nSequence != current->GetNameSequence() ||
        rows != current->GetNumRow() || columns != current->GetNumCol() || m_nOrigin != current->GetOriginPoint())
      question = kAskLayoutChange;
    else if (nameChanged)
      question = kAskGroupRename;
    if (question && AfxMessageBox(ArchivistLoadString(question), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
      delete group;
      return;
    }
    int replaced = 0;
    {
      // The inner block ends the wait cursor before a refusal shows its message.
      CWaitCursor wait;
      replaced = m_pMontage->ReplaceElecGroupAt(m_nIndex, group);
    }
    // The montage did not take the group: whatever refused it, the dialog stays open.
    if (!replaced) {
      delete group;
      Refuse(kRenameRefused);
      return;
    }
  }
  electrodesdef::GroupSettings settings;
  settings.type = type;
  settings.rows = rows;
  settings.columns = columns;
  settings.distance = distance;
  settings.size = size;
  settings.colour = m_colour.GetColor();
  settings.sequence = m_nSequence;
  settings.origin = m_nOrigin;
  // Written after an edit as well as after an addition, and only once the montage has taken the
  // group.
  electrodesdef::WriteGroup(settings);
  EndDialog(IDOK);
}

// Accepts theta from 0 to 120 and phi from 0 to 360, limits included, and sets position only on
// success. Text that is not a number is replaced by 0, while a number out of range stays in the
// field to be corrected.
bool CEditElectrodeDialog::ReadPolar(CPolar3D& position) {
  CString thetaText, phiText;
  GetDlgItemText(IDC_ELEC_THETA, thetaText);
  GetDlgItemText(IDC_ELEC_PHI, phiText);
  thetaText.Trim(' ');
  phiText.Trim(' ');
  if (!IsNumeric(thetaText)) {
    Refuse(kThetaRange);
    SetDlgItemText(IDC_ELEC_THETA, "0");
    return false;
  }
  if (!IsNumeric(phiText)) {
    Refuse(kPhiRange);
    SetDlgItemText(IDC_ELEC_PHI, "0");
    return false;
  }
  const double theta = platform::StrToDoubleC(thetaText), phi = platform::StrToDoubleC(phiText);
  if (theta < 0 || theta > 120) {
    Refuse(kThetaRange);
    return false;
  }
  if (phi < 0 || phi > 360) {
    Refuse(kPhiRange);
    return false;
  }
  const bool active = IsDlgButtonChecked(IDC_ELEC_INCLUDE) == BST_CHECKED;
  if (active) {
    for (UINT e = 0; e < m_pMontage->GetNumElectrodes(); ++e) {
      // A new entry is not in the montage yet, so the electrode now at its index is a different
      // one and has to be compared.
      if (e == m_nIndex && !m_bNew) continue;
      const CPolar3D other = m_pMontage->GetElectrodePosition(e);
      // Only electrodes with a place can occupy it; those with radius -1 are passed over.
      if (other.radius == 1 && other.theta == theta && other.phi == phi) {
        CString message;
        message.Format(ArchivistLoadString(kPlaceTaken), m_pMontage->GetElectrodeName(e));
        AfxMessageBox(message, MB_OK);
        return false;
      }
    }
  }
  position = CPolar3D(active ? 1 : -1, theta, phi);
  return true;
}

bool CEditElectrodeDialog::ReadMapPlace(CPolar3D& position) {
  CString xText, yText;
  GetDlgItemText(IDC_ELEC_THETA, xText);
  GetDlgItemText(IDC_ELEC_PHI, yText);
  xText.Trim(' ');
  yText.Trim(' ');
  double x = 0, y = 0;
  if (!ReadWhole(xText, x)) {
    Refuse(kXNotWhole);
    return false;
  }
  if (!ReadWhole(yText, y)) {
    Refuse(kYNotWhole);
    return false;
  }
  const bool active = IsDlgButtonChecked(IDC_ELEC_INCLUDE) == BST_CHECKED;
  // Range and clashes matter only for an included entry, so the 0, 0 that OnRadioExclude leaves is
  // accepted and stored as not placed.
  if (active) {
    if (x < 1 || x > 1000 || y < 1 || y > 1000) {
      Refuse(kEditElectrodeDlgPlaceRange);
      return false;
    }
    // The caller's arrays hold one element per entry; while a new entry is made they may already hold its
    // element at the entry's index, ahead of the montage.
    const UINT count = m_pMontage->GetNumElectrodes();
    // The shorter array sets the bound, so an entry without an element in both is passed over
    // instead of being read outside an array.
    const INT_PTR size = m_pX->GetSize() < m_pY->GetSize() ? m_pX->GetSize() : m_pY->GetSize();
    const bool shifted = m_bNew && size > static_cast<INT_PTR>(count);
    for (UINT e = 0; e < count; ++e) {
      if (e == m_nIndex && !m_bNew) continue;
      // Inserting at index 2 with 5 electrodes and 6 elements: electrodes 0 and 1 use their own
      // slots, 2 to 4 use slots 3 to 5, and slot 2, the new entry's own, is never compared.
      const INT_PTR slot = shifted && e >= m_nIndex ? e + 1 : e;
      if (slot >= size || m_pX->GetAt(slot) != x || m_pY->GetAt(slot) != y) continue;
      CString message;
      message.Format(ArchivistLoadString(kPlaceTaken), m_pMontage->GetElectrodeName(e));
      AfxMessageBox(message, MB_OK);
      return false;
    }
  }
  position = CPolar3D(active ? 1 : -1, x, y);
  return true;
}

void CEditElectrodeDialog::OnOkElectrode() {
  const CString name = TrimmedField(IDC_ELEC_NAME);
  if (!CCReformater::ValidateElectrodeName(name)) {
    Refuse(kNameSyntax);
    return;
  }
  const CString current = CurrentName();
  const int nameChanged = m_bNew || name.CompareNoCase(current) != 0;
  for (UINT i = 0; i < m_pMontage->GetNumElectrodes(); ++i) {
    if (i == m_nIndex && !nameChanged) continue;
    const CString entry = m_pMontage->GetElectrodeName(i);
    if (entry.CompareNoCase(name) == 0) {
      Refuse(kEditElectrodeDlgNameExists);
      return;
    }
    if (!CElecGroup::IsElecGroup(entry)) continue;
    const CElecGroup* group = m_pMontage->GetElecGroupAt(static_cast<int>(i));
    KVT_ASSERT(group != nullptr, kEditElectrodeDlgUnit);
    if (!group) continue;
    CString bare = entry;
    bare.Remove('[');
    bare.Remove(']');
    if (CElecGroup::CheckNameReservedInGroup(bare, name, group->GetNumRow(), group->GetNumCol())) {
      Refuse(kEditElectrodeDlgNameReservedByGroup);
      return;
    }
  }
  // Looks through the globals of every reformatted montage of every recording montage. Unlike the
  // tests above, this one also runs when the name has not changed.
  for (UINT r = 0; r < m_pMontage->GetNumRecordingMontages(); ++r) {
    const CRecordingMontage* recording = m_pMontage->GetRecordingMontageAt(static_cast<int>(r));
    for (UINT f = 0; f < recording->GetNumReformatedMontages(); ++f) {
      const CReformatedMontage* reformatted = recording->GetReformatedMontageAt(static_cast<int>(f));
      for (UINT g = 0; g < reformatted->GetNumGlobals(); ++g) {
        if (name.CompareNoCase(reformatted->GetGlobalName(g)) == 0) {
          Refuse(kNameIsMacro);
          return;
        }
      }
    }
  }
  // Kind 0 reads no place and stores this one, whose radius of -1 means not placed.
  CPolar3D position(-1, 0, 0);
  if (m_nPosKind == 1 && !ReadPolar(position)) return;
  if (m_nPosKind == 2 && !ReadMapPlace(position)) return;
  if (m_bNew) {
    const int added = m_nIndex == m_pMontage->GetNumElectrodes()
                          ? m_pMontage->AddElectrode(name, CPolar3D(-1, 0, 0))
                          : m_pMontage->InsertElectrode(m_nIndex, name, CPolar3D(-1, 0, 0));
    // The entry was added without a place; the common SetElectrodePosition below gives it the one
    // that was read, at the same index whether appended or inserted.
    if (!added) return;
  } else if (name != current &&
             AfxMessageBox(ArchivistLoadString(kAskRename), MB_YESNO | MB_ICONQUESTION) == IDYES) {
    // Reached only on Yes. On No the old name stays, but the position is still stored and the
    // dialog closes. The comparison before the question minds case, so changing Fp1 to FP1 asks as
    // well.
    CWaitCursor wait;
    int recordings = 0, reformatted = 0, globals = 0;
    if (!m_pMontage->CarryChangeElectrode(m_nIndex, &recordings, &reformatted, &globals, name, 1, nullptr)) {
      wait.Restore();
      Refuse(kRenameRefused);
      return;
    }
  }
  m_pMontage->SetElectrodePosition(m_nIndex, position);
  if (m_nPosKind == 2) m_bInclude = IsDlgButtonChecked(IDC_ELEC_INCLUDE) == BST_CHECKED;
  electrodesdef::WriteElectrode();
  EndDialog(IDOK);
}
