// Sections and events of BMSI recordings: from ".PTR" lines, ".TAG" marks or the default section to
// samples and clock times, and on to status groups and items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmsifixture.h"
#include "stsfixture.h"
#include "wavestore/formats/bmsi/bmsievents.h"
#include "wavestore/formats/bmsi/bmsimontage.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

using namespace wstest::bmsigen;
using wstest::Bytes;

namespace {

// Type 11, 20 channels at 200 Hz: blocks of 40 samples in 820 bytes; 200 blocks hold 8,000 samples.
constexpr LONGLONG kHeader = 796;
constexpr LONG kHeaderL = 796;
constexpr LONG kBlock = 820;
constexpr LONGLONG kDataLength = 200LL * kBlock;
const char kSpikeDetection[] = "6F69D0AB-5C98-496C-81F7-577C816CFF6F";

// Clock times are compared to the millisecond, the resolution of a date-time.
double Seconds(const CSDateTime& a, const CSDateTime& b) { return static_cast<double>(a - b); }

class BmsiEvents : public ::testing::Test {
 protected:
  bmsi::CEventCollector Collector(LONGLONG dataLength = kDataLength) const {
    return bmsi::CEventCollector(bmsi::CDataLayout(2, 20, 200), dataLength, 200);
  }
  // The items of the group with that identifier, in the file's order.
  std::vector<const CStatusItem*> Items(const char* id) const {
    std::vector<const CStatusItem*> items;
    for (UINT i = 0; i < sts_.GetNumStatusItems(); ++i)
      if (sts_.GetStatusItemAt(i)->GetGroup()->GetGroupID() == id) items.push_back(sts_.GetStatusItemAt(i));
    return items;
  }

  const CSDateTime start_{1998, 1, 7, 10, 5, 30, 0};
  const CSDateTime midnight_{1998, 1, 7, 0, 0, 0, 0};
  const CSDateTime epoch_{1970, 1, 1, 0, 0, 0, 0};
  wstest::CTestStsFile sts_{"/nonexistent/TEST.STS"};
  CString error_;
};

TEST_F(BmsiEvents, PtrWhoseFirstLineIsNotTheFirstSampleGivesTheDefaultSection) {
  bmsi::CEventCollector collector = Collector();
  bool complete = false;
  const std::string text = PtrText({{3000, kHeader + 100, 1}, {3600, kHeader + 160 * kBlock, 1}});
  const auto lines = bmsi::ParsePtrFile(bmsi::CByteView(Bytes(text.begin(), text.end())), complete);
  ASSERT_EQ(lines.size(), 2u);
  collector.AddPtrSections(lines, complete, kHeader, start_);
  EXPECT_TRUE(collector.GetEvents().empty());
  collector.AddDefaultSection(start_);
  ASSERT_EQ(collector.GetEvents().size(), 1u);
  const bmsi::SEventInfo& section = collector.GetEvents()[0];
  EXPECT_EQ(section.nKind, bmsi::kSectionKind);
  EXPECT_EQ(section.nBeginSample, 0);
  EXPECT_EQ(section.nEndSample, 7935);  // the last sample of the record before the one of the last byte
  EXPECT_NEAR(Seconds(section.dtBegin, start_), 0, 1e-3);
  EXPECT_NEAR(Seconds(section.dtEnd, start_), 7935 / 200.0, 1e-3);
  collector.AddDefaultSection(start_);  // only when there is no entry
  EXPECT_EQ(collector.GetEvents().size(), 1u);
}

TEST_F(BmsiEvents, PtrSectionsGivePhysicalSectionItems) {
  bmsi::CEventCollector collector = Collector();
  collector.AddPtrSections({{3000, kHeaderL, 1}, {3600, kHeaderL + (160 * kBlock), 2}},
                           true, kHeader, start_);
  ASSERT_EQ(collector.GetEvents().size(), 2u);
  EXPECT_EQ(collector.GetEvents()[0].nEndSample, 6335);
  ASSERT_TRUE(bmsi::InitStatusEvents(sts_, collector.GetEvents(), error_)) << static_cast<LPCSTR>(error_);

  const CStatusGroup* physical = bmsi::GroupExists(sts_, 0, nullptr, StsGroupId::kRecordingStart);
  ASSERT_NE(physical, nullptr);
  EXPECT_EQ(physical->GetGroupName(), GetDefaultGroupName(StsGroupId::kRecordingStart));
  EXPECT_EQ(physical->GetGroupDescription(), GetDefaultGroupDesc(StsGroupId::kRecordingStart));
  EXPECT_EQ(physical->GetGroupChannelType(), UINT(-1));
  const auto starts = Items(StsGroupId::kRecordingStart);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0]->GetBeginSample(), 0);
  EXPECT_EQ(starts[0]->GetEndSample(), 0);
  EXPECT_NEAR(Seconds(starts[0]->GetBeginTime(), midnight_), 3000, 1e-3);
  EXPECT_EQ(starts[1]->GetBeginSample(), 6400);
  EXPECT_NEAR(Seconds(starts[1]->GetBeginTime(), midnight_), 3600, 1e-3);
  EXPECT_NEAR(Seconds(starts[1]->GetEndTime(), midnight_), 3600, 1e-3);

  // Code 1 and code 2 select their groups; sections span their samples.
  const auto samples = Items(StsGroupId::kSampleSection);
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0]->GetEndSample(), 6335);
  EXPECT_EQ(samples[0]->GetGroup()->GetGroupName(), GetDefaultGroupName(StsGroupId::kSampleSection));
  EXPECT_EQ(samples[0]->GetGroup()->GetGroupExtent(), 1u);
  EXPECT_EQ(samples[0]->GetGroup()->GetGroupAccess(), 0u);
  EXPECT_EQ(samples[0]->GetColor(), 0x00FF00u);
  const auto spikes = Items("232B1F0E-D9CB-4307-A22D-DA11A500A484");
  ASSERT_EQ(spikes.size(), 1u);
  EXPECT_EQ(spikes[0]->GetGroup()->GetGroupName(), "Spike Section");
  EXPECT_EQ(spikes[0]->GetBeginSample(), 6400);
  EXPECT_EQ(spikes[0]->GetEndSample(), 7935);
}

