/*
 * Reads the sample resources of two modules, the test program and a library, through the
 * Windows-style resource calls. Strings are checked per module; dialog template, accelerators and
 * tool bar are found, locked and compared word by word at fixed byte offsets with the help of
 * WordAt and DwordAt. One further test creates a real dialog from its template and looks at the
 * finished controls.
 */
#include <cstring>
#include <string>

#include "platform/base/lasterror.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resource.h"
#include "resources/sample.h"
#include "uifixture.h"

// Declared outside the unnamed namespace, since inside it the function would get internal linkage
// and could not refer to a definition in another module.
HINSTANCE OtherResourceModule();

namespace {

// Puts a little-endian word together from single bytes, so the offset, counted in bytes, needs no
// alignment. Nothing checks the range; callers must stay inside the resource.
WORD WordAt(const BYTE* p, size_t offset) { return static_cast<WORD>(p[offset] | (p[offset + 1] << 8)); }
// The low word comes first: bytes 40 00 C8 80 give 0x80C80040. The cast comes before the shift, so
// that the high word is not shifted into an int's sign bit.
DWORD DwordAt(const BYTE* p, size_t offset) { return WordAt(p, offset) | (static_cast<DWORD>(WordAt(p, offset + 2)) << 16); }

// IDS_SHARED exists in both modules with different texts, so a lookup that searched the wrong
// module would show.
TEST(Resources, EachModuleLoadsOnlyItsOwnStrings) {
  const HINSTANCE program = QmThisModule(), library = OtherResourceModule();
  ASSERT_NE(program, library);
  struct Case {
    HINSTANCE module;
    UINT id;
    const char* text;  // null: not found
  } cases[] = {
      {program, IDS_GREETING, "Gr\xFC\xDF" "e aus dem Programm"},
      {program, IDS_SHARED, "Programm: \"zitiert\""},
      {library, IDS_SHARED, "Bibliothek"},
      {library, 2101, "nur in der Bibliothek"},
      {program, 2101, nullptr},
      {library, IDS_ONLY_HERE, nullptr},
      {nullptr, IDS_GREETING, nullptr},
  };
  for (const Case& c : cases) {
    // Starts non-empty, so the empty string expected after a failed lookup must have been written
    // by LoadString.
    char buffer[64] = "x";
    const int n = LoadString(c.module, c.id, buffer, sizeof buffer);
    if (c.text) {
      EXPECT_STREQ(buffer, c.text) << c.id;
      EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)));
    } else {
      EXPECT_EQ(n, 0) << c.id;
      EXPECT_STREQ(buffer, "");
    }
  }
  // Room for four characters and the terminator: the text is cut, and the result counts the
  // characters copied, not the full length.
  char small[5];
  EXPECT_EQ(LoadString(program, IDS_GREETING, small, sizeof small), 4);
  EXPECT_STREQ(small, "Gr\xFC\xDF");
}

TEST(Resources, CStringLoadsFromTheCurrentResourceModule) {
  // Put back at the end, so that later tests find the resource handle unchanged; the EXPECT checks
  // in between do not return early.
  const HINSTANCE saved = AfxGetResourceHandle();
  AfxSetResourceHandle(QmThisModule());
  CString text("unchanged");
  EXPECT_FALSE(text.LoadString(2101));
  // A failed load keeps the string's old text, unlike the buffer form above, which is emptied.
  EXPECT_STREQ(text, "unchanged");
  EXPECT_TRUE(text.LoadString(IDS_SHARED));
  EXPECT_STREQ(text, "Programm: \"zitiert\"");
  AfxSetResourceHandle(OtherResourceModule());
  EXPECT_TRUE(text.LoadString(IDS_SHARED));
  EXPECT_STREQ(text, "Bibliothek");
  AfxSetResourceHandle(saved);
}

