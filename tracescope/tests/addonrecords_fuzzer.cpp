// Fuzz target of the records a review add-on hands the view's services: the input's first byte chooses the
// operation (add or replace an event, add or replace a group, look up a property key), the next bytes its
// montage, group and position, and the rest fills the record (zero beyond it), texts without their zero
// bytes included. Whatever the record holds, the services answer S_OK or E_FAIL, and the events they count
// for each montage are those of a walk through the recording's events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "fuzzprogram.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/addonevents.h"
#include "tracescope/shell/tracescopeservices.h"

namespace {

fuzzprogram::Program* g_program = nullptr;
CSigDoc* g_doc = nullptr;
CTraceView* g_view = nullptr;
int g_opened = 0;

// Two channels, two reformatted montages, a group with event properties and events on channels of the
// montages and of none.
void OpenRecording() {
  if (g_doc) g_doc->OnCloseDocument();
  filesettest::SignalSpec signal;
  signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}};
  signal.montages = {{"Erste", {{"A", "E1"}, {"B", "E2"}}}, {"Zweite", {{"B", "E2"}, {"C", "E1"}}}};
  filesettest::GroupSpec notes = filesettest::AnnotationGroup();
  notes.properties = {{"Schwelle", "5"}};
  std::vector<filesettest::ItemSpec> items;
  const char* const channels[] = {"", "E1", "B", "C", "Z"};
  for (int i = 0; i < 5; ++i) {
    filesettest::ItemSpec item{0, 64 * i + 3, 64 * i + 40, "Ereignis"};
    item.channel = channels[i];
    item.properties = {{"Stufe", "1"}, {"Art", "x"}};
    items.push_back(item);
  }
  items.push_back({1, 0, 16 * 64 - 1, "Abschnitt"});
  const std::string name = "rec" + std::to_string(g_opened++ % 2) + ".sig";
  std::tie(g_doc, g_view) =
      fuzzprogram::Open(*g_program, name.c_str(), 16, {notes, filesettest::SectionGroup()}, items, signal);
}

// The record's bytes from the input; the rest of the record zero.
template <class Record>
std::unique_ptr<Record> Filled(const uint8_t* data, size_t size) {
  auto record = std::make_unique<Record>();
  std::memcpy(record.get(), data, std::min(size, sizeof(Record)));
  return record;
}

void Check(HRESULT result) {
  if (result != S_OK && result != E_FAIL) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_program = &fuzzprogram::Start("addonrecords-fuzz");
  OpenRecording();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > sizeof(tagKVTGROUP) + 4) return 0;
  // Events and groups added by earlier inputs are let go now and then.
  CVSigFile* file = g_doc->GetVSigFile();
  if (file->GetNumStatusItems() > 400 || file->GetNumGroups() > 40) {
    OpenRecording();
    file = g_doc->GetVSigFile();
  }
  auto* services = new CTraceScopeServices(g_view);
  services->AddRef();
  const UINT montage = data[1] == 0xFF ? 0xFFFFFFFF : data[1] % 5;
  const UINT group = data[2] % 4;
  const UINT n = data[3] % 8;
  const uint8_t* rest = data + 4;
  const size_t left = size - 4;
  switch (data[0] % 6) {
    case 0:
      Check(services->AddStatusItem(Filled<tagKVTSTATUSITEM>(rest, left).get()));
      break;
    case 1:
      Check(services->UpdateStatusItem(montage, group, n, Filled<tagKVTSTATUSITEM>(rest, left).get()));
      break;
    case 2:
      Check(services->AddGroup(Filled<tagKVTGROUP>(rest, left).get()));
      break;
    case 3:
      Check(services->UpdateGroup(group, Filled<tagKVTGROUP>(rest, left).get()));
      break;
    case 4: {
      const std::string key(reinterpret_cast<const char*>(rest), std::min<size_t>(left, 64));
      UINT index = 0;
      int eventIndex = 0;
      Check(services->GetGroupPropertyIndex(group, key.c_str(), &index));
      Check(services->GetGroupEventIndex(group, key.c_str(), &eventIndex));
      break;
    }
    default:
      Check(services->DeleteStatusItem(montage, group, n));
      break;
  }
  // Counts as the walk finds them, and every passing event read or refused.
  auto record = std::make_unique<tagKVTSTATUSITEM>();
  for (UINT g = 0; g < file->GetNumGroups(); ++g) {
    for (UINT m : {0xFFFFFFFFu, 0u, 1u, 2u}) {
      int count = -1;
      Check(services->GetNumStatusItems(m, g, &count));
      const CLogicalMontage* filter = m == 0xFFFFFFFFu ? nullptr : addonevents::MontageAt(file, m);
      if (count != addonevents::CountPassing(file, file->GetGroupAt(g), filter)) std::abort();
      for (int i = 0; i < count; ++i) Check(services->GetStatusItem(m, g, static_cast<UINT>(i), record.get()));
    }
  }
  services->Release();
  return 0;
}
