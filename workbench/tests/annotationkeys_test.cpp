// The annotation set-up's rules without windows: the start state, the key lists and the pool, the user
// list's limits and commands, the Standards and switches of the body-position and predefined groups, and
// what OK checks and stores.
#include "workbench/recording/annotationkeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/database/quilmaramodes.h"
#include "dialogtest.h"
#include "texttest.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/recording/rectemplate.h"

namespace {

using Texts = wbtest::Texts;
using wbtest::Fill;
using wbtest::Of;
using wbtest::Message;
using K = CAnnotationKeys;

bool Holds(const CStringArray& list, const char* key) { return K::Each(list).end() != std::find(K::Each(list).begin(), K::Each(list).end(), CString(key)); }

class AnnotationKeys : public wbtest::DialogTest {
 protected:
  // A template made while the application works in the mode, with its defaults.
  CRecordingTemplate& Made(UINT mode) {
    EXPECT_EQ(CQuilmaraModes::SetMode(mode), 1);
    m_template = std::make_unique<CRecordingTemplate>("Neu");
    return *m_template;
  }
  // The rules on the template, started, with the prompts recorded and answered from `answers`.
  K& Started() {
    m_keys = std::make_unique<K>(*m_template);
    m_keys->SetPrompts([this](const CString& m) { told.emplace_back(m.GetString()); },
                       [this](const CString& q) {
                         asked.emplace_back(q.GetString());
                         if (answers.empty()) {
                           ADD_FAILURE() << "unexpected question: " << q.GetString();
                           return false;
                         }
                         const bool yes = answers.front();
                         answers.pop_front();
                         return yes;
                       });
    m_keys->Start();
    return *m_keys;
  }
  // "<NONE>" is offered in every list of the mode.
  void ExpectNoneEverywhere(const K& k) {
    for (int l = 0; l < K::kLists; ++l) {
      if (k.HasList(l)) {
        EXPECT_TRUE(Holds(k.Items(l), K::kNone)) << "list " << l;
      }
    }
  }

