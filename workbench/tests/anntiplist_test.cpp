// The annotation tips of the trace view: what Add keeps of an annotation, the order of the entries, hit
// testing with its edges, parts and tip texts, and the pruning the view does while it scrolls and redraws.
#include "workbench/reviewbars/anntiplist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "redrawcases.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

// The list's entries, for checking what Add and the removals left.
class TipList : public CAnnTipList {
 public:
  using CAnnTipList::FilterASCII;
  // Returns a copy, so a snapshot taken before a later Add, shift or removal keeps the old state;
  // tests call it again to see the change. The copied pItem pointers still refer to the test's own
  // items.
  std::vector<CAnnTip> Entries() const { return {m_tips.begin(), m_tips.end()}; }
};

// Only access and extent vary, since they decide which part a hit test reports. Two calls with the
// same arguments give equal but distinct groups, which the same-event test relies on.
CStatusGroup Group(UINT access, UINT extent) {
  return CStatusGroup("AAAAAAAA-0000-0000-0000-000000000001", "Arousal", "", 2, 0, extent, static_cast<UINT>(-1), "",
                      0, access, 1, 0);
}

// The item refers to the caller's group by address, so the group has to be declared first and
// outlive the item.
CStatusItem Event(CStatusGroup& group, LONG begin, LONG end) {
  return CStatusItem(&group, begin, CSDateTime(), end, CSDateTime(), "", "Ereignis", "", 0, 1);
}

// Takes the edges exactly as given, without sorting them, so that a test can pass a rectangle
// whose top lies below its bottom.
RECT AnnTipRect(int left, int top, int right, int bottom) { return RECT{left, top, right, bottom}; }
// RECT is a plain struct without an equality operator, hence the comparison edge by edge.
bool AnnTipSame(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// One annotation over x 100 to 200, y 10 to 30.
void AddOne(CAnnTipList& list, const CStatusItem* item, long key = 1, const char* title = "Arousal") {
  // The rectangle count of 1 goes with an all-zero second rectangle; the point tests count on
  // exactly these edges.
  list.Add(1, AnnTipRect(100, 10, 200, 30), AnnTipRect(0, 0, 0, 0), title, "", "", key, item);
}

// Each limit is tested at its last uncut length and one above. A cut text can end up longer than
// the limit: a 43-character title keeps 41 characters plus the five of "(...)", 46 in all. A
// one-character title lowers the comment limit from 474 to 378. The detail is cut at 47 without a
// mark.
TEST(AnnTipList, AddShortensTheTexts) {
  struct Case {
    std::string title;
    std::string comments;
    std::string detail;
    std::string keptTitle;
    std::string keptComments;
    std::string keptDetail;
  } cases[] = {
      {Repeat('t', 42), "", "", Repeat('t', 42), "", ""},
      {Repeat('t', 43), "", "", Repeat('t', 41) + "(...)", "", ""},
      {"T", Repeat('c', 378), "", "T", Repeat('c', 378), ""},
      {"T", Repeat('c', 379), "", "T", Repeat('c', 377) + "(...)", ""},
      {"", Repeat('c', 474), "", "", Repeat('c', 474), ""},
      {"", Repeat('c', 475), "", "", Repeat('c', 473) + "(...)", ""},
      {"T", "", Repeat('d', 47), "T", "", Repeat('d', 47)},
      {"T", "", Repeat('d', 48), "T", "", Repeat('d', 47)},
  };
  for (const Case& c : cases) {
    // The three lengths identify the row in a failure message, as the texts themselves are long
    // runs of one letter.
    SCOPED_TRACE(testing::Message() << c.title.size() << " " << c.comments.size() << " " << c.detail.size());
    // A new list for each row is needed: every row uses key 1 and the same rectangle, so in a
    // shared list Add would replace the texts of the first entry instead of adding one.
    TipList list;
    list.Add(1, AnnTipRect(0, 0, 10, 10), AnnTipRect(0, 0, 0, 0), c.title.c_str(), c.comments.c_str(), c.detail.c_str(),
             1, nullptr);
    const std::vector<CAnnTip> tips = list.Entries();
    // Stops the test here if nothing was stored, because indexing an empty vector below would be
    // undefined.
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].strTitle.str(), c.keptTitle);
    EXPECT_EQ(tips[0].strComments.str(), c.keptComments);
    EXPECT_EQ(tips[0].strDetail.str(), c.keptDetail);
  }
}

