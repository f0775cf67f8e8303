// The services a review add-on gets from a trace view, called through their interface as an add-on calls
// them: the recording, its montages and records, the view's moves, the event groups and events, and
// (against the add-on stand-in) what an add-on receives inside its activation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/com.h"
#include "traceviewtest.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/tracescopeservices.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

using traceviewtest::ProbeView;

// Each channel's samples are its number times 100 plus the sample's position, so a wrong channel or record
// shows.
float ServicesRamp(UINT channel, LONG sample) { return static_cast<float>(channel * 100 + sample % 97) / 1000.0f; }

// Takes a text handed out with the task allocator and frees it.
std::string Taken(char* text) {
  // The copy is made before the buffer is freed. A null text gives an empty string, and
  // CoTaskMemFree accepts null, so a caller needs no check of its own.
  std::string value = text ? text : "";
  CoTaskMemFree(text);
  return value;
}

// Base of the tests below. It holds one reference to the services object, which Over takes and
// TearDown gives back. A test calls Over once, because a second call would overwrite the pointer
// and its reference.
class AddOnServices : public traceviewtest::TraceViewTest {
 protected:
  void TearDown() override {
    // The services refer to the view they were made over, so their reference is given back before
    // the base fixture runs its own teardown.
    if (services) services->Release();
    services = nullptr;
    TraceViewTest::TearDown();
  }
  // Three recorded channels E1 to E3 and two reformatted montages: "Erste" (A = E1, B = E2) and "Zweite"
  // (B = E2, C = E3, D = E1).
  static traceviewtest::SignalSpec ThreeChannels() {
    // Label B stands in both reformatted montages but at different places, 1 in "Erste" and 0 in
    // "Zweite", so a channel index read back tells which montage was picked. A exists in the first
    // alone, C and D in the second alone.
    traceviewtest::SignalSpec signal;
    signal.channels = {{"E1", 1, 256}, {"E2", 1, 256}, {"E3", 1, 256}};
    signal.montages = {{"Erste", {{"A", "E1"}, {"B", "E2"}}}, {"Zweite", {{"B", "E2"}, {"C", "E3"}, {"D", "E1"}}}};
    // For channel argument 1 and sample 100 the ramp gives (100 + 100 % 97) / 1000 = 0.103. The
    // period of 97 is prime, so records start at different points of it unless their length is a
    // multiple of 97.
    signal.value = &ServicesRamp;
    return signal;
  }
  // The services over the view, as the view's add-on command makes them.
  ITraceScopeServices* Over(CTraceView* view) {
    services = new CTraceScopeServices(view);
    // This is the reference TearDown releases. Tests use the returned pointer or the member freely
    // and must not release it themselves.
    services->AddRef();
    return services;
  }
  ProbeView* OpenRecording(LONG records, std::vector<filesettest::GroupSpec> groups = {},
                           std::vector<filesettest::ItemSpec> items = {},
                           const traceviewtest::SignalSpec& signal = ThreeChannels()) {
    // The program has to exist before a recording can be opened in it. If the opening fails, no
    // services are made and the member stays null, so a test must assert the returned view before
    // it touches the services.
    MakeProgram();
    ProbeView* view = Open(records, std::move(groups), std::move(items), signal);
    if (view) Over(view);
    return view;
  }
  // Goes through the open document, so it may be called after a recording has been opened and not
  // before.
  CVSigFile* FileSet() const { return doc->GetVSigFile(); }

  ITraceScopeServices* services = nullptr;
};

// ---- Without a recording --------------------------------------------------------------------------------------

