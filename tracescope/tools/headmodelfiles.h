// The head model's text files, as the voltage map reads them from the user folder:
//
//   "10_10.s3d"  the head electrodes: a count N (0 to 78), then N lines "<d>label<d> x y z radius theta phi":
//                a token of at most 39 characters whose first and last characters delimit the label, the
//                position on the head model and the position on the flat map's sphere (degrees).
//   "scalp.s3d", "face.s3d"  triangle meshes in the same coordinates: a vertex count V (0 to 65,535), V lines
//                "x y z nx ny nz", a triangle count T, T lines of three vertex indices below V.
//
// Numbers are in the C notation (decimal point), separated by white space. A reader checks every count and
// token against what the text holds and fails with a reason, leaving its output untouched; it never reads
// past the text it is given. Any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/base/cstring.h"
#include "workbench/reviewbars/3dvoltmap.h"

namespace headmodel {

constexpr int kMaxHeadElectrodes = KVT_MAX_CONTACTS;  // one weight per electrode in a scalp vertex
constexpr int kMaxLabelToken = 39;
constexpr int kMaxMeshVertices = 65535;               // triangle indices are 16 bits
// A model file longer than this is refused before it is read.
constexpr unsigned long long kMaxFileBytes = 64ull << 20;

// One line of the electrode file.
struct HeadElectrodeLine {
  CString label;
  float x, y, z;
  float radius, theta, phi;
};

struct Mesh {
  std::vector<tagKVTSCALPV> vertices;  // position and normal read; the other fields 0
  std::vector<unsigned short> indices; // three per triangle
};

bool ParseHeadElectrodes(const char* text, size_t length, std::vector<HeadElectrodeLine>& electrodes,
                         CString& reason);
bool ParseMesh(const char* text, size_t length, Mesh& mesh, CString& reason);

// The whole file (KvtGetUserPath() + name); false with a reason when it cannot be opened or is too long.
bool ReadUserFile(const char* name, std::string& text, CString& reason);

// Reads and parses a file of the user folder; a failure is reported as an event naming the file and the
// reason (a missing file is not reported: the callers decide). The output is untouched on failure.
bool LoadHeadElectrodes(const char* name, std::vector<HeadElectrodeLine>& electrodes);
bool LoadMesh(const char* name, Mesh& mesh);

}  // namespace headmodel
