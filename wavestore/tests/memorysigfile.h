// A signal file over a status file whose records live in memory, as the formats that keep their status
// data in a status file make it: it counts the transfers and can be told to fail them.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sigfixture.h"
#include "stsfixture.h"
#include "wavestore/files/intsigfile.h"

namespace wstest {

// A format whose records live in memory; it counts the transfers and can be told to fail them.
class MemorySigFile : public CIntSigFile {
 public:
  MemorySigFile(const std::string& stsPath, UINT channels) {
    auto* sts = new CTestStsFile(stsPath);
    FixtureRecording(channels, 0).MoveInto(*sts);
    SetStsFile(sts);
    m_strFileName = "memory";
  }
  int Load(DWORD record, CByteArray* bytes) override {
    ++loads;
    auto found = records.find(record);
    if (failLoad || found == records.end()) {
      SetIOError();
      return 0;
    }
    bytes->SetSize(static_cast<INT_PTR>(found->second.size()));
    std::copy(found->second.begin(), found->second.end(), bytes->GetData());
    return 1;
  }
  int Save(DWORD record, CByteArray* bytes) override {
    ++saves;
    if (failSave) {
      SetIOError();
      return 0;
    }
    records[record].assign(bytes->GetData(), bytes->GetData() + bytes->GetSize());
    return 1;
  }
  std::map<DWORD, std::vector<BYTE>> records;
  int loads = 0, saves = 0;
  bool failLoad = false, failSave = false;
};

}  // namespace wstest
