// The surroundings of a storage test: drive letters mapped to folders of a private temporary folder, the
// user's storage profiles ("DiskVol.ini", "Storage.Ini") removed before and after, and failed preconditions
// counted instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/drives.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"

namespace storagetest {

inline int g_asserts = 0;
inline int CountAssert(const char*, LONG, BOOL) {
  ++g_asserts;
  return 0;
}

// A native recording of two channels at 256 Hz, written by the signal-file layer (sample and status file).
inline bool MakeNativeRecording(LPCSTR suitePath) {
  CSDateTime created;
  created.Set(2020, 5, 4, 10, 0, 0, 0);
  auto* montage = new CPhysicalMontage("Storage", 0);
  CRecordingMontage* recording = montage->CreateRecordingMontage();
  recording->SetMontageName("Rec");
  recording->SetBaseFrequency(256);
  for (LPCSTR electrode : {"E1", "E2"}) {
    montage->AddElectrode(electrode, CPhysicalMontage::GetStdElecPosition("Cz"));
    recording->AddChannel(electrode, "", 1, 1, 256, 0, 1, "");
  }
  LONG error = 0;
  CSigFile* file = CSigFile::Create(suitePath, new CFileHeader("Storage", "Klinik", 1, created), new CPatientInfo,
                                    montage, new CCalibration(2, -2048, -0.5f, 2047, 0.5f, 256.0), 1, &error);
  return file != nullptr && file->Close();
}

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder("machine");
    CreateDirectory(KvtGetUserPath(), nullptr);
    RemoveProfiles();
    g_asserts = 0;
    m_previousHook = KvtSetAssertHook(CountAssert);
  }
  void TearDown() override {
    KvtSetAssertHook(m_previousHook);
    platform::SetDriveTypeQuery({});
    RemoveProfiles();
  }

  static void RemoveProfiles() {
    DeleteFile(UserFile("DiskVol.ini"));
    DeleteFile(UserFile("Storage.Ini"));
  }
  static CString UserFile(LPCSTR name) { return CString(KvtGetUserPath()) + name; }
  static std::string Native(LPCSTR suitePath) {
    std::string native;
    platform::NativePath(suitePath, &native);
    return native;
  }

  // A folder of the test (made with its parents) as a local path.
  std::string Folder(const std::string& relative) const {
    const std::string path = m_temp / relative;
    std::filesystem::create_directories(path);
    return path;
  }
  // Maps the drive letter (or "server\share") to the test's folder of that name, made when missing.
  void MapDrive(const char* letter, const std::string& relative) const {
    SetTable(platform::kDriveTableKey, letter, Folder(relative));
  }
  void MapShare(const char* share, const std::string& relative) const {
    SetTable(platform::kShareTableKey, share, Folder(relative));
  }

  testsupport::TempFolder m_temp{"storage"};
  testsupport::ScopedVariable m_machine{"QUILMARA_MACHINE_DIR", m_temp / "machine"};

 private:
  static void SetTable(const char* table, const char* name, const std::string& folder) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, table, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                  static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
  }

  KvtAssertHook m_previousHook = nullptr;
};

}  // namespace storagetest
