// The montages and the calibration of a legacy recording: the DOS products' montage file ".MTG", the
// settings file "doscfg.ini" and the calibration labels of the ".LBL".
//
// Montage file: a title line, then montage blocks. A head line (under 9 characters) holds the montage name
// (characters 0-1) and its line count (from character 2). A channel line holds electrode 1 (characters 0-2),
// electrode 2 (4-6) and the colour index (18-19); reformatted blocks follow a montage's channel lines, each
// introduced by a line whose character 7 is a point (name at 8-9, line count from 10). Lines are read up to
// 79 characters.
#include <algorithm>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/file.h"
#include "wavestore/formats/dos/dosbytes.h"
#include "wavestore/formats/dos/dosconv.h"
#include "wavestore/formats/dos/dosmtgfile.h"
#include "wavestore/formats/dos/dospositions.h"
#include "wavestore/formats/dos/dosside.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace {

constexpr char kDosConvMtgUnit[] = "dosconvmtg";
constexpr char kAverageMark = 5;


struct Position {
  const char* name;
  double a, b, c;
};
const Position kPositions[] = {
    {"A1", -1, 120, 180}, {"A2", -1, 120, 0},    {"C3", 1, 45, 180},     {"C4", 1, 45, 0},
    {"CZ", 1, 0, 0},      {"EOGL", -1, 0, 0},    {"EOGR", -1, 0, 0},     {"F3", 1, 64, 129.1},
    {"F4", 1, 64, 50.9},  {"F7", 1, 90, 144},    {"F8", 1, 90, 36},      {"FZ", 1, 45, 90},
    {"FP1", 1, 90, 108},  {"FP2", 1, 90, 72},    {"FPZ", 1, 90, 90},     {"O1", 1, 90, 252},
    {"O2", 1, 90, 288},   {"OZ", 1, 90, 270},    {"P3", 1, 64, 230.9},   {"P4", 1, 64, 309.1},
    {"PZ", 1, 45, 270},   {"SP1", -1, 0, 0},     {"SP2", -1, 0, 0},      {"T3", 1, 90, 180},
    {"T4", 1, 90, 0},     {"T5", 1, 90, 216},    {"T6", 1, 90, 324},
};

const CPolar3D kNoPosition(-1, 0, 0);

CString TrimRight(CString text) {
  int end = text.GetLength();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.Left(end);
}

CString Trim(const CString& text) {
  int begin = 0;
  while (begin < text.GetLength() && text[begin] == ' ') ++begin;
  return TrimRight(text.Mid(begin));
}

LONG IntAt(const CString& line, int from, int count = 32) {
  if (from >= line.GetLength()) return 0;
  return dosfmt::ParseInt(line.GetString() + from, static_cast<size_t>(std::min(count, line.GetLength() - from)));
}

DWORD ColourOf(const CString& line) {
  return dosfmt::ColourOfIndex(line.GetLength() < 20 ? 0 : IntAt(line, 18, 2));
}

struct ChannelLine {
  CString text;
  CString e1, e2;  // as parsed, numeric names renamed
};

bool IsNumeric(const CString& name) {
  const LONG value = dosfmt::ParseInt(name.GetString(), static_cast<size_t>(name.GetLength()));
  return value >= 1 && value <= 999;
}

// Puts a letter before the numeric electrode names: the first letter from z down that gives no name which a
// non-numeric electrode of the montage has (the letter is kept in *letterOut, 0 when no name is numeric).
// false when the letters run out.
bool RenameNumeric(std::vector<ChannelLine>& lines, char* letterOut) {
  std::vector<CString> names;
  bool renamed = false;
  *letterOut = 0;
  for (const ChannelLine& l : lines)
    for (const CString* e : {&l.e1, &l.e2})
      if (!IsNumeric(*e)) names.push_back(*e);
      else renamed = true;
  if (!renamed) return true;
  int n = 0;
  for (bool again = true; again;) {
    again = false;
    const char letter = static_cast<char>('z' - n);
    for (const ChannelLine& l : lines) {
      bool advanced = false;
      for (const CString* e : {&l.e1, &l.e2}) {
        if (!IsNumeric(*e)) continue;
        const CString candidate = letter + *e;
        for (const CString& name : names) {
          if (name != candidate) continue;
          if (n == 25) return false;
          ++n;
          advanced = true;
        }
      }
      if (advanced) {
        again = true;
        break;
      }
    }
  }
  const char letter = static_cast<char>('z' - n);
  for (ChannelLine& l : lines)
    for (CString* e : {&l.e1, &l.e2})
      if (IsNumeric(*e)) *e = letter + *e;
  *letterOut = letter;
  return true;
}

