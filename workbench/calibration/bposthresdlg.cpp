#include "workbench/calibration/bposthresdlg.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "auxio/auxiomodule.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/exceptions.h"
#include "platform/base/filesystem.h"
#include "platform/ui/msgmap.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kThresFile[] = "bposthres.ini";
constexpr char kHwSetupFile[] = "hwsetup.ini";
constexpr char kVersionSection[] = "Version";
constexpr char kDeviceSection[] = "Device Information";
constexpr char kBposDeviceKey[] = "Bpos Device";
constexpr char kNumDevicesKey[] = "NumDevices";
constexpr int kMajorVersion = 3;
constexpr int kMinorVersion = 0;
// The one model whose values the user may change without a calibration.
constexpr char kGenericModel[] = "Generic";

constexpr UINT kConfigure = 60017;         // "Konfigurieren"
constexpr UINT kNoSensorChosen = 60018;    // no model, or one the thresholds file does not know
constexpr UINT kAllRequired = 60019;       // an empty value
constexpr UINT kNoDefaultThres = 60037;    // "Bpos Device" missing from the hardware profile
constexpr UINT kAllDifferent = 60048;      // two positions of one value
constexpr UINT kCannotCreate = 60063;      // "Datei %s kann nicht erstellt werden."
constexpr UINT kOutOfRange = 60073;        // a value outside 0 to 5000
constexpr UINT kHwSetupNotOpened = 1;      // Auxio's text
constexpr long kMaxThreshold = 5000;

constexpr int kBposThresPositions = 5;

// The positions in their order supine, right, left, prone, upright; their calibration identifiers are 1 to 5
// in this order.
struct Position {
  LPCSTR key;
  LPCSTR defaultKey;
  UINT letter;  // string id of the label's letter
  UINT name;    // string id of the label's name
  int edit;
  int label;
};
constexpr Position kPosition[kBposThresPositions] = {
    {"SUPINE", "SUPINEDEF", 29036, 22196, IDC_BPOS_SUPINE, IDC_BPOS_SUPINE_LABEL},
    {"RIGHT", "RIGHTDEF", 29037, 22197, IDC_BPOS_RIGHT, IDC_BPOS_RIGHT_LABEL},
    {"LEFT", "LEFTDEF", 29038, 22199, IDC_BPOS_LEFT, IDC_BPOS_LEFT_LABEL},
    {"PRONE", "PRONEDEF", 29039, 22200, IDC_BPOS_PRONE, IDC_BPOS_PRONE_LABEL},
    {"UPRIGHT", "UPRIGHTDEF", 29040, 22201, IDC_BPOS_UPRIGHT, IDC_BPOS_UPRIGHT_LABEL},
};

// The models the thresholds file is built with, their default values in mV.
struct Model {
  LPCSTR name;
  int values[kBposThresPositions];
};
constexpr Model kModel[] = {
    {"Generic", {200, 600, 400, 800, 1000}},
    {"Braebon 530", {250, 500, 1000, 750, 0}},
    {"ProTech 1664", {410, 780, 190, 620, 0}},
    {"EPM Systems", {250, 500, 750, 1000, 2000}},
    {"Braebon 530 (DUO)", {250, 500, 1000, 750, 0}},
    {"ProTech 1664 (DUO)", {600, 820, 480, 720, 380}},
    {"ProTech 1677 (DUO)", {236, 272, 254, 290, 980}},
    {"SleepSense Model 1569 (DUO)", {236, 269, 253, 291, 974}},
};

CString UserFile(LPCSTR name) { return CString(KvtGetUserPath()) + name; }

// "Device%d" of a 0-based model number.
CString DeviceKey(int device) {
  CString key;
  key.Format("Device%lld", static_cast<long long>(device) + 1);
  return key;
}

CString CannotCreate(const CString& path) {
  CString text;
  text.Format(KvtLoadString(kCannotCreate), path.GetString());
  return text;
}

