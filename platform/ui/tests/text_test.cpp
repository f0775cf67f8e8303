// Fonts, text metrics and the text functions' layout, measured through the Liberation families.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "drawtestutil.h"
#include "platform/ui/internal/fontengine.h"

using drawtest::MemoryDC;
using drawtest::RecordingDC;
using platform::ui::DrawRecord;

namespace {

// A negative height asks for a character height and a positive one for a cell height. The
// structure starts zeroed and strncpy stops one short of the array, so a face name that is too
// long is cut but still ends with 0.
LOGFONT Font(LONG height, const char* face, LONG weight = FW_NORMAL) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return lf;
}

TEST(Fonts, FaceNamesMapToTheLiberationFamiliesActuallyInstalled) {
  // The pitch matters in the rows with an empty face name, where FIXED_PITCH or FF_ROMAN picks the
  // family. The lower-case "arial" shows that case is ignored, and an unknown name falls to the
  // sans family.
  struct Case {
    const char* face;
    BYTE pitch;
    const char* family;
  };
  const Case cases[] = {
      {"MS Sans Serif", 0, "Liberation Sans"},   {"Microsoft Sans Serif", 0, "Liberation Sans"},
      {"MS Shell Dlg", 0, "Liberation Sans"},    {"arial", 0, "Liberation Sans"},
      {"Courier New", 0, "Liberation Mono"},     {"Times New Roman", 0, "Liberation Serif"},
      {"", FIXED_PITCH, "Liberation Mono"},      {"", FF_ROMAN, "Liberation Serif"},
      {"Unknown Face", 0, "Liberation Sans"},
  };
  for (const Case& c : cases) {
    const LOGFONT lf = Font(-11, c.face);
    LOGFONT withPitch = lf;
    withPitch.lfPitchAndFamily = c.pitch;
    const platform::ui::FontSpec chosen = platform::ui::fonts::Resolve(withPitch, -11);
    EXPECT_EQ(chosen.family, c.family) << c.face;
    // The font system must have given that very family, not a fallback.
    EXPECT_EQ(platform::ui::fonts::MetricsOf(chosen).family, c.family) << c.face;
  }
}

TEST(Fonts, Arial8PointAt96DpiMetrics) {
  RecordingDC r;
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(80, "Arial", &r.dc));
  LOGFONT lf{};
  font.GetLogFont(&lf);
  // CreatePointFont takes tenths of a point: 80 × 96 / 720 = 10.67, rounded to 11 and stored
  // negative.
  EXPECT_EQ(lf.lfHeight, -11);  // 8 pt at 96 DPI is 10.67 pixels, as a character height
  // The values below are Liberation Sans's; any other face (a fallback when fonts-liberation is missing)
  // must fail here rather than further down.
  ASSERT_EQ(platform::ui::fonts::MetricsOf(platform::ui::fonts::Resolve(lf, -11)).family, "Liberation Sans");
  r.dc.SelectObject(&font);
  TEXTMETRIC tm{};
  ASSERT_TRUE(r.dc.GetTextMetrics(&tm));
  // Liberation Sans has Arial's proportions: ascent 0.905 em, descent 0.212 em, rounded up.
  EXPECT_EQ(tm.tmAscent, 10);
  // With an em of 11, 0.905 × 11 = 9.96 gives the ascent 10 and 0.212 × 11 = 2.33 the descent 3.
  // Each is rounded up on its own, which makes the cell 13.
  EXPECT_EQ(tm.tmDescent, 3);
  EXPECT_EQ(tm.tmHeight, 13);
  // The cell less the em: 13 - 11 = 2.
  EXPECT_EQ(tm.tmInternalLeading, 2);
  EXPECT_EQ(tm.tmExternalLeading, 0);
  EXPECT_EQ(tm.tmWeight, FW_NORMAL);
  EXPECT_EQ(tm.tmAveCharWidth, 6);
  EXPECT_EQ(tm.tmMaxCharWidth, 12);
  // GetCharWidth includes both ends of its range, so 'i' to 'k' fills three entries.
  int widths[3] = {};
  ASSERT_TRUE(r.dc.GetCharWidth('i', 'k', widths));
  EXPECT_EQ(widths[0], 2);
  EXPECT_EQ(r.dc.GetTextExtent("iii", 3), CSize(3 * 2, 13));
}

