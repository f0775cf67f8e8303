// The colour density spectral array graph's settings dialog as a person fills it in, over recordings of the
// recording builder: the FFT lengths a channel and segment offer and the one chosen, the Nyquist frequency
// and the held upper frequency, the name a new graph gets, the segment buttons, the colour mapping's
// buttons, arrows and disabled state, the tests of OK, what the getters give back, and help.
#include "liveplot/dialogs/dlgdedmodcdsa.h"

#include <string>
#include <vector>

#include "settingsdialogtest.h"
#include "liveplot/modules/cdsacolortable.h"
#include "liveplot/modules/moduledialogs.h"
#include "platform/ui/window.h"
#include "prompter/kvmsgbox.h"
#include "wavestore/testsupport/nativerecording.h"

namespace {

using dialogtest::Box;
using Cdsa = CDlgDedModCDSpectra;
using Names = std::vector<std::string>;

constexpr char kCdsaNoFft[] = "Keine FFT L\344nge m\366glich: ein Segment dieses Kanals hat weniger als 64 Abtastwerte.";

// Channels of the recordings: 'S' the one staged in 10-second epochs (EKG, C3 and P3 at 256 Hz, O1 at
// 32 Hz; the montages "Bipolar" (EKG-P3, C3-P3) and "Herz" (EKG-C3)), 'U' the same without staging, 'L' one
// channel T3 at 2 Hz, 'F' one channel F3 at 1,024 Hz.
constexpr int kC3 = 1, kO1 = 3;

// Clicks the upper or lower arrow of an up-down control.
void CdsaArrow(uitest::DialogDriver& d, int spin, bool up) {
  // The click lands 2 pixels below the top edge or 3 above the bottom: in a control 20 pixels high
  // that is y 2 or y 17, inside the upper or the lower arrow.
  const HWND control = ::GetDlgItem(d.Handle(), spin);
  RECT rect{};
  CWnd::FromHandle(control)->GetClientRect(&rect);
  uitest::Click(control, POINT{rect.right / 2, up ? 2 : rect.bottom - 3});
}

Names CdsaItems(uitest::DialogDriver& d, int id) {
  Names items;
  // The entries are kept with their leading blanks, so " 0.250" has to match to the character.
  for (const CString& item : d.Items(id)) items.emplace_back(item.GetString());
  return items;
}

// The chosen entry's text of a drop-down list ("" when none).
std::string CdsaChosen(uitest::DialogDriver& d, int id) {
  // The selection is negative when nothing is chosen and must not be used as an index.
  const int chosen = d.Selection(id);
  return chosen >= 0 ? std::string(d.Items(id)[static_cast<size_t>(chosen)].GetString()) : std::string();
}

// The dialogs hold pointers to the managers, so each manager is kept until the fixture ends. The
// unique pointers keep the addresses steady while the vector grows, and dialog, declared last, is
// destroyed before the managers it points to.
class CdsaSettings : public settingsdialogtest::SettingsDialogTest {
 protected:
  // A new graph on C3 of the recording montage, 30-second segments, no stored FFT length, 0 to 40 Hz,
  // linear mapping 0 to 100, editable.
  tagCDSPECTRAARGS Args() const {
    tagCDSPECTRAARGS a;
    a.nChannelIndex = kC3;
    a.nMaxFrequency = 40;
    return a;
  }
  CSigFileManager& Recording(char which) {
    // The letter names the file. Asking for the same letter again writes the recording anew and
    // opens a further manager on it.
    const std::string path = folder / (std::string(1, which) + ".SIG");
    nativerecording::SignalSpec signal;
    std::vector<nativerecording::GroupSpec> groups = {nativerecording::StartGroup(), nativerecording::SectionGroup()};
    if (which == 'L') {
      signal.channels = {{"T3", 1, 2}};
      signal.baseFrequency = 2;
      signal.samplesRecord = 2;
    } else if (which == 'F') {
      signal.channels = {{"F3", 1, 1024}};
      signal.baseFrequency = 1024;
      signal.samplesRecord = 1024;
    } else {
      signal.channels = {{"EKG", 8, 256}, {"C3", 1, 256}, {"P3", 1, 256}, {"O1", 1, 32}};
      signal.montages = {{"Bipolar", {{"EKG-P3", "EKG-P3"}, {"C3-P3", "C3-P3"}}}, {"Herz", {{"EKG-C3", "EKG-C3"}}}};
      // The stage group is the one difference between 'S' and 'U', so cases that differ between
      // them show the effect of staging alone.
      if (which == 'S') groups.push_back(nativerecording::StageGroup({{"EpochLength", "10"}}));
    }
    EXPECT_TRUE(nativerecording::MakeRecording(path, 240, groups, {}, signal));
    managers.push_back(std::make_unique<CSigFileManager>());
    EXPECT_EQ(managers.back()->Open(FALSE, path.c_str(), TRUE), 1);
    return *managers.back();
  }
  INT_PTR Run(CSigFileManager& manager, const tagCDSPECTRAARGS& a, const uitest::DialogScript& script,
              int graph = -1) {
    uitest::OnDialog(Cdsa::IDD, script);
    // The fields are spelled out in the order of the constructor; several neighbours are plain
    // numbers, so a swapped pair would compile.
    dialog = std::make_unique<Cdsa>(nullptr, graph, &manager, a.strName, a.nMontageIndex, a.nChannelIndex,
                                    a.bSynchronise, a.nSegmentLength, a.nOverlap, a.dFftLength, a.nMinFrequency,
                                    a.nMaxFrequency, a.bLinear, a.nColorMapLow, a.nColorMapHigh,
                                    a.bColorScaleEditable);
    return dialog->DoModal();
  }

