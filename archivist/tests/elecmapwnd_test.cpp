// The electrode map window: what it draws for the picture types and the entries, the messages its clicks
// send to the parent, and the list of a montage's electrodes with its gap item.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archivist/montage/elecmapwnd.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"

namespace {

constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kGrey = RGB(192, 192, 192);
constexpr COLORREF kGreen = RGB(0, 255, 0);

using Names = std::vector<std::string>;

// The parent: keeps what the map window tells it.
class Parent : public CWnd {
 public:
  struct Message {
    UINT message;
    WPARAM wParam;
    Names names;
  };
  std::vector<Message> messages;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ELECTRODEMAP_CLICK) {
      messages.push_back({message, wParam, {reinterpret_cast<const CString*>(lParam)->GetString()}});
      return 0;
    }
    if (message == WM_ELECTRODEMAP_PICK) {
      const auto* picked = reinterpret_cast<const CStringArray*>(lParam);
      Names names;
      for (int i = 0; i < picked->GetSize(); ++i) names.push_back(picked->GetAt(i).GetString());
      messages.push_back({message, wParam, names});
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

struct Entry {
  const char* name;
  BOOL group;
  const char* groupName;
};

class ElectrodeMapWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "Montage", WS_POPUP | WS_VISIBLE, CRect(0, 0, 700, 700), nullptr, 0));
  }
  void TearDown() override {
    if (m_map.GetSafeHwnd()) m_map.DestroyWindow();
    m_parent.DestroyWindow();
  }

  void Show(UINT type, BOOL showAll, const std::vector<Entry>& entries, int size = 450) {
    if (type == CElectrodeMapWnd::kListType)
      m_map.DeleteMapDef();
    m_map.SetMapDef(type);
    m_map.Reset();
    for (const Entry& e : entries) m_map.AddElectrodeName(e.name, e.group, e.groupName);
    ASSERT_EQ(m_map.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, size, size), &m_parent, 0, showAll), 1);
    uitest::PumpMessages();
  }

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
  CPoint Inside(LPCSTR name) const { return Box(name).CenterPoint(); }

  CListBox& List() { return *static_cast<CListBox*>(m_map.GetDlgItem(CElectrodeMapWnd::kListBoxId)); }
  CPoint Row(int row) {
    CRect item;
    List().GetItemRect(row, &item);
    return item.CenterPoint();
  }
  void ClickRows(const std::vector<int>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) uitest::Click(List().m_hWnd, Row(rows[i]), MK_LBUTTON, i ? MK_CONTROL : 0);
  }
  std::vector<Parent::Message> Take() {
    std::vector<Parent::Message> taken;
    taken.swap(m_parent.messages);
    return taken;
  }

  Parent m_parent;
  CElectrodeMapWnd m_map;
};

TEST_F(ElectrodeMapWindow, ShowAllMakesEveryBoxAvailable) {
  Show(0, TRUE, {});
  const CElectrodeMapDef* def = m_map.GetElectrodeMapDef();
  for (UINT i = 0; i < def->GetNumElectrodes(); ++i)
    EXPECT_EQ(BoxColour(def->GetElectrodeNameAt(i)), kYellow) << def->GetElectrodeNameAt(i);
}

