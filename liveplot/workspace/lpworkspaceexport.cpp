// The text export of a workspace's trends.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bedrock/timers.h"
#include "commons/extdirw.h"
#include "commons/waitdlg.h"
#include "liveplot/modules/module.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/crtfile.h"
#include "platform/base/systime.h"
#include "platform/ui/commdlg.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

enum : UINT {
  kIdsSpectraSuffix = 158,    // "_ColorDensitySpectra"
  kIdsDefaultSuffix = 41424,  // "_LivePlot.txt"
  kIdsNotCreated = 41425,     // "Datendatei konnte nicht erstellt werden!"
  kIdsExporting = 61450,      // "Daten werden in Textdatei gespeichert..."
  kIdsEpochColumn = 61485,    // "Epoche Nr."
};
constexpr char kNoSection[] = "Es ist kein Bereich markiert. Wollen Sie alle Daten exportieren?";
constexpr int kTypeHypnogram = 1;
constexpr int kTypeSpectra = 7;
constexpr UINT kClockForm = 2;
constexpr DWORD kExportDialogFlags = 0x80004;  // hide read-only, explorer style
constexpr char kExportFilter[] = "Test Files (*.txt)|*.txt| All Files (*.*)|*.*||";
constexpr char kExportExtension[] = "txt";
constexpr char kTextExtension[] = ".txt";
constexpr int kLogicalNameSize = 260;

// "%H:%M:%S, %A, %B %d, %Y" of the local time now, with the English names of the C locale.
CString CreateTime() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  const Chrono now(local);
  CString text;
  text.Format("%02u:%02u:%02u, %s, %s %02u, %04u", local.wHour, local.wMinute, local.wSecond, now.GetDayString_Eng(),
              now.GetMonthString_Eng(), local.wDay, local.wYear);
  return text;
}

// Closes the file it holds when it goes.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using ExportFile = std::unique_ptr<FILE, FileCloser>;

// Closes the file; whether everything written reached it (a full disk shows only here, as the buffer goes).
bool Finish(ExportFile& file) {
  const bool written = std::ferror(file.get()) == 0;
  return std::fclose(file.release()) == 0 && written;
}

void WriteHeader(FILE* file, const CString& sigPath) {
  std::fprintf(file, "SIG file name:\t%s\n", sigPath.GetString());
  std::fprintf(file, "Create time:\t%s\n", CreateTime().GetString());
  std::fputs("\nIndex\tRecord Time\t", file);
}

void WriteCell(FILE* file, const CString& text) {
  std::fputs(text.GetString(), file);
  std::fputc('\t', file);
}

// The row's number and clock time.
void WriteRowStart(FILE* file, int row, const CSDateTime& start) {
  std::fprintf(file, "%d\t%s\t", row + 1, (start + CSTimeSpan(static_cast<double>(row))).AsString(kClockForm));
}

}  // namespace

CString CLPWorkspace::ExportFilePath(const CString& chosen) { return CLivePlotDoc::WithExtension(chosen, kTextExtension); }

CString CLPWorkspace::ExportSpectraPath(const CString& mainFile, int k) {
  CString path;
  path.Format("%s%s%d%s", mainFile.Left(mainFile.GetLength() - static_cast<int>(sizeof kTextExtension - 1)).GetString(),
              KvtLoadString(kIdsSpectraSuffix), k, kTextExtension);
  return path;
}

