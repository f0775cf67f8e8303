// Montages through the clipboard, as the montage editors copy and paste them between programs, and what a
// damaged or foreign clipboard stream gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archivist/storage/kvtclipboard.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/testdriver.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"

namespace {

// Copies montages to the clipboard and reads them back, comparing the blocks offered with a stream
// archived on the side. The fixture builds a physical montage with a recording montage and a
// reformatted one below it, and holds the clipboard open from SetUp to TearDown, so the tests call
// the clipboard functions without opening it. A test either copies with KvtSetClipboardData or
// places a hand-made block under a class's format, then reads with KvtGetClipboardData. What is
// read is a tree of its own, which the test deletes from its physical montage.
std::string BlockBytes(HGLOBAL block) {
  const char* data = static_cast<const char*>(GlobalLock(block));
  std::string bytes(data, GlobalSize(block));
  GlobalUnlock(block);
  return bytes;
}

std::string StreamOf(const CObject* object) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  ar.WriteObject(object);
  // Closing flushes the archive's buffer into the file, so the length below must be taken after
  // it; the file then stands at its end and has to be rewound before reading.
  ar.Close();
  const auto length = static_cast<UINT>(file.GetLength());
  std::string bytes(length, '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), length);
  return bytes;
}

// The caller owns the block until SetClipboardData accepts it; from then on the clipboard does.
// For empty bytes the copy is skipped, as a block of size 0 has no memory to lock.
HGLOBAL BlockOf(const std::string& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!bytes.empty()) std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// A reformatted montage read alone came with its recording and physical montages, and the physical
// montage owns the others.
void DeletePasted(CObject* object) {
  // The cast is unchecked, so callers pass only what they know to be a reformatted montage. A
  // failed ASSERT leaves just this helper, with nothing deleted.
  auto* montage = static_cast<CReformatedMontage*>(object);
  ASSERT_NE(montage->GetRecordingMontage(), nullptr);
  ASSERT_NE(montage->GetRecordingMontage()->GetPhysicalMontage(), nullptr);
  delete montage->GetRecordingMontage()->GetPhysicalMontage();
}

class ObjectClipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    for (const char* name : {"C3", "C4", "A2"}) m_physical.AddElectrode(name, CPolar3D(1, 45, 0));
    CRecordingMontage* eeg = m_physical.CreateRecordingMontage();
    eeg->SetMontageName("EEG");
    eeg->SetBaseFrequency(256);
    eeg->AddChannel("C3", "A2", 1, 1, 256, 0xFF, 0, "");
    eeg->AddChannel("C4", "A2", 1, 1, 256, 0xFF00, 2, "HP");
    m_montage = eeg->CreateReformatedMontage();
    m_montage->SetMontageName("Diff");
    m_montage->AddChannel("C3-C4", "C3-C4", 1);
    // EmptyClipboard works only while the clipboard is open. Emptying it here keeps formats from
    // earlier tests or programs out of the lookups and counts.
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
  }
  void TearDown() override {
    EmptyClipboard();
    CloseClipboard();
  }

  // Held by value, it takes the fixture's montages with it at the end; m_montage only points into
  // this tree and is not deleted by a test.
  CPhysicalMontage m_physical;
  CReformatedMontage* m_montage = nullptr;
};

TEST_F(ObjectClipboard, MontageIsFoundUnderItsClassAndEveryBase) {
  ASSERT_EQ(KvtSetClipboardData(m_montage), 1);
  const std::string stream = StreamOf(m_montage);

  // The object's own class must stay first: the loop tells the two kinds of block apart by
  // comparing with classes[0].
  const CRuntimeClass* const classes[] = {RUNTIME_CLASS(CReformatedMontage), RUNTIME_CLASS(CLogicalMontage),
                                          RUNTIME_CLASS(CObject)};
  for (const CRuntimeClass* asked : classes) {
    SCOPED_TRACE(asked->m_lpszClassName);
    const std::string block = BlockBytes(GetClipboardData(KvtGetClipboardFormat(asked)));
    // The block under the object's own class may be longer than the stream, so only its first
    // stream.size() bytes are compared.
    if (asked == classes[0]) {
      EXPECT_GE(block.size(), stream.size()) << "the memory file's block, grown in steps";
      EXPECT_EQ(block.substr(0, stream.size()), stream);
    } else {
      EXPECT_EQ(block, stream) << "a base class's copy is exactly the stream";
    }
    // Asking for a base class still gives the full reformatted montage; its kind is asserted
    // before the cast that relies on it.
    CObject* pasted = KvtGetClipboardData(asked);
    ASSERT_NE(pasted, nullptr);
    ASSERT_TRUE(pasted->IsKindOf(RUNTIME_CLASS(CReformatedMontage)));
    auto* montage = static_cast<CReformatedMontage*>(pasted);
    EXPECT_STREQ(montage->GetMontageName(), "Diff");
    ASSERT_EQ(montage->GetNumChannels(), 1u);
    EXPECT_STREQ(montage->GetFormula(0), "C3-C4");
    EXPECT_STREQ(montage->GetRecordingMontage()->GetMontageName(), "EEG");
    DeletePasted(pasted);
  }
}

