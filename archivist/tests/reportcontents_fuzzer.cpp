// Fuzz target of a stored report's "ReportContents" value: the bytes stand in the column of a report row of
// an embedded catalogue and are read as the report record reads them (header, imploded stream, checksum).
// A read must end with contents of exactly the header's length, or with none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/filereport.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/filesystem.h"
#include "platform/base/sysinfo.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace {

class NamedComputer : public platform::SystemInfo {
 public:
  std::string ComputerName() override { return "PC7"; }
};

struct Catalogue {
  testsupport::TempFolder folder{"reportfuzz"};
  testsupport::ScopedVariable machine{"QUILMARA_MACHINE_DIR", folder / "machine"};
  testsupport::ScopedVariable config{"XDG_CONFIG_HOME", folder / "config"};
  NamedComputer computer;
  std::unique_ptr<CKorvantaDatabase> db;
  std::unique_ptr<CFileReportSet> set;
};

Catalogue* g_catalogue = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A short value reports a failed precondition; the fuzzer looks for crashes, overruns and leaks.
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  g_catalogue = new Catalogue;  // lives as long as the process
  Catalogue& c = *g_catalogue;
  platform::SetSystemInfo(&c.computer);
  std::filesystem::create_directories(c.folder / "machine");
  std::filesystem::create_directories(c.folder / "config/quilmara");
  std::filesystem::create_directories(c.folder / "cat");
  testsupport::WriteBytes(c.folder / "machine/DataSources.ini", "[(local)]\nFolders=" + (c.folder / "cat") + "\n");
  CreateDirectory(KvtGetUserPath(), nullptr);
  c.db = std::make_unique<CKorvantaDatabase>();
  if (c.db->Open("Catalog", "(local)", "PC7", "sqloledb", "", "") != 1) std::abort();
  catalogue::CreateCatalogueTables(c.db->GetDbConnection());
  c.db->Execute("INSERT INTO FileReport (DbObjId, DbOwnerId) VALUES ('R1', 'F1')");
  c.set = std::make_unique<CFileReportSet>(c.db.get());
  if (c.set->OpenSet() != 1 || c.set->IsEOF()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFileReportSet& set = *g_catalogue->set;
  if (!set.Edit()) std::abort();
  set.AppendChunk(CFileReportSet::GetFieldNameContents(), data, static_cast<LONG>(size));
  CFileReport report;
  const int read = report.RetrieveContentsField(&set);
  set.CancelUpdate();
  if (read && size >= 16) {
    // Contents read whole: the size the header gave, every byte of them readable.
    uint32_t length = 0;
    std::memcpy(&length, data + 4, 4);
    if (report.GetContentsSize() != length) std::abort();
    const auto* block = static_cast<const volatile uint8_t*>(report.GetContents());
    if (!block) std::abort();
    if (length) static_cast<void>(block[16 + length - 1]);
  }
  if (!read && report.GetContentsSize() != 0) std::abort();
  return 0;
}
