// Enhanced metafiles: a picture drawn into a metafile context and played back gives the primitives that
// drawing it directly gives; the file is one of the enhanced-metafile format; damaged files are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "drawtestutil.h"
#include "platform/ui/metafile.h"
#include "testsupport/tempfolder.h"

using drawtest::MemoryDC;
using drawtest::RecordingDC;
using platform::ui::DrawRecord;

namespace {

// A device whose size in millimetres is whole, so that the frame of the whole device is its pixels.
platform::ui::DeviceCaps Reference() {
  // 960 pixels at 96 dpi are 10 inches, that is 254 mm. A size that came out fractional would be
  // rounded, and playback would then scale the picture slightly.
  platform::ui::DeviceCaps caps;
  caps.width = caps.height = 960;
  caps.dpiX = caps.dpiY = 96;
  return caps;
}

// Every kind of primitive, with the objects and states they take.
void DrawPicture(CDC& dc) {
  // These objects live only until the function returns, and playback comes later, so a metafile
  // has to keep its own description of each pen, brush, font and bitmap.
  CPen red(PS_SOLID, 3, RGB(255, 0, 0)), dotted(PS_DOT, 1, RGB(0, 0, 128));
  LOGBRUSH hatchBrush{BS_HATCHED, RGB(0, 128, 0), HS_DIAGCROSS};
  CPen geometric;
  geometric.CreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 9, &hatchBrush);
  CBrush blue(RGB(0, 0, 255)), hatched(HS_BDIAGONAL, RGB(200, 0, 0));
  CBitmap tile;
  // Each pixel is 0xRRGGBB, with the top byte of the 32 bits left at zero.
  const uint32_t tilePixels[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  tile.CreateBitmap(2, 2, 1, 32, tilePixels);
  CBrush pattern;
  pattern.CreatePatternBrush(&tile);
  CFont font;
  // The size is in tenths of a point: 120 is 12 points, or 16 pixels at 96 dpi. Passing `dc` makes
  // the font follow the resolution that the metafile reports.
  font.CreatePointFont(120, "Arial", &dc);

  dc.SelectObject(&red);
  dc.MoveTo(10, 10);
  dc.LineTo(200, 40);
  dc.SelectObject(&dotted);
  const POINT zigzag[] = {{10, 100}, {60, 150}, {110, 100}, {160, 150}};
  dc.Polyline(zigzag, 4);
  dc.SelectObject(&geometric);
  dc.MoveTo(300, 20);
  dc.LineTo(300, 200);
  dc.FillRect(CRect(20, 300, 120, 380), &blue);
  // The gaps of a hatched brush take the background colour in opaque mode, so mode and colour are
  // set before the hatched fill.
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(RGB(255, 255, 200));
  dc.FillRect(CRect(140, 300, 240, 380), &hatched);
  dc.FillRect(CRect(260, 300, 300, 340), &pattern);
  dc.SelectObject(&red);
  dc.SelectObject(&blue);
  dc.Ellipse(400, 20, 500, 90);
  // The arc runs counterclockwise by default, from the right end (500, 155) over the top to the
  // left end (400, 155), which gives the upper half.
  dc.Arc(400, 120, 500, 190, 500, 155, 400, 155);
  const POINT triangle[] = {{600, 20}, {700, 120}, {560, 120}};
  // A plain triangle looks the same in both fill modes, so a lost mode shows only where the
  // recorded state is compared.
  dc.SetPolyFillMode(WINDING);
  dc.Polygon(triangle, 3);

  dc.SelectObject(&font);
  dc.SetTextColor(RGB(0, 0, 255));
  dc.SetTextAlign(TA_CENTER | TA_BASELINE);
  // The literal is split because the hex escape would otherwise take the following "be" as further
  // hex digits.
  dc.TextOut(480, 450, "Trend \xFC" "ber 24 h");
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextAlign(TA_LEFT | TA_TOP);
  dc.ExtTextOut(20, 500, ETO_CLIPPED, CRect(20, 500, 90, 520), "abgeschnittener Text", nullptr);

  // A clip rectangle and a mapping of its own.
  dc.SaveDC();
  // The clip is set while one unit is still one pixel, so it covers pixels 600 to 700 whatever
  // mapping follows.
  dc.IntersectClipRect(600, 600, 700, 700);
  // The mode comes first, because the default mapping mode ignores the extents.
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(100, 100);
  dc.SetViewportExt(200, 200);
  dc.SetWindowOrg(0, 0);
  dc.SetViewportOrg(560, 560);
  // Units are doubled and moved by 560: 10 becomes 580 and 80 becomes 720. The rectangle thus
  // sticks out of the clip on all four sides, and a lost clip or mapping changes the records.
  dc.Rectangle(10, 10, 80, 80);
  // Without this the blit below would be scaled and moved to 2160, and clipped away as well.
  dc.RestoreDC(-1);

  // A blit from a bitmap, and a pixel.
  MemoryDC source(8, 8);
  source.dc.FillSolidRect(2, 2, 4, 4, RGB(255, 0, 255));
  dc.BitBlt(800, 800, 8, 8, &source.dc, 0, 0, SRCCOPY);
  // This is the rightmost mark of the picture, which the test of the header's bounds relies on.
  dc.SetPixel(900, 900, RGB(1, 2, 3));
}

// Compares just the fields that the style gives a meaning to. A failed ASSERT leaves this function
// but not its caller, so the remaining checks of the primitive still run.
void ExpectSameBrush(const platform::ui::BrushSpec& played, const platform::ui::BrushSpec& drawn) {
  EXPECT_EQ(played.style, drawn.style);
  if (drawn.style == BS_NULL) return;
  if (drawn.style != BS_PATTERN) {
    EXPECT_EQ(played.color, drawn.color);
  }
  if (drawn.style == BS_HATCHED) {
    EXPECT_EQ(played.hatch, drawn.hatch);
  }
  if (drawn.style == BS_PATTERN) {
    // Both patterns are dereferenced below, so a missing one has to end the comparison here.
    ASSERT_TRUE(played.pattern && drawn.pattern);
    ASSERT_EQ(played.pattern->width, drawn.pattern->width);
    ASSERT_EQ(played.pattern->height, drawn.pattern->height);
    // The mask drops the top byte, which carries no colour and may differ after the trip through
    // the file.
    for (int y = 0; y < drawn.pattern->height; ++y)
      for (int x = 0; x < drawn.pattern->width; ++x)
        EXPECT_EQ(played.pattern->Row(y)[x] & 0xFFFFFF, drawn.pattern->Row(y)[x] & 0xFFFFFF) << x << "," << y;
  }
}

// Pairs the records by index and checks the geometry and clip of each, then what its kind depends
// on. A different number of records ends the comparison, since the pairs would no longer belong
// together.
void ExpectSamePrimitives(const std::vector<DrawRecord>& played, const std::vector<DrawRecord>& drawn) {
  ASSERT_EQ(played.size(), drawn.size());
  for (size_t i = 0; i < drawn.size(); ++i) {
    const DrawRecord& p = played[i];
    const DrawRecord& d = drawn[i];
    SCOPED_TRACE("primitive " + std::to_string(i) + " (" + d.op + ")");
    // The switch below picks the fields by the drawn record's kind, so comparing records of two
    // kinds would mean nothing.
    ASSERT_EQ(p.kind, d.kind);
    EXPECT_EQ(p.points.size(), d.points.size());
    // The shorter length bounds the loop, because a difference in size has been reported but has
    // not stopped the function. The conversion to CPoint supplies the comparison that POINT lacks.
    for (size_t k = 0; k < std::min(p.points.size(), d.points.size()); ++k) EXPECT_EQ(CPoint(p.points[k]), CPoint(d.points[k]));
    EXPECT_EQ(p.counts, d.counts);
    EXPECT_EQ(CRect(p.rect), CRect(d.rect));
    EXPECT_EQ(p.clip.size(), d.clip.size());
    for (size_t k = 0; k < std::min(p.clip.size(), d.clip.size()); ++k) EXPECT_EQ(CRect(p.clip[k]), CRect(d.clip[k]));
    switch (d.kind) {
      case DrawRecord::Kind::Polyline:
        EXPECT_EQ(p.pen.style, d.pen.style);
        EXPECT_EQ(p.pen.width, d.pen.width);
        EXPECT_EQ(p.pen.color, d.pen.color);
        EXPECT_EQ(p.pen.geometric, d.pen.geometric);
        EXPECT_EQ(p.pen.endCap, d.pen.endCap);
        // A pen that is not geometric draws in its plain colour, so its brush is left out.
        if (d.pen.geometric) {
          ExpectSameBrush(p.pen.brush, d.pen.brush);
        }
        EXPECT_EQ(p.state.rop2, d.state.rop2);
        break;
      case DrawRecord::Kind::FillRect:
      case DrawRecord::Kind::FillPolygon:
        ExpectSameBrush(p.brush, d.brush);
        // The background shows only between hatch lines; for other brushes a difference in it is
        // no error.
        if (d.brush.style == BS_HATCHED) {
          EXPECT_EQ(p.state.bkMode, d.state.bkMode);
          EXPECT_EQ(p.state.bkColor, d.state.bkColor);
        }
        if (d.kind == DrawRecord::Kind::FillPolygon) {
          EXPECT_EQ(p.state.polyFillMode, d.state.polyFillMode);
        }
        break;
      case DrawRecord::Kind::Text:
        EXPECT_EQ(p.text, d.text);
        EXPECT_EQ(p.advances, d.advances);
        EXPECT_EQ(p.font.family, d.font.family);
        EXPECT_EQ(p.font.emPixels, d.font.emPixels);
        EXPECT_EQ(p.font.weight, d.font.weight);
        EXPECT_EQ(p.state.textColor, d.state.textColor);
        break;
      case DrawRecord::Kind::Blt: EXPECT_EQ(p.rop, d.rop); break;
      case DrawRecord::Kind::SetPixel: EXPECT_EQ(p.color, d.color); break;
      default: break;
    }
  }
}

// A file that cannot be opened gives an empty vector, which the caller's size check then reports.
std::vector<BYTE> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Metafile, APictureWrittenToAFileAndPlayedBackGivesThePrimitivesDrawnDirectly) {
  testsupport::TempFolder folder("metafile_test");
  const std::string path = folder.path() + "/picture_SG.emf";
  RecordingDC reference(Reference());
  const int horzSize = reference.dc.GetDeviceCaps(HORZSIZE), vertSize = reference.dc.GetDeviceCaps(VERTSIZE);
  // The frame is in hundredths of a millimetre: 254 mm become 25400.
  const CRect frame(0, 0, horzSize * 100, vertSize * 100);
  CMetaFileDC metafile;
  ASSERT_TRUE(metafile.CreateEnhanced(&reference.dc, path.c_str(), &frame, nullptr));
  EXPECT_EQ(metafile.GetDeviceCaps(HORZRES), 960);
  DrawPicture(metafile);
  HENHMETAFILE closed = metafile.CloseEnhanced();
  ASSERT_NE(closed, nullptr);
  // This frees the handle but leaves the file on disk, which is read again below. The second call
  // must fail because the handle is no longer valid.
  EXPECT_TRUE(DeleteEnhMetaFile(closed));
  EXPECT_FALSE(DeleteEnhMetaFile(closed));
  EXPECT_TRUE(reference.Records().empty()) << "the reference only measures";

  // The file: the header record first, with the signature, the frame as given and the reference device.
  const std::vector<BYTE> bytes = FileBytes(path);
  ASSERT_GE(bytes.size(), sizeof(ENHMETAHEADER));
  ENHMETAHEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  EXPECT_EQ(header.iType, static_cast<DWORD>(EMR_HEADER));
  EXPECT_EQ(header.dSignature, 0x464D4520u);
  EXPECT_EQ(header.rclFrame.left, 0);
  EXPECT_EQ(header.rclFrame.top, 0);
  EXPECT_EQ(header.rclFrame.right, horzSize * 100);
  EXPECT_EQ(header.rclFrame.bottom, vertSize * 100);
  EXPECT_EQ(header.szlDevice.cx, 960);
  EXPECT_EQ(header.szlMillimeters.cx, horzSize);
  EXPECT_EQ(header.nBytes, bytes.size());
  // The leftmost lines start at x = 10 and the single pixel lies at x = 900. The bounds may be
  // wider, as pens have a width, but not narrower.
  EXPECT_LE(header.rclBounds.left, 10);
  EXPECT_GE(header.rclBounds.right, 900);
  // The last record is the end.
  DWORD lastType = 0;
  // An end record without a palette is five DWORDs, 20 bytes, and begins with its type.
  std::memcpy(&lastType, bytes.data() + bytes.size() - 20, 4);
  EXPECT_EQ(lastType, static_cast<DWORD>(EMR_EOF));

  // The same device capabilities as the metafile's reference, so that font sizes and positions can
  // be compared exactly.
  RecordingDC direct(Reference());
  DrawPicture(direct.dc);
  HENHMETAFILE read = GetEnhMetaFile(path.c_str());
  ASSERT_NE(read, nullptr);
  RecordingDC played(Reference());
  // The frame covers 960 pixels of the reference, so this rectangle plays the picture at a scale
  // of 1.
  const CRect whole(0, 0, 960, 960);
  ASSERT_TRUE(PlayEnhMetaFile(played.dc.m_hDC, read, &whole));
  // Keeps the comparison from passing on two empty or nearly empty lists.
  ASSERT_GT(direct.Records().size(), 15u);
  ExpectSamePrimitives(played.Records(), direct.Records());
  // Played into half the size, the picture halves.
  RecordingDC half(Reference());
  const CRect halfRect(0, 0, 480, 480);
  ASSERT_TRUE(PlayEnhMetaFile(half.dc.m_hDC, read, &halfRect));
  ASSERT_FALSE(half.Records().empty());
  // The first line starts at (10, 10), and 10 * 480 / 960 is 5.
  EXPECT_EQ(CPoint(half.Records()[0].points[0]), CPoint(5, 5));
  DeleteEnhMetaFile(read);
}

