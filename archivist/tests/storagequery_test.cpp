// The storage device query and its media list, on both catalogue engines.
#include "archivist/storage/storagequery.h"

#include <chrono>
#include <string>

#include "archivist/testsupport/volumetest.h"
#include "commons/profile.h"
#include "platform/base/systime.h"
#include "testsupport/tempfolder.h"

namespace {

class StorageQuery : public volumetest::VolumeTest {
 protected:
  StorageQuery() : VolumeTest("qm_storagequery") {}

  struct Row {
    // The defaulted comparison covers all four fields, so one EXPECT_EQ on a vector checks the
    // rows, their number and their order.
    std::string path, name, id;
    int hasVolume;
    bool operator==(const Row&) const = default;
  };
  // Asking for the flag of a list that was not scanned is a failed precondition and would be
  // counted as a report. Such callers pass false and get -1 in that field.
  static std::vector<Row> Rows(CStorageDeviceQuery& query, bool withFlags = true) {
    std::vector<Row> rows;
    for (UINT i = 0; i < query.GetNumDevices(); ++i)
      rows.push_back({static_cast<LPCSTR>(query.GetDevicePathAt(i)), static_cast<LPCSTR>(query.GetVolumeNameAt(i)),
                      static_cast<LPCSTR>(query.GetVolumeIDAt(i)), withFlags ? query.IsDeviceHasVolume(i) : -1});
    return rows;
  }
  static std::vector<std::string> Unconnected(CStorageDeviceQuery& query) {
    std::vector<std::string> paths;
    for (UINT i = 0; i < query.GetNumNoConnectNetWorkDevices(); ++i)
      paths.push_back(static_cast<LPCSTR>(query.GetNoConnectNetWorkDevicePathAt(i)));
    return paths;
  }
  // The media list's section as the file holds it, with plain line feeds.
  static std::string MediaSection() {
    std::string text = MediaListText();
    // Carriage returns go first: with them a section would end in '\r', and the loop below that
    // strips line feeds would stop at once.
    std::erase(text, '\r');
    const size_t start = text.find("[Media List]");
    if (start == std::string::npos) return {};
    // The section ends before the next line that starts with "[", or at the end of the text.
    // Trailing line feeds are stripped, so the result does not depend on what follows the section.
    const size_t end = text.find("\n[", start);
    std::string section = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!section.empty() && section.back() == '\n') section.pop_back();
    return section;
  }
};

TEST_P(StorageQuery, SavedListIsTakenWithoutScanningAndScansAreSaved) {
  const std::string e = MapDevice("E");
  const std::string id = Register("Archiv 12");
  WriteVolumeFile(e, id, "Archiv 12");
  SetDevices({"E"});
  {
    // Nothing is saved yet, so this query scans in its constructor although its second argument
    // allows the saved list. That is why the flag can be asked for here.
    CStorageDeviceQuery first(1, 1, &m_db);
    EXPECT_EQ(Rows(first), (std::vector<Row>{{"E:", "Archiv 12", id, 1}}));
  }
  EXPECT_STREQ(MediaKey("Media List", "Option"), "1");
  EXPECT_STREQ(MediaKey("Media List", "Total Number"), "1");
  EXPECT_STREQ(MediaKey("Media List", "Media ID #1"), id.c_str());
  EXPECT_STREQ(MediaKey("Media List", "Media Name #1"), "Archiv 12");
  EXPECT_STREQ(MediaKey("Media List", "Location Drive #1"), "E:");
  EXPECT_STREQ(MediaKey("Last Time Scan", "TimeOut"), "1200");
  EXPECT_FALSE(MediaKey("Last Time Scan", "ScanTime").IsEmpty());

  // The device now hangs: a scan would lose it, the saved list still has it.
  Hang(e);
  // The arguments are those of the first query, but E: no longer answers, so the row can only come
  // from the file.
  CStorageDeviceQuery second(1, 1, &m_db);
  EXPECT_EQ(Rows(second, false), (std::vector<Row>{{"E:", "Archiv 12", id, -1}}));
  EXPECT_EQ(m_reports.Reports(), 0);
  EXPECT_EQ(second.IsDeviceHasVolume(0), 0);  // no flags without a scan
  EXPECT_EQ(m_reports.Reports(), 1);
  // An option outside 0 to 2 is refused with one report, and the rows already held stay.
  EXPECT_EQ(second.Query(3), 0);
  EXPECT_EQ(m_reports.Reports(), 2);
  EXPECT_EQ(Rows(second, false), (std::vector<Row>{{"E:", "Archiv 12", id, -1}}));
}

