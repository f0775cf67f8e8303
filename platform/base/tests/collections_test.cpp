/*
 * Pins down the collection classes with small tables of named cases: what an edit leaves behind,
 * which calls throw, and in what order a walk hands out elements. The helper templates copy an
 * array, list or map walk into a std::vector, so that a whole state is compared in one expectation
 * and a failure prints both sides. Bad arguments are expected to surface as CInvalidArgException,
 * which testsupport::Raises turns into a bool. The map tests depend on exact hash values and
 * bucket counts, so a change to hashing, table size or chain order shows up there first.
 */
#include "platform/base/collections.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/raises.h"

#include "platform/base/coll_ob.h"
#include "platform/base/exceptions.h"

namespace {

// Reads through a const reference, so the const operator[] is used; elements are narrowed to int
// for the comparison.
template <class ARRAY>
std::vector<int> Contents(const ARRAY& a) {
  std::vector<int> out;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) out.push_back(static_cast<int>(a[i]));
  return out;
}

// GetNext returns the element at pos and moves pos on, to null after the last one, which ends the
// loop. An empty list starts with a null position and gives an empty vector.
template <class LIST>
std::vector<std::string> Forward(const LIST& list) {
  std::vector<std::string> out;
  for (POSITION pos = list.GetHeadPosition(); pos;) out.emplace_back(list.GetNext(pos).GetString());
  return out;
}

// Walks from the tail but puts each text at the front, so the result is again in head-to-tail
// order. It can therefore be compared directly with Forward: a wrong back link makes the two
// differ.
template <class LIST>
std::vector<std::string> Backward(const LIST& list) {
  std::vector<std::string> out;
  for (POSITION pos = list.GetTailPosition(); pos;) out.insert(out.begin(), list.GetPrev(pos).GetString());
  return out;
}

// The array holds indices 0 to 2, so 3 is the first bad index. RemoveAt(1, 3) starts at a good
// index but would need elements 1 to 3, and must be refused as a whole.
TEST(CArrayTest, BadIndexOrArgumentThrowsAndLeavesArrayUnchanged) {
  CArray<int, int> a;
  for (int v : {10, 20, 30}) a.Add(v);
  // The const reference selects the const overload of operator[]; the calls on a itself take the
  // other one.
  const CArray<int, int>& c = a;
  // Typed null, so that the InsertAt overload taking an array is the one called.
  CArray<int, int>* none = nullptr;
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"GetAt(-1)", [&] { c.GetAt(-1); }},
      {"GetAt(size)", [&] { c.GetAt(3); }},
      {"operator[] const past end", [&] { (void)c[3]; }},
      {"operator[] past end", [&] { a[3] = 1; }},
      {"ElementAt(-1)", [&] { a.ElementAt(-1); }},
      {"SetAt(size)", [&] { a.SetAt(3, 1); }},
      {"SetAtGrow(-1)", [&] { a.SetAtGrow(-1, 1); }},
      {"SetSize(-1)", [&] { a.SetSize(-1); }},
      {"InsertAt(-1)", [&] { a.InsertAt(-1, 1); }},
      {"InsertAt count 0", [&] { a.InsertAt(0, 1, 0); }},
      {"InsertAt null array", [&] { a.InsertAt(0, none); }},
      {"RemoveAt(-1)", [&] { a.RemoveAt(-1); }},
      {"RemoveAt(size)", [&] { a.RemoveAt(3); }},
      {"RemoveAt past end", [&] { a.RemoveAt(1, 3); }},
      {"RemoveAt negative count", [&] { a.RemoveAt(0, -1); }},
      {"Append itself", [&] { a.Append(a); }},
  };
  // The lambdas share one array by reference. Checking the contents after each call ties a partial
  // change to the case that caused it, before the next case runs.
  for (const auto& [name, call] : cases) {
    EXPECT_TRUE(testsupport::Raises<CInvalidArgException>(call)) << name;
    EXPECT_EQ(Contents(a), (std::vector<int>{10, 20, 30})) << name;
  }
  // With size 0 even index 0 is out of range.
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([] { CArray<int, int>().GetAt(0); })) << "empty array";
}

