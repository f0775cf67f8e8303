// The converters between the recording model and the plug-in records: what lands at which offset of a
// montage and a patient record, what is cut, and how a group record from outside becomes a status group.
#include "workbench/processing/prcconvert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"

namespace {

// The hook is a plain function without access to the running test, so the sources it receives are
// collected here. SetUp empties the list, and a test that converts several times clears it between
// steps.
std::vector<std::string> g_prcConvertAsserts;
int RecordAssert(const char* source, LONG, BOOL) {
  g_prcConvertAsserts.emplace_back(source);
  return 0;
}

// A montage of named channels at 128 Hz (EEG, microvolts, colour = index), behind a recording montage
// of 256 Hz base frequency, or behind none.
class LabelMontage : public CLogicalMontage {
 public:
  // The recording montage is borrowed, not owned, so it must outlive this object. Null is allowed
  // and reaches the converter through both getters, which is how the case without a record length
  // is made.
  explicit LabelMontage(std::vector<std::string> labels, CRecordingMontage* recording = nullptr)
      : m_labels(std::move(labels)), m_recording(recording) {
    m_strName = "Labels";
    for (UINT c = 0; c < m_labels.size(); ++c) InsertBaseChannel(c, 128, 1, 1, c);
  }
  UINT GetSamplesChannel(UINT) const override { return 16; }
  CRecordingMontage* GetRecordingMontage() override { return m_recording; }
  const CRecordingMontage* GetRecordingMontage() const override { return m_recording; }
  // The pointer leads into m_labels and is good only while this montage lives. A channel beyond
  // the labels makes at() throw instead of reading past the end.
  LPCSTR GetLabel(UINT channel) const override { return m_labels.at(channel).c_str(); }
  LPCSTR GetFormula(UINT channel) const override { return GetLabel(channel); }

 private:
  std::vector<std::string> m_labels;
  CRecordingMontage* m_recording;
};

// Copies the bytes instead of casting the pointer, because fields lie at offsets such as 17 and
// 2325 that are not aligned for a DWORD or LONG. T must be trivially copyable.
template <class T>
T At(const void* record, size_t offset) {
  T value;
  std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof value);
  return value;
}
// Reads up to the first zero byte. In a record filled with 0xCC beforehand, a field left without
// its zero byte would run on into the next bytes and fail the comparison.
std::string TextAt(const void* record, size_t offset) { return static_cast<const char*>(record) + offset; }

class PrcConvert : public ::testing::Test {
 protected:
  // Starts each test from a zeroed group record that has only an ID, a name and visibility 1. All
  // types, counts and channels are therefore 0 until a test sets them.
  void SetUp() override {
    g_prcConvertAsserts.clear();
    m_previous = KvtSetAssertHook(RecordAssert);
    m_group = std::make_unique<tagKVTGROUP>();
    std::memset(m_group.get(), 0, sizeof(tagKVTGROUP));
    kvtrecord::SetText(m_group->szGroupId, "5ACE8890-EB72-40CC-A12A-DA69F21E973A");
    kvtrecord::SetText(m_group->szGroupName, "Desat");
    m_group->SetVisibility(1);
  }
  // Puts back the hook that SetUp replaced, so that assertions of later tests in this process do
  // not land in this list.
  void TearDown() override { KvtSetAssertHook(m_previous); }

  // Takes ownership of the group handed back through the out pointer. The pointer starts as null,
  // so a conversion that sets nothing gives an empty result rather than a stray address.
  std::unique_ptr<CStatusGroup> Convert(const CLogicalMontage* montage = nullptr) {
    CStatusGroup* group = nullptr;
    PrcCreateStatusGroupFromKvt(0, m_group.get(), montage, &group);
    return std::unique_ptr<CStatusGroup>(group);
  }
  // Entry i gets the name "Name" plus i and the colour i, so a name or colour taken from the wrong
  // entry shows in the comparison.
  void AddDefaultNames(int count) {
    for (int i = 0; i < count; ++i) {
      kvtrecord::SetText(m_group->szDefaultName[i], ("Name" + std::to_string(i)).c_str());
      m_group->SetDefaultColor(static_cast<UINT>(i), static_cast<DWORD>(i));
    }
    m_group->SetNumDefaultNames(static_cast<DWORD>(count));
  }

