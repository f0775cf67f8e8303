/*
 * Exercises the commons containers: numeric arrays, the sorted object array, the DWORD-to-string
 * map and the window list. Store and Load pass an object through an in-memory archive, so that a
 * test can compare exact bytes or feed one object's bytes to another. The test of a bad index puts
 * a counting hook in place of the assert hook and restores the old one at its end.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/mapdwstr.h"
#include "commons/numarray.h"
#include "commons/sortedobarray.h"
#include "commons/wndarray.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"

namespace {

int g_asserts = 0;
// Only counts, so that a test which provokes a failed check can require an exact number of
// reports.
int CountAssert(const char*, LONG, BOOL) {
  ++g_asserts;
  return 0;
}

// The bytes an object writes with its Serialize.
template <class T>
std::vector<BYTE> Store(T& object) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    // Closing flushes the archive's buffer into the file; the length read below would otherwise
    // miss what is still buffered.
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  // Storing left the position at the end, where a read would deliver nothing.
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// The memory file works directly on the buffer it is given, so the bytes are taken by value and
// live until the archive is closed.
template <class T>
void Load(T& object, std::vector<BYTE> bytes) {
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  object.Serialize(ar);
  ar.Close();
}

TEST(NumberArray, GrowAndInsertFillWithZero) {
  struct Case {
    int initialSize;
    int index;
    int count;
    bool insert;  // InsertAt, else SetAtGrow
    std::vector<float> expected;
  };
  // In the second row two sevens go to index 5 of an array of three ones: the gap at 3 and 4
  // becomes zero and the size 7.
  const Case cases[] = {
      {0, 10, 1, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}},
      {3, 5, 2, true, {1, 1, 1, 0, 0, 7, 7}},
      {3, 1, 2, true, {1, 7, 7, 1, 1}},
      {3, 3, 1, true, {1, 1, 1, 7}},
      {3, 1, 1, false, {1, 7, 1}},
  };
  for (const Case& c : cases) {
    CFloatArray array;
    for (int i = 0; i < c.initialSize; ++i) array.Add(1.0f);
    if (c.insert)
      array.InsertAt(c.index, 7.0f, c.count);
    else
      array.SetAtGrow(c.index, 7.0f);
    std::vector<float> got(array.GetData(), array.GetData() + array.GetSize());
    EXPECT_EQ(got, c.expected) << "index " << c.index << " count " << c.count;
  }
}

TEST(NumberArray, InsertsAnotherArrayAndRemoves) {
  CDoubleArray array, other;
  array.Add(1);
  array.Add(4);
  other.Add(2);
  other.Add(3);
  // {2, 3} placed at index 1 of {1, 4} gives {1, 2, 3, 4}; removing index 0 then leaves {2, 3, 4}.
  array.InsertAt(1, &other);
  array.RemoveAt(0);
  ASSERT_EQ(array.GetSize(), 3);
  EXPECT_EQ(array[0], 2);
  EXPECT_EQ(array[1], 3);
  EXPECT_EQ(array[2], 4);
  array.InsertAt(0, &array);  // into itself
  EXPECT_EQ(array.GetSize(), 6);
  // The copy of three elements comes first, so the old first element now stands at index 3.
  EXPECT_EQ(array[3], 2);
}

TEST(NumberArray, BadIndexIsReportedAndRefused) {
  KvtAssertHook old = KvtSetAssertHook(CountAssert);
  g_asserts = 0;
  CFloatArray array;
  array.Add(1);
  bool thrown = false;
  try {
    // The size is 1, so index 1 is the first invalid one; the access must both report through the
    // hook and throw.
    array.GetAt(1);
  } catch (CInvalidArgException* e) {
    // The exception is caught by pointer and has to release itself.
    e->Delete();
    thrown = true;
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(g_asserts, 1);
  KvtSetAssertHook(old);
}

TEST(NumberArray, ArchiveFormHasSixteenBitCount) {
  CFloatArray floats;
  floats.Add(1);
  floats.Add(2);
  floats.Add(3);
  std::vector<BYTE> bytes = Store(floats);
  // The count 3 takes two bytes, low byte first, and each float four: 1.0 is 00 00 80 3F.
  EXPECT_EQ(bytes, (std::vector<BYTE>{0x03, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40,
                                      0x40}));
  CFloatArray loaded;
  // Loading replaces the content, so this element must be gone and the size 3, not 4.
  loaded.Add(9);
  Load(loaded, bytes);
  ASSERT_EQ(loaded.GetSize(), 3);
  EXPECT_EQ(loaded[2], 3.0f);

  CDoubleArray doubles;
  doubles.Add(-0.5);
  std::vector<BYTE> doubleBytes = Store(doubles);
  // As a double -0.5 is 0xBFE0000000000000; stored low byte first, it ends in E0 BF.
  EXPECT_EQ(doubleBytes, (std::vector<BYTE>{0x01, 0x00, 0, 0, 0, 0, 0, 0, 0xE0, 0xBF}));
}

TEST(NumberArray, MoreThanSixteenBitsOfElementsIsRefused) {
  CFloatArray array;
  // One more than 65535, the largest count that two bytes can state.
  array.SetSize(65536);
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  bool refused = false;
  try {
    array.Serialize(ar);
  } catch (CArchiveException* e) {
    refused = e->m_cause == CArchiveException::genericException;
    e->Delete();
  }
  // Abort ends the archive without throwing, which suits one whose storing has already failed.
  ar.Abort();
  EXPECT_TRUE(refused);
  EXPECT_EQ(file.GetLength(), 0u);
}

// Items ordered by their key; the tag tells equal items apart.
class Item : public CObject {
 public:
  Item(int k, int t) : key(k), tag(t) {}
  int key;
  int tag;
};

// Subtracting the keys gives the sign that the base class asks for; the small keys here cannot
// overflow. Only the comparison with a key is counted, which is the one that Find uses.
class ItemArray : public CSortedObArray {
 public:
  int compares = 0;
  int Compare(const void* key, const CObject* element) const override {
    ++const_cast<ItemArray*>(this)->compares;
    return *static_cast<const int*>(key) - static_cast<const Item*>(element)->key;
  }
  int Compare(const CObject* a, const CObject* b) const override {
    return static_cast<const Item*>(a)->key - static_cast<const Item*>(b)->key;
  }
};

TEST(SortedObArray, InsertsStablyAndFindsTheFirstEqual) {
  ItemArray array;
  int probe = 5;
  EXPECT_EQ(array.Find(&probe), -1);
  // An empty array has no element to compare with, so Find must answer without calling Compare.
  EXPECT_EQ(array.compares, 0);
  // Sorted, the keys are 1, 3, 3, 5, 5, 5, 9; the tags show that equal keys stay in order of
  // arrival.
  std::vector<Item> items = {{5, 1}, {3, 2}, {5, 3}, {9, 4}, {5, 5}, {1, 6}, {3, 7}};
  // The array stores pointers into the vector, which therefore must not reallocate from here on.
  for (Item& item : items) array.Insert(&item);
  std::vector<int> tags;
  for (INT_PTR i = 0; i < array.GetSize(); ++i) tags.push_back(static_cast<Item*>(array[i])->tag);
  EXPECT_EQ(tags, (std::vector<int>{6, 2, 7, 1, 3, 5, 4}));
  EXPECT_EQ(array.Find(&probe), 3);
  int three = 3, missing = 4, last = 9;
  EXPECT_EQ(array.Find(&three), 1);
  EXPECT_EQ(array.Find(&missing), -1);
  EXPECT_EQ(array.Find(&last), 6);
}

TEST(MapDWordToString, ChainsByKeyShiftedRightByFour) {
  CMapDWordToString map;
  EXPECT_EQ(map.GetHashTableSize(), 17u);
  map.SetAt(0x10, "a");
  map.SetAt(0x11, "b");
  map.SetAt(0x20, "c");
  // Setting a key that exists replaces its value in place: 0x10 stays behind 0x11 and the count
  // stays 3.
  map.SetAt(0x10, "A");
  std::vector<DWORD> order;
  POSITION position = map.GetStartPosition();
  while (position) {
    DWORD key;
    CString value;
    map.GetNextAssoc(position, key, value);
    order.push_back(key);
  }
  // 0x10 and 0x11 share chain 1 (newest first), 0x20 is alone on chain 2.
  EXPECT_EQ(order, (std::vector<DWORD>{0x11, 0x10, 0x20}));
  std::vector<BYTE> bytes = Store(map);
  // The entries follow in the order of the iteration, each as four key bytes, a length byte and
  // the characters.
  EXPECT_EQ(bytes, (std::vector<BYTE>{0x03, 0x00, 0x11, 0, 0, 0, 1, 'b', 0x10, 0, 0, 0, 1, 'A', 0x20, 0, 0, 0, 1, 'c'}));
  EXPECT_TRUE(map.RemoveKey(0x11));
  EXPECT_FALSE(map.RemoveKey(0x11));
  CString value;
  EXPECT_TRUE(map.Lookup(0x10, value));
  EXPECT_EQ(value, "A");
}

TEST(MapDWordToString, LoadingMergesIntoExistingEntries) {
  CMapDWordToString source;
  source.SetAt(7, "new");
  source.SetAt(0x12345678, "far");
  std::vector<BYTE> bytes = Store(source);
  CMapDWordToString map;
  map.SetAt(7, "old");
  map.SetAt(8, "kept");
  Load(map, bytes);
  // Key 7 is on both sides and takes the loaded value, 8 stays and one key is new, which makes 3.
  EXPECT_EQ(map.GetCount(), 3);
  CString value;
  ASSERT_TRUE(map.Lookup(7, value));
  EXPECT_EQ(value, "new");
  ASSERT_TRUE(map.Lookup(8, value));
  EXPECT_EQ(value, "kept");
}

TEST(MapDWordToString, EmptiedMapStartsAgain) {
  CMapDWordToString map(2);
  // Shifted right by four, the keys give 0 to 4, so each of the five entries has a chain of its
  // own.
  for (DWORD key = 0; key < 5; ++key) map.SetAt(key * 16, "x");
  for (DWORD key = 0; key < 5; ++key) EXPECT_TRUE(map.RemoveKey(key * 16));
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  map.SetAt(3, "again");
  CString value;
  EXPECT_TRUE(map.Lookup(3, value));
  EXPECT_EQ(map.GetCount(), 1);
}

TEST(ArrayNewWindows, SurvivesConcurrentAddAndRemove) {
  CArrayNewWindows list;
  std::vector<int> tokens(2000);
  auto worker = [&](int first) {
    for (int round = 0; round < 20; ++round) {
      // The tokens' addresses serve as distinct pointers with no window behind them, so the list
      // may store and compare them but not use them.
      for (int i = first; i < first + 1000; ++i) list.AddNewWindow(reinterpret_cast<CWnd*>(&tokens[i]));
      for (int i = first; i < first + 1000; ++i) list.RemoveNewWindow(reinterpret_cast<CWnd*>(&tokens[i]));
    }
    // Every second token stays in the list: 500 from each thread, 1000 in all.
    for (int i = first; i < first + 1000; i += 2) list.AddNewWindow(reinterpret_cast<CWnd*>(&tokens[i]));
  };
  std::thread a(worker, 0), b(worker, 1000);
  a.join();
  b.join();
  EXPECT_EQ(list.GetNumWindows(), 1000);
  EXPECT_EQ(list.GetNewWindowAt(-1), nullptr);
  EXPECT_EQ(list.GetNewWindowAt(1000), nullptr);
  int outside = 0;
  // Removing a pointer that is not listed, or an index beyond the end, must leave the count as it
  // is.
  list.RemoveNewWindow(reinterpret_cast<CWnd*>(&outside));
  list.RemoveNewWindowAt(5000);
  EXPECT_EQ(list.GetNumWindows(), 1000);
  list.SetNumWindows(1002);
  // Raising the count to 1002 adds slots that hold null.
  EXPECT_EQ(list.GetNewWindowAt(1001), nullptr);
}

}  // namespace