// An electrode field of a line: cut at 3 characters, trailing blanks removed, a numeric name renamed with
// the letter (none when 0).
CString Electrode(const CString& field, char letter) {
  const CString name = TrimRight(field.Left(3));
  return letter != 0 && IsNumeric(name) ? letter + name : name;
}

// The label and formula of a reformatted channel line; `letter` is that of the renamed numeric electrodes
// (0: none were renamed).
CString ReformattedText(const CString& line, char letter) {
  CString text;
  if (letter != 0) {
    text = Electrode(line, letter) + "-" + Electrode(line.Mid(4), letter);
  } else {
    text = line.Left(7);
  }
  text = TrimRight(text);
  if (text.GetLength() > 0 && text[text.GetLength() - 1] == '-') text = text.Left(text.GetLength() - 1);
  const int dash = text.Find('-');
  if (dash < 0) return text;
  const bool cutBefore = line.Mid(21, 2) == "00", cutFrom = line.Mid(24, 2) == "00";
  KVT_ASSERT(!(cutBefore && cutFrom), kDosConvMtgUnit);
  if (cutBefore && cutFrom) return text;
  if (cutBefore) return text.Mid(dash);
  if (cutFrom) return text.Left(dash);
  return text;
}

}  // namespace

bool dosfmt::PlaceStandardElectrodes(CPhysicalMontage& montage) {
  bool positioned = false;
  for (UINT i = 0; i < montage.GetNumElectrodes(); ++i) {
    CString upper = montage.GetElectrodeName(i);
    upper.MakeUpper();
    CPolar3D position = kNoPosition;
    for (const Position& p : kPositions)
      if (upper == p.name) {
        position = CPolar3D(p.a, p.b, p.c);
        positioned = true;
      }
    montage.SetElectrodePosition(i, position);
  }
  return positioned;
}