// The hatched geometric pen of the event markers: the same pixels from the metafile as drawn directly.
TEST(Metafile, AHatchedGeometricPenPlaysBackToTheSamePixels) {
  auto draw = [](CDC& dc) {
    LOGBRUSH hatch{BS_HATCHED, RGB(255, 0, 0), HS_DIAGCROSS};
    CPen pen;
    // The pen is 16 wide and centred on x = 24, so the line covers roughly x = 16 to 32 and leaves
    // grey on both sides.
    pen.CreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 16, &hatch);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(255, 255, 255));
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(24, 0);
    dc.LineTo(24, 40);
    // The pen must leave the context before it is destroyed at the end of the lambda.
    dc.SelectObject(old);
  };
  MemoryDC direct(48, 40), played(48, 40);
  // Both surfaces start out alike, so that pixels the line does not touch compare equal too.
  for (MemoryDC* m : {&direct, &played}) m->dc.FillSolidRect(0, 0, 48, 40, RGB(128, 128, 128));
  draw(direct.dc);
  CMetaFileDC metafile;
  ASSERT_TRUE(metafile.CreateEnhanced(&played.dc, nullptr, nullptr, "Probe\0Marker\0"));
  draw(metafile);
  HENHMETAFILE picture = metafile.CloseEnhanced();
  ASSERT_NE(picture, nullptr);
  // No rectangle is given, so the picture has to land where it was drawn for the pixels to match.
  ASSERT_TRUE(PlayEnhMetaFile(played.dc.m_hDC, picture, nullptr));
  int red = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x) {
      ASSERT_EQ(played.dc.GetPixel(x, y), direct.dc.GetPixel(x, y)) << x << "," << y;
      red += direct.dc.GetPixel(x, y) == RGB(255, 0, 0);
    }
  // Two surfaces on which nothing was drawn would match as well; red pixels prove that the hatch
  // lines are there.
  EXPECT_GT(red, 0);
  ENHMETAHEADER header{};
  ASSERT_EQ(GetEnhMetaFileHeader(picture, sizeof header, &header), sizeof header);
  // "Probe" and its zero are 6 characters, "Marker" and its zero 7, and the closing zero makes 14.
  EXPECT_EQ(header.nDescription, 14u) << "both texts and the zeros";
  DeleteEnhMetaFile(picture);
}