  KvtAssertHook m_previous = nullptr;
  std::unique_ptr<tagKVTGROUP> m_group;
};

// The offsets follow from the field sizes: a name of 17 bytes, a four-byte count at 17, then 128
// labels of 18 bytes from 21, which end at 21 + 2304 = 2325. Each array of 128 four-byte values
// adds 512, the type names add 128 * 5 = 640 and the unit names 128 * 16 = 2048. A change to one
// field size moves everything behind it.
TEST_F(PrcConvert, MontageRecordHoldsTheChannelsAtTheContractsOffsets) {
  CPhysicalMontage physical("Phys", 0);
  for (const char* name : {"C3", "A2"}) physical.AddElectrode(name, CPhysicalMontage::GetStdElecPosition("Cz"));
  CRecordingMontage* recording = physical.CreateRecordingMontage();
  recording->SetMontageName("Schlafmontage-Nacht");
  ASSERT_EQ(recording->SetBaseFrequency(256), 1);
  ASSERT_EQ(recording->AddChannel("C3", "A2", 1, 1, 256, 0x123456, 0, ""), 1);
  ASSERT_EQ(recording->AddChannel("A2", "C3", 5, 5, 128, 0x00FF00, 0, ""), 1);

  auto record = std::make_unique<tagKVTMTG>();
  // Filling the record with 0xCC makes every byte the converter leaves alone visible. The last
  // check relies on it: the third rate entry must read 0 although there are only two channels.
  std::memset(record.get(), 0xCC, sizeof(tagKVTMTG));
  EXPECT_EQ(PrcLogicalToKvtMontage(recording, record.get()), 1);
  // The name is cut to its field less the zero byte.
  EXPECT_EQ(TextAt(record.get(), 0), "Schlafmontage-Na");
  EXPECT_EQ(At<DWORD>(record.get(), 17), 2u);
  EXPECT_EQ(TextAt(record.get(), 21), recording->GetLabel(0));
  EXPECT_EQ(TextAt(record.get(), 21 + 18), recording->GetLabel(1));
  // The second entry of a four-byte array lies 4 bytes in. Its 128 differs from the first
  // channel's 256, so a swapped order would show.
  EXPECT_EQ(At<LONG>(record.get(), 2325 + 4), 128);
  EXPECT_EQ(At<LONG>(record.get(), 2837 + 4), 5);
  EXPECT_EQ(TextAt(record.get(), 3349), "EEG");
  EXPECT_EQ(TextAt(record.get(), 3349 + 5), "SpO2");
  EXPECT_EQ(At<LONG>(record.get(), 3989 + 4), 5);
  EXPECT_EQ(TextAt(record.get(), 4501 + 16), KvtGetUnitName(5));
  EXPECT_EQ(At<DWORD>(record.get(), 6549), 0x123456u);
  EXPECT_EQ(At<LONG>(record.get(), 7061 + 4), static_cast<LONG>(recording->GetSamplesChannel(1)));
  EXPECT_EQ(At<DWORD>(record.get(), 7573), recording->GetSamplesRecord());
  EXPECT_EQ(At<DWORD>(record.get(), 7577), 256u);
  // Entries past the channel count are not left as they were.
  EXPECT_EQ(At<LONG>(record.get(), 2325 + 2 * 4), 0);
}

