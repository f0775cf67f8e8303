// The voltage map's model and views: the head model files, the channel groups and their values, creating
// and updating the map, the colours of the head, the two views and the picking of a head point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commons/profile.h"
#include "testsupport/buildtree.h"
#include "voltagemaptest.h"
#include "tracescope/tools/headmodelfiles.h"
#include "tracescope/tools/mapframe.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/elecgroup.h"
#include "wavestore/model/filter.h"

namespace {

namespace fs = std::filesystem;
using traceviewtest::ProbeView;
using traceviewtest::SignalSpec;

using voltagemaptest::Templates;

// The whole file goes into one string, read in binary so that the parsers get its bytes unchanged.
// A file that can't be opened gives an empty string, which ParseHeadElectrodes rejects, so a
// missing build file shows up as a failed assertion in the caller.
std::string ReadBuildFile(const char* name) {
  std::ifstream in(testsupport::BuildPath(std::string("lib/DEFTEMPLATE/") + name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lists of n electrodes "'E<i>'" at (i, 0, 0).
std::string Electrodes(int n) {
  std::string text = std::to_string(n) + "\n";
  // After the label come x, y, z, radius, theta and phi. Electrodes(2) gives "2", then "'E0' 0 0 0
  // 1 90 0" and "'E1' 1 0 0 1 90 0", each on its own line. The count line matches the entries, so
  // only the size of n decides whether the list is accepted.
  for (int i = 0; i < n; ++i) text += "'E" + std::to_string(i) + "' " + std::to_string(i) + " 0 0 1 90 0\n";
  return text;
}

// Opens the loader of the head electrodes to the tests, so that a list can be read and grouped
// without creating the map's window, and records whether a right press arrives at the frame.
class ProbeMapFrame : public CMapFrame {
 public:
  using CMapFrame::LoadHeadElectrodes;
  BOOL rightPress = FALSE;
  // CMapFrame's own handling is not called from here: a right press on this frame only sets the
  // flag.
  afx_msg void OnRButtonDown(UINT, CPoint) { rightPress = TRUE; }
  DECLARE_MESSAGE_MAP()
};
// Naming CMapFrame as the base map keeps its handlers working for all messages except the right
// press.
BEGIN_MESSAGE_MAP(ProbeMapFrame, CMapFrame)
  ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

// ---- Head model files -------------------------------------------------------------------------------------

TEST(HeadModelFiles, ToolFilesAndHandWrittenListRead) {
  std::vector<headmodel::HeadElectrodeLine> list;
  CString reason;
  const std::string electrodes = ReadBuildFile("10_10.s3d");
  ASSERT_TRUE(headmodel::ParseHeadElectrodes(electrodes.data(), electrodes.size(), list, reason)) << reason.GetString();
  ASSERT_EQ(list.size(), 77u);
  bool t7 = false, t3 = false;
  for (const auto& e : list) {
    // The flags gather over the whole list. T7 and T3 are the 10-10 and the 10-20 name of the same
    // place, and the shipped list must know only the first.
    t7 = t7 || e.label == "T7";
    t3 = t3 || e.label == "T3";
    // On the head ellipsoid, at the angles of the flat map's sphere.
    EXPECT_FLOAT_EQ(e.radius, 1.0f);
    // The half axes are 78, 98 and 92, so (-78, 0, 0) and (0, 0, 92) both give exactly 1. The
    // tolerance leaves room for coordinates rounded in the file.
    EXPECT_NEAR(std::pow(e.x / 78.0, 2) + std::pow(e.y / 98.0, 2) + std::pow(e.z / 92.0, 2), 1.0, 1e-3) << e.label.GetString();
  }
  EXPECT_TRUE(t7);
  EXPECT_FALSE(t3);
  for (const char* name : {"scalp.s3d", "face.s3d"}) {
    headmodel::Mesh mesh;
    const std::string text = ReadBuildFile(name);
    ASSERT_TRUE(headmodel::ParseMesh(text.data(), text.size(), mesh, reason)) << name << ": " << reason.GetString();
    EXPECT_GT(mesh.vertices.size(), 50u);
    // Three indices make a triangle; a remainder would mean that the last one is incomplete.
    EXPECT_EQ(mesh.indices.size() % 3, 0u);
  }
  // The four lines differ in the signs around the label (#, brackets, double and single quotes),
  // one uses a tab as separator and one an exponent: -1.5e1 must be read as -15. The list passed
  // in still holds the 77 electrodes from above, so the size of 4 also shows that a successful
  // read replaces the old content.
  const std::string four = "4\n#Fp1# 1 2 3 1 90 108\n[Cz] 0 0 92 1 0 0\n\"O2\" -1.5e1 -90 0 1 90 288\n'T7'\t-78 0 0 1 90 180\n";
  ASSERT_TRUE(headmodel::ParseHeadElectrodes(four.data(), four.size(), list, reason));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].label, "Fp1");
  EXPECT_EQ(list[1].label, "Cz");
  EXPECT_EQ(list[2].label, "O2");
  EXPECT_FLOAT_EQ(list[2].x, -15.0f);
  EXPECT_FLOAT_EQ(list[2].phi, 288.0f);
  EXPECT_EQ(list[3].label, "T7");
}

TEST(HeadModelFiles, DamagedFormsFailAndKeepWhatWasRead) {
  // The quotes count towards the length: 38 letters and two quotes make 40 characters, one too
  // many. The token39 below, with 37 letters, is the longest that is accepted.
  const std::string token40 = "'" + std::string(38, 'A') + "'";
  const struct {
    const char* what;
    std::string text;
  } electrodeCases[] = {
      {"a label token of 40 characters", "1\n" + token40 + " 0 0 0 1 0 0\n"},
      {"a negative count", "-1\n"},
      {"79 electrodes", Electrodes(79)},
      {"a number that does not parse", "1\n'Cz' 0 0 abc 1 0 0\n"},
      {"a decimal comma", "1\n'Cz' 0 0 9,5 1 0 0\n"},
      {"a file that ends early", "2\n'Cz' 0 0 92 1 0 0\n'Fz' 0 1\n"},
      {"no count", "Cz"},
      {"an empty file", ""},
  };
  for (const auto& c : electrodeCases) {
    // Three entries stand in the list before the call, so a parser that stored electrodes while
    // reading would be noticed: the case that ends early has one complete electrode before the
    // broken one.
    std::vector<headmodel::HeadElectrodeLine> list(3);
    CString reason;
    EXPECT_FALSE(headmodel::ParseHeadElectrodes(c.text.data(), c.text.size(), list, reason)) << c.what;
    EXPECT_EQ(list.size(), 3u) << c.what;
    EXPECT_FALSE(reason.IsEmpty()) << c.what;
  }
  std::vector<headmodel::HeadElectrodeLine> list;
  CString reason;
  // The largest count allowed; the case with 79 above is the first one refused.
  const std::string most = Electrodes(78);
  EXPECT_TRUE(headmodel::ParseHeadElectrodes(most.data(), most.size(), list, reason));
  EXPECT_EQ(list.size(), 78u);
  const std::string token39 = "1\n'" + std::string(37, 'A') + "' 0 0 0 1 0 0\n";
  EXPECT_TRUE(headmodel::ParseHeadElectrodes(token39.data(), token39.size(), list, reason));

  // A mesh text is the vertex count, six numbers for a vertex, the triangle count and three
  // indices for a triangle. With 3 vertices the valid indices are 0 to 2, so 3 is already outside.
  // The count of 1000000000 would need three billion indices, more than a signed 32-bit number
  // holds, and must be refused although one good triangle follows.
  const struct {
    const char* what;
    std::string text;
  } meshCases[] = {
      {"65,536 vertices", "65536\n"},
      {"a negative vertex count", "-3\n"},
      {"an index at the vertex count", "3\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n1\n0 1 3\n"},
      {"a negative index", "3\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n1\n0 -1 2\n"},
      {"a triangle count beyond the text", "3\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n1000000000\n0 1 2\n"},
      {"a file that ends early", "3\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n2\n0 1 2\n"},
      {"a coordinate that does not parse", "1\n0 0 x 0 0 1\n0\n"},
      {"no triangle count", "1\n0 0 0 0 0 1\n"},
  };
  for (const auto& c : meshCases) {
    headmodel::Mesh mesh;
    // These three indices stand for a mesh read earlier, which a failed parse has to leave in
    // place.
    mesh.indices = {0, 0, 0};
    EXPECT_FALSE(headmodel::ParseMesh(c.text.data(), c.text.size(), mesh, reason)) << c.what;
    EXPECT_EQ(mesh.indices.size(), 3u) << c.what;
  }
}

// ---- The map on a recording -------------------------------------------------------------------------------

using voltagemaptest::TenTwenty;

class VoltageMapTest : public voltagemaptest::MapTest {
 public:
  // Once created, the frame is a child window of the view and works on the open recording, so it
  // has to go before the base class takes its own things down.
  void TearDown() override {
    frame.reset();
    MapTest::TearDown();
  }
  // Names of the channels in group 0, the head group, in the order in which they were mapped.
  // Needs a frame whose groups have been built, by Group() or CreateMap.
  std::vector<std::string> HeadNames() {
    std::vector<std::string> names;
    _CHANNELGROUP* head = frame->GetGroup(0);
    for (INT_PTR i = 0; i < head->channels.GetSize(); ++i) names.push_back(head->channels[i]->name.GetString());
    return names;
  }
  // Builds the groups without a window. The frame is made on the first call and used again on
  // later ones, so a second call also checks that the groups of the first are replaced. The
  // electrodes are loaded first because the grouping looks up positions in that list and enters
  // the rows there.
  void Group(int point = 5) {
    if (!frame) frame = std::make_unique<ProbeMapFrame>();
    ASSERT_TRUE(frame->LoadHeadElectrodes());
    // A start value that no normalised group yields: it is still -5 afterwards if nothing was
    // mapped, and 1.0 once channels were placed.
    double extent = -5;
    frame->RebuildChannelGroups(file, point, extent);
    lastExtent = extent;
  }

  std::unique_ptr<ProbeMapFrame> frame;
  double lastExtent = 0;
};

// The readers on the user folder: a damaged or missing file keeps what was read before.
TEST_F(VoltageMapTest, DamagedFilesKeepTheModelRead) {
  // The stream is a temporary, so it is flushed and closed at the end of the statement and the
  // loader called next finds the complete file. Old content is cut off, not appended to.
  auto write = [](const char* name, const std::string& text) {
    std::ofstream(Templates() + name, std::ios::binary | std::ios::trunc) << text;
  };
  ProbeMapFrame map;
  write("10_10.s3d", "4\n#Fp1# 1 2 3 1 90 108\n[Cz] 0 0 92 1 0 0\n\"O2\" -15 -90 0 1 90 288\n'T7' -78 0 0 1 90 180\n");
  ASSERT_TRUE(map.LoadHeadElectrodes());
  ASSERT_EQ(map.GetNumHeadElectrodes(), 4);
  EXPECT_EQ(map.GetHeadElectrodes()[1].name, "Cz");
  // This colour and the channel -1 mark an electrode that no channel is mapped to; both hold right
  // after loading, before any grouping.
  EXPECT_EQ(map.GetHeadElectrodes()[1].color, 0x64642Cu);
  EXPECT_EQ(map.GetHeadElectrodes()[1].channel, -1);
  // The first text fails by its count, one above the limit of 78; the second promises two
  // electrodes and holds one. After both, the four electrodes of the good file must still be
  // there, the last one included.
  for (const std::string& damaged : {Electrodes(79), std::string("2\n'Cz' 0 0 92 1 0 0\n")}) {
    write("10_10.s3d", damaged);
    EXPECT_FALSE(map.LoadHeadElectrodes());
    EXPECT_EQ(map.GetNumHeadElectrodes(), 4);
    EXPECT_EQ(map.GetHeadElectrodes()[3].name, "T7");
  }
  fs::remove(Templates() + "10_10.s3d");
  EXPECT_FALSE(map.LoadHeadElectrodes());
  EXPECT_EQ(map.GetNumHeadElectrodes(), 4);
  write("10_10.s3d", Electrodes(78));
  EXPECT_TRUE(map.LoadHeadElectrodes());
  EXPECT_EQ(map.GetNumHeadElectrodes(), 78);

  CVoltageMap& views = map.GetMap();
  write("scalp.s3d", "3\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n1\n0 1 2\n");
  // Without electrodes there is nothing to compute weights from, yet the vertices are still read.
  ASSERT_TRUE(views.LoadScalpModel(0, nullptr));
  EXPECT_EQ(views.GetNumScalpVertices(), 3);
  write("scalp.s3d", "3\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n1\n0 1 3\n");
  EXPECT_FALSE(views.LoadScalpModel(0, nullptr));
  EXPECT_EQ(views.GetNumScalpVertices(), 3);
  fs::remove(Templates() + "face.s3d");
  // No face was read before in this test, so there is no older model to keep and the count is 0.
  EXPECT_FALSE(views.LoadFaceModel());
  EXPECT_EQ(views.GetNumFaceVertices(), 0);
}

TEST_F(VoltageMapTest, RecordingMontageJoinsTheHeadGroup) {
  ProbeView* view = OpenWith(TenTwenty());
  ASSERT_NE(view, nullptr);
  Group(7);
  ASSERT_EQ(frame->GetNumGroups(), 1);
  EXPECT_TRUE(frame->IsScalpMap());
  EXPECT_EQ(lastExtent, 1.0);
  EXPECT_EQ(frame->GetGroup(0)->name, "<Circle>");
  EXPECT_EQ(frame->GetGroup(0)->type, 1);
  // T3 is not in the list (its label in a recording montage is no display formula); Fz is an EMG channel.
  EXPECT_EQ(HeadNames(), (std::vector<std::string>{"Fp1", "C3", "O2", "Cz"}));
  // Row 2 is T3 and row 5 is Fz, neither of them mapped. The mapped channels therefore keep their
  // rows in the montage and are not numbered through: the third channel, O2, has row 3.
  const int rows[] = {0, 1, 3, 4};
  _CHANNELGROUP* head = frame->GetGroup(0);
  for (int i = 0; i < 4; ++i) {
    _CHANNELINFO* channel = head->channels[i];
    EXPECT_EQ(channel->row, rows[i]);
    int found = 0;
    // Exact comparison is right here, as the channel must hold the very number that
    // GetDisplayValue returns for the same point and row.
    EXPECT_EQ(channel->value, file->GetDisplayValue(7, rows[i], &found));
    const tagKVTELECT* list = frame->GetHeadElectrodes();
    int at = -1;
    for (int j = 0; j < frame->GetNumHeadElectrodes(); ++j)
      if (list[j].name.CompareNoCase(channel->name) == 0) at = j;
    ASSERT_GE(at, 0);
    EXPECT_EQ(list[at].channel, rows[i]);
    EXPECT_DOUBLE_EQ(channel->position->theta, list[at].theta);
    EXPECT_DOUBLE_EQ(channel->position->phi, list[at].phi);
    EXPECT_DOUBLE_EQ(channel->position->radius, 1.0);
  }
  EXPECT_EQ(frame->GetRowNames()[2], "T3");
  EXPECT_EQ(frame->GetRowNames()[5], "");

  // A display filter compiles the recording montage into a reformatter; its channels still name their
  // electrodes and the same channels are mapped.
  CFilterSet* set = CFilterSet::GetInstance();
  // The filter set is a single shared instance that outlives this test, so the filter added here
  // is taken out again at the end.
  CFilter* low = set->AddNew();
  low->SetName("Karte 0.5");
  low->SetFilterType(2);
  low->Add(256, 0, "", 1, 2, 0.5f, 128.0f);
  file->SetLowFilterOfType(1, "Karte 0.5");
  ASSERT_TRUE(file->BuildReformater(0));
  // Makes sure that the second grouping really runs with a reformatter; without one it would only
  // repeat the first.
  ASSERT_NE(file->GetReformater(), nullptr);
  Group(7);
  EXPECT_TRUE(frame->IsScalpMap());
  EXPECT_EQ(HeadNames(), (std::vector<std::string>{"Fp1", "C3", "O2", "Cz"}));
  // The file lets go of the filter by name before the filter is deleted. AddNew put it last, hence
  // the index GetNumFilters() - 1.
  file->SetLowFilterOfType(1, "<NONE>");
  set->DeleteAt(set->GetNumFilters() - 1);
}

TEST_F(VoltageMapTest, TwoReferencesMapNothing) {
  std::vector<filesettest::ChannelSpec> channels = TenTwenty();
  // Row 3 is O2, a mapped channel, so the head now has two references. Values against different
  // references can't be compared in one map, and the whole group stays empty, not just this
  // channel.
  channels[3].reference = "A2";
  ProbeView* view = OpenWith(channels);
  ASSERT_NE(view, nullptr);
  Group();
  ASSERT_EQ(frame->GetNumGroups(), 1);
  EXPECT_EQ(frame->GetGroup(0)->channels.GetSize(), 0);
  EXPECT_FALSE(frame->IsScalpMap());
  EXPECT_EQ(frame->GetRowNames().GetSize(), 0);
  EXPECT_EQ(lastExtent, -5);
  // A reference of a channel that is not mapped does not count: Fz is an EMG channel.
  channels = TenTwenty();
  // Row 5 is Fz. As an EMG channel it is left out before references are compared, so the four
  // others are still mapped.
  channels[5].reference = "A2";
  app.CloseAllDocuments(TRUE);
  ASSERT_NE(OpenWith(channels, {}, 1), nullptr);
  Group();
  EXPECT_EQ(frame->GetGroup(0)->channels.GetSize(), 4);

  // Takes away the texts gathered so far, so that the single text counted below belongs to the
  // refused map.
  uitest::TakeMessageBoxTexts();
  channels = TenTwenty();
  channels[0].reference = "A2";
  app.CloseAllDocuments(TRUE);
  view = OpenWith(channels);
  ASSERT_NE(view, nullptr);
  CMapFrame map;
  EXPECT_FALSE(map.CreateMap(nullptr, file, view, 3));
  EXPECT_FALSE(map.IsCreated());
  const auto texts = uitest::TakeMessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  // Searching from position 0 only makes this a test of the beginning; the rest of the message is
  // free to change.
  EXPECT_EQ(texts[0].rfind("A map can only be drawn if the visible channels", 0), 0u);
}

TEST_F(VoltageMapTest, DisplayFormulasNameTheElectrodes) {
  std::vector<filesettest::ChannelSpec> channels = {{"Fp1", 1, 256, "A1"}, {"T3", 1, 256, "A1"}, {"C3", 1, 256, "A1"},
                                                    {"C4", 1, 256, "A1"},  {"Fp2", 1, 256, "A1"}, {"CZ", 1, 256, "A1"},
                                                    {"O2", 1, 256, "A1"}};
  // The display formulas' reference is O2; "C4-Fp1-C3" (two '-') takes no part in the reference check.
  filesettest::MontageSpec montage{"Display",
                                   {{"Fp1", " Fp1 -O2 "},
                                    {"T7", "T3-O2"},
                                    {"C3", "C3"},
                                    {"C4", "C4-Fp1-C3"},
                                    {"fp2", "fp2-O2"},
                                    {"CZ", "CZ-O2"}}};
  // The montage gives rows 0 to 5 in the order written above. The row labels T7 and fp2 differ on
  // purpose from the channel labels T3 and Fp2, and " Fp1 -O2 " shows that blanks around the names
  // don't matter.
  ASSERT_NE(OpenWith(channels, {montage}), nullptr);
  ShowMontage("Display");
  Group();
  // C3 has no '-', C4 two; fp2 is no electrode of the montage (letter case), CZ is one, and found in the
  // list without regard to case. T3 is mapped with the head electrode of T7.
  EXPECT_EQ(HeadNames(), (std::vector<std::string>{"Fp1", "T3", "CZ"}));
  // The list holds row numbers of the montage shown, not channel numbers of the recording: T7 gets
  // row 1, and Cz gets row 5 although the montage writes it CZ.
  const tagKVTELECT* list = frame->GetHeadElectrodes();
  for (int j = 0; j < frame->GetNumHeadElectrodes(); ++j) {
    if (list[j].name == "T7") {
      EXPECT_EQ(list[j].channel, 1);
    }
    if (list[j].name == "Cz") {
      EXPECT_EQ(list[j].channel, 5);
    }
  }
  // The second mapped channel is called T3 but has the position of T7, on the left side at 180
  // degrees.
  EXPECT_DOUBLE_EQ(frame->GetGroup(0)->channels[1]->position->phi, 180.0);
  EXPECT_EQ(frame->GetRowNames()[0], "Fp1");
  EXPECT_EQ(frame->GetRowNames()[2], "");
  EXPECT_EQ(frame->GetRowNames()[3], "");
}

TEST_F(VoltageMapTest, GridGroupsTakePrecedenceAndLieFlat) {
  CElecGroup::Flags flags = {};
  // Two of the three places of a 1 x 3 grid are filled, the first and the last, which gives the
  // group two electrodes with a gap between them.
  flags[0][0] = 1;
  flags[0][2] = 1;
  auto grid = [&flags](CPhysicalMontage* montage) {
    montage->AddElectrode(new CElecGroup("[G]", CElecGroup::kGrid, 1, 3, &flags, 10, 2, 255, 1, 1));
  };
  // The channels have to carry the names that the group gives its electrodes, and those are needed
  // before the recording exists. This second group with the same arguments is built just to ask
  // for them.
  const CElecGroup names("[G]", CElecGroup::kGrid, 1, 3, &flags, 10, 2, 255, 1, 1);
  ASSERT_EQ(names.GetElectrodeCount(), 2);
  std::vector<filesettest::ChannelSpec> channels = {
      {names.GetElectrodeAt(0)->GetName(), 1, 256, "A1"}, {"Fp1", 1, 256, "A1"}, {names.GetElectrodeAt(1)->GetName(), 30, 256, "A1"}};
  ASSERT_NE(OpenWith(channels, {}, 2, grid), nullptr);
  const CElecGroup* group = file->GetVSigFile()->GetPhysicalMontage()->GetElecGroup("[G]");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetElectrodeCount(), 2);
  EXPECT_EQ(*group->GetElectrodeAt(1)->GetPosition(), CPoint(1, 3));
  Group();
  // Group 0 is the head group with Fp1 alone, group 1 the grid. As soon as a grid is mapped, the
  // map no longer counts as a scalp map, even though the head group has a channel.
  ASSERT_EQ(frame->GetNumGroups(), 2);
  EXPECT_FALSE(frame->IsScalpMap());
  EXPECT_EQ(frame->GetGroup(0)->channels.GetSize(), 1);
  _CHANNELGROUP* g = frame->GetGroup(1);
  EXPECT_EQ(g->name, "[G]");
  EXPECT_EQ(g->type, 2);
  ASSERT_EQ(g->channels.GetSize(), 2);
  // The electrodes sit in columns 1 and 3, one step to either side of column 2. Both thus have the
  // same distance, which is scaled to 1, and lie in opposite directions; theta 90 puts them in the
  // plane.
  const double phis[] = {-180, 0};
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(g->channels[i]->name.IsEmpty());
    EXPECT_DOUBLE_EQ(g->channels[i]->position->radius, 1.0);
    EXPECT_DOUBLE_EQ(g->channels[i]->position->theta, 90.0);
    EXPECT_NEAR(g->channels[i]->position->phi, phis[i], 1e-9);
  }
  EXPECT_EQ(g->channels[1]->row, 2);
  // Every group's largest radius is 1 after the normalisation.
  for (int k = 0; k < frame->GetNumGroups(); ++k) {
    double largest = 0;
    for (INT_PTR i = 0; i < frame->GetGroup(k)->channels.GetSize(); ++i)
      largest = std::max(largest, frame->GetGroup(k)->channels[i]->position->radius);
    EXPECT_DOUBLE_EQ(largest, 1.0);
  }
}

