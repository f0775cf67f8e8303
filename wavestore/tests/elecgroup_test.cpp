/*
 * Builds electrode groups from a kind, a flag table and a numbering scheme, then compares the
 * contacts they produce, in list order, with tables written by hand. The storage tests compose the
 * expected bytes field by field, compare them with what a group writes, and load them back, so a
 * change in field order or width shows up at once. Damaged or newer streams are made by altering
 * such bytes. Reports() accumulates within a test, so later expectations include the earlier
 * reports.
 */
#include "wavestore/model/elecgroup.h"

#include <climits>
#include <string>
#include <vector>

#include "archivebytes.h"
#include "montagetest.h"
#include "testsupport/raises.h"

using namespace wstest;

namespace {

class ElecGroup : public ReportCounting {};

struct Contact {
  std::string name;
  // Both are 1-based, while the flag table and IsElectrodeIncluded count from 0: contact (2,1)
  // belongs to flags[1][0].
  int row, column;
  bool operator==(const Contact&) const = default;
};

// Keeps the order of the group's own list, so comparing two results checks the numbering order as
// well as the set of positions. A position's x is the row and its y the column.
std::vector<Contact> Contacts(const CElecGroup& group) {
  std::vector<Contact> out;
  for (int i = 0; i < group.GetElectrodeCount(); ++i) {
    const CElectrode* e = group.GetElectrodeAt(i);
    out.push_back({e->GetName(), e->GetPosition()->x, e->GetPosition()->y});
  }
  return out;
}

struct AllIncluded {
  CElecGroup::Flags flags;
  AllIncluded() {
    for (auto& row : flags)
      for (int& f : row) f = 1;
  }
};

// The eight corner and direction combinations of a 2 x 3 grid with every position included.
struct GridCase {
  // Origins 1 to 4 start at top left, top right, bottom left and bottom right. Sequence 1 runs
  // along rows; the code for running along columns depends on the origin: 2 for origins 1 and 2, 3
  // for origin 3 and 4 for origin 4.
  int origin, sequence;
  std::vector<Contact> expected;
};

TEST_F(ElecGroup, GridNumberingForEveryOriginAndSequence) {
  const GridCase cases[] = {
      {1, 1, {{"G1", 1, 1}, {"G2", 1, 2}, {"G3", 1, 3}, {"G4", 2, 1}, {"G5", 2, 2}, {"G6", 2, 3}}},
      {1, 2, {{"G1", 1, 1}, {"G2", 2, 1}, {"G3", 1, 2}, {"G4", 2, 2}, {"G5", 1, 3}, {"G6", 2, 3}}},
      {2, 1, {{"G1", 1, 3}, {"G2", 1, 2}, {"G3", 1, 1}, {"G4", 2, 3}, {"G5", 2, 2}, {"G6", 2, 1}}},
      {2, 2, {{"G1", 1, 3}, {"G2", 2, 3}, {"G3", 1, 2}, {"G4", 2, 2}, {"G5", 1, 1}, {"G6", 2, 1}}},
      {3, 1, {{"G1", 2, 1}, {"G2", 2, 2}, {"G3", 2, 3}, {"G4", 1, 1}, {"G5", 1, 2}, {"G6", 1, 3}}},
      {3, 3, {{"G1", 2, 1}, {"G2", 1, 1}, {"G3", 2, 2}, {"G4", 1, 2}, {"G5", 2, 3}, {"G6", 1, 3}}},
      {4, 1, {{"G1", 2, 3}, {"G2", 2, 2}, {"G3", 2, 1}, {"G4", 1, 3}, {"G5", 1, 2}, {"G6", 1, 1}}},
      {4, 4, {{"G1", 2, 3}, {"G2", 1, 3}, {"G3", 2, 2}, {"G4", 1, 2}, {"G5", 2, 1}, {"G6", 1, 1}}},
  };
  const AllIncluded all;
  const CElecGroup::Flags& flags = all.flags;
  for (const GridCase& c : cases) {
    // The constructor takes the sequence before the origin, the reverse of GridCase. Case {4, 4}
    // starts at (2,3), goes up to (1,3) and continues at (2,2).
    CElecGroup group("[G]", CElecGroup::kGrid, 2, 3, &flags, 2.0, 1.0, 255, c.sequence, c.origin);
    EXPECT_EQ(Contacts(group), c.expected) << "origin " << c.origin << " sequence " << c.sequence;
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(ElecGroup, ExcludedPositionKeepsItsNumberReserved) {
  CElecGroup::Flags flags = {};
  flags[0][0] = flags[1][0] = flags[1][1] = 1;  // (1,2) excluded
  // Row-wise numbering gives (2,1) the number 3 whether or not (1,2) holds a contact, so the names
  // go G1, G3, G4.
  CElecGroup group("[G]", CElecGroup::kGrid, 2, 2, &flags, 2.0, 1.0, 255, 1, 1);
  EXPECT_EQ(Contacts(group), (std::vector<Contact>{{"G1", 1, 1}, {"G3", 2, 1}, {"G4", 2, 2}}));
  // The check is static and sees just the prefix and the dimensions: 2 x 2 reserves G1 to G4, and
  // 2 x 4 reserves up to G8, so g7 is taken and G9 is free. Letter case is ignored.
  EXPECT_EQ(CElecGroup::CheckNameReservedInGroup("G", "G2", 2, 2), 1);
  EXPECT_EQ(CElecGroup::CheckNameReservedInGroup("G", "g7", 2, 4), 1);
  EXPECT_EQ(CElecGroup::CheckNameReservedInGroup("G", "G9", 2, 4), 0);
  // Unlike the reservation check, this looks at contacts that exist, so the reserved G2 is not
  // found.
  EXPECT_EQ(group.IsElectrodeExist("g3"), 1);
  EXPECT_EQ(group.IsElectrodeExist("G2"), 0);
  EXPECT_EQ(group.IsElectrodeExist(nullptr), 0);
}

TEST_F(ElecGroup, StripsLinesAndEpiduralLines) {
  CElecGroup::Flags flags = {};
  flags[0][0] = flags[1][0] = flags[3][0] = 1;
  flags[2][1] = 1;  // only column 0 counts for strips
  CElecGroup strip("[S]", CElecGroup::kStrip, 5, 1, &flags, 2.0, 1.0, 255, 1, 1);
  EXPECT_EQ(Contacts(strip), (std::vector<Contact>{{"S1", 1, 1}, {"S2", 2, 1}, {"S4", 4, 1}}));

  CElecGroup::Flags none = {};
  // No flag is set, yet four contacts appear: this kind takes its contacts from the row count
  // alone.
  CElecGroup epidural("[E]", CElecGroup::kEpidural, 4, 1, &none, 2.0, 1.0, 255, 1, 1);
  EXPECT_EQ(Contacts(epidural), (std::vector<Contact>{{"E1", 1, 1}, {"E2", 2, 1}, {"E3", 3, 1}, {"E4", 4, 1}}));

  // The name prefix drops every bracket: [G1] numbers G11, G12, ...
  CElecGroup::Flags line = {};
  for (int r = 0; r < 18; ++r) line[r][0] = 1;
  CElecGroup depth("[G1]", CElecGroup::kLine, 18, 1, &line, 2.0, 1.0, 255, 1, 1);
  ASSERT_EQ(depth.GetElectrodeCount(), 18);
  EXPECT_STREQ(depth.GetElectrodeAt(1)->GetName(), "G12");
  EXPECT_STREQ(depth.GetElectrodeAt(17)->GetName(), "G118");
  EXPECT_EQ(Reports(), 0);
}

TEST_F(ElecGroup, DefaultsAndSetters) {
  CElecGroup group;
  EXPECT_STREQ(group.GetName(), "[DefGp]");
  EXPECT_EQ(group.GetElectrodeCount(), 0);
  EXPECT_EQ(group.GetColor(), 255u);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { group.GetElectrodeAt(0); }));

  const AllIncluded all;
  const CElecGroup::Flags& flags = all.flags;
  group.SetGroupParams(CElecGroup::kStrip, 12, 1, &flags);
  EXPECT_EQ(Reports(), 0);
  EXPECT_EQ(group.GetElectrodeCount(), 12);
  // Twelve rows passed for a strip, but a 9 x 1 grid is reported: the accepted dimensions depend
  // on the kind.
  group.SetGroupParams(CElecGroup::kGrid, 9, 1, &flags);
  EXPECT_EQ(Reports(), 1);

  // Renaming the group renames its existing contacts too.
  group.SetName("[X]");
  EXPECT_STREQ(group.GetElectrodeAt(0)->GetName(), "X1");
  group.SetInterDistance(-1);
  EXPECT_EQ(Reports(), 2);
  group.SetColor(0x00FF00);
  EXPECT_STREQ(group.GetElectrodeAt(0)->GetName(), "X1");
  EXPECT_EQ(group.GetColor(), 0x00FF00u);

  // An origin outside the four corners builds nothing.
  group.SetOriginPoint(5);
  EXPECT_EQ(group.GetElectrodeCount(), 0);
}

TEST_F(ElecGroup, AssignmentCopiesElectrodesWithoutRebuildingAndEqualityComparesThem) {
  const AllIncluded all;
  const CElecGroup::Flags& flags = all.flags;
  CElecGroup source("[G]", CElecGroup::kGrid, 2, 2, &flags, 3.5, 1.5, 0x123456, 2, 3);
  CElecGroup copy;
  copy = source;
  EXPECT_TRUE(copy == source);
  EXPECT_EQ(Contacts(copy), Contacts(source));
  EXPECT_EQ(copy.IsElectrodeIncluded(1, 1), 1);

  CElecGroup other;
  other = source;
  other.SetColor(0);
  EXPECT_TRUE(other != source);
  // Assigning again restores the colour, so the next inequality can come only from the changed
  // origin.
  other = source;
  other.SetOriginPoint(1);  // same parameters but origin, different electrodes
  EXPECT_TRUE(other != source);
}

TEST_F(ElecGroup, StoredFormPutsColumnsBeforeRowsAndRebuildsFlagsFromElectrodes) {
  CElecGroup::Flags flags = {};
  // Row-wise in three columns these cells are numbers 1, 3 and 5; the last is 3 + 2 for the second
  // cell of row 2.
  flags[0][0] = flags[0][2] = flags[1][1] = 1;
  CElecGroup group("[G]", CElecGroup::kGrid, 2, 3, &flags, 2.5, 1.25, 0x00AABBCC, 1, 1);
  Bytes bytes = StoreData(group);

  Bytes expected;
  Put16(expected, 1);
  PutText(expected, "[G]");
  // The two distances are stored in the reverse of their constructor order: 1.25 was passed
  // second.
  PutDouble(expected, 1.25);
  PutDouble(expected, 2.5);
  Put32(expected, 0);  // type
  Put32(expected, 3);  // columns
  Put32(expected, 2);  // rows
  Put32(expected, 1);  // name sequence
  Put32(expected, 0x00AABBCC);
  Put32(expected, 1);  // origin
  Put16(expected, 3);  // electrodes
  // First electrode: a new class record, then its data.
  Put16(expected, 0xFFFF);
  Put16(expected, 1);
  Put16(expected, 10);
  for (char ch : std::string("CElectrode")) expected.push_back(static_cast<BYTE>(ch));
  auto electrode = [&](const char* name, int x, int y) {
    Put16(expected, 1);
    PutText(expected, name);
    Put32(expected, x);
    Put32(expected, y);
  };
  electrode("G1", 1, 1);
  // The high bit marks a class reference and the rest is its index. Classes and objects share one
  // numbering, so the class is 1 and the first electrode 2.
  Put16(expected, 0x8001);  // the class again, by reference
  electrode("G3", 1, 3);
  Put16(expected, 0x8001);
  electrode("G5", 2, 2);
  EXPECT_EQ(bytes, expected);

  CElecGroup read;
  LoadData(read, bytes);
  EXPECT_EQ(read.GetNumCol(), 3);
  EXPECT_EQ(read.GetNumRow(), 2);
  EXPECT_TRUE(read == group);
  // The stream holds no flag table; each flag must come back from a contact's position, such as
  // [1][1] from G5 at (2,2).
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(read.IsElectrodeIncluded(r, c), flags[r][c]) << r << "," << c;
}

TEST_F(ElecGroup, ReadingKeepsStoredNamesAndIgnoresPositionsOutsideTheArray) {
  Bytes bytes;
  Put16(bytes, 1);
  PutText(bytes, "[G]");
  PutDouble(bytes, 1);
  PutDouble(bytes, 2);
  Put32(bytes, 0);
  Put32(bytes, 2);
  Put32(bytes, 2);
  Put32(bytes, 1);
  Put32(bytes, 255);
  Put32(bytes, 1);
  Put16(bytes, 2);
  Put16(bytes, 0xFFFF);
  Put16(bytes, 1);
  Put16(bytes, 10);
  for (char ch : std::string("CElectrode")) bytes.push_back(static_cast<BYTE>(ch));
  Put16(bytes, 1);
  // Numbering would call position (2,1) G3, so this name survives only if loading does not rebuild
  // the contacts.
  PutText(bytes, "Named");
  Put32(bytes, 2);
  Put32(bytes, 1);
  const size_t firstContactEnd = bytes.size();
  Put16(bytes, 0x8001);
  Put16(bytes, 1);
  PutText(bytes, "Far");
  Put32(bytes, 40);  // row 40 has no cell
  Put32(bytes, 9);
  CElecGroup group;
  LoadData(group, bytes);
  ASSERT_EQ(group.GetElectrodeCount(), 2);
  EXPECT_STREQ(group.GetElectrodeAt(0)->GetName(), "Named");
  EXPECT_EQ(group.IsElectrodeIncluded(1, 0), 1);
  EXPECT_EQ(group.IsElectrodeIncluded(0, 0), 0);
  // A row of INT_MIN has no cell either (its 1-based index is not taken below it).
  Bytes lowest = bytes;
  // The last eight bytes are the row and column of "Far", low byte first. Setting the row's bytes
  // to 0, 0, 0, 0x80 gives 0x80000000, which is INT_MIN.
  for (size_t i = 0; i < 4; ++i) lowest[lowest.size() - 8 + i] = i == 3 ? 0x80 : 0;
  CElecGroup lowGroup;
  LoadData(lowGroup, lowest);
  ASSERT_EQ(lowGroup.GetElectrodeCount(), 2);
  EXPECT_EQ(lowGroup.GetElectrodeAt(1)->GetPosition()->x, INT_MIN);
  EXPECT_EQ(lowGroup.IsElectrodeIncluded(1, 0), 1);

  Bytes newer = bytes;
  // Changes the low byte of the leading version number from 1 to 2.
  newer[0] = 2;
  CElecGroup other;
  EXPECT_EQ(LoadFailure(other, newer), CArchiveException::badSchema);

  // A damaged stream that names the first contact again (a back-reference, object 2) would give it two
  // places in the list, and two deletions.
  Bytes twice(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(firstContactEnd));
  Put16(twice, 2);
  CElecGroup damaged;
  EXPECT_EQ(LoadFailure(damaged, twice), CArchiveException::badIndex);
}

TEST_F(ElecGroup, ElectrodeStoredFormAndEquality) {
  CPoint at(3, 4);
  CElectrode e("Fp1", &at);
  Bytes bytes = StoreData(e);
  Bytes expected;
  Put16(expected, 1);
  PutText(expected, "Fp1");
  Put32(expected, 3);
  Put32(expected, 4);
  EXPECT_EQ(bytes, expected);
  CElectrode read;
  LoadData(read, bytes);
  EXPECT_TRUE(read == e);
  read.SetName("FP1");
  EXPECT_TRUE(read != e);  // names compare with letter case

  // One byte short, so the column cannot be read in full.
  Bytes shortPosition(expected.begin(), expected.end() - 1);
  EXPECT_EQ(LoadFailure(read, shortPosition), CArchiveException::endOfFile);
  Bytes newer = expected;
  newer[0] = 2;
  EXPECT_EQ(LoadFailure(read, newer), CArchiveException::badSchema);

  CElectrode unnamed;
  unnamed.SetName("");
  EXPECT_EQ(Reports(), 1);
}

}  // namespace
