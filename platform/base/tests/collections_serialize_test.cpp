// Collections in the object stream: the exact bytes they write, what loading them gives back, and how a
// damaged count fails.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/archive.h"
#include "platform/base/coll_ob.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"

// A persistent class for the collections of objects: its data is one WORD.
class CCollItem : public CObject {
  DECLARE_SERIAL(CCollItem)

 public:
  CCollItem() = default;
  explicit CCollItem(WORD value) : m_value(value) {}
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << m_value;
    else
      ar >> m_value;
  }
  WORD m_value = 0;
};

IMPLEMENT_SERIAL(CCollItem, CObject, 1)

namespace {

typedef std::vector<BYTE> Bytes;

Bytes Store(CObject& collection) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  collection.Serialize(ar);
  ar.Close();
  Bytes bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  EXPECT_EQ(file.Read(bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
  return bytes;
}

void LoadCollection(CObject& collection, Bytes bytes) {
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  collection.Serialize(ar);
  ar.Close();
}

TEST(CollectionStreamTest, GoldenBytesAndReload) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<CObject>()> make;
    Bytes stored;
    Bytes restored;  // what storing the reloaded collection gives, when it differs
  };
  const Case cases[] = {
      {"CWordArray",
       [] {
         auto a = std::make_unique<CWordArray>();
         a->Add(1);
         a->Add(2);
         return a;
       },
       {0x02, 0x00, 0x01, 0x00, 0x02, 0x00},
       {}},
      {"CDWordArray",
       [] {
         auto a = std::make_unique<CDWordArray>();
         a->Add(0x01020304);
         return a;
       },
       {0x01, 0x00, 0x04, 0x03, 0x02, 0x01},
       {}},
      {"CByteArray",
       [] {
         auto a = std::make_unique<CByteArray>();
         a->Add(0xAB);
         return a;
       },
       {0x01, 0x00, 0xAB},
       {}},
      {"empty CWordArray", [] { return std::make_unique<CWordArray>(); }, {0x00, 0x00}, {}},
      {"CStringArray",
       [] {
         auto a = std::make_unique<CStringArray>();
         a->Add("a");
         a->Add("");
         return a;
       },
       {0x02, 0x00, 0x01, 'a', 0x00},
       {}},
      {"CStringList",
       [] {
         auto l = std::make_unique<CStringList>();
         l->AddTail("Fz");
         l->AddHead("\xE4");
         return l;
       },
       {0x02, 0x00, 0x01, 0xE4, 0x02, 'F', 'z'},
       {}},
      {"CArray of LONG",
       [] {
         auto a = std::make_unique<CArray<LONG, LONG>>();
         a->Add(-2);
         return a;
       },
       {0x01, 0x00, 0xFE, 0xFF, 0xFF, 0xFF},
       {}},
      {"CList of float",
       [] {
         auto l = std::make_unique<CList<float, float>>();
         l->AddTail(1.0f);
         return l;
       },
       {0x01, 0x00, 0x00, 0x00, 0x80, 0x3F},
       {}},
      // "AB" hashes to bucket 1 and "A" to bucket 14 of 17, whatever the insertion order.
      {"CMapStringToString",
       [] {
         auto m = std::make_unique<CMapStringToString>();
         m->SetAt("A", "x");
         m->SetAt("AB", "y");
         return m;
       },
       {0x02, 0x00, 0x02, 'A', 'B', 0x01, 'y', 0x01, 'A', 0x01, 'x'},
       {}},
      // 0x10 and 0x120 share bucket 1 (0x120 newest, so first); reloading inserts them in stream order, so
      // the chain comes back reversed.
      {"CMap of WORD to DWORD",
       [] {
         auto m = std::make_unique<CMap<WORD, WORD, DWORD, DWORD>>();
         m->SetAt(0x20, 3);
         m->SetAt(0x10, 1);
         m->SetAt(0x120, 2);
         return m;
       },
       {0x03, 0x00, 0x20, 0x01, 0x02, 0x00, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x20, 0x00, 0x03, 0x00,
        0x00, 0x00},
       {0x03, 0x00, 0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x20, 0x01, 0x02, 0x00, 0x00, 0x00, 0x20, 0x00, 0x03, 0x00,
        0x00, 0x00}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CObject> original = c.make();
    EXPECT_EQ(Store(*original), c.stored) << c.name;
    // Loading into a collection that already holds the same elements must replace them, not add to them.
    std::unique_ptr<CObject> reloaded = c.make();
    LoadCollection(*reloaded, c.stored);
    EXPECT_EQ(Store(*reloaded), c.restored.empty() ? c.stored : c.restored) << c.name;
  }
}

TEST(CollectionStreamTest, LargeCountTakesTheLongForm) {
  CByteArray a;
  a.SetSize(0xFFFF);
  a[0xFFFE] = 0x5A;
  Bytes bytes = Store(a);
  ASSERT_EQ(bytes.size(), 6u + 0xFFFF);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
  CByteArray b;
  LoadCollection(b, bytes);
  ASSERT_EQ(b.GetSize(), 0xFFFF);
  EXPECT_EQ(b[0xFFFE], 0x5A);
}

TEST(CollectionStreamTest, ObjectCollectionsWriteReferences) {
  CCollItem item(7);
  // The class is described once (index 1), the object takes index 2, a second mention is a back-reference.
  const Bytes described = {0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00, 'C', 'C', 'o', 'l', 'l', 'I', 't', 'e', 'm', 0x07, 0x00};
  auto concat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };

  CObArray array;
  array.Add(&item);
  array.Add(&item);
  array.Add(nullptr);
  Bytes arrayBytes = concat({{0x03, 0x00}, described, {0x02, 0x00}, {0x00, 0x00}});
  EXPECT_EQ(Store(array), arrayBytes);
  CObArray loadedArray;
  LoadCollection(loadedArray, arrayBytes);
  ASSERT_EQ(loadedArray.GetSize(), 3);
  std::unique_ptr<CObject> owned(loadedArray[0]);
  ASSERT_TRUE(owned && owned->IsKindOf(RUNTIME_CLASS(CCollItem)));
  EXPECT_EQ(static_cast<CCollItem*>(owned.get())->m_value, 7);
  EXPECT_EQ(loadedArray[1], owned.get());
  EXPECT_EQ(loadedArray[2], nullptr);

  CObList list;
  list.AddTail(&item);
  list.AddTail(&item);
  Bytes listBytes = concat({{0x02, 0x00}, described, {0x02, 0x00}});
  EXPECT_EQ(Store(list), listBytes);
  CObList loadedList;
  LoadCollection(loadedList, listBytes);
  ASSERT_EQ(loadedList.GetCount(), 2);
  std::unique_ptr<CObject> ownedByList(loadedList.GetHead());
  EXPECT_EQ(loadedList.GetTail(), ownedByList.get());

  // Keys "A" (bucket 14) and "AB" (bucket 1): "AB" comes first.
  CMapStringToOb byName;
  byName.SetAt("A", &item);
  byName.SetAt("AB", &item);
  Bytes byNameBytes = concat({{0x02, 0x00, 0x02, 'A', 'B'}, described, {0x01, 'A', 0x02, 0x00}});
  EXPECT_EQ(Store(byName), byNameBytes);
  CMapStringToOb loadedByName;
  LoadCollection(loadedByName, byNameBytes);
  CObject* a = nullptr;
  CObject* ab = nullptr;
  ASSERT_TRUE(loadedByName.Lookup("A", a));
  ASSERT_TRUE(loadedByName.Lookup("AB", ab));
  std::unique_ptr<CObject> ownedByMap(a);
  EXPECT_EQ(ab, a);

  CMapWordToOb byNumber;
  byNumber[5] = &item;
  Bytes byNumberBytes = concat({{0x01, 0x00, 0x05, 0x00}, described});
  EXPECT_EQ(Store(byNumber), byNumberBytes);
  CMapWordToOb loadedByNumber;
  LoadCollection(loadedByNumber, byNumberBytes);
  std::unique_ptr<CObject> ownedByNumber(loadedByNumber[5]);
  ASSERT_NE(ownedByNumber, nullptr);
  EXPECT_EQ(static_cast<CCollItem*>(ownedByNumber.get())->m_value, 7);
}

TEST(CollectionStreamTest, CountBeyondTheStreamFailsBeforeTakingAnythingIn) {
  // Two elements announced, three bytes left: fewer than any two elements of these collections take (a
  // WORD, an object tag, a key and its value each). Loading must fail with end of file before it sizes the
  // collection or reads a single element, not read a short raw block or keep the first pair.
  const Bytes truncated = {0x02, 0x00, 0x00, 0x00, 0x00};
  const std::vector<std::pair<const char*, std::function<std::unique_ptr<CObject>()>>> cases = {
      {"CWordArray", [] { return std::make_unique<CWordArray>(); }},
      {"CDWordArray", [] { return std::make_unique<CDWordArray>(); }},
      {"CArray of double", [] { return std::make_unique<CArray<double, double>>(); }},
      {"CObArray", [] { return std::make_unique<CObArray>(); }},
      {"CObList", [] { return std::make_unique<CObList>(); }},
      {"CMapStringToString", [] { return std::make_unique<CMapStringToString>(); }},
      {"CMapStringToOb", [] { return std::make_unique<CMapStringToOb>(); }},
  };
  for (const auto& [name, make] : cases) {
    std::unique_ptr<CObject> collection = make();
    int cause = -1;
    try {
      LoadCollection(*collection, truncated);
    } catch (CArchiveException* e) {
      cause = e->m_cause;
      e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile) << name;
    EXPECT_EQ(Store(*collection), (Bytes{0x00, 0x00})) << name << " took elements in before failing";
  }
}

TEST(CollectionStreamTest, PointerCollectionsRefuseToBeStored) {
  const std::vector<std::pair<const char*, std::function<std::unique_ptr<CObject>()>>> cases = {
      {"CPtrArray", [] { return std::make_unique<CPtrArray>(); }},
      {"CUIntArray", [] { return std::make_unique<CUIntArray>(); }},
      {"CPtrList", [] { return std::make_unique<CPtrList>(); }},
      {"CMapStringToPtr", [] { return std::make_unique<CMapStringToPtr>(); }},
      {"CMapPtrToPtr", [] { return std::make_unique<CMapPtrToPtr>(); }},
      {"CMapPtrToWord", [] { return std::make_unique<CMapPtrToWord>(); }},
      {"CMapWordToPtr", [] { return std::make_unique<CMapWordToPtr>(); }},
  };
  for (const auto& [name, make] : cases) {
    std::unique_ptr<CObject> collection = make();
    bool refused = false;
    try {
      Store(*collection);
    } catch (CNotSupportedException* e) {
      refused = true;
      e->Delete();
    }
    EXPECT_TRUE(refused) << name;
  }
}

}  // namespace
