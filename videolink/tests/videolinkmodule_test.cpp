// Videolink's module and resources: its texts, its dialogs, bars, tool bars, bitmaps and menus, each taken
// from the library's own module whatever the program's resources hold under the same ids.
#include "videolink/player/videolinkmodule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/resource.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "videolink/player/videolinkbars.h"
#include "videolink/player/videolinkdialog.h"

namespace {

// The hook is a plain function without a context argument, so its count has to live outside the
// fixture.
int g_moduleReports = 0;
int CountReport(const char*, LONG, BOOL) {
  ++g_moduleReports;
  return 0;
}

// Sets up the toolkit and a parent window for the dialogs and bars, and counts reports instead of
// letting them through. The toolkit is started before the window is created, and scripts left by
// an earlier test are dropped.
class VideolinkModule : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    uitest::ClearScripts();
    m_previousHook = KvtSetAssertHook(&CountReport);
    g_moduleReports = 0;
    ASSERT_TRUE(m_parent.CreateEx(0, "STATIC", "Spieler", WS_POPUP, CRect(0, 0, 600, 400), nullptr, 0));
  }
  void TearDown() override {
    m_parent.DestroyWindow();
    KvtSetAssertHook(m_previousHook);
    // A dialog that opened without a script for it fails the test here, even if the test itself
    // did not notice.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  }
  KvtAssertHook m_previousHook = nullptr;
  CWnd m_parent;
};

// ---- texts ----