  std::vector<std::unique_ptr<CSigFileManager>> managers;
  std::unique_ptr<Cdsa> dialog;
};

// The offered lengths are 64 samples and its doublings, in seconds, as long as they fit in the
// segment. At 256 Hz the first is 64 / 256 = 0.25 s and a 30-second segment ends at 16 s. At 32 Hz
// it is 2 s, and a 10-second segment ends at 8 s. At 2 Hz it is 32 s, so 10 seconds offer nothing
// and 60 seconds offer just that one.
TEST_F(CdsaSettings, TheFftLengthsFollowTheChannelAndTheSegment) {
  const Names seven = {" 0.250", " 0.500", " 1.000", " 2.000", " 4.000", " 8.000", "16.000"};
  const struct {
    const char* what;
    char recording;
    int channel;
    int sync;
    int segment;
    double stored;
    Names lengths;
    // A stored length on offer is chosen again. Without one the expected choice is 512 samples
    // where they fit, 2 s at 256 Hz and 16 s at 32 Hz, and otherwise the longest entry, such as 8
    // s at 32 Hz in a 10-second segment.
    std::string chosen;
    std::string nyquist;
  } cases[] = {
      {"256 Hz, 30 s", 'S', kC3, 0, 30, 0, seven, " 2.000", "128"},
      {"256 Hz, 30 s, 4.0 stored", 'S', kC3, 0, 30, 4.0, seven, " 4.000", "128"},
      {"256 Hz, the 10-s stage epoch", 'S', kC3, 1, 60, 0.5, {" 0.250", " 0.500", " 1.000", " 2.000", " 4.000", " 8.000"},
       " 0.500", "128"},
      {"32 Hz, the 10-s stage epoch", 'S', kO1, 1, 60, 0, {" 2.000", " 4.000", " 8.000"}, " 8.000", "16"},
      {"32 Hz, 30 s", 'S', kO1, 0, 30, 0, {" 2.000", " 4.000", " 8.000", "16.000"}, "16.000", "16"},
      {"32 Hz, 10 s", 'S', kO1, 0, 10, 0, {" 2.000", " 4.000", " 8.000"}, " 8.000", "16"},
      {"2 Hz, 10 s", 'L', 0, 0, 10, 0, {}, "", "1"},
      {"2 Hz, 60 s", 'L', 0, 0, 60, 0, {"32.000"}, "32.000", "1"},
      {"no stored segment size", 'U', kC3, 0, 15, 0, {}, "", "128"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tagCDSPECTRAARGS a = Args();
    a.nChannelIndex = c.channel;
    a.bSynchronise = c.sync;
    // With synchronising on, this length does not count: those rows store 60 but get the lengths
    // of the 10-second epoch. The 15 of the last row is not in the segment list, so no segment is
    // chosen and no length can be offered.
    a.nSegmentLength = c.segment;
    a.dFftLength = c.stored;
    Run(Recording(c.recording), a, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(CdsaItems(d, Cdsa::kFftLengths), c.lengths);
      EXPECT_EQ(CdsaChosen(d, Cdsa::kFftLengths), c.chosen);
      // The Nyquist frequency is half the channel's rate, 128 for 256 Hz and 1 for 2 Hz. It is
      // shown even when no length fits.
      EXPECT_EQ(d.Text(Cdsa::kNyquist), CString(c.nyquist.c_str()));
      EXPECT_FALSE(d.IsEnabled(Cdsa::kNyquist));
      d.Click(IDCANCEL);
    });
  }
}

TEST_F(CdsaSettings, TheChosenFftLengthIsGivenBackExactlyAndChosenAgainAsStoredBefore) {
  // At 1,024 Hz the first length, 64 samples, is 0.0625 s, whose entry reads " 0.062".
  CSigFileManager& manager = Recording('F');
  // With 0 nothing is stored and the script picks the entry itself. The other two are the value as
  // the entry's text reads and the exact value, and both must find the same entry.
  for (const double stored : {0.0, 0.062, 0.0625}) {
    SCOPED_TRACE(stored);
    tagCDSPECTRAARGS a = Args();
    a.nChannelIndex = 0;
    a.nMaxFrequency = 40;
    a.dFftLength = stored;
    const INT_PTR result = Run(manager, a, [&](uitest::DialogDriver& d) {
      ASSERT_EQ(CdsaItems(d, Cdsa::kFftLengths).front(), " 0.062");
      if (stored == 0) {
        d.Select(Cdsa::kFftLengths, 0);
      } else {
        EXPECT_EQ(CdsaChosen(d, Cdsa::kFftLengths), " 0.062");
      }
      d.Click(IDOK);
    });
    ASSERT_EQ(result, IDOK);
    // The getter has to give 64 / 1024 exactly; a value parsed back from the entry's text would be
    // 0.062.
    EXPECT_EQ(dialog->GetFftLength(), 0.0625);
  }
}

// Ten seconds at 2 Hz are 20 samples, fewer than the 64 needed. Entry 3 of the segment list is 60
// seconds, or 120 samples, which offers the 32-second length, and the second OK passes in the same
// dialog.
TEST_F(CdsaSettings, WithoutAnFftLengthOkRefusesAndALongerSegmentOffersOne) {
  tagCDSPECTRAARGS a = Args();
  a.nChannelIndex = 0;
  a.nSegmentLength = 10;
  // The upper frequency is set to this channel's Nyquist frequency, because the default of 40
  // would be refused by the range check once a length exists.
  a.nMaxFrequency = 1;
  const INT_PTR result = Run(Recording('L'), a, [&](uitest::DialogDriver& d) {
    Answer(KVID_OK);
    d.Click(IDOK);
    d.Select(Cdsa::kSegmentSizes, 3);
    EXPECT_EQ(CdsaItems(d, Cdsa::kFftLengths), Names{"32.000"});
    d.Click(IDOK);
  });
  EXPECT_EQ(result, IDOK);
  // One box in total shows that the second OK raised no message.
  EXPECT_EQ(TakeShown(), (std::vector<Box>{{kCdsaNoFft, false, 'S'}}));
  EXPECT_EQ(dialog->GetFftLength(), 32.0);
  EXPECT_EQ(dialog->GetEpochSize(), 60);
}

// The dialog holds its own upper frequency and cuts it to the channel's Nyquist frequency when the
// channel changes. Going from C3 to O1 lowers 40 to 16; going back raises the Nyquist field to
// 128, but the held 16 stays, since the earlier 40 is no longer known.
TEST_F(CdsaSettings, ASlowerChannelLowersTheHeldMaximumFrequencyAndAFasterOneDoesNotRaiseIt) {
  tagCDSPECTRAARGS a = Args();
  a.nMinFrequency = 2;
  Run(Recording('S'), a, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Text(Cdsa::kMaxFrequency), CString("40"));
    // Edits of the range go back to the held values at every refresh.
    d.SetText(Cdsa::kMinFrequency, "5");
    // Choosing a channel refreshes the fields, and the typed "5", which was never taken over,
    // gives way to the held 2.
    d.Select(Cdsa::kChannels, kO1);
    EXPECT_EQ(d.Text(Cdsa::kNyquist), CString("16"));
    EXPECT_EQ(d.Text(Cdsa::kMinFrequency), CString("2"));
    EXPECT_EQ(d.Text(Cdsa::kMaxFrequency), CString("16"));
    d.Select(Cdsa::kChannels, kC3);
    EXPECT_EQ(d.Text(Cdsa::kNyquist), CString("128"));
    EXPECT_EQ(d.Text(Cdsa::kMaxFrequency), CString("16"));
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog->GetMinFrequency(), 2);
  EXPECT_EQ(dialog->GetMaxFrequency(), 16);
}

