// The display-montage editor's electrode picture: which boxes it lights for its entries, the clicks it
// reports, and its list of channels and macros with what a pick sends.
#include "archivist/montage/refelecmapwnd.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/ui/testdriver.h"

namespace {

// Drives a CRefElectrodeMapWnd inside a parent that records its messages, and judges it by grabbed
// pixels and by the rows of its list box. Show loads a picture type with entries and paints it;
// Box and Inside then turn an electrode's name into coordinates of that picture, so they need Show
// first. Clicks go to the window or to its list, the parent stores what comes back, and Take hands
// the store over and empties it, so that a later check does not see older messages.
constexpr COLORREF kRefMapYellow = RGB(255, 255, 0);
constexpr COLORREF kRefMapGrey = RGB(192, 192, 192);
// A box while the mouse button is held down on it.
constexpr COLORREF kRefMapGreen = RGB(0, 255, 0);

// The parent: keeps what the window tells it.
class RefMapParent : public CWnd {
 public:
  // For a click on the picture wParam is the single or double flag combined with a number that
  // goes with the box, such as 4 for Fp1 on picture 0; for a pick in the list it is the flag
  // alone.
  struct Message {
    UINT message;
    WPARAM wParam;
    std::string text;
  };
  std::vector<Message> messages;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ELECTRODEMAP_CLICK || message == WM_ELECTRODEMAP_PICK) {
      messages.push_back({message, wParam, reinterpret_cast<const CString*>(lParam)->GetString()});
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// One call of AddElectrode. A group of 1 keeps the entry off the picture. The list shows the
// second name after " - ", but leaves it out when it is Macro or null; a null in the last entry
// also brings the gap row.
struct RefMapEntry {
  const char* name;
  const char* secondName;
  int group;
};

class RefElectrodeMapWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "Montage", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 500), nullptr, 0));
  }
  void TearDown() override {
    if (m_map.GetSafeHwnd()) m_map.DestroyWindow();
    m_parent.DestroyWindow();
  }

  // The window is made by the first call in a test and reused by later ones. showAll is passed
  // only when it is made, so a different value in a later call has no effect. UpdateWindow paints
  // at once, so pixels and list rows can be read as soon as this returns.
  void Show(UINT type, BOOL showAll, const std::vector<RefMapEntry>& entries) {
    m_map.DeleteMapDef();
    m_map.SetMapDef(type);
    m_map.Reset();
    for (const RefMapEntry& e : entries) m_map.AddElectrode(e.name, e.secondName, e.group);
    if (!m_map.GetSafeHwnd()) {
      ASSERT_EQ(m_map.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 450, 450), &m_parent, 0, showAll), 1);
    }
    m_map.Invalidate();
    m_map.UpdateWindow();
  }

  // The name must be spelled as on the picture: "Fp1" is found, "fp1" is not. An unknown name
  // fails the test and gives an empty rectangle.
  CRect Box(LPCSTR name) const {
    const CElectrodeMapDef* def = m_map.GetElectrodeMapDef();
    for (UINT i = 0; i < def->GetNumElectrodes(); ++i)
      if (std::string(def->GetElectrodeNameAt(i)) == name) return def->GetElectrodeRectAt(i);
    ADD_FAILURE() << name << " is not on the picture";
    return CRect();
  }
  // A box's colour where no text goes: the last row of the fill, under the 14-pixel text line.
  COLORREF BoxColour(LPCSTR name) const {
    const CRect box = Box(name);
    return uitest::GrabWindow(m_map.m_hWnd).At(box.left + 1, box.bottom - 1);
  }
  // The names of the boxes drawn yellow.
  std::set<std::string> Lit() const {
    const uitest::WindowPicture shown = uitest::GrabWindow(m_map.m_hWnd);
    const CElectrodeMapDef* def = m_map.GetElectrodeMapDef();
    std::set<std::string> lit;
    for (UINT i = 0; i < def->GetNumElectrodes(); ++i) {
      const CRect box = def->GetElectrodeRectAt(i);
      const COLORREF colour = shown.At(box.left + 1, box.bottom - 1);
      // A pressed box is green and would fail here, so this is for pictures with no button held
      // down.
      EXPECT_TRUE(colour == kRefMapYellow || colour == kRefMapGrey) << def->GetElectrodeNameAt(i);
      if (colour == kRefMapYellow) lit.insert(def->GetElectrodeNameAt(i));
    }
    return lit;
  }
  CPoint Inside(LPCSTR name) const { return Box(name).CenterPoint(); }

  CListBox& List() { return *static_cast<CListBox*>(m_map.GetDlgItem(CRefElectrodeMapWnd::kListBoxId)); }
  std::vector<std::string> Items() {
    std::vector<std::string> items;
    for (int row = 0; row < List().GetCount(); ++row) {
      CString text;
      List().GetText(row, text);
      items.push_back(text.GetString());
    }
    return items;
  }
  // The point is in the list box's own coordinates, so the click must be sent to the list and not
  // to the map window.
  CPoint Row(int row) {
    CRect item;
    List().GetItemRect(row, &item);
    return item.CenterPoint();
  }
  std::vector<RefMapParent::Message> Take() {
    std::vector<RefMapParent::Message> taken;
    taken.swap(m_parent.messages);
    return taken;
  }

  RefMapParent m_parent;
  CRefElectrodeMapWnd m_map;
};

