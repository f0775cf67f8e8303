/*
 * Checks how a CStatusGroup is stored, read back from older layouts and edited. GroupBytes spells
 * out the stored bytes of one sample group by hand, and BuildSchema7Group builds the same group
 * through the setters, so writing and reading are held against a fixed layout and not just against
 * one another. The two have to be changed together. Broken preconditions are counted as reports:
 * the tests compare Reports() and set it back to 0 before a step that expects its own number.
 * LoadFailure gives the cause of a failed read, or 0 when the read succeeds.
 */
#include "wavestore/model/stsgroup.h"

#include <gtest/gtest.h>

#include "testsupport/raises.h"

#include <string>
#include <vector>

#include "montagetest.h"
#include "platform/base/exceptions.h"
#include "ststreams.h"

using namespace wstest;

namespace {

class StatusGroup : public ReportCounting {};

// The four bytes differ, so a colour read from the wrong offset or in the wrong byte order cannot
// pass. It also differs from the colours of the two default names, which lets a test tell a name's
// own colour from the group's.
constexpr COLORREF kGroupColor = 0x00112233;
const char kId[] = "0A1B2C3D-0000-4000-8000-00000000ABCD";

// Writes a string array as a 16-bit count followed by the texts. An empty list gives just the
// count 0, which is how the tests express a missing or too short partner array.
void PutGroupTexts(Bytes& b, const std::vector<const char*>& texts) {
  Put16(b, static_cast<unsigned>(texts.size()));
  for (const char* t : texts) PutText(b, t);
}

// A group's data of the given schema: a detection-like group of the given type named "Spikes", its default
// names "Spike" and "Welle" (a comma list before schema 6), one event property and one group property.
// Before schema 4 the channel part is `oldChannel`; from 4 on the channel type is -2.
Bytes GroupBytes(unsigned schema, unsigned type = 3, const char* nameList = "Spike,Welle",
                 const Bytes& oldChannel = NoMontage(-2)) {
  // Fields are appended in stored order and nothing marks where one ends, so a field put under the
  // wrong schema condition shifts whatever follows it. The schema number goes first because the
  // reader needs it to choose the layout.
  Bytes b;
  Put16(b, schema);
  if (schema >= 3) PutText(b, kId);
  PutText(b, "Spikes");
  PutText(b, "Spitzen");
  Put32(b, type);
  Put32(b, 1);  // flags
  Put32(b, 0);  // extent
  if (schema >= 4) {
    // This is -2 as an unsigned 32-bit value; the empty text after it is the channel name.
    Put32(b, 0xFFFFFFFE);
    PutText(b, "");
  } else {
    // The old part is copied in unchanged, without a length. That lets a caller splice in an index
    // without a montage, a complete montage object or a back-reference to one.
    b.insert(b.end(), oldChannel.begin(), oldChannel.end());
  }
  Put32(b, kGroupColor);
  Put32(b, 5);  // access
  if (schema >= 6) {
    // From schema 6 the names and their colours are two arrays with a count each, so a stream can
    // hold different numbers of them. ArraysThatBelongTogetherKeepOneLength relies on that.
    PutGroupTexts(b, {"Spike", "Welle"});
    Put16(b, 2);
    Put32(b, 0x000000FF);
    Put32(b, 0x0000FF00);
  } else {
    PutText(b, nameList);
  }
  if (schema >= 5) Put32(b, 0);  // hidden
  if (schema >= 7) Put32(b, 1);  // event-name type
  // Keys and descriptions are separate arrays too, as are the keys, descriptions and values of the
  // group properties below.
  PutGroupTexts(b, {"Amp"});
  PutGroupTexts(b, {"Amplitude"});
  if (schema >= 2) {
    PutGroupTexts(b, {"Thr"});
    PutGroupTexts(b, {"Schwelle"});
    PutGroupTexts(b, {"5"});
  }
  return b;
}

// The group that GroupBytes(7) describes, built through the operations.
void BuildSchema7Group(CStatusGroup& g) {
  // The order of the calls matters because callers expect no reports. The type comes before the
  // event-name type, since listed names are reported for a section group, and the event-name type
  // comes before the names, since adding a name while it is 0 is reported.
  g.SetGroupID(kId);
  g.SetGroupName("Spikes");
  g.SetGroupDescription("Spitzen");
  g.SetGroupTypeAndExtent(3, 0);
  g.SetGroupFlags(1);
  g.SetGroupChannelAndType("", 0xFFFFFFFE);
  g.SetGroupColor(kGroupColor);
  g.SetGroupAccess(5);
  g.SetGroupEventNameType(1);
  g.AddDefaultEvent("Spike", 0x000000FF);
  g.AddDefaultEvent("Welle", 0x0000FF00);
  g.SetGroupVisibility(0);
  // A failed ASSERT leaves just this helper, not the calling test, and it needs a function that
  // returns void.
  ASSERT_TRUE(g.AddProperty("Amp", "Amplitude"));
  ASSERT_TRUE(g.AddGroupProperty("Thr", "Schwelle", "5"));
}

// Collects the names into a vector so that a test can compare count, order and spelling in one
// expectation.
std::vector<std::string> GroupNames(const CStatusGroup& g) {
  std::vector<std::string> names;
  for (int i = 0; i < g.GetNumDefaultEventNames(); ++i) names.push_back(g.GetDefaultEventNameAt(i).GetString());
  return names;
}

// Compares two groups through their getters. The counts are checked with ASSERT before the loops,
// because indexing past the end of the shorter group would raise an exception instead of giving a
// readable failure. Colours need no count of their own, as they are read by the index of a name.
void ExpectSameGroup(const CStatusGroup& a, const CStatusGroup& b) {
  EXPECT_STREQ(a.GetGroupID(), b.GetGroupID());
  EXPECT_STREQ(a.GetGroupName(), b.GetGroupName());
  EXPECT_STREQ(a.GetGroupDescription(), b.GetGroupDescription());
  EXPECT_EQ(a.GetGroupType(), b.GetGroupType());
  EXPECT_EQ(a.GetGroupFlags(), b.GetGroupFlags());
  EXPECT_EQ(a.GetGroupExtent(), b.GetGroupExtent());
  EXPECT_EQ(a.GetGroupChannelType(), b.GetGroupChannelType());
  EXPECT_STREQ(a.GetGroupChannel(), b.GetGroupChannel());
  EXPECT_EQ(a.GetGroupColor(), b.GetGroupColor());
  EXPECT_EQ(a.GetGroupAccess(), b.GetGroupAccess());
  EXPECT_EQ(a.GetGroupVisibility(), b.GetGroupVisibility());
  EXPECT_EQ(a.GetGroupEventNameType(), b.GetGroupEventNameType());
  ASSERT_EQ(GroupNames(a), GroupNames(b));
  for (int i = 0; i < a.GetNumDefaultEventNames(); ++i)
    EXPECT_EQ(a.GetDefaultEventColorAt(i), b.GetDefaultEventColorAt(i));
  ASSERT_EQ(a.GetNumProperties(), b.GetNumProperties());
  for (int i = 0; i < a.GetNumProperties(); ++i) {
    EXPECT_STREQ(a.GetPropertyKeyAt(i), b.GetPropertyKeyAt(i));
    EXPECT_STREQ(a.GetPropertyDescriptionAt(i), b.GetPropertyDescriptionAt(i));
  }
  ASSERT_EQ(a.GetGroupNumProperties(), b.GetGroupNumProperties());
  for (int i = 0; i < a.GetGroupNumProperties(); ++i) {
    EXPECT_STREQ(a.GetGroupPropertyKeyAt(i), b.GetGroupPropertyKeyAt(i));
    EXPECT_STREQ(a.GetGroupPropertyDescriptionAt(i), b.GetGroupPropertyDescriptionAt(i));
    EXPECT_STREQ(a.GetGroupPropertyValueAt(i), b.GetGroupPropertyValueAt(i));
  }
}

TEST_F(StatusGroup, DefaultsAndConstructor) {
  CStatusGroup g;
  EXPECT_STREQ(g.GetGroupID(), "");
  // The value is -1 in 32 bits. It keeps a fresh group distinct from one whose type, flags, extent
  // or channel type was given as 0.
  EXPECT_EQ(g.GetGroupType(), 0xFFFFFFFFu);
  EXPECT_EQ(g.GetGroupFlags(), 0xFFFFFFFFu);
  EXPECT_EQ(g.GetGroupExtent(), 0xFFFFFFFFu);
  EXPECT_EQ(g.GetGroupChannelType(), 0xFFFFFFFFu);
  EXPECT_EQ(g.GetGroupColor(), 0u);
  EXPECT_EQ(g.GetGroupAccess(), 0u);
  EXPECT_EQ(g.GetGroupVisibility(), 1u);
  EXPECT_EQ(g.GetGroupEventNameType(), 0u);

  // No checks: a channel type 0 without a channel is taken as given.
  CStatusGroup h(kId, "N", "D", 2, 0, 1, 0, "", 7, 3, 0, 1);
  // The same channel type given through SetGroupChannelAndType without a channel would count one
  // report, as SetterPreconditions shows.
  EXPECT_EQ(Reports(), 0);
  EXPECT_EQ(h.GetGroupType(), 2u);
  EXPECT_EQ(h.GetGroupExtent(), 1u);
  EXPECT_EQ(h.GetGroupChannelType(), 0u);
  EXPECT_EQ(h.GetGroupColor(), 7u);
  EXPECT_EQ(h.GetGroupEventNameType(), 1u);
  EXPECT_EQ(h.GetNumProperties(), 0);
}

// Goes from setters to bytes, then from bytes to a second group. Comparing with the hand-written
// layout in between matters: a field written and read in the same wrong place would survive a
// plain round trip.
TEST_F(StatusGroup, WritesSchema7ByteForByteAndReadsItBack) {
  CStatusGroup g;
  BuildSchema7Group(g);
  EXPECT_EQ(Reports(), 0);
  Bytes stored = StoreData(g);
  EXPECT_EQ(stored, GroupBytes(7));

  CStatusGroup back;
  ASSERT_EQ(LoadFailure(back, stored), 0);
  ExpectSameGroup(back, g);
  EXPECT_EQ(back.GetGroupEventNameType(), 1u);
  // The key was added as "Thr", so this lookup also shows that case is ignored.
  EXPECT_STREQ(back.GetGroupPropertyValueAt("thr"), "5");

  // A group without names or properties writes zero counts and reads back empty.
  CStatusGroup bare(kId, "Leer", "", 0, 0, 0, 0xFFFFFFFF, "", 0, 0, 1, 0);
  CStatusGroup bareBack;
  // The property is there before the load, so the count of 0 below proves that reading replaces
  // the old contents and does not append to them.
  bareBack.AddProperty("Alt", "");
  ASSERT_EQ(LoadFailure(bareBack, StoreData(bare)), 0);
  ExpectSameGroup(bareBack, bare);
  EXPECT_EQ(bareBack.GetNumProperties(), 0);
}

// Reads one group from the seven older layouts and checks what stands in for a field that a layout
// lacks. A schema above 7 must be refused with badSchema and not read as if it were the newest.
TEST_F(StatusGroup, ReadsOlderSchemas) {
  for (unsigned schema = 0; schema <= 6; ++schema) {
    SCOPED_TRACE(schema);
    CStatusGroup g;
    // Schemas 0 to 2 carry no id. Starting with one shows that the reader clears it and does not
    // leave the previous value in place.
    g.SetGroupID("alt");
    ASSERT_EQ(LoadFailure(g, GroupBytes(schema)), 0);
    EXPECT_STREQ(g.GetGroupID(), schema >= 3 ? kId : "");
    EXPECT_STREQ(g.GetGroupName(), "Spikes");
    EXPECT_EQ(g.GetGroupType(), 3u);
    EXPECT_EQ(g.GetGroupChannelType(), 0xFFFFFFFEu);
    EXPECT_STREQ(g.GetGroupChannel(), "");
    EXPECT_EQ(g.GetGroupColor(), kGroupColor);
    EXPECT_EQ(g.GetGroupAccess(), 5u);
    EXPECT_EQ(GroupNames(g), (std::vector<std::string>{"Spike", "Welle"}));
    // The comma list gave every name the group's colour.
    EXPECT_EQ(g.GetDefaultEventColorAt(1), schema >= 6 ? 0x0000FF00u : kGroupColor);
    // Before schema 5 the stream says nothing about visibility, and the group then counts as
    // visible. The stored value is 0, so the two cases cannot be confused.
    EXPECT_EQ(g.GetGroupVisibility(), schema >= 5 ? 0u : 1u);
    EXPECT_EQ(g.GetGroupEventNameType(), 1u);  // derived: an annotation group with names
    ASSERT_EQ(g.GetNumProperties(), 1);
    EXPECT_STREQ(g.GetPropertyKeyAt(0), "Amp");
    // Group properties arrive with schema 2; before that the data ends after the event property
    // descriptions.
    EXPECT_EQ(g.GetGroupNumProperties(), schema >= 2 ? 1 : 0);
  }
  CStatusGroup g;
  EXPECT_EQ(LoadFailure(g, GroupBytes(8)), CArchiveException::badSchema);
}

// The names set the length for the colours, and the keys set it for descriptions and values: a
// missing partner becomes 0 or empty, and a surplus one is dropped. Deleting by key then has to
// shorten the partner arrays together.
TEST_F(StatusGroup, ArraysThatBelongTogetherKeepOneLength) {
  // Schema 7 with two names and one colour, one event key and two descriptions, one group key and no
  // descriptions or values.
  Bytes b;
  Put16(b, 7);
  for (const char* t : {kId, "G", ""}) PutText(b, t);
  // In order: type 3, flags 0, extent 0 and channel type -1, which goes with the empty channel
  // text that follows.
  for (unsigned v : {3u, 0u, 0u, 0xFFFFFFFFu}) Put32(b, v);
  PutText(b, "");
  Put32(b, 0);
  Put32(b, 0);
  PutGroupTexts(b, {"A", "B"});
  // One colour for two names: "A" takes it, and "B" ends up with colour 0.
  Put16(b, 1);
  Put32(b, 0x0000FF00);
  Put32(b, 1);
  Put32(b, 1);
  PutGroupTexts(b, {"Amp"});
  PutGroupTexts(b, {"Amplitude", "zu viel"});
  PutGroupTexts(b, {"Thr"});
  PutGroupTexts(b, {});
  PutGroupTexts(b, {});
  CStatusGroup g;
  ASSERT_EQ(LoadFailure(g, b), 0);
  EXPECT_EQ(g.GetDefaultEventColorAt(0), 0x0000FF00u);
  EXPECT_EQ(g.GetDefaultEventColorAt(1), 0u);
  CStatusGroup copy(g);
  EXPECT_EQ(copy.GetNumDefaultEventNames(), 2);
  EXPECT_TRUE(copy.DeleteGroupProperty("thr"));
  EXPECT_TRUE(copy.DeleteProperty("amp"));
  Bytes tail;
  // Once both properties are deleted, five arrays must be written as empty: event keys, event
  // descriptions, group keys, group descriptions and group values. That is five 16-bit counts, or
  // 10 bytes. Had "zu viel" been kept on reading, the second count would be 1.
  for (int i = 0; i < 5; ++i) Put16(tail, 0);
  Bytes stored = StoreData(copy);
  EXPECT_EQ(Bytes(stored.end() - 10, stored.end()), tail);
  EXPECT_EQ(Reports(), 0);
}

// Shows how names and event-name type follow from older data. The list is split at commas with
// blanks and empty parts kept, so "A,,B" gives three names, while an empty list gives none and not
// one empty name. The event-name type becomes 1 when names remain for a group of type 2 or 3, and
// 0 otherwise.
TEST_F(StatusGroup, DerivesNamesFromOldLists) {
  struct Case {
    unsigned schema;
    unsigned type;
    const char* list;
    std::vector<std::string> names;
    UINT eventNameType;
  } cases[] = {
      {5, 2, "A,B", {"A", "B"}, 1},
      {5, 3, "", {}, 0},
      {4, 3, "A,,B", {"A", "", "B"}, 1},
      {5, 3, " A ,B", {" A ", "B"}, 1},
      {5, 1, "A,B", {}, 0},  // sections never took names from a list
      {6, 1, "", {}, 0},     // schema 6 stores two names: dropped for a section group
      {6, 4, "", {}, 0},
      {6, 2, "", {"Spike", "Welle"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.schema << " " << c.type << " '" << c.list << "'");
    CStatusGroup g;
    // For schema 6 GroupBytes ignores the list and stores "Spike" and "Welle", so these rows test
    // the group type alone.
    ASSERT_EQ(LoadFailure(g, GroupBytes(c.schema, c.type, c.list)), 0);
    EXPECT_EQ(GroupNames(g), c.names);
    EXPECT_EQ(g.GetGroupEventNameType(), c.eventNameType);
  }
}

// Without a montage an index cannot become a channel name. -2 keeps its meaning as channel type
// 0xFFFFFFFE, and the other values end as 0xFFFFFFFF. An index from 0 up is a legitimate value
// that merely cannot be resolved, so it is not reported, whereas -3 is.
TEST_F(StatusGroup, ReadsOldChannelIndexWithoutMontage) {
  struct Case {
    short index;
    UINT channelType;
    int reports;
  } cases[] = {
      {-2, 0xFFFFFFFE, 0},
      {-1, 0xFFFFFFFF, 0},
      {0, 0xFFFFFFFF, 0},   // no montage to name the channel
      {-3, 0xFFFFFFFF, 1},  // not a channel index
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // The count runs on through the loop, so it is cleared for this row; otherwise a report from
    // an earlier row would be counted again.
    Reports() = 0;
    CStatusGroup g;
    ASSERT_EQ(LoadFailure(g, GroupBytes(3, 3, "", NoMontage(c.index))), 0);
    EXPECT_EQ(g.GetGroupChannelType(), c.channelType);
    EXPECT_STREQ(g.GetGroupChannel(), "");
    EXPECT_EQ(Reports(), c.reports);
  }
}

// With a montage the index picks a label: 1 in {"Fp1", "C3"} gives channel type 0 and "C3". Index
// 2 is one past the last label and quietly gives no channel, while -7 is not an index at all and
// is reported.
TEST_F(StatusGroup, ReadsOldChannelIndexInItsMontage) {
  struct Case {
    Bytes channelPart;
    UINT channelType;
    const char* channel;
    int reports;
  } cases[] = {
      {MontageChannel({"Fp1", "C3"}, 1), 0, "C3", 0},         {MontageChannel({"Fp1", "C3"}, 0), 0, "Fp1", 0},
      {MontageChannel({"Fp1", "C3"}, 2), 0xFFFFFFFF, "", 0},  // outside the montage
      {MontageChannel({"Fp1", "C3"}, -1), 0xFFFFFFFF, "", 0}, {MontageChannel({"Fp1", "C3"}, -2), 0xFFFFFFFE, "", 0},
      {MontageChannel({"Fp1", "C3"}, -7), 0xFFFFFFFF, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channel << " " << c.channelType);
    Reports() = 0;
    CStatusGroup g;
    ASSERT_EQ(LoadFailure(g, GroupBytes(3, 3, "", c.channelPart)), 0);
    EXPECT_EQ(g.GetGroupChannelType(), c.channelType);
    EXPECT_STREQ(g.GetGroupChannel(), c.channel);
    EXPECT_EQ(g.GetGroupColor(), kGroupColor);  // the fields behind the montage are read in step
    EXPECT_EQ(g.GetGroupNumProperties(), 1);
    EXPECT_EQ(Reports(), c.reports);
  }

  // An object of another class in place of the montage is reported.
  CStatusGroup notAMontage;
  // Writes a complete object of the wrong class where the montage belongs, followed by channel
  // index 0. The read must still succeed, with no channel and one report.
  Bytes other = StoreStream([&](CArchive& ar) { ar << &notAMontage << static_cast<short>(0); });
  CStatusGroup g;
  Reports() = 0;
  // Schema 0 takes the old channel part as well, so this also covers the oldest layout.
  ASSERT_EQ(LoadFailure(g, GroupBytes(0, 3, "", other)), 0);
  EXPECT_EQ(g.GetGroupChannelType(), 0xFFFFFFFFu);
  EXPECT_EQ(Reports(), 1);
}

TEST_F(StatusGroup, OldMontageSharedInOneStreamStaysWithItsOwner) {
  // A montage read earlier in the stream (the status file's own) and referred back to: the group names
  // the channel and leaves the montage to its owner.
  CStsTestMontage montage({"Fp1", "C3"});
  Bytes backReference;
  // An archive numbers classes and objects in the order they appear, starting at 1, and a repeated
  // object is stored as its number. The montage therefore has to be the first object in the stream
  // for 2 to refer to it.
  Put16(backReference, 2);  // the montage object; its class took index 1
  Put16(backReference, 1);
  Bytes stream = Concat(StoreStream([&](CArchive& ar) { ar << &montage; }), GroupBytes(3, 3, "", backReference));
  std::unique_ptr<CObject> owned;
  CStatusGroup g;
  // Both reads must go through one archive, because the numbering lives in the archive: a second
  // one would not know object 2.
  LoadStream(stream, [&](CArchive& ar) {
    owned.reset(ar.ReadObject(RUNTIME_CLASS(CStsTestMontage)));
    g.Serialize(ar);
  });
  EXPECT_STREQ(g.GetGroupChannel(), "C3");
  // Reading the label after the group has been loaded shows that the group did not delete the
  // montage. `owned` still holds it and frees it at the end of the test.
  EXPECT_STREQ(static_cast<CLogicalMontage*>(owned.get())->GetLabel(1), "C3");

  // The first old group of a stream carries the montage and later ones refer back to it: it stays valid
  // for them.
  Bytes twoGroups = Concat(GroupBytes(3, 3, "", MontageChannel({"Fp1", "C3"}, 0)), GroupBytes(3, 3, "", backReference));
  auto first = std::make_unique<CStatusGroup>();
  CStatusGroup next;
  // Serialize is called on the groups directly, so neither group object takes a number itself. The
  // montage inside the first group's data again gets 1 for its class and 2 for itself, and the
  // same back-reference fits.
  LoadStream(twoGroups, [&](CArchive& ar) {
    first->Serialize(ar);
    next.Serialize(ar);
  });
  EXPECT_STREQ(first->GetGroupChannel(), "Fp1");
  EXPECT_STREQ(next.GetGroupChannel(), "C3");
  EXPECT_EQ(Reports(), 0);
}

// Each row makes one call on a fresh group, so the count belongs to that call alone. The rows sit
// at the edges of the accepted values: type 5 passes and 6 is reported, extent 1 passes and 2 is
// reported. Channel type 0 needs a channel name, and -1 must not have one.
TEST_F(StatusGroup, SetterPreconditions) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; a row that needs a
    // local variable would not convert.
    void (*apply)(CStatusGroup&);
    int reports;
  } cases[] = {
      {"empty id", [](CStatusGroup& g) { g.SetGroupID(""); }, 1},
      {"empty name", [](CStatusGroup& g) { g.SetGroupName(""); }, 1},
      {"type 6", [](CStatusGroup& g) { g.SetGroupTypeAndExtent(6, 0); }, 1},
      {"extent 2", [](CStatusGroup& g) { g.SetGroupTypeAndExtent(5, 2); }, 1},
      {"type 5 extent 1", [](CStatusGroup& g) { g.SetGroupTypeAndExtent(5, 1); }, 0},
      {"channel type 0 without channel", [](CStatusGroup& g) { g.SetGroupChannelAndType("", 0); }, 1},
      {"channel type -1 with channel", [](CStatusGroup& g) { g.SetGroupChannelAndType("C3", 0xFFFFFFFF); }, 1},
      {"channel type 0 with channel", [](CStatusGroup& g) { g.SetGroupChannelAndType("C3", 0); }, 0},
      {"channel type -2", [](CStatusGroup& g) { g.SetGroupChannelAndType(nullptr, 0xFFFFFFFE); }, 0},
      {"access 8", [](CStatusGroup& g) { g.SetGroupAccess(8); }, 1},
      {"flags 2", [](CStatusGroup& g) { g.SetGroupFlags(2); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reports() = 0;
    CStatusGroup g;
    c.apply(g);
    EXPECT_EQ(Reports(), c.reports);
  }
  // The value is stored even when reported.
  CStatusGroup g;
  g.SetGroupAccess(9);
  g.SetGroupTypeAndExtent(7, 3);
  EXPECT_EQ(g.GetGroupAccess(), 9u);
  EXPECT_EQ(g.GetGroupType(), 7u);
  EXPECT_EQ(g.GetGroupExtent(), 3u);
}

// Covers the link between group type, event-name type and the list of names, then editing the list
// by index. The parts build on the same group, so their order matters.
TEST_F(StatusGroup, EventNameTypeAndDefaultEvents) {
  CStatusGroup g;
  g.SetGroupTypeAndExtent(1, 1);
  g.SetGroupEventNameType(1);  // a section group cannot take listed names
  EXPECT_EQ(Reports(), 1);

  Reports() = 0;
  g.SetGroupTypeAndExtent(2, 0);
  g.SetGroupEventNameType(1);
  // 36 names are accepted without a report. The next one is reported, yet it is still added, which
  // is why the count below is 37.
  for (int i = 0; i < 36; ++i) g.AddDefaultEvent(("N" + std::to_string(i)).c_str(), static_cast<COLORREF>(i));
  EXPECT_EQ(Reports(), 0);
  g.AddDefaultEvent("N36", 36);  // the 37th
  EXPECT_EQ(Reports(), 1);
  EXPECT_EQ(g.GetNumDefaultEventNames(), 37);

  Reports() = 0;
  // Trace: N0 to N36 become Erst, N0, N1, N2 and so on. Inserting at the count appends Letzt,
  // position 1 changes from N0 to Zweit, and deleting position 2 removes N1. N2 then stands at
  // position 2 with its own colour 2, so names and colours moved together.
  g.InsertDefaultEventAt(0, "Erst", 100);
  g.InsertDefaultEventAt(g.GetNumDefaultEventNames(), "Letzt", 101);
  g.SetDefaultEventAt(1, "Zweit", 102);
  g.DeleteDefaultEventAt(2);
  EXPECT_EQ(Reports(), 0);
  EXPECT_STREQ(g.GetDefaultEventNameAt(0), "Erst");
  EXPECT_STREQ(g.GetDefaultEventNameAt(1), "Zweit");
  EXPECT_EQ(g.GetDefaultEventColorAt(1), 102u);
  EXPECT_STREQ(g.GetDefaultEventNameAt(2), "N2");
  EXPECT_EQ(g.GetDefaultEventColorAt(2), 2u);
  EXPECT_STREQ(g.GetDefaultEventNameAt(g.GetNumDefaultEventNames() - 1), "Letzt");

  // An empty name is reported; a wrong index is reported and then fails.
  CStatusGroup h(kId, "N", "", 3, 0, 0, 0xFFFFFFFF, "", 0, 0, 1, 1);
  // The group was built with type 3 and event-name type 1, so a list is allowed and the empty name
  // is the sole cause of the report.
  h.AddDefaultEvent("", 0);
  EXPECT_EQ(Reports(), 1);
  Reports() = 0;
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { g.SetDefaultEventAt(99, "X", 0); }));
  EXPECT_EQ(Reports(), 1);
  Reports() = 0;
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { g.InsertDefaultEventAt(99, "X", 0); }));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { g.GetDefaultEventNameAt(-1); }));
  EXPECT_EQ(Reports(), 2);

  Reports() = 0;
  // Going back to event-name type 0 empties the list without a report.
  g.SetGroupEventNameType(0);
  EXPECT_EQ(Reports(), 0);
  EXPECT_EQ(g.GetNumDefaultEventNames(), 0);
  g.AddDefaultEvent("Frei", 0);  // free names: no list wanted
  EXPECT_EQ(Reports(), 1);
}

