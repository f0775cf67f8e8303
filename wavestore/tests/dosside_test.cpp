#include "wavestore/formats/dos/dosside.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dosfixture.h"
#include "testsupport/tempfolder.h"

using namespace wstest;
using testsupport::TempFolder;

namespace {

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// What the enumeration callbacks saw: (user value, channel or begin position) per call.
std::vector<std::pair<LONG, int>>& Calls() {
  static std::vector<std::pair<LONG, int>> calls;
  return calls;
}
short CollectLabel(LBL* label, LONG user) {
  Calls().emplace_back(user, label->chan);
  return 1;
}
short CollectTag(EVTREC* tag, LONG user) {
  Calls().emplace_back(user, tag->begin);
  return 1;
}

class DosSideFiles : public ::testing::Test {
 protected:
  // The recording path the open functions are given; the side files lie beside it.
  std::string Recording() const { return folder_ / "REC.EEG"; }
  void Write(const char* ext, const Bytes& bytes) { testsupport::WriteBytes(folder_ / (std::string("REC") + ext), Text(bytes)); }
  TempFolder folder_{"wsdos"};
};

DOSTIME T(int h, int m, int s, int cs) {
  return DOSTIME{static_cast<signed char>(h), static_cast<signed char>(m), static_cast<signed char>(s),
                 static_cast<signed char>(cs)};
}

void ExpectTime(DOSTIME t, int h, int m, int s, int cs) {
  EXPECT_EQ(t.hour, h);
  EXPECT_EQ(t.minute, m);
  EXPECT_EQ(t.second, s);
  EXPECT_EQ(t.hundredth, cs);
}

// The positions of the labels, in the handle's order.
std::vector<int> Positions(const LBLFILE* file) {
  std::vector<int> positions;
  for (int i = 0; i < file->count; ++i) positions.push_back(file->labels[i].pos);
  return positions;
}

TEST(DosTime, CentisecondsDifferencesAndSums) {
  EXPECT_EQ(time2cc(T(23, 59, 59, 99)), 8639999);
  ExpectTime(cc2time(8639999), 23, 59, 59, 99);
  // The hour is not reduced: 25 hours stay 25.
  ExpectTime(cc2time(25 * 360000 + 1), 25, 0, 0, 1);
  // From 23:50 to 00:10 the next day is 20 minutes; the other way round 23 h 40 min.
  ExpectTime(timediff(T(0, 10, 0, 0), T(23, 50, 0, 0)), 0, 20, 0, 0);
  ExpectTime(timediff(T(23, 50, 0, 0), T(0, 10, 0, 0)), 23, 40, 0, 0);
  // Every field carries into the next, and the hour wraps at 24.
  ExpectTime(AddTime(T(23, 59, 59, 99), T(0, 0, 0, 1)), 0, 0, 0, 0);
  ExpectTime(AddTime(T(10, 30, 45, 60), T(2, 40, 20, 50)), 13, 11, 6, 10);
}

TEST_F(DosSideFiles, EmptyOrMissingLabelFileOpensEmpty) {
  for (bool exists : {false, true}) {
    if (exists) Write(".LBL", {});
    LBLFILE* file = lbl_open(Recording().c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->count, 0);
    EXPECT_EQ(file->width, 1);
    EXPECT_EQ(lbl_find(file, 0, 0), nullptr);
    Calls().clear();
    EXPECT_EQ(lbl_enumrec(file, &CollectLabel, 0, 7), 1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(lbl_close(file), 1);
  }
  // Nothing changed: closing wrote nothing.
  EXPECT_EQ(testsupport::ReadBytes(folder_ / "REC.LBL"), "");
}

TEST_F(DosSideFiles, LabelFileReadsWholeRecordsOnlyAndAtMost128) {
  LabelSpec label;
  label.pos = 640;
  label.text = "ABCDEFGHI";  // nine characters, no terminator
  Bytes bytes = LabelFile({label});
  bytes.push_back(0x7F);  // 35 bytes: the partial record does not count
  Write(".LBL", bytes);
  LBLFILE* file = lbl_open(Recording().c_str());
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->count, 1);
  EXPECT_EQ(file->labels[0].pos, 640);
  EXPECT_EQ(std::string(file->labels[0].text, 9), "ABCDEFGHI");
  EXPECT_EQ(lbl_close(file), 1);

  std::vector<LabelSpec> many(130);
  for (int i = 0; i < 130; ++i) many[i].pos = i;
  Write(".LBL", LabelFile(many));
  file = lbl_open(Recording().c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->count, 128);
  EXPECT_TRUE(lbl_full(file));
  lbl_setmtg(file, "AA", 2, 0);
  EXPECT_EQ(lbl_add(file, 500, 0, "x", "", T(0, 0, 0, 0), 0), nullptr);
  EXPECT_EQ(lbl_close(file), 1);
}

// Labels of montages (1,"AA",2), (1,"BB",4) and (2,"AA",2): selecting a montage gives its contiguous range;
// one without labels gives an empty range at its place in the order, where lbl_add inserts.
TEST_F(DosSideFiles, MontageRangesFindEnumerateAddAndDelete) {
  auto label = [](int num, const char* name, int chans, int pos, int chan) {
    LabelSpec l;
    l.mtgnum = num;
    l.mtgname = name;
    l.mtgchans = chans;
    l.pos = pos;
    l.chan = chan;
    l.text = "A";
    return l;
  };
  Write(".LBL", LabelFile({label(1, "AA", 2, 10, 0), label(1, "AA", 2, 70, 1), label(1, "AA", 2, 70, 3),
                           label(1, "BB", 4, 5, 0), label(2, "AA", 2, 1, 0)}));
  LBLFILE* file = lbl_open(Recording().c_str());
  ASSERT_NE(file, nullptr);

  lbl_setmtg(file, "AA", 2, 1);
  EXPECT_EQ(file->first, 0);
  EXPECT_EQ(file->last, 2);
  // Width 1 matches only the exact position; width 10 matches p to p + 9.
  EXPECT_EQ(lbl_find(file, 9, 0), nullptr);
  EXPECT_EQ(lbl_find(file, 10, 0), &file->labels[0]);
  EXPECT_EQ(lbl_find(file, 5, 0), nullptr);
  lbl_setscale(file, 10);
  EXPECT_EQ(lbl_find(file, 1, 0), &file->labels[0]);
  EXPECT_EQ(lbl_find(file, 0, 0), nullptr);
  EXPECT_EQ(lbl_find(file, 61, 1), &file->labels[1]);
  // The label of another montage at position 5 is not in the range.
  EXPECT_EQ(lbl_find(file, 5, 0), &file->labels[0]);

  // Record 1 covers positions 64 to 127: two labels; a callback returning 0 stops the enumeration.
  Calls().clear();
  EXPECT_EQ(lbl_enumrec(file, &CollectLabel, 1, 7), 1);
  EXPECT_EQ(Calls(), (std::vector<std::pair<LONG, int>>{{7, 1}, {7, 3}}));
  EXPECT_EQ(lbl_enumrec(file, [](LBL*, LONG) -> short { return 0; }, 1, 0), 0);
  EXPECT_EQ(lbl_enumall(file, [](LBL*, LONG) -> short { return 0; }, 0), 0);

  // Into the range: after the labels of lower position, then of the same position and a lower channel.
  LBL* added = lbl_add(file, 70, 2, "=50uV", "cal", T(1, 2, 3, 4), 123);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added, &file->labels[2]);
  EXPECT_EQ(added->mtgnum, 1);
  EXPECT_EQ(std::string(added->mtgname), "AA");
  EXPECT_EQ(added->mtgchans, 2);
  EXPECT_EQ(added->value, 123);
  EXPECT_EQ(file->last, 3);
  EXPECT_EQ(Positions(file), (std::vector<int>{10, 70, 70, 70, 5, 1}));
  EXPECT_EQ(file->labels[3].chan, 3);