TEST_F(AddOnServices, WithoutARecordingOnlyTheOperationsOfTheProgramAnswer) {
  // A null view stands for an add-on called while nothing is open.
  ITraceScopeServices* s = Over(nullptr);
  char* text = nullptr;
  // 7 and the null text are markers: they must still be there after the refused calls, which shows
  // that a failing operation leaves its output alone.
  int number = 7;
  double frequency = 0;
  LONG first = 0, last = 0;
  SYSTEMTIME time{};
  // The records carry fixed text fields, the header's description alone over 4000 characters, so
  // they are kept on the heap.
  auto header = std::make_unique<tagKVTFILEHEADER>();
  auto patient = std::make_unique<tagKVTPATIENT>();
  auto montage = std::make_unique<tagKVTMTG>();
  auto group = std::make_unique<tagKVTGROUP>();
  auto item = std::make_unique<tagKVTSTATUSITEM>();
  float* buffers[1] = {nullptr};
  UINT index = 0;
  // The calls run here, in the order written, while the list is being built; the loop below merely
  // compares their results. They share the same output variables, so one check after the loop
  // covers them together.
  const std::vector<std::pair<const char*, HRESULT>> refused = {
      {"GetFileName", s->GetFileName(&text)},
      {"GetFileHeader", s->GetFileHeader(header.get())},
      {"IsReadOnly", s->IsReadOnly(&number)},
      {"GetPatient", s->GetPatient(patient.get())},
      {"GetNumMontages", s->GetNumMontages(&number)},
      {"GetMontage", s->GetMontage(0, montage.get())},
      {"GetDisplayMontage", s->GetDisplayMontage(montage.get())},
      {"GetChannelsShown", s->GetChannelsShown(&number)},
      {"GetTrueFrequency", s->GetTrueFrequency(&frequency)},
      {"GetNumRecords", s->GetNumRecords(&number)},
      {"ReadRecord", s->ReadRecord(0, &time, buffers)},
      {"GetNumGroups", s->GetNumGroups(&number)},
      {"GetGroup", s->GetGroup(0, group.get())},
      {"AddGroup", s->AddGroup(group.get())},
      {"UpdateGroup", s->UpdateGroup(0, group.get())},
      {"DeleteGroup", s->DeleteGroup(0)},
      {"GetGroupPropertyIndex", s->GetGroupPropertyIndex(0, "Key", &index)},
      {"GetGroupEventIndex", s->GetGroupEventIndex(0, "Key", &number)},
      {"GetNumStatusItems", s->GetNumStatusItems(0xFFFFFFFF, 0, &number)},
      {"GetStatusItem", s->GetStatusItem(0xFFFFFFFF, 0, 0, item.get())},
      {"AddStatusItem", s->AddStatusItem(item.get())},
      {"UpdateStatusItem", s->UpdateStatusItem(0xFFFFFFFF, 0, 0, item.get())},
      {"DeleteStatusItem", s->DeleteStatusItem(0xFFFFFFFF, 0, 0)},
      {"GetNumSelections", s->GetNumSelections(&number)},
      {"GetSelection", s->GetSelection(0, &first, &last)},
      {"AddSelection", s->AddSelection(0, 10)},
      {"RemoveSelection", s->RemoveSelection(0, 10)},
      {"GetTimeAtSample", s->GetTimeAtSample(0, &time)},
      {"GetSampleAtTime", s->GetSampleAtTime(&time, &first)},
      {"GoToPageFraction", s->GoToPageFraction(0.5)},
      {"GoToSample", s->GoToSample(0, 0)},
      {"IsWholeRecording", s->IsWholeRecording(&number)},
      {"SaveFileDialog", s->SaveFileDialog(nullptr, 1, "Name", &text)},
      {"OpenPatientFileDialog", s->OpenPatientFileDialog(nullptr, 1, &text)},
      {"RegisterFile", s->RegisterFile("/tmp/x.SIG", 1, 10, time)},
      {"HasBodyPositions", s->HasBodyPositions(&number)},
  };
  for (const auto& [name, result] : refused) EXPECT_EQ(result, E_FAIL) << name;
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(number, 7);

  // Without a catalogue the catalogue operations fail, without a message.
  uitest::TakeMessageBoxes();
  EXPECT_EQ(s->IsDatabaseAvailable(), E_FAIL);
  EXPECT_EQ(s->GetNumVolumes(&number), E_FAIL);
  EXPECT_EQ(s->GetDbFileId("/tmp/x.SIG", &text), E_FAIL);
  EXPECT_EQ(s->UpdateFileSize("/tmp/x.SIG", 10), E_FAIL);
  // The message boxes were drained just before the four catalogue calls, so an empty list here
  // speaks for those calls alone.
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(number, 7);

  // This call succeeds and writes 0 over the marker, so it has to come after the last check that
  // the number is still 7.
  EXPECT_EQ(s->GetHypnogramNumber(&number), S_OK);
  EXPECT_EQ(number, 0);
  ASSERT_EQ(s->GetProcSettingsPath(&text), S_OK);
  EXPECT_EQ(Taken(text), KvtGetProcSettingsPath());
}

// ---- The recording ----------------------------------------------------------------------------------------

TEST_F(AddOnServices, TheRecordingsMontagesTimesAndRecordsAsATable) {
  ProbeView* view = OpenRecording(40);
  ASSERT_NE(view, nullptr);
  ITraceScopeServices* s = services;
  // The number of samples in the whole recording. The last valid sample index is one less, and the
  // table of times below tests both sides of that edge.
  const UINT samples = 40 * FileSet()->GetSamplesRecord();

  int count = 0;
  ASSERT_EQ(s->GetNumMontages(&count), S_OK);
  EXPECT_EQ(count, 3);
  auto montage = std::make_unique<tagKVTMTG>();
  // Index 0 is the recording's own montage with the three recorded channels; the reformatted ones
  // follow in the order of the signal description. Index 3 is the first one past the end.
  const std::vector<std::tuple<UINT, HRESULT, std::string, UINT>> montages = {
      {0, S_OK, "Rec", 3}, {1, S_OK, "Erste", 2}, {2, S_OK, "Zweite", 3}, {3, E_FAIL, "", 0}};
  for (const auto& [index, result, name, channels] : montages) {
    // Cleared for each row, so that the refused index 3 must leave an empty name and no channels;
    // otherwise the texts of "Zweite" would still be in the record.
    std::memset(montage.get(), 0, sizeof(tagKVTMTG));
    EXPECT_EQ(s->GetMontage(index, montage.get()), result) << index;
    EXPECT_EQ(std::string(montage->szMontageName), name) << index;
    EXPECT_EQ(montage->GetNumChannels(), channels) << index;
  }

  SYSTEMTIME time{};
  const std::vector<std::tuple<UINT, HRESULT>> times = {{0, S_OK}, {samples - 1, S_OK}, {samples, E_FAIL}};
  for (const auto& [sample, result] : times) {
    time = SYSTEMTIME{};
    EXPECT_EQ(s->GetTimeAtSample(sample, &time), result) << sample;
    if (result == S_OK) {
      EXPECT_EQ(CSDateTime(time), FileSet()->GetTimeAtSample(static_cast<LONG>(sample))) << sample;
    }
  }
  LONG sample = 0;
  // The round trip passes through SYSTEMTIME, which holds whole milliseconds, and must still land
  // on exactly sample 640.
  const SYSTEMTIME tenth = static_cast<SYSTEMTIME>(FileSet()->GetTimeAtSample(640));
  ASSERT_EQ(s->GetSampleAtTime(&tenth, &sample), S_OK);
  EXPECT_EQ(sample, 640);

  double frequency = 0;
  ASSERT_EQ(s->GetTrueFrequency(&frequency), S_OK);
  EXPECT_EQ(frequency, FileSet()->GetTrueFrequency());
  ASSERT_EQ(s->GetNumRecords(&count), S_OK);
  EXPECT_EQ(count, 40);
  ASSERT_EQ(s->IsWholeRecording(&count), S_OK);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(s->IsReadOnly(&count), S_OK);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(s->HasBodyPositions(&count), S_OK);
  EXPECT_EQ(count, 0);
  char* path = nullptr;
  ASSERT_EQ(s->GetFileName(&path), S_OK);
  // The path arrives in a buffer that the caller has to free, which Taken does.
  EXPECT_EQ(Taken(path), FileSet()->GetFileName());
}

