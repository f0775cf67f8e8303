/*
 * Checks the events, sections and sleep stages that CDosFileConverter produces from the companion
 * files of a recording. A test writes REC.EEG and the files it needs (.STA, .LBL, .EVT, .STI or
 * .STG), then calls ReadEvents, which runs Create, ReadPtntInfo and ReadMontagesCalibration before
 * the event reader that suits the header type. Items and groups collect in two arrays of the
 * fixture; each item points to its group, and the helpers use that link to list the events of one
 * group as text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dosfixture.h"
#include "montagetest.h"
#include "testsupport/tempfolder.h"
#include "usertemplates.h"
#include "wavestore/formats/dos/dosconv.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

using namespace wstest;
using testsupport::TempFolder;

namespace {

// Sample s of a 2-channel 12-bit recording lies at byte 768 + 4 s of the ".EEG" file.
int Position(int sample) { return 768 + 4 * sample; }

class DosEvents : public ReportCounting {
 protected:
  // Called for its effect alone; the user root has to be set up before a converter reads its
  // settings.
  DosEvents() { TestUserRoot::Get(); }
  ~DosEvents() override {
    // The arrays hold plain pointers and do not delete them. Items go before groups because they
    // refer to them.
    for (INT_PTR i = 0; i < items_.GetSize(); ++i) delete items_[i];
    for (INT_PTR g = 0; g < groups_.GetSize(); ++g) delete groups_[g];
  }
  void Write(const char* ext, const Bytes& bytes) {
    testsupport::WriteBytes(folder_ / (std::string("REC") + ext), std::string(bytes.begin(), bytes.end()));
  }
  // A header type 1 recording of 2 channels and `records` records, with annotation label 0 "Blink".
  Bytes Header() {
    Bytes b = DosHeader(DosHeaderShape());
    // Offset 512 is the start of the third block, so this works only with the three-block header
    // of the default shape.
    PutField(b, 512, "Blink", 9);
    return b;
  }
  void WriteRecording(const Bytes& header, int records) {
    Bytes b = header;
    // One record is 64 samples * 2 channels * 2 bytes = 256 bytes.
    b.resize(b.size() + 256 * static_cast<size_t>(records), 0);
    Write(".EEG", b);
  }
  // Opens the recording, reads the patient (sample layout), the montage and the events.
  int ReadEvents() {
    converter_ = std::make_unique<CDosFileConverter>();
    // Create looks for the companion files, so they must be written before this call.
    EXPECT_EQ(converter_->Create((folder_ / "REC.EEG").c_str(), nullptr), 1);
    CPatientInfo* patient = nullptr;
    EXPECT_EQ(converter_->ReadPtntInfo(&patient), 1);
    delete patient;
    CPhysicalMontage* physical = nullptr;
    CCalibration* calibration = nullptr;
    EXPECT_EQ(converter_->ReadMontagesCalibration(&physical, &calibration), 1);
    // The montage stays in the fixture because the event reader below gets it as a bare pointer;
    // the calibration plays no part here.
    physical_.reset(physical);
    delete calibration;
    // Only header type 1 goes through the status index with ReadStsItems. The other types get
    // events from CreateStsItems, which needs no montage.
    return converter_->GetTypeEegFile() == 1 ? converter_->ReadStsItems(items_, physical, groups_)
                                             : converter_->CreateStsItems(items_, groups_);
  }
  // Gives the first group of that name, or null when there is none, so callers that dereference
  // the result depend on the group being present.
  CStatusGroup* Group(const char* name) {
    for (INT_PTR g = 0; g < groups_.GetSize(); ++g) {
      CStatusGroup* group = static_cast<CStatusGroup*>(groups_[g]);
      if (group->GetGroupName() == name) return group;
    }
    return nullptr;
  }
  // The events of a group: "begin-end name" each, in the array's order.
  std::vector<std::string> Events(const CStatusGroup* group) {
    std::vector<std::string> events;
    for (INT_PTR i = 0; i < items_.GetSize(); ++i) {
      const CStatusItem* item = static_cast<const CStatusItem*>(items_[i]);
      // Group names are not unique by rule, so items are assigned by the group pointer.
      if (item->GetGroup() != group) continue;
      std::string text = std::to_string(item->GetBeginSample()) + "-" + std::to_string(item->GetEndSample());
      // An event without a name shows as a bare range with no trailing blank, as the expected
      // "1280-1280" does.
      if (!item->GetName().IsEmpty()) text += std::string(" ") + item->GetName().GetString();
      events.push_back(text);
    }
    return events;
  }
  const CStatusItem* FirstOf(const CStatusGroup* group) {
    for (INT_PTR i = 0; i < items_.GetSize(); ++i)
      if (static_cast<const CStatusItem*>(items_[i])->GetGroup() == group) return static_cast<const CStatusItem*>(items_[i]);
    return nullptr;
  }

  TempFolder folder_{"wsdos"};
  std::unique_ptr<CDosFileConverter> converter_;
  std::unique_ptr<CPhysicalMontage> physical_;
  CStatusItemArray items_;
  CObArray groups_;
};

// Flag 0x0080 opens a section and 0x0040 closes it. Positions snap down to the start of their
// record of 64 samples: 1300 becomes 20 * 64 = 1280. A section runs to the last sample of its
// closing record, so 6400 ends it at 6400 + 63 = 6463. The high byte of the flags numbers the
// annotation labels from 1: 0x0100 is label 0, "Blink".
TEST_F(DosEvents, SectionsDetectionsAndAnnotationsOfTheStatusIndex) {
  const Bytes header = Header();
  WriteRecording(header, 200);
  Write(".STA", StatusIndex(header, {{Position(100), 13, 40, 0, 0, 0x0010},  // before any section: nothing
                                     {Position(0), 13, 45, 7, 0, 0x0080 | 0x0020},
                                     {Position(640), 13, 45, 10, 0, 0x0010},
                                     {Position(700), 13, 45, 11, 0, 0x0010 | 0x0004},
                                     {Position(1280), 13, 45, 12, 50, 0x0100},
                                     {Position(1300), 13, 45, 13, 0, 0x0C00},
                                     {Position(6400), 13, 45, 32, 0, 0x0040}}));
  ASSERT_EQ(ReadEvents(), 1);
  ASSERT_EQ(groups_.GetSize(), 5);  // no spike and no seizure section
  const CStatusGroup* start = static_cast<CStatusGroup*>(groups_[0]);
  EXPECT_EQ(start->GetGroupID(), "6F80B696-F252-4D4E-8B70-CCBBA0AB2374");
  EXPECT_EQ(Events(start), (std::vector<std::string>{"0-0"}));
  const CStatusGroup* section = static_cast<CStatusGroup*>(groups_[2]);
  EXPECT_EQ(section->GetGroupID(), "8115D6F8-FD9B-4673-AA6D-59B7369F162F");
  EXPECT_EQ(Events(section), (std::vector<std::string>{"0-6463"}));
  // Sample 700 lies in the record that starts at 640 and adds no second event to this group.
  EXPECT_EQ(Events(static_cast<CStatusGroup*>(groups_[3])), (std::vector<std::string>{"640-640"}));
  // Label 12 names no label of the header copy.
  EXPECT_EQ(Events(static_cast<CStatusGroup*>(groups_[4])), (std::vector<std::string>{"1280-1280 Blink", "1280-1280"}));
  // The time comes from the clock fields of the entry: 50 hundredths give the .500, whereas sample
  // 1280 at 256 per second would land on the full second.
  EXPECT_STREQ(FirstOf(static_cast<CStatusGroup*>(groups_[4]))->GetBeginTime().AsString(0x11), "1998-03-05 13:45:12.500");
  EXPECT_STREQ(converter_->GetBeginDateTime().AsString(0x12), "1998-03-05 13:45:07");
  EXPECT_STREQ(converter_->GetEndDateTime().AsString(0x12), "1998-03-05 13:45:32");
}

// Entries carry a time of day but no date. A time earlier than the one before, here 0:00:01 after
// 23:59:59, moves the date on by a day. Flag 0x0002 makes a section a spike section and 0x0008 a
// seizure section; the first ends at 64 + 63 = 127.
TEST_F(DosEvents, MidnightSpikeAndSeizureSections) {
  const Bytes header = Header();
  WriteRecording(header, 200);
  Write(".STA", StatusIndex(header, {{Position(0), 23, 59, 59, 0, 0x0080 | 0x0002},
                                     {Position(64), 0, 0, 1, 0, 0x0040},
                                     {Position(128), 0, 0, 2, 0, 0x0080 | 0x0008},
                                     {Position(192), 0, 0, 3, 0, 0x0040}}));
  ASSERT_EQ(ReadEvents(), 1);
  ASSERT_NE(Group("Seizure Section"), nullptr);
  ASSERT_NE(Group("Spike Section"), nullptr);
  EXPECT_EQ(Group("Spike Section")->GetGroupID(), "AAAAAAAA-1796-405F-8D4A-BAFC8E385163");
  EXPECT_EQ(Events(Group("Spike Section")), (std::vector<std::string>{"0-127"}));
  EXPECT_EQ(Events(Group("Seizure Section")), (std::vector<std::string>{"128-255"}));
  EXPECT_STREQ(converter_->GetEndDateTime().AsString(0x12), "1998-03-06 00:00:03");
}

TEST_F(DosEvents, WithoutStatusIndexNothingIsRead) {
  WriteRecording(Header(), 10);
  converter_ = std::make_unique<CDosFileConverter>();
  ASSERT_EQ(converter_->Create((folder_ / "REC.EEG").c_str(), nullptr), 1);
  EXPECT_EQ(converter_->ReadStsItems(items_, nullptr, groups_), 0);
  // A header copy whose channel count the sample arithmetic cannot divide by is refused too.
  DosHeaderShape shape;
  shape.channels = 0;
  // The header in REC.EEG stays valid and so does the entry, which leaves the header copy in the
  // index as the only reason for the refusal.
  Write(".STA", StatusIndex(DosHeader(shape), {{Position(0), 1, 0, 0, 0, 0x0080}}));
  // The first converter was created before the index existed, so a new one has to pick it up.
  converter_ = std::make_unique<CDosFileConverter>();
  ASSERT_EQ(converter_->Create((folder_ / "REC.EEG").c_str(), nullptr), 1);
  EXPECT_EQ(converter_->ReadStsItems(items_, nullptr, groups_), 0);
}

TEST_F(DosEvents, LabelsEventTagsAndStimuli) {
  const Bytes header = Header();
  WriteRecording(header, 10);  // samples 0 to 639
  // The section is opened but not closed, and the events of the other files are still read.
  Write(".STA", StatusIndex(header, {{Position(0), 13, 45, 7, 0, 0x0080}}));
  LabelSpec label;
  label.pos = 33;
  label.text = "Augen zu";
  label.hour = 13;
  label.minute = 46;
  Write(".LBL", LabelFile({label}));
  // Definitions: 0 "EV0" kind 0, 1 "EV1" kind 1 on channel 0, 2 "EV2" kind 2; a tag of a montage is skipped.
  Write(".EVT", EventFile(20, 3, {{"", 100, 100, 0, 0}, {"", 600, 700, 1, 1}, {"", 10, 20, 1, 1},
                                  {"", 50, 60, 1, 2}, {"AA", 5, 5, 0, 0}}));
  Write(".STI", StimulusFile({{3, 256}, {-2, 512}}));
  ASSERT_EQ(ReadEvents(), 1);
  // The label brings its own time, 13:46:00, which is used in place of one worked out from sample
  // 33.
  EXPECT_EQ(Events(Group("Label")), (std::vector<std::string>{"33-33 Augen zu"}));
  EXPECT_STREQ(FirstOf(Group("Label"))->GetBeginTime().AsString(0x12), "1998-03-05 13:46:00");
  // For kind 0 the end is not taken from the tag, which says 100; the event ends at 108.
  EXPECT_EQ(Events(Group("EV0")), (std::vector<std::string>{"100-108 EV0"}));
  EXPECT_EQ(Events(Group("EV1")), (std::vector<std::string>{"10-20 EV1"}));  // 600-700 ends past sample 639
  // The event has the channel of its tag, 1, while the group has the channel of the definition, 0.
  EXPECT_EQ(FirstOf(Group("EV1"))->GetChannel(), "C02-ref");
  // The definition's channel 0 is the group's channel; channel -1 (definition 0) gives none.
  EXPECT_EQ(Group("EV1")->GetGroupChannel(), "C01-ref");
  EXPECT_EQ(Group("EV1")->GetGroupChannelType(), 0u);
  // Channel -1 read as an unsigned value.
  EXPECT_EQ(Group("EV0")->GetGroupChannelType(), 0xFFFFFFFFu);
  // Kind 2 marks a point, so the end 60 of the tag is ignored.
  EXPECT_EQ(Events(Group("EV2")), (std::vector<std::string>{"50-50 EV2"}));
  EXPECT_EQ(Events(Group("Stimulus")), (std::vector<std::string>{"256-256 3", "512-512 -2"}));
  // Stimuli carry no clock time: sample 256 at 256 samples per second is one second after the
  // section start at 13:45:07.
  EXPECT_STREQ(FirstOf(Group("Stimulus"))->GetBeginTime().AsString(0x12), "1998-03-05 13:45:08");
}

TEST_F(DosEvents, OneSampleSectionForTheOtherHeaderTypes) {
  DosHeaderShape shape;
  shape.tag = "TBQ";
  shape.version = "VER 7.0";
  shape.blocks = 1;
  Bytes b = DosHeader(shape);
  // One header block and 10 records of 256 bytes, which makes samples 0 to 639.
  b.resize(256 + 2560, 0);
  Write(".EEG", b);
  Write(".STI", StimulusFile({{1, 128}}));
  ASSERT_EQ(ReadEvents(), 1);
  ASSERT_EQ(groups_.GetSize(), 3);
  // The first group exists even though it has no event, so the section is found at index 1.
  EXPECT_EQ(Events(static_cast<CStatusGroup*>(groups_[0])), std::vector<std::string>{});
  const CStatusItem* section = FirstOf(static_cast<CStatusGroup*>(groups_[1]));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->GetEndSample(), 639);
  // The length is measured from the first sample to the last, 639 / 256 = 2.496 seconds, and not
  // over 640 samples.
  EXPECT_NEAR(section->GetEndTime() - section->GetBeginTime(), 639.0 / 256, 0.001);
  EXPECT_STREQ(section->GetBeginTime().AsString(0x12), "1998-03-05 13:45:07");
  EXPECT_EQ(Events(Group("Stimulus")), (std::vector<std::string>{"128-128 1"}));
}

// A page lasts 30 seconds, or 30 * 256 = 7680 samples, so the 30720 samples hold exactly four.
TEST_F(DosEvents, SleepStages) {
  const Bytes header = Header();
  WriteRecording(header, 480);  // 30720 samples: four pages of 7680
  Write(".STA", StatusIndex(header, {{Position(0), 13, 45, 7, 0, 0x0080}}));
  // Stage code in bits 1-4, movement bit 0, body position in bits 5-7; a fifth page does not fit.
  Write(".STG", StageFile({{2 << 1, 22, 30, 0, 0}, {(2 << 1) | 1, 22, 30, 30, 0}, {(3 << 1) | (3 << 5), 22, 31, 0, 0},
                           {(9 << 1) | (6 << 5), 22, 31, 30, 0}, {1 << 1, 22, 32, 0, 0}}));
  ASSERT_EQ(ReadEvents(), 1);
  // ReadStages follows ReadEvents on the same converter and adds to the same arrays, so the loop
  // below has to pick the stage items out by group.
  ASSERT_EQ(converter_->ReadStages(items_, groups_, 1), 1);
  CStatusGroup* stages = Group("Stage");
  ASSERT_NE(stages, nullptr);
  EXPECT_EQ(stages->GetGroupID(), "F4B8F3EE-8AC2-4EFC-BC86-2A55AF130A6C");
  EXPECT_EQ(stages->GetGroupPropertyValueAt("EpochLength"), "30.000000");
  EXPECT_EQ(stages->GetGroupPropertyValueAt("NumEpochs"), "4");
  std::vector<std::string> values;
  for (INT_PTR i = 0; i < items_.GetSize(); ++i) {
    const CStatusItem* item = static_cast<const CStatusItem*>(items_[i]);
    if (item->GetGroup() != stages) continue;
    values.push_back(std::to_string(item->GetBeginSample()) + " " + item->GetPropertyValueAt("Stage") +
                     "/" + item->GetPropertyValueAt("BPos"));
  }
  // Codes are translated and not copied: stage code 2 becomes 5, or 6 with the movement bit, and
  // code 3 becomes 1. Body positions 3 and 6 become 4 and 3.
  EXPECT_EQ(values, (std::vector<std::string>{"0 5/0", "7680 6/0", "15360 1/4", "23040 9/3"}));
  // The stage file's date (5 March) at the first page's time of day: 22:30 is after the begin at 22:30.
  EXPECT_STREQ(FirstOf(stages)->GetBeginTime().AsString(0x12), "1998-03-05 22:30:00");
}

// With two sections in the index the stage file is left alone. This counts as success: the result
// is 1 and no group is added.
TEST_F(DosEvents, NoStagesForSeveralSegments) {
  const Bytes header = Header();
  WriteRecording(header, 480);
  Write(".STA", StatusIndex(header, {{Position(0), 13, 45, 7, 0, 0x0080}, {Position(64), 13, 45, 8, 0, 0x0040},
                                     {Position(128), 13, 45, 9, 0, 0x0080}}));
  // The page is the same as the first one of the test above, so the stage file itself is not what
  // keeps the stages out.
  Write(".STG", StageFile({{2 << 1, 22, 30, 0, 0}}));
  ASSERT_EQ(ReadEvents(), 1);
  const INT_PTR groups = groups_.GetSize();
  EXPECT_EQ(converter_->ReadStages(items_, groups_, 1), 1);
  EXPECT_EQ(groups_.GetSize(), groups);
}

}  // namespace
