// The spectral program's stand-in: its command parser, and the program itself as the review program meets it
// over DDE, in a runtime folder of the test's own (its own DDE services).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/dde.h"
#include "platform/base/sync.h"
#include "standins/csaviewer/opencommand.h"
#include "testsupport/buildtree.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/csafile.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "workbench/framework/ddeexec.h"

namespace {

using Lines = std::vector<std::string>;

// Each case changes one thing about a valid command, and a refused one expects an empty path.
// Literals with a zero byte inside need their length spelt out, or std::string would stop at the
// zero: 7 + 8 + 3 characters and two zeros make 20.
TEST(SpectraCommand, OnlyAnOpenCommandWithinItsLimitsGivesAPath) {
  const std::string longPath(csaviewer::kMaxPath, 'a');
  const struct {
    const char* what;
    std::string command;
    std::string path;
  } cases[] = {
      {"an open command", "[open(\"/daten/Nacht 1.SPC\")]", "/daten/Nacht 1.SPC"},
      {"with its terminating zeros", std::string("[open(\"C:\\a.spc\")]\0\0", 20), "C:\\a.spc"},
      {"the longest path", "[open(\"" + longPath + "\")]", longPath},
      {"a path one too long", "[open(\"" + longPath + "b\")]", ""},
      {"something after the bracket", "[open(\"a.spc\")][close()]", ""},
      {"bytes after the zero", std::string("[open(\"a.spc\")]\0x", 17), ""},
      {"a quotation mark in the path", "[open(\"a\")][close(\"b.spc\")]", ""},
      {"an empty path", "[open(\"\")]", ""},
      {"no closing bracket", "[open(\"a.spc\")", ""},
      {"another command", "[print(\"a.spc\")]", ""},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(csaviewer::ParseOpenCommand(c.command.data(), c.command.size()), c.path);
  }
  // An execute of 4096 bytes is refused even when it holds a valid command followed by zeros.
  std::string padded = "[open(\"a.spc\")]";
  // The same bytes are tried at 4096 and then at 4095, which shows that the limit itself is still
  // accepted and that the length alone decides.
  padded.resize(csaviewer::kMaxExecute + 1, '\0');
  EXPECT_EQ(csaviewer::ParseOpenCommand(padded.data(), padded.size()), "");
  padded.resize(csaviewer::kMaxExecute);
  EXPECT_EQ(csaviewer::ParseOpenCommand(padded.data(), padded.size()), "a.spc");
}

// Runs the real program as another process. The folders are declared before the variables that
// point into them, so the variables are set from existing paths and go first on destruction.
class SpectraProgram : public ::testing::Test {
 protected:
  // Covers a test that stopped at a failed assertion before its own End. After a normal End
  // nothing serves any more, and this second call returns at once.
  void TearDown() override { End(); }