TEST_F(AddOnServices, ARecordComesWithItsTimeAndTheSamplesOfTheMontageOnScreen) {
  ProbeView* view = OpenRecording(12);
  ASSERT_NE(view, nullptr);
  CDspFile* display = view->GetDspFile();
  const UINT channels = display->GetMontage()->GetNumChannels();
  // Two channels are the least this test can work with: it compares channels with each other and
  // later hides channel 1.
  ASSERT_GE(channels, 2u);

  // One buffer per channel of the montage on screen, and one more that must stay untouched.
  std::vector<std::vector<float>> buffers(channels + 1, std::vector<float>(FileSet()->GetSamplesRecord(), -7.0f));
  // The services get a bare array of pointers without a length, so the caller must supply a buffer
  // for each channel of the montage on screen, each large enough for one record.
  std::vector<float*> pointers;
  for (auto& buffer : buffers) pointers.push_back(buffer.data());
  SYSTEMTIME time{};
  ASSERT_EQ(services->ReadRecord(5, &time, pointers.data()), S_OK);
  // Record 5 begins five seconds after the start, since a record of this signal lasts one second.
  EXPECT_EQ(CSDateTime(time), filesettest::Start() + CSTimeSpan(5.0));
  const CFmtSigRec* expected = display->GetFmtRecord(5);
  ASSERT_NE(expected, nullptr);
  ASSERT_EQ(expected->GetNumChannels(), channels);
  // Becomes true once some channel's first sample differs from channel 0's. Without it the
  // comparison with the expected record would also pass if all the channels held the same data,
  // and a mixed-up channel would go unseen.
  bool distinct = false;
  for (UINT c = 0; c < channels; ++c) {
    for (UINT i = 0; i < expected->GetNumSamples(c); ++i) ASSERT_EQ(buffers[c][i], expected->GetAt(c, i)) << c << " " << i;
    distinct = distinct || buffers[c][0] != buffers[0][0];
  }
  EXPECT_TRUE(distinct);
  EXPECT_EQ(buffers[channels][0], -7.0f);

  // The record after the last one is refused and nothing is written.
  buffers[0][0] = -7.0f;
  time = SYSTEMTIME{};
  // The recording has records 0 to 11, so 12 is the first invalid index. The sample and the time
  // were reset just before, so any write by the refused call would show.
  EXPECT_EQ(services->ReadRecord(12, &time, pointers.data()), E_FAIL);
  EXPECT_EQ(buffers[0][0], -7.0f);
  EXPECT_EQ(time.wYear, 0);

  // The shown flags, one per channel of the montage on screen.
  display->ShowChannel(1, 0);
  // One element more than there are channels, filled with 9, catches a write past the last flag.
  std::vector<int> shown(channels + 1, 9);
  ASSERT_EQ(services->GetChannelsShown(shown.data()), S_OK);
  // Any value other than zero counts as shown, so the test does not depend on which one the
  // services use. Channel 1 is the one hidden above.
  for (UINT c = 0; c < channels; ++c) EXPECT_EQ(shown[c] != 0, c != 1) << c;
  EXPECT_EQ(shown[channels], 9);
  auto montage = std::make_unique<tagKVTMTG>();
  ASSERT_EQ(services->GetDisplayMontage(montage.get()), S_OK);
  EXPECT_EQ(std::string(montage->szMontageName), std::string(display->GetMontage()->GetMontageName()));
  EXPECT_EQ(montage->GetNumChannels(), channels);
}

TEST_F(AddOnServices, TheViewMovesByShareOfAPageAndToASample) {
  // Records of 64 samples at 640 Hz: a page of one second holds 10 records.
  traceviewtest::SignalSpec signal;
  signal.channels = {{"E1", 1, 640}};
  signal.baseFrequency = 640;
  ProbeView* view = OpenRecording(100, {}, {}, signal);
  ASSERT_NE(view, nullptr);
  // At 640 samples a second and 64 a record, one second is 10 records. The page fractions below
  // are multiplied by this 10.
  SecondsPerPage(view, 1, 600);
  // Record 40 leaves room on both sides, so the first moves are not cut off by an end of the
  // recording.
  view->MoveCursor(40, 0, FALSE, FALSE);
  ASSERT_EQ(view->GetFirstRecord(), 40);
  ASSERT_EQ(view->GetRecordsPerPage(), 10u);

  // 2.5 records go to 3, -5 stay -5.
  ASSERT_EQ(services->GoToPageFraction(0.25), S_OK);
  EXPECT_EQ(view->GetFirstRecord(), 43);
  ASSERT_EQ(services->GoToPageFraction(-0.5), S_OK);
  EXPECT_EQ(view->GetFirstRecord(), 38);
  // -0.24 of a page is -2.4 records, which rounds to -2: 38 becomes 36.
  ASSERT_EQ(services->GoToPageFraction(-0.24), S_OK);
  EXPECT_EQ(view->GetFirstRecord(), 36);
  // The view keeps the page inside the recording.
  ASSERT_EQ(services->GoToPageFraction(-100.0), S_OK);
  EXPECT_EQ(view->GetFirstRecord(), 0);

  const UINT spr = FileSet()->GetSamplesRecord();
  // The view starts at the record that holds the sample: 50 * 64 + 3 = 3203, and 3203 / 64 gives
  // record 50, the 3 samples over being dropped.
  ASSERT_EQ(services->GoToSample(50 * spr + 3, 0), S_OK);
  EXPECT_EQ(view->GetFirstRecord(), 50);
  // Sample 6399 is the last one and is accepted. Just the result is checked here, because the page
  // is kept inside the recording and need not start at record 99.
  EXPECT_EQ(services->GoToSample(100 * spr - 1, 0), S_OK);
  ASSERT_EQ(services->GoToSample(20 * spr, 0), S_OK);
  // Sample 6400 is one past the end. The call is refused and the view stays at record 20, where
  // the step before put it.
  EXPECT_EQ(services->GoToSample(100 * spr, 0), E_FAIL);
  EXPECT_EQ(view->GetFirstRecord(), 20);
}

