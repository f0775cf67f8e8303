// The recording tool run as its users run it: a synthetic recording made and shown, and damaged recordings
// refused with an error and a failing exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"

namespace {

struct Outcome {
  testsupport::ChildEnd end;
  std::string out, err;
};

Outcome Sigtool(std::vector<std::string> args) {
  args.insert(args.begin(), testsupport::BuildProgram("sigtool"));
  Outcome run;
  run.end = testsupport::RunProgram(args, &run.out, &run.err);
  return run;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SigtoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Outcome made = Sigtool({"create", path_, "--channels", "3", "--rate", "256", "--seconds", "2", "--seed", "5",
                              "--events-every", "1"});
    ASSERT_TRUE(made.end.Succeeded()) << made.err;
  }
  testsupport::TempFolder folder_{"sigtool"};
  const std::string path_ = folder_ / "SYN.SIG";
};

TEST_F(SigtoolTest, ShowsWhatCreateWrote) {
  const Outcome shown = Sigtool({"show", path_, "--records", "1:2"});
  ASSERT_TRUE(shown.end.Succeeded()) << shown.err;
  EXPECT_EQ(shown.err, "");
  // Headings and texts reach the terminal in UTF-8, umlauts included.
  for (const char* line : {"Beschreibung   Synthetische Aufzeichnung\n", "Patient        Muster, Erika (SYN-0001 / )\n",
                           "Kan\xC3\xA4le         3, ", " Hz, ", " S\xC3\xA4tze\n", "Ge\xC3\xA4ndert von   "})
    EXPECT_TRUE(Contains(shown.out, line)) << line << "\n" << shown.out;
  EXPECT_TRUE(Contains(shown.out, "\nSatz 1  ") && Contains(shown.out, "\nSatz 2  ")) << shown.out;
  EXPECT_FALSE(Contains(shown.out, "\nSatz 0  ") || Contains(shown.out, "\nSatz 3  ")) << shown.out;
  // Every channel of a shown record has its line.
  for (const char* channel : {"\n    0:", "\n    1:", "\n    2:"}) EXPECT_TRUE(Contains(shown.out, channel)) << channel;
}