TEST(Fonts, HeightSignChoosesCharacterOrCellHeight) {
  struct Case {
    LONG height;
    int em;
    int cell;
  };
  // Negative: the em is the height; positive: the largest em whose cell fits; zero: a 16-pixel cell.
  const Case cases[] = {{-11, 11, 13}, {13, 11, 13}, {-16, 16, 19}, {19, 16, 19}, {18, 15, 18}, {0, 14, 16}};
  // For 18, an em of 15 gives 14 + 4 = 18 and fits, while 16 gives 15 + 4 = 19 and does not. For
  // 0, an em of 14 gives 13 + 3 = 16, and 15 would already need 18.
  for (const Case& c : cases) {
    RecordingDC r;
    LOGFONT lf = Font(c.height, "Arial");
    CFont font;
    font.CreateFontIndirect(&lf);
    r.dc.SelectObject(&font);
    TEXTMETRIC tm{};
    r.dc.GetTextMetrics(&tm);
    // Height less internal leading gives back the em, which TEXTMETRIC has no field for.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, c.em) << "lfHeight " << c.height;
    EXPECT_EQ(tm.tmHeight, c.cell) << "lfHeight " << c.height;
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  }
}

TEST(Fonts, HeightsScaleWithTheMapping) {
  RecordingDC r;
  // The mode is set before the extents because GDI ignores extents in a fixed mode such as
  // MM_TEXT. Here 10 logical units cover 20 pixels, so a height of -8 becomes an em of 16 pixels.
  r.dc.SetMapMode(MM_ANISOTROPIC);
  r.dc.SetWindowExt(10, 10);
  r.dc.SetViewportExt(20, 20);
  LOGFONT lf = Font(-8, "Arial", FW_BOLD);
  lf.lfItalic = TRUE;
  CFont font;
  font.CreateFontIndirect(&lf);
  r.dc.SelectObject(&font);
  r.dc.SetBkMode(TRANSPARENT);
  r.dc.TextOut(0, 0, "x", 1);
  ASSERT_EQ(r.Records().size(), 1u);
  EXPECT_EQ(r.Records()[0].font.emPixels, 16);
  EXPECT_EQ(r.Records()[0].font.weight, FW_BOLD);
  EXPECT_TRUE(r.Records()[0].font.italic);
  TEXTMETRIC tm{};
  r.dc.GetTextMetrics(&tm);
  EXPECT_EQ(tm.tmHeight, 10) << "19 device pixels are 9.5 logical units";
}

// A recording context with Arial 8 pt selected, and the width of texts in it.
struct ArialDC : RecordingDC {
  CFont font;
  ArialDC() {
    LOGFONT lf = Font(-11, "Arial");
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
  }
  // Expected positions are built from this measurement in the same font, so the tests need no
  // fixed pixel widths for their strings.
  int Width(const char* text) { return dc.GetTextExtent(text, static_cast<int>(strlen(text))).cx; }
  // Leaves out the background fills and underlines that Records() also lists, so a test can index
  // the texts alone. The records are copies and do not change with later drawing.
  std::vector<DrawRecord> Texts() const {
    std::vector<DrawRecord> texts;
    for (const DrawRecord& r : Records())
      if (r.kind == DrawRecord::Kind::Text) texts.push_back(r);
    return texts;
  }
};

