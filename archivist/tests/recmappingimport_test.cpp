// The recording montage editor's import of the acquisition device's channel mapping, against the simulated
// amplifier named by the hardware profile: when the button is offered, what the import asks, the name,
// electrodes and channels it makes, and its messages.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "archivist/montage/chanmapping.h"
#include "archivist/tests/editrecmtgtest.h"
#include "auxio/auxiomodule.h"
#include "auxio/kvtadd.h"
#include "simcontrol.h"
#include "testsupport/buildtree.h"

namespace {

using recmtgtest::Rows;

// Points the hardware profile at the simulated amplifier, gives that amplifier a channel mapping
// and runs the editor, whose import button turns the mapping into channel rows. The profile and
// the mapping are set before the editor opens, since the script finds the button already enabled
// or disabled. Both outlive a test, so the fixture resets the simulator on both sides and removes
// the profile at the end. The last test works without editor or amplifier and hands a driver
// record straight to the reader.
std::string LocalPath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string SimulatedAmplifier() { return testsupport::BuildLibrary("simacq"); }

class MappingImport : public recmtgtest::RecMtgTest {
 protected:
  void SetUp() override {
    RecMtgTest::SetUp();
    simdriver::Reset();
    // The default for the tests; those that need another profile, or none, write over it.
    WriteHardwareProfile("[Device Information]\r\nADC DLL=" + SimulatedAmplifier() + "\r\n");
  }
  void TearDown() override {
    std::remove(HardwareProfile().c_str());
    simdriver::Reset();
    RecMtgTest::TearDown();
  }
  static std::string HardwareProfile() { return LocalPath(KvtGetUserPath()) + "hwsetup.ini"; }
  // null: no profile.
  static void WriteHardwareProfile(const std::string* contents) {
    // The old file goes first, so that null really leaves no profile behind.
    std::remove(HardwareProfile().c_str());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the editor reads it. Binary mode keeps the line ends as they are written.
    if (contents) std::ofstream(HardwareProfile(), std::ios::binary) << *contents;
  }
  static void WriteHardwareProfile(const std::string& contents) { WriteHardwareProfile(&contents); }
  static void Amplifier(uint32_t capabilities, std::vector<std::string> mapping) {
    simdriver::AcquisitionSettings settings;
    settings.capabilities = capabilities;
    settings.mapping = std::move(mapping);
    simdriver::SetSettings(settings);
  }
  // Sends the click to the dialog as a command message, so that the import also runs while the
  // button is disabled, as it is without a profile or a driver.
  static void Import(uitest::DialogDriver& d) {
    ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(IDC_RECMTG_IMPORTMAPPING, BN_CLICKED),
                  reinterpret_cast<LPARAM>(Item(d, IDC_RECMTG_IMPORTMAPPING)));
  }
  // Without a name and a base frequency, so that the import has to provide the name and uses the
  // rate selected in the dialog.
  CRecordingMontage* Unnamed() {
    CRecordingMontage* montage = m_physical.CreateRecordingMontage();
    montage->SetBaseFrequency(0);
    return montage;
  }
  int EditOf(CRecordingMontage* montage, const uitest::DialogScript& script) {
    uitest::OnDialog(IDD_EDITRECORDINGMONTAGE, script);
    CEditRecordingMontageDialog dialog;
    return dialog.Edit(montage, 1);
  }
};

