#include "wavestore/model/filter.h"

#include <gtest/gtest.h>

#include "testsupport/raises.h"

#include <clocale>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

#include "archivebytes.h"
#include "wavestore/model/rfmt.h"
#include "wavestore/model/sigrec.h"
#include "montagetest.h"
#include "usertemplates.h"
#include "testsupport/filesizelimit.h"

using namespace wstest;

namespace {

constexpr UINT kEeg = 1, kEog = 7, kPhotic = 17, kDigitalInput = 28;

// Runs the call and tells whether it raised the framework's invalid-argument error.
class Filters : public ReportCounting {
 protected:
  void SetUp() override {
    ReportCounting::SetUp();
    templates_ = TestUserRoot::Get().Templates();
    std::filesystem::remove(templates_ + "default.flt");
  }

  std::string FilePath() const { return templates_ + "default.flt"; }
  Bytes FileBytes() const {
    std::ifstream in(FilePath(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void WriteFile(const Bytes& bytes) const {
    std::ofstream(FilePath(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // The names in the template folder, sorted: a save must leave no file of its own behind.
  std::set<std::string> FilesInTemplates() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(templates_))
      names.insert(entry.path().filename().string());
    return names;
  }
  const std::set<std::string> kSaved = {"Screen.ini", "default.flt"};

  std::string templates_;
};

// A high-pass as the filter editor makes it: the cut-off in cut1, half the trace frequency in cut2.
void FillHighPass(CFilter& filter) {
  filter.SetName("HP 0.5");
  filter.SetFilterType(2);
  ASSERT_TRUE(filter.Add(256, kEeg, "C3", 1, 2, 0.5f, 128));
  ASSERT_TRUE(filter.Add(256, kEeg, "", 2, 31, 0.3f, 128));
  ASSERT_TRUE(filter.Add(256, 0, "", 1, 4, 1.0f, 128));
}

TEST_F(Filters, SelectionPrefersLabelThenTypeThenAnyType) {
  CFilter filter;
  FillHighPass(filter);
  struct Case {
    UINT frequency, type;
    const char* label;
    int item;
  } cases[] = {
      {256, kEeg, "c3", 0},           // label ignoring case
      {256, kEeg, "C4", 1},           // same type, no label
      {256, kEeg, "", 1},             //
      {256, kEog, "C3", 2},           // type 0 takes any type
      {200, kEeg, "C3", -1},          // the frequency must match
      {512, 0, "", -1},               //
      {256, kPhotic, "", -1},         // never filtered, even with a type-0 item
      {256, kDigitalInput, "C3", -1}, //
  };
  for (const Case& c : cases)
    EXPECT_EQ(filter.GetFilterSelection(c.frequency, c.type, c.label), c.item)
        << c.frequency << " Hz, type " << c.type << ", " << c.label;
  EXPECT_EQ(filter.GetFilterSelection(256, kEeg, nullptr), 1);
}

TEST_F(Filters, WrapsTheFormulaWithDecimalPointsInEveryLocale) {
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  CFilter filter;
  FillHighPass(filter);
  EXPECT_EQ(filter.GetFilteredFormula("C3", 256, kEeg, "C3"), "IIR(C3,2,2,0.500000,128.000000)");
  EXPECT_EQ(filter.GetFilteredFormula("C4-A1", 256, kEeg, "C4"), "FIR(C4-A1,2,31,0.300000,128.000000)");
  EXPECT_EQ(filter.GetFilteredFormula("(C3+C4)/2", 200, kEeg, "C3"), "(C3+C4)/2");
  if (german) std::setlocale(LC_ALL, "C");
  EXPECT_EQ(Reports(), 0);

  CFilter odd;
  odd.SetFilterType(1);
  ASSERT_TRUE(odd.Add(256, kEeg, "", 3, 2, 0, 30));
  EXPECT_EQ(odd.GetFilteredFormula("C3", 256, kEeg, "C3"), "");
  EXPECT_EQ(Reports(), 1);
}

TEST_F(Filters, DuplicateSelectionsAreRefused) {
  CFilter filter;
  FillHighPass(filter);
  EXPECT_FALSE(filter.Add(256, kEeg, "c3", 2, 5, 1, 2));
  EXPECT_FALSE(filter.Insert(0, 256, 0, "", 2, 5, 1, 2));
  // 65792 is 256 in the 16-bit field.
  EXPECT_FALSE(filter.Add(65792, kEeg, "C3", 2, 5, 1, 2));
  EXPECT_FALSE(filter.Replace(2, 256, kEeg, "C3", 2, 5, 1, 2));
  ASSERT_EQ(filter.GetNumItems(), 3u);
  EXPECT_EQ(filter.GetFilterOrder(2), 4u);

  // Replacing an item by itself with other values is no duplicate.
  EXPECT_TRUE(filter.Replace(0, 256, kEeg, "c3", 2, 5, 1.5f, 100));
  EXPECT_EQ(filter.GetTraceLabel(0), "c3");
  EXPECT_EQ(filter.GetFilterClass(0), 2u);
  EXPECT_EQ(filter.GetFilterOrder(0), 5u);
  EXPECT_FLOAT_EQ(filter.GetFilterCut1(0), 1.5f);
  EXPECT_FLOAT_EQ(filter.GetFilterCut2(0), 100);

  EXPECT_TRUE(filter.Insert(1, 512, kEeg, "", 1, 2, 0, 70));
  EXPECT_EQ(filter.GetTraceFreq(1), 512u);
  EXPECT_TRUE(filter.Insert(filter.GetNumItems(), 128, kEeg, "", 1, 2, 0, 35));
  EXPECT_EQ(filter.GetTraceFreq(4), 128u);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(Filters, BadItemIndexes) {
  CFilter filter;
  FillHighPass(filter);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { filter.GetTraceType(3); }));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { filter.GetFilterCut2(7); }));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { filter.Replace(3, 100, 0, "", 1, 1, 0, 1); }));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { filter.Insert(4, 100, 0, "", 1, 1, 0, 1); }));
  EXPECT_EQ(filter.GetNumItems(), 3u);

  filter.Delete(3);
  EXPECT_EQ(Reports(), 1);
  EXPECT_EQ(filter.GetNumItems(), 3u);
  filter.Delete(0);
  EXPECT_EQ(filter.GetTraceLabel(0), "");
}

