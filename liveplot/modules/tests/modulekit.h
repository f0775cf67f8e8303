// The module test kit: what every trend module's tests use to drive a module as LivePlot does, over real
// recordings written through the signal-file layer.
//
//   KitRecording   a recording of sections with pauses between them (1-s records of 256 samples, the
//                  channels and sample values the test chooses) that can grow while it is followed:
//                  Grow appends records through the signal-file layer and opens it again in the
//                  accessor with force, so that its duration at open grows as a followed recording's does.
//   KitWorkspace   the workspace's order of calls (binding, preparing a run, passes of blocks of chosen
//                  sizes read with UpdateSections and ReadBlock and handed to ProcessBlock on a worker
//                  thread, CheckAlarm on the test's thread afterwards).
//   AlarmRecorder  installs the alarm sink for its lifetime and keeps every (text, workspace) it gets.
//   DialogScript   registers a scripted double of a settings dialog for its lifetime: it records the
//                  constructor arguments it gets, does what the test gives it to do while it runs (as a
//                  list dialog edits the workspace) and answers what the test gave it.
//   StoreModuleRecord, LoadModuleRecord (kitmodule.h)   a module's object record (class name and
//                  settings) and back, as the workspace file holds it; LoadFailure the archive error.
//   ExpectWindowlessAnswers, ExpectIdleBlockKeepsValues   the checks every kind passes.
//
// The kit's own module (kitmodule.h) lets a test choose type code, graph type, graph window and value
// texts. Each test process has private folders (testsupport/surroundings.h); a recording lives in the
// test's temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kitmodule.h"
#include "liveplot/modules/modulealarm.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/modules/module.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/windowdefs.h"
#include "wavestore/testsupport/nativerecording.h"

namespace modulekit {

constexpr UINT kRate = 256;
// Samples of one record: a second of the recording's rate.
constexpr LONG kSamplesRecord = 256;

// A section of the recording: its seconds of data and the pause after it.
struct SectionSpec {
  LONG seconds = 60;
  LONG pause = 0;
};

// The records of the sections (a second each), and whether a moment (seconds after the recording's start)
// lies within a section's seconds rather than in a pause or after the last section.
LONG RecordsOf(const std::vector<SectionSpec>& sections);
bool WithinSections(const std::vector<SectionSpec>& sections, double second);

// The sample value of a channel at a second (record) and a sample in it.
using SampleValue = std::function<float(UINT channel, LONG second, LONG sample)>;
// Every channel's samples of second n hold values[n] (0 beyond the table).
SampleValue PerSecond(std::vector<float> values);

// The channels of the kit's recordings: "C3" and "C4" (EEG) and "EKG" (ECG), all at 256 Hz.
nativerecording::SignalSpec KitSignal(const SampleValue& value);
// The kit's ECG channel (index 2).
constexpr UINT kEkgChannel = 2;
// A synthetic ECG in the kit's ECG channel: a beat every `period` seconds (0: none) as an R wave with P and T
// waves, in microvolts, with a little noise; the EEG channels are 0.
SampleValue SyntheticEcg(double period);
// What a test changes of the kit's signal before the recording is written (channels added after the
// kit's three or in their place, the calibration's body positions); the sample values reach every channel.
using SignalShape = std::function<void(nativerecording::SignalSpec&)>;
// The shape that puts the test's own channels in place of the kit's (at 256 Hz, the kit's rate).
SignalShape KitChannels(std::vector<nativerecording::ChannelSpec> channels);

class KitRecording {
 public:
  // Writes the recording at path with `records` of the sections' records (all when -1); the sections'
  // recording starts and push-button sections are written for all of them, so that the last section
  // stays open while records are missing, as it is while it is recorded. The test's groups follow the
  // kit's two (the recording start and the section group): an item of group 2 is one of the first of them.
  // The channels are the kit's unless the test's shape changes them (KitChannels). Check IsWritten.
  KitRecording(std::string path, std::vector<SectionSpec> sections, SampleValue value, LONG records = -1,
               std::vector<nativerecording::GroupSpec> groups = {}, std::vector<nativerecording::ItemSpec> items = {},
               const SignalShape& shape = nullptr);
  bool IsWritten() const { return m_written; }
  const std::string& GetPath() const { return m_path; }
  // The records the sections hold, and those written so far.
  LONG GetTotalRecords() const { return m_total; }
  LONG GetRecords() const { return m_records; }
  // The first record of section i, and its first second after the recording's start.
  LONG FirstRecordOf(size_t section) const { return m_firstRecords[section]; }
  double StartSecondOf(size_t section) const { return m_startSeconds[section]; }

  // Opens it in the accessor; true on success.
  bool Open(CSigFileManager& manager) const;
  // Appends `records` records (at most up to the sections' end) and opens it again in the accessor with
  // force; true when both succeeded.
  bool Grow(CSigFileManager& manager, LONG records);