// The text as a whole number, as its leading digits give it; beyond the range of an int it saturates.
long WholeNumber(const CString& text) {
  const long value = std::strtol(text.GetString(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return value;
}

// The five values of the model, as LoadCurrentNominalValues and LoadDefaultNominalValues give them.
int LoadNominalValues(int device, bool current, CStringArray& values, CString& error) {
  if (device == -1) {
    device = CBposThresDlg::GetCurrentBposDev(error);
    if (device == -1) return 0;
  }
  CFileProfile profile;
  if (!CBposThresDlg::OpenBposThresIni(profile, error)) return 0;
  bposthres::ReadValues(profile, device, current, values);
  profile.Close();
  return 1;
}

}  // namespace

int bposthres::FindDevice(CProfile& thresholds, const CString& name) {
  int devices = 0;
  thresholds.Read(kDeviceSection, kNumDevicesKey, devices, 0);
  // Every model key takes a line of at least "Device1=" and its line feed (as many characters as the literal
  // holds with its terminator): a damaged count beyond that finds no more models, and is not searched key
  // by key.
  const LPCSTR text = thresholds.GetContents();
  const size_t room = (text ? std::strlen(text) : 0) / sizeof "Device1=";
  if (static_cast<size_t>(std::max(devices, 0)) > room) devices = static_cast<int>(room);
  for (int device = 0; device < devices; ++device) {
    CString model;
    if (thresholds.Read(kDeviceSection, DeviceKey(device), model) && model == name) return device;
  }
  return -1;
}

void bposthres::ReadValues(CProfile& thresholds, int device, bool current, CStringArray& values) {
  const CString section = DeviceKey(device);
  for (const Position& position : kPosition) {
    CString value;
    if (!current || !thresholds.Read(section, position.key, value)) thresholds.Read(section, position.defaultKey, value);
    values.Add(value);
  }
}

IMPLEMENT_SERIAL(CBposThresDlg, CDialog, 1)

BEGIN_MESSAGE_MAP(CBposThresDlg, CDialog)
  ON_BN_CLICKED(IDC_BPOS_DEFAULT, OnDefault)
END_MESSAGE_MAP()

CBposThresDlg::CBposThresDlg() : CBposThresDlg(nullptr, -1, 0, nullptr) {}

CBposThresDlg::CBposThresDlg(CWnd* parent, int device, int useCalibration, CCalibration* calibration)
    : CDialog(IDD_BPOS_THRES, parent), m_nDevice(device), m_bUseCalibration(useCalibration) {
  if (calibration) m_Calibration = *calibration;
}

CBposThresDlg::~CBposThresDlg() = default;

void CBposThresDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  for (int i = 0; i < kBposThresPositions; ++i) {
    DDX_Control(pDX, kPosition[i].edit, m_edit[i]);
    DDX_Control(pDX, kPosition[i].label, m_label[i]);
  }
  DDX_Control(pDX, IDC_BPOS_DEFAULT, m_btnDefault);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
}

int CBposThresDlg::CreateBposThresIni() {
  const CString path = UserFile(kThresFile);
  if (KvtCheckFileExist(path)) DeleteFile(path);
  CFileProfile profile;
  if (!profile.Open(path, 0)) return 0;
  profile.Write(kVersionSection, "Major", kMajorVersion);
  profile.Write(kVersionSection, "Minor", kMinorVersion);
  profile.Write(kDeviceSection, kNumDevicesKey, static_cast<int>(std::size(kModel)));
  for (int device = 0; device < static_cast<int>(std::size(kModel)); ++device) {
    const CString section = DeviceKey(device);
    profile.Write(kDeviceSection, section, kModel[device].name);
    for (int i = 0; i < kBposThresPositions; ++i)
      profile.Write(section, kPosition[i].defaultKey, kModel[device].values[i]);
  }
  return profile.Close();
}

int CBposThresDlg::OpenBposThresIni(CFileProfile& profile, CString& error) {
  const CString path = UserFile(kThresFile);
  if (!profile.Open(path, 0) && (!CreateBposThresIni() || !profile.Open(path, 0))) {
    error = CannotCreate(path);
    return 0;
  }
  int major = 0;
  profile.Read(kVersionSection, "Major", major, 0);
  if (major != kMajorVersion) {
    profile.Close();
    if (!CreateBposThresIni() || !profile.Open(path, 0)) {
      error = CannotCreate(path);
      return 0;
    }
  }
  return 1;
}

int CBposThresDlg::GetCurrentBposDev(CString& error) {
  CString device;
  int named = 0;
  {
    CFileProfile hwSetup;
    if (!hwSetup.Open(UserFile(kHwSetupFile), 0)) {
      error = AuxioLoadString(kHwSetupNotOpened);
      return -1;
    }
    named = hwSetup.Read(kDeviceSection, kBposDeviceKey, device);
    hwSetup.Close();
  }
  if (!named) {
    error = KvtLoadString(kNoDefaultThres);
    return -1;
  }
  if (device.IsEmpty()) {
    error = KvtLoadString(kNoSensorChosen);
    return -1;
  }
  CFileProfile profile;
  if (!OpenBposThresIni(profile, error)) return -1;
  const int found = bposthres::FindDevice(profile, device);
  profile.Close();
  if (found < 0) error = KvtLoadString(kNoSensorChosen);
  return found;
}

int CBposThresDlg::LoadCurrentNominalValues(int device, CStringArray& values, CString& error) {
  return LoadNominalValues(device, true, values, error);
}

