/*
 * Sets the module's window pointers directly and passes its settings through Serialize to and from
 * memory.
 */
#include "teststdmodule.h"

#include "platform/base/archive.h"
#include "platform/base/file.h"

void CTestStdModule::PlantWindows(CLivePlotWnd* trend, CLPPresenceWnd* presence, CLPMaxMinWnd* maxMin,
                                  CDigitalBaseWnd* digital) {
  m_pTrendWnd = trend;
  m_pPresenceWnd = presence;
  m_pMaxMinWnd = maxMin;
  m_pDigitalWnd = digital;
}

std::vector<BYTE> CTestStdModule::StoreSettings() {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    Serialize(ar);
    // Flushes the archive's buffer into the file, so the length taken below covers the whole
    // record.
    ar.Close();
  }
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

void CTestStdModule::LoadSettings(const std::vector<BYTE>& record) {
  // The file attaches to a writable buffer without copying it, hence this local copy.
  std::vector<BYTE> bytes = record;
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  Serialize(ar);
}
