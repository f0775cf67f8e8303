// The processor manager's run tables, shared by its two halves (procmgr.cpp: processors and settings;
// procrun.cpp: the run). Not for other callers.
#pragma once

#include <memory>
#include <vector>

#include "workbench/processing/procmgr.h"

// One active processor of the run, in the order of the list.
struct CProcessorManager::RunProcessor {
  IKvtProcessor* processor = nullptr;
  int montageIndex = 0;      // the montage it reads: its chosen one when it uses a montage, else 0
  int usesMontage = 0;       // static specs offset 0
  int wantsRecord = 0;       // static specs offset 24
  size_t reformatter = 0;    // 0: the recording montage; r >= 1: m_reformatters[r - 1]
  const CLogicalMontage* montage = nullptr;
  const tagKVTMTG* record = nullptr;  // its montage record
  std::vector<float> buffer;
  std::vector<CStatusGroup*> groups;  // the caller's once handed out (see procmgr.h)
  std::vector<CStatusItem*> pending;  // per group: the event begun and not ended, or null
  std::vector<char> handedOut;        // per group: the pending event was handed out at its begin
  // Copies of the processor's settings when the run was prepared.
  CString generalPath, additionalPath, additionalText, keptMontageName;
  WORD videoFlag = 0;
};

// One distinct reformatted montage read by the run, with its window of records.
struct CProcessorManager::Reformatter {
  const CLogicalMontage* montage = nullptr;
  std::unique_ptr<CCReformater> compiler;
  bool compiled = false;
  int window = 1;  // records the formulas read around the output record
  std::vector<std::unique_ptr<CFmtSigRec>> records;
  std::vector<CFmtSigRec*> slots;  // the records in the order Eval takes them
  std::unique_ptr<CFmtSigRec> output;
  int fed = 0;  // records in the window since the stretch began (at most `window`)
  bool ready = false;  // the output holds the evaluation of the record just fed
};
