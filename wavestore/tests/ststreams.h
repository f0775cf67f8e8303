// Streams for the group and event tests: whole object streams written and read through one archive, and a
// montage whose channels are plain labels, for old groups and events that refer to their channel by montage
// and index (stored as the logical montage followed by the labels).
#pragma once

#include <functional>
#include <initializer_list>

#include "archivebytes.h"
#include "wavestore/model/logmtg.h"

class CStsTestMontage : public CLogicalMontage {
  DECLARE_SERIAL(CStsTestMontage)
 public:
  CStsTestMontage() = default;
  explicit CStsTestMontage(std::initializer_list<const char*> labels);

  UINT GetSamplesChannel(UINT) const override { return 0; }
  CRecordingMontage* GetRecordingMontage() override { return nullptr; }
  const CRecordingMontage* GetRecordingMontage() const override { return nullptr; }
  LPCSTR GetLabel(UINT channel) const override { return m_labels.GetAt(channel); }
  LPCSTR GetFormula(UINT) const override { return ""; }
  void Serialize(CArchive& ar) override;

 private:
  CStringArray m_labels;
};

namespace wstest {

// The bytes that `write` puts into one storing archive.
Bytes StoreStream(const std::function<void(CArchive&)>& write);
// Reads the bytes through one loading archive (throws what the archive throws).
void LoadStream(const Bytes& bytes, const std::function<void(CArchive&)>& read);
// The channel part of an old group or event: a new montage object with these labels and the index.
Bytes MontageChannel(std::initializer_list<const char*> labels, short index);
// The same with a null montage reference.
Bytes NoMontage(short index);
Bytes Concat(Bytes a, const Bytes& b);

}  // namespace wstest
