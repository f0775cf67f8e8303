// Fuzz target of the head view's intake of a model: the scalp, face and contacts that the review program
// reads from its model and electrode files and hands over unchanged. The test head (headmodeltest.h) is
// damaged by the input's edits (4 bytes each: what, where low, where high, value): bytes of the vertex
// records, the triangle indices or the contact records changed, counts cut short or claimed larger than the
// model holds; then the view takes it (contacts, face, scalp, new colours), puts a focus at a point of the
// input (which renders the head) and asks for the line of sight under a pixel of the input. Refusals are fine; the
// sanitizers watch for the rest. The arrays always hold what the counts handed over claim, as the caller's do.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bedrock/assertion.h"
#include "headmodeltest.h"
#include "platform/ui/testdriver.h"
#include "testroot.h"
#include "testsupport/buildtree.h"

namespace {

int Quiet(const char*, LONG, BOOL) { return 0; }

struct Fixture {
  CWnd host;
  std::unique_ptr<C3DVoltMap> view;
  headtest::TestHead head;
  CColorScale scale;
};
Fixture* g_fixture = nullptr;

template <class T>
void EditBytes(std::vector<T>& items, size_t where, uint8_t value, uint8_t how) {
  if (items.empty()) return;
  auto* bytes = reinterpret_cast<uint8_t*>(items.data());
  const size_t size = items.size() * sizeof(T);
  // Floats and counts: a byte replaced, or a whole word made large (0x7F: large or not a number).
  if (how & 1)
    bytes[where % size] = value;
  else
    std::memset(bytes + (where % size & ~size_t{3}), value | 0x7F, 4);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  uitest::StartToolkit();
  KvtSetAssertHook(&Quiet);
  for (const char* name : {"brain.vsh", "floor.bmp"})
    std::filesystem::copy_file(testsupport::BuildPath(std::string("lib/DEFTEMPLATE/") + name),
                               wbtest::Templates() + name, std::filesystem::copy_options::overwrite_existing);
  g_fixture = new Fixture;  // lives as long as the process
  g_fixture->host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 120, 100), nullptr, 0);
  g_fixture->view = std::make_unique<C3DVoltMap>();
  g_fixture->view->CreateEx(0, nullptr, "D3D", WS_CHILD | WS_VISIBLE, CRect(0, 0, 96, 72), &g_fixture->host, 1);
  g_fixture->view->InitializeDrawEnvironment(0);
  g_fixture->head.Colour(g_fixture->scale);
  g_fixture->view->SetColorScale(&g_fixture->scale);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  headtest::TestHead head = g_fixture->head;
  size_t scalpVertices = head.scalp.size(), scalpTriangles = head.scalpTriangles.size() / 3;
  // A few contacts unless the input asks for more: each sphere costs 930 runs of the vertex program.
  size_t faceTriangles = head.faceTriangles.size() / 3, contacts = 3;
  unsigned updateCount = static_cast<unsigned>(contacts);
  CPoint pixel(48, 36);
  tagVECTOR3D focus{91, 120, 216};
  for (size_t at = 0; at + 4 <= size; at += 4) {
    const uint8_t what = data[at] % 8, value = data[at + 3];
    const size_t where = data[at + 1] | static_cast<size_t>(data[at + 2]) << 8;
    switch (what) {
      case 0: EditBytes(head.scalp, where, value, data[at]); break;
      case 1: EditBytes(head.scalpTriangles, where, value, data[at]); break;
      case 2: EditBytes(head.face, where, value, data[at]); break;
      case 3:
        // The contact records from the channel index on (the name is a string object, not bytes).
        if (!head.contacts.empty()) {
          tagKVTELECT& e = head.contacts[where % head.contacts.size()];
          auto* fields = reinterpret_cast<uint8_t*>(&e.channel);
          const size_t span = static_cast<size_t>(reinterpret_cast<uint8_t*>(&e.color + 1) - fields);
          fields[(where >> 5) % span] = value;
        }
        break;
      case 4: scalpVertices = where % (head.scalp.size() + 1); break;   // fewer vertices than indices reach
      case 5: scalpTriangles = where % (scalpTriangles + 1); break;
      case 6: contacts = where % (head.contacts.size() + 1), faceTriangles = value % (faceTriangles + 1); break;
      case 7:
        updateCount = where;  // beyond the contacts made
        pixel = CPoint(static_cast<int8_t>(value) * 3, static_cast<int>(where % 200) - 50);
        focus = tagVECTOR3D{static_cast<int>(where) * 977 - 30000, value * 31, -static_cast<int>(where)};
        break;
    }
  }
  C3DVoltMap& view = *g_fixture->view;
  view.SetContactsPoints(static_cast<unsigned>(contacts), head.contacts.data());
  view.SetFacePoints(static_cast<unsigned long>(head.face.size()), static_cast<unsigned long>(faceTriangles),
                     head.face.data(), head.faceTriangles.data());
  view.SetScalpPoints(static_cast<unsigned long>(scalpVertices), static_cast<unsigned long>(scalpTriangles),
                      head.scalp.data(), head.scalpTriangles.data());
  view.UpdateScalpPoints(0, head.scalp.data());
  view.UpdateFacePoints(0, head.face.data());
  view.UpdateContactPoints(updateCount, head.contacts.data());
  view.Set3DFocus(focus, 1.5f);  // and renders
  tagLINE3DF line{};
  view.ConvertPixel2ObjectLine(pixel, line);
  return 0;
}
