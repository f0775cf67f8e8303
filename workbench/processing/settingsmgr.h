// General-settings plug-ins: in-process components of the registry category "General Settings" that edit
// settings shared by the processors of a recording set-up, against a display montage and a recording
// montage. CSettingsManager creates them and runs one on request; it belongs to the library's exported
// interface (no program of the suite calls it).
#pragma once

#include <vector>

#include "platform/base/com.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"
#include "workbench/processing/kvtprocessor.h"

class CLogicalMontage;
class CRecordingMontage;

// A general-settings component. Strings returned through char** are task memory freed by the caller.
struct IKvtSettings : IUnknown {
  // Slots 3 and 4: operations of the components that the suite never calls.
  STDMETHOD(Reserved3)() PURE;
  STDMETHOD(Reserved4)() PURE;
  // Three identification strings.
  STDMETHOD(GetID)(char** first, char** second, char** third) PURE;
  // Edits the settings below the processor settings path for the two montages.
  STDMETHOD(Run)(const char* settingsPath, tagKVTMTG* displayMontage, tagKVTMTG* recordingMontage) PURE;
};
QM_DEFINE_IID(IKvtSettings, "{B6582160-D757-11D0-B5FE-00C04FBA89FE}");

class CSettingsManager : public CObject {
 public:
  CSettingsManager() = default;
  // Releases every component.
  ~CSettingsManager() override;
  CSettingsManager(const CSettingsManager&) = delete;
  CSettingsManager& operator=(const CSettingsManager&) = delete;

  // Creates the components of the category (those that fail are skipped). Empties the error; always 1.
  int LoadDLLsAndInit(CString& error);
  UINT GetNumSettings() const { return m_nNumSettings; }
  // The component's three identification strings (source "SetMgr" when the index is out of range).
  void GetIDAt(UINT index, CString* first, CString* second, CString* third);
  // Runs the component on the processor settings path and both montages; when a channel label of either
  // montage does not fit the component's record, the user is told (Commons text 43) and nothing runs.
  void RunAt(UINT index, const CLogicalMontage* displayMontage, const CRecordingMontage* recordingMontage);

 private:
  void ReleaseAll();

  std::vector<IKvtSettings*> m_settings;  // one reference each
  UINT m_nNumSettings = 0;
};
