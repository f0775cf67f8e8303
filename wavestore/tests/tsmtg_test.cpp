// The review variants: the channel cross-walk of CTraceScopeRefMtg through every channel edit, the copies
// made by CTraceScopeRecMtg, and both through the object stream.
#include "wavestore/model/tsmtg.h"

#include <memory>
#include <vector>

#include "archivebytes.h"
#include "montagefixture.h"
#include "montagetest.h"
#include "platform/base/exceptions.h"
#include "testsupport/raises.h"

using namespace wstest;

namespace {

using Walk = std::vector<WORD>;
// The cross-walk gives this value for a channel without an original, for an original that is no
// longer shown and for an index beyond the channels.
constexpr WORD kGone = 0xFFFF;

// A recording montage on C3, C4, Fp1 and F3 (A2, 256 Hz) with the display montage "Disp" of the channels
// A (C3), B (C4), C (Fp1).
class ReviewMontage : public ReportCounting {
 protected:
  // F3 is recorded but not displayed, which leaves the tests an electrode with a valid formula for
  // the channels they add.
  void SetUp() override {
    FillPhysicalMontage(physical_);
    plain_ = physical_.CreateRecordingMontage();
    plain_->SetBaseFrequency(256);
    for (const char* e : {"C3", "C4", "Fp1", "F3"}) ASSERT_EQ(plain_->AddChannel(e, "A2", 1, 1, 256, 0, 0, ""), 1);
    CReformatedMontage* disp = plain_->CreateReformatedMontage();
    disp->SetMontageName("Disp");
    ASSERT_EQ(disp->AddChannel("A", "C3", 0), 1);
    ASSERT_EQ(disp->AddChannel("B", "C4", 0), 1);
    ASSERT_EQ(disp->AddChannel("C", "Fp1", 0), 1);
    // The variant copies the montages as they stand at the assignment, so "Disp" has to be
    // complete first; later changes to plain_ reach review_ only through another assignment.
    review_ = std::make_unique<CTraceScopeRecMtg>(&physical_);
    *review_ = *plain_;
  }
  CTraceScopeRefMtg* Ref(CRecordingMontage& m, int index = 0) {
    CReformatedMontage* ref = m.GetReformatedMontageAt(index);
    EXPECT_TRUE(ref->IsKindOf(RUNTIME_CLASS(CTraceScopeRefMtg)));
    return static_cast<CTraceScopeRefMtg*>(ref);
  }
  // Reads one entry for each present channel, so comparing the result with a Walk checks the
  // channel count too.
  static Walk NewToOrg(const CTraceScopeRefMtg* ref) {
    Walk out;
    for (UINT c = 0; c < ref->GetNumChannels(); ++c) out.push_back(ref->GetChanCrsWlkNewToOrg(static_cast<WORD>(c)));
    return out;
  }
  CPhysicalMontage physical_;
  CRecordingMontage* plain_ = nullptr;
  std::unique_ptr<CTraceScopeRecMtg> review_;
};

// Starts from A, B, C with the walk 0, 1, 2. Entry n of the walk names the original position of
// the channel now at n, and OrgToNew looks the other way.
TEST_F(ReviewMontage, TheCrossWalkFollowsEveryChannelEdit) {
  CTraceScopeRefMtg* ref = Ref(*review_);
  EXPECT_EQ(ref->GetRecordingMontage(), review_.get());
  EXPECT_EQ(NewToOrg(ref), (Walk{0, 1, 2}));

  // The new channel takes position 1 and pushes B and C back, so original 1 is now found at 2.
  ASSERT_EQ(ref->InsertChannel(1, "X", "F3", 0), 1);
  EXPECT_EQ(NewToOrg(ref), (Walk{0, kGone, 1, 2}));
  EXPECT_EQ(ref->GetChanCrsWlkOrgToNew(1), 2);
  // Deleting A removes its entry and moves the others forward; the inserted X keeps kGone at
  // position 0, and original 0 has no new position any more.
  ASSERT_EQ(ref->DeleteChannel(0), 1);
  EXPECT_EQ(NewToOrg(ref), (Walk{kGone, 1, 2}));
  EXPECT_EQ(ref->GetChanCrsWlkOrgToNew(0), kGone);

  // Each edit on A, B, C: the edit, then the cross-walk after it.
  CWordArray order;
  // Entry i names the channel that moves to position i: 2, 0, 1 makes A, B, C into C, A, B. As the
  // walk was 0, 1, 2 before, it then equals the order.
  for (WORD p : {2, 0, 1}) order.Add(p);
  struct Case {
    const char* edit;
    int (*run)(CTraceScopeRefMtg&, const CWordArray&);
    Walk walk;
  } cases[] = {
      {"swap", [](CTraceScopeRefMtg& m, const CWordArray&) { return m.SwapChannel(1, 2); }, {0, 2, 1}},
      {"move", [](CTraceScopeRefMtg& m, const CWordArray& o) { return m.MoveChannel(o); }, {2, 0, 1}},
      {"replace", [](CTraceScopeRefMtg& m, const CWordArray&) { return m.ReplaceChannel(1, "Y", "F3", 0); }, {0, 1, 2}},
      {"add", [](CTraceScopeRefMtg& m, const CWordArray&) { return m.AddChannel("Z", "F3", 0); }, {0, 1, 2, kGone}},
  };
  // The assignment puts back A, B, C and the walk 0, 1, 2, so the edits do not add up. The last
  // case leaves A, B, C, Z for the checks after the loop. A replaced channel keeps its origin,
  // although its label and formula are new.
  for (const Case& c : cases) {
    *ref = *plain_->GetReformatedMontageAt(0);
    EXPECT_EQ(c.run(*ref, order), 1) << c.edit;
    EXPECT_EQ(NewToOrg(ref), c.walk) << c.edit;
  }
  EXPECT_STREQ(ref->GetLabel(3), "Z");

  // Refused edits leave the cross-walk alone; an order entry beyond the channels raises.
  EXPECT_EQ(ref->InsertChannel(0, "Bad", "C3+Nope", 0), 0);
  EXPECT_EQ(ref->ReplaceChannel(9, "Bad", "C3", 0), 0);
  // Brings the order to four entries, one for each present channel; with the next line it reads 7,
  // 0, 1, 1, and 7 lies beyond the last position, 3.
  order.Add(1);
  order.SetAt(0, 7);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { ref->MoveChannel(order); }));
  EXPECT_EQ(NewToOrg(ref), (Walk{0, 1, 2, kGone}));
  EXPECT_EQ(ref->GetChanCrsWlkNewToOrg(4), kGone);
  EXPECT_EQ(Reports(), 2);  // the replacement and the look-up beyond the channels

  // Takes the present channels as the originals, so Z, which had none, becomes original 3.
  ref->ResetChanCrsWlk();
  EXPECT_EQ(NewToOrg(ref), (Walk{0, 1, 2, 3}));
  ref->Empty();
  EXPECT_EQ(ref->GetNumChannels(), 0u);
  // Label and formula are those of the first A, yet the channel counts as new: the origin follows
  // the edits, not the names.
  ASSERT_EQ(ref->InsertChannel(0, "A", "C3", 0), 1);
  EXPECT_EQ(NewToOrg(ref), (Walk{kGone}));
}