using RefMapNames = std::set<std::string>;

TEST_F(RefElectrodeMapWindow, EntriesLightTheirElectrodesOnly) {
  struct Case {
    const char* what;
    UINT type;
    std::vector<RefMapEntry> entries;
    RefMapNames lit;
  } cases[] = {
      {"no entries", 0, {}, {}},
      {"names ignore case, the picture spells them", 0, {{"fp1", "A1", 0}, {"CZ", "A1", 0}}, {"Fp1", "Cz"}},
      {"an electrode of a group is never drawn", 0, {{"C3", nullptr, 1}, {"O1", nullptr, 0}}, {"O1"}},
      {"names the picture lacks", 0, {{"AF3", "A1", 0}, {"T7", "A1", 0}}, {}},
      {"the same entries on the 10-10B picture", 3, {{"AF3", "A1", 0}, {"T7", "A1", 0}}, {"AF3", "T7"}},
      {"a macro named like an electrode", 4, {{"Ecg", "", 0}, {"Pap", "Macro", 0}}, {"Ecg", "Pap"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show(c.type, FALSE, c.entries);
    EXPECT_EQ(Lit(), c.lit);
  }
  // Grey boxes and names off the picture take no clicks.
  Show(0, FALSE, {{"AF3", "A1", 0}, {"C3", nullptr, 1}});
  // Fp1 and Cz have no entry here, and the only entry for C3 belongs to a group.
  for (LPCSTR name : {"Fp1", "C3", "Cz"}) uitest::Click(m_map.m_hWnd, Inside(name));
  EXPECT_TRUE(Take().empty());
}

TEST_F(RefElectrodeMapWindow, ShowAllMakesEveryBoxAvailableAndClickable) {
  Show(1, TRUE, {});
  EXPECT_EQ(Lit().size(), m_map.GetNumElectrodes());
  uitest::Click(m_map.m_hWnd, Inside("T7"));
  const auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].wParam, static_cast<WPARAM>(ELECTRODEMAP_SINGLE | 13));
  EXPECT_EQ(sent[0].text, "T7");
}

TEST_F(RefElectrodeMapWindow, EveryEntryOfAnElectrodeReportsTheClick) {
  // Two recording channels on Fp1 (against A1 and A2): drawn once, reported twice.
  Show(0, FALSE, {{"Fp1", "A1", 0}, {"fp1", "A2", 0}, {"C3", "A1", 0}});
  EXPECT_EQ(Lit(), (RefMapNames{"Fp1", "C3"}));
  uitest::Click(m_map.m_hWnd, Inside("Fp1"));
  auto sent = Take();
  // There is one message for each entry, and both carry the picture's spelling, also the one for
  // the entry "fp1".
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& m : sent) {
    EXPECT_EQ(m.message, static_cast<UINT>(WM_ELECTRODEMAP_CLICK));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(ELECTRODEMAP_SINGLE | 4));
    EXPECT_EQ(m.text, "Fp1");
  }
  // C3 has a single entry, so the two messages come from the double click itself: first a single,
  // then a double. A parent has already handled the single when the double arrives.
  uitest::DoubleClick(m_map.m_hWnd, Inside("C3"));
  sent = Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].wParam, static_cast<WPARAM>(ELECTRODEMAP_SINGLE | 14));
  EXPECT_EQ(sent[1].wParam, static_cast<WPARAM>(ELECTRODEMAP_DOUBLE | 14));
}

