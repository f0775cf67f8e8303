// Physical montages kept in the catalogue: the montage record, its table set and the listing set that
// reaches the whole row through a second set, on the embedded catalogue and on the PostgreSQL test cluster.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archivist/catalog/records/montage.h"
#include "archivist/testsupport/catalogtest.h"
#include "testsupport/raises.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace {

// A montage with three electrodes, a recording montage of two channels and a reformatted montage of it.
void FillMontage(CPhysicalMontage& montage, const char* name) {
  montage.SetMontageName(name);
  for (const char* electrode : {"C3", "C4", "A2"}) montage.AddElectrode(electrode, CPolar3D(1, 45, 0));
  // The pointers returned by the Create calls are not freed here: each montage stays with the one
  // that created it.
  CRecordingMontage* eeg = montage.CreateRecordingMontage();
  eeg->SetMontageName("EEG");
  eeg->AddChannel("C3", "A2", 1, 1, 256, 0xFF, 0, "");
  eeg->AddChannel("C4", "A2", 1, 1, 256, 0xFF, 0, "");
  CReformatedMontage* diff = eeg->CreateReformatedMontage();
  diff->SetMontageName("Diff");
  diff->AddGlobal("M", "(C3+C4)/2");
  // The channel's formula uses the global M added on the line before, so the reformatted montage
  // is tested with a dependency inside it.
  diff->AddChannel("C3-M", "C3-M", 1);
}

// The object stream of an object as the catalogue keeps a montage.
std::vector<BYTE> MontageStreamOf(const CObject* object) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  ar.WriteObject(object);
  // Closing the archive writes its buffered rest to the file; before that the length would be too
  // short.
  ar.Close();
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  // Writing left the position at the end, where Read would deliver nothing.
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

class MontageRecord : public cattest::EngineTest {
 protected:
  MontageRecord() : EngineTest("qm_montagerecord") {}
  void SetUp() override {
    EngineTest::SetUp();
    if (!Ready()) return;
    CreateTables();
  }
  // A row written by the statement, with the stream's bytes (or NULL) as "Data".
  void InsertRow(const char* id, const char* name, const std::vector<BYTE>* data) {
    // The stream is passed as a parameter because it is binary and cannot stand in the statement's
    // text. A null pointer stores NULL, which is different from an empty stream.
    m_db.Execute("INSERT INTO PhyMontage (DbObjId, DbOwnerId, MontageName, Data) VALUES (?, 'PAT-1', ?, ?)", 0,
                 {Ado::Value(id), Ado::Value(name), data ? Ado::Value(*data) : Ado::Value::MakeNull()});
  }
  // Update puts the new row's id into the montage, which is why the montage is not const and the
  // id can be returned from it.
  CString Store(CMontageSet& set, CMontage& montage) {
    EXPECT_EQ(set.AddNew(), 1);
    EXPECT_EQ(set.Update(&montage), 1);
    return montage.GetDbObjId();
  }
};

