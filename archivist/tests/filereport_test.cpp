// The report record on the embedded catalogue and on the PostgreSQL test cluster: its stored contents (the
// header and the imploded stream, checked against two independent decoders), damaged rows, the setters,
// files, copies and the row with its audit entries.
#include "archivist/catalog/records/filereport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "archivist/testsupport/reporttest.h"
#include "dossier/lightweightinfo.h"
#include "oracles.h"
#include "platform/base/systime.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace {

using namespace std::string_literals;
using reporttest::Bytes;

// A contents block of header and data.
Bytes Block(uint32_t headerSize, const std::string& data) {
  // The block starts with four 32-bit words: header size, data length and two zeros. Block(16,
  // "abc") is therefore 19 bytes: 16, 3, 0, 0 and the text. headerSize goes into the first word
  // only; the data stays at offset 16, so Block(15, ...) is wrong in that one field.
  Bytes block(16 + data.size());
  const uint32_t header[4] = {headerSize, static_cast<uint32_t>(data.size()), 0, 0};
  std::memcpy(block.data(), header, 16);
  std::memcpy(block.data() + 16, data.data(), data.size());
  return block;
}

// Bytes of every value, NULs included, that the compressor finds some repeats in.
std::string Document(size_t size) {
  std::string data(size, '\0');
  // The fixed seed gives the same bytes in every run, so the compressed sizes and the expected
  // results stay the same too.
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    // The unsigned product wraps at 32 bits. The top byte is used below because the low bits of
    // such a generator repeat after few steps.
    state = state * 1103515245 + 12345;
    data[i] = i % 7 == 0 ? 'A' : static_cast<char>(state >> 24);
  }
  return data;
}

// Copies the four bytes instead of casting the pointer, so the offset need not be aligned. There
// is no bounds check; the caller makes sure that offset + 4 lies within the bytes.
uint32_t Word(const Bytes& bytes, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

class Report : public reporttest::ReportTest {
 protected:
  Report() : ReportTest("qm_report") {}

  // A report of the file "F1" with the text as contents, stored; its id.
  std::string AddText(const char* text) {
    CFileReport report;
    report.SetDbFileId("F1");
    report.SetReportName("Befund");
    report.SetReportType(".txt");
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function returns the id.
    EXPECT_EQ(report.SetContentsAsString(text), 1);
    return Add(report);
  }
};

TEST_P(Report, StoresHeaderAndImplodedStreamAndLoadsThemThroughItsOwnConnection) {
  const std::string id = AddText("123456789");
  const Bytes stored = StoredContents(id);
  // The header's 16 bytes and the first two of the stream are read by index below.
  ASSERT_GE(stored.size(), 18u);
  // Little-endian words: header size 0x10, length 9, checksum 0xCBF43926, which is the published
  // CRC-32 check value of "123456789", and zero.
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 16),
            (Bytes{0x10, 0, 0, 0, 0x09, 0, 0, 0, 0x26, 0x39, 0xF4, 0xCB, 0, 0, 0, 0}));
  EXPECT_EQ(stored[16], 0x00) << "binary literals";
  EXPECT_EQ(stored[17], 0x04) << "1,024-byte dictionary";
  const Bytes stream(stored.begin() + 16, stored.end());
  // Neither decoder is the record's own, so a mistake shared by its packing and unpacking would
  // still show here.
  for (auto* decoder : {&oracle::DynamiteExplode, &oracle::StormExplode}) {
    Bytes out;
    ASSERT_TRUE(decoder(stream, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "123456789");
  }

  auto report = Read(id);
  // Asking for the size does not load anything: it is 0 here and 9 once GetContentsAsString has
  // fetched the contents. This check must stay ahead of that call.
  EXPECT_EQ(report->GetContentsSize(), 0u) << "contents are loaded on first use";
  CString text;
  ASSERT_EQ(report->GetContentsAsString(text), 1);
  EXPECT_EQ(std::string(text), "123456789");
  EXPECT_EQ(report->GetContentsSize(), 9u);
  // Loading is not a change. A record that was only read must not count as having new contents to
  // write.
  EXPECT_EQ(report->IsContentsChanged(), 0);
}

TEST_P(Report, DictionaryGrowsWithTheDataAndEveryDocumentReadsBackUnchanged) {
  const struct {
    size_t length;
    unsigned char code;
  } cases[] = {{2047, 4}, {2048, 5}, {4095, 5}, {4096, 6}};
  for (const auto& c : cases) {
    const std::string data = Document(c.length);
    CFileReport report;
    report.SetDbFileId("F1");
    // The temporary block lives until the end of this statement, so its pointer is good for the
    // call only.
    ASSERT_EQ(report.SetContents(Block(16, data).data()), 1);
    const std::string id = Add(report);
    const Bytes stored = StoredContents(id);
    ASSERT_GT(stored.size(), 18u);
    EXPECT_EQ(stored[17], c.code) << c.length;
    Bytes out;
    EXPECT_TRUE(oracle::StormExplode(Bytes(stored.begin() + 16, stored.end()), out));
    EXPECT_EQ(std::string(out.begin(), out.end()), data) << c.length;

    auto back = Read(id);
    const auto* block = static_cast<const char*>(back->GetContents());
    ASSERT_NE(block, nullptr) << c.length;
    // The length is passed explicitly because the data holds NULs, at which a plain C string would
    // end.
    EXPECT_EQ(std::string(block + 16, c.length), data) << c.length;
  }
}

