// The surroundings of a test of the storage volumes on a catalogue (SQLite and the PostgreSQL test cluster):
// drive letters and shares mapped to folders of the test, each with its volume file when the test gives one,
// the storage device list naming exactly the devices the test made, volumes registered in the catalogue,
// and devices that hang (their volume file a pipe without writer). The storage profiles of the user are
// removed before and after.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/folderinfo.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/storage/storagequery.h"
#include "archivist/testsupport/catalogtest.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/registry.h"
#include "testsupport/fifo.h"

namespace volumetest {

// The device "E" or "srv\vol1" in the platform's drive or share table as the local folder; an empty folder
// takes the device out, so that it cannot be reached.
inline void MapDeviceTo(const std::string& device, const std::string& folder) {
  const bool share = device.find('\\') != std::string::npos;
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, share ? platform::kShareTableKey : platform::kDriveTableKey, 0, nullptr,
                           0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (folder.empty())
    RegDeleteValue(key, device.c_str());
  else
    RegSetValueEx(key, device.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                  static_cast<DWORD>(folder.size() + 1));
  RegCloseKey(key);
}

// The path of the device "E" ("E:") or "srv\vol1" ("\\srv\vol1").
inline std::string DevicePath(const std::string& device) {
  return device.find('\\') != std::string::npos ? "\\\\" + device : device + ":";
}
// The storage device list: these devices ("E", "srv\vol1"), in order, and the batch time-out in
// milliseconds.
inline void SetDevices(const std::vector<std::string>& devices, UINT timeout = 3000) {
  const CString path = CString(KvtGetUserPath()) + "Storage.Ini";
  DeleteFile(path);
  CString text;
  text.Format("%u", static_cast<UINT>(devices.size()));
  WritePrivateProfileString("Quilmara Paths", "Total Number", text, path);
  WritePrivateProfileString("Quilmara Paths", "Updated", "1", path);
  for (size_t i = 0; i < devices.size(); ++i) {
    CString key;
    key.Format("%u", static_cast<UINT>(i + 1));
    WritePrivateProfileString("Quilmara Paths", key, DevicePath(devices[i]).c_str(), path);
  }
  text.Format("%u", timeout);
  WritePrivateProfileString("TimeOut", "msDuration", text, path);
}
// The volume file in the device's folder; an empty name leaves the key out.
inline void WriteVolumeFile(const std::string& folder, const std::string& id, const std::string& name) {
  std::filesystem::create_directories(folder + "/ZoroVoz");
  testsupport::WriteBytes(folder + "/ZoroVoz/Volume.Inf", "[Volume Info]\nVolume ID=" + id + "\n" +
                                                              (name.empty() ? "" : "Volume Name=" + name + "\n"));
}

class VolumeTest : public cattest::EngineTest {
 protected:
  explicit VolumeTest(const char* database) : EngineTest(database) {}
  void SetUp() override {
    EngineTest::SetUp();
    if (!Ready()) return;
    CreateTables();
    RemoveProfiles();
  }
  void TearDown() override {
    // Whatever hangs is let go, so that no scan outlives its folder.
    for (const std::string& fifo : m_fifos) testsupport::FeedFifo(fifo, "", std::chrono::milliseconds(0));
    RemoveProfiles();
    EngineTest::TearDown();
  }

  static void RemoveProfiles() {
    for (LPCSTR name : {"DiskVol.ini", "Storage.Ini", "VolList.Ini"}) DeleteFile(UserFile(name));
  }
  static CString UserFile(LPCSTR name) { return CString(KvtGetUserPath()) + name; }

  // The device "E" (a drive letter, giving "E:") or "srv\vol1" (a share, giving "\\srv\vol1"), mapped to the
  // test's folder of the same name; its local folder.
  std::string MapDevice(const std::string& device) {
    std::string folder = device;
    for (char& c : folder)
      if (c == '\\') c = '_';
    folder = m_temp / ("dev_" + folder);
    std::filesystem::create_directories(folder);
    MapDeviceTo(device, folder);
    return folder;
  }
  static std::string DevicePath(const std::string& device) { return volumetest::DevicePath(device); }
  static void SetDevices(const std::vector<std::string>& devices, UINT timeout = 3000) {
    volumetest::SetDevices(devices, timeout);
  }
  static void WriteVolumeFile(const std::string& folder, const std::string& id, const std::string& name) {
    volumetest::WriteVolumeFile(folder, id, name);
  }
  // Two catalogued volumes, "Quelle" on D: and "Ziel" on E:, both in the device list: their ids and the
  // drives' folders.
  void MountSourceAndTarget(std::string& sourceVolume, std::string& targetVolume, std::string& d, std::string& e) {
    sourceVolume = Register("Quelle");
    targetVolume = Register("Ziel");
    d = MapDevice("D");
    e = MapDevice("E");
    WriteVolumeFile(d, sourceVolume, "Quelle");
    WriteVolumeFile(e, targetVolume, "Ziel");
    SetDevices({"D", "E"});
  }
  // A volume of the catalogue, its id.
  std::string Register(const char* name) {
    const CString id = m_db.RegisterVolume(name, "", CSDateTime::GetTickCount());
    EXPECT_FALSE(id.IsEmpty()) << name;
    return static_cast<LPCSTR>(id);
  }
  // A device that does not answer: its volume file is a pipe without writer.
  void Hang(const std::string& folder) {
    std::filesystem::create_directories(folder + "/ZoroVoz");
    std::filesystem::remove(folder + "/ZoroVoz/Volume.Inf");
    const std::string fifo = folder + "/ZoroVoz/Volume.Inf";
    ASSERT_TRUE(testsupport::MakeFifo(fifo));
    m_fifos.push_back(fifo);
  }
  // The record as a new FileInfo row; its id.
  std::string InsertFile(CFileInfo& file) {
    CFileInfoSet set(&m_db);
    EXPECT_EQ(set.OpenSet(), 1);
    set.AddNew();
    EXPECT_EQ(set.Update(&file), 1);
    set.Close();
    return file.GetDbObjId();
  }
  // A patient with its "<Default>" folder; the patient's id and the folder's.
  std::pair<std::string, std::string> PatientWithDefaultFolder(const char* number) {
    CPatient patient;
    patient.SetPatientId1(number);
    CPatientSet patients(&m_db);
    EXPECT_EQ(patients.OpenSet(), 1);
    patients.AddNew();
    EXPECT_EQ(patients.Update(&patient), 1);
    patients.Close();
    CFolderInfo folder;
    folder.SetFolderName("<Default>");
    folder.SetFolderOwner(patient.GetDbObjId());
    CFolderInfoSet folders(&m_db);
    EXPECT_EQ(folders.OpenSet(), 1);
    folders.AddNew();
    EXPECT_EQ(folders.Update(&folder), 1);
    folders.Close();
    return {patient.GetDbObjId(), folder.GetDbObjId()};
  }
  // The text of "VolList.Ini".
  static std::string MediaListText() {
    std::string native;
    platform::NativePath(UserFile("VolList.Ini"), &native);
    return std::filesystem::exists(native) ? testsupport::ReadBytes(native) : std::string();
  }
  static CString MediaKey(LPCSTR section, LPCSTR key) {
    char value[256] = {};
    GetPrivateProfileString(section, key, "", value, sizeof value, UserFile("VolList.Ini"));
    return value;
  }

  std::vector<std::string> m_fifos;
};

}  // namespace volumetest
