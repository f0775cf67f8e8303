// Print jobs on the PDF printer, checked by rasterising the PDF it writes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drawtestutil.h"
#include "platform/ui/printing.h"
#include "testsupport/tempfolder.h"
#include "testsupport/childprocess.h"

using drawtest::RecordingDC;
using platform::ui::DrawRecord;

namespace {

// Jobs are printed to PDF files in a temporary folder, turned into images by pdftoppm and judged
// by the colours of single pixels. A job runs in a fixed order: create the context, start the
// document, start a page, draw, end the page, end the document; only then is the file converted.
// The two-page test draws the same marks into a recording context too and takes the expected
// places from there. Device positions become image positions by adding the printer's physical
// offset and scaling from its resolution to the image's.
struct TempDir {
  testsupport::TempFolder folder{"printing_test"};
  // Members are initialised in the order of declaration, so folder has to stand before path, which
  // is read from it.
  const std::string path = folder.path();
};

// A binary PPM (P6) image as pdftoppm writes it.
struct Ppm {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  bool Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> width >> height >> max;
    // The extraction of max stops at the single whitespace byte that ends the header. Left unread,
    // it would shift every colour value by one byte.
    in.get();
    // A maximum of 255 means one byte for each colour value, which the size computed below depends
    // on.
    if (magic != "P6" || max != 255) return false;
    rgb.resize(static_cast<size_t>(width) * height * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    // A file cut short yields fewer bytes than asked for and counts as a failed load.
    return static_cast<size_t>(in.gcount()) == rgb.size();
  }
  // Averages the three colour values at a position. The position is not checked, so callers must
  // stay inside the image.
  int Grey(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return (rgb[i] + rgb[i + 1] + rgb[i + 2]) / 3;
  }
};

// The marks of each page: a black square, somewhere else on every page.
void DrawPage(CDC& dc, int page) {
  CBrush black(RGB(0, 0, 0));
  // At 600 dpi each mark is one inch square. The two do not overlap, so pages in the wrong order
  // would fail the pixel checks.
  CRect mark = page == 1 ? CRect(600, 600, 1200, 1200) : CRect(1200, 2400, 1800, 3000);
  dc.FillRect(&mark, &black);
}

TEST(Printing, PdfPrinterIsListedAndIsTheFallbackDefault) {
  const std::vector<std::string> names = platform::ui::PrinterNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), platform::ui::kPdfPrinterName);
  EXPECT_NE(std::find(names.begin(), names.end(), platform::ui::DefaultPrinterName()), names.end());
  CDC dc;
  EXPECT_FALSE(dc.CreateDC(nullptr, "No Such Printer", nullptr, nullptr));
}