// The stored set: schema, count, then each filter as an object; the second names its class by index.
// A high-pass set "HP 0.5" of one item (IIR of order 2 by default) and an empty set, as stored.
Bytes TwoFilterSet(unsigned filterClass = 1, unsigned order = 2) {
  Bytes b;
  Put16(b, 3);
  Put16(b, 2);
  Put16(b, 0xFFFF);
  Put16(b, 1);
  Put16(b, 7);
  b.insert(b.end(), {'C', 'F', 'i', 'l', 't', 'e', 'r'});
  PutText(b, "HP 0.5");
  Put16(b, 2);
  Put16(b, 1);  // one item
  Put16(b, 256);
  Put16(b, kEeg);
  PutText(b, "C3");
  Put16(b, filterClass);
  Put16(b, order);
  PutFloat(b, 0.5f);
  PutFloat(b, 128);
  Put16(b, 0x8001);  // class index 1
  PutText(b, "empty");
  Put16(b, 1);
  Put16(b, 0);  // no items
  return b;
}

TEST_F(Filters, SetDataByteForByte) {
  CFilterSet set;
  EXPECT_EQ(StoreData(set), (Bytes{0x03, 0x00, 0x00, 0x00}));

  CFilter* hp = set.AddNew();
  hp->SetName("HP 0.5");
  hp->SetFilterType(2);
  hp->Add(256, kEeg, "C3", 1, 2, 0.5f, 128);
  CFilter* empty = set.AddNew();
  empty->SetName("empty");
  empty->SetFilterType(1);
  EXPECT_EQ(StoreData(set), TwoFilterSet());

  CFilterSet loaded;
  loaded.AddNew()->SetName("old");
  LoadData(loaded, TwoFilterSet());
  ASSERT_EQ(loaded.GetNumFilters(), 2u);
  EXPECT_EQ(loaded[0].GetName(), "HP 0.5");
  EXPECT_EQ(loaded[0].GetFilterType(), 2u);
  EXPECT_EQ(loaded[0].GetFilteredFormula("C3", 256, kEeg, "C3"), "IIR(C3,2,2,0.500000,128.000000)");
  EXPECT_EQ(loaded[1].GetName(), "empty");
  EXPECT_EQ(loaded[1].GetNumItems(), 0u);
}