TEST_F(ReviewMontage, AssignmentMakesVariantsAndCopiesTheirCrossWalks) {
  CReformatedMontage* second = plain_->CreateReformatedMontage();
  second->SetMontageName("Two");
  ASSERT_EQ(second->AddChannel("F", "F3", 0), 1);
  *review_ = *plain_;
  // The variant already held "Disp" from SetUp; two montages and not three show that assigning
  // replaces the old ones.
  ASSERT_EQ(review_->GetNumReformatedMontages(), 2u);
  EXPECT_EQ(review_->GetPhysicalMontage(), &physical_);
  EXPECT_EQ(*review_, *plain_);
  EXPECT_EQ(NewToOrg(Ref(*review_, 0)), (Walk{0, 1, 2}));
  EXPECT_EQ(NewToOrg(Ref(*review_, 1)), (Walk{0}));

  // Swapping the outer channels turns 0, 1, 2 into 2, 1, 0, and deleting the middle one leaves 2,
  // 0. A walk that is neither in order nor complete tells a copied one from one built anew.
  ASSERT_EQ(Ref(*review_, 0)->SwapChannel(0, 2), 1);
  ASSERT_EQ(Ref(*review_, 0)->DeleteChannel(1), 1);
  CTraceScopeRecMtg copy;
  copy = *review_;
  // The physical montage is not taken over with the contents: copy was made without one and stays
  // so.
  EXPECT_EQ(copy.GetPhysicalMontage(), nullptr);
  EXPECT_EQ(NewToOrg(Ref(copy, 0)), (Walk{2, 0}));
  EXPECT_EQ(Ref(copy, 0)->GetRecordingMontage(), &copy);
  EXPECT_EQ(NewToOrg(Ref(copy, 1)), (Walk{0}));

  // The plain assignment starts afresh.
  CTraceScopeRecMtg fresh;
  // The cast picks the assignment from the base class, which numbers the two remaining channels 0,
  // 1 instead of copying 2, 0.
  fresh = static_cast<const CRecordingMontage&>(*review_);
  EXPECT_EQ(NewToOrg(Ref(fresh, 0)), (Walk{0, 1}));
}

