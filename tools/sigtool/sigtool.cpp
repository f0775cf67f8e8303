// sigtool: makes synthetic native recordings through the suite's own writer and shows any recording.
//
//   sigtool create PATH.SIG [--channels N] [--rate HZ] [--seconds S] [--noise UV] [--events-every S]
//                           [--seed N] [--sections N] [--ltm] [--staging] [--map-electrodes]
//       Channels on the electrodes of the 10-20 system (then E<n>), on the circle map, each a sine of its
//       own frequency (1 Hz for the first channel, one more for each further one, up to 20 Hz) of 50 uV plus
//       uniform noise, in a recording montage "Referenz" and a reformatted montage "Bipolar" of neighbouring
//       channels; with --map-electrodes the temporal and posterior temporal electrodes take the names the
//       voltage map's head knows them by (T7, T8, P7, P8 for T3, T4, T5, T6); a
//       recording start, an annotation every few seconds and a hyperventilation section over the middle
//       third, each in its well-known group; and the sample sections that the review program shows: the
//       records cut into N parts of equal length (default 1), one section each, the last record of every
//       part but the last outside all sections. With --ltm the section group is the long-term-monitoring
//       section group. A recording of several parts has no recording-start event: the status reader
//       covers the stretch after a recording start with one sample section, which would close the gaps.
//       --staging adds the sleep-stage group with one unscored epoch (stage Undefined) every 30 s, as far
//       as whole epochs reach, for the review program's staging; the recording then begins on whole ten
//       seconds of the clock, where scoring epochs begin.
//   sigtool show PATH [--records FIRST[:COUNT]] [--raw]
//       Header, patient, calibration, montages, groups and events, then records as numbers (calibrated
//       world values, or AD counts with --raw): one line per channel and record.
//
// Paths are ordinary local paths. Exit code 0 on success, 1 on a failure of the recording, 2 on bad usage.
// Every failure of what is read (a recording that cannot be opened, a record that cannot be read, an
// exception raised while the recording is shown) is printed with its error code and ends with exit code 1.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/encoding.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/lasterror.h"
#include "platform/base/archive.h"
#include "wavestore/files/sigcodec.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/sleepstages.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

// The console speaks UTF-8; the suite's texts are Windows-1252.
void Out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Out(const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::fputs(platform::Cp1252ToUtf8(buffer).c_str(), stdout);
}

int Usage() {
  std::fputs(
      "usage: sigtool create PATH.SIG [--channels N] [--rate HZ] [--seconds S] [--noise UV]\n"
      "                               [--events-every S] [--seed N] [--sections N] [--ltm] [--staging]\n"
      "                               [--map-electrodes]\n"
      "       sigtool show PATH [--records FIRST[:COUNT]] [--raw]\n",
      stderr);
  return 2;
}

// A failed precondition inside the library: told on the console, and the work goes on.
int ReportAssertion(const char* sourceFile, LONG line, BOOL) {
  std::fprintf(stderr, "sigtool: precondition failed in %s, line %d\n", sourceFile, static_cast<int>(line));
  return 0;
}

// Electrodes of the 10-20 system, in the order channels take them; the second list names them as the
// voltage map's head does.
const char* const kElectrodes[] = {"Fp1", "Fp2", "F3", "F4", "C3", "C4", "P3", "P4", "O1", "O2",
                                   "F7",  "F8",  "T3", "T4", "T5", "T6", "Fz", "Cz", "Pz"};
const char* const kMapElectrodes[] = {"Fp1", "Fp2", "F3", "F4", "C3", "C4", "P3", "P4", "O1", "O2",
                                      "F7",  "F8",  "T7", "T8", "P7", "P8", "Fz", "Cz", "Pz"};
static_assert(sizeof kElectrodes == sizeof kMapElectrodes);

