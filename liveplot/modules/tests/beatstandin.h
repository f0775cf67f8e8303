// The beat-detector stand-in registered in a private hive for one test (or benchmark): COM started, the
// server library loaded and its class registered, with its switches: scripted beats, failures, the last
// parameter block and the counts of runs. Every switch is put back at its end. IsReady tells whether the
// library loaded and registered.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "liveplot/modules/beatdetector.h"
#include "platform/base/com.h"
#include "platform/base/module.h"
#include "testsupport/buildtree.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace modulekit {

class BeatStandIn {
 public:
  BeatStandIn() {
    m_com = SUCCEEDED(CoInitialize(nullptr));  // S_FALSE where the thread had started COM before
    m_library = LoadLibrary(testsupport::BuildLibrary("beatdetector").c_str());
    if (!m_library) return;
    m_register = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m_library, "DllRegisterServer"));
    m_unregister = reinterpret_cast<HRESULT (*)()>(GetProcAddress(m_library, "DllUnregisterServer"));
    m_script = reinterpret_cast<void (*)(const uint32_t*, const int*, int, uint32_t)>(
        GetProcAddress(m_library, "BeatDetectorScript"));
    m_fail = reinterpret_cast<void (*)(int, int, LONG)>(GetProcAddress(m_library, "BeatDetectorFail"));
    m_parameters = reinterpret_cast<int (*)(BYTE*)>(GetProcAddress(m_library, "BeatDetectorLastParameters"));
    m_counts = reinterpret_cast<void (*)(LONG*, LONG*, LONG*)>(GetProcAddress(m_library, "BeatDetectorCounts"));
    m_ready = m_com && m_register && m_unregister && m_script && m_fail && m_parameters && m_counts &&
              m_register() == S_OK;
    Detector();
    Fail(0, 0, -1);
  }
  bool IsReady() const { return m_ready; }
  ~BeatStandIn() {
    if (m_script) Detector();
    if (m_fail) Fail(0, 0, -1);
    if (m_library) FreeLibrary(m_library);
    CoFreeUnusedLibraries();
    if (m_com) CoUninitialize();
  }
  BeatStandIn(const BeatStandIn&) = delete;
  BeatStandIn& operator=(const BeatStandIn&) = delete;

  // Beats at these samples (codes: all 1 when empty), each reported with the record that holds its sample
  // plus `delay` samples, for the runs started from now on.
  void Script(const std::vector<uint32_t>& samples, const std::vector<int>& codes = {}, uint32_t delay = 0) const {
    if (m_script)
      m_script(samples.data(), codes.empty() ? nullptr : codes.data(), static_cast<int>(samples.size()), delay);
  }
  // The real detector.
  void Detector() const {
    if (m_script) m_script(nullptr, nullptr, 0, 0);
  }
  void Fail(int create, int parameters, LONG appendRecord) const {
    if (m_fail) m_fail(create, parameters, appendRecord);
  }
  // The last parameter block SetParameters was given (empty when none).
  std::vector<BYTE> LastParameters() const {
    std::vector<BYTE> block(beatblock::kParameterBytes);
    if (!m_parameters || !m_parameters(block.data())) block.clear();
    return block;
  }
  LONG Starts() const { return Count(0); }
  LONG Stops() const { return Count(1); }
  LONG Objects() const { return Count(2); }
  // Takes the class out of the hive (a component that is not installed).
  void Unregister() const {
    if (m_unregister) m_unregister();
  }

 private:
  LONG Count(int which) const {
    LONG counts[3] = {};
    if (m_counts) m_counts(&counts[0], &counts[1], &counts[2]);
    return counts[which];
  }
  testsupport::TempFolder m_folder{"beatdetector"};
  testsupport::ScopedVariable m_machine{"QUILMARA_MACHINE_DIR", m_folder / "machine"};
  testsupport::ScopedVariable m_config{"XDG_CONFIG_HOME", m_folder / "config"};
  bool m_com = false;
  bool m_ready = false;
  HMODULE m_library = nullptr;
  HRESULT (*m_register)() = nullptr;
  HRESULT (*m_unregister)() = nullptr;
  void (*m_script)(const uint32_t*, const int*, int, uint32_t) = nullptr;
  void (*m_fail)(int, int, LONG) = nullptr;
  int (*m_parameters)(BYTE*) = nullptr;
  void (*m_counts)(LONG*, LONG*, LONG*) = nullptr;
};

}  // namespace modulekit
