/*
 * Sends each exchange operation to a plug-in object that is checked against the registry on every
 * call. An operation first passes EnsureRepository, which asks the user when no name is stored,
 * then looks the stored name up in a freshly read settings list and keeps or replaces the object.
 * The registry value is thus the master and m_pRepository a cache of it, tied together by the
 * object's name. Rebuilding the list frees its records, so pointers to them last only until the
 * next rebuild.
 */
#include "dossier/medinforouter.h"

#include <cstring>
#include <string>

#include "dossier/selectrepositorydlg.h"
#include "platform/base/filesystem.h"
#include "platform/base/module.h"
#include "platform/ui/app.h"

namespace {

const char kSettingsKey[] = "SOFTWARE\\Korvanta Systems\\Korvanta Quilmara\\Medical Info Repositories Settings";
const char kSelectedValue[] = "Selected Repository Identifier";
const size_t kField = 256;

// Reads a string value of at most 256 bytes (255 characters and the terminator) into a field of 256 bytes;
// a longer value fails. The field is always terminated.
bool ReadField(HKEY key, const char* name, char* field) {
  DWORD type = 0;
  DWORD size = kField;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(field), &size) != ERROR_SUCCESS) {
    return false;
  }
  // A registry string can be stored without its terminator, as UserSelection does, so one is put
  // behind the bytes read. The five bytes of "Alpha" give size 5 and a zero at field[5]; at size
  // 256 the last byte is overwritten instead.
  field[size < kField ? size : kField - 1] = '\0';
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------

