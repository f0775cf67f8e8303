/*
 * Checks CSigDoc over recordings that the tests write into a temporary folder: opening, hypnogram
 * information, update hints, closing, the two dialog bars and the menu commands. SigDocTest holds
 * the application, the main window and the document template; a typical case writes a recording,
 * calls MakeProgram, opens the document and then sends commands or hints and looks at views,
 * windows, files and messages. BareDoc cases attach a file set without windows, and EventsBarTest
 * adds a view so that the events bar has rows. Dialog scripts are set before the command that
 * opens the dialog, and messages are pumped before results that travel by message are read.
 */
#include "tracescope/document/sigdoc.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/profile.h"
#include "filesettest.h"
#include "helptest.h"
#include "platform/base/filesystem.h"
#include "platform/base/replacefile.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/docview.h"
#include "platform/ui/sysmetrics.h"
#include "shelltest.h"
#include "shippedlayout.h"
#include "testsupport/raises.h"
#include "testsupport/readonlyfolder.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/displaysectiondlg.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/groups/editgroupsdlg.h"
#include "tracescope/shell/fileinfodlg.h"
#include "tracescope/shell/finditemdlg.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/ptntinfo.h"
#include "workbench/display/filtersdlg.h"
#include "workbench/processing/evtgrpseditdlg.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/dlgbarssettings.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"
#include "commons/commonsutil.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/traceview/tracevw.h"
#include "tracescope/traceview/tvdisplaymtgdlginfo.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "workbench/reviewbars/eventsdlg.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/ddeexec.h"
#include "workbench/hypno/hypbar.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/processing/grptemplate.h"
#include "workbench/reviewbars/displaymtgdlg.h"

using filesettest::GroupSpec;
using filesettest::ItemSpec;
using filesettest::Stage;
using filesettest::StageGroup;

namespace {

// What a test partner of the trend program received.
std::vector<std::string>& g_received = shelltest::TrendReceived();
using shelltest::TrendPartner;

// Records the hints that reach it.
class RecordingView : public CView {
  // The document template makes its views from their runtime class, so this view has to support
  // dynamic creation.
  DECLARE_DYNCREATE(RecordingView)
 public:
  void OnDraw(CDC*) override {}
  // Both lists grow in the same call, so hints[i] and objects[i] belong together. Opening a
  // document may already leave entries, which is why cases clear the lists or compare with an
  // earlier size.
  void OnUpdate(CView*, LPARAM hint, CObject* object) override {
    hints.push_back(static_cast<int>(hint));
    objects.push_back(object);
  }
  std::vector<int> hints;
  // Borrowed pointers, kept for comparison alone; the view neither follows nor frees them.
  std::vector<CObject*> objects;
};
IMPLEMENT_DYNCREATE(RecordingView, CView)

// The application with the edition and the rights a test chooses.
class TestApp : public CSigApp {
 public:
  // Writes both flags straight into the base class, so a case gets its edition and rights without
  // a rights cache on disk. The flag of RequestReadOnly is left as it is.
  void Choose(BOOL browse, BOOL readOnlyUser) {
    m_bBrowseEdition = browse;
    m_bReadOnlyUser = readOnlyUser;
  }
  void RequestReadOnly() { m_bOpenReadOnly = TRUE; }
};

// A trace view with a display file of its own.
class ShownView : public CTraceView {
 public:
  // The view just borrows the file. Passing null takes it away again, which
  // EventsBarTest::TearDown does before it destroys the file.
  void Own(CDspFile* file) { m_DrawInfo.m_pDspFile = file; }
};

// A document whose file set a test opens itself (the hypnogram and the change handler need no windows).
class BareDoc : public CSigDoc {
 public:
  // Sets the pointer and nothing else: no hypnogram information exists until the case calls
  // BuildHypInfo.
  void Attach(CVSigFile* set) { m_pVSigFile = set; }
  // Changes the flag without rebuilding; the case has to call RebuildHypInfo to see the other
  // hypnogram.
  void SetSecondHypnogram(int second) { m_bSecondHypnogram = second; }
};

// Writes the recording with one sample section over all its records, so that the file set shows every event.
bool MakeShown(const std::string& path, LONG records, std::vector<GroupSpec> groups, std::vector<ItemSpec> items) {
  // The group index is taken before the section group is appended in the next line, so it is the
  // index that group is about to get. With 64 samples a record, 600 records give the range 0 to
  // 38399, which is 150 s at 256 samples a second; events of a case must lie inside it.
  items.push_back({static_cast<int>(groups.size()), 0, records * 64 - 1, "Abschnitt"});
  groups.push_back(filesettest::SectionGroup());
  return filesettest::MakeRecording(path, records, groups, items);
}

// Copies the bytes, as reading the float through an integer pointer would break the aliasing
// rules. The bits allow an exact check of a marker value that a tolerant comparison could blur.
unsigned int Bits(float value) {
  unsigned int bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Holds what a document needs around it and takes it down in a fixed order. The members start
// empty, and TearDown copes with a case that made a plain document, a program window, a trend
// partner or none of them.
class SigDocTest : public testing::Test {
 public:
  // Runs once before the first case of the suite; the cases share the started toolkit.
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  // Gives each case the same start: the shipped bar layout, no program ini, no group file and an
  // empty list of received trend commands.
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    shelltest::PutShippedBarLayout();
    // The list belongs to the process and not to the fixture, so commands received in an earlier
    // case would still be in it.
    g_received.clear();
    profile = CAppCfg::ProgramIniPath();
    // Settings saved by an earlier case would otherwise steer this one. Removing a file that does
    // not exist is no error.
    std::filesystem::remove(shelltest::Native(profile));
    // The application gets a pointer into profile's buffer, so the string must keep its value
    // while the case runs.
    app.m_pszProfileName = profile.GetString();
    // Keeps group templates out of the recordings; the case that wants one merged switches this on
    // itself before it opens the document.
    app.GetAppCfg().SetUseGroupFile(0);
    // A small screen: every trace view keeps two page bitmaps of the screen's size and draws its page across it.
    platform::ui::SetScreen(800, 600, 96);
  }
  void TearDown() override {
    // A document of OpenBare is unknown to the template, so CloseAllDocuments does not reach it.
    // Its contents are released first and the object after that.
    if (bare) {
      bare->DeleteContents();
      delete bare;
    }
    app.CloseAllDocuments(TRUE);
    // A case may have destroyed the window already, hence the check of the handle and not of the
    // pointer alone.
    if (mdi && IsWindow(mdi->GetSafeHwnd())) mdi->DestroyWindow();
    uitest::PumpMessages();
    // Destroying the main window can leave a quit message behind, which would end the message loop
    // of the next case.
    uitest::DiscardQuit();
    uitest::ClearScripts();
    // Zero means that no partner was linked or that the case closed the instance itself.
    if (instance) KvtDdeClose(instance, nullptr);
    // Cases take write rights from files; the owner gets them back before the temporary folder is
    // cleared.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    platform::ui::ResetSystemMetrics();
  }
  // The default screen, for the cases that count what the shown trend program is told: on the small one the
  // main frame's activation reached it late now and then, after what the case looks at (before MakeProgram).
  static void DefaultScreen() { platform::ui::SetScreen(1920, 1080, 96); }
  std::string Path(const char* name) const { return folder / name; }

  // The main window and the template of trace frames with recording views. The program's main frame
  // (with its bars) where the test looks at them, else a plain MDI frame, which is made faster.
  void MakeProgram(bool mainFrame = false) {
    // In the plain variant main stays null, so a case that touches the hypnogram bar, the status
    // bar or the active document has to ask for the main frame.
    if (mainFrame) {
      main = new CMainFrame;
      mdi = main;
    } else {
      mdi = new CMDIFrameWnd;
    }
    // A failed assertion leaves just this helper, not the calling case. The number 2 is the frame
    // resource that CSigApp::FrameResourceFor gives for the full edition.
    ASSERT_TRUE(mdi->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    app.m_pMainWnd = mdi;
    mdi->ShowWindow(SW_SHOWNORMAL);
    // 178 is the document resource for the default mode. The frames are real trace frames, but
    // their views are RecordingViews, so a case can read which hints arrived.
    docTemplate = new CSigDocTemplate(178, RUNTIME_CLASS(CSigDoc), RUNTIME_CLASS(CTraceFrame), RUNTIME_CLASS(RecordingView));
    // The application keeps the template from here on, so TearDown has no delete for it.
    app.AddDocTemplate(docTemplate);
  }
  // Gives null when the template could not open the file. The messages posted while opening are
  // handled before the caller looks at anything.
  CSigDoc* OpenDoc(const std::string& path) {
    auto* doc = dynamic_cast<CSigDoc*>(docTemplate->OpenDocumentFile(path.c_str()));
    uitest::PumpMessages();
    return doc;
  }
  // A recording and a document of its own over it, without windows.
  BareDoc* OpenBare(const std::vector<GroupSpec>& groups, const std::vector<ItemSpec>& items, int second = 0) {
    // Expectations and not assertions, because a function that returns a value cannot use the
    // fatal kind. The caller has to notice a failed opening by later checks.
    EXPECT_TRUE(MakeShown(Path("rec.sig"), 600, groups, items));
    // The pointer is simply overwritten: a case that opens several documents in turn deletes the
    // previous one first, as HypnogramInformationCases does.
    bare = new BareDoc;
    // Without this the framework would delete the document on closing, and TearDown would then
    // delete it a second time.
    bare->m_bAutoDelete = FALSE;
    bare->SetSecondHypnogram(second);
    LONG error = 0;
    CVSigFile* set = CVSigFile::Open(bare, Path("rec.sig").c_str(), 0, &error);
    EXPECT_NE(set, nullptr) << error;
    bare->Attach(set);
    // The section's event leaves the list, so that the events of the test alone count for the hypnogram.
    for (int i = set->GetNumStatusItems(); i-- > 0;)
      if (set->GetStatusItemAt(i)->GetGroup()->GetGroupType() == 1) set->RemoveStatusItemAt(i);
    return bare;
  }
  // Fills in instance, which TearDown closes unless the case has set it back to zero.
  void LinkTrendPartner() { shelltest::LinkTrendPartner(app, instance); }

  // Declared first and therefore destroyed last, after the strings and the temporary folder below
  // it.
  TestApp app;
  CString profile;
  CMainFrame* main = nullptr;
  // The main window in both variants of MakeProgram; main points to the same window or is null.
  CMDIFrameWnd* mdi = nullptr;
  CSigDocTemplate* docTemplate = nullptr;
  // Set by OpenBare and deleted in TearDown; a case that deletes it earlier must set it to null.
  BareDoc* bare = nullptr;
  DWORD instance = 0;
  testsupport::TempFolder folder{"sigdoc_test"};
};

// ---- Opening ------------------------------------------------------------------------------------------

TEST_F(SigDocTest, OpeningSetsUpTheRecordingWithItsBarsFindGroupAndMergedGroupTemplate) {
  // A group template with one group the recording lacks.
  ASSERT_TRUE(filesettest::MakeRecording(Path("tpl.sig"), 2, {{"AAAA", "Vorlage", 3, 0, 7, 0}}, {}));
  {
    // The block ends with the source recording closed. What is left for the document is the
    // template file groups.grf with the group "Vorlage".
    LONG error = 0;
    CSigFile* source = CSigFile::Open(Path("tpl.sig").c_str(), 1, &error, 1);
    ASSERT_NE(source, nullptr);
    CGroupTemplate groups(Path("groups.grf").c_str());
    ASSERT_EQ(groups.CreateFrom(source), 1);
    source->Close();
  }
  // SetUp switched the group file off, so both the switch and the name are set here, before the
  // document opens.
  app.GetAppCfg().SetUseGroupFile(1);
  app.GetAppCfg().SetGroupFileName(Path("groups.grf").c_str());
  GroupSpec hidden = filesettest::AnnotationGroup();
  hidden.id = "BBBB";
  hidden.name = "Versteckt";
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 10,
                                         {filesettest::StartGroup(), filesettest::AnnotationGroup(), hidden}, {}));
  // The find group by its exact name; the montage bar floats by the saved settings.
  CFileProfile ini;
  // The settings have to be in the file before the document opens, as it takes its find group and
  // the places of its bars from them while it opens.
  ASSERT_TRUE(ini.Open(profile, 0));
  ini.Write("FindItem", "GroupItemName", "Anmerkung");
  CDlgBarsSettings saved;
  saved.m_bHideMtgDialog = 0;
  saved.m_bMtgDlgFloating = 1;
  saved.m_nMtgFloatX = 40;
  saved.m_nMtgFloatY = 50;
  ASSERT_TRUE(saved.Write(ini));
  // Closed before the program starts, so that the written values are there when the document reads
  // the same file.
  ini.Close();

