// Writes the review program's head model files into a folder:
//   10_10.s3d  the electrodes of the 10-10 system (77) on the head and on the flat map's sphere;
//   scalp.s3d  the scalp, an ellipsoid cap over the electrodes;
//   face.s3d   a simple face: the front of the ellipsoid below the cap, with a nose.
// Head coordinates (model units, about 200 across): x toward the right ear, y toward the nose, z up, the
// centre of the ellipsoid at the origin. Sphere angles in degrees: theta from the vertex (90 on the circle
// through Fpz, T7, Oz and T8), phi counter-clockwise from above, 0 toward T8 and 90 toward Fpz.
//
// Usage: suite_headmodel <folder> [<folder> ...]
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Semi-axes of the head ellipsoid.
constexpr double kA = 78.0;  // x
constexpr double kB = 98.0;  // y
constexpr double kC = 92.0;  // z

struct Vec {
  double x, y, z;
};

Vec Direction(double thetaDeg, double phiDeg) {
  const double t = thetaDeg * kPi / 180, p = phiDeg * kPi / 180;
  return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
}
void Angles(const Vec& d, double& thetaDeg, double& phiDeg) {
  const double r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  thetaDeg = std::acos(d.z / r) * 180 / kPi;
  phiDeg = std::atan2(d.y, d.x) * 180 / kPi;
  if (phiDeg < 0) phiDeg += 360;
  if (thetaDeg < 1e-9) phiDeg = 0;
}
// The point t of the great circle from a to b (unit vectors).
Vec Slerp(const Vec& a, const Vec& b, double t) {
  const double dot = a.x * b.x + a.y * b.y + a.z * b.z;
  const double omega = std::acos(std::fmax(-1.0, std::fmin(1.0, dot)));
  if (omega < 1e-12) return a;
  const double sa = std::sin((1 - t) * omega) / std::sin(omega), sb = std::sin(t * omega) / std::sin(omega);
  return {sa * a.x + sb * b.x, sa * a.y + sb * b.y, sa * a.z + sb * b.z};
}
Vec OnHead(const Vec& d) { return {kA * d.x, kB * d.y, kC * d.z}; }
Vec Normal(const Vec& d) {
  Vec n{d.x / kA, d.y / kB, d.z / kC};
  const double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  return {n.x / l, n.y / l, n.z / l};
}

struct Electrode {
  std::string name;
  double theta, phi;
};

std::vector<Electrode> TenTen() {
  std::vector<Electrode> list;
  auto add = [&](const std::string& name, const Vec& d) {
    double t = 0, p = 0;
    Angles(d, t, p);
    list.push_back({name, t, p});
  };
  // The midline (10 % of the nasion-inion arc is 22.5 degrees here) and the equator (18 degrees apart).
  add("Fpz", Direction(90, 90));
  add("Fp1", Direction(90, 108));
  add("Fp2", Direction(90, 72));
  // Rows from their midline electrode to their electrode on the equator in four steps; odd numbers left.
  struct Row {
    const char* prefix;
    double midTheta, midPhi;
    double edgeLeftPhi;  // the right edge mirrors it
    const char* edgeLeft;
    const char* edgeRight;
  };
  const Row rows[] = {
      {"AF", 67.5, 90, 126, "AF7", "AF8"}, {"F", 45, 90, 144, "F7", "F8"},       {"FC", 22.5, 90, 162, "FT7", "FT8"},
      {"C", 0, 90, 180, "T7", "T8"},       {"CP", 22.5, 270, 198, "TP7", "TP8"}, {"P", 45, 270, 216, "P7", "P8"},
      {"PO", 67.5, 270, 234, "PO7", "PO8"},
  };
  for (const Row& row : rows) {
    const Vec mid = Direction(row.midTheta, row.midPhi);
    add(std::string(row.prefix) + "z", mid);
    const Vec left = Direction(90, row.edgeLeftPhi), right = Direction(90, 180 - row.edgeLeftPhi);
    for (int k = 1; k <= 4; ++k) {
      const std::string leftName = k == 4 ? row.edgeLeft : std::string(row.prefix) + std::to_string(2 * k - 1);
      const std::string rightName = k == 4 ? row.edgeRight : std::string(row.prefix) + std::to_string(2 * k);
      add(leftName, Slerp(mid, left, k / 4.0));
      add(rightName, Slerp(mid, right, k / 4.0));
    }
  }
  add("Oz", Direction(90, 270));
  add("O1", Direction(90, 252));
  add("O2", Direction(90, 288));
  // The ring below the equator.
  add("Nz", Direction(112.5, 90));
  add("Iz", Direction(112.5, 270));
  add("T9", Direction(112.5, 180));
  add("T10", Direction(112.5, 0));
  add("FT9", Direction(112.5, 162));
  add("FT10", Direction(112.5, 18));
  add("TP9", Direction(112.5, 198));
  add("TP10", Direction(112.5, 342));
  return list;
}

