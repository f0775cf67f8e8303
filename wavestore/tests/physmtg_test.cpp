#include "wavestore/model/physmtg.h"

#include <string>
#include <vector>

#include "archivebytes.h"
#include "montagetest.h"
#include "wavestore/model/elecgroup.h"
#include "wavestore/model/recmtg.h"
#include "testsupport/raises.h"

using namespace wstest;

namespace {

class PhysicalMontage : public ReportCounting {};

CElecGroup* Grid(const char* name, int rows, int columns) {
  CElecGroup::Flags flags = {};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) flags[r][c] = 1;
  return new CElecGroup(name, CElecGroup::kGrid, rows, columns, &flags, 2.0, 1.0, 255, 1, 1);
}

TEST_F(PhysicalMontage, InsertElectrodeRefusals) {
  CPhysicalMontage m("Test", 1);
  ASSERT_EQ(m.AddElectrode("Fp1", CPolar3D(1, 90, 108)), 1);
  ASSERT_EQ(m.AddElectrode(Grid("[G]", 2, 2)), 1);
  ASSERT_EQ(m.AddElectrode("\xC4u", CPolar3D()), 1);  // Äu
  struct Case {
    const char* name;
    int result;
  } cases[] = {
      {"", 0},     // empty
      {"fp1", 0},  // an entry ignoring case
      {"G3", 0},   // reserved by the 2 x 2 group [G]: G1 ... G4
      {"g4", 0},
      {"\xE4U", 0},  // äU: Windows-1252 case rules
      {"G5", 1},
      {"Cz", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(m.InsertElectrode(0, c.name, CPolar3D(1, 0, 0)), c.result) << c.name;
  EXPECT_EQ(m.GetNumElectrodes(), 5u);
  EXPECT_STREQ(m.GetElectrodeName(0), "Cz");
  EXPECT_STREQ(m.GetElectrodeName(1), "G5");
  EXPECT_EQ(m.InsertElectrode(0, static_cast<CElecGroup*>(nullptr)), 0);
  CElecGroup* duplicate = Grid("[g]", 1, 1);
  EXPECT_EQ(m.InsertElectrode(0, duplicate), 0);  // not taken
  delete duplicate;
  EXPECT_EQ(Reports(), 0);

  // Past the end: reported and refused.
  EXPECT_EQ(m.InsertElectrode(9, "X", CPolar3D()), 0);
  EXPECT_EQ(Reports(), 1);
}

TEST_F(PhysicalMontage, EntriesPositionsAndGroups) {
  CPhysicalMontage m;
  m.AddElectrode("Fp1", CPolar3D(1, 90, 108));
  m.AddElectrode(Grid("[G]", 1, 2));
  m.AddElectrode("Ecg", CPolar3D(-1, 0, 0));
  CPolar3D p = m.GetElectrodePosition(1);
  EXPECT_EQ(p.radius, 0);
  EXPECT_EQ(p.theta, 0);
  EXPECT_EQ(p.phi, -1);
  EXPECT_EQ(m.IsDepthElectrode(0), 0);
  EXPECT_EQ(m.IsDepthElectrode(1), 1);
  EXPECT_EQ(m.IsElecGroup(1), 1);
  EXPECT_EQ(m.IsElecGroup(0), 0);
  ASSERT_NE(m.GetElecGroupAt(1), nullptr);
  EXPECT_STREQ(m.GetElecGroupAt(1)->GetName(), "[G]");
  EXPECT_EQ(m.GetElecGroupAt(0), nullptr);
  EXPECT_NE(m.GetElecGroup("[g]"), nullptr);
  EXPECT_EQ(m.GetElecGroup("[H]"), nullptr);
  EXPECT_EQ(m.GetElecGroup("G"), nullptr);
  EXPECT_EQ(m.IsElecOfGroup("g2"), 1);
  EXPECT_EQ(m.IsElecOfGroup("G3"), 0);
  EXPECT_EQ(m.GetElectrodeNumber("Ecg"), 2);
  EXPECT_EQ(m.GetElectrodeNumber("ECG"), -1);

  m.DeleteElectrodeConfirmed(0);
  EXPECT_EQ(m.GetNumElectrodes(), 2u);
  EXPECT_STREQ(m.GetElectrodeName(0), "[G]");
  EXPECT_EQ(m.GetElectrodePosition(1).radius, -1);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { m.GetElectrodeName(5); }));
  EXPECT_EQ(Reports(), 1);

  m.SetMontageName("Seventeen chars!!");
  EXPECT_STREQ(m.GetMontageName(), "Seventeen chars!!");
  EXPECT_EQ(Reports(), 2);
}