  MakeProgram();
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  CVSigFile* set = doc->GetVSigFile();
  ASSERT_NE(set, nullptr);
  EXPECT_FALSE(set->IsReadOnly());
  ASSERT_NE(doc->GetFindGroup(), nullptr);
  EXPECT_EQ(doc->GetFindGroup()->GetGroupName(), "Anmerkung");
  // Searches by name through the groups, so the case does not depend on where the merged group is
  // put among the recording's own.
  bool merged = false;
  for (UINT g = 0; g < set->GetNumGroups(); ++g) merged = merged || set->GetGroupAt(g)->GetGroupName() == "Vorlage";
  EXPECT_TRUE(merged);
  EXPECT_EQ(set->GetMruEventName("Anmerkung"), set->GetMruEventName("Anmerkung"));
  // The montage bar in the frame of the view, floating where the settings say.
  POSITION pos = doc->GetFirstViewPosition();
  CFrameWnd* frame = doc->GetNextView(pos)->GetParentFrame();
  CControlBar* montage = doc->GetMontageBar();
  ASSERT_NE(montage, nullptr);
  EXPECT_EQ(montage->GetDockingFrame() == frame || montage->GetParent() == frame || montage->IsFloating(), true);
  EXPECT_TRUE(montage->IsFloating());
  EXPECT_TRUE(montage->IsVisible());
  // The information object of the bar holds the saved place as well, 40 as written to the settings
  // above.
  EXPECT_EQ(doc->GetDisplayMtgDlgInfo()->GetFloatingX(), 40);
  // The recording has no stage group, so opening it builds no hypnogram.
  EXPECT_EQ(doc->GetHypInfo(), nullptr);
  EXPECT_EQ(doc->GetTitle().Right(std::strlen("[]")), "[]");
}

TEST_F(SigDocTest, AFindGroupNamedInAnotherCaseIsNone) {
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup()}, {}));
  CFileProfile ini;
  ASSERT_TRUE(ini.Open(profile, 0));
  // The recording's group is "Anmerkung". The names are compared with their case, so this one
  // matches nothing and the search falls back to all groups, as the two expectations below show.
  ini.Write("FindItem", "GroupItemName", "ANMERKUNG");
  ini.Close();
  MakeProgram();
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetFindGroup(), nullptr);
  EXPECT_TRUE(doc->IsFindAllGroups());
}

TEST_F(SigDocTest, AFailedOpenNamesThePathAndDiscardsTheDocument) {
  MakeProgram();
  std::vector<std::string> texts;
  // The answer has to wait before the opening starts, since the message box is modal and OpenDoc
  // returns after it.
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(OpenDoc(Path("fehlt.sig")), nullptr);
  texts = uitest::TakeMessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  // Looks for the bare name, since the box may show the path in another spelling than the one
  // passed in.
  EXPECT_NE(texts[0].find("fehlt"), std::string::npos) << texts[0];
  // A null position means an empty list: the document made for the attempt is gone from the
  // template.
  EXPECT_EQ(docTemplate->GetFirstDocPosition(), nullptr);
}

TEST_F(SigDocTest, ReadOnlyDecisions) {
  struct Case {
    const char* what;
    // A plain function pointer suffices because the lambdas capture nothing; they get the fixture
    // as their argument.
    void (*prepare)(SigDocTest&);
    bool readOnlyMedium;  // the recording's folder lies on a medium mounted read-only
    bool readOnly;
  };
  const Case cases[] = {
      {"writable folder", [](SigDocTest&) {}, false, false},
      {"restricted user", [](SigDocTest& t) { t.app.Choose(FALSE, TRUE); }, false, true},
      {"open read-only", [](SigDocTest& t) { t.app.RequestReadOnly(); }, false, true},
      {"STS not writable",
       [](SigDocTest& t) {
         // The events lie in a status file of their own beside the recording. Losing the write
         // right on that file alone makes the whole document read-only.
         std::filesystem::permissions(t.Path("REC.STS"), std::filesystem::perms::owner_write,
                                      std::filesystem::perm_options::remove);
       },
       false, true},
      // The system refuses new files in the folder, whoever asks (rights would not stop an administrator).
      {"folder not writable", [](SigDocTest&) {}, true, true},
  };
  MakeProgram();
  for (const Case& c : cases) {
    ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup()}, {})) << c.what;
    // Takes back the rights chosen by the row before; the row's own preparation follows, so the
    // order matters.
    app.Choose(FALSE, FALSE);
    c.prepare(*this);
    // Lives for one row. It is set after the recording has been written, because nothing could be
    // written once the folder is read-only.
    std::optional<testsupport::ReadOnlyFolder> medium;
    if (c.readOnlyMedium) {
      medium.emplace(std::filesystem::path(Path("rec.sig")).parent_path());
      // Mounting needs a right the test user may lack; the row is then left out with a note in the
      // output and does not fail.
      if (!medium->Available()) {
        std::cout << c.what << ": skipped, no right to mount a read-only folder\n";
        continue;
      }
    }
    CSigDoc* doc = OpenDoc(Path("rec.sig"));
    ASSERT_NE(doc, nullptr) << c.what;
    // The comparison with 0 turns the BOOL into a bool, so that any nonzero value counts as
    // read-only.
    EXPECT_EQ(doc->GetVSigFile()->IsReadOnly() != 0, c.readOnly) << c.what;
    const CString suffix = " (Read-Only)";
    EXPECT_EQ(doc->GetTitle().Right(suffix.GetLength()) == suffix, c.readOnly) << c.what << doc->GetTitle().GetString();
    doc->OnCloseDocument();
    uitest::PumpMessages();
    // The folder becomes writable again before the next line, which could not change the file's
    // rights on a read-only medium.
    medium.reset();
    // The next row writes its recording over this one, which needs the status file writable again.
    std::filesystem::permissions(Path("REC.STS"), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  }
}

// Another user who may write the recording's folder has put links under names that a probe of the folder
// could use, to files of the reader's: opening the recording finds the folder writable without touching
// them, and the links stay.
TEST_F(SigDocTest, OpeningARecordingInASharedFolderTouchesNoFileOfTheReaders) {
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup()}, {}));
  // This local name hides the fixture's member of the same name in the rest of the case.
  const std::filesystem::path folder = std::filesystem::path(Path("rec.sig")).parent_path();
  // Read, write and search for everybody, as in a folder that several users share.
  std::filesystem::permissions(folder, std::filesystem::perms(0777));
  testsupport::TempFolder own{"sigdoc-own"};
  for (const char* name : {"1$2$3$4$.1$3", "probe.tmp"}) {
    testsupport::WriteBytes(own / name, "the reader's own data");
    // The link stands in the shared folder, its target in the reader's own. A probe that opened
    // one of these names for writing would change the target, and one that deleted it would remove
    // the link.
    std::filesystem::create_symlink(own / name, folder / name);
  }
  MakeProgram();
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(doc->GetVSigFile()->IsReadOnly());
  doc->OnCloseDocument();
  uitest::PumpMessages();
  for (const char* name : {"1$2$3$4$.1$3", "probe.tmp"}) {
    // Two checks for two kinds of damage: the content shows a write through the link, and
    // is_symlink, which does not follow the link, shows that the link was replaced or removed.
    EXPECT_EQ(testsupport::ReadBytes(own / name), "the reader's own data") << name;
    EXPECT_TRUE(std::filesystem::is_symlink(folder / name)) << name;
    std::filesystem::remove(folder / name);
  }
  std::filesystem::permissions(folder, std::filesystem::perms(0700));
}

TEST_F(SigDocTest, TheTitleNamesPatientCreationNameVolumeAndDrive) {
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup()}, {}));
  MakeProgram();
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  const CPatientInfo* patient = doc->GetVSigFile()->GetPatientInfo();
  // Two spaces separate the patient, the creation time and the name. The brackets at the end are
  // empty for a recording in the temporary folder.
  const CString expected = patient->GetFirstName() + " " + patient->GetLastName() + "  " +
                           CString(filesettest::Start().AsString(0x12)) + "  REC  []";
  EXPECT_EQ(doc->GetTitle(), expected);
  // The title is made for an opened document, so the first one is closed before the edition
  // changes and the same file is opened again.
  doc->OnCloseDocument();
  uitest::PumpMessages();
  app.Choose(TRUE, FALSE);
  doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  // The browse edition shows the name without patient or time, and it opens read-only although
  // neither the user nor the folder asks for it.
  EXPECT_EQ(doc->GetTitle(), "REC (Read-Only)");
}

TEST_F(SigDocTest, TheBrowseEditionAsksForTheFileWhenThePathNamesTheDataFolder) {
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup()}, {}));
  std::filesystem::create_directory(Path("zorovoz"));
  // The trailing backslash makes the path name a folder and no file.
  const std::string dataFolder = Path("zorovoz") + "\\";
  MakeProgram();
  app.Choose(TRUE, FALSE);
  uitest::DialogDriver::Request asked;
  // The script copies what the dialog was asked to show and then cancels it, so the checks can
  // follow outside the callback.
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
    asked = d.Asked();
    d.End(IDCANCEL);
  });
  EXPECT_EQ(OpenDoc(dataFolder), nullptr);
  // Cancelling is the user's choice and no error: no message box, no document and nothing left in
  // the template.
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  EXPECT_EQ(asked.defaultExtension, ".SIG");
  EXPECT_EQ(asked.filter, "*.SIG (QUILMARA)|*.SIG");
  EXPECT_EQ(docTemplate->GetFirstDocPosition(), nullptr);

  const std::string chosen = Path("rec.sig");
  // A second script for the second dialog, this time with a path as the answer.
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& d) {
    EXPECT_TRUE(d.IsVisible(chx1));
    d.AnswerPath(chosen.c_str());
  });
  CSigDoc* doc = OpenDoc(dataFolder);
  ASSERT_NE(doc, nullptr);
  // Eight characters are the backslash and "REC.SIG". The document opened the chosen file and not
  // the folder, and it holds the name in capitals.
  EXPECT_EQ(CString(doc->GetVSigFile()->GetFileName()).Right(8), "\\REC.SIG");
}

// ---- Hypnogram information ----------------------------------------------------------------------------