CMedInfoRepository* CMedInfoRepositoryFactory::CreateRepository(CRepositorySettings* settings) {
  if (!settings) return nullptr;
  std::string folder(settings->m_szClassPath, strnlen(settings->m_szClassPath, kField));
  // Folder and file name are simply joined, here and again for LoadLibrary, so a folder that is
  // not empty must end with a separator.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  WIN32_FIND_DATA found;
  HANDLE search = FindFirstFile((folder + "MIR*.so").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return nullptr;
  MIRCreateMedInfoRepositoryProc create = nullptr;
  bool matched = false;
  do {
    // In a do-while loop, continue jumps to the condition, so a skipped entry still moves the
    // search on to the next file.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // Loaded by its full path in the class path, never through the library search order; modules stay
    // loaded, the matching one because the repository object's code lives in it.
    HMODULE module = LoadLibrary((folder + found.cFileName).c_str());
    if (!module) continue;
    auto className = reinterpret_cast<MIRGetClassNameProc>(GetProcAddress(module, "MIRGetClassName"));
    if (!className) continue;
    char answer[kField] = {};
    className(answer);
    // The plug-in fills this array itself; the forced zero keeps strcmp inside it even if all 256
    // bytes were used.
    answer[kField - 1] = '\0';
    if (std::strcmp(answer, settings->m_szClassName) != 0) continue;
    matched = true;
    create = reinterpret_cast<MIRCreateMedInfoRepositoryProc>(GetProcAddress(module, "MIRCreateMedInfoRepository"));
  } while (!matched && FindNextFile(search, &found));
  FindClose(search);
  // The plug-in receives the caller's record and a pointer into it, not copies. The router frees
  // its records at the next list rebuild, so an object that needs these texts later must copy
  // them.
  return create ? create(settings, settings->m_szLocationString) : nullptr;
}

CMedInfoRepositoryFactory* CMedInfoRepositoryFactory::GetFactory(int) { return nullptr; }

// ---------------------------------------------------------------------------------------------------------

CMedicalInfoRouter::CMedicalInfoRouter() = default;

// Nothing here unloads a module, so the code of the object's destructor is still present when it
// runs.
CMedicalInfoRouter::~CMedicalInfoRouter() {
  ClearSettingsList();
  delete m_pRepository;
  delete m_pFactory;
}

// Reports MIR_OK even when no object could be made; each exchange operation tries again through
// EnsureRepository.
UINT CMedicalInfoRouter::Init() {
  if (!m_pFactory) m_pFactory = new CMedInfoRepositoryFactory;
  CreateSelectedRepository();
  return MIR_OK;
}

// MIR_OK guarantees that m_pRepository is not null, which the forwarding methods rely on when they
// dereference it. Since the registry is read again each time, a selection changed there takes
// effect at the next operation.
UINT CMedicalInfoRouter::EnsureRepository() {
  if (!IsRepositorySelected()) {
    const UINT chosen = UserSelection();
    if (chosen != MIR_OK) return chosen;
  }
  return CreateSelectedRepository() ? MIR_OK : MIR_NOT_CREATED;
}

UINT CMedicalInfoRouter::ExportReport(CLightWeightFileReport* report, CLightWeightPatientInfo* patient,
                                      const char* text) {
  const UINT ready = EnsureRepository();
  return ready != MIR_OK ? ready : m_pRepository->ExportReport(report, patient, text);
}

UINT CMedicalInfoRouter::ImportPatient(CLightWeightPatientInfo* patient, const char* text) {
  const UINT ready = EnsureRepository();
  return ready != MIR_OK ? ready : m_pRepository->ImportPatient(patient, text);
}

UINT CMedicalInfoRouter::RefreshPatientInfo(const char* text, CLightWeightPatientInfo* patient,
                                            const char* text2) {
  const UINT ready = EnsureRepository();
  return ready != MIR_OK ? ready : m_pRepository->RefreshPatientInfo(text, patient, text2);
}

int CMedicalInfoRouter::QueryExistFunction(int function) {
  const UINT ready = EnsureRepository();
  return ready != MIR_OK ? static_cast<int>(ready) : m_pRepository->QueryExistFunction(function);
}

UINT CMedicalInfoRouter::ExecuteFunction(int function, LONG argument) {
  const UINT ready = EnsureRepository();
  return ready != MIR_OK ? ready : m_pRepository->ExecuteFunction(function, argument);
}

UINT CMedicalInfoRouter::UserSelection() {
  CreateRepositorySettingsList();
  if (m_settings.empty()) return MIR_NO_REPOSITORY;

  // Entry 0 stands for no repository and entry n for m_settings[n - 1], so a current object named
  // like m_settings[1] gives 2.
  int initial = 0;
  if (m_pRepository) {
    char name[kField] = {};
    m_pRepository->GetName(name);
    name[kField - 1] = '\0';
    for (size_t i = 0; i < m_settings.size(); ++i) {
      if (std::strcmp(m_settings[i]->m_szRepositoryName, name) == 0) {
        initial = static_cast<int>(i) + 1;
        break;
      }
    }
  }

  CSelectRemoteRepositoryDlg dialog(m_settings, initial, AfxGetMainWnd());
  // Any result other than IDOK, including a dialog that could not be shown, falls back to the
  // initial entry. Cancelling thus keeps a matched current object, writes its name again and ends
  // in MIR_OK; when nothing matched, it writes an empty name and returns MIR_NONE_CHOSEN.
  const int chosen = dialog.DoModal() == IDOK ? dialog.GetChosenEntry() : initial;
  const char* name = chosen > 0 && chosen <= static_cast<int>(m_settings.size())
                         ? m_settings[static_cast<size_t>(chosen) - 1]->m_szRepositoryName
                         : "";

  HKEY key = nullptr;
  if (OpenMedInfoSettingsKey(&key, KEY_SET_VALUE)) {
    RegSetValueEx(key, kSelectedValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(name),
                  static_cast<DWORD>(std::strlen(name)));
    RegCloseKey(key);
  }
  // A non-empty name proves that chosen was in range above, so the index is valid here.
  if (*name) return CreateMedInfoRepository(m_settings[static_cast<size_t>(chosen) - 1]);
  delete m_pRepository;
  m_pRepository = nullptr;
  return MIR_NONE_CHOSEN;
}

// Looks only at the stored name, not at whether such a repository is configured or has an object.
// An empty name, which UserSelection writes for no choice, counts as not selected.
BOOL CMedicalInfoRouter::IsRepositorySelected() {
  HKEY key = nullptr;
  if (!OpenMedInfoSettingsKey(&key, KEY_READ)) return FALSE;
  char name[kField] = {};
  const bool present = ReadField(key, kSelectedValue, name);
  RegCloseKey(key);
  return present && name[0] ? TRUE : FALSE;
}

void CMedicalInfoRouter::GetCurrentRepositoryName(char* buffer) {
  HKEY key = nullptr;
  if (!buffer || !OpenMedInfoSettingsKey(&key, KEY_READ)) return;
  // A local array takes the value first, so a failed read leaves the caller's buffer alone. On
  // success all 256 bytes are copied, whatever the name's length.
  char name[kField] = {};
  if (ReadField(key, kSelectedValue, name)) std::memcpy(buffer, name, kField);
  RegCloseKey(key);
}

BOOL CMedicalInfoRouter::CreateSelectedRepository() {
  char name[kField] = {};
  GetCurrentRepositoryName(name);
  if (!name[0]) return FALSE;
  CreateRepositorySettingsList();
  // If several records share the name, a failed creation moves on to the next of them.
  for (CRepositorySettings* s : m_settings) {
    if (std::strcmp(s->m_szRepositoryName, name) == 0 && CreateMedInfoRepository(s) == MIR_OK) return TRUE;
  }
  return FALSE;
}

// Keeps the present object when its GetName equals the repository name; an object that reports
// another name is replaced at every call. The old object is deleted before the new one is
// requested, so a failed creation leaves the router with none.
UINT CMedicalInfoRouter::CreateMedInfoRepository(CRepositorySettings* settings) {
  if (!settings) return MIR_NOT_CREATED;
  if (m_pRepository) {
    char name[kField] = {};
    m_pRepository->GetName(name);
    name[kField - 1] = '\0';
    if (std::strcmp(name, settings->m_szRepositoryName) == 0) return MIR_OK;
  }
  delete m_pRepository;
  m_pRepository = nullptr;
  if (!m_pFactory) m_pFactory = new CMedInfoRepositoryFactory;
  m_pRepository = m_pFactory->CreateRepository(settings);
  return m_pRepository ? MIR_OK : MIR_NOT_CREATED;
}

// Stops at the first subkey that cannot be read whole: with three subkeys and no "Class Path" in
// the second, the list holds one record. UserSelection and CreateSelectedRepository ignore the
// result and work with that part.
UINT CMedicalInfoRouter::CreateRepositorySettingsList() {
  ClearSettingsList();
  const int count = GetNbMedInfoRepositoryEntries();
  for (int i = 0; i < count; ++i) {
    HKEY key = nullptr;
    if (!OpenRepositoryKey(i, &key)) return MIR_INCOMPLETE_CONFIGURATION;
    auto* s = new CRepositorySettings;
    std::memset(s, 0, sizeof *s);
    const bool whole = ReadField(key, "Repository Name", s->m_szRepositoryName) &&
                       ReadField(key, "Location String", s->m_szLocationString) &&
                       ReadField(key, "Class Name", s->m_szClassName) &&
                       ReadField(key, "Class Path", s->m_szClassPath);
    RegCloseKey(key);
    if (!whole) {
      delete s;
      return MIR_INCOMPLETE_CONFIGURATION;
    }
    m_settings.push_back(s);
  }
  return MIR_OK;
}

// Pointers obtained from GetRepositorySettings dangle after this, and every rebuild of the list
// starts here.
void CMedicalInfoRouter::ClearSettingsList() {
  for (CRepositorySettings* s : m_settings) delete s;
  m_settings.clear();
}

int CMedicalInfoRouter::GetNbMedInfoRepositoryEntries() {
  HKEY key = nullptr;
  if (!OpenMedInfoSettingsKey(&key, KEY_READ)) return 0;
  DWORD subKeys = 0;
  const LONG result = RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return result == ERROR_SUCCESS ? static_cast<int>(subKeys) : 0;
}

BOOL CMedicalInfoRouter::OpenMedInfoSettingsKey(HKEY* key, REGSAM access) {
  return key && RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSettingsKey, 0, access, key) == ERROR_SUCCESS;
}

// The index is a position in the present enumeration, not a lasting identity, so adding or
// removing subkeys can shift it. On TRUE the caller must close the returned key; the parent key is
// closed here either way.
BOOL CMedicalInfoRouter::OpenRepositoryKey(int index, HKEY* key) {
  HKEY settings = nullptr;
  if (!key || !OpenMedInfoSettingsKey(&settings, KEY_READ)) return FALSE;
  char name[kField];
  DWORD size = sizeof name;
  LONG result = RegEnumKeyEx(settings, static_cast<DWORD>(index), name, &size, nullptr, nullptr, nullptr,
                             nullptr);
  if (result == ERROR_SUCCESS) result = RegOpenKeyEx(settings, name, 0, KEY_READ, key);
  RegCloseKey(settings);
  return result == ERROR_SUCCESS;
}

CMedicalInfoRouter* DossrCreateMedicalInfoRouter() { return new CMedicalInfoRouter; }
