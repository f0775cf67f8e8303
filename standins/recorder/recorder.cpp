// The recorder stand-in: a command-line program that drives recording templates as the recorder program
// does, through Workbench's exported operations only.
//   recorder [--root <program folder>] template new --mode <0..3> <name>
//       a new template with the defaults of the mode, saved as "<name>.TEM" in the template folder
//   recorder [--root <program folder>] template show <name>
//       loads "<name>.TEM" from the template folder and prints every field, one "field: value" a line
//   recorder [--root <program folder>] template edit <name> [--mode <n>] [--no-database]
//       opens the template editor on "<name>.TEM" with the catalogue's electrode sets (templateedit.h)
//   recorder [--root <program folder>] template store <signal file> <name> <configuration profile>
//       adds the signal file to the configuration's list of stored templates, copies "<name>.TEM" onto the
//       entry's stored copy and writes the list back; prints "entry <number> <stored name>"
//   recorder [options] recovery set <command line> <user>
//       the recovery state: the start-up command and the automatic log-on of the user (no password)
//   recorder [options] recovery reset
//       back to the previous state, the former log-on user restored
//   recorder [options] recovery bump
//       one more failure counted, and the restart number of the start-up command advanced
//   recorder [options] recovery status
//       the failure count, the saved log-on user, the start-up command, the log-on user and whether the
//       previous shutdown was clean; each recovery command ends by printing this
//   recorder [options] session pre-register <signal file> <patient id> <volume id> <work station>
//            [--folder <id>] [--technician <id>] [--physician <id>] [--study <text>] [--type <number>]
//            [--start <YYYY-MM-DD hh:mm:ss>] [--existing <file id>] [--video] [--backup] [--no-register]
//       pre-registers the signal file of the session (started by the first file) through the session manager
//   recorder [options] session post-register [--final] [--log]
//       post-registers the session's files (with --final also the final registration; --log files the
//       standard logs as reports)
//   recorder [options] session final [--log] [--configuration <profile> --template <name>]
//       the final registration; with a configuration profile and template the backed-up recordings keep a
//       stored copy of "<name>.TEM"
//   recorder [options] session recover
//       recovers a session left over by a recorder that ended abnormally ("recovery: not needed" without one)
//       Each session command prints "result: <answer>", then the FileInfo row of every file of the session
//       ("FileInfo: <id> | <description> | <type> | <path> | <size> | <video size> | <study type>", or
//       "(none)" for a row that is gone) and every station row ("RecordInfo: <station> | <patient> | <file>").
//   recorder [options] window
//       shows the recorder's main window, titled "Kaltwinde Rekorder", until it is closed; prints
//       "window: <title>" once it is shown, and for each WM_COPYDATA the window receives "copydata:
//       <identifier> <length> <bytes> from <title of the sender's window>" (bytes outside the printable
//       ASCII and the backslash as "\xNN"; "from none" without a sender window)
//   recorder [options] liveplot <script> [<log>]
//       the recorder beside the trend program: serves "Korvanta Observer" on the topic "LivePlotting", starts
//       "LivePlot.exe" of the program folder (KvtGetModuleDir) when the script begins with a "start" line (the
//       log-on password of the line only in QUILMARA_LIVEPLOT_PASSWORD of the started program's environment),
//       else waits for a trend program that runs; connects to "Live Plotting" on the topic "Korvanta
//       Observer" and runs the script's lines (liveplotscript.h), its main window being the window
//       command's. It writes to the log, a line each: "start <process id>", "connected", "execute <text>" for
//       every execute it receives, "send <text>: acknowledged|refused", "parent <process id>", "wait <ms>",
//       "alarms <states> <names>", "end", the window's "copydata: ..." lines, "disconnected", "ended <exit
//       code>" once the started trend program has ended (the stand-in then ends too), "failed: <reason>".
//       It ends after its script, or after 180 s at the latest; it waits at most 30 s for the trend program.
//   recorder [options] photic play <template> <protocol number>
//       plays the template's protocol (numbered from 1) on the driver "Photic DLL" of "hwsetup.ini" and prints
//       each progress message its window receives as "message <id> <wParam> <lParam>" until the play ends
// --root takes another program folder, whose TEMPLATE folder is then the template folder. --system takes a
// folder that stands for the system's root for the start-up entries and the automatic log-on (the system's
// own settings otherwise); --wtmp takes the login-accounting file of the System log. Arguments and output are UTF-8; the suite's texts are
// Windows-1252. Exit codes: 0 done, 1 the operation failed, 2 the command line was not understood.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "auxio/recconfig.h"
#include "bedrock/bedrockmodule.h"
#include "liveplotpeer.h"
#include "session.h"
#include "templateedit.h"
#include "commons/commonsutil.h"
#include "platform/base/administration.h"
#include "platform/base/encoding.h"
#include "platform/base/eventlog.h"
#include "platform/base/msgqueue.h"
#include "platform/ui/app.h"
#include "platform/ui/window.h"
#include "workbench/recording/recorderrecovery.h"
#include "workbench/recording/rectemplate.h"
#include "workbench/recording/stimgen.h"
#include "workbench/recording/trasrectemplatemgr.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

