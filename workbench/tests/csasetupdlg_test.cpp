// The spectral file set-up dialog under the UI test driver, on a catalogue of the test's own that decides the
// right to make spectral files and knows the registered names, with the volume "Archiv 3" mounted on E: and
// the free space fixed: what it opens with, the channel lists and the FFT lengths they allow, the checks of OK
// in their order, the values it gives, the check box of the advanced values, the profile it writes and
// restores, the private close message, help and a picture.
#include "workbench/csa/csasetupdlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/savetomediadlg.h"
#include "archivist/storage/tools.h"
#include "archivist/testsupport/volumetest.h"
#include "commons/commonsutil.h"
#include "csatest.h"
#include "dialogtest.h"
#include "frameworktest.h"
#include "platform/base/filesystem.h"
#include "platform/base/identity.h"
#include "platform/base/systime.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "testroot.h"
#include "testsupport/buildtree.h"
#include "testsupport/raises.h"
#include "workbench/csa/csaadvdlg.h"
#include "workbench/framework/closemessage.h"

namespace {

// Drives the set-up dialog as a user would and compares its controls, its message boxes, the
// values it returns and the profile file it leaves behind. The fixture replaces the surroundings
// the dialog asks about, namely the catalogue, the mounted volume, the free space and the clock,
// and puts the process-wide ones back afterwards. Tests share small scripts that choose channels,
// fill in a valid set-up or expect one refusal, and change a single thing from there. Answers to
// message boxes and scripts for nested dialogs have to be queued before the click that opens them,
// because that click does not return until they are closed.
constexpr int kCsaSetupMontage = 21834, kAvailable = 21835, kChosen = 21836, kAdd = 21736, kAddAll = 21839,
              kRemove = 21837, kRemoveAll = 21840, kCsaSetupFftEpoch = 21831, kCsaSetupRestart = 21833, kCheck = 21963,
              kAdvance = 21838, kFileName = 20032, kVolume = 22020, kFreeSpace = 22042, kCsaSetupHelp = 22035;
// The advanced dialog's lists.
constexpr int kAdvOverlap = 21956, kAdvPreprocess = 21841, kAdvTapering = 21842, kAdvFftEpoch = 21831,
              kAdvCsaEpoch = 21832, kAdvRestart = 21833;

constexpr const char* kCsaSetupSection = "SPC";
constexpr const char* kDefaultName = "E:\\ZoroVoz\\Nacht 1.SPC";
// Three GiB; the unsigned 64-bit literal is needed because 3 << 30 does not fit into a 32-bit int.
constexpr ULONGLONG kFreeBytes = 3ull << 30;

// The literal is split after \xDF because a hexadecimal escape takes in every hex digit that
// follows, and the "e" of "end" is one. The same split is needed below before "er" and "ffnet".
const char* const kNoVolume = "Warnung!\n\nKlicken Sie auf Durchsuchen, um verf\xFCgbare Datentr\xE4ger zu sehen.\n"
                              "W\xE4hlen Sie anschlie\xDF" "end einen Datentr\xE4ger aus.";
const char* const kNoMontage = "Bitte w\xE4hlen sie eine Montage.";
const char* const kNoChannel = "Bitte w\xE4hlen sie mindestens einen CSA Kanal";
const char* const kNoFftEpoch = "Bitte w\xE4hlen sie eine FFT L\xE4nge";
const char* const kNotNumeric = "Bitte geben Sie f\xFCr das Neustartintervall einen numerischen Wert ein.";
const char* const kNoRestart = "Bitte geben sie eine Spektrum-Wiederholzeit an.";
const char* const kBadRestart = "Bitte geben sie eine g\xFCltige Spektrum-Wiederholzeit an.";
const char* const kRestartBelowFft = "Die Widerholzeit der Spektren darf nicht k\xFCrzer als die FFT-L\xE4nge sein.";
const char* const kNoFileName = "Bitte geben sie den Namen der Spektraldatei an.";
const char* const kFftAboveCsa = "Die FFT-L\xE4nge darf nicht gr\xF6\xDF" "er als die L\xE4nge des Spektrum-Berichts sein.";
const char* const kRealTime = "Die Wiederholzeit der Spektren darf bei der Echtzeitanalyse nicht k\xFCrzer als die "
                              "L\xE4nge des Spektrum-Berichts sein.";
const char* const kCsaSetupExists = "Die Datei existiert bereits. Bitte w\xE4hlen sie einen anderen Dateinamen!";
const char* const kInCatalogue = "Datei existiert bereits in der Datenbank! Bitte geben Sie einen anderen Dateinamen ein!";
const char* const kNoProfile = "Die INI-Datei f\xFCr das CSA-Profil konnte nicht ge\xF6" "ffnet werden.";
const char* const kNoRight = "Sie haben keine Berechtigung, eine Spektraldatei zu erstellen.";

// Fixes the process's private user root before the catalogue fixture's members read "KvDBase.Ini" there.
struct CsaSetupPrivateRoot {
  CsaSetupPrivateRoot() { wbtest::Templates(); }
};

// Plain strings make the comparisons exact, case included, and let a failed expectation print
// readable lists.
std::vector<std::string> CsaSetupStrings(const std::vector<CString>& items) {
  std::vector<std::string> out;
  for (const CString& item : items) out.push_back(static_cast<LPCSTR>(item));
  return out;
}

// Bases are constructed in the order they are listed, so the private root is fixed before any
// member of the volume fixture exists. Swapping the two would let the catalogue read its settings
// from another place.
class CsaSetup : private CsaSetupPrivateRoot, public volumetest::VolumeTest {
 protected:
  CsaSetup() : VolumeTest("qm_csasetup") {}
  void SetUp() override {
    uitest::StartToolkit();
    VolumeTest::SetUp();
    if (!Ready()) return;
    // With 0 the dialog opens; the test of the missing right sets 1 and gets a refusal.
    WithRights(0);
    m_archiv = Register("Archiv 3");
    m_e = MapDevice("E");
    // The drive needs all of these steps: a registered volume, a mapped device, the volume's file
    // on it, and the device list that names E:. The dialog then shows "E: {Archiv 3}" and offers
    // the volume when browsing.
    WriteVolumeFile(m_e, m_archiv, "Archiv 3");
    SetDevices({"E"});
    // The real disk's free space changes from run to run; a fixed answer lets the tests compare
    // the displayed text exactly.
    platform::SetDiskSpaceQuery([](const std::string&, platform::DiskSpace* space) -> DWORD {
      *space = {kFreeBytes, 4 * kFreeBytes, kFreeBytes};
      return ERROR_SUCCESS;
    });
    platform::SetClock(&m_clock);
    m_profile = m_temp / "tracescope.ini";
    // E0 to E3 at 256, 256, 64 and 256 Hz; "Bipolar" of labels that begin alike.
    m_montage = spectraltest::MakeMontage(256, {256, 256, 64, 256});
    CReformatedMontage* bipolar = m_montage.recording->CreateReformatedMontage();
    bipolar->SetMontageName("Bipolar");
    for (const char* label : {"EKG2", "A", "EKG", "ekg", "Lange Bezeichnung"})
      ASSERT_EQ(1, bipolar->AddChannel(label, "E0-E1", 0)) << label;
    // Scripts, boxes and dialogs are kept outside the fixture, so leftovers of an earlier test are
    // dropped before this one counts its own.
    uitest::ClearScripts();
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    uitest::ClearScripts();
    // A dialog that opened without a script would otherwise go unnoticed; its caption becomes a
    // failure here.
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "left open: " << caption.GetString();
    // The clock is a member of the fixture and the platform holds its address, so it must be taken
    // back before the fixture is destroyed.
    platform::SetClock(nullptr);
    platform::SetDiskSpaceQuery({});
    Fresh();
    platform::SetIdentityProvider(nullptr);
    VolumeTest::TearDown();
  }