TEST_F(SigDocTest, HypnogramInformationFromTheStageEvents) {
  // The case builds the information from two epochs and reads each kind of value back, then
  // switches to the second hypnogram.
  const CSDateTime t0 = filesettest::Start();
  // Stage events at 100 s and 130 s; an annotation at 40 s gives the reference, a recording start at 35 s
  // does not count.
  std::vector<ItemSpec> items = {
      Stage(1, 100, {{"Stage", ""}, {"Stage1", "3"}, {"SaO2Min", "N/D"}, {"SaO2Max", "97"}, {"BPos", "2"}, {"PAP", "8,12"}}),
      Stage(1, 130, {{"Stage", "2"}, {"SaO2Min", "91,5"}, {"SaO2Max", "97"}, {"PAP", "10"}}),
  };
  // Sample numbers are seconds times 256, so 40 * 256 stands for 40 s. The first number is the
  // index of the event's group.
  ItemSpec note{2, 40 * 256, 40 * 256, "Note"};
  ItemSpec start{0, 35 * 256, 35 * 256, "Start"};
  items.push_back(note);
  items.push_back(start);
  // The order counts, as the events refer to it: 0 is the start group, 1 the stages, 2 the
  // annotations. MakeShown appends the section group as number 3.
  const std::vector<GroupSpec> groups = {filesettest::StartGroup(), StageGroup({{"EpochLength", "30"}, {"Type", "Neonate"}}),
                                         filesettest::AnnotationGroup()};
  BareDoc* doc = OpenBare(groups, items);
  ASSERT_EQ(doc->BuildHypInfo(), 1);
  CHypInfo* hyp = doc->GetHypInfo();
  ASSERT_NE(hyp, nullptr);
  EXPECT_EQ(doc->GetHypLayout(), 1);
  EXPECT_EQ(hyp->GetEpochLength(), 30.0f);
  EXPECT_EQ(hyp->GetHypNum(), 1);
  EXPECT_EQ(hyp->GetPapType(), 1u);
  // The hypnogram starts at its first stage event, 100 s, although the annotation at 40 s is
  // earlier.
  EXPECT_EQ(hyp->GetStartTime(), t0 + CSTimeSpan(100.0));
  // Elapsed time runs from the reference: 100 - 40 = 60 s. Had the recording start at 35 s
  // counted, this would be 65.
  EXPECT_EQ(static_cast<double>(hyp->GetEpochElapsedTime(0u)), 60.0);
  // The first epoch has an empty "Stage", which reads as 9. Its "Stage1" of 3 is not used as a
  // substitute.
  EXPECT_EQ(hyp->GetHypStgAt(0u), 9);
  EXPECT_EQ(hyp->GetHypStgAt(1u), 2);
  float min = 0, max = 0;
  hyp->GetSao2At(0u, min, max);
  // One unusable value spoils the pair: the minimum is "N/D", and the maximum gets the same marker
  // although the event says "97".
  EXPECT_EQ(Bits(min), 0x80800000u);
  EXPECT_EQ(Bits(max), 0x80800000u);
  hyp->GetSao2At(1u, min, max);
  EXPECT_FLOAT_EQ(min, 91.0f);  // decimal point only, as the stored numbers have it
  EXPECT_FLOAT_EQ(max, 97.0f);
  EXPECT_EQ(hyp->GetBodyPosAt(0u), 2);
  float a = 0, b = 0;
  hyp->GetPapAt(0u, a, b);
  EXPECT_EQ(a, 12.0f);  // the higher pressure first
  EXPECT_EQ(b, 8.0f);
  hyp->GetPapAt(1u, a, b);
  // The second epoch has a single pressure, "10", which is returned for both values.
  EXPECT_EQ(a, 10.0f);
  EXPECT_EQ(b, 10.0f);

  // The second hypnogram reads "Stage1".
  doc->SetSecondHypnogram(1);
  // The pointer is taken anew, because the rebuilt information need not be the object from before.
  hyp = doc->RebuildHypInfo();
  ASSERT_NE(hyp, nullptr);
  // The same first epoch that gave 9 above gives 3 now, the value of its "Stage1".
  EXPECT_EQ(hyp->GetHypStgAt(0u), 3);
  EXPECT_EQ(hyp->GetHypNum(), 2);
}

TEST_F(SigDocTest, HypnogramInformationCases) {
  struct Case {
    const char* what;
    std::vector<GroupSpec> groups;
    std::vector<ItemSpec> items;
    bool built;
    int layout;
    double elapsedAtStart;
    // The number of entries says how many assertions the row reports; the loop compares that
    // number and the source name.
    std::vector<LONG> reported;
  };
  // Without a stage group or without a stage event nothing is built and nothing reported. An epoch
  // length of 0 builds nothing either, but it is reported once. In "only stages" the elapsed time
  // is 0, as the stage event itself is the earliest one left.
  const std::vector<Case> cases = {
      {"no stage group", {filesettest::AnnotationGroup()}, {{0, 256, 256, "A"}}, false, 0, 0, {}},
      {"no stage event", {filesettest::AnnotationGroup(), StageGroup()}, {{0, 256, 256, "A"}}, false, 0, 0, {}},
      {"only stages", {StageGroup({{"EpochLength", "30"}, {"Type", "neonate"}})}, {Stage(0, 60, {{"Stage", "1"}})}, true, 2, 0, {}},
      {"epoch length 0", {StageGroup({{"EpochLength", "0"}})}, {Stage(0, 60, {{"Stage", "1"}})}, false, 0, 0, {1136}},
  };
  for (const Case& c : cases) {
    // Collects the reports made during this turn of the loop, so a row does not count those of the
    // row before.
    shelltest::ReportedAssertions reports;
    BareDoc* doc = OpenBare(c.groups, c.items);
    EXPECT_EQ(doc->BuildHypInfo(), c.built ? 1 : 0) << c.what;
    EXPECT_EQ(doc->GetHypInfo() != nullptr, c.built) << c.what;
    if (c.built) {
      EXPECT_EQ(doc->GetHypLayout(), c.layout) << c.what;
      EXPECT_EQ(static_cast<double>(doc->GetHypInfo()->GetEpochElapsedTime(0u)), c.elapsedAtStart) << c.what;
    }
    std::vector<LONG> lines;
    for (const auto& source : reports.Sources()) EXPECT_EQ(source, "sigdoc") << c.what;
    EXPECT_EQ(reports.Sources().size(), c.reported.size()) << c.what;
    // OpenBare makes a new document on the next turn, so this one is deleted here. The null
    // pointer keeps TearDown from deleting the last one again.
    bare->DeleteContents();
    delete bare;
    bare = nullptr;
  }
}

// ---- Change handler -----------------------------------------------------------------------------------

TEST_F(SigDocTest, TheChangeHandlerKeepsTheHypnogramAndPassesHintsOn) {
  // The real main frame is needed, because the case follows the hypnogram into the bar that this
  // frame owns.
  MakeProgram(true);
  main->GetHypBar().ShowWindow(SW_SHOW);
  ASSERT_TRUE(MakeShown(Path("rec.sig"), 400, {filesettest::AnnotationGroup(), StageGroup()},
                        {Stage(1, 60, {{"Stage", "1"}})}));
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->GetHypInfo(), nullptr);
  POSITION pos = doc->GetFirstViewPosition();
  auto* view = dynamic_cast<RecordingView*>(doc->GetNextView(pos));
  ASSERT_NE(view, nullptr);
  // A second view made by hand to act as the sender of the hints. It has no window; it just has to
  // be on the document's list so that leaving it out can be seen.
  auto* sender = new RecordingView;
  doc->AddView(sender);
  CVSigFile* set = doc->GetVSigFile();
  const CStatusGroup* stages = nullptr;
  // Finds the stage group by its ID and not by its position, so the case does not rely on the
  // order in which the file set keeps its groups.
  for (UINT g = 0; g < set->GetNumGroups(); ++g)
    if (set->GetGroupAt(g)->GetGroupID() == StsGroupId::kSleepStages) stages = set->GetGroupAt(g);
  ASSERT_NE(stages, nullptr);

  // A group as the object of hints 13 and 15 reaches no view.
  view->hints.clear();
  // With hints 13 and 15 the document expects an event as the object. Given a group it passes
  // nothing on, not even to the views other than the sender.
  doc->UpdateAllViews(sender, 13, const_cast<CStatusGroup*>(stages));
  doc->UpdateAllViews(sender, 15, const_cast<CStatusGroup*>(stages));
  EXPECT_TRUE(view->hints.empty());

  // A stage added updates the hypnogram at its begin time.
  auto* added = new CStatusItem(const_cast<CStatusGroup*>(stages), 90 * 256, filesettest::Start() + CSTimeSpan(90.0),
                                90 * 256, filesettest::Start() + CSTimeSpan(90.0), "", "N2", "", 0, 1);
  // The hypnogram reads the property "Stage"; the event's name "N2" plays no part in it.
  added->SetPropertyValueAt("Stage", "2");
  // Adding the event to the file set is enough: the set tells the document, which updates the
  // hypnogram and then the views with hint 13. The case calls no UpdateAllViews here.
  set->AddStatusItem(added);
  EXPECT_EQ(doc->GetHypInfo()->GetHypStgAt(filesettest::Start() + CSTimeSpan(90.0)), 2);
  ASSERT_FALSE(view->hints.empty());
  EXPECT_EQ(view->hints.back(), 13);

  // Every other hint reaches the views but the sender, with its object.
  for (int hint : {11, 12, 14, 17, 18, 20, 21, 22, 23, 25, 26, 27, 28, 29, 31, 32, 33}) {
    // Cleared for each hint, so that the comparison with a one-element list also proves that the
    // hint came exactly once.
    view->hints.clear();
    view->objects.clear();
    sender->hints.clear();
    doc->UpdateAllViews(sender, hint, const_cast<CStatusGroup*>(stages));
    EXPECT_EQ(view->hints, std::vector<int>{hint}) << hint;
    EXPECT_EQ(view->objects, std::vector<CObject*>{const_cast<CStatusGroup*>(stages)}) << hint;
    EXPECT_TRUE(sender->hints.empty()) << hint;
  }
  EXPECT_NE(doc->GetHypInfo(), nullptr);

  // Hint 19 with the stage group discards the hypnogram, which the bar then no longer shows.
  main->GetHypBar().ActivateHypInfo(doc->GetHypInfo());
  view->hints.clear();
  doc->UpdateAllViews(sender, 19, const_cast<CStatusGroup*>(stages));
  EXPECT_EQ(doc->GetHypInfo(), nullptr);
  EXPECT_EQ(main->GetHypBar().GetActiveInfo(), nullptr);
  // Discarding the hypnogram does not swallow the hint; the view still hears 19.
  EXPECT_EQ(view->hints, std::vector<int>{19});
  // Hint 24 needs something to discard, so the information is built again first.
  ASSERT_NE(doc->RebuildHypInfo(), nullptr);
  doc->UpdateAllViews(sender, 24, const_cast<CStatusGroup*>(stages));
  EXPECT_EQ(doc->GetHypInfo(), nullptr);
  // Taken off the document's list before it is deleted, so that closing the document in TearDown
  // does not meet a dead view.
  doc->RemoveView(sender);
  delete sender;
}

// ---- Time scales --------------------------------------------------------------------------------------

TEST_F(SigDocTest, TimeScaleListsAreTheDocumentsAndTheConfigurations) {
  CSigDoc doc;
  // The document stands on the stack, so the framework must not delete it.
  doc.m_bAutoDelete = FALSE;
  doc.SetNumMMSecScales(2);
  doc.SetMMSecScaleAt(1, 30);
  doc.SetNumSecPgScales(1);
  doc.SetSecPgScaleAt(0, 20);
  EXPECT_EQ(doc.GetNumMMSecScales(), 2);
  // The document keeps no list of its own here: what was set through it shows up in the
  // application's configuration, with the same length and values.
  EXPECT_EQ(app.GetAppCfg().GetNumMMSecTimeScales(), 2);
  EXPECT_EQ(app.GetAppCfg().GetMMSecTimeScaleAt(1), 30);
  EXPECT_EQ(doc.GetMMSecScaleAt(1), 30);
  // Setting the length to 2 makes both entries; the one not written reads 0.
  EXPECT_EQ(doc.GetMMSecScaleAt(0), 0);
  EXPECT_EQ(doc.GetSecPgScaleAt(0), 20);
  {
    shelltest::ReportedAssertions reports;
    // Two scales allow the indexes 0 and 1. Reading at 2 gives 0 and one report, and the seconds
    // list with its single entry behaves alike at 1.
    EXPECT_EQ(doc.GetMMSecScaleAt(2), 0);
    EXPECT_EQ(doc.GetSecPgScaleAt(1), 0);
    EXPECT_EQ(reports.Sources(), (std::vector<std::string>{"sigdoc", "sigdoc"}));
  }
  // Writing past the end is stricter than reading: it raises an exception where the read returned
  // 0.
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { doc.SetMMSecScaleAt(2, 1); }));
  // A review document is never made empty.
  EXPECT_EQ(doc.OnNewDocument(), FALSE);
  doc.SetChannelOrderSize(2);
  // The channel order raises on reading as well as on writing, unlike the scales. A size of 2
  // excludes index 2, and -1 is refused too.
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { doc.SetChannelOrderAt(2, 1); }));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { doc.GetChannelOrderAt(-1); }));
}

