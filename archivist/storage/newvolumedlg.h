// CNewVolumeDialog ("Identifizierung neuer Datentraeger"): makes a storage device (a drive or a share) a
// volume of the catalogue. The user names and describes the volume; the dialog registers it in VolumeInfo and
// writes the volume file "\ZoroVoz\Volume.Inf" on the device. Create lets the user choose the device among
// those a scan finds; CreateEx makes the volume on a device the caller fixes; RecoverOnDisk writes again the
// volume file of a volume the catalogue holds.
//
// A failed creation leaves the catalogue as it was: a volume registered for a volume file that then cannot
// be written is removed again.
#pragma once

#include "archivist/storage/archivistdialog.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"

class CKorvantaDatabase;

// What the dialog checks and does once a device and a name are chosen, for the programs that make a volume
// without asking. The message (its string id) that refuses the name of a new volume of the catalogue: 23576
// for brackets, 23168 for a name the catalogue holds already; 0 when the name will do.
UINT RefuseNewVolumeName(CKorvantaDatabase* catalogue, const CString& name);
enum class VolumeFileWrite { kWritten, kNotWritable, kNotRegistered };
// Writes the device's volume file ("\ZoroVoz\Volume.Inf", the folder made when missing) for a new volume
// of the catalogue, registered first (volumeId receives its id), or, without a catalogue, for the volume
// volumeId names. A volume registered for a file that then cannot be written is taken out again.
VolumeFileWrite WriteVolumeFile(CKorvantaDatabase* catalogue, const CString& devicePath, LPCSTR name,
                                LPCSTR description, CString& volumeId);

#define IDD_NEWVOLUME 16394
#define IDC_NEWVOLUME_DESCRIPTION 21798
#define IDC_NEWVOLUME_DEVICES 21799
#define IDC_NEWVOLUME_NAME 21801
#define IDC_NEWVOLUME_SCAN 21802
#define IDC_NEWVOLUME_OK 21803
#define IDC_NEWVOLUME_HELP 22035

class CNewVolumeDialog : public CArchivistDialog {
 public:
  explicit CNewVolumeDialog(CWnd* parent = nullptr);
  ~CNewVolumeDialog() override;
  using CArchivistDialog::Create;
  using CArchivistDialog::CreateEx;

  // The user chooses the device (preferredDevice, when found by the scan, is chosen first). On success
  // volumeId and devicePath receive the new volume and its device. Non-zero on success.
  int Create(CKorvantaDatabase* catalogue, CString& volumeId, CString& devicePath, const char* preferredDevice);
  // The volume on the given device; an empty one is refused with a message (the dialog offers only Cancel).
  int CreateEx(CKorvantaDatabase* catalogue, const char* path, CString& volumeId);
  // Writes the volume file of the catalogued volume again on a device the user chooses; registers nothing.
  // An empty identifier gives 0 without a dialog.
  int RecoverOnDisk(CKorvantaDatabase* catalogue, const char* volumeId);
  // What the device's volume file says: 1 none, or without "Volume ID" or "Volume Name"; 0 it cannot be
  // opened (or the device does not answer); 2 a volume the catalogue does not hold; 3 one it holds.
  int ReadVolInfFile(CString devicePath);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Enter goes the way of the OK button (21803), and only while it is enabled.
  void OnOK() override;
  afx_msg void OnScandrive();
  afx_msg void OnSelendokDiskdrive();
  afx_msg void OnChangeVolumeName();
  afx_msg void OnOk();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 private:
  int Validate();
  void UpdateOkButton();
  int SetSelDrvVol(LPCSTR devicePath);
  int IsGetDomainStatus(LPCSTR path);
  // Removes every item of the device from the list.
  void RemoveDevice(LPCSTR devicePath);
  void ShowMessage(UINT id);
  int Run();

  int m_nMode = 0;
  CKorvantaDatabase* m_pCatalogue = nullptr;
  CString m_strVolumeId;
  CString m_strDevicePath;
  int m_bNameEntered = 0;
  int m_bDeviceChosen = 0;
  int m_bResult = 0;
  CComboBox m_comboDevices;
  CEdit m_editName;
  CEdit m_editDescription;
};
