/*
 * Stores values through a writing archive into a memory file, compares the bytes with hand-written
 * ones, and loads such bytes back, intact or damaged. Stored and Load each pair a CMemFile with a
 * CArchive, while FailureCause runs Load inside CauseOf, which turns a thrown exception into a
 * number that a table of cases can hold. The persistent classes count their live instances in
 * static counters, and the fixture requires those to be back at zero after each of its tests. The
 * tests at the end use the memory file directly, without an archive.
 */
#include "platform/base/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/file.h"

namespace {

using Bytes = std::vector<BYTE>;

// The left operand is taken by value, so a shared constant such as pointClass can be extended in
// several cases without changing.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Adds no length and no terminator, so the expected bytes spell out their prefixes. A literal ends
// at its first NUL here, which is why a name with a NUL inside has to be put together from two
// parts.
Bytes Str(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace

// Persistent classes of the tests. The live counters show that a failed read leaves nothing behind.
class CTestPoint : public CObject {
  DECLARE_SERIAL(CTestPoint)
 public:
  CTestPoint() { ++live; }
  explicit CTestPoint(LONG value) : x(value) { ++live; }
  ~CTestPoint() override { --live; }
  // The data is a LONG followed by an object reference, so a point without a peer takes 4 + 2 = 6
  // bytes. The expected byte lists rely on this order.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << x << peer;
    } else {
      ar >> x;
      ar >> peer;
    }
  }
  LONG x = 0;
  CObject* peer = nullptr;  // not owned
  // Counts the test's own objects as well as those created by reading, so a check made while
  // originals are alive has to allow for them.
  static int live;
};
int CTestPoint::live = 0;
IMPLEMENT_SERIAL(CTestPoint, CObject, 1)

class CTestNode : public CObject {
  DECLARE_SERIAL(CTestNode)
 public:
  CTestNode() { ++live; }
  // The node takes its child with it, so deleting a half-read node also deletes a child that was
  // already read. The peer is left alone, since something else deletes it.
  ~CTestNode() override {
    delete child;
    --live;
  }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << name << child << peer;
    } else {
      // The peer comes last in the stream. Changing the final two bytes of a stored node therefore
      // makes the read fail after the child is complete.
      ar >> name;
      ar >> child;
      ar >> peer;
    }
  }
  CString name;
  // Starts null so that the destructor has nothing to delete when reading stops before the child.
  CTestPoint* child = nullptr;  // owned
  CObject* peer = nullptr;      // not owned
  static int live;
};
int CTestNode::live = 0;
IMPLEMENT_SERIAL(CTestNode, CObject, 1)

class CFileHeader : public CObject {
  DECLARE_SERIAL(CFileHeader)
 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << dataSchema;
    else
      ar >> dataSchema;
  }
  WORD dataSchema = 3;
};
IMPLEMENT_SERIAL(CFileHeader, CObject, 1)

class CTestVersioned : public CObject {
  DECLARE_SERIAL(CTestVersioned)
 public:
  // Writes no data of its own, so a stored object consists of its class tag alone. Loading asks
  // for the schema twice because the two answers are expected to differ.
  void Serialize(CArchive& ar) override {
    if (ar.IsLoading()) {
      firstAsk = ar.GetObjectSchema();
      secondAsk = ar.GetObjectSchema();
    }
  }
  UINT firstAsk = 0;
  UINT secondAsk = 0;
};
// The flag lets a stream with another schema reach Serialize, where a class without it fails with
// badSchema. Only the 2 goes into the stream, not the flag.
IMPLEMENT_SERIAL(CTestVersioned, CObject, VERSIONABLE_SCHEMA | 2)

