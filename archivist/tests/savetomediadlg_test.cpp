// The storage medium dialog under the UI test driver, on both catalogue engines: devices mapped to folders of
// the test, each answering the scan with its volume file (or without one), and the free space from the
// platform's replaced query.
#include "archivist/storage/savetomediadlg.h"

#include <map>
#include <string>
#include <vector>

#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/volumetest.h"

namespace {

// Runs CDbSaveToMediaDlg modally under scripts and checks the rows it lists, when OK is enabled,
// its messages and the device string it hands back. SetUp maps devices to folders, writes volume
// files into three of them and replaces the disk space query with one that notes each folder in
// m_asked and answers from m_free. A test names its devices with SetDevices, registers a script
// with OnDialog, and only then calls DoModal; what the script captured is compared afterwards.
class SaveToMedia : public volumetest::VolumeTest {
 protected:
  SaveToMedia() : VolumeTest("qm_savetomedia") {}
  void SetUp() override {
    VolumeTest::SetUp();
    if (!Ready()) return;
    // D: carries a volume of the catalogue, E: one of another catalogue, F: none; the share one of ours.
    const std::string d = MapDevice("D");
    WriteVolumeFile(d, Register("Studies 2005"), "Studies 2005");
    WriteVolumeFile(MapDevice("E"), "volume-of-another-catalogue", "Fremd");
    MapDevice("F");
    const std::string share = MapDevice("srv\\vol1");
    WriteVolumeFile(share, Register("Netz 1"), "Netz 1");
    // The sizes give exact texts: 1536 / 1024 is shown as "1.50 KB" and 1024 * 1024 as "1.00 MB".
    // E: and F: have no entry, so the query answers 0 for them.
    m_free = {{d, 1536}, {share, 1048576}};
    m_d = d;
    platform::SetDiskSpaceQuery([this](const std::string& folder, platform::DiskSpace* space) -> DWORD {
      m_asked.push_back(folder);
      std::string bare = folder;
      // The dialog asks with a trailing slash, while the keys of m_free have none.
      if (!bare.empty() && bare.back() == '/') bare.pop_back();
      const auto found = m_free.find(bare);
      const ULONGLONG free = found == m_free.end() ? 0 : found->second;
      *space = {free, 1u << 30, free};
      return ERROR_SUCCESS;
    });
    uitest::ClearScripts();
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    // The query captures this fixture, so it has to be removed before the fixture is destroyed.
    platform::SetDiskSpaceQuery({});
    for (const CString& dialog : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected dialog: " << dialog;
    uitest::ClearScripts();
    VolumeTest::TearDown();
  }

  static std::vector<std::string> Strings(const std::vector<CString>& items) {
    std::vector<std::string> out;
    for (const CString& item : items) out.push_back(static_cast<LPCSTR>(item));
    return out;
  }
  // ContinueModal returns FALSE once the dialog has been told to end, so a script can see, while
  // it still runs, whether its click on OK was refused.
  static bool IsOpen(uitest::DialogDriver& dialog) { return CWnd::FromHandle(dialog.Handle())->ContinueModal() != FALSE; }
  // Asks the list box for the row's rectangle and double-clicks 5 pixels from its left edge at
  // half its height. A failed ASSERT_NE leaves only this helper; the calling script goes on.
  static void DoubleClickRow(uitest::DialogDriver& dialog, int row) {
    const HWND list = GetDlgItem(dialog.Handle(), IDC_SAVETOMEDIA_LIST);
    RECT place{};
    ASSERT_NE(SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&place)), LB_ERR);
    uitest::DoubleClick(list, POINT{place.left + 5, (place.top + place.bottom) / 2});
  }

  std::map<std::string, ULONGLONG> m_free;
  std::vector<std::string> m_asked;
  std::string m_d;
};

