// The report manager stand-in on the catalogue: templates and their folder, creating, importing, listing,
// renaming and removing reports, and the viewer round trip of opened documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archivist/catalog/database/reportmanager.h"
#include "archivist/testsupport/rptmgrtest.h"
#include "platform/base/userfolders.h"

namespace {

// Runs the report manager through COM as a client would and checks its answers against the
// catalogue rows, the files on disk and the call log. The helpers here wrap the COM calls and
// string handling that the tests share; the base class supplies the temporary folder, the settings
// and the catalogue access. A test first puts its templates in place, because creating a manager
// fails without one, then creates the manager, and passes catalogue ids while it is connected or a
// file path once it is not.
class ReportManagerStandIn : public rptmgrtest::ReportManagerTest {
 protected:
  ReportManagerStandIn() : ReportManagerTest("RptMgrStandIn") {}

  // A manager, connected to the catalogue in use unless told otherwise.
  CComPtr<IReportManager> Manager(bool connect = true) {
    CComPtr<IReportManager> manager;
    // A failure is only noted here, since gtest's ASSERT macros need a function returning void.
    // The pointer then stays null, which is why the callers assert on it before they go on.
    EXPECT_EQ(manager.CoCreateInstance(CLSID_ReportManager, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    if (manager && connect) {
      BSTR text = CKorvantaDatabase::GetConnectStr().AllocSysString();
      EXPECT_EQ(manager->Connect(text, 0), S_OK);
      // An in-parameter stays the caller's under COM's rules, so the string is freed here whatever
      // Connect answered.
      SysFreeString(text);
    }
    return manager;
  }
  std::string ReportId(IFileReports* reports, LONG index) {
    CComPtr<IReportItem> item;
    EXPECT_EQ(reports->get_Item(index, &item), S_OK);
    BSTR id = nullptr;
    if (item) {
      EXPECT_EQ(item->get_ReportId(&id), S_OK);
    }
    return Take(id);
  }
  // Stores a report directly through the catalogue, without the manager, and returns its id. The
  // type is fixed as ".txt", so a report named "Befund" is exported as "Befund.txt".
  std::string AddReport(const std::string& fileId, const char* name, const char* contents) {
    CFileReport report;
    report.SetDbFileId(fileId.c_str());
    report.SetReportName(name);
    report.SetReportType(".txt");
    report.SetContentsAsString(contents);
    return Add(report);
  }
  std::string Contents(const std::string& id) {
    auto report = Read(id);
    CString text;
    report->GetContentsAsString(text);
    // Ends at the first zero byte, which is enough for the plain texts used with it; contents
    // holding a zero need the length as well.
    return std::string(static_cast<LPCSTR>(text));
  }
};

TEST_P(ReportManagerStandIn, TemplatesComeFromTheFolderThatTheSettingsChoose) {
  if (!Ready()) return;
  // No template anywhere: the manager is not created.
  CComPtr<IReportManager> manager;
  EXPECT_EQ(manager.CoCreateInstance(CLSID_ReportManager, nullptr, CLSCTX_INPROC_SERVER), RPTMGR_E_NOTEMPLATES);
  EXPECT_FALSE(manager);

  // Added against the alphabet, so that the expected "Arztbrief" before "Befund" shows sorting by
  // name and not the order of writing.
  AddTemplate("shared", "Befund.doc", "shared doc", 0x500);
  AddTemplate("shared", "Arztbrief.rtf", "letter", 0x2);
  AddTemplate("local", "Lokal.txt", "local", 0x8);
  struct Case {
    const char* force;
    std::vector<std::pair<std::string, LONG>> templates;
  } cases[] = {
      {"0", {{"Arztbrief", 0x2}, {"Befund", 0x500}}},
      {"1", {{"Lokal", 0x8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.force);
    // Must come before the manager is created, because the settings are read at creation; a
    // manager that already exists would not show the change.
    WriteKvDBase("Options", "ForceLocalRptTemplates", c.force);
    manager = Manager(false);
    ASSERT_TRUE(manager);
    CComPtr<IReportTemplates> templates;
    ASSERT_EQ(manager->get_Templates(&templates), S_OK);
    LONG count = -1;
    ASSERT_EQ(templates->get_Count(&count), S_OK);
    // Asserted, because the loop below uses the manager's count to index the expected list.
    ASSERT_EQ(count, static_cast<LONG>(c.templates.size()));
    for (LONG i = 0; i < count; ++i) {
      CComPtr<IReportTemplate> item;
      ASSERT_EQ(templates->get_Item(i, &item), S_OK);
      BSTR name = nullptr;
      LONG flags = 0;
      EXPECT_EQ(item->get_Name(&name), S_OK);
      EXPECT_EQ(item->get_Flags(&flags), S_OK);
      EXPECT_EQ(Take(name), c.templates[static_cast<size_t>(i)].first);
      EXPECT_EQ(flags, c.templates[static_cast<size_t>(i)].second);
    }
    // Indexes start at 0, so the count itself is the first one outside: 2 for the shared folder, 1
    // for the local one.
    CComPtr<IReportTemplate> beyond;
    EXPECT_LT(templates->get_Item(count, &beyond), 0);
    EXPECT_FALSE(beyond);
  }
  // The slots nobody uses answer so.
  EXPECT_EQ(manager->ManagerSlot13(), E_NOTIMPL);
  EXPECT_EQ(manager->AutomationSlot3(), E_NOTIMPL);
}

TEST_P(ReportManagerStandIn, CreatesReportsInTheCatalogueOrBesideTheRecording) {
  if (!Ready()) return;
  // The length of 8 is given because of the zero byte in the middle; from the pointer alone the
  // string would end after "doc". A document cut at that zero would fail the comparisons below.
  AddTemplate("shared", "Befund.doc", std::string("doc\0body", 8), 0);
  const std::string file = AddFile("EEG 1");
  CComPtr<IReportManager> manager = Manager();
  ASSERT_TRUE(manager);
  BSTR object = CString(file.c_str()).AllocSysString();
  BSTR author = CString("AUTHOR01").AllocSysString();
  BSTR empty = CString().AllocSysString();
  EXPECT_EQ(manager->CreateReport(0, object, author, 0, 1, empty, empty), S_OK);
  // Only template 0 exists, so index 1 is refused, and the row count after it shows that the
  // refused call stored nothing.
  EXPECT_EQ(manager->CreateReport(1, object, author, 0, 1, empty, empty), E_INVALIDARG);
  EXPECT_EQ(Rows("FileReport"), 1);
  CFileReportSet set(m_cat.get());
  // Exactly one row was counted, so the first one retrieved is the report just created.
  ASSERT_EQ(set.OpenSet(), 1);
  CFileReport stored;
  set.Retrieve(&stored);
  set.Close();
  EXPECT_STREQ(stored.GetDbFileId(), file.c_str());
  EXPECT_STREQ(stored.GetDbAuthorId(), "AUTHOR01");
  EXPECT_STREQ(stored.GetReportName(), "Befund");
  EXPECT_STREQ(stored.GetReportType(), ".doc");
  CString contents;
  ASSERT_EQ(stored.GetContentsAsString(contents), 1);
  // Built with the stored length, since a conversion from the bare pointer would stop at the zero
  // byte and lose "body".
  EXPECT_EQ(std::string(static_cast<LPCSTR>(contents), static_cast<size_t>(contents.GetLength())),
            std::string("doc\0body", 8));

  // Without a connection the document lands in the recording's folder.
  std::filesystem::create_directories(m_temp / "rec");
  const CString recording = (m_temp / "rec/Patient.eeg").c_str();
  BSTR path = recording.AllocSysString();
  // From here the same slot takes its second argument as the recording's path instead of a file
  // id, and the folder of that path receives the document.
  EXPECT_EQ(manager->Disconnect(), S_OK);
  EXPECT_EQ(manager->CreateReport(0, path, author, 0, 1, empty, empty), S_OK);
  EXPECT_EQ(testsupport::ReadBytes(m_temp / "rec/Befund.doc"), std::string("doc\0body", 8));
  // Still the one row of the connected call: the report written beside the recording did not reach
  // the catalogue.
  EXPECT_EQ(Rows("FileReport"), 1);
  for (BSTR text : {object, author, empty, path}) SysFreeString(text);

  const auto calls = CallsOf("manager 10");
  // Three lines for three calls, so the refused one is logged too.
  ASSERT_EQ(calls.size(), 3u);
  // The two closing tabs stand before the two empty strings; an empty argument still takes its
  // place in the line.
  EXPECT_EQ(calls[0], "manager 10\t0\t" + file + "\tAUTHOR01\t0\t1\t\t");
}

TEST_P(ReportManagerStandIn, ImportsListsRenamesAndRemovesInTheOrderAdded) {
  if (!Ready()) return;
  AddTemplate("shared", "Befund.doc", "doc", 0);
  const std::string file = AddFile("EEG 1");
  // By name "Erster" would come before "Zweiter", so finding this one at index 0 proves the order
  // of adding.
  const std::string first = AddReport(file, "Zweiter", "a");
  const std::string second = AddReport(file, "Erster", "b");
  // Belongs to another recording: it must not appear in the list, but it does count among the rows
  // of the table at the end.
  AddReport(AddFile("EEG 2"), "Fremd", "c");
  testsupport::WriteBytes(m_temp / "Protokoll.log", "log text");

  CComPtr<IReportManager> manager = Manager();
  ASSERT_TRUE(manager);
  CComPtr<IFileReports> reports;
  BSTR fileId = CString(file.c_str()).AllocSysString();
  ASSERT_EQ(manager->get_FileReports(fileId, &reports), S_OK);
  LONG count = 0;
  ASSERT_EQ(reports->get_Count(&count), S_OK);
  ASSERT_EQ(count, 2);
  // The order of adding, not of the names.
  EXPECT_EQ(ReportId(reports, 0), first);
  EXPECT_EQ(ReportId(reports, 1), second);

  BSTR path = CString((m_temp / "Protokoll.log").c_str()).AllocSysString();
  BSTR fourth = CString("Standard Log").AllocSysString();
  ASSERT_EQ(reports->Import(path, fileId, fourth), S_OK);
  // The same list object is asked again, without fetching a new one: the import has to show in it
  // at once, as index 2 after the two existing reports.
  ASSERT_EQ(reports->get_Count(&count), S_OK);
  ASSERT_EQ(count, 3);
  const std::string imported = ReportId(reports, 2);
  auto row = Read(imported);
  EXPECT_STREQ(row->GetReportName(), "Protokoll");
  EXPECT_STREQ(row->GetReportType(), ".log");
  EXPECT_STREQ(row->GetDbFileId(), file.c_str());
  EXPECT_EQ(Contents(imported), "log text");

  // The item's report interface renames.
  CComPtr<IReportItem> item;
  ASSERT_EQ(reports->get_Item(2, &item), S_OK);
  CComPtr<IReport> report;
  // The item and the report are two interfaces of one object, so a rename through this one
  // concerns the row of the item at index 2.
  ASSERT_EQ(item.QueryInterface(&report), S_OK);
  BSTR name = CString("Aufnahmeprotokoll").AllocSysString();
  EXPECT_EQ(report->put_Name(name), S_OK);
  EXPECT_STREQ(Read(imported)->GetReportName(), "Aufnahmeprotokoll");

  // Removing deletes the row and closes the gap; an index beyond the list removes nothing.
  EXPECT_LT(reports->Remove(3), 0);
  // The list held three reports, so index 3 was just outside it. Removing index 0 moves the second
  // report there.
  EXPECT_EQ(reports->Remove(0), S_OK);
  ASSERT_EQ(reports->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ReportId(reports, 0), second);
  // Two reports added to this recording, one to the other and one imported make four; one was
  // removed.
  EXPECT_EQ(Rows("FileReport"), 3);
  CFileReport* gone = nullptr;
  EXPECT_EQ(m_cat->GetReportInfo(first.c_str(), gone), 0);
  for (BSTR text : {fileId, path, fourth, name}) SysFreeString(text);
}

TEST_P(ReportManagerStandIn, AViewerChangeIsStoredBackUnlessOpenedReadOnly) {
  if (!Ready()) return;
  AddTemplate("shared", "Befund.doc", "doc", 0);
  const std::string id = AddReport(AddFile("EEG 1"), "Befund", "Text");
  CComPtr<IReportManager> manager = Manager();
  ASSERT_TRUE(manager);
  BSTR report = CString(id.c_str()).AllocSysString();
  // The cases share one report, and the viewer appends to whatever it is given, so the order
  // matters: the three that must leave "Text" alone come first, and the one that stores its change
  // comes last.
  struct Case {
    LONG flags;
    bool print;
    const char* after;
  } cases[] = {
      {kReportOpenReadOnly, false, "Text"},
      {kReportOpenReadOnly | kReportOpenOption, false, "Text"},
      {0, true, "Text"},
      {kReportOpenOption, false, "Text gesehen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(c.print ? manager->PrintReport(report, c.flags) : manager->OpenReport(report, c.flags), S_OK);
    // Read straight after the call, so opening has to return only when the viewer has ended and
    // its change is stored.
    EXPECT_EQ(Contents(id), c.after);
  }
  // The exported document does not stay behind.
  std::string temporary;
  ASSERT_TRUE(platform::UserTemporaryFolder(&temporary));
  EXPECT_FALSE(std::filesystem::exists(temporary + "Befund.txt"));
  // A report that is not there, and a manager without catalogue.
  BSTR missing = CString("NOSUCHREPORT").AllocSysString();
  EXPECT_LT(manager->OpenReport(missing, 0), 0);
  EXPECT_EQ(manager->CanDisconnect(0), S_OK);
  EXPECT_EQ(manager->Disconnect(), S_OK);
  // This id could be opened before; it now fails for want of a connection, unlike the missing id
  // above.
  EXPECT_LT(manager->OpenReport(report, 0), 0);
  SysFreeString(report);
  SysFreeString(missing);
}

// Each test above runs once for every engine listed here; another value adds a full run.
INSTANTIATE_TEST_SUITE_P(Engines, ReportManagerStandIn, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