TEST_F(ElectrodeMapWindow, OnlyTheEntriesAreAvailableAndElectrodesOfGroupsAreNotDrawn) {
  // C3 belongs to a group, so its box stays grey although the picture has a C3; the group's own entry O1
  // lights the picture's O1.
  Show(0, FALSE, {{"fp1", FALSE, nullptr}, {"CZ", FALSE, "-"}, {"O1", TRUE, "ignored"}, {"C3", FALSE, "O1"}});
  const CElectrodeMapDef* def = m_map.GetElectrodeMapDef();
  for (UINT i = 0; i < def->GetNumElectrodes(); ++i) {
    const std::string name = def->GetElectrodeNameAt(i);
    EXPECT_EQ(BoxColour(name.c_str()), name == "Fp1" || name == "Cz" || name == "O1" ? kYellow : kGrey) << name;
  }
  // A click on an entry names the electrode as the picture spells it; an inert box sends nothing.
  uitest::Click(m_map.m_hWnd, Inside("Fp1"));
  uitest::Click(m_map.m_hWnd, Inside("C4"));
  uitest::Click(m_map.m_hWnd, Inside("C3"));
  const auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, static_cast<UINT>(WM_ELECTRODEMAP_CLICK));
  EXPECT_EQ(sent[0].wParam, static_cast<WPARAM>(ELECTRODEMAP_SINGLE | 4));
  EXPECT_EQ(sent[0].names, Names{"Fp1"});
}

TEST_F(ElectrodeMapWindow, PressIsGreenAndAReleaseElsewhereIsNoClick) {
  Show(2, TRUE, {});
  uitest::MouseDown(m_map.m_hWnd, Inside("FCz"));
  EXPECT_EQ(BoxColour("FCz"), kGreen);
  EXPECT_EQ(BoxColour("Cz"), kYellow);
  EXPECT_TRUE(g_bElectrodeMapButtonDown);
  uitest::MouseUp(m_map.m_hWnd, CPoint(445, 5));
  EXPECT_FALSE(g_bElectrodeMapButtonDown);
  EXPECT_EQ(BoxColour("FCz"), kYellow);
  EXPECT_TRUE(Take().empty());
  // A release whose press went to another window is no click either.
  uitest::MouseUp(m_map.m_hWnd, Inside("FCz"));
  EXPECT_TRUE(Take().empty());
}

TEST_F(ElectrodeMapWindow, DoubleClickReportsTheClickAndThenTheDoubleClick) {
  Show(0, TRUE, {});
  uitest::DoubleClick(m_map.m_hWnd, Inside("Fp1"));
  const auto sent = Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].wParam, static_cast<WPARAM>(0x1004));
  EXPECT_EQ(sent[1].wParam, static_cast<WPARAM>(0x2004));
  EXPECT_EQ(sent[1].names, Names{"Fp1"});
}

TEST_F(ElectrodeMapWindow, IntensiveCarePictureShowsOnlyTheEntriesLargerAndTakesNoClicks) {
  Show(CElectrodeMapWnd::kIcuType, TRUE, {{"Fp1", FALSE, nullptr}}, 675);
  EXPECT_EQ(m_map.GetElectrodeMapDef()->GetBitmapId(), 16534u);
  EXPECT_EQ(BoxColour("Fp1"), kYellow);
  for (LPCSTR other : {"Cz", "O2", "A2"}) {
    EXPECT_NE(BoxColour(other), kYellow) << other;
    EXPECT_NE(BoxColour(other), kGrey) << other;
  }
  // The 21-pixel font reaches below the first 14 rows of the box ("p" of Fp1).
  const CRect box = Box("Fp1");
  const uitest::WindowPicture shown = uitest::GrabWindow(m_map.m_hWnd);
  int inked = 0;
  for (int y = box.top + 14; y < box.bottom; ++y)
    for (int x = box.left; x < box.right; ++x) inked += shown.At(x, y) != kYellow;
  EXPECT_GT(inked, 0);
  uitest::DoubleClick(m_map.m_hWnd, Inside("Fp1"));
  EXPECT_TRUE(Take().empty());
}

TEST_F(ElectrodeMapWindow, SetMapDefKeepsTheDefinitionForTheList) {
  m_map.SetMapDef(1);
  const CElectrodeMapDef* def = m_map.GetElectrodeMapDef();
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(m_map.GetElectrodeNameAt(13), "T7");
  m_map.SetMapDef(CElectrodeMapWnd::kListType);
  EXPECT_EQ(m_map.GetElectrodeMapDef(), def);
  m_map.SetMapDef(4);
  EXPECT_EQ(m_map.GetElectrodeMapDef()->GetBitmapId(), 16524u);
  EXPECT_EQ(m_map.GetNumElectrodes(), 18u);
  m_map.DeleteMapDef();
  EXPECT_EQ(m_map.GetElectrodeMapDef(), nullptr);
}