TEST(TextOut, AlignmentMovesTheCellAroundTheReferencePoint) {
  struct Case {
    UINT align;
    int dx;  // in widths of the text: 0, -1/2, -1
    int dy;  // 0 top, 1 baseline, 2 bottom
  };
  const Case cases[] = {{TA_LEFT | TA_TOP, 0, 0},       {TA_RIGHT | TA_TOP, -2, 0},
                        {TA_CENTER | TA_BASELINE, -1, 1}, {TA_LEFT | TA_BOTTOM, 0, 2},
                        {TA_RIGHT | TA_BASELINE, -2, 1}};
  for (const Case& c : cases) {
    ArialDC a;
    a.dc.SetBkMode(TRANSPARENT);
    a.dc.SetTextAlign(c.align);
    a.dc.TextOut(100, 50, "Hello", 5);
    const int width = a.Width("Hello");
    const std::vector<DrawRecord> texts = a.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // dx counts half widths, so -2 moves the text left by its whole width and -1 centres it. The
    // integer division drops the fraction: a width of 25 would move a centred text by 12.
    EXPECT_EQ(texts[0].points[0].x, 100 + c.dx * width / 2) << "align " << c.align;
    // The baseline lies one ascent (10) below the top of the cell and the bottom one cell height
    // (13), so the recorded tops are 40 and 37.
    EXPECT_EQ(texts[0].points[0].y, 50 - (c.dy == 1 ? 10 : c.dy == 2 ? 13 : 0)) << "align " << c.align;
    EXPECT_EQ(a.Records().size(), 1u) << "no background in TRANSPARENT mode";
  }
}

TEST(TextOut, UpdateCpContinuesWhereTheLastTextEnded) {
  ArialDC a;
  a.dc.SetBkMode(TRANSPARENT);
  // With TA_UPDATECP the text starts at the current position, not at the coordinates passed, and
  // then moves that position on by its width. The zeros given to TextOut below therefore have no
  // effect.
  a.dc.SetTextAlign(TA_UPDATECP);
  a.dc.MoveTo(10, 4);
  a.dc.TextOut(0, 0, "ab", 2);
  a.dc.TextOut(0, 0, "cd", 2);
  const std::vector<DrawRecord> texts = a.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(CPoint(texts[0].points[0]), CPoint(10, 4));
  EXPECT_EQ(CPoint(texts[1].points[0]), CPoint(10 + a.Width("ab"), 4));
  EXPECT_EQ(a.dc.GetCurrentPosition(), CPoint(10 + a.Width("abcd"), 4));
}

TEST(TextOut, OpaqueModeFillsTheCellWithTheBackgroundColour) {
  ArialDC a;
  a.dc.SetBkColor(RGB(1, 2, 3));
  // No SetBkMode here: the test relies on OPAQUE being the default. The fill must be recorded
  // before the text, or it would cover the glyphs; its bottom is 20 + 13 = 33.
  a.dc.TextOut(10, 20, "ab", 2);
  ASSERT_EQ(a.Records().size(), 2u);
  EXPECT_EQ(a.Records()[0].kind, DrawRecord::Kind::FillRect);
  EXPECT_EQ(CRect(a.Records()[0].rect), CRect(10, 20, 10 + a.Width("ab"), 33));
  EXPECT_EQ(a.Records()[0].brush.color, RGB(1, 2, 3));
  EXPECT_EQ(a.Records()[1].font.family, "Liberation Sans");
  EXPECT_EQ(a.Records()[1].font.emPixels, 11);
}