  Lines Log() const {
    Lines lines;
    std::istringstream in(testsupport::ReadBytes(m_runtime / "spectra.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The command through the review program's DDE utilities, starting the program when none serves.
  bool Send(const std::string& command) const {
    const std::string program = "\"" + testsupport::BuildPath("lib/spectra") + "\"";
    return DdeExec(program.c_str(), "spectra", command.c_str(), 0) != FALSE;
  }
  // Tells a running program to end and waits until it has.
  void End() {
    // DdeExec starts the named program when none serves, so End names one that does not exist: a
    // failure then means that nothing was running, and no program is started just to be ended.
    const std::string none = "\"" + (m_runtime / "kein Programm") + "\"";
    if (!DdeExec(none.c_str(), "spectra", "[end]", 0)) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The command is acknowledged before the program has finished. "end" is the last line it
    // writes, after its DDE thread is gone, so the log is complete once that line is there.
    while (Log().empty() || Log().back() != "end") {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the spectral program did not end";
      // Nothing sets this event, so the wait is simply a pause of 5 ms between two looks at the
      // log.
      static HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
      WaitForSingleObject(never, 5);
    }
  }
  // A spectral file pair of two channels with three records.
  std::string WritePair() const {
    CPhysicalMontage physical("Spektrum", 0);
    for (const char* electrode : {"Ref", "C3", "C4"})
      physical.AddElectrode(electrode, CPhysicalMontage::GetStdElecPosition("Cz"));
    CRecordingMontage* recording = physical.CreateRecordingMontage();
    recording->SetMontageName("EEG");
    recording->SetBaseFrequency(256);
    recording->AddChannel("C3", "Ref", 1, 1, 256, 0, 0, "");
    recording->AddChannel("C4", "Ref", 1, 1, 128, 0, 0, "");
    const std::string path = m_data / "NACHT.SPC";
    const UINT channels[] = {0, 1};
    CCsaFile* file = CCsaFile::Create(path.c_str(), "/daten/NACHT.SIG", "", CPatientInfo(), 2.0f, 0, 0, 0, 4.0f, 4.0f,
                                      recording, 2, channels);
    EXPECT_NE(file, nullptr);
    if (!file) return path;
    std::unique_ptr<CSpecRec> record(file->CreateCompatibleSpecRec());
    for (int i = 0; i < 3; ++i) {
      CSDateTime time;
      // The three records get the time values 0, 4 and 8.
      time.SetValue(4.0 * i);
      record->SetTime(time);
      EXPECT_TRUE(file->Write(*record));
      file->MoveNext();
    }
    // Closed before the path is handed out, because the program opens the pair from another
    // process.
    EXPECT_TRUE(file->Close());
    return path;
  }

  testsupport::TempFolder m_data{"spectradata"};
  testsupport::TempFolder m_runtime{"spectrarun"};
  testsupport::ScopedVariable m_xdg{"XDG_RUNTIME_DIR", m_runtime.path()};
  testsupport::ScopedVariable m_log{"SPECTRA_LOG", m_runtime / "spectra.log"};
};

TEST_F(SpectraProgram, RegistersReadsThePairAndEndsWhenTold) {
  const std::string pair = WritePair();
  ASSERT_TRUE(Send("[open(\"" + pair + "\")]"));
  // The whole log is compared: "ready" comes first because this Send started the program, and the
  // labels join each channel's two electrodes.
  EXPECT_EQ(Log(), (Lines{"ready", "open " + pair, "channels 2", "channel C3-Ref", "channel C4-Ref", "records 3"}));

  // Running, it is addressed again without a second start; what it cannot read is refused.
  const std::string missing = m_data / "FEHLT.SPC";
  EXPECT_FALSE(Send("[open(\"" + missing + "\")]"));
  End();
  const Lines log = Log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(Lines(log.end() - 3, log.end()), (Lines{"open " + missing, "unreadable " + missing, "end"}));
}

TEST_F(SpectraProgram, RefusesCommandsBeyondItsLimits) {
  const std::string longPath(csaviewer::kMaxPath + 1, 'a');
  // One command for each reason: a path of 261 characters, a second command that puts quotation
  // marks into the path, and 11 + 4095 characters, more than an execute may have.
  const std::string commands[] = {"[open(\"" + longPath + "\")]", "[open(\"a.spc\")][run(\"b\")]",
                                  "[open(\"x\")]" + std::string(csaviewer::kMaxExecute, ' ')};
  for (const std::string& command : commands) EXPECT_FALSE(Send(command)) << command.substr(0, 40);
  End();
  const Lines log = Log();
  // A failed Send would also fit a program that never started. The five lines, "ready", three
  // refusals and "end", show that it ran and refused each command itself.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], "ready");
  // The log shows 80 characters of a command; the 7 of the opening part leave 73 of the path.
  EXPECT_EQ(log[1], "refused [open(\"" + std::string(80 - 7, 'a'));
  EXPECT_EQ(log[2], "refused [open(\"a.spc\")][run(\"b\")]");
  // Only the start is compared, since blanks fill the rest of the 80 characters.
  EXPECT_EQ(log[3].rfind("refused [open(\"x\")]", 0), 0u);
  EXPECT_EQ(log[4], "end");
}

}  // namespace
