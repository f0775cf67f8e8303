// The header of a new legacy recording, filled from the recording model, and the entry of its montage in
// the DOS products' montage file. Only recordings the format can hold are accepted: one sampling frequency,
// at most 64 channels, a 12-bit or 8-bit AD range and a calibration of one common step with per-channel
// deviations below 100 percent. Nothing here writes the ".EEG" file; the montage file may already hold the
// new montage when a later step fails.
#include <cmath>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/ui/dialog.h"
#include "wavestore/files/wavestoremodule.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/formats/dos/dosconv.h"
#include "wavestore/formats/dos/dosmtgfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"

namespace {

constexpr char kDosWriteUnit[] = "doswrite";

// String ids of the writer's messages.
constexpr UINT IDS_CALIBRATION_INCOMPATIBLE = 12;
constexpr UINT IDS_AD_RANGE = 13;
constexpr UINT IDS_MONTAGE_FILE_FULL = 14;
constexpr UINT IDS_FREQUENCY_INCOMPATIBLE = 15;

// Two digits at most, because a short name has 3 characters: one letter and a number up to 99.
constexpr int kMaxShortNumber = 99;
constexpr char kMontageFileName[] = "CVT";
constexpr char kTitleLine[] = "--------------.-------\n";
// The text after the 7-character pair on each channel line. The first channel's line has "T0"
// where the others have "-0".
constexpr char kFirstTrace[] = "IIEE T0 -1 00 -01,-01 -01,-01 -01,-01 000,000";
constexpr char kOtherTrace[] = "IIEE -0 -1 00 -01,-01 -01,-01 -01,-01 000,000";

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void ShowError(const CString& text) { AfxMessageBox(text, MB_OK | MB_ICONERROR); }

char* Field(HDR* hdr, unsigned offset) { return reinterpret_cast<char*>(hdr->bytes + offset); }

// A text into a field; a longer text is cut and its last kept character replaced by "~".
void PutCut(HDR* hdr, unsigned offset, size_t width, const CString& text) {
  dosfmt::PutText(Field(hdr, offset), width, text, false);
  // A text of exactly the field's width is complete and gets no "~".
  if (static_cast<size_t>(text.GetLength()) > width) hdr->bytes[offset + width - 1] = '~';
}

// The 7-character pair text of a montage file channel line: "E1 -E2  ".
CString PairText(const CString& e1, const CString& e2) {
  CString text;
  text.Format("%-3s-%s", e1.GetString(), e2.GetString());
  while (text.GetLength() < 7) text += ' ';
  return text.Left(7);
}

// Appends the montage block; false when the file cannot be written.
bool AppendMontage(const CString& path, const CString& name, const std::vector<CString>& pairs, bool bipolar) {
  try {
    CStdioFile file;
    // Asked before Open, because modeCreate makes the file and the question would then come too
    // late. The answer decides both whether the old content is kept and whether the title line is
    // written.
    const bool exists = KvtCheckFileExist(path) != 0;
    CFileException error;
    if (!file.Open(path, CFile::modeWrite | CFile::modeCreate | (exists ? static_cast<UINT>(CFile::modeNoTruncate) : 0u) |
                             CFile::shareDenyWrite | CFile::typeText,
                   &error))
      return false;
    file.SeekToEnd();
    if (!exists) file.WriteString(kTitleLine);
    CString head;
    const int channels = static_cast<int>(pairs.size());
    // The channel count is written with two digits, so 8 channels give "a.08ref".
    // SearchMontageFile relies on this layout: the count starts at the third character and a head
    // line is shorter than 9 characters.
    if (channels < 10)
      head.Format("%s%d%d%s\n", name.GetString(), 0, channels, bipolar ? "bip" : "ref");
    else
      head.Format("%s%d%s\n", name.GetString(), channels, bipolar ? "bip" : "ref");
    file.WriteString(head);
    for (size_t c = 0; c < pairs.size(); ++c)
      file.WriteString(pairs[c] + (c == 0 ? kFirstTrace : kOtherTrace) + "\n");
    // Closed inside the try block, because buffered text may be written only now and a failure
    // must still come back as false.
    file.Close();
  } catch (CException* e) {
    e->Delete();
    return false;
  }
  return true;
}

}  // namespace