int CLPWorkspace::ExportText() {
  // 1, 2. The range, and the workspace still open.
  if (!IsSectionMarked() && ShowMessage(kNoSection, MB_OKCANCEL | MB_ICONEXCLAMATION) != KVID_OK)
    return 0;
  if (IsClosing()) return 0;

  // 3, 4. The file the person chooses, in the recording's folder.
  const CString sigPath = m_pDocument != nullptr ? m_pDocument->GetSigFilePath() : CString();
  char logical[kLogicalNameSize] = {};
  const char* logicalName = ExtractLogicalFName(sigPath, logical, sizeof logical);
  const CString defaultName = CString(logicalName != nullptr ? logicalName : "") + KvtLoadString(kIdsDefaultSuffix);
  const CString folder = sigPath.Left(std::max(CLivePlotDoc::LastSeparator(sigPath), 0));
  CWnd* main = AfxGetMainWnd();
  CString chosen;
  INT_PTR answer = IDCANCEL;
  tagEXPORTFILEARGS args;
  args.strFileName = defaultName;
  args.dwFlags = kExportDialogFlags;
  args.strFilter = kExportFilter;
  args.pParent = main;
  args.strExpectedExtension = kExportExtension;
  args.strInitialFolder = folder;
  if (std::unique_ptr<CModDlgExportFile> dialog = CModuleDialogs::Create<CModDlgExportFile>(args)) {
    answer = dialog->DoModal();
    chosen = dialog->GetPathName();
  } else {
    CFileDialog files(FALSE, nullptr, defaultName, kExportDialogFlags, kExportFilter, main);
    files.m_ofn.lpstrInitialDir = folder;
    answer = files.DoModal();
    chosen = files.GetPathName();
  }
  CLivePlotApp::SetOpenDialog(nullptr);
  if (answer != IDOK) return 0;

  // 5, 6. The main file.
  CWaitDialog wait(KvtLoadString(kIdsExporting));
  const CString mainPath = ExportFilePath(chosen);
  ExportFile file(platform::OpenCrtFile(mainPath, "wt"));
  if (!file) {
    ShowMessage(KvtLoadString(kIdsNotCreated), MB_ICONSTOP);
    return 0;
  }

  // 7. Its header: a column per digital and trend graph, two for a hypnogram; none for a spectral array,
  // which gets a file of its own.
  WriteHeader(file.get(), sigPath);
  std::vector<CModule*> columns;
  std::vector<CModule*> spectra;
  for (int p = 0; p < m_nNumDigital; ++p) {
    CModule* module = DigitalModule(p);
    if (module == nullptr) continue;
    CString name;
    module->GetName(name);
    WriteCell(file.get(), name);
    columns.push_back(module);
  }
  for (int p = 0; p < m_nNumTrend; ++p) {
    CModule* module = TrendModule(p);
    if (module == nullptr) continue;
    int type = 0, montage = 0, channel = 0;
    module->GetTypeAndSource(&type, &montage, &channel);
    if (type == kTypeSpectra) {
      spectra.push_back(module);
      continue;
    }
    CString name;
    module->GetName(name);
    WriteCell(file.get(), name);
    if (type == kTypeHypnogram) WriteCell(file.get(), KvtLoadString(kIdsEpochColumn));
    columns.push_back(module);
  }
  std::fputc('\n', file.get());

  // 8. The steps: the marked section of the first trend graph, or all data.
  UINT firstStep = 0;
  int steps = 0;
  CSDateTime start = RecordingStart();
  CModule* first = m_nNumTrend > 0 ? TrendModule(0) : DigitalModule(0);
  if (IsSectionMarked() && first != nullptr) {
    double from = 0, to = 0;
    first->GetRectSection(&from, &to);
    firstStep = from > 0 ? static_cast<UINT>(from) : 0;
    steps = static_cast<int>(to - from + 1);
    start += CSTimeSpan(from);
  } else if (first != nullptr) {
    steps = first->GetDataLength();
  }

  // 9, 10. The rows.
  CString text;
  for (int j = 0; j < steps; ++j) {
    WriteRowStart(file.get(), j, start);
    for (CModule* module : columns) {
      module->GetValueText(text, firstStep + static_cast<UINT>(j), 0);
      WriteCell(file.get(), text);
    }
    std::fputc('\n', file.get());
  }
  if (!Finish(file)) {
    ShowMessage(KvtLoadString(kIdsNotCreated), MB_ICONSTOP);
    return 0;
  }

  // 11. A file for each spectral array, its values by column.
  for (size_t k = 0; k < spectra.size(); ++k) {
    ExportFile spectraFile(platform::OpenCrtFile(ExportSpectraPath(mainPath, static_cast<int>(k) + 1), "wt"));
    if (!spectraFile) {
      ShowMessage(KvtLoadString(kIdsNotCreated), MB_ICONSTOP);
      return 0;
    }
    WriteHeader(spectraFile.get(), sigPath);
    const int values = spectra[k]->GetNumValuesPerStep();
    for (int c = 1; c <= values; ++c) std::fprintf(spectraFile.get(), "%d\t", c);
    std::fputc('\n', spectraFile.get());
    for (int j = 0; j < steps; ++j) {
      WriteRowStart(spectraFile.get(), j, start);
      for (int c = 0; c < values; ++c) {
        spectra[k]->GetValueText(text, firstStep + static_cast<UINT>(j), c);
        WriteCell(spectraFile.get(), text);
      }
      std::fputc('\n', spectraFile.get());
    }
    if (!Finish(spectraFile)) {
      ShowMessage(KvtLoadString(kIdsNotCreated), MB_ICONSTOP);
      return 0;
    }
  }
  return 1;
}
