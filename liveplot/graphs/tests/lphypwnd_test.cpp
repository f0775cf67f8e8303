// The hypnogram window: the names of the stage codes in both layouts and the codes it reads from the
// module's arrays.
#include "liveplot/graphs/lphypwnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphtest.h"

class HypnogramWindow : public graphtest::GraphTest {};

TEST_F(HypnogramWindow, StageNamesOfBothLayouts) {
  const struct {
    int type;
    int code;
    const char* name;
  } cases[] = {
      {2, 0, "Wach"},          {2, 1, "Stufe1"},           {2, 2, "Stufe2"},
      {2, 3, "Stufe3"},        {2, 4, "Stufe4"},           {2, 5, "REM"},
      {2, 6, "Stad.M"},        {2, 9, "Stad.U"},           {1, 0, "Aktiv Wach"},
      {1, 1, "Ruhig Wach"},    {1, 2, "Ruhiger Schlaf"},   {1, 3, "Unbestimmter Schlaf"},
      {1, 5, "Aktiver Schlaf"}, {1, 6, "Bewegungszeit"},   {1, 9, "Ungestuft"},
      {1, 4, "UNTERBRECHUNG"}, {1, 7, "UNTERBRECHUNG"},    {2, 7, "UNTERBRECHUNG"},
      {2, 8, "UNTERBRECHUNG"}, {1, -1, "UNTERBRECHUNG"},   {2, -1, "UNTERBRECHUNG"},
      {0, 0, ""},              {3, 5, ""},                 {-1, 9, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string(CLPHypWnd::GetStageName(static_cast<UINT>(c.code), c.type)), c.name)
        << c.type << " " << c.code;
}

TEST_F(HypnogramWindow, CodesOutsideTheStagesReadAsGaps) {
  CStepArray<int> stages, epochs, rem;
  graphtest::Fill(stages, {0, 5, 9, -1, 10, -2, 7, 12345});
  graphtest::Fill(epochs, {1, 1, 2, 2, 3, 3, 4, 4});
  graphtest::Fill(rem, {0, 1, 1, -1, 0, 0, 0, 0});
  CLPHypWnd window("Hypnogramm", "Schlafstadium", 1, 2);
  window.SetXDataRange(0, 7, 1);
  EXPECT_EQ(window.EvalHyp(1), 9);
  EXPECT_EQ(window.EvalRemp(1), 0);
  EXPECT_EQ(window.EvalEpoch(1), 0);
  window.SetValueBuffers(&stages, &epochs, &rem);
  const int codes[] = {0, 5, 9, -1, -1, -1, 7, -1};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(window.EvalHyp(x + 0.5), codes[x]) << x;
  EXPECT_EQ(window.EvalRemp(1.7), 1);
  EXPECT_EQ(window.EvalEpoch(6), 4);
}