// Characters below 0x20 become one blank each, except line feed and carriage return, which the
// comments need for their line breaks. The text keeps its length.
TEST(AnnTipList, ControlCharactersOfTitleAndCommentsBecomeBlanks) {
  TipList list;
  list.Add(1, AnnTipRect(0, 0, 10, 10), AnnTipRect(0, 0, 0, 0), "Schlaf\tst\xF6rung\x01",
           "Zeile\teins\r\nzwei\x1F\x7F\xE4", "3\ts", 1, nullptr);
  // Copies the entry out, because the vector that Entries returns is a temporary; at() throws if
  // the list is empty.
  const CAnnTip tip = list.Entries().at(0);
  EXPECT_STREQ(tip.strTitle, "Schlaf st\xF6rung ");
  // The umlaut 0xE4 must survive. Where char is signed it is a negative value, so a plain signed
  // comparison with 0x20 would turn it into a blank.
  EXPECT_STREQ(tip.strComments, "Zeile eins\r\nzwei \x7F\xE4");
  EXPECT_STREQ(tip.strDetail, "3\ts") << "the detail is not filtered";

  // A writable array, not a pointer to a literal, because FilterASCII changes the text in place.
  // 0x01 and 0x09 give the first two blanks, 0x1F and the real blank 0x20 the last two.
  char text[] = "\x01\x09\x0A\x0D\x1F\x20\x80\xFF";
  TipList::FilterASCII(text);
  EXPECT_STREQ(text, "  \x0A\x0D  \x80\xFF");
}

// When the bottom is not below the top, the two are swapped and the bottom is then moved down by
// 2, which leaves a height that can be hit. Top 10 and bottom 10 become 10 and 12; top 12 and
// bottom 5 become 5 and 14.
TEST(AnnTipList, AFirstRectangleWithoutHeightIsTurnedOver) {
  TipList list;
  list.Add(1, AnnTipRect(0, 10, 5, 10), AnnTipRect(0, 10, 5, 10), "A", "", "", 1, nullptr);
  list.Add(1, AnnTipRect(0, 12, 5, 5), AnnTipRect(0, 12, 5, 5), "B", "", "", 2, nullptr);
  const std::vector<CAnnTip> tips = list.Entries();
  ASSERT_EQ(tips.size(), 2u);
  EXPECT_TRUE(AnnTipSame(tips[0].rc1, AnnTipRect(0, 10, 5, 12)));
  EXPECT_TRUE(AnnTipSame(tips[1].rc1, AnnTipRect(0, 5, 5, 14)));
  EXPECT_TRUE(AnnTipSame(tips[1].rc2, AnnTipRect(0, 12, 5, 5))) << "the second rectangle is stored as given";
}