// Keys are compared without regard to case, and a second add under a known key returns false and
// leaves the first entry alone. Reading the value of an unknown key gives an empty text without a
// report, but writing to one is reported.
TEST_F(StatusGroup, GroupProperties) {
  CStatusGroup g;
  // \xE4 is the single byte for a-umlaut in Latin-1. A hex escape runs on as long as hex digits
  // follow; here it ends because "n" is not one.
  EXPECT_TRUE(g.AddGroupProperty("EpochLength", "Epochenl\xE4nge", "30"));
  // A null value is accepted and reads back as an empty text.
  EXPECT_TRUE(g.AddGroupProperty("Modus", "Art", nullptr));
  EXPECT_FALSE(g.AddGroupProperty("EPOCHLENGTH", "anders", "20"));
  EXPECT_STREQ(g.GetGroupPropertyDescriptionAt(0), "Epochenl\xE4nge");
  EXPECT_STREQ(g.GetGroupPropertyValueAt("epochlength"), "30");
  EXPECT_STREQ(g.GetGroupPropertyValueAt("Modus"), "");
  EXPECT_STREQ(g.GetGroupPropertyValueAt("Fehlt"), "");

  g.SetGroupPropertyAt("modus", "auto");
  EXPECT_STREQ(g.GetGroupPropertyValueAt(1), "auto");
  EXPECT_EQ(Reports(), 0);
  g.SetGroupPropertyAt("Fehlt", "x");  // reported; nothing added
  EXPECT_EQ(Reports(), 1);
  EXPECT_EQ(g.GetGroupNumProperties(), 2);

  // Setting a description works as update or add. A known key keeps its stored spelling "Modus"
  // and its value, and an unknown key is appended with an empty value.
  g.SetGroupPropertyDescriptionAt("MODUS", "Betriebsart");
  g.SetGroupPropertyDescriptionAt("Neu", "neu");
  ASSERT_EQ(g.GetGroupNumProperties(), 3);
  EXPECT_STREQ(g.GetGroupPropertyKeyAt(1), "Modus");
  EXPECT_STREQ(g.GetGroupPropertyDescriptionAt(1), "Betriebsart");
  EXPECT_STREQ(g.GetGroupPropertyValueAt(1), "auto");
  EXPECT_STREQ(g.GetGroupPropertyValueAt(2), "");

  EXPECT_TRUE(g.DeleteGroupProperty("epochLENGTH"));
  EXPECT_FALSE(g.DeleteGroupProperty("EpochLength"));
  EXPECT_STREQ(g.GetGroupPropertyKeyAt(0), "Modus");
  EXPECT_STREQ(g.GetGroupPropertyValueAt(0), "auto");
  // The overload that takes an index raises on a wrong position, unlike the one that takes a key.
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { g.GetGroupPropertyValueAt(5); }));

  Reports() = 0;
  g.AddGroupProperty("", "d", "v");
  EXPECT_EQ(Reports(), 1);
}

