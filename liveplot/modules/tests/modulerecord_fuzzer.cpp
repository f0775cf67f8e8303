// Fuzz target of the trend modules' settings records: the input is one object record as a workspace or
// graph-list file holds it (the class, then the settings), read as the workspace reader reads a module, of
// any kind registered in the program (the kinds link themselves in, the standard module "CStdModule", the
// heart-rate module "CDedModuleECG", the body-position module "CDedModuleBpos" and the hypnogram module
// "CDedModuleHyp" among them; the kept corpus holds the kinds' golden records). A record either loads or ends
// with an archive error, never allocates what a count announces beyond the bytes left, and a module that loads
// stores the same record after a second load, answers for its values and describes itself without data, and
// stays usable without a window; a module of any kind that loads also copies through the factory, whole but
// for the placement (a PAP pressure module all but its channel name).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "cdspectrarecord.h"
#include "kitmodule.h"
#include "liveplot/modules/dedmodulebpos.h"
#include "liveplot/modules/dedmodulecfm.h"
#include "liveplot/modules/dedmodulecpap.h"
#include "liveplot/modules/dedmodulewavepower.h"
#include "liveplot/modules/dedmoduleecg.h"
#include "liveplot/modules/dedmodulehyp.h"
#include "liveplot/modules/modulefactory.h"
#include "liveplot/modules/module.h"
#include "liveplot/modules/stdmodule.h"
#include "wavepowerrecord.h"
#include "teststdmodule.h"
#include "platform/base/archive.h"
#include "platform/base/exceptions.h"