  const CRecordingMontage* Recording() const { return m_montage.recording; }
  const CLogicalMontage* Bipolar() const { return m_montage.recording->GetReformatedMontageAt(0); }

  // Runs the dialog with the script; its result.
  static INT_PTR Run(CCsaSetupDlg& dialog, const std::function<void(uitest::DialogDriver&)>& script) {
    return wbtest::RunDialog(dialog, CCsaSetupDlg::IDD, script);
  }

  // As the user: moves the labels into the chosen list one by one.
  static void Choose(uitest::DialogDriver& d, const std::vector<const char*>& labels) {
    for (const char* label : labels) {
      // The list is read again on every turn because adding a label takes it out of the available
      // list and shifts the indexes behind it. A label that is missing ends this helper, not the
      // test.
      const std::vector<std::string> available = CsaSetupStrings(d.Items(kAvailable));
      const auto found = std::find(available.begin(), available.end(), label);
      ASSERT_NE(found, available.end()) << label;
      d.Select(kAvailable, static_cast<int>(found - available.begin()));
      d.Click(kAdd);
    }
  }
  // As the user: the FFT length by its text.
  static void SelectLength(uitest::DialogDriver& d, int id, const char* text) {
    const std::vector<std::string> items = CsaSetupStrings(d.Items(id));
    const auto found = std::find(items.begin(), items.end(), text);
    ASSERT_NE(found, items.end()) << text;
    // The driver selects as a user does, with the notification the dialog reacts to; this is the
    // difference from SelectionWithoutNotice.
    d.Select(id, static_cast<int>(found - items.begin()));
  }
  // The recording's E0 and E1 at 256 Hz, an FFT length of 4 s and a restart of 10 s.
  static void Fill(uitest::DialogDriver& d, const char* restart = "10") {
    // These values pass every check of OK. With an FFT length of 4 and a restart of 10, the CSA
    // epoch becomes 8, the largest multiple of 4 within 10.
    Choose(d, {"E0-Ref", "E1-Ref"});
    SelectLength(d, kCsaSetupFftEpoch, "4.0000");
    d.SetText(kCsaSetupRestart, restart);
  }
  // Clicks OK expecting the one refusal, then cancels.
  static void Refused(uitest::DialogDriver& d, const std::string& message) {
    // The answer is queued before the click because the box is modal. Comparing the whole list of
    // texts proves that OK stopped at its first objection and did not show a second box.
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{message});
    d.Click(IDCANCEL);
  }
  // A program, not the user, sets the selection: no notification.
  static void SelectionWithoutNotice(uitest::DialogDriver& d, int id, int item) {
    ::SendMessage(GetDlgItem(d.Handle(), id), CB_SETCURSEL, static_cast<WPARAM>(item), 0);
  }
  // Runs the advanced dialog with the script when the button opens it.
  static void Advanced(uitest::DialogDriver& d, const std::function<void(uitest::DialogDriver&)>& script) {
    // The script runs inside the nested dialog. If the button opened nothing, its expectations
    // would be skipped silently, so the flag turns that into a failure.
    bool ran = false;
    uitest::OnDialog(CCsaAdvancedDlg::IDD, [&](uitest::DialogDriver& advanced) {
      ran = true;
      script(advanced);
    });
    d.Click(kAdvance);
    EXPECT_TRUE(ran) << "the advanced dialog did not open";
  }
  // As the user in the advanced dialog: the lengths by their texts and the restart, then OK.
  static void AcceptLengths(uitest::DialogDriver& a, const char* fft, const char* csaEpoch, const char* restart) {
    // The FFT length has to be selected first: without supplied values the list of CSA epochs is
    // empty until then, and the search for the text would fail.
    SelectLength(a, kAdvFftEpoch, fft);
    SelectLength(a, kAdvCsaEpoch, csaEpoch);
    a.SetText(kAdvRestart, restart);
    a.Click(IDOK);
  }
  // The storage path of a name on E:.
  std::string StoragePath(const std::string& name) const { return "E:\\ZoroVoz\\" + name + ".SPC\\" + name + ".SPC"; }
  // No panel to restore.
  void Forget() const { std::filesystem::remove(m_profile); }
  std::string ProfileText() const { return testsupport::ReadBytes(m_profile); }
  // Changes one key of a profile that the dialog itself wrote and leaves the others, which is how
  // the tests make a damaged or hand-edited set-up.
  void EditProfile(const std::string& key, const std::string& value) const {
    WritePrivateProfileString(kCsaSetupSection, key.c_str(), value.c_str(), m_profile.c_str());
  }
  void RegisterFile(const char* description) {
    // Makes a catalogue record without a file on the disk, so that OK gets past its search on the
    // volume and is stopped by the catalogue alone.
    CFileInfo file;
    file.SetFileInstance(description);
    file.SetFileDescription(description);
    file.SetFileType("SPC");
    file.SetPath((std::string("\\ZoroVoz\\") + description + ".SPC").c_str());
    InsertFile(file);
  }

  platform::TestClock m_clock{SYSTEMTIME{2024, 3, 0, 4, 8, 0, 0, 0}};
  spectraltest::Montage m_montage;
  std::string m_archiv, m_e, m_profile;
};

// ---------------------------------------------------------------------------------------------------------
// Opening

TEST_P(CsaSetup, WithoutTheRightTheDialogIsCancelled) {
  WithRights(1);
  CCsaSetupDlg dialog(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  // The refusal is a message box shown while the dialog opens. No script is registered for the
  // dialog itself, since DoModal is expected to return without showing it.
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(std::string(boxes[0].text), kNoRight);
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
}

TEST_P(CsaSetup, OpensWithTheMontagesTheNameAndTheVolume) {
  // The montage passed to the constructor decides which entry is selected and which labels are
  // offered; both runs list the same two montages.
  const struct {
    const CLogicalMontage* given;
    int montage;
    std::vector<std::string> available;
  } cases[] = {
      {Recording(), 0, {"E0-Ref", "E1-Ref", "E2-Ref", "E3-Ref"}},
      {Bipolar(), 1, {"EKG2", "A", "EKG", "ekg", "Lange Bezeichnung"}},
  };
  for (const auto& c : cases) {
    Forget();
    CCsaSetupDlg dialog(1, c.given, kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
    Run(dialog, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Caption(), "Einstellungen f\xFCr Spektraldateien");
      EXPECT_EQ(CsaSetupStrings(d.Items(kCsaSetupMontage)), (std::vector<std::string>{"Rec", "Bipolar"}));
      EXPECT_EQ(d.Selection(kCsaSetupMontage), c.montage);
      EXPECT_EQ(CsaSetupStrings(d.Items(kAvailable)), c.available);
      EXPECT_TRUE(d.Items(kChosen).empty());
      EXPECT_TRUE(d.Items(kCsaSetupFftEpoch).empty());
      EXPECT_EQ(d.Text(kCsaSetupRestart), "");
      EXPECT_EQ(d.CheckState(kCheck), BST_UNCHECKED);
      EXPECT_FALSE(d.IsEnabled(kAdvance));
      EXPECT_TRUE(d.IsEnabled(kCsaSetupRestart));
      // The field shows the bare name: folder and extension of the given path are taken off, and
      // the drive is shown as the volume.
      EXPECT_EQ(d.Text(kFileName), "Nacht 1");
      EXPECT_EQ(d.Text(kVolume), "E: {Archiv 3}");
      EXPECT_EQ(d.Text(kFreeSpace), KvtFormatFileSize(kFreeBytes));
      d.Click(IDCANCEL);
    });
  }
  // A fixed restart cannot be changed, nor the advanced values used.
  CCsaSetupDlg fixed(0, Recording(), "F:\\ZoroVoz\\Nacht 1.SPC", m_profile.c_str(), kCsaSetupSection, nullptr, 30);
  Run(fixed, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Text(kCsaSetupRestart), "30.0000");
    EXPECT_FALSE(d.IsEnabled(kCsaSetupRestart));
    EXPECT_FALSE(d.IsEnabled(kCheck));
    EXPECT_FALSE(d.IsEnabled(kAdvance));
    // No device of that drive.
    EXPECT_EQ(d.Text(kVolume), "");
    EXPECT_EQ(d.Text(kFreeSpace), "");
    d.Click(IDCANCEL);
  });
}