void Print(const char* field, const std::string& value) {
  std::printf("%s: %s\n", field, platform::Cp1252ToUtf8(value).c_str());
}

std::string Number(long long value) { return std::to_string(value); }

std::string Joined(const CStringArray& texts) {
  std::string joined;
  for (INT_PTR i = 0; i < texts.GetSize(); ++i) joined += (i ? "|" : "") + std::string(texts[i].GetString());
  return joined;
}

using recorderstandin::TemplatePath;

int New(UINT mode, const std::string& name) {
  if (mode > 3) return kUsage;
  CRecordingTemplate t(name.c_str());
  // The defaults keep the protocols in modes 2 and 3, and the template was made with those of the
  // application's current mode: a new template of the mode starts without any.
  t.SetStimuliProtocols(CStimuliProtocolArray());
  t.SetQuilmaraMode(mode);
  t.SetToDefault();
  t.SetTemplateFullPath(TemplatePath(name));
  if (!t.SaveToDisk()) {
    std::fprintf(stderr, "cannot write %s\n", platform::Cp1252ToUtf8(t.GetTemplateFullPath().GetString()).c_str());
    return kFailed;
  }
  Print("saved", t.GetTemplateFullPath().GetString());
  return 0;
}

int Show(const std::string& name) {
  CRecordingTemplate t(name.c_str());
  t.SetTemplateFullPath(TemplatePath(name));
  if (!t.LoadFromDisk()) {
    std::fprintf(stderr, "cannot read %s\n", platform::Cp1252ToUtf8(t.GetTemplateFullPath().GetString()).c_str());
    return kFailed;
  }
  Print("file", t.GetTemplateFullPath().GetString());
  Print("version", std::string(t.GetMajorVersion()) + "." + t.GetMinorVersion().GetString());
  Print("mode", Number(t.GetQuilmaraMode()));
  Print("study type", t.GetStudyType().GetString());
  Print("ICU template", Number(t.GetICUTemplate()));
  Print("alarms", Number(t.GetUseAlarms()));
  Print("global physical montage", Number(t.IsGlobalPhysicalMontage()));
  Print("physical montage", t.GetPhysicalMontage().GetString());
  Print("recording montage", t.GetRecordingMontage().GetString());
  Print("calibration", t.GetCalibrationFileName().GetString());
  Print("filter key", Number(t.GetFilterKey()));
  Print("filter mode", Number(t.GetFilterMode()));
  Print("annotations", Number(t.GetAnnotationOn()));
  Print("annotation texts", Joined(t.GetAnnotationsArray()));
  Print("annotation keys", Joined(t.GetAnnotationsAccelArray()));
  Print("annotation colour", Number(t.GetAnnotationColor()));
  Print("predefined texts", Joined(t.GetPreDefAnnotationsArray()));
  Print("predefined keys", Joined(t.GetPreDefAnnotationsAccelArray()));
  Print("PAP texts", Joined(t.GetPapAnnotationsArray()));
  Print("PAP keys", Joined(t.GetPapAnnotationsAccelArray()));
  Print("predefined off", Number(t.GetPreDefinedDisable()));
  Print("body-position annotations", Number(t.GetBPAnnotationOn()));
  Print("body-position texts", Joined(t.GetBPAnnotationsArray()));
  Print("body-position keys", Joined(t.GetBPAnnotationsAccelArray()));
  Print("body-position colour", Number(t.GetBPAnnotationColor()));
  Print("body-position off", Number(t.GetBposDisable()));
  CStringArray bio;
  t.GetBioCalibrationArray(bio);
  Print("bio-calibration", Number(t.GetBioCalibrationOn()));
  Print("bio-calibration texts", Joined(bio));
  Print("bio-calibration colour", Number(t.GetBioCalibrationColor()));
  Print("manual samples", Number(t.GetManualSamplesOn()));
  Print("before manual", t.GetDelayBeforeManual().GetString());
  Print("push buttons", Number(t.GetPushButtonsOn()));
  Print("before push button", t.GetDelayBeforePB().GetString());
  Print("after push button", t.GetDelayAfterPB().GetString());
  Print("push-button video", Number(t.GetDVPushButton()));
  Print("digital video", Number(t.GetDVEnabled()));
  Print("continuous video", Number(t.GetDVContinuous()));
  Print("trace as acquired local", Number(t.GetTraceAsAcquiredLocal()));
  Print("start", Number(t.GetStartTimeOn()) + " " + t.GetStartDateString().GetString() + " " +
                     t.GetStartTimeString().GetString());
  Print("stop", Number(t.GetStopTimeOn()) + " " + t.GetStopDateString().GetString() + " " +
                    t.GetStopTimeString().GetString());
  Print("restart", Number(t.GetReStartTimeOn()) + " " + t.GetReStartTime().GetString() + " h, " +
                       t.GetReStartCount().GetString() + " times");
  Print("time code", Number(t.GetTimeCodeOn()));
  Print("photic", Number(t.GetPhoticOn()));
  CStimuliProtocolArray protocols;
  t.GetStimuliProtocols(protocols);
  Print("protocols", Number(protocols.GetSize()));
  for (INT_PTR p = 0; p < protocols.GetSize(); ++p) {
    std::string steps = protocols[p].GetProtocolName();
    for (unsigned int s = 0; s < protocols[p].GetNumSteps(); ++s) {
      CString step;
      step.Format(" %g Hz %u s", static_cast<double>(protocols[p].GetStepFrequency(s)), protocols[p].GetStepDuration(s));
      steps += step.GetString();
    }
    Print("protocol", steps);
  }
  Print("processors", Number(t.GetNumProcessors()));
  for (UINT i = 0; i < t.GetNumProcessors(); ++i) {
    int active = 0;
    int video = 0;
    CString montage, general, additional;
    const CString processor = t.GetProcessorAt(i);
    t.GetParameter(processor, active, montage, general, additional, video);
    Print("processor", std::string(processor) + " active " + Number(active) + ", montage " + montage.GetString() +
                           ", settings " + general.GetString() + ", parameters " + additional.GetString() +
                           ", video " + Number(video));
  }
  return 0;
}