// Positions past the end open a gap that is filled with zeros: SetAtGrow(5, 9) on three elements
// zeroes indices 3 and 4 and stores 9 at 5. Inserting the array into itself at 1 must use the
// contents from before the gap was opened: 1, then 1 2 3, then 2 3.
TEST(CArrayTest, EditsKeepOrderAndZeroFillGaps) {
  struct Case {
    const char* name;
    std::function<void(CArray<int, int>&)> edit;
    std::vector<int> expected;
  };
  // Every case starts from {1, 2, 3}.
  const Case cases[] = {
      {"SetSize grows with zeros", [](auto& a) { a.SetSize(5); }, {1, 2, 3, 0, 0}},
      {"SetSize shrinks", [](auto& a) { a.SetSize(1, 8); }, {1}},
      {"SetAtGrow past end", [](auto& a) { a.SetAtGrow(5, 9); }, {1, 2, 3, 0, 0, 9}},
      {"InsertAt front, count 2", [](auto& a) { a.InsertAt(0, 7, 2); }, {7, 7, 1, 2, 3}},
      {"InsertAt middle", [](auto& a) { a.InsertAt(2, 7); }, {1, 2, 7, 3}},
      {"InsertAt past end", [](auto& a) { a.InsertAt(4, 7); }, {1, 2, 3, 0, 7}},
      {"InsertAt array into itself", [](auto& a) { a.InsertAt(1, &a); }, {1, 1, 2, 3, 2, 3}},
      {"InsertAt own element", [](auto& a) { a.InsertAt(0, a[2], 2); }, {3, 3, 1, 2, 3}},
      {"RemoveAt leading run", [](auto& a) { a.RemoveAt(0, 2); }, {3}},
      {"RemoveAt nothing at end", [](auto& a) { a.RemoveAt(3, 0); }, {1, 2, 3}},
      {"RemoveAll", [](auto& a) { a.RemoveAll(); }, {}},
      {"Add returns index",
       [](auto& a) {
         // Indices 0 to 2 are taken, so the new element's index equals the old size, 3.
         EXPECT_EQ(a.Add(4), 3);
       },
       {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    // A fresh array for each case, so no edit builds on an earlier one.
    CArray<int, int> a;
    for (int v : {1, 2, 3}) a.Add(v);
    c.edit(a);
    EXPECT_EQ(Contents(a), c.expected) << c.name;
    // Holds for the empty array too: after RemoveAll the size is 0 and the upper bound -1.
    EXPECT_EQ(a.GetUpperBound(), a.GetSize() - 1) << c.name;
    EXPECT_EQ(a.IsEmpty(), c.expected.empty()) << c.name;
  }
}

TEST(CArrayTest, AppendCopyAndTexts) {
  CStringArray a, b;
  a.Add("eins");
  b.Add("zwei");
  b.Add("drei");
  // Append returns the index of the first element it added; a held one text, so that is 1.
  EXPECT_EQ(a.Append(b), 1);
  // By now a is eins, zwei, drei. Put into {zwei, drei} at index 1, it separates the two old
  // elements.
  b.InsertAt(1, &a);
  ASSERT_EQ(b.GetSize(), 5);
  const char* expected[] = {"zwei", "eins", "zwei", "drei", "drei"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(b[i], expected[i]);
  b.RemoveAt(0, 4);
  // Copy replaces rather than appends: a had three texts and ends with the single one left in b.
  a.Copy(b);
  ASSERT_EQ(a.GetSize(), 1);
  EXPECT_STREQ(a[0], "drei");
  // Giving up spare room must keep the elements; the data pointer is fetched only afterwards.
  a.FreeExtra();
  EXPECT_STREQ(a.GetData()[0], "drei");
}

// Each stage compares the forward with the backward walk, because an insertion or removal has to
// mend links in both directions.
TEST(CListTest, LinksStayConsistentBothWays) {
  CStringList list;
  // This position is used again after several insertions and removals around it, so it must stay
  // valid as long as its own element is in the list.
  POSITION b = list.AddTail("b");
  list.AddHead("a");
  POSITION d = list.AddTail("d");
  list.InsertAfter(b, "c");
  list.InsertBefore(nullptr, "0");  // null: at the head
  list.InsertAfter(nullptr, "e");   // null: at the tail
  EXPECT_EQ(Forward(list), (std::vector<std::string>{"0", "a", "b", "c", "d", "e"}));
  EXPECT_EQ(Backward(list), Forward(list));

  list.RemoveAt(d);
  EXPECT_STREQ(list.RemoveHead(), "0");
  EXPECT_STREQ(list.RemoveTail(), "e");
  list.SetAt(b, "B");
  EXPECT_EQ(Forward(list), (std::vector<std::string>{"a", "B", "c"}));
  EXPECT_EQ(Backward(list), Forward(list));
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_STREQ(list.GetHead(), "a");
  EXPECT_STREQ(list.GetTail(), "c");

  list.AddTail(&list);  // a list appended to itself doubles once
  // Three elements become six, then twelve. Index 0 being "a" and index 5 being "c" shows that
  // adding a list at the head keeps its order instead of reversing it.
  list.AddHead(&list);
  EXPECT_EQ(Forward(list).size(), 12u);
  EXPECT_EQ(Forward(list)[0], "a");
  EXPECT_EQ(Forward(list)[5], "c");
  EXPECT_EQ(Backward(list), Forward(list));
}

TEST(CListTest, FindAndFindIndex) {
  CStringList list;
  for (const char* t : {"x", "y", "x", "z"}) list.AddTail(t);
  POSITION first = list.Find("x");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, list.GetHeadPosition());
  // The search starts after the given position, not at it; otherwise this would return first
  // again. In x, y, x, z the next match is index 2, and after that there is none.
  POSITION second = list.Find("x", first);
  EXPECT_EQ(second, list.FindIndex(2));
  EXPECT_EQ(list.Find("x", second), nullptr);
  EXPECT_EQ(list.Find("X"), nullptr);  // case matters
  EXPECT_STREQ(list.GetAt(list.FindIndex(3)), "z");
  // An index outside 0 to 3 gives a null position here, whereas the arrays throw for a bad index.
  EXPECT_EQ(list.FindIndex(4), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);

  // The list holds a pointer to an object on the stack, so it must not delete it. Passing the same
  // address finds it.
  CObList objects;
  CStringList someObject;
  objects.AddTail(&someObject);
  EXPECT_EQ(objects.Find(&someObject), objects.GetHeadPosition());
}

TEST(CListTest, EmptyListAndNullPositionThrow) {
  CStringList list;
  // GetNext and GetPrev move the position they are given, so those cases need a named variable
  // instead of a plain nullptr. The cast in the last case selects the overload that appends a
  // whole list, not the one that adds a text.
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"GetHead", [&] { list.GetHead(); }},
      {"GetTail", [&] { list.GetTail(); }},
      {"RemoveHead", [&] { list.RemoveHead(); }},
      {"RemoveTail", [&] { list.RemoveTail(); }},
      {"GetNext(null)", [&] { POSITION p = nullptr; list.GetNext(p); }},
      {"GetPrev(null)", [&] { POSITION p = nullptr; list.GetPrev(p); }},
      {"GetAt(null)", [&] { list.GetAt(nullptr); }},
      {"SetAt(null)", [&] { list.SetAt(nullptr, "x"); }},
      {"RemoveAt(null)", [&] { list.RemoveAt(nullptr); }},
      {"AddTail(null list)", [&] { list.AddTail(static_cast<CStringList*>(nullptr)); }},
  };
  for (const auto& [name, call] : cases) EXPECT_TRUE(testsupport::Raises<CInvalidArgException>(call)) << name;
  // None of the refused calls may have left an element behind.
  EXPECT_TRUE(list.IsEmpty());
}