TEST_F(MappingImport, TheButtonIsOfferedWhenTheDeviceMapsChannels) {
  const std::string noDriver = "[Device Information]\r\nADC DLL=<none>\r\n";
  const std::string missingDriver = "[Device Information]\r\nADC DLL=/nicht/da/libacq.so\r\n";
  const std::string amplifier = "[Device Information]\r\nADC DLL=" + SimulatedAmplifier() + "\r\n";
  struct Case {
    const char* what;
    const std::string* profile;
    uint32_t capabilities;
    std::vector<std::string> mapping;
    // True only when everything is in place; each of the other cases lacks one condition.
    bool offered;
  } cases[] = {
      {"no hardware profile", nullptr, KVDRV_CAN_MAP_CHANNELS, {"Fp1-A1"}, false},
      {"no driver", &noDriver, KVDRV_CAN_MAP_CHANNELS, {"Fp1-A1"}, false},
      {"a driver that cannot be opened", &missingDriver, KVDRV_CAN_MAP_CHANNELS, {"Fp1-A1"}, false},
      {"a device that cannot map", &amplifier, 0, {"Fp1-A1"}, false},
      {"a device without channels", &amplifier, KVDRV_CAN_MAP_CHANNELS, {}, false},
      {"a device with channels", &amplifier, KVDRV_CAN_MAP_CHANNELS, {"Fp1-A1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHardwareProfile(c.profile);
    Amplifier(c.capabilities, c.mapping);
    // Starts as the opposite of what is expected, so a script that did not run fails the case.
    bool offered = !c.offered;
    Edit([&](uitest::DialogDriver& d) {
      offered = d.IsEnabled(IDC_RECMTG_IMPORTMAPPING);
      d.End(IDCANCEL);
    });
    EXPECT_EQ(offered, c.offered);
  }
  // Never while the channels are locked.
  Edit(
      [&](uitest::DialogDriver& d) {
        // The last case left a device that offers channels, so it is the lock alone that disables
        // the button.
        EXPECT_FALSE(d.IsEnabled(IDC_RECMTG_IMPORTMAPPING));
        d.End(IDCANCEL);
      },
      0);
}

TEST_F(MappingImport, ReplacesTheChannelsByTheMappedPairs) {
  const std::string gap = ArchivistLoadString(23118).GetString();
  // Six pairs give four rows: "-A2" has no electrode 1, and the last pair repeats the first.
  Amplifier(KVDRV_CAN_MAP_CHANNELS, {"Fp1-A1", "Fp2-A1", "Ecg-" + gap, "Temp1-Temp", "-A2", "Fp1-A1"});
  CRecordingMontage* montage = Unnamed();
  std::vector<CString> rows;
  CString name;
  std::vector<int> checked;
  EditOf(montage, [&](uitest::DialogDriver& d) {
    // Switches to the list and fills a field, so that the checks after the import can see both
    // being reset.
    d.Click(IDC_RECMTG_MAPLIST);
    d.SetText(IDC_RECMTG_ELECTRODE1, "O1");
    EXPECT_TRUE(d.IsEnabled(IDC_RECMTG_IMPORTMAPPING));
    d.Click(IDC_RECMTG_IMPORTMAPPING);
    rows = d.Items(IDC_RECMTG_CHANNELS);
    name = d.Text(IDC_RECMTG_NAME);
    EXPECT_STREQ(d.Text(IDC_RECMTG_ELECTRODE1), "");
    for (int id : {IDC_RECMTG_MAP1020A, IDC_RECMTG_MAP1020B, IDC_RECMTG_MAP1010A, IDC_RECMTG_MAP1010B,
                   IDC_RECMTG_MAPBODY, IDC_RECMTG_MAPLIST})
      if (d.CheckState(id) == BST_CHECKED) checked.push_back(id);
    EXPECT_TRUE(d.IsEnabled(IDOK));
    d.Click(IDOK);
  });
  EXPECT_TRUE(Boxes().empty());  // an empty montage is not asked about
  EXPECT_STREQ(name, "1ImportierteMont");
  // Black channels at the selected rate; the gap keeps electrode 1's kind, a standard reference lends its
  // kind to an electrode that is none; the repeated pair is left out.
  EXPECT_EQ(rows, (std::vector<CString>{"1\tFp1-A1\t200\tEEG\tuV\t\x01" "0", "2\tFp2-A1\t200\tEEG\tuV\t\x01" "0",
                                        CString("3\tEcg-") + gap.c_str() + "\t200\tEKG\tuV\t\x01" "0",
                                        "4\tTemp1-Temp\t200\tTEMP\tC\t\x01" "0"}));
  EXPECT_EQ(checked, std::vector<int>{IDC_RECMTG_MAP1020A});
  EXPECT_STREQ(montage->GetMontageName(), "1ImportierteMont");
  // The import must have made these known to the physical montage, the gap included; a negative
  // number means not found.
  for (const std::string& electrode : {gap, std::string("Temp1"), std::string("Temp")})
    EXPECT_GE(m_physical.GetElectrodeNumber(electrode.c_str()), 0) << electrode;
}

TEST_F(MappingImport, NamesTheMontageAndAsksBeforeReplacing) {
  Amplifier(KVDRV_CAN_MAP_CHANNELS, {"P3-A2", "P4-A2"});
  struct Case {
    int taken;  // montages 1ImportierteMont ... that exist
    // Names are cut to 16 characters. "1ImportierteMont" just fits, while the tenth has two digits
    // and loses its last letter.
    const char* name;
  } cases[] = {{1, "2ImportierteMont"}, {9, "10ImportierteMon"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int n = 1; n <= c.taken; ++n) {
      CRecordingMontage* taken = m_physical.CreateRecordingMontage();
      taken->SetMontageName((std::to_string(n) + "ImportierteMont").substr(0, 16).c_str());
    }
    CString name;
    EditOf(Unnamed(), [&](uitest::DialogDriver& d) {
      d.Click(IDC_RECMTG_IMPORTMAPPING);
      name = d.Text(IDC_RECMTG_NAME);
      d.End(IDCANCEL);
    });
    EXPECT_STREQ(name, c.name);
  }

  // A montage with channels: No keeps them, Yes replaces them at the montage's own rate.
  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer);
    std::vector<std::string> labels;
    CString name;
    Edit([&](uitest::DialogDriver& d) {
      uitest::AnswerMessageBox(answer);
      d.Click(IDC_RECMTG_IMPORTMAPPING);
      labels = Labels(d);
      name = d.Text(IDC_RECMTG_NAME);
      if (answer == IDYES) {
        // The rate is 256 from the fixture's montage, where the unnamed montage above got 200.
        EXPECT_STREQ(d.Items(IDC_RECMTG_CHANNELS)[0], "1\tP3-A2\t256\tEEG\tuV\t\x01" "0");
      }
      d.End(IDCANCEL);
    });
    EXPECT_EQ(Boxes(), std::vector<std::string>{Text(22339)});
    const std::vector<std::string> imported = {"P3-A2", "P4-A2"};
    const std::vector<std::string> kept = {"Fp1-A1", "Fp2-A1", "F3-A1", "F4-A1", "C3-A1"};
    EXPECT_EQ(labels, answer == IDYES ? imported : kept);
    // A montage that has a name keeps it, whichever answer is given.
    EXPECT_STREQ(name, "Routine");
  }
}

