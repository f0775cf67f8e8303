/*
 * Builds a synthetic recording that feeds every module kind, and one configured module of each
 * kind to run on it. The recording's constructor combines a sample function, extra channels, event
 * groups and event items, all computed from the time so that expected values can be worked out by
 * hand. The modules are made in type order and take their settings from scripted dialog answers.
 * Those answers name channels and groups by index, so they must stay in step with the recording's
 * layout.
 */
#include "allkinds.h"

#include <cmath>
#include <string>

#include "liveplot/modules/dedmodulebpos.h"
#include "liveplot/modules/dedmodulecpap.h"
#include "liveplot/modules/dedmoduleecg.h"
#include "liveplot/modules/dedmodulewavepower.h"
#include "liveplot/modules/modulefactory.h"
#include "liveplot/modules/stdmodule.h"
#include "wavestore/model/stsgroup.h"

namespace modulekit {

// Indexed by the kModule constants in Scripts, so the order must follow the module type numbers.
const char* const kAllKindsNames[kModuleTypes] = {"STD C3", "Hypnogramm", "Herzrate", "Lage",
                                                  "PAP",    "Alpha",      "CFM C3",   "CDSA C3"};

namespace {

constexpr const char* kPositionKeys[] = {"Supine", "Right", "Left", "Prone", "Upright"};
// The groups after the kit's two: staging, body position, PAP, spectral analysis.
constexpr int kStagingGroup = 2, kBposGroup = 3, kPapGroup = 4, kSpectralGroup = 5;

// Ties each position value to a key and a uid: uid 3 stands for value 300 and "Left". These are
// the values AllKindsSample puts on the position channel, so the two must change together.
void AllKindsShape(nativerecording::SignalSpec& signal) {
  signal.channels.push_back({"POS", 22, kRate});
  signal.channels.push_back({"PRES", 18, kRate});
  for (WORD uid = 1; uid <= 5; ++uid) {
    signal.bodyPositions.emplace_back(static_cast<WORD>(100 * uid), kPositionKeys[uid - 1]);
    signal.bodyPositionKeys.emplace_back(kPositionKeys[uid - 1], uid);
  }
}

float AllKindsSample(const SampleValue& ecg, UINT channel, LONG second, LONG sample) {
  switch (channel) {
    case 0:
    case 1: return static_cast<float>(40 * std::sin(2 * 3.14159265358979 * 10 * sample / kRate + channel));
    case 2: return ecg(channel, second, sample);
    // Integer division holds each position for a minute, and the cycle lasts five. At second 125,
    // 125 / 60 is 2, which gives 300.
    case kAllKindsPos: return static_cast<float>(100 * (1 + second / 60 % 5));
    // Climbs by 1 every 10 s from 4 to 13, then starts again: second 95 gives 13, second 100 gives
    // 4.
    case kAllKindsPres: return static_cast<float>(4 + second / 10 % 10);
    default: return 0;
  }
}

// The items refer to groups by index, so this order must match kStagingGroup to kSpectralGroup,
// which count on from the kit's two.
std::vector<nativerecording::GroupSpec> AllKindsGroups() {
  nativerecording::GroupSpec bpos{StsGroupId::kBodyPosition, "Lage", 3, 0, 7, 0};
  // An octal escape ends after three digits; a hexadecimal one would swallow the c that follows.
  bpos.defaultEvents = {"R\374cken", "Rechts", "Links", "Bauch", "Aufrecht"};
  return {nativerecording::StageGroup(), bpos, {StsGroupId::kPap, "Titration", 3, 0, 7, 0},
          {kSpectralGroupId, "Spektrum", 3, 0, 7, 1}};
}

std::vector<nativerecording::ItemSpec> AllKindsItems(LONG seconds) {
  std::vector<nativerecording::ItemSpec> items;
  const char* const stages[] = {"0", "1", "2", "3", "2", "5", "5", "2"};
  for (LONG s = 0, e = 0; s < seconds; s += 30, ++e) {
    // The end sample is inclusive, hence the -1. An epoch is written whenever its start lies in
    // the recording, so 100 s give four markers, the last running from 90 to 120.
    nativerecording::ItemSpec marker{kStagingGroup, s * kSamplesRecord, (s + 30) * kSamplesRecord - 1, "W"};
    marker.beginSeconds = s;
    // The three cycles differ in length, so their combinations vary: epoch 9 has stage "1", Bpos 6
    // and PAP 6.
    marker.properties = {{"Stage", stages[e % 8]},
                         {"Bpos", std::to_string(2 + e % 5).c_str()},
                         {"PAP", std::to_string(5 + e % 8).c_str()}};
    items.push_back(marker);
  }
  const char* const positions[] = {"R\374cken", "Rechts", "Links", "Bauch", "Aufrecht"};
  // Point events, 5 s into each minute, that agree with the position channel: the one at 65 s says
  // "Rechts" while the channel holds 200, "Right".
  for (LONG s = 5, e = 0; s < seconds; s += 60, ++e) {
    nativerecording::ItemSpec item{kBposGroup, s * kSamplesRecord, s * kSamplesRecord, positions[e % 5]};
    item.beginSeconds = s;
    items.push_back(item);
  }
  for (LONG s = 20, e = 0; s < seconds; s += 90, ++e) {
    nativerecording::ItemSpec item{kPapGroup, s * kSamplesRecord, s * kSamplesRecord,
                                   ("CPAP:" + std::to_string(6 + e % 6)).c_str()};
    item.beginSeconds = s;
    items.push_back(item);
  }
  // Spectra of 10 s, centred on their windows.
  for (LONG s = 0, e = 0; s + 10 <= seconds; s += 10, ++e) {
    // 1280 is half the Duration of 2560, or 5 s at 256 samples a second, and so matches
    // beginSeconds. Both numbers depend on kSamplesRecord being 256.
    const LONG begin = s * kSamplesRecord + 1280;
    nativerecording::ItemSpec item{kSpectralGroup, begin, begin, ""};
    item.beginSeconds = s + 5;
    item.properties = {{"Duration", "2560"},
                       {"Delta", std::to_string(20 + e % 7).c_str()},
                       {"Theta", "8"},
                       {"Alpha", std::to_string(4 + e % 5).c_str()},
                       {"Beta", "2"}};
    items.push_back(item);
  }
  return items;
}

// Each kind's dialog answers, scripted for the EditSettings of its module.
struct Scripts {
  DialogScript<CModDlgStdSheet> standard;
  DialogScript<CModDlgHyp> hyp;
  DialogScript<CModDlgECG> ecg;
  DialogScript<CModDlgBpos> bpos;
  DialogScript<CModDlgCPAP> cpap;
  DialogScript<CModDlgSpectral> spectral;
  DialogScript<CModDlgCFM> cfm;
  DialogScript<CModDlgCDSpectra> cdsa;