TEST_F(VoltageMapTest, CreateMapPlacesTheFrameAndReadsTheProfile) {
  // Opened with 0 as the last argument, the recording has no map type, so CreateMap asks before it
  // goes on. The tests further down leave that argument out and queue no answer.
  ProbeView* view = OpenWith(TenTwenty(), {}, 0);
  ASSERT_NE(view, nullptr);
  uitest::TakeMessageBoxTexts();
  // Without the profile (opening a recording wrote a range into it) the defaults hold.
  fs::remove(shelltest::Native(profile));
  frame = std::make_unique<ProbeMapFrame>();
  // The answer is queued before the call, because the box opens and closes inside CreateMap. After
  // No there is no window, and the same frame object can be used for the next attempt.
  uitest::AnswerMessageBox(IDNO);
  EXPECT_FALSE(frame->CreateMap(nullptr, file, view, 20));
  EXPECT_FALSE(frame->GetSafeHwnd());
  auto texts = uitest::TakeMessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0],
            "A voltage map cannot be created because the map type (for the electrode set) was not defined. Do you "
            "want to create a voltage map with the map type \"Circle\" ?");

  uitest::AnswerMessageBox(IDYES);
  ASSERT_TRUE(frame->CreateMap(nullptr, file, view, 20));
  EXPECT_EQ(uitest::TakeMessageBoxTexts().size(), 1u);
  EXPECT_TRUE(frame->IsCreated());
  EXPECT_EQ(frame->GetCurrentPoint(), 20);
  EXPECT_EQ(frame->GetParent(), view);
  // Masking first means that all bits of kFrameStyle must be set while further style bits are
  // allowed.
  EXPECT_EQ(frame->GetStyle() & CMapFrame::kFrameStyle, CMapFrame::kFrameStyle);
  CString title;
  frame->GetWindowText(title);
  EXPECT_EQ(title, file->GetTimeAtPoint(20).AsString(1));
  CRect client, placed;
  view->GetClientRect(&client);
  frame->GetWindowRect(&placed);
  view->ScreenToClient(&placed);
  // The middle third of the view, at least 300 x 300.
  const int third = client.Width() / 3, thirdDown = client.Height() / 3;
  // The sides come from whole-number division. A client width of 1200 gives 400 to 800; a width of
  // 600 would give 200 to 400, which is below the minimum, so the frame reaches from 200 to 500.
  EXPECT_EQ(placed, CRect(third, thirdDown, third + std::max(2 * client.Width() / 3 - third, 300),
                          thirdDown + std::max(2 * client.Height() / 3 - thirdDown, 300)));
  // The range of the calibration's two points of channel 0.
  LONG ad1 = 0, ad2 = 0;
  float volts1 = 0, volts2 = 0, world1 = 0, world2 = 0;
  file->GetCalibration()->GetCalibPoints(0, ad1, volts1, world1, ad2, volts2, world2);
  // With two equal calibration values the range would be empty and the two checks below could not
  // tell its ends apart.
  ASSERT_NE(world1, world2);
  float lowest = 0, highest = 0;
  frame->GetMap().GetCurrentMinMaxValue(lowest, highest);
  EXPECT_EQ(lowest, world1);
  EXPECT_EQ(highest, world2);
  // The map keeps about as many cells as the resolution asks.
  EXPECT_NEAR(frame->GetMap().GetCurrentResolution(), 1600, 16);
  // The head is shown for a scalp map, the flat map 8 pixels below the bar (45 less its border of 10), the
  // head 4 lower.
  EXPECT_FALSE(frame->GetMap().IsShow2D());
  CRect flat, head;
  frame->GetMap().GetWindowRect(&flat);
  frame->GetMap().Get3DView()->GetWindowRect(&head);
  frame->ScreenToClient(&flat);
  frame->ScreenToClient(&head);
  EXPECT_EQ(flat.top, 43);
  EXPECT_EQ(head.top, 47);
  EXPECT_EQ(head.bottom, flat.bottom);
  // Just one of the two views is visible at a time; both windows exist and have their place all
  // the same.
  EXPECT_FALSE(frame->GetMap().IsWindowVisible());
  EXPECT_TRUE(frame->GetMap().Get3DView()->IsWindowVisible());

  uitest::AnswerMessageBox(IDYES);
  EXPECT_FALSE(frame->CreateMap(nullptr, file, view, 20));
  texts = uitest::TakeMessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "The map is already created.");

  // The profile's place, range and resolution and the colour scale's section.
  frame->DestroyWindow();
  // The frame object lives on after its window is gone. UpdateMap has to notice this, report it
  // and change nothing.
  EXPECT_FALSE(frame->UpdateMap(20));
  texts = uitest::TakeMessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "The map is not created.");
  {
    // The profile is written and closed before CreateMap reads it. The inner block ends the use of
    // the file before the colour scale is saved into the same one.
    CFileProfile profile;
    ASSERT_TRUE(profile.Open(CString(KvtGetUserPath()) + KvtGetAppIniFileName(), 0));
    profile.Write(CMapFrame::kInfoSection, "Window Width", 300);
    profile.Write(CMapFrame::kInfoSection, "Window Height", 200);
    profile.Write(CMapFrame::kInfoSection, "Position X", 10);
    profile.Write(CMapFrame::kInfoSection, "Position Y", 20);
    profile.Write(CMapFrame::kInfoSection, "Lowest Value", -2.0f);
    // The key is spelled this way in the profile. It has to match what the frame reads, so
    // correcting it only here would lose the value and fail the check for 3.0 below.
    profile.Write(CMapFrame::kInfoSection, "Highst Value", 3.0f);
    profile.Write(CMapFrame::kInfoSection, "Resolution", 6400u);
    ASSERT_TRUE(profile.Close());
  }
  CColorScale three;
  // Empties the new scale first, so that exactly the three colours appended are saved. A COLORREF
  // keeps red in the lowest byte, so they are red, green and blue in this order.
  three.Clear();
  for (COLORREF c : {0x0000FFu, 0x00FF00u, 0xFF0000u}) three.AppendColor(c);
  ASSERT_TRUE(three.Save(KvtGetAppIniFileName(), CMapFrame::kColorScaleSection));
  uitest::AnswerMessageBox(IDYES);
  ASSERT_TRUE(frame->CreateMap(nullptr, file, view, 20));
  frame->GetWindowRect(&placed);
  view->ScreenToClient(&placed);
  // The height of 200 is pushed to the least of 300.
  EXPECT_EQ(placed, CRect(10, 20, 310, 320));
  frame->GetMap().GetCurrentMinMaxValue(lowest, highest);
  EXPECT_FLOAT_EQ(lowest, -2.0f);
  EXPECT_FLOAT_EQ(highest, 3.0f);
  EXPECT_NEAR(frame->GetMap().GetCurrentResolution(), 6400, 64);
  CColorScale scale;
  frame->GetMap().GetCurrentColorScale(scale);
  ASSERT_EQ(scale.GetNumColors(), 3u);
  EXPECT_EQ(scale.GetColorAt(2), 0xFF0000u);
}

