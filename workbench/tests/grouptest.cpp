/*
 * Builds test data for status groups and template files, and turns groups into text that can be
 * compared. OldFile puts a version word and a group count before the records that OldRecord lays
 * out for that version, while CoughBody gives the bytes of a single group in a newer layout.
 * NewCoughGroup makes a matching object in memory. Groups held in a CObArray are owned through raw
 * pointers, which DeleteGroups releases.
 */
#include "grouptest.h"

#include <fstream>
#include <sstream>

#include "bedrock/assertion.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/stsgroup.h"

namespace grouptest {

// Writes one group field by field in file order, with the version deciding which fields exist. The
// layout has no field tags, so one field too many or too few shifts everything after it.
std::string OldRecord(const OldGroup& g, WORD version) {
  Bytes b;
  if (version >= 2) b.Text(g.id);
  b.Text(g.name).Text(g.description).Dword(g.type).Dword(g.flags).Dword(g.extent);
  // Up to version 2 this slot holds a text instead of a number. It gets a fixed filler, so
  // g.channelType has no effect on those files.
  if (version >= 3)
    b.Long(g.channelType);
  else
    b.Text("ignoriert");
  b.Text(g.label);
  if (version <= 2) b.Short(g.code);
  b.Dword(g.color).Dword(g.access);
  // From version 5 the events are a count followed by name and colour pairs; {"kurz", 3} gives 1,
  // "kurz", 3. Older layouts hold one text such as "A,B", without colours, and g.events is
  // ignored.
  if (version >= 5) {
    b.Long(static_cast<LONG>(g.events.size()));
    for (const auto& [name, color] : g.events) b.Text(name).Dword(color);
  } else {
    b.Text(g.nameList);
  }
  if (version >= 4) b.Dword(g.visibility);
  if (version >= 7) b.Long(g.nameType);
  if (version >= 6) {
    b.Long(static_cast<LONG>(g.groupProperties.size()));
    for (const auto& p : g.groupProperties) b.Text(p[0]).Text(p[1]).Text(p[2]);
  }
  b.Long(static_cast<LONG>(g.eventProperties.size()));
  for (const auto& [key, description] : g.eventProperties) b.Text(key).Text(description);
  return b.str();
}

// With version 1 and two groups the file starts with word 1 and long 2, then the two records
// follow with nothing between them.
std::string OldFile(WORD version, const std::vector<OldGroup>& groups) {
  Bytes b;
  b.Word(version).Long(static_cast<LONG>(groups.size()));
  for (const OldGroup& g : groups) b.Append(OldRecord(g, version));
  return b.str();
}

// The caller owns the returned group. Keep its values in step with CoughBody, which has the same
// content with access 5.
CStatusGroup* NewCoughGroup(UINT access) {
  auto* g = new CStatusGroup(kGeneral, "Husten", "Hustenanfall", 3, 0, 1, 0, "Pleth", 0x00FF00, access, 1, 1);
  g->AddDefaultEvent("leicht", 0x11);
  g->AddDefaultEvent("stark", 0x22);
  g->AddProperty("Dauer", "in s");
  g->AddGroupProperty("Ort", "Station", "B2");
  return g;
}

// Unlike OldRecord, names and colours are two separate lists here, as are property keys,
// descriptions and values. Entries belong together by position: "leicht" goes with 0x11, "stark"
// with 0x22.
std::string CoughBody() {
  return Bytes()
      .Word(7)
      .Text(kGeneral)
      .Text("Husten")
      .Text("Hustenanfall")
      .Dword(3)
      .Dword(0)
      .Dword(1)
      .Long(0)
      .Text("Pleth")
      .Dword(0x00FF00)
      .Dword(5)
      .Texts({"leicht", "stark"})
      .Dwords({0x11, 0x22})
      .Dword(1)
      .Long(1)
      .Texts({"Dauer"})
      .Texts({"in s"})
      .Texts({"Ort"})
      .Texts({"Station"})
      .Texts({"B2"})
      .str();
}

// Arguments starting with '-' are skipped as options, and only the first remaining one is used as
// the corpus folder.
void SeedCorpus(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& seeds) {
  // Installed before the arguments are examined, so it is in force even if no folder is found.
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    for (const auto& [name, bytes] : seeds) {
      const std::string path = std::string(argv[i]) + "/seed-" + name;
      // A seed file that already exists is kept, so after changing a seed's bytes the old file
      // must be removed for the new ones to appear.
      if (!std::ifstream(path).good()) std::ofstream(path, std::ios::binary) << bytes;
    }
    return;
  }
}

