// The grid-electrode viewer's window and DDE service. The service "Korvanta Orvelle" accepts conversations on
// the topic "Korvanta Reviewer" (from the user's own processes: the platform's DDE admits no other); each
// execute is read as a viewer text (viewertext.h) and shown, or refused and shown nowhere. The start argument is
// read likewise when there is one. What happens goes to a log, a line each:
//   "start <process id>", "argument <text>", "registered", "connect <topic>", "execute <text>",
//   "refused <why>", "disconnect", "end"
// (control characters of a logged text are written as '?'). The window ends when the last conversation opened
// to it has ended, when no conversation came within a minute of its start, or when it is closed.
#pragma once

#include <set>
#include <string>

#include "platform/base/dde.h"
#include "platform/ui/control.h"
#include "platform/ui/window.h"
#include "viewertext.h"

namespace orvelle {

inline constexpr char kService[] = "Korvanta Orvelle";
inline constexpr char kTopic[] = "Korvanta Reviewer";

class CViewerWindow : public CWnd {
 public:
  // Registers the service, creates the window and shows what the start argument names; from then on the
  // window owns the object (it deletes it when destroyed). FALSE when the service or the window cannot be
  // made: the caller still owns the object.
  BOOL Start(const std::string& logPath, const std::string& argument);
  // The text the window shows.
  CString GetShownText() const;

 protected:
  void PostNcDestroy() override;
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  static HDDEDATA CALLBACK Callback(UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                                    ULONG_PTR, ULONG_PTR);
  HDDEDATA Execute(HDDEDATA data);
  void Show(const Selection& selection);
  void Log(const std::string& line) const;

  std::string m_log;
  CEdit m_text;
  DWORD m_instance = 0;
  HSZ m_service = nullptr;
  std::set<HCONV> m_conversations;
  bool m_connected = false;
  bool m_started = false;
};

}  // namespace orvelle