// Event properties follow the same case-insensitive rule for keys, but have no values here: the
// group holds key and description, and the events hold the values.
TEST_F(StatusGroup, EventProperties) {
  CStatusGroup g;
  EXPECT_TRUE(g.AddProperty("Amp", "Amplitude"));
  EXPECT_TRUE(g.AddProperty("Dur", "Dauer"));
  EXPECT_FALSE(g.AddProperty("AMP", "x"));
  EXPECT_EQ(g.GetNumProperties(), 2);

  // An existing key takes the given spelling and description.
  g.SetPropertyDescriptionAt("AMP", "Ampl.");
  EXPECT_STREQ(g.GetPropertyKeyAt(0), "AMP");
  EXPECT_STREQ(g.GetPropertyDescriptionAt(0), "Ampl.");
  g.SetPropertyDescriptionAt("Freq", "Frequenz");
  EXPECT_EQ(g.GetNumProperties(), 3);

  EXPECT_FALSE(g.DeleteProperty("Fehlt"));
  EXPECT_EQ(g.GetNumProperties(), 3);
  // Removing the middle entry moves "Freq" from position 2 to 1 together with its description, so
  // position 2 is out of range further down.
  EXPECT_TRUE(g.DeleteProperty("dur"));
  EXPECT_STREQ(g.GetPropertyKeyAt(1), "Freq");
  EXPECT_STREQ(g.GetPropertyDescriptionAt(1), "Frequenz");
  EXPECT_EQ(Reports(), 0);

  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { g.GetPropertyKeyAt(2); }));
  EXPECT_EQ(Reports(), 1);
  Reports() = 0;
  g.AddProperty("k", nullptr);
  EXPECT_EQ(Reports(), 1);
}