  Scripts() {
    tagSTDMODSHEETANSWERS& s = standard.answers;
    s.iden.bCompleted = 1;
    s.iden.strGraphName = kAllKindsNames[kModuleStandard];
    s.iden.nDataType = kStdDataChannel;
    s.iden.nMontageIndex = 0;
    s.iden.nChannelIndex = 0;
    s.anal.nAnalysisType = kStdValue;
    s.anal.nValueMode = kStdValueWindow;
    // Windows overlap by half: window 2 covers seconds 10 to 20 and is shown on steps 20 to 25.
    // The max-min statistic makes the results pairs.
    s.anal.nValueWindowLength = 10;
    s.anal.nValueStepLength = 5;
    s.anal.nWindowValueStatistic = kStdMaxMin;
    s.disp.nDisplayType = kStdLineGraph;
    s.disp.dLineYMin = -80;
    s.disp.dLineYMax = 80;
    s.disp.crColor = RGB(0, 0, 255);

    hyp.answers.strGraphName = kAllKindsNames[kModuleHypnogram];
    hyp.answers.nHypnogramType = 0;
    hyp.answers.bColorHypnogram = 1;
    hyp.answers.nMaxRemSeparation = 15;

    tagECGANSWERS& e = ecg.answers;
    e.strGraphName = kAllKindsNames[kModuleHeartRate];
    e.nMontageIndex = 0;
    e.nChannel = kEkgChannel;
    e.strChannelName = "EKG";
    e.nAveragingMode = 0;
    e.nWindowLength = 30;
    e.nRefreshRate = 30;
    e.nDisplayType = 1;
    // The limits enclose the 72 beats a minute of the synthetic ECG.
    e.dBarYMin = e.dLineYMin = 40;
    e.dBarYMax = e.dLineYMax = 100;
    e.crColor = RGB(200, 0, 0);

    tagBPOSANSWERS& b = bpos.answers;
    b.strGraphName = kAllKindsNames[kModuleBodyPosition];
    b.nSource = CDedModuleBpos::kSourceChannel;
    b.nChannel = kAllKindsPos;
    b.strChannelName = "POS";
    b.bOverStageEpoch = 1;
    b.crColor = RGB(0, 128, 0);

    tagCPAPANSWERS& p = cpap.answers;
    p.strGraphName = kAllKindsNames[kModulePap];
    p.nSource = CDedModuleCPAP::kSourceChannel;
    p.nChannel = kAllKindsPres;
    p.strChannelName = "PRES";
    p.nWindowLength = 30;
    p.nDisplayType = CDedModuleCPAP::kLineGraph;
    p.dYMin = 0;
    p.dYMax = 20;
    p.nYIncrement = 10;
    p.crColor = RGB(0, 0, 160);

    tagSPECTRALANSWERS& f = spectral.answers;
    f.strGraphName = kAllKindsNames[kModuleSpectral];
    f.nEventGroup = kSpectralGroup;
    f.strEventGroupName = "Spektrum";
    // Alpha is at place 3 of the properties written by AllKindsItems, counting from 0 with
    // Duration first, so index and name must change together. Its values run from 4 to 8, inside
    // the scale of 0 to 10 below.
    f.wave1 = {{3}, {"Alpha"}};
    f.nDisplayType = kSpectralLine;
    f.dLineYMin = f.dBarYMin = 0;
    f.dLineYMax = f.dBarYMax = 10;
    f.crColor = RGB(128, 0, 128);

    tagCFMANSWERS& c = cfm.answers;
    c.strGraphName = kAllKindsNames[kModuleCfm];
    c.nChannel = 0;
    c.strChannelName = "C3";
    c.nWindowSize = 10;
    c.crColor = RGB(0, 128, 0);

    tagCDSPECTRAANSWERS& d = cdsa.answers;
    d.strGraphName = kAllKindsNames[kModuleCdsa];
    d.nChannelIndex = 0;
    d.strChannelName = "C3";
    d.nEpochSize = 30;
    d.dFftLength = 1;
    d.nMaxFrequency = 30;
  }
};

}  // namespace

// The ECG generator is made once and kept in the lambda, not rebuilt for each sample. The length
// goes both to the section and to the items, so that the events span the recorded time.
AllKindsRecording::AllKindsRecording(std::string path, LONG seconds)
    : KitRecording(std::move(path), {{seconds, 0}},
                   [ecg = SyntheticEcg(60.0 / 72)](UINT channel, LONG second, LONG sample) {
                     return AllKindsSample(ecg, channel, second, sample);
                   },
                   -1, AllKindsGroups(), AllKindsItems(seconds), AllKindsShape) {}

// The result is indexed by module type, or empty if any module fails to be made or configured.
// Modules hold a pointer to the manager, which must therefore outlive them.
std::vector<std::unique_ptr<CModule>> AllKindsModules(CSigFileManager& manager, const CString& workspace) {
  // Not named again below, yet it must live through the loop, as each EditSettings call takes its
  // answers from it.
  Scripts scripts;
  std::vector<std::unique_ptr<CModule>> modules;
  for (UINT type = 0; type < kModuleTypes; ++type) {
    CModule* made = nullptr;
    if (CreateModule(&made, type) != 0) return {};
    // Ownership is taken at once, so the early return below also deletes the module in hand.
    std::unique_ptr<CModule> module(made);
    module->SetSigFileManager(&manager);
    module->SetWorkspaceName(workspace);
    module->SetDefaults();
    // Defaults are set before this call so that the scripted answers are applied over them, and
    // attaching comes last, with the settings complete.
    if (module->EditSettings(-1, 0) != 0) return {};
    module->AttachToRecording();
    modules.push_back(std::move(module));
  }
  return modules;
}

}  // namespace modulekit