TEST_P(StorageQuery, OptionsChooseTheRowsAndTheMediaListHoldsNamedVolumesOnly) {
  const std::string known = Register("Archiv 12");
  const std::string unnamed = Register("Ohne Namen");
  WriteVolumeFile(MapDevice("E"), known, "Archiv 12");
  WriteVolumeFile(MapDevice("F"), "foreign-volume", "Fremd");
  MapDevice("G");                                  // answers, no volume file
  WriteVolumeFile(MapDevice("H"), unnamed, "");    // an identifier without a name
  MapDevice("srv\\vol1");                          // a share that answers without a volume file
  // The rows come back in this order, which the expected vectors below rely on.
  SetDevices({"E", "F", "G", "H", "srv\\vol1"});
  const std::vector<std::string> share = {"\\\\srv\\vol1"};

  std::string optionOneList;
  {
    CStorageDeviceQuery query(1, 0, &m_db);
    // Option 1 keeps only E:. The volume in F: is not in the catalogue, G: and the share have no
    // volume file, and the volume in H: has no name.
    EXPECT_EQ(Rows(query), (std::vector<Row>{{"E:", "Archiv 12", known, 1}}));
    // The share counts as unconnected because it has no volume file. G: has none either but is a
    // drive, so it is not in this list.
    EXPECT_EQ(Unconnected(query), share);
    optionOneList = MediaSection();
  }
  {
    CStorageDeviceQuery query(0, 0, &m_db);
    // Option 0 lists each device that answered. The unregistered volume in F: shows neither name
    // nor identifier, while H: keeps its identifier but still has the flag 0.
    EXPECT_EQ(Rows(query), (std::vector<Row>{{"E:", "Archiv 12", known, 1},
                                             {"F:", "", "", 0},
                                             {"G:", "", "", 0},
                                             {"H:", "", unnamed, 0},
                                             {"\\\\srv\\vol1", "", "", 0}}));
    EXPECT_EQ(Unconnected(query), share);
  }
  // Five rows were returned, yet the media section is the one option 1 left: devices without a
  // named, known volume do not enter it.
  EXPECT_EQ(MediaSection(), optionOneList);
  EXPECT_STREQ(MediaKey("OnLine Device", "Total Number"), "5");
  // These keys have no space before the "#", unlike "Media ID #1". Numbers start at 1, so 4 is the
  // row of H:.
  EXPECT_STREQ(MediaKey("OnLine Device", "Device Name#4"), "H:");

  const std::string before = MediaListText();
  {
    CStorageDeviceQuery query(2, 0, &m_db);
    // Option 2 lists devices without a usable volume. F: is absent although option 0 shows it just
    // like G:, because it does hold a named volume.
    EXPECT_EQ(Rows(query), (std::vector<Row>{{"G:", "", "", 0}, {"H:", "", unnamed, 0}, {"\\\\srv\\vol1", "", "", 0}}));
    EXPECT_EQ(Unconnected(query), share);
  }
  // The whole file is compared, so a query with option 2 must not even renew the time of the last
  // scan.
  EXPECT_EQ(MediaListText(), before);

  // Without a catalogue every volume counts; one without a name is listed but not saved as media.
  {
    // F: now appears with its own name and identifier, which the queries with a catalogue left
    // blank, and becomes the second media entry.
    CStorageDeviceQuery query(1, 0);
    EXPECT_EQ(Rows(query), (std::vector<Row>{{"E:", "Archiv 12", known, 1}, {"F:", "Fremd", "foreign-volume", 1}}));
  }
  EXPECT_STREQ(MediaKey("Media List", "Total Number"), "2");
  EXPECT_STREQ(MediaKey("Media List", "Location Drive #2"), "F:");
}

TEST_P(StorageQuery, OutdatedVersionsAndOldScansAreScannedAgain) {
  const std::string id = Register("Archiv 12");
  WriteVolumeFile(MapDevice("E"), id, "Archiv 12");
  SetDevices({"E"});
  // A media list of version 1.0 is discarded whole.
  const CString path = UserFile("VolList.Ini");
  // The option matches and the saved list is allowed, so only the version stands against it. Were
  // it followed, the row would be Z: with the identifier "old".
  WritePrivateProfileString("Version", "Major", "1", path);
  WritePrivateProfileString("Version", "Minor", "0", path);
  WritePrivateProfileString("Media List", "Option", "1", path);
  WritePrivateProfileString("Media List", "Total Number", "1", path);
  WritePrivateProfileString("Media List", "Media ID #1", "old", path);
  WritePrivateProfileString("Media List", "Location Drive #1", "Z:", path);
  {
    CStorageDeviceQuery query(1, 1, &m_db);
    EXPECT_EQ(Rows(query), (std::vector<Row>{{"E:", "Archiv 12", id, 1}}));
  }

  SYSTEMTIME start{};
  start.wYear = 2026;
  start.wMonth = 3;
  start.wDay = 2;
  start.wHour = 9;
  platform::TestClock clock(start);
  platform::SetClock(&clock);
  struct Case {
    int ageSeconds;
    UINT rows;
  };
  // The row count tells the cases apart: none for scans 30 s and 300 s old, one when the last scan
  // was 1500 s ago and E: is scanned again.
  for (const Case& c : {Case{30, 0}, Case{5 * 60, 0}, Case{25 * 60, 1}}) {
    CSDateTime scanned = CSDateTime::GetTickCount() - CSTimeSpan(static_cast<double>(c.ageSeconds));
    CFileProfile profile;
    ASSERT_EQ(profile.Open(path, 0), 1);
    // The time is written anew for each case, so its age is the case's own and not that of a scan
    // made by an earlier query.
    profile.Write("Last Time Scan", "ScanTime", scanned);
    profile.Close();
    CStorageDeviceQuery query(1, 0, &m_db, 1, 2);
    EXPECT_EQ(query.GetNumDevices(), c.rows) << c.ageSeconds << " s";
  }
  // The clock is a local object, so it must be taken out before the test returns.
  platform::SetClock(nullptr);
}

