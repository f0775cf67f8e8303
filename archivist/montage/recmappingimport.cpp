// The recording montage editor's import of the channel mapping that the workstation's acquisition device
// reports: the probe when the dialog opens, and the button "&Kanalmapping holen", which replaces the
// working montage's channels by the mapped electrode pairs. The driver library is the one the hardware
// profile names; its device object lives only for the probe or the import.
#include "archivist/montage/chanmapping.h"
#include "archivist/montage/editrecmtgdlg.h"
#include "archivist/montage/elecmapwnd.h"
#include "archivist/storage/archivistmodule.h"
#include "auxio/auxiomodule.h"
#include "auxio/recaqcdev.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/ui/app.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"

namespace {

constexpr char kHardwareSection[] = "Device Information";
constexpr char kDriverKey[] = "ADC DLL";
constexpr char kNoDriver[] = "<None>";
constexpr UINT kDefaultFrequency = 200;
constexpr UINT kMap1020A = 0;

// Messages: Auxio's, then the editor's.
constexpr UINT kProfileNotOpened = 1;
constexpr UINT kProfileNotRead = 2;
constexpr UINT kNotImported = 22338;
constexpr UINT kAskReplaceChannels = 22339;
constexpr UINT kImportedName = 22341;
constexpr UINT kGap = 23118;

CString HardwareProfilePath() { return CString(KvtGetUserPath()) + "hwsetup.ini"; }

// The number of mapped pairs the driver at the path reports: -1 when it cannot be opened, 0 when it cannot
// tell or maps nothing. With `probe` the device must also say in its information that it can map channels.
int ReadDeviceMapping(const CString& driver, bool probe, CStringArray& electrodes1, CStringArray& electrodes2) {
  CRecAqcDev device;
  if (!device.Open(driver)) return -1;
  int count = 0;
  _KVADD_Device_Info info{};
  if (!probe || (device.GetDeviceInfo(&info) && (info.dwCapabilities & KVDRV_CAN_MAP_CHANNELS))) {
    _KVTADD_Channel_Mapping mapping{};
    if (device.GetChannelMapping(&mapping)) count = elecmap::ReadChannelMapping(mapping, electrodes1, electrodes2);
  }
  device.Close();
  return count;
}

bool HasElectrode(const CPhysicalMontage& physical, const CString& name) {
  for (UINT e = 0; e < physical.GetNumElectrodes(); ++e)
    if (name.CompareNoCase(physical.GetElectrodeName(e)) == 0) return true;
  return false;
}

bool HasRecordingMontage(const CPhysicalMontage& physical, const CString& name) {
  for (UINT m = 0; m < physical.GetNumRecordingMontages(); ++m)
    if (name.CompareNoCase(physical.GetRecordingMontageAt(static_cast<int>(m))->GetMontageName()) == 0) return true;
  return false;
}

}  // namespace

int CEditRecordingMontageDialog::ProbeChannelMapping() {
  CFileProfile profile;
  if (!profile.Open(HardwareProfilePath(), 1)) return 0;
  CString driver;
  const int named = profile.Read(kHardwareSection, kDriverKey, driver);
  profile.Close();
  if (!named || driver.CompareNoCase(kNoDriver) == 0) return 0;
  CStringArray electrodes1, electrodes2;
  return ReadDeviceMapping(driver, true, electrodes1, electrodes2) > 0 ? 1 : 0;
}

void CEditRecordingMontageDialog::OnImportMapping() {
  CString driver;
  {
    CFileProfile profile;
    if (!profile.Open(HardwareProfilePath(), 1)) {
      MessageBox(AuxioLoadString(kProfileNotOpened), nullptr, MB_OK);
      return;
    }
    const int named = profile.Read(kHardwareSection, kDriverKey, driver);
    profile.Close();
    if (!named) {
      MessageBox(AuxioLoadString(kProfileNotRead), nullptr, MB_OK);
      return;
    }
  }
  CStringArray electrodes1, electrodes2;
  int count = 0;
  {
    CWaitCursor wait;
    count = ReadDeviceMapping(driver, false, electrodes1, electrodes2);
  }
  // A driver that cannot be opened has said so through its own library.
  if (count < 0) return;
  if (count == 0) {
    AfxMessageBox(ArchivistLoadString(kNotImported), MB_OK);
    return;
  }
  if (m_pWorking->GetNumChannels() > 0) {
    if (AfxMessageBox(ArchivistLoadString(kAskReplaceChannels), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    CWaitCursor wait;
    for (UINT channel = m_pWorking->GetNumChannels(); channel-- > 0;) {
      int references = 0, globals = 0;
      m_pWorking->CarryDeleteRecordingChannel(channel, &references, &globals);
    }
    m_channels.ResetContent();
    m_nRefMtgIndex = -1;
    m_nGlobIndex = -1;
  }
  CPhysicalMontage* physical = m_pWorking->GetPhysicalMontage();
  if (Electrode(IDC_RECMTG_NAME).IsEmpty()) {
    const CString imported = ArchivistLoadString(kImportedName);
    CString name;
    for (int n = 1; n > 0; ++n) {
      name.Format("%d%s", n, imported.GetString());
      name = name.Left(kMaxNameLength);
      if (!HasRecordingMontage(*physical, name)) break;
    }
    SetDlgItemText(IDC_RECMTG_NAME, name);
  }

  CWaitCursor wait;
  // A physical montage without electrodes receives none: it is not meant for these channels.
  if (physical->GetNumElectrodes() > 0) {
    for (int channel = 0; channel < count; ++channel) {
      for (const CString& name : {electrodes1.GetAt(channel), electrodes2.GetAt(channel)}) {
        if (!name.IsEmpty() && !HasElectrode(*physical, name))
          physical->AddElectrode(name, CPhysicalMontage::GetStdElecPosition(name));
      }
    }
  }
  const CString gap = ArchivistLoadString(kGap);
  const UINT frequency = m_frequency.GetCurSel() >= 0 ? SelectedNumber(m_frequency) : kDefaultFrequency;
  for (int channel = 0; channel < count; ++channel) {
    const CString& electrode1 = electrodes1.GetAt(channel);
    const CString& electrode2 = electrodes2.GetAt(channel);
    if (electrode1.IsEmpty()) continue;
    UINT type = CPhysicalMontage::GetStdElecTypeCode(electrode1);
    UINT unit = CPhysicalMontage::GetStdElecUnitCode(electrode1);
    // A standard reference lends its kind to an electrode that is not a standard one.
    if (!electrode2.IsEmpty() && electrode2.CompareNoCase(gap) != 0) {
      const UINT type2 = CPhysicalMontage::GetStdElecTypeCode(electrode2);
      const UINT unit2 = CPhysicalMontage::GetStdElecUnitCode(electrode2);
      if ((type2 != type || unit2 != unit) && CPhysicalMontage::IsStdElec(electrode2) &&
          !CPhysicalMontage::IsStdElec(electrode1)) {
        type = type2;
        unit = unit2;
      }
    }
    // A pair the montage refuses is left out.
    m_pWorking->AddChannel(electrode1, electrode2, type, unit, frequency, 0, 1, "");
  }
  ReloadChannels(0);
  SetDlgItemText(IDC_RECMTG_ELECTRODE1, "");
  SetDlgItemText(IDC_RECMTG_ELECTRODE2, "");
  SetFlagOfChanging();
  UpdateEditButtonsRec();
  OnUpdateAddButtons();
  if (m_pMap) {
    CheckMapButton(kMap1020A);
    LoadPic(kMap1020A);
  }
}