TEST_F(CdsaSettings, ANewGraphIsNamedAfterItsChannelAndRenamedWithEveryChoice) {
  CSigFileManager& manager = Recording('S');
  tagCDSPECTRAARGS a = Args();
  a.strName = "Mein CDSA";
  // Run passes graph -1, so the dialog treats the graph as new and replaces the given name with
  // "CDSA" and the channel's name.
  Run(manager, a, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(CdsaItems(d, Cdsa::kMontages), (Names{"Rec", "Bipolar", "Herz"}));
    EXPECT_EQ(CdsaItems(d, Cdsa::kChannels), (Names{"EKG", "C3", "P3", "O1"}));
    EXPECT_EQ(d.Text(Cdsa::kName), CString("CDSA C3"));
    // A name typed by hand is put in before each choice to show that the next choice of a montage
    // or channel overwrites it.
    d.SetText(Cdsa::kName, "Eigener Name");
    d.Select(Cdsa::kMontages, 1);
    EXPECT_EQ(CdsaItems(d, Cdsa::kChannels), (Names{"EKG-P3", "C3-P3"}));
    // Changing the montage fills the channel list anew and chooses its first entry, so the earlier
    // channel index does not carry over.
    EXPECT_EQ(CdsaChosen(d, Cdsa::kChannels), "EKG-P3");
    EXPECT_EQ(d.Text(Cdsa::kName), CString("CDSA EKG-P3"));
    d.SetText(Cdsa::kName, "Eigener Name");
    d.Select(Cdsa::kChannels, 1);
    EXPECT_EQ(d.Text(Cdsa::kName), CString("CDSA C3-P3"));
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog->GetGraphName(), CString("CDSA C3-P3"));
  EXPECT_EQ(dialog->GetMontageIndex(), 1);
  EXPECT_EQ(dialog->GetMontageName(), CString("Bipolar"));
  EXPECT_EQ(dialog->GetChannelIndex(), 1);
  EXPECT_EQ(dialog->GetChannelName(), CString("C3-P3"));
  // A graph being edited keeps its name; a montage index beyond the montages chooses the first.
  a.nMontageIndex = 3;
  // The three montages have indexes 0 to 2, so 3 is the first one out of range. The graph index 2
  // passed at the end marks an existing graph, which is why its name stays.
  Run(manager, a, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Text(Cdsa::kName), CString("Mein CDSA"));
    EXPECT_EQ(CdsaChosen(d, Cdsa::kMontages), "Rec");
    d.Click(IDCANCEL);
  }, 2);
}

