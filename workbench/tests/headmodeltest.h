// A small head for the head view's tests and fuzz target: a scalp cap and a face patch of an ellipsoid about
// the model's centre (91, 120, 126) and 21 contacts on it, in the records the view takes.
#pragma once

#include <cmath>
#include <vector>

#include "workbench/reviewbars/3dvoltmap.h"
#include "workbench/reviewbars/colrscal.h"

namespace headtest {

constexpr double kPi = 3.14159265358979323846;

inline tagKVTSCALPV Vertex(double x, double y, double z, double nx, double ny, double nz, DWORD color) {
  tagKVTSCALPV v{};
  v.x = static_cast<float>(x), v.y = static_cast<float>(y), v.z = static_cast<float>(z);
  v.nx = static_cast<float>(nx), v.ny = static_cast<float>(ny), v.nz = static_cast<float>(nz);
  v.color = color;
  return v;
}

// Part of an ellipsoid about the model's centre (91, 120, 126): polar angle t0 to t1 in `rings` steps,
// azimuth p0 to p1 in `segments` steps.
inline void Ellipsoid(std::vector<tagKVTSCALPV>& vertices, std::vector<unsigned short>& triangles, double grow, double t0,
               double t1, double p0, double p1, int rings, int segments, DWORD color) {
  const size_t first = vertices.size();
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j <= segments; ++j) {
      const double t = t0 + (t1 - t0) * i / rings, p = p0 + (p1 - p0) * j / segments;
      const double nx = std::sin(t) * std::cos(p), ny = std::sin(t) * std::sin(p), nz = std::cos(t);
      vertices.push_back(Vertex(91 + (75 + grow) * nx, 120 + (95 + grow) * ny, 126 + (90 + grow) * nz, nx, ny, nz, color));
    }
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const auto a = static_cast<unsigned short>(first + i * (segments + 1) + j);
      const auto b = static_cast<unsigned short>(a + segments + 1);
      triangles.insert(triangles.end(), {a, b, static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 1), b,
                                         static_cast<unsigned short>(b + 1)});
    }
}

// COLORREF (red low) to 0x00RRGGBB.
inline DWORD Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

struct TestHead {
  std::vector<tagKVTSCALPV> scalp, face;
  std::vector<unsigned short> scalpTriangles, faceTriangles;
  std::vector<tagKVTELECT> contacts;

  TestHead() {
    Ellipsoid(scalp, scalpTriangles, 0, 0, 0.62 * kPi, 0, 2 * kPi, 16, 32, 0x00191919);
    Ellipsoid(face, faceTriangles, 1, 0.6 * kPi, 0.8 * kPi, -0.6, 0.6, 6, 8, 12224615);
    for (int k = 0; k < 21; ++k) {
      const double t = 0.1 * kPi + 0.45 * kPi * (k % 5) / 4, p = 2 * kPi * k / 21;
      tagKVTELECT e{};
      e.name.Format("E%d", k);
      e.channel = k % 4 == 3 ? -1 : k;
      e.x = static_cast<float>(91 + 76 * std::sin(t) * std::cos(p));
      e.y = static_cast<float>(120 + 96 * std::sin(t) * std::sin(p));
      e.z = static_cast<float>(126 + 91 * std::cos(t));
      e.color = 0x0064642C;
      contacts.push_back(e);
    }
  }
  // Scalp and contact colours from a scale over -50 to 50 for values that run across the head.
  void Colour(const CColorScale& scale) {
    for (tagKVTSCALPV& v : scalp) v.color = Rgb(scale.GetColor((v.x - 91) * 0.65f, -50, 50));
    for (tagKVTELECT& e : contacts) e.color = Rgb(scale.GetColor((e.y - 120) * 0.5f, -50, 50));
  }
};

}  // namespace headtest
