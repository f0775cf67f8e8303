#include "wavestore/files/cachedwo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "montagetest.h"
#include "platform/base/coll_ob.h"

using namespace wstest;

namespace {

// A cache over a store of numbers: each object is a CDWordArray holding one value, the key's. Load and
// Save are logged ("L5", "S7") and can be made to fail for one key.
class NumberCache : public CCacheDWordToOb {
 public:
  explicit NumberCache(UINT size, UINT maxRun = 0) : CCacheDWordToOb(size, RUNTIME_CLASS(CDWordArray), maxRun) {}

  std::vector<std::string> log;
  std::vector<DWORD> saved;  // values written back, in order
  DWORD failLoad = kEmptyKey;
  DWORD failSave = kEmptyKey;

  // Looks the key up and returns the object's value; kEmptyKey when the lookup fails.
  DWORD Read(DWORD key) {
    CObject* object = nullptr;
    if (!LookUp(key, object, 0)) return kEmptyKey;
    return static_cast<CDWordArray*>(object)->GetAt(0);
  }
  // Looks the key up for writing and stores the value; 0 when the lookup fails.
  int Write(DWORD key, DWORD value) {
    CObject* object = nullptr;
    if (!LookUp(key, object, 1)) return 0;
    auto* array = static_cast<CDWordArray*>(object);
    array->SetSize(1);
    array->SetAt(0, value);
    return 1;
  }
  std::string Log() const {
    std::string text;
    for (const std::string& s : log) text += (text.empty() ? "" : " ") + s;
    return text;
  }

 protected:
  int Load(DWORD key, CObject* object) override {
    log.push_back("L" + std::to_string(key));
    auto* array = static_cast<CDWordArray*>(object);
    array->SetSize(1);
    array->SetAt(0, key * 100);
    return key == failLoad ? 0 : 1;
  }
  int Save(DWORD key, CObject* object) override {
    log.push_back("S" + std::to_string(key));
    if (key == failSave) return 0;
    saved.push_back(static_cast<CDWordArray*>(object)->GetAt(0));
    return 1;
  }
};

// A number cache that loads runs: a miss on the key after the one looked up before asks for runLength keys.
// LoadRun is logged ("R2+3": keys 2, 3 and 4 asked), fills the first `fill` objects and leaves garbage in
// the others, as a read that stops short does; a run from failLoad on fails whole.
class RunCache : public NumberCache {
 public:
  RunCache(UINT size, UINT runLength, UINT fill, UINT maxRun = 0)
      : NumberCache(size, maxRun), runLength_(runLength), fill_(fill) {}

 protected:
  UINT RunLength(DWORD key, DWORD previous) override { return previous + 1 == key ? runLength_ : 1; }
  UINT LoadRun(DWORD key, CObject* const* objects, UINT count) override {
    log.push_back("R" + std::to_string(key) + "+" + std::to_string(count));
    const UINT filled = key == failLoad ? 0 : std::min(count, fill_);
    for (UINT i = 0; i < count; ++i) {
      auto* array = static_cast<CDWordArray*>(objects[i]);
      array->SetSize(1);
      array->SetAt(0, i < filled ? (key + i) * 100 : 7);
    }
    return filled;
  }