namespace {


// Writing leaves the position behind the data, hence the seek to the start. Afterwards the
// position is at the end of the file, and callers that seek relative to it depend on that.
Bytes FileBytes(CMemFile& file) {
  Bytes bytes(file.GetLength());
  file.SeekToBegin();
  EXPECT_EQ(file.Read(bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
  return bytes;
}

Bytes Stored(const std::function<void(CArchive&)>& write) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  write(ar);
  // The archive holds written bytes in its buffer, so the file is complete only after closing.
  // Reading it earlier could return too little.
  ar.Close();
  return FileBytes(file);
}

// The bytes are a private copy because the memory file works directly on the block it is given.
// The archive is declared after the file and so is destroyed before it, also when the read throws.
void Load(Bytes bytes, const std::function<void(CArchive&)>& read) {
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  read(ar);
}

// The cause of the failure that the action raises, 0 when it raises none.
template <class Exception>
int CauseOf(const std::function<void()>& action) {
  // Exceptions travel as pointers and are released with Delete, so the cause is copied out first.
  // An exception of another type is not caught here and fails the test.
  try {
    action();
  } catch (Exception* e) {
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return 0;
}

int FailureCause(Bytes bytes, const std::function<void(CArchive&)>& read) {
  return CauseOf<CArchiveException>([&] { Load(std::move(bytes), read); });
}

// The check runs after the test body has returned, when its local objects are gone. A count above
// zero means a leak, one below zero a double deletion.
class ArchiveTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(CTestPoint::live, 0) << "objects leaked or deleted twice";
    EXPECT_EQ(CTestNode::live, 0) << "objects leaked or deleted twice";
  }
};

TEST_F(ArchiveTest, PrimitiveItemsHaveTheirWidthsLittleEndian) {
  int i = -2;
  UINT u = 0x01020304;
  Bytes bytes = Stored([&](CArchive& ar) {
    // The overload picks the width: the plain literal 5 goes out as four bytes, the casts give
    // two, one or eight. Together the items take 46 bytes.
    ar << 5 << i << u << static_cast<short>(-2) << 'A' << static_cast<BYTE>(0x80) << static_cast<WORD>(0x1234)
       << 1.0f << 1.0 << static_cast<LONGLONG>(-1) << static_cast<ULONGLONG>(0x0102030405060708ull);
  });
  Bytes expected = {5, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0xFE, 0xFF, 'A', 0x80, 0x34, 0x12,
                    0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  expected = expected + Bytes(8, 0xFF) + Bytes{8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(bytes, expected);

  Load(bytes, [](CArchive& ar) {
    LONG a, b;
    DWORD c;
    short d;
    char e;
    BYTE f;
    WORD g;
    float h;
    double k;
    LONGLONG m;
    ULONGLONG n;
    ar >> a >> b >> c >> d >> e >> f >> g >> h >> k >> m >> n;
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 0x01020304u);
    EXPECT_EQ(d, -2);
    EXPECT_EQ(e, 'A');
    EXPECT_EQ(f, 0x80);
    EXPECT_EQ(g, 0x1234);
    EXPECT_EQ(h, 1.0f);
    EXPECT_EQ(k, 1.0);
    EXPECT_EQ(m, -1);
    EXPECT_EQ(n, 0x0102030405060708ull);
    // Shows that the reads consumed exactly what was written. An item read with too small a width
    // would leave bytes behind.
    EXPECT_TRUE(ar.IsBufferEmpty());
  });
}

// Lengths up to 254 take one byte, those from 255 a 0xFF and a WORD. 0xFFFE already needs the
// DWORD form, because as a WORD it would give FF FE FF, the mark that introduces 16-bit text.
TEST_F(ArchiveTest, TextLengthPrefixes) {
  struct Case {
    int length;
    Bytes prefix;
  } cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    std::string body(static_cast<size_t>(c.length), 'x');
    // A last character above 0x7F checks that high bytes pass unchanged. The empty text is left
    // out because back() needs at least one character.
    if (c.length) body.back() = '\xE4';
    // The byte behind the text shows that reading stops exactly at its end; a wrong length would
    // return something other than 0x55.
    Bytes bytes = Stored([&](CArchive& ar) { ar << CString(body) << static_cast<BYTE>(0x55); });
    EXPECT_EQ(bytes, c.prefix + Str(body) + Bytes{0x55}) << "length " << c.length;
    Load(bytes, [&](CArchive& ar) {
      CString text;
      BYTE after = 0;
      ar >> text >> after;
      EXPECT_EQ(text.str(), body) << "length " << c.length;
      EXPECT_EQ(after, 0x55) << "length " << c.length;
    });
  }
}

// A count below 0xFFFF is a plain WORD. 0xFFFF is the escape for a following DWORD, so the count
// 0xFFFF itself takes the long form: FF FF, then FF FF 00 00.
TEST_F(ArchiveTest, CountPrefixes) {
  struct Case {
    DWORD count;
    Bytes prefix;
  } cases[] = {
      {0, {0x00, 0x00}},
      {0xFFFE, {0xFE, 0xFF}},
      {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {0x12345, {0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Stored([&](CArchive& ar) { ar.WriteCount(c.count); }), c.prefix) << "count " << c.count;
    // Each element takes at least one byte, so the count is read back with as many bytes behind it.
    Load(c.prefix + Bytes(c.count, 0), [&](CArchive& ar) { EXPECT_EQ(ar.ReadCount(), c.count); });
  }
}

TEST_F(ArchiveTest, ObjectReferencesShareOneSequenceOfIndices) {
  CTestPoint first(7), second(8);
  second.peer = &first;
  Bytes bytes = Stored([&](CArchive& ar) {
    ar << &first << &second << &first << static_cast<CObject*>(nullptr);
  });
  // The tag 0xFFFF announces a new class, followed by schema, name length and name. A known class
  // is its index with the top bit set, here 0x8001; an object already written is its bare index,
  // and 0 stands for null.
  Bytes expected = Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00} + Str("CTestPoint") +  // class takes index 1
                   Bytes{7, 0, 0, 0, 0x00, 0x00} +                                   // first: index 2, no peer
                   Bytes{0x01, 0x80, 8, 0, 0, 0, 0x02, 0x00} +                       // second: index 3, peer 2
                   Bytes{0x02, 0x00, 0x00, 0x00};                                    // first again; null
  EXPECT_EQ(bytes, expected);

  Load(bytes, [](CArchive& ar) {
    CTestPoint *a, *b, *again, *none;
    ar >> a >> b >> again >> none;
    EXPECT_EQ(a->x, 7);
    EXPECT_EQ(b->x, 8);
    EXPECT_EQ(b->peer, a);
    EXPECT_EQ(again, a);
    EXPECT_EQ(none, nullptr);
    // Four references yielded only two objects. Deleting again as well would delete the first one
    // twice.
    delete a;
    delete b;
  });
}

// The 1 after the new-class tag is the schema given to IMPLEMENT_SERIAL, and 0x0B is the length of
// the 11-character name. The 3 at the end is the object's own data, not part of the class record.
TEST_F(ArchiveTest, FirstClassRecordNamesSchemaAndName) {
  CFileHeader header;
  Bytes expected = Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00} + Str("CFileHeader") + Bytes{0x03, 0x00};
  EXPECT_EQ(Stored([&](CArchive& ar) { ar << &header; }), expected);
}

// The class takes index 1 and the object 2, and its peer is written as 2 while its own data is
// still going out. If the index were given only after Serialize, the object would look new again
// inside itself.
TEST_F(ArchiveTest, ObjectIsMappedBeforeItsData) {
  CTestPoint self(1);
  self.peer = &self;
  Bytes bytes = Stored([&](CArchive& ar) { ar << &self; });
  EXPECT_EQ(bytes, (Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00} + Str("CTestPoint") + Bytes{1, 0, 0, 0, 0x02, 0x00}));
  Load(bytes, [](CArchive& ar) {
    CTestPoint* p;
    ar >> p;
    EXPECT_EQ(p->peer, p);
    delete p;
  });
}