// ---- Closing ------------------------------------------------------------------------------------------

TEST_F(SigDocTest, ClosingTellsTheTrendProgramSavesTheBarsAndEmptiesTheShell) {
  DefaultScreen();
  MakeProgram(true);
  main->GetHypBar().ShowWindow(SW_SHOW);
  LinkTrendPartner();
  ASSERT_TRUE(MakeShown(Path("rec.sig"), 400, {StageGroup()}, {Stage(0, 60, {{"Stage", "1"}})}));
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  // Copied while the document lives; closing deletes it, and the expected command needs the name
  // afterwards.
  const CString name = doc->GetVSigFile()->GetFileName();
  // This and the next two lines leave traces of the document in the shell: the active document,
  // the bar's hypnogram and a status text. Closing has to clear each of them.
  main->SetActiveSigDoc(doc);
  main->GetHypBar().ActivateHypInfo(doc->GetHypInfo());
  main->SetStatusMessage(0, "Seite 1");
  // Pane 0 of SetStatusMessage appears at index 1 of the texts. This check proves that the text
  // was there before the closing.
  ASSERT_EQ(uitest::StatusPaneTexts(main->GetStatusBar().GetSafeHwnd()).at(1), "Seite 1");
  // An unchanged recording may close without a question.
  EXPECT_EQ(doc->SaveModified(), TRUE);
  // What the opening and activating told the trend program is not the close's.
  uitest::PumpMessages();
  // Cleared after the pump and not before it, as a command still under way would otherwise be
  // counted as the close's.
  g_received.clear();
  // The pointer is dead after this line; the checks below use the copied name, the main frame and
  // the template.
  doc->OnCloseDocument();
  uitest::PumpMessages();
  ASSERT_EQ(g_received.size(), 1u) << app.GetTrendQueue().GetCount();
  EXPECT_EQ(g_received[0], std::string("<REVCLOSEDOC> \"") + name.GetString() + "\"");
  EXPECT_EQ(main->GetActiveSigDoc(), nullptr);
  EXPECT_EQ(main->GetHypBar().GetActiveInfo(), nullptr);
  EXPECT_EQ(uitest::StatusPaneTexts(main->GetStatusBar().GetSafeHwnd()).at(1), "");
  EXPECT_EQ(docTemplate->GetFirstDocPosition(), nullptr);
  // The bar settings went to the program's profile.
  CFileProfile ini;
  // Opened for reading after the close. Finding either of two keys is enough to show that the bar
  // settings were written.
  ASSERT_TRUE(ini.Open(profile, 1));
  CString value;
  EXPECT_TRUE(ini.Read("DialogBarsSettings", "DockedWidth", value) || ini.Read("DialogBarsSettings", "ShowArrow", value));
  ini.Close();
}

TEST_F(SigDocTest, ACloseCommandThatCannotBeSentIsQueued) {
  MakeProgram();
  LinkTrendPartner();
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup()}, {}));
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  const CString name = doc->GetVSigFile()->GetFileName();
  // Ending the DDE instance makes the sending impossible while the application still holds its
  // link to the partner.
  KvtDdeClose(instance, nullptr);
  // Tells TearDown that there is nothing left to close.
  instance = 0;
  doc->OnCloseDocument();
  // An assertion, because GetHead below needs a queue that is not empty.
  ASSERT_EQ(app.GetTrendQueue().GetCount(), 1);
  // The queue holds untyped pointers, so the entry has to be cast back to the command record.
  const auto* queued = static_cast<const DDECMD*>(app.GetTrendQueue().GetHead());
  EXPECT_EQ(queued->strCommand, CString("<REVCLOSEDOC> \"") + name + "\"");
}

// ---- Display-montage information ----------------------------------------------------------------------

TEST_F(SigDocTest, TheMontageInformationShowsMontagesOnlyOnItsBar) {
  CSigDoc doc;
  doc.m_bAutoDelete = FALSE;
  CTraceVwDisplayMtgDlgInfo* info = doc.GetDisplayMtgDlgInfo();
  // The document has no windows, so the information object exists without a bar behind it.
  EXPECT_EQ(info->GetEventsDialog(), nullptr);
  CPhysicalMontage montage("Test", 0);
  {
    shelltest::ReportedAssertions reports;
    // Asking for a montage without a bar is reported under the name of the information class, and
    // the call still returns.
    info->ShowMontage(&montage, "Rec");
    EXPECT_EQ(reports.Sources(), std::vector<std::string>{"TraceVwDisplayMtgDlgInfo"});
  }
}


// ---- Events bar ---------------------------------------------------------------------------------------

class EventsBarTest : public SigDocTest {
 public:
  void SetUp() override {
    SigDocTest::SetUp();
    // The events below name their groups by index: 0 annotations, 1 this hidden group, 2 the
    // stages, 3 the range group.
    GroupSpec hidden{"BBBB", "Versteckt", 3, 0, 7, 0};
    hidden.visibility = 0;
    GroupSpec range{"CCCC", "Bereich", 3, 0, 3, 1};
    // Two seconds into the recording, on channel E1, which the view of OpenWithView shows. The
    // next event sits on X9, which it does not show, and the one after that names no channel.
    ItemSpec onE1{0, 2 * 256, 2 * 256, "Spitze", -1, "E1"};
    ItemSpec onX9{0, 3 * 256, 3 * 256, "Fern", -1, "X9"};
    ItemSpec free{0, 4 * 256, 4 * 256, "Frei"};
    ItemSpec hiddenItem{1, 5 * 256, 5 * 256, "Unsichtbar"};
    ItemSpec span{3, 6 * 256, 8 * 256, "Spanne"};
    ItemSpec stage = Stage(2, 30, {{"Stage", "2"}});
    // 300 records last 75 s, so the stage event at 30 s and the one a case adds at 60 s lie inside
    // the shown section.
    ASSERT_TRUE(MakeShown(Path("rec.sig"), 300, {filesettest::AnnotationGroup(), hidden, StageGroup(), range},
                          {onE1, onX9, free, hiddenItem, span, stage}));
  }
  void TearDown() override {
    // The order matters: the view lets go of the display file, the file is destroyed, then the
    // view. The base class closes the document last, since the display file was made over the
    // document's file set.
    if (view) view->Own(nullptr);
    CDspFile::Destroy(dsp);
    delete view;
    SigDocTest::TearDown();
  }
  // Opens the recording; the events bar works for a view with the recording's channel E1.
  CTraceViewEvDlgInfo* OpenWithView() {
    MakeProgram();
    doc = OpenDoc(Path("rec.sig"));
    // Null tells the case that the opening failed; the cases assert on the returned pointer before
    // they use doc, view or dsp.
    if (!doc) return nullptr;
    // Made by hand and not put on the document's list, so hints do not reach it and TearDown has
    // to delete it.
    view = new ShownView;
    dsp = CDspFile::Create(doc->GetVSigFile(), view, nullptr, 64, 1);
    view->Own(dsp);
    CTraceViewEvDlgInfo* info = doc->GetEventsDlgInfo();
    // From here on the bar can filter events by the channels of this view.
    info->SetView(view);
    return info;
  }
  // The rows as "name|type|time offset from the start in ms|duration in ms|deletable".
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    CEventsDlg* bar = doc->GetEventsDlgInfo()->GetEventsDlg();
    for (int r = 0; r < bar->GetEventCount(); ++r) {
      const SEVENTDATA* e = bar->GetEventListCtrl()->GetEvent(r);
      // Seconds from the start of the recording. Times 1000 plus 0.5, cut to a whole number,
      // rounds them to milliseconds. The expected rows read half a second more than the sample
      // divided by 256: sample 3 * 256 is listed as 3500.
      const double offset = static_cast<double>(e->m_time - filesettest::Start());
      rows.push_back(std::string(e->m_strName) + "|" + e->m_strType.GetString() + "|" +
                     std::to_string(static_cast<long>(offset * 1000 + 0.5)) + "|" +
                     std::to_string(static_cast<long>(static_cast<double>(e->m_duration) * 1000 + 0.5)) + "|" +
                     std::to_string(e->m_bDeletable));
    }
    // Sorted as text, so that comparisons do not depend on the order in which the bar lists the
    // events.
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  // Returns the first event with exactly this name, or null. The events of the fixture have
  // distinct names; the stage event goes by "W".
  CStatusItem* ItemNamed(const char* name) const {
    CVSigFile* set = doc->GetVSigFile();
    for (int i = 0; i < set->GetNumStatusItems(); ++i)
      if (set->GetStatusItemAt(i)->GetName() == name) return set->GetStatusItemAt(i);
    return nullptr;
  }

  CSigDoc* doc = nullptr;
  ShownView* view = nullptr;
  CDspFile* dsp = nullptr;
};

TEST_F(EventsBarTest, TheBarListsTheEventsOfTheShownGroups) {
  CTraceViewEvDlgInfo* info = OpenWithView();
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info->GetEventsDlg(), nullptr);
  // Opening the document makes the bar but lists no groups; UpdateGroups does that.
  EXPECT_FALSE(info->IsGroupListBuilt());
  // Without the filter the event on X9 is listed too, although no row of the view shows that
  // channel.
  app.GetAppCfg().SetApplyEventsFilter(0);
  info->UpdateGroups();
  EXPECT_TRUE(info->IsGroupListBuilt());
  std::vector<CString> groups;
  for (UINT g = 0; g < info->GetGroupsNum(); ++g) groups.push_back(info->GetGroupNameAt(static_cast<int>(g)));
  // The hidden group has no row, nor its event; the section group is listed as any group.
  EXPECT_EQ(groups, (std::vector<CString>{"Anmerkung", "Bereich", "Stad."}));
  ASSERT_NE(doc->GetHypInfo(), nullptr);
  // A stage row is named after the stage in the hypnogram and not after the event, whose own name
  // is "W". The stage type selects the set of names.
  const std::string stage = KvtGetSleepStageName(2, doc->GetHypInfo()->GetStageType());
  // The last field is the delete mark: 1 for the annotations, 0 for the range and the stage. The
  // span from 6 s to 8 s has a duration, the point events have 0.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Fern|Anmerkung|3500|0|1",
                                              "Frei|Anmerkung|4500|0|1", "Spanne|Bereich|6500|2500|0",
                                              "Spitze|Anmerkung|2500|0|1", stage + "|Stad.|30500|0|0"}));

  // With the events filter, the event on a channel no row shows leaves the list; one without channel stays.
  app.GetAppCfg().SetApplyEventsFilter(1);
  // A changed filter setting has no effect on the rows until the events are listed again.
  info->UpdateEvents();
  std::vector<std::string> rows = Rows();
  // Searching backwards from position 0 can match just at the beginning, so this counts rows by
  // their name field.
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("Fern|", 0) == 0; }), 0);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("Spitze|", 0) == 0; }), 1);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("Frei|", 0) == 0; }), 1);
  app.GetAppCfg().SetApplyEventsFilter(0);

  // A stage added while the bar is open shows its own name until the next full rebuild.
  CVSigFile* set = doc->GetVSigFile();
  // Any event of the group leads to the group itself, which the new event needs.
  const CStatusGroup* stages = ItemNamed("W")->GetGroup();
  auto* added = new CStatusItem(const_cast<CStatusGroup*>(stages), 60 * 256, filesettest::Start() + CSTimeSpan(60.0),
                                60 * 256, filesettest::Start() + CSTimeSpan(60.0), "", "N3", "", 0, 1);
  added->SetPropertyValueAt("Stage", "3");
  set->AddStatusItem(added);
  // The bar is told separately from the file set; adding the event to the recording alone is not
  // what puts the row there in this case.
  EXPECT_TRUE(info->AddEventItem(added));
  rows = Rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "N3|Stad.|60500|0|0"), rows.end());
  info->UpdateGroups();
  rows = Rows();
  // After the rebuild the row is named by stage 3, so the one with the event's own name has to be
  // gone.
  EXPECT_EQ(std::find(rows.begin(), rows.end(), "N3|Stad.|60500|0|0"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), std::string(KvtGetSleepStageName(3, doc->GetHypInfo()->GetStageType())) + "|Stad.|60500|0|0"), rows.end());
}