// Walks the file montage by montage. A head line gives a channel count, and that many lines are
// skipped unless name and count both match; then the pairs are compared in order. The same name
// with another channel count is a different montage and does not end the search.
dosfmt::MontageSearch dosfmt::SearchMontageFile(const CString& path, const CString& name,
                                                const std::vector<CString>& pairs) {
  constexpr int kHeadLinesWhenFull = 20;
  dosfmt::MontageFile file;
  CString line;
  // The first line is the title and is passed over. A file that cannot be opened counts as
  // kAbsent, which leads WtoDMontages to AppendMontage, where the file is created.
  if (!file.Open(path) || !file.Next(&line)) return dosfmt::MontageSearch::kAbsent;
  int heads = 0;
  const LONG channels = static_cast<LONG>(pairs.size());
  while (file.Next(&line)) {
    LONG count = 0;
    if (line.GetLength() < 9) {
      // The twentieth head line ends the search before its name is compared, so no more than 19
      // montages are looked at.
      if (++heads >= kHeadLinesWhenFull) return dosfmt::MontageSearch::kFull;
      count = line.GetLength() > 2 ? dosfmt::ParseInt(line.GetString() + 2, line.GetLength() - 2) : 0;
      if (line.Left(2).CompareNoCase(name) == 0 && count == channels) {
        // Case is ignored here too. A file that ends within the block gives kOther, just as a
        // differing pair does.
        for (const CString& pair : pairs)
          if (!file.Next(&line) || line.Left(7).CompareNoCase(pair) != 0) return dosfmt::MontageSearch::kOther;
        return dosfmt::MontageSearch::kSame;
      }
    } else if (line[7] == '.') {
      count = line.GetLength() > 10 ? dosfmt::ParseInt(line.GetString() + 10, line.GetLength() - 10) : 0;
    }
    // Steps over the channel lines, so that the outer loop reads the next head line and not the
    // inside of a montage.
    for (LONG i = 0; i < count && file.Next(&line); ++i) {
    }
  }
  return dosfmt::MontageSearch::kAbsent;
}

// The folder comes from the settings file; if the file, the key or its value is missing, the user
// path takes its place.
CString CDosFileConverter::ConverterMontageFilePath(const CString& name) {
  CFileProfile settings;
  CString folder;
  if (!settings.Open(CString(KvtGetUserPath()) + "doscfg.ini", 1) ||
      !settings.Read("Korvanta Initialization", "KvCoPath", folder) || folder.IsEmpty())
    folder = KvtGetUserPath();
  return dosfmt::MontageFilePath(folder, name);
}

int CDosFileConverter::WtoDFileHeader(const CFileHeader* header, HDR* hdr) {
  const CSDateTime created = header->GetCreationDateTime();
  const UINT month = created.GetMonth(), day = created.GetDay(), hour = created.GetHour();
  // Milliseconds are cut to tenths, not rounded: 987 gives 9, so the second does not need a carry.
  const UINT minute = created.GetMinute(), second = created.GetSecond(), tenths = created.GetMilliSecond() / 100;
  KVT_ASSERT(month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 && minute <= 59 && second <= 59 &&
                 tenths <= 9,
             kDosWriteUnit);
  CString date, time;
  // The month is checked again for the table index, so a bad month cannot read outside kMonths.
  // The texts fill their fields exactly: "Jan 05, 1999" has 12 characters and " 14:03:09.5" has
  // 11.
  date.Format("%s %02u, %04u", kMonths[(month >= 1 && month <= 12 ? month : 1) - 1], day, created.GetYear());
  time.Format(" %02u:%02u:%02u.%01u", hour, minute, second, tenths);
  dosfmt::PutText(Field(hdr, dosfmt::kDate), 12, date, false);
  dosfmt::PutText(Field(hdr, dosfmt::kTime), 11, time, false);
  hdr->type = 1;
  return 1;
}

