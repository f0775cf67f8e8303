/*
 * Coordinates a test's thread with the one running ProcessBlock, through static state that all
 * instances share under one mutex. HoldAt comes before the block is handed over, then AwaitHeld,
 * then Release. A block is noted only after the base class has processed it, so a held one is
 * missing from TakeBlocks until released.
 */
#include "notingmodule.h"

#include "liveplot/workspace/liveplotdoc.h"

IMPLEMENT_SERIAL(CNotingKitModule, CKitModule, 0)

std::mutex CNotingKitModule::s_mutex;
std::vector<CNotingKitModule::Block> CNotingKitModule::s_blocks;
CLivePlotDoc* CNotingKitModule::s_stopDocument = nullptr;
std::string CNotingKitModule::s_stopName;
std::condition_variable CNotingKitModule::s_holding;
std::string CNotingKitModule::s_holdName;
bool CNotingKitModule::s_held = false;

void CNotingKitModule::HoldAt(const char* name) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_holdName = name;
  // Release leaves this flag true, so without the reset a second AwaitHeld could return before its
  // block is held.
  s_held = false;
}

void CNotingKitModule::AwaitHeld() {
  std::unique_lock<std::mutex> lock(s_mutex);
  s_holding.wait(lock, [] { return s_held; });
}

void CNotingKitModule::Release() {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_holdName.clear();
  s_holding.notify_all();
}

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
  {
    CString name;
    GetName(name);
    std::unique_lock<std::mutex> lock(s_mutex);
    if (!s_holdName.empty() && s_holdName == name.GetString()) {
      s_held = true;
      s_holding.notify_all();
      // Waiting gives up the mutex, which Release needs to clear the name.
      s_holding.wait(lock, [] { return s_holdName.empty(); });
    }
  }
  const int result = CKitModule::ProcessBlock(firstRecord, records);
  CString name;
  GetName(name);
  // Locked only now, so the base class calculates without holding the mutex.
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
  // Returns before the base class, whose initialisation never runs for this name.
  if (name == kWithoutInit) return 0;
  return CKitModule::InitCalculation();
}