TEST_F(AddOnServices, SelectionsAreReadAddedAndRemovedAsRanges) {
  ASSERT_NE(OpenRecording(40), nullptr);
  int count = -1;
  ASSERT_EQ(services->GetNumSelections(&count), S_OK);
  EXPECT_EQ(count, 0);
  // The two ranges lie apart, so they stay two selections with the later one at index 1.
  ASSERT_EQ(services->AddSelection(100, 300), S_OK);
  ASSERT_EQ(services->AddSelection(1000, 1200), S_OK);
  // A range whose first sample is not before its last changes nothing.
  EXPECT_EQ(services->AddSelection(500, 500), E_FAIL);
  EXPECT_EQ(services->RemoveSelection(300, 100), E_FAIL);
  ASSERT_EQ(services->GetNumSelections(&count), S_OK);
  ASSERT_EQ(count, 2);
  LONG first = -1, last = -1;
  ASSERT_EQ(services->GetSelection(1, &first, &last), S_OK);
  EXPECT_EQ(first, 1000);
  EXPECT_EQ(last, 1200);
  // A selection added through the services is not marked as a video selection.
  EXPECT_EQ(FileSet()->GetSelectionAt(1).bVideo, 0);
  // Index 2 is one past the last selection; the outputs keep the values of the call before.
  EXPECT_EQ(services->GetSelection(2, &first, &last), E_FAIL);
  EXPECT_EQ(first, 1000);

  // The removal covers 100 to 300 completely and ends one sample before the second range, which
  // therefore stays whole and moves down to index 0.
  ASSERT_EQ(services->RemoveSelection(0, 999), S_OK);
  ASSERT_EQ(services->GetNumSelections(&count), S_OK);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(services->GetSelection(0, &first, &last), S_OK);
  EXPECT_EQ(first, 1000);
}

TEST_F(AddOnServices, ARecordingWithoutSectionsHasNoSampleAtAnyTime) {
  MakeProgram();
  // The file is written and opened by hand here instead of through OpenRecording, so that it has
  // no sections. The opened document goes into the fixture's member, where FileSet expects it.
  ASSERT_TRUE(filesettest::MakeRecording(Path("bare.sig"), 8, {}, {}, ThreeChannels()));
  doc = dynamic_cast<CSigDoc*>(docTemplate->OpenDocumentFile(Path("bare.sig").c_str()));
  uitest::PumpMessages();
  ASSERT_NE(doc, nullptr);
  POSITION pos = doc->GetFirstViewPosition();
  Over(dynamic_cast<CTraceView*>(doc->GetNextView(pos)));
  const SYSTEMTIME start = static_cast<SYSTEMTIME>(filesettest::Start());
  LONG sample = 5;
  // Even the start time finds no sample, yet the call succeeds. A caller has to look for -1 in the
  // output and cannot rely on the result code.
  ASSERT_EQ(services->GetSampleAtTime(&start, &sample), S_OK);
  EXPECT_EQ(sample, -1);
}

TEST_F(AddOnServices, HeaderAndPatientTextsAreCutToTheirFields) {
  traceviewtest::SignalSpec signal = ThreeChannels();
  signal.firstName = "Eva";
  signal.patientId = "P-17";
  signal.bodyPositions = {{100, "Links"}, {200, "Rechts"}, {300, "Bauch"}, {400, "Ruecken"}, {500, "Aufrecht"}};
  ProbeView* view = OpenRecording(8, {}, {}, signal);
  ASSERT_NE(view, nullptr);
  // The texts are set on the loaded objects, past their const access, to be longer than the fields
  // of the add-on records: 5000 characters for the description and 30 for the last name.
  auto* fileHeader = const_cast<CFileHeader*>(FileSet()->GetFileHeader());
  fileHeader->SetFileDesc(CString(std::string(5000, 'd').c_str()));
  const_cast<CPatientInfo*>(FileSet()->GetPatientInfo())->SetLastName(std::string(30, 'N').c_str(), 30);

  auto header = std::make_unique<tagKVTFILEHEADER>();
  // Filled with 'x' instead of zeros, so the terminating zeros checked below must have been
  // written by the call.
  std::memset(header.get(), 'x', sizeof(tagKVTFILEHEADER));
  ASSERT_EQ(services->GetFileHeader(header.get()), S_OK);
  EXPECT_EQ(header->GetFileType(), 1);
  EXPECT_EQ(CSDateTime(header->GetCreated()), filesettest::Start());
  EXPECT_EQ(std::string(header->szInstitution), "Labor");
  // Of the 5000 characters 4095 are kept, and the terminator takes the place at index 4095.
  EXPECT_EQ(kvtrecord::TextLength(header->szDescription), 4095u);
  EXPECT_EQ(header->szDescription[4095], '\0');
  EXPECT_EQ(std::string(header->szDescription), std::string(4095, 'd'));

  auto patient = std::make_unique<tagKVTPATIENT>();
  ASSERT_EQ(services->GetPatient(patient.get()), S_OK);
  // The last name is cut from 30 characters to 24.
  EXPECT_EQ(std::string(patient->szLastName), std::string(24, 'N'));
  EXPECT_EQ(std::string(patient->szFirstName), "Eva");
  EXPECT_EQ(std::string(patient->szPatientId1), "P-17");

  int has = 0;
  // The signal of this test lists body positions. The one in the table test above has none and
  // gets 0.
  ASSERT_EQ(services->HasBodyPositions(&has), S_OK);
  EXPECT_EQ(has, 1);
}