// KEY and VALUE do not appear in the parameter list, so callers have to name them. Both need a
// default constructor, since GetNextAssoc fills existing variables; the values are dropped.
template <class MAP, class KEY, class VALUE>
std::vector<KEY> WalkKeys(const MAP& map) {
  std::vector<KEY> out;
  KEY key{};
  VALUE value{};
  for (POSITION pos = map.GetStartPosition(); pos;) {
    map.GetNextAssoc(pos, key, value);
    out.push_back(key);
  }
  return out;
}

// The walk goes through buckets in ascending order, the bucket being the hash modulo the table
// size. Within a bucket the pair added last comes first.
TEST(CMapTest, WalksBucketByBucketNewestFirstInEachChain) {
  // Integral keys hash to (UINT)key >> 4; text keys with HashKeyText ("A" 65, "R" 82, "AB" 2211, "a" 97).
  struct IntCase {
    UINT hashSize;
    std::vector<int> inserted;
    std::vector<int> walked;
  };
  // In the second case 0x100 hashes to 16, the last of 17 buckets, so it follows -1 in bucket 15.
  const IntCase intCases[] = {
      // 17 buckets: 0x110 -> 0, 0x10 and 0x120 -> 1 (0x120 inserted later, so first), 0x20 -> 2.
      {17, {0x20, 0x10, 0x110, 0x120}, {0x110, 0x120, 0x10, 0x20}},
      // -1 is 0xFFFFFFFF as a 32-bit value: hash 0x0FFFFFFF, bucket 15 (bucket 0 if 64 bits were hashed).
      {17, {-1, 0x100, 0x10, 0}, {0, 0x10, -1, 0x100}},
      // Keys below 16 all hash to 0: one chain, newest first.
      {17, {1, 2, 3}, {3, 2, 1}},
      // 5 buckets: 0x50 -> 0, 0x10 -> 1, 0x30 -> 3.
      {5, {0x10, 0x30, 0x50}, {0x50, 0x10, 0x30}},
  };
  for (const IntCase& c : intCases) {
    CMap<int, int, int, int> map;
    // The size has to be set before the first insertion, as a map with pairs in it refuses the
    // change.
    map.InitHashTable(c.hashSize);
    for (int k : c.inserted) map[k] = k;
    // The extra parentheses keep the commas of the template arguments from splitting the macro's
    // arguments.
    EXPECT_EQ((WalkKeys<CMap<int, int, int, int>, int, int>(map)), c.walked) << c.hashSize;
  }

  struct TextCase {
    UINT hashSize;
    std::vector<const char*> inserted;
    std::vector<std::string> walked;
  };
  // With 17 buckets: AB -> 1, a -> 12, A and R -> 14 (R is newer, so first), B -> 15. With 7
  // buckets: A -> 2, B -> 3, R -> 5, AB and a -> 6 (a is newer).
  const TextCase textCases[] = {
      {17, {"A", "B", "AB", "a", "R"}, {"AB", "a", "R", "A", "B"}},
      {7, {"A", "B", "AB", "a", "R"}, {"A", "B", "R", "a", "AB"}},
  };
  for (const TextCase& c : textCases) {
    CMapStringToString map;
    // A map starts with 17 buckets, so the first case runs on an untouched map and only the second
    // sets a size.
    if (c.hashSize != map.GetHashTableSize()) map.InitHashTable(c.hashSize, FALSE);
    for (const char* k : c.inserted) map.SetAt(k, k);
    std::vector<std::string> walked;
    for (const CString& k : WalkKeys<CMapStringToString, CString, CString>(map)) walked.emplace_back(k.GetString());
    EXPECT_EQ(walked, c.walked) << c.hashSize;
  }
}

