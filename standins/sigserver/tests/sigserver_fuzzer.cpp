// Fuzz target of the stand-in server's recording files and of the import of their status data: the input
// is written as a recording, parsed by the server's reader and, when the server takes it, opened read-only
// as COM-served status data (the server's classes built into the fuzzer), so every count the import meets
// comes from the input. Nothing is written back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "bedrock/assertion.h"
#include "platform/base/com.h"
#include "standins/sigserver/sigobjects.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/comstsfile.h"

namespace {

const testsupport::TempFolder& Folder() {
  static testsupport::TempFolder folder{"sigserverfuzz"};
  return folder;
}

sigserver::Bytes SeedRecording() {
  sigserver::RecordingFile file;
  sigserver::SignalData& d = file.info;
  d.header->description = u"Seed";
  d.header->created = 45000.5;
  d.patient->texts[sigserver::kLastName] = u"Muster";
  d.montage->name = u"Phys";
  sigserver::ElectrodeData e1;
  e1.name = u"E1";
  e1.radius = 1;
  d.montage->electrodes.push_back(e1);
  sigserver::ElectrodeData group;
  group.isGroup = true;
  group.name = group.group.name = u"[G]";
  group.group.rows = 2;
  group.group.columns = 2;
  group.group.inclusion = {1, 0, 0, 1};
  d.montage->electrodes.push_back(group);
  auto rec = std::make_shared<sigserver::RecordingMontageData>();
  rec->name = u"Rec";
  rec->baseFrequency = 256;
  rec->channels.push_back({u"E1", u"", 1, 1, 256, 0});
  auto ref = std::make_shared<sigserver::ReformattedMontageData>();
  ref->name = u"Ref";
  ref->globals.emplace_back(u"g", u"E1");
  ref->channels.push_back({u"R1", u"g", 0});
  rec->reformatted.push_back(ref);
  d.montage->recordings.push_back(rec);
  d.calibration->trueFrequency = 256;
  d.calibration->adLow = -2048;
  d.calibration->adHigh = 2047;
  d.calibration->worldLow = -0.5;
  d.calibration->worldHigh = 0.5;
  d.calibration->points.push_back({-0.5, -100, 0.5, 100});
  for (LONG type : {0, 1, 3}) {
    auto g = std::make_shared<sigserver::GroupData>();
    g->id = u"6B1F1A10-0001-4C3B-9E0D-11111111111" + std::u16string(1, char16_t(u'0' + type));
    g->name = u"G";
    g->type = type;
    g->extent = type == 1 ? 1 : 0;
    g->eventProperties.emplace_back(u"k", u"d");
    d.groups.push_back(g);
    auto ev = std::make_shared<sigserver::EventData>();
    ev->group = g;
    ev->beginSample = 70 * type;
    ev->sampleCount = type == 1 ? 300 : 0;
    ev->values.emplace_back(u"k", u"v");
    d.events.push_back(ev);
  }
  file.samplesPerRecord = 64;
  file.valuesPerRecord = 64;
  file.records.push_back({45000.5, std::vector<double>(64, 1.5)});
  return sigserver::SerializeRecordingFile(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Damaged inputs raise many failed-precondition reports, which would otherwise ask in a dialog.
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  // The seed goes into the corpus folder (the first argument that is not an option) unless it is there.
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    const std::string seed = std::string((*argv)[i]) + "/seed-recording";
    if (!std::ifstream(seed).good()) {
      const sigserver::Bytes bytes = SeedRecording();
      std::ofstream(seed, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    break;
  }
  CoInitialize(nullptr);
  for (const CLSID* clsid : {&CLSID_SignalFileLocator, &CLSID_SignalInfo, &CLSID_ElectrodeGroup})
    platform::RegisterBuiltinClass(*clsid, &sigserver::GetClassObject);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sigserver::RecordingFile parsed;
  sigserver::ParseRecordingFile(data, size, parsed);

  const std::string path = Folder() / "REC.SIG";
  std::remove((Folder() / "REC.STS").c_str());
  testsupport::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));
  CComPtr<ISignalFileLocator> locator;
  if (FAILED(locator.CoCreateInstance(CLSID_SignalFileLocator, nullptr, CLSCTX_INPROC_SERVER))) return 0;
  BSTR bpath = CString(path.c_str()).AllocSysString();
  LONG flags = 1;
  CComPtr<IIESignalFile> server;
  if (locator->FindSignalFileServer(bpath, &flags, &server) == S_OK && server->Open(bpath, 1) == S_OK) {
    LONG error = 0;
    if (CComStsFile* file = CComStsFile::Open(path.c_str(), server, 1, TRUE, &error)) file->Close();
    server->Close();
  }
  SysFreeString(bpath);
  return 0;
}
