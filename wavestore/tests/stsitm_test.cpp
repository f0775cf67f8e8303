/*
 * Checks CStatusItem, the event that belongs to a CStatusGroup, together with its value store
 * CItmPropArray and the sorted CStatusItemArray. An event does not own its group: it points to it,
 * and in a stream it refers back to a group object written earlier. The stream tests therefore put
 * the group first and read both through one archive. Property keys live in the group and the
 * values in the event, matched by position. ItemBytes and ValuesBlock spell out the stored layouts
 * by hand as the reference for reading and writing.
 */
#include "wavestore/model/stsitm.h"

#include <gtest/gtest.h>

#include "testsupport/raises.h"

#include <memory>
#include <string>
#include <vector>

#include "montagetest.h"
#include "platform/base/exceptions.h"
#include "ststreams.h"
#include "wavestore/model/stsgroup.h"

using namespace wstest;

namespace {

// Supplies a group with the two event properties "Amp" and "Dur". As a fixture member it outlives
// the events that a test body creates, which matters because they hold a plain pointer to it.
class StatusItem : public ReportCounting {
 protected:
  void SetUp() override {
    ReportCounting::SetUp();
    group_.AddProperty("Amp", "Amplitude");
    group_.AddProperty("Dur", "Dauer");
  }

  // The colour 0x00ABCDEF differs from the one in ItemBytes, so a test can tell whether an event
  // took its own colour or the group's.
  CStatusGroup group_{
      "0A1B2C3D-0000-4000-8000-00000000ABCD", "Spikes", "", 2, 0, 1, 0xFFFFFFFE, "", 0x00ABCDEF, 7, 1, 0};
};

CSDateTime ItemAt(double seconds) {
  CSDateTime t;
  t.SetValue(seconds);
  return t;
}

// Takes the last n bytes; b must hold at least that many. It lets a test look at the values block
// without spelling out the event fields before it.
Bytes Tail(const Bytes& b, size_t n) { return Bytes(b.end() - static_cast<std::ptrdiff_t>(n), b.end()); }

// The values block of "5" and "7.5".
Bytes ValuesBlock() {
  Bytes b;
  // The block is its own schema 1, the number of texts (2) and their length in bytes, followed by
  // the texts. "5" takes 2 bytes with its terminator and "7.5" takes 4, which makes 6.
  Put16(b, 1);
  Put32(b, 2);
  Put32(b, 6);
  // The length 6 is passed because the string would otherwise end at the first zero byte. The
  // literal is split in two since "\07" would be read as one octal escape and not as a zero
  // followed by "7".
  for (char c : std::string("5\0"
                            "7.5\0",
                            6))
    b.push_back(static_cast<BYTE>(c));
  return b;
}

// An event's data of the given schema after a group object at index 2 of the stream: samples 100 to 200,
// channel "C3" (from schema 2; before, the given old channel part), colour 0x0000FF00 and hidden (from
// schema 3), values "5" and "7.5".
Bytes ItemBytes(unsigned schema, const Bytes& oldChannel = {}) {
  Bytes b;
  Put16(b, schema);
  // Number 2 fits when the group is the first object in the stream: its class takes 1 and the
  // group itself 2. Data built here is therefore appended to a stored group object before it is
  // loaded.
  Put16(b, 2);  // back-reference to the group
  Put32(b, 100);
  PutDouble(b, 1000.0);
  Put32(b, 200);
  PutDouble(b, 1001.0);
  if (schema >= 2)
    PutText(b, "C3");
  else
    b.insert(b.end(), oldChannel.begin(), oldChannel.end());
  PutText(b, "Spike");
  PutText(b, "Kommentar");
  if (schema >= 3) {
    Put32(b, 0x0000FF00);
    Put32(b, 0);
  }
  if (schema >= 4) {
    // From schema 4 the values are one nested block with a schema and a byte length of its own.
    // Before that they were an ordinary string array with a 16-bit count.
    Bytes values = ValuesBlock();
    b.insert(b.end(), values.begin(), values.end());
  } else {
    Put16(b, 2);
    PutText(b, "5");
    PutText(b, "7.5");
  }
  return b;
}

// Writes group and event into one archive, compares the event's part with the hand-written layout
// and reads both back. The pointer comparison below shows that the loaded event refers to the
// loaded group and not to a copy of it.
TEST_F(StatusItem, RoundTripsSchema4WithItsGroup) {
  CStatusItem item(&group_, 100, ItemAt(1000.0), 200, ItemAt(1001.0), "C3", "Spike", "Kommentar", 0x0000FF00, 0);
  item.SetPropertyValueAt(0, "5");
  item.SetPropertyValueAt("dur", "7.5");
  // The group is stored alone just to learn how many bytes it takes; what comes after that length
  // in the joint stream belongs to the event.
  Bytes groupObject = StoreStream([&](CArchive& ar) { ar << &group_; });
  Bytes stream = StoreStream([&](CArchive& ar) {
    ar << &group_;
    ar << &item;
  });
  // The event refers back to the group; its data is byte for byte the layout.
  Bytes itemObject(stream.begin() + static_cast<std::ptrdiff_t>(groupObject.size()), stream.end());
  Bytes expected;
  // A class that appears for the first time is written as the tag 0xFFFF, its class schema, the
  // length of its name and the name. "CStatusItem" has 11 characters. The event's own schema 4
  // follows inside its data.
  Put16(expected, 0xFFFF);
  Put16(expected, 1);
  Put16(expected, 11);
  for (char c : std::string("CStatusItem")) expected.push_back(static_cast<BYTE>(c));
  expected = Concat(expected, ItemBytes(4));
  EXPECT_EQ(itemObject, expected);

  std::unique_ptr<CObject> group;
  std::unique_ptr<CObject> back;
  LoadStream(stream, [&](CArchive& ar) {
    // The group has to be read first, or the back-reference in the event would have nothing to
    // refer to.
    group.reset(ar.ReadObject(RUNTIME_CLASS(CStatusGroup)));
    back.reset(ar.ReadObject(RUNTIME_CLASS(CStatusItem)));
  });
  auto* loaded = static_cast<CStatusItem*>(back.get());
  EXPECT_EQ(loaded->GetGroup(), group.get());
  EXPECT_EQ(loaded->GetBeginSample(), 100);
  EXPECT_EQ(loaded->GetEndSample(), 200);
  EXPECT_EQ(loaded->GetBeginTime().GetValue(), 1000.0);
  EXPECT_EQ(loaded->GetEndTime().GetValue(), 1001.0);
  EXPECT_STREQ(loaded->GetChannel(), "C3");
  EXPECT_STREQ(loaded->GetName(), "Spike");
  EXPECT_STREQ(loaded->GetComments(), "Kommentar");
  EXPECT_EQ(loaded->GetColor(), 0x0000FF00u);
  EXPECT_EQ(loaded->GetVisibility(), 0u);
  EXPECT_STREQ(loaded->GetPropertyValueAt("AMP"), "5");
  EXPECT_STREQ(loaded->GetPropertyValueAt(1), "7.5");
}

TEST_F(StatusItem, WithoutValuesEndsWithSchemaAndZeroCount) {
  CStatusItem bare;
  Bytes stored = StoreData(bare);
  // With no values the block stops after schema 1 and a 32-bit count of 0; no length field
  // follows. The second case gives the same six bytes for a group that has no keys.
  EXPECT_EQ(Tail(stored, 6), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
  Bytes groupOnly = {0x04, 0x00, 0x00, 0x00};  // schema 4, null group
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 4), groupOnly);

