/*
 * Drives a history combo box in a real window and checks its list after adding entries, typing,
 * exchanging the history with an ini profile, delimited text or an archive, and filling it from a
 * recent-file list. Tests change the box through its own calls or simulated keys and read it back
 * with Entries, the rows from the top, and Shown, the edit field's text. ProfileApp puts an ini
 * file behind the application's profile calls. Stored and Load run Serialize over a memory file,
 * so that exact bytes can be compared and hand-made ones fed in.
 */
#include "commons/historycombo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/base/file.h"
#include "platform/ui/app.h"
#include "platform/ui/testdriver.h"
#include "testsupport/raises.h"
#include "uihost.h"
#include "testsupport/tempfolder.h"

using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

class HistoryComboTest : public commonstest::UiHostTest {
 protected:
  void Make(CHistoryCombo& combo, DWORD style = CBS_DROPDOWN) {
    // The qualified call picks CWnd's Create, which takes the window class by name.
    ASSERT_TRUE(combo.CWnd::Create("COMBOBOX", nullptr, WS_CHILD | WS_VISIBLE | style, CRect(10, 10, 200, 150), &host, 50));
  }
  static std::vector<std::string> Entries(const CHistoryCombo& combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo.GetCount(); ++i) {
      CString text;
      combo.GetLBText(i, text);
      out.emplace_back(text);
    }
    return out;
  }
  // An application whose profile is the ini file, written with the text.
  struct ProfileApp {
    // Members are built in this order and destroyed in reverse: ini needs folder's path, and app
    // is given a pointer into ini, so both must outlive app.
    testsupport::TempFolder folder;
    std::string ini = folder / "history.ini";
    CWinApp app{"historytest"};
    explicit ProfileApp(const std::string& text) {
      app.m_pszProfileName = ini.c_str();
      WriteBytes(ini, text);
    }
  };
  static std::string Shown(const CHistoryCombo& combo) {
    CString text;
    combo.GetWindowText(text);
    return std::string(text);
  }
};

TEST_F(HistoryComboTest, NewestOnTopWithoutDuplicatesUpToTheMaximum) {
  CHistoryCombo combo;
  Make(combo, CBS_DROPDOWN | CBS_SORT);
  EXPECT_EQ(combo.GetStyle() & CBS_SORT, 0u);  // no sorting unless allowed
  EXPECT_EQ(combo.AddString("  Alpha "), 0);
  combo.AddString("beta");
  // The match ignores case and the blanks around "  Alpha ", so the entry is replaced rather than
  // joined by a second, and the new spelling is the one kept.
  EXPECT_EQ(combo.AddString("ALPHA"), 0);
  EXPECT_EQ(Entries(combo), (std::vector<std::string>{"ALPHA", "beta"}));
  EXPECT_EQ(combo.GetCurSel(), 0);

  for (int i = 1; i <= 8; ++i) combo.AddString(("Eintrag " + std::to_string(i)).c_str());
  ASSERT_EQ(combo.GetCount(), 10);
  EXPECT_EQ(Entries(combo).back(), "beta");
  combo.AddString("Eintrag 9");  // the 11th drops the oldest
  ASSERT_EQ(combo.GetCount(), 10);
  EXPECT_EQ(Entries(combo).front(), "Eintrag 9");
  EXPECT_EQ(Entries(combo).back(), "ALPHA");

  // Lowering the maximum cuts the list at once, from the oldest end.
  combo.SetMaxHistoryItems(3);
  EXPECT_EQ(Entries(combo), (std::vector<std::string>{"Eintrag 9", "Eintrag 8", "Eintrag 7"}));
}

