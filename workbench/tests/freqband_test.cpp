// The frequency band set: its band file byte by byte, the object form, failing loads and saves, and the
// checks of the bands it takes.
#include "workbench/csa/freqband.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assertcounter.h"
#include "freqbandtest.h"
#include "platform/base/file.h"
#include "testsupport/tempfolder.h"

namespace {

using freqbandtest::kEmptySet;
using freqbandtest::kTwoBands;

// Every field of the set on one line each, for comparing sets whole.
std::string Describe(const CFrequencyBands& bands) {
  // The file name is part of the text, so sets with equal bands but different paths differ here.
  // Limits go through std::to_string, which keeps six decimals.
  std::string text = "base " + std::to_string(bands.GetBaseFrequency()) + " total " +
                     std::to_string(bands.GetTotalBand()) + " ratios " + bands.GetRatio1() + "/" + bands.GetRatio2() +
                     " file " + bands.GetFileName() + "\n";
  for (long i = 0; i < bands.GetNumBands(); ++i) {
    const UINT b = static_cast<UINT>(i);
    text += std::string(bands.GetBandName(b)) + " " + std::to_string(bands.GetBandLimitMin(b)) + "-" +
            std::to_string(bands.GetBandLimitMax(b)) + " " + std::to_string(bands.GetBandColor(b)) + "\n";
  }
  return text;
}

class FrequencyBands : public testing::Test {
 protected:
  testsupport::TempFolder m_folder{"freqband"};
  // Collects from before the test body on, so a check at the end covers the whole test.
  wbtest::AssertCounter m_reports;
};

TEST_F(FrequencyBands, ANewSetIsEmptyAndWritesFourteenBytes) {
  CFrequencyBands bands;
  EXPECT_EQ(bands.GetBaseFrequency(), 200.0f);
  EXPECT_EQ(bands.GetNumBands(), 0);
  EXPECT_EQ(bands.GetTotalBand(), 0);
  EXPECT_STREQ(bands.GetFileName(), "");
  const std::string path = m_folder / "leer.200";
  ASSERT_EQ(bands.SaveAs(path.c_str()), 1);
  EXPECT_EQ(testsupport::ReadBytes(path), kEmptySet);
  EXPECT_EQ(bands.GetFileName(), path);
}

TEST_F(FrequencyBands, TwoBandsWriteTheirSixtyBytesAndReadBackEqual) {
  CFrequencyBands bands;
  freqbandtest::FillTwoBands(bands);
  const std::string path = m_folder / "zwei.256";
  ASSERT_EQ(bands.SaveAs(path.c_str()), 1);
  EXPECT_EQ(testsupport::ReadBytes(path), kTwoBands);

  CFrequencyBands read;
  ASSERT_EQ(read.Load(path.c_str()), 1);
  // This includes the file name, which SaveAs set in the one and Load in the other.
  EXPECT_EQ(Describe(read), Describe(bands));
  EXPECT_TRUE(m_reports.Units().empty());
}

TEST_F(FrequencyBands, ReadsBackAsAnObjectOfItsClass) {
  CFrequencyBands bands;
  freqbandtest::FillTwoBands(bands);
  std::string bytes = freqbandtest::ObjectBytes(bands);
  // The object header names the class and its schema; the band file's fields follow.
  ASSERT_GE(bytes.size(), kTwoBands.size());
  EXPECT_NE(bytes.find("CFrequencyBands"), std::string::npos);
  // The fields are compared from the end, so the header's length does not matter; the size check
  // above keeps the subtraction from wrapping.
  EXPECT_EQ(bytes.substr(bytes.size() - kTwoBands.size()), kTwoBands);

  // The memory file works on the string's own buffer without a copy, so the string must outlive
  // the archive.
  CMemFile file(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  CObject* object = ar.ReadObject(RUNTIME_CLASS(CFrequencyBands));
  ar.Close();
  auto* read = dynamic_cast<CFrequencyBands*>(object);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Describe(*read), Describe(bands));
  delete object;
}

// Files that fail to load: the set is reset, its file name included, and the result is 0.
TEST_F(FrequencyBands, DamagedFilesFailAndResetTheSet) {
  // Byte 0 carries the version and byte 6 the number of bands, so one changed byte makes each of
  // these damaged files.
  std::string version2 = kTwoBands;
  version2[0] = '\x02';
  std::string nineBands = kTwoBands;
  nineBands[6] = '\x09';
  struct Case {
    const char* name;
    std::string bytes;
    size_t reports;  // a count above 8 is reported as well
  };
  std::vector<Case> cases = {{"version 2", version2, 0}, {"nine bands", nineBands, 1}, {"empty", "", 0}};
  // Every shorter beginning of a good file ends too early.
  for (size_t length = 1; length < kTwoBands.size(); ++length)
    cases.push_back({"cut", kTwoBands.substr(0, length), 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bytes.size()));
    const std::string good = m_folder / "gut.256";
    testsupport::WriteBytes(good, kTwoBands);
    CFrequencyBands bands;
    // The set is filled first; otherwise the comparison with a new set below would pass even if
    // the failed load had changed nothing.
    ASSERT_EQ(bands.Load(good.c_str()), 1);
    const std::string path = m_folder / "schlecht.256";
    testsupport::WriteBytes(path, c.bytes);
    // The counter runs on through the cases, so each case is judged by its increase.
    const size_t before = m_reports.Units().size();
    EXPECT_EQ(bands.Load(path.c_str()), 0);
    EXPECT_EQ(Describe(bands), Describe(CFrequencyBands()));
    EXPECT_EQ(m_reports.Units().size() - before, c.reports);
  }
  EXPECT_EQ(m_reports.Units(), std::vector<std::string>({"freqband"}));
}