// Entries are sorted by key, and those with equal keys stay in the order they were added. The key
// together with the first rectangle identifies an entry; the event plays no part in that, as the
// call with the second event shows.
TEST(AnnTipList, EntriesInKeyOrderAndAnEqualEntryReplacesTexts) {
  CStatusGroup group = Group(2, 1);
  CStatusItem first = Event(group, 0, 10);
  CStatusItem second = Event(group, 20, 30);
  TipList list;
  list.Add(1, AnnTipRect(0, 0, 10, 10), AnnTipRect(0, 0, 0, 0), "f\xFCnf", "", "", 5, &first);
  list.Add(1, AnnTipRect(0, 0, 10, 10), AnnTipRect(0, 0, 0, 0), "eins", "", "", 1, &first);
  list.Add(1, AnnTipRect(0, 0, 10, 10), AnnTipRect(0, 0, 0, 0), "drei", "", "", 3, &first);
  // Key 3 again but with another first rectangle, so this is a new entry, placed behind the
  // existing one with that key.
  list.Add(1, AnnTipRect(20, 0, 30, 10), AnnTipRect(0, 0, 0, 0), "drei b", "", "", 3, &first);
  list.Add(1, AnnTipRect(0, 0, 10, 10), AnnTipRect(0, 0, 0, 0), "sieben", "", "", 7, &first);
  // Captures the list by reference, so each call reads its present state.
  auto titles = [&list] {
    std::vector<std::string> result;
    for (const CAnnTip& tip : list.Entries()) result.push_back(tip.strTitle.str());
    return result;
  };
  EXPECT_EQ(titles(), (std::vector<std::string>{"eins", "drei", "drei b", "f\xFCnf", "sieben"}));

  // The same key and first rectangle: the texts change, nothing is added, event and rectangles stay.
  list.Add(2, AnnTipRect(20, 0, 30, 10), AnnTipRect(1, 1, 2, 2), "neu", "Kommentar", "2 s", 3, &second);
  const std::vector<CAnnTip> tips = list.Entries();
  ASSERT_EQ(tips.size(), 5u);
  EXPECT_EQ(tips[2].strTitle.str(), "neu");
  EXPECT_EQ(tips[2].strComments.str(), "Kommentar");
  EXPECT_EQ(tips[2].strDetail.str(), "2 s");
  EXPECT_EQ(tips[2].pItem, &first);
  EXPECT_EQ(tips[2].nRects, 1u);

  // Matched after the first rectangle was turned over.
  list.Add(1, AnnTipRect(0, 12, 5, 5), AnnTipRect(0, 0, 0, 0), "alt", "", "", 9, &first);
  // Both calls pass top 12 and bottom 5, while the stored entry has 5 and 14. Only a comparison
  // made after the swap finds it; one made before would add a seventh entry.
  list.Add(1, AnnTipRect(0, 12, 5, 5), AnnTipRect(0, 0, 0, 0), "umgedreht", "", "", 9, &first);
  EXPECT_EQ(list.Entries().size(), 6u);
  EXPECT_EQ(list.Entries().back().strTitle.str(), "umgedreht");

  // Key -1 changes nothing.
  list.Add(1, AnnTipRect(0, 0, 10, 10), AnnTipRect(0, 0, 0, 0), "minus", "", "", -1, &first);
  // The first call with -1 did insert an entry, which raises the count from 6 to 7 and sorts ahead
  // of key 1. This second one, with the same key and rectangle, neither adds an entry nor replaces
  // the texts.
  list.Add(1, AnnTipRect(0, 0, 10, 10), AnnTipRect(0, 0, 0, 0), "anders", "x", "y", -1, &second);
  EXPECT_EQ(list.Entries().size(), 7u);
  EXPECT_EQ(list.Entries().front().strTitle.str(), "minus");
  EXPECT_EQ(list.Entries().front().pItem, &first);
}

