// The trace view's "Save Selection As Text": the marked sections of the view's montage as a comma-separated
// text file, a header naming the recording, the patient and the shown channels with their filters, then one
// line per sample with its clock time and the value of every shown row. It runs on the user-interface thread
// with a progress dialog whose Cancel asks before it stops.
#include <cstdarg>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "commons/extdirw.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/ui/commdlg.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/files/progressdlg.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kCreateFailed = 5100;
constexpr UINT kProgressTitle = 5101;
constexpr UINT kDataFiles = 5102;
constexpr UINT kFileName = 5103;
constexpr UINT kMontage = 5105;
constexpr UINT kPatientName = 5106;
constexpr UINT kRecordedAt = 5107;
constexpr UINT kDateRecorded = 5108;
constexpr UINT kTimeRecorded = 5109;
constexpr UINT kChannelsInformation = 5110;
constexpr UINT kFilterNumber = 5111;
constexpr UINT kTextNoFilter = 5112;
constexpr UINT kOrder = 5113;
constexpr UINT kCutFreq1 = 5114;
constexpr UINT kCutFreq2 = 5115;
constexpr UINT kCutFreq = 5116;
constexpr UINT kTimeTitle = 5117;
constexpr UINT kStopAsk = 5118;

constexpr UINT kIir = 1;
constexpr UINT kLowPass = 1;
constexpr UINT kBandPass = 3;
constexpr UINT kBandReject = 4;

// A value that stands between quotation marks: a quotation mark inside it is doubled, as comma-separated
// text does, so that the value stays one field.
CString Quoted(LPCSTR value) {
  CString text(value ? value : "");
  text.Replace("\"", "\"\"");
  return text;
}

CString Format(UINT id, ...) {
  CString format = KvtLoadString(id);
  va_list args;
  va_start(args, id);
  CString text;
  text.FormatV(format, args);
  va_end(args);
  return text;
}

// A cut frequency in its string's format; a whole frequency loses its ".00".
CString Frequency(UINT id, float value) {
  CString text = Format(id, static_cast<double>(value));
  if (text.GetLength() >= 3 && text.Right(3) == ".00") text = text.Left(text.GetLength() - 3);
  return text;
}

// The filter line of one display filter (number 1 to 3) for the montage channel.
CString FilterLine(int number, const CFilter* filter, const CLogicalMontage* montage, UINT channel) {
  CString line = Format(kFilterNumber, number) + " ";
  const int selection = filter == nullptr ? -1
                                          : filter->GetFilterSelection(montage->GetFrequency(channel),
                                                                       montage->GetType(channel),
                                                                       montage->GetLabel(channel));
  if (selection < 0) return line + KvtLoadString(kTextNoFilter);
  const UINT item = static_cast<UINT>(selection);
  const UINT filterClass = filter->GetFilterClass(item);
  const UINT type = filter->GetFilterType();
  line += filter->GetName() + "(" + KvtGetFilterClassName(filterClass) + "," + KvtGetFilterTypeName(type) + "," +
          Format(kOrder, filter->GetFilterOrder(item));
  if (type == kBandPass || type == kBandReject) {
    line += "," + Frequency(kCutFreq1, filter->GetFilterCut1(item)) + "Hz," +
            Frequency(kCutFreq2, filter->GetFilterCut2(item)) + " Hz";
  } else if (filterClass == kIir && type == kLowPass) {
    line += "," + Frequency(kCutFreq, filter->GetFilterCut2(item)) + " Hz";
  } else {
    line += "," + Frequency(kCutFreq, filter->GetFilterCut1(item)) + "Hz";
  }
  return line + ")\"\n";
}

// The process's current folder, whole, whatever its length.
CString CurrentFolder() {
  const DWORD needed = GetCurrentDirectory(0, nullptr);
  if (needed == 0) return CString();
  std::vector<char> buffer(needed + 1);
  if (GetCurrentDirectory(static_cast<DWORD>(buffer.size()), buffer.data()) == 0) return CString();
  return CString(buffer.data());
}

}  // namespace

void CTraceView::OnSaveSelectionAsText() {
  if (GetDspFile() != nullptr && GetDspFile()->HasSelections()) SaveSelectionAsText();
}

void CTraceView::OnUpdateSaveSelectionAsText(CCmdUI* pCmdUI) {
  pCmdUI->Enable(GetDspFile() != nullptr && GetDspFile()->HasSelections());
}

void CTraceView::SaveSelectionAsText() {
  CDocument* doc = GetDocument();
  if (doc == nullptr || GetDspFile() == nullptr) return;
  // The dialog opens in the recording's folder; the process's folder comes back whatever the answer.
  const CString remembered = CurrentFolder();
  char buffer[MAX_PATH];
  if (LPCSTR folder = ExtractDriveDir(doc->GetPathName(), buffer, sizeof buffer)) SetCurrentDirectory(folder);
  CFileDialog dialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     CString(KvtLoadString(kDataFiles)) + " (*.txt)|*.txt||");
  const INT_PTR answer = dialog.DoModal();
  if (!remembered.IsEmpty()) SetCurrentDirectory(remembered);
  if (answer != IDOK) return;
  WriteSelectionAsText(dialog.GetPathName());
}