// Indices from 0x7FFF on go out as the large tag with a DWORD; a class index of 0x7FFF is a class tag
// DWORD 0x80007FFF, never a new class.
TEST_F(ArchiveTest, LargeIndicesUseTheLargeTag) {
  const Bytes pointClass = Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00} + Str("CTestPoint");
  struct Case {
    size_t mapped;  // indices taken before the first class
    Bytes expected;
  } cases[] = {
      {0x7FFD, pointClass + Bytes{1, 0, 0, 0, 0, 0} +                    // class 0x7FFE, first 0x7FFF
                   Bytes{0xFE, 0xFF, 2, 0, 0, 0, 0, 0} +                 // class tag 0xFFFE, second 0x8000
                   Bytes{0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00}},           // first again
      {0x7FFE, pointClass + Bytes{1, 0, 0, 0, 0, 0} +                    // class 0x7FFF, first 0x8000
                   Bytes{0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80, 2, 0, 0, 0, 0, 0} +
                   Bytes{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    // These points only use up indices. With 0x7FFD of them the class gets 0x7FFE, whose tag
    // 0x8000 | 0x7FFE = 0xFFFE still fits a WORD; with one more, the tag would be 0xFFFF, the mark
    // of a new class.
    std::vector<CTestPoint> mapped(c.mapped);
    CTestPoint first(1), second(2);
    Bytes bytes = Stored([&](CArchive& ar) {
      for (const CTestPoint& p : mapped) ar.MapObject(&p);
      ar << &first << &second << &first;
    });
    EXPECT_EQ(bytes, c.expected) << "after " << c.mapped;

    Load(bytes, [&](CArchive& ar) {
      // The reader has to map as many objects as the writer did before the first read, or every
      // index in the stream would be off.
      for (const CTestPoint& p : mapped) ar.MapObject(&p);
      CTestPoint *a, *b, *again;
      ar >> a >> b >> again;
      EXPECT_EQ(a->x, 1) << "after " << c.mapped;
      EXPECT_EQ(b->x, 2) << "after " << c.mapped;
      EXPECT_EQ(again, a) << "after " << c.mapped;
      delete a;
      delete b;
    });
  }
}

// Many objects side by side in memory, each written and then referred to again: every reference must
// name the object's own index through the store map's growth, and a second archive on the same thread
// (which takes over the first one's map memory) must write the same bytes.
TEST_F(ArchiveTest, LargeStreamRefersBackToEveryObject) {
  // The indices run from 2 to 40001 and so pass 0x7FFF, which brings both the short and the large
  // tags into one stream.
  constexpr size_t kCount = 40000;
  std::vector<CTestPoint> points(kCount);
  for (size_t i = 0; i < kCount; ++i) points[i].x = static_cast<LONG>(i);
  auto write = [&](CArchive& ar) {
    for (const CTestPoint& p : points) ar << &p;
    // Testing before the decrement lets the unsigned index reach 0 and stop there without
    // wrapping. Object i has index i + 2, so the stream ends with the reference to index 2.
    for (size_t i = kCount; i-- > 0;) ar << &points[i];
  };
  Bytes first = Stored(write);
  EXPECT_EQ(Stored(write), first);
  // The class took index 1, so the first object written is 2.
  EXPECT_EQ(Bytes(first.end() - 2, first.end()), (Bytes{0x02, 0x00})) << "last back-reference";

  Load(first, [&](CArchive& ar) {
    // Only the first pass hands out new objects, and these pointers own them. The second pass
    // returns the same addresses, which stay unowned.
    std::vector<std::unique_ptr<CObject>> read;
    for (size_t i = 0; i < kCount; ++i) read.emplace_back(ar.ReadObject(RUNTIME_CLASS(CTestPoint)));
    for (size_t i = kCount; i-- > 0;) {
      CObject* again = ar.ReadObject(RUNTIME_CLASS(CTestPoint));
      // Leaves the lambda at the first mismatch instead of reporting thousands, and the vector
      // still deletes the objects.
      ASSERT_EQ(again, read[i].get()) << "object " << i;
      ASSERT_EQ(static_cast<CTestPoint*>(again)->x, static_cast<LONG>(i));
    }
  });
}

TEST_F(ArchiveTest, VersionableClassReportsTheStoredSchemaOnce) {
  // The record names schema 1, older than the declared 2, and neither object has data. The second
  // one is just the class tag 0x8001, so its schema has to come from what the archive remembers of
  // the class.
  Bytes bytes = Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00} + Str("CTestVersioned") + Bytes{0x01, 0x80};
  Load(bytes, [](CArchive& ar) {
    for (int i = 0; i < 2; ++i) {
      CObject* object = ar.ReadObject(RUNTIME_CLASS(CTestVersioned));
      auto* v = static_cast<CTestVersioned*>(object);
      EXPECT_EQ(v->firstAsk, 1u) << "object " << i;
      // Asking uses the value up: a second call within the same Serialize gets -1. The next object
      // of the class gets the stored schema again.
      EXPECT_EQ(v->secondAsk, static_cast<UINT>(-1)) << "object " << i;
      delete object;
    }
  });
  CTestVersioned v;
  EXPECT_EQ(Stored([&](CArchive& ar) { ar << &v; }),
            (Bytes{0xFF, 0xFF, 0x02, 0x00, 0x0E, 0x00} + Str("CTestVersioned")));
}