int CDosFileConverter::ReadMontagesCalibration(CPhysicalMontage** montage, CCalibration** calibration) {
  *calibration = nullptr;
  CPhysicalMontage* physical = new CPhysicalMontage("ra", 1);
  *montage = physical;
  CRecordingMontage* recording = physical->CreateRecordingMontage();
  if (!ReadHeader()) return 0;
  const UINT frequency = dosfmt::GetFrequency(m_hdr);
  recording->SetBaseFrequency(frequency);
  const CString name = dosfmt::GetText(m_hdr.bytes + dosfmt::kMontageName, 2);
  const UINT channels = dosfmt::GetChannels(m_hdr);

  CFileProfile settings;
  const bool haveSettings = settings.Open(CString(KvtGetUserPath()) + "doscfg.ini", 1) != 0;

  // The montage in the DOS products' montage file (header type 1 only).
  dosfmt::MontageFile file;
  std::vector<ChannelLine> lines;
  bool found = false;
  CString folder;
  if (m_hdr.type == 1 && haveSettings && settings.Read("Korvanta Initialization", "KvCoPath", folder) &&
      !folder.IsEmpty()) {
    const CString path = dosfmt::MontageFilePath(folder, dosfmt::GetText(m_hdr.bytes + dosfmt::kMontageFile, 4));
    CString line;
    if (file.Open(path) && file.Next(&line)) {
      while (!found && file.Next(&line)) {
        LONG count;
        if (line.GetLength() > 7 && line[7] == '.') {
          count = IntAt(line, 10);
        } else {
          count = IntAt(line, 2);
          found = line.GetLength() < 9 && line.Left(2).CompareNoCase(name) == 0 &&
                  count == static_cast<LONG>(channels);
          if (found) break;
        }
        for (LONG i = 0; i < count && file.Next(&line); ++i) {
        }
      }
      for (UINT c = 0; found && c < channels; ++c) {
        ChannelLine l;
        if (!file.Next(&l.text)) break;
        l.e1 = Electrode(l.text, 0);
        l.e2 = Electrode(l.text.Mid(4), 0);
        lines.push_back(l);
      }
      // A block that the file ends inside is no montage of the recording: its channels would not be the
      // header's, which the records and the calibration are laid out for.
      if (lines.size() < channels) {
        found = false;
        lines.clear();
      }
    }
  }

  char letter = 0;
  if (found) {
    if (!RenameNumeric(lines, &letter)) return 0;
    int counter = 0;
    for (const ChannelLine& l : lines) {
      physical->AddElectrode(l.e1, kNoPosition);
      physical->AddElectrode(l.e2, kNoPosition);
      const DWORD colour = ColourOf(l.text);
      if (recording->AddChannel(l.e1, l.e2, 1, 1, frequency, colour, 0, "")) continue;
      // The pair exists already: electrode 1 takes a number, the next one while another line of the file
      // already has the numbered pair ("A11" stands beside "A1" followed by 1). A numbered electrode that is
      // new to the montage makes a new pair, so one try per line of the montage is enough.
      int added = 0;
      for (size_t tries = 0; !added && tries <= lines.size(); ++tries) {
        CString e1;
        e1.Format("%s%d", l.e1.GetString(), ++counter);
        physical->AddElectrode(e1, kNoPosition);
        added = recording->AddChannel(e1, l.e2, 1, 1, frequency, colour, 0, "");
      }
      KVT_ASSERT(added, kDosConvMtgUnit);
    }
  } else {
    physical->AddElectrode("ref", kNoPosition);
    for (UINT c = 1; c <= channels; ++c) {
      CString electrode;
      electrode.Format("C%2.2u", c);
      physical->AddElectrode(electrode, kNoPosition);
      recording->AddChannel(electrode, "ref", 1, 1, frequency, 0x000000, 0, "");
    }
  }
  recording->SetMontageName(name);

  // Trace types of "doscfg.ini": "TRACE<n>" = label, type.
  UINT traces = 0;
  if (haveSettings && settings.Read("Trace Properties", "NUMTRACES", traces) && traces != 0) {
    for (UINT c = 0; c < recording->GetNumChannels(); ++c) {
      const CString e1 = recording->GetElectrodeName1(c), e2 = recording->GetElectrodeName2(c);
      CString label = Trim(e1);
      if (!Trim(e2).IsEmpty()) label += "-" + Trim(e2);
      for (UINT t = 1; t <= traces; ++t) {
        CString key;
        key.Format("TRACE%u", t);
        CStringArray items;
        if (!settings.Read("Trace Properties", key, items) || items.GetSize() != 2 ||
            Trim(items[0]).CompareNoCase(label) != 0)
          continue;
        const UINT type = static_cast<UINT>(dosfmt::ParseInt(items[1], static_cast<size_t>(items[1].GetLength())));
        if (type != recording->GetType(c))
          recording->ReplaceChannelConfirmed(c, e1, e2, type, recording->GetUnit(c), recording->GetFrequency(c),
                                             recording->GetColor(c), recording->GetUnderSamplingMethod(c),
                                             recording->GetPreprocessing(c));
        break;
      }
    }
  }

  if (!ReadCalibration(calibration, physical)) return 0;

  // Reformatted blocks after the montage's channel lines.
  CString head;
  while (found && file.Next(&head)) {
    if (!(head.GetLength() > 7 && head[7] == '.')) break;
    CReformatedMontage* reformatted = recording->CreateReformatedMontage();
    CString blockName = head.Mid(8, 2);
    const bool average = blockName.GetLength() > 0 && blockName[0] == kAverageMark;
    if (average) blockName = "a" + blockName.Mid(1);
    reformatted->SetMontageName(blockName);
    std::vector<CString> block;
    const LONG count = IntAt(head, 10);
    CString line;
    for (LONG i = 0; i < count && file.Next(&line); ++i) block.push_back(line);
    if (average) {
      CString sum;
      int used = 0;
      for (size_t k = 0; k < block.size() && k < recording->GetNumChannels(); ++k) {
        if (block[k].GetLength() < 10 || (block[k][9] != 'i' && block[k][9] != 'I')) continue;
        if (used++ > 0) sum += "+";
        sum += recording->GetElectrodeName1(static_cast<UINT>(k));
      }
      CString formula("0");
      if (used > 0) formula.Format("(%s)/%d", sum.GetString(), used);
      reformatted->AddGlobal("avg", formula);
    }
    for (const CString& l : block) {
      if (l.IsEmpty() || l[0] == ' ') continue;
      const CString text = ReformattedText(l, letter);
      reformatted->AddChannel(text, text, ColourOf(l));
    }
  }

  // Electrode positions: map type 1 when an electrode has one.
  const bool positioned = dosfmt::PlaceStandardElectrodes(*physical);
  physical->SetMapType(positioned ? 1 : 0);
  return 1;
}

