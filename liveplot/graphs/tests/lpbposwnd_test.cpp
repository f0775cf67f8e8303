// The body-position window: the codes it reads from the module's array, their texts and what five
// positions with a gap look like.
#include "liveplot/graphs/lpbposwnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphtest.h"

namespace {

const CString kBposNames[5] = {"Aufrecht", "Bauch", "Links", "Rechts", "R\xFC" "cken"};

}  // namespace

class BodyPositionWindow : public graphtest::GraphTest {};

TEST_F(BodyPositionWindow, CodesAreReadOnlyWithAnArrayAndData) {
  CStepArray<int> codes;
  graphtest::Fill(codes, {4, 3, -1, 2});
  const struct {
    const char* what;
    bool lent;
    double last, x;
    int code;
  } cases[] = {{"no array", false, 3, 1, 0},   {"the data range 0 to 0", true, 0, 1, 0},
               {"a position", true, 3, 1.6, 3}, {"a gap", true, 3, 2, -1},
               {"the first second", true, 3, 0, 4}};
  for (const auto& c : cases) {
    CLPBposWnd window("Lage", "Bpos", 5, kBposNames);
    window.SetXDataRange(0, c.last, 1);
    if (c.lent) window.SetValueBuffer(&codes);
    EXPECT_EQ(window.GetCodeAt(c.x), c.code) << c.what;
    EXPECT_EQ(window.EvalHyp(c.x), c.code) << c.what;
  }
  CLPBposWnd window("Lage", "Bpos", 5, kBposNames);
  EXPECT_STREQ(window.FormatYValue(static_cast<UINT>(-1)), "UNTERBRECHUNG");
  EXPECT_STREQ(window.FormatYValue(4), "R\xFC" "cken");
  EXPECT_STREQ(window.FormatYValue(0), "Aufrecht");
  EXPECT_EQ(Reports(), 0);
  // A code that names no position is reported and has no text.
  EXPECT_STREQ(window.FormatYValue(5), "");
  EXPECT_EQ(Reports(), 1);
}

TEST_F(BodyPositionWindow, FivePositionsWithAGapLookAsTheReference) {
  // Twenty minutes: each position for a while, two minutes without signal, the rest on the back.
  std::vector<int> table;
  for (int position : {4, 2, 4, 3, 1, 0}) table.insert(table.end(), 150, position);
  table.insert(table.end(), 120, -1);
  table.insert(table.end(), 180, 4);
  CStepArray<int> codes;
  graphtest::Fill(codes, table);
  CLPBposWnd window("K\xF6" "rperlage", "Bpos", 5, kBposNames);
  graphtest::BuildLikeModule(window, host, table.size(), CSDateTime(2024, 3, 1, 23, 0, 0, 0), CRect(0, 0, 420, 150),
                             [&](CLPBposWnd& w) {
                               w.SetValueBuffer(&codes);
                               w.SetNumYDataItem(5);
                               w.SetColor(RGB(0, 128, 0));
                             },
                             1);
  window.DisplayCursor(400, 0);
  Paint(window);
  ExpectPicture(window, "bpos_positions");
  window.DestroyWindow();
  EXPECT_EQ(Reports(), 0);
}