// The chain in bucket 1 reads 0x230, 0x120, 0x10. Removing its middle pair has to join the two
// neighbours; a second removal of the same key finds nothing and returns FALSE.
TEST(CMapTest, RemovingAPairKeepsTheOrderOfTheOthers) {
  CMapWordToPtr map;
  for (WORD k : {0x10, 0x120, 0x230, 0x20}) map[k] = nullptr;  // 0x10, 0x120, 0x230 share bucket 1
  EXPECT_TRUE(map.RemoveKey(0x120));
  EXPECT_FALSE(map.RemoveKey(0x120));
  EXPECT_EQ((WalkKeys<CMapWordToPtr, WORD, void*>(map)), (std::vector<WORD>{0x230, 0x10, 0x20}));
  EXPECT_EQ(map.GetCount(), 3);
}

TEST(CMapTest, LookupInsertAndReset) {
  CMapStringToString map;
  EXPECT_EQ(map.GetHashTableSize(), 17u);
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  // A failed Lookup must leave the caller's variable as it was.
  CString value("unchanged");
  EXPECT_FALSE(map.Lookup("Kanal", value));
  EXPECT_STREQ(value, "unchanged");

  EXPECT_TRUE(map["Kanal"].IsEmpty());  // operator[] inserts an empty value
  // The key exists already, so its value is replaced and the count does not grow; only "kanal"
  // adds a second pair.
  map.SetAt("Kanal", "Fp1");
  map.SetAt("kanal", "Fp2");  // keys are case-sensitive
  EXPECT_EQ(map.GetCount(), 2);
  ASSERT_TRUE(map.Lookup("Kanal", value));
  EXPECT_STREQ(value, "Fp1");
  // PLookup gives access to the pair inside the map, so writing to its value changes what later
  // lookups return.
  CMapStringToString::CPair* pair = map.PLookup("kanal");
  ASSERT_NE(pair, nullptr);
  EXPECT_STREQ(pair->key, "kanal");
  pair->value = "Cz";
  EXPECT_STREQ(map["kanal"], "Cz");
  EXPECT_EQ(map.PLookup("KANAL"), nullptr);

  CMap<int, int, double, double> numbers;
  EXPECT_EQ(numbers[42], 0.0);  // value-initialised

  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { map.InitHashTable(31); })) << "table change with pairs in it";
  // RemoveAll drops the pairs but keeps the bucket count. Only now is InitHashTable allowed to
  // change it.
  map.RemoveAll();
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(map.GetHashTableSize(), 17u);
  map.InitHashTable(31);
  map.SetAt("x", "y");
  EXPECT_EQ(map.GetHashTableSize(), 31u);
  EXPECT_TRUE(map.Lookup("x", value));

  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { map.InitHashTable(0); }));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] {
    POSITION p = nullptr;
    CString k, v;
    map.GetNextAssoc(p, k, v);
  }));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([] {
    CMapPtrToPtr empty;
    // This position asks for the first pair, and an empty map has none to give.
    POSITION p = BEFORE_START_POSITION;
    void* k;
    void* v;
    empty.GetNextAssoc(p, k, v);
  }));
}

