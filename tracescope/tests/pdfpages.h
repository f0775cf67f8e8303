// What a test reads of a printed PDF file: its page count and the first page's orientation (pdfinfo).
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
    if (std::sscanf(line.c_str(), "Page size: %lf x %lf", &w, &h) == 2) pages.landscape = w > h;
  }
  return pages;
}

}  // namespace pdfpages