TEST_F(ReviewMontage, VariantsReadFromAStreamRefuseEditsUntilAssigned) {
  Ref(*review_)->SetMontageName("Review");
  review_->SetMontageName("Rev");
  // review_ has to let go of the montage before physical_ takes it in; taken stays usable for the
  // comparison with the montage read back.
  CRecordingMontage* taken = review_.release();
  ASSERT_EQ(physical_.AddRecordingMontage(taken), 1);
  Bytes bytes = ArchiveBytes([&](CArchive& ar) { ar.WriteObject(&physical_); });

  CMemFile file;
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  std::unique_ptr<CObject> object(ar.ReadObject(RUNTIME_CLASS(CPhysicalMontage)));
  ar.Close();
  auto* read = static_cast<CPhysicalMontage*>(object.get());
  CRecordingMontage* rev = read->GetRecordingMontage("Rev");
  ASSERT_NE(rev, nullptr);
  EXPECT_STREQ(rev->GetRuntimeClass()->m_lpszClassName, "CTraceScopeRecMtg");
  EXPECT_STREQ(rev->GetReformatedMontageAt(0)->GetRuntimeClass()->m_lpszClassName, "CTraceScopeRefMtg");
  CTraceScopeRefMtg* ref = Ref(*rev);
  EXPECT_EQ(ref->GetNumChannels(), 3u);
  EXPECT_EQ(*rev, *taken);

  // Reading restores the channels but no cross-walk: both look-ups give kGone, and edits return 0
  // and change nothing until an assignment sets the walk up.
  EXPECT_EQ(ref->GetChanCrsWlkNewToOrg(0), kGone);
  EXPECT_EQ(ref->GetChanCrsWlkOrgToNew(0), kGone);
  EXPECT_EQ(ref->DeleteChannel(0), 0);
  EXPECT_EQ(ref->AddChannel("D", "F3", 0), 0);
  EXPECT_EQ(ref->GetNumChannels(), 3u);
  EXPECT_GT(Reports(), 0);

  *ref = *plain_->GetReformatedMontageAt(0);
  EXPECT_EQ(ref->DeleteChannel(0), 1);
  EXPECT_EQ(NewToOrg(ref), (Walk{1, 2}));
}

}  // namespace