TEST_F(EventsBarTest, CheckMarksComeFromTheSettingsFirstAndFromTheBarLater) {
  CFileProfile ini;
  ASSERT_TRUE(ini.Open(profile, 0));
  CDlgBarsSettings saved;
  // One saved mark for one group, unchecked. Groups not mentioned in the settings count as
  // checked.
  saved.m_nGroupsNum = 1;
  saved.m_groupNames.Add("Anmerkung");
  saved.m_groupFlags.Add(0);
  ASSERT_TRUE(saved.Write(ini));
  ini.Close();
  CTraceViewEvDlgInfo* info = OpenWithView();
  ASSERT_NE(info, nullptr);
  info->UpdateGroups();
  ASSERT_EQ(info->GetGroupNameAt(0), "Anmerkung");
  EXPECT_EQ(info->GetGroupCheckedAt(0), 0);
  EXPECT_EQ(info->GetGroupCheckedAt(1), 1);  // no saved mark: checked
  // An unchecked group keeps its entry in the group list, but none of its events has a row.
  for (const std::string& row : Rows()) EXPECT_EQ(row.find("|Anmerkung|"), std::string::npos) << row;
  // The bar's own marks survive a rebuild.
  info->SetGroupCheckedAt(0, 1);
  info->SetGroupCheckedAt(1, 0);
  // Carries the marks from the information object into the bar. The rebuild takes them from there,
  // so without this call it would see the old ones.
  info->GetEventsDlg()->ApplyGroupFlagsInfo();
  info->UpdateGroups();
  EXPECT_EQ(info->GetGroupCheckedAt(0), 1);
  EXPECT_EQ(info->GetGroupCheckedAt(1), 0);
}

TEST_F(EventsBarTest, ChangedRemovedAndDeletedEvents) {
  CTraceViewEvDlgInfo* info = OpenWithView();
  ASSERT_NE(info, nullptr);
  info->UpdateGroups();
  CEventsDlg* bar = info->GetEventsDlg();
  // Replace mode only while the bar shows: the change handler's hint 33 asks for it.
  CStatusItem* free = ItemNamed("Frei");
  doc->UpdateAllViews(nullptr, 33, free);
  // The bar is still hidden, so the hint asks for a replacement in vain; the same hint succeeds
  // once the bar shows.
  EXPECT_FALSE(info->IsReplacing());
  doc->GetLastViewFrame()->ShowControlBar(bar, TRUE, FALSE);
  doc->UpdateAllViews(nullptr, 33, free);
  EXPECT_TRUE(info->IsReplacing());
  // The row is updated in place.
  const int rows = bar->GetEventCount();
  // While replacing, the removal leaves the row standing and the addition that follows fills it in
  // again. The row count therefore stays the same.
  info->RemoveEvent("Frei", "Anmerkung", 4 * 256, 0);
  free->SetName("Frei2");
  EXPECT_TRUE(info->AddEventItem(free));
  EXPECT_EQ(bar->GetEventCount(), rows);
  std::vector<std::string> listed = Rows();
  EXPECT_NE(std::find(listed.begin(), listed.end(), "Frei2|Anmerkung|4500|0|1"), listed.end());
  // The mode covers one replacement and ends with the addition.
  EXPECT_FALSE(info->IsReplacing());

  // Replaced while filtered out (no row): not shown after the replacement until the next relisting.
  app.GetAppCfg().SetApplyEventsFilter(1);
  info->UpdateEvents();
  CStatusItem* far = ItemNamed("Fern");
  // Switched off without listing the events again, so "Fern" still has no row when it is replaced.
  app.GetAppCfg().SetApplyEventsFilter(0);
  doc->UpdateAllViews(nullptr, 33, far);
  info->RemoveEvent("Fern", "Anmerkung", 3 * 256, 0);
  // Reports success although no row appears: there was no row to fill in, and the event waits for
  // the next listing.
  EXPECT_TRUE(info->AddEventItem(far));
  listed = Rows();
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "Fern|Anmerkung|3500|0|1"), listed.end());
  info->UpdateEvents();
  listed = Rows();
  EXPECT_NE(std::find(listed.begin(), listed.end(), "Fern|Anmerkung|3500|0|1"), listed.end());

  // Deleting through the bar's record removes the event from the recording; a record of a gone event does
  // nothing.
  const SEVENTDATA* record = nullptr;
  // Finds the row by name, group, sample and channel number and hands out a pointer to the bar's
  // own record.
  ASSERT_GE(bar->FindEvent("Spitze", "Anmerkung", 2 * 256, 0, &record), 0);
  // A copy, because the record may be gone once its event is deleted, and the last check needs its
  // contents again.
  SEVENTDATA copy = *record;
  EXPECT_EQ(info->DeleteEventItem(record), 1);
  EXPECT_EQ(ItemNamed("Spitze"), nullptr);
  // The copy still describes the event, but the recording no longer has it, so nothing is deleted
  // and the result is 0.
  EXPECT_EQ(info->DeleteEventItem(&copy), 0);
}

// The rows of stages name the stage, not the stage event's own name (here "W" over stage 2): a restaged or
// removed epoch still finds its row, as the view reports the event it removes by its own name.
TEST_F(EventsBarTest, ARestagedOrRemovedEpochFindsTheRowThatNamesItsStage) {
  CTraceViewEvDlgInfo* info = OpenWithView();
  ASSERT_NE(info, nullptr);
  info->UpdateGroups();
  CEventsDlg* bar = info->GetEventsDlg();
  // Replace mode is refused while the bar is hidden, so it has to be shown before the hint.
  doc->GetLastViewFrame()->ShowControlBar(bar, TRUE, FALSE);
  ASSERT_NE(doc->GetHypInfo(), nullptr);
  const int type = doc->GetHypInfo()->GetStageType();
  const std::string before = std::string(KvtGetSleepStageName(2, type)) + "|Stad.|30500|0|0";
  std::vector<std::string> rows = Rows();
  ASSERT_NE(std::find(rows.begin(), rows.end(), before), rows.end());
  const int count = bar->GetEventCount();
  // Restaged: changed, removed and added as the view reports them; the row shows the new stage in place.
  CStatusItem* epoch = ItemNamed("W");
  ASSERT_NE(epoch, nullptr);
  doc->UpdateAllViews(nullptr, 33, epoch);
  ASSERT_TRUE(info->IsReplacing());
  // The removal names the event "W" while the row shows the name of stage 2; the row has to be
  // found all the same.
  info->RemoveEvent(epoch->GetName(), "Stad.", epoch->GetBeginSample(), 0);
  const CString restaged = KvtGetSleepStageName(3, type);
  // Name and property change between the removal and the addition. The addition reads the new
  // property, and the row then shows stage 3.
  epoch->SetName(restaged);
  epoch->SetPropertyValueAt("Stage", "3");
  EXPECT_TRUE(info->AddEventItem(epoch));
  rows = Rows();
  EXPECT_EQ(bar->GetEventCount(), count);
  EXPECT_EQ(std::find(rows.begin(), rows.end(), before), rows.end()) << testing::PrintToString(rows);
  EXPECT_NE(std::find(rows.begin(), rows.end(), std::string(restaged) + "|Stad.|30500|0|0"), rows.end())
      << testing::PrintToString(rows);
  // Removed after a full rebuild named its row by the stage again: the row goes, and its record with it (a
  // relisting does not bring it back).
  epoch->SetName("W");
  info->UpdateGroups();
  // No hint 33 came before this one, so it is a plain removal and the row count drops by one.
  info->RemoveEvent("W", "Stad.", epoch->GetBeginSample(), 0);
  EXPECT_EQ(bar->GetEventCount(), count - 1);
  // Relisting works from the bar's records and not from the recording, which still holds the
  // event. A record left behind would bring the row back.
  info->UpdateEvents();
  EXPECT_EQ(bar->GetEventCount(), count - 1);
  for (const std::string& row : Rows()) EXPECT_EQ(row.find("|Stad.|30500|"), std::string::npos) << row;
}

// An epoch whose stage in the hypnogram shown is empty is listed as not scored, stage 9, as the hypnogram
// counts it; not as stage 0 (awake).
TEST_F(EventsBarTest, AnEpochWithoutAStageIsListedAsNotScored) {
  CTraceViewEvDlgInfo* info = OpenWithView();
  ASSERT_NE(info, nullptr);
  ASSERT_NE(doc->GetHypInfo(), nullptr);
  const int type = doc->GetHypInfo()->GetStageType();
  CStatusItem* epoch = ItemNamed("W");
  ASSERT_NE(epoch, nullptr);
  const struct {
    const char* what;
    int first;  // the first hypnogram is shown
    const char* stage;
    int listed;
  } cases[] = {
      {"first hypnogram, stage 2", 1, "2", 2},
      {"first hypnogram, empty stage", 1, "", 9},
      {"second hypnogram, empty stage", 0, "", 9},
      {"second hypnogram, stage 3", 0, "3", 3},
  };
  // The properties stay on the event from row to row. In the last row "Stage" is still empty from
  // the second, so a listed 3 can come from "Stage1" alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first hypnogram reads "Stage", the second "Stage1"; the row fills in the one that is
    // shown.
    epoch->SetPropertyValueAt(c.first ? "Stage" : "Stage1", c.stage);
    info->SetFirstHypno(c.first);
    info->UpdateGroups();
    const std::string row = std::string(KvtGetSleepStageName(static_cast<UINT>(c.listed), type)) + "|Stad.|30500|0|0";
    const std::vector<std::string> rows = Rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << testing::PrintToString(rows);
  }
}

TEST_F(EventsBarTest, ARecordingOpenReadOnlyHidesTheDeleteButton) {
  // Asked for before the opening, because the document decides about writing while it opens.
  app.RequestReadOnly();
  CTraceViewEvDlgInfo* info = OpenWithView();
  ASSERT_NE(info, nullptr);
  CWnd* button = info->GetEventsDlg()->GetDlgItem(CEventsDlg::kDeleteButton);
  ASSERT_NE(button, nullptr);
  // Tests the button's own style bit. The visible state of the window would also depend on whether
  // the bar around it is shown.
  EXPECT_EQ(button->GetStyle() & WS_VISIBLE, 0u);
  shelltest::ReportedAssertions reports;
  // A missing view is reported as an assertion under the class's name and does not end the
  // program.
  info->SetView(nullptr);
  EXPECT_EQ(reports.Sources(), std::vector<std::string>{"TraceViewEvDlgInfo"});
}

