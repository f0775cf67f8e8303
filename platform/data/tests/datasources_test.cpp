// The connection description built for a data source: values from the data-source profile travel as one value
// each, whatever characters they hold.
#include <filesystem>
#include <map>
#include <string>

#include "dbtest.h"
#include "platform/data/datasources.h"
#include "testsupport/tempfolder.h"

using namespace Ado;

namespace {

std::map<std::string, std::string> Keys(const CString& description) {
  std::map<std::string, std::string> keys;
  for (const auto& [key, value] : ParseConnectionString(description)) {
    EXPECT_EQ(keys.count(key.str()), 0u) << "key given twice: " << key.str();
    keys[key.str()] = value.str();
  }
  return keys;
}

TEST(DataSourceDescription, QuotesAndSemicolonsStayInsideTheirValue) {
  DataSource source;
  source.provider = "PostgreSQL";
  source.host = "db\";Password File=\"/tmp/theirs";
  source.port = "5432;Password=x";
  source.user = "ward \"\"night\"\";";
  source.passwordFile = "/home/eeg/\"pw\";x=1";
  const CString database = "Catalog \";User Id=\"root";

  EXPECT_EQ(Keys(DataSourceConnectionString(source, database)),
            (std::map<std::string, std::string>{{"provider", "PostgreSQL"},
                                                {"data source", source.host.str()},
                                                {"initial catalog", database.str()},
                                                {"port", source.port.str()},
                                                {"user id", source.user.str()},
                                                {"password file", source.passwordFile.str()}}));
}

TEST(DataSourceDescription, TheParserReadsDoubledQuotesAndPlainValues) {
  EXPECT_EQ(Keys("Data Source=\"a\"\"b;c\"\"\" ;Port = 5432  ;User Id=\"\";Initial Catalog=\"open"),
            (std::map<std::string, std::string>{
                {"data source", "a\"b;c\""}, {"port", "5432"}, {"user id", ""}, {"initial catalog", "open"}}));
}

// A value keeps its ends through a description: white space other than a blank at either end goes in quotes,
// since the parser drops what trails an unquoted value. A description longer than any a catalogue makes is
// refused with the connection's error.
TEST(DataSourceDescription, ValuesKeepTheirEndsAndOverlongDescriptionsAreRefused) {
  for (const char* value : {"ward\t", "\tward", "ward\r\n", "a\fb\v", " ward ", "ward"}) {
    const CString description = "User Id=" + QuoteConnectionValue(value) + ";Port=1";
    EXPECT_EQ(Keys(description), (std::map<std::string, std::string>{{"user id", value}, {"port", "1"}}))
        << description.str();
  }
  const CString longest = "Data Source=" + CString(std::string(kMaxConnectionText - 12, 'x'));
  EXPECT_EQ(Keys(longest).at("data source").size(), static_cast<size_t>(kMaxConnectionText - 12));
  EXPECT_THROW(ParseConnectionString(longest + "x"), ComError);
  Connection connection;
  try {
    connection.Open("Provider=SQLite;" + longest);
    ADD_FAILURE() << "an overlong description opened";
  } catch (const ComError& error) {
    EXPECT_EQ(error.Error(), kEFail);
    ASSERT_EQ(connection.GetErrors().size(), 1u);
  }
}

// The SQLite catalogue opens at exactly the path named, quote and semicolon included.
TEST(DataSourceDescription, ASqliteCatalogueNamedWithQuotesOpensAtThatPath) {
  testsupport::TempFolder scratch("qmdata");
  const std::string folder = scratch.path();
  // Read as two keys, the name would end at the quote and name a provider that does not exist.
  const std::string file = folder + "/cat\";Provider=\"Oracle;x.db";
  DataSource source;
  source.provider = "SQLite";
  Connection connection;
  connection.Open(DataSourceConnectionString(source, CString(file.c_str())));
  connection.Execute("CREATE TABLE t (n INTEGER)", nullptr, adExecuteNoRecords);
  connection.Close();
  EXPECT_TRUE(std::filesystem::exists(file));
}

// A new catalogue file, which holds patients' data, is readable by nobody but its owner when its folder
// belongs to none of the suite's groups; an existing file keeps its mode.
TEST(DataSourceDescription, ANewSqliteCatalogueIsNotReadableByOthers) {
  testsupport::TempFolder scratch("qmdata");
  const std::string file = scratch.path() + "/new.db", kept = scratch.path() + "/kept.db";
  testsupport::WriteBytes(kept, "");
  std::filesystem::permissions(kept, std::filesystem::perms(0644));
  for (const std::string& path : {file, kept}) {
    DataSource source;
    source.provider = "SQLite";
    Connection connection;
    connection.Open(DataSourceConnectionString(source, CString(path.c_str())));
    connection.Execute("CREATE TABLE t (n INTEGER)", nullptr, adExecuteNoRecords);
    connection.Close();
  }
  EXPECT_EQ(static_cast<int>(std::filesystem::status(file).permissions() & std::filesystem::perms::all), 0600);
  EXPECT_EQ(static_cast<int>(std::filesystem::status(kept).permissions() & std::filesystem::perms::all), 0644);
}

}  // namespace