TEST_F(VoltageMapTest, UpdateMapSpreadsTheValues) {
  ProbeView* view = OpenWith(TenTwenty());
  ASSERT_NE(view, nullptr);
  frame = std::make_unique<ProbeMapFrame>();
  ASSERT_TRUE(frame->CreateMap(nullptr, file, view, 10));
  // Has to be set before UpdateMap, which then takes the range from the values of the new point
  // and no longer from the calibration.
  frame->SetAutoscale(TRUE);
  ASSERT_TRUE(frame->UpdateMap(30));
  EXPECT_EQ(frame->GetCurrentPoint(), 30);
  float lowest = -1, highest = -1, largest = 0;
  _CHANNELGROUP* head = frame->GetGroup(0);
  for (INT_PTR i = 0; i < head->channels.GetSize(); ++i) {
    int found = 0;
    EXPECT_EQ(head->channels[i]->value, file->GetDisplayValue(30, head->channels[i]->row, &found));
    largest = std::max(largest, head->channels[i]->value);
  }
  // The range starts at 0 and ends at the largest value, so that value must be above 0 for the
  // range to have any width.
  ASSERT_GT(largest, 0);
  frame->GetMap().GetCurrentMinMaxValue(lowest, highest);
  EXPECT_EQ(lowest, 0);
  EXPECT_EQ(highest, largest);
  // The head electrodes carry the values of their rows.
  const tagKVTELECT* list = frame->GetHeadElectrodes();
  int mapped = 0;
  for (int j = 0; j < frame->GetNumHeadElectrodes(); ++j) {
    if (list[j].channel < 0) continue;
    ++mapped;
    int found = 0;
    EXPECT_EQ(list[j].value, file->GetDisplayValue(30, list[j].channel, &found));
  }
  // Fp1, C3, O2 and Cz; T3 and Fz have no entry in the list.
  EXPECT_EQ(mapped, 4);
  // A frame standing out of the view on the right is centred in it.
  CRect viewRect, before, after;
  view->GetWindowRect(&viewRect);
  frame->GetWindowRect(&before);
  // The position counts from the view's client area, so at most 20 pixels of the frame stay
  // visible. The next update moves it back: in a view 800 wide, a frame 300 wide gets its left
  // edge at 250. Its size stays.
  frame->MoveWindow(viewRect.Width() - 20, 5, before.Width(), before.Height());
  ASSERT_TRUE(frame->UpdateMap(31));
  frame->GetWindowRect(&after);
  view->ScreenToClient(&after);
  EXPECT_EQ(after, CRect(CPoint((viewRect.Width() - before.Width()) / 2, (viewRect.Height() - before.Height()) / 2),
                         before.Size()));
  CString title;
  frame->GetWindowText(title);
  EXPECT_EQ(title, file->GetTimeAtPoint(31).AsString(1));
}