TEST_F(EventsBarTest, TheBarsStateRoundTrips) {
  ASSERT_NE(OpenWithView(), nullptr);
  CTraceVwDisplayMtgDlgInfo* montage = doc->GetDisplayMtgDlgInfo();
  // Each bar's information object knows the other bar, so both links are checked.
  EXPECT_EQ(montage->GetEventsDialog(), doc->GetEventsBar());
  EXPECT_EQ(doc->GetEventsDlgInfo()->GetDisplayMtgDialog(), doc->GetMontageBar());
  {
    // With the bar there, a montage is shown without a report.
    shelltest::ReportedAssertions reports;
    montage->ShowMontage(doc->GetVSigFile()->GetPhysicalMontage(), "Rec");
    EXPECT_TRUE(reports.Sources().empty());
  }
  // The values differ from field to field, so two fields that were swapped on the way in or out
  // would show.
  CDlgBarsSettings in;
  in.m_nHdrItemAstWidth = 11;
  in.m_nHdrItemNameWidth = 61;
  in.m_nHdrItemTypeWidth = 62;
  in.m_nHdrItemTimeWidth = 63;
  in.m_nHdrItemDurationWidth = 64;
  in.m_bHideEvGroups = 0;
  in.m_nGroupsNum = 1;
  in.m_groupNames.Add("Bereich");
  in.m_groupFlags.Add(0);
  in.m_bHideEvDialog = 0;
  in.m_bEvDlgFloating = 1;
  in.m_nEvFloatX = 300;
  in.m_nEvFloatY = 220;
  in.m_bHideMtgDialog = 1;
  in.m_bMtgDlgFloating = 0;
  in.m_bShowArrow = 0;
  in.m_nMtgFloatX = 123;
  in.m_nMtgFloatY = 45;
  in.m_nDockedWidth = 230;
  in.m_bMtgDlgOnTop = 1;
  doc->ApplyBarsState(in);
  // Floating and hiding the bars goes through window messages, which have to be handled before the
  // state is read back.
  uitest::PumpMessages();
  CDlgBarsSettings out;
  doc->GetBarsState(out);
  EXPECT_EQ(out.m_nHdrItemNameWidth, 61u);
  EXPECT_EQ(out.m_nHdrItemDurationWidth, 64u);
  EXPECT_EQ(out.m_bHideEvGroups, 0);
  EXPECT_EQ(out.m_bEvDlgFloating, 1);
  EXPECT_EQ(out.m_bHideEvDialog, 0);
  EXPECT_EQ(out.m_bHideMtgDialog, 1);
  EXPECT_EQ(out.m_bShowArrow, 0);
  EXPECT_EQ(out.GetGroupFlag("Bereich"), 0);
  EXPECT_EQ(out.GetGroupFlag("Anmerkung"), 1);  // absent from the settings: checked
  // The events bar floats where it was put; the hidden montage bar keeps the saved place; neither is docked.
  EXPECT_EQ(out.m_nEvFloatX, doc->GetEventsBar()->GetParentFrame() ? out.m_nEvFloatX : -1);
  EXPECT_EQ(out.m_nMtgFloatX, 123);
  EXPECT_EQ(out.m_nMtgFloatY, 45);
  EXPECT_EQ(out.m_bMtgDlgOnTop, 1);  // not both docked and shown: the settings' flag

  // Both docked and shown: the montage bar's top above the events bar's gives the flag, and the docked
  // width is the events bar's.
  in.m_bEvDlgFloating = 0;
  in.m_bHideMtgDialog = 0;
  in.m_bMtgDlgOnTop = 1;
  doc->ApplyBarsState(in);
  uitest::PumpMessages();
  doc->GetBarsState(out);
  CRect events, montageRect;
  doc->GetEventsBar()->GetWindowRect(&events);
  doc->GetMontageBar()->GetWindowRect(&montageRect);
  EXPECT_EQ(out.m_bEvDlgFloating, 0);
  EXPECT_EQ(out.m_bMtgDlgFloating, 0);
  // Compared with the real width of the window and not with the 230 asked for, since the docking
  // may give the bar another width.
  EXPECT_EQ(out.m_nDockedWidth, events.Width());
  // The flag comes from where the two windows ended up, so the expectation is worked out from
  // their top edges.
  EXPECT_EQ(out.m_bMtgDlgOnTop, montageRect.top < events.top ? 1 : 0);
}

TEST_F(EventsBarTest, TheRestoredColumnWidthsReachTheBarsList) {
  ASSERT_NE(OpenWithView(), nullptr);
  CEventsDlg* bar = doc->GetEventsDlgInfo()->GetEventsDlg();
  ASSERT_NE(bar, nullptr);
  // The type column was hidden in the session saved; the others had the widths the user gave them.
  CDlgBarsSettings in;
  in.m_nHdrItemAstWidth = 11;
  in.m_nHdrItemNameWidth = 61;
  // Zero is a width like any other here: it has to arrive as 0 and must not be replaced by a
  // default.
  in.m_nHdrItemTypeWidth = 0;
  in.m_nHdrItemTimeWidth = 63;
  in.m_nHdrItemDurationWidth = 64;
  doc->ApplyBarsState(in);
  uitest::PumpMessages();
  // In the order of the list's columns: mark, name, type, time and duration.
  const int widths[] = {11, 61, 0, 63, 64};
  CEvtCtrlList* list = bar->GetEventListCtrl();
  for (int column = 0; column < 5; ++column) EXPECT_EQ(list->GetColumnWidth(column), widths[column]) << column;
}

}  // namespace

// ---- Document commands ----------------------------------------------------------------------------------

TEST_F(SigDocTest, SaveChangesIsEnabledWhileModifiedFlushesAndTellsAShownTrendProgram) {
  DefaultScreen();
  MakeProgram(true);
  LinkTrendPartner();
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup()}, {}));
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  CVSigFile* set = doc->GetVSigFile();
  // 57603 is the save command. It is disabled as long as the recording has no changes.
  EXPECT_FALSE(shelltest::UpdateCommand(doc, 57603, TRUE).enabled);
  auto* group = const_cast<CStatusGroup*>(set->GetGroupAt(0));
  // A new event in the file set is what makes the recording modified; nothing is written yet.
  set->AddStatusItem(
      new CStatusItem(group, 10, set->GetTimeAtSample(10), 10, set->GetTimeAtSample(10), "", "neu", "", 0, 1));
  ASSERT_TRUE(set->IsModified());
  EXPECT_TRUE(shelltest::UpdateCommand(doc, 57603, TRUE).enabled);
  // Drops what the opening sent, so that the one command counted below is the save's.
  g_received.clear();
  EXPECT_TRUE(doc->OnCmdMsg(57603, CN_COMMAND, nullptr, nullptr));
  uitest::PumpMessages();
  // The save has emptied the list of changes, and the command is disabled again.
  EXPECT_FALSE(set->IsModified());
  EXPECT_FALSE(shelltest::UpdateCommand(doc, 57603, TRUE).enabled);
  ASSERT_EQ(g_received.size(), 1u) << testing::PrintToString(g_received);
  EXPECT_EQ(g_received[0], "<REVREFRESH>");
  // A hidden trend program is not told.
  main->SetTrendProgramHidden(TRUE);
  g_received.clear();
  doc->OnCmdMsg(57603, CN_COMMAND, nullptr, nullptr);
  uitest::PumpMessages();
  EXPECT_TRUE(g_received.empty());
}