TEST(DrawText, CalcRectWrapsBetweenWordsAsMeasured) {
  ArialDC a;
  const int word = a.Width("alpha");
  const int pair = a.Width("alpha beta");
  struct Case {
    int width;
    int lines;
    int right;  // the widest line
  };
  // At word + 2 "alpha" fits but "alpha beta" does not, so each word gets its own line. The right
  // edge is then that of the widest word.
  const Case cases[] = {
      {pair, 2, pair},                                  // "alpha beta" / "gamma"
      {word + 2, 3, std::max(word, a.Width("gamma"))},  // a word per line
      {a.Width("alpha beta gamma"), 1, a.Width("alpha beta gamma")},
      {3, 3, std::max(word, a.Width("gamma"))},         // words wider than the rectangle stay whole
  };
  for (const Case& c : cases) {
    // Made anew for each case because DT_CALCRECT writes its result into the rectangle. The bottom
    // starts at 0, so the height checked below comes from the call. At width 3 the right edge even
    // grows, to hold the widest word.
    CRect rect(0, 0, c.width, 0);
    const int height = a.dc.DrawText("alpha beta gamma", -1, &rect, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(height, 13 * c.lines) << "width " << c.width;
    EXPECT_EQ(rect.bottom, 13 * c.lines) << "width " << c.width;
    EXPECT_EQ(rect.right, c.right) << "width " << c.width;
  }
  EXPECT_TRUE(a.Records().empty()) << "DT_CALCRECT draws nothing";
}

TEST(DrawText, SingleLineCentredBothWays) {
  ArialDC a;
  CRect rect(0, 0, 200, 40);
  const int width = a.Width("OK");
  a.dc.SetBkMode(TRANSPARENT);
  a.dc.DrawText("OK", -1, &rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  std::vector<DrawRecord> texts = a.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].points[0].x, (200 - width) / 2);
  // Integer division: 27 / 2 puts the text at 13.
  EXPECT_EQ(texts[0].points[0].y, (40 - 13) / 2);
  EXPECT_EQ(CRect(texts[0].rect), rect) << "clipped to the rectangle";

  // A second context starts with an empty record list, so the single text found is this call's.
  // DrawText without DT_CALCRECT leaves rect as it was, so it can be used again.
  ArialDC b;
  b.dc.SetBkMode(TRANSPARENT);
  b.dc.DrawText("OK", -1, &rect, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM | DT_NOCLIP);
  texts = b.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].points[0].x, 200 - width);
  EXPECT_EQ(texts[0].points[0].y, 40 - 13);
}

TEST(DrawText, PrefixesAndEllipsis) {
  struct Case {
    const char* text;
    UINT format;
    const char* drawn;
    bool underline;
  };
  const Case cases[] = {
      {"&File", 0, "File", true},
      {"Save && Exit", 0, "Save & Exit", false},
      {"&File", DT_NOPREFIX, "&File", false},
      {"&File", DT_HIDEPREFIX, "File", false},
  };
  for (const Case& c : cases) {
    ArialDC a;
    a.dc.SetBkMode(TRANSPARENT);
    CRect rect(0, 0, 300, 20);
    a.dc.DrawText(c.text, -1, &rect, DT_SINGLELINE | c.format);
    const std::vector<DrawRecord> texts = a.Texts();
    ASSERT_EQ(texts.size(), 1u) << c.text;
    EXPECT_EQ(texts[0].text, c.drawn);
    // An underline is recorded after its text, so looking at the last record is enough. Without
    // one, the last record is the text itself.
    const bool underlined = a.Records().back().kind == DrawRecord::Kind::Polyline;
    EXPECT_EQ(underlined, c.underline) << c.text;
    if (underlined) {
      // Under the 'F', one pixel below the baseline.
      EXPECT_EQ(a.Records().back().points[0].x, 0);
      EXPECT_EQ(a.Records().back().points[1].x, a.Width("F"));
      // The text starts at y 0 and its ascent is 10, so the baseline is at 10 and the line at 11.
      EXPECT_EQ(a.Records().back().points[0].y, 11);
    }
  }

  ArialDC a;
  a.dc.SetBkMode(TRANSPARENT);
  // Half the full width, so the text cannot fit and has to be shortened.
  const int avail = a.Width("Electroencephalogram") / 2;
  CRect rect(0, 0, avail, 20);
  a.dc.DrawText("Electroencephalogram", -1, &rect, DT_SINGLELINE | DT_END_ELLIPSIS);
  const std::vector<DrawRecord> texts = a.Texts();
  ASSERT_EQ(texts.size(), 1u);
  const std::string& drawn = texts[0].text;
  // Stops the test here on a shorter string, for which size() - 3 would wrap round and make substr
  // throw.
  ASSERT_GT(drawn.size(), 3u);
  EXPECT_EQ(drawn.substr(drawn.size() - 3), "...");
  EXPECT_LE(a.Width(drawn.c_str()), avail);
  // Together with the check above this bounds the cut from both sides: the result fits, and one
  // more letter before the dots would not.
  EXPECT_GT(a.Width((drawn.substr(0, drawn.size() - 3) + "e...").c_str()), avail) << "as many characters as fit";
}