TEST_F(ArchiveTest, SixteenBitTextIsConvertedToWindows1252) {
  // "A", a-umlaut, euro sign, U+0081 (a byte without a character) and a CJK character without one.
  Bytes units = {0x41, 0x00, 0xE4, 0x00, 0xAC, 0x20, 0x81, 0x00, 0x2D, 0x4E};
  const std::string converted = "A\xE4\x80\x81?";
  // After the mark FF FE FF the length is coded as for byte text, once as one byte and once as
  // 0xFF with a WORD. It counts 16-bit units, so 5 stands for ten bytes.
  Bytes prefixes[] = {{0xFF, 0xFE, 0xFF, 0x05}, {0xFF, 0xFE, 0xFF, 0xFF, 0x05, 0x00}};
  for (const Bytes& prefix : prefixes) {
    Load(prefix + units + Bytes{0x55}, [&](CArchive& ar) {
      CString text;
      BYTE after = 0;
      ar >> text >> after;
      EXPECT_EQ(text.str(), converted);
      EXPECT_EQ(after, 0x55);
    });
  }
}

// A stream that ends too early gives endOfFile, except within a class name: "CTest" with an
// announced length of 10 gives badClass. An index that was never given, or that names the wrong
// kind of entry, gives badIndex.
TEST_F(ArchiveTest, DamagedStreamsFailWithTheirCause) {
  // The result is deleted at once, so a read that unexpectedly succeeds shows up as a wrong cause
  // and not also as a leak.
  auto readPoint = [](CArchive& ar) { delete ar.ReadObject(RUNTIME_CLASS(CTestPoint)); };
  auto readAny = [](CArchive& ar) { delete ar.ReadObject(nullptr); };
  // The first object stays alive while the second reference is read.
  auto readTwo = [](CArchive& ar) {
    std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
    delete ar.ReadObject(nullptr);
  };
  auto readText = [](CArchive& ar) {
    CString text;
    ar >> text;
  };
  const Bytes pointClass = Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00} + Str("CTestPoint");
  const Bytes point = pointClass + Bytes{1, 0, 0, 0, 0, 0};  // class 1, object 2
  struct Case {
    const char* what;
    Bytes bytes;
    std::function<void(CArchive&)> read;
    int cause;
  } cases[] = {
      {"empty stream", {}, readAny, CArchiveException::endOfFile},
      {"tag cut in half", {0xFF}, readAny, CArchiveException::endOfFile},
      {"class record without name length", {0xFF, 0xFF, 0x01, 0x00}, readAny, CArchiveException::endOfFile},
      {"object data cut short", pointClass + Bytes{1, 0}, readAny, CArchiveException::endOfFile},
      {"DWORD from three bytes", {1, 2, 3}, [](CArchive& ar) { DWORD d; ar >> d; }, CArchiveException::endOfFile},
      {"text shorter than its length", Bytes{0xFF, 0x10, 0x00} + Str("abc"), readText, CArchiveException::endOfFile},
      {"object index not given", {0x05, 0x00}, readAny, CArchiveException::badIndex},
      {"class index not given", {0x01, 0x80}, readAny, CArchiveException::badIndex},
      {"class index 0", {0x00, 0x80}, readAny, CArchiveException::badIndex},
      {"large class tag 0x7FFF not given", {0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80}, readAny, CArchiveException::badIndex},
      {"object index naming a class", point + Bytes{0x01, 0x00},
       readTwo, CArchiveException::badIndex},
      {"class index naming an object", point + Bytes{0x02, 0x80},
       readTwo, CArchiveException::badIndex},
      {"unregistered class", Bytes{0xFF, 0xFF, 0x01, 0x00, 0x04, 0x00} + Str("CNop"), readAny,
       CArchiveException::badClass},
      {"class name of 64 characters", Bytes{0xFF, 0xFF, 0x01, 0x00, 0x40, 0x00} + Bytes(64, 'C'), readAny,
       CArchiveException::badClass},
      {"class name cut short", Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00} + Str("CTest"), readAny,
       CArchiveException::badClass},
      {"class name with a NUL inside", Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00} + Str("CTestPoint") + Bytes{0, 'X'},
       readAny, CArchiveException::badClass},
      {"class that cannot be stored", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00} + Str("CObject"), readAny,
       CArchiveException::badClass},
      {"new object of another class", Bytes{0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00} + Str("CFileHeader") + Bytes{3, 0},
       readPoint, CArchiveException::badClass},
      {"back-reference of another class", point + Bytes{0x02, 0x00},
       [](CArchive& ar) {
         // Object 2 has to exist for the reference to be found. The failure then comes from its
         // class, which is not the requested one, and not from the index.
         std::unique_ptr<CObject> first(ar.ReadObject(nullptr));
         ar.ReadObject(RUNTIME_CLASS(CFileHeader));
       },
       CArchiveException::badClass},
      {"class schema 2", Bytes{0xFF, 0xFF, 0x02, 0x00, 0x0A, 0x00} + Str("CTestPoint"), readAny,
       CArchiveException::badSchema},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureCause(c.bytes, c.read), c.cause) << c.what;
}