// A recording without staging cannot synchronise: the stored setting is dropped, its button is
// disabled and the fixed size takes over with the stored 20 seconds. On a staged recording the
// script switches to the other button, which must enable or disable the segment list at once.
TEST_F(CdsaSettings, SynchronisingNeedsStagingAndDisablesTheSegmentList) {
  const struct {
    const char* what;
    char recording;
    int sync;
    const char* states;  // sync button, size button, size list: C checked, - unchecked, E/e enabled/disabled
  } cases[] = {
      {"staged, synchronised", 'S', 1, "CE -E e"},
      {"staged, fixed size", 'S', 0, "-E CE E"},
      {"not staged, stored as synchronised", 'U', 1, "-e CE E"},
  };
  const auto states = [](uitest::DialogDriver& d) {
    std::string s;
    for (int id : {Cdsa::kSyncWithEpoch, Cdsa::kSegmentSize}) {
      s += d.CheckState(id) == BST_CHECKED ? 'C' : '-';
      s += d.IsEnabled(id) ? "E " : "e ";
    }
    return s + (d.IsEnabled(Cdsa::kSegmentSizes) ? 'E' : 'e');
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tagCDSPECTRAARGS a = Args();
    a.bSynchronise = c.sync;
    a.nSegmentLength = 20;
    Run(Recording(c.recording), a, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(states(d), c.states);
      EXPECT_EQ(CdsaItems(d, Cdsa::kSegmentSizes), (Names{"10", "20", "30", "60"}));
      // A synchronised graph shows 30 in the disabled list instead of the stored 20.
      EXPECT_EQ(CdsaChosen(d, Cdsa::kSegmentSizes), c.sync && c.recording == 'S' ? "30" : "20");
      EXPECT_EQ(CdsaItems(d, Cdsa::kOverlaps), (Names{"0", "25", "50", "75"}));
      if (c.recording == 'S') {
        d.Click(c.sync ? Cdsa::kSegmentSize : Cdsa::kSyncWithEpoch);
        EXPECT_EQ(d.IsEnabled(Cdsa::kSegmentSizes), c.sync == 1);
      }
      d.Click(IDOK);
    });
    // On the staged recording the script has flipped the choice, so 1 becomes 0 and 0 becomes 1.
    EXPECT_EQ(dialog->GetSyncWithEpoch(), c.recording == 'S' ? 1 - c.sync : 0);
    // The list's entry survives the switch: the synchronised case gives back the 30 it showed, and
    // the fixed one still gives 20 after synchronising is turned on.
    EXPECT_EQ(dialog->GetEpochSize(), c.sync && c.recording == 'S' ? 30 : 20);
  }
}