TEST_F(VideolinkModule, TextsComeFromTheLibrarysTableAsTheyStand) {
  // The texts are compared byte for byte, spelling mistakes included. Umlauts are single bytes,
  // and a literal is split after an escape such as \xDF when the next letter is a hex digit,
  // because the compiler would otherwise read that letter as part of the escape.
  struct Case {
    UINT id;
    const char* text;
  } cases[] = {
      {22110, "KEIN VIDEO"},
      {22104, "Dateiname"},
      {23568, "Originalgr\xF6\xDF" "e"},
      {23791, "Dekomprmiert"},
      {22070, "Filter konnte nicht erzeugt werden.\nNicht gen\xFCgend freier Arbeitsspeicher."},
      {22072, "Multiplexer konnte nicht erzeugt werden.\nNicht gen\xFCgend freier Arbeitspeicher."},
      {22078, "Die Bildwiederhohlrate des Aufnahmeger\xE4tes konnte nicht ermittelt werden."},
      {22100, "Ihr digitaler Videotreiber ist inkompatibel\nzu der aktuellen Version von QUILMARA.\nSie m\xFCssen ihren "
              "Treiber mit dem \"Kaltwinde digital video driver SDK\" Version %d.x aktualisieren."},
      {22173, "Archivieren nach %s..."},
      {23728, "Erfassung gestoppt"},
      {23739, "Filter ohne Audio - wiederhergestellt"},
      {23781, "Digitales Video"},
      {23786, "DV Archivierung abgebr."},
      {23792, "Kaltwinde Video Monitor"},
      {22102, ""},  // not in the table
      {1, ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(VideolinkLoadString(c.id), c.text) << c.id;
  EXPECT_NE(VideolinkLoadString(22096).Find("Endcode gefundfen werden.\nDie Datei kann nicht angezeigt  werden."), -1);
  // The line end closing this text is a carriage return and a line feed, while the breaks inside
  // it are bare line feeds; loading must not convert either.
  EXPECT_EQ(VideolinkLoadString(22105).Right(2), "\r\n");
  EXPECT_NE(VideolinkLoadString(22105).Find("\n\nMelden Sie sich"), -1);
}

TEST_F(VideolinkModule, ATextLongerThan2047CharactersIsCut) {
  const std::string longText(3000, 'v');
  // Two cases around the limit: 3000 characters lose their tail, and exactly 2047 come back whole.
  // The entry with id 0 ends the table.
  const QmResourceString strings[] = {{22110, longText.c_str(), static_cast<int>(longText.size())},
                                      {22111, longText.c_str(), 2047},
                                      {0, nullptr, 0}};
  const QmResourceEntry entries[] = {{nullptr, nullptr, nullptr, 0}};
  const QmResourceTables tables = {entries, strings};
  // While this object lives, its tables stand in for the library's own under the same module
  // handle; the end of the scope takes them away again.
  QmResourceRegistrar fixture(&tables, VideolinkGetLibInstance());
  EXPECT_EQ(VideolinkLoadString(22110), CString(longText.substr(0, 2047).c_str()));
  EXPECT_EQ(VideolinkLoadString(22111).GetLength(), 2047);
}

// ---- isolation from the program's own resources ----

TEST_F(VideolinkModule, TheProgramAndTheLibraryNeverFindEachOthersResources) {
  // The library's, through its wrappers and its loader.
  EXPECT_STREQ(VideolinkLoadString(22110), "KEIN VIDEO");
  // The ids 22110, 8 and 6 exist in both the program and the library with different contents, so a
  // lookup in the wrong module shows up as the wrong text.
  CVideolinkMenu menu;
  ASSERT_TRUE(menu.LoadMenu(8));
  CString text;
  menu.GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Ans&icht");
  CString caption;
  // The script has to be in place before DoModal, which returns only once the dialog has been
  // ended.
  uitest::OnDialog(6, [&](uitest::DialogDriver& dialog) {
    caption = dialog.Caption();
    dialog.End(IDOK);
  });
  CVideolinkDialog properties(6, &m_parent);
  EXPECT_EQ(properties.DoModal(), IDOK);
  EXPECT_STREQ(caption, "Video Eigenschaften");

  // The program's, through the framework's own loaders.
  CString own;
  ASSERT_TRUE(own.LoadString(22110));
  EXPECT_STREQ(own, "PROGRAMMTEXT");
  CMenu ownMenu;
  ASSERT_TRUE(ownMenu.LoadMenu(8));
  ownMenu.GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Programm");
  uitest::OnDialog(6, [&](uitest::DialogDriver& dialog) {
    caption = dialog.Caption();
    dialog.End(IDCANCEL);
  });
  // The same id through the framework's class gives the program's dialog. It is ended with
  // IDCANCEL, so its result cannot be mistaken for that of the library's dialog.
  CDialog ownDialog(6, &m_parent);
  EXPECT_EQ(ownDialog.DoModal(), IDCANCEL);
  EXPECT_STREQ(caption, "Programmdialog");
  // What only the library has, the program does not find.
  CMenu notOwn;
  EXPECT_FALSE(notOwn.LoadMenu(7));
  EXPECT_FALSE(own.LoadString(22104));
}

// ---- dialogs ----

TEST_F(VideolinkModule, DoModalBindsTheTemplateOnceAndAMissingOneGivesMinusOne) {
  // Counts the dialogs that really came up, so a DoModal that returned without showing anything
  // would be noticed.
  int runs = 0;
  // Scripts one run of dialog 6; it is called before each DoModal that is expected to show the
  // dialog.
  auto expectRun = [&] {
    uitest::OnDialog(6, [&](uitest::DialogDriver& dialog) {
      ++runs;
      dialog.End(IDOK);
    });
  };
  CVideolinkDialog dialog(6, &m_parent);
  expectRun();
  EXPECT_EQ(dialog.DoModal(), IDOK);
  {
    // The library's templates are gone now: the object bound its template already, a new one cannot.
    const QmResourceEntry entries[] = {{nullptr, nullptr, nullptr, 0}};
    const QmResourceString strings[] = {{0, nullptr, 0}};
    const QmResourceTables empty = {entries, strings};
    // Empty tables take the place of the library's for this block only.
    QmResourceRegistrar without(&empty, VideolinkGetLibInstance());
    expectRun();
    EXPECT_EQ(dialog.DoModal(), IDOK);
    CVideolinkDialog fresh(6, &m_parent);
    // No script is set for this one, since without a template no dialog comes up.
    EXPECT_EQ(fresh.DoModal(), -1);
  }
  EXPECT_EQ(runs, 2);
  CVideolinkDialog missing(99, &m_parent);
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_FALSE(missing.Create(99, &m_parent));
  uitest::ClearScripts();
}

// A dialog template's header and items as stored (DLGTEMPLATE, then DLGITEMTEMPLATEs on 4-byte bounds).
struct TemplateItem {
  DWORD style;
  short x, y, cx, cy;
  WORD id;
};
struct Template {
  DWORD style;
  short cx, cy;
  std::u16string caption;
  WORD pointSize;
  std::u16string font;
  std::vector<TemplateItem> items;
};

// Walks the stored template with one running offset. Each read moves the offset on, so fields that
// are not wanted must still be read, and the order of the calls has to follow the stored layout. A
// missing template fails the test and gives an empty result.
Template ReadTemplate(UINT id) {
  const HINSTANCE module = VideolinkGetLibInstance();
  HRSRC found = FindResource(module, MAKEINTRESOURCE(id), RT_DIALOG);
  EXPECT_NE(found, nullptr);
  if (!found) return {};
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  size_t at = 0;
  // Puts the low byte first and reads byte by byte, so neither the alignment of the data nor the
  // byte order of the machine matters.
  auto word = [&]() {
    WORD w = static_cast<WORD>(data[at] | (data[at + 1] << 8));
    at += 2;
    return w;
  };
  auto dword = [&]() {
    // The low word is stored first, so it is fetched in a statement of its own before the high
    // one.
    DWORD low = word();
    return low | (static_cast<DWORD>(word()) << 16);
  };
  auto text = [&]() {
    std::u16string s;
    // A menu, class or title can be a number instead of a text: the word 0xFFFF, then one word
    // with the value. Both are skipped and the result is empty. Otherwise the text runs to a zero
    // word, which is consumed too, so an empty text takes two bytes.
    if (data[at] == 0xFF && data[at + 1] == 0xFF) {
      at += 4;  // an ordinal
      return s;
    }
    while (WORD c = word()) s += static_cast<char16_t>(c);
    return s;
  };
  Template t;
  t.style = dword();
  dword();  // extended style
  const WORD count = word();
  // The position of the dialog, which the tests do not compare.
  word();
  word();
  t.cx = static_cast<short>(word());
  t.cy = static_cast<short>(word());
  text();  // menu
  text();  // class
  t.caption = text();
  // Size and font are stored only with this style; reading them without it would eat into the
  // first item.
  if (t.style & DS_SETFONT) {
    t.pointSize = word();
    t.font = text();
  }
  for (WORD i = 0; i < count; ++i) {
    // Items start on multiples of four from the beginning of the template: an offset of 18 becomes
    // 20, and 20 stays.
    at = (at + 3) & ~size_t{3};
    TemplateItem item;
    item.style = dword();
    dword();
    item.x = static_cast<short>(word());
    item.y = static_cast<short>(word());
    item.cx = static_cast<short>(word());
    item.cy = static_cast<short>(word());
    item.id = word();
    text();  // class
    text();  // title
    const WORD extra = word();  // creation data
    // The creation data is skipped by its byte count, or the next item would be read from the
    // middle of it.
    at += extra;
    t.items.push_back(item);
  }
  return t;
}

TEST_F(VideolinkModule, ThePropertiesAndBarTemplatesAreLaidOutAsThePlayersExpect) {
  const Template properties = ReadTemplate(6);
  EXPECT_EQ(properties.caption, u"Video Eigenschaften");
  EXPECT_EQ(properties.cx, 186);
  EXPECT_EQ(properties.cy, 74);
  EXPECT_EQ(properties.pointSize, 8);
  EXPECT_EQ(properties.font, u"MS Sans Serif");
  // Stops the test here on a different count, since the loop below indexes three items.
  ASSERT_EQ(properties.items.size(), 3u);
  // Positions and sizes are in dialog units as the template stores them, not in pixels.
  const struct {
    WORD id;
    short x, y, cx, cy;
  } expected[] = {{1, 68, 53, 50, 14}, {14, 7, 7, 111, 43}, {15, 124, 7, 55, 43}};
  for (size_t i = 0; i < 3; ++i) {
    const TemplateItem& item = properties.items[i];
    EXPECT_EQ(item.id, expected[i].id);
    EXPECT_EQ(item.x, expected[i].x) << item.id;
    EXPECT_EQ(item.y, expected[i].y) << item.id;
    EXPECT_EQ(item.cx, expected[i].cx) << item.id;
    EXPECT_EQ(item.cy, expected[i].cy) << item.id;
  }
  for (UINT bar : {1u, 2u}) {
    const Template t = ReadTemplate(bar);
    // The mask singles out three styles: a bar must be a child window and neither a popup nor
    // captioned.
    EXPECT_EQ(t.style & (WS_CHILD | WS_POPUP | WS_CAPTION), static_cast<DWORD>(WS_CHILD)) << bar;
    EXPECT_EQ(t.font, u"Times New Roman") << bar;
    EXPECT_EQ(t.pointSize, 14) << bar;
    EXPECT_EQ(t.cy, 10) << bar;
  }
  EXPECT_EQ(ReadTemplate(1).cx, 74);
  EXPECT_EQ(ReadTemplate(2).cx, 173);
  for (UINT placeholder : {3u, 4u, 5u}) {
    const Template t = ReadTemplate(placeholder);
    EXPECT_EQ(t.cx, 186) << placeholder;
    EXPECT_EQ(t.cy, 95) << placeholder;
  }
}

// ---- bars ----

TEST_F(VideolinkModule, DialogBarsHoldTheirTextAcrossTheBar) {
  const struct {
    UINT templateId;
    int control;
    bool across;
  } cases[] = {{1, 13, true}, {2, 12, true}};
  for (const auto& c : cases) {
    CVideolinkDialogBar bar;
    ASSERT_TRUE(bar.Create(&m_parent, c.templateId, CBRS_TOP, 700 + c.templateId)) << c.templateId;
    CWnd* text = bar.GetDlgItem(c.control);
    ASSERT_NE(text, nullptr) << c.templateId;
    CRect barRect, textRect;
    bar.GetClientRect(&barRect);
    text->GetWindowRect(&textRect);
    // GetWindowRect gives screen coordinates, so the rectangle is brought into the bar's own
    // before the two are compared.
    bar.ScreenToClient(&textRect);
    EXPECT_EQ(textRect, barRect) << c.templateId;
    EXPECT_EQ(CSize(bar.m_sizeDefault), barRect.Size()) << c.templateId;
    // Each bar has only its own text control; the id used by the other template must not be found.
    EXPECT_EQ(bar.GetDlgItem(c.control == 13 ? 12 : 13), nullptr);
  }
  EXPECT_EQ(g_moduleReports, 0);
  // No template of that name, or none named: reported preconditions.
  CVideolinkDialogBar missing, unnamed;
  EXPECT_FALSE(missing.Create(&m_parent, 99, CBRS_TOP, 710));
  // The count runs on from the 0 checked above: one report for the missing template and a second
  // for the null name.
  EXPECT_EQ(g_moduleReports, 1);
  EXPECT_FALSE(unnamed.Create(&m_parent, static_cast<LPCSTR>(nullptr), CBRS_TOP, 711));
  EXPECT_EQ(g_moduleReports, 2);
}

TEST_F(VideolinkModule, ToolBarsTakeTheirButtonsSizesAndImagesFromTheLibrary) {
  // A button is 7 pixels larger than its image in both directions: 16 x 15 gives 23 x 22, and 48 x
  // 45 gives 55 x 52.
  const struct {
    UINT id;
    int buttons;
    SIZE button, image;
  } cases[] = {{7, 2, {23, 22}, {16, 15}},
               {8, 4, {23, 22}, {16, 15}},
               {9, 6, {23, 22}, {16, 15}},
               {10, 2, {23, 22}, {16, 15}},
               {11, 4, {55, 52}, {48, 45}}};
  for (const auto& c : cases) {
    CVideolinkToolBar bar;
    ASSERT_TRUE(bar.Create(&m_parent)) << c.id;
    ASSERT_TRUE(bar.LoadToolBar(c.id)) << c.id;
    EXPECT_EQ(bar.GetCount(), c.buttons) << c.id;
    EXPECT_EQ(bar.GetButtonSize().cx, c.button.cx) << c.id;
    EXPECT_EQ(bar.GetButtonSize().cy, c.button.cy) << c.id;
    EXPECT_EQ(bar.GetImageSize().cx, c.image.cx) << c.id;
    EXPECT_EQ(bar.GetImageSize().cy, c.image.cy) << c.id;
    // The bitmap holds exactly one image per button.
    CVideolinkBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmap(c.id)) << c.id;
    BITMAP info{};
    ASSERT_NE(bitmap.GetBitmap(&info), 0) << c.id;
    // For tool bar 9 with its six buttons that is 6 x 16 = 96 pixels. The bitmap has the same id
    // as the tool bar, so a new button needs a new image in the strip.
    EXPECT_EQ(info.bmWidth, c.image.cx * c.buttons) << c.id;
    EXPECT_EQ(info.bmHeight, c.image.cy) << c.id;
  }
  CVideolinkToolBar transport;
  ASSERT_TRUE(transport.Create(&m_parent));
  ASSERT_TRUE(transport.LoadToolBar(8));
  // The same command ids as the first four items of the "Abspielen" menu, so buttons and menu
  // items send the same commands.
  const UINT ids[] = {32794, 32795, 32796, 32797};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(transport.GetItemID(i), ids[i]);
  EXPECT_EQ(g_moduleReports, 0);
  // Ids count per resource type: 11 is a tool bar as well as a cursor.
  EXPECT_NE(FindResource(VideolinkGetLibInstance(), MAKEINTRESOURCE(11), RT_GROUP_CURSOR), nullptr);
}

TEST_F(VideolinkModule, AToolBarOfAnotherVersionOrWithoutItsBitmapFails) {
  const unsigned char version2[] = {2, 0, 16, 0, 15, 0, 1, 0, 0x1A, 0x80};
  const unsigned char noBitmap[] = {1, 0, 16, 0, 15, 0, 3, 0, 0x1A, 0x80, 0x1B, 0x80, 0x1C, 0x80};
  // These entries replace the library's whole table, not just single ids, and the entry of nulls
  // ends it. Neither tool bar gets a bitmap.
  const QmResourceEntry entries[] = {
      {RT_TOOLBAR, MAKEINTRESOURCE(20), version2, sizeof version2},
      {RT_TOOLBAR, MAKEINTRESOURCE(21), noBitmap, sizeof noBitmap},
      {nullptr, nullptr, nullptr, 0},
  };
  const QmResourceString strings[] = {{0, nullptr, 0}};
  const QmResourceTables tables = {entries, strings};
  QmResourceRegistrar fixture(&tables, VideolinkGetLibInstance());
  CVideolinkToolBar bar;
  ASSERT_TRUE(bar.Create(&m_parent));
  EXPECT_FALSE(bar.LoadToolBar(20));
  // The other version is reported, not just refused.
  EXPECT_EQ(g_moduleReports, 1);
  EXPECT_FALSE(bar.LoadToolBar(21));  // the buttons are there, the images are not
  // A load that fails over its images keeps the buttons it has already set, so a false result does
  // not mean the bar was left unchanged.
  EXPECT_EQ(bar.GetCount(), 3);
  EXPECT_EQ(bar.GetItemID(2), 32796u);
  EXPECT_FALSE(bar.LoadToolBar(22));  // missing: no report
  EXPECT_FALSE(bar.LoadToolBar(static_cast<LPCSTR>(nullptr)));
  // One more report over the last three loads together.
  EXPECT_EQ(g_moduleReports, 2);
  CVideolinkBitmap bitmap;
  // Bitmap 8 belongs to the library but is hidden while the tables above are registered.
  EXPECT_FALSE(bitmap.LoadBitmap(8));
}

TEST_F(VideolinkModule, MappedBitmapsAndMenusComeFromTheLibrary) {
  CVideolinkBitmap mapped;
  EXPECT_TRUE(mapped.LoadMappedBitmap(9));
  CVideolinkMenu missing;
  // 6 is a dialog in the library but not a menu.
  EXPECT_FALSE(missing.LoadMenu(6));
}

// ---- the players' menu ----

TEST_F(VideolinkModule, TheMenuBarHoldsThePlayersCommandsInOrder) {
  CVideolinkMenu menu;
  ASSERT_TRUE(menu.LoadMenu(8));
  struct Item {
    UINT id;  // 0: a separator
    const char* text;
  };
  // The ids do not rise steadily: 32806, the normal speed, stands between 32799 and 32800. Order
  // is therefore checked by position, and separators count as positions. Literals are split after
  // an escape here too, as in "Zur\xFC" "ck", because c is a hex digit.
  const struct {
    const char* title;
    std::vector<Item> items;
  } popups[] = {
      {"Ans&icht",
       {{32787, "&Alle Werkzeuge"},
        {32788, "&Minimale Werkzeuge"},
        {32789, "&Keine Werkzeuge"},
        {0, ""},
        {32791, "&Halbe Gr\xF6\xDF" "e"},
        {32792, "&Originalgr\xF6\xDF" "e"},
        {32793, "&Doppelte Gr\xF6\xDF" "e"},
        {0, ""},
        {32807, "&Zoom zur\xFC" "cksetzen"},
        {32808, "Lautsprecher Ein/Aus"},
        {0, ""},
        {32810, "&Video-Einstellungen"}}},
      {"Abspielen",
       {{32794, "&Start"},
        {32795, "P&ause"},
        {32796, "&Zur\xFC" "ck zum Anfang der Aufnahme"},
        {32797, "Zum &Ende der Aufnahme"},
        {0, ""},
        {32798, "Geschwindigkeit 1/4x"},
        {32799, "Geschwindigkeit 1/2x"},
        {32806, "Geschwindigkeit 1x"},
        {32800, "Geschwindigkeit 2x"},
        {32801, "Geschwindigkeit 4x"},
        {32802, "Geschwindigkeit 8x"},
        {0, ""},
        {32804, "&Vorheriges Frame"},
        {32805, "&N\xE4" "chstes Frame"}}},
      {"&Hilfe", {{32771, "\xDC" "b&er DvPlayer..."}, {32809, "&Hilfe"}}},
  };
  ASSERT_EQ(menu.GetMenuItemCount(), 3u);
  for (int p = 0; p < 3; ++p) {
    CString title;
    menu.GetMenuString(p, title, MF_BYPOSITION);
    EXPECT_STREQ(title, popups[p].title);
    CMenu* popup = menu.GetSubMenu(p);
    ASSERT_NE(popup, nullptr);
    // Checked before the items, so that the loop never asks for a position the popup does not
    // have.
    ASSERT_EQ(popup->GetMenuItemCount(), popups[p].items.size()) << p;
    for (size_t i = 0; i < popups[p].items.size(); ++i) {
      const Item& item = popups[p].items[i];
      const int at = static_cast<int>(i);
      // A separator is recognised by its state flag alone; its id and text are not compared.
      if (item.id == 0) {
        EXPECT_TRUE(popup->GetMenuState(at, MF_BYPOSITION) & MF_SEPARATOR) << p << "/" << i;
        continue;
      }
      EXPECT_EQ(popup->GetMenuItemID(at), item.id) << p << "/" << i;
      CString text;
      popup->GetMenuString(at, text, MF_BYPOSITION);
      EXPECT_STREQ(text, item.text) << item.id;
    }
  }
}

}  // namespace