TEST_F(PhysicalMontage, StandardTableFoundIgnoringCase) {
  EXPECT_EQ(CPhysicalMontage::GetNumStdElectrode(), 158u);
  EXPECT_STREQ(CPhysicalMontage::GetStdElecName(0), "Loc");
  EXPECT_STREQ(CPhysicalMontage::GetStdElecName(157), "DC12");
  EXPECT_EQ(CPhysicalMontage::IsStdElec("cz"), 1);
  EXPECT_EQ(CPhysicalMontage::IsStdElec("Cx"), 0);
  CPolar3D fp1 = CPhysicalMontage::GetStdElecPosition("FP1");
  EXPECT_EQ(fp1.radius, 1);
  EXPECT_EQ(fp1.theta, 90);
  EXPECT_EQ(fp1.phi, 108);
  CPolar3D a1 = CPhysicalMontage::GetStdElecPosition(35u);
  EXPECT_EQ(a1.radius, -1);
  EXPECT_EQ(a1.theta, 120);
  EXPECT_EQ(a1.phi, 180);
  EXPECT_EQ(CPhysicalMontage::GetStdElecTypeCode("loc"), 7u);
  EXPECT_EQ(CPhysicalMontage::GetStdElecTypeCode("spo2"), 5u);
  EXPECT_EQ(CPhysicalMontage::GetStdElecUnitCode("SPO2"), 4u);
  EXPECT_STREQ(CPhysicalMontage::GetStdElecUnit("temp"), "C");
  EXPECT_STREQ(CPhysicalMontage::GetStdElecType("pap"), "PRES");
  EXPECT_EQ(CPhysicalMontage::GetStdElecUnitCode("Pap"), 5u);
  EXPECT_EQ(CPhysicalMontage::GetStdElecTypeCode("DC3"), 9u);
  EXPECT_EQ(CPhysicalMontage::GetStdElecUnitCode("dc3"), 2u);
  EXPECT_EQ(CPhysicalMontage::GetStdElecTypeCode("Kinn"), 3u);
  // Not in the table.
  CPolar3D none = CPhysicalMontage::GetStdElecPosition("Xyz");
  EXPECT_EQ(none.radius, -1);
  EXPECT_EQ(none.theta, 0);
  EXPECT_EQ(CPhysicalMontage::GetStdElecTypeCode("Xyz"), 1u);
  EXPECT_EQ(CPhysicalMontage::GetStdElecUnitCode("Xyz"), 1u);
  EXPECT_EQ(Reports(), 0);
  EXPECT_EQ(CPhysicalMontage::GetStdElecName(158), nullptr);
  EXPECT_EQ(CPhysicalMontage::GetStdElecTypeCode(158u), 1u);
  EXPECT_EQ(Reports(), 2);

  EXPECT_EQ(CPhysicalMontage::IsOnMap("cz"), 1);
  EXPECT_EQ(CPhysicalMontage::IsOnMap("pg1"), 1);
  EXPECT_EQ(CPhysicalMontage::IsOnMap("Nz"), 0);
}

// ---- Stored forms of the older schemas ----

void PutElectrodes(Bytes& b, const std::vector<std::string>& names, const std::vector<double>& positions) {
  Put16(b, static_cast<unsigned>(names.size()));
  Put16(b, static_cast<unsigned>(names.size()));
  for (const std::string& n : names) PutText(b, n.c_str());
  Put16(b, 1);  // map type
  Put16(b, static_cast<unsigned>(positions.size()));
  for (double v : positions) PutDouble(b, v);
}