TEST_F(MappingImport, LimitsAndEmptyPhysicalMontages) {
  // A physical montage without electrodes receives none, and so no channel.
  Amplifier(KVDRV_CAN_MAP_CHANNELS, {"Fp1-A1", "Fp2-A1"});
  CPhysicalMontage bare("Leer", 1);
  CRecordingMontage* montage = bare.CreateRecordingMontage();
  EditOf(montage, [&](uitest::DialogDriver& d) {
    d.Click(IDC_RECMTG_IMPORTMAPPING);
    EXPECT_TRUE(d.Items(IDC_RECMTG_CHANNELS).empty());
    d.End(IDCANCEL);
  });
  EXPECT_EQ(bare.GetNumElectrodes(), 0u);

  // 200 mapped channels: at most 128 are read.
  std::vector<std::string> many;
  // All names differ, so no pair is left out as a repeat and only the limit can shorten the list.
  // The trailing hyphen stands for a pair without reference.
  for (int e = 1; e <= 200; ++e) many.push_back("E" + std::to_string(e) + "-");
  Amplifier(KVDRV_CAN_MAP_CHANNELS, many);
  size_t imported = 0;
  EditOf(Unnamed(), [&](uitest::DialogDriver& d) {
    d.Click(IDC_RECMTG_IMPORTMAPPING);
    imported = d.Items(IDC_RECMTG_CHANNELS).size();
    d.End(IDCANCEL);
  });
  EXPECT_EQ(imported, 128u);
}