// The entries of a recording montage's physical montage: a grid [G] with G1 and G2, and two single
// electrodes.
const std::vector<Entry> kMontage = {
    {"[G]", TRUE, nullptr}, {"G1", FALSE, "[G]"}, {"G2", FALSE, "[G]"}, {"C3", FALSE, nullptr}, {"Fp1", FALSE, nullptr}};

TEST_F(ElectrodeMapWindow, ListEndsWithOneGapItemAndColumnsFitTheWidestItem) {
  Show(CElectrodeMapWnd::kListType, FALSE, kMontage);
  ASSERT_TRUE(List().IsWindowVisible());
  ASSERT_EQ(List().GetCount(), 6);
  CString last;
  List().GetText(5, last);
  EXPECT_STREQ(last, "L\xFC" "cke");

  CClientDC dc(&List());
  int widest = 0;
  for (int row = 0; row < List().GetCount(); ++row) {
    CString text;
    List().GetText(row, text);
    widest = std::max(widest, static_cast<int>(dc.GetTextExtent(text).cx));
  }
  CRect client, item;
  List().GetClientRect(&client);
  List().GetItemRect(0, &item);
  EXPECT_EQ(item.Width(), std::max(widest * 4 / 3, client.Width() / 5));

  // Only the gap: an empty pick.
  ClickRows({5});
  auto sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, static_cast<UINT>(WM_ELECTRODEMAP_PICK));
  EXPECT_EQ(sent[0].wParam, static_cast<WPARAM>(ELECTRODEMAP_SINGLE));
  EXPECT_TRUE(sent[0].names.empty());
}

TEST_F(ElectrodeMapWindow, GroupPickSelectsAndSendsItsElectrodes) {
  Show(CElectrodeMapWnd::kListType, FALSE, kMontage);
  ClickRows({0});
  auto sent = Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().names, (Names{"G1", "G2"}));
  EXPECT_EQ(List().GetSel(0), 0) << "the group's own row is deselected";
  EXPECT_GT(List().GetSel(1), 0);
  EXPECT_GT(List().GetSel(2), 0);

  // Single electrodes, in the order of their rows.
  ClickRows({3, 1, 4});
  sent = Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().names, (Names{"G1", "C3", "Fp1"}));
  EXPECT_EQ(sent.back().wParam, static_cast<WPARAM>(ELECTRODEMAP_SINGLE)) << "last click, not a double click";

  uitest::DoubleClick(List().m_hWnd, Row(3));
  sent = Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().wParam, static_cast<WPARAM>(ELECTRODEMAP_DOUBLE));
  EXPECT_EQ(sent.back().names, Names{"C3"});
}

TEST_F(ElectrodeMapWindow, RepeatedPaintsKeepOneGapAndTheRowsInStep) {
  // A name given twice stays twice: the list and the entries keep their rows in step.
  std::vector<Entry> entries = kMontage;
  entries.push_back({"C3", FALSE, nullptr});
  Show(CElectrodeMapWnd::kListType, FALSE, entries);
  for (int paint = 0; paint < 10; ++paint) {
    m_map.Invalidate();
    m_map.UpdateWindow();
    if (paint == 4) ClickRows({6});  // the gap
  }
  ASSERT_EQ(List().GetCount(), 7);
  ClickRows({0});
  auto sent = Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().names, (Names{"G1", "G2"}));
  ClickRows({3, 5});
  sent = Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().names, (Names{"C3"}));
  m_map.Invalidate();
  m_map.UpdateWindow();
  EXPECT_EQ(List().GetCount(), 7);
}

}  // namespace