// Gives one line of plain fields, then an indented line for each default event, event property and
// group property in index order. Two groups differing only in the order of these entries therefore
// give different texts.
std::string Describe(const CStatusGroup& g) {
  std::ostringstream out;
  out << "id=" << g.GetGroupID().GetString() << " name=" << g.GetGroupName().GetString()
      << " description=" << g.GetGroupDescription().GetString() << " type=" << g.GetGroupType()
      << " flags=" << g.GetGroupFlags() << " extent=" << g.GetGroupExtent()
      << " channelType=" << static_cast<int>(g.GetGroupChannelType()) << " channel=" << g.GetGroupChannel().GetString()
      << " color=" << g.GetGroupColor() << " access=" << g.GetGroupAccess() << " visible=" << g.GetGroupVisibility()
      << " nameType=" << g.GetGroupEventNameType() << "\n";
  for (int i = 0; i < g.GetNumDefaultEventNames(); ++i)
    out << "  default " << g.GetDefaultEventNameAt(i).GetString() << " " << g.GetDefaultEventColorAt(i) << "\n";
  for (int i = 0; i < g.GetNumProperties(); ++i)
    out << "  event property " << g.GetPropertyKeyAt(i).GetString() << "=" << g.GetPropertyDescriptionAt(i).GetString()
        << "\n";
  for (int i = 0; i < g.GetGroupNumProperties(); ++i)
    out << "  group property " << g.GetGroupPropertyKeyAt(i).GetString() << "="
        << g.GetGroupPropertyDescriptionAt(i).GetString() << "=" << g.GetGroupPropertyValueAt(i).GetString() << "\n";
  return out.str();
}

// Joins the groups' texts in array order; an empty array gives an empty string.
std::string Describe(const CObArray& groups) {
  std::string out;
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) out += Describe(*static_cast<const CStatusGroup*>(groups.GetAt(i)));
  return out;
}

// Emptying the array after the deletes leaves no dangling pointers, so a second call does nothing.
void DeleteGroups(CObArray& groups) {
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) delete groups.GetAt(i);
  groups.RemoveAll();
}

// The electrodes are added before the channels that refer to them by name. The extra montage adds
// a channel computed from C3.
CSigFile* MakeRecording(const std::string& path) {
  CSDateTime created(2021, 3, 4, 22, 0, 0, 0);
  auto* montage = new CPhysicalMontage("Schlaf", 0);
  for (const char* electrode : {"C3", "A2", "Pleth"})
    montage->AddElectrode(electrode, CPhysicalMontage::GetStdElecPosition("Cz"));
  CRecordingMontage* recording = montage->CreateRecordingMontage();
  recording->SetMontageName("Rec");
  recording->SetBaseFrequency(256);
  recording->AddChannel("C3", "A2", 1, 1, 256, 0, 1, "");
  recording->AddChannel("Pleth", "", 23, 1, 256, 0, 1, "");
  CReformatedMontage* extra = recording->CreateReformatedMontage();
  extra->SetMontageName("Extra");
  extra->AddChannel("Doppelt", "C3*2", 0);
  LONG error = 0;
  return CSigFile::Create(path.c_str(), new CFileHeader("Schlaf", "Labor", 1, created), new CPatientInfo, montage,
                          new CCalibration(2, -2048, -0.5f, 2047, 0.5f, 256.0), 1, &error);
}

// Deleting from the end leaves the remaining indices unchanged, and the count is read again on
// each pass.
void RemoveGroups(CSigFile* recording) {
  while (recording->GetNumGroups() > 0) recording->DeleteGroupAt(recording->GetNumGroups() - 1);
}

}  // namespace grouptest
