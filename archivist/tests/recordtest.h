// The surroundings of a catalogue record test: a catalogue on the engine of the test's parameter (the
// embedded one, or a database of the PostgreSQL test cluster) with the tables the test makes, a machine
// folder for new object ids, the message boxes taken, and failed preconditions counted.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "catalogtest.h"
#include "platform/ui/testdriver.h"

namespace cattest {

class RecordTest : public CatalogueTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Opens the catalogue named database (on PostgreSQL) and runs the statements that make its tables.
  void OpenCatalogue(const std::string& database, const std::vector<const char*>& tables) {
    uitest::StartToolkit();
    uitest::TakeMessageBoxes();
    std::filesystem::create_directories(m_temp / "global");
    std::filesystem::permissions(m_temp / "global", std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    if (!PrepareEngineCatalogue(GetParam(), database)) GTEST_SKIP() << "no PostgreSQL test cluster";
    ASSERT_EQ(OpenEngineCatalogue(m_db), 1);
    for (const char* table : tables) m_db.Execute(table);
  }
  bool OnPostgreSQL() const { return std::string(GetParam()) == "PostgreSQL"; }
  // The text of one column of the table's only row (or of the row of the id), read by a plain set.
  CString Stored(LPCSTR table, LPCSTR column, LPCSTR id = nullptr) {
    CAdoRecordSet set(&m_db);
    if (id) set.SetFilter("[DbObjId] = ?", {Ado::Value(id)});
    EXPECT_EQ(set.OpenSet(CString("SELECT * FROM ") + table, nullptr), 1);
    EXPECT_FALSE(set.IsEOF()) << table;
    return set.IsEOF() ? CString() : set.GetFieldAt(column);
  }
  LONG Rows(LPCSTR table) {
    CAdoRecordSet set(&m_db);
    EXPECT_EQ(set.OpenSet(CString("SELECT * FROM ") + table, nullptr), 1);
    return set.GetRecordCount();
  }

  testsupport::ScopedVariable m_global{"QUILMARA_GLOBAL_DIR", m_temp / "global"};
  CKorvantaDatabase m_db;
  ReportCounter m_reports;
};

#define CATTEST_ENGINES(suite)                                                                \
  INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::Values("SQLite", "PostgreSQL"), \
                           [](const auto& info) { return std::string(info.param); })

}  // namespace cattest
