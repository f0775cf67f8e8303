// Acquisition devices for the recording tests: one that drops what it acquires, and one whose answers a test
// sets, its clock the platform's plus an offset.
#pragma once

#include <atomic>

#include "auxio/acqdev.h"
#include "auxio/kvtadd.h"
#include "commons/datetime.h"

namespace vltest {

// An acquisition device that drops what it acquires.
class QuietAcquisition : public CAqcDev {
 protected:
  int OnRecord(const _KVTADD_Record*) override { return 1; }
  int OnImpedance(const _KVTADD_Impedance_Values*) override { return 1; }
  int OnStatus(const _KVTADD_Status_Values*) override { return 1; }
  int OnAnnotation(const _KVTADD_Annotation*) override { return 1; }
  int OnETestOn() override { return 1; }
  int OnETestOff() override { return 1; }
  int OnDeblockOff() override { return 1; }
};

// An acquisition device whose three answers a test sets: its clock is the platform's plus an offset.
class ClockDevice : public QuietAcquisition {
 public:
  int IsActive() const override {
    ++asked;
    return active;
  }
  CSDateTime GetTickCount() override { return CSDateTime::GetTickCount() + CSTimeSpan(offset.load()); }
  int IsAcquisitionNormal() override { return active; }
  std::atomic<int> active{1};
  std::atomic<double> offset{100.0};
  mutable std::atomic<int> asked{0};  // calls of IsActive
};

}  // namespace vltest