TEST_F(ObjectClipboard, EachPasteReadsAnIndependentObject) {
  ASSERT_EQ(KvtSetClipboardData(m_montage), 1);
  CObject* first = KvtGetClipboardData(RUNTIME_CLASS(CReformatedMontage));
  CObject* second = KvtGetClipboardData(RUNTIME_CLASS(CReformatedMontage));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  // Renaming one and finding the old name in the other shows that the two pastes share no state.
  // Each also brought its own physical montage, so both are deleted below.
  static_cast<CReformatedMontage*>(first)->SetMontageName("Changed");
  EXPECT_STREQ(static_cast<CReformatedMontage*>(second)->GetMontageName(), "Diff");
  DeletePasted(first);
  DeletePasted(second);
}

TEST_F(ObjectClipboard, MissingFormatLeavesTheClipboardAsItWas) {
  ASSERT_EQ(KvtSetClipboardData(m_montage), 1);
  const int formats = CountClipboardFormats();
  const std::string before = BlockBytes(GetClipboardData(KvtGetClipboardFormat(RUNTIME_CLASS(CReformatedMontage))));
  // A recording montage is no base class of the reformatted one, so the copy placed nothing under
  // its format. The count would show a format added by the failed read, the bytes a changed block.
  EXPECT_EQ(KvtGetClipboardData(RUNTIME_CLASS(CRecordingMontage)), nullptr);
  EXPECT_EQ(CountClipboardFormats(), formats);
  EXPECT_EQ(BlockBytes(GetClipboardData(KvtGetClipboardFormat(RUNTIME_CLASS(CReformatedMontage)))), before);
}

TEST_F(ObjectClipboard, FormatIsRegisteredOnceUnderTheClassName) {
  const UINT format = KvtGetClipboardFormat(RUNTIME_CLASS(CRecordingMontage));
  // Registered formats are numbered from 0xC000 up, apart from the predefined ones.
  EXPECT_GE(format, 0xC000u);
  EXPECT_EQ(KvtGetClipboardFormat(RUNTIME_CLASS(CRecordingMontage)), format);
  // Another program registers the name and gets the same number.
  EXPECT_EQ(RegisterClipboardFormat("CRecordingMontage"), format);
  char name[64] = {};
  GetClipboardFormatName(format, name, sizeof name);
  EXPECT_STREQ(name, "CRecordingMontage");
  EXPECT_NE(KvtGetClipboardFormat(RUNTIME_CLASS(CReformatedMontage)), format);
}

// Streams from outside under the recording montage's format: none of them gives an object, and nothing
// read from them is left behind (the sanitizer build sees leaks).
TEST_F(ObjectClipboard, ForeignAndDamagedStreamsGiveNothing) {
  CStatusGroup group("{1}", "Gruppe", "", 1, 0, 0, 0, "", 0, 0, 1, 0);
  std::string unknown = StreamOf(m_montage->GetRecordingMontage());
  const size_t at = unknown.find("CRecordingMontage");
  ASSERT_NE(at, std::string::npos);
  // Only the second letter changes, giving "CXecordingMontage": the length stays right and the
  // rest of the stream stays in place, so the name alone makes it fail.
  unknown[at + 1] = 'X';
  const std::string whole = StreamOf(m_montage->GetRecordingMontage());
  // The last case passes its length of 6 explicitly, since its zero byte would end a C string
  // after 3 bytes.
  const struct {
    const char* what;
    std::string bytes;
  } kCases[] = {
      {"another class", StreamOf(&group)},
      {"a class nobody knows", unknown},
      {"cut short", whole.substr(0, whole.size() / 2)},
      {"empty", std::string()},
      {"a class record claiming a long name", std::string("\xFF\xFF\x01\x00\xFF\x7F", 6)},
  };
  const UINT format = KvtGetClipboardFormat(RUNTIME_CLASS(CRecordingMontage));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(format, BlockOf(c.bytes)), nullptr);
    CObject* pasted = KvtGetClipboardData(RUNTIME_CLASS(CRecordingMontage));
    EXPECT_EQ(pasted, nullptr);
    // Does nothing on the expected null; it frees the object should a case wrongly give one.
    delete pasted;
  }
  // The whole stream reads, so the cases above failed for what they changed.
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_NE(SetClipboardData(format, BlockOf(whole)), nullptr);
  CObject* pasted = KvtGetClipboardData(RUNTIME_CLASS(CRecordingMontage));
  ASSERT_NE(pasted, nullptr);
  delete static_cast<CRecordingMontage*>(pasted)->GetPhysicalMontage();
}

}  // namespace