TEST(Resources, DialogTemplateIsStoredInTheSystemLayout) {
  HRSRC found = FindResource(QmThisModule(), MAKEINTRESOURCE(IDD_SMALL), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  const BYTE* t = static_cast<const BYTE*>(LockResource(LoadResource(QmThisModule(), found)));
  ASSERT_NE(t, nullptr);
  // DIALOG without STYLE: popup, border, system menu; CAPTION adds the caption; FONT adds DS_SETFONT.
  EXPECT_EQ(DwordAt(t, 0), 0x80C80040u);
  // The style and the extended style take four bytes each, so the item count is at 8, followed by
  // x, y, width and height as words.
  EXPECT_EQ(WordAt(t, 8), 1);  // one item
  EXPECT_EQ(WordAt(t, 10), 10);
  EXPECT_EQ(WordAt(t, 12), 20);
  EXPECT_EQ(WordAt(t, 14), 100);
  EXPECT_EQ(WordAt(t, 16), 40);
  EXPECT_EQ(WordAt(t, 18), 0);  // no menu
  EXPECT_EQ(WordAt(t, 20), 0);  // default class
  const char16_t caption[] = u"Klein";
  // Six units, the terminating zero included, so the caption fills bytes 22 to 33 and the point
  // size follows at 34.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(WordAt(t, 22 + 2 * i), caption[i]);
  EXPECT_EQ(WordAt(t, 34), 10);  // point size, then "Arial"
  size_t item = 36 + 2 * 6;
  // Items start on a four-byte boundary. Here 36 + 12 = 48 is already a multiple of four, so
  // rounding changes nothing; a font name one letter longer would end at 50 and move the item to
  // 52.
  item = (item + 3) & ~size_t(3);
  // PUSHBUTTON: child, visible, tab stop; 0xFFFF 0x0080 is the button class; the text in UTF-16.
  EXPECT_EQ(DwordAt(t, item), 0x50010000u);
  // Within the item, two style fields and four position words take 16 bytes before the id.
  EXPECT_EQ(WordAt(t, item + 16), IDOK);
  EXPECT_EQ(WordAt(t, item + 18), 0xFFFF);
  EXPECT_EQ(WordAt(t, item + 20), 0x0080);
  // The text starts at item + 22, so this is its seventh UTF-16 unit.
  EXPECT_EQ(WordAt(t, item + 22 + 2 * 6), u'ß');

  EXPECT_EQ(FindResource(QmThisModule(), MAKEINTRESOURCE(999), RT_DIALOG), nullptr);
  // Must directly follow the failed lookup, before another call can replace the last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(FindResource(OtherResourceModule(), MAKEINTRESOURCE(IDD_SMALL), RT_DIALOG), nullptr);
  // A name of the form "#101" stands for the decimal id 101.
  EXPECT_NE(FindResource(QmThisModule(), "#101", RT_DIALOG), nullptr);
}

// Creating a dialog needs the user interface set up by the fixture; the tests that only read
// resource data do without it.
class ResourceDialogs : public UiTest {};

TEST_F(ResourceDialogs, ComboBoxStatementsTakeTheKindTheirStyleNames) {
  CDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_COMBOS, nullptr));
  const struct {
    int id;
    DWORD kind;
  } cases[] = {{1, CBS_SIMPLE}, {2, CBS_DROPDOWN}, {3, CBS_DROPDOWNLIST}, {4, CBS_SIMPLE}};
  for (const auto& c : cases) {
    CWnd* combo = dialog.GetDlgItem(c.id);
    ASSERT_NE(combo, nullptr) << c.id;
    // The low two bits hold the kind as a number from 1 to 3, not as separate flags:
    // CBS_DROPDOWNLIST (3) contains the bits of both others, so the masked value is compared as a
    // whole.
    EXPECT_EQ(combo->GetStyle() & 3, c.kind) << c.id;
    EXPECT_TRUE(combo->GetStyle() & WS_TABSTOP) << c.id;
  }
  // Only the drop-down with an edit field and the simple box have a field to type into.
  EXPECT_NE(dialog.GetDlgItem(2)->GetWindow(GW_CHILD), nullptr);
  EXPECT_EQ(dialog.GetDlgItem(3)->GetWindow(GW_CHILD), nullptr);
  dialog.DestroyWindow();
}

TEST(Resources, AcceleratorsAndToolBarsInTheSystemLayout) {
  HRSRC accel = FindResource(QmThisModule(), MAKEINTRESOURCE(IDR_SAMPLE_ACCEL), RT_ACCELERATOR);
  ASSERT_NE(accel, nullptr);
  // Three entries of eight bytes: flags, key, id and a padding word that is not compared.
  // Asserted, so that the reads below stay inside the resource.
  ASSERT_EQ(SizeofResource(QmThisModule(), accel), 24u);
  const BYTE* a = static_cast<const BYTE*>(LockResource(LoadResource(QmThisModule(), accel)));
  // Flags 0x00 mean a character code, and 0x0F is Ctrl+O. 0x0B joins virtual key (1), no invert
  // (2) and Ctrl (8). 0x81 is a virtual key with 0x80 marking the last entry.
  struct Entry {
    WORD flags, key, id;
  } expected[] = {{0x00, 0x0F, ID_FILE_OPEN}, {0x0B, 'S', ID_FILE_SAVE}, {0x81, VK_F1 + 4, ID_VIEW_ZOOM}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(WordAt(a, 8 * i), expected[i].flags) << i;
    EXPECT_EQ(WordAt(a, 8 * i + 2), expected[i].key) << i;
    EXPECT_EQ(WordAt(a, 8 * i + 4), expected[i].id) << i;
  }
  HRSRC bar = FindResource(QmThisModule(), MAKEINTRESOURCE(IDR_SAMPLE_TOOLBAR), RT_TOOLBAR);
  ASSERT_NE(bar, nullptr);
  const BYTE* b = static_cast<const BYTE*>(LockResource(LoadResource(QmThisModule(), bar)));
  // Version, button width, button height and item count, then one id per item. The separator is
  // stored as id 0 and counts as an item, hence 3.
  const WORD words[] = {1, 16, 15, 3, ID_FILE_OPEN, 0, ID_FILE_SAVE};
  for (size_t i = 0; i < std::size(words); ++i) EXPECT_EQ(WordAt(b, 2 * i), words[i]) << i;
}

}  // namespace
