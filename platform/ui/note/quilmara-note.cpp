// The note program of the platform: shows the dialogs that user-interface threads other than the main one
// make (see platform/ui/threadwindow.cpp). "quilmara-note <endpoint>" connects to the endpoint of the
// thread that started it and shows, for each show frame, the dialog from its template with the title and
// control texts it carries: disabled, without owner, in the middle of the screen. A remove frame takes the
// note away; the end of the channel (the thread ended, its process died) ends the program.
//
// Tests only: with QUILMARA_NOTE_REPORT_DIR set, the program writes what it does to
// "<folder>/note.p<pid>.txt", a line each ("start", "show <note> <title>|<control>=<text>...",
// "text <note> <control> <text>", "remove <note>", "end"), and a picture of each note as shown to "<folder>/note.p<pid>.<note>.png".
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/ipcsocket.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/internal/dialoginternal.h"
#include "platform/ui/internal/noteframe.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowplace.h"
#include "platform/ui/testdriver.h"

namespace {

using platform::ui::note::Command;

class Notes {
 public:
  explicit Notes(const char* reportFolder) {
    if (reportFolder && *reportFolder) {
      m_reportBase = std::string(reportFolder) + "/note.p" + std::to_string(::getpid());
      m_report = std::fopen((m_reportBase + ".txt").c_str(), "a");
    }
    Report("start");
  }
  ~Notes() {
    for (auto& [number, dialog] : m_shown) dialog->DestroyWindow();
    Report("end");
    if (m_report) std::fclose(m_report);
  }

  void Handle(const Command& c) {
    switch (c.type) {
      case platform::ui::note::kShow: Show(c); break;
      case platform::ui::note::kText: SetText(c.note, c.control, c.text); break;
      case platform::ui::note::kRemove: Remove(c.note); break;
      default: break;
    }
  }

 private:
  void Show(const Command& c) {
    Remove(c.note);
    // The template was read whole when the frame was taken; it is copied so that it is aligned as a
    // template must be.
    std::vector<DWORD> aligned((c.dialogTemplate.size() + 3) / 4);
    std::memcpy(aligned.data(), c.dialogTemplate.data(), c.dialogTemplate.size());
    auto dialog = std::make_unique<CDialog>();
    // Made hidden, so that it appears once, with its texts, where it belongs.
    if (!platform::ui::CreateDialogFromTemplate(dialog.get(), aligned.data(), nullptr, 0, 0, WS_VISIBLE)) return;
    dialog->SetWindowText(c.title);
    for (const auto& t : c.texts) dialog->SetDlgItemText(static_cast<int>(t.id), t.text);
    dialog->EnableWindow(FALSE);
    CRect r;
    dialog->GetWindowRect(&r);
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - r.Width() / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - r.Height() / 2;
    ::SetWindowPos(dialog->m_hWnd, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    dialog->UpdateWindow();
    std::string line = "show " + std::to_string(c.note) + " " + std::string(c.title.GetString());
    for (const auto& t : c.texts) line += "|" + std::to_string(t.id) + "=" + std::string(t.text.GetString());
    Report(line);
    if (!m_reportBase.empty()) {
      uitest::SaveWindowImage(dialog->m_hWnd, (m_reportBase + "." + std::to_string(c.note) + ".png").c_str());
    }
    m_shown[c.note] = std::move(dialog);
  }

  void SetText(uint64_t note, UINT control, const CString& text) {
    auto it = m_shown.find(note);
    if (it == m_shown.end()) return;
    if (control == 0) {
      it->second->SetWindowText(text);
    } else {
      it->second->SetDlgItemText(static_cast<int>(control), text);
    }
    it->second->UpdateWindow();
    Report("text " + std::to_string(note) + " " + std::to_string(control) + " " + std::string(text.GetString()));
  }

  void Remove(uint64_t note) {
    auto it = m_shown.find(note);
    if (it == m_shown.end()) return;
    it->second->DestroyWindow();
    m_shown.erase(it);
    Report("remove " + std::to_string(note));
  }

  void Report(const std::string& line) {
    if (!m_report) return;
    std::fprintf(m_report, "%s\n", line.c_str());
    std::fflush(m_report);
  }

  std::map<uint64_t, std::unique_ptr<CDialog>> m_shown;
  std::string m_reportBase;
  FILE* m_report = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quilmara-note <endpoint>\n");
    return 2;
  }
  Notes notes(std::getenv("QUILMARA_NOTE_REPORT_DIR"));
  // A thread that ended before its program came has removed its endpoint: there is nothing to show.
  const int socket = platform::ipc::Connect(argv[1]);
  if (socket < 0) return 1;
  if (!AfxWinInit(argc, argv)) return 1;
  platform::ipc::FrameReader reader;
  QSocketNotifier readable(socket, QSocketNotifier::Read);
  QObject::connect(&readable, &QSocketNotifier::activated, [&] {
    std::vector<std::string> frames;
    const bool open = reader.Read(socket, &frames);
    for (const std::string& frame : frames) {
      Command command;
      std::string error;
      if (!platform::ui::note::ReadFrame(frame, &command, &error)) {
        std::fprintf(stderr, "quilmara-note: %s\n", error.c_str());
        continue;
      }
      notes.Handle(command);
    }
    if (!open) {
      readable.setEnabled(false);
      PostQuitMessage(0);
    }
  });
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  ::close(socket);
  return 0;
}
