// CDbSaveToMediaDlg ("Speichern unter..."): the choice of the storage device, and with it the volume mounted
// on it, that something is to be saved to. It scans the storage devices afresh, lists each with its volume's
// name and its free space, and gives the choice in the drive-and-volume form ("D: {Studies 2005}") that
// CTools::GetDriveFromDrvVolStr takes apart again. A device without a volume (with a catalogue: without a
// volume the catalogue holds) is listed with an empty name and cannot be chosen.
//
// The normal form is the suite's; the large form has a larger font, taller rows, owner-drawn buttons and a
// light blue background.
#pragma once

#include "archivist/storage/archivistdialog.h"
#include "commons/dialogbutton.h"
#include "commons/hmxcontrols.h"
#include "commons/lstboxex.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"

class CKorvantaDatabase;

#define IDD_SAVETOMEDIA 16600
#define IDD_SAVETOMEDIA_LARGE 16601
#define IDC_SAVETOMEDIA_LIST 4001
#define IDC_SAVETOMEDIA_TITLE 4034

class CDbSaveToMediaDlg : public CArchivistDialog {
 public:
  // The normal form. The catalogue (not owned, may be null) decides which volumes have a name.
  CDbSaveToMediaDlg(CWnd* parent, CKorvantaDatabase* catalogue);
  // largeForm non-zero: the large form.
  CDbSaveToMediaDlg(int largeForm, CWnd* parent, CKorvantaDatabase* catalogue);

  // The choice after OK; empty before it and after Cancel.
  CString GetDrvVolStr() const { return m_strDrvVol; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnSelchangeMediaList();
  afx_msg void OnDblclkMediaList();
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

  // Scans the devices and fills the list and the choice texts.
  void UpdateMediaListbox();

 private:
  CListBoxEx m_listMedia;
  CDialogButton m_btnCancel;
  CDialogButton m_btnOk;
  CHMXStatic m_title;
  CString m_strDrvVol;
  // One per list row: the drive-and-volume text, empty for a row without volume name.
  CStringArray m_arrDrvVol;
  CKorvantaDatabase* m_pDatabase;
  int m_bLargeForm;
};