TEST_P(CsaSetup, BrowseTakesTheChosenVolume) {
  CCsaSetupDlg dialog(1, Recording(), "F:\\ZoroVoz\\Nacht 1.SPC", m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  Run(dialog, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Text(kVolume), "");
    // Registered before the browse button is clicked, because the media dialog runs within that
    // click. E: is the one device of the fixture, so row 0 is its volume.
    uitest::OnDialog(IDD_SAVETOMEDIA, [](uitest::DialogDriver& media) {
      media.Select(IDC_SAVETOMEDIA_LIST, 0);
      media.Click(IDOK);
    });
    d.Click(21830);
    EXPECT_EQ(d.Text(kVolume), "E: {Archiv 3}");
    EXPECT_EQ(d.Text(kFreeSpace), KvtFormatFileSize(kFreeBytes));
    d.Click(IDCANCEL);
  });
}

// ---------------------------------------------------------------------------------------------------------
// Channel lists

TEST_P(CsaSetup, ChosenChannelsKeepTheMontageOrderAndEachLabelOnce) {
  CCsaSetupDlg dialog(1, Bipolar(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  Run(dialog, [&](uitest::DialogDriver& d) {
    // The labels are chosen in another order than the montage has them, so the expected list shows
    // that the dialog sorts them back.
    Choose(d, {"Lange Bezeichnung", "EKG2", "A"});
    EXPECT_EQ(CsaSetupStrings(d.Items(kChosen)), (std::vector<std::string>{"EKG2", "A", "Lange Bezeichnung"}));
    // "EKG" is no "EKG2": it joins. "EKG" in another case is there already: "ekg" leaves the available list
    // only.
    Choose(d, {"EKG", "ekg"});
    EXPECT_EQ(CsaSetupStrings(d.Items(kChosen)), (std::vector<std::string>{"EKG2", "A", "EKG", "Lange Bezeichnung"}));
    EXPECT_TRUE(d.Items(kAvailable).empty());
    // Row 1 of the chosen list is "A". It returns to the available list, while "ekg", which had
    // left that list without being chosen, does not come back with it.
    d.Select(kChosen, 1);
    d.Click(kRemove);
    EXPECT_EQ(CsaSetupStrings(d.Items(kAvailable)), std::vector<std::string>{"A"});
    // Nothing selected: nothing moves.
    d.Click(kAdd);
    EXPECT_EQ(d.Items(kChosen).size(), 3u);

    // Adding all takes the montage's full list instead of adding label by label, so "EKG" and
    // "ekg" both appear now although the single step had kept the second one out.
    d.Click(kAddAll);
    EXPECT_EQ(CsaSetupStrings(d.Items(kChosen)),
              (std::vector<std::string>{"EKG2", "A", "EKG", "ekg", "Lange Bezeichnung"}));
    EXPECT_TRUE(d.Items(kAvailable).empty());
    d.Click(kRemoveAll);
    EXPECT_EQ(CsaSetupStrings(d.Items(kAvailable)),
              (std::vector<std::string>{"EKG2", "A", "EKG", "ekg", "Lange Bezeichnung"}));
    EXPECT_TRUE(d.Items(kChosen).empty());

    // Another montage: the available list is refilled, the chosen one emptied.
    Choose(d, {"A"});
    d.Select(kCsaSetupMontage, 0);
    EXPECT_EQ(CsaSetupStrings(d.Items(kAvailable)), (std::vector<std::string>{"E0-Ref", "E1-Ref", "E2-Ref", "E3-Ref"}));
    EXPECT_TRUE(d.Items(kChosen).empty());
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{});

    // Without a montage: adding all refuses, removing all empties both lists.
    Choose(d, {"E1-Ref"});
    // Clearing the selection without a notification leaves the lists filled, a state in which the
    // buttons have to notice for themselves that no montage is selected. Adding all then reports
    // it and drops the channel already chosen.
    SelectionWithoutNotice(d, kCsaSetupMontage, -1);
    uitest::AnswerMessageBox(IDOK);
    d.Click(kAddAll);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{kNoMontage});
    EXPECT_TRUE(d.Items(kChosen).empty());
    // Selecting the montage as a user brings its labels back, so that the second half starts from
    // filled lists again.
    d.Select(kCsaSetupMontage, 0);
    Choose(d, {"E2-Ref"});
    SelectionWithoutNotice(d, kCsaSetupMontage, -1);
    d.Click(kRemoveAll);
    EXPECT_TRUE(d.Items(kChosen).empty());
    EXPECT_TRUE(d.Items(kAvailable).empty());
    EXPECT_TRUE(d.Items(kCsaSetupFftEpoch).empty());
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{});
    d.Click(IDCANCEL);
  });
}

// The width of a list's columns, as its first row shows it.
int ColumnWidth(HWND dialog, int id) {
  RECT row{};
  // The rectangle of an item in a multi-column list is as wide as its column. The list needs at
  // least one row, otherwise the message returns LB_ERR.
  EXPECT_NE(SendMessage(GetDlgItem(dialog, id), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)), LB_ERR);
  return row.right - row.left;
}

// The extent of the text in the list's device context.
int TextWidth(HWND dialog, int id, const char* text) {
  CClientDC dc(CWnd::FromHandle(GetDlgItem(dialog, id)));
  return dc.GetTextExtent(text).cx;
}