// Clicking a mapping button puts in that mapping's own amplitudes, 0 and 100 for linear or -2 and
// 2 for logarithmic, even if it was already checked. The arrows then move a field by 1 and stop at
// the limits of the mapping: 100 becomes 101 and -2 becomes -1, while 99999 and 5 stay.
TEST_F(CdsaSettings, TheMappingButtonsAndArrowsSetTheAmplitudes) {
  const struct {
    int linear;
    int click;  // a mapping button clicked first (0: none)
    int field, spin;
    const char* start;  // the field's text before the arrow (null: none)
    bool up;
    const char* range;
    const char* low;
    const char* high;
  } cases[] = {
      {1, Cdsa::kLinear, Cdsa::kHigh, Cdsa::kHighSpin, nullptr, true, "Farbmapping: ( 0 - 99999)", "0", "101"},
      {0, Cdsa::kLinear, Cdsa::kLow, Cdsa::kLowSpin, "41", true, "Farbmapping: ( 0 - 99999)", "42", "100"},
      {1, 0, Cdsa::kHigh, Cdsa::kHighSpin, "99999", true, "Farbmapping: ( 0 - 99999)", "7", "99999"},
      {1, 0, Cdsa::kLow, Cdsa::kLowSpin, "0", false, "Farbmapping: ( 0 - 99999)", "0", "70"},
      {1, Cdsa::kLog, Cdsa::kLow, Cdsa::kLowSpin, nullptr, true, "Farbmapping: ( -5 - 5)", "-1", "2"},
      {0, 0, Cdsa::kHigh, Cdsa::kHighSpin, "5", true, "Farbmapping: ( -5 - 5)", "7", "5"},
      {0, 0, Cdsa::kLow, Cdsa::kLowSpin, "-5", false, "Farbmapping: ( -5 - 5)", "-5", "70"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.linear ? "linear " : "log ") << c.click << " " << (c.start ? c.start : "")
                                    << (c.up ? " up" : " down"));
    tagCDSPECTRAARGS a = Args();
    a.bLinear = c.linear;
    // These stored values show which rows reset the fields: 7 and 70 remain where no mapping
    // button is clicked, even in logarithmic mode, whose range ends at 5.
    a.nColorMapLow = 7;
    a.nColorMapHigh = 70;
    Run(Recording('S'), a, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Text(Cdsa::kLow), CString("7"));
      EXPECT_EQ(d.CheckState(c.linear ? Cdsa::kLinear : Cdsa::kLog), BST_CHECKED);
      if (c.click) d.Click(c.click);
      // The start text goes in after the mapping click, which would otherwise overwrite it.
      if (c.start) d.SetText(c.field, c.start);
      CdsaArrow(d, c.spin, c.up);
      EXPECT_EQ(d.Text(Cdsa::kMappingRange), CString(c.range));
      EXPECT_EQ(d.Text(Cdsa::kLow), CString(c.low));
      EXPECT_EQ(d.Text(Cdsa::kHigh), CString(c.high));
      d.Click(IDCANCEL);
    });
  }
}