// ---- Event groups and events --------------------------------------------------------------------------------

namespace events {

// Passed as the montage index, this means no filter by montage. As a signed number it is -1, the
// value the records use for an event or group without a channel.
constexpr UINT kAll = 0xFFFFFFFF;

std::vector<filesettest::GroupSpec> Groups() {
  filesettest::GroupSpec notes = filesettest::AnnotationGroup();
  notes.properties = {{"Schwelle", "5"}};
  filesettest::GroupSpec guarded{"5C1A0B7E-3D2F-4A66-9E11-0F1E2D3C4B5A", "Geschuetzt", 3, 0, 3, 0};
  // The items name their group by its place in this list, 0 for the notes and 1 for the guarded
  // group. The opened recording may order them differently, so the tests look the indices up.
  return {notes, guarded};
}

// The notes group (access 7, group property "Schwelle", event property "Stufe") and the guarded group
// (access 3: its events may not be erased). Events of the notes group: without channel, on E1 (the
// recording montage), on B (both reformatted montages), on C (only the second), on Z (no montage); the
// recording sorts them by their channel labels. One event of the guarded group.
std::vector<filesettest::ItemSpec> Items() {
  std::vector<filesettest::ItemSpec> items;
  const char* const channels[] = {"", "E1", "B", "C", "Z"};
  // Event i runs from sample 100 * (i + 1) for 50 samples and has the value i + 1: event 1 is 200
  // to 250 with "2". The begin sample alone is thus enough to tell which event was read.
  for (int i = 0; i < 5; ++i) {
    filesettest::ItemSpec item{0, 100 * (i + 1), 100 * (i + 1) + 50, CString("Ereignis ") + char('0' + i)};
    item.channel = channels[i];
    item.properties = {{"Stufe", CString(char('1' + i))}};
    items.push_back(item);
  }
  items.push_back({1, 650, 700, "Wache"});
  return items;
}

}  // namespace events

class AddOnEvents : public AddOnServices {
 protected:
  // Opens the recording and finds the indices of both groups by name. It must run before Count,
  // Read or Prepare, which depend on them.
  ProbeView* OpenEvents() {
    ProbeView* view = OpenRecording(40, events::Groups(), events::Items());
    if (!view) return nullptr;
    // The recording keeps its groups in an order of its own.
    for (UINT g = 0; g < FileSet()->GetNumGroups(); ++g) {
      if (FileSet()->GetGroupAt(g)->GetGroupName() == "Anmerkung") kNotes = g;
      if (FileSet()->GetGroupAt(g)->GetGroupName() == "Geschuetzt") kGuarded = g;
    }
    // Both indices start at 0, so if neither name is found they are equal and the test stops at
    // its assertion on the view.
    return kNotes != kGuarded ? view : nullptr;
  }
  int Count(UINT montage, UINT group) {
    // Starts at -1, which no real count can be, so a failed call cannot be mistaken for an empty
    // group.
    int count = -1;
    EXPECT_EQ(services->GetNumStatusItems(montage, group, &count), S_OK);
    return count;
  }
  // The n-th event of the notes group over all montages.
  tagKVTSTATUSITEM& Read(UINT montage, UINT n, HRESULT expected = S_OK) {
    // Clears the shared record first, so a refused read leaves zeros, which the tables of expected
    // values rely on. The returned reference is to that same record and holds until the next Read
    // or Prepare. The number n counts the events that the montage filter lets through.
    std::memset(item.get(), 0, sizeof(tagKVTSTATUSITEM));
    EXPECT_EQ(services->GetStatusItem(montage, kNotes, n, item.get()), expected) << montage << " " << n;
    return *item;
  }
  // A new event record of the notes group on channel `channel` of montage `montage`.
  void Prepare(LONG montage, LONG channel, const char* name, DWORD values = 1) {
    // Fills the same record Read uses, with everything valid by default; a test then spoils a
    // single field. The channel is a position in the given montage, and montage -1 makes an event
    // without channel.
    std::memset(item.get(), 0, sizeof(tagKVTSTATUSITEM));
    item->SetGroupIndex(kNotes);
    item->SetBeginSample(1000);
    item->SetEndSample(1100);
    item->SetMontageIndex(montage);
    item->SetChannelIndex(channel);
    item->SetNumValues(values);
    kvtrecord::SetText(item->szValue[0], "9");
    kvtrecord::SetText(item->szName, name);
    kvtrecord::SetText(item->szComments, "vom Zusatz");
    item->SetColor(0x123456);
    item->SetVisibility(1);
  }
  // Gives the first event with exactly this name, or null. The event stays the recording's own, so
  // look it up again after a change instead of keeping the pointer.
  const CStatusItem* Named(const char* name) const {
    for (int i = 0; i < FileSet()->GetNumStatusItems(); ++i)
      if (FileSet()->GetStatusItemAt(i)->GetName() == name) return FileSet()->GetStatusItemAt(i);
    return nullptr;
  }
  // Lets a test change a group directly in the recording, past the rules the services apply.
  CStatusGroup* Group(UINT index) const { return const_cast<CStatusGroup*>(FileSet()->GetGroupAt(index)); }

  UINT kNotes = 0;
  UINT kGuarded = 0;
  std::unique_ptr<tagKVTSTATUSITEM> item = std::make_unique<tagKVTSTATUSITEM>();
  std::unique_ptr<tagKVTGROUP> group = std::make_unique<tagKVTGROUP>();
};

