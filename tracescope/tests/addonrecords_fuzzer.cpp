// Fuzz target of the records a review add-on hands the view's services: the input's first byte chooses the
// operation (add or replace an event, add or replace a group, look up a property key, delete an event), the
// next bytes its montage, group and position, and the rest the record's numbers (any count, index or
// sample) and texts (of a length, or filling their field without a zero byte), continued by a generator
// seeded with the input. Whatever the record holds, the services answer S_OK or E_FAIL, and the events they count
// for each montage are those of a walk through the recording's events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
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

// Reads the input from its start; past its end, bytes of a generator seeded with the whole input, so that
// the short inputs a slow target mostly sees still give records of every shape.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {
    uint32_t seed = 2166136261u;
    for (size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
    m_more.seed(seed);
  }
  unsigned Byte() { return m_at < m_size ? m_data[m_at++] : static_cast<unsigned>(m_more() & 0xFF); }
  LONG Signed() { return static_cast<signed char>(Byte()); }
  LONG Word() { return static_cast<LONG>(Byte() | (Byte() << 8)); }
  // Fills the text field with the input's next byte: whole (without zero byte) or up to a length.
  template <size_t N>
  void Text(char (&field)[N]) {
    const unsigned how = Byte();
    const char c = static_cast<char>(Byte() | 0x20);
    const size_t length = how & 0x80 ? N : std::min<size_t>(how, N - 1);
    std::memset(field, 0, N);
    std::memset(field, c, length);
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
  std::minstd_rand m_more;
};

// An event record: group, samples, montage, channel, value count (any), values, name and comments.
std::unique_ptr<tagKVTSTATUSITEM> EventRecord(Bytes& in) {
  auto record = std::make_unique<tagKVTSTATUSITEM>();
  record->SetGroupIndex(in.Signed());
  const LONG begin = in.Word();
  record->SetBeginSample(begin);
  record->SetEndSample(begin + in.Signed());
  record->SetMontageIndex(in.Signed());
  record->SetChannelIndex(in.Signed());
  record->SetNumValues(in.Byte());
  for (auto& value : record->szValue) in.Text(value);
  in.Text(record->szName);
  in.Text(record->szComments);
  record->SetColor(in.Word());
  record->SetVisibility(in.Byte());
  return record;
}

// A group record: texts, type, extent, montage, channel, counts (any) and their entries, access.
std::unique_ptr<tagKVTGROUP> GroupRecord(Bytes& in) {
  auto record = std::make_unique<tagKVTGROUP>();
  in.Text(record->szGroupId);
  in.Text(record->szGroupName);
  in.Text(record->szGroupDescription);
  record->SetGroupType(in.Byte() % 6);
  record->SetExtent(in.Byte() % 3);
  record->SetMontageIndex(in.Signed());
  record->SetChannel(in.Signed());
  record->SetNumDefaultNames(in.Byte());
  for (auto& name : record->szDefaultName) in.Text(name);
  record->SetNumGroupProperties(in.Byte());
  for (UINT i = 0; i < 32; ++i) {
    in.Text(record->szGroupPropertyKey[i]);
    in.Text(record->szGroupPropertyValue[i]);
  }
  record->SetNumEventProperties(in.Byte());
  for (auto& key : record->szEventPropertyKey) in.Text(key);
  record->SetAccess(in.Byte());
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
  if (size < 4 || size > 4096) return 0;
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
  Bytes in(data + 4, size - 4);
  switch (data[0] % 6) {
    case 0:
      Check(services->AddStatusItem(EventRecord(in).get()));
      break;
    case 1:
      Check(services->UpdateStatusItem(montage, group, n, EventRecord(in).get()));
      break;
    case 2:
      Check(services->AddGroup(GroupRecord(in).get()));
      break;
    case 3:
      Check(services->UpdateGroup(group, GroupRecord(in).get()));
      break;
    case 4: {
      const std::string key(reinterpret_cast<const char*>(data + 4), std::min<size_t>(size - 4, 64));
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
    for (UINT m : {0xFFFFFFFFu, montage}) {
      if (!addonevents::IsValidMontageIndex(file, m)) continue;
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
