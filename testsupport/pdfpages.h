// What a test reads of a printed PDF file: its page count and the first page's orientation (pdfinfo), and
// whether a page holds ink (pdftoppm).
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

#include "testsupport/childprocess.h"

namespace pdfpages {

// The pages pdfinfo counts and whether the first is wider than high.
struct PdfPages {
  int count = 0;
  bool landscape = false;
  double width = 0, height = 0;  // the first page's size in points
};
inline PdfPages PagesOf(const std::string& pdf) {
  PdfPages pages;
  std::string output;
  if (!testsupport::RunProgram({"/usr/bin/pdfinfo", pdf}, &output).Succeeded()) return pages;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("Pages:", 0) == 0) pages.count = std::stoi(line.substr(6));
    double w = 0, h = 0;
    if (std::sscanf(line.c_str(), "Page size: %lf x %lf", &w, &h) == 2) {
      pages.landscape = w > h;
      pages.width = w;
      pages.height = h;
    }
  }
  return pages;
}

// Whether the page, drawn in grey at 30 dots per inch by pdftoppm (its picture in `folder`, removed
// again), holds dark pixels: something was printed on it.
inline bool HasInk(const std::string& pdf, int page, const std::string& folder) {
  const std::string prefix = folder + "/page";
  const std::string number = std::to_string(page);
  if (!testsupport::RunProgram({"/usr/bin/pdftoppm", "-gray", "-r", "30", "-f", number, "-l", number, "-singlefile",
                                pdf, prefix})
           .Succeeded()) {
    return false;
  }
  const std::string picture = prefix + ".pgm";
  std::FILE* file = std::fopen(picture.c_str(), "rb");
  if (!file) return false;
  int width = 0, height = 0, depth = 0;
  long dark = 0;
  if (std::fscanf(file, "P5 %d %d %d", &width, &height, &depth) == 3 && width > 0 && height > 0) {
    std::fgetc(file);
    for (long i = 0; i < static_cast<long>(width) * height; ++i) {
      const int c = std::fgetc(file);
      if (c == EOF) break;
      if (c < depth / 2) ++dark;
    }
  }
  std::fclose(file);
  std::remove(picture.c_str());
  return dark > 0;
}

}  // namespace pdfpages