// The group is changeable and has a duration, so edges are reported: part 1 at the left edge, 2 at
// the right, 0 between them. A miss returns 0 and leaves the part as the caller set it.
TEST(AnnTipList, HitTestEdgesAndTolerance) {
  CStatusGroup group = Group(2, 1);
  CStatusItem item = Event(group, 0, 100);
  CAnnTipList list;
  AddOne(list, &item);
  struct Case {
    int x;
    int y;
    // With 0 the scale is ignored, which the rows with scale 5.0 show: x 102 still counts as the
    // edge and 103 does not. With 1 the results agree with 2 times the scale, rounded: 2.8 gives 3
    // and 2.4 gives 2.
    int scaled;
    double scale;
    int hit;
    // A 9 stands for a part the hit test did not touch, as the loop presets it to that value.
    UINT part;
  } cases[] = {
      // Edges are inside.
      {100, 10, 0, 1.0, 1, 1}, {200, 30, 0, 1.0, 1, 2}, {99, 20, 0, 1.0, 0, 9}, {201, 20, 0, 1.0, 0, 9},
      {150, 9, 0, 1.0, 0, 9}, {150, 31, 0, 1.0, 0, 9},
      // Tolerance 2 unscaled whatever the scale, 3 at scale 1.4, 2 at scale 1.2.
      {102, 20, 0, 5.0, 1, 1}, {103, 20, 0, 5.0, 1, 0}, {198, 20, 0, 5.0, 1, 2}, {197, 20, 0, 5.0, 1, 0},
      {103, 20, 1, 1.4, 1, 1}, {104, 20, 1, 1.4, 1, 0}, {197, 20, 1, 1.4, 1, 2}, {196, 20, 1, 1.4, 1, 0},
      {102, 20, 1, 1.2, 1, 1}, {103, 20, 1, 1.2, 1, 0}, {198, 20, 1, 1.2, 1, 2}, {197, 20, 1, 1.2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " scaled " << c.scaled << " " << c.scale);
    // Not checked here, because the list is shared by all rows and whether a tip is new depends on
    // the row before.
    int newTip = -1;
    UINT part = 9;
    EXPECT_EQ(list.HitTest(CPoint(c.x, c.y), c.scaled, c.scale, newTip, part), c.hit);
    EXPECT_EQ(part, c.part);
  }
}

// The value 2 in access is tested as a bit: 5 (binary 101) lacks it and always gives part 3, while
// 6 (110) and 7 (111) have it. Edges are then told apart only if the extent is not 0.
TEST(AnnTipList, HitPartFollowsTheGroupsAccessAndExtent) {
  struct Case {
    UINT access;
    UINT extent;
    UINT atLeftEdge;
    UINT inside;
    UINT atRightEdge;
  } cases[] = {
      {0, 1, 3, 3, 3},  // not changeable
      {5, 1, 3, 3, 3},  // other rights, but not 2
      {2, 0, 0, 0, 0},  // changeable instants: the body only
      {6, 1, 1, 0, 2},  // changeable with a duration
      {7, 3, 1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "access " << c.access << " extent " << c.extent);
    CStatusGroup group = Group(c.access, c.extent);
    CStatusItem item = Event(group, 0, 100);
    CAnnTipList list;
    AddOne(list, &item);
    int newTip = 0;
    UINT part = 9;
    // Only the first element names its type; the other two are converted to the same pair. The
    // points lie exactly on the left edge, in the middle and on the right edge.
    for (auto [x, expected] : {std::pair{100, c.atLeftEdge}, {150, c.inside}, {200, c.atRightEdge}}) {
      EXPECT_EQ(list.HitTest(CPoint(x, 20), 0, 1.0, newTip, part), 1);
      EXPECT_EQ(part, expected) << x;
    }
  }

  // Two rectangles: an edge of either counts.
  CStatusGroup group = Group(2, 1);
  CStatusItem item = Event(group, 0, 100);
  CAnnTipList list;
  list.Add(2, AnnTipRect(100, 10, 200, 30), AnnTipRect(300, 40, 400, 50), "Zwei", "", "", 1, &item);
  int newTip = 0;
  UINT part = 9;
  // The edge comparison is one-sided and takes in both rectangles: 350 is beyond 200 - 2, the
  // right limit of the first, so part 2 is reported although the point is in the middle of the
  // second.
  EXPECT_EQ(list.HitTest(CPoint(350, 45), 0, 1.0, newTip, part), 1);
  EXPECT_EQ(part, 2u) << "x lies right of the first rectangle's right edge";
  EXPECT_EQ(list.HitTest(CPoint(400, 45), 0, 1.0, newTip, part), 1);
  EXPECT_EQ(part, 2u);
  // The counterpart: 150 is below 300 + 2, the left limit of the second rectangle, so the middle
  // of the first one gives part 1.
  EXPECT_EQ(list.HitTest(CPoint(150, 20), 0, 1.0, newTip, part), 1);
  EXPECT_EQ(part, 1u) << "x lies left of the second rectangle's left edge";
}