CString ElectrodeName(UINT channel, bool mapNames) {
  constexpr UINT known = sizeof kElectrodes / sizeof kElectrodes[0];
  CString name;
  if (channel < known)
    name = mapNames ? kMapElectrodes[channel] : kElectrodes[channel];
  else
    name.Format("E%u", channel + 1 - known);
  return name;
}

// Well-known event groups of the synthetic recording.
constexpr const char* kStartGroup = "6F80B696-F252-4D4E-8B70-CCBBA0AB2374";
constexpr const char* kAnnotationGroup = "99E65CBA-9E82-417A-90A7-B398116464A2";
constexpr const char* kHyperventilationGroup = "725824B1-4822-40CA-A017-F4B7E4D06D28";
constexpr const char* kSampleSectionGroup = "3B105C44-0417-4B59-9B0A-5E6AC9291806";

struct CreateOptions {
  UINT channels = 8;
  UINT rate = 256;
  double seconds = 60;
  double noise = 5;
  double eventsEvery = 10;
  unsigned seed = 1;
  LONG sections = 1;
  bool ltm = false;
  bool staging = false;
  bool mapElectrodes = false;
};

// The length of a scoring epoch of --staging.
constexpr double kEpochSeconds = 30;

// The physical montage's map type of electrodes at their places on the head.
constexpr UINT kCircleMap = 1;

CPhysicalMontage* BuildMontage(const CreateOptions& options) {
  auto* physical = new CPhysicalMontage;
  physical->SetMontageName("Synthetisch");
  physical->SetMapType(kCircleMap);
  const auto name = [&](UINT c) { return ElectrodeName(c, options.mapElectrodes); };
  for (UINT c = 0; c < options.channels; ++c) {
    CPolar3D position = CPhysicalMontage::GetStdElecPosition(name(c));
    physical->AddElectrode(name(c), position);
  }
  CRecordingMontage* recording = physical->CreateRecordingMontage();
  recording->SetMontageName("Referenz");
  recording->SetBaseFrequency(static_cast<WORD>(options.rate));
  for (UINT c = 0; c < options.channels; ++c)
    recording->AddChannel(name(c), "", 1, 1, options.rate, 0x00FF0000, 0, "");
  CReformatedMontage* bipolar = recording->CreateReformatedMontage();
  bipolar->SetMontageName("Bipolar");
  for (UINT c = 0; c + 1 < options.channels; ++c) {
    CString label = name(c) + "-" + name(c + 1);
    CString formula = name(c) + "-" + name(c + 1);
    if (!bipolar->AddChannel(label, formula, 0x000000FF))
      std::fprintf(stderr, "sigtool: bipolar channel %s refused\n", label.GetString());
  }
  return physical;
}

CCalibration* BuildCalibration(const CreateOptions& options) {
  // 16-bit converter over +-3.2768 mV: 0.1 uV per count; world values in microvolts.
  auto* calibration = new CCalibration(options.channels, -32768, -0.0032768f, 32767, 0.0032767f, options.rate);
  for (UINT c = 0; c < options.channels; ++c) calibration->SetCalibFromGain(c, 1.0, 0.0, 1);
  return calibration;
}

