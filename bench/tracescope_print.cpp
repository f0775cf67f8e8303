// The review program's printed page. A page of 64 channels at 256 Hz, 30 s a page (120 records of 64
// samples), drawn by the trace view's print job on the PDF printer's context (A4 landscape, 600 dots per
// inch) and written by the PDF printer: the header, footer and labels, the time lines, events, grid, traces,
// time labels, sensitivity notes and calibration mark, each page between StartPage and EndPage. Against the
// screen paint of the same records in the same run: the view's page moved there from a cold page cache and
// painted on a page 1,920 pixels wide. The ratio is one of wall times.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "benchprogram.h"
#include "benchreview.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/printing.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/traceview/tracevw.h"

namespace {

constexpr UINT kChannels = 64;
constexpr UINT kRate = 256;
constexpr int kSeconds = 300;  // ten pages
constexpr int kPageSeconds = 30;
constexpr int kPageWidth = 1920;
constexpr int kViewHeight = 1000;
constexpr int kPages = 50;
constexpr int kSamplesRecord = 64;

class BenchView : public CTraceView {
  DECLARE_DYNCREATE(BenchView)
 public:
  UINT RecordsPerPage() const { return m_nRecordsPerPage; }
};
IMPLEMENT_DYNCREATE(BenchView, CTraceView)

// The review program with the recording open in a trace frame whose view is kPageWidth pixels wide.
class Program : public benchprogram::Single<Program> {
 public:
  void Close() { benchprogram::CloseProgram(app); }
  bool Ok() const { return view != nullptr; }
  CSigApp app;
  BenchView* view = nullptr;
  std::string folder() const { return m_folder.path(); }

 private:
  Program() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    bedrock::SetModuleFolder(m_folder.path() + "/");
    uitest::StartToolkit();
    const std::string path = m_folder / "print.sig";
    benchreview::WriteRecording(path, kChannels, kRate, kSeconds * static_cast<int>(kRate) / kSamplesRecord, 0);
    CAppCfg& config = app.GetAppCfg();
    config.SetUseGroupFile(0);
    config.SetTimeScaleTypeMMs(0);
    config.SetLastTimeScaleUsed(kPageSeconds);
    CSigDocTemplate* docs =
        benchprogram::MakeMainFrame(app, kPageWidth + 400, kViewHeight + 400, RUNTIME_CLASS(BenchView));
    if (!docs) return;
    view = benchprogram::OpenFirstView<BenchView>(docs, path);
    if (view) benchprogram::PlaceView(view, 0, 0, kPageWidth, kViewHeight);
  }

  testsupport::TempFolder m_folder{"bench-print"};
  friend class benchprogram::Single<Program>;
};

using Clock = std::chrono::steady_clock;

// The first record of page `page` (from 1) of the recording, as the print job numbers them from record 0.
int PageStart(const Program& p, int page) { return (page - 1) * static_cast<int>(kPageSeconds * kRate / kSamplesRecord); }

// Printed pages 1 .. 10, 1 ... of one print job on the PDF printer.
void BM_PrintedPage(benchmark::State& state) {
  Program& p = Program::Get();
  if (!p.Ok()) return state.SkipWithError("the review program does not open the recording");
  p.view->MoveCursor(0, 0, FALSE, FALSE);
  platform::ui::PrinterSettings settings;
  settings.orientation = DMORIENT_LANDSCAPE;
  settings.fields = DM_ORIENTATION;
  const std::vector<BYTE> mode = platform::ui::WriteDevMode(platform::ui::kPdfPrinterName, settings);
  const std::string pdf = p.folder() + "/print.pdf";
  CDC printer;
  if (!printer.CreateDC(nullptr, platform::ui::kPdfPrinterName, pdf.c_str(), mode.data()))
    return state.SkipWithError("no PDF printer context");
  printer.m_bPrinting = TRUE;
  DOCINFO doc{};
  doc.cbSize = sizeof(DOCINFO);
  doc.lpszDocName = "print";
  doc.lpszOutput = pdf.c_str();
  CPrintInfo info;
  info.m_pPD->m_pd.Flags = PD_PAGENUMS | PD_NOSELECTION;
  info.m_pPD->m_pd.nToPage = kSeconds / kPageSeconds;
  p.view->OnBeginPrinting(&printer, &info);
  printer.StartDoc(&doc);
  int page = 0;
  for (auto _ : state) {
    page = page % (kSeconds / kPageSeconds) + 1;
    printer.StartPage();
    info.m_nCurPage = static_cast<UINT>(page);
    p.view->OnPrint(&printer, &info);
    printer.EndPage();
  }
  printer.EndDoc();
  p.view->OnEndPrinting(&printer, &info);
  std::error_code ignored;
  const auto bytes = std::filesystem::file_size(pdf, ignored);
  state.counters["pdf_kB_per_page"] = bytes / 1024.0 / static_cast<double>(state.iterations());
  std::filesystem::remove(pdf, ignored);
  if (bytes == 0 || bytes == static_cast<std::uintmax_t>(-1)) state.SkipWithError("the PDF printer wrote nothing");
}

// The same pages painted on the screen from a cold page cache.
void BM_ScreenPage(benchmark::State& state) {
  Program& p = Program::Get();
  if (!p.Ok()) return state.SkipWithError("the review program does not open the recording");
  if (p.view->RecordsPerPage() != kPageSeconds * kRate / kSamplesRecord)
    return state.SkipWithError("the view's page is not 30 seconds");
  int page = 0;
  for (auto _ : state) {
    page = page % (kSeconds / kPageSeconds - 1) + 1;
    p.view->GetDspFile()->EmptyPageCache();
    p.view->MoveCursor(PageStart(p, page), 0, FALSE, FALSE);
    p.view->UpdateWindow();
  }
}

BENCHMARK(BM_ScreenPage)->Iterations(kPages)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrintedPage)->Iterations(kPages)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int status = bench::RunWithRatios(argc, argv, {{"BM_PrintedPage", "BM_ScreenPage"}});
  Program::End();
  return status;
}
