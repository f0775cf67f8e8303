// The viewer's reading of the texts the review program hands it.
#include "viewertext.h"

#include <gtest/gtest.h>

namespace {

std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

// The five mandatory values without a label, so a test can append labels or spoil the text at its
// end. The path holds a blank, which shows that blanks inside quotation marks do not separate
// values.
std::string Fixed() { return "\"Ana\" \"Muster\" \"4711\" \"/daten/EEG 1.sig\" \"Bipolar\""; }

TEST(ViewerText, ACommandGivesThePatientTheRecordingTheMontageAndTheLabelsInOrder) {
  orvelle::Selection selection;
  ASSERT_EQ(orvelle::ReadCommand(Fixed() + " \"Fp1-F3\" \"F3-C3\"", &selection), "");
  EXPECT_EQ(selection.firstName, "Ana");
  EXPECT_EQ(selection.lastName, "Muster");
  EXPECT_EQ(selection.patientId, "4711");
  EXPECT_EQ(selection.recording, "/daten/EEG 1.sig");
  EXPECT_EQ(selection.montage, "Bipolar");
  EXPECT_EQ(selection.labels, (std::vector<std::string>{"Fp1-F3", "F3-C3"}));

  // Empty values are values; no label at all is a choice of none.
  ASSERT_EQ(orvelle::ReadCommand("\"\" \"Muster\" \"\" \"x.sig\" \"M\"", &selection), "");
  // The selection still held "Ana" and two labels from the first call, so this also shows that a
  // sound text replaces old values, labels included.
  EXPECT_EQ(selection.firstName, "");
  EXPECT_TRUE(selection.labels.empty());

  // The start argument carries the same text between /R:" marks.
  ASSERT_EQ(orvelle::ReadStartArgument("/R:\"" + Fixed() + " \"O1\"/R:\"", &selection), "");
  EXPECT_EQ(selection.labels, std::vector<std::string>{"O1"});
  EXPECT_EQ(selection.recording, "/daten/EEG 1.sig");
}

TEST(ViewerText, TextsBeyondTheLimitsOrOutOfShapeAreRefusedAndLeaveTheLastChoice) {
  std::string labels128, labels129;
  // C0 to C127 are the 128 labels still allowed; C128, added below, is the 129th.
  for (int i = 0; i < 128; ++i) labels128 += " \"C" + std::to_string(i) + "\"";
  labels129 = labels128 + " \"C128\"";
  const std::string long260(260, 'x'), long261(261, 'x');
  orvelle::Selection selection;
  ASSERT_EQ(orvelle::ReadCommand(Fixed() + labels128, &selection), "");
  EXPECT_EQ(selection.labels.size(), 128u);
  // The limit of 260 is inclusive. This choice also becomes the last sound one, which the refused
  // texts below must leave alone.
  ASSERT_EQ(orvelle::ReadCommand(Fixed() + " " + Quoted(long260), &selection), "");
  EXPECT_EQ(selection.labels, std::vector<std::string>{long260});

  const std::pair<const char*, std::string> refused[] = {
      {"129 labels", Fixed() + labels129},
      {"a label of 261 characters", Fixed() + " " + Quoted(long261)},
      {"a path of 261 characters", "\"A\" \"B\" \"1\" " + Quoted(long261) + " \"M\""},
      {"an unbalanced quotation mark", Fixed() + " \"Fp1"},
      {"a quotation mark inside a value", "\"A\" \"B\"x\" \"1\" \"p\" \"M\""},
      {"four values", "\"A\" \"B\" \"1\" \"p\""},
      {"nothing", ""},
      {"two blanks", "\"A\"  \"B\" \"1\" \"p\" \"M\""},
      {"a leading blank", " " + Fixed()},
      {"a trailing blank", Fixed() + " "},
      {"an unquoted value", Fixed() + " Fp1"},
      {"a line break in a value", Fixed() + " \"Fp1\nX\""},
  };
  for (const auto& [what, text] : refused) {
    SCOPED_TRACE(what);
    // Starts as a copy of the last sound choice, so labels written before a refusal would show up
    // in the comparison.
    orvelle::Selection kept = selection;
    EXPECT_NE(orvelle::ReadCommand(text, &kept), "");
    EXPECT_EQ(kept.labels, selection.labels);
  }
  // One mark alone must not count as both start and end, and two marks with nothing between them
  // hold an empty command. In the last text the closing mark takes the quotation mark that would
  // have ended the label, which leaves "a without its partner.
  const std::string arguments[] = {Fixed(), "/R:\"" + Fixed(), Fixed() + "/R:\"", "/R:\"/R:\"", "/R:\"",
                                   "/R:\"" + Fixed() + " \"a/R:\""};
  for (const std::string& argument : arguments)
    EXPECT_NE(orvelle::ReadStartArgument(argument, &selection), "") << argument;
}

}  // namespace