TEST_F(ArchiveTest, FailedObjectIsDeletedAndForgotten) {
  CTestNode node;
  node.name = "n";
  node.child = new CTestPoint(1);
  Bytes full = Stored([&](CArchive& ar) { ar << &node; });
  // Cut anywhere, reading fails and leaves no object alive.
  for (size_t length = 0; length < full.size(); ++length) {
    // Length 0 gives an empty stream, and the full length is left out because it would succeed.
    Bytes cut(full.begin(), full.begin() + static_cast<long>(length));
    EXPECT_NE(FailureCause(cut, [](CArchive& ar) { ar.ReadObject(nullptr); }), 0) << "cut at " << length;
    // The one left is the original on the stack, and its child accounts for the one point. A
    // higher count means that the failed read left something behind.
    EXPECT_EQ(CTestNode::live, 1) << "cut at " << length;
    EXPECT_EQ(CTestPoint::live, 1) << "cut at " << length;
  }
  // Node 2 fails on its peer (index 5 is not given yet); neither it (2) nor its child (4) may be returned
  // later.
  Bytes damaged(full.begin(), full.end() - 2);
  // The stored null peer is replaced by index 5, one past the last given: class 1, node 2, class
  // 3, point 4. The two references after it are for the next two reads.
  damaged = damaged + Bytes{0x05, 0x00, 0x02, 0x00, 0x04, 0x00};
  Load(damaged, [](CArchive& ar) {
    // All three reads use one archive, which goes on behind the bytes of the failed read. The
    // first fails at the peer, the others because indices 2 and 4 no longer lead to objects.
    for (int i = 0; i < 3; ++i) {
      try {
        ar.ReadObject(nullptr);
        ADD_FAILURE() << "read " << i << " returned an object";
      } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::badIndex) << "read " << i;
        e->Delete();
      }
    }
  });
}

