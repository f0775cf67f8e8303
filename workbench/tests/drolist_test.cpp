// The read-out texts of the trace view: which ones the view's removals drop, the overlap test, scrolling,
// and drawing them again on a recording context.
#include "workbench/reviewbars/drolist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dc.h"
#include "recordingdc.h"
#include "redrawcases.h"

namespace {

using platform::ui::DrawRecord;

class ReadOuts : public CDROList {
 public:
  // The texts in list order.
  std::string Texts() const {
    std::string texts;
    for (const CDROEntry& entry : m_entries) texts += entry.strText.str();
    return texts;
  }
  const std::list<CDROEntry>& Entries() const { return m_entries; }
};

RECT Rect(int left, int top, int right, int bottom) { return RECT{left, top, right, bottom}; }

// The four read-outs of the redraw cases.
void Fill(CDROList& list) {
  for (const redrawcases::Drawn& drawn : redrawcases::kDrawn) list.Add(drawn.rect, drawn.name);
}

struct Drawn {
  int x;
  int y;
  std::string text;
  bool operator==(const Drawn&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Drawn& d) { return out << d.text << "@" << d.x << "," << d.y; }

// What DrawAll writes on a recording context, in transparent mode as the trace view sets it.
std::vector<Drawn> DroListDraw(const CDROList& list, RECT* clip) {
  wbtest::RecordingDC recording(640, 480);
  recording.dc.SetBkMode(TRANSPARENT);
  list.DrawAll(&recording.dc, clip);
  std::vector<Drawn> drawn;
  for (const DrawRecord& record : recording.Records()) {
    EXPECT_EQ(record.kind, DrawRecord::Kind::Text);
    if (record.kind == DrawRecord::Kind::Text && !record.points.empty())
      drawn.push_back({record.points[0].x, record.points[0].y, record.text});
  }
  return drawn;
}

TEST(DROList, RemoveFromRectangleByHorizontalExtents) {
  for (const redrawcases::Case& c : redrawcases::kCases) {
    SCOPED_TRACE(c.name);
    ReadOuts list;
    Fill(list);
    list.RemoveFromRectangle(c.redraw, c.visible);
    EXPECT_EQ(list.Texts(), c.kept);
  }
}

TEST(DROList, FirstAndLastStayRightWhenRemovalsEmptyTheList) {
  ReadOuts list;
  Fill(list);
  list.RemoveFromRectangle(Rect(0, 0, 0, 0), Rect(0, 0, 100, 100));    // the first
  list.RemoveFromRectangle(Rect(70, 0, 70, 0), Rect(0, 0, 100, 100));  // the last
  EXPECT_EQ(list.Texts(), "bc");
  list.RemoveFromRectangle(Rect(0, 0, 100, 0), Rect(0, 0, 100, 100));
  EXPECT_EQ(list.Texts(), "");
  EXPECT_TRUE(DroListDraw(list, nullptr).empty());
  // Entries added to the emptied list come first and last in their order.
  list.Add(Rect(5, 1, 15, 2), "x");
  list.Add(Rect(25, 3, 35, 4), "y");
  EXPECT_EQ(DroListDraw(list, nullptr), (std::vector<Drawn>{{5, 1, "x"}, {25, 3, "y"}}));
  list.RemoveFromRectangle(Rect(30, 0, 30, 0), Rect(0, 0, 100, 100));
  list.Add(Rect(45, 5, 55, 6), "z");
  EXPECT_EQ(list.Texts(), "xz");
  list.RemoveAll();
  EXPECT_EQ(list.Texts(), "");
}

TEST(DROList, IntersectCountsTouchingEdges) {
  ReadOuts list;
  EXPECT_EQ(list.Intersect(Rect(-1000, -1000, 1000, 1000)), 0) << "empty list";
  list.Add(Rect(100, 50, 150, 60), "12,5 uV");
  struct Case {
    RECT r;
    int meets;
  } cases[] = {
      {Rect(150, 55, 160, 56), 1}, {Rect(90, 55, 100, 56), 1}, {Rect(120, 60, 130, 70), 1},
      {Rect(120, 40, 130, 50), 1}, {Rect(151, 55, 160, 56), 0}, {Rect(90, 55, 99, 56), 0},
      {Rect(120, 61, 130, 70), 0}, {Rect(120, 40, 130, 49), 0}, {Rect(110, 52, 120, 58), 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list.Intersect(c.r), c.meets) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
}

TEST(DROList, ShiftAllKeepsEntriesThatLeaveTheView) {
  ReadOuts list;
  Fill(list);
  list.ShiftAll(-45);
  EXPECT_EQ(list.Texts(), "abcd");
  const CDROEntry& a = list.Entries().front();
  EXPECT_EQ(a.rect.left, -45);
  EXPECT_EQ(a.rect.right, -35);
  EXPECT_EQ(a.rect.top, 10);
  EXPECT_EQ(a.rect.bottom, 20);
  // Out of view until the next removal.
  list.RemoveFromRectangle(Rect(200, 0, 300, 0), Rect(0, 0, 300, 100));
  EXPECT_EQ(list.Texts(), "cd");
}

TEST(DROList, DrawAllWritesTheEntriesMeetingTheClipAtTheirLeftAndTop) {
  ReadOuts list;
  list.DrawAll(nullptr, nullptr);  // no context: nothing, no failure
  Fill(list);
  EXPECT_EQ(DroListDraw(list, nullptr),
            (std::vector<Drawn>{{0, 10, "a"}, {20, 30, "b"}, {40, 50, "c"}, {60, 70, "d"}}));
  // Only the horizontal extent of the clip counts: b and c touch it, a clip row elsewhere changes nothing.
  RECT clip = Rect(30, 1000, 40, 1001);
  EXPECT_EQ(DroListDraw(list, &clip), (std::vector<Drawn>{{20, 30, "b"}, {40, 50, "c"}}));
  RECT nothing = Rect(71, 0, 100, 100);
  EXPECT_TRUE(DroListDraw(list, &nothing).empty());
}

}  // namespace