// A label field has 18 bytes, 17 characters and the zero byte. 17 characters pass whole with
// result 1, while 18 lose the last one and give 0. The 0 reports a cut, not a refusal, since the
// record is filled all the same.
TEST_F(PrcConvert, LongLabelsAndMontagesAreCutAndReported) {
  auto record = std::make_unique<tagKVTMTG>();
  const std::string seventeen(17, 'L');
  LabelMontage fits({seventeen, "Fp1"});
  EXPECT_EQ(PrcLogicalToKvtMontage(&fits, record.get()), 1);
  EXPECT_EQ(TextAt(record.get(), 21), seventeen);

  LabelMontage tooLong({"Fp1", seventeen + "X"});
  EXPECT_EQ(PrcLogicalToKvtMontage(&tooLong, record.get()), 0);
  EXPECT_EQ(TextAt(record.get(), 21 + 18), seventeen);
  // Without a recording montage behind it there is no record length.
  EXPECT_EQ(record->GetSamplesRecord(), 0u);

  // Two channels more than the record's 128 entries. K0 to K127 are kept, K128 and K129 dropped,
  // and the last label starts at 21 + 127 * 18 = 2307, just before the rates at 2325.
  std::vector<std::string> labels;
  for (int i = 0; i < 130; ++i) labels.push_back("K" + std::to_string(i));
  LabelMontage wide(labels);
  EXPECT_EQ(PrcLogicalToKvtMontage(&wide, record.get()), 0);
  EXPECT_EQ(record->GetNumChannels(), 128u);
  EXPECT_EQ(TextAt(record.get(), 21 + 127 * 18), "K127");
  EXPECT_EQ(record->GetChannelColor(127), 127u);
}

TEST_F(PrcConvert, PatientRecordCutsEveryTextToItsField) {
  CPatientInfo patient;
  patient.SetPatientId1("ID-0123456789ABCDEF");
  // The literal is split after \xFC because a hex escape takes in every hex digit that follows,
  // and the "de" of the name would become part of it.
  patient.SetLastName("M\xFCller-L\xFC" "denscheidt");
  patient.SetFirstName("Anna");
  patient.SetCity("Kleinstadt am See");
  // The comment field holds 32,000 bytes, so 31,999 of these 40,000 characters remain before the
  // zero byte.
  patient.SetComment(std::string(40000, 'c').c_str());
  patient.SetBirthDate(CSDateTime(1970, 5, 17, 0, 0, 0, 0));

  auto record = std::make_unique<tagKVTPATIENT>();
  // Codes 1 and 2 go through unchanged. The others tried, 0 and 3, both become 0.
  struct Sex {
    UINT code;
    LONG expected;
  } sexes[] = {{1, 1}, {2, 2}, {0, 0}, {3, 0}};
  for (const Sex& s : sexes) {
    patient.SetSex(s.code);
    // Filled anew for each code, so an expected 0 has to be written by the converter and cannot be
    // left over from an earlier pass.
    std::memset(record.get(), 0xCC, sizeof(tagKVTPATIENT));
    PrcWorkbenchToKvtPatient(&patient, record.get());
    EXPECT_EQ(At<LONG>(record.get(), 100), s.expected) << s.code;
  }
  EXPECT_EQ(TextAt(record.get(), 0), "ID-0123456789ABC");
  EXPECT_EQ(TextAt(record.get(), 34), "M\xFCller-L\xFC" "denscheidt");
  EXPECT_EQ(TextAt(record.get(), 59), "Anna");
  EXPECT_EQ(TextAt(record.get(), 137), "Kleinstadt am Se");
  EXPECT_EQ(TextAt(record.get(), 279), std::string(31999, 'c'));
  // The date takes the 16 bytes of a SYSTEMTIME from 84, which end where the sex code begins at
  // 100.
  const SYSTEMTIME birth = At<SYSTEMTIME>(record.get(), 84);
  EXPECT_EQ(birth.wYear, 1970);
  EXPECT_EQ(birth.wMonth, 5);
  EXPECT_EQ(birth.wDay, 17);
  EXPECT_EQ(birth.wDayOfWeek, 1);  // a Sunday
}

// Windows counts wDayOfWeek from 0 for Sunday, but these records count from 1. The loop runs from
// Sunday 2 June, which gives 1, to Saturday 8 June, which gives 7. Code that reads the field the
// Windows way would be one day off.
TEST_F(PrcConvert, DayOfWeekGoesThroughAsOneToSeven) {
  for (UINT day = 0; day < 7; ++day) {
    // 2 June 2024 was a Sunday.
    const CSDateTime time(2024, 6, 2 + day, 13, 14, 15, 160);
    SYSTEMTIME out{};
    PrcCSDateTimeToSystemTime(&time, &out);
    EXPECT_EQ(out.wDayOfWeek, day + 1);
    EXPECT_EQ(out.wDay, 2 + day);
    EXPECT_EQ(out.wHour, 13);
    EXPECT_EQ(out.wMinute, 14);
    EXPECT_EQ(out.wSecond, 15);
    EXPECT_EQ(out.wMilliseconds, 160);
  }
}