  std::unique_ptr<CRecordingTemplate> m_template;
  std::unique_ptr<K> m_keys;
  Texts told, asked;
  std::deque<bool> answers;
};

TEST_F(AnnotationKeys, StartStateFollowsTheModeAndTheTemplate) {
  // The pool of 37 keys; the defaults of a sleep template, its supine key in upper case.
  Made(3);
  {
    K fresh(*m_template);
    EXPECT_EQ(fresh.Pool().GetSize(), 37);
    EXPECT_EQ(fresh.Pool()[0], K::kNone);
  }
  K& k = Started();
  EXPECT_EQ(Of(k.BodyPositionKeys()), (Texts{"S", "R", "L", "P", "U"}));
  EXPECT_EQ(Of(k.PreDefinedKeys()), (Texts{"0", "9", "C", "B"}));
  const struct {
    int list;
    const char* key;
  } shown[] = {{K::kFreeText, "0"}, {K::kSplitNight, "9"}, {K::kCpap, "C"}, {K::kBilevel, "B"}, {K::kSupine, "S"}, {K::kUpright, "U"}};
  for (const auto& s : shown) {
    EXPECT_STREQ(k.Current(s.list), s.key);
    EXPECT_STREQ(k.Text(s.list), s.key);
  }
  // Keys in use are offered by no other list and have left the pool.
  EXPECT_FALSE(Holds(k.Items(K::kCpap), "H"));
  EXPECT_FALSE(Holds(k.Items(K::kCpap), "S"));
  EXPECT_FALSE(Holds(k.Pool(), "1"));
  EXPECT_TRUE(Holds(k.Items(K::kCpap), "X"));
  ExpectNoneEverywhere(k);
  EXPECT_TRUE(told.empty());

  // A group without texts starts with its Standard; a predefined group without keys with its Standard;
  // a missing split-night, CPAP and bilevel entry gets its default.
  CRecordingTemplate& bare = Made(0);
  const CStringArray none;
  CStringArray keys;
  bare.SetBPAnnotationsArray(none);
  bare.SetBPAnnotationAccelArray(none);
  bare.SetPreDefAnnotationAccelArray(Fill(keys, {"7"}));
  bare.SetPapAnnotationAccelArray(none);
  K& b = Started();
  EXPECT_EQ(Of(b.PreDefinedKeys()), (Texts{"7", "9", "C", "B"}));
  EXPECT_STREQ(b.Current(K::kBilevel), "B");
  EXPECT_STREQ(b.BodyPositionText(0), "R\xFC" "cken.");
  EXPECT_STREQ(b.Current(K::kSupine), "S");
  EXPECT_EQ(b.BodyPositionColor(), 0xFF00u);

  Made(0).SetPreDefAnnotationAccelArray(none);
  EXPECT_EQ(Of(Started().PreDefinedKeys()), (Texts{"0", "9", "C", "B"}));

  // A PAP list of one entry gets "B" as its second; body-position lists are brought to five.
  CRecordingTemplate& odd = Made(3);
  odd.SetPapAnnotationAccelArray(Fill(keys, {"C"}));
  odd.SetBPAnnotationsArray(Fill(keys, {"a", "b", "c", "d", "e", "f", "g"}));
  odd.SetBPAnnotationAccelArray(Fill(keys, {"s", "r"}));
  K& o = Started();
  EXPECT_EQ(Of(o.PreDefinedKeys()), (Texts{"0", "9", "C", "B"}));
  EXPECT_EQ(Of(o.BodyPositionKeys()), (Texts{"S", "R", "", "", ""}));
  EXPECT_STREQ(o.BodyPositionText(4), "e");

  // Modes 1 and 2: the free-text list alone, showing the first predefined key.
  Made(1);
  K& r = Started();
  EXPECT_STREQ(r.Text(K::kFreeText), "0");
  EXPECT_FALSE(r.HasList(K::kCpap));
  EXPECT_TRUE(Holds(r.Items(K::kFreeText), K::kNone));
  EXPECT_FALSE(Holds(r.Items(K::kFreeText), "O"));  // a user key
}


TEST_F(AnnotationKeys, UserAnnotationsKeepTheKeysTheyStandWithInTheTemplate) {
  // A template file may hold an empty text or an empty key in the middle of its user list: an annotation
  // still has the key of its own place, never that of a later one.
  const struct {
    Texts texts, keys;
    Texts keptTexts, keptKeys;
  } cases[] = {
      {{"A", "", "C"}, {"1", "2", "3"}, {"A", "C"}, {"1", "3"}},
      {{"A", "B", "C"}, {"1", "", "3"}, {"A", "B", "C"}, {"1", "", "3"}},
      {{"A", "B"}, {"1"}, {"A", "B"}, {"1", ""}},
      {{"A"}, {"1", "2"}, {"A"}, {"1"}},
  };
  for (UINT mode : {3u, 1u}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << ", texts " << c.texts.size() << ", keys " << c.keys.size());
      CRecordingTemplate& t = Made(mode);
      CStringArray list;
      t.SetAnnotationsArray(Fill(list, c.texts));
      t.SetAnnotationAccelArray(Fill(list, c.keys));
      K& k = Started();
      EXPECT_EQ(Of(k.UserTexts()), c.keptTexts);
      EXPECT_EQ(Of(k.UserKeys()), c.keptKeys);
      Texts lines;
      for (size_t i = 0; i < c.keptTexts.size(); ++i) lines.push_back(c.keptTexts[i] + "\t" + c.keptKeys[i]);
      EXPECT_EQ(Of(k.Lines()), lines);
    }
  }
}
TEST_F(AnnotationKeys, OkChecksBeforeItWritesAndStoresEachGroup) {
  CStringArray keys;
  // A user key "<NONE>": refused, and the template keeps its lists.
  Made(3);
  {
    K& k = Started();
    k.EditAnnotation(0, "LICHTER AN", K::kNone, K::kNoOwner, 0);
    k.SetAnnotationColor(0x123456);
    EXPECT_FALSE(k.Store());
    EXPECT_EQ(told, (Texts{Message(60036)}));
    EXPECT_EQ(Of(m_template->GetAnnotationsAccelArray()), (Texts{"1", "2", "H", "G", "T"}));
    EXPECT_NE(m_template->GetAnnotationColor(), 0x123456u);
    told.clear();
  }
  // Each row: what the user did, the message OK shows (none: stored) and the predefined keys the template
  // then holds (a refusal leaves them as they were).
  const struct {
    const char* name;
    UINT mode;
    std::function<void(K&)> edit;
    std::string message;
    Texts preDefined;
  } cases[] = {
      {"empty free-text key, routine EEG", 1, [](K& k) { k.SetText(K::kFreeText, ""); }, Message(29100), {"0"}},
      {"empty free-text key, group disabled", 3,
       [](K& k) {
         k.TogglePreDefinedDisable();
         k.SetText(K::kFreeText, "");
       },
       "", {""}},
      {"supine key none", 3, [](K& k) { k.PickKey(K::kSupine, K::kNone); }, Message(29026, K::kNone), {"0", "9"}},
      // The predefined Standard does not look at user keys.
      {"user key on CPAP", 0,
       [](K& k) {
         k.PickKey(K::kCpap, K::kNone);
         k.AddAnnotation("X", "C", K::kNoOwner, 0);
         k.DefaultPreDefined();
       },
       Message(29030, "C"), {"0", "9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Made(c.mode);
    K& k = Started();
    c.edit(k);
    EXPECT_EQ(k.Store(), c.message.empty());
    EXPECT_EQ(told, c.message.empty() ? Texts{} : Texts{c.message});
    EXPECT_EQ(Of(m_template->GetPreDefAnnotationsAccelArray()), c.preDefined);
    told.clear();
  }

  // A CPAP or bilevel list whose field a refused key left empty is checked as what OK stores: refused like
  // an empty free-text or split-night key, and the template keeps its PAP keys.
  const struct {
    const char* name;
    std::function<void(K&)> edit;
  } emptied[] = {
      {"CPAP key in use", [](K& k) { k.PickKey(K::kCpap, "S"); }},
      {"bilevel key invalid", [](K& k) { k.EditKey(K::kBilevel, "#"); }},
  };
  for (const auto& c : emptied) {
    SCOPED_TRACE(c.name);
    Made(3);
    K& k = Started();
    c.edit(k);
    told.clear();
    EXPECT_FALSE(k.Store());
    EXPECT_EQ(told, (Texts{Message(29100)}));
    EXPECT_EQ(Of(m_template->GetPapAnnotationsAccelArray()), (Texts{"C", "B"}));
    told.clear();
  }

  // Commas in body-position texts become blanks; a mode-3 template passes as it was but for "S".
  Made(3);
  {
    K& k = Started();
    k.SetBodyPositionText(1, "Rechts,seitlich,");
    ASSERT_TRUE(k.Store());
    EXPECT_EQ(Of(m_template->GetBPAnnotationsArray()), (Texts{"R\xFC" "cken.", "Rechts seitlich ", "Links", "Bauchl.", "Aufr."}));
    EXPECT_EQ(Of(m_template->GetBPAnnotationsAccelArray()), (Texts{"S", "R", "L", "P", "U"}));
    EXPECT_EQ(Of(m_template->GetAnnotationsAccelArray()), (Texts{"1", "2", "H", "G", "T"}));
    EXPECT_EQ(Of(m_template->GetPreDefAnnotationsAccelArray()), (Texts{"0", "9"}));
    EXPECT_EQ(Of(m_template->GetPapAnnotationsAccelArray()), (Texts{"C", "B"}));
    EXPECT_EQ(m_template->GetBposDisable(), 0);
  }

  // Disabled groups: empty body-position lists with the colour kept; empty PAP keys and the free-text
  // key alone.
  Made(3).SetBPAnnotationColor(0x112233);
  {
    K& k = Started();
    k.ToggleBposDisable();
    k.TogglePreDefinedDisable();
    k.SetBodyPositionColor(0x445566);
    ASSERT_TRUE(k.Store());
    EXPECT_TRUE(m_template->GetBPAnnotationsArray().IsEmpty());
    EXPECT_TRUE(m_template->GetBPAnnotationsAccelArray().IsEmpty());
    EXPECT_EQ(m_template->GetBPAnnotationColor(), 0x112233u);
    EXPECT_TRUE(m_template->GetPapAnnotationsAccelArray().IsEmpty());
    EXPECT_EQ(Of(m_template->GetPreDefAnnotationsAccelArray()), (Texts{"0"}));
    EXPECT_EQ(m_template->GetBposDisable(), 1);
    EXPECT_EQ(m_template->GetPreDefinedDisable(), 1);
  }

  // Modes 1 and 2 leave the PAP keys and both flags alone.
  for (UINT mode : {1u, 2u}) {
    CRecordingTemplate& t = Made(mode);
    t.SetPapAnnotationAccelArray(Fill(keys, {"C", "B"}));
    t.SetBposDisable(1);
    t.SetPreDefinedDisable(1);
    ASSERT_TRUE(Started().Store());
    EXPECT_EQ(Of(t.GetPapAnnotationsAccelArray()), (Texts{"C", "B"}));
    EXPECT_EQ(t.GetBposDisable(), 1);
    EXPECT_EQ(t.GetPreDefinedDisable(), 1);
  }
}

TEST_F(AnnotationKeys, ADisabledPredefinedGroupOwnsOnlyItsFreeTextKey) {
  // A template stored with the predefined group disabled: the split-night, CPAP and bilevel keys belong to
  // no annotation, so typing one into a key list asks nothing; the free-text key is still asked about.
  CStringArray keys;
  for (bool withPap : {false, true}) {
    SCOPED_TRACE(withPap);
    CRecordingTemplate& t = Made(3);
    t.SetPreDefinedDisable(1);
    t.SetPreDefAnnotationAccelArray(Fill(keys, {"0"}));
    if (!withPap) t.SetPapAnnotationAccelArray(CStringArray());
    K& k = Started();
    for (const char* key : {"9", "C", "B"}) {
      k.EditKey(K::kSupine, key);
      EXPECT_STREQ(k.Current(K::kSupine), key);
      EXPECT_STREQ(k.BodyPositionKeys()[0], key);
    }
    EXPECT_EQ(asked, Texts{});
    answers = {false};
    k.EditKey(K::kSupine, "0");
    EXPECT_EQ(asked, (Texts{Message(29035, "0")}));
    asked.clear();
  }
}

TEST_F(AnnotationKeys, ADisabledPredefinedGroupLeavesTheSplitNightKeyFree) {
  // A template file stored with the predefined group disabled holds the free-text key alone: the
  // split-night default stays in the pool, so the key lists and the edit dialog offer it.
  CStringArray keys;
  CRecordingTemplate& t = Made(3);
  t.SetPreDefinedDisable(1);
  t.SetPreDefAnnotationAccelArray(Fill(keys, {"0"}));
  t.SetPapAnnotationAccelArray(CStringArray());
  K& k = Started();
  EXPECT_TRUE(Holds(k.Pool(), "9"));
  EXPECT_TRUE(Holds(k.Items(K::kSupine), "9"));
  EXPECT_TRUE(Holds(k.FreeKeys(keys), "9"));
  EXPECT_FALSE(Holds(k.Items(K::kSupine), "0"));
  ASSERT_TRUE(k.Store());
  EXPECT_EQ(Of(t.GetPreDefAnnotationsAccelArray()), (Texts{"0"}));
}

TEST_F(AnnotationKeys, KeyListsPickTypeAndTakeOver) {
  Made(3);
  K& k = Started();
  // "<NONE>" picked in the supine list empties its slot.
  k.PickKey(K::kSupine, K::kNone);
  EXPECT_STREQ(k.BodyPositionKeys()[0], "");
  EXPECT_STREQ(k.Current(K::kSupine), K::kNone);
  EXPECT_TRUE(Holds(k.Items(K::kCpap), "S"));
  ExpectNoneEverywhere(k);

  // An item another annotation uses (still held by the list changed last) is refused.
  k.PickKey(K::kSupine, "H");
  EXPECT_EQ(told, (Texts{Message(29025, "H")}));
  EXPECT_STREQ(k.Current(K::kSupine), K::kNone);
  told.clear();

  // Typing a user key into the CPAP list: No leaves both, Yes takes it over.
  answers = {false, true};
  k.EditKey(K::kCpap, "H");
  EXPECT_EQ(asked, (Texts{Message(29035, "H")}));
  EXPECT_STREQ(k.Current(K::kCpap), "C");
  EXPECT_STREQ(k.Text(K::kCpap), "C");
  EXPECT_STREQ(k.UserKeys()[2], "H");
  k.EditKey(K::kCpap, "H");
  EXPECT_STREQ(k.UserKeys()[2], K::kNone);
  EXPECT_STREQ(k.Lines()[2], "BAD\t<NONE>");
  EXPECT_STREQ(k.Current(K::kCpap), "H");
  EXPECT_STREQ(k.PreDefinedKeys()[2], "H");
  EXPECT_TRUE(Holds(k.Pool(), "C"));  // released
  ExpectNoneEverywhere(k);

  // Typing the split-night key into the free-text list, Yes: the split-night list at "<NONE>", the
  // previous free-text key back in the pool and the lists.
  asked.clear();
  answers = {true};
  k.EditKey(K::kFreeText, "9");
  EXPECT_EQ(asked, (Texts{Message(29035, "9")}));
  EXPECT_STREQ(k.Text(K::kSplitNight), K::kNone);
  EXPECT_STREQ(k.Text(K::kFreeText), "9");
  EXPECT_TRUE(Holds(k.Pool(), "0"));
  EXPECT_TRUE(Holds(k.Items(K::kBilevel), "0"));

  // A character that is no key is refused; an emptied field is accepted and empties the slot.
  k.EditKey(K::kBilevel, "#");
  EXPECT_EQ(told, (Texts{Message(29026, "#")}));
  EXPECT_STREQ(k.PreDefinedKeys()[3], "B");
  k.EditKey(K::kBilevel, "");
  EXPECT_STREQ(k.PreDefinedKeys()[3], "");
  EXPECT_TRUE(Holds(k.Pool(), "B"));
  ExpectNoneEverywhere(k);
}

TEST_F(AnnotationKeys, UserListLimitsFollowTheGroups) {
  const struct {
    UINT mode;
    bool bposOff, preDefOff;
    int limit;
    int message;  // -1: refused silently
  } cases[] = {{3, false, false, 27, 60068}, {3, false, true, 30, 60155}, {0, true, false, 32, -1},
               {3, true, true, 35, 60069},   {1, false, false, 35, 60069}, {2, false, false, 35, 60069}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    Made(c.mode);
    K& k = Started();
    if (c.bposOff) k.ToggleBposDisable();
    if (c.preDefOff) k.TogglePreDefinedDisable();
    EXPECT_EQ(k.AddRefusal(c.limit - 1), 0);
    EXPECT_EQ(k.AddRefusal(c.limit), c.message);
  }
}

TEST_F(AnnotationKeys, UserListCommandsGiveBackAndTakeOverKeys) {
  // Deleting three entries gives their keys back to the lists and the pool.
  Made(3);
  K& k = Started();
  CUIntArray lines;
  for (UINT line : {4u, 0u, 2u}) lines.Add(line);
  k.DeleteAnnotations(lines);
  EXPECT_EQ(Of(k.UserKeys()), (Texts{"2", "G"}));
  EXPECT_EQ(Of(k.Lines()), (Texts{"LICHTER AUS\t2", "SCHNARCHEN\tG"}));
  for (const char* key : {"1", "H", "T"}) {
    EXPECT_TRUE(Holds(k.Pool(), key)) << key;
    EXPECT_TRUE(Holds(k.Items(K::kSupine), key)) << key;
  }
  // Editing an entry and keeping its key changes no list.
  CStringArray items;
  items.Copy(k.Items(K::kCpap));
  k.EditAnnotation(0, "LICHTER, AUS", "2", K::kNoOwner, 0);
  EXPECT_STREQ(k.UserTexts()[0], "LICHTER  AUS");
  EXPECT_EQ(Of(k.Items(K::kCpap)), Of(items));

  // Standard in mode 0: no user annotations and yellow.
  Made(0);
  K& full = Started();
  full.AddAnnotation("A", "A", K::kNoOwner, 0);
  full.SetAnnotationColor(0x0000FF);
  EXPECT_TRUE(full.DefaultAnnotations());
  EXPECT_TRUE(full.UserTexts().IsEmpty());
  EXPECT_TRUE(full.Lines().IsEmpty());
  EXPECT_EQ(full.AnnotationColor(), 0xFFFFu);

  // Standard in mode 3 while the supine key is "H": No keeps the list, Yes sets the supine list to none.
  Made(3);
  K& sleep = Started();
  sleep.DeleteAll();
  sleep.PickKey(K::kSupine, "H");
  sleep.AddAnnotation("EINS", "1", K::kNoOwner, 0);
  answers = {false, true};
  EXPECT_FALSE(sleep.DefaultAnnotations());
  EXPECT_EQ(Of(sleep.Lines()), (Texts{"EINS\t1"}));
  EXPECT_TRUE(sleep.DefaultAnnotations());
  EXPECT_EQ(asked, (Texts{Message(60039, "[H]"), Message(60039, "[H]")}));
  EXPECT_STREQ(sleep.Text(K::kSupine), K::kNone);
  EXPECT_EQ(Of(sleep.UserKeys()), (Texts{"1", "2", "H", "G", "T"}));

  // Mode 1: taking the free-text key while adding sets the free-text list to none.
  Made(1);
  K& routine = Started();
  routine.AddAnnotation("NULL", "0", K::kPredefinedOwner, 0);
  EXPECT_STREQ(routine.Current(K::kFreeText), K::kNone);
  EXPECT_STREQ(routine.Text(K::kFreeText), K::kNone);
  EXPECT_STREQ(routine.PreDefinedKeys()[0], K::kNone);
}

TEST_F(AnnotationKeys, GroupStandardsAskBeforeTakingKeys) {
  // Body-position Standard while a user annotation has "S": "[S]", Yes sets that annotation to none.
  Made(3);
  {
    K& k = Started();
    k.PickKey(K::kSupine, K::kNone);
    k.AddAnnotation("SCHLAF", "S", K::kNoOwner, 0);
    answers = {true};
    k.DefaultBodyPosition();
    EXPECT_EQ(asked, (Texts{Message(60039, "[S]")}));
    EXPECT_STREQ(k.Lines()[5], "SCHLAF\t<NONE>");
    EXPECT_STREQ(k.Current(K::kSupine), "S");
    asked.clear();
  }
  // While the split-night key is "R": No keeps the previous keys, Yes sets the split-night list to none.
  Made(3);
  {
    K& k = Started();
    k.PickKey(K::kRight, K::kNone);
    k.PickKey(K::kSplitNight, "R");
    answers = {false, true};
    k.DefaultBodyPosition();
    EXPECT_EQ(asked, (Texts{Message(60039, "[R]")}));
    EXPECT_EQ(Of(k.BodyPositionKeys()), (Texts{"S", "", "L", "P", "U"}));
    k.DefaultBodyPosition();
    EXPECT_STREQ(k.Text(K::kSplitNight), K::kNone);
    EXPECT_EQ(Of(k.BodyPositionKeys()), (Texts{"S", "R", "L", "P", "U"}));
    asked.clear();
  }
  // Predefined Standard while the supine key is "C": "[C]", Yes sets the supine list to none. While a user
  // annotation has "B" it asks nothing, and OK refuses.
  Made(3);
  {
    K& k = Started();
    k.PickKey(K::kCpap, K::kNone);
    k.PickKey(K::kSupine, "C");
    answers = {true};
    k.DefaultPreDefined();
    EXPECT_EQ(asked, (Texts{Message(60039, "[C]")}));
    EXPECT_STREQ(k.Text(K::kSupine), K::kNone);
    EXPECT_STREQ(k.Text(K::kCpap), "C");
    asked.clear();
  }
  Made(3);
  {
    K& k = Started();
    k.PickKey(K::kBilevel, K::kNone);
    k.AddAnnotation("BETT", "B", K::kNoOwner, 0);
    k.DefaultPreDefined();
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(k.Store());
    EXPECT_EQ(told, (Texts{Message(29030, "B")}));
  }
}

TEST_F(AnnotationKeys, GroupSwitchesResetTheirKeys) {
  Made(3);
  K& k = Started();
  k.SetBodyPositionText(0, "Auf dem R\xFC" "cken");
  k.PickKey(K::kRight, "X");
  k.ToggleBposDisable();
  EXPECT_TRUE(k.BodyPositionKeys().IsEmpty());
  EXPECT_TRUE(Holds(k.Pool(), "S"));
  EXPECT_FALSE(k.IsAccelUsed("S"));
  k.ToggleBposDisable();
  EXPECT_EQ(Of(k.BodyPositionKeys()), (Texts{"S", "R", "L", "P", "U"}));
  EXPECT_STREQ(k.BodyPositionText(0), "Auf dem R\xFC" "cken");
  EXPECT_STREQ(k.Text(K::kRight), "R");
  EXPECT_FALSE(Holds(k.Items(K::kCpap), "S"));

  // Disabling the predefined group keeps the shown free-text key; enabling it resets it to "0".
  k.EditKey(K::kFreeText, "");
  k.EditKey(K::kFreeText, "7");
  k.TogglePreDefinedDisable();
  EXPECT_EQ(Of(k.PreDefinedKeys()), (Texts{"7"}));
  EXPECT_TRUE(Holds(k.Pool(), "C"));
  k.TogglePreDefinedDisable();
  EXPECT_EQ(Of(k.PreDefinedKeys()), (Texts{"0", "9", "C", "B"}));
  EXPECT_STREQ(k.Text(K::kFreeText), "0");
  EXPECT_TRUE(told.empty());
}

}  // namespace