TEST_F(HistoryComboTest, SubclassedBoxsFieldRefusesCharactersAndGetsItsSelectionBack) {
  // A plain drop-down box, as a dialog template makes it, subclassed afterwards.
  CWnd plain;
  ASSERT_TRUE(plain.Create("COMBOBOX", nullptr, WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 200, 150), &host, 51));
  // Detach lets go of the handle without destroying the window; otherwise plain's destructor would
  // destroy the box that combo takes over below.
  const HWND box = plain.Detach();
  CEdit other;
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(10, 200, 200, 220), &host, 52));
  CHistoryCombo combo;
  combo.SetInvalidChars("<>");  // before the field is attached
  ASSERT_TRUE(combo.SubclassWindow(box));
  uitest::TakeBeeps();
  combo.SetFocus();
  uitest::TypeKey(combo.m_hWnd, 'A', "a");
  uitest::TypeKey(combo.m_hWnd, 0xE2, "<");
  uitest::TypeKey(combo.m_hWnd, 'B', "b");
  EXPECT_EQ(Shown(combo), "ab");
  EXPECT_EQ(uitest::TakeBeeps().size(), 1u);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  combo.SetInvalidChars("b");  // replaces the set
  uitest::TypeKey(combo.m_hWnd, 'B', "b");
  uitest::TypeKey(combo.m_hWnd, 0xE2, "<");
  EXPECT_EQ(Shown(combo), "ab<");

  // Back in the field, the selection it had is restored with the caret at its start.
  combo.SetWindowText("abcdef");
  combo.SetEditSel(1, 4);
  other.SetFocus();
  EXPECT_EQ(::GetFocus(), other.m_hWnd);
  // The selection is removed while the focus is elsewhere, so the 1 to 4 found afterwards must
  // come from what the combo box remembered.
  combo.SetEditSel(-1, 0);
  combo.SetFocus();
  EXPECT_EQ(combo.GetEditSel(), static_cast<DWORD>(MAKELONG(1, 4)));
  // With the caret at 1, Shift+Right shrinks the selection to 2 to 4; with the caret at the end it
  // would have grown to 1 to 5.
  uitest::TypeKey(combo.m_hWnd, VK_RIGHT, nullptr, MK_SHIFT);  // the caret moves from the start
  EXPECT_EQ(combo.GetEditSel(), static_cast<DWORD>(MAKELONG(2, 4)));
}

TEST_F(HistoryComboTest, StoreValueAddsTheFieldsTextUnlessEmptyIsIgnored) {
  CHistoryCombo combo;
  Make(combo);
  combo.SetWindowText("");
  combo.StoreValue(1);
  EXPECT_EQ(combo.GetCount(), 0);
  combo.StoreValue(0);
  EXPECT_EQ(Entries(combo), (std::vector<std::string>{""}));
  combo.SetWindowText("Hypnogramm");
  combo.StoreValue(1);
  EXPECT_EQ(Entries(combo), (std::vector<std::string>{"Hypnogramm", ""}));
}

