// The recorder stand-in's template commands, run as a program on a program folder of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/buildtree.h"
#include "workbench/recording/rectemplate.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"

namespace {

// Runs the recorder program once per command and judges it by its exit status, its printed text
// and the files it leaves. Each test has a temporary program folder, and the commands of a test
// build on each other through the files there. Run puts the program and its --root before the
// arguments and checks the status, so a call whose result is dropped is still a check. The
// expected statuses are 0 for done, 1 for a template or protocol that is not there and 2 for
// arguments that are refused.
class Recorder : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(m_root / "TEMPLATE"); }

  // Runs the stand-in on the test's program folder in a local session; its standard output.
  std::string Run(std::vector<std::string> args, int expectedStatus = 0) {
    args.insert(args.begin(), {testsupport::BuildProgram("recorder"), "--root", m_root.path()});
    std::string output;
    std::string errors;
    const testsupport::ChildEnd end =
        testsupport::RunProgram(args, &output, &errors, {"SSH_CONNECTION=", "SSH_CLIENT=", "DISPLAY="});
    // Checked apart from the status, so a program that did not end by itself is told from one that
    // returned the wrong code.
    EXPECT_TRUE(end.exited) << errors;
    EXPECT_EQ(end.status, expectedStatus) << errors;
    return output;
  }

  testsupport::TempFolder m_root{"recorder"};
};