// Each node's peer is a new node: a chain of n nodes nests n reads. Deep nesting fails before the stack
// runs out, and the nodes being read are deleted on the way out.
TEST_F(ArchiveTest, NestingIsBounded) {
  // The two depths lie on either side of the limit: 1000 nested reads succeed, 1001 fail. Storing
  // is expected to manage both.
  for (int depth : {1000, 1001}) {
    std::vector<std::unique_ptr<CTestNode>> chain;
    for (int i = 0; i < depth; ++i) chain.push_back(std::make_unique<CTestNode>());
    for (int i = 0; i + 1 < depth; ++i) chain[i]->peer = chain[i + 1].get();
    Bytes bytes = Stored([&](CArchive& ar) { ar << chain[0].get(); });
    chain.clear();
    int cause = FailureCause(bytes, [](CArchive& ar) {
      for (CObject* p = ar.ReadObject(RUNTIME_CLASS(CTestNode)); p;) {
        auto* node = static_cast<CTestNode*>(p);
        // The peer has to be fetched before its node is deleted. Nodes do not delete their peers,
        // so the loop walks the whole chain.
        p = node->peer;
        delete node;
      }
    });
    EXPECT_EQ(cause, depth <= 1000 ? 0 : CArchiveException::genericException) << "depth " << depth;
  }
}

