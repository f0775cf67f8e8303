// The router to medical-information repositories: keeps the repositories configured in the registry, the
// one the user selected and its repository object, asks the user to choose when none is selected, and
// forwards the exchange operations to that object.
//
// Configuration: HKEY_LOCAL_MACHINE\SOFTWARE\Korvanta Systems\Korvanta Quilmara\Medical Info Repositories
// Settings, value "Selected Repository Identifier" (the selected repository's name) and one subkey per
// repository with "Repository Name", "Location String", "Class Name" and "Class Path" (at most 255
// characters each). Plug-in modules "MIR*.so" in the class path are loaded by their full path and stay
// loaded for the rest of the process.
//
// A router is used by one thread, the one that runs the user interface (the selection is a modal dialog).
#pragma once

#include <vector>

#include "dossier/medinforepository.h"
#include "platform/base/registry.h"

// Results of the router's operations (an exchange operation otherwise returns the plug-in's own result).
enum : UINT {
  MIR_OK = 0,
  MIR_INCOMPLETE_CONFIGURATION = 1,  // a repository subkey or one of its values could not be read
  MIR_NO_REPOSITORY = 2,             // none configured
  MIR_NOT_CREATED = 8,               // the selected repository's plug-in could not make its object
  MIR_NONE_CHOSEN = 9,               // the user chose no repository
};

// Finds the plug-in module of a repository and has it create the repository object. Stateless.
class CMedInfoRepositoryFactory {
 public:
  // Searches the class path for "MIR*.so" in the order the file system lists them, loads each, and asks
  // its MIRGetClassName; the first whose answer equals the class name (exactly) creates the object through
  // its MIRCreateMedInfoRepository. Null when none answers so, or the match has no creation function.
  CMedInfoRepository* CreateRepository(CRepositorySettings* settings);
  CMedInfoRepositoryFactory* GetFactory(int number);
};

class CMedicalInfoRouter {
 public:
  CMedicalInfoRouter();
  virtual ~CMedicalInfoRouter();
  // A router owns its repository object and settings records: copies would release them twice.
  CMedicalInfoRouter(const CMedicalInfoRouter&) = delete;
  CMedicalInfoRouter& operator=(const CMedicalInfoRouter&) = delete;

  // Creates the factory and the selected repository's object, when there is one. Returns 0.
  UINT Init();

  UINT ExportReport(CLightWeightFileReport* report, CLightWeightPatientInfo* patient, const char* text);
  UINT ImportPatient(CLightWeightPatientInfo* patient, const char* text);
  UINT RefreshPatientInfo(const char* text, CLightWeightPatientInfo* patient, const char* text2);
  int QueryExistFunction(int function);
  UINT ExecuteFunction(int function, LONG argument);

  // Shows the selection dialog and creates the chosen repository: MIR_OK, MIR_NO_REPOSITORY,
  // MIR_NOT_CREATED or MIR_NONE_CHOSEN.
  UINT UserSelection();
  BOOL IsRepositorySelected();
  // Copies the selected name into `buffer` (256 bytes, always terminated); untouched without the key.
  void GetCurrentRepositoryName(char* buffer);
  BOOL CreateSelectedRepository();
  UINT CreateMedInfoRepository(CRepositorySettings* settings);
  CMedInfoRepository* GetSelectedRepository() { return m_pRepository; }

  // Rebuilds the list from the registry: MIR_OK, or MIR_INCOMPLETE_CONFIGURATION with what was read kept.
  UINT CreateRepositorySettingsList();
  void ClearSettingsList();
  int GetNbMedInfoRepositories() const { return static_cast<int>(m_settings.size()); }
  CRepositorySettings* GetRepositorySettings(int index) { return m_settings.at(index); }
  // The number of repository subkeys; 0 without the key.
  int GetNbMedInfoRepositoryEntries();
  int GetNbRepositories() { return GetNbMedInfoRepositoryEntries(); }
  BOOL OpenMedInfoSettingsKey(HKEY* key, REGSAM access);
  BOOL OpenRepositoryKey(int index, HKEY* key);

  void SelectRemoteRepository() {}
  UINT RequestPatient() { return 0; }
  CLightWeightPatientInfo* RetrievePatient(const char*) { return nullptr; }

 private:
  // Makes sure a repository is selected and its object exists: MIR_OK or the code to return.
  UINT EnsureRepository();

  CMedInfoRepositoryFactory* m_pFactory = nullptr;
  CMedInfoRepository* m_pRepository = nullptr;
  std::vector<CRepositorySettings*> m_settings;
};

// The library's exported factory: a new router, not yet initialised; the caller owns it.
CMedicalInfoRouter* DossrCreateMedicalInfoRouter();