TEST(Printing, TwoPageJobHasThePrintersPageSizeAndTheMarksWhereRecorded) {
  TempDir dir;
  const std::string pdf = dir.path + "/job.pdf";
  CDC printer;
  ASSERT_TRUE(printer.CreateDC(nullptr, platform::ui::kPdfPrinterName, nullptr, nullptr));
  EXPECT_TRUE(printer.IsPrinting());
  const int dpi = printer.GetDeviceCaps(LOGPIXELSX);
  const int paperWidth = printer.GetDeviceCaps(PHYSICALWIDTH), paperHeight = printer.GetDeviceCaps(PHYSICALHEIGHT);
  const int offsetX = printer.GetDeviceCaps(PHYSICALOFFSETX), offsetY = printer.GetDeviceCaps(PHYSICALOFFSETY);
  EXPECT_EQ(dpi, 600);
  EXPECT_EQ(printer.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(printer.GetDeviceCaps(HORZSIZE), 210);  // A4
  EXPECT_EQ(printer.GetDeviceCaps(VERTSIZE), 297);
  // The left margin and the printable width together must fit on the sheet.
  EXPECT_LE(printer.GetDeviceCaps(HORZRES) + offsetX, paperWidth);

  DOCINFO info{};
  info.cbSize = sizeof(DOCINFO);
  info.lpszDocName = "Two pages";
  info.lpszOutput = pdf.c_str();
  EXPECT_EQ(printer.StartPage(), SP_ERROR) << "no page before the document";
  ASSERT_GT(printer.StartDoc(&info), 0);
  std::vector<std::vector<DrawRecord>> recorded;
  for (int page = 1; page <= 2; ++page) {
    ASSERT_GT(printer.StartPage(), 0);
    DrawPage(printer, page);
    ASSERT_GT(printer.EndPage(), 0);
    platform::ui::DeviceCaps caps;
    // The recorder gets the printer's printable size and resolution, so the rectangles it records
    // are in the same device units as the printed ones.
    caps.technology = DT_RASPRINTER;
    caps.width = printer.GetDeviceCaps(HORZRES);
    caps.height = printer.GetDeviceCaps(VERTRES);
    caps.dpiX = caps.dpiY = dpi;
    RecordingDC r(caps);
    DrawPage(r.dc, page);
    recorded.push_back(r.Records());
  }
  ASSERT_GT(printer.EndDoc(), 0);

  // At 60 dpi against the printer's 600, ten device units make one pixel.
  const int resolution = 60;
  std::string output;
  const testsupport::ChildEnd converted =
      testsupport::RunProgram({"/usr/bin/pdftoppm", "-r", std::to_string(resolution), pdf, dir.path + "/page"}, &output);
  ASSERT_TRUE(converted.Succeeded()) << output;
  // A third image would mean that the job wrote more pages than were started.
  ASSERT_FALSE(std::filesystem::exists(dir.path + "/page-3.ppm"));
  for (int page = 1; page <= 2; ++page) {
    Ppm image;
    ASSERT_TRUE(image.Load(dir.path + "/page-" + std::to_string(page) + ".ppm")) << "page " << page;
    // Integer division drops the fraction, so the size may differ from the converter's by one
    // pixel.
    EXPECT_NEAR(image.width, paperWidth * resolution / dpi, 1);
    EXPECT_NEAR(image.height, paperHeight * resolution / dpi, 1);
    const std::vector<DrawRecord>& records = recorded[static_cast<size_t>(page - 1)];
    ASSERT_EQ(records.size(), 1u);
    const RECT& mark = records[0].rect;
    auto at = [&](int deviceX, int deviceY) {
      // Device coordinates begin at the printable area, while the image shows the whole sheet, so
      // the offset is added before scaling. With an offset of 100, device x 900 would fall on
      // pixel 1000 * 60 / 600 = 100.
      return image.Grey((deviceX + offsetX) * resolution / dpi, (deviceY + offsetY) * resolution / dpi);
    };
    EXPECT_LT(at((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2), 64) << "page " << page;
    // The samples lie 20 units, or two pixels, inside the edges and 30 units, or three pixels,
    // outside, so pixels blended at an edge do not decide the result.
    EXPECT_LT(at(mark.left + 20, mark.top + 20), 64) << "page " << page;
    EXPECT_LT(at(mark.right - 20, mark.bottom - 20), 64) << "page " << page;
    EXPECT_GT(at(mark.left - 30, mark.top + 20), 200) << "page " << page;
    EXPECT_GT(at(mark.right + 30, mark.bottom - 20), 200) << "page " << page;
    EXPECT_GT(at(mark.left + 20, mark.bottom + 30), 200) << "page " << page;
  }
}

TEST(Printing, AbortDocLeavesNoFile) {
  TempDir dir;
  const std::string pdf = dir.path + "/aborted.pdf";
  CDC printer;
  // The output path is given to CreateDC here, so StartDoc needs only a document name.
  ASSERT_TRUE(printer.CreateDC(nullptr, nullptr, pdf.c_str(), nullptr));
  ASSERT_GT(printer.StartDoc("Aborted"), 0);
  ASSERT_GT(printer.StartPage(), 0);
  DrawPage(printer, 1);
  // The job is dropped with its page still open; afterwards no document is left for EndDoc to
  // finish.
  EXPECT_GT(printer.AbortDoc(), 0);
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_EQ(printer.EndDoc(), SP_ERROR);
}

// A geometric pen with a hatched brush prints its width as the hatch: red lines with the background
// between them, not a solid band.
TEST(Printing, HatchedGeometricPenPrintsTheHatchAcrossItsWidth) {
  TempDir dir;
  const std::string pdf = dir.path + "/hatch.pdf";
  CDC printer;
  ASSERT_TRUE(printer.CreateDC(nullptr, nullptr, pdf.c_str(), nullptr));
  const int offsetX = printer.GetDeviceCaps(PHYSICALOFFSETX), offsetY = printer.GetDeviceCaps(PHYSICALOFFSETY);
  ASSERT_GT(printer.StartDoc("Hatch"), 0);
  ASSERT_GT(printer.StartPage(), 0);
  LOGBRUSH hatch{BS_HATCHED, RGB(255, 0, 0), HS_DIAGCROSS};
  CPen pen;
  // The line runs down x = 1200 with a width of 600, so it covers x from 900 to 1500, and the flat
  // caps keep it between y = 600 and y = 2400.
  ASSERT_TRUE(pen.CreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 600, &hatch));
  printer.SetBkMode(OPAQUE);
  printer.SetBkColor(RGB(255, 255, 255));
  printer.SelectObject(&pen);
  printer.MoveTo(1200, 600);
  printer.LineTo(1200, 2400);
  ASSERT_GT(printer.EndPage(), 0);
  ASSERT_GT(printer.EndDoc(), 0);

  // At 300 dpi one pixel covers two device units, so the loops below step by 2 to read
  // neighbouring pixels.
  const int resolution = 300, dpi = printer.GetDeviceCaps(LOGPIXELSX);
  std::string output;
  ASSERT_TRUE(testsupport::RunProgram({"/usr/bin/pdftoppm", "-r", std::to_string(resolution), pdf, dir.path + "/page"},
                                      &output).Succeeded())
      << output;
  Ppm image;
  ASSERT_TRUE(image.Load(dir.path + "/page-1.ppm"));
  auto pixel = [&](int deviceX, int deviceY) {
    const size_t i = (static_cast<size_t>((deviceY + offsetY) * resolution / dpi) * image.width +
                      (deviceX + offsetX) * resolution / dpi) * 3;
    return std::array<int, 3>{image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
  };
  int red = 0, white = 0;
  // The sampled area stays 20 units inside the band's sides and far from its ends. It gives 280 *
  // 50 = 14000 samples, and blended pixels may count as neither colour.
  for (int x = 920; x < 1480; x += 2) {
    for (int y = 1000; y < 1100; y += 2) {
      const auto p = pixel(x, y);
      red += p[0] > 200 && p[1] < 80 && p[2] < 80;
      white += p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
  }
  EXPECT_GT(red, 200) << "the hatch's lines";
  EXPECT_GT(white, 200) << "the background between them";
  // This point is 100 units right of the band's edge at 1500. Green tells paper from hatch, since
  // the pen's red has none.
  const auto outside = pixel(1600, 1000);
  EXPECT_GT(outside[1], 200);
}

}  // namespace