int CDosFileConverter::WtoDPtntInfo(const CPatientInfo* patient, HDR* hdr) {
  PutCut(hdr, dosfmt::kPatientName, 18, patient->GetLastName() + ", " + patient->GetFirstName());
  PutCut(hdr, dosfmt::kPatientId, 12, patient->GetPatientId1());
  PutCut(hdr, dosfmt::kComment, 30, patient->GetComment());
  return 1;
}

// Must run before WtoDMontages, which reads the channel count back from the header. An unsupported
// AD range, mixed frequencies or an unfitting calibration are reported to the user before 0 is
// returned; a wrong channel count returns 0 without a message.
int CDosFileConverter::WtoDCalibration(const CCalibration* calibration, HDR* hdr, const CRecordingMontage* montage) {
  const UINT base = montage->GetBaseFrequency();
  const UINT channels = calibration->GetNumChannels();
  KVT_ASSERT(channels >= 1 && channels <= dosfmt::kMaxChannels && montage->GetNumChannels() == channels, kDosWriteUnit);
  if (channels < 1 || channels > dosfmt::kMaxChannels || montage->GetNumChannels() != channels) return 0;
  dosfmt::PutU16(hdr->bytes + dosfmt::kFrequency, static_cast<WORD>(base));
  dosfmt::PutU16(hdr->bytes + dosfmt::kChannels, static_cast<WORD>(channels));
  // The lower AD limit tells the sample width: -2048 is the minimum of 12 bits, -128 that of 8
  // bits.
  if (calibration->GetAdMin() == -2048) {
    dosfmt::PutU16(hdr->bytes + dosfmt::kStorage, 12);
  } else if (calibration->GetAdMin() == -128) {
    dosfmt::PutU16(hdr->bytes + dosfmt::kStorage, 8);
  } else {
    ShowError(WavestoreLoadString(IDS_AD_RANGE));
    return 0;
  }
  for (UINT c = 0; c < channels; ++c) {
    if (montage->GetFrequency(c) != base) {
      ShowError(WavestoreLoadString(IDS_FREQUENCY_INCOMPATIBLE));
      return 0;
    }
  }
  // Clears the step and both deviation tables first: channels 0 to 31 have their bytes at 161 to
  // 192, channels 32 to 63 at 258 to 289. Entries beyond the channel count therefore stay 0.
  memset(hdr->bytes + dosfmt::kCalibrationStep, 0, 4);
  memset(hdr->bytes + 161, 0, 32);
  memset(hdr->bytes + 258, 0, 32);
  dosfmt::PutU16(hdr->bytes + 494, 0);
  dosfmt::PutU16(hdr->bytes + 496, 0);

  std::vector<double> gains(channels);
  std::vector<int> deviations(channels);
  // Each pass tries a narrower set of channels, and the first set that fits one common step wins.
  // Pass 0 takes every unit, pass 1 only units 1, 2 and 3, and pass 2 only unit 1 on channels of
  // type 1 or 2. Channels left out get deviation 0 and do not influence the step.
  for (int pass = 0; pass < 3; ++pass) {
    // Which channels take part in this pass, and the factor of their unit to millivolts.
    bool computable = true;
    for (UINT c = 0; c < channels; ++c) {
      const UINT unit = montage->GetUnit(c), type = montage->GetType(c);
      double factor = 0.0;
      if (unit == 1 && (pass < 2 || type == 1 || type == 2))
        factor = 1000.0;
      else if (unit == 2 && pass < 2)
        factor = 1.0;
      else if (unit == 3 && pass < 2)
        factor = 0.001;
      else if (unit != 1 && unit != 2 && unit != 3 && pass == 0)
        factor = 0.001;
      // A gain of 0 marks a channel as not taking part, and the loops below skip it by that value.
      gains[c] = 0.0;
      if (factor == 0.0) continue;
      LONG ad1, ad2;
      float volts1, world1, volts2, world2;
      calibration->GetCalibPoints(c, ad1, volts1, world1, ad2, volts2, world2);
      // Two points at the same world value give no gain: the pass cannot describe this channel.
      if (world2 == world1) {
        computable = false;
        break;
      }
      // AD steps per millivolt, from the slope between the two calibration points. With unit 2,
      // points 1 apart in world value and 200 AD steps apart give 200.
      gains[c] = (calibration->VoltToAd(volts2) - calibration->VoltToAd(volts1)) * factor / (world2 - world1);
    }
    if (!computable) continue;
    UINT taking = 0;
    double sum = 0.0;
    for (UINT c = 0; c < channels; ++c) {
      if (gains[c] == 0.0) continue;
      ++taking;
      sum += gains[c];
    }
    // Guards the divisions by the number of channels and by the mean; gains of opposite sign can
    // cancel to 0.
    if (taking == 0 || sum == 0.0) continue;
    const double mean = sum / taking;
    // The header holds a whole-number step, so the mean is rounded, with 1 as the smallest value.
    // What the rounding loses goes into baseDeviation and from there into each channel's
    // percentage.
    const LONG step = std::max<LONG>(1, std::lround(mean));
    const double baseDeviation = (mean / step - 1.0) * 100.0;
    bool fits = true;
    for (UINT c = 0; c < channels && fits; ++c) {
      deviations[c] = 0;
      if (gains[c] == 0.0) continue;
      // Rounded to whole percent of the step. Gains 10 and 11 have mean 10.5 and step 11;
      // baseDeviation is about -4.5, so the deviations become -9 and 0, and 11 less 9 percent is
      // 10.01.
      const double d = std::floor((gains[c] / mean - 1.0) * 100.0 + baseDeviation + 0.5);
      // The limit keeps deviations within -99 to 99, which fits the signed byte they are stored
      // in.
      if (d <= -100.0 || d >= 100.0) fits = false;
      else deviations[c] = static_cast<int>(d);
    }
    if (!fits) continue;
    dosfmt::PutU32(hdr->bytes + dosfmt::kCalibrationStep, static_cast<DWORD>(step));
    for (UINT c = 0; c < channels; ++c)
      hdr->bytes[c < 32 ? 161 + c : 258 + c - 32] = static_cast<BYTE>(static_cast<signed char>(deviations[c]));
    // The volt range is stored as a whole number with its fraction dropped. WtoDSetHdrParm leaves
    // these bytes alone.
    const double span = static_cast<double>(calibration->GetVoltMax()) - calibration->GetVoltMin();
    dosfmt::PutU16(hdr->bytes + 496, static_cast<WORD>(static_cast<int>(span)));
    return 1;
  }
  ShowError(WavestoreLoadString(IDS_CALIBRATION_INCOMPATIBLE));
  return 0;
}