TEST_F(FrequencyBands, AMissingFileEmptiesTheSet) {
  CFrequencyBands bands;
  freqbandtest::FillTwoBands(bands);
  const std::string path = m_folder / "da.256";
  // Saving gives the set a file name, so the failed load has a name to clear as well as the bands.
  ASSERT_EQ(bands.SaveAs(path.c_str()), 1);
  EXPECT_EQ(bands.Load((m_folder / "fehlt.256").c_str()), 0);
  EXPECT_EQ(Describe(bands), Describe(CFrequencyBands()));
}

TEST_F(FrequencyBands, AFailedSaveKeepsTheFileNameAndTheOldFile) {
  CFrequencyBands bands;
  freqbandtest::FillTwoBands(bands);
  const std::string path = m_folder / "alt.256";
  ASSERT_EQ(bands.SaveAs(path.c_str()), 1);
  // The third band makes the set differ from its file, so the checks below can tell that the
  // failed save neither wrote to the old file nor dropped the new band.
  bands.AddBand("Alpha", 0, 8.0f, 12.0f);
  EXPECT_EQ(bands.SaveAs((m_folder / "fehlt/neu.256").c_str()), 0);
  EXPECT_EQ(bands.GetFileName(), path);
  EXPECT_EQ(bands.GetNumBands(), 3);
  EXPECT_EQ(testsupport::ReadBytes(path), kTwoBands);
}

// Load denies others writing while it reads: a file that someone holds open for writing is not read.
// SaveAs writes the new file under exclusive access and puts it in place whole.
TEST_F(FrequencyBands, FilesAreSharedAsTheSetReadsAndWritesThem) {
  const std::string path = m_folder / "geteilt.256";
  testsupport::WriteBytes(path, kTwoBands);
  CFrequencyBands bands;
  {
    CFile writer;
    // The writer itself denies nothing, so the refusal comes from the sharing that Load asks for.
    // Leaving the block closes the file before the next open.
    ASSERT_TRUE(writer.Open(path.c_str(), CFile::modeReadWrite | CFile::shareDenyNone));
    EXPECT_EQ(bands.Load(path.c_str()), 0);
  }
  {
    CFile reader;
    ASSERT_TRUE(reader.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
    // This also refills the set after the failed load, and the save below needs that to write the
    // same bytes again.
    EXPECT_EQ(bands.Load(path.c_str()), 1);
  }
  const unsigned long long before = testsupport::FileNumber(path);
  ASSERT_EQ(bands.SaveAs(path.c_str()), 1);
  // A new file number under the same path shows that the file was replaced, not overwritten in
  // place.
  EXPECT_NE(testsupport::FileNumber(path), before);
  EXPECT_EQ(testsupport::ReadBytes(path), kTwoBands);
}

struct BandCase {
  const char* name;
  float min;
  float max;
  // Either 1 or 0, which is also the number of bands in a new set after the attempt.
  int accepted;
};

TEST_F(FrequencyBands, ChecksTheLimitsOfEveryBand) {
  const BandCase cases[] = {
      {"equal limits", 10.0f, 10.0f, 1},         {"up to half the base", 20.0f, 100.0f, 1},
      {"0.5 Hz above half", 20.0f, 100.5f, 0},   {"negative lower", -0.5f, 4.0f, 0},
      {"upper below lower", 8.0f, 4.0f, 0},      {"lower above half", 101.0f, 101.0f, 0},
      {"from zero", 0.0f, 0.0f, 1},
  };
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.name);
    CFrequencyBands bands;
    // A new set's base is 200, so half of it is 100: 20 to 100 is taken, 20 to 100.5 is refused.
    EXPECT_EQ(bands.AddBand("Band", 0, c.min, c.max), c.accepted);
    EXPECT_EQ(bands.GetNumBands(), c.accepted);
    // A valid band gives ReplaceBand a target, at index 1 if the case was accepted and at 0 if
    // not. A refused replacement must leave its name as it was.
    ASSERT_EQ(bands.AddBand("Alt", 0, 1.0f, 2.0f), 1);
    EXPECT_EQ(bands.ReplaceBand(static_cast<UINT>(bands.GetNumBands() - 1), "Neu", 7, c.min, c.max), c.accepted);
    EXPECT_STREQ(bands.GetBandName(static_cast<UINT>(bands.GetNumBands() - 1)), c.accepted ? "Neu" : "Alt");
  }
}

