// A recording handle held in memory for the tests of the handle's shared services: a file header, groups
// and events kept in order, and records of one channel whose time stamps the test sets. Record reads give
// the stamp of the current record; a record outside the recording is not read.
#pragma once

#include <memory>
#include <vector>

#include "wavestore/files/sigfile.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace wstest {

// Implements the recording handle over plain vectors, with one cursor, m_current, shared by the
// moves, the BOF and EOF tests and the raw read. The cursor starts before the first record, so a
// caller positions it before reading, and reading does not advance it. Events and groups passed to
// the add methods belong to the handle from then on, and events refer to their groups by pointer,
// which fixes the order of deletion. The handle deletes itself in Close, so it has to be created
// with new and is best held in a SigFilePtr.
class MemSigFile : public CSigFile {
 public:
  MemSigFile(UINT samplesRecord, double frequency, std::vector<CSDateTime> recordTimes)
      : m_samplesRecord(samplesRecord), m_frequency(frequency), m_recordTimes(std::move(recordTimes)) {}
  // Events go before the groups, so no event is left pointing to a deleted group while it is being
  // destroyed.
  ~MemSigFile() override {
    for (CStatusItem* item : m_items) delete item;
    for (CStatusGroup* group : m_groups) delete group;
  }

  using CSigFile::IsDurationWithin24hrs;
  using CSigFile::UpdateNewPhyMtgToStsGrpsItms;

  int Close() override {
    delete this;
    return 1;
  }
  int Flush() override { return 1; }
  LONGLONG GetFileSize() override { return 0; }
  LPCSTR GetFileName() const override { return "MEM.SIG"; }
  int IsReadOnly() const override { return 0; }
  void SetReadOnly() override {}
  void ClearReadOnly() override {}
  int IsChanged() const override { return 0; }
  void SetChanged() override {}
  void ClearChanged() override {}
  int IsIOError() const override { return 0; }
  void SetIOError() override {}
  void ClearIOError() override {}
  LONG GetIOError() const override { return 0; }

  const CFileHeader* GetFileHeader() const override { return &m_header; }
  const CPatientInfo* GetPatientInfo() const override { return nullptr; }
  const CPhysicalMontage* GetPhysicalMontage() const override { return nullptr; }
  const CCalibration* GetCalibration() const override { return nullptr; }
  const CSigCoDec* GetSigCoDec() const override { return nullptr; }
  // Takes over the header but keeps only its creation time; the caller's pointer is invalid
  // afterwards, so it must come from new and must not be m_header itself.
  void SetFileHeader(CFileHeader* header) override {
    m_header.SetCreationDateTime(header->GetCreationDateTime());
    delete header;
  }
  void SetPatientInfo(CPatientInfo*) override {}
  void SetPhysicalMontage(CPhysicalMontage*) override {}
  void SetCalibration(CCalibration*) override {}
  double GetTrueFrequency() const override { return m_frequency; }

  CRawSigRec* CreateCompatibleRawCapturon() const override { return new CRawSigRec(1, m_samplesRecord); }
  CFmtSigRec* CreateCompatibleFmtCapturon() const override { return new CFmtSigRec(1, m_samplesRecord); }
  UINT GetNumChannels() const override { return 1; }
  UINT GetSamplesRecord() const override { return m_samplesRecord; }
  UINT GetSamplesChannel(UINT) const override { return m_samplesRecord; }

  LONG GetCurrentRecord() const override { return m_current; }
  LONG GetNumRecords() const override { return static_cast<LONG>(m_recordTimes.size()); }
  int IsBOF() const override { return m_current == -1; }
  int IsEOF() const override { return m_current == GetNumRecords(); }
  // Accepts a position outside the recording; the range is checked when a record is read.
  void MoveTo(LONG record) override { m_current = record; }
  void MoveFirst() override { m_current = 0; }
  // With no records this gives -1, which is BOF, while MoveFirst gives 0, which is EOF.
  void MoveLast() override { m_current = GetNumRecords() - 1; }
  void MoveNext() override { ++m_current; }
  void MovePrev() override { --m_current; }

  int Read(CFmtSigRec*) override { return 0; }
  int Read(CRawSigRec* record) override {
    // With three time stamps, positions 0 to 2 can be read, and -1 and 3 return 0 before the
    // vector is indexed.
    if (m_current < 0 || m_current >= GetNumRecords()) return 0;
    record->SetTime(m_recordTimes[static_cast<size_t>(m_current)]);
    return 1;
  }
  int Read(CByteArray*) override { return 0; }
  int Write(CFmtSigRec*) override { return 0; }
  int Write(CRawSigRec*) override { return 0; }
  int ReadAsVolts(CFmtSigRec*) override { return 0; }
  int WriteAsVolts(CFmtSigRec*) override { return 0; }

  UINT GetNumStatusItems() const override { return static_cast<UINT>(m_items.size()); }
  const CStatusItem* GetStatusItemAt(UINT index) const override { return m_items.at(index); }
  // Kept in the order given: the tests add events in sample order.
  void AddStatusItem(CStatusItem* item) override { m_items.push_back(item); }
  // Assigns into the stored event, so its address stays the same and the caller keeps the
  // argument.
  void UpdateStatusItemAt(UINT index, const CStatusItem* item) override { *m_items.at(index) = *item; }
  void DeleteStatusItemAt(UINT index) override {
    delete m_items.at(index);
    m_items.erase(m_items.begin() + index);
  }

  UINT GetNumGroups() const override { return static_cast<UINT>(m_groups.size()); }
  const CStatusGroup* GetGroupAt(UINT index) const override { return m_groups.at(index); }
  void AddGroup(CStatusGroup* group) override { m_groups.push_back(group); }
  // The group keeps its address, so events that point to it still belong to it.
  void UpdateGroupAt(UINT index, const CStatusGroup* group) override { *m_groups.at(index) = *group; }
  void DeleteGroupAt(UINT index) override {
    CStatusGroup* group = m_groups.at(index);
    // Runs from the end because each deletion moves the later events down: with events 1 and 2 of
    // three in the group, it visits 2, 1, 0 and skips none.
    for (size_t i = m_items.size(); i-- > 0;)
      if (m_items[i]->GetGroup() == group) DeleteStatusItemAt(static_cast<UINT>(i));
    delete group;
    m_groups.erase(m_groups.begin() + index);
  }

  CFileHeader m_header;

 private:
  UINT m_samplesRecord;
  double m_frequency;
  std::vector<CSDateTime> m_recordTimes;
  LONG m_current = -1;
  std::vector<CStatusItem*> m_items;
  std::vector<CStatusGroup*> m_groups;
};

// Deletes a handle through Close, as its users must.
struct CloseSigFile {
  void operator()(CSigFile* file) const { file->Close(); }
};
template <class T>
using SigFilePtr = std::unique_ptr<T, CloseSigFile>;

}  // namespace wstest
