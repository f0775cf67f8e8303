// How a module reaches its settings dialog through the registry: without an entry, with a scripted double
// that accepts, and with one that is cancelled.
#include "liveplot/modules/moduledialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assertcounter.h"
#include "kitmodule.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "modulekit.h"

namespace {

// A kit module with settings of its own, as the dialog finds them.
void ConfigureForDialog(CKitModule& module) {
  // The defaults go in first and the calls below then overwrite single settings. The second test
  // finds these numbers again in the dialog's arguments: the decimation 4 as nWindowLength, the
  // alarm settings as dAmax 150, dAmin 40, nT1 3 and nT2 5.
  module.SetDefaults();
  module.SetName("Puls");
  module.SetSource(0, 2, "EKG");
  module.SetDecimation(4);
  module.SetColor(0x00FF00);
  module.SetAlarmSettings(150, 40, 3, 5);
}

// Counts only the entries named "KitModule", so a report from another unit does not change the
// result.
int KitReports(const wbtest::AssertCounter& asserts) {
  int count = 0;
  for (const std::string& unit : asserts.Units()) count += unit == "KitModule" ? 1 : 0;
  return count;
}

}  // namespace

TEST(ModuleDialogs, WithoutAnEntryEditSettingsReportsAndChangesNothing) {
  // An ASSERT, because with an entry still registered EditSettings would run that dialog and the
  // checks below would test something else.
  ASSERT_FALSE(CModuleDialogs::IsRegistered<CModDlgCFM>());
  wbtest::AssertCounter asserts;
  CKitModule module;
  ConfigureForDialog(module);
  const std::vector<BYTE> before = StoreModuleRecord(module);
  // A cancelled dialog gives 1 as well; the single report counted on the next line tells the two
  // cases apart.
  EXPECT_EQ(module.EditSettings(-1, 0), 1);
  EXPECT_EQ(KitReports(asserts), 1);
  EXPECT_EQ(StoreModuleRecord(module), before);
}

TEST(ModuleDialogs, AScriptedDialogReceivesTheArgumentsAndIsTakenAtItsWord) {
  CSigFileManager manager;
  CKitModule module;
  ConfigureForDialog(module);
  module.SetSigFileManager(&manager);
  // Starts from 1, so that the 0 expected at the end can only come from a reset during
  // EditSettings.
  module.SetCalcState(1);

  modulekit::DialogScript<CModDlgCFM> script;
  // Another dialog's entry serves only its own type.
  EXPECT_TRUE(CModuleDialogs::IsRegistered<CModDlgCFM>());
  EXPECT_FALSE(CModuleDialogs::IsRegistered<CModDlgECG>());
  script.answers.strGraphName = "Puls 2";
  // The montage stays at 0 and only the channel moves, from 2 to 1.
  script.answers.nMontageIndex = 0;
  script.answers.nChannel = 1;
  script.answers.strChannelName = "C4";
  script.answers.nWindowSize = 10;
  script.answers.crColor = 0x0000FF;
  script.answers.limits = {120, 50, 2, 7};
  EXPECT_EQ(module.EditSettings(4, 1), 0);

  // An ASSERT, since received[0] is read next and would not exist if no dialog had been built.
  ASSERT_EQ(script.received.size(), 1u);
  const tagCFMARGS& args = script.received[0];
  EXPECT_EQ(args.pParent, nullptr);
  EXPECT_EQ(args.nGraphIndex, 4);
  EXPECT_EQ(args.pManager, &manager);
  EXPECT_EQ(std::string(args.strName), "Puls");
  EXPECT_EQ(args.nMontageIndex, 0);
  EXPECT_EQ(args.nChannelIndex, 2);
  EXPECT_EQ(args.nWindowLength, 4);
  EXPECT_EQ(args.crColor, 0x00FF00u);
  EXPECT_EQ(args.alarm.dAmax, 150);
  EXPECT_EQ(args.alarm.dAmin, 40);
  EXPECT_EQ(args.alarm.nT1, 3);
  EXPECT_EQ(args.alarm.nT2, 5);

  CString name;
  module.GetName(name);
  EXPECT_EQ(std::string(name), "Puls 2");
  int type = -1, montage = -1, channel = -1;
  module.GetTypeAndSource(&type, &montage, &channel);
  EXPECT_EQ(channel, 1);
  // The setting that went out as nWindowLength 4 comes back through the answer nWindowSize 10.
  EXPECT_EQ(module.GetDecimation(), 10);
  EXPECT_EQ(module.GetColor(), 0x0000FFu);
  double amax = 0, amin = 0;
  int t1 = 0, t2 = 0;
  module.GetAlarmSettings(&amax, &amin, &t1, &t2);
  EXPECT_EQ(amax, 120);
  EXPECT_EQ(amin, 50);
  EXPECT_EQ(t1, 2);
  EXPECT_EQ(t2, 7);
  // Another channel is another trend: the calculation starts anew.
  EXPECT_EQ(module.GetCalcState(), 0);
  EXPECT_EQ(module.IsCompatible(), 1);
}

TEST(ModuleDialogs, ACancelledDialogChangesNothing) {
  CKitModule module;
  ConfigureForDialog(module);
  modulekit::DialogScript<CModDlgCFM> script;
  script.result = IDCANCEL;
  // The double copies its answers into the dialog whatever its result is, so EditSettings has to
  // go by IDCANCEL to leave the name alone.
  script.answers.strGraphName = "anders";
  const std::vector<BYTE> before = StoreModuleRecord(module);
  EXPECT_EQ(module.EditSettings(0, 0), 1);
  // Shows that the 1 above came from a dialog that ran, not from a missing entry.
  EXPECT_EQ(script.runs, 1);
  EXPECT_EQ(StoreModuleRecord(module), before);
}

TEST(ModuleDialogs, AnEntryEndsWithItsScript) {
  {
    // The inner block ends the script's life: its destructor registers the previous factory again,
    // here an empty one, and the checks after the block rely on that.
    modulekit::DialogScript<CModDlgSpectral> script;
    script.answers.wave1.indexes = {3, 5};
    script.answers.wave1.names = {"Alpha", "Beta"};
    tagSPECTRALARGS args;
    args.wave1 = {3, 5};
    std::unique_ptr<CModDlgSpectral> dialog = CModuleDialogs::Create<CModDlgSpectral>(args);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetArgs().wave1, (std::vector<int>{3, 5}));
    EXPECT_EQ(dialog->DoModal(), IDOK);
    EXPECT_EQ(dialog->GetWave1Count(), 2);
    EXPECT_EQ(std::string(dialog->GetWave1ChannelName(1)), "Beta");
    // A position beyond the list answers nothing.
    EXPECT_EQ(dialog->GetWave1Channel(2), -1);
    // The script filled wave1 only, so the second list stays empty.
    EXPECT_EQ(dialog->GetWave2Count(), 0);
  }
  EXPECT_FALSE(CModuleDialogs::IsRegistered<CModDlgSpectral>());
  EXPECT_EQ(CModuleDialogs::Create<CModDlgSpectral>(tagSPECTRALARGS()), nullptr);
}