TEST_F(MappingImport, FailuresAreReported) {
  const std::string wrongSection = "[Other]\r\nADC DLL=" + SimulatedAmplifier() + "\r\n";
  const std::string amplifier = "[Device Information]\r\nADC DLL=" + SimulatedAmplifier() + "\r\n";
  const std::string noDriver = "[Device Information]\r\nADC DLL=<None>\r\n";
  struct Case {
    const char* what;
    const std::string* profile;
    bool failMapping;
    std::vector<std::string> mapping;
    std::string message;  // empty: none
    // The messages about the profile come without an icon, the one about the mapping with one.
    bool icon;
  } cases[] = {
      {"no hardware profile", nullptr, false, {"Fp1-A1"}, AuxioLoadString(1).GetString(), false},
      {"no driver key", &wrongSection, false, {"Fp1-A1"}, AuxioLoadString(2).GetString(), false},
      {"no driver", &noDriver, false, {"Fp1-A1"}, "", false},
      {"the mapping cannot be read", &amplifier, true, {"Fp1-A1"}, Text(22338), true},
      {"the mapping is empty", &amplifier, false, {}, Text(22338), true},
  };
  // The text is checked literally once, because the cases below compare only with what the same
  // function loads. The literal is split since the c would otherwise be taken as a hex digit of
  // the escape.
  EXPECT_STREQ(AuxioLoadString(1), "L'ouverture du fichier HwSetup.ini a \xE9" "chou\xE9");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHardwareProfile(c.profile);
    Amplifier(KVDRV_CAN_MAP_CHANNELS, c.mapping);
    if (c.failMapping) simdriver::FailCommand("simacq", KVDRV_CHANNEL_MAPPING, KVDRV_ERR_READ);
    std::vector<std::string> labels;
    Edit([&](uitest::DialogDriver& d) {
      if (!c.message.empty()) uitest::AnswerMessageBox(IDOK);
      Import(d);
      labels = Labels(d);
      d.End(IDCANCEL);
    });
    const auto boxes = uitest::TakeMessageBoxes();
    // At most one box although the montage has channels: a failure is reported before the question
    // about replacing them is asked.
    ASSERT_EQ(boxes.size(), c.message.empty() ? 0u : 1u);
    if (!c.message.empty()) {
      EXPECT_EQ(boxes[0].text.GetString(), c.message);
      EXPECT_EQ((boxes[0].type & MB_ICONMASK) != 0, c.icon);
    }
    // Whatever failed, the five channels are still there.
    EXPECT_EQ(labels.size(), 5u);
  }
}

// The driver's record as the reader takes it: the count at most 128, names at most 8 characters.
TEST(ChannelMappingRecord, CountsAndNamesAreChecked) {
  // Zeroed, so that the entries not filled below read as empty names.
  _KVTADD_Channel_Mapping mapping{};
  mapping.wCount = 300;
  std::memcpy(mapping.szElectrode1[0], "ABCDEFGHI", 9);  // no terminating zero
  std::memcpy(mapping.szElectrode2[0], "A1", 3);
  // Index 127 is the last entry within the limit, so finding it proves that the count of 300 was
  // cut to 128 and not lower.
  std::memcpy(mapping.szElectrode1[127], "Last", 5);
  CStringArray electrodes1, electrodes2;
  ASSERT_EQ(elecmap::ReadChannelMapping(mapping, electrodes1, electrodes2), 128);
  EXPECT_STREQ(electrodes1.GetAt(0), "ABCDEFGH");
  EXPECT_STREQ(electrodes2.GetAt(0), "A1");
  EXPECT_STREQ(electrodes1.GetAt(127), "Last");
  EXPECT_STREQ(electrodes2.GetAt(127), "");
  // The arrays still hold 128 names from the first call; a count of 0 has to empty them.
  mapping.wCount = 0;
  EXPECT_EQ(elecmap::ReadChannelMapping(mapping, electrodes1, electrodes2), 0);
  EXPECT_EQ(electrodes1.GetSize(), 0);
}

}  // namespace
