/*
 * Tests what the montage base class does by itself: channel values, lookups at the edges, the
 * stored form and assignment. A small concrete subclass supplies the pure virtual functions and
 * labels. Archives are compared with hand-built bytes, and reports are counted along with return
 * values and exceptions.
 */
#include "wavestore/model/logmtg.h"

#include <vector>

#include "archivebytes.h"
#include "montagetest.h"
#include "testsupport/raises.h"

using namespace wstest;

namespace {

// The base alone: channels labelled L0, L1, ... so that the label test has something to find.
class PlainMontage : public CLogicalMontage {
 public:
  // The channel is inserted first, so the count minus one is its index and the first label is L0.
  // Only this method fills the labels; a montage that was loaded or assigned has none, so the
  // tests do not ask those for labels.
  void Add(UINT frequency, UINT type, UINT unit, DWORD colour) {
    InsertBaseChannel(GetNumChannels(), frequency, type, unit, colour);
    CString label;
    label.Format("L%u", GetNumChannels() - 1);
    m_labels.Add(label);
  }
  UINT GetSamplesChannel(UINT) const override { return 0; }
  CRecordingMontage* GetRecordingMontage() override { return nullptr; }
  const CRecordingMontage* GetRecordingMontage() const override { return nullptr; }
  LPCSTR GetLabel(UINT channel) const override { return m_labels.GetAt(channel); }
  LPCSTR GetFormula(UINT channel) const override { return m_labels.GetAt(channel); }

 private:
  CStringArray m_labels;
};

class LogicalMontage : public ReportCounting {};

TEST_F(LogicalMontage, NewAndEmptiedMontageHasNothing) {
  PlainMontage m;
  EXPECT_EQ(m.GetNumChannels(), 0u);
  EXPECT_EQ(m.GetNumGlobals(), 0u);
  EXPECT_STREQ(m.GetMontageName(), "");
  EXPECT_EQ(m.GetGlobalName(0), nullptr);
  EXPECT_EQ(m.GetGlobalFormula("G"), nullptr);
  // Looking up a missing global by index or by name gives null, and after both lookups the count
  // stands at 2.
  EXPECT_EQ(Reports(), 2);

  m.SetMontageName("EEG");
  m.Add(256, 1, 1, 0xFF);
  m.Empty();
  EXPECT_EQ(m.GetNumChannels(), 0u);
  EXPECT_STREQ(m.GetMontageName(), "");
}

TEST_F(LogicalMontage, AccessorsAndSettersAtTheEdges) {
  PlainMontage m;
  m.Add(256, 1, 1, 0xFF);
  // With one channel, index 1 is just past the end. The setter answers 0 without a report, while
  // the getters below report and raise an exception.
  EXPECT_EQ(m.SetColor(1, 7), 0);
  EXPECT_EQ(m.GetColor(0), 0xFFu);
  EXPECT_EQ(m.SetFrequency(0, 0x10080), 1);  // cut to 16 bits
  EXPECT_EQ(m.GetFrequency(0), 0x80u);
  EXPECT_EQ(Reports(), 0);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { m.GetType(1); }));
  EXPECT_EQ(Reports(), 1);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { m.GetSpikeOptions(1); }));
  EXPECT_EQ(Reports(), 2);

  EXPECT_EQ(m.IsLabelUsed("L0"), 1);
  EXPECT_EQ(m.IsLabelUsed("l0"), 0);
  EXPECT_EQ(m.IsLabelUsed(nullptr), 0);
  EXPECT_EQ(Reports(), 3);
}

TEST_F(LogicalMontage, StoredFormRoundTripsAndRefusesNewerSchemas) {
  PlainMontage m;
  m.SetMontageName("Bipolar");
  m.Add(256, 1, 1, 0x0000FF);
  m.Add(128, 7, 2, 0x00FF00);
  m.Add(64, 8, 1, 0xFF0000);
  Bytes bytes = StoreData(m);

  // The form is the schema word 7, the name, the channel count, five lists of words and one list
  // of 32-bit colours. Each list repeats its own count of 3.
  Bytes expected;
  expected.reserve(128);
  Put16(expected, 7);
  PutText(expected, "Bipolar");
  Put16(expected, 3);
  const std::vector<std::vector<unsigned>> wordLists = {{256, 128, 64}, {1, 7, 8}, {1, 2, 1}, {0, 0, 0}, {0, 0, 0}};
  for (const auto& list : wordLists) {
    Put16(expected, 3);
    for (unsigned w : list) Put16(expected, w);
  }
  Put16(expected, 3);
  for (unsigned c : {0x0000FFu, 0x00FF00u, 0xFF0000u}) Put32(expected, c);
  EXPECT_EQ(bytes, expected);

  PlainMontage read;
  LoadData(read, bytes);
  EXPECT_STREQ(read.GetMontageName(), "Bipolar");
  ASSERT_EQ(read.GetNumChannels(), 3u);
  EXPECT_EQ(read.GetFrequency(1), 128u);
  EXPECT_EQ(read.GetType(2), 8u);
  EXPECT_EQ(read.GetUnit(1), 2u);
  EXPECT_EQ(read.GetColor(2), 0xFF0000u);

  // Schemas 0 to 6 read alike; 8 cannot be skipped, since what follows it is unknown.
  Bytes older = bytes;
  // The schema is a little-endian word with a high byte of 0, so changing the first byte alone
  // sets it.
  older[0] = 0;
  PlainMontage old;
  LoadData(old, older);
  EXPECT_EQ(old.GetNumChannels(), 3u);
  Bytes newer = bytes;
  newer[0] = 8;
  PlainMontage refused;
  EXPECT_EQ(LoadFailure(refused, newer), CArchiveException::badSchema);
}

TEST_F(LogicalMontage, AssignmentCopiesEveryChannelValue) {
  PlainMontage a, b;
  a.SetMontageName("A");
  a.Add(256, 1, 1, 1);
  a.Add(128, 3, 2, 2);
  b.Add(1, 1, 1, 1);
  // The cast selects the base assignment, so the labels of b are left alone. As b already has a
  // channel, the count of 2 shows that its channels are replaced, not added to.
  static_cast<CLogicalMontage&>(b) = a;
  EXPECT_STREQ(b.GetMontageName(), "A");
  ASSERT_EQ(b.GetNumChannels(), 2u);
  EXPECT_EQ(b.GetFrequency(1), 128u);
  EXPECT_EQ(b.GetType(1), 3u);
  EXPECT_EQ(b.GetColor(1), 2u);
  EXPECT_EQ(b.GetSeizureOptions(1), 0u);
}

}  // namespace