TEST_P(CsaSetup, ColumnsAreAsWideAsTheWidestLabel) {
  CCsaSetupDlg dialog(1, Bipolar(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  Run(dialog, [&](uitest::DialogDriver& d) {
    const int widest = TextWidth(d.Handle(), kAvailable, "Lange Bezeichnung");
    // Makes sure that the long label really is the wider one in this font; with nearly equal
    // widths the expectations below would prove nothing.
    ASSERT_GT(widest, TextWidth(d.Handle(), kAvailable, "EKG2") + 10);
    EXPECT_EQ(ColumnWidth(d.Handle(), kAvailable), widest);
    // The chosen list holds short labels only, and is as wide as the available list.
    Choose(d, {"A", "EKG2"});
    EXPECT_EQ(ColumnWidth(d.Handle(), kChosen), widest);
    // Without the long label the available list narrows; the chosen list takes the long label's width.
    Choose(d, {"Lange Bezeichnung"});
    // "EKG" and "ekg" are what is left in the available list, and the wider of them sets the
    // column.
    EXPECT_EQ(ColumnWidth(d.Handle(), kAvailable), TextWidth(d.Handle(), kAvailable, "EKG"));
    EXPECT_EQ(ColumnWidth(d.Handle(), kChosen), widest);
    d.Click(IDCANCEL);
  });
}

// ---------------------------------------------------------------------------------------------------------
// FFT lengths

TEST_P(CsaSetup, FftLengthsFollowTheChosenChannels) {
  // The expected lists run from 64 samples of the slowest channel to 2048 of the fastest. At 256
  // Hz that is 0.25 s to 8 s; with a 64 Hz channel added the lower end rises to 1 s, while the 256
  // Hz channel keeps the upper end at 8 s.
  const struct {
    std::vector<const char*> channels;
    std::vector<std::string> lengths;
  } cases[] = {
      {{"E0-Ref", "E3-Ref"}, {"0.2500", "0.5000", "1.0000", "2.0000", "4.0000", "8.0000"}},
      {{"E2-Ref", "E1-Ref"}, {"1.0000", "2.0000", "4.0000", "8.0000"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    Forget();
    CCsaSetupDlg dialog(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
    Run(dialog, [&](uitest::DialogDriver& d) {
      Choose(d, c.channels);
      EXPECT_EQ(CsaSetupStrings(d.Items(kCsaSetupFftEpoch)), c.lengths);
      // Without channels OK speaks of them before the FFT length.
      if (c.channels.empty()) return Refused(d, kNoChannel);
      d.Click(IDCANCEL);
    });
  }
  // 1 and 128 Hz: no length fits, and the list stays empty. Records of 128 samples hold one of the slow channel.
  spectraltest::Montage wide = spectraltest::MakeMontage(128, {128}, 128);
  ASSERT_EQ(wide.recording->AddChannel("Ref", "E0", 1, 1, 1, 0, 1, ""), 1);
  CCsaSetupDlg dialog(1, wide.recording, kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  Run(dialog, [&](uitest::DialogDriver& d) {
    Choose(d, {"E0-Ref", "Ref-E0"});
    EXPECT_TRUE(d.Items(kCsaSetupFftEpoch).empty());
    // With the restart filled in, the FFT length is the one value missing. By the same limits 1 Hz
    // would need 64 s, while 128 Hz reaches 2048 samples at 16 s.
    d.SetText(kCsaSetupRestart, "10");
    Refused(d, kNoFftEpoch);
  });
}

// ---------------------------------------------------------------------------------------------------------
// OK

TEST_P(CsaSetup, OkChecksInOrder) {
  // F: carries two volumes: a jukebox (the scan with the catalogue marks it).
  const std::string f = MapDevice("F");
  WriteVolumeFile(f, Register("Erstes"), "Erstes");
  std::filesystem::create_directories(f + "/ZoroVoz" + Register("Zweites"));
  SetDevices({"E", "F"});
  { CStorageDeviceQuery scan(1, 0, &m_db); }
  // A precondition of the "jukebox" row: without the mark, the volume on F: would not be refused
  // for the reason the row expects.
  ASSERT_EQ(CTools::IsJukeBoxOrRAID(&m_db, "F:"), 1);
  // Files of these names exist on E:, or in the catalogue.
  std::filesystem::create_directories(m_e + "/ZoroVoz/Vorhanden.SPC");
  // A spectral file lies in a folder of its own name, so the folder has to be made first. An
  // existing folder alone is no obstacle; the file in it is.
  testsupport::WriteBytes(m_e + "/ZoroVoz/Vorhanden.SPC/Vorhanden.SPC", "x");
  std::filesystem::create_directories(m_e + "/ZoroVoz/Klein.SPC");
  // Folder and file differ in case here, and the name typed later is "Klein"; the search must find
  // the file all the same.
  testsupport::WriteBytes(m_e + "/ZoroVoz/Klein.SPC/klein.spc", "x");
  // Both kinds of quotation mark are in the name, so the catalogue search must handle them as text
  // and still find the record.
  RegisterFile("Sch\"laf' 1");
  CString badPath;
  badPath.Format(ArchivistLoadString(23094), "X:");
  CString jukebox;
  jukebox.Format(ArchivistLoadString(23094), "F:");
  // The storage path gets 11 + 124 + 1 + 124 = 260 characters, while MAX_PATH of 260 includes the
  // terminating null. The expected message names the folder level of that path, not the file in
  // it.
  const std::string longName(120, 'n');
  const std::string longTarget = "E:\\ZoroVoz\\" + longName + ".SPC";

  // Each row starts from the valid set-up of Fill and spoils one thing. Some spoil more than they
  // name: removing the channels also empties the FFT lengths, and the expected message shows that
  // the channels are checked first. The limit of 300 is inclusive, since 300 is accepted and
  // 300.0001 is not. Zero is refused with another text than an empty field, and a comma is no
  // decimal point.
  const struct {
    const char* name;
    std::function<void(uitest::DialogDriver&)> change;
    std::string message;  // empty: accepted
  } cases[] = {
      {"no volume", [](uitest::DialogDriver& d) { d.SetText(kVolume, ""); }, kNoVolume},
      {"no montage", [](uitest::DialogDriver& d) { SelectionWithoutNotice(d, kCsaSetupMontage, -1); }, kNoMontage},
      {"no channel", [](uitest::DialogDriver& d) { d.Click(kRemoveAll); }, kNoChannel},
      {"no FFT length", [](uitest::DialogDriver& d) { SelectionWithoutNotice(d, kCsaSetupFftEpoch, -1); }, kNoFftEpoch},
      {"comma", [](uitest::DialogDriver& d) { d.SetText(kCsaSetupRestart, "2,5"); }, kNotNumeric},
      {"empty restart", [](uitest::DialogDriver& d) { d.SetText(kCsaSetupRestart, ""); }, kNoRestart},
      {"0", [](uitest::DialogDriver& d) { d.SetText(kCsaSetupRestart, "0"); }, kBadRestart},
      {"0.0", [](uitest::DialogDriver& d) { d.SetText(kCsaSetupRestart, "0.0"); }, kBadRestart},
      {"300.0001", [](uitest::DialogDriver& d) { d.SetText(kCsaSetupRestart, "300.0001"); }, kBadRestart},
      {"restart below FFT",
       [](uitest::DialogDriver& d) {
         SelectLength(d, kCsaSetupFftEpoch, "8.0000");
         d.SetText(kCsaSetupRestart, "4");
       },
       kRestartBelowFft},
      {"no name", [](uitest::DialogDriver& d) { d.SetText(kFileName, ""); }, kNoFileName},
      {"unknown drive", [](uitest::DialogDriver& d) { d.SetText(kVolume, "X:"); }, badPath.GetString()},
      {"jukebox", [](uitest::DialogDriver& d) { d.SetText(kVolume, "F: {Erstes}"); }, jukebox.GetString()},
      {"too long", [&](uitest::DialogDriver& d) { d.SetText(kFileName, longName.c_str()); },
       "Vorgang fehlgeschlagen, da der Dateiname " + longTarget +
           " ung\xFCltig ist oder auf einem schreibgesch\xFCtzen Datentr\xE4ger wie z.B. einer CD-ROM gespeichert ist."},
      {"existing", [](uitest::DialogDriver& d) { d.SetText(kFileName, "Vorhanden"); }, kCsaSetupExists},
      {"existing in lower case", [](uitest::DialogDriver& d) { d.SetText(kFileName, "Klein"); }, kCsaSetupExists},
      {"in the catalogue", [](uitest::DialogDriver& d) { d.SetText(kFileName, "Sch\"laf' 1"); }, kInCatalogue},
      {"300", [](uitest::DialogDriver& d) { d.SetText(kCsaSetupRestart, "300"); }, ""},
  };
  for (const auto& c : cases) {
    Forget();
    SCOPED_TRACE(c.name);
    CCsaSetupDlg dialog(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
    const INT_PTR result = Run(dialog, [&](uitest::DialogDriver& d) {
      Fill(d);
      c.change(d);
      if (!c.message.empty()) return Refused(d, c.message);
      d.Click(IDOK);
      EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{});
    });
    // The refused rows end through Cancel in the helper, so the result also shows that a refusal
    // leaves the dialog open.
    EXPECT_EQ(result, c.message.empty() ? IDOK : IDCANCEL);
  }
}

TEST_P(CsaSetup, AdvancedValuesAreCheckedAgainstTheFftLengthAndInRealTime) {
  {
    CCsaSetupDlg dialog(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
    Run(dialog, [&](uitest::DialogDriver& d) {
      Fill(d);
      d.Click(kCheck);
      Advanced(d, [](uitest::DialogDriver& a) {
        AcceptLengths(a, "2.0000", "4.0000", "12");
      });
      EXPECT_EQ(d.Text(kCsaSetupFftEpoch), "2.0000");
      EXPECT_EQ(d.Text(kCsaSetupRestart), "12.0000");
      // A program, not the user, selects a longer FFT length in the disabled list.
      ASSERT_FALSE(d.IsEnabled(kCsaSetupFftEpoch));
      // Entry 5 of the lengths for 256 Hz is 8 s, above the CSA epoch of 4 s just accepted. The
      // restart of 12 s is longer than both, so the check of the restart against the FFT length
      // does not answer first.
      SelectionWithoutNotice(d, kCsaSetupFftEpoch, 5);
      Refused(d, kFftAboveCsa);
    });
  }
  // In real time: the field's first two changes since opening are not looked at, so a restart written into
  // the disabled field after the advanced dialog leaves its values in use.
  CCsaSetupDlg dialog(0, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  Run(dialog, [&](uitest::DialogDriver& d) {
    Choose(d, {"E0-Ref", "E1-Ref"});
    SelectLength(d, kCsaSetupFftEpoch, "4.0000");
    d.Click(kCheck);
    Advanced(d, [](uitest::DialogDriver& a) {
      AcceptLengths(a, "4.0000", "12.0000", "12");
    });
    // A restart of 8 passes the comparison with the FFT length of 4 but is shorter than the CSA
    // epoch of 12, which is refused in real time.
    d.SetText(kCsaSetupRestart, "8");
    Refused(d, kRealTime);
  });
}

// ---------------------------------------------------------------------------------------------------------
// Values

TEST_P(CsaSetup, ValuesOfAPlainSetUp) {
  // The CSA epoch is not typed in but follows from the restart. 10 holds two lengths of 4, so 8,
  // and the longer restart gives case 5. 7.9996 is close enough to four lengths of 2 for an epoch
  // of 8, yet still counts as the shorter value, so case 3. 4 and 4 are equal, case 1.
  const struct {
    const char* fft;
    const char* restart;
    double csaEpoch;
    UINT epochCase;
  } cases[] = {
      {"4.0000", "10", 8, 5},
      {"2.0000", "7.9996", 8, 3},
      {"4.0000", "4", 4, 1},
  };
  for (const auto& c : cases) {
    Forget();
    SCOPED_TRACE(c.restart);
    CCsaSetupDlg dialog(1, Bipolar(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
    EXPECT_EQ(Run(dialog, [&](uitest::DialogDriver& d) {
                Choose(d, {"ekg", "A"});
                SelectLength(d, kCsaSetupFftEpoch, c.fft);
                d.SetText(kCsaSetupRestart, c.restart);
                d.Click(IDOK);
              }),
              IDOK);
    EXPECT_DOUBLE_EQ(dialog.GetFftEpochLength(), std::atof(c.fft));
    EXPECT_NEAR(dialog.GetCsaEpochLength(), c.csaEpoch, 1e-9);
    EXPECT_DOUBLE_EQ(dialog.GetCsaRestartInterval(), std::atof(c.restart));
    EXPECT_EQ(dialog.GetCsaEpochCase(), c.epochCase);
    // Never opened, the advanced dialog leaves every option 0.
    EXPECT_EQ(dialog.GetFftOverlapPerCent(), 0u);
    EXPECT_DOUBLE_EQ(dialog.GetFftRestartTime(), std::atof(c.fft));
    EXPECT_EQ(dialog.GetFftPreprocessing(), 0u);
    EXPECT_EQ(dialog.GetFftTapering(), 0u);
    ASSERT_EQ(dialog.GetNumCsaChannels(), 2u);
    // "ekg" was chosen before "A", but the channels come in montage order: index 1, then index 3
    // of "Bipolar". An index past the last channel raises an exception.
    EXPECT_EQ(dialog.GetCsaChannelAt(0), 1u);
    EXPECT_EQ(dialog.GetCsaChannelAt(1), 3u);
    EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { dialog.GetCsaChannelAt(2); }));
    EXPECT_EQ(dialog.GetLogicalMontage(), Bipolar());
    EXPECT_EQ(std::string(dialog.GetFileName()), StoragePath("Nacht 1"));
    // OK makes the folder but not the file in it. That is why the next row can use the same name
    // again without being told that the file exists.
    EXPECT_TRUE(std::filesystem::is_directory(m_e + "/ZoroVoz/Nacht 1.SPC"));
  }
}

TEST_P(CsaSetup, ValuesOfTheAdvancedDialog) {
  // The list entries stand for steps of 25 per cent. With an FFT length of 4 s, entries 0 to 3
  // give FFT restart times of 4, 3, 2 and 1 s.
  for (int overlap = 0; overlap < 4; ++overlap) {
    Forget();
    SCOPED_TRACE(overlap);
    CCsaSetupDlg dialog(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
    Run(dialog, [&](uitest::DialogDriver& d) {
      Fill(d);
      d.Click(kCheck);
      Advanced(d, [&](uitest::DialogDriver& a) {
        // Not supplied: the defaults overlap 0, mean removal and cosine, and no CSA epoch.
        EXPECT_EQ(a.Selection(kAdvOverlap), 0);
        EXPECT_EQ(a.Selection(kAdvPreprocess), 1);
        EXPECT_EQ(a.Selection(kAdvTapering), 1);
        EXPECT_TRUE(a.Items(kAdvCsaEpoch).empty());
        a.Select(kAdvOverlap, overlap);
        a.Select(kAdvPreprocess, 2);
        a.Select(kAdvTapering, 0);
        AcceptLengths(a, "4.0000", "12.0000", "4");
      });
      EXPECT_EQ(d.Text(kCsaSetupFftEpoch), "4.0000");
      EXPECT_EQ(d.Text(kCsaSetupRestart), "4.0000");
      d.Click(IDOK);
    });
    EXPECT_DOUBLE_EQ(dialog.GetFftEpochLength(), 4);
    EXPECT_DOUBLE_EQ(dialog.GetCsaEpochLength(), 12);
    EXPECT_DOUBLE_EQ(dialog.GetCsaRestartInterval(), 4);
    // The epoch of 12 is a multiple of the FFT length 4, and the restart of 4 is shorter than the
    // epoch, which gives case 3.
    EXPECT_EQ(dialog.GetCsaEpochCase(), 3u);
    EXPECT_EQ(dialog.GetFftOverlapPerCent(), 25u * overlap);
    EXPECT_DOUBLE_EQ(dialog.GetFftRestartTime(), 4 * (1 - 0.25 * overlap));
    EXPECT_EQ(dialog.GetFftPreprocessing(), 2u);
    EXPECT_EQ(dialog.GetFftTapering(), 0u);  // "Rechteckig"
  }
  // A list left without selection keeps the set-up's value.
  Forget();
  CCsaSetupDlg dialog(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  Run(dialog, [&](uitest::DialogDriver& d) {
    Fill(d);
    d.Click(kCheck);
    Advanced(d, [&](uitest::DialogDriver& a) {
      // The lists open on entry 1, but a cleared selection must not fall back to that default: the
      // results below are 0, the value the set-up had before the dialog opened.
      SelectionWithoutNotice(a, kAdvPreprocess, -1);
      SelectionWithoutNotice(a, kAdvTapering, -1);
      AcceptLengths(a, "2.0000", "4.0000", "4");
    });
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.GetFftPreprocessing(), 0u);
  EXPECT_EQ(dialog.GetFftTapering(), 0u);
  EXPECT_DOUBLE_EQ(dialog.GetCsaEpochLength(), 4);
}

TEST_P(CsaSetup, TheCheckBoxSavesAndPutsBackThePlainValues) {
  // The second round leaves the restart empty, to show that an empty field too is saved and put
  // back, and not replaced by the advanced restart.
  for (const char* restart : {"10", ""}) {
    Forget();
    SCOPED_TRACE(restart);
    CCsaSetupDlg dialog(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
    Run(dialog, [&](uitest::DialogDriver& d) {
      Fill(d, restart);
      d.Click(kCheck);
      EXPECT_TRUE(d.IsEnabled(kAdvance));
      EXPECT_FALSE(d.IsEnabled(kCsaSetupRestart));
      EXPECT_FALSE(d.IsEnabled(kCsaSetupFftEpoch));
      Advanced(d, [](uitest::DialogDriver& a) {
        a.Select(kAdvOverlap, 3);
        AcceptLengths(a, "2.0000", "8.0000", "6");
      });
      EXPECT_EQ(d.Text(kCsaSetupFftEpoch), "2.0000");
      EXPECT_EQ(d.Text(kCsaSetupRestart), "6.0000");
      // Clearing the box must undo what the advanced dialog wrote into both fields: 2 and 6 give
      // way to the 4 and the restart from before the box was ticked.
      d.Click(kCheck);
      EXPECT_FALSE(d.IsEnabled(kAdvance));
      EXPECT_TRUE(d.IsEnabled(kCsaSetupRestart));
      EXPECT_TRUE(d.IsEnabled(kCsaSetupFftEpoch));
      EXPECT_EQ(d.Text(kCsaSetupFftEpoch), "4.0000");
      EXPECT_EQ(d.Text(kCsaSetupRestart), *restart ? "10.0000" : "");
      if (!*restart) return Refused(d, kNoRestart);
      d.Click(IDOK);
    });
    // The round with the empty restart was refused and cancelled, so there are no results to
    // compare.
    if (!*restart) continue;
    // The plain values again: the CSA epoch from the restart, the overlap put back.
    EXPECT_DOUBLE_EQ(dialog.GetFftEpochLength(), 4);
    // Computed anew from the plain values: 10 holds two FFT lengths of 4, so 8.
    EXPECT_DOUBLE_EQ(dialog.GetCsaEpochLength(), 8);
    EXPECT_DOUBLE_EQ(dialog.GetCsaRestartInterval(), 10);
    EXPECT_EQ(dialog.GetFftOverlapPerCent(), 0u);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Profile

// The keys of the profile's section, in order.
std::vector<std::string> SectionKeys(const std::string& text, const std::string& section) {
  std::vector<std::string> keys;
  std::istringstream lines(text);
  std::string line;
  bool in = false;
  while (std::getline(lines, line)) {
    // The file is read as bytes, so the carriage return of Windows line ends is still there and
    // would spoil the comparison with the section header.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Every header line sets the flag anew, so keys of the sections before and after the wanted
    // one are not collected.
    if (!line.empty() && line[0] == '[') in = line == "[" + section + "]";
    else if (in && line.find('=') != std::string::npos) keys.push_back(line.substr(0, line.find('=')));
  }
  return keys;
}

TEST_P(CsaSetup, OkWritesTheProfileAndTheNextOpeningRestoresIt) {
  // "Alt" must disappear and "Bleibt" must stay: storing replaces the whole section of the set-up
  // but leaves other sections of the file alone.
  testsupport::WriteBytes(m_profile, "[SPC]\nAlt=1\n[Andere]\nBleibt=1\n");
  CCsaSetupDlg first(1, Bipolar(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  Run(first, [&](uitest::DialogDriver& d) {
    Choose(d, {"ekg", "A"});
    SelectLength(d, kCsaSetupFftEpoch, "4.0000");
    // No restart has been typed in at this point; the one that OK accepts comes from the advanced
    // dialog.
    d.Click(kCheck);
    Advanced(d, [](uitest::DialogDriver& a) {
      a.Select(kAdvOverlap, 2);
      a.Select(kAdvPreprocess, 2);
      a.Select(kAdvTapering, 3);
      AcceptLengths(a, "4.0000", "12.0000", "4");
    });
    d.Click(IDOK);
  });
  const std::vector<std::string> keys = SectionKeys(ProfileText(), kCsaSetupSection);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), "RecordingMontage");
  EXPECT_EQ(keys.back(), "CsaEdgeTaperOpt");
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "Alt"), 0);
  EXPECT_EQ(SectionKeys(ProfileText(), "Andere"), std::vector<std::string>{"Bleibt"});
  for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
           {"CsaMontage", "Bipolar"}, {"NumCsaChannels", "2"}, {"CsaChannel1", "A"}, {"CsaChannel2", "ekg"},
           {"AdvanceOption", "1"}, {"FftMinEpochLength", "0.2500"}, {"FftMaxEpochLength", "8.0000"},
           {"FftEpochLength", "4.0000"}, {"CsaEpochLength", "12.0000"}, {"CsaRestartInterval", "4.0000"},
           {"FftOverlapOpt", "2"}, {"CsaPreProcessOpt", "2"}, {"CsaEdgeTaperOpt", "3"}}) {
    char stored[64] = {};
    // The default "(none)" tells a missing key from one that is stored empty.
    GetPrivateProfileString(kCsaSetupSection, key, "(none)", stored, sizeof stored, m_profile.c_str());
    EXPECT_STREQ(stored, value) << key;
  }

  // The same montages again: the panel as it was, its advanced values in use.
  CCsaSetupDlg second(1, Bipolar(), "E:\\ZoroVoz\\Nacht 2.SPC", m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  Run(second, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Selection(kCsaSetupMontage), 1);
    EXPECT_EQ(CsaSetupStrings(d.Items(kChosen)), (std::vector<std::string>{"A", "ekg"}));
    EXPECT_EQ(CsaSetupStrings(d.Items(kAvailable)), (std::vector<std::string>{"EKG2", "EKG", "Lange Bezeichnung"}));
    EXPECT_EQ(d.CheckState(kCheck), BST_CHECKED);
    EXPECT_TRUE(d.IsEnabled(kAdvance));
    EXPECT_FALSE(d.IsEnabled(kCsaSetupRestart));
    EXPECT_EQ(d.Text(kCsaSetupFftEpoch), "4.0000");
    EXPECT_EQ(d.Text(kCsaSetupRestart), "4.0000");
    // The advanced dialog is given the restored values.
    Advanced(d, [](uitest::DialogDriver& a) {
      EXPECT_EQ(a.Selection(kAdvOverlap), 2);
      EXPECT_EQ(a.Selection(kAdvTapering), 3);
      EXPECT_EQ(a.Text(kAdvCsaEpoch), "12.0000");
      EXPECT_EQ(a.Text(kAdvRestart), "4.0000");
      a.Click(IDCANCEL);
    });
    // The advanced dialog was cancelled, so the values given by OK are the restored ones: 12, 4
    // and the overlap entry 2 as 50 per cent.
    d.Click(IDOK);
  });
  EXPECT_DOUBLE_EQ(second.GetCsaEpochLength(), 12);
  EXPECT_DOUBLE_EQ(second.GetCsaRestartInterval(), 4);
  EXPECT_EQ(second.GetCsaEpochCase(), 3u);
  EXPECT_EQ(second.GetFftOverlapPerCent(), 50u);
  EXPECT_EQ(second.GetFftTapering(), 3u);
  EXPECT_EQ(second.GetCsaChannelAt(0), 1u);
  EXPECT_EQ(second.GetCsaChannelAt(1), 3u);

  // Clearing the box of a restored panel goes back to the values it showed.
  CCsaSetupDlg third(1, Bipolar(), "E:\\ZoroVoz\\Nacht 3.SPC", m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  Run(third, [&](uitest::DialogDriver& d) {
    // No plain values were saved before this box was ticked, since the panel opened with it
    // ticked. The displayed 4 and 4 are therefore taken as the plain ones; the epoch drops from 12
    // to 4 and equals the restart, which gives case 1.
    d.Click(kCheck);
    EXPECT_EQ(d.Text(kCsaSetupFftEpoch), "4.0000");
    EXPECT_EQ(d.Text(kCsaSetupRestart), "4.0000");
    d.Click(IDOK);
  });
  EXPECT_DOUBLE_EQ(third.GetCsaEpochLength(), 4);
  EXPECT_EQ(third.GetCsaEpochCase(), 1u);
}

TEST_P(CsaSetup, ChangesOfARestoredPanelLeaveItsValues) {
  // A plain set-up with options of a hand-edited profile.
  CCsaSetupDlg first(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  Run(first, [&](uitest::DialogDriver& d) {
    Fill(d);
    d.Click(IDOK);
  });
  EditProfile("FftOverlapOpt", "3");
  EditProfile("CsaPreProcessOpt", "2");
  EditProfile("CsaEdgeTaperOpt", "4");
  // OK in each round below writes the profile again, so the edited text is kept and put back
  // before every row; otherwise a row would inherit the options of the one before.
  const std::string stored = ProfileText();
  // A restart that differs by 0.0009 still counts as the restored one. A real change of the
  // restart brings the options to 1 and 1, the entries the advanced dialog opens with by default,
  // even though that dialog is cancelled. A change of the FFT length withdraws the supplied CSA
  // epoch as well but leaves the options at 2 and 4.
  const struct {
    const char* name;
    std::function<void(uitest::DialogDriver&)> change;
    bool kept;
    UINT preprocessing, tapering;
  } cases[] = {
      {"nothing", [](uitest::DialogDriver&) {}, true, 2, 4},
      {"restart within 0.001", [](uitest::DialogDriver& d) { d.SetText(kCsaSetupRestart, "10.0009"); }, true, 2, 4},
      {"restart", [](uitest::DialogDriver& d) { d.SetText(kCsaSetupRestart, "12"); }, false, 1, 1},
      {"FFT length", [](uitest::DialogDriver& d) { SelectLength(d, kCsaSetupFftEpoch, "2.0000"); }, false, 2, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteBytes(m_profile, stored);
    CCsaSetupDlg dialog(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
    Run(dialog, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Text(kCsaSetupRestart), "10.0000");
      c.change(d);
      d.Click(kCheck);
      // Restored values are supplied to the advanced dialog until a change leaves them.
      Advanced(d, [&](uitest::DialogDriver& a) {
        // The list of CSA epochs serves as the sign: it is filled when restored values are
        // supplied and empty when they are not.
        EXPECT_EQ(a.Items(kAdvCsaEpoch).empty(), !c.kept);
        a.Click(IDCANCEL);
      });
      d.Click(kCheck);
      d.Click(IDOK);
    });
    EXPECT_EQ(dialog.GetFftPreprocessing(), c.preprocessing);
    EXPECT_EQ(dialog.GetFftTapering(), c.tapering);
  }
}

// Options of a damaged profile that no list offers are not taken: an overlap index of 4 would make the FFT
// restart time 0 (and above 4 negative), so that no spectrum could be computed.
TEST_P(CsaSetup, OptionsOfADamagedProfileOutsideTheirListsReadAsNone) {
  CCsaSetupDlg first(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  Run(first, [&](uitest::DialogDriver& d) {
    Fill(d);
    d.Click(IDOK);
  });
  // The profile stores the overlap as a list entry, not as a percentage, so 50 is out of range and
  // reads as 0 although it would be a sensible percentage. The first row holds the last entry of
  // each list, the second the first value beyond it.
  const struct {
    const char* overlap;
    const char* preprocessing;
    const char* tapering;
    UINT overlapPerCent, preprocessingCode, taperingCode;
  } cases[] = {
      {"3", "2", "4", 75, 2, 4},
      {"4", "3", "5", 0, 0, 0},
      {"50", "7", "9", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.overlap);
    // OK writes the profile in every round, so all three options are set again for each row.
    EditProfile("FftOverlapOpt", c.overlap);
    EditProfile("CsaPreProcessOpt", c.preprocessing);
    EditProfile("CsaEdgeTaperOpt", c.tapering);
    CCsaSetupDlg dialog(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
    Run(dialog, [&](uitest::DialogDriver& d) {
      // The restart is still restored, so a bad option is dropped by itself and does not make the
      // dialog refuse the rest of the set-up.
      EXPECT_EQ(d.Text(kCsaSetupRestart), "10.0000");
      d.Click(IDOK);
    });
    EXPECT_EQ(dialog.GetFftOverlapPerCent(), c.overlapPerCent);
    EXPECT_DOUBLE_EQ(dialog.GetFftRestartTime(), 4.0 * (1 - c.overlapPerCent / 100.0));
    EXPECT_EQ(dialog.GetFftPreprocessing(), c.preprocessingCode);
    EXPECT_EQ(dialog.GetFftTapering(), c.taperingCode);
  }
}

TEST_P(CsaSetup, AProfileOfOtherMontagesOrDamagedOpensFreshOrInPart) {
  // Removes the profile first, so that the dialog opens fresh; otherwise the channels of the
  // previous row would already be chosen and could not be found in the available list.
  auto store = [&] {
    std::filesystem::remove(m_profile);
    CCsaSetupDlg dialog(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
    Run(dialog, [&](uitest::DialogDriver& d) {
      Choose(d, {"E1-Ref", "E3-Ref"});
      SelectLength(d, kCsaSetupFftEpoch, "4.0000");
      d.SetText(kCsaSetupRestart, "10");
      d.Click(IDOK);
    });
  };
  // A renamed channel in the stored montage makes the whole set-up unusable, even though channel 3
  // is not among the chosen ones. A wrong count or an unknown chosen label costs no more than the
  // entries that cannot be found.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;
    std::vector<std::string> chosen;  // empty: opened fresh
  } cases[] = {
      {"as written", {}, {"E1-Ref", "E3-Ref"}},
      {"channel 3 renamed", {{"Channel3", "X"}}, {}},
      {"huge count", {{"NumCsaChannels", "2000000000"}}, {"E1-Ref", "E3-Ref"}},
      {"unknown label", {{"CsaChannel1", "Fremd"}}, {"E3-Ref"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store();
    for (const auto& [key, value] : c.edits) EditProfile(key, value);
    CCsaSetupDlg dialog(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
    Run(dialog, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(CsaSetupStrings(d.Items(kChosen)), c.chosen);
      // A refused profile leaves restart and FFT length empty too; nothing of it is taken over in
      // part.
      EXPECT_EQ(d.Text(kCsaSetupRestart), c.chosen.empty() ? "" : "10.0000");
      EXPECT_EQ(d.Text(kCsaSetupFftEpoch), c.chosen.empty() ? "" : "4.0000");
      d.Click(IDCANCEL);
    });
  }
}

TEST_P(CsaSetup, AProfileThatCannotBeOpenedIsReportedAndOkStands) {
  // The folder "fehlt" is never made, so the profile cannot be created there.
  const std::string missing = m_temp / "fehlt/tracescope.ini";
  CCsaSetupDlg dialog(1, Recording(), kDefaultName, missing.c_str(), kCsaSetupSection, nullptr, 0);
  EXPECT_EQ(Run(dialog, [&](uitest::DialogDriver& d) {
              Fill(d);
              uitest::AnswerMessageBox(IDOK);
              d.Click(IDOK);
            }),
            IDOK);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{kNoProfile});
  // The box is a notice and no refusal: the dialog still ends with IDOK and gives the epoch of 8
  // computed from 4 and 10.
  EXPECT_DOUBLE_EQ(dialog.GetCsaEpochLength(), 8);
}

TEST_P(CsaSetup, AFixedRestartIsKeptAndNotStoredAsAnOption) {
  CCsaSetupDlg dialog(0, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 30);
  Run(dialog, [&](uitest::DialogDriver& d) {
    Choose(d, {"E0-Ref"});
    // The user gives no restart; the 30 s of the constructor are used. They hold three lengths of
    // 8, so the epoch becomes 24, and the longer restart gives case 5.
    SelectLength(d, kCsaSetupFftEpoch, "8.0000");
    d.Click(IDOK);
  });
  EXPECT_DOUBLE_EQ(dialog.GetCsaRestartInterval(), 30);
  EXPECT_DOUBLE_EQ(dialog.GetCsaEpochLength(), 24);
  EXPECT_EQ(dialog.GetCsaEpochCase(), 5u);
  const std::vector<std::string> keys = SectionKeys(ProfileText(), kCsaSetupSection);
  // In this form the check box is disabled and has no state worth restoring, so its key must be
  // missing from the section, not stored as 0.
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "AdvanceOption"), 0);
  // Restored with the fixed restart shown.
  CCsaSetupDlg again(0, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 30);
  Run(again, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(CsaSetupStrings(d.Items(kChosen)), std::vector<std::string>{"E0-Ref"});
    EXPECT_EQ(d.Text(kCsaSetupRestart), "30.0000");
    EXPECT_EQ(d.Text(kCsaSetupFftEpoch), "8.0000");
    d.Click(IDCANCEL);
  });
}

// ---------------------------------------------------------------------------------------------------------
// Closing, help and the picture

TEST_P(CsaSetup, CloseMessageAndCancelLeaveTheValues) {
  CCsaSetupDlg dialog(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  // Starts at a value other than the expected 0, so the comparison shows that the message really
  // was answered.
  LRESULT answer = -1;
  EXPECT_EQ(Run(dialog, [&](uitest::DialogDriver& d) {
              Fill(d);
              // SendMessage returns after the handler has run. The result IDCANCEL shows that the
              // message closes the dialog in the same way as Cancel, although valid values were
              // filled in.
              answer = ::SendMessage(d.Handle(), WM_KVT_CLOSEDIALOG, 0, 0);
            }),
            IDCANCEL);
  EXPECT_EQ(answer, 0);
  // A refusal after the file's path was made changes nothing either.
  std::filesystem::create_directories(m_e + "/ZoroVoz/Nacht 1.SPC");
  // Puts a file at the storage path that OK will form from the default name, so the refusal comes
  // after that path has been built.
  testsupport::WriteBytes(m_e + "/ZoroVoz/Nacht 1.SPC/Nacht 1.SPC", "x");
  CCsaSetupDlg refused(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  Run(refused, [&](uitest::DialogDriver& d) {
    Fill(d);
    Refused(d, kCsaSetupExists);
  });
  // After either ending the getters must give what they gave before the dialog ran: the file name
  // as passed in, not the storage path, and zeros for the rest.
  for (const CCsaSetupDlg* cancelled : {&dialog, &refused}) {
    EXPECT_EQ(std::string(cancelled->GetFileName()), kDefaultName);
    EXPECT_EQ(cancelled->GetFftEpochLength(), 0);
    EXPECT_EQ(cancelled->GetCsaEpochLength(), 0);
    EXPECT_EQ(cancelled->GetCsaRestartInterval(), 0);
    EXPECT_EQ(cancelled->GetNumCsaChannels(), 0u);
    EXPECT_EQ(cancelled->GetCsaEpochCase(), 0u);
  }
  // Neither dialog ended with OK, so no profile may have been written.
  EXPECT_FALSE(std::filesystem::exists(m_profile));
}

TEST_P(CsaSetup, HelpButtonAndF1OpenTheTopic) {
  CCsaSetupDlg dialog(1, Recording(), kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  const std::vector<ULONG_PTR> contexts = workbenchtest::HelpContextsOf("WORKBENCH_IDD_CSASETUP", 5120, [&] {
    Run(dialog, [](uitest::DialogDriver& d) {
      d.Click(kCsaSetupHelp);
      d.PressKey(VK_F1);
      d.Click(IDCANCEL);
    });
  });
  // One context for the button and one for the key, in the order of the script; a help call that
  // opened twice or not at all would change the length of the list.
  EXPECT_EQ(contexts, (std::vector<ULONG_PTR>{5120, 5120}));
}

// A recording of 21 channels, eight of them chosen, with an FFT length and a restart.
TEST_P(CsaSetup, Picture) {
  spectraltest::Montage large = spectraltest::MakeMontage(256, std::vector<UINT>(21, 256));
  CCsaSetupDlg dialog(1, large.recording, kDefaultName, m_profile.c_str(), kCsaSetupSection, nullptr, 0);
  Run(dialog, [&](uitest::DialogDriver& d) {
    Choose(d, {"E0-Ref", "E2-Ref", "E4-Ref", "E6-Ref", "E8-Ref", "E10-Ref", "E12-Ref", "E14-Ref"});
    SelectLength(d, kCsaSetupFftEpoch, "2.0000");
    d.SetText(kCsaSetupRestart, "10");
    // Lets the pending paint messages run, so that the picture is taken of the finished window and
    // not of a state before the last changes were drawn.
    uitest::PumpMessages();
    const std::string reference = testsupport::SourcePath("workbench/tests/pictures/csasetup.png");
    const uitest::PictureComparison compared = uitest::ComparePicture(uitest::GrabWindow(d.Handle()), reference);
    EXPECT_TRUE(compared.equal) << compared.message;
    d.Click(IDCANCEL);
  });
}

// Every TEST_P above needs this line to run at all; the parameter names the database engine of the
// catalogue, and the suite is run for one.
INSTANTIATE_TEST_SUITE_P(Engines, CsaSetup, ::testing::Values("SQLite"), cattest::EngineName);

}  // namespace