// A CObject with an id, so a test can tell which pointer it got back.
class CItem : public CObject {
 public:
  explicit CItem(int id) : m_id(id) {}
  int m_id;
};

// The typed wrappers return CItem* without a cast, so m_id is reachable directly. The items live
// on the stack; the collections hold pointers to them and must not delete them.
TEST(TypedPtrCollectionsTest, HandOutTheElementType) {
  CItem one(1), two(2), three(3);

  CTypedPtrArray<CObArray, CItem*> array;
  array.Add(&one);
  array.InsertAt(0, &two);
  array.ElementAt(1) = &three;  // writes through to the base array
  EXPECT_EQ(array.GetAt(0)->m_id, 2);
  EXPECT_EQ(array[1]->m_id, 3);
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { array.GetAt(2); }));

  CTypedPtrList<CPtrList, CItem*> list;
  list.AddTail(&one);
  list.AddHead(&two);
  // GetTail returns a reference, so this replaces the stored pointer: the list goes from 2, 1 to
  // 2, 3.
  list.GetTail() = &three;
  std::vector<int> ids;
  for (POSITION pos = list.GetHeadPosition(); pos;) ids.push_back(list.GetNext(pos)->m_id);
  EXPECT_EQ(ids, (std::vector<int>{2, 3}));
  EXPECT_EQ(list.RemoveHead()->m_id, 2);

  CTypedPtrMap<CMapStringToOb, CString, CItem*> map;
  map.SetAt("eins", &one);
  map["zwei"] = &two;
  CItem* found = nullptr;
  ASSERT_TRUE(map.Lookup("zwei", found));
  EXPECT_EQ(found->m_id, 2);
  POSITION pos = map.GetStartPosition();
  CString key;
  CItem* value = nullptr;
  int walked = 0;
  // The order is left open here; what counts is that each key comes with its own item and that
  // exactly two pairs are seen.
  while (pos) {
    map.GetNextAssoc(pos, key, value);
    EXPECT_EQ(value->m_id, key == "eins" ? 1 : 2);
    ++walked;
  }
  EXPECT_EQ(walked, 2);
}

TEST(CollectionClassesTest, RunTimeClassesAreTheFrameworksOwn) {
  struct Case {
    const char* name;
    // Whether CreateObject can build an instance by class name; for the others it returns null.
    bool creatable;
  };
  const Case cases[] = {
      {"CObArray", true},        {"CStringArray", true},       {"CByteArray", true},     {"CWordArray", true},
      {"CDWordArray", true},     {"CObList", true},            {"CStringList", true},    {"CMapStringToOb", true},
      {"CMapStringToString", true}, {"CMapWordToOb", true},    {"CPtrArray", false},     {"CUIntArray", false},
      {"CPtrList", false},       {"CMapStringToPtr", false},   {"CMapPtrToPtr", false},  {"CMapPtrToWord", false},
      {"CMapWordToPtr", false},
  };
  for (const Case& c : cases) {
    CRuntimeClass* rc = CRuntimeClass::FromName(c.name);
    // Ends the test on an unknown name, since rc is dereferenced next.
    ASSERT_NE(rc, nullptr) << c.name;
    EXPECT_EQ(rc->m_pBaseClass, RUNTIME_CLASS(CObject)) << c.name;
    CObject* made = rc->CreateObject();
    EXPECT_EQ(made != nullptr, c.creatable) << c.name;
    if (made) {
      EXPECT_EQ(made->GetRuntimeClass(), rc) << c.name;
    }
    // The caller owns the created object; deleting null does nothing.
    delete made;
  }
  // The typed array counts as a CObArray because it derives from it.
  CTypedPtrArray<CObArray, CItem*> typed;
  EXPECT_TRUE(typed.IsKindOf(RUNTIME_CLASS(CObArray)));
}

}  // namespace