TEST_F(BmsiEvents, PtrReadingStopsAtTimesGoingBackOrLinesWithoutNumbers) {
  // A line whose time is not later extends the section before it to the end of the data.
  bmsi::CEventCollector back = Collector();
  back.AddPtrSections({{3000, kHeaderL, 1}, {2000, kHeaderL + (10 * kBlock), 1},
                       {4000, kHeaderL + (20 * kBlock), 1}},
                      true, kHeader, start_);
  ASSERT_EQ(back.GetEvents().size(), 1u);
  EXPECT_EQ(back.GetEvents()[0].nEndSample, 7935);
  // A line without three numbers leaves the section of the line before it unrecorded.
  bmsi::CEventCollector cut = Collector();
  cut.AddPtrSections({{3000, kHeaderL, 1}, {3600, kHeaderL + (160 * kBlock), 1}},
                     false, kHeader, start_);
  ASSERT_EQ(cut.GetEvents().size(), 1u);
  EXPECT_EQ(cut.GetEvents()[0].nBeginSample, 0);
}

TEST_F(BmsiEvents, SectionsBeginOnTheNextRecordBoundary) {
  // Coding 1, one channel: sample 100 is byte 200. The section begins at sample 128, 28 samples later.
  bmsi::CEventCollector collector(bmsi::CDataLayout(1, 1, 200), 2 * 1000, 200);
  ASSERT_TRUE(collector.AddEventInfo(bmsi::kSectionKind, 1, 200, 1999, 200, 10.0, start_));
  const bmsi::SEventInfo& section = collector.GetEvents()[0];
  EXPECT_EQ(section.nBeginSample, 128);
  EXPECT_NEAR(Seconds(section.dtBegin, start_), 10.0 + 28 / 200.0, 1e-3);
  EXPECT_EQ(section.nEndSample, 959);  // 1000 samples: 15 whole records, the last one's end
  // An event keeps its sample; its time counts from the unmoved reference.
  ASSERT_TRUE(collector.AddEventInfo(bmsi::kEventKind, 2, 300, 300, 200, 10.0, start_));
  EXPECT_EQ(collector.GetEvents()[1].nBeginSample, 150);
  EXPECT_NEAR(Seconds(collector.GetEvents()[1].dtBegin, start_), 10.0 + 50 / 200.0, 1e-3);
  // Entries without samples, ending before they begin or beginning beyond the data are dropped.
  EXPECT_FALSE(collector.AddEventInfo(bmsi::kEventKind, 2, -2, 300, 0, 0, start_));
  EXPECT_FALSE(collector.AddEventInfo(bmsi::kEventKind, 2, 400, 300, 0, 0, start_));
  EXPECT_FALSE(collector.AddEventInfo(bmsi::kEventKind, 2, 1920, 1920, 0, 0, start_));
  EXPECT_FALSE(collector.AddEventInfo(bmsi::kSectionKind, 2, 0, 100, 0, 0, start_));  // ends before record 0 ends
  EXPECT_EQ(collector.GetEvents().size(), 2u);
}

TEST_F(BmsiEvents, TagSectionMarksThatDoNotAdvanceDropTheOpenSection) {
  bmsi::CEventCollector collector = Collector();
  collector.AddTagMarks({{true, 3, 1000, 10 * kBlock}, {true, 4, 2000, 10 * kBlock}}, -1);
  ASSERT_EQ(collector.GetEvents().size(), 1u);
  const bmsi::SEventInfo& section = collector.GetEvents()[0];
  EXPECT_EQ(section.nCode, 4u);  // the last section keeps its own code
  EXPECT_EQ(section.nBeginSample, 448);  // sample 400 moved to the next record
  EXPECT_NEAR(Seconds(section.dtBegin, epoch_), 2000 + 48 / 200.0, 1e-3);
}