TEST_F(HistoryComboTest, ProfileKeepsEntriesUnderNumberedKeysAndDeletesStaleOnes) {
  ProfileApp profile("[Suche]\r\np0=eins\r\np1=zwei\r\np2=\r\np3=vier\r\np4=fuenf\r\np=sieben\r\n");
  CWinApp& app = profile.app;
  const std::string& ini = profile.ini;

  CHistoryCombo combo;
  Make(combo);
  EXPECT_EQ(std::string(combo.LoadHistory(nullptr, "p")), "");
  EXPECT_EQ(std::string(combo.LoadHistory("", "p")), "");
  // Loading stops at the empty p2; the text last shown is not in the list and shows in the edit field.
  EXPECT_EQ(std::string(combo.LoadHistory("Suche", "p")), "sieben");
  EXPECT_EQ(Entries(combo), (std::vector<std::string>{"eins", "zwei"}));
  EXPECT_EQ(Shown(combo), "sieben");
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);

  // Six entries saved, then three: p3 to p5 go, other keys stay.
  WriteBytes(ini, "[Suche]\r\np0=a\r\np1=b\r\np2=c\r\np3=d\r\np4=e\r\np5=f\r\np6=\r\np=a\r\nanders=x\r\n");
  EXPECT_EQ(std::string(combo.LoadHistory("Suche", "p")), "a");
  EXPECT_EQ(combo.GetCurSel(), 0);
  // The list now holds a, b and c. Saving puts the field's text "b" on top, and as b is already
  // there it moves instead of pushing c out: p0=b, p1=a, p2=c.
  combo.SetMaxHistoryItems(3);
  combo.SetWindowText("b");
  combo.SaveHistory(1);
  EXPECT_EQ(std::string(app.GetProfileString("Suche", "p0")), "b");
  EXPECT_EQ(std::string(app.GetProfileString("Suche", "p1")), "a");
  EXPECT_EQ(std::string(app.GetProfileString("Suche", "p2")), "c");
  // The default "-" tells a deleted key from one that is there but empty.
  for (const char* gone : {"p3", "p4", "p5"}) EXPECT_EQ(std::string(app.GetProfileString("Suche", gone, "-")), "-") << gone;
  EXPECT_EQ(std::string(app.GetProfileString("Suche", "p")), "b");
  EXPECT_EQ(std::string(app.GetProfileString("Suche", "anders")), "x");

  // Clearing removes the bound keys and the current value; without a binding nothing is touched.
  combo.ClearHistory(1);
  EXPECT_EQ(combo.GetCount(), 0);
  for (const char* gone : {"p0", "p1", "p2", "p"}) EXPECT_EQ(std::string(app.GetProfileString("Suche", gone, "-")), "-") << gone;
  EXPECT_EQ(std::string(app.GetProfileString("Suche", "anders")), "x");
  CHistoryCombo unbound;
  Make(unbound);
  unbound.AddString("x");
  unbound.SaveHistory(1);
  // The first box's clearing has already removed p0, so finding it here would mean that the
  // unbound box had written.
  EXPECT_EQ(ReadBytes(ini).find("p0"), std::string::npos);
}

// The key of the current value is the name passed in, as "Aktuell" is; without one it is the
// prefix itself, as "p" in the test above; with an empty prefix it is "Last".
TEST_F(HistoryComboTest, CurrentValueKeyFallsBackToThePrefixThenLast) {
  ProfileApp profile("[A]\r\n0=eins\r\n1=zwei\r\nLast=zwei\r\n[B]\r\nx0=drei\r\nAktuell=drei\r\n");
  CHistoryCombo combo;
  Make(combo);
  EXPECT_EQ(std::string(combo.LoadHistory("A", "")), "zwei");
  EXPECT_EQ(combo.GetCurSel(), 1);
  EXPECT_EQ(std::string(combo.LoadHistory("B", "x", 1, "Aktuell")), "drei");
  EXPECT_EQ(combo.GetCurSel(), 0);
  // Without saveCurrent the result is the value that ended the loop.
  EXPECT_EQ(std::string(combo.LoadHistory("B", "x", 0)), "");
}