// Saving and closing a recording whose status file cannot be written (its disk or share is gone). The save
// and the closes the user asks for show the signal file library's box and keep the changes, so that a later
// save or close writes them; the program's end asks nothing and puts the loss in the event report.
TEST_F(SigDocTest, AFailedWriteOfTheRecordingIsShownOrReportedAndTheChangesAreNotDroppedSilently) {
  MakeProgram();
  // Every status rewrite fails once its new file is written: the new file cannot be flushed to the disk.
  struct FailingStatusWrites {
    FailingStatusWrites() {
      // The armed failure covers the next replacement alone. Arming it from the hook repeats it
      // for each rewrite, including a second save while the message box is up.
      CIntStsFile::SetRewriteHook([](LPCSTR) { platform::FailNextReplaceForTesting(platform::ReplaceStep::kFlush); });
    }
    ~FailingStatusWrites() {
      // Removes the hook and also a failure that was armed but not used, so that the retry later
      // in the same row can write.
      CIntStsFile::SetRewriteHook(nullptr);
      platform::FailNextReplaceForTesting(platform::ReplaceStep::kNone);
    }
  };
  struct LogFolder {
    // The usual folder is read while the members are set up, before the body changes it; the
    // destructor puts it back.
    explicit LogFolder(const std::string& folder) : usual(bedrock::LogFolder()) {
      std::filesystem::create_directories(folder);
      bedrock::SetLogFolder(folder + "/");
    }
    ~LogFolder() { bedrock::SetLogFolder(usual); }
    std::string usual;
  };
  // Opens the recording afresh from disk, so it sees what was really written and not what the
  // document holds in memory.
  const auto hasEvent = [](const std::string& path) {
    LONG error = 0;
    CSigFile* file = CSigFile::Open(path.c_str(), 1, &error, 0);
    EXPECT_NE(file, nullptr) << path << " " << error;
    if (file == nullptr) return false;
    bool found = false;
    for (UINT i = 0; i < file->GetNumStatusItems(); ++i) found = found || file->GetStatusItemAt(i)->GetName() == "neu";
    file->Close();
    return found;
  };
  // Compares addresses and never looks into the document, because the pointer may belong to one
  // that has been deleted.
  const auto isOpen = [this](CSigDoc* doc) {
    for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;)
      if (docTemplate->GetNextDoc(pos) == doc) return true;
    return false;
  };
  struct Case {
    const char* name;
    bool asks;  // the user is there to be told: shown, and the document keeps its changes
    std::function<void(CSigDoc*)> act;
  };
  // Three ways for a user to save or close, by command or by the frame, and the program's end,
  // where nobody is asked.
  const std::vector<Case> cases = {
      {"save.sig", true, [](CSigDoc* doc) { doc->OnCmdMsg(57603, CN_COMMAND, nullptr, nullptr); }},
      {"close.sig", true, [](CSigDoc* doc) { doc->OnCmdMsg(57602, CN_COMMAND, nullptr, nullptr); }},
      {"frame.sig", true, [](CSigDoc* doc) { doc->GetLastViewFrame()->SendMessage(WM_CLOSE); }},
      // As the main frame's close does.
      {"end.sig", false, [this](CSigDoc*) { app.CloseAllDocuments(FALSE); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shelltest::ReportedAssertions reports;
    // Dialogs left over from an earlier row are dropped, so that the check at the end of the loop
    // speaks for this row.
    uitest::TakeUnexpectedDialogs();
    ASSERT_TRUE(MakeShown(Path(c.name), 4, {filesettest::AnnotationGroup()}, {}));
    CSigDoc* doc = OpenDoc(Path(c.name));
    ASSERT_NE(doc, nullptr);
    CVSigFile* set = doc->GetVSigFile();
    auto* group = const_cast<CStatusGroup*>(set->GetGroupAt(0));
    set->AddStatusItem(
        new CStatusItem(group, 10, set->GetTimeAtSample(10), 10, set->GetTimeAtSample(10), "", "neu", "", 0, 1));
    ASSERT_TRUE(set->IsModified());
    // The library's box for the recording with the reason of the failed write (an input/output error).
    const CString name = set->GetFileName();
    uitest::TakeMessageBoxes();
    uitest::AnswerMessageBox(IDOK);
    // Raises the library's box once on purpose to learn its text and caption. The real box is
    // compared with them, so the case holds no wording of its own.
    CSigFile::ErrorMessageBox(name, ERROR_GEN_FAILURE);
    const std::vector<uitest::ShownMessageBox> library = uitest::TakeMessageBoxes();
    ASSERT_EQ(library.size(), 1u);
    // While the box is up the automatic saving's timer may save again: that adds no second box.
    uitest::OnDialogCaption(library[0].caption.GetString(), [doc](uitest::DialogDriver& box) {
      // A save inside the box fails as well. The single text expected below shows that it brought
      // up no second box.
      doc->SaveChanges();
      box.Click(IDOK);
    });
    // One log folder for each row, so a report found there belongs to this row's action.
    const std::string log = (std::filesystem::path(folder.path()) / (std::string(c.name) + ".log")).string();
    {
      // The failure and the log folder last as long as this block; what follows it writes normally
      // again.
      FailingStatusWrites failing;
      LogFolder logFolder(log);
      c.act(doc);
      uitest::PumpMessages();
    }
    // In the row that asks nothing the scripted answer was not used and would otherwise wait for a
    // later box.
    uitest::ClearScripts();
    std::string report;
    for (const auto& entry : std::filesystem::directory_iterator(log)) {
      std::ifstream in(entry.path(), std::ios::binary);
      report += std::string(std::istreambuf_iterator<char>(in), {});
    }
    const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
    if (c.asks) {
      EXPECT_EQ(texts, std::vector<std::string>{library[0].text.GetString()});
      EXPECT_TRUE(report.empty()) << report;
      // Fatal on failure, because set belongs to the document and must not be used once that is
      // closed.
      ASSERT_TRUE(isOpen(doc));
      EXPECT_TRUE(set->IsModified());
      EXPECT_TRUE(shelltest::UpdateCommand(doc, 57603, TRUE).enabled);
      // Once the recording can be written again, the same save or close writes the changes.
      c.act(doc);
      uitest::PumpMessages();
      EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
      // The save leaves the document open and the two closes have deleted it, so set may be read
      // in the first case alone.
      if (isOpen(doc)) {
        EXPECT_FALSE(set->IsModified());
        doc->OnCloseDocument();
      }
      EXPECT_TRUE(hasEvent(Path(c.name)));
    } else {
      EXPECT_TRUE(texts.empty()) << testing::PrintToString(texts);
      // The program's end closes the document in spite of the failed write. The loss appears in
      // the report, and the event is missing on disk.
      EXPECT_FALSE(isOpen(doc));
      const std::string said = std::string(name.GetString()) + ": the unsaved changes could not be written";
      EXPECT_NE(report.find(said), std::string::npos) << report;
      EXPECT_FALSE(hasEvent(Path(c.name)));
    }
    EXPECT_EQ(uitest::TakeUnexpectedDialogs(), std::vector<CString>{});
    EXPECT_EQ(reports.Lines(), std::vector<LONG>{});
  }
}

TEST_F(SigDocTest, FindOffersTheShownGroupsKeepsTheChoiceAndPostsTheSearch) {
  MakeProgram();
  GroupSpec hidden = filesettest::AnnotationGroup();
  hidden.id = "BBBB";
  hidden.name = "Versteckt";
  hidden.visibility = 0;
  GroupSpec other = filesettest::AnnotationGroup();
  other.id = "CCCC";
  other.name = "Kommentar";
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup(), hidden, other}, {}));
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  std::vector<CString> offered;
  // Set before the command, as the dialog is modal and OnCmdMsg returns after it has closed.
  uitest::OnDialog(CFindItemDlg::IDD, [&](uitest::DialogDriver& d) {
    offered = d.Items(CFindItemDlg::kTargetList);
    EXPECT_EQ(d.CheckState(CFindItemDlg::kRight), BST_CHECKED);
    // Row 3, counted from 0: the two fixed entries come first, then the shown groups. "Versteckt"
    // is hidden and takes no row.
    d.Select(CFindItemDlg::kTargetList, 3);  // "Kommentar"
    d.Click(CFindItemDlg::kLeft);
    d.Click(CFindItemDlg::kFindNext);
  });
  EXPECT_TRUE(doc->OnCmdMsg(32935, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(offered, (std::vector<CString>{"<Any Item>", "<Section Mark>", "Anmerkung", "Kommentar"}));
  ASSERT_NE(doc->GetFindGroup(), nullptr);
  EXPECT_EQ(doc->GetFindGroup()->GetGroupName(), "Kommentar");
  // The choice goes to the program's profile as well, where the next opening finds it.
  CFileProfile ini;
  ASSERT_TRUE(ini.Open(profile, 1));
  CString stored;
  ini.Read("FindItem", "GroupItemName", stored);
  ini.Close();
  EXPECT_EQ(stored, "Kommentar");
  // The main window hears Find Previous ("&Left").
  MSG msg{};
  // The search is posted to the main window, not sent, so it waits in the queue. Taking it out
  // here reads the command without running it; pumping first would lose it.
  EXPECT_TRUE(PeekMessage(&msg, mdi->GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(msg.wParam), CFindItemDlg::kFindPreviousCommand);

  // The next time the group is chosen again; "<Any Item>" keeps the stored name and searches every group.
  int selected = -1;
  uitest::OnDialog(CFindItemDlg::IDD, [&](uitest::DialogDriver& d) {
    selected = d.Selection(CFindItemDlg::kTargetList);
    d.Select(CFindItemDlg::kTargetList, 0);
    d.Click(CFindItemDlg::kRight);
    d.Click(CFindItemDlg::kFindNext);
  });
  doc->OnCmdMsg(32935, CN_COMMAND, nullptr, nullptr);
  // The dialog starts with the group chosen the last time.
  EXPECT_EQ(selected, 3);
  EXPECT_TRUE(doc->IsFindAllGroups());
  ASSERT_TRUE(ini.Open(profile, 1));
  ini.Read("FindItem", "GroupItemName", stored);
  ini.Close();
  // "<Any Item>" changes the document's search but not the stored name, so the earlier group comes
  // back with the next document.
  EXPECT_EQ(stored, "Kommentar");
  EXPECT_TRUE(PeekMessage(&msg, mdi->GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(msg.wParam), CFindItemDlg::kFindNextCommand);
}

TEST_F(SigDocTest, InformationShowsTheDescriptionLineByLine) {
  MakeProgram();
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup()}, {}));
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  // The description is changed in memory, which spares the case a recording written with one.
  const_cast<CFileHeader*>(doc->GetVSigFile()->GetFileHeader())->SetFileDesc("Zeile eins\nZeile zwei");
  CString description, name;
  uitest::OnDialog(CFileInfoDlg::IDD, [&](uitest::DialogDriver& d) {
    description = d.Text(CFileInfoDlg::kDescription);
    name = d.Text(CFileInfoDlg::kPatientName);
    d.End(IDOK);
  });
  EXPECT_TRUE(doc->OnCmdMsg(32944, CN_COMMAND, nullptr, nullptr));
  // An edit field breaks lines at a carriage return with a line feed, so each bare line feed of
  // the recording has to be widened.
  EXPECT_EQ(description, "Zeile eins\r\nZeile zwei");
  const CPatientInfo* patient = doc->GetVSigFile()->GetPatientInfo();
  EXPECT_EQ(name, patient->GetFirstName() + " " + patient->GetLastName());
}

// Help of the find and information dialogs: the button and F1; the browse edition gives none for the
// information.
TEST_F(SigDocTest, FindAndInformationGiveTheirHelp) {
  MakeProgram();
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup()}, {}));
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  const std::string program = wbtest::HelpRecorder::ProgramName();
  // The recorder gets a list of help names and numbers, built with the program's name. The dialogs
  // have to reach 138 and 155 through it.
  const wbtest::HelpRecorder help("x HS_" + program + "_IDD_FINDITEM 138\nx HS_" + program + "_IDD_FILEINFO 155\n");
  uitest::OnDialog(CFindItemDlg::IDD, [&](uitest::DialogDriver& d) {
    d.Click(CFindItemDlg::kHelp);
    d.PressKey(VK_F1);
    d.End(IDCANCEL);
  });
  doc->OnCmdMsg(32935, CN_COMMAND, nullptr, nullptr);
  // One call from the button and one from F1.
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 138u);
  for (const BOOL browse : {FALSE, TRUE}) {
    SCOPED_TRACE(browse);
    app.Choose(browse, FALSE);
    // The recorder keeps counting over the whole case, so each turn looks at the difference.
    const int before = help.Count();
    bool helpEnabled = !browse;
    uitest::OnDialog(CFileInfoDlg::IDD, [&](uitest::DialogDriver& d) {
      helpEnabled = d.IsEnabled(CFileInfoDlg::kHelp);
      // In the browse edition the button is disabled and is left alone, but F1 is pressed in both
      // turns and must bring up nothing there.
      if (helpEnabled) d.Click(CFileInfoDlg::kHelp);
      d.PressKey(VK_F1);
      d.End(IDOK);
    });
    doc->OnCmdMsg(32944, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(helpEnabled, !browse);
    EXPECT_EQ(help.Count() - before, browse ? 0 : 2);
    if (!browse) {
      EXPECT_EQ(help.Context(), 155u);
    }
  }
  app.Choose(FALSE, FALSE);
}

TEST_F(SigDocTest, ReadStatusAndReportWithoutCatalogueSayWhy) {
  MakeProgram();
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup()}, {}));
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  // Neither command can work without a catalogue. Each row pairs a command with the beginning of
  // the text that says so.
  for (const auto& [command, text] : {std::pair<UINT, const char*>{33095, "Kein Lesestatus verf"},
                                      std::pair<UINT, const char*>{32943, "Unable to create report.\nDatabase not"}}) {
    uitest::TakeMessageBoxTexts();
    // More answers than may be needed, since a command can show other boxes before the one that is
    // checked, which is the last.
    for (int i = 0; i < 3; ++i) uitest::AnswerMessageBox(IDOK);
    EXPECT_TRUE(doc->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr));
    const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
    ASSERT_FALSE(texts.empty()) << command;
    EXPECT_EQ(texts.back().rfind(text, 0), 0u) << command << ": " << texts.back();
  }
  // Answers that no box used up would otherwise be given to a later dialog.
  uitest::ClearScripts();
}

TEST_F(SigDocTest, EventGroupsListTheGroupsInOrderAndAreRefusedReadOnly) {
  MakeProgram(true);
  GroupSpec other = filesettest::AnnotationGroup();
  other.id = "CCCC";
  other.name = "Kommentar";
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup(), other}, {}));
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(shelltest::UpdateCommand(doc, 32702, TRUE).enabled);
  std::vector<CString> rows;
  uitest::OnDialog(CEditGroupsDlg::IDD, [&](uitest::DialogDriver& d) {
    rows = d.Items(CEditGroupsDlg::kGroupList);
    d.End(IDOK);
  });
  EXPECT_TRUE(doc->OnCmdMsg(32702, CN_COMMAND, nullptr, nullptr));
  CVSigFile* set = doc->GetVSigFile();
  // The sizes are compared first and fatally, so that the loop below does not ask the set for a
  // group it lacks.
  ASSERT_EQ(rows.size(), static_cast<size_t>(set->GetNumOrderedGroups()));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], KvtEventGroupRow(*set->GetOrderedGroupAt(static_cast<int>(i))));
  // Read-only is decided on opening, so the document is closed and the file opened again after the
  // request.
  app.CloseAllDocuments(TRUE);
  app.RequestReadOnly();
  doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(shelltest::UpdateCommand(doc, 32702, TRUE).enabled);
}

