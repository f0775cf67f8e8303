#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commons/datetime.h"
#include "frameworktest.h"
#include "platform/ui/dc.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"
#include "tracescope/groups/stsitmdrawstd.h"
#include "tracescope/groups/stsitmeditpap.h"
#include "tracescope/groups/stsitmeditstd.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/processing/stsmanager.h"

namespace {

using workbenchtest::ReportedAssertions;

constexpr char kStandard[] = "AAAAAAAA-1796-405F-8D4A-BAFC8E385163";
constexpr char kPap[] = "96AE9B24-8B8C-40ff-8A8B-74A704459AE8";

// The editors and the drawer registered as the trace view registers them: the standard kind with the
// standard editor and the drawer as the default, the PAP kind with its editor and the same drawer.
// The drawer paints only for a trace view (its drawings are tested over one in stsitmdraw_test.cpp): given
// none, it reports and draws nothing. The registry deletes the shared drawer once. (Which editor an event
// reaches through the view's registry: stsitmedit_test.cpp.)
TEST(StsItmStd, RegisteredAsTheViewRegistersThemTheDrawerNeedsAView) {
  uitest::StartToolkit();
  CStsItmManager items;
  auto* drawer = new CStsItmDrawStd;
  ASSERT_EQ(items.AddHandler(kStandard, new CStsItmEditStd, drawer, 1), 1);
  ASSERT_EQ(items.AddHandler(kPap, new CStsItmEditPap, drawer, 0), 1);

  auto recorder = std::make_shared<platform::ui::RecordingBackend>();
  CDC dc;
  dc.AttachBackend(recorder, platform::ui::DeviceCaps{});
  for (const char* kind : {kStandard, kPap, "5ACE8890-EB72-40CC-A12A-DA69F21E973A"}) {
    SCOPED_TRACE(kind);
    CStatusGroup group(kind, "Gruppe", "", 3, 0, 1, static_cast<UINT>(-1), "", 0, 0, 7, 0);
    CStatusItem item(&group, 10, CSDateTime(), 20, CSDateTime(), "", "Apnoe", "", 0, 1);
    ReportedAssertions reports;
    items.Draw(&item, &dc, nullptr, 1, -10, -1, -1);
    EXPECT_TRUE(recorder->Records().empty());
    EXPECT_EQ(reports.Sources(), (std::vector<std::string>{"StsManager", "StsItmStd"}));
    EXPECT_EQ(reports.Lines().back(), 56);
  }
}

}  // namespace