TEST_F(AddOnEvents, EventsAreCountedAndReadThroughTheMontageFilter) {
  ASSERT_NE(OpenEvents(), nullptr);
  // Without montage every event of the group; with one, the events without channel and those on its labels.
  const std::vector<std::pair<UINT, int>> counts = {{events::kAll, 5}, {0, 2}, {1, 2}, {2, 3}};
  // Montage 0 shows the event without channel and the one on E1; montage 1 the one without channel
  // and B; montage 2 these two and C. The event on Z is counted when no montage is given.
  for (const auto& [montage, count] : counts) EXPECT_EQ(Count(montage, kNotes), count) << montage;
  EXPECT_EQ(Count(events::kAll, kGuarded), 1);
  int unchanged = 77;
  // Montages run from 0 to 2, so 3 is the first invalid one.
  EXPECT_EQ(services->GetNumStatusItems(3, kNotes, &unchanged), E_FAIL);
  EXPECT_EQ(services->GetNumStatusItems(events::kAll, 9, &unchanged), E_FAIL);
  EXPECT_EQ(unchanged, 77);

  // Montage and channel as the events are read over all montages: the recording montage first, else the
  // last reformatted montage holding the label; a label of no montage cannot be read.
  struct Case {
    UINT montage, n;
    HRESULT result;
    LONG montageIndex, channel;
    LONG begin;
  };
  // Sorted by label the events are: none, B, C, E1, Z, which begin at 100, 300, 400, 200 and 500.
  // The event on B is read as montage 2, channel 0 without a filter, but as montage 1, channel 1
  // when montage 1 is asked for. Entry 4, on Z, is counted yet cannot be read; entry 5 does not
  // exist.
  const std::vector<Case> cases = {
      {events::kAll, 0, S_OK, -1, -1, 100}, {events::kAll, 1, S_OK, 2, 0, 300}, {events::kAll, 2, S_OK, 2, 1, 400},
      {events::kAll, 3, S_OK, 0, 0, 200},   {events::kAll, 4, E_FAIL, 0, 0, 0}, {events::kAll, 5, E_FAIL, 0, 0, 0},
      {1, 1, S_OK, 1, 1, 300},              {2, 2, S_OK, 2, 1, 400},           {0, 1, S_OK, 0, 0, 200},
      {0, 2, E_FAIL, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const tagKVTSTATUSITEM& read = Read(c.montage, c.n, c.result);
    EXPECT_EQ(read.GetMontageIndex(), c.montageIndex) << c.montage << " " << c.n;
    EXPECT_EQ(read.GetChannelIndex(), c.channel) << c.montage << " " << c.n;
    EXPECT_EQ(read.GetBeginSample(), c.begin) << c.montage << " " << c.n;
  }
  // Entry 3 in label order is the event on E1, made as number 1: samples 200 to 250 with the value
  // "2".
  const tagKVTSTATUSITEM& second = Read(events::kAll, 3);
  EXPECT_EQ(second.GetGroupIndex(), static_cast<LONG>(kNotes));
  EXPECT_EQ(second.GetEndSample(), 250);
  EXPECT_EQ(second.GetNumValues(), 1u);
  EXPECT_EQ(std::string(second.szValue[0]), "2");
  EXPECT_EQ(std::string(second.szName), "Ereignis 1");
}

TEST_F(AddOnEvents, AddedEventsTakeTheirLabelAndTimesFromTheRecording) {
  ASSERT_NE(OpenEvents(), nullptr);
  // Counting before the change matters: the count of 4 after the adding then shows that no earlier
  // number is handed out again.
  ASSERT_EQ(Count(2, kNotes), 3);
  const int before = FileSet()->GetNumStatusItems();

  // Refused: a count of values other than the group's, a channel past the montage, an invalid montage, an
  // unknown group. Nothing is added.
  Prepare(1, 1, "Falsch", 0);
  EXPECT_EQ(services->AddStatusItem(item.get()), E_FAIL);
  Prepare(1, 2, "Falsch");
  // Montage 1 has channels 0 and 1, so channel 2 is the first one past it.
  EXPECT_EQ(services->AddStatusItem(item.get()), E_FAIL);
  Prepare(3, 0, "Falsch");
  EXPECT_EQ(services->AddStatusItem(item.get()), E_FAIL);
  Prepare(-1, 0, "Falsch");
  // Set after Prepare, which would otherwise put the notes group back. The rest of the record is
  // valid, so the refusal is due to the group alone.
  item->SetGroupIndex(7);
  EXPECT_EQ(services->AddStatusItem(item.get()), E_FAIL);
  EXPECT_EQ(FileSet()->GetNumStatusItems(), before);

  Prepare(1, 1, "Neu");
  ASSERT_EQ(services->AddStatusItem(item.get()), S_OK);
  const CStatusItem* added = Named("Neu");
  ASSERT_NE(added, nullptr);
  // Channel 1 of montage 1, "Erste", is B. The record carries the position; the recording stores
  // the label.
  EXPECT_EQ(added->GetChannel(), "B");
  EXPECT_EQ(added->GetBeginTime(), FileSet()->GetTimeAtSample(1000));
  EXPECT_EQ(added->GetEndTime(), FileSet()->GetTimeAtSample(1100));
  EXPECT_EQ(std::string(added->GetPropertyValueAt(0)), "9");
  EXPECT_EQ(added->GetComments(), "vom Zusatz");
  EXPECT_EQ(added->GetColor(), 0x123456u);
  // The counts follow the change.
  EXPECT_EQ(Count(2, kNotes), 4);
  // The recording montage has no B, so its count stays at 2 while that of "Zweite" rises.
  EXPECT_EQ(Count(0, kNotes), 2);
}

TEST_F(AddOnEvents, ReplacingAndDeletingNeedTheGroupsEraseRight) {
  ASSERT_NE(OpenEvents(), nullptr);
  const int before = FileSet()->GetNumStatusItems();

  // A record that cannot be built leaves the old event in place.
  Prepare(-1, 0, "Ersatz", 0);
  // The entry addressed is the event on B. The new event has to be built before the old one is
  // given up, or this failure would lose it.
  EXPECT_EQ(services->UpdateStatusItem(events::kAll, kNotes, 1, item.get()), E_FAIL);
  EXPECT_NE(Named("Ereignis 2"), nullptr);
  // The guarded group's events are neither replaced nor deleted.
  Prepare(-1, 0, "Ersatz");
  // The record is complete this time, so the refusal comes from the group's access of 3, which
  // lacks the bit of value 4 that the notes group's 7 has. Replacing needs the erase right just as
  // deleting does.
  EXPECT_EQ(services->UpdateStatusItem(events::kAll, kGuarded, 0, item.get()), E_FAIL);
  EXPECT_EQ(services->DeleteStatusItem(events::kAll, kGuarded, 0), E_FAIL);
  EXPECT_NE(Named("Wache"), nullptr);
  EXPECT_EQ(FileSet()->GetNumStatusItems(), before);

  // Over the second reformatted montage: the event without channel, on B, on C.
  ASSERT_EQ(services->DeleteStatusItem(2, kNotes, 2), S_OK);
  EXPECT_EQ(Named("Ereignis 3"), nullptr);
  // With C gone just two events pass the filter of montage 2, so index 2 is now past the end.
  EXPECT_EQ(services->DeleteStatusItem(2, kNotes, 2), E_FAIL);
  EXPECT_EQ(FileSet()->GetNumStatusItems(), before - 1);

  // The shared record still holds the complete "Ersatz" from above. Entry 1 is still the event on
  // B, because the deleted one on C was sorted after it.
  ASSERT_EQ(services->UpdateStatusItem(events::kAll, kNotes, 1, item.get()), S_OK);
  EXPECT_EQ(Named("Ereignis 2"), nullptr);
  ASSERT_NE(Named("Ersatz"), nullptr);
  EXPECT_EQ(FileSet()->GetNumStatusItems(), before - 1);
}

TEST_F(AddOnEvents, AGroupRecordKeepsTheAccessBitsTheChannelsPlaceAndAtMost32Entries) {
  ASSERT_NE(OpenEvents(), nullptr);
  CStatusGroup* notes = Group(kNotes);
  // All eight low bits are set here, while the record must report 7, the lowest three.
  notes->SetGroupAccess(0xFF);
  // The letters start again after 26, so entries 26 to 39 repeat earlier names. The colours differ
  // for all 40 and tell the entries apart.
  for (int i = 0; i < 40; ++i) notes->AddDefaultEvent(CString("Name ") + char('A' + i % 26), 0x000100u * i);

  // A non-zero pattern shows both what the call fills in and what it leaves alone.
  std::memset(group.get(), 0xAB, sizeof(tagKVTGROUP));
  ASSERT_EQ(services->GetGroup(kNotes, group.get()), S_OK);
  EXPECT_EQ(std::string(group->szGroupName), "Anmerkung");
  EXPECT_EQ(std::string(group->szGroupId), std::string(notes->GetGroupID()));
  EXPECT_EQ(group->GetAccess(), 7u);
  EXPECT_EQ(group->GetGroupType(), 3u);
  EXPECT_EQ(group->GetMontageIndex(), -1);
  EXPECT_EQ(group->GetChannel(), -1);
  EXPECT_EQ(group->GetNumDefaultNames(), 32u);
  // The entry at index 31 has the colour 0x1F00, from i = 31: the first 32 entries are kept in
  // order, repeated names included.
  EXPECT_EQ(group->GetDefaultColor(31), 0x000100u * 31);
  ASSERT_EQ(group->GetNumGroupProperties(), static_cast<DWORD>(notes->GetGroupNumProperties()));
  UINT key = 0;
  // The position of the key is asked for instead of assumed, so the test holds wherever the group
  // keeps it.
  ASSERT_EQ(services->GetGroupPropertyIndex(kNotes, "Schwelle", &key), S_OK);
  EXPECT_EQ(std::string(group->szGroupPropertyKey[key]), "Schwelle");
  EXPECT_EQ(std::string(group->szGroupPropertyValue[key]), "5");
  EXPECT_EQ(group->GetNumEventProperties(), 1u);
  EXPECT_EQ(std::string(group->szEventPropertyKey[0]), "Stufe");
  // The field processors leave unused is not written.
  EXPECT_EQ(kvtrecord::Load<DWORD>(group.get(), offsetof(tagKVTGROUP, nReserved2)), 0xABABABABu);

  // A group of one channel: the recording montage first, else the last reformatted montage holding it.
  const std::vector<std::tuple<const char*, LONG, LONG>> channels = {{"E2", 0, 1}, {"e3", 0, 2}, {"B", 2, 0}, {"A", 1, 0}};
  // E2 is channel 1 of the recording montage, and "e3" is found there as channel 2 in spite of its
  // case. B is in both reformatted montages and gets the last, montage 2; A is in "Erste" alone
  // and gets montage 1.
  for (const auto& [label, montage, channel] : channels) {
    notes->SetGroupChannelAndType(label, 0);
    ASSERT_EQ(services->GetGroup(kNotes, group.get()), S_OK);
    EXPECT_EQ(group->GetMontageIndex(), montage) << label;
    EXPECT_EQ(group->GetChannel(), channel) << label;
  }
  EXPECT_EQ(services->GetGroup(2 + 1, group.get()), E_FAIL);
}

TEST_F(AddOnEvents, GroupsAreAddedReplacedAndDeletedByTheirRules) {
  ASSERT_NE(OpenEvents(), nullptr);
  const UINT groups = FileSet()->GetNumGroups();
  // The record of the notes group serves as the pattern for the new one; the steps below change
  // its texts and its montage index.
  ASSERT_EQ(services->GetGroup(kNotes, group.get()), S_OK);

  // A name that exists in other letter case, or an invalid montage index, is refused.
  kvtrecord::SetText(group->szGroupName, "ANMERKUNG");
  kvtrecord::SetText(group->szGroupId, "0E0F2C6A-8B5D-4E21-A1B2-C3D4E5F60718");
  // The group id is a new one, so it is the name, equal but for letter case, that causes the
  // refusal.
  EXPECT_EQ(services->AddGroup(group.get()), E_FAIL);
  kvtrecord::SetText(group->szGroupName, "Zusatzgruppe");
  group->SetMontageIndex(3);
  EXPECT_EQ(services->AddGroup(group.get()), E_FAIL);
  EXPECT_EQ(FileSet()->GetNumGroups(), groups);
  group->SetMontageIndex(-1);
  // With the montage index back at -1 the same record is accepted, and the new group is placed at
  // the end, at index `groups`.
  ASSERT_EQ(services->AddGroup(group.get()), S_OK);
  ASSERT_EQ(FileSet()->GetNumGroups(), groups + 1);
  EXPECT_EQ(Group(groups)->GetGroupName(), "Zusatzgruppe");

  // Replacing changes the group in place; its events stay its own.
  kvtrecord::SetText(group->szGroupName, "Umbenannt");
  const CStatusGroup* before = Group(kNotes);
  ASSERT_EQ(services->UpdateGroup(kNotes, group.get()), S_OK);
  // The group object itself is kept and changed, so pointers to it stay valid and its events need
  // not be attached again.
  EXPECT_EQ(Group(kNotes), before);
  EXPECT_EQ(Group(kNotes)->GetGroupName(), "Umbenannt");
  EXPECT_EQ(Count(events::kAll, kNotes), 5);
  // There are now groups + 1 groups, so this index is the first invalid one.
  EXPECT_EQ(services->UpdateGroup(groups + 1, group.get()), E_FAIL);

  // The guarded group stays; the notes group goes with its events.
  EXPECT_EQ(services->DeleteGroup(kGuarded), E_FAIL);
  ASSERT_EQ(services->DeleteGroup(kNotes), S_OK);
  // One group was added and one deleted, which brings the number back to the start.
  EXPECT_EQ(FileSet()->GetNumGroups(), groups);
  EXPECT_EQ(Named("Ereignis 0"), nullptr);
}

TEST_F(AddOnEvents, PropertyKeysAreFoundWithoutRegardToCase) {
  ASSERT_NE(OpenEvents(), nullptr);
  // "Stufe2" becomes the name of a default event, which is not a property. The key must therefore
  // be found neither among the group's properties nor among those of its events.
  Group(kNotes)->AddDefaultEvent("Stufe2", 0);
  UINT groupIndex = 99;
  int eventIndex = 99;
  const std::vector<std::tuple<const char*, HRESULT, HRESULT>> keys = {
      {"SCHWELLE", S_OK, E_FAIL}, {"stufe", E_FAIL, S_OK}, {"Stufe2", E_FAIL, E_FAIL}, {"", E_FAIL, E_FAIL}};
  UINT schwelle = 0;
  // Finds the expected position by walking the group's own list, independent of the services. The
  // check of the bound comes first, so the loop ends even if the key is absent.
  while (schwelle < static_cast<UINT>(Group(kNotes)->GetGroupNumProperties()) &&
         Group(kNotes)->GetGroupPropertyKeyAt(static_cast<int>(schwelle)) != "Schwelle")
    ++schwelle;
  // The outputs are shared by all rows. The later refused lookups must leave them alone, so the
  // values checked after the loop are those of the one hit of each kind.
  for (const auto& [key, groupResult, eventResult] : keys) {
    EXPECT_EQ(services->GetGroupPropertyIndex(kNotes, key, &groupIndex), groupResult) << key;
    EXPECT_EQ(services->GetGroupEventIndex(kNotes, key, &eventIndex), eventResult) << key;
  }
  EXPECT_EQ(groupIndex, schwelle);
  EXPECT_EQ(eventIndex, 0);
  // A null key is refused like an unknown one.
  EXPECT_EQ(services->GetGroupPropertyIndex(kNotes, nullptr, &groupIndex), E_FAIL);
  EXPECT_EQ(services->GetGroupEventIndex(7, "Stufe", &eventIndex), E_FAIL);
}

TEST_F(AddOnEvents, AReadOnlyRecordingIsNotChanged) {
  // The request has to come before the recording is opened, since it governs how that is done.
  app.RequestReadOnly(TRUE);
  ASSERT_NE(OpenEvents(), nullptr);
  ASSERT_TRUE(FileSet()->IsReadOnly());
  const int items = FileSet()->GetNumStatusItems();
  const UINT groups = FileSet()->GetNumGroups();
  // Reading still works on a read-only recording. The records prepared here are valid, so the
  // refusals below are due to the read-only state.
  ASSERT_EQ(services->GetGroup(kNotes, group.get()), S_OK);
  kvtrecord::SetText(group->szGroupName, "Andere");
  Prepare(-1, 0, "Neu");
  EXPECT_EQ(services->AddGroup(group.get()), E_FAIL);
  EXPECT_EQ(services->UpdateGroup(kNotes, group.get()), E_FAIL);
  EXPECT_EQ(services->DeleteGroup(kNotes), E_FAIL);
  EXPECT_EQ(services->AddStatusItem(item.get()), E_FAIL);
  EXPECT_EQ(services->UpdateStatusItem(events::kAll, kNotes, 0, item.get()), E_FAIL);
  EXPECT_EQ(services->DeleteStatusItem(events::kAll, kNotes, 0), E_FAIL);
  EXPECT_EQ(FileSet()->GetNumStatusItems(), items);
  EXPECT_EQ(FileSet()->GetNumGroups(), groups);
  EXPECT_EQ(Group(kNotes)->GetGroupName(), "Anmerkung");
  // A refused change must not mark the recording as modified either.
  EXPECT_FALSE(FileSet()->IsModified());
}

}  // namespace