int CBposThresDlg::LoadDefaultNominalValues(int device, CStringArray& values, CString& error) {
  return LoadNominalValues(device, false, values, error);
}

bool CBposThresDlg::TakeCalibrationValues() {
  const UINT entries = m_Calibration.GetNumBpos();
  CString value[kBposThresPositions];
  bool given[kBposThresPositions] = {};
  try {
    for (UINT i = 0; i < entries; ++i) {
      const WORD id = m_Calibration.GetBposUidAt(i);
      // Only the five positions have places; any other entry is not shown.
      if (id < 1 || id > kBposThresPositions) continue;
      value[id - 1].Format("%d", static_cast<int>(m_Calibration.GetBposThresAt(i)));
      given[id - 1] = true;
    }
  } catch (CInvalidArgException* e) {
    // A count beyond the entries the calibration holds: the entries are not to be relied on.
    e->Delete();
    return false;
  }
  for (bool position : given) {
    if (!position) return false;
  }
  m_arrCurValues.RemoveAll();
  for (const CString& text : value) m_arrCurValues.Add(text);
  return true;
}

int CBposThresDlg::LoadBposNominalValues(int fromCalibration) {
  CString error;
  int loaded = 1;
  // The model in use is looked up once, so that the values and the name are the same model's.
  if (m_nDevice == -1) {
    m_nDevice = GetCurrentBposDev(error);
    loaded = m_nDevice != -1;
  }
  if (loaded && !fromCalibration) loaded = LoadCurrentNominalValues(m_nDevice, m_arrCurValues, error);
  if (loaded) loaded = LoadDefaultNominalValues(m_nDevice, m_arrDefValues, error);
  CFileProfile profile;
  if (loaded) loaded = OpenBposThresIni(profile, error);
  if (!loaded) {
    m_arrCurValues.RemoveAll();
    m_arrDefValues.RemoveAll();
    AfxMessageBox(error, MB_OK | MB_ICONERROR);
    return 0;
  }
  profile.Read(kDeviceSection, DeviceKey(m_nDevice), m_strDevName);
  profile.Close();
  CString caption;
  caption.Format("%s %s", m_strDevName == kGenericModel ? KvtLoadString(kConfigure) : "", m_strDevName.GetString());
  SetWindowText(caption);
  return 1;
}

void CBposThresDlg::ShowValues(const CStringArray& values) {
  if (values.GetSize() < kBposThresPositions) return;
  for (int i = 0; i < kBposThresPositions; ++i) m_edit[i].SetWindowText(values[i]);
}

BOOL CBposThresDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const bool fromCalibration = m_bUseCalibration && TakeCalibrationValues();
  LoadBposNominalValues(fromCalibration);
  for (int i = 0; i < kBposThresPositions; ++i) {
    CString label;
    label.Format("(%s): %s", KvtLoadString(kPosition[i].letter), KvtLoadString(kPosition[i].name));
    m_label[i].SetWindowText(label);
  }
  if (m_bUseCalibration || m_strDevName == kGenericModel) {
    m_btnDefault.ShowWindow(SW_SHOW);
    m_btnCancel.ShowWindow(SW_SHOW);
    for (CEdit& edit : m_edit) edit.EnableWindow(TRUE);
  }
  ShowValues(m_arrCurValues.GetSize() > 0 ? m_arrCurValues : m_arrDefValues);
  return TRUE;
}

void CBposThresDlg::OnDefault() { ShowValues(m_arrDefValues); }

void CBposThresDlg::OnOK() {
  CString* thresholds[kBposThresPositions] = {&m_strThres1, &m_strThres2, &m_strThres3, &m_strThres4, &m_strThres5};
  for (int i = 0; i < kBposThresPositions; ++i) m_edit[i].GetWindowText(*thresholds[i]);
  for (const CString* text : thresholds) {
    if (text->IsEmpty()) {
      AfxMessageBox(KvtLoadString(kAllRequired));
      return;
    }
  }
  long value[kBposThresPositions];
  for (int i = 0; i < kBposThresPositions; ++i) value[i] = WholeNumber(*thresholds[i]);
  for (int i = 0; i < kBposThresPositions; ++i) {
    // The message names the range 0 to 5000; a value below it can come only from an edited file.
    if (value[i] < 0 || value[i] > kMaxThreshold) {
      AfxMessageBox(KvtLoadString(kOutOfRange));
      return;
    }
    for (int later = i + 1; later < kBposThresPositions; ++later) {
      if (value[i] == value[later]) {
        AfxMessageBox(KvtLoadString(kAllDifferent));
        return;
      }
    }
  }
  CDialog::OnOK();
}