int Store(const std::string& signalFile, const std::string& name, const std::string& profilePath) {
  CRecordConfiguration configuration;
  if (!configuration.Open(profilePath.c_str(), 0)) {
    std::fprintf(stderr, "cannot open %s\n", platform::Cp1252ToUtf8(profilePath).c_str());
    return kFailed;
  }
  CTranscientRecTemplateManager list(&configuration);
  list.BrowseInfo();
  const UINT index = list.Add(signalFile.c_str());
  const bool stored = list.StoreTemplateAt(index, TemplatePath(name)) != 0;
  const bool saved = stored && list.SaveInfo() != 0;
  if (!configuration.Close() || !saved) {
    std::fprintf(stderr, "cannot store %s\n", platform::Cp1252ToUtf8(name).c_str());
    return kFailed;
  }
  Print("entry", Number(index + 1) + " " + list.GetTemplateFileNameAt(index).GetString());
  return 0;
}

int RecoveryStatus() {
  CRecorderRecovery recovery;
  CFileProfile profile;
  int failures = 0;
  if (profile.Open(recovery.GetProfilePath(), 1)) profile.Read("Auto Recovery", "NumFailures", failures, 0);
  Print("failures", Number(failures));
  CString saved;
  if (profile.IsOpen() && profile.Read("Prev Auto Recovery", "DefaultUserName", saved, nullptr))
    Print("saved log-on user", saved.GetString());
  else
    Print("saved log-on user", "(none)");
  std::string command = "(none)";
  for (const auto& [name, line] : platform::CurrentAdministrationService().StartupEntries())
    if (CString(name.c_str()).CompareNoCase("CAPTURON") == 0) command = line;
  Print("start-up command", command);
  bool on = false;
  std::string user;
  if (platform::CurrentAdministrationService().ReadAutoLogon(&on, &user) == ERROR_SUCCESS)
    Print("automatic log-on", (on ? "on " : "off ") + user);
  Print("previous shutdown", recovery.AbnormalPrevShutdown() ? "abnormal" : "clean");
  return 0;
}