TEST(ExtTextOut, OpaqueRectangleAndClipping) {
  ArialDC a;
  a.dc.SetBkMode(TRANSPARENT);
  a.dc.SetBkColor(RGB(9, 9, 9));
  CRect rect(5, 5, 25, 15);
  INT dx[3] = {10, 10, 10};
  // ETO_OPAQUE fills the rectangle although the background mode is TRANSPARENT. The three advances
  // of 10 carry the text from 6 to 36, past the right edge at 25, so the clip box matters.
  a.dc.ExtTextOut(6, 6, ETO_OPAQUE | ETO_CLIPPED, &rect, "abc", 3, dx);
  ASSERT_EQ(a.Records().size(), 2u);
  EXPECT_EQ(a.Records()[0].kind, DrawRecord::Kind::FillRect);
  EXPECT_EQ(CRect(a.Records()[0].rect), rect);
  EXPECT_EQ(a.Records()[0].brush.color, RGB(9, 9, 9));
  const DrawRecord& text = a.Records()[1];
  EXPECT_EQ(CRect(text.rect), rect) << "clip box";
  EXPECT_EQ(text.advances, (std::vector<int>{10, 10, 10}));
}

TEST(Text, DrawnGlyphsStayInTheirCell) {
  MemoryDC m(60, 20);
  LOGFONT lf = Font(-11, "Arial");
  CFont font;
  font.CreateFontIndirect(&lf);
  m.dc.SelectObject(&font);
  m.dc.SetBkMode(TRANSPARENT);
  m.dc.TextOut(2, 3, "HH", 2);
  const CSize extent = m.dc.GetTextExtent("HH", 2);
  int inside = 0, outside = 0, grey = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      const COLORREF pixel = m.dc.GetPixel(x, y);
      // The comparison adds 0 or 1. Any colour other than pure black or white counts as grey,
      // which smoothed glyph edges would produce.
      grey += pixel != RGB(255, 255, 255) && pixel != RGB(0, 0, 0);
      const bool ink = pixel != RGB(255, 255, 255);
      // The cell is half-open: its right and bottom edges already count as outside.
      const bool inCell = x >= 2 && x < 2 + extent.cx && y >= 3 && y < 3 + extent.cy;
      (inCell ? inside : outside) += ink;
    }
  EXPECT_GT(inside, 16) << "two H's leave ink";
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(grey, 0) << "text is not anti-aliased";
}

TEST(Text, EscapementTurnsTheText) {
  // 90 degrees counter-clockwise: the run goes up from the reference point.
  MemoryDC m(40, 80);
  LOGFONT lf = Font(-11, "Arial");
  // Escapement is given in tenths of a degree, so 900 is a quarter turn.
  lf.lfEscapement = 900;
  CFont font;
  font.CreateFontIndirect(&lf);
  m.dc.SelectObject(&font);
  m.dc.SetBkMode(TRANSPARENT);
  m.dc.TextOut(10, 70, "HHHHH", 5);
  // The bounds start reversed, so minX stays above maxX until a pixel with ink is found. The
  // ASSERT_LE below uses this to notice an empty picture.
  int minX = 40, maxX = 0, minY = 80, maxY = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 40; ++x)
      if (m.dc.GetPixel(x, y) != RGB(255, 255, 255)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
      }
  ASSERT_LE(minX, maxX) << "something was drawn";
  EXPECT_GT(maxY - minY, 2 * (maxX - minX));
  // y grows downwards, so a run going up from the reference point leaves no ink below 70.
  EXPECT_LE(maxY, 70);
}

}  // namespace
