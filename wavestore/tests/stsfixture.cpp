/*
 * Builds a small recording in memory and turns it into status and sample files, or hands its
 * objects to a status file. The constructor makes the header, patient, calibration, montage and
 * codec; groups and events are added afterwards and stay owned by the fixture. Both writers work
 * from these same objects, so event times and record times share the header's creation time as
 * their origin. MoveInto gives the objects away, so anything to be written from the fixture has to
 * be written before it.
 */
#include "stsfixture.h"

#include <fstream>
#include <stdexcept>

#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/sigrec.h"

namespace wstest {

FixtureRecording::FixtureRecording(UINT channels, LONG records) : records(records) {
  CSDateTime created;
  created.Set(2020, 5, 4, 10, 0, 0, 0);
  header = std::make_unique<CFileHeader>("Fixture", "Klinik", 1, created);
  patient = std::make_unique<CPatientInfo>();
  patient->SetLastName("Muster");
  patient->SetFirstName("Erika");
  patient->SetPatientId1("P-1");
  patient->SetPatientId2("P-2");
  CSDateTime born;
  born.Set(1970, 1, 2, 0, 0, 0, 0);
  patient->SetBirthDate(born);
  calibration = std::make_unique<CCalibration>(channels, -2048, -0.5f, 2047, 0.5f, double(kFrequency));

  montage = std::make_unique<CPhysicalMontage>("Fixture", 0);
  for (UINT c = 1; c <= channels; ++c)
    montage->AddElectrode(("E" + std::to_string(c)).c_str(), CPhysicalMontage::GetStdElecPosition("Cz"));
  CRecordingMontage* recording = montage->CreateRecordingMontage();
  recording->SetMontageName("Rec");
  recording->SetBaseFrequency(kFrequency);
  // Channels refer to electrodes by label, so the electrodes are added first. A refusal throws, so
  // no test goes on with fewer channels than it asked for.
  for (UINT c = 1; c <= channels; ++c)
    if (!recording->AddChannel(("E" + std::to_string(c)).c_str(), "", 1, 1, kFrequency, 0, 1, ""))
      throw std::logic_error("fixture montage refused a channel");
  // The derivation E1-E2 needs a second channel.
  if (channels >= 2) {
    CReformatedMontage* bipolar = recording->CreateReformatedMontage();
    bipolar->SetMontageName("Bip");
    if (!bipolar->AddChannel("B12", "E1-E2", 0)) throw std::logic_error("fixture montage refused B12");
  }
  // The codec as a recording with this montage stores it: 64 samples per record for every channel, record
  // size 8 + 2 x 64 x channels (WORD schema, channels, record size, samples per record, the table).
  Bytes stored;
  // For 3 channels the words are 1, 3, 392 and 64, followed by 64 three times. The record size
  // fits a WORD up to 511 channels.
  for (UINT word : {1u, channels, 8 + 128 * channels, 64u}) Put16(stored, word);
  for (UINT c = 0; c < channels; ++c) Put16(stored, 64);
  codec = std::make_unique<CStdCoDec>();
  LoadData(*codec, stored);

  // The arrays stay empty; the second argument only sets by how many elements they grow.
  groups.SetSize(0, 16);
  items.SetSize(0, 2048);
}

// Deletes what the arrays still hold, which is nothing after MoveInto has emptied them.
FixtureRecording::~FixtureRecording() {
  for (INT_PTR i = 0; i < items.GetSize(); ++i) delete items[i];
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) delete groups[i];
}

// The default channel type -1 reaches the group as the largest UINT. The returned pointer stays
// owned by the fixture.
CStatusGroup* FixtureRecording::AddGroup(LPCSTR id, LPCSTR name, UINT type, UINT extent, int channelType,
                                         LPCSTR channel) {
  auto* group = new CStatusGroup(id, name, "", type, 0, extent, static_cast<UINT>(channelType), channel,
                                 0x0000FF, 0, 1, 0);
  groups.Add(group);
  return group;
}

// Sample 128 lies 0.5 s after the creation time, at 256 samples per second.
CSDateTime FixtureRecording::TimeOf(LONG sample) const {
  return header->GetCreationDateTime() + CSTimeSpan(double(sample) / kFrequency);
}

CStatusItem* FixtureRecording::AddEvent(CStatusGroup* group, LONG begin, LONG end, LPCSTR channel,
                                        LPCSTR name) {
  auto* item = new CStatusItem(group, begin, TimeOf(begin), end, TimeOf(end), channel, name, "", 0, 1);
  items.Insert(item);
  return item;
}

Bytes FixtureRecording::StatusBytes(WORD version) const {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    CIntStsFile::StoreStsArchive(ar, version, header.get(), patient.get(), codec.get(), calibration.get(),
                                 montage.get(), records, groups, items);
    // Closing flushes the archive's buffer into the memory file; before that its length could be
    // short. The file position is then at the end, hence the seek before reading back.
    ar.Close();
  }
  Bytes bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

void FixtureRecording::WriteStatus(const std::string& path, WORD version, size_t padTo) const {
  Bytes bytes = StatusBytes(version);
  // Padding only lengthens: an archive already longer than padTo is written whole.
  if (bytes.size() < padTo) bytes.resize(padTo, 0);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

short FixtureRecording::Sample(LONG record, UINT channel, UINT sample) {
  return static_cast<short>((record * 131 + channel * 1000 + sample * 7) % 4000 - 2000);
}

void FixtureRecording::WriteSignal(const std::string& path) const {
  std::unique_ptr<CRawSigRec> record(codec->CreateCompatibleRawCapturon());
  CByteArray bytes;
  bytes.SetSize(static_cast<INT_PTR>(codec->GetCompRecSize()));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (LONG r = 0; r < records; ++r) {
    // With 64 samples per record, record 2 starts at sample 128 and is stamped 0.5 s after the
    // creation time. The record object and the byte buffer are reused for each pass.
    record->SetTime(TimeOf(r * static_cast<LONG>(codec->GetSamplesRecord())));
    for (UINT c = 0; c < record->GetNumChannels(); ++c)
      for (UINT s = 0; s < record->GetNumSamples(c); ++s) record->SetAt(c, s, Sample(r, c, s));
    codec->Compress(record.get(), &bytes);
    out.write(reinterpret_cast<const char*>(bytes.GetData()), static_cast<std::streamsize>(bytes.GetSize()));
  }
  // A failed open or write leaves the stream in its failed state, so one check after the loop
  // covers them all.
  if (!out) throw std::runtime_error("cannot write " + path);
}

void FixtureRecording::MoveInto(CStsFile& file) {
  file.SetFileHeader(header.release());
  file.SetPatientInfo(patient.release());
  file.SetCalibration(calibration.release());
  file.SetSigCoDec(codec.release());
  // Groups first: setting the montage prunes events by channel, and events need their groups there.
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) file.AddGroup(static_cast<CStatusGroup*>(groups[i]));
  for (INT_PTR i = 0; i < items.GetSize(); ++i) file.AddStatusItem(static_cast<CStatusItem*>(items[i]));
  // The status file owns the groups and events now; emptying the arrays keeps the destructor from
  // deleting them a second time.
  groups.RemoveAll();
  items.RemoveAll();
  file.SetPhysicalMontage(montage.release());
  file.SetNumRecords(records);
}

}  // namespace wstest