 private:
  UINT runLength_, fill_;
};

using CacheDWordToOb = ReportCounting;

TEST_F(CacheDWordToOb, LeastRecentlyUsedEntryIsReused) {
  NumberCache cache(3);
  EXPECT_EQ(cache.GetSize(), 3u);
  CObject* held[4] = {};
  for (DWORD key : {1u, 2u, 3u}) ASSERT_TRUE(cache.LookUp(key, held[key], 0));
  EXPECT_TRUE(held[1] != held[2] && held[2] != held[3] && held[1] != held[3]);
  CObject* again = nullptr;
  ASSERT_TRUE(cache.LookUp(1, again, 0));  // a hit: the same object, nothing loaded
  EXPECT_EQ(again, held[1]);
  EXPECT_EQ(cache.Log(), "L1 L2 L3");

  CObject* four = nullptr;
  ASSERT_TRUE(cache.LookUp(4, four, 0));
  EXPECT_EQ(four, held[2]);  // 2 was the least recently used
  EXPECT_EQ(cache.Read(4), 400u);
  EXPECT_EQ(cache.Read(1), 100u);
  EXPECT_EQ(cache.Read(3), 300u);
  EXPECT_EQ(cache.Log(), "L1 L2 L3 L4");
  // Order now 3, 1, 4: 2 comes back in the entry of 4.
  EXPECT_EQ(cache.Read(2), 200u);
  EXPECT_EQ(cache.Log(), "L1 L2 L3 L4 L2");
  EXPECT_EQ(cache.Read(1), 100u);
  EXPECT_EQ(cache.Read(4), 400u);  // evicts 3
  EXPECT_EQ(cache.Log(), "L1 L2 L3 L4 L2 L4");
  EXPECT_EQ(Reports(), 0);
}

// Runs loaded on a forward miss, step by step ("r5" reads key 5, which must give 500 or what "w5" wrote
// there, or fail for the failing key; the log shows what was loaded and saved).
TEST_F(CacheDWordToOb, AForwardMissLoadsARunIntoCleanEntriesAheadOfTheOthers) {
  struct Case {
    const char* what;
    UINT size, runLength, fill;
    DWORD failLoad;
    const char* steps;
    const char* log;
  };
  const Case cases[] = {
      {"at most a quarter of the entries follow the key", 8, 9, 9, NumberCache::kEmptyKey,
       "r100 r300 r500 r700 r900 r1100 r1300 r1500 r1 r2 r3 r4 r5 r6 r7",
       "L100 L300 L500 L700 L900 L1100 L1300 L1500 L1 R2+3 R5+3"},
      {"a key held ends the run before it", 8, 4, 4, NumberCache::kEmptyKey, "r4 r1 r2 r3 r4 r5 r6 r7",
       "L4 L1 R2+2 R5+3"},
      {"a changed entry ends the run", 4, 2, 2, NumberCache::kEmptyKey, "r20 w10 r30 r40 r41 r10", "L20 L30 L40 L41"},
      {"the entries a short read left answer for no key", 8, 3, 1, NumberCache::kEmptyKey,
       "r100 r300 r500 r700 r900 r1100 r1300 r1500 r1 r2 r500 r700 r3 r4",
       "L100 L300 L500 L700 L900 L1100 L1300 L1500 L1 R2+3 L500 L700 L3 R4+3"},
      {"a failed run loads nothing", 8, 3, 3, 2, "r100 r300 r500 r700 r900 r1100 r1300 r1500 r1 r2 r500 r700",
       "L100 L300 L500 L700 L900 L1100 L1300 L1500 L1 R2+3 L500 L700"},
      {"misses before the run is used reuse older entries", 8, 3, 3, NumberCache::kEmptyKey,
       "r100 r300 r500 r700 r900 r1100 r1300 r1500 r1 r2 r901 r903 r905 r907 r3 r4",
       "L100 L300 L500 L700 L900 L1100 L1300 L1500 L1 R2+3 L901 L903 L905 L907"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunCache cache(c.size, c.runLength, c.fill);
    cache.failLoad = c.failLoad;
    std::map<DWORD, DWORD> written;
    std::istringstream steps(c.steps);
    std::string step;
    while (steps >> step) {
      const DWORD key = static_cast<DWORD>(std::stoul(step.substr(1)));
      if (step[0] == 'w') {
        ASSERT_TRUE(cache.Write(key, key * 100 + 1));
        written[key] = key * 100 + 1;
        continue;
      }
      const DWORD expected = key == c.failLoad ? NumberCache::kEmptyKey
                             : written.count(key) ? written[key]
                                                  : key * 100;
      EXPECT_EQ(cache.Read(key), expected) << step;
    }
    EXPECT_EQ(cache.Log(), c.log);
  }
  EXPECT_EQ(Reports(), 0);
}

// The run limit given at construction (0: a quarter of the entries and the key's) up to the whole cache: a
// run then fills every entry but the most recently used, whose object the caller may still hold.
TEST_F(CacheDWordToOb, ARunLimitUpToTheWholeCacheLeavesTheMostRecentlyUsedEntry) {
  struct Case {
    UINT limit;
    const char* log;
  };
  const Case cases[] = {
      {0, "L100 L200 L300 L400 L1 R2+2 R4+2 R6+2"},
      {3, "L100 L200 L300 L400 L1 R2+3 R5+3"},
      {4, "L100 L200 L300 L400 L1 R2+3 R5+3"},
      {9, "L100 L200 L300 L400 L1 R2+3 R5+3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    RunCache cache(4, 9, 9, c.limit);
    for (DWORD key : {100u, 200u, 300u, 400u, 1u, 2u, 3u}) ASSERT_EQ(cache.Read(key), key * 100);
    CObject* held = nullptr;
    ASSERT_TRUE(cache.LookUp(4, held, 0));
    for (DWORD key : {5u, 6u, 7u}) ASSERT_EQ(cache.Read(key), key * 100);
    EXPECT_EQ(static_cast<CDWordArray*>(held)->GetAt(0), 400u);
    EXPECT_EQ(cache.Log(), c.log);
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CacheDWordToOb, SingleEntryHitChangesNothing) {
  NumberCache cache(1);
  ASSERT_TRUE(cache.Write(5, 55));
  ASSERT_TRUE(cache.Write(5, 56));  // a hit: no save, no load
  EXPECT_EQ(cache.Read(5), 56u);
  EXPECT_EQ(cache.Log(), "");
  EXPECT_EQ(cache.Read(6), 600u);  // the changed entry is saved before it is reused
  EXPECT_EQ(cache.Log(), "S5 L6");
  EXPECT_EQ(cache.saved, (std::vector<DWORD>{56}));
  EXPECT_EQ(cache.Read(7), 700u);  // a clean entry is not saved
  EXPECT_EQ(cache.Log(), "S5 L6 L7");
}

TEST_F(CacheDWordToOb, WritingANewKeySavesTheTailAndLoadsNothing) {
  NumberCache cache(2);
  ASSERT_TRUE(cache.Write(1, 11));
  ASSERT_TRUE(cache.Write(2, 22));
  ASSERT_TRUE(cache.Write(3, 33));  // reuses the entry of 1
  EXPECT_EQ(cache.Log(), "S1");
  cache.log.clear();
  ASSERT_TRUE(cache.Flush());  // 2, then 3: from the least to the most recently used
  EXPECT_EQ(cache.Log(), "S2 S3");
  EXPECT_EQ(cache.saved, (std::vector<DWORD>{11, 22, 33}));
  cache.log.clear();
  ASSERT_TRUE(cache.Flush());  // all clean now
  EXPECT_EQ(cache.Log(), "");
  EXPECT_EQ(cache.Read(3), 33u);  // keys and order kept
  EXPECT_EQ(cache.Read(2), 22u);
  EXPECT_EQ(cache.Log(), "");
}

TEST_F(CacheDWordToOb, FailedSaveStopsTheFlush) {
  NumberCache cache(3);
  ASSERT_TRUE(cache.Write(5, 50));
  EXPECT_EQ(cache.Read(6), 600u);
  ASSERT_TRUE(cache.Write(7, 70));  // order 7, 6, 5
  cache.failSave = 5;
  EXPECT_EQ(cache.Flush(), 0);
  EXPECT_EQ(cache.Log(), "L6 S5");  // 7 was not reached
  EXPECT_EQ(cache.Empty(), 0);
  EXPECT_EQ(cache.Log(), "L6 S5 S5");
  cache.failSave = NumberCache::kEmptyKey;
  cache.log.clear();
  ASSERT_TRUE(cache.Flush());  // both kept their changes
  EXPECT_EQ(cache.Log(), "S5 S7");
  EXPECT_EQ(cache.saved, (std::vector<DWORD>{50, 70}));
  EXPECT_EQ(cache.Read(6), 600u);  // nothing was emptied
  EXPECT_EQ(cache.Log(), "S5 S7");
}

TEST_F(CacheDWordToOb, FailedSaveOnReuseMovesNothing) {
  NumberCache cache(2);
  ASSERT_TRUE(cache.Write(1, 11));
  EXPECT_EQ(cache.Read(2), 200u);  // order 2, 1
  cache.failSave = 1;
  CObject* object = nullptr;
  EXPECT_EQ(cache.LookUp(3, object, 0), 0);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(cache.Log(), "L2 S1");  // 3 was not loaded
  cache.failSave = NumberCache::kEmptyKey;
  EXPECT_EQ(cache.Read(1), 11u);  // 1 still held with its change
  EXPECT_EQ(cache.Read(2), 200u);
  EXPECT_EQ(cache.Log(), "L2 S1");
  ASSERT_TRUE(cache.Flush());
  EXPECT_EQ(cache.saved, (std::vector<DWORD>{11}));
}

TEST_F(CacheDWordToOb, FailedLoadLeavesTheEntryEmpty) {
  NumberCache cache(2);
  EXPECT_EQ(cache.Read(1), 100u);
  EXPECT_EQ(cache.Read(2), 200u);
  cache.failLoad = 3;
  EXPECT_EQ(cache.Read(3), NumberCache::kEmptyKey);
  // The entry of 1 holds what the failed load left: it answers for neither key.
  cache.failLoad = NumberCache::kEmptyKey;
  EXPECT_EQ(cache.Read(1), 100u);
  EXPECT_EQ(cache.Read(3), 300u);
  EXPECT_EQ(cache.Log(), "L1 L2 L3 L1 L3");
  EXPECT_EQ(Reports(), 0);
}

TEST_F(CacheDWordToOb, EmptySavesAndForgetsEveryKey) {
  NumberCache cache(3);
  ASSERT_TRUE(cache.Write(1, 11));
  EXPECT_EQ(cache.Read(2), 200u);
  ASSERT_TRUE(cache.Empty());
  EXPECT_EQ(cache.saved, (std::vector<DWORD>{11}));
  cache.log.clear();
  EXPECT_EQ(cache.Read(1), 100u);  // loaded again: the change went to the store, not the cache
  EXPECT_EQ(cache.Read(2), 200u);
  EXPECT_EQ(cache.Log(), "L1 L2");

  // A failure leaves the entries not yet reached with their keys.
  ASSERT_TRUE(cache.Write(3, 33));
  EXPECT_EQ(cache.Read(2), 200u);
  EXPECT_EQ(cache.Read(1), 100u);  // order 1, 2, 3: the changed 3 is passed first
  cache.failSave = 3;
  EXPECT_EQ(cache.Empty(), 0);
  cache.failSave = NumberCache::kEmptyKey;
  cache.log.clear();
  EXPECT_EQ(cache.Read(1), 100u);
  EXPECT_EQ(cache.Read(2), 200u);
  EXPECT_EQ(cache.Read(3), 33u);
  EXPECT_EQ(cache.Log(), "");
}

TEST_F(CacheDWordToOb, CallerErrorsAreReported) {
  NumberCache cache(2);
  CObject* object = nullptr;
  EXPECT_EQ(cache.LookUp(NumberCache::kEmptyKey, object, 0), 0);  // empty entries carry this key
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(Reports(), 1);
  EXPECT_EQ(cache.Log(), "");

  NumberCache none(0);
  EXPECT_EQ(Reports(), 2);
  EXPECT_EQ(none.GetSize(), 0u);
  EXPECT_EQ(none.LookUp(1, object, 0), 0);
  EXPECT_EQ(none.Flush(), 1);

  // A cache that never overrides Save cannot write back a changed entry.
  struct ReadOnlyCache : CCacheDWordToOb {
    ReadOnlyCache() : CCacheDWordToOb(1, RUNTIME_CLASS(CDWordArray)) {}
    int Load(DWORD, CObject*) override { return 1; }
  } readOnly;
  ASSERT_TRUE(readOnly.LookUp(1, object, 1));
  EXPECT_EQ(readOnly.LookUp(2, object, 0), 0);
  EXPECT_EQ(Reports(), 3);
}

}  // namespace