  // A montage without labels sorts between (1,"AA") and (1,"BB").
  lbl_setmtg(file, "AB", 3, 1);
  EXPECT_EQ(file->first, 4);
  EXPECT_EQ(file->last, 3);
  ASSERT_NE(lbl_add(file, 999, 0, "B", "", T(0, 0, 0, 0), 0), nullptr);
  EXPECT_EQ(Positions(file), (std::vector<int>{10, 70, 70, 70, 999, 5, 1}));
  EXPECT_EQ(std::string(file->labels[4].mtgname), "AB");

  lbl_setmtg(file, "AA", 2, 1);
  EXPECT_EQ(lbl_delete(file, 70, 2), 1);
  EXPECT_EQ(lbl_delete(file, 70, 2), 0);
  EXPECT_EQ(lbl_delete(file, 5, 0), 0);  // another montage's label
  EXPECT_EQ(file->last, 2);
  EXPECT_EQ(lbl_close(file), 1);

  // The changes were written back, in the file's order.
  file = lbl_open(Recording().c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Positions(file), (std::vector<int>{10, 70, 70, 999, 5, 1}));
  EXPECT_EQ(lbl_close(file), 1);
}

TEST_F(DosSideFiles, ClosingAChangedLabelFileThatCannotBeWrittenKeepsTheHandle) {
  LBLFILE* file = lbl_open(Recording().c_str());
  ASSERT_NE(file, nullptr);
  ASSERT_NE(lbl_add(file, 1, 0, "A", "", T(0, 0, 0, 0), 0), nullptr);
  // A label file in a folder that does not exist cannot be written.
  const std::string saved = file->path, blocked = folder_ / "MISSING/REC.LBL";
  ASSERT_LT(blocked.size(), sizeof file->path);
  memcpy(file->path, blocked.c_str(), blocked.size() + 1);
  EXPECT_EQ(lbl_close(file), 0);
  EXPECT_EQ(file->count, 1);
  memcpy(file->path, saved.c_str(), saved.size() + 1);
  EXPECT_EQ(lbl_close(file), 1);
  EXPECT_EQ(testsupport::ReadBytes(folder_ / "REC.LBL").size(), 34u);
}