TEST_F(HistoryComboTest, TextFormsSplitAtDelimiterRunsAndJoinWithCrLf) {
  CHistoryCombo combo;
  Make(combo);
  combo.LoadHistoryFromText("eins\r\n\r\nzwei\ndrei", "vier");
  EXPECT_EQ(Entries(combo), (std::vector<std::string>{"eins", "zwei", "drei"}));
  EXPECT_EQ(Shown(combo), "vier");
  // Leading, trailing and doubled delimiters make no empty rows. The last text "b" is found in row
  // 1 and selected there, not moved to the top.
  combo.LoadHistoryFromText(";a;;b;", "b", ";");
  EXPECT_EQ(Entries(combo), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(combo.GetCurSel(), 1);
  combo.LoadHistoryFromText("", "x");  // nothing changes
  EXPECT_EQ(combo.GetCount(), 2);

  CString joined = "alt";
  combo.SetWindowText("neu");
  EXPECT_EQ(std::string(combo.SaveHistoryToText(joined, 1, nullptr)), "neu");
  EXPECT_EQ(std::string(joined), "neu\r\na\r\nb");
  EXPECT_EQ(std::string(combo.SaveHistoryToText(joined, 0, "|")), "neu");
  EXPECT_EQ(std::string(joined), "neu|a|b");
  combo.ResetContent();
  combo.SaveHistoryToText(joined, 0, nullptr);
  EXPECT_EQ(std::string(joined), "");
}

// The archive's bytes: the count, each entry newest first, the text last shown.
std::string Stored(CHistoryCombo& combo) {
  CMemFile file;
  {
    // The inner block ends the archive before the length is read, because its destructor flushes
    // the buffered bytes into the file.
    CArchive ar(&file, CArchive::store);
    combo.Serialize(ar);
  }
  std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// The bytes are taken by value because the memory file reads from a writable buffer, which must
// outlive both file and archive.
void Load(CHistoryCombo& combo, std::string bytes) {
  CMemFile file(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  combo.Serialize(ar);
}

TEST_F(HistoryComboTest, ArchiveFormRoundTripsAndRefusesDamage) {
  CHistoryCombo combo;
  Make(combo);
  combo.AddString("alt");
  combo.AddString("neu");
  combo.SetWindowText("");
  // Eleven bytes: two for the count, four for each entry with its length byte, one for the empty
  // last text. "\x03" stands apart from "alt" because the a would otherwise be read as another hex
  // digit.
  EXPECT_EQ(Stored(combo), std::string("\x02\x00" "\x03neu" "\x03" "alt" "\x00", 11));

  // Single-byte and 16-bit texts; a last text that is no entry shows in the edit field.
  CHistoryCombo loaded;
  Make(loaded);
  // FF FE FF announces a 16-bit text, followed by its length in characters. The 21 bytes are 2 for
  // the count, 4 for "neu", 10 for "alt" and 5 for "zeit".
  Load(loaded, std::string("\x02\x00" "\x03neu" "\xFF\xFE\xFF\x03" "a\0l\0t\0" "\x04zeit", 21));
  EXPECT_EQ(Entries(loaded), (std::vector<std::string>{"neu", "alt"}));
  EXPECT_EQ(Shown(loaded), "zeit");
  // Saving first adds the field's "zeit" as the newest entry, so the reloaded last text now
  // matches row 0.
  Load(loaded, Stored(loaded));
  EXPECT_EQ(Entries(loaded), (std::vector<std::string>{"zeit", "neu", "alt"}));
  EXPECT_EQ(loaded.GetCurSel(), 0);

  // A count beyond the entries that are there: the archive's exception, and an empty box.
  EXPECT_TRUE(testsupport::Raises<CArchiveException>([&] { Load(loaded, std::string("\x03\x00\x01x\x01y", 6)); }));
  EXPECT_EQ(loaded.GetCount(), 0);
}

TEST_F(HistoryComboTest, RecentFileListFillsTheBoxInItsOrder) {
  CRecentFileList recent(0, "Recent File List", "File%d", 3);
  recent[0] = "/daten/b.sig";
  recent[2] = "/daten/a.sig";
  CHistoryCombo combo;
  Make(combo);
  combo.AddString("weg");
  EXPECT_EQ(std::string(combo.LoadHistory(static_cast<CRecentFileList*>(nullptr))), "");
  EXPECT_EQ(combo.GetCount(), 1);
  EXPECT_EQ(std::string(combo.LoadHistory(&recent, 1)), "/daten/b.sig");
  // The unset slot 1 keeps its place as an empty row, and "weg" is gone: the list is replaced, not
  // added to.
  EXPECT_EQ(Entries(combo), (std::vector<std::string>{"/daten/b.sig", "", "/daten/a.sig"}));
}

}  // namespace
