/*
 * Checks how a file header is read from and written to its archive bytes. HeaderBytes builds the
 * stored form by hand; the load tests feed it to LoadFailure, where 0 means the load succeeded,
 * and the storing test compares it with what StoreData returns.
 */
#include "wavestore/model/fileheader.h"

#include <gtest/gtest.h>
#include <string>

#include "archivebytes.h"

using namespace wstest;

namespace {

// The stored data of a header, byte by byte, of the given schema.
Bytes HeaderBytes(unsigned schema, const char* createdBy, const char* lastModifiedBy, double created = 1.0e9) {
  Bytes b;
  Put16(b, schema);
  PutText(b, "Schlaflabor");
  PutText(b, "Klinik Nord");
  Put16(b, 1);
  PutDouble(b, created);
  // Schema 1 ends after the date, so an argument the schema has no field for is left out of the
  // bytes.
  if (schema >= 2) PutText(b, createdBy);
  if (schema >= 3) PutText(b, lastModifiedBy);
  return b;
}

TEST(FileHeader, LoadsEverySchema) {
  // The texts are both input and expectation: schema 1 stores neither and must yield the fixed
  // text, schema 2 must repeat its creator as last modifier.
  struct Case {
    unsigned schema;
    const char* createdBy;
    const char* lastModifiedBy;
  } cases[] = {
      {1, "Quilmara 5.3 or earlier", "Quilmara 5.3 or earlier"},
      {2, "Quilmara 6.0  12", "Quilmara 6.0  12"},
      {3, "Quilmara 6.0  12", "Quilmara 7.1 b 40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schema);
    CFileHeader header;
    ASSERT_EQ(LoadFailure(header, HeaderBytes(c.schema, c.createdBy, c.lastModifiedBy)), 0);
    EXPECT_STREQ(header.GetFileDesc(), "Schlaflabor");
    EXPECT_STREQ(header.GetInstitution(), "Klinik Nord");
    EXPECT_EQ(header.GetFileType(), 1u);
    EXPECT_STREQ(header.GetCreatedBy(), c.createdBy);
    EXPECT_STREQ(header.GetLastModifiedBy(), c.lastModifiedBy);
  }
  CFileHeader header;
  EXPECT_EQ(LoadFailure(header, HeaderBytes(4, "a", "b")), CArchiveException::badSchema);
}

// A damaged creation date is kept as stored and shown as invalid at once (no calendar search).
TEST(FileHeader, DateOutsideTheYears1To9999IsShownInvalidAndKept) {
  const char* kInvalid = "\?\?\?\?-\?\?-\?\? \?\?:\?\?:\?\?.\?\?\?";  // every digit a '?'
  // Dates count seconds from the start of year 0, a leap year: 366 * 86400 = 31622400 is the first
  // valid second.
  struct Case {
    double created;
    const char* shown;
  } cases[] = {
      {1.0e21, kInvalid},
      {5.0e23, kInvalid},
      {-1.0, kInvalid},
      {31622399.0, kInvalid},  // the last second of year 0
      {31622400.0, "0001-01-01 00:00:00.000"},
      {315569519999.0, "9999-12-31 23:59:59.000"},
      {315569520000.0, kInvalid},  // 10000-01-01
  };
  for (const Case& c : cases) {
    CFileHeader header;
    ASSERT_EQ(LoadFailure(header, HeaderBytes(3, "a", "b", c.created)), 0);
    EXPECT_EQ(header.GetCreationDateTime().GetValue(), c.created);
    EXPECT_STREQ(header.GetCreationDateTime().AsString(0x11), c.shown) << c.created;
  }
}

TEST(FileHeader, StoringRewritesLastModifiedBy) {
  CFileHeader header;
  ASSERT_EQ(LoadFailure(header, HeaderBytes(3, "Quilmara 6.0  12", "Quilmara 1.0  1")), 0);
  Bytes first = StoreData(header);
  CString running = CFileHeader::RunningVersionText();
  EXPECT_EQ(std::string(running).rfind("Quilmara ", 0), 0u);
  // Storing also updates the header in memory, so the second store below gives the same bytes.
  EXPECT_STREQ(header.GetLastModifiedBy(), running);
  EXPECT_STREQ(header.GetCreatedBy(), "Quilmara 6.0  12");
  Bytes expected = HeaderBytes(3, "Quilmara 6.0  12", running);
  EXPECT_EQ(first, expected);
  EXPECT_EQ(StoreData(header), first);
}

TEST(FileHeader, LongDescriptionUsesTheThreeByteLength) {
  CFileHeader header("", "", 1, CSDateTime());
  header.SetFileDesc(std::string(300, 'd').c_str());
  Bytes data = StoreData(header);
  ASSERT_GT(data.size(), 5u);
  // Bytes 0 and 1 hold the schema; 0xFF then announces a 16-bit length, low byte first.
  EXPECT_EQ(data[2], 0xFF);
  EXPECT_EQ(data[3], 0x2C);  // 300 = 0x012C
  EXPECT_EQ(data[4], 0x01);
}

}  // namespace
