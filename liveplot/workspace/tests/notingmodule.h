// A module of the kit that notes every block it is handed, for the tests of the refresh cycle: its name,
// the first record and the count, from any thread (the calculation thread's notes are read after the pass).
// It can stand for a module whose calculation cannot start (named "Ohne Init"), and can set a document's
// stop request while it takes a block in, as a closing document does. Its settings record is the kit's
// under its own class name ("CNotingKitModule"), so that workspace files re-create it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "kitmodule.h"

class CLivePlotDoc;

class CNotingKitModule : public CKitModule {
  DECLARE_SERIAL(CNotingKitModule)

 public:
  struct Block {
    std::string name;
    UINT first;
    UINT count;
    bool operator==(const Block&) const = default;
  };
  // The name of a module whose InitCalculation fails.
  static constexpr const char kWithoutInit[] = "Ohne Init";

  // The blocks handed to every noting module since the last call.
  static std::vector<Block> TakeBlocks();
  // While set, the next block handed to a module of this name sets the document's stop request (after
  // the module took it in) and clears this.
  static void StopAt(CLivePlotDoc* document, const char* name);
  // While set, the next block handed to a module of this name is held (before the module takes it in) until
  // Release; AwaitHeld waits until a block is held.
  static void HoldAt(const char* name);
  static void AwaitHeld();
  static void Release();

  int ProcessBlock(UINT firstRecord, UINT records) override;
  int InitCalculation() override;

 private:
  static std::mutex s_mutex;
  static std::vector<Block> s_blocks;
  static CLivePlotDoc* s_stopDocument;
  static std::string s_stopName;
  static std::condition_variable s_holding;
  static std::string s_holdName;
  static bool s_held;
};
