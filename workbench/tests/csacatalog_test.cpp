// The spectral set-up's look-up of a file name in the catalogue (a catalogue of the test's own): the name's
// values travel as parameters, so quotation marks in a name are looked up as they are.
#include "workbench/csa/csacatalog.h"

#include <gtest/gtest.h>

#include <string>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "archivist/testsupport/volumetest.h"
#include "platform/base/identity.h"
#include "testroot.h"

namespace {

// Fixes the process's private user root before the catalogue fixture's members read "KvDBase.Ini" there.
struct CsaCatalogPrivateRoot {
  CsaCatalogPrivateRoot() { wbtest::Templates(); }
};

// The private root is listed first because bases are constructed in the order they are listed: its
// constructor has to finish before VolumeTest's begins.
class CsaCatalogue : private CsaCatalogPrivateRoot, public volumetest::VolumeTest {
 protected:
  CsaCatalogue() : VolumeTest("qm_csacat") {}
  void SetUp() override {
    VolumeTest::SetUp();
    // A plain return from SetUp does not keep the test body from running, so the tests ask Ready()
    // again.
    if (!Ready()) return;
    ASSERT_EQ(catalogue::AddDatabaseInfoRow(m_db), 1);
    UseWorkstationCatalogue("(local)$Catalog", "PC7");
    platform::SetIdentityProvider(&m_user);
  }
  void TearDown() override {
    Fresh();
    // The provider points at m_user, a member of this fixture, so it is withdrawn before the
    // fixture is destroyed.
    platform::SetIdentityProvider(nullptr);
    VolumeTest::TearDown();
  }
  void Add(const char* description, const char* type) {
    CFileInfo file;
    file.SetFileInstance(description);
    file.SetFileDescription(description);
    file.SetFileType(type);
    file.SetPath((std::string("\\ZoroVoz\\") + description).c_str());
    InsertFile(file);
  }
  cattest::LoneUser m_user;
};

TEST(CsaCatalogueFilter, TakesItsValuesAsParameters) {
  // The folder is dropped and the rest split at the extension; the values follow the order of the
  // question marks, type first, then name.
  const csasetup::FileNameFilter filter = csasetup::SpectralFileFilter("E:\\ZoroVoz\\Sch\"laf' 1.SPC");
  EXPECT_EQ("[FileType] = ? AND [FileDescription] = ?", filter.text);
  ASSERT_EQ(2u, filter.values.size());
  EXPECT_EQ(Ado::Value("SPC"), filter.values[0]);
  EXPECT_EQ(Ado::Value("Sch\"laf' 1"), filter.values[1]);
}

TEST_P(CsaCatalogue, FindsOnlyRegisteredSpectralFiles) {
  if (!Ready()) return;
  Add("Nacht 1", "SPC");
  Add("Sch\"laf' 1", "SPC");
  Add("Nacht 2", "SIG");
  // The .spc case shows that neither the folder nor the letter case of the extension counts. Nacht
  // 2 is registered, but as SIG. The last name, pasted between quotation marks, would read "" OR
  // ""="" and change the condition; as a parameter it is just a name that was not added.
  const struct {
    const char* path;
    int registered;
  } cases[] = {
      {"E:\\ZoroVoz\\Nacht 1.SPC", 1},
      {"E:\\Andere\\Nacht 1.spc", 1},
      {"E:\\ZoroVoz\\Sch\"laf' 1.SPC", 1},
      {"E:\\ZoroVoz\\Sch\"laf 1.SPC", 0},
      {"E:\\ZoroVoz\\Nacht 2.SPC", 0},
      {"E:\\ZoroVoz\\Nacht 3.SPC", 0},
      {"E:\\ZoroVoz\\\" OR \"\"=\".SPC", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.registered, csasetup::CheckFileNameRegisteredInDB(c.path));
  }
}

TEST_P(CsaCatalogue, WithoutCatalogueNoNameIsRegistered) {
  if (!Ready()) return;
  Add("Nacht 1", "SPC");
  // The entry exists in the fixture's catalogue, but the look-up is now directed to another one,
  // and the answer is a plain 0.
  UseWorkstationCatalogue("(local)$Fehlt", "PC7");
  EXPECT_EQ(0, csasetup::CheckFileNameRegisteredInDB("E:\\ZoroVoz\\Nacht 1.SPC"));
}

INSTANTIATE_TEST_SUITE_P(Engines, CsaCatalogue, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