TEST_F(Recorder, MakesShowsAndStoresATemplate) {
  Run({"template", "new", "--mode", "3", "Night1"});
  // Kept as bytes, because the stored copy is compared with it at the end.
  const std::string file = testsupport::ReadBytes(m_root / "TEMPLATE/Night1.TEM");
  EXPECT_NE(file.find("Quilmara Mode=3\r\n"), std::string::npos);
  EXPECT_NE(file.find("Calibration File=Calibrate Every Recording\r\n"), std::string::npos);

  const std::string shown = Run({"template", "show", "Night1"});
  // The literal is split after \xBC because the "c" that follows is a hex digit and would be taken
  // into the escape.
  for (const char* line : {"mode: 3\n", "calibration: Calibrate Every Recording\n",
                           "annotation texts: LICHTER AN|LICHTER AUS|BAD|SCHNARCHEN|TECH\n",
                           "predefined texts: Freier Text|Get. Nacht Markier.\n", "PAP keys: C|B\n",
                           "body-position texts: R\xC3\xBC" "cken.|Rechts|Links|Bauchl.|Aufr.\n", "push buttons: 0\n",
                           "protocols: 0\n", "processors: 0\n"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << shown;

  const std::string profile = m_root / "capturon.ini";
  // The first stored template gets entry 1 and the name saved01; the profile maps the recording's
  // path to that name.
  EXPECT_EQ(Run({"template", "store", "D:\\DATA\\REC0001.SIG", "Night1", profile}), "entry: 1 saved01\n");
  const std::string list = testsupport::ReadBytes(profile);
  EXPECT_NE(list.find("[Transcient Template Information]\r\nNumber of Templates=1\r\n1=D:\\DATA\\REC0001.SIG,saved01\r\n"),
            std::string::npos)
      << list;
  EXPECT_EQ(testsupport::ReadBytes(m_root / "TEMPLATE/Stored Record Template/saved01.TEM"), file);
}

TEST_F(Recorder, RefusesWhatItCannotDo) {
  Run({"template", "show", "Fehlt"}, 1);
  Run({"template", "new", "--mode", "4", "X"}, 2);
  Run({"template", "bake"}, 2);
}

}  // namespace

namespace {

// The recovery commands on a system root of the test's own with a GDM configuration, and login accounting
// of one start after a clean shutdown.
TEST_F(Recorder, SetsBumpsAndResetsTheRecoveryState) {
  const std::string system = m_root / "system";
  std::filesystem::create_directories(system + "/etc/xdg/autostart");
  std::filesystem::create_directories(system + "/etc/gdm3");
  // A user is named but automatic log-on is not enabled, which the status shows as "off ben".
  testsupport::WriteBytes(system + "/etc/gdm3/daemon.conf", "[daemon]\nAutomaticLogin=ben\n");
  // The login accounting is empty, and the printed states all report the previous shutdown as
  // abnormal.
  testsupport::WriteBytes(m_root / "wtmp", "");
  const std::vector<std::string> fakes = {"--system", system, "--wtmp", m_root / "wtmp"};
  auto recovery = [&](std::vector<std::string> command, int status = 0) {
    std::vector<std::string> args = fakes;
    args.insert(args.end(), command.begin(), command.end());
    return Run(args, status);
  };
  EXPECT_EQ(recovery({"recovery", "status"}),
            "failures: 0\nsaved log-on user: (none)\nstart-up command: (none)\nautomatic log-on: off ben\n"
            "previous shutdown: abnormal\n");
  // Setting remembers the configured user ben as the saved one before ana takes the automatic
  // log-on.
  EXPECT_EQ(recovery({"recovery", "set", "C:\\R.EXE /R:D:\\EEG_DATA\\PAT_3.SIG D:\\EEG_DATA\\PAT_3.STS", "ana"}),
            "failures: 0\nsaved log-on user: ben\nstart-up command: C:\\R.EXE /R:D:\\EEG_DATA\\PAT_3.SIG "
            "D:\\EEG_DATA\\PAT_3.STS\nautomatic log-on: on ana\nprevious shutdown: abnormal\n");
  // A bump counts one failure and raises the number in both file names of the command, PAT_3 to
  // PAT_4, so a restart does not reuse the earlier names.
  EXPECT_EQ(recovery({"recovery", "bump"}),
            "failures: 1\nsaved log-on user: ben\nstart-up command: C:\\R.EXE /R:D:\\EEG_DATA\\PAT_4.SIG "
            "D:\\EEG_DATA\\PAT_4.STS\nautomatic log-on: on ana\nprevious shutdown: abnormal\n");
  // Reset puts ben back from the saved user and switches automatic log-on off, which is the state
  // before "set".
  EXPECT_EQ(recovery({"recovery", "reset"}),
            "failures: 0\nsaved log-on user: (none)\nstart-up command: (none)\nautomatic log-on: off ben\n"
            "previous shutdown: abnormal\n");
  recovery({"recovery", "launch"}, 2);
}

TEST_F(Recorder, PlaysAPhoticProtocolOfATemplate) {
  CRecordingTemplate t("Fotos");
  CStimuliProtocolArray protocols;
  CStimuliProtocol first("Eins"), second("Zwei");
  first.AddStep(3, 0);
  second.AddStep(5, 0);
  second.AddStep(10.5f, 0);
  protocols.Add(first);
  protocols.Add(second);
  t.SetStimuliProtocols(protocols);
  t.SetTemplateFullPath((m_root / "TEMPLATE/Fotos.TEM").c_str());
  // Saved by this process and read by the child, so the file is all they share.
  ASSERT_TRUE(t.SaveToDisk());
  testsupport::WriteBytes(m_root / "TEMPLATE/hwsetup.ini",
                          "[Device Information]\r\nPhotic DLL=" + testsupport::BuildLibrary("simphotic") + "\r\n");
  // Protocols are numbered from 1, so 2 plays "Zwei": its steps of 5 and 10.5 arrive as 5 and 10,
  // followed by a closing message with 0.
  EXPECT_EQ(Run({"photic", "play", "Fotos", "2"}), "message 1026 5 0\nmessage 1026 10 -2\nmessage 1026 0 -1\n");
  // Number 3 is a valid argument but the template has two protocols, so the command fails with 1;
  // 0 can name no protocol and is refused as an argument with 2.
  Run({"photic", "play", "Fotos", "3"}, 1);
  Run({"photic", "play", "Fotos", "0"}, 2);
}

}  // namespace