namespace {

int Quiet(const char*, LONG, BOOL) { return 0; }

// The seeds the kinds make (named seed-kit-n): the kit's module with its defaults and with every setting of its
// own, the colour density spectral array's default record and one of every setting, and the cerebral
// function monitor with its defaults and with settings of its own, the PAP pressure module likewise.
std::vector<std::vector<BYTE>> Seeds() {
  CKitModule plain;
  plain.SetDefaults();
  CKitModule full;
  full.SetDefaults();
  full.SetName("Herzrate");
  full.SetTypeCode(2);
  full.SetGraphType(3);
  full.SetPairs(true);
  full.SetSource(1, 2, "C4-EKG");
  full.SetEvents({{0, 3, 5}, {"Links", "Rechts", "R\xFC" "cken"}});
  full.SetDecimation(4);
  full.SetAlarmSettings(150, 40, 3, 0);
  full.SetPlacement(0.5, 0.25);
  CDedModuleCFM cfm;
  cfm.SetDefaults();
  CDedModuleCFM cfmSet;
  cfmSet.SetDefaults();
  cfmSet.SetName("CFM C3-P3");
  cfmSet.SetColor(RGB(0, 128, 0));
  cfmSet.SetAlarmSettings(25, 5, 3, 0);
  cfmSet.SetAlarmStatus(1);
  cfmSet.SetPlacement(0.5, 0.25);
  CDedModuleCPAP pap;
  pap.SetDefaults();
  CDedModuleCPAP papSet;
  papSet.SetDefaults();
  papSet.SetName("PAP Maske");
  papSet.SetColor(RGB(0, 0, 160));
  papSet.SetYRange(2, 20, 10);
  papSet.SetPlacement(0.5, 0.25);
  return {StoreModuleRecord(plain), StoreModuleRecord(full), cdspectrarecord::Record(cdspectrarecord::Fields()),
          cdspectrarecord::Record(cdspectrarecord::Full()), StoreModuleRecord(cfm), StoreModuleRecord(cfmSet),
          StoreModuleRecord(pap), StoreModuleRecord(papSet)};
}

// The heart-rate module's records of the seeds (named seed-hr-n): its defaults, and epochs shown as a
// digital read-out with the detector set, the exclusion, alarms and a placement.
std::vector<std::vector<BYTE>> HeartRateSeeds() {
  CDedModuleECG plain;
  plain.SetDefaults();
  CDedModuleECG full;
  full.SetDefaults();
  full.SetName("Puls");
  full.SetChannel(1, 2, "EKG");
  full.SetAveraging(1, 30, 30);
  full.SetDetector(17.0f, 0.66f, 0.1f, 0, 1);
  full.SetLargeTWave(1);
  full.SetExcludeNoisyRR(1);
  full.SetDisplayType(2);
  full.SetDecimals(1);
  full.SetAlarmSettings(120, 40, 3, 5);
  full.SetPlacement(0.5, 0.25);
  return {StoreModuleRecord(plain), StoreModuleRecord(full)};
}

// The standard module's records of the seeds: its defaults, an event count per window with selected events
// and every display and alarm setting, and a channel's windowed extremes as a read-out in pair mode.
std::vector<std::vector<BYTE>> StdSeeds() {
  CTestStdModule plain;
  plain.SetDefaults();
  CTestStdModule full;
  full.SetDefaults();
  tagSTDSETTINGS& s = full.Settings();
  s.nDataType = kStdDataEvent;
  s.SetGroupId("AAAAAAAA-1796-405F-8D4A-BAFC8E385163");
  s.strEventGroupName = "Atmung";
  s.events = {{0, 2}, {"Apnoe", "Hypopnoe"}};
  s.analysis.nAnalysisType = kStdCount;
  s.analysis.nCountMode = kStdCountWindow;
  s.nDisplayStyle = kStdDigital;
  s.nGraphType = kStdDigitalWindow;
  s.limits = {30, 0, 5, 5};
  s.bFlash = 1;
  CTestStdModule channel;
  channel.SetDefaults();
  tagSTDSETTINGS& c = channel.Settings();
  c.nMontageIndex = 0;
  c.nChannelIndex = 1;
  c.strChannelLabel = "C4";
  c.analysis.nAnalysisType = kStdValue;
  c.analysis.nValueMode = kStdValueWindow;
  c.analysis.nValueWindowLength = 10;
  c.analysis.nValueStepLength = 5;
  c.analysis.nWindowValueStatistic = kStdMaxMin;
  c.nDisplayStyle = kStdDigital;
  c.nGraphType = kStdDigitalWindow;
  c.bPairMode = 1;
  return {StoreModuleRecord(plain), StoreModuleRecord(full), StoreModuleRecord(channel)};
}

// The spectral function's records of the seeds (named spf-n): its defaults, every setting with two waves,
// the same of version 1 (without the alarm fields), and one wave with a colour of its own.
std::vector<std::vector<BYTE>> SpectralSeeds() {
  CDedModuleSpectral plain;
  plain.SetDefaults();
  wavepowerrecord::Fields older = wavepowerrecord::Full();
  older.version = 1;
  wavepowerrecord::Fields one;
  one.groupName = "Spektrum";
  one.wave1 = {{3, "Alpha"}};
  one.colorAgain = 0x00008000;
  one.display = 0;
  one.graphType = 0;
  return {StoreModuleRecord(plain), wavepowerrecord::Record(wavepowerrecord::Full()), wavepowerrecord::Record(older),
          wavepowerrecord::Record(one)};
}

// The body-position module's records: its defaults and one of every setting.
std::vector<std::vector<BYTE>> BposSeeds() {
  CDedModuleBpos plain;
  plain.SetDefaults();
  CDedModuleBpos full;
  full.SetDefaults();
  full.SetName("Lage Nacht");
  full.SetSource(CDedModuleBpos::kSourceEvents, -1, "POS", 0, 7, "Lage");
  full.SetColor(RGB(0, 128, 0));
  full.SetPlacement(0.5, 0.25);
  return {StoreModuleRecord(plain), StoreModuleRecord(full)};
}

// The hypnogram module's records: its defaults, and the second hypnogram in colours with a separation and a
// placement of its own.
std::vector<std::vector<BYTE>> HypSeeds() {
  CDedModuleHyp plain;
  plain.SetDefaults();
  CDedModuleHyp full;
  full.SetDefaults();
  full.SetName("Nacht");
  full.SetHypnogram(1, 1, 20);
  full.SetPlacement(0.5, 0.25);
  return {StoreModuleRecord(plain), StoreModuleRecord(full)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook(&Quiet);
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    const std::string folder = (*argv)[i];
    int n = 0;
    for (const std::vector<BYTE>& seed : Seeds())
      std::ofstream(folder + "/seed-kit-" + std::to_string(n++), std::ios::binary)
          .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    for (const std::vector<BYTE>& seed : StdSeeds())
      std::ofstream(folder + "/seed-std-" + std::to_string(n++), std::ios::binary)
          .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    for (const std::vector<BYTE>& seed : SpectralSeeds())
      std::ofstream(folder + "/spf-" + std::to_string(n++), std::ios::binary)
          .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    for (const std::vector<BYTE>& seed : HeartRateSeeds())
      std::ofstream(folder + "/seed-hr-" + std::to_string(n++), std::ios::binary)
          .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    for (const std::vector<BYTE>& seed : BposSeeds())
      std::ofstream(folder + "/seed-bpos-" + std::to_string(n++), std::ios::binary)
          .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    for (const std::vector<BYTE>& seed : HypSeeds())
      std::ofstream(folder + "/seed-hyp-" + std::to_string(n++), std::ios::binary)
          .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  std::unique_ptr<CModule> module;
  try {
    module = LoadModuleRecord(std::vector<BYTE>(data, data + size));
  } catch (CArchiveException* e) {
    e->Delete();
    return 0;
  } catch (CFileException* e) {
    e->Delete();
    return 0;
  }
  if (!module) return 0;
  // What a loaded module stores loads again and stores alike.
  const std::vector<BYTE> first = StoreModuleRecord(*module);
  std::unique_ptr<CModule> again = LoadModuleRecord(first);
  if (!again || StoreModuleRecord(*again) != first) std::abort();
  // Without data and without a window it answers and ignores.
  CString text;
  module->GetValueText(text, 0, 0);
  module->GetDescription(text);
  module->GetName(text);
  int type = 0, montage = 0, channel = 0;
  module->GetTypeAndSource(&type, &montage, &channel);
  if (module->GetCalcState() != 0 || module->GetDataLength() != 0) std::abort();
  if (auto* standard = dynamic_cast<CStdModule*>(module.get())) {
    CStdModule copy;
    copy.CopySettings(*standard);
    copy.GetTypeAndSource(&type, &montage, &channel);
    if (type != kModuleStandard || copy.GetCalcState() != 0 || !(copy.GetSettings().events == standard->GetSettings().events))
      std::abort();
  }
  if (auto* pap = dynamic_cast<CDedModuleCPAP*>(module.get())) {
    CDedModuleCPAP copy;
    copy.CopySettings(*pap);
    if (!copy.GetChannelName().IsEmpty() || copy.GetSource() != pap->GetSource() ||
        copy.GetWindowLength() != pap->GetWindowLength() || copy.GetCalcState() != 0)
      std::abort();
  }
  if (auto* spectral = dynamic_cast<CDedModuleSpectral*>(module.get())) {
    CDedModuleSpectral copy;
    copy.CopySettings(*spectral);
    copy.GetTypeAndSource(&type, &montage, &channel);
    if (type != kModuleSpectral || copy.GetCalcState() != 0 || !(copy.GetSettings().wave1 == spectral->GetSettings().wave1))
      std::abort();
  }
  if (auto* heartRate = dynamic_cast<CDedModuleECG*>(module.get())) {
    // A copy stores the same record but for the placement.
    CDedModuleECG copy;
    copy.CopySettings(*heartRate);
    copy.SetPlacement(0, 0);
    heartRate->SetPlacement(0, 0);
    if (StoreModuleRecord(copy) != StoreModuleRecord(*heartRate) || copy.GetCalcState() != 0) std::abort();
  }
  if (auto* bpos = dynamic_cast<CDedModuleBpos*>(module.get())) {
    CDedModuleBpos copy;
    copy.CopySettings(*bpos);
    copy.GetTypeAndSource(&type, &montage, &channel);
    if (type != kModuleBodyPosition || copy.GetCalcState() != 0 || copy.GetGroupName() != bpos->GetGroupName())
      std::abort();
  }
  // The factory's copy of any kind: calculating anew, not placed, the same record but for the placement
  // (the PAP pressure module's channel name comes with the binding, and a spectral function of one wave
  // drops the list of a second). The kit's module may name another kind's code: it is not copied.
  CModule* copied = nullptr;
  if (CopyModule(*module, &copied) == 0) {
    std::unique_ptr<CModule> copy(copied);
    double top = 0, height = 0;
    copy->GetPlacement(&top, &height);
    if (copy->GetCalcState() != 0 || top != -1 || height != -1) std::abort();
    copy->SetPlacement(0, 0);
    module->SetPlacement(0, 0);
    const auto* spectral = dynamic_cast<CDedModuleSpectral*>(module.get());
    const bool whole = !dynamic_cast<CDedModuleCPAP*>(module.get()) &&
                       !(spectral && spectral->GetSettings().bSingleWaveform && spectral->GetSettings().wave2.GetCount() > 0);
    if (whole && StoreModuleRecord(*copy) != StoreModuleRecord(*module)) std::abort();
  } else if (!dynamic_cast<CKitModule*>(module.get())) {
    std::abort();
  }
  module->DisplayCursor(1, 0);
  module->SetTimeScale(1.0f);
  if (module->IsCursorVisible() != 0 || module->GetValueTextWidth() != 0) std::abort();
  module->CheckAlarm();
  return 0;
}