TEST_F(RefElectrodeMapWindow, PressSharesTheFlagAndAReleaseElsewhereIsNoClick) {
  Show(2, FALSE, {{"FCz", "A1", 0}, {"Cz", "A1", 0}});
  uitest::MouseDown(m_map.m_hWnd, Inside("FCz"));
  EXPECT_EQ(BoxColour("FCz"), kRefMapGreen);
  EXPECT_EQ(BoxColour("Cz"), kRefMapYellow);
  EXPECT_TRUE(g_bElectrodeMapButtonDown);
  uitest::MouseUp(m_map.m_hWnd, CPoint(445, 5));
  // The release clears the shared flag even though it falls on neither box.
  EXPECT_FALSE(g_bElectrodeMapButtonDown);
  EXPECT_EQ(Lit(), (RefMapNames{"FCz", "Cz"}));
  EXPECT_TRUE(Take().empty());
  // A release whose press went to no map window is no click either.
  uitest::MouseUp(m_map.m_hWnd, Inside("FCz"));
  EXPECT_TRUE(Take().empty());
}

TEST_F(RefElectrodeMapWindow, ListShowsChannelsAndMacrosAndSendsTheFirstName) {
  // A pick sends the row's text up to the dash, with the blank before it: "C3 - A1" gives "C3 ",
  // while "Avg" has no dash and arrives unchanged.
  Show(CRefElectrodeMapWnd::kListType, FALSE, {{"C3", "A1", 0}, {"Avg", "Macro", 0}, {"Fp1", "A2", 0}});
  ASSERT_TRUE(List().IsWindowVisible());
  EXPECT_EQ(List().GetStyle() & LBS_EXTENDEDSEL, 0u);
  EXPECT_EQ(Items(), (std::vector<std::string>{"C3 - A1", "Avg", "Fp1 - A2"}));
  struct Pick {
    int row;
    bool doubleClick;
    WPARAM flag;
    const char* sent;
  } picks[] = {{0, false, ELECTRODEMAP_SINGLE, "C3 "}, {1, false, ELECTRODEMAP_SINGLE, "Avg"}, {2, true, ELECTRODEMAP_DOUBLE, "Fp1 "}};
  for (const Pick& p : picks) {
    if (p.doubleClick)
      uitest::DoubleClick(List().m_hWnd, Row(p.row));
    else
      uitest::Click(List().m_hWnd, Row(p.row));
    const auto sent = Take();
    // Only the last message is compared, so a double click may send others before it.
    ASSERT_FALSE(sent.empty()) << p.row;
    EXPECT_EQ(sent.back().message, static_cast<UINT>(WM_ELECTRODEMAP_PICK));
    EXPECT_EQ(sent.back().wParam, p.flag);
    EXPECT_EQ(sent.back().text, p.sent);
  }
}

TEST_F(RefElectrodeMapWindow, ListOfNamesAloneEndsWithOneGap) {
  Show(CRefElectrodeMapWnd::kListType, FALSE, {{"C3", nullptr, 0}, {"Cz", nullptr, 0}});
  // The literal is split because a hex escape takes in every hex digit that follows, and the c of
  // "cke" is one.
  const std::vector<std::string> expected{"C3", "Cz", "L\xFC" "cke"};
  EXPECT_EQ(Items(), expected);
  // The gap is no entry: painting again adds no second one.
  for (int paint = 0; paint < 3; ++paint) {
    m_map.Invalidate();
    m_map.UpdateWindow();
  }
  EXPECT_EQ(Items(), expected);
  // The gap row can be picked like an entry and sends its own text.
  uitest::Click(List().m_hWnd, Row(2));
  const auto sent = Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().text, "L\xFC" "cke");

  // The last entry decides: with a second name there is no gap, and names alone show as they are.
  Show(CRefElectrodeMapWnd::kListType, FALSE, {{"C3", nullptr, 0}, {"Cz", "A1", 0}});
  EXPECT_EQ(Items(), (std::vector<std::string>{"C3", "Cz - A1"}));
}

}  // namespace