TEST_F(Filters, DamagedSetDataKeepsTheSet) {
  CFilterSet set;
  set.AddNew()->SetName("kept");
  Bytes schema2 = TwoFilterSet();
  schema2[0] = 2;
  EXPECT_EQ(LoadFailure(set, schema2), CArchiveException::badSchema);

  Bytes cut = TwoFilterSet();
  cut.resize(cut.size() - 3);  // inside the second filter
  EXPECT_EQ(LoadFailure(set, cut), CArchiveException::endOfFile);

  // The second entry refers back to the first filter instead of bringing a new one.
  Bytes twice = TwoFilterSet();
  size_t second = twice.size() - 12;
  twice.resize(second);
  Put16(twice, 2);  // object index 2: the first filter
  EXPECT_EQ(LoadFailure(set, twice), CArchiveException::badIndex);

  Bytes null = {0x03, 0x00, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(LoadFailure(set, null), CArchiveException::badIndex);

  ASSERT_EQ(set.GetNumFilters(), 1u);
  EXPECT_EQ(set[0].GetName(), "kept");
}

TEST_F(Filters, SetFileRoundTrips) {
  CFilterSet set;
  FillHighPass(*set.AddNew());
  CFilter* notch = set.AddNew();
  notch->SetName("Notch 50");
  notch->SetFilterType(4);
  notch->Add(256, 0, "", 1, 2, 48, 52);
  ASSERT_TRUE(set.Update());
  EXPECT_EQ(FileBytes(), StoreData(set));
  EXPECT_EQ(FilesInTemplates(), kSaved);

  CFilterSet read;
  ASSERT_TRUE(read.Refresh());
  EXPECT_EQ(StoreData(read), StoreData(set));
  EXPECT_EQ(read[1].GetFilteredFormula("Fp1", 256, kEog, "Fp1"), "IIR(Fp1,4,2,48.000000,52.000000)");

  // Saving again replaces the file with the smaller set.
  read.DeleteAt(0);
  ASSERT_TRUE(read.Update());
  CFilterSet again;
  ASSERT_TRUE(again.Refresh());
  ASSERT_EQ(again.GetNumFilters(), 1u);
  EXPECT_EQ(again[0].GetName(), "Notch 50");
}

// Filter sets hold type, order and cut-offs, never coefficients: a set written before the FIR design was
// normalised over the taps it evaluates loads unchanged, and its high-pass now removes a DC level.
TEST_F(Filters, StoredFirHighPassLoadsAndRemovesDc) {
  const Bytes stored = TwoFilterSet(2, 31);
  WriteFile(stored);
  CFilterSet set;
  ASSERT_TRUE(set.Refresh());
  EXPECT_EQ(StoreData(set), stored);
  const CString formula = set[0].GetFilteredFormula("C3", 256, kEeg, "C3");
  EXPECT_EQ(formula, "FIR(C3,2,31,0.500000,128.000000)");

  CCReformater rf;
  rf.AddInput("C3", "A2", 256, 256, kEeg, 1);
  rf.AddOutput("C3", formula);
  ASSERT_TRUE(rf.Compile()) << rf.GetCompileError();
  CFmtSigRec dc(1, 256u);
  dc.SetAll(1.0f);
  std::vector<CFmtSigRec*> window(static_cast<size_t>(rf.GetLastRecOfs() - rf.GetFirstRecOfs() + 1), &dc);
  std::unique_ptr<CFmtSigRec> out(rf.CreateCompatibleFmtCapturon());
  rf.Eval(window.data(), out.get(), 1);
  for (UINT i = 0; i < 256; ++i) ASSERT_NEAR(out->GetAt(0, i), 0.0f, 1e-5f) << i;
  EXPECT_EQ(Reports(), 0);
}

TEST_F(Filters, MissingOrForeignFileLoadsAnEmptySet) {
  CFilterSet set;
  set.AddNew();
  EXPECT_FALSE(set.Refresh());
  EXPECT_EQ(set.GetNumFilters(), 0u);

  Bytes schema2 = TwoFilterSet();
  schema2[0] = 2;
  WriteFile(schema2);
  set.AddNew();
  EXPECT_FALSE(set.Refresh());
  EXPECT_EQ(set.GetNumFilters(), 0u);

  Bytes cut = TwoFilterSet();
  cut.resize(cut.size() - 1);
  WriteFile(cut);
  EXPECT_FALSE(set.Refresh());
  EXPECT_EQ(set.GetNumFilters(), 0u);
}

TEST_F(Filters, FailedSaveLeavesThePreviousFile) {
  CFilterSet set;
  FillHighPass(*set.AddNew());
  ASSERT_TRUE(set.Update());
  const Bytes before = FileBytes();

  // A set larger than the process may write.
  for (int i = 0; i < 300; ++i) set.AddNew()->SetName("a filter with a long enough name");
  ASSERT_GT(StoreData(set).size(), 8192u);
  BOOL saved_ok;
  {
    testsupport::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Active());
    saved_ok = set.Update();
  }

  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(FilesInTemplates(), kSaved);
}