TEST_F(BmsiEvents, TagMarksCloseSectionsAndCarryEvents) {
  bmsi::CEventCollector collector = Collector();
  collector.AddTagMarks({{true, 3, 1000, 0},
                         {false, 2, 0, 2 * kBlock},
                         {false, 5, 0, 100 * kBlock},  // ends the section at sample 4000
                         {false, 2, 0, 120 * kBlock},
                         {true, 1, 1500, 128 * kBlock}},
                        -1);
  const auto& events = collector.GetEvents();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].nKind, bmsi::kEventKind);
  EXPECT_EQ(events[0].nBeginSample, 80);
  EXPECT_NEAR(Seconds(events[0].dtBegin, epoch_), 1000.4, 1e-3);
  EXPECT_EQ(events[1].nKind, bmsi::kSectionKind);
  EXPECT_EQ(events[1].nCode, 0u);  // closed sections take code 0
  EXPECT_EQ(events[1].nEndSample, 3967);
  EXPECT_EQ(events[2].nBeginSample, 4800);  // the reference stays the last section mark
  EXPECT_NEAR(Seconds(events[2].dtBegin, epoch_), 1000 + 24.0, 1e-3);
  EXPECT_EQ(events[3].nCode, 1u);
  EXPECT_EQ(events[3].nBeginSample, 5120);
}

TEST_F(BmsiEvents, EventsOfOneCodeShareTheirGroup) {
  bmsi::CEventCollector collector = Collector();
  collector.AddTagMarks({{true, 1, 1000, 0}, {false, 2, 0, 2 * kBlock}, {false, 2, 0, 3 * kBlock},
                         {false, 9, 0, 4 * kBlock}},
                        -1);
  ASSERT_TRUE(bmsi::InitStatusEvents(sts_, collector.GetEvents(), error_));
  const auto spikes = Items(kSpikeDetection);
  ASSERT_EQ(spikes.size(), 2u);
  const CStatusGroup* group = spikes[0]->GetGroup();
  EXPECT_EQ(group, spikes[1]->GetGroup());
  EXPECT_EQ(group->GetGroupName(), "Spike Detection");
  EXPECT_EQ(group->GetGroupType(), 2u);
  EXPECT_EQ(group->GetGroupExtent(), 0u);
  EXPECT_EQ(group->GetGroupAccess(), 7u);
  EXPECT_EQ(group->GetGroupColor(), 0xFF0000u);
  EXPECT_EQ(group->GetGroupChannelType(), UINT(-1));
  EXPECT_EQ(spikes[1]->GetBeginSample(), 120);
  EXPECT_EQ(spikes[1]->GetEndSample(), 120);
  const auto others = Items(StsGroupId::kUserDefined);
  ASSERT_EQ(others.size(), 1u);
  EXPECT_EQ(others[0]->GetGroup()->GetGroupName(), GetDefaultGroupName(StsGroupId::kUserDefined));
  EXPECT_EQ(others[0]->GetColor(), 0x7F7F7Fu);
}

TEST_F(BmsiEvents, EventChannelsAreLabelsOfTheDetectionMontage) {
  const Bytes protocol = ProtocolStruct(7, "PR", "Proto", {"FP1", "C3", "O1", "T3"});
  bmsi::CStructInfoArray montages(2);
  montages[0].nVersion = montages[1].nVersion = 7;
  montages[0].bytes = MontageStruct(7, "Normal", {}, {{0, 1}});
  montages[1].bytes = MontageStruct(7, "Spikes", {}, {{0, -1}, {1, -1}, {2, 3}, {3, -1}});
  montages[1].bDetection = true;
  ASSERT_TRUE(bmsi::InitMontages(sts_, {4, 200}, {{protocol.begin(), protocol.end()}, 7}, false, montages, error_))
      << static_cast<LPCSTR>(error_);

  bmsi::STagFile tag;
  bmsi::ParseTagFile(bmsi::CByteView(Concat({SectionMark(1000, 0), EventMark(2, 8 * 10, 36, 3),
                                             EventMark(2, 8 * 20, 30, 129), EventMark(2, 8 * 30, 10)})),
                     tag);
  bmsi::CEventCollector collector(bmsi::CDataLayout(2, 4, 200), 100 * 4 * 41, 200);
  collector.AddTagMarks(tag.marks, 1);
  ASSERT_EQ(collector.GetEvents().size(), 4u);
  ASSERT_TRUE(bmsi::InitStatusEvents(sts_, collector.GetEvents(), error_));
  const auto spikes = Items(kSpikeDetection);
  ASSERT_EQ(spikes.size(), 3u);
  EXPECT_EQ(spikes[0]->GetChannel(), "O1-T3");
  EXPECT_EQ(spikes[1]->GetChannel(), "");  // channel 129 is none
  EXPECT_EQ(spikes[2]->GetChannel(), "");
  EXPECT_EQ(spikes[0]->GetGroup()->GetGroupChannelType(), 0u);  // the group was made for a labelled event
}

TEST_F(BmsiEvents, EntriesOfAnotherKindFail) {
  bmsi::SEventInfo entry;
  entry.nKind = 3;
  sts_.SetReadOnly();
  EXPECT_FALSE(bmsi::InitStatusEvents(sts_, {entry}, error_));
  EXPECT_FALSE(error_.IsEmpty());
  EXPECT_TRUE(sts_.IsReadOnly());
}

}  // namespace