int Recovery(const std::vector<std::string>& args) {
  CRecorderRecovery recovery;
  const std::string& command = args[1];
  if (command == "set" && args.size() == 4) {
    if (!recovery.SetAutoRecState(args[2].c_str(), args[3].c_str(), "", 1)) {
      std::fprintf(stderr, "cannot set the recovery state\n");
      return kFailed;
    }
  } else if (command == "reset" && args.size() == 2) {
    if (!recovery.ResetToPrevState(1)) {
      std::fprintf(stderr, "cannot reset the recovery state\n");
      return kFailed;
    }
  } else if (command == "bump" && args.size() == 2) {
    recovery.IncrementNumFailures();
    recovery.UpdateRegCmdLine();
  } else if (command != "status" || args.size() != 2) {
    return kUsage;
  }
  return RecoveryStatus();
}

// The recorder's window: prints each progress message, and ends the loop with the play.
class PhoticWindow : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != CStimuliGenerator::kProgressMessage) return CWnd::WindowProc(message, wParam, lParam);
    std::printf("message %u %llu %lld\n", message, static_cast<unsigned long long>(wParam),
                static_cast<long long>(lParam));
    std::fflush(stdout);
    if (wParam == 0 && (lParam == CStimuliGenerator::kEnded || lParam == CStimuliGenerator::kPaused))
      PostQuitMessage(0);
    return 0;
  }
};

int PlayPhotic(int argc, char** argv, const std::string& name, const std::string& number) {
  char* end = nullptr;
  const unsigned long index = std::strtoul(number.c_str(), &end, 10);
  if (number.empty() || *end != '\0' || index == 0) return kUsage;
  CRecordingTemplate t(name.c_str());
  t.SetTemplateFullPath(TemplatePath(name));
  if (!t.LoadFromDisk()) {
    std::fprintf(stderr, "cannot read %s\n", platform::Cp1252ToUtf8(t.GetTemplateFullPath().GetString()).c_str());
    return kFailed;
  }
  CStimuliProtocolArray protocols;
  t.GetStimuliProtocols(protocols);
  if (index > static_cast<unsigned long>(protocols.GetSize())) {
    std::fprintf(stderr, "the template has %lld protocols\n", static_cast<long long>(protocols.GetSize()));
    return kFailed;
  }
  AfxWinInit(argc, argv);
  PhoticWindow window;
  if (!window.CreateEx(0, nullptr, "Rekorder", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0)) return kFailed;
  CStimuliGenerator generator;
  if (!generator.Open(&window) || !generator.Play(protocols[static_cast<INT_PTR>(index - 1)], 0)) {
    std::fprintf(stderr, "cannot play on the photic driver\n");
    generator.Close();
    window.DestroyWindow();
    return kFailed;
  }
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
  generator.Stop();
  generator.Close();
  window.DestroyWindow();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(platform::Utf8ToCp1252(argv[i]));
  if (args.size() >= 2 && args[0] == "--root") {
    std::string root = args[1];
    if (!root.empty() && root.back() != '/') root += '/';
    bedrock::SetModuleFolder(root);
    args.erase(args.begin(), args.begin() + 2);
  }
  std::unique_ptr<platform::FileAdministration> administration;
  while (args.size() >= 2 && (args[0] == "--system" || args[0] == "--wtmp")) {
    if (args[0] == "--system") {
      administration = std::make_unique<platform::FileAdministration>(args[1]);
      platform::SetAdministrationService(administration.get());
    } else {
      platform::SetLoginAccountingFile(args[1]);
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() >= 2 && args[0] == "recovery") return Recovery(args);
  if (!args.empty() && args[0] == "session") return recorderstandin::Session(argc, argv, args);
  if (args.size() == 1 && args[0] == "window") return recorderstandin::ShowWindow(argc, argv);
  if ((args.size() == 2 || args.size() == 3) && args[0] == "liveplot")
    return recorderstandin::DriveLivePlot(argc, argv, args[1], args.size() == 3 ? args[2] : std::string());
  if (args.size() == 4 && args[0] == "photic" && args[1] == "play") return PlayPhotic(argc, argv, args[2], args[3]);
  if (args.size() < 2 || args[0] != "template") return kUsage;
  const std::string& command = args[1];
  if (command == "new" && args.size() == 5 && args[2] == "--mode") {
    char* end = nullptr;
    const unsigned long mode = std::strtoul(args[3].c_str(), &end, 10);
    if (args[3].empty() || *end != '\0') return kUsage;
    return New(static_cast<UINT>(mode), args[4]);
  }
  if (command == "show" && args.size() == 3) return Show(args[2]);
  if (command == "edit" && args.size() >= 3) {
    AfxWinInit(argc, argv);
    return recorderstandin::EditTemplate(std::vector<std::string>(args.begin() + 2, args.end()));
  }
  if (command == "store" && args.size() == 5) return Store(args[2], args[3], args[4]);
  return kUsage;
}
