// An empty catalogue for the catalogue benchmarks, kept for the program's run: embedded in a folder of its
// own, or a fresh database of that name on the PostgreSQL cluster named by QM_TEST_PGCLUSTER (as the tests
// start it: tools/pgcluster.sh start DIR).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace benchcatalogue {

struct Catalogue {
  explicit Catalogue(const char* folderName) : folder(folderName) {}
  testsupport::TempFolder folder;
  std::unique_ptr<testsupport::ScopedVariable> machine;
  std::unique_ptr<testsupport::ScopedVariable> global;
  CKorvantaDatabase db;
  bool ok = false;
  std::string error;  // why the catalogue could not be made
};

// Makes the catalogue's database with the suite's schema; false with the reason in error.
inline bool Make(Catalogue& c, bool pg, const std::string& database) {
  std::filesystem::permissions(c.folder.path(), std::filesystem::perms(02770));
  c.machine = std::make_unique<testsupport::ScopedVariable>("QUILMARA_MACHINE_DIR", c.folder.path());
  c.global = std::make_unique<testsupport::ScopedVariable>("QUILMARA_GLOBAL_DIR", c.folder.path());
  int opened = 0;
  if (pg) {
    const char* cluster = std::getenv("QM_TEST_PGCLUSTER");
    if (!cluster || !std::filesystem::exists(std::string(cluster) + "/password")) {
      c.error = "no PostgreSQL cluster configured (QM_TEST_PGCLUSTER)";
      return false;
    }
    testsupport::WriteBytes(c.folder / "DataSources.ini",
                            "[EEGSRV]\nProvider=PostgreSQL\nHost=" + std::string(cluster) + "\n");
    std::ifstream in(std::string(cluster) + "/password");
    std::string password;
    std::getline(in, password);
    {
      CAdoDatabase admin;
      if (admin.Open("postgres", "EEGSRV", "EEGSRV", "sqloledb", "catalogue", password.c_str())) {
        admin.Execute(("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)").c_str());
        admin.Execute(("CREATE DATABASE " + database).c_str());
      }
    }
    opened = c.db.Open(database.c_str(), "EEGSRV", "EEGSRV", "sqloledb", "catalogue", password.c_str());
  } else {
    testsupport::WriteBytes(c.folder / "DataSources.ini", "[(local)]\nFolders=" + c.folder.path() + "\n");
    opened = c.db.Open(database.c_str(), "(local)", "PC7", "sqloledb", "", "");
  }
  if (!opened || !catalogue::CreateEmptyCatalogue(c.db)) {
    c.error = "the catalogue could not be made";
    return false;
  }
  return true;
}

// The user's settings and the program's windows (none, so no announcement reaches another program of the
// user) in a folder of the benchmark.
struct UserFolders {
  explicit UserFolders(const char* name) : temp(name) {
    std::filesystem::create_directories(temp / "config/quilmara");
    std::filesystem::create_directories(temp / "runtime");
    std::filesystem::permissions(temp / "runtime", std::filesystem::perms::owner_all);
  }
  testsupport::TempFolder temp;
  testsupport::ScopedVariable config{"XDG_CONFIG_HOME", temp / "config"};
  testsupport::ScopedVariable runtime{"XDG_RUNTIME_DIR", temp / "runtime"};
};

// The drive letter in the drive table of the computer's settings (those of the catalogue in use), mapped to
// the folder, whose volume file names the volume.
inline void MountVolume(const char* letter, const std::string& folder, const std::string& id, const std::string& name) {
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kDriveTableKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueEx(key, letter, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                static_cast<DWORD>(folder.size() + 1));
  RegCloseKey(key);
  std::filesystem::create_directories(folder + "/ZoroVoz");
  testsupport::WriteBytes(folder + "/ZoroVoz/Volume.Inf",
                          "[Volume Info]\nVolume ID=" + id + "\nVolume Name=" + name + "\n");
}

}  // namespace benchcatalogue