TEST_F(StatusGroup, CopiesDeeply) {
  CStatusGroup g;
  BuildSchema7Group(g);
  CStatusGroup copy(g);
  ExpectSameGroup(copy, g);
  // The original is changed in its three kinds of list after the copy was made. If the copy shared
  // one of them, the change would show up in it.
  g.SetGroupPropertyAt("Thr", "9");
  g.DeleteProperty("Amp");
  g.SetDefaultEventAt(0, "Anders", 0);
  EXPECT_STREQ(copy.GetGroupPropertyValueAt("Thr"), "5");
  EXPECT_EQ(copy.GetNumProperties(), 1);
  EXPECT_STREQ(copy.GetDefaultEventNameAt(0), "Spike");

  CStatusGroup& same = copy;
  // Assigning through an alias makes this a self-assignment. An operator that emptied the target
  // before copying would leave no names or properties.
  copy = same;
  EXPECT_EQ(copy.GetNumDefaultEventNames(), 2);
  EXPECT_EQ(copy.GetGroupNumProperties(), 1);
}

TEST_F(StatusGroup, DefaultTextsAndDependentGroups) {
  EXPECT_STREQ(GetDefaultGroupName(StsGroupId::kRecordingStart), "Aufzeichnungsbeginn");
  // The id is given in lower case as a literal, so the lookup must not depend on the constant's
  // spelling.
  EXPECT_STREQ(GetDefaultGroupName("6f80b696-f252-4d4e-8b70-ccbba0ab2374"), "Aufzeichnungsbeginn");
  EXPECT_STREQ(GetDefaultGroupName(StsGroupId::kUserDefined), "Benutzerdefiniert");
  EXPECT_STRNE(GetDefaultGroupDesc(StsGroupId::kBookmark), "");
  EXPECT_STREQ(GetDefaultGroupDesc(StsGroupId::kUserDefined), "");
  EXPECT_STRNE(GetGroupPropertyDesc(StsGroupId::kBookmark, "type"), "");
  EXPECT_STREQ(GetGroupPropertyDesc(StsGroupId::kBookmark, "Fehlt"), "");

  // The dependency runs one way: the section group leads to the detection group, which itself
  // leads to nothing. An id without a dependent group and a null pointer both give an empty text,
  // so the result can be compared without a null check.
  EXPECT_STREQ(GetDependentGroupId(StsGroupId::kPushButtonSection), StsGroupId::kPushButtonDetection);
  EXPECT_STREQ(GetDependentGroupId("68cae007-8464-4FF4-b33d-2bb8b13b5a68"), "4CE7D8DD-845C-408d-B953-08FE5A711304");
  EXPECT_STREQ(GetDependentGroupId(StsGroupId::kPushButtonDetection), "");
  EXPECT_STREQ(GetDependentGroupId(nullptr), "");
}

}  // namespace
