/*
 * Lists the storage devices with volume name and free space and leaves the chosen one in
 * m_strDrvVol as a text such as "E: {ARCHIVE1}". UpdateMediaListbox fills the list box and
 * m_arrDrvVol in step, so the index of a row is also the index of its result text; rows must
 * therefore stay in the order they are added. OnOK looks up the selection in that array and keeps
 * the dialog open when there is no volume behind it.
 */
#include "archivist/storage/savetomediadlg.h"

#include <memory>

#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/storagequery.h"
#include "commons/commonsutil.h"
#include "commons/windowhelpers.h"
#include "platform/ui/app.h"
#include "platform/ui/msgmap.h"

namespace {

constexpr UINT IDS_COL_PATH = 23239;
constexpr UINT IDS_COL_MEDIUM = 23329;
constexpr UINT IDS_COL_FREE = 23240;
constexpr UINT IDS_NO_MEDIUM = 61232;
constexpr UINT IDS_NO_VOLUME_ON_PATH = 22335;

constexpr UINT kSaveToMediaDlgColumnFormat = 9;
constexpr COLORREF kLargeBackground = RGB(137, 199, 255);
constexpr COLORREF kLargeButtonFace = RGB(20, 138, 245);
constexpr COLORREF kLargeButtonText = RGB(255, 255, 255);
constexpr COLORREF kLargeTitleText = RGB(0, 82, 155);

}  // namespace

BEGIN_MESSAGE_MAP(CDbSaveToMediaDlg, CArchivistDialog)
  ON_LBN_SELCHANGE(IDC_SAVETOMEDIA_LIST, OnSelchangeMediaList)
  ON_LBN_DBLCLK(IDC_SAVETOMEDIA_LIST, OnDblclkMediaList)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CDbSaveToMediaDlg::CDbSaveToMediaDlg(CWnd* parent, CKorvantaDatabase* catalogue)
    : CArchivistDialog(IDD_SAVETOMEDIA, parent), m_pDatabase(catalogue), m_bLargeForm(0) {}

// The large template is used whatever largeForm holds; the flag decides only on the higher rows,
// the colours and the painted background.
CDbSaveToMediaDlg::CDbSaveToMediaDlg(int largeForm, CWnd* parent, CKorvantaDatabase* catalogue)
    : CArchivistDialog(IDD_SAVETOMEDIA_LARGE, parent), m_pDatabase(catalogue), m_bLargeForm(largeForm) {}

void CDbSaveToMediaDlg::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SAVETOMEDIA_LIST, m_listMedia);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, IDOK, m_btnOk);
  DDX_Control(pDX, IDC_SAVETOMEDIA_TITLE, m_title);
}

BOOL CDbSaveToMediaDlg::OnInitDialog() {
  CArchivistDialog::OnInitDialog();
  if (m_bLargeForm) {
    // The default height is measured on a row of the list itself, with its font.
    m_listMedia.AddString("");
    const int height = m_listMedia.GetItemHeight(0);
    // The measuring row must go again, or it would stand in the list without a partner in
    // m_arrDrvVol.
    m_listMedia.DeleteString(0);
    // Half as high again, in whole pixels: 16 becomes 24, 17 becomes 25. In a list box without
    // variable row heights, index 0 sets the height of all rows.
    m_listMedia.SetItemHeight(0, static_cast<UINT>(height + height / 2));
    for (CDialogButton* button : {&m_btnOk, &m_btnCancel}) {
      button->SetKvtButtonStyle(KVT_BTN_SHADED);
      button->SetKvtBackgroundColor(kLargeButtonFace);
      button->SetKvtTextColor(kLargeButtonText);
    }
    m_title.SetTextClr(kLargeTitleText);
  }
  UpdateMediaListbox();
  return TRUE;
}