struct CalCase {
  const char* name;
  std::vector<LabelSpec> labels;
  bool valid;
  float gain, offset;
  const char* unit;
};

LabelSpec Cal(const char* text, int value, int chan = 0) {
  LabelSpec l;
  l.text = text;
  l.value = value;
  l.chan = chan;
  l.pos = value + 1000;
  return l;
}

TEST_F(DosSideFiles, CalibrationFromLabels) {
  const std::vector<CalCase> cases = {
      {"one label", {Cal("=100uV", 400)}, false, 0.0f, 0.0f, "uV"},
      {"same AD value", {Cal("=100uV", 400), Cal("=-100uV", 400)}, false, 0.0f, 0.0f, "uV"},
      {"rising", {Cal("=100uV", 400), Cal("=-100uV", -400)}, true, 0.25f, 0.0f, "uV"},
      {"falling", {Cal("=-100uV", -400), Cal("=100uV", 400)}, true, 0.25f, 0.0f, "uV"},
      // The third label replaces the second point: 0 at 0 and 50 at 100.
      {"three", {Cal("= 0mV", 0), Cal("=999mV", 7), Cal("=+50mV", 100)}, true, 0.5f, 0.0f, "mV"},
      {"offset line", {Cal("=10", 20), Cal("=30", 60)}, true, 0.5f, 0.0f, ""},
      {"offset", {Cal("=110uV", 200), Cal("=10uV", 0)}, true, 0.5f, 10.0f, "uV"},
      {"long unit", {Cal("=1abcd", 1), Cal("=2abcd", 2)}, true, 1.0f, 0.0f, "abc"},
  };
  for (const CalCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LabelSpec> labels = c.labels;
    // An offset label and a label of channel 70 change no line.
    LabelSpec offset = Cal("\x17" "5uV", 12);
    labels.push_back(offset);
    labels.push_back(Cal("=1uV", 1, 70));
    Write(".LBL", LabelFile(labels));
    LBLFILE* file = lbl_open(Recording().c_str());
    ASSERT_NE(file, nullptr);
    LBLCALtag cal;
    EXPECT_EQ(lbl_readcal(file, &cal), 1);
    EXPECT_EQ(cal.ch[0].valid != 0, c.valid);
    EXPECT_FLOAT_EQ(cal.ch[0].gain, c.gain);
    EXPECT_FLOAT_EQ(cal.ch[0].offset, c.offset);
    EXPECT_STREQ(cal.ch[0].unit, c.unit);
    EXPECT_EQ(cal.ch[0].worldofs, 5);
    EXPECT_EQ(cal.ch[0].adofs, 12);
    if (c.valid) {
      EXPECT_LT(cal.ch[0].ad1, cal.ch[0].ad2);
    }
    // Channels without labels end invalid with gain 0, not the reset value.
    EXPECT_EQ(cal.ch[1].valid, 0);
    EXPECT_EQ(cal.ch[1].gain, 0.0f);
    EXPECT_EQ(cal.ch[1].pos1, -1);
    EXPECT_STREQ(cal.ch[1].unit, "??");
    EXPECT_EQ(lbl_close(file), 1);
  }
  LBLCALtag cal;
  EXPECT_EQ(lbl_readcal(nullptr, &cal), 0);
  EXPECT_EQ(cal.ch[5].gain, 1.0f);
  EXPECT_EQ(cal.ch[5].ad1, 32767);
  EXPECT_EQ(cal.ch[5].ad2, -32768);
  cal.ch[5].posofs = 7;
  cal.ch[5].pos1 = 9;
  lbl_initofsch(&cal, 5);
  EXPECT_EQ(cal.ch[5].posofs, -1);
  EXPECT_EQ(cal.ch[5].pos1, 9);
}

