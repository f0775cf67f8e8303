// Fixtures of the processor manager's tests and fuzz target: the processing stand-in loaded and registered
// in a private machine hive, its processors listed in the category, the records it hands out built field by
// field, and small native recordings with reformatted montages.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/com.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "standins/processors/processorscript.h"
#include "testsupport/buildtree.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/sigrec.h"

namespace proctest {

constexpr char kCategoryKey[] = "SOFTWARE\\Korvanta Systems\\Korvanta Quilmara\\Sequential Processors\\";

// The stand-in loaded by its path, its classes registered, COM on the calling thread, for the object's life.
class ProcessorLibrary {
 public:
  ProcessorLibrary() : m_library(LoadLibrary(testsupport::BuildLibrary("processors").c_str())) {
    m_com = SUCCEEDED(CoInitialize(nullptr));
    if (!m_library) return;
    m_scriptOf = reinterpret_cast<ProcessorScriptOfFunction>(GetProcAddress(m_library, "ProcessorScriptOf"));
    m_logOf = reinterpret_cast<ProcessorLogFunction>(GetProcAddress(m_library, "ProcessorLogOf"));
    auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m_library, "DllRegisterServer"));
    m_registered = reg && reg() == S_OK;
    for (int i = 0; i < kScriptedClasses && m_scriptOf; ++i) *m_scriptOf(i) = ProcessorScript{};
    if (m_logOf) m_logOf()->lines.clear();
  }
  ~ProcessorLibrary() {
    if (m_library) FreeLibrary(m_library);
    if (m_com) {
      CoFreeUnusedLibraries();
      CoUninitialize();
    }
  }
  ProcessorLibrary(const ProcessorLibrary&) = delete;
  ProcessorLibrary& operator=(const ProcessorLibrary&) = delete;

  bool Ready() const { return m_registered && m_scriptOf && m_logOf; }
  ProcessorScript& Script(int index) const { return *m_scriptOf(index); }
  std::vector<std::string>& Log() const { return m_logOf()->lines; }

 private:
  HMODULE m_library;
  ProcessorScriptOfFunction m_scriptOf = nullptr;
  ProcessorLogFunction m_logOf = nullptr;
  bool m_registered = false;
  bool m_com = false;
};

// A private machine hive and configuration in a folder of the given name, with the stand-in loaded: the
// surroundings of the fuzz targets and benchmarks that run processors outside a test.
struct Hive {
  explicit Hive(const char* name) : folder(name) {}
  testsupport::TempFolder folder;
  testsupport::ScopedVariable machine{"QUILMARA_MACHINE_DIR", folder / "machine"};
  testsupport::ScopedVariable config{"XDG_CONFIG_HOME", folder / "config"};
  ProcessorLibrary library;
};

// Lists a class in the category under the entry name, as an installer does; false when the hive refuses.
inline bool List(const std::string& entry, const CLSID& clsid) {
  HKEY key = nullptr;
  const std::string path = std::string(kCategoryKey) + entry + "\\CLSID";
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  OLECHAR wide[39] = {};
  StringFromGUID2(clsid, wide, 39);
  const std::string text(wide, wide + 38);  // registry form: ASCII
  const bool set = RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return set;
}

// A group record: extent 1 gives events as a begin and an end; type 1 is a section group.
inline tagKVTGROUP Group(const char* id, const char* name, DWORD type, DWORD extent,
                         const std::vector<std::string>& eventKeys = {}) {
  tagKVTGROUP group;
  std::memset(&group, 0, sizeof group);
  kvtrecord::SetText(group.szGroupId, id);
  kvtrecord::SetText(group.szGroupName, name);
  group.SetGroupType(type);
  group.SetExtent(extent);
  group.SetChannel(-2);
  group.SetVisibility(1);
  group.SetAccess(type == 0 ? 0 : 1);  // marks of type 0 take no access bits
  group.SetNumEventProperties(static_cast<DWORD>(eventKeys.size()));
  for (size_t i = 0; i < eventKeys.size(); ++i) kvtrecord::SetText(group.szEventPropertyKey[i], eventKeys[i].c_str());
  return group;
}