int Create(const char* path, const CreateOptions& options) {
  CSDateTime start = CSDateTime::GetTickCount();
  // Scoring epochs lie on whole ten seconds of the clock, as a sleep recorder lays them: a staged recording
  // begins on the last whole ten seconds, so that its epochs from the first sample do.
  if (options.staging)
    start.Set(start.GetYear(), start.GetMonth(), start.GetDay(), start.GetHour(), start.GetMinute(),
              start.GetSecond() / 10 * 10, 0);
  auto* header = new CFileHeader("Synthetische Aufzeichnung", "sigtool", 1, start);
  auto* patient = new CPatientInfo;
  patient->SetLastName("Muster");
  patient->SetFirstName("Erika");
  patient->SetPatientId1("SYN-0001");
  CPhysicalMontage* montage = BuildMontage(options);
  CCalibration* calibration = BuildCalibration(options);
  LONG error = 0;
  // Create takes the four objects whatever it returns.
  CSigFile* file = CSigFile::Create(path, header, patient, montage, calibration, 1, &error);
  if (file == nullptr) {
    std::fprintf(stderr, "sigtool: cannot create %s (error %d)\n", path, static_cast<int>(error));
    return 1;
  }

  const UINT perRecord = file->GetSamplesRecord();
  const double period = 1.0 / options.rate;
  const LONG records = static_cast<LONG>(std::ceil(options.seconds * options.rate / perRecord));
  const LONG samples = records * static_cast<LONG>(perRecord);
  auto at = [&](LONG sample) { return start + CSTimeSpan(sample * period); };
  // Every part but the last gives up its last record to the gap after it, so it needs two.
  if (options.sections > 1 && records < 2 * options.sections) {
    std::fprintf(stderr, "sigtool: %d sections need at least %d records, the recording has %d\n",
                 static_cast<int>(options.sections), static_cast<int>(2 * options.sections), static_cast<int>(records));
    file->Close();
    CSigFile::Delete(path);
    return 2;
  }

  auto* start_group = new CStatusGroup(kStartGroup, "Aufnahmestart", "", 0, 0, 0, static_cast<UINT>(-1), "", 0x0000FF00, 7, 1, 0);
  auto* annotations = new CStatusGroup(kAnnotationGroup, "Annotation", "", 3, 0, 0, static_cast<UINT>(-1), "", 0x00FF0000, 7, 1, 0);
  auto* hyperventilation =
      new CStatusGroup(kHyperventilationGroup, "Hyperventilation", "", 5, 0, 1, static_cast<UINT>(-1), "", 0x000080FF, 7, 1, 0);
  file->AddGroup(start_group);
  file->AddGroup(annotations);
  file->AddGroup(hyperventilation);
  auto* sections = new CStatusGroup(kSampleSectionGroup, GetDefaultGroupName(kSampleSectionGroup), "", 1,
                                    options.ltm ? 1 : 0, 1, static_cast<UINT>(-1), "", 0x0000FF00,
                                    options.ltm ? 7 : 0, options.ltm ? 1 : 0, 0);
  file->AddGroup(sections);

  if (options.sections == 1)
    file->AddStatusItem(new CStatusItem(start_group, 0, at(0), 0, at(0), "", "Aufnahmestart", "", 0x0000FF00, 1));
  for (LONG part = 0; part < options.sections; ++part) {
    const LONG first = part * records / options.sections;
    LONG last = (part + 1) * records / options.sections - 1;
    if (part + 1 < options.sections) --last;
    const LONG begin = first * static_cast<LONG>(perRecord);
    const LONG end = (last + 1) * static_cast<LONG>(perRecord) - 1;
    CString name;
    name.Format("Abschnitt %d", static_cast<int>(part + 1));
    file->AddStatusItem(new CStatusItem(sections, begin, at(begin), end, at(end), "", name, "", 0x0000FF00, 1));
  }
  if (options.eventsEvery > 0) {
    LONG step = static_cast<LONG>(options.eventsEvery * options.rate);
    for (LONG s = step, n = 1; step > 0 && s < samples; s += step, ++n) {
      CString name;
      name.Format("Annotation %d", static_cast<int>(n));
      file->AddStatusItem(new CStatusItem(annotations, s, at(s), s, at(s), "", name, "", 0x00FF0000, 1));
    }
  }
  if (options.staging) {
    CStatusGroup* stages = NewSleepStageGroup(GetDefaultGroupName(StsGroupId::kSleepStages),
                                              GetDefaultGroupDesc(StsGroupId::kSleepStages), 0x00808080, kEpochSeconds);
    file->AddGroup(stages);
    const LONG epoch = static_cast<LONG>(std::lround(kEpochSeconds * options.rate));
    constexpr UINT kUndefined = 9, kAdultStaging = 2;
    LONG epochs = 0;
    for (LONG begin = 0; epoch > 0 && begin + epoch <= samples; begin += epoch, ++epochs) {
      auto* item = new CStatusItem(stages, begin, at(begin), begin + epoch - 1, at(begin + epoch - 1), "",
                                   KvtGetSleepStageName(kUndefined, kAdultStaging), "", 0x00808080, 1);
      item->SetPropertyValueAt("Stage", "9");
      file->AddStatusItem(item);
    }
    CString count;
    count.Format("%d", static_cast<int>(epochs));
    stages->SetGroupPropertyAt("NumEpochs", count);
  }
  LONG hvBegin = samples / 3, hvEnd = 2 * samples / 3 - 1;
  if (hvEnd > hvBegin)
    file->AddStatusItem(new CStatusItem(hyperventilation, hvBegin, at(hvBegin), hvEnd, at(hvEnd), "",
                                        "Hyperventilation", "", 0x000080FF, 1));

  std::mt19937 random(options.seed);
  std::uniform_real_distribution<double> noise(-options.noise, options.noise);
  CFmtSigRec* record = file->CreateCompatibleFmtCapturon();
  for (LONG r = 0; r < records; ++r) {
    LONG first = r * static_cast<LONG>(perRecord);
    record->SetTime(at(first));
    for (UINT c = 0; c < record->GetNumChannels(); ++c) {
      double hertz = 1 + c % 20;
      for (UINT i = 0; i < record->GetNumSamples(c); ++i) {
        double t = (first + static_cast<LONG>(i)) * period;
        record->SetAt(c, i, static_cast<float>(50.0 * std::sin(2 * M_PI * hertz * t) + noise(random)));
      }
    }
    file->MoveTo(r);
    if (!file->Write(record)) {
      std::fprintf(stderr, "sigtool: writing record %d failed (error %d)\n", static_cast<int>(r),
                   static_cast<int>(file->GetIOError()));
      break;
    }
  }
  delete record;
  LONG written = file->GetNumRecords();
  int closed = file->Close();
  Out("%s: %d channels at %u Hz, %d records of %u samples\n", path, static_cast<int>(options.channels),
      options.rate, static_cast<int>(written), perRecord);
  return closed && written == records ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------------------

void ShowObjects(CSigFile* file) {
  const CFileHeader* header = file->GetFileHeader();
  Out("Datei          %s\n", file->GetFileName());
  if (header) {
    Out("Beschreibung   %s\n", header->GetFileDesc().GetString());
    Out("Institution    %s\n", header->GetInstitution().GetString());
    Out("Dateityp       %u\n", header->GetFileType());
    Out("Erstellt       %s\n", header->GetCreationDateTime().AsString(0x11));
    Out("Erstellt von   %s\n", header->GetCreatedBy().GetString());
    Out("Ge\xE4ndert von   %s\n", header->GetLastModifiedBy().GetString());
  }
  if (const CPatientInfo* patient = file->GetPatientInfo()) {
    Out("Patient        %s, %s (%s / %s)\n", patient->GetLastName().GetString(),
        patient->GetFirstName().GetString(), patient->GetPatientId1().GetString(),
        patient->GetPatientId2().GetString());
  }
  Out("Kan\xE4le         %u, %u Abtastwerte je Satz, %.6g Hz, %d S\xE4tze\n", file->GetNumChannels(),
      file->GetSamplesRecord(), file->GetTrueFrequency(), static_cast<int>(file->GetNumRecords()));
  if (const CCalibration* calibration = file->GetCalibration()) {
    Out("Kalibrierung   AD %d..%d = %g..%g V\n", calibration->GetAdMin(), calibration->GetAdMax(),
        calibration->GetVoltMin(), calibration->GetVoltMax());
    for (UINT c = 0; c < calibration->GetNumChannels(); ++c)
      Out("  Kanal %-3u    %.6g je AD-Schritt\n", c, calibration->GetGain(c));
  }
  if (const CPhysicalMontage* physical = file->GetPhysicalMontage()) {
    Out("Montage        %s, %u Elektroden\n", physical->GetMontageName(), physical->GetNumElectrodes());
    for (UINT m = 0; m < physical->GetNumRecordingMontages(); ++m) {
      const CRecordingMontage* recording = physical->GetRecordingMontageAt(static_cast<int>(m));
      Out("  Ableitung    %s, Basis %u Hz\n", recording->GetMontageName(), recording->GetBaseFrequency());
      for (UINT c = 0; c < recording->GetNumChannels(); ++c)
        Out("    %-17s %4u Hz  %-5s %s\n", recording->GetLabel(c), recording->GetFrequency(c),
            KvtGetTraceTypeName(recording->GetType(c)), KvtGetUnitName(recording->GetUnit(c)));
      for (UINT f = 0; f < recording->GetNumReformatedMontages(); ++f) {
        const CReformatedMontage* reformatted = recording->GetReformatedMontageAt(f);
        Out("    Umrechnung %s\n", reformatted->GetMontageName());
        for (UINT c = 0; c < reformatted->GetNumChannels(); ++c)
          Out("      %-17s = %s\n", reformatted->GetLabel(c), reformatted->GetFormula(c));
      }
    }
  }
  Out("Gruppen        %u\n", file->GetNumGroups());
  for (UINT g = 0; g < file->GetNumGroups(); ++g) {
    const CStatusGroup* group = file->GetGroupAt(g);
    Out("  %s  Typ %u  %s\n", group->GetGroupID().GetString(), group->GetGroupType(), group->GetGroupName().GetString());
  }
  Out("Ereignisse     %u\n", file->GetNumStatusItems());
  for (UINT i = 0; i < file->GetNumStatusItems(); ++i) {
    const CStatusItem* item = file->GetStatusItemAt(i);
    Out("  %8d..%-8d %s  %s\n", static_cast<int>(item->GetBeginSample()), static_cast<int>(item->GetEndSample()),
        item->GetGroup() ? item->GetGroup()->GetGroupName().GetString() : "-", item->GetName().GetString());
  }
}

int ShowRecords(CSigFile* file, LONG first, LONG count, bool raw) {
  CRawSigRec* rawRecord = file->CreateCompatibleRawCapturon();
  CFmtSigRec* fmtRecord = file->CreateCompatibleFmtCapturon();
  int result = 0;
  for (LONG r = first; r < first + count && r < file->GetNumRecords(); ++r) {
    file->MoveTo(r);
    if (raw ? !file->Read(rawRecord) : !file->Read(fmtRecord)) {
      std::fprintf(stderr, "sigtool: reading record %d failed (error %d)\n", static_cast<int>(r),
                   static_cast<int>(file->GetIOError()));
      result = 1;
      break;
    }
    CSDateTime time = raw ? rawRecord->GetTime() : fmtRecord->GetTime();
    Out("Satz %d  %s\n", static_cast<int>(r), time.AsString(0x11));
    for (UINT c = 0; c < file->GetNumChannels(); ++c) {
      Out("  %3u:", c);
      UINT n = raw ? rawRecord->GetNumSamples(c) : fmtRecord->GetNumSamples(c);
      for (UINT i = 0; i < n; ++i) {
        if (raw)
          Out(" %d", rawRecord->GetAt(c, i));
        else
          Out(" %.2f", fmtRecord->GetAt(c, i));
      }
      Out("\n");
    }
  }
  delete rawRecord;
  delete fmtRecord;
  return result;
}

// The error code of an exception raised while a recording is read, as the signal files report theirs:
// 11 a damaged archive, 14 out of memory, 87 an invalid argument, a file error's system code, else -1.
LONG CodeOf(const CException* e) {
  if (e->IsKindOf(RUNTIME_CLASS(CArchiveException))) return ERROR_BAD_FORMAT;
  if (e->IsKindOf(RUNTIME_CLASS(CMemoryException))) return ERROR_OUTOFMEMORY;
  if (e->IsKindOf(RUNTIME_CLASS(CInvalidArgException))) return ERROR_INVALID_PARAMETER;
  if (e->IsKindOf(RUNTIME_CLASS(CFileException))) return static_cast<const CFileException*>(e)->m_lOsError;
  return -1;
}

int Show(const char* path, LONG first, LONG count, bool raw) {
  LONG error = 0;
  CSigFile* file = CSigFile::Open(path, 1, &error, 0);
  if (file == nullptr) {
    std::fprintf(stderr, "sigtool: cannot open %s (error %d)\n", path, static_cast<int>(error));
    return 1;
  }
  int result = 1;
  try {
    ShowObjects(file);
    result = ShowRecords(file, first, count, raw);
  } catch (CException* e) {
    CString text = e->GetErrorText();
    std::fprintf(stderr, "sigtool: cannot show %s: %s (error %d)\n", path,
                 text.IsEmpty() ? "failure while reading" : platform::Cp1252ToUtf8(text.GetString()).c_str(),
                 static_cast<int>(CodeOf(e)));
    e->Delete();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "sigtool: cannot show %s: out of memory (error %d)\n", path, ERROR_OUTOFMEMORY);
  }
  file->Close();
  return result;
}