// An ellipsoid patch over theta from t0 to t1 and phi from p0 to p1 (degrees) as a grid of rows x columns
// quads; a patch that starts at the vertex has one vertex there.
void Patch(double t0, double t1, int rows, double p0, double p1, int columns, bool closed,
           std::vector<Vec>& vertices, std::vector<Vec>& normals, std::vector<int>& triangles) {
  const int base = static_cast<int>(vertices.size());
  const bool pole = t0 == 0;
  const int ring = closed ? columns : columns + 1;
  if (pole) {
    vertices.push_back(OnHead(Direction(0, 0)));
    normals.push_back(Normal(Direction(0, 0)));
  }
  for (int r = pole ? 1 : 0; r <= rows; ++r)
    for (int c = 0; c < ring; ++c) {
      const Vec d = Direction(t0 + (t1 - t0) * r / rows, p0 + (p1 - p0) * c / columns);
      vertices.push_back(OnHead(d));
      normals.push_back(Normal(d));
    }
  auto at = [&](int r, int c) { return pole ? base + 1 + (r - 1) * ring + c % ring : base + r * ring + c % ring; };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      if (pole && r == 0) {
        triangles.insert(triangles.end(), {base, at(1, c), at(1, c + 1)});
        continue;
      }
      triangles.insert(triangles.end(), {at(r, c), at(r + 1, c), at(r + 1, c + 1)});
      triangles.insert(triangles.end(), {at(r, c), at(r + 1, c + 1), at(r, c + 1)});
    }
}

bool WriteMesh(const std::string& path, const std::vector<Vec>& vertices, const std::vector<Vec>& normals,
               const std::vector<int>& triangles) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (!out) return false;
  std::fprintf(out, "%zu\n", vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i)
    std::fprintf(out, "%.4f %.4f %.4f %.6f %.6f %.6f\n", vertices[i].x, vertices[i].y, vertices[i].z, normals[i].x,
                 normals[i].y, normals[i].z);
  std::fprintf(out, "%zu\n", triangles.size() / 3);
  for (size_t i = 0; i < triangles.size(); i += 3)
    std::fprintf(out, "%d %d %d\n", triangles[i], triangles[i + 1], triangles[i + 2]);
  return std::fclose(out) == 0;
}

bool WriteFolder(const std::string& folder) {
  const std::string base = folder + "/";
  FILE* out = std::fopen((base + "10_10.s3d").c_str(), "w");
  if (!out) return false;
  const std::vector<Electrode> electrodes = TenTen();
  std::fprintf(out, "%zu\n", electrodes.size());
  for (const Electrode& e : electrodes) {
    const Vec p = OnHead(Direction(e.theta, e.phi));
    std::fprintf(out, "'%s' %.4f %.4f %.4f %.1f %.4f %.4f\n", e.name.c_str(), p.x, p.y, p.z, 1.0, e.theta, e.phi);
  }
  if (std::fclose(out) != 0) return false;

  std::vector<Vec> vertices, normals;
  std::vector<int> triangles;
  // The scalp: from the vertex to 120 degrees, 2.5 degrees a row and 5 degrees a column.
  Patch(0, 120, 48, 0, 360, 72, true, vertices, normals, triangles);
  if (!WriteMesh(base + "scalp.s3d", vertices, normals, triangles)) return false;
  vertices.clear();
  normals.clear();
  triangles.clear();
  // The face: the front below the cap, and a nose of four triangles.
  Patch(120, 150, 6, 30, 150, 24, false, vertices, normals, triangles);
  const Vec tip = OnHead(Direction(118, 90));
  const int n = static_cast<int>(vertices.size());
  const Vec noseTip{tip.x, tip.y + 22, tip.z - 12};
  const Vec corners[] = {OnHead(Direction(106, 97)), OnHead(Direction(106, 83)), OnHead(Direction(128, 80)),
                         OnHead(Direction(128, 100))};
  vertices.push_back(noseTip);
  normals.push_back({0, 1, 0});
  for (const Vec& c : corners) {
    vertices.push_back(c);
    normals.push_back(Normal(Vec{c.x / kA, c.y / kB, c.z / kC}));
  }
  triangles.insert(triangles.end(), {n, n + 1, n + 2, n, n + 2, n + 3, n, n + 3, n + 4, n, n + 4, n + 1});
  return WriteMesh(base + "face.s3d", vertices, normals, triangles);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [<folder> ...]\n", argv[0]);
    return 2;
  }
  for (int i = 1; i < argc; ++i)
    if (!WriteFolder(argv[i])) {
      std::fprintf(stderr, "%s: cannot write the head model files into %s\n", argv[0], argv[i]);
      return 1;
    }
  return 0;
}
