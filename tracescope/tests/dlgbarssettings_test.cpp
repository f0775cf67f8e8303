/*
 * Checks how dialog bar settings pass through a CProfile text and back. One test writes a filled
 * CDlgBarsSettings, compares the order of the keys in the text, then reads the same profile into a
 * second object. The others set the text by hand and read it, to pin the defaults and how the
 * group count is bounded by the entries present. Group names and flags are parallel arrays matched
 * by index, with the count held beside them.
 */
#include "tracescope/shell/dlgbarssettings.h"

#include <string>
#include <vector>

#include "commons/profile.h"
#include "shelltest.h"

namespace {

// The keys of section "DialogBarsSettings" in the order of the text.
std::vector<std::string> Keys(const CProfile& profile) {
  std::vector<std::string> keys;
  std::string text = profile.GetContents();
  size_t at = 0;
  while (at < text.size()) {
    // Without a final newline, end is npos and substr clamps the length, so the last line is still
    // taken whole.
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    const size_t equals = line.find('=');
    // Lines without an equals sign, such as the section header, yield no key.
    if (equals != std::string::npos) keys.push_back(line.substr(0, equals));
  }
  return keys;
}

TEST(DlgBarsSettings, WrittenAndReadBackFieldForFieldInTheSectionsOrder) {
  CDlgBarsSettings written;
  written.m_nHdrItemAstWidth = 21;
  written.m_nHdrItemDurationWidth = 77;
  written.m_nEvFloatX = -40;
  written.m_bHideEvDialog = 0;
  written.m_bMtgDlgOnTop = 0;
  written.m_nDockedWidth = 333;
  written.m_nMtgFloatHeight = 444;
  // The count is a field of its own, so it is set to match the three names and flags added below.
  written.m_nGroupsNum = 3;
  written.m_groupNames.Add("Arousal");
  written.m_groupNames.Add("Apnoe");
  written.m_groupNames.Add("Kommentar");
  for (BYTE flag : {0, 1, 0}) written.m_groupFlags.Add(flag);
  CProfile profile(4096);
  ASSERT_TRUE(written.Write(profile));
  // The whole list is compared, so a key added, dropped or moved in Write fails here.
  EXPECT_EQ(Keys(profile),
            (std::vector<std::string>{"HdrItemAstWidth", "HdrItemNameWidth", "HdrItemTypeWidth", "HdrItemTimeWidth",
                                      "HdrItemDurationWidth", "HideEvDialog", "HideEvGroups", "GroupsNum", "GroupName#0",
                                      "GroupFlag#0", "GroupName#1", "GroupFlag#1", "GroupName#2", "GroupFlag#2",
                                      "DockedWidth", "MtgDlgOnTop", "ShowArrow", "HideMtgDialog", "MtgDlgFloating",
                                      "EvDlgFloating", "EvFloatX", "EvFloatY", "EvFloatWidth", "EvFloatHeight",
                                      "MtgFloatX", "MtgFloatY", "MtgFloatWidth", "MtgFloatHeight"}));
  CDlgBarsSettings read;
  read.Read(profile);
  EXPECT_EQ(read.m_nHdrItemAstWidth, 21u);
  EXPECT_EQ(read.m_nHdrItemDurationWidth, 77u);
  EXPECT_EQ(read.m_nEvFloatX, -40);
  EXPECT_EQ(read.m_bHideEvDialog, 0);
  EXPECT_EQ(read.m_bMtgDlgOnTop, 0);
  EXPECT_EQ(read.m_nDockedWidth, 333);
  EXPECT_EQ(read.m_nMtgFloatHeight, 444);
  ASSERT_EQ(read.m_nGroupsNum, 3);
  EXPECT_EQ(read.m_groupNames[2], "Kommentar");
  EXPECT_EQ(read.GetGroupFlag("Arousal"), 0);
  EXPECT_EQ(read.GetGroupFlag("Apnoe"), 1);
  // "Arousal" was stored with 0, so a 1 here shows the lower-case name did not match and got the
  // value of an unknown name.
  EXPECT_EQ(read.GetGroupFlag("arousal"), 1) << "names compare exactly";
  EXPECT_EQ(read.GetGroupFlag("Spindel"), 1);
}

TEST(DlgBarsSettings, ASectionWithoutKeysReadsTheDefaults) {
  CProfile profile(1024);
  profile.SetContents("[DialogBarsSettings]\nGroupsNum=1\n");
  CDlgBarsSettings read;
  // A value other than the default, so the check below fails if Read leaves fields of missing keys
  // untouched.
  read.m_nDockedWidth = 5;
  read.Read(profile);
  const CDlgBarsSettings defaults;
  EXPECT_EQ(read.m_nDockedWidth, defaults.m_nDockedWidth);
  EXPECT_EQ(read.m_nHdrItemNameWidth, 40u);
  EXPECT_EQ(read.m_nEvFloatHeight, 500);
  EXPECT_EQ(read.m_nMtgFloatWidth, 250);
  // A count without its entries lists none.
  EXPECT_EQ(read.m_nGroupsNum, 0);

  // An empty name still counts as an entry, and its missing flag reads as 1.
  profile.SetContents("[DialogBarsSettings]\nGroupsNum=1\nGroupName#0=\n");
  read.Read(profile);
  ASSERT_EQ(read.m_nGroupsNum, 1);
  EXPECT_EQ(read.m_groupNames[0], "");
  EXPECT_EQ(read.m_groupFlags[0], 1);
}

TEST(DlgBarsSettings, AHugeGroupCountReadsTheGroupsThatAreThere) {
  const struct {
    const char* text;
    int groups;
  } cases[] = {{"[DialogBarsSettings]\nGroupsNum=2147483647\nGroupName#0=A\nGroupName#1=B\n", 2},
               {"[DialogBarsSettings]\nGroupsNum=-3\nGroupName#0=A\n", 0},
               {"[DialogBarsSettings]\nGroupsNum=5\nGroupName#3=D\nGroupName#4=E\n", 2}};
  // The count is limited by the names present, not by their highest index: 5 with only #3 and #4
  // gives 2, and -3 gives 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CProfile profile(1024);
    profile.SetContents(c.text);
    CDlgBarsSettings read;
    read.Read(profile);
    EXPECT_EQ(read.m_nGroupsNum, c.groups);
    EXPECT_EQ(read.m_groupNames.GetSize(), c.groups);
    EXPECT_EQ(read.m_groupFlags.GetSize(), c.groups);
  }
  // Group names missing inside the count read as one blank.
  CProfile profile(1024);
  profile.SetContents("[DialogBarsSettings]\nGroupsNum=5\nGroupName#3=D\nGroupName#4=E\n");
  CDlgBarsSettings read;
  read.Read(profile);
  // Index 0 has no key and reads as a space, unlike a key with an empty value, which reads as an
  // empty string.
  EXPECT_EQ(read.m_groupNames[0], " ");
}

}  // namespace
