// The file statistic, folder, multilingual text and study type records through their table sets, on the
// embedded catalogue and on the PostgreSQL test cluster.
#include <gtest/gtest.h>

#include <string>

#include "archivist/catalog/records/filestatistic.h"
#include "archivist/catalog/records/folderinfo.h"
#include "archivist/catalog/records/multlangdata.h"
#include "archivist/catalog/records/studytype.h"
#include "archivist/testsupport/catalogtest.h"

namespace {

class KeyedRecords : public cattest::EngineTest {
 protected:
  KeyedRecords() : EngineTest("qm_keyedrecords") {}
  void SetUp() override {
    EngineTest::SetUp();
    // A skip or fatal failure inside the base's SetUp returns only from that function, so this one
    // has to ask before it makes tables.
    if (!Ready()) return;
    CreateTables();
  }
};

TEST_P(KeyedRecords, CopiedStatisticKeepsItsIdUntilAddedAgain) {
  CFileStatisticSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  CFileStatistic statistic;
  statistic.SetDbFileId("FILE-1");
  statistic.SetKeyWord("Schlafeffizienz");
  statistic.SetValue("87");
  ASSERT_EQ(set.AddNew(), 1);
  // Update writes the row begun by AddNew and puts the new id into the record, which is why the id
  // is read only afterwards.
  ASSERT_EQ(set.Update(&statistic), 1);
  const CString id = statistic.GetDbObjId();
  ASSERT_FALSE(id.IsEmpty());

  CFileStatistic copy(statistic);
  EXPECT_STREQ(copy.GetDbObjId(), id);
  EXPECT_EQ(copy.GetDbObjCreated(), statistic.GetDbObjCreated());
  CFileStatistic assigned;
  // For this record, assignment carries the id along just as copying does; folders and study types
  // below behave differently.
  assigned = statistic;
  EXPECT_STREQ(assigned.GetDbObjId(), id);
  EXPECT_STREQ(assigned.GetKeyWord(), "Schlafeffizienz");

  // AddNew decides that a row is new, whatever id the record brings. The copy's inherited id is
  // replaced, so the first row is not overwritten.
  ASSERT_EQ(set.AddNew(), 1);
  ASSERT_EQ(set.Update(&copy), 1);
  EXPECT_STRNE(copy.GetDbObjId(), id) << "a row added with AddNew takes a fresh id";
  ASSERT_EQ(set.RequerySet(nullptr), 1);
  EXPECT_EQ(set.DbGetCount(0), 2u);

  // Rows are found by the file's id, kept in "DbOwnerId".
  CFileStatisticSet byFile(&m_db);
  byFile.SetFilter(CString("[") + CFileStatisticSet::GetFieldNameDbFileId() + "] = ?", {Ado::Value("FILE-1")});
  ASSERT_EQ(byFile.OpenSet(), 1);
  EXPECT_EQ(byFile.DbGetCount(0), 2u);
  CFileStatistic back;
  EXPECT_EQ(byFile.Retrieve(&back), 1);
  EXPECT_STREQ(back.GetDbFileId(), "FILE-1");
  EXPECT_STREQ(back.GetKeyWord(), "Schlafeffizienz");
  EXPECT_STREQ(back.GetValue(), "87");
  // The value is kept in the column "Info", so the stored row is checked by that name.
  EXPECT_EQ(Stored("FileStatistic", "Info", id), "87");
  EXPECT_EQ(m_reports.Reports(), 0);

  // Delete removes the current row only, although both rows match the filter.
  ASSERT_EQ(byFile.Delete(), 1);
  EXPECT_EQ(Rows("FileStatistic"), 1);
}

TEST_P(KeyedRecords, TextsOverTheirLimitAreReportedAndKeptWhole) {
  // Each text is tried at its limit, 16 and 80 characters, and one character above it.
  const std::string at16(16, 'K'), at17(17, 'K'), at80(80, 'S'), at81(81, 'S');
  CFileStatistic statistic;
  statistic.SetKeyWord(at16.c_str());
  CStudyTypeInfo studyType;
  studyType.SetStudyType(at80.c_str());
  EXPECT_EQ(m_reports.Reports(), 0);

  statistic.SetKeyWord(at17.c_str());
  EXPECT_EQ(m_reports.Reports(), 1);
  EXPECT_EQ(std::string(statistic.GetKeyWord()), at17);
  studyType.SetStudyType(at81.c_str());
  // The counter adds up over both records: one report for the key word, one for the study type.
  EXPECT_EQ(m_reports.Reports(), 2);
  EXPECT_EQ(std::string(studyType.GetStudyType()), at81);

  CFileStatisticSet statistics(&m_db);
  ASSERT_EQ(statistics.OpenSet(), 1);
  ASSERT_EQ(statistics.AddNew(), 1);
  ASSERT_EQ(statistics.Update(&statistic), 1);
  EXPECT_EQ(std::string(Stored("FileStatistic", "KeyWord")), at17);
  CStudyTypeInfoSet studyTypes(&m_db);
  ASSERT_EQ(studyTypes.OpenSet(), 1);
  ASSERT_EQ(studyTypes.AddNew(), 1);
  ASSERT_EQ(studyTypes.Update(&studyType), 1);
  EXPECT_EQ(std::string(Stored("StudyType", "StudyType")), at81);
  // Storing the long texts raises no further report; only the setters check the length.
  EXPECT_EQ(m_reports.Reports(), 2);
}

TEST_P(KeyedRecords, AssignmentKeepsTheTargetsIdWhereTheRecordSaysSo) {
  CFolderInfoSet folders(&m_db);
  ASSERT_EQ(folders.OpenSet(), 1);
  CFolderInfo target;
  target.SetFolderName("<Default>");
  ASSERT_EQ(folders.AddNew(), 1);
  ASSERT_EQ(folders.Update(&target), 1);
  const CString folderId = target.GetDbObjId();
  CFolderInfo source;
  source.SetFolderName("Schlaflabor");
  source.SetFolderOwner("PAT-7");
  // The target already has a row. Keeping its id lets the new name and owner go into that row
  // later.
  target = source;
  EXPECT_STREQ(target.GetDbObjId(), folderId);
  EXPECT_STREQ(target.GetFolderName(), "Schlaflabor");
  EXPECT_STREQ(target.GetFolderOwner(), "PAT-7");
  // Copy construction, unlike assignment, does take the id over.
  EXPECT_STREQ(CFolderInfo(target).GetDbObjId(), folderId);
  EXPECT_EQ(target.GetRuntimeClass(), RUNTIME_CLASS(CFolderInfo));

  // The edited row keeps its id; the owner is kept in "DbPatientId".
  ASSERT_EQ(folders.RequerySet(nullptr), 1);
  ASSERT_EQ(folders.Edit(), 1);
  ASSERT_EQ(folders.Update(&target), 1);
  EXPECT_EQ(Stored("FolderInfo", "DbPatientId", folderId), "PAT-7");
  // Still one row: Edit with Update changed the existing one and did not add another.
  EXPECT_EQ(Rows("FolderInfo"), 1);

  CStudyTypeInfoSet studyTypes(&m_db);
  ASSERT_EQ(studyTypes.OpenSet(), 1);
  CStudyTypeInfo eeg;
  eeg.SetStudyType("Routine-EEG");
  ASSERT_EQ(studyTypes.AddNew(), 1);
  ASSERT_EQ(studyTypes.Update(&eeg), 1);
  CStudyTypeInfo copied(eeg);
  EXPECT_STREQ(copied.GetDbObjId(), eeg.GetDbObjId());
  CStudyTypeInfo assigned;
  assigned = eeg;
  // The target was never stored, so the id it keeps is empty; the study type is copied all the
  // same.
  EXPECT_STREQ(assigned.GetDbObjId(), "");
  EXPECT_STREQ(assigned.GetStudyType(), "Routine-EEG");
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(KeyedRecords, TranslationsAreFoundByKeyAndLanguageTogether) {
  CMultLangDataSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  // Both rows share the key "Male", so only the language tells them apart.
  for (const auto& [language, text] : {std::pair{"de", "M\xE4nnlich"}, std::pair{"fr", "Homme"}}) {
    CMultLangData data;
    data.SetKeyCode("Male");
    data.SetLanguageId(language);
    data.SetValue(text);
    ASSERT_EQ(set.AddNew(), 1);
    ASSERT_EQ(set.Update(&data), 1);
  }
  for (const auto& [language, text] : {std::pair{"de", "M\xE4nnlich"}, std::pair{"fr", "Homme"}}) {
    CMultLangDataSet found(&m_db);
    // The values are bound in the order of the question marks, key first. The key alone would
    // match both rows, and the count of 1 below would fail.
    found.SetFilter(CString("[") + CMultLangDataSet::GetFieldNameKeyCode() + "] = ? AND [" +
                        CMultLangDataSet::GetFieldNameLanguageId() + "] = ?",
                    {Ado::Value("Male"), Ado::Value(language)});
    ASSERT_EQ(found.OpenSet(), 1);
    EXPECT_EQ(found.DbGetCount(0), 1u) << language;
    CMultLangData data;
    found.Retrieve(&data);
    EXPECT_STREQ(data.GetValue(), text);
    EXPECT_STREQ(data.GetLanguageId(), language);
  }
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(KeyedRecords, ClonesRefuseWritingAndRecordsNeedAnOpenSet) {
  CStudyTypeInfoSet parent(&m_db);
  ASSERT_EQ(parent.OpenSet(), 1);
  CStudyTypeInfo studyType;
  studyType.SetStudyType("PSG");
  ASSERT_EQ(parent.AddNew(), 1);
  ASSERT_EQ(parent.Update(&studyType), 1);
  // The clone reads from its parent's rows, so the parent has to hold the new row before the clone
  // is made.
  ASSERT_EQ(parent.RequerySet(nullptr), 1);
  CStudyTypeInfoSet clone(&m_db, &parent);
  CStudyTypeInfo read;
  EXPECT_EQ(clone.Retrieve(&read), 1);
  EXPECT_STREQ(read.GetStudyType(), "PSG");
  // Writing through a clone answers 0 without a report, as the count of 0 further down confirms.
  EXPECT_EQ(clone.Update(&read), 0);
  EXPECT_EQ(clone.Delete(), 0);
  CFolderInfoSet folders(&m_db);
  ASSERT_EQ(folders.OpenSet(), 1);
  CFolderInfoSet folderClone(&m_db, &folders);
  CFolderInfo folder;
  EXPECT_EQ(folderClone.Update(&folder), 0);
  EXPECT_EQ(Rows("StudyType"), 1);
  EXPECT_EQ(m_reports.Reports(), 0);

  // The table sets' Retrieve on a closed set: the record reports its unusable set and reads nothing.
  CMultLangDataSet closed(&m_db);
  CMultLangData data;
  // A value set beforehand shows that the failed Retrieve leaves the record's fields as they were.
  data.SetKeyCode("kept");
  closed.Retrieve(&data);
  EXPECT_STREQ(data.GetKeyCode(), "kept");
  // At least one report is asked for, because the exact number is not part of the rule.
  EXPECT_GE(m_reports.Reports(), 1);
}

CATTEST_ENGINES(KeyedRecords);

}  // namespace