TEST_F(Filters, SetAssignmentCopiesAndTrims) {
  CFilterSet source;
  FillHighPass(*source.AddNew());
  source.AddNew()->SetName("second");
  CFilterSet shorter, longer;
  shorter.AddNew()->SetName("x");
  for (int i = 0; i < 4; ++i) longer.AddNew()->SetName("y");
  CFilter* firstOfLonger = &longer[0];
  shorter = source;
  longer = source;
  EXPECT_EQ(StoreData(shorter), StoreData(source));
  EXPECT_EQ(StoreData(longer), StoreData(source));
  EXPECT_EQ(&longer[0], firstOfLonger);  // assigned in place
  const CFilterSet& itself = source;  // self-assignment through another name, as callers reach it
  source = itself;
  EXPECT_EQ(source.GetNumFilters(), 2u);
  // The copies are deep.
  shorter[0].Delete(0);
  EXPECT_EQ(source[0].GetNumItems(), 3u);

  EXPECT_EQ(Reports(), 0);
  source.DeleteAt(2);
  EXPECT_EQ(Reports(), 1);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { source[2]; }));
  EXPECT_EQ(Reports(), 2);
}

TEST_F(Filters, InstanceLoadsOnce) {
  CFilterSet stored;
  FillHighPass(*stored.AddNew());
  ASSERT_TRUE(stored.Update());
  CFilterSet* instance = CFilterSet::GetInstance();
  ASSERT_EQ(instance->GetNumFilters(), 1u);
  EXPECT_EQ((*instance)[0].GetName(), "HP 0.5");
  std::filesystem::remove(FilePath());
  EXPECT_EQ(CFilterSet::GetInstance(), instance);
  EXPECT_EQ(instance->GetNumFilters(), 1u);
}

}  // namespace