TEST(Metafile, DamagedMetafilesAreRefusedOrStopWhereTheyBreak) {
  CMetaFileDC metafile;
  ASSERT_TRUE(metafile.CreateEnhanced(nullptr, nullptr, nullptr, nullptr));
  metafile.MoveTo(0, 0);
  metafile.LineTo(50, 50);
  HENHMETAFILE good = metafile.CloseEnhanced();
  // The call without a buffer returns the size needed, and the next one fills the vector.
  std::vector<BYTE> bytes(GetEnhMetaFileBits(good, 0, nullptr));
  ASSERT_EQ(GetEnhMetaFileBits(good, static_cast<UINT>(bytes.size()), bytes.data()), bytes.size());
  DeleteEnhMetaFile(good);
  const size_t headerSize = sizeof(ENHMETAHEADER);
  // The first record after the header: find the polyline.
  size_t polyline = headerSize;
  // Every record starts with its type and its size in bytes, so adding the size leads to the next
  // one.
  while (polyline < bytes.size()) {
    DWORD type = 0, size = 0;
    std::memcpy(&type, &bytes[polyline], 4);
    std::memcpy(&size, &bytes[polyline + 4], 4);
    if (type == EMR_POLYLINE) break;
    polyline += size;
  }
  ASSERT_LT(polyline, bytes.size());
  // Patches one DWORD in a copy, so each case has a single fault and `bytes` stays whole.
  auto with = [&](size_t at, DWORD value) {
    std::vector<BYTE> b = bytes;
    std::memcpy(&b[at], &value, 4);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    bool accepted;  // SetEnhMetaFileBits
    bool plays;     // PlayEnhMetaFile
  };
  // In the header, offset 4 is its size, 40 the signature and 48 the total size. In the polyline
  // record, offset 4 is the record's size and 24 its number of points. Damage to the header is
  // refused on loading; damage to a later record is accepted there and makes playback fail.
  const Case cases[] = {
      {"whole", bytes, true, true},
      {"cut inside the header", std::vector<BYTE>(bytes.begin(), bytes.begin() + 60), false, false},
      {"wrong signature", with(40, 0x12345678), false, false},
      {"total size past the end", with(48, static_cast<DWORD>(bytes.size() + 4)), false, false},
      {"header size past the end", with(4, static_cast<DWORD>(bytes.size() + 4)), false, false},
      {"record size past the end", with(polyline + 4, static_cast<DWORD>(bytes.size())), true, false},
      {"record size not a multiple of 4", with(polyline + 4, 30), true, false},
      {"more points than the record holds", with(polyline + 24, 1000000), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HENHMETAFILE h = SetEnhMetaFileBits(static_cast<UINT>(c.bytes.size()), c.bytes.data());
    EXPECT_EQ(h != nullptr, c.accepted);
    if (!h) continue;
    RecordingDC target;
    EXPECT_EQ(PlayEnhMetaFile(target.dc.m_hDC, h, nullptr) != FALSE, c.plays);
    DeleteEnhMetaFile(h);
  }
}

}  // namespace