// Disabled fields still take part in the test of OK, so a stored pair of 50 and 20 is refused
// although it cannot be corrected here, and a pair of 3 and 300 comes back unchanged.
TEST_F(CdsaSettings, ASecondColourDensitySpectralArrayCannotChangeTheMappingButOkStillChecksIt) {
  CSigFileManager& manager = Recording('S');
  const struct {
    int low, high;
    const char* refusal;
  } cases[] = {{50, 20, "Die obere Colormap Amplitude sollte gr\366\337er sein als die untere Amplitude."},
               {3, 300, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.low);
    tagCDSPECTRAARGS a = Args();
    a.nColorMapLow = c.low;
    a.nColorMapHigh = c.high;
    a.bColorScaleEditable = 0;
    const INT_PTR result = Run(manager, a, [&](uitest::DialogDriver& d) {
      for (int id : {Cdsa::kLow, Cdsa::kHigh, Cdsa::kLowSpin, Cdsa::kHighSpin, Cdsa::kLinear, Cdsa::kLog})
        EXPECT_FALSE(d.IsEnabled(id)) << id;
      if (c.refusal) Answer(KVID_OK);
      d.Click(IDOK);
      if (c.refusal) d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, c.refusal ? IDCANCEL : IDOK);
    EXPECT_EQ(TakeShown(), c.refusal ? (std::vector<Box>{{c.refusal, false, 'S'}}) : std::vector<Box>{});
    if (!c.refusal) {
      EXPECT_EQ(dialog->GetColorMapLow(), 3);
      EXPECT_EQ(dialog->GetColorMapHigh(), 300);
      EXPECT_EQ(dialog->GetLinearAmplitude(), 1);
    }
  }
}

// Nearly all refused rows break one rule, so the message tells which test stopped them. "no
// maximum" also lacks the lower amplitude, and its message shows that the frequencies are tested
// before the amplitudes. The limits themselves are allowed, such as 0 to 128 at 256 Hz or -5 to 5
// logarithmic, but a minimum equal to its maximum is not, as with 12 and 12.
TEST_F(CdsaSettings, OkChecksItsInputInOrderAndGivesBackWhatWasChosen) {
  CSigFileManager& manager = Recording('S');
  const struct {
    const char* what;
    int channel;
    int linear;
    const char* min;
    const char* max;
    const char* low;
    const char* high;
    const char* refusal;  // null: accepted
  } cases[] = {
      {"no channel", 9, 1, "0", "10", "0", "100", "Kanal ist nicht ausgew\344hlt"},
      {"no minimum", kC3, 1, "", "10", "0", "100", "Kein min und/oder max Frequenzbereich vorhanden."},
      {"no maximum", kC3, 1, "0", "", "", "100", "Kein min und/oder max Frequenzbereich vorhanden."},
      {"above Nyquist", kC3, 1, "0", "129", "0", "100",
       "Die Min und Max Frequenz sollte zwischen 0 und Nyquest Frequenz liegen"},
      {"minimum at maximum", kC3, 1, "12", "12", "0", "100",
       "Max Frequenzbereich muss gr\366\337er als der Min Frequenzbereich sein."},
      {"no amplitude", kC3, 1, "0", "128", "", "100", "Keine untere und/oder obere colormap Amplitude vorhanden."},
      {"linear beyond", kC3, 1, "0", "128", "0", "100000", "Die Farbemappingbereich sollte 0 bis 99999 sein."},
      {"logarithmic beyond", kC3, 0, "0", "128", "-6", "2", "Die Farbemappingbereich sollte -5 bis 5 sein."},
      {"low at high", kC3, 0, "0", "128", "2", "2",
       "Die obere Colormap Amplitude sollte gr\366\337er sein als die untere Amplitude."},
      {"0 to Nyquist", kC3, 1, "0", "128", "0", "99999", nullptr},
      {"logarithmic", kO1, 0, "1", "16", "-5", "5", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tagCDSPECTRAARGS a = Args();
    // Index 9 lies beyond the four channels of the recording, so the list opens with none chosen.
    a.nChannelIndex = c.channel;
    a.bLinear = c.linear;
    a.nOverlap = 50;
    a.dFftLength = 4;
    const INT_PTR result = Run(manager, a, [&](uitest::DialogDriver& d) {
      // The texts are typed after the dialog has opened, since empty fields and "100000" have to
      // reach OK as a person would enter them.
      d.SetText(Cdsa::kMinFrequency, c.min);
      d.SetText(Cdsa::kMaxFrequency, c.max);
      d.SetText(Cdsa::kLow, c.low);
      d.SetText(Cdsa::kHigh, c.high);
      if (c.refusal) Answer(KVID_OK);
      d.Click(IDOK);
      if (c.refusal) {
        // A refusal must leave the typed text standing, here even the empty one or "129", and not
        // go back to the held value.
        EXPECT_EQ(d.Text(Cdsa::kMaxFrequency), CString(c.max));
        d.Click(IDCANCEL);
      }
    });
    EXPECT_EQ(result, c.refusal ? IDCANCEL : IDOK);
    EXPECT_EQ(TakeShown(), c.refusal ? (std::vector<Box>{{c.refusal, false, 'S'}}) : std::vector<Box>{});
    // The getters are compared just for accepted rows, where OK has taken the fields over.
    if (c.refusal) continue;
    EXPECT_EQ(dialog->GetGraphName(), CString(c.channel == kC3 ? "CDSA C3" : "CDSA O1"));
    EXPECT_EQ(dialog->GetMontageIndex(), 0);
    EXPECT_EQ(dialog->GetMontageName(), CString("Rec"));
    EXPECT_EQ(dialog->GetChannelIndex(), c.channel);
    EXPECT_EQ(dialog->GetSyncWithEpoch(), 0);
    EXPECT_EQ(dialog->GetEpochSize(), 30);
    EXPECT_EQ(dialog->GetOverlap(), 50);
    // The 4 seconds are on offer at both rates, as 1,024 samples at 256 Hz and 128 at 32 Hz, so
    // the stored length survives in each accepted row.
    EXPECT_EQ(dialog->GetFftLength(), 4.0);
    EXPECT_EQ(dialog->GetMinFrequency(), std::atoi(c.min));
    EXPECT_EQ(dialog->GetMaxFrequency(), std::atoi(c.max));
    EXPECT_EQ(dialog->GetLinearAmplitude(), c.linear);
    EXPECT_EQ(dialog->GetColorMapLow(), std::atoi(c.low));
    EXPECT_EQ(dialog->GetColorMapHigh(), std::atoi(c.high));
  }
}

TEST_F(CdsaSettings, TheColourBarShowsTheProgramsScaleAndHelpOpensItsTopic) {
  const dialogtest::HelpRecorder help({{"IDD_DEDMODULE_CDSPECTRA", 206}});
  Run(Recording('S'), Args(), [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), CString("Zugeh\366riges Diagramm-Setup: CDSA"));
    // The cast succeeds only if the dialog has attached its own colour box object to the control;
    // a plain window wrapper gives null and fails the next check.
    auto* bar = dynamic_cast<CColorMapBox*>(CWnd::FromHandle(::GetDlgItem(d.Handle(), Cdsa::kColorBar)));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetColors(), kCdsaColorTable);
    EXPECT_EQ(bar->GetColorCount(), 32u);
    EXPECT_TRUE(bar->IsHorizontal());
    d.Click(Cdsa::kHelp);
    d.PressKey(VK_F1);
    d.Click(IDCANCEL);
  });
  // The help button and F1 each have to ask for the topic once, so the number appears twice.
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{206, 206}));
}

}  // namespace
