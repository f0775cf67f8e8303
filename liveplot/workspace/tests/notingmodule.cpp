#include "notingmodule.h"

#include "liveplot/workspace/liveplotdoc.h"

IMPLEMENT_SERIAL(CNotingKitModule, CKitModule, 0)

std::mutex CNotingKitModule::s_mutex;
std::vector<CNotingKitModule::Block> CNotingKitModule::s_blocks;
CLivePlotDoc* CNotingKitModule::s_stopDocument = nullptr;
std::string CNotingKitModule::s_stopName;

std::vector<CNotingKitModule::Block> CNotingKitModule::TakeBlocks() {
  std::lock_guard<std::mutex> lock(s_mutex);
  std::vector<Block> taken;
  taken.swap(s_blocks);
  return taken;
}

void CNotingKitModule::StopAt(CLivePlotDoc* document, const char* name) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_stopDocument = document;
  s_stopName = name;
}

int CNotingKitModule::ProcessBlock(UINT firstRecord, UINT records) {
  const int result = CKitModule::ProcessBlock(firstRecord, records);
  CString name;
  GetName(name);
  std::lock_guard<std::mutex> lock(s_mutex);
  s_blocks.push_back({name.GetString(), firstRecord, records});
  if (s_stopDocument && s_stopName == name.GetString()) {
    s_stopDocument->SetStopRequestForTesting(TRUE);
    s_stopDocument = nullptr;
  }
  return result;
}

int CNotingKitModule::InitCalculation() {
  CString name;
  GetName(name);
  if (name == kWithoutInit) return 0;
  return CKitModule::InitCalculation();
}