// Takes only the first recording montage. It builds short electrode names, then looks for a
// montage with the same pairs in the montage file or appends one, and leaves its name in the
// header.
int CDosFileConverter::WtoDMontages(const CPhysicalMontage* physical, HDR* hdr) {
  const CRecordingMontage* montage = physical->GetNumRecordingMontages() > 0 ? physical->GetRecordingMontageAt(0) : nullptr;
  const UINT channels = dosfmt::GetU16(hdr->bytes + dosfmt::kChannels);
  KVT_ASSERT(montage != nullptr && channels >= 1 && channels <= dosfmt::kMaxChannels &&
                 channels <= montage->GetNumChannels(),
             kDosWriteUnit);
  if (montage == nullptr || channels < 1 || channels > dosfmt::kMaxChannels || channels > montage->GetNumChannels())
    return 0;

  // Short names of 3 characters; electrodes that share their first three characters with an earlier
  // channel's electrode of another name are numbered (EMG1, EMG2 -> EM1, EM2).
  std::vector<CString> full[2], shortName[2];
  for (UINT i = 0; i < channels; ++i) {
    full[0].push_back(montage->GetElectrodeName1(i));
    full[1].push_back(montage->GetElectrodeName2(i));
    shortName[0].push_back(full[0].back().Left(3));
    shortName[1].push_back(full[1].back().Left(3));
  }
  // Looks at both electrodes of the earlier channels, so a new number does not collide with a name
  // in the other column.
  auto usedBefore = [&](UINT i, const CString& candidate) {
    for (UINT k = 0; k < i; ++k)
      if (shortName[0][k] == candidate || shortName[1][k] == candidate) return true;
    return false;
  };
  for (UINT i = 0; i < channels; ++i) {
    bool renamed = false;
    for (int e = 0; e < 2 && !renamed; ++e) {
      for (UINT k = 0; k < i && !renamed; ++k) {
        if (full[e][k].Left(3) != full[e][i].Left(3) || full[e][k] == full[e][i]) continue;
        // The earlier electrode gets its "1" at the first clash only; if it already has a number,
        // its short name differs from the plain prefix and is kept.
        if (shortName[e][k] == full[e][k].Left(3)) shortName[e][k] = full[e][k].Left(2) + "1";
        for (int l = 2; l <= kMaxShortNumber && !renamed; ++l) {
          CString candidate;
          // From 10 on one letter gives way to the second digit, so the name stays at 3
          // characters: EM9 is followed by E10.
          candidate.Format("%s%d", shortName[e][k].Left(l < 10 ? 2 : 1).GetString(), l);
          if (usedBefore(i, candidate)) continue;
          shortName[e][i] = candidate;
          renamed = true;
        }
        KVT_ASSERT(renamed, kDosWriteUnit);
        if (!renamed) return 0;
      }
    }
  }
  bool bipolar = false;
  std::vector<CString> pairs;
  for (UINT i = 0; i < channels; ++i) {
    // One second electrode shared by all channels makes the montage "ref"; a single differing one
    // makes it "bip".
    bipolar = bipolar || shortName[1][i] != shortName[1][0];
    pairs.push_back(PairText(shortName[0][i], shortName[1][i]));
  }

  const CString path = ConverterMontageFilePath(kMontageFileName);
  CString name = "a.";
  // Each name tried but the last is a montage of the file: the loop ends at the file's head lines.
  for (;;) {
    // Written before the search, so that on success the header already holds the name that was
    // found or appended.
    dosfmt::PutText(Field(hdr, dosfmt::kMontageName), 2, name, false);
    dosfmt::PutText(Field(hdr, dosfmt::kMontageFile), 4, kMontageFileName, true);
    switch (dosfmt::SearchMontageFile(path, name, pairs)) {
      case dosfmt::MontageSearch::kAbsent:
        return AppendMontage(path, name, pairs, bipolar) ? 1 : 0;
      case dosfmt::MontageSearch::kSame:
        return 1;
      case dosfmt::MontageSearch::kOther:
        // The name is taken by other pairs, so the next letter is tried: "a.", "b." and so on.
        // With at most 19 montages compared, the letter does not go beyond "t".
        name.SetAt(0, static_cast<char>(name[0] + 1));
        break;
      case dosfmt::MontageSearch::kFull: {
        CString text;
        text.Format(WavestoreLoadString(IDS_MONTAGE_FILE_FULL), path.GetString());
        ShowError(text);
        return 0;
      }
    }
  }
}

// Fills in the fixed fields and clears the rest by offset. The ranges are chosen around the fields
// the other steps have written, so widening one can erase the calibration.
int CDosFileConverter::WtoDSetHdrParm(HDR* hdr) {
  BYTE* b = hdr->bytes;
  memset(b + dosfmt::kSystemTag, 0, 9);
  memcpy(b + dosfmt::kSystemTag, "SVQ/DET", 7);
  b[234] = 0;
  b[193] = 'C';
  b[194] = 1;
  dosfmt::PutU16(b + 228, 1);
  memcpy(b + dosfmt::kVersion, "Ver 8.0", 7);
  b[254] = '-';
  b[255] = '-';
  dosfmt::PutU32(b + 204, 0);
  for (unsigned offset : {210u, 213u, 215u, 217u, 219u, 256u}) dosfmt::PutU16(b + offset, 0);
  // The calibration's fields at 494 to 497 (written by WtoDCalibration before) stay: the volt range is
  // what a reader of the recording calibrates with.
  memset(b + 290, 0, 494 - 290);
  memset(b + 498, 0, 512 - 498);
  memset(b + 512, 0, 256);
  return 1;
}