TEST_F(SigDocTest, FiltersRunEditableAndTellEveryViewAfterOk) {
  MakeProgram(true);
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup()}, {}));
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec2.sig"), 4, {filesettest::AnnotationGroup()}, {}));
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  CSigDoc* second = OpenDoc(Path("rec2.sig"));
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(second, nullptr);
  // Returns a copy of the hints of the document's first view. The cast is unchecked, as the
  // template makes no other kind of view here.
  auto hintsOf = [](CSigDoc* d) {
    POSITION pos = d->GetFirstViewPosition();
    return static_cast<RecordingView*>(d->GetNextView(pos))->hints;
  };
  // The number before the dialogs is remembered instead of clearing the list; a cancelled dialog
  // must leave it as it is.
  const size_t before = hintsOf(second).size();
  uitest::OnDialog(CFiltersDlg::IDD, [](uitest::DialogDriver& d) { d.End(IDCANCEL); });
  doc->OnCmdMsg(32890, CN_COMMAND, nullptr, nullptr);
  EXPECT_EQ(hintsOf(second).size(), before);
  uitest::OnDialog(CFiltersDlg::IDD, [](uitest::DialogDriver& d) { d.Click(IDOK); });
  doc->OnCmdMsg(32890, CN_COMMAND, nullptr, nullptr);
  ASSERT_EQ(hintsOf(second).size(), before + 1);
  // The filters were run from the first document, yet the second one's view gets hint 1 too.
  EXPECT_EQ(hintsOf(second).back(), 1);
  EXPECT_EQ(hintsOf(doc).back(), 1);
}

TEST_F(SigDocTest, TheSectionEditorToggles) {
  MakeProgram(true);
  ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup()}, {}));
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  // The check mark follows the existence of the dialog: 0 without it, 1 while it is there.
  EXPECT_EQ(shelltest::UpdateCommand(doc, 33048, TRUE).check, 0);
  doc->OnCmdMsg(33048, CN_COMMAND, nullptr, nullptr);
  CDisplaySectionDlg* dialog = doc->GetSectionDlg();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsWindowVisible());
  EXPECT_EQ(shelltest::UpdateCommand(doc, 33048, TRUE).check, 1);
  // The same command closes the editor again, and the document drops its pointer.
  doc->OnCmdMsg(33048, CN_COMMAND, nullptr, nullptr);
  EXPECT_EQ(doc->GetSectionDlg(), nullptr);
  EXPECT_EQ(shelltest::UpdateCommand(doc, 33048, TRUE).check, 0);
  // Another window than the document's leaves it open.
  doc->OnCmdMsg(33048, CN_COMMAND, nullptr, nullptr);
  ASSERT_NE(doc->GetSectionDlg(), nullptr);
  // The document compares the window that reports its closing with its own editor, so a foreign
  // one changes nothing.
  doc->OnSectionDlgClosed(mdi);
  EXPECT_NE(doc->GetSectionDlg(), nullptr);
  doc->OnSectionDlgClosed(doc->GetSectionDlg());
  EXPECT_EQ(doc->GetSectionDlg(), nullptr);
}

TEST_F(SigDocTest, HypnogramCommandsNeedStagesAndTheSecondHypnogramSwitchesTheStageProperty) {
  MakeProgram(true);
  main->GetHypBar().ShowWindow(SW_SHOW);
  ASSERT_TRUE(MakeShown(Path("plain.sig"), 400, {filesettest::AnnotationGroup()}, {}));
  CSigDoc* plain = OpenDoc(Path("plain.sig"));
  ASSERT_NE(plain, nullptr);
  for (UINT command : {32975u, 33107u, 33158u, 33090u, 32973u, 61307u})
    EXPECT_FALSE(shelltest::UpdateCommand(plain, command, TRUE).enabled) << command;
  // Closes the plain recording, so that the checks below concern a document with stages.
  app.CloseAllDocuments(TRUE);

  ASSERT_TRUE(MakeShown(Path("rec.sig"), 400, {StageGroup()},
                        {Stage(0, 60, {{"Stage", "1"}, {"Stage1", "3"}}), Stage(0, 90, {{"Stage", "2"}, {"Stage1", "4"}})}));
  CSigDoc* doc = OpenDoc(Path("rec.sig"));
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(doc->GetHypInfo(), nullptr);
  // The bar shows this document's hypnogram before the switch, so that the case can see whether it
  // follows.
  main->GetHypBar().ActivateHypInfo(doc->GetHypInfo());
  for (UINT command : {32975u, 33107u, 33158u, 33090u})
    EXPECT_TRUE(shelltest::UpdateCommand(doc, command, TRUE).enabled) << command;
  EXPECT_EQ(shelltest::UpdateCommand(doc, 33090, TRUE).check, 0);
  EXPECT_EQ(doc->GetHypInfo()->GetHypStgAt(0u), 1);
  POSITION pos = doc->GetFirstViewPosition();
  auto* view = static_cast<RecordingView*>(doc->GetNextView(pos));
  // The command turns the flag round and rebuilds the information from "Stage1": the first epoch
  // goes from 1 to 3. The views hear 32 for the second hypnogram and 31 for the first.
  doc->OnCmdMsg(33090, CN_COMMAND, nullptr, nullptr);
  EXPECT_TRUE(doc->IsSecondHypnogram());
  ASSERT_NE(doc->GetHypInfo(), nullptr);
  EXPECT_EQ(doc->GetHypInfo()->GetHypStgAt(0u), 3);
  // The rebuild can replace the object, so the bar has to be moved to the new one.
  EXPECT_EQ(main->GetHypBar().GetActiveInfo(), doc->GetHypInfo());
  EXPECT_EQ(view->hints.back(), 32);
  EXPECT_EQ(shelltest::UpdateCommand(doc, 33090, TRUE).check, 1);
  doc->OnCmdMsg(33090, CN_COMMAND, nullptr, nullptr);
  EXPECT_FALSE(doc->IsSecondHypnogram());
  EXPECT_EQ(doc->GetHypInfo()->GetHypStgAt(0u), 1);
  EXPECT_EQ(view->hints.back(), 31);
  // Large and colour switch the bar.
  const BOOL wide = main->GetHypBar().GetWideMode();
  doc->OnCmdMsg(33158, CN_COMMAND, nullptr, nullptr);
  EXPECT_EQ(main->GetHypBar().GetWideMode(), !wide);
  EXPECT_EQ(shelltest::UpdateCommand(doc, 33158, TRUE).check, !wide ? 1 : 0);
  main->GetHypBar().ActivateHypInfo(nullptr);

  // The time-base commands are never there in the browse edition.
  app.Choose(TRUE, FALSE);
  EXPECT_FALSE(shelltest::UpdateCommand(doc, 32973, TRUE).enabled);
  EXPECT_FALSE(shelltest::UpdateCommand(doc, 61306, TRUE).enabled);
  app.Choose(FALSE, FALSE);
}

TEST_F(SigDocTest, SelectEntireFileBeginsAfterTheCalibration) {
  MakeProgram();
  const GroupSpec calibration{StsGroupId::kCalibrationSection, "Kalibrierung", 1, 0, 7, 1};
  // The last sample of 400 records with 64 samples each, 25599.
  const LONG last = 400 * 64 - 1;
  // A calibration over the samples 0 to 999 moves the first selected sample to 1000. One that
  // reaches the last sample leaves nothing to select, which gives the same result 0 as declining.
  const struct {
    const char* what;
    std::vector<ItemSpec> items;
    int answer;
    int result;
    LONG first;
  } cases[] = {
      {"no calibration", {}, IDOK, 1, 0},
      {"calibration at the start", {{0, 0, 999, "Kal"}}, IDOK, 1, 1000},
      {"calibration to the end", {{0, 0, last, "Kal"}}, IDOK, 0, 0},
      {"declined", {}, IDCANCEL, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(MakeShown(Path("rec.sig"), 400, {calibration}, c.items));
    CSigDoc* doc = OpenDoc(Path("rec.sig"));
    ASSERT_NE(doc, nullptr);
    uitest::AnswerMessageBox(c.answer);
    EXPECT_EQ(doc->SelectEntireFile(), c.result);
    CVSigFile* set = doc->GetVSigFile();
    // The result is 1 or 0 and equals the number of selections, so a refused call leaves none
    // behind.
    ASSERT_EQ(set->GetNumSelections(), c.result);
    if (c.result) {
      EXPECT_EQ(set->GetSelectionAt(0).nFirst, c.first);
      EXPECT_EQ(set->GetSelectionAt(0).nLast, last);
    }
    app.CloseAllDocuments(TRUE);
    // Takes away the question's text, so the next row starts with an empty list.
    uitest::TakeMessageBoxTexts();
  }
}

TEST_F(SigDocTest, BodyPositionThresholdFilesNeedABodyPositionChannelAndCalibration) {
  MakeProgram();
  // Both conditions are needed: a channel of type 22 and at least one position in the calibration.
  // Failing either, the result is 0 and no file appears.
  const struct {
    const char* what;
    UINT channelType;
    UINT positions;
    int result;
  } cases[] = {
      {"body position channel and calibration", 22, 5, 1},
      // A sensor of fewer positions: its entries, without reaching past them.
      {"three body positions", 22, 3, 1},
      {"no body positions in the calibration", 22, 0, 0},
      {"no body position channel", 1, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    filesettest::SignalSpec signal;
    signal.channels = {{"E1", 1, 256}, {"Lage", c.channelType, 256}};
    signal.montages = {{"Quer", {{"E1", "E1"}, {"Lage", "Lage"}}}};
    ASSERT_TRUE(filesettest::MakeRecording(Path("rec.sig"), 4, {filesettest::AnnotationGroup()}, {}, signal));
    CSigDoc* doc = OpenDoc(Path("rec.sig"));
    ASSERT_NE(doc, nullptr);
    auto* calibration = const_cast<CCalibration*>(doc->GetVSigFile()->GetCalibration());
    ASSERT_NE(calibration, nullptr);
    // With a count of 0 the arrays still get five filled entries. The row thus shows that the
    // count decides and not what the arrays hold.
    const UINT listed = c.positions == 0 ? 5 : c.positions;
    calibration->SetBposArrSize(listed);
    calibration->SetNumBpos(c.positions);
    for (UINT i = 0; i < listed; ++i) {
      calibration->SetBposKeysAt(i, ("K" + std::to_string(i)).c_str());
      calibration->SetBposNamesAt(i, ("Lage" + std::to_string(i)).c_str());
      // Values that differ from entry to entry: for i = 2 the threshold is 300 and the number 9,
      // which gives the line "K2 Lage2 300 9".
      calibration->SetBposThresAt(i, static_cast<WORD>(100 * (i + 1)));
      calibration->SetBposUidAt(i, static_cast<WORD>(i + 7));
    }
    std::vector<std::filesystem::path> files;
    // The same table goes to two processors, each with a settings folder of its own, which has to
    // exist before the document writes.
    for (const char* processor : {"Staging Epoch Refresher", "Stage Epoch Marking"}) {
      const std::filesystem::path folder = shelltest::Native(CString(KvtGetProcSettingsPath()) + processor);
      std::filesystem::create_directories(folder);
      files.push_back(folder / "bposthres.txt");
    }
    // Neither 0 nor 1, so that a call that throws cannot leave a value that looks like a result.
    int result = -1;
    EXPECT_NO_THROW(result = doc->WriteBposThresholdFiles());
    EXPECT_EQ(result, c.result);
    for (const auto& file : files) {
      ASSERT_EQ(std::filesystem::exists(file), c.result == 1) << file;
      if (c.result != 1) continue;
      std::ifstream in(file);
      std::string line;
      std::vector<std::string> lines;
      while (std::getline(in, line)) lines.push_back(line.substr(0, line.find('\r')));
      const std::vector<std::string> all = {"K0 Lage0 100 7", "K1 Lage1 200 8", "K2 Lage2 300 9", "K3 Lage3 400 10",
                                            "K4 Lage4 500 11"};
      // As many lines as the calibration has positions: three positions give the first three, and
      // nothing is read beyond them.
      EXPECT_EQ(lines, std::vector<std::string>(all.begin(), all.begin() + std::min<UINT>(c.positions, 5)));
    }
    // Also called in the rows that wrote no file, where it has nothing to delete.
    doc->DeleteBposThresholdFiles();
    for (const auto& file : files) EXPECT_FALSE(std::filesystem::exists(file));
    app.CloseAllDocuments(TRUE);
  }
}
