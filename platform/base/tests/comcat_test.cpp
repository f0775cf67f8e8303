/*
 * Runs the component categories manager against the registry: one object registers categories
 * through ICatRegister and answers queries through ICatInformation. The fixture creates the
 * manager and a CLSID key for each of three classes, and the tests then attach categories and
 * compare what the enumerators return. Results are compared as ordered lists, so the order of
 * enumeration is part of what is tested.
 */
#include "platform/base/comcat.h"

#include <gtest/gtest.h>

#include "path_scratch.h"

namespace {

// The first digits separate classes (1...) from categories (2...). The expected lists name the
// classes in ascending order of their last digit.
constexpr CLSID kViewer = platform::GuidFromText("{11111111-0000-0000-0000-000000000001}");
constexpr CLSID kPrinter = platform::GuidFromText("{11111111-0000-0000-0000-000000000002}");
constexpr CLSID kPlain = platform::GuidFromText("{11111111-0000-0000-0000-000000000003}");
constexpr CATID kReview = platform::GuidFromText("{22222222-0000-0000-0000-000000000001}");
constexpr CATID kPrint = platform::GuidFromText("{22222222-0000-0000-0000-000000000002}");
constexpr CATID kNeedsUi = platform::GuidFromText("{22222222-0000-0000-0000-000000000003}");

class Categories : public PathScratch {
 protected:
  void SetUp() override {
    PathScratch::SetUp();
    // S_OK, not S_FALSE, means COM was not yet initialised on this thread, so a test that failed
    // to shut it down would be noticed here.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_EQ(reg_.CoCreateInstance(CLSID_StdComponentCategoriesMgr), S_OK);
    ASSERT_EQ(reg_.QueryInterface(&info_), S_OK);
    // Every class needs its CLSID key to be listed, as registered servers have.
    for (const CLSID& clsid : {kViewer, kPrinter, kPlain}) {
      // A GUID in braces takes 38 characters plus the terminator, so 40 is enough.
      char text[40];
      GuidToText(clsid, text, sizeof text);
      HKEY key;
      ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + text).c_str(), 0, nullptr, 0,
                               KEY_ALL_ACCESS, nullptr, &key, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(key);
    }
  }
  // Both interfaces are released by hand because the members outlive this method: left to their
  // destructors, they would be released after CoUninitialize.
  void TearDown() override {
    info_.Release();
    reg_.Release();
    CoUninitialize();
    PathScratch::TearDown();
  }

  // Reads to the end in batches of two, so that longer results span several calls. Next returns
  // S_OK only for a full batch: three items arrive as 2 (S_OK) and 1 (S_FALSE), two items as 2 and
  // then 0. The enumerator is left at its end.
  std::vector<GUID> Drain(IEnumGUID* walk) {
    std::vector<GUID> all;
    GUID batch[2];
    ULONG got = 0;
    HRESULT hr;
    do {
      hr = walk->Next(2, batch, &got);
      all.insert(all.end(), batch, batch + got);
    } while (hr == S_OK);
    EXPECT_EQ(hr, S_FALSE);
    return all;
  }

  CComPtr<ICatRegister> reg_;
  CComPtr<ICatInformation> info_;
};

// The viewer implements one category and requires none, the printer implements two and requires
// one, and the plain class has none at all.
TEST_F(Categories, ImplementedAndRequiredCategoriesSelectClasses) {
  CATID review = kReview, ui = kNeedsUi;
  ASSERT_EQ(reg_->RegisterClassImplCategories(kViewer, 1, &review), S_OK);
  CATID both[] = {kReview, kPrint};
  ASSERT_EQ(reg_->RegisterClassImplCategories(kPrinter, 2, both), S_OK);
  ASSERT_EQ(reg_->RegisterClassReqCategories(kPrinter, 1, &ui), S_OK);

  struct Case {
    std::vector<CATID> implemented;  // empty: any ((ULONG)-1)
    // True passes (ULONG)-1 as the required count, so requirements are ignored.
    bool anyRequired;
    // What the caller offers: the printer is listed once kNeedsUi is in here, and the viewer,
    // which requires nothing, is listed as well. Requiring a category is not implementing it, so
    // asking for implementers of kNeedsUi finds no class.
    std::vector<CATID> required;
    std::vector<CLSID> expected;
  } cases[] = {
      {{kReview}, true, {}, {kViewer, kPrinter}},
      {{kPrint}, true, {}, {kPrinter}},
      {{kReview}, false, {}, {kViewer}},  // a required count of 0: only classes that require nothing
      {{kReview}, false, {kNeedsUi}, {kViewer, kPrinter}},
      {{kNeedsUi}, true, {}, {}},
      {{}, false, {}, {kViewer, kPlain}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    ULONG implementedCount = c.implemented.empty() ? ULONG(-1) : ULONG(c.implemented.size());
    ULONG requiredCount = c.anyRequired ? ULONG(-1) : ULONG(c.required.size());
    CComPtr<IEnumCLSID> walk;
    ASSERT_EQ(info_->EnumClassesOfCategories(implementedCount, c.implemented.data(), requiredCount,
                                             c.required.data(), &walk),
              S_OK);
    std::vector<CLSID> found = Drain(walk);
    EXPECT_EQ(found, c.expected);
    // The single-class query has to agree with the enumeration, for listed and unlisted classes
    // alike.
    for (const CLSID& clsid : {kViewer, kPrinter, kPlain}) {
      bool listed = std::find(c.expected.begin(), c.expected.end(), clsid) != c.expected.end();
      EXPECT_EQ(info_->IsClassOfCategories(clsid, implementedCount, c.implemented.data(), requiredCount,
                                           c.required.data()),
                listed ? S_OK : S_FALSE);
    }
  }

  // Removing the last implemented category removes the list key; the class then implements nothing.
  ASSERT_EQ(reg_->UnRegisterClassImplCategories(kViewer, 1, &review), S_OK);
  HKEY gone;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT,
                         "CLSID\\{11111111-0000-0000-0000-000000000001}\\Implemented Categories", 0, KEY_READ, &gone),
            ERROR_FILE_NOT_FOUND);
  CComPtr<IEnumCATID> implemented;
  ASSERT_EQ(info_->EnumImplCategoriesOfClass(kPrinter, &implemented), S_OK);
  // The printer's categories are untouched by the viewer's removal.
  EXPECT_EQ(Drain(implemented), (std::vector<CATID>{kReview, kPrint}));
}