void PutPhysClass(Bytes& b, const char* name) {
  Put16(b, 0xFFFF);
  Put16(b, 1);
  Put16(b, static_cast<unsigned>(std::string(name).size()));
  for (const char* p = name; *p; ++p) b.push_back(static_cast<BYTE>(*p));
}

Bytes OldMontage(unsigned schema) {
  Bytes b;
  Put16(b, schema);
  PutText(b, "Old");
  PutElectrodes(b, {"Fz", "Cz", "Fz"}, {1, 45, 0, 1, 0, 0, 1, 45, 0});
  Put16(b, 0);  // recording montages
  if (schema > 4) Put16(b, 0);
  return b;
}

TEST_F(PhysicalMontage, OlderSchemasLoadAndFzPointsForward) {
  for (unsigned schema = 0; schema <= 7; ++schema) {
    CPhysicalMontage m;
    LoadData(m, OldMontage(schema));
    EXPECT_STREQ(m.GetMontageName(), "Old") << schema;
    ASSERT_EQ(m.GetNumElectrodes(), 3u) << schema;
    EXPECT_EQ(m.GetMapType(), 1u);
    EXPECT_EQ(m.GetElectrodePosition(0).phi, 90) << schema;
    EXPECT_EQ(m.GetElectrodePosition(0).theta, 45) << schema;
    EXPECT_EQ(m.GetElectrodePosition(2).phi, 0) << "only the first Fz, schema " << schema;
  }
  // Schemas 0 to 4 have no group list: a trailing count would be left unread.
  Bytes four = OldMontage(4);
  CPhysicalMontage m;
  LoadData(m, four);
  EXPECT_EQ(m.GetElecGroup("[G]"), nullptr);

  Bytes newer = OldMontage(7);
  newer[0] = 8;
  CPhysicalMontage refused;
  EXPECT_EQ(LoadFailure(refused, newer), CArchiveException::badSchema);
}

// A schema-6 montage with a 10-contact strip whose flags lay in row 0 (contacts 1 to 8) and row 1 (9, 10);
// another type or row count may be stored over the same contacts, and the group list may name the group a
// second time (by back-reference).
Bytes StripMontage(unsigned schema, int type = CElecGroup::kStrip, int rows = 10, bool twice = false) {
  Bytes b;
  Put16(b, schema);
  PutText(b, "Strip");
  PutElectrodes(b, {"[S]"}, {0, 0, -1});
  Put16(b, 0);
  Put16(b, twice ? 2 : 1);  // groups
  PutPhysClass(b, "CElecGroup");
  Put16(b, 1);
  PutText(b, "[S]");
  PutDouble(b, 1);
  PutDouble(b, 2);
  Put32(b, type);
  Put32(b, 1);  // columns
  Put32(b, rows);
  Put32(b, 1);
  Put32(b, 255);
  Put32(b, 1);
  Put16(b, 10);
  for (int k = 0; k < 10; ++k) {
    if (k == 0)
      PutPhysClass(b, "CElectrode");
    else
      Put16(b, 0x8003);  // CElectrode by reference: group class 1, group 2, electrode class 3
    Put16(b, 1);
    PutText(b, ("S" + std::to_string(k + 1)).c_str());
    Put32(b, k < 8 ? 1 : 2);
    Put32(b, k < 8 ? k + 1 : k - 7);
  }
  if (twice) Put16(b, 2);
  return b;
}