void CDbSaveToMediaDlg::UpdateMediaListbox() {
  m_listMedia.RemoveColumn();
  m_listMedia.AddColumn(ArchivistLoadString(IDS_COL_PATH), 50, kSaveToMediaDlgColumnFormat);
  m_listMedia.AddColumn(ArchivistLoadString(IDS_COL_MEDIUM), 30, kSaveToMediaDlgColumnFormat);
  m_listMedia.AddColumn(ArchivistLoadString(IDS_COL_FREE), 20, kSaveToMediaDlgColumnFormat);
  m_listMedia.ResetContent();
  m_arrDrvVol.RemoveAll();

  // Declared outside the block because the device count is read once more after it. The block
  // itself ends the wait cursor before the message box can appear.
  std::unique_ptr<CStorageDeviceQuery> query;
  {
    CWaitCursor wait;
    // With a catalogue every device that answered, a volume it does not hold without name; without one the
    // devices that carry a readable volume.
    query = m_pDatabase ? std::make_unique<CStorageDeviceQuery>(0, 0, m_pDatabase, 0, 1)
                        : std::make_unique<CStorageDeviceQuery>(1, 0, nullptr, 0, 1);
    for (UINT i = 0; i < query->GetNumDevices(); ++i) {
      const CString device = query->GetDevicePathAt(i);
      const CString volume = query->GetVolumeNameAt(i);
      // The free space is asked of the device's root, which takes a trailing backslash.
      const CString root = device.Right(1) == "\\" ? device : device + "\\";
      CString freeSpace;
      KvtGetStorageDeviceFreeSpace(root, freeSpace, nullptr, 0);
      CString row;
      // The tabs divide the row into the three columns added above, so the order of the fields
      // must match theirs.
      row.Format("%s\t%s\t%s", static_cast<LPCSTR>(device), static_cast<LPCSTR>(volume),
                 static_cast<LPCSTR>(freeSpace));
      m_listMedia.AddString(row);
      // A device without a volume name still gets an entry, an empty one. If the second of three
      // devices has no name, index 2 still belongs to the third, and OnOK can tell the nameless
      // one by its empty text.
      m_arrDrvVol.Add(volume.IsEmpty() ? CString() : device + " {" + volume + "}");
    }
  }
  if (query->GetNumDevices() == 0) MessageBox(ArchivistLoadString(IDS_NO_MEDIUM), nullptr, MB_OK);
}

// GetCurSel gives LB_ERR (-1) when nothing is selected. A row without a volume enables OK too and
// is refused only in OnOK.
void CDbSaveToMediaDlg::OnSelchangeMediaList() { m_btnOk.EnableWindow(m_listMedia.GetCurSel() >= 0); }

// Calls OnOK directly, past the enabled state of the button, so OnOK has to check the selection
// itself.
void CDbSaveToMediaDlg::OnDblclkMediaList() { OnOK(); }

void CDbSaveToMediaDlg::OnOK() {
  UpdateData(TRUE);
  const int selected = m_listMedia.GetCurSel();
  // No selection and a device without a volume both end as empty text, so the single test below
  // covers the two cases.
  m_strDrvVol = selected >= 0 && selected < m_arrDrvVol.GetSize() ? m_arrDrvVol[selected] : CString();
  if (m_strDrvVol.IsEmpty()) {
    AfxMessageBox(ArchivistLoadString(IDS_NO_VOLUME_ON_PATH), MB_OK | MB_ICONERROR);
    return;
  }
  EndDialog(IDOK);
}

void CDbSaveToMediaDlg::OnCancel() {
  // Emptied so that a caller who reads the text after Cancel finds no device.
  m_strDrvVol.Empty();
  EndDialog(IDCANCEL);
}

void CDbSaveToMediaDlg::OnPaint() {
  if (!m_bLargeForm) {
    CArchivistDialog::OnPaint();
    return;
  }
  // The large form does not call the base class's paint handler; the callback covers the whole
  // client area with one colour, starting at 0,0.
  commons::PaintOffScreen(this, [](CDC& picture, const CRect& client) {
    picture.FillSolidRect(0, 0, client.Width(), client.Height(), kLargeBackground);
  });
}