TEST_F(PrcConvert, GroupTypeExtentAndChannelFollowTheRecord) {
  LabelMontage montage({"C3-A2", "Pleth"});
  // One record and what must come of it. A channel index within the montage gives channel type 0
  // and the label, but only for record types 2 and 3. The index -2 is kept as it is, and other
  // indexes that name no channel, such as 2 or -7 here, end as -1 with an empty label.
  struct Case {
    DWORD type, extent;
    LONG channel;
    bool withMontage;
    UINT group, channelType;
    const char* label;
  } cases[] = {
      {0, 0, -1, true, 0, static_cast<UINT>(-1), ""},
      {1, 1, 0, true, 1, static_cast<UINT>(-1), ""},       // sections name no channel
      {2, 0, 1, true, 2, 0, "Pleth"},
      {2, 1, 0, true, 3, 0, "C3-A2"},                       // a type-2 record of extent 1
      {3, 0, -2, true, 3, static_cast<UINT>(-2), ""},
      {3, 1, 2, true, 3, static_cast<UINT>(-1), ""},        // beyond the montage's channels
      {3, 1, 0, false, 3, static_cast<UINT>(-1), ""},       // no montage
      {3, 1, -7, true, 3, static_cast<UINT>(-1), ""},
      {4, 1, 0, true, 4, static_cast<UINT>(-1), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " extent " << c.extent << " channel " << c.channel);
    m_group->SetGroupType(c.type);
    m_group->SetExtent(c.extent);
    m_group->SetChannel(c.channel);
    auto group = Convert(c.withMontage ? &montage : nullptr);
    EXPECT_EQ(group->GetGroupType(), c.group);
    EXPECT_EQ(group->GetGroupExtent(), c.extent);
    EXPECT_EQ(group->GetGroupChannelType(), c.channelType);
    EXPECT_STREQ(group->GetGroupChannel(), c.label);
  }
  // Channel indexes that fit no channel are ordinary input: they are turned into "none" without a
  // report.
  EXPECT_TRUE(g_prcConvertAsserts.empty());
}

TEST_F(PrcConvert, DefaultNamesOnlyForDetectionsAndMarks) {
  // The group's colour differs from the entry colours 0 to 2, so the colour read back below must
  // come from the entry and not from the group.
  m_group->SetGroupColor(0x0000FF);
  AddDefaultNames(3);
  m_group->SetGroupType(1);
  auto sections = Convert();
  EXPECT_EQ(sections->GetNumDefaultEventNames(), 0);
  EXPECT_EQ(sections->GetGroupEventNameType(), 0u);

  m_group->SetGroupType(3);
  auto marks = Convert();
  ASSERT_EQ(marks->GetNumDefaultEventNames(), 3);
  EXPECT_EQ(marks->GetGroupEventNameType(), 1u);
  EXPECT_STREQ(marks->GetDefaultEventNameAt(2), "Name2");
  EXPECT_EQ(marks->GetDefaultEventColorAt(2), 2u);
  EXPECT_TRUE(g_prcConvertAsserts.empty());
}