int CDosFileConverter::ReadCalibration(CCalibration** calibration, CPhysicalMontage* montage) {
  CCalibration* made = new CCalibration;
  *calibration = made;
  if (!ReadHeader()) return 0;
  const bool twelveBits = dosfmt::GetStorageBits(m_hdr) == 12;
  const short adMin = twelveBits ? -2048 : -128, adMax = twelveBits ? 2047 : 127;
  const double adSpan = adMax - adMin + 1;
  const WORD range = dosfmt::GetU16(m_hdr.bytes + 496);
  // The volt range of the calibration, and the one of the volt-only channels (from the range alone).
  const float rangeMin = range != 0 ? -range / 2.0f : -10.0f, rangeMax = range != 0 ? range / 2.0f : 10.0f;
  const float voltMin = m_hdr.type != 0 ? rangeMin : -10.0f, voltMax = m_hdr.type != 0 ? rangeMax : 10.0f;
  const UINT channels = dosfmt::GetChannels(m_hdr);
  made->Create(channels, adMin, voltMin, adMax, voltMax, dosfmt::GetFrequency(m_hdr));

  LBLCALtag table;
  LBLFILE* labels = lbl_open(m_strBasePath + ".EEG");
  lbl_readcal(labels, &table);
  if (labels != nullptr) lbl_close(labels);
  bool anyValid = false;
  for (UINT c = 0; c < channels; ++c) anyValid = anyValid || table.ch[c].valid;

  CRecordingMontage* recording = montage != nullptr ? montage->GetRecordingMontageAt(0) : nullptr;
  const double voltSpan = voltMax - voltMin;
  for (UINT c = 0; c < channels; ++c) {
    const LBLCALCH& ch = table.ch[c];
    if (anyValid && ch.valid) {
      made->SetCalibFromPoints(c, -1, static_cast<float>(ch.ad1 * voltSpan / adSpan), static_cast<float>(ch.world1),
                               -1, static_cast<float>(ch.ad2 * voltSpan / adSpan), static_cast<float>(ch.world2));
      const unsigned char u0 = static_cast<unsigned char>(ch.unit[0]), u1 = static_cast<unsigned char>(ch.unit[1]);
      UINT unit = 0;
      if (u0 == 'u' || u0 == 'U' || u0 == 0xE6) unit = 1;
      else if ((u0 == 'm' && u1 == 'b') || (u0 == 'M' && u1 == 'B')) unit = 5;
      else if (u0 == 'm' || u0 == 'M' || u0 == 'p' || u0 == 'P') unit = 2;
      else if (u0 == 'v' || u0 == 'V') unit = 3;
      else if ((u0 == 'b' && u1 == 'm') || (u0 == 'B' && u1 == 'M')) unit = 12;
      else if (u0 == '%' || (u0 != 0 && u1 == '%')) unit = 4;
      if (unit != 0 && recording != nullptr && c < recording->GetNumChannels())
        recording->ReplaceChannelConfirmed(c, recording->GetElectrodeName1(c), recording->GetElectrodeName2(c),
                                           recording->GetType(c), unit, recording->GetFrequency(c),
                                           recording->GetColor(c), 0, "");
    } else if (anyValid || !twelveBits) {
      made->SetCalibFromPoints(c, -1, anyValid ? rangeMin : voltMin, anyValid ? rangeMin : voltMin, -1,
                               anyValid ? rangeMax : voltMax, anyValid ? rangeMax : voltMax);
    } else {
      // World units from the calibration step S and the channel's deviation d: A = S x (d + 100) AD units
      // per 100,000 world units. A of 0 would divide by zero: the channel then reads volts.
      const LONG step = dosfmt::GetS32(m_hdr.bytes + dosfmt::kCalibrationStep);
      const signed char deviation =
          static_cast<signed char>(m_hdr.bytes[c < 32 ? dosfmt::kCalibrationStep + 4 + c : 258 + c - 32]);
      const double a = static_cast<double>(step) * (deviation + 100);
      if (a == 0.0) {
        made->SetCalibFromPoints(c, -1, voltMin, voltMin, -1, voltMax, voltMax);
      } else {
        made->SetCalibFromPoints(c, -1, voltMin, static_cast<float>(adMin * 100000.0 / a), -1, voltMax,
                                 static_cast<float>(adMax * 100000.0 / a));
      }
    }
  }
  return 1;
}