TEST_F(VoltageMapTest, ScalpWeightsAndColours) {
  ProbeView* view = OpenWith(TenTwenty());
  ASSERT_NE(view, nullptr);
  frame = std::make_unique<ProbeMapFrame>();
  ASSERT_TRUE(frame->CreateMap(nullptr, file, view, 12));
  CVoltageMap& map = frame->GetMap();
  const tagKVTELECT* list = frame->GetHeadElectrodes();
  const int electrodes = frame->GetNumHeadElectrodes();
  ASSERT_GT(map.GetNumScalpVertices(), 1000);
  float min = 0, max = 0;
  map.GetCurrentMinMaxValue(min, max);
  CColorScale scale;
  map.GetCurrentColorScale(scale);
  // Vertices and head electrodes keep red and blue the other way round from a COLORREF: 0x123456
  // becomes 0x563412. Applying it twice gives the old value back.
  auto swapped = [](COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
  int onElectrode = 0;
  for (int v = 0; v < map.GetNumScalpVertices(); ++v) {
    const tagKVTSCALPV& vertex = map.GetScalpVertices()[v];
    // A vertex gets the mean of the mapped electrodes, weighted by 1 / d². With an electrode of
    // value 10 at distance 2 and one of value 0 at distance 4, the weights are 0.25 and 0.0625,
    // and the value is 2.5 / 0.3125 = 8.
    double sum = 0, total = 0;
    int on = -1;
    for (int j = 0; j < electrodes; ++j) {
      if (list[j].channel < 0) {
        ASSERT_EQ(vertex.weights[j], 0.0f);
        continue;
      }
      // Kept in float, since the weights below are compared for exact equality; in double the last
      // digits would differ.
      const float dx = vertex.x - list[j].x, dy = vertex.y - list[j].y, dz = vertex.z - list[j].z;
      const float d2 = dx * dx + dy * dy + dz * dz;
      // At distance 0 the weight would be a division by zero. Such a vertex takes the electrode's
      // value directly, so it is left out of the sums and checked on its own.
      if (d2 == 0) {
        on = j;
        continue;
      }
      ASSERT_EQ(vertex.weights[j], 1.0f / d2);
      sum += vertex.weights[j] * list[j].value;
      total += vertex.weights[j];
    }
    if (on >= 0) {
      ++onElectrode;
      EXPECT_EQ(vertex.value, list[on].value);
    } else {
      ASSERT_NEAR(vertex.value, sum / total, 1e-5);
    }
    ASSERT_EQ(vertex.color, swapped(scale.GetColor(vertex.value, min, max)));
  }
  // Cz stands on the scalp's top vertex, C3 (theta 45, phi 180) on a vertex of its grid.
  EXPECT_EQ(onElectrode, 2);
  for (int j = 0; j < electrodes; ++j) {
    if (list[j].channel >= 0)
      EXPECT_EQ(list[j].color, swapped(scale.GetColor(list[j].value, min, max)));
    else
      EXPECT_EQ(list[j].color, 0x64642Cu);
  }
  ASSERT_GT(map.GetNumFaceVertices(), 0);
  EXPECT_EQ(map.GetFaceVertices()[0].color, 0xBA8867u);
  // Read while no electrode is mapped, every vertex has the value and colour of 0; fresh vertices are grey.
  std::vector<tagKVTELECT> unmapped(list, list + electrodes);
  // Works on a copy, so the frame's own list keeps its channels. The model has to be loaded again
  // with it because the weights are computed while loading. All of them are then 0, and the
  // colouring must give the value 0 and not the result of 0 / 0.
  for (tagKVTELECT& e : unmapped) e.channel = -1;
  ASSERT_TRUE(map.LoadScalpModel(electrodes, unmapped.data()));
  EXPECT_EQ(map.GetScalpVertices()[0].color, 0x646464u);
  ASSERT_TRUE(map.ColourHead(file, 12, electrodes, unmapped.data()));
  for (int v = 0; v < map.GetNumScalpVertices(); ++v) {
    ASSERT_EQ(map.GetScalpVertices()[v].value, 0.0f);
    ASSERT_EQ(map.GetScalpVertices()[v].color, swapped(scale.GetColor(0, min, max)));
  }
}

TEST_F(VoltageMapTest, ViewsSwitchAndReadOutValues) {
  std::vector<filesettest::ChannelSpec> channels = TenTwenty();
  ProbeView* view = OpenWith(channels);
  ASSERT_NE(view, nullptr);
  frame = std::make_unique<ProbeMapFrame>();
  ASSERT_TRUE(frame->CreateMap(nullptr, file, view, 12));
  CVoltageMap& map = frame->GetMap();
  // A scalp map opens with the head, so the flat map has to be brought up before it can take mouse
  // input.
  map.SetShow2D(TRUE);
  EXPECT_TRUE(map.IsWindowVisible());
  EXPECT_FALSE(map.Get3DView()->IsWindowVisible());

  CRect client;
  map.GetClientRect(&client);
  // A press on the map: the value under the first cursor.
  CPoint press(client.Width() / 4, client.Height() / 2), drag(client.Width() / 3, client.Height() / 2);
  CPolar3D at;
  // Confirms that the point lies on the map; otherwise there would be no value to compare with.
  ASSERT_TRUE(map.GetPhyCoordinate(press, at));
  float value1 = 0, value2 = 0;
  map.GetValue(at, value1);
  uitest::MouseDown(map.GetSafeHwnd(), press);
  CString expected;
  expected.Format("Value = %.2f", value1);
  EXPECT_EQ(CString(map.GetCommentText()), expected);
  EXPECT_TRUE(map.IsCursor1Shown());
  ASSERT_TRUE(map.GetPhyCoordinate(drag, at));
  map.GetValue(at, value2);
  uitest::MouseMove(map.GetSafeHwnd(), drag, MK_LBUTTON);
  // The second cursor shows its value less that of the first: 10 at the press and 12.5 at the drag
  // give 2.50. The first value must therefore survive the move.
  expected.Format("Relative Value = %.2f", value2 - value1);
  EXPECT_EQ(CString(map.GetCommentText()), expected);
  EXPECT_TRUE(map.IsCursor2Shown());
  uitest::MouseUp(map.GetSafeHwnd(), drag);

  // To the head and back: cursors, range and colour scale stay.
  float min = 0, max = 0;
  map.GetCurrentMinMaxValue(min, max);
  map.SetShow2D(FALSE);
  EXPECT_FALSE(map.IsWindowVisible());
  EXPECT_TRUE(map.Get3DView()->IsWindowVisible());
  map.SetShow2D(TRUE);
  float min2 = 1, max2 = 1;
  map.GetCurrentMinMaxValue(min2, max2);
  EXPECT_EQ(min, min2);
  EXPECT_EQ(max, max2);
  EXPECT_TRUE(map.IsCursor1Shown());
  EXPECT_TRUE(map.IsCursor2Shown());
  EXPECT_EQ(CString(map.GetCommentText()), expected);

  // A press outside the map clears the comment and hides both cursors.
  uitest::MouseDown(map.GetSafeHwnd(), CPoint(client.right - 1, client.bottom - 1));
  uitest::MouseUp(map.GetSafeHwnd(), CPoint(client.right - 1, client.bottom - 1));
  EXPECT_STREQ(map.GetCommentText(), "");
  EXPECT_FALSE(map.IsCursor1Shown());
  EXPECT_FALSE(map.IsCursor2Shown());

  // A right press reaches the frame.
  uitest::MouseDown(map.GetSafeHwnd(), press, MK_RBUTTON);
  uitest::MouseUp(map.GetSafeHwnd(), press, MK_RBUTTON);
  EXPECT_TRUE(frame->rightPress);

  map.SetShowElectrodes(FALSE);
  EXPECT_FALSE(frame->GetMap().Get3DView() == nullptr);
}

TEST_F(VoltageMapTest, PickingOnTheHead) {
  ProbeView* view = OpenWith(TenTwenty());
  ASSERT_NE(view, nullptr);
  frame = std::make_unique<ProbeMapFrame>();
  ASSERT_TRUE(frame->CreateMap(nullptr, file, view, 12));
  CVoltageMap& map = frame->GetMap();
  ASSERT_FALSE(map.IsShow2D());
  const tagKVTELECT* list = frame->GetHeadElectrodes();
  const tagKVTELECT* c3 = nullptr;
  for (int j = 0; j < frame->GetNumHeadElectrodes(); ++j)
    if (list[j].name == "C3") c3 = &list[j];
  ASSERT_NE(c3, nullptr);
  C3DVoltMap* head = map.Get3DView();
  // A line down through C3 (the viewer above the head) meets the vertices facing it (the upper cap) at C3's
  // own vertex: the focus snaps to C3 with its exact value, also from a line 1 unit beside it.
  for (float beside : {0.0f, 1.0f}) {
    // Clears the mark of the previous pass, so that the second line has to find C3 by itself.
    head->Remove3DFocus();
    map.PickHeadPoint(tagLINE3DF{c3->x, c3->y + beside, 300, c3->x, c3->y + beside, -300});
    EXPECT_EQ(map.GetFocusValue(), c3->value);
    EXPECT_EQ(map.GetFocus()[0], c3->x);
    EXPECT_EQ(map.GetFocus()[1], c3->y);
    // Adding 0.499 and cutting off the fraction rounds positive numbers, with 12.5 going to 12.
    // Negative ones are cut towards zero: -55.15 becomes -54, not -55. The expectation has to use
    // the same formula.
    EXPECT_EQ(head->GetFocus().x, static_cast<int>(c3->x + 0.499f));
    EXPECT_EQ(head->GetFocus().y, static_cast<int>(c3->y + 0.499f));
    EXPECT_EQ(head->GetFocus().z, static_cast<int>(c3->z + 0.499f));
    EXPECT_EQ(head->GetFocusValue(), c3->value);
  }
  // Far beside the head: the mark goes.
  map.PickHeadPoint(tagLINE3DF{500, 500, 300, 500, 500, -300});
  // A coordinate of -1 stands for no mark.
  EXPECT_EQ(head->GetFocus().x, -1);
  EXPECT_EQ(head->GetFocus().z, -1);

  // Away from the mapped electrodes: the mean of the three nearest vertices facing the viewer above,
  // weighted by 1 / d.
  const float px = 41.3f, py = -27.7f;
  std::vector<std::pair<double, const tagKVTSCALPV*>> facing;
  for (int v = 0; v < map.GetNumScalpVertices(); ++v) {
    const tagKVTSCALPV& vertex = map.GetScalpVertices()[v];
    // Only vertices whose normal points up face a viewer above the head; without this the
    // underside would compete for the nearest three. The line runs parallel to the z axis, so its
    // distance to a vertex depends on x and y alone.
    if (vertex.nz > 0) facing.push_back({std::hypot(vertex.x - px, vertex.y - py), &vertex});
  }
  std::sort(facing.begin(), facing.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  double total = 0, x = 0, z = 0, value = 0;
  // The weight is 1 / d here, not 1 / d² as for the electrodes. Distances of 1, 2 and 4 give
  // weights of 1, 0.5 and 0.25, together 1.75; a value of 7 at the nearest vertex and 0 at the
  // others gives 4.
  for (int k = 0; k < 3; ++k) {
    total += 1 / facing[k].first;
    x += facing[k].second->x / facing[k].first;
    z += facing[k].second->z / facing[k].first;
    value += facing[k].second->value / facing[k].first;
  }
  map.PickHeadPoint(tagLINE3DF{px, py, 300, px, py, -300});
  EXPECT_NEAR(map.GetFocus()[0], x / total, 1e-3);
  EXPECT_NEAR(map.GetFocus()[2], z / total, 1e-3);
  EXPECT_NEAR(map.GetFocusValue(), value / total, 1e-5);
  EXPECT_EQ(head->GetFocus().z, static_cast<int>(map.GetFocus()[2] + 0.499f));
}

}  // namespace