// The results match a walk from the last entry to the first: the last entry hit is the candidate,
// and an earlier one takes its place if its rectangle lies within the candidate's, equal edges
// included. With equal rectangles the first entry therefore wins, while with a mere overlap the
// last one stays.
TEST(AnnTipList, NestedAnnotationsGiveTheInnermostAndEqualOnesTheFirst) {
  CStatusGroup group = Group(0, 1);
  CStatusItem outer = Event(group, 0, 1000);
  CStatusItem inner = Event(group, 100, 200);
  struct Case {
    const char* name;
    long outerKey;
    long innerKey;
    RECT innerRect;
    const CStatusItem* chosen;
  } cases[] = {
      {"inner added later", 1, 2, AnnTipRect(120, 15, 180, 25), &inner},
      {"inner added first", 2, 1, AnnTipRect(120, 15, 180, 25), &inner},
      {"inner sharing edges", 1, 2, AnnTipRect(100, 10, 170, 30), &inner},
      {"equal rectangles: the one nearest the first entry", 1, 2, AnnTipRect(100, 10, 200, 30), &outer},
      {"equal rectangles, keys reversed", 2, 1, AnnTipRect(100, 10, 200, 30), &inner},
      {"overlapping, not nested: the one nearest the last entry", 1, 2, AnnTipRect(150, 15, 250, 25), &inner},
      {"overlapping, keys reversed", 2, 1, AnnTipRect(150, 15, 250, 25), &outer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnTipList list;
    list.Add(1, AnnTipRect(100, 10, 200, 30), AnnTipRect(0, 0, 0, 0), "aussen", "", "", c.outerKey, &outer);
    // The outer annotation is added first in every row; the keys alone decide which entry comes
    // first in the list.
    list.Add(1, c.innerRect, AnnTipRect(0, 0, 0, 0), "innen", "", "", c.innerKey, &inner);
    int newTip = 0;
    UINT part = 0;
    // The point lies in both rectangles of every row, so the choice between them is what is
    // tested.
    ASSERT_EQ(list.HitTest(CPoint(160, 20), 0, 1.0, newTip, part), 1);
    EXPECT_EQ(list.GetCurrentEvent(), c.chosen);
  }

  // An entry of two rectangles whose second one lies within the candidate's first wins too.
  CAnnTipList list;
  list.Add(1, AnnTipRect(100, 10, 200, 30), AnnTipRect(0, 0, 0, 0), "aussen", "", "", 2, &outer);
  // Here the inner entry has the lower key, so the outer one is the first candidate. The point
  // misses the inner entry's first rectangle and meets only its second, 120 to 180.
  list.Add(2, AnnTipRect(500, 10, 600, 30), AnnTipRect(120, 15, 180, 25), "zweiteilig", "", "", 1, &inner);
  int newTip = 0;
  UINT part = 0;
  ASSERT_EQ(list.HitTest(CPoint(150, 20), 0, 1.0, newTip, part), 1);
  EXPECT_EQ(list.GetCurrentEvent(), &inner);
}

// HitTest keeps the current tip between calls, so the order of the steps matters: newTip is 1 only
// if the event hit differs from that of the previous call.
TEST(AnnTipList, NewTipsAndTheCurrentEvent) {
  CStatusGroup group = Group(2, 1);
  CStatusItem first = Event(group, 0, 10);
  CStatusItem second = Event(group, 20, 30);
  CAnnTipList list;
  list.Add(2, AnnTipRect(100, 10, 200, 30), AnnTipRect(300, 40, 400, 50), "Erstes", "", "", 1, &first);
  list.Add(1, AnnTipRect(500, 10, 600, 30), AnnTipRect(0, 0, 0, 0), "Zweites", "", "", 2, &second);
  int newTip = -1;
  UINT part = 0;

  EXPECT_EQ(list.HitTest(CPoint(150, 20), 0, 1.0, newTip, part), 1);
  EXPECT_EQ(newTip, 1);
  EXPECT_EQ(list.GetCurrentEvent(), &first);
  EXPECT_EQ(list.GetRectNumber(), 2u);
  EXPECT_TRUE(AnnTipSame(list.GetCurrentRect(), AnnTipRect(100, 10, 200, 30)));
  EXPECT_TRUE(AnnTipSame(list.GetCurrentRect2(), AnnTipRect(300, 40, 400, 50)));

  // Within the same annotation, on either of its rectangles: no new tip.
  EXPECT_EQ(list.HitTest(CPoint(160, 20), 0, 1.0, newTip, part), 1);
  EXPECT_EQ(newTip, 0);
  // The point moves to the other rectangle of the same entry. The event is unchanged, so the view
  // need not show the tip again.
  EXPECT_EQ(list.HitTest(CPoint(350, 45), 0, 1.0, newTip, part), 1);
  EXPECT_EQ(newTip, 0);

  // Onto another event's annotation.
  EXPECT_EQ(list.HitTest(CPoint(550, 20), 0, 1.0, newTip, part), 1);
  EXPECT_EQ(newTip, 1);
  EXPECT_EQ(list.GetCurrentEvent(), &second);
  EXPECT_EQ(list.GetRectNumber(), 1u);
  EXPECT_STREQ(list.GetCurrentTipText(), "Zweites");

  // A miss forgets the current tip; the same annotation is new again afterwards.
  EXPECT_EQ(list.HitTest(CPoint(450, 20), 0, 1.0, newTip, part), 0);
  EXPECT_EQ(newTip, 0);
  EXPECT_EQ(list.GetCurrentEvent(), nullptr);
  EXPECT_STREQ(list.GetCurrentTipText(), "");
  EXPECT_EQ(list.HitTest(CPoint(550, 20), 0, 1.0, newTip, part), 1);
  EXPECT_EQ(newTip, 1);

  // RemoveAll leaves the current event and text until the next hit test.
  list.RemoveAll();
  // The list still holds the address of the item after RemoveAll, so the item has to live until
  // the next hit test or must not be read through this pointer.
  EXPECT_EQ(list.GetCurrentEvent(), &second);
  EXPECT_STREQ(list.GetCurrentTipText(), "Zweites");
  EXPECT_EQ(list.HitTest(CPoint(550, 20), 0, 1.0, newTip, part), 0);
  EXPECT_EQ(list.GetCurrentEvent(), nullptr);
}

// The entry without an event lies inside the other one and is chosen as the innermost. The hit
// test then reports a miss and does not fall back to the annotation around it.
TEST(AnnTipList, AHitOnAnEntryWithoutEventClearsTheTip) {
  CStatusGroup group = Group(2, 1);
  CStatusItem item = Event(group, 0, 10);
  CAnnTipList list;
  list.Add(1, AnnTipRect(100, 10, 200, 30), AnnTipRect(0, 0, 0, 0), "Ereignis", "", "", 1, &item);
  list.Add(1, AnnTipRect(140, 10, 160, 30), AnnTipRect(0, 0, 0, 0), "ohne", "", "", 2, nullptr);
  int newTip = 0;
  UINT part = 0;
  // Sets a current tip first, as otherwise the cleared state checked below would be no different
  // from the initial one.
  ASSERT_EQ(list.HitTest(CPoint(110, 20), 0, 1.0, newTip, part), 1);
  ASSERT_EQ(list.GetCurrentEvent(), &item);
  EXPECT_EQ(list.HitTest(CPoint(150, 20), 0, 1.0, newTip, part), 0);
  EXPECT_EQ(list.GetCurrentEvent(), nullptr);
  EXPECT_STREQ(list.GetCurrentTipText(), "");
}

// The order in the tip is title, detail, comments, unlike the order of Add's arguments. An empty
// detail or comment adds no line, but an empty title leaves its line break in front of what
// follows.
TEST(AnnTipList, TipTextLines) {
  CStatusGroup group = Group(2, 1);
  CStatusItem item = Event(group, 0, 10);
  const std::string longDetail = Repeat('d', 47);
  // 475 is one above the limit for an empty title. Cut, it becomes 473 + 5 = 478 characters,
  // longer than the longest uncut comment of 474. The rows keep only pointers, so both strings
  // must outlive them.
  const std::string longComments = Repeat('c', 475);
  struct Case {
    const char* title;
    const char* comments;
    const char* detail;
    std::string text;
  } cases[] = {
      {"Titel", "", "", "Titel"},
      {"Titel", "", "5 s", "Titel\n5 s"},
      {"Titel", "Kommentar", "", "Titel\nKommentar"},
      {"Titel", "Kommentar", "5 s", "Titel\n5 s\nKommentar"},
      // The longest text fills the buffer but for its terminating zero.
      {"", longComments.c_str(), longDetail.c_str(), "\n" + longDetail + "\n" + Repeat('c', 473) + "(...)"},
  };
  for (const Case& c : cases) {
    CAnnTipList list;
    list.Add(1, AnnTipRect(0, 0, 10, 10), AnnTipRect(0, 0, 0, 0), c.title, c.comments, c.detail, 1, &item);
    int newTip = 0;
    UINT part = 0;
    ASSERT_EQ(list.HitTest(CPoint(5, 5), 0, 1.0, newTip, part), 1);
    EXPECT_EQ(std::string(list.GetCurrentTipText()), c.text);
  }
  // 1 + 47 + 1 + 478 = 527 characters, and 528 with the terminating zero. The index 4 means the
  // last row, so that row has to keep its place; raising a text limit in Add requires a larger
  // buffer.
  EXPECT_EQ(cases[4].text.size() + 1, static_cast<size_t>(CAnnTipList::kTipTextSize));
}

// Two items are the same event if they have the same group object, begin and end; the item's own
// address does not count. A null item equals nothing, not even another null.
TEST(AnnTipList, SetItemToUpdateRemovesTheFirstEntryOfTheSameEvent) {
  CStatusGroup group = Group(2, 1);
  CStatusGroup otherGroup = Group(2, 1);
  CStatusItem item = Event(group, 10, 20);
  CStatusItem copy = Event(group, 10, 20);  // another object, the same event
  CStatusItem otherEnd = Event(group, 10, 21);
  CStatusItem otherBegin = Event(group, 11, 20);
  CStatusItem otherGroupItem = Event(otherGroup, 10, 20);

  EXPECT_EQ(CAnnTipList::SameEvent(&item, &copy), 1);
  EXPECT_EQ(CAnnTipList::SameEvent(&item, &otherEnd), 0);
  EXPECT_EQ(CAnnTipList::SameEvent(&item, &otherBegin), 0);
  EXPECT_EQ(CAnnTipList::SameEvent(&item, &otherGroupItem), 0) << "equal groups are not the same group";
  EXPECT_EQ(CAnnTipList::SameEvent(&item, nullptr), 0);
  EXPECT_EQ(CAnnTipList::SameEvent(nullptr, nullptr), 0);

  TipList list;
  list.Add(1, AnnTipRect(0, 0, 10, 10), AnnTipRect(0, 0, 0, 0), "ohne", "", "", 1, nullptr);
  list.Add(1, AnnTipRect(0, 0, 10, 10), AnnTipRect(0, 0, 0, 0), "Gruppe", "", "", 2, &otherGroupItem);
  list.Add(1, AnnTipRect(0, 0, 10, 10), AnnTipRect(0, 0, 0, 0), "Ende", "", "", 3, &otherEnd);
  list.Add(1, AnnTipRect(0, 0, 10, 10), AnnTipRect(0, 0, 0, 0), "erstes", "", "", 4, &item);
  list.Add(1, AnnTipRect(20, 0, 30, 10), AnnTipRect(0, 0, 0, 0), "zweites", "", "", 5, &item);
  // The search runs in key order, passing over the entry without an event, the other group and the
  // other end. It removes key 4 and stops, so key 5 stays although it has the same event.
  list.SetItemToUpdate(&copy);
  std::vector<std::string> titles;
  for (const CAnnTip& tip : list.Entries()) titles.push_back(tip.strTitle.str());
  EXPECT_EQ(titles, (std::vector<std::string>{"ohne", "Gruppe", "Ende", "zweites"}));
  // The item was already taken out by SetItemToUpdate; this call removes nothing more, not even
  // the remaining entry of the same event.
  list.SetUpdatedItem(&copy);
  EXPECT_EQ(list.Entries().size(), 4u);
}

TEST(AnnTipList, ShiftAllMovesHorizontalEdgesOnly) {
  CStatusGroup group = Group(2, 1);
  CStatusItem item = Event(group, 0, 10);
  TipList list;
  list.Add(2, AnnTipRect(100, 10, 200, 30), AnnTipRect(300, 40, 400, 50), "zwei", "", "", 1, &item);
  // The second rectangle is filled in although the count is 1, to show that the count, not the
  // content of the rectangle, decides whether it is shifted.
  list.Add(1, AnnTipRect(500, 10, 600, 30), AnnTipRect(700, 40, 800, 50), "eins", "", "", 2, &item);
  list.ShiftAll(-25);
  const std::vector<CAnnTip> tips = list.Entries();
  EXPECT_TRUE(AnnTipSame(tips[0].rc1, AnnTipRect(75, 10, 175, 30)));
  EXPECT_TRUE(AnnTipSame(tips[0].rc2, AnnTipRect(275, 40, 375, 50)));
  EXPECT_TRUE(AnnTipSame(tips[1].rc1, AnnTipRect(475, 10, 575, 30)));
  EXPECT_TRUE(AnnTipSame(tips[1].rc2, AnnTipRect(700, 40, 800, 50)))
      << "a single-rectangle entry's second rectangle stays";
}

TEST(AnnTipList, RemoveFromRectangleLooksAtTheFirstRectanglesHorizontally) {
  for (const redrawcases::Case& c : redrawcases::kCases) {
    SCOPED_TRACE(c.name);
    TipList list;
    // Incremented before each use, so keys run from 1 in drawing order. That gives each piece its
    // own entry and keeps the list in the order in which the expected names are written.
    long key = 0;
    for (const redrawcases::Drawn& drawn : redrawcases::kDrawn) {
      // b is drawn in two pieces, its second over c's extent, which plays no part.
      const bool two = drawn.name == std::string("b");
      list.Add(two ? 2 : 1, drawn.rect, two ? AnnTipRect(40, 10, 50, 20) : AnnTipRect(0, 0, 0, 0), drawn.name, "", "",
               ++key, nullptr);
    }
    list.RemoveFromRectangle(c.redraw, c.visible);
    // The titles left over are joined in list order, so one string comparison checks both which
    // entries remain and their order.
    std::string kept;
    for (const CAnnTip& tip : list.Entries()) kept += tip.strTitle.str();
    EXPECT_EQ(kept, c.kept);
  }
}

}  // namespace