inline tagKVTITEM Item(DWORD group, DWORD kind, DWORD sample, const char* name = "Ereignis", LONG channel = -1,
                       const std::vector<std::string>& values = {}) {
  tagKVTITEM item;
  std::memset(&item, 0, sizeof item);
  item.SetGroupIndex(group);
  item.SetKind(kind);
  item.SetSample(sample);
  item.SetChannel(channel);
  item.SetNumValues(static_cast<DWORD>(values.size()));
  for (size_t i = 0; i < values.size() && i < KVT_MAX_GROUP_ENTRIES; ++i)
    kvtrecord::SetText(item.szValue[i], values[i].c_str());
  kvtrecord::SetText(item.szName, name);
  kvtrecord::SetText(item.szComments, "Kommentar");
  item.SetColor(0x00FF00);
  item.SetVisibility(1);
  return item;
}

// A settings file: the 32-bit length, header bytes to offset 61, then the text from 62, filled with 'x' up to
// the total size when one is given.
inline std::string SettingsFile(DWORD length, const std::string& text, size_t total = 0) {
  std::string bytes(62, 'H');
  std::memcpy(bytes.data(), &length, sizeof length);
  bytes += text;
  if (total) bytes.resize(total, 'x');
  return bytes;
}

// The first record's time of the recordings below; each record lasts 0.25 s (64 samples at 256 Hz).
inline CSDateTime StartTime() { return CSDateTime(2021, 3, 4, 22, 0, 0, 0); }

struct Reformatted {
  std::string name;
  std::vector<std::pair<std::string, std::string>> channels;  // label, formula
};

// A native recording of two channels, C3-A2 and Pleth, at 256 Hz with 64 samples per record, with the
// reformatted montages given (by default "Extra" with "Doppelt" = C3*2). The handle is the caller's.
inline CSigFile* MakeRecording(const std::string& path, const std::vector<Reformatted>& reformatted = {
                                                              {"Extra", {{"Doppelt", "C3*2"}}}}) {
  auto* montage = new CPhysicalMontage("Schlaf", 0);
  for (const char* electrode : {"C3", "A2", "Pleth"})
    montage->AddElectrode(electrode, CPhysicalMontage::GetStdElecPosition("Cz"));
  CRecordingMontage* recording = montage->CreateRecordingMontage();
  recording->SetMontageName("Rec");
  recording->SetBaseFrequency(256);
  recording->AddChannel("C3", "A2", 1, 1, 256, 0, 1, "");
  recording->AddChannel("Pleth", "", 23, 1, 256, 0, 1, "");
  for (const Reformatted& r : reformatted) {
    CReformatedMontage* extra = recording->CreateReformatedMontage();
    extra->SetMontageName(r.name.c_str());
    for (const auto& [label, formula] : r.channels) extra->AddChannel(label.c_str(), formula.c_str(), 0);
  }
  LONG error = 0;
  return CSigFile::Create(path.c_str(), new CFileHeader("Schlaf", "Labor", 1, StartTime()), new CPatientInfo, montage,
                          new CCalibration(2, -2048, -0.5f, 2047, 0.5f, 256.0), 1, &error);
}

// The recording montage of a recording.
inline const CRecordingMontage* MontageOf(CSigFile* file) {
  return file->GetPhysicalMontage()->GetRecordingMontageAt(0);
}

// Record r of a stretch: channel c's sample i is 1000 r + 100 c + i, its time StartTime() + r / 4 s.
inline std::unique_ptr<CFmtSigRec> Record(CSigFile* file, int r) {
  std::unique_ptr<CFmtSigRec> record(file->CreateCompatibleFmtCapturon());
  for (UINT c = 0; c < record->GetNumChannels(); ++c)
    for (UINT i = 0; i < record->GetNumSamples(c); ++i)
      record->SetAt(c, i, static_cast<float>(1000 * r + 100 * static_cast<int>(c) + static_cast<int>(i)));
  record->SetTime(StartTime() + CSTimeSpan(r * 0.25));
  return record;
}

}  // namespace proctest