BOOL CTraceView::WriteSelectionAsText(LPCSTR path) {
  CSigDoc* doc = dynamic_cast<CSigDoc*>(GetDocument());
  CDspFile* source = GetDspFile();
  if (doc == nullptr || source == nullptr) return FALSE;
  CStdioFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText)) {
    AfxMessageBox(kCreateFailed, MB_ICONEXCLAMATION);
    return FALSE;
  }
  CVSigFile* fileSet = source->GetVSigFile();
  // The clone's change to a point a sample sets the view's offset within its record too (its scale follows
  // the points per record): the view's page start is given back when the clone goes.
  const int offset = GetPointOffset();
  CDspFile* clone = CDspFile::Clone(source, this);
  clone->SetPointsPerRecord(static_cast<int>(fileSet->GetSamplesRecord()));
  std::vector<SELECTION> selections;
  LONGLONG total = 0;
  for (int position = source->HasSelections() ? 1 : 0; position != 0;) {
    SELECTION selection;
    clone->GetSelectionAt(&selection, &position);
    selections.push_back(selection);
    total += static_cast<LONGLONG>(selection.nLast) - selection.nFirst + 1;
  }
  CProgressDlg progress(KvtLoadString(kProgressTitle), 0, total + 2, TRUE, nullptr);
  // However the export ends: the progress and the clone go, and the view has its page start again.
  const auto finish = [&] {
    progress.DestroyWindow();
    CDspFile::Destroy(clone);
    SetPointOffset(static_cast<UINT>(offset));
  };

  // A write that fails (a full medium) ends the export like a confirmed cancel, after its message: the
  // partial file is removed.
  try {
    // The header.
    const CString pathName = doc->GetPathName();
    char name[MAX_PATH];
    char extension[MAX_PATH];
    LPCSTR logical = ExtractLogicalFName(pathName, name, sizeof name);
    LPCSTR ext = ExtractExt(pathName, extension, sizeof extension);
    const CLogicalMontage* montage = clone->GetMontage();
    const CPatientInfo* patient = fileSet->GetPatientInfo();
    const CFileHeader* header = fileSet->GetFileHeader();
    const CSDateTime created = header->GetCreationDateTime();
    CString text = Format(kFileName, static_cast<LPCSTR>(Quoted(CString(logical ? logical : "") + (ext ? ext : ""))));
    text += Format(kMontage, static_cast<LPCSTR>(Quoted(montage->GetMontageName())));
    text += Format(kPatientName, static_cast<LPCSTR>(Quoted(patient->GetFirstName())),
                   static_cast<LPCSTR>(Quoted(patient->GetLastName())));
    text += Format(kRecordedAt, static_cast<LPCSTR>(Quoted(header->GetInstitution())));
    text += Format(kDateRecorded, created.AsString(0x10));
    text += Format(kTimeRecorded, created.AsString(2));
    text += CString("\n") + KvtLoadString(kChannelsInformation);
    const int rows = clone->GetNumShownRows();
    for (int r = 0; r < rows; ++r) {
      const UINT c = static_cast<UINT>(clone->GetRowChannel(r));
      CString line;
      line.Format("\"#%d %s,%s,%s,%d Hz\"", r + 1, static_cast<LPCSTR>(Quoted(montage->GetLabel(c))),
                  KvtGetTraceTypeName(montage->GetType(c)), KvtGetUnitName(montage->GetUnit(c)),
                  montage->GetFrequency(c));
      text += line + "\n";
      for (int f = 0; f < 3; ++f) text += FilterLine(f + 1, clone->GetFilter(f), montage, c);
    }
    text += CString("\n") + KvtLoadString(kTimeTitle);
    for (int r = 0; r < rows; ++r)
      text += ", \"" + Quoted(montage->GetLabel(static_cast<UINT>(clone->GetRowChannel(r)))) + "\"";
    file.WriteString(text + "\n");

    // One line per sample of every selection, one selection after the other.
    LONGLONG done = 0;
    CString line;
    CString value;
    for (const SELECTION& selection : selections) {
      for (LONG p = selection.nFirst; p <= selection.nLast; ++p) {
        line = clone->GetClockTimeAtPoint(p).AsString(1);
        for (int r = 0; r < rows; ++r) {
          value.Format(",%f", static_cast<double>(clone->GetDisplayValue(p, r, nullptr)));
          line += value;
        }
        line += "\n";
        file.WriteString(line);
        if (progress.IsCanceled() && AfxMessageBox(kStopAsk, MB_ICONQUESTION | MB_YESNO) == IDYES) {
          file.Close();
          DeleteFile(path);
          finish();
          return FALSE;
        }
        progress.SetPos(++done);
      }
    }
    file.Close();
    finish();
    return TRUE;
  } catch (CException* e) {
    char text[512] = "";
    e->GetErrorMessage(text, sizeof text);
    e->Delete();
    file.Abort();
    DeleteFile(path);
    finish();
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    return FALSE;
  }
}