TEST_F(DosSideFiles, EventFileVersionsAndCounts) {
  const std::vector<EventTag> tags = {{"", 10, 20, 1, 0}, {"AA", 30, 40, 2, 0}, {"", 50, 60, 3, 1}, {"", 70, 80, 4, 0}};
  Write(".EVT", EventFile(10, 3, tags));
  EVTFILE* file = evt_open(Recording().c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(evt_nbdefs(file), 3);
  EXPECT_EQ(evt_nbtags(file), 4);
  EXPECT_EQ(file->header.version, 20);
  EXPECT_EQ(evt_ismod(file), 0);
  EXPECT_STREQ(evt_def(file, 2)->name, "EV2");
  EXPECT_EQ(evt_def(file, 2)->kind, 2);
  EXPECT_EQ(evt_def(file, 0)->chan, -1);
  EXPECT_EQ(evt_def(file, 22), nullptr);
  // A version 10 definition holds 14 bytes: bytes 14 to 111 of every slot are zero.
  for (int d = 0; d < 22; ++d) {
    const EVTDEF* def = evt_def(file, static_cast<short>(d));
    EXPECT_EQ(def->unused14, 0);
    for (const auto& text : def->texts)
      for (char ch : text) EXPECT_EQ(ch, 0);
  }
  // Tags of definition 0 and of no montage, in file order; the callback can stop it.
  Calls().clear();
  EXPECT_EQ(evt_enum(file, 0, &CollectTag, 9), 1);
  EXPECT_EQ(Calls(), (std::vector<std::pair<LONG, int>>{{9, 10}, {9, 70}}));
  EXPECT_EQ(evt_enum(file, 0, [](EVTREC*, LONG) -> short { return 0; }, 0), 0);
  EXPECT_EQ(evt_close(file), 1);

  // Version 30 keeps the whole 112-byte definitions.
  Write(".EVT", EventFile(30, 2, tags));
  file = evt_open(Recording().c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(static_cast<BYTE>(evt_def(file, 1)->texts[5][15]), 0x55);
  EXPECT_EQ(evt_nbtags(file), 4);
  EXPECT_EQ(evt_close(file), 1);

  struct Refused {
    const char* name;
    Bytes bytes;
  };
  Bytes shortTags = EventFile(20, 2, tags);
  shortTags.resize(shortTags.size() - 1);
  const std::vector<Refused> refused = {
      {"version 40", EventFile(40, 3, tags)},
      {"23 definitions", EventFile(20, 23, tags)},
      {"negative definitions", EventFile(20, -1, {})},
      {"negative tags", EventFile(20, 1, {}, 0x8000)},
      {"short header", Bytes(13, 0)},
      {"tags cut", shortTags},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    Write(".EVT", r.bytes);
    EXPECT_EQ(evt_open(Recording().c_str()), nullptr);
  }
  testsupport::RemoveTree(folder_ / "REC.EVT");
  EXPECT_EQ(evt_open(Recording().c_str()), nullptr);
}

TEST_F(DosSideFiles, EventFileKeepsTheFirst10000Tags) {
  std::vector<EventTag> tags(10002, EventTag{"", 0, 0, 0, 0});
  for (int i = 0; i < 10002; ++i) tags[i].begin = i;
  Write(".EVT", EventFile(20, 0, tags));
  EVTFILE* file = evt_open(Recording().c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(evt_nbtags(file), evt_maxtags());
  EXPECT_EQ(file->tags[9999].begin, 9999);
  EXPECT_EQ(evt_close(file), 1);
}

TEST_F(DosSideFiles, StageFile) {
  Write(".STG", StageFile({{0x0005, 22, 30, 0, 0}, {0x00E8, 22, 30, 30, 0}}));
  STGFILE* file = stg_open(Recording().c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::string(file->header.date, 12), "Mar 05, 1998");
  EXPECT_EQ(std::string(file->header.time, 11), " 22:30:00.0");
  EXPECT_EQ(file->header.freq, 256);
  EXPECT_EQ(file->header.pagelen, 7680);
  ASSERT_EQ(file->header.count, 2);
  EXPECT_EQ(file->entries[0].bits, 0x0005);
  EXPECT_EQ(file->entries[1].bits, 0x00E8);
  ExpectTime(file->entries[1].time, 22, 30, 30, 0);
  EXPECT_EQ(stg_close(file), 1);

  // A negative count holds no entries; a count the file does not hold is refused.
  Write(".STG", StageFile({{1, 0, 0, 0, 0}}, -5));
  file = stg_open(Recording().c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->header.count, 0);
  EXPECT_EQ(stg_close(file), 1);
  Write(".STG", StageFile({{1, 0, 0, 0, 0}}, 2));
  EXPECT_EQ(stg_open(Recording().c_str()), nullptr);
  Write(".STG", Bytes(83, 0));
  EXPECT_EQ(stg_open(Recording().c_str()), nullptr);
  testsupport::RemoveTree(folder_ / "REC.STG");
  EXPECT_EQ(stg_open(Recording().c_str()), nullptr);
}

TEST_F(DosSideFiles, StimulusFile) {
  Write(".STI", StimulusFile({{3, 100}, {0, 200}, {-2, 300}}, -1, 200));
  tagSTIFILE* file = sti_open(Recording().c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(sti_numsti(file), 3);
  EXPECT_EQ(sti_digfrl(file), 200);
  EXPECT_EQ(file->unused, 0xBEEF);
  const char* expected[] = {"+3", "-0", "-2"};
  for (short i = 0; i < 3; ++i) {
    tagSTIMULUS* s = sti_getsti(file, i);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pos, 100 * (i + 1));
    EXPECT_STREQ(sti_label(s), expected[i]);
  }
  EXPECT_EQ(sti_getsti(file, 3), nullptr);
  EXPECT_EQ(sti_getsti(file, -1), nullptr);
  EXPECT_EQ(sti_close(file), 1);

  Write(".STI", StimulusFile({{1, 1}}, -7));
  file = sti_open(Recording().c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(sti_numsti(file), 0);
  EXPECT_EQ(sti_getsti(file, 0), nullptr);
  EXPECT_EQ(sti_close(file), 1);
  Write(".STI", StimulusFile({{1, 1}}, 2));
  EXPECT_EQ(sti_open(Recording().c_str()), nullptr);
  testsupport::RemoveTree(folder_ / "REC.STI");
  EXPECT_EQ(sti_open(Recording().c_str()), nullptr);
}

}  // namespace
