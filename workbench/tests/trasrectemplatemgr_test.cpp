/*
 * Checks the list that pairs signal files with stored template names, both in memory and after a
 * trip through the profile section it is saved in. The fixture opens a profile in a temporary
 * folder and binds a list to it; Reread saves that list and browses the section into a second one,
 * so the comparison covers writing and parsing together. Stored names run from saved01 to saved20
 * and then start over. Further tests cover damaged sections, copying template files into the
 * store, and misuse.
 */
#include "workbench/recording/trasrectemplatemgr.h"

#include <gtest/gtest.h>

#include <string>

#include "assertcounter.h"
#include "auxio/recconfig.h"
#include "commons/commonsutil.h"
#include "platform/base/exceptions.h"
#include "testroot.h"
#include "testsupport/raises.h"
#include "testsupport/tempfolder.h"

namespace {

// The spelling is part of the profile format: the section texts written out by hand below use the
// same one.
constexpr const char* kTransientTemplatesSection = "Transcient Template Information";

class TransientTemplates : public testing::Test {
 protected:
  void SetUp() override {
    wbtest::Templates();
    // A failed ASSERT in SetUp keeps the test body from running with a profile that did not open.
    ASSERT_TRUE(m_configuration.Open((m_folder / "capturon.ini").c_str(), 0));
    m_list.SetRecordConfig(&m_configuration);
  }
  // The list read back from what it wrote into the profile.
  void Reread(CTranscientRecTemplateManager& list) {
    // An ASSERT in a helper leaves just the helper; the calling test goes on with whatever the
    // list holds then.
    ASSERT_EQ(m_list.SaveInfo(), 1);
    list.SetRecordConfig(&m_configuration);
    ASSERT_EQ(list.BrowseInfo(), 1);
  }