TEST_F(SigtoolTest, ShowOfADamagedRecordingFailsWithAnError) {
  // The status file holds the recording's objects and events, the signal file its records.
  const std::string sts = folder_ / "SYN.STS";
  const std::string status = testsupport::ReadBytes(sts), records = testsupport::ReadBytes(path_);
  ASSERT_GT(status.size(), 64u);
  ASSERT_GT(records.size(), 64u);
  struct Case {
    const char* what;
    std::string statusBytes, recordBytes;
  } cases[] = {
      {"status file cut after its first bytes", status.substr(0, 16), records},
      {"status file empty", "", records},
      {"status file overwritten", std::string(status.size(), '\x5A'), records},
      {"signal file cut before the first record's end", status, records.substr(0, 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteBytes(sts, c.statusBytes);
    testsupport::WriteBytes(path_, c.recordBytes);
    const Outcome shown = Sigtool({"show", path_});
    EXPECT_TRUE(shown.end.exited) << "ended by signal " << shown.end.signal;
    EXPECT_NE(shown.end.status, 0);
    EXPECT_TRUE(Contains(shown.err, "sigtool: ")) << "stderr: " << shown.err;
  }
}

TEST(Sigtool, MissingRecordingAndBadArgumentsAreRefused) {
  testsupport::TempFolder folder("sigtool");
  const Outcome missing = Sigtool({"show", folder / "NONE.SIG"});
  EXPECT_TRUE(missing.end.exited);
  EXPECT_EQ(missing.end.status, 1);
  EXPECT_TRUE(Contains(missing.err, "sigtool: cannot open ")) << missing.err;
  const Outcome usage = Sigtool({"create", folder / "X.SIG", "--channels", "0"});
  EXPECT_EQ(usage.end.status, 2);
  EXPECT_TRUE(Contains(usage.err, "usage: sigtool")) << usage.err;
  EXPECT_FALSE(testsupport::Exists(folder / "X.SIG"));
}

TEST(SigtoolSectionsTest, ShowListsTheSampleSectionsOfEachPart) {
  testsupport::TempFolder folder{"sigtool"};
  const std::string path = folder / "TEIL.SIG";
  const Outcome made = Sigtool({"create", path, "--seconds", "4", "--sections", "2", "--ltm"});
  ASSERT_TRUE(made.end.Succeeded()) << made.err;
  const Outcome shown = Sigtool({"show", path});
  ASSERT_TRUE(shown.end.Succeeded()) << shown.err;
  // 16 records of 64 samples: the first part keeps records 0 to 6, the second 8 to 15.
  for (const char* line : {"  3B105C44-0417-4B59-9B0A-5E6AC9291806  Typ 1  Sampleabschnitt\n",
                           "         0..447      Sampleabschnitt  Abschnitt 1\n",
                           "       512..1023     Sampleabschnitt  Abschnitt 2\n"})
    EXPECT_TRUE(Contains(shown.out, line)) << line << "\n" << shown.out;
  EXPECT_FALSE(Contains(shown.out, "Aufnahmestart  Aufnahmestart")) << shown.out;
  // Parts of a single record would leave nothing to show.
  EXPECT_EQ(Sigtool({"create", folder / "KURZ.SIG", "--seconds", "1", "--sections", "3"}).end.status, 2);
}

// A recording to stage, on the electrodes the voltage map's head knows: the sleep-stage group with one
// unscored epoch of 30 s for each whole epoch (100 s hold three), from a start on whole ten seconds, and T7 for
// T3; without the options neither.
TEST(SigtoolStagingTest, StagingAndMapElectrodesAreWrittenOnlyWhenAsked) {
  testsupport::TempFolder folder{"sigtool"};
  struct Case {
    std::vector<std::string> options;
    bool staged;
    const char* temporal;  // the third channel's electrode from the left temporal row
  } cases[] = {{{"--staging", "--map-electrodes"}, true, "T7"}, {{}, false, "T3"}};
  for (const Case& c : cases) {
    const std::string path = folder / (c.staged ? "STAGED.SIG" : "PLAIN.SIG");
    std::vector<std::string> create{"create", path, "--channels", "19", "--seconds", "100"};
    create.insert(create.end(), c.options.begin(), c.options.end());
    const Outcome made = Sigtool(create);
    ASSERT_TRUE(made.end.Succeeded()) << made.err;
    const Outcome shown = Sigtool({"show", path, "--records", "0:0"});
    ASSERT_TRUE(shown.end.Succeeded()) << shown.err;
    SCOPED_TRACE(shown.out);
    EXPECT_EQ(Contains(shown.out, "  F4B8F3EE-8AC2-4EFC-BC86-2A55AF130A6C  Typ 4  Stad.\n"), c.staged);
    for (const char* epoch : {"         0..7679     Stad.  Stad.U\n", "      7680..15359    Stad.  Stad.U\n",
                              "     15360..23039    Stad.  Stad.U\n"})
      EXPECT_EQ(Contains(shown.out, epoch), c.staged) << epoch;
    EXPECT_FALSE(Contains(shown.out, "     23040..30719    Stad.")) << "an epoch past the end";
    // Scoring epochs lie on whole ten seconds of the clock: a staged recording begins on them.
    if (c.staged) {
      EXPECT_TRUE(std::regex_search(shown.out, std::regex("\nErstellt +[0-9-]+ [0-9]{2}:[0-9]{2}:[0-5]0\\.000\n")));
    }
    EXPECT_TRUE(Contains(shown.out, std::string("\n    ") + c.temporal + "  "));
    EXPECT_FALSE(Contains(shown.out, std::string("\n    ") + (c.staged ? "T3" : "T7") + "  "));
  }
}

}  // namespace