TEST_P(Report, EmptyContentsAreSixteenBytesAndAbsentContentsStayNull) {
  const std::string empty = AddText("");
  // Only the header is stored, with length and checksum 0 and no stream after it.
  EXPECT_EQ(StoredContents(empty), (Bytes{0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  auto report = Read(empty);
  // The size is 0 for empty and for absent contents alike. What tells them apart is the pointer,
  // null only when absent, and the result of GetContentsAsString, 1 against 0.
  EXPECT_NE(report->GetContents(), nullptr);
  EXPECT_EQ(report->GetContentsSize(), 0u);
  // The old text shows that empty contents overwrite the caller's string instead of leaving it
  // alone.
  CString text = "old";
  EXPECT_EQ(report->GetContentsAsString(text), 1);
  EXPECT_TRUE(text.IsEmpty());

  CFileReport none;
  none.SetDbFileId("F1");
  const std::string absent = Add(none);
  bool null = false;
  StoredContents(absent, &null);
  EXPECT_TRUE(null);
  auto read = Read(absent);
  EXPECT_EQ(read->GetContentsSize(), 0u);
  EXPECT_EQ(read->GetContents(), nullptr);
  EXPECT_EQ(read->GetContentsAsString(text), 0);
}

TEST_P(Report, DamagedRowsLeaveTheRecordWithoutContents) {
  const std::string data = Document(3000);
  CFileReport good;
  good.SetDbFileId("F1");
  ASSERT_EQ(good.SetContents(Block(16, data).data()), 1);
  const std::string id = Add(good);
  const Bytes stored = StoredContents(id);
  // Leaves enough bytes for the cases below, which keep only the first 8 or drop the last 6.
  ASSERT_GT(stored.size(), 40u);

  // Each call starts from a fresh copy of the good bytes, so a case carries exactly one damaged
  // word.
  auto withWord = [&](size_t offset, uint32_t value) {
    Bytes bytes = stored;
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
  };
  // Only the value shorter than the header is expected to raise a report. The length 0x7FFFFFF0
  // plus the 16-byte header makes 0x80000000, one more than a signed 32-bit number holds. The
  // lengths 1000 and 3001 lie on either side of the true 3000.
  const struct {
    const char* what;
    Bytes bytes;
    int assertions;
  } cases[] = {
      {"a checksum byte changed", withWord(8, Word(stored, 8) ^ 0x100), 0},
      {"a header size of 15", withWord(0, 15), 0},
      {"a length of 0x7FFFFFF0", withWord(4, 0x7FFFFFF0), 0},
      {"a value of 8 bytes", Bytes(stored.begin(), stored.begin() + 8), 1},
      {"a stream cut short", Bytes(stored.begin(), stored.end() - 6), 0},
      {"a length below what the stream unpacks to", withWord(4, 1000), 0},
      {"a length above what the stream unpacks to", withWord(4, 3001), 0},
  };
  for (const auto& c : cases) {
    PutContents(id, c.bytes);
    // The counter runs on through all cases, so only the difference belongs to this one.
    const int before = m_reports.Reports();
    CFileReportSet set(m_cat.get());
    set.SetFilter("[DbObjId] = ?", {Ado::Value(id.c_str())});
    ASSERT_EQ(set.OpenSet(), 1);
    CFileReport report;
    set.Retrieve(&report);
    // The first way to the contents: from the current row of a set the caller holds open.
    EXPECT_EQ(report.RetrieveContentsField(&set), 0) << c.what;
    EXPECT_EQ(report.GetContentsSize(), 0u) << c.what;
    EXPECT_EQ(m_reports.Reports() - before, c.assertions) << c.what;
    set.Close();
    CString text;
    // The second way: a record read afresh loads on first use. Reports it may raise fall outside
    // the count above, as the next case takes a new starting value.
    EXPECT_EQ(Read(id)->GetContentsAsString(text), 0) << c.what;
  }
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_P(Report, SettersCheckWhatTheyAreGiven) {
  CFileReport report;
  EXPECT_EQ(report.SetContents(Block(15, "abc").data()), 0);
  EXPECT_EQ(report.SetContentsAsString(nullptr), 0);
  EXPECT_EQ(report.SetContentsAsFile((m_temp / "missing.doc").c_str()), 0);
  // The s suffix keeps the NUL inside the literal; as a plain C string it would end after "a".
  testsupport::WriteBytes(m_temp / "three.doc", "a\0c"s);
  EXPECT_EQ(report.SetContentsAsFile((m_temp / "three.doc").c_str()), 1);
  EXPECT_EQ(report.GetContentsSize(), 3u);
  EXPECT_EQ(std::memcmp(static_cast<const char*>(report.GetContents()) + 16, "a\0c", 3), 0);

  // The refused contents above answer 0 without raising a report. The over-long texts below do
  // raise one each.
  EXPECT_EQ(m_reports.Reports(), 0);
  // 255 characters are the most a name may have without a report; 256 is the first length over it.
  report.SetReportName(std::string(255, 'n').c_str());
  EXPECT_EQ(m_reports.Reports(), 0);
  report.SetReportName(std::string(256, 'n').c_str());
  EXPECT_EQ(m_reports.Reports(), 1);
  report.SetSignature(std::string(65, 's').c_str());
  EXPECT_EQ(m_reports.Reports(), 2);

  report.SetAttributes(0x1234);
  // The status is the low byte of the attributes: 0x1234 gives 0x34.
  EXPECT_EQ(report.GetReportStatus(), 0x34);
  report.SetReportLocked();
  // Locking replaces the whole value, so nothing of 0x1234 is left; unlocking then makes it 3.
  EXPECT_EQ(report.GetAttributes(), 2u);
  report.SetReportUnlocked();
  EXPECT_EQ(report.GetAttributes(), 3u);
}

TEST_P(Report, WritesItsFileDirectlyIntoTheFolder) {
  const std::filesystem::path runtime = m_temp / "runtime";
  std::filesystem::create_directories(runtime);
  // The XDG specification requires a runtime folder that only its owner can enter.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  testsupport::ScopedVariable variable("XDG_RUNTIME_DIR", runtime.string());

  CFileReport report;
  report.SetDbFileId("F1");
  report.SetDbAuthorId("A7");
  report.SetReportName("Befund");
  report.SetReportType(".doc");
  ASSERT_EQ(report.SetContentsAsString("Inhalt"), 1);
  CString path;
  // With a null folder the file goes into the runtime folder, named by report name and type.
  ASSERT_EQ(report.GetContentsAsFile(path, nullptr), 1);
  EXPECT_EQ(std::string(path), (runtime / "Befund.doc").string());
  EXPECT_EQ(testsupport::ReadBytes(runtime / "Befund.doc"), "Inhalt");

  const std::filesystem::path folder = m_temp / "a/b";
  std::filesystem::create_directories(folder);
  // The backslashes become underscores, so the name stays a single file in a/b. Taken as a path it
  // would lead two folders up, which is what the two checks for x.doc look for.
  report.SetReportName("..\\..\\x");
  ASSERT_EQ(report.GetContentsAsFile(path, (folder.string() + "/").c_str()), 1);
  EXPECT_EQ(std::string(path), (folder / ".._.._x.doc").string());
  EXPECT_EQ(testsupport::ReadBytes(folder / ".._.._x.doc"), "Inhalt");
  EXPECT_FALSE(std::filesystem::exists(m_temp / "x.doc"));
  EXPECT_FALSE(std::filesystem::exists(m_temp / "a/x.doc"));

  // Name and type are joined, so two single dots make "..", the parent folder.
  report.SetReportName(".");
  report.SetReportType(".");
  EXPECT_EQ(report.GetContentsAsFile(path, (folder.string() + "/").c_str()), 0) << "\"..\" names no file";
  report.SetReportName("Befund");
  report.SetReportType(".doc");
  // A failed call empties the caller's path, so no stale name is left to be used, and it does not
  // create the missing folder.
  path = "old";
  EXPECT_EQ(report.GetContentsAsFile(path, (m_temp / "none/").c_str()), 0);
  EXPECT_TRUE(path.IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(m_temp / "none"));

  CLightWeightFileReport copy;
  static_assert(sizeof copy == 1556);
  ASSERT_EQ(report.CreateLightWeightCopy(&copy), 1);
  // The copy is read by byte offset to pin its layout: four texts 256 bytes apart, then the path
  // at 1024. Moving or resizing a field breaks these checks.
  const char* bytes = reinterpret_cast<const char*>(&copy);
  EXPECT_STREQ(bytes + 0, "F1");
  EXPECT_STREQ(bytes + 256, "A7");
  EXPECT_STREQ(bytes + 512, "Befund");
  EXPECT_STREQ(bytes + 768, ".doc");
  EXPECT_EQ(std::string(bytes + 1024), (runtime / "Befund.doc").string());
}

TEST_P(Report, CopiesHaveContentsOfTheirOwn) {
  CFileReport original;
  ASSERT_EQ(original.SetContentsAsString("Original"), 1);
  CFileReport copy(original);
  // Clearing the copy must leave the original's text readable, which fails if both share one
  // buffer.
  EXPECT_EQ(copy.ClearContents(), 1);
  CString text;
  EXPECT_EQ(copy.GetContentsAsString(text), 0);
  ASSERT_EQ(original.GetContentsAsString(text), 1);
  EXPECT_EQ(std::string(text), "Original");

  const std::string sourceId = AddText("Quelle");
  const std::string targetId = AddText("Ziel");
  auto source = Read(sourceId);
  // Changed in memory only. The source's contents have not been asked for yet either, but the
  // assignment below has to bring them along.
  source->SetReportName("Quellbericht");
  auto target = Read(targetId);
  *target = *source;
  // Assignment takes over name and contents but not the id, so the target still stands for its own
  // row. The contents count as changed because they differ from what that row holds.
  EXPECT_EQ(std::string(target->GetDbObjId()), targetId);
  EXPECT_EQ(std::string(target->GetReportName()), "Quellbericht");
  EXPECT_EQ(target->IsContentsChanged(), 1);
  ASSERT_EQ(target->GetContentsAsString(text), 1);
  EXPECT_EQ(std::string(text), "Quelle");
  // The target still reaches its own row through its own source connection.
  ASSERT_EQ(target->RetrieveContentsField(), 1);
  // Reloading by the kept id replaces the assigned "Quelle" with the stored "Ziel".
  ASSERT_EQ(target->GetContentsAsString(text), 1);
  EXPECT_EQ(std::string(text), "Ziel");
}

TEST_P(Report, StoresItsRowAndAnAuditEntryForAKnownFile) {
  const std::string file = AddFile("Schlaf-EEG");
  {
    // A fixed clock makes the stored creation time comparable to the second.
    platform::TestClock clock(CSDateTime(2024, 3, 1, 8, 5, 9, 0));
    platform::SetClock(&clock);
    CFileReport report;
    report.SetDbFileId(file.c_str());
    report.SetReportName("Befund");
    report.SetDateTimeCreated(CSDateTime(2024, 3, 1, 8, 5, 9, 0));
    ASSERT_EQ(report.SetContentsAsString("eins"), 1);
    const std::string id = Add(report);
    platform::SetClock(nullptr);
    EXPECT_EQ(std::string(Stored("FileReport", "DbObjCreated", id.c_str())), "2024-03-01 08:05:09");
    EXPECT_EQ(std::string(Stored("FileReport", "DateCreated", id.c_str())), "2024-03-01");
    EXPECT_EQ(std::string(Stored("FileReport", "TimeCreated", id.c_str())), "08:05:09");
    // No attribute was set, so this is the value a new report starts with.
    EXPECT_EQ(std::string(Stored("FileReport", "Attribute", id.c_str())), "1");

    auto storeAgain = [&](CFileReport& record) {
      CFileReportSet set(m_cat.get());
      set.SetFilter("[DbObjId] = ?", {Ado::Value(id.c_str())});
      ASSERT_EQ(set.OpenSet(), 1);
      ASSERT_EQ(set.Edit(), 1);
      EXPECT_EQ(set.Update(&record), 1);
      set.Close();
    };
    // New contents before the first storing, none before the second: the two calls cover the
    // written and the skipped case.
    ASSERT_EQ(report.SetContentsAsString("zwei"), 1);
    storeAgain(report);
    const Bytes second = StoredContents(id);
    storeAgain(report);
    EXPECT_EQ(StoredContents(id), second) << "unchanged contents are not written";
    // One entry for each storing: added, edited with changed contents, edited without. The
    // literals are split after \xF6 because the following f is a hexadecimal digit and would be
    // read as part of the escape.
    EXPECT_EQ(LogActions(), (std::vector<std::string>{"Bericht erstellen: Schlaf-EEG -- Befund.",
                                                      "Bericht \xF6" "ffnen/bearbeiten: Schlaf-EEG -- Befund.",
                                                      "Bericht \xF6" "ffnen: Schlaf-EEG -- Befund."}));

    // Text after the leading digits is ignored, so "3x" reads as 3.
    m_db.Execute("UPDATE FileReport SET Attribute = '3x' WHERE DbObjId = ?", 0, {Ado::Value(id.c_str())});
    EXPECT_EQ(Read(id)->GetAttributes(), 3u);
  }
  CFileReport orphan;
  orphan.SetDbFileId("NOFILE");
  Add(orphan);
  // The three entries are those from above; adding the orphan brought no fourth.
  EXPECT_EQ(LogActions().size(), 3u) << "a report of a file without row is not logged";
}

CATTEST_ENGINES(Report);

}  // namespace