TEST_F(ArchiveTest, ModeAndClosing) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << static_cast<DWORD>(1) << static_cast<DWORD>(2) << static_cast<DWORD>(3);
    EXPECT_EQ(file.GetLength(), 0u) << "buffered until closed";
    EXPECT_EQ(CauseOf<CArchiveException>([&] {
                DWORD d;
                ar >> d;
              }),
              CArchiveException::writeOnly);
    ar.Close();
    // Three DWORDs make 12 bytes, so the refused read added nothing.
    EXPECT_EQ(file.GetLength(), 12u);
  }
  // Storing left the position at 12, and the loading archive starts wherever the file stands.
  file.SeekToBegin();
  {
    CArchive ar(&file, CArchive::load);
    DWORD d = 0;
    ar >> d;
    EXPECT_EQ(d, 1u);
    // The refused write must not move the read position either: after closing, the file stands at
    // 4, just behind the one DWORD read.
    EXPECT_EQ(CauseOf<CArchiveException>([&] { ar << d; }), CArchiveException::readOnly);
    ar.Close();
    EXPECT_EQ(file.GetPosition(), 4u) << "the file goes back over bytes read ahead";
  }
}

TEST_F(ArchiveTest, RawBlocksAcrossTheBuffer) {
  Bytes block(10000);
  // As 7 is odd, the pattern repeats only after 256 bytes, so a block shifted by a few bytes does
  // not compare equal.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 7 + 3);
  Bytes bytes = Stored([&](CArchive& ar) {
    ar << static_cast<BYTE>(0xAA);
    // The leading byte shifts the blocks against the file: the first ends at offset 4095 and the
    // second runs on to 10001. The uneven reads of 3 and 9997 bytes split the same data elsewhere.
    ar.Write(block.data(), 4094);
    ar.Write(block.data() + 4094, 5906);
    ar << static_cast<DWORD>(0xDEADBEEF);
  });
  EXPECT_EQ(bytes, (Bytes{0xAA} + block + Bytes{0xEF, 0xBE, 0xAD, 0xDE}));
  Load(bytes, [&](CArchive& ar) {
    BYTE b;
    ar >> b;
    Bytes back(block.size());
    EXPECT_EQ(ar.Read(back.data(), 3), 3u);
    EXPECT_EQ(ar.Read(back.data() + 3, 9997), 9997u);
    EXPECT_EQ(back, block);
    DWORD d;
    ar >> d;
    EXPECT_EQ(d, 0xDEADBEEFu);
    // Read reports the end through its count, where the extraction operators throw endOfFile.
    EXPECT_EQ(ar.Read(back.data(), 100), 0u) << "a raw block ends with the file";
  });
}