  CStatusGroup noKeys;
  CStatusItem none(&noKeys, 1, ItemAt(0), 2, ItemAt(0), "", "", "", 0, 1);
  EXPECT_EQ(Tail(StoreData(none), 6), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

// Loads the five layouts into an event and writes each back as schema 4. Without a stored colour,
// before schema 3, the event takes the group's 0x00ABCDEF and is visible.
TEST_F(StatusItem, ReadsOlderSchemas) {
  Bytes groupObject = StoreStream([&](CArchive& ar) { ar << &group_; });
  for (unsigned schema = 0; schema <= 4; ++schema) {
    SCOPED_TRACE(schema);
    // Declared before the event, so that it is destroyed after it.
    std::unique_ptr<CObject> group;
    CStatusItem item;
    // The old channel part is passed for every schema, but ItemBytes uses it just for 0 and 1.
    LoadStream(Concat(groupObject, ItemBytes(schema, NoMontage(-1))), [&](CArchive& ar) {
      group.reset(ar.ReadObject(nullptr));
      item.Serialize(ar);
    });
    EXPECT_EQ(item.GetGroup(), group.get());
    EXPECT_EQ(item.GetEndSample(), 200);
    EXPECT_STREQ(item.GetChannel(), schema >= 2 ? "C3" : "");
    EXPECT_STREQ(item.GetComments(), "Kommentar");
    EXPECT_EQ(item.GetColor(), schema >= 3 ? 0x0000FF00u : 0x00ABCDEFu);
    EXPECT_EQ(item.GetVisibility(), schema >= 3 ? 0u : 1u);
    EXPECT_STREQ(item.GetPropertyValueAt(0), "5");
    EXPECT_STREQ(item.GetPropertyValueAt(1), "7.5");
    // Written back as schema 4 with the inline value block.
    Bytes stored = StoreData(item);
    // The schema is stored with its low byte first, so this byte alone holds the 4.
    EXPECT_EQ(stored[0], 4);
    EXPECT_EQ(Tail(stored, ValuesBlock().size()), ValuesBlock());
  }
  CStatusItem item;
  // No group precedes this data, so the schema has to be refused before the back-reference is
  // followed.
  EXPECT_EQ(LoadFailure(item, ItemBytes(5)), CArchiveException::badSchema);
}

TEST_F(StatusItem, OldChannelIndexWithoutMontageGivesNoChannel) {
  Bytes groupObject = StoreStream([&](CArchive& ar) { ar << &group_; });
  for (short index : {-2, -1, 0, 3}) {
    SCOPED_TRACE(index);
    std::unique_ptr<CObject> group;
    CStatusItem item;
    // The old name must not survive: an index that cannot be resolved clears the channel.
    item.SetChannel("alt");
    LoadStream(Concat(groupObject, ItemBytes(1, NoMontage(index))), [&](CArchive& ar) {
      group.reset(ar.ReadObject(nullptr));
      item.Serialize(ar);
    });
    EXPECT_STREQ(item.GetChannel(), "");
    EXPECT_STREQ(item.GetName(), "Spike");
  }
  EXPECT_EQ(Reports(), 0);
}

// The event keeps just a channel name, so -1, -2 and the out-of-range index 2 all end as an empty
// text without a report. A group, in contrast, keeps a separate channel type for such cases.
TEST_F(StatusItem, OldChannelIndexNamesTheMontageChannel) {
  Bytes groupObject = StoreStream([&](CArchive& ar) { ar << &group_; });
  struct Case {
    short index;
    const char* channel;
  } cases[] = {{0, "Fp1"}, {1, "C3"}, {2, ""}, {-1, ""}, {-2, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    std::unique_ptr<CObject> group;
    CStatusItem item;
    LoadStream(Concat(groupObject, ItemBytes(1, MontageChannel({"Fp1", "C3"}, c.index))), [&](CArchive& ar) {
      group.reset(ar.ReadObject(nullptr));
      item.Serialize(ar);
    });
    EXPECT_STREQ(item.GetChannel(), c.channel);
    // Colour and values come after the montage in the data, so they show that reading went on at
    // the right byte.
    EXPECT_EQ(item.GetColor(), 0x00ABCDEFu);
    EXPECT_STREQ(item.GetPropertyValueAt(1), "7.5");
  }
  EXPECT_EQ(Reports(), 0);
}

// Values follow their position when the group changes. Growing from 2 to 4 keys adds empty values,
// and shrinking to 1 drops the rest for good: "b" and "d" must not reappear when the wider group
// returns.
TEST_F(StatusItem, SetGroupResizesValuesInPlace) {
  CStatusItem item(&group_, 0, ItemAt(0), 0, ItemAt(0), "", "", "", 0, 1);
  ASSERT_EQ(item.GetNumProperties(), 2);
  item.SetPropertyValueAt(0, "a");
  item.SetPropertyValueAt(1, "b");

  CStatusGroup wider(group_);
  wider.AddProperty("P3", "");
  wider.AddProperty("P4", "");
  item.SetGroup(&wider);
  ASSERT_EQ(item.GetNumProperties(), 4);
  EXPECT_STREQ(item.GetPropertyValueAt(0), "a");
  EXPECT_STREQ(item.GetPropertyValueAt(1), "b");
  EXPECT_STREQ(item.GetPropertyValueAt(2), "");
  EXPECT_STREQ(item.GetPropertyValueAt("p4"), "");
  item.SetPropertyValueAt("P4", "d");

  CStatusGroup narrower;
  narrower.AddProperty("Amp", "");
  item.SetGroup(&narrower);
  EXPECT_EQ(item.GetNumProperties(), 1);
  EXPECT_STREQ(item.GetPropertyValueAt(0), "a");
  // Only the kept value is written.
  Bytes block;
  Put16(block, 1);
  // One text of 2 bytes, "a" and its terminator.
  Put32(block, 1);
  Put32(block, 2);
  block.push_back('a');
  block.push_back(0);
  EXPECT_EQ(Tail(StoreData(item), block.size()), block);

  // Back to the wider group: the dropped positions come back empty.
  item.SetGroup(&wider);
  EXPECT_STREQ(item.GetPropertyValueAt(0), "a");
  EXPECT_STREQ(item.GetPropertyValueAt(1), "");
  EXPECT_STREQ(item.GetPropertyValueAt(3), "");
  EXPECT_EQ(Reports(), 0);

  item.SetGroup(nullptr);
  EXPECT_EQ(item.GetNumProperties(), 0);
  EXPECT_EQ(Tail(StoreData(item), 6), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

// An event without a group has no keys, and access to it is quietly ignored. With a group, each of
// the four wrong accesses below is reported and returns an empty text or changes nothing; unlike
// the group's own getters, they raise no exception.
TEST_F(StatusItem, PropertyAccessPreconditions) {
  CStatusItem none;
  none.SetPropertyValueAt(0, "x");
  none.SetPropertyValueAt("Amp", "x");
  EXPECT_STREQ(none.GetPropertyKeyAt(0), "");
  EXPECT_STREQ(none.GetPropertyValueAt(0), "");
  EXPECT_STREQ(none.GetPropertyValueAt("Amp"), "");
  EXPECT_EQ(none.GetNumProperties(), 0);
  EXPECT_EQ(Reports(), 0);

  CStatusItem item(&group_, 0, ItemAt(0), 0, ItemAt(0), "", "", "", 0, 1);
  EXPECT_STREQ(item.GetPropertyKeyAt(1), "Dur");
  EXPECT_STREQ(item.GetPropertyKeyAt(2), "");
  EXPECT_STREQ(item.GetPropertyValueAt(2), "");
  item.SetPropertyValueAt(2, "x");
  item.SetPropertyValueAt("Fehlt", "x");
  EXPECT_EQ(Reports(), 4);
  EXPECT_STREQ(item.GetPropertyValueAt(0), "");
  EXPECT_STREQ(item.GetPropertyValueAt(1), "");
}

// The copy points to the same group but has its own values, so changing one event's value leaves
// the other's alone.
TEST_F(StatusItem, CopySharesGroupAndCopiesValues) {
  CStatusItem item(&group_, 5, ItemAt(1), 9, ItemAt(2), "Fp1", "N", "K", 3, 0);
  item.SetPropertyValueAt(1, "lang genug");
  CStatusItem copy(item);
  item.SetPropertyValueAt(1, "x");
  EXPECT_EQ(copy.GetGroup(), &group_);
  EXPECT_EQ(copy.GetBeginSample(), 5);
  EXPECT_EQ(copy.GetEndTime().GetValue(), 2.0);
  EXPECT_STREQ(copy.GetChannel(), "Fp1");
  EXPECT_EQ(copy.GetVisibility(), 0u);
  EXPECT_STREQ(copy.GetPropertyValueAt(1), "lang genug");
  EXPECT_STREQ(item.GetPropertyValueAt(1), "x");
  CStatusItem& same = copy;
  copy = same;
  EXPECT_STREQ(copy.GetPropertyValueAt(1), "lang genug");
}

// ---- CItmPropArray ----

std::vector<std::string> PropTexts(const CItmPropArray& a) {
  std::vector<std::string> texts;
  for (int i = 0; i < a.GetSize(); ++i) texts.push_back(a.GetAt(i));
  return texts;
}

TEST_F(StatusItem, PropArrayEditsKeepTextsInOrder) {
  CItmPropArray a;
  EXPECT_EQ(a.GetDataLength(), 0);
  a.Add("eins");
  a.Add("");
  a.Add("drei");
  // The length counts terminators: 5 for "eins", 1 for the empty text and 5 for "drei".
  EXPECT_EQ(a.GetDataLength(), 11);
  // Position 1 grows from an empty text to nine characters, and then position 0 shrinks from four
  // to one. Either way the texts behind must move without being damaged.
  a.SetAt(1, "zwei-lang");
  a.SetAt(0, "1");
  a.InsertAt(0, "null");
  EXPECT_EQ(PropTexts(a), (std::vector<std::string>{"null", "1", "zwei-lang", "drei"}));
  EXPECT_EQ(a.GetDataLength(), 5 + 2 + 10 + 5);
  a.RemoveAt(2);
  EXPECT_EQ(PropTexts(a), (std::vector<std::string>{"null", "1", "drei"}));
  EXPECT_EQ(a.GetDataLength(), 12);
  EXPECT_EQ(Reports(), 0);

  // Indices at or past the count are reported and change nothing.
  EXPECT_STREQ(a.GetAt(3), "");
  a.SetAt(3, "x");
  // Inserting at the count is refused here, although a group's list of default names accepts it as
  // an append; use Add for that.
  a.InsertAt(3, "x");
  a.RemoveAt(-1);
  EXPECT_EQ(Reports(), 4);
  EXPECT_EQ(PropTexts(a), (std::vector<std::string>{"null", "1", "drei"}));

  a.RemoveAll();
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetDataLength(), 0);
}

TEST_F(StatusItem, PropArraySetSizeAndCopy) {
  CItmPropArray a;
  a.Add("ab");
  // Two empty texts are added with one terminator each, so the length goes from 3 to 5.
  a.SetSize(3, 15);
  EXPECT_EQ(PropTexts(a), (std::vector<std::string>{"ab", "", ""}));
  EXPECT_EQ(a.GetDataLength(), 5);
  a.SetAt(2, "in der Reserve");
  a.SetSize(1, 15);  // the buffer stays; only the count shrinks
  EXPECT_EQ(a.GetDataLength(), 3);
  // Position 1 reuses space that held other text before. It must come back empty and not show
  // leftovers.
  a.SetSize(2, 15);  // the reserve is cleared for the new text
  EXPECT_EQ(PropTexts(a), (std::vector<std::string>{"ab", ""}));

  CItmPropArray b;
  b.Add("alt und lang, l\xE4nger als die Quelle");
  // The target holds a longer text than the source, so the old contents must be replaced as a
  // whole.
  b.Copy(a);
  EXPECT_EQ(PropTexts(b), (std::vector<std::string>{"ab", ""}));
  b.Copy(b);
  EXPECT_EQ(b.GetSize(), 2);
  a.SetAt(0, "ge\xE4ndert");
  EXPECT_STREQ(b.GetAt(0), "ab");

  a.SetSize(0, 15);
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetDataLength(), 0);
}

TEST_F(StatusItem, PropArrayStoredBlock) {
  CItmPropArray a;
  a.Add("5");
  a.Add("7.5");
  a.SetSize(4, 15);
  a.SetSize(2, 15);  // spare bytes and dropped texts are not written
  Bytes stored = StoreStream([&](CArchive& ar) { a.Serialize(ar); });
  EXPECT_EQ(stored, ValuesBlock());

  // Each row loads a block into an array that already holds a text. A count larger than the texts
  // present is cut down to what is there, and a last text without a terminator is still taken. A
  // negative byte length and a length beyond the data make the read fail.
  struct Case {
    const char* what;
    Bytes block;
    std::vector<std::string> texts;
    int failure;
  } cases[] = {
      {"schema 1", ValuesBlock(), {"5", "7.5"}, 0},
      {"schema 0",
       [] {
         // Byte 0 is the low byte of the block's 16-bit schema.
         Bytes b = ValuesBlock();
         b[0] = 0;
         return b;
       }(),
       {"5", "7.5"},
       0},
      {"schema 2",
       [] {
         Bytes b = ValuesBlock();
         b[0] = 2;
         return b;
       }(),
       {},
       CArchiveException::badSchema},
      {"count 0", Bytes{1, 0, 0, 0, 0, 0}, {}, 0},
      {"negative count", Bytes{1, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {}, 0},
      {"count above the texts", Bytes{1, 0, 3, 0, 0, 0, 2, 0, 0, 0, 'a', 0}, {"a"}, 0},
      {"unended text", Bytes{1, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}, {"ab"}, 0},
      {"negative length", Bytes{1, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {}, CArchiveException::genericException},
      {"length past the end", Bytes{1, 0, 1, 0, 0, 0, 9, 0, 0, 0, 'a', 0}, {}, CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CItmPropArray b;
    b.Add("vorher");
    int failure = 0;
    // Archive exceptions are thrown as pointers. The cause has to be copied before Delete, which
    // releases the object. After a failure the array's contents are not checked.
    try {
      LoadStream(c.block, [&](CArchive& ar) { b.Serialize(ar); });
    } catch (CArchiveException* e) {
      failure = e->m_cause;
      e->Delete();
    }
    EXPECT_EQ(failure, c.failure);
    if (!failure) {
      EXPECT_EQ(PropTexts(b), c.texts);
    }
  }
}

// ---- CStatusItemArray ----

TEST_F(StatusItem, ArrayKeepsSampleOrderWithTiesInInsertOrder) {
  // `items` owns the events, and `array` is declared after it, so the array is gone before the
  // events are freed.
  std::vector<std::unique_ptr<CStatusItem>> items;
  auto make = [&](LONG begin, LONG end, const char* name) {
    items.push_back(std::make_unique<CStatusItem>(&group_, begin, ItemAt(0), end, ItemAt(0), "", name, "", 0, 1));
    return items.back().get();
  };
  CStatusItemArray array;
  const CStatusItemArray::Key anyKey{1, 1};
  EXPECT_EQ(array.Find(&anyKey), -1);
  // Order is by begin sample, then end sample: "a" at (100, 50) goes before "b" at (100, 60)
  // although it is inserted later. The three events at (200, 250) keep the order in which they
  // were inserted.
  array.Insert(make(100, 60, "b"));
  array.Insert(make(300, 300, "e"));
  array.Insert(make(100, 50, "a"));  // begin above end is not checked: only the numbers count
  array.Insert(make(200, 250, "c1"));
  array.Insert(make(200, 250, "c2"));
  array.Insert(make(200, 250, "c3"));
  array.Insert(make(0, 0, "0"));
  std::vector<std::string> order;
  for (INT_PTR i = 0; i < array.GetSize(); ++i)
    order.push_back(static_cast<CStatusItem*>(array.GetAt(i))->GetName().GetString());
  EXPECT_EQ(order, (std::vector<std::string>{"0", "a", "b", "c1", "c2", "c3", "e"}));

  struct Case {
    CStatusItemArray::Key key;
    int index;
  } cases[] = {{{200, 250}, 3}, {{100, 50}, 1},   {{100, 60}, 2}, {{0, 0}, 0},
               {{300, 300}, 6}, {{200, 249}, -1}, {{400, 0}, -1}, {{-5, 0}, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key.beginSample << "," << c.key.endSample);
    EXPECT_EQ(array.Find(&c.key), c.index);
  }
  EXPECT_EQ(Reports(), 0);

  CStatusGroup notAnItem;
  // An object of another class cannot be compared by samples: that is reported and counts as
  // equal.
  EXPECT_EQ(array.Compare(&notAnItem, array.GetAt(0)), 0);
  EXPECT_EQ(Reports(), 1);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { array.GetAt(7); }));
}

// An event's group is one of the groups written before it; an event written alone brings its group as a
// new object, which nobody would own: the read fails and frees it.
TEST_F(StatusItem, EventWhoseGroupIsANewObjectFailsTheRead) {
  CStatusItem item(&group_, 100, ItemAt(1000.0), 200, ItemAt(1001.0), "C3", "Spike", "", 0, 1);
  // The group is not yet known to this archive, so it is written in full inside the event.
  Bytes alone = StoreStream([&](CArchive& ar) { ar << &item; });
  int cause = 0;
  try {
    // Should the read succeed after all, the temporary pointer frees the event, and the test fails
    // on the cause below.
    LoadStream(alone, [&](CArchive& ar) { std::unique_ptr<CObject>(ar.ReadObject(RUNTIME_CLASS(CStatusItem))); });
  } catch (CArchiveException* e) {
    cause = e->m_cause;
    e->Delete();
  }
  EXPECT_EQ(cause, CArchiveException::badIndex);
}

}  // namespace