TEST_F(FrequencyBands, HoldsEightBandsAndNamesThatReplacingNeeds) {
  CFrequencyBands bands;
  for (int i = 0; i < 8; ++i) ASSERT_EQ(bands.AddBand("B", 0, static_cast<float>(i), static_cast<float>(i + 1)), 1);
  // The limits and the name would be accepted, so the refusal comes from the count alone.
  EXPECT_EQ(bands.AddBand("Neun", 0, 9.0f, 10.0f), 0);
  EXPECT_EQ(bands.GetNumBands(), 8);

  CFrequencyBands named;
  // Adding takes an empty name but replacing does not. Index 1 is refused because the set holds
  // one band.
  EXPECT_EQ(named.AddBand("", 0x123456, 1.0f, 2.0f), 1);
  EXPECT_EQ(named.ReplaceBand(0, "", 0, 1.0f, 2.0f), 0);
  EXPECT_EQ(named.ReplaceBand(1, "X", 0, 1.0f, 2.0f), 0);
  EXPECT_EQ(named.ReplaceBand(0, "Delta", 0xFF, 0.5f, 4.0f), 1);
  EXPECT_STREQ(named.GetBandName(0), "Delta");
  EXPECT_EQ(named.GetBandColor(0), 0xFFu);
}

TEST_F(FrequencyBands, BandsThatOnlyTouchDoNotOverlap) {
  struct Pair {
    float a0, a1, b0, b1;
    int overlapping;
  };
  // A shared end is no overlap: 1-4 and 4-8 have just 4 in common, and 5-5 twice has no width. The
  // pair 3-8 and 1-4 puts the higher band first, and 1-8 encloses 2-3.
  const Pair pairs[] = {{1, 4, 4, 8, 0}, {1, 4, 3, 8, 1}, {5, 5, 5, 5, 0}, {3, 8, 1, 4, 1}, {1, 8, 2, 3, 1}};
  for (const Pair& p : pairs) {
    CFrequencyBands bands;
    bands.AddBand("a", 0, p.a0, p.a1);
    bands.AddBand("b", 0, p.b0, p.b1);
    EXPECT_EQ(bands.HasOverlappingBands(), p.overlapping) << p.a0 << "-" << p.a1 << " " << p.b0 << "-" << p.b1;
  }
}

TEST_F(FrequencyBands, DeletingClosesTheGapAndKeepsTheTotalBandInRange) {
  CFrequencyBands bands;
  bands.AddBand("a", 1, 1, 2);
  bands.AddBand("b", 2, 2, 3);
  bands.AddBand("c", 3, 3, 4);
  // The value equals the number of bands, so each deletion below has to lower it: to 2, then to 1.
  bands.SetTotalBand(3);
  EXPECT_EQ(bands.DeleteBand(2), 1);
  EXPECT_EQ(bands.GetTotalBand(), 2);
  EXPECT_EQ(bands.DeleteBand(0), 1);
  EXPECT_STREQ(bands.GetBandName(0), "b");
  EXPECT_EQ(bands.GetBandColor(0), 2u);
  EXPECT_EQ(bands.GetTotalBand(), 1);
  EXPECT_TRUE(m_reports.Units().empty());
}

TEST_F(FrequencyBands, AnIndexBeyondTheBandsIsReported) {
  CFrequencyBands bands;
  bands.AddBand("a", 1, 1, 2);
  // Index 3 is past the one band but within the eight that a set can hold, so it is reported and
  // the call returns. Index 8 below is outside the arrays and raises too.
  bands.GetBandLimitMin(3);
  // The result is 1 although no band is removed, so the bad index shows in the report and not in
  // the result.
  EXPECT_EQ(bands.DeleteBand(1), 1);
  EXPECT_EQ(bands.GetNumBands(), 1);
  bool raised = false;
  try {
    bands.GetBandName(8);
  } catch (CInvalidArgException* e) {
    raised = true;
    // A framework exception caught by pointer is released through its own Delete, not with the
    // delete operator.
    e->Delete();
  }
  EXPECT_TRUE(raised) << "an index outside the bands' arrays raises";
  EXPECT_EQ(m_reports.Units(), std::vector<std::string>({"freqband", "freqband", "freqband"}));
}

TEST_F(FrequencyBands, CopiesEveryCountedField) {
  CFrequencyBands bands;
  freqbandtest::FillTwoBands(bands);
  ASSERT_EQ(bands.SaveAs((m_folder / "kopie.256").c_str()), 1);
  CFrequencyBands copy;
  // The target starts with three bands and the source has two, so the assignment must also lower
  // the count. The save above gives the source a file name to carry over.
  copy.AddBand("x", 0, 1, 2);
  copy.AddBand("y", 0, 1, 2);
  copy.AddBand("z", 0, 1, 2);
  copy = bands;
  EXPECT_EQ(Describe(copy), Describe(bands));
}

}  // namespace