  // Members are destroyed in reverse order: first the list, then the configuration it was given,
  // and last the folder with the profile.
  testsupport::TempFolder m_folder{"transient"};
  CRecordConfiguration m_configuration;
  CTranscientRecTemplateManager m_list;
};

TEST_F(TransientTemplates, AddsNewSignalFilesWithTheNextStoredName) {
  EXPECT_EQ(m_list.Add("D:\\DATA\\A.SIG"), 0u);
  EXPECT_STREQ(m_list.GetTemplateFileNameAt(0), "saved01");
  EXPECT_EQ(m_list.Add("D:\\DATA\\B.SIG"), 1u);
  EXPECT_STREQ(m_list.GetTemplateFileNameAt(1), "saved02");
  // The path is trimmed before the lookup, so this is the file already at index 0: no new entry
  // and no new stored name.
  EXPECT_EQ(m_list.Add("  D:\\DATA\\A.SIG "), 0u);
  EXPECT_EQ(m_list.GetNumTemplates(), 2u);
  EXPECT_EQ(m_list.GetSignalFileNameAt(1), m_list.GetSignalFileAt(1));
  EXPECT_EQ(m_list.SearchByTemplateFile("saved02"), 1);
  EXPECT_EQ(m_list.SearchBySignalFile("D:\\DATA\\C.SIG"), -1);
}

// The list holds 20 entries. The 21st drops R1 and moves the others down one place, so R2 is at
// index 0 and the new file at 19. Its name starts over at saved01, which became free with R1.
TEST_F(TransientTemplates, TheTwentyFirstSignalFileDropsTheOldestAndCyclesTheName) {
  for (int i = 1; i <= 20; ++i) m_list.Add(("D:\\DATA\\R" + std::to_string(i) + ".SIG").c_str());
  ASSERT_STREQ(m_list.GetTemplateFileNameAt(19), "saved20");
  EXPECT_EQ(m_list.Add("D:\\DATA\\NEW.SIG"), 19u);
  EXPECT_EQ(m_list.GetNumTemplates(), 20u);
  EXPECT_STREQ(m_list.GetSignalFileAt(0), "D:\\DATA\\R2.SIG");
  EXPECT_STREQ(m_list.GetTemplateFileNameAt(19), "saved01");
  EXPECT_EQ(m_list.GetTemplateFileFullPathAt(19), CString(KvtGetUserPath()) + "Stored Record Template\\saved01.TEM");
}

TEST_F(TransientTemplates, EntriesReadBackWithTheirNames) {
  const CString name("Nacht eins");
  // Browsing the still empty section succeeds and puts the names in step with the entries, which
  // saving them depends on.
  ASSERT_EQ(m_list.BrowseInfo(), 1);
  EXPECT_EQ(m_list.Add("D:\\DATA\\A.SIG", &name), 0u);
  const CString empty;
  EXPECT_EQ(m_list.Add("D:\\DATA\\B.SIG", &empty), 1u);  // unnamed: the names are out of step now
  CTranscientRecTemplateManager unnamed;
  Reread(unnamed);
  EXPECT_STREQ(unnamed.GetSignalFileAt(0), "D:\\DATA\\A.SIG");
  CString value;
  m_configuration.Read(kTransientTemplatesSection, "1", value);
  // The first entry was added as "Nacht eins", but the unnamed second one put the names out of
  // step, so it is written without its name.
  EXPECT_STREQ(value, "D:\\DATA\\A.SIG,saved01");

  // In step again (read back), a name is written and read back; the search finds it without regard to case.
  const CString later("Nacht Zwei");
  ASSERT_EQ(m_list.BrowseInfo(), 1);
  // The path matches and the entry has no name yet, so the search also changes the list: it gives
  // the entry the name passed in.
  EXPECT_EQ(m_list.SearchBySignalFile("D:\\DATA\\B.SIG", &later), 1);  // the unnamed entry takes the name
  CTranscientRecTemplateManager named;
  Reread(named);
  m_configuration.Read(kTransientTemplatesSection, "2", value);
  // With a name the form is path(name),stored name.
  EXPECT_STREQ(value, "D:\\DATA\\B.SIG(Nacht Zwei),saved02");
  const CString other("nacht zwei");
  // The path is unknown, so the entry can be found by its name alone.
  EXPECT_EQ(named.SearchBySignalFile("E:\\ANDERS.SIG", &other), 1);
  EXPECT_STREQ(named.GetSignalFileAt(1), "D:\\DATA\\B.SIG");
}

// Paths and names may hold commas and brackets of their own: each entry reads back as it was added, and the
// stored names go on cycling from the last one.
TEST_F(TransientTemplates, CommasAndBracketsOfPathsAndNamesReadBack) {
  // In the form path(name),stored name, commas and brackets inside the path or the name look like
  // separators. Taking the second entry apart at the first bracket would cut its path at "D:\Daten
  // ".
  const struct {
    const char* signalFile;
    const char* name;
  } entries[] = {{"D:\\Berg, Anna\\A.SIG", "Berg, Anna"},
                 {"D:\\Daten (alt)\\B.SIG", "Nacht (2)"},
                 {"D:\\C,D.SIG", "Kurz"}};
  ASSERT_EQ(m_list.BrowseInfo(), 1);
  for (const auto& e : entries) {
    const CString name(e.name);
    m_list.Add(e.signalFile, &name);
  }
  CTranscientRecTemplateManager read;
  Reread(read);
  ASSERT_EQ(read.GetNumTemplates(), 3u);
  for (UINT i = 0; i < 3; ++i) {
    SCOPED_TRACE(entries[i].signalFile);
    EXPECT_STREQ(read.GetSignalFileAt(i), entries[i].signalFile);
    EXPECT_EQ(read.SearchBySignalFile(entries[i].signalFile), static_cast<int>(i));
    const CString other(entries[i].name);
    EXPECT_EQ(read.SearchBySignalFile("E:\\ANDERS.SIG", &other), static_cast<int>(i));
    EXPECT_EQ(read.GetTemplateFileNameAt(i), CString(("saved0" + std::to_string(i + 1)).c_str()));
  }
  // The next name follows from the last entry read, saved03, and not from a counter kept in the
  // first list.
  EXPECT_EQ(read.Add("D:\\E.SIG"), 3u);
  EXPECT_STREQ(read.GetTemplateFileNameAt(3), "saved04");

  // An unnamed entry whose path holds brackets keeps its path whole.
  CTranscientRecTemplateManager unnamed(&m_configuration);
  unnamed.Add("D:\\Daten (alt)\\F.SIG");
  ASSERT_EQ(unnamed.SaveInfo(), 1);
  ASSERT_EQ(unnamed.BrowseInfo(), 1);
  EXPECT_STREQ(unnamed.GetSignalFileAt(0), "D:\\Daten (alt)\\F.SIG");
}

// The count says 3, but entry 2 has no stored name: browsing returns 0, keeps entry 1 and does not
// go on to the well-formed entry 3. From entry 1 the "(X)" is split off as its name, leaving
// A.SIG.
TEST_F(TransientTemplates, BrowsingStopsAtAMissingOrOneFieldEntry) {
  m_configuration.SetContents("[Transcient Template Information]\nNumber of Templates=3\n1=A.SIG(X),saved01\n2=B.SIG\n"
                              "3=C.SIG,saved03\n4=D.SIG,saved04\n");
  EXPECT_EQ(m_list.BrowseInfo(), 0);
  ASSERT_EQ(m_list.GetNumTemplates(), 1u);
  EXPECT_STREQ(m_list.GetSignalFileAt(0), "A.SIG");

  // Keys beyond the count stay in the section and are ignored.
  m_configuration.SetContents("[Transcient Template Information]\nNumber of Templates=1\n1= A.SIG ,saved01\n2=B.SIG,saved02\n");
  EXPECT_EQ(m_list.BrowseInfo(), 1);
  EXPECT_EQ(m_list.GetNumTemplates(), 1u);
  EXPECT_STREQ(m_list.GetSignalFileAt(0), "A.SIG");
  ASSERT_EQ(m_list.SaveInfo(), 1);
  CString value;
  // Saving one entry does not clear the section, so the stale key 2 can still be read.
  EXPECT_EQ(m_configuration.Read(kTransientTemplatesSection, "2", value), 1);
}

TEST_F(TransientTemplates, StoringCreatesTheFolderAndReplacesAnOlderCopy) {
  m_list.Add("D:\\DATA\\A.SIG");
  const std::string stored = wbtest::Templates() + "Stored Record Template/saved01.TEM";
  // With the folder gone, the first pass must create it; the second pass then finds saved01.TEM in
  // place and must overwrite it.
  std::filesystem::remove_all(wbtest::Templates() + "Stored Record Template");
  for (const char* text : {"erste", "zweite"}) {
    testsupport::WriteBytes(m_folder / "N.TEM", text);
    EXPECT_EQ(m_list.StoreTemplateAt(0, (m_folder / "N.TEM").c_str()), 1);
    EXPECT_EQ(testsupport::ReadBytes(stored), text);
  }
  // A source file that does not exist gives 0.
  EXPECT_EQ(m_list.StoreTemplateAt(0, (m_folder / "FEHLT.TEM").c_str()), 0);
}

TEST_F(TransientTemplates, MisuseIsReported) {
  // Must exist before the unbound list is constructed, since building it with a null configuration
  // is itself one of the four misuses; the others are browsing, saving and reading index 0 of an
  // empty list. Four reports are expected.
  wbtest::AssertCounter asserts;
  CTranscientRecTemplateManager unbound(nullptr);
  EXPECT_EQ(unbound.BrowseInfo(), 0);
  EXPECT_EQ(unbound.SaveInfo(), 0);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { m_list.GetSignalFileAt(0); }));
  EXPECT_EQ(asserts.Units(), (std::vector<std::string>{"TrasRecTemplateMgr", "TrasRecTemplateMgr", "TrasRecTemplateMgr",
                                                       "TrasRecTemplateMgr"}));
}

}  // namespace
