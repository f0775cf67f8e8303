/*
 * Carries out the recording session commands through the session manager and shows what they left
 * in the catalogue, and implements the window that logs the messages it receives. Session picks
 * the command; its handler turns the arguments into a call of CMultiRecSessionMngr, prints the
 * result, then prints the catalogue rows of the files the repository names. The file ids come from
 * the saved repository state and not from the manager, so when they are read relative to the
 * manager's call matters. RecorderWindow stands apart from the sessions: it passes WM_COPYDATA to
 * a log and timers to a tick, and its destruction ends the message loop.
 */
#include "session.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "archivist/catalog/ado/adorecordset.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "auxio/recconfig.h"
#include "commons/commonsutil.h"
#include "platform/base/encoding.h"
#include "platform/ui/app.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/window.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/recording/multirecsessionmngr.h"
#include "workbench/recording/recrepository.h"
#include "workbench/recording/rectemplate.h"

namespace recorderstandin {

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
// Workbench's text of the recorder's window title.
constexpr UINT kRecorderTitle = 60135;

void Print(const char* field, const std::string& value) {
  std::printf("%s: %s\n", field, platform::Cp1252ToUtf8(value).c_str());
}

std::string Text(const CString& text) { return text.GetString(); }

// The file ids the repository names now (none without a session).
void AddSessionFileIds(std::set<std::string>& ids) {
  RecSessionState state;
  // Without a saved state the set stays as it was. Ids are only ever added, so a second call after
  // a registration gives the union of both readings.
  if (!recrepository::Load(recrepository::RepositoryPath(), state)) return;
  for (INT_PTR i = 0; i < state.fileIds.GetSize(); ++i) ids.insert(Text(state.fileIds[i]));
}

// The rows of the session's files and the station rows, as the catalogue holds them now.
void PrintRows(const std::set<std::string>& fileIds) {
  CKorvantaDatabase catalogue;
  // A catalogue that doesn't open is reported on the error output only; the command's exit code
  // still follows the manager's result.
  if (!catalogue.OpenDb(nullptr, 0, 0, 0)) {
    std::fprintf(stderr, "cannot open the catalogue\n");
    return;
  }
  for (const std::string& id : fileIds) {
    CFileInfo* file = nullptr;
    // A missing row is printed instead of skipped, so that the output shows that an id the session
    // named has no entry.
    if (!catalogue.GetFileInfo(id.c_str(), file)) {
      Print("FileInfo", id + " (none)");
      continue;
    }
    // The row that GetFileInfo hands out is deleted here at the end of each turn.
    const std::unique_ptr<CFileInfo> owned(file);
    Print("FileInfo", id + " | " + file->GetFileDescription() + " | " + file->GetFileType() + " | " + file->GetPath() +
                          " | " + std::to_string(file->GetFileSize()) + " | " + std::to_string(file->GetVideoSize()) +
                          " | " + file->GetDbStudyType());
  }
  CAdoRecordSet stations(&catalogue);
  if (!stations.OpenSet("SELECT * FROM RecordInfo", nullptr)) return;
  for (; !stations.IsEOF(); stations.MoveNext())
    Print("RecordInfo", Text(stations.GetFieldAt("WorkStation")) + " | " + Text(stations.GetFieldAt("PatientName")) +
                            " | " + Text(stations.GetFieldAt("FilePath")));
}

// Reads "--name value" and "--flag" options from position `from` on; false for an unknown one.
bool Options(const std::vector<std::string>& args, size_t from, const std::set<std::string>& withValue,
             const std::set<std::string>& flags, std::map<std::string, std::string>& options) {
  for (size_t i = from; i < args.size(); ++i) {
    // For example, "--type 2 --video" gives "--type" = "2" and "--video" = "1". A repeated option
    // keeps its last value, and a value option standing last without its value falls through to
    // the refusal.
    if (flags.count(args[i])) {
      options[args[i]] = "1";
    } else if (withValue.count(args[i]) && i + 1 < args.size()) {
      options[args[i]] = args[i + 1];
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

// The option's value; empty when it was not given.
CString Option(const std::map<std::string, std::string>& options, const char* name) {
  const auto found = options.find(name);
  return found == options.end() ? CString() : CString(found->second.c_str());
}

int PreRegister(const std::vector<std::string>& args) {
  // Six arguments are fixed: the words "session" and "pre-register", then the signal file,
  // patient, volume and work station. The options therefore start at position 6.
  if (args.size() < 6) return kUsage;
  std::map<std::string, std::string> o;
  if (!Options(args, 6, {"--folder", "--technician", "--physician", "--study", "--type", "--start", "--existing"},
               {"--video", "--backup", "--no-register"}, o))
    return kUsage;
  PreRegisterInfo info;
  info.filePath = args[2].c_str();
  info.patientId = args[3].c_str();
  info.volumeId = args[4].c_str();
  info.workStation = args[5].c_str();
  info.folderId = Option(o, "--folder");
  info.technicianId = Option(o, "--technician");
  info.physicianId = Option(o, "--physician");
  info.studyType = Option(o, "--study");
  info.fileType = o.count("--type") ? static_cast<UINT>(std::strtoul(Option(o, "--type"), nullptr, 10)) : 1;
  // The current time is the default and "--start" overwrites it. A text that can't be read as a
  // time ends the command here, before the manager is called.
  info.dateTimeCreated = CSDateTime::GetTickCount();
  if (o.count("--start") && !info.dateTimeCreated.FromString(Option(o, "--start"))) return kUsage;
  info.existingFileId = Option(o, "--existing");
  info.useExistingEntry = o.count("--existing") ? 1 : 0;
  info.video = o.count("--video") ? 1 : 0;
  info.offerBackup = o.count("--backup") ? 1 : 0;
  info.registerInCatalogue = o.count("--no-register") ? 0 : 1;
  CMultiRecSessionMngr manager;
  const int result = manager.PreRegister(info);
  Print("result", std::to_string(result));
  std::set<std::string> ids;
  // Read after the call, because the first file starts the session: before it there may be no
  // repository to read.
  AddSessionFileIds(ids);
  PrintRows(ids);
  return result ? 0 : kFailed;
}

int Finish(const std::vector<std::string>& args) {
  std::map<std::string, std::string> o;
  const bool post = args[1] == "post-register";
  if (!Options(args, 2, {"--configuration", "--template"}, {"--final", "--log"}, o)) return kUsage;
  // The two commands share this function but not their options: "post-register" refuses the
  // configuration and template, "final" refuses "--final". A count of 1 on the wrong side is
  // enough to end with the usage code.
  if (post ? o.count("--configuration") || o.count("--template") : o.count("--final")) return kUsage;
  // Profile and template go together: counts of 1 and 0 are refused, 1 and 1 or 0 and 0 pass. The
  // code below can therefore test one of them for both.
  if (o.count("--configuration") != o.count("--template")) return kUsage;
  // The ids are collected before the registration and again after it. A file that the repository
  // no longer names afterwards still gets its row printed, and one named only afterwards is added.
  std::set<std::string> ids;
  AddSessionFileIds(ids);
  CRecordConfiguration configuration;
  std::unique_ptr<CRecordingTemplate> recTemplate;
  if (o.count("--configuration")) {
    if (!configuration.Open(Option(o, "--configuration"), 0)) {
      std::fprintf(stderr, "cannot open %s\n", platform::Cp1252ToUtf8(Option(o, "--configuration").GetString()).c_str());
      return kFailed;
    }
    // The object gets just its name and path here; nothing in this function loads the template.
    // That it exists also marks the configuration as open, which the calls below rely on.
    recTemplate = std::make_unique<CRecordingTemplate>(Option(o, "--template"));
    CString path;
    path.Format("%s%s.%s", KvtGetUserPath(), Option(o, "--template").GetString(), "TEM");
    recTemplate->SetTemplateFullPath(path);
  }
  CMultiRecSessionMngr manager;
  const int log = o.count("--log") ? 1 : 0;
  const int result = post ? manager.PostRegister(o.count("--final") ? 1 : 0, nullptr, nullptr, log)
                          : manager.FinalRegister(recTemplate ? &configuration : nullptr, recTemplate.get(), log);
  // The configuration must stay open through the registration, which is handed a pointer to it. A
  // failed close is reported but doesn't change the result or the exit code.
  if (recTemplate && !configuration.Close()) std::fprintf(stderr, "cannot write the configuration\n");
  Print("result", std::to_string(result));
  AddSessionFileIds(ids);
  PrintRows(ids);
  return result ? 0 : kFailed;
}

int Recover() {
  std::set<std::string> ids;
  // Taken before the recovery for the same reason as in Finish: the ids of the leftover session
  // may be gone from the repository afterwards.
  AddSessionFileIds(ids);
  CMultiRecSessionMngr manager;
  // No recovery needed counts as success: the command ends with 0 and prints no rows.
  if (!manager.IsRecoveryNeeded()) {
    Print("recovery", "not needed");
    return 0;
  }
  const int result = manager.Recover();
  Print("result", std::to_string(result));
  AddSessionFileIds(ids);
  PrintRows(ids);
  return result ? 0 : kFailed;
}

}  // namespace

// The bytes 41 5C 00 become "A\x5C\x00". Escaping the backslash itself keeps the text unambiguous,
// since a backslash in the output then always begins an escape.
std::string Escaped(const BYTE* bytes, DWORD count) {
  std::string out;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE b = bytes[i];
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += static_cast<char>(b);
    } else {
      // An escape takes four characters and the terminating zero; a BYTE never needs more than two
      // hexadecimal digits, so eight are enough.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

RecorderWindow::RecorderWindow(Log log) : m_log(std::move(log)) {
  // An empty function, the default argument, is replaced here, so WindowProc can call m_log
  // without testing it. The flush lets a program reading through a pipe see each line at once.
  if (!m_log) m_log = [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  };
}

BOOL RecorderWindow::Create() {
  return CreateEx(0, nullptr, KvtLoadString(kRecorderTitle), WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0);
}

CString RecorderWindow::Title() { return KvtLoadString(kRecorderTitle); }

LRESULT RecorderWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // There is no return here: the message goes on to the base class after the quit message is
  // posted.
  if (message == WM_DESTROY) PostQuitMessage(0);
  // Without a tick, timer messages go to the base class like any other.
  if (message == WM_TIMER && m_tick) {
    m_tick(static_cast<UINT_PTR>(wParam));
    return 0;
  }
  if (message == WM_COPYDATA) {
    // Windows keeps the sender's data valid only while this message is handled, so it is turned
    // into text now and no pointer is kept.
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!data) return FALSE;
    const HWND sender = reinterpret_cast<HWND>(wParam);
    // A longer title is cut to 255 characters and the terminating zero.
    char title[256] = {};
    if (sender) ::GetWindowText(sender, title, sizeof title);
    // The length is printed as the sender gave it. With a null data pointer no bytes are read, so
    // a length may stand there with no bytes after it.
    m_log("copydata: " + std::to_string(static_cast<unsigned long>(data->dwData)) + " " +
          std::to_string(static_cast<unsigned long>(data->cbData)) + " " +
          Escaped(static_cast<const BYTE*>(data->lpData), data->lpData ? data->cbData : 0) + " from " +
          (sender ? platform::Cp1252ToUtf8(title) : std::string("none")));
    // TRUE tells the sender, which waits in SendMessage, that the data was taken.
    return TRUE;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

int Session(int argc, char** argv, const std::vector<std::string>& args) {
  if (args.size() < 2) return kUsage;
  // The framework is set up before any command runs, even one that is then refused as unknown.
  AfxWinInit(argc, argv);
  const std::string& command = args[1];
  if (command == "pre-register") return PreRegister(args);
  if (command == "post-register" || command == "final") return Finish(args);
  if (command == "recover" && args.size() == 2) return Recover();
  return kUsage;
}

int ShowWindow(int argc, char** argv) {
  AfxWinInit(argc, argv);
  RecorderWindow window;
  if (!window.Create()) return kFailed;
  Print("window", RecorderWindow::Title().GetString());
  // Piped output is buffered, and the loop below may run for long; without the flush a program
  // waiting for this line wouldn't see it until much later.
  std::fflush(stdout);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  return 0;
}

}  // namespace recorderstandin