 private:
  std::string m_path;
  std::vector<SectionSpec> m_sections;
  nativerecording::SignalSpec m_signal;
  std::vector<LONG> m_firstRecords;
  std::vector<double> m_startSeconds;
  LONG m_total = 0;
  LONG m_records = 0;
  bool m_written = false;
};

// The workspace's order of calls over the placed modules (not owned; digital places are simply the first
// ones added).
class KitWorkspace {
 public:
  explicit KitWorkspace(CSigFileManager& manager, CString name = "Arbeitsbereich") : m_manager(manager), m_name(name) {}
  void Add(CModule& module) { m_modules.push_back(&module); }
  const CString& GetName() const { return m_name; }

  // SetSigFileManager, SetWorkspaceName, AttachToRecording for every module.
  void Bind();
  // Before a run: the record the run resumes at (the smallest processed end of the modules that have
  // started, 0 when one has not), ClearInitialized and InitCalculation for the modules that have not;
  // false when an InitCalculation returned 0.
  bool Prepare();
  // One pass: the next `records` records (no more than the accessor offers), the sections built over
  // them and the block read for every module's channel, ProcessBlock for every module on a worker thread,
  // then CheckAlarm for every module on this thread. With `meanwhile` this thread calls it over and over
  // while the worker runs, which begins once it was called the first time (the graph windows' paints
  // during a pass). Returns the records handed.
  UINT Pass(UINT records, const std::function<void()>& meanwhile = nullptr);
  // Passes of `records` until every record the accessor offers was handed.
  void PassToEnd(UINT records);
  // The first record the next pass hands.
  UINT GetNextRecord() const { return m_next; }
  // Runs a function on a worker thread, as the document runs its calculation, and waits for it; with
  // `meanwhile` as Pass says.
  static void OnWorker(const std::function<void()>& work, const std::function<void()>& meanwhile = nullptr);

 private:
  CSigFileManager& m_manager;
  CString m_name;
  std::vector<CModule*> m_modules;
  UINT m_next = 0;
};

// Installs a sink that keeps every report for its lifetime.
class AlarmRecorder {
 public:
  struct Report {
    CString text;
    CString workspace;
  };
  AlarmRecorder()
      : m_previous(SetModuleAlarmSink([this](const CString& text, const CString& workspace) {
          reports.push_back({text, workspace});
        })) {}
  ~AlarmRecorder() { SetModuleAlarmSink(std::move(m_previous)); }
  AlarmRecorder(const AlarmRecorder&) = delete;
  AlarmRecorder& operator=(const AlarmRecorder&) = delete;
  std::vector<Report> reports;

 private:
  ModuleAlarmSink m_previous;
};

// A scripted double of the module dialog type Dialog, registered for the script's lifetime: every dialog
// built records its arguments in `received`, and DoModal answers `answers` with `result`.
template <class Dialog>
class DialogScript {
 public:
  DialogScript() {
    m_previous = CModuleDialogs::Register<Dialog>([this](const typename Dialog::Args& args) {
      received.push_back(args);
      return std::unique_ptr<Dialog>(new Scripted(args, *this));
    });
  }
  ~DialogScript() { CModuleDialogs::Register<Dialog>(std::move(m_previous)); }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  INT_PTR result = IDOK;
  typename Dialog::Answers answers{};
  // Run while the dialog is open, with the arguments it was given.
  std::function<void(const typename Dialog::Args&)> whileOpen;
  std::vector<typename Dialog::Args> received;
  int runs = 0;

 private:
  class Scripted : public Dialog {
   public:
    Scripted(const typename Dialog::Args& args, DialogScript& script) : Dialog(args), m_script(script) {}
    INT_PTR DoModal() override {
      ++m_script.runs;
      if (m_script.whileOpen) m_script.whileOpen(this->GetArgs());
      this->Answered() = m_script.answers;
      return m_script.result;
    }

   private:
    DialogScript& m_script;
  };
  CModuleDialogs::Factory<Dialog> m_previous;
};

// The archive error's cause that loading a module's record (StoreModuleRecord) raises (0 when it loads).
int LoadFailure(const std::vector<BYTE>& record);
// The record with the 4-byte value written at the offset.
std::vector<BYTE> Patched(std::vector<BYTE> record, size_t offset, LONG value);

// Every step's value text (GetValueText for steps 0 to GetDataLength - 1, column 0).
std::vector<std::string> ValueTexts(CModule& module);

// A module that never had a window answers GetValueTextWidth, GetXAxisPlacement, IsCursorVisible and
// IsSectionMarked with 0, and ignores cursor, section, X range, scale and font calls: what it stores, its
// cursor and its ranges stay as they were.
void ExpectWindowlessAnswers(CModule& module);
// After a pass that reached the accessor's last record, ProcessBlock with count 0 at the same end leaves
// the calculation state at 2 and every value text as it was (the workspace must have handed every record).
void ExpectIdleBlockKeepsValues(KitWorkspace& workspace, CModule& module);

}  // namespace modulekit