// The second group property has no description, and its value is still found by its key. The group
// name field has 33 bytes, so a name without a zero byte comes out one character longer than a
// terminated one can be.
TEST_F(PrcConvert, PropertiesAndTextsAreReadWithinTheirFields) {
  m_group->SetGroupType(2);
  m_group->SetNumGroupProperties(2);
  kvtrecord::SetText(m_group->szGroupPropertyKey[0], "Channel");
  kvtrecord::SetText(m_group->szGroupPropertyDescription[0], "SpO2");
  kvtrecord::SetText(m_group->szGroupPropertyValue[0], "Sat");
  kvtrecord::SetText(m_group->szGroupPropertyKey[1], "Drop");
  kvtrecord::SetText(m_group->szGroupPropertyValue[1], "3");
  m_group->SetNumEventProperties(1);
  kvtrecord::SetText(m_group->szEventPropertyKey[0], "Minimum");
  kvtrecord::SetText(m_group->szEventPropertyDescription[0], "Lowest value");
  // A name that fills its whole field without a zero byte ends at the field's end.
  std::memset(m_group->szGroupName, 'N', sizeof m_group->szGroupName);
  auto group = Convert();
  EXPECT_EQ(group->GetGroupName(), CString(std::string(33, 'N').c_str()));
  EXPECT_STREQ(group->GetGroupID(), "5ACE8890-EB72-40CC-A12A-DA69F21E973A");
  ASSERT_EQ(group->GetGroupNumProperties(), 2);
  EXPECT_STREQ(group->GetGroupPropertyDescriptionAt(0), "SpO2");
  EXPECT_STREQ(group->GetGroupPropertyValueAt("Channel"), "Sat");
  EXPECT_STREQ(group->GetGroupPropertyValueAt("Drop"), "3");
  ASSERT_EQ(group->GetNumProperties(), 1);
  EXPECT_STREQ(group->GetPropertyKeyAt(0), "Minimum");
  EXPECT_STREQ(group->GetPropertyDescriptionAt(0), "Lowest value");
  EXPECT_EQ(group->GetGroupVisibility(), 1u);
  EXPECT_TRUE(g_prcConvertAsserts.empty());
}

// One record serves all the steps, and each step first takes back the violation of the one before.
// Otherwise an old fault would be reported again and upset the count.
TEST_F(PrcConvert, ContractViolationsAreReportedAndTheConversionGoesOn) {
  // 33 default names: reported, 32 used.
  m_group->SetGroupType(2);
  AddDefaultNames(33);
  auto named = Convert();
  EXPECT_EQ(g_prcConvertAsserts, std::vector<std::string>{"prcconvert"});
  EXPECT_EQ(named->GetNumDefaultEventNames(), 32);

  // Access 3 with type 0: reported, and the access is kept.
  g_prcConvertAsserts.clear();
  m_group->SetNumDefaultNames(0);
  m_group->SetGroupType(0);
  m_group->SetAccess(3);
  auto start = Convert();
  EXPECT_EQ(g_prcConvertAsserts, std::vector<std::string>{"prcconvert"});
  EXPECT_EQ(start->GetGroupAccess(), 3u);
  EXPECT_EQ(start->GetGroupType(), 0u);

  // Counts far beyond the arrays, an access word above 7 and an extent above 1: each reported, and no
  // entry beyond the record's arrays is read.
  g_prcConvertAsserts.clear();
  m_group->SetGroupType(3);
  m_group->SetAccess(0xFF);
  m_group->SetExtent(2);
  m_group->SetNumGroupProperties(0xFFFFFFFF);
  m_group->SetNumEventProperties(1000);
  auto damaged = Convert();
  // One report each for the access, the extent and the two property counts. The access 0xFF comes
  // out as 7 and the extent 2 as 1.
  EXPECT_EQ(g_prcConvertAsserts.size(), 4u);
  EXPECT_EQ(damaged->GetGroupAccess(), 7u);
  EXPECT_EQ(damaged->GetGroupExtent(), 1u);
  // Only the upper limit is fixed here: whatever the count in the record claims, no more than 32
  // entries may arrive.
  EXPECT_LE(damaged->GetGroupNumProperties(), 32);
  EXPECT_LE(damaged->GetNumProperties(), 32);

  // A type the contract does not know: reported, and an ordinary group of marks.
  g_prcConvertAsserts.clear();
  m_group->SetAccess(1);
  m_group->SetExtent(0);
  m_group->SetNumGroupProperties(0);
  m_group->SetNumEventProperties(0);
  m_group->SetGroupType(9);
  EXPECT_EQ(Convert()->GetGroupType(), 3u);
  EXPECT_EQ(g_prcConvertAsserts, std::vector<std::string>{"prcconvert"});
}

}  // namespace
