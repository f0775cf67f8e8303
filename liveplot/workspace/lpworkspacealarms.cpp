// The alarm states the workspace exchanges with the acquisition program, which started the program in
// observer mode and shows the alarms of an ICU station: the profile section "Graph Alarms" of the program's
// profile holds "States" (1 an active alarm, 0 one configured and not active) and "Names" (the graphs'
// names) in the same order, each list parted by commas. The workspace writes them and posts the registered
// message "LIVEALARM_TOREC" to every application of the user; the acquisition program writes them back and
// posts "ALARMCHANGED_TOLIVE", on which the main frame has the workspace take them.
//
// The private-profile functions lock the file for each call and replace it whole, so the other program sees
// the old section or the new one, never half of one. A comma in a graph's name would shift every later
// name against its state: the name is written with a blank in its place, and compared so.
//
// The section comes from another program: any text is taken, entries are counted to 30 and to the shorter
// of the two lists, and a state that is no number counts as no active alarm.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "liveplot/modules/module.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/remotewindows.h"

namespace {

// Module types whose graphs raise alarms: standard, heart rate, spectral function, CFM.
bool IsAlarmableType(int type) { return type == 0 || type == 2 || type == 5 || type == 6; }

// The most entries taken back: every placed graph may have one.
constexpr size_t kMostAlarmEntries = 30;

// The name as the lists hold it.
CString AlarmListedName(CString name) {
  name.Replace(',', ' ');
  return name;
}

// The whole value of the key (empty when it is missing).
CString ReadAlarmValue(const CString& profile, const char* key) {
  std::vector<char> buffer(256);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = GetPrivateProfileString(CLPWorkspace::kAlarmSection, key, "", buffer.data(), size, profile);
    if (length + 1 < size) return CString(buffer.data(), static_cast<int>(length));
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<CString> SplitAlarmList(const CString& text) {
  std::vector<CString> parts;
  int start = 0;
  for (;;) {
    const int comma = text.Find(',', start);
    if (comma < 0) {
      parts.push_back(text.Mid(start));
      return parts;
    }
    parts.push_back(text.Mid(start, comma - start));
    start = comma + 1;
  }
}

}  // namespace

void CLPWorkspace::PostAlarmMessage() {
  ::BroadcastSystemMessage(BSF_POSTMESSAGE, &m_nRecipients, m_nAlarmMessage, 0, 0);
}

void CLPWorkspace::BroadcastAlarms(BOOL clear) {
  if (!CLivePlotApp::IsObserverMode() || !m_pDocument->IsIcuMode()) return;
  int alarmable = 0;
  ForEachGraph([&alarmable](CModule& module) {
    int type = 0, montage = 0, channel = 0;
    module.GetTypeAndSource(&type, &montage, &channel);
    alarmable += IsAlarmableType(type) ? 1 : 0;
  });
  const CString profile = CLivePlotApp::GetProfilePath();
  if (clear || alarmable == 0) {
    WritePrivateProfileString(kAlarmSection, nullptr, nullptr, profile);
    PostAlarmMessage();
    return;
  }
  CString states, names;
  ForEachGraph([&](CModule& module) {
    const int status = module.GetAlarmStatus();
    if (status == 0) return;
    CString name;
    module.GetName(name);
    states += status == 2 ? "1," : "0,";
    names += AlarmListedName(name) + ",";
  });
  if (!states.IsEmpty()) states.Delete(states.GetLength() - 1);
  if (!names.IsEmpty()) names.Delete(names.GetLength() - 1);
  WritePrivateProfileString(kAlarmSection, "States", states, profile);
  WritePrivateProfileString(kAlarmSection, "Names", names, profile);
  PostAlarmMessage();
}

void CLPWorkspace::ApplyAlarmStates() {
  const CString profile = CLivePlotApp::GetProfilePath();
  const CString states = ReadAlarmValue(profile, "States");
  if (states.IsEmpty()) return;
  const std::vector<CString> stateList = SplitAlarmList(states);
  const std::vector<CString> nameList = SplitAlarmList(ReadAlarmValue(profile, "Names"));
  const size_t entries = std::min({stateList.size(), nameList.size(), kMostAlarmEntries});
  for (POSITION pos = m_modules.GetHeadPosition(); pos;) {
    CModule* module = m_modules.GetNext(pos);
    CString name;
    module->GetName(name);
    const CString listed = AlarmListedName(name);
    for (size_t n = 0; n < entries; ++n) {
      if (nameList[n] != listed) continue;
      module->SetAlarmStatus(std::strtol(stateList[n], nullptr, 10) == 1 ? 2 : 1);
      break;
    }
  }
  m_bModified = TRUE;
  CreateGraphWindows(FALSE);
  ApplyViewState(m_nSectionFlag);
}