bool Number(const char* text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text, &end);
  return end != text && *end == '\0';
}

int Run(int argc, char** argv) {
  if (argc < 3) return Usage();
  KvtSetAssertHook(&ReportAssertion);
  std::string command = argv[1];
  std::string path = platform::Utf8ToCp1252(argv[2]);
  if (command == "create") {
    CreateOptions options;
    for (int i = 3; i < argc; ++i) {
      if (std::string(argv[i]) == "--ltm") {
        options.ltm = true;
        continue;
      }
      if (std::string(argv[i]) == "--staging") {
        options.staging = true;
        continue;
      }
      if (std::string(argv[i]) == "--map-electrodes") {
        options.mapElectrodes = true;
        continue;
      }
      double value = 0;
      if (i + 1 >= argc || !Number(argv[i + 1], &value) || value < 0) return Usage();
      std::string option = argv[i++];
      if (option == "--channels" && value >= 1 && value <= 128)
        options.channels = static_cast<UINT>(value);
      else if (option == "--rate" && value >= 1 && value <= 65535)
        options.rate = static_cast<UINT>(value);
      else if (option == "--seconds" && value > 0)
        options.seconds = value;
      else if (option == "--noise")
        options.noise = value;
      else if (option == "--events-every")
        options.eventsEvery = value;
      else if (option == "--seed")
        options.seed = static_cast<unsigned>(value);
      else if (option == "--sections" && value >= 1 && value <= 100000 && value == std::floor(value))
        options.sections = static_cast<LONG>(value);
      else
        return Usage();
    }
    return Create(path.c_str(), options);
  }
  if (command == "show") {
    LONG first = 0, count = 1;
    bool raw = false;
    for (int i = 3; i < argc; ++i) {
      std::string option = argv[i];
      if (option == "--raw") {
        raw = true;
      } else if (option == "--records" && i + 1 < argc) {
        const char* range = argv[++i];
        char* end = nullptr;
        first = std::strtol(range, &end, 10);
        if (end == range || first < 0) return Usage();
        if (*end == ':') {
          const char* countText = end + 1;
          count = std::strtol(countText, &end, 10);
          if (end == countText || count < 0) return Usage();
        }
        if (*end != '\0') return Usage();
      } else {
        return Usage();
      }
    }
    return Show(path.c_str(), first, count, raw);
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever escapes the commands still ends with a message and exit code 1, never with an abort.
  try {
    return Run(argc, argv);
  } catch (CException* e) {
    std::fprintf(stderr, "sigtool: unexpected failure (error %d)\n", static_cast<int>(CodeOf(e)));
    e->Delete();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sigtool: unexpected failure: %s (error -1)\n", e.what());
  }
  return 1;
}