TEST_F(Categories, DescriptionsByLocaleAndEnumerators) {
  // Zeroed first, because the copies below bring no terminator of their own.
  CATEGORYINFO infos[2] = {};
  infos[0].catid = kReview;
  infos[0].lcid = 0x409;
  std::u16string english = u"Reviewer Add-ons";
  std::copy(english.begin(), english.end(), infos[0].szDescription);
  infos[1].catid = kReview;
  infos[1].lcid = 0x407;
  std::u16string german = u"Prüfer-Erweiterungen";
  std::copy(german.begin(), german.end(), infos[1].szDescription);
  ASSERT_EQ(reg_->RegisterCategories(2, infos), S_OK);

  // The category has texts for 0x407 and 0x409 only; 0x40C has none of its own and gets the 0x409
  // text.
  struct Case {
    LCID lcid;
    const char16_t* text;
  } cases[] = {{0x407, u"Prüfer-Erweiterungen"}, {0x409, u"Reviewer Add-ons"}, {0x40C, u"Reviewer Add-ons"}};
  for (const Case& c : cases) {
    LPWSTR text = nullptr;
    ASSERT_EQ(info_->GetCategoryDesc(kReview, c.lcid, &text), S_OK);
    EXPECT_EQ(std::u16string(text), c.text);
    // The description is allocated for the caller, who has to free it.
    CoTaskMemFree(text);
  }
  LPWSTR none = nullptr;
  EXPECT_EQ(info_->GetCategoryDesc(kPrint, 0x409, &none), CAT_E_CATIDNOEXIST);

  CComPtr<IEnumCATEGORYINFO> all;
  ASSERT_EQ(info_->EnumCategories(0x407, &all), S_OK);
  // Room for three, but the two texts belong to one category, so a single entry comes back, in the
  // requested language.
  CATEGORYINFO got[3];
  ULONG count = 0;
  EXPECT_EQ(all->Next(3, got, &count), S_FALSE);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(got[0].catid, kReview);
  EXPECT_EQ(std::u16string(got[0].szDescription), u"Prüfer-Erweiterungen");

  // Skip, Reset and Clone keep their own positions.
  CATID review = kReview;
  ASSERT_EQ(reg_->RegisterClassImplCategories(kViewer, 1, &review), S_OK);
  ASSERT_EQ(reg_->RegisterClassImplCategories(kPrinter, 1, &review), S_OK);
  CComPtr<IEnumCLSID> walk;
  ASSERT_EQ(info_->EnumClassesOfCategories(1, &review, ULONG(-1), nullptr, &walk), S_OK);
  // The walk covers viewer and printer. After Skip(1) the clone starts at the printer, and
  // draining it does not move the original. Skip(5) then runs past the one remaining class and
  // returns S_FALSE, and Reset brings both back.
  EXPECT_EQ(walk->Skip(1), S_OK);
  CComPtr<IEnumCLSID> clone;
  ASSERT_EQ(walk->Clone(&clone), S_OK);
  EXPECT_EQ(Drain(clone), (std::vector<CLSID>{kPrinter}));
  EXPECT_EQ(walk->Skip(5), S_FALSE);
  walk->Reset();
  EXPECT_EQ(Drain(walk), (std::vector<CLSID>{kViewer, kPrinter}));

  // Unregistering the category takes its descriptions with it.
  ASSERT_EQ(reg_->UnRegisterCategories(1, &review), S_OK);
  EXPECT_EQ(info_->GetCategoryDesc(kReview, 0x409, &none), CAT_E_CATIDNOEXIST);
}

}  // namespace