TEST_F(PhysicalMontage, Schemas5And6LayStripFlagsOutAnew) {
  for (unsigned schema : {5u, 6u, 7u}) {
    CPhysicalMontage m;
    LoadData(m, StripMontage(schema));
    const CElecGroup* strip = m.GetElecGroup("[S]");
    ASSERT_NE(strip, nullptr);
    if (schema == 7) {
      // The newest schema takes the flags as stored: the strip keeps contacts 1 and 2 only in column 0.
      EXPECT_EQ(strip->IsElectrodeIncluded(2, 0), 0);
      continue;
    }
    for (int k = 0; k < 10; ++k) EXPECT_EQ((*strip->GetElectrodeStatusArray())[k][0], 1) << k;
    EXPECT_EQ((*strip->GetElectrodeStatusArray())[0][1], 0);
    ASSERT_EQ(strip->GetElectrodeCount(), 10);
    EXPECT_STREQ(strip->GetElectrodeAt(9)->GetName(), "S10");
    EXPECT_EQ(strip->GetElectrodeAt(9)->GetPosition()->x, 10);
    EXPECT_EQ(strip->GetElectrodeAt(9)->GetPosition()->y, 1);
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(PhysicalMontage, GroupCountsBeyondTheInclusionArrayFailTheRead) {
  // The contact numbering multiplies the stored counts: damaged ones must fail before any arithmetic
  // (the sanitizers see no overflow) instead of building or visiting billions of contacts.
  for (int type : {CElecGroup::kGrid, CElecGroup::kStrip, CElecGroup::kLine, CElecGroup::kEpidural}) {
    for (int rows : {0x7FFFFFFF, 19, -1}) {
      CPhysicalMontage m;
      EXPECT_EQ(LoadFailure(m, StripMontage(6, type, rows)), CArchiveException::genericException) << type;
      EXPECT_EQ(LoadFailure(m, StripMontage(7, type, rows)), CArchiveException::genericException) << type;
    }
  }
  CPhysicalMontage m;
  LoadData(m, StripMontage(7, CElecGroup::kLine, 18));
  EXPECT_NE(m.GetElecGroup("[S]"), nullptr);
}

TEST_F(PhysicalMontage, GroupNamedTwiceInTheStreamIsRefused) {
  // Taken twice, the group would be deleted twice with the montage.
  CPhysicalMontage m;
  EXPECT_EQ(LoadFailure(m, StripMontage(7, CElecGroup::kStrip, 10, true)), CArchiveException::badIndex);
}

TEST_F(PhysicalMontage, MoreElectrodesThanThe16BitCountHoldsAreNotStored) {
  // Stored, the 3n positions of 21,846 electrodes would need a count of 65,538: a stream cannot even say
  // it (positions of another length than the electrodes fail the read), and storing such a montage fails
  // before anything is written.
  Bytes b;
  Put16(b, 7);
  PutText(b, "Big");
  Put16(b, CPhysicalMontage::kMaxStoredElectrodes + 1);
  Put16(b, CPhysicalMontage::kMaxStoredElectrodes + 1);
  for (UINT i = 0; i <= CPhysicalMontage::kMaxStoredElectrodes; ++i) PutText(b, ("E" + std::to_string(i)).c_str());
  Put16(b, 0);
  Put16(b, 2);  // 65,538 cut to 16 bits
  PutDouble(b, 0);
  PutDouble(b, 0);
  Put16(b, 0);
  Put16(b, 0);
  CPhysicalMontage read;
  EXPECT_EQ(LoadFailure(read, b), CArchiveException::genericException);
  EXPECT_EQ(read.GetNumElectrodes(), 0u);

  // The largest montage a stream holds, and one electrode more added in memory.
  const UINT most = CPhysicalMontage::kMaxStoredElectrodes;
  Bytes largest;
  Put16(largest, 7);
  PutText(largest, "Big");
  Put16(largest, most);
  Put16(largest, most);
  for (UINT i = 0; i < most; ++i) PutText(largest, ("E" + std::to_string(i)).c_str());
  Put16(largest, 0);
  Put16(largest, 3 * most);
  for (UINT i = 0; i < 3 * most; ++i) PutDouble(largest, 0);
  Put16(largest, 0);
  Put16(largest, 0);
  CPhysicalMontage m;
  LoadData(m, largest);
  ASSERT_EQ(m.AddElectrode("Extra", CPolar3D()), 1);
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  try {
    m.Serialize(ar);
    ADD_FAILURE() << "stored";
  } catch (CArchiveException* e) {
    EXPECT_EQ(e->m_cause, CArchiveException::genericException);
    e->Delete();
  }
  ar.Abort();
  EXPECT_EQ(file.GetLength(), 0u);
}

}  // namespace