TEST_P(MontageRecord, DataRoundTripsTheWholeMontage) {
  CMontageSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  CMontage montage;
  FillMontage(montage, "Schlaf");
  montage.SetDbOwnerId("PAT-1");
  const CString id = Store(set, montage);

  // The set is queried again so that the comparison uses what the table returns and not what the
  // set still holds from writing.
  ASSERT_EQ(set.RequerySet(nullptr), 1);
  CMontage back;
  EXPECT_EQ(set.Retrieve(&back), 1);
  EXPECT_TRUE(back == montage);
  EXPECT_STREQ(back.GetMontageName(), "Schlaf");
  EXPECT_STREQ(back.GetDbOwnerId(), "PAT-1");
  EXPECT_STREQ(back.GetDbObjId(), id);
  ASSERT_EQ(back.GetNumRecordingMontages(), montage.GetNumRecordingMontages());
  // Equal counts could both be zero, so this also makes sure that index 0 exists before it is used
  // below.
  ASSERT_GT(back.GetNumRecordingMontages(), 0u);
  ASSERT_EQ(back.GetRecordingMontageAt(0)->GetNumReformatedMontages(),
            montage.GetRecordingMontageAt(0)->GetNumReformatedMontages());
  ASSERT_GT(back.GetRecordingMontageAt(0)->GetNumReformatedMontages(), 0u);
  EXPECT_STREQ(back.GetRecordingMontageAt(0)->GetReformatedMontageAt(0)->GetMontageName(),
               montage.GetRecordingMontageAt(0)->GetReformatedMontageAt(0)->GetMontageName());
  // The recording montage must point back to the object that was filled, not to some temporary one
  // used while reading the stream.
  EXPECT_EQ(back.GetRecordingMontageAt(0)->GetPhysicalMontage(), &back);
  EXPECT_EQ(Stored("PhyMontage", "MontageName"), "Schlaf");

  // A CMontage is streamed as a physical montage.
  CPhysicalMontage plain;
  FillMontage(plain, "Schlaf");
  CMontage fromStream;
  const std::vector<BYTE> bytes = MontageStreamOf(&plain);
  EXPECT_EQ(fromStream.ReadMontageData(bytes.data(), bytes.size()), 1);
  // The montage read from the bare stream has neither owner nor id, yet equals the one from the
  // row: the comparison leaves both out.
  EXPECT_TRUE(fromStream == back);
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(MontageRecord, RowsWithoutDataOrWithAnotherNameReadAsTheRowSays) {
  CPhysicalMontage streamed;
  FillMontage(streamed, "ImStrom");
  const std::vector<BYTE> bytes = MontageStreamOf(&streamed);
  InsertRow("M-NULL", "Leer", nullptr);
  InsertRow("M-NAME", "InDerZeile", &bytes);
  CMontageSet set(&m_db);
  // Sorting by id puts "M-NAME" before "M-NULL", the order in which the test reads them.
  set.SetSort("DbObjId");
  ASSERT_EQ(set.OpenSet(), 1);

  CMontage kept;
  FillMontage(kept, "Vorher");
  EXPECT_EQ(set.Retrieve(&kept), 1);
  EXPECT_STREQ(kept.GetDbObjId(), "M-NAME");
  EXPECT_STREQ(kept.GetMontageName(), "ImStrom") << "the stream's name wins";

  ASSERT_EQ(set.DbGotoNext(), 1);
  CMontage before;
  FillMontage(before, "Vorher");
  // Gives the reused object a known content again, so that the next Retrieve shows what a row
  // without data leaves in place.
  kept = before;
  EXPECT_EQ(set.Retrieve(&kept), 1);
  EXPECT_STREQ(kept.GetDbObjId(), "M-NULL");
  EXPECT_STREQ(kept.GetDbOwnerId(), "PAT-1");
  EXPECT_STREQ(kept.GetMontageName(), "Leer");
  // The row has replaced the name; setting it back allows a comparison of everything else with the
  // untouched montage.
  kept.SetMontageName("Vorher");
  EXPECT_TRUE(kept == before) << "only name, owner and ids change";
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(MontageRecord, DamagedDataIsRefusedWithTheMontageUnchanged) {
  CPhysicalMontage streamed;
  FillMontage(streamed, "Ganz");
  std::vector<BYTE> truncated = MontageStreamOf(&streamed);
  // Half the length ends the stream in the middle of the object, so the reader runs out of bytes.
  truncated.resize(truncated.size() / 2);
  // An object stream of another class (a recording montage alone).
  CPhysicalMontage owner;
  FillMontage(owner, "Andere");
  // This stream is complete and well formed but holds an object of the wrong class, which has to
  // be refused just the same.
  std::vector<BYTE> otherClass = MontageStreamOf(owner.GetRecordingMontageAt(0));

  for (const std::vector<BYTE>* data : {&truncated, &otherClass}) {
    // Leaves the damaged row as the only one, so that the freshly opened set stands on it.
    m_db.Execute("DELETE FROM PhyMontage");
    InsertRow("M-BAD", "Kaputt", data);
    CMontageSet set(&m_db);
    ASSERT_EQ(set.OpenSet(), 1);
    CMontage montage;
    FillMontage(montage, "Vorher");
    CPhysicalMontage before;
    // The expected montage carries the row's name "Kaputt" and not "Vorher": the name has already
    // been taken from the row when the stream fails, while electrodes and channels stay as they
    // were.
    FillMontage(before, "Kaputt");
    EXPECT_TRUE(testsupport::Raises<CArchiveException>([&] { set.Retrieve(&montage); }));
    EXPECT_TRUE(montage == before) << "nothing of the stream is taken";
  }
  // A stream holding the null object is no montage.
  const BYTE nullObject[] = {0x00, 0x00};
  CMontage montage;
  // Unlike a damaged stream, the null object raises no exception; it is answered with 0.
  EXPECT_EQ(montage.ReadMontageData(nullObject, sizeof nullObject), 0);
}

TEST_P(MontageRecord, ChangedMontageIsToldFromAnEqualOne) {
  CMontageSet set(&m_db);
  ASSERT_EQ(set.OpenSet(), 1);
  CMontage montage;
  FillMontage(montage, "Schlaf");
  Store(set, montage);
  ASSERT_EQ(set.RequerySet(nullptr), 1);
  EXPECT_EQ(set.IsPhyMtgChanged(&montage), 0);
  // The change is made in memory only, so the stored row still holds three electrodes against four
  // here.
  montage.AddElectrode("O2", CPolar3D(1, 90, 200));
  EXPECT_EQ(set.IsPhyMtgChanged(&montage), 1);

  montage.SetDbOwnerId(std::string(32, 'o').c_str());
  EXPECT_EQ(m_reports.Reports(), 0);
  // The owner id may have 32 characters without a report. With 33 there is one report, but the
  // value is still kept whole.
  montage.SetDbOwnerId(std::string(33, 'o').c_str());
  EXPECT_EQ(m_reports.Reports(), 1);
  EXPECT_EQ(std::string(montage.GetDbOwnerId()), std::string(33, 'o'));
}

TEST_P(MontageRecord, ListingSetReachesTheRowThroughASecondSet) {
  CPhyMtgSet list(&m_db);
  list.SetSort("MontageName");
  // The statement leaves out "Data", so the listing stays light and the montage itself has to come
  // from the second set.
  ASSERT_EQ(list.OpenSet("SELECT DbObjId, DbObjCreated, DbObjModified, DbOwnerId, MontageName FROM PhyMontage",
                         nullptr),
            1);
  CMontage first;
  FillMontage(first, "Alpha");
  EXPECT_EQ(list.AddNewPhyMtg(&first), 1);
  // The row was written through the second set, so the listing sees it only after querying again.
  ASSERT_EQ(list.RequerySet(nullptr), 1);
  ASSERT_EQ(list.DbGetCount(0), 1u);

  EXPECT_EQ(list.GetFieldAt("MontageName"), "Alpha");
  // The qualified call goes past the override in CPhyMtgSet and asks the listing's own columns.
  EXPECT_EQ(list.CAdoRecordSet::GetFieldAt("Data"), "") << "the listing's statement does not select it";

  CMontage read;
  // The whole montage comes back although the listing's statement does not contain its data.
  EXPECT_EQ(list.Retrieve(&read), 1);
  EXPECT_TRUE(read == first);
  EXPECT_STREQ(read.GetDbObjId(), first.GetDbObjId());

  // Not edited through itself.
  EXPECT_EQ(list.AddNew(), 0);
  // The inherited ways of editing all answer 0 here; changes go through AddNewPhyMtg and
  // EditPhyMtg instead.
  EXPECT_EQ(list.Edit(), 0);
  EXPECT_EQ(list.SetFieldAt("MontageName", "Beta"), 0);
  EXPECT_EQ(list.Update(&read), 0);

  read.AddElectrode("O2", CPolar3D(1, 90, 200));
  EXPECT_EQ(list.EditPhyMtg(&read), 1);
  CMontageSet full(&m_db);
  ASSERT_EQ(full.OpenSet(), 1);
  CMontage edited;
  full.Retrieve(&edited);
  EXPECT_EQ(edited.GetNumElectrodes(), first.GetNumElectrodes() + 1);
  // Still one row: the edit changed the existing row and did not add a second.
  EXPECT_EQ(full.DbGetCount(0), 1u);

  // "Data" in any case comes from the second set, the stored bytes whole (NULs and trailing blanks kept).
  const std::vector<BYTE> stored = {'M', 0, 0xFF, 0x80, 'x', 0, ' ', '\r', '\n'};
  m_db.Execute("UPDATE PhyMontage SET Data = ?", 0, {Ado::Value(stored)});
  for (const char* column : {"DATA", "data"}) {
    const CString text = list.GetFieldAt(column);
    // The bytes are taken by pointer and length, because the value contains NULs and reading it as
    // a plain C string would stop after the "M".
    EXPECT_TRUE(std::vector<BYTE>(text.GetString(), text.GetString() + text.GetLength()) == stored) << column;
  }

  // A row gone meanwhile.
  m_db.Execute("DELETE FROM PhyMontage");
  // The listing still stands on the row it fetched earlier, but the second set no longer finds it:
  // the column reads empty, and both reading and editing return 0.
  EXPECT_EQ(list.GetFieldAt("Data"), "");
  EXPECT_EQ(list.Retrieve(&read), 0);
  EXPECT_EQ(list.EditPhyMtg(&read), 0);
  CPhyMtgSet clone(&m_db, &list);
  // A set constructed from another set refuses to add a montage.
  EXPECT_EQ(clone.AddNewPhyMtg(&first), 0);
  // None of these refusals counts as a report; the result codes are the whole answer.
  EXPECT_EQ(m_reports.Reports(), 0);
}

CATTEST_ENGINES(MontageRecord);

}  // namespace
