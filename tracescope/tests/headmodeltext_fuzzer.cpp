// Fuzz target of the head model's readers: the input is read as the electrode file "10_10.s3d" and as a
// mesh file ("scalp.s3d", "face.s3d"), straight from the fuzzer's bytes (no terminator after them). Whatever
// the text, a list read holds at most 78 electrodes with labels of at most 37 characters, a mesh at most
// 65,535 vertices and only indices below its vertex count, and a failure leaves the output untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tracescope/tools/headmodelfiles.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Seeds: a short electrode list and a mesh of two triangles.
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    const std::string folder = (*argv)[i];
    std::ofstream(folder + "/seed-electrodes", std::ios::binary)
        << "2\n'Fp1' -24.1 93.2 0 1 90 108\n'Cz' 0 0 92 1 0 0\n";
    std::ofstream(folder + "/seed-mesh", std::ios::binary)
        << "4\n0 0 1 0 0 1\n1 0 1 0 0 1\n0 1 1 0 0 1\n1 1 1 0 0 1\n2\n0 1 2\n1 3 2\n";
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  CString reason;
  std::vector<headmodel::HeadElectrodeLine> electrodes(1);
  if (headmodel::ParseHeadElectrodes(text, size, electrodes, reason)) {
    if (electrodes.size() > static_cast<size_t>(headmodel::kMaxHeadElectrodes)) std::abort();
    for (const auto& e : electrodes)
      if (e.label.GetLength() > headmodel::kMaxLabelToken - 2) std::abort();
  } else if (electrodes.size() != 1 || reason.IsEmpty()) {
    std::abort();
  }
  headmodel::Mesh mesh;
  mesh.indices.push_back(7);
  if (headmodel::ParseMesh(text, size, mesh, reason)) {
    if (mesh.vertices.size() > static_cast<size_t>(headmodel::kMaxMeshVertices) || mesh.indices.size() % 3 != 0)
      std::abort();
    for (unsigned short index : mesh.indices)
      if (index >= mesh.vertices.size()) std::abort();
  } else if (mesh.indices.size() != 1 || !mesh.vertices.empty() || reason.IsEmpty()) {
    std::abort();
  }
  return 0;
}