TEST_P(SaveToMedia, ListsEveryDeviceThatAnsweredAndOffersOnlyThoseWithAVolume) {
  SetDevices({"D", "E", "F", "srv\\vol1"});
  std::vector<std::string> rows;
  // Both flags start opposite to the expected value, so the test also fails if the script never
  // runs.
  bool okAtStart = true;
  bool stayed = false;
  std::vector<std::string> refusal;
  uitest::OnDialog(IDD_SAVETOMEDIA, [&](uitest::DialogDriver& dialog) {
    rows = Strings(dialog.Items(IDC_SAVETOMEDIA_LIST));
    okAtStart = dialog.IsEnabled(IDOK);
    // A device whose volume the catalogue does not hold cannot be chosen.
    dialog.Select(IDC_SAVETOMEDIA_LIST, 1);
    // OK is enabled for E: as well; the refusal comes only with the click.
    EXPECT_TRUE(dialog.IsEnabled(IDOK));
    // The answer is queued first because the click itself brings up the message box.
    uitest::AnswerMessageBox(IDOK);
    dialog.Click(IDOK);
    stayed = IsOpen(dialog);
    refusal = uitest::TakeMessageBoxTexts();
    // A double click on a row chooses it and closes the dialog with IDOK.
    DoubleClickRow(dialog, 0);
  });
  CDbSaveToMediaDlg dialog(nullptr, &m_db);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Tabs separate device, volume name and free space. E: has a volume file, but its volume is not
  // in the catalogue, so its name stays blank just as for F:, which has no file. The share is
  // shown with its two leading backslashes.
  EXPECT_EQ(rows, (std::vector<std::string>{"D:\tStudies 2005\t1.50 KB", "E:\t\t0 Byte", "F:\t\t0 Byte",
                                            "\\\\srv\\vol1\tNetz 1\t1.00 MB"}));
  EXPECT_FALSE(okAtStart);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(refusal, std::vector<std::string>{"F\xFCr den ausgw\xE4hlten Quilmara-Pfad ist kein Datentr\xE4ger definiert!"});
  EXPECT_STREQ(dialog.GetDrvVolStr(), "D: {Studies 2005}");
  // Shown without a backslash, asked with one.
  ASSERT_EQ(m_asked.size(), 4u);
  EXPECT_EQ(m_asked[0], m_d + "/");
  for (const std::string& asked : m_asked) EXPECT_EQ(asked.back(), '/') << asked;

  // A second choice by OK, then Cancel: nothing chosen.
  uitest::OnDialog(IDD_SAVETOMEDIA, [&](uitest::DialogDriver& d) {
    d.Select(IDC_SAVETOMEDIA_LIST, 3);
    d.Click(IDOK);
  });
  // The same dialog object runs again, so each run has to replace the choice of the one before.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_STREQ(dialog.GetDrvVolStr(), "\\\\srv\\vol1 {Netz 1}");
  uitest::OnDialog(IDD_SAVETOMEDIA, [&](uitest::DialogDriver& d) {
    d.Select(IDC_SAVETOMEDIA_LIST, 0);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // Cancel does not fall back to the share chosen in the previous run; it clears the string.
  EXPECT_STREQ(dialog.GetDrvVolStr(), "");

  // Without a catalogue only the devices with a readable volume are listed.
  uitest::OnDialog(IDD_SAVETOMEDIA, [&](uitest::DialogDriver& d) {
    rows = Strings(d.Items(IDC_SAVETOMEDIA_LIST));
    d.Click(IDCANCEL);
  });
  CDbSaveToMediaDlg alone(nullptr, nullptr);
  EXPECT_EQ(alone.DoModal(), IDCANCEL);
  // With no catalogue to ask, the name comes from the volume file itself: E: now shows "Fremd",
  // and F: drops out.
  EXPECT_EQ(rows, (std::vector<std::string>{"D:\tStudies 2005\t1.50 KB", "E:\tFremd\t0 Byte",
                                            "\\\\srv\\vol1\tNetz 1\t1.00 MB"}));
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_P(SaveToMedia, NoDeviceIsTold) {
  SetDevices({});
  // The message comes up within DoModal, so its answer is queued ahead. The dialog opens all the
  // same, with an empty list and OK disabled.
  uitest::AnswerMessageBox(IDOK);
  bool okEnabled = true;
  uitest::OnDialog(IDD_SAVETOMEDIA, [&](uitest::DialogDriver& d) {
    okEnabled = d.IsEnabled(IDOK);
    EXPECT_TRUE(d.Items(IDC_SAVETOMEDIA_LIST).empty());
    d.Click(IDCANCEL);
  });
  CDbSaveToMediaDlg dialog(nullptr, &m_db);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_FALSE(okEnabled);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{"Kein Datentr\xE4ger verf\xFC"
                                                     "gbar. Bitte erstellen Sie einen Datentr\xE4ger und versuchen Sie "
                                                     "es erneut."});
  EXPECT_STREQ(dialog.GetDrvVolStr(), "");
}

TEST_P(SaveToMedia, TheLargeFormPaintsItsBackgroundAndHasTallerRows) {
  SetDevices({"D"});
  COLORREF corner = 0;
  int row = 0;
  int measured = 0;
  uitest::OnDialog(IDD_SAVETOMEDIA_LARGE, [&](uitest::DialogDriver& d) {
    const uitest::WindowPicture picture = uitest::GrabWindow(d.Handle());
    ASSERT_GT(picture.width, 10);
    // One pixel near the lower right corner stands for the background, here and for the normal
    // form below.
    corner = picture.At(picture.width - 3, picture.height - 3);
    CWnd* dialog = CWnd::FromHandle(d.Handle());
    CListBox* list = static_cast<CListBox*>(dialog->GetDlgItem(IDC_SAVETOMEDIA_LIST));
    row = list->GetItemHeight(0);
    // The default height of a row in the list's font, measured on a list of the same kind.
    CListBox probe;
    ASSERT_TRUE(probe.Create(WS_CHILD | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(0, 0, 100, 100), dialog, 9999));
    // Row height depends on the font, so the probe must use the list's own font for the two
    // heights to be comparable.
    probe.SendMessage(WM_SETFONT, list->SendMessage(WM_GETFONT), 0);
    probe.AddString("");
    measured = probe.GetItemHeight(0);
    probe.DestroyWindow();
    d.Click(IDCANCEL);
  });
  // The leading 1 selects the IDD_SAVETOMEDIA_LARGE template; the constructor without it uses
  // IDD_SAVETOMEDIA.
  CDbSaveToMediaDlg large(1, nullptr, &m_db);
  EXPECT_EQ(large.DoModal(), IDCANCEL);
  EXPECT_EQ(corner, RGB(137, 199, 255));
  // A failed assertion inside the script ends only the script, so measured may still be 0 here,
  // and 0 would make the next comparison meaningless.
  ASSERT_GT(measured, 0);
  // One and a half times the default in whole numbers: 13 would give 13 + 6 = 19.
  EXPECT_EQ(row, measured + measured / 2);

  // The normal form paints as a plain dialog.
  uitest::OnDialog(IDD_SAVETOMEDIA, [&](uitest::DialogDriver& d) {
    const uitest::WindowPicture picture = uitest::GrabWindow(d.Handle());
    corner = picture.At(picture.width - 3, picture.height - 3);
    d.Click(IDCANCEL);
  });
  CDbSaveToMediaDlg normal(nullptr, &m_db);
  normal.DoModal();
  EXPECT_NE(corner, RGB(137, 199, 255));
}

CATTEST_ENGINES(SaveToMedia);

}  // namespace