TEST(MemFileTest, GrowableFile) {
  CMemFile file(16);
  file.Write("abc", 3);
  // Two past the end of "abc" is position 5. The write there extends the file to 6 bytes, and the
  // gap at 3 and 4 reads as zeros.
  file.Seek(2, CFile::end);
  file.Write("z", 1);
  EXPECT_EQ(FileBytes(file), (Bytes{'a', 'b', 'c', 0, 0, 'z'}));
  file.SetLength(2);
  // Shortening the file pulls the position back from 6 to the new end.
  EXPECT_EQ(file.GetPosition(), 2u);
  EXPECT_EQ(FileBytes(file), (Bytes{'a', 'b'}));
  // From position 2 this would lead to -1. The seek is refused and the position stays where it
  // was.
  EXPECT_EQ(CauseOf<CFileException>([&] { file.Seek(-3, CFile::current); }), CFileException::badSeek);
  EXPECT_EQ(file.GetPosition(), 2u);
  try {
    file.LockRange(0, 1);
    ADD_FAILURE() << "memory files have no range locks";
  } catch (CNotSupportedException* e) {
    e->Delete();
  }
}

TEST(MemFileTest, AttachedBlocks) {
  BYTE fixed[4] = {1, 2, 3, 4};
  // Without a growth size the file cannot get longer than the block. Writes go straight into the
  // caller's array, as the comparison with fixed shows.
  CMemFile file(fixed, sizeof fixed);
  EXPECT_EQ(file.GetLength(), 4u) << "a fixed block is the file's content";
  file.Seek(2, CFile::begin);
  file.Write("xy", 2);
  EXPECT_EQ(CauseOf<CFileException>([&] { file.Write("z", 1); }), CFileException::diskFull) << "a fixed block grew";
  EXPECT_EQ(file.GetLength(), 4u);
  EXPECT_EQ(Bytes(fixed, fixed + 4), (Bytes{1, 2, 'x', 'y'}));

  BYTE room[4] = {9, 9, 9, 9};
  CMemFile growable(room, sizeof room, 8);
  EXPECT_EQ(growable.GetLength(), 0u) << "a growable block is room to write into";
  growable.Write("ab", 2);
  // 2 + 5 = 7 bytes do not fit into the 4 of room, so the file moves to memory of its own before
  // writing. None of the new bytes reach the old block.
  growable.Write("cdefg", 5);
  EXPECT_EQ(Bytes(room, room + 4), (Bytes{'a', 'b', 9, 9})) << "the caller's block is left when the file moves";
  EXPECT_EQ(FileBytes(growable), Str("abcdefg"));
  // Detaching passes the block to the caller, who has to release it with free, and leaves the file
  // empty. The content has no terminator, so the string is built with its length of 7.
  BYTE* detached = growable.Detach();
  EXPECT_EQ(std::string(reinterpret_cast<char*>(detached), 7), "abcdefg");
  EXPECT_EQ(growable.GetLength(), 0u);
  std::free(detached);
}

}  // namespace