// One hung device in each batch of 64: each batch ends at its time-out, and the devices that answered in it
// are kept. (How long a whole scan takes beyond the two time-outs depends on the machine's load.)
TEST_P(StorageQuery, DevicesAreScannedInBatchesOf64) {
  // The query below is given no catalogue, so a run on the second engine would only wait for both
  // time-outs again.
  if (OnPostgreSQL()) GTEST_SKIP() << "the scan does not touch the catalogue";
  std::vector<std::string> devices;
  // One device more than a batch holds: s1 to s64 fill the first batch and s65 is alone in the
  // second.
  for (int i = 1; i <= 65; ++i) devices.push_back("srv\\s" + std::to_string(i));
  for (const std::string& device : devices) MapDevice(device);
  // The paths must name the folders that MapDevice made for these two shares.
  Hang(m_temp / "dev_srv_s1");
  Hang(m_temp / "dev_srv_s65");
  constexpr UINT kTimeout = 400;
  SetDevices(devices, kTimeout);
  const auto start = std::chrono::steady_clock::now();
  // The scan runs inside the constructor, so the time is taken around it.
  CStorageDeviceQuery query(0, 0);
  const auto waited = std::chrono::steady_clock::now() - start;
  // Of 65 devices the two hung ones are lost, which leaves 63. As s1 is one of them, the first row
  // is s2.
  EXPECT_EQ(query.GetNumDevices(), 63u);
  EXPECT_STREQ(query.GetDevicePathAt(0), "\\\\srv\\s2");
  // Two batches that each wait 400 ms take at least 800 ms; a single batch for all devices could
  // end after 400.
  EXPECT_GE(waited, std::chrono::milliseconds(2 * kTimeout));
}

CATTEST_ENGINES(StorageQuery);

TEST(MediaList, DamagedListsAreNotFollowed) {
  // A row without an identifier or with a path that is no device is dropped and the later rows
  // close up, so the first case gives E: and the share. This differs from the device list, where
  // refused entries keep their place. A count that is too large or negative yields no rows, even
  // if the first one is valid.
  struct Case {
    const char* text;
    std::vector<std::string> drives;
  } cases[] = {
      {"[Media List]\nTotal Number=3\nMedia ID #1=a\nLocation Drive #1=E:\nMedia ID #2=b\nLocation Drive #2=/etc\n"
       "Media ID #3=c\nLocation Drive #3=\\\\srv\\vol1\n",
       {"E:", "\\\\srv\\vol1"}},
      {"[Media List]\nTotal Number=2\nLocation Drive #1=E:\nMedia ID #2=b\nLocation Drive #2=F:\n", {"F:"}},
      {"[Media List]\nTotal Number=4000000000\nMedia ID #1=a\nLocation Drive #1=E:\n", {}},
      {"[Media List]\nTotal Number=-1\n", {}},
  };
  // A count beyond any list is said in the event report.
  testsupport::TempFolder log{"medialist"};
  const std::string usual = bedrock::LogFolder();
  bedrock::SetLogFolder(log / "");
  for (const Case& c : cases) {
    CProfile profile(4096);
    profile.SetContents(c.text);
    CStringArray ids, names, drives;
    CStorageDeviceQuery::ReadMediaList(profile, ids, names, drives);
    std::vector<std::string> read;
    for (INT_PTR i = 0; i < drives.GetSize(); ++i) read.push_back(static_cast<LPCSTR>(drives[i]));
    EXPECT_EQ(read, c.drives) << c.text;
    // No case has a "Media Name" key, yet each row must still add an empty name, or the arrays
    // would no longer match by position.
    EXPECT_EQ(ids.GetSize(), names.GetSize());
  }
  bedrock::SetLogFolder(usual);
  std::string report;
  for (const auto& entry : std::filesystem::directory_iterator(log / ""))
    report += testsupport::ReadBytes(entry.path());
  // Only the report for the third case is looked for; the other cases may add text of their own to
  // the same folder.
  EXPECT_NE(report.find("\"Total Number\" is 4000000000"), std::string::npos) << report;
}

}  // namespace
