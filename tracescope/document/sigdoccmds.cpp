// The review document's own commands: they act on the whole recording rather than on one view (save
// changes, find, information, read status, report, multiple sections, event groups, filters, the hypnogram
// bar and the section editor), and the trend program's move-cursor command.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/database/quilmaramodes.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/storage/readstatusdlg.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "platform/ui/app.h"
#include "tracescope/document/displaysectiondlg.h"
#include "tracescope/document/dlgseled.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/groups/editgroupsdlg.h"
#include "tracescope/shell/fileinfodlg.h"
#include "tracescope/shell/finditemdlg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/traceview/tracevw.h"
#include "tracescope/traceview/tvevdlginfo.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/display/filtersdlg.h"
#include "workbench/hypno/hypbar.h"
#include "workbench/hypno/hypbarwnd.h"
#include "workbench/hypno/hypinfo.h"

// Routes the menu and toolbar commands to the document and carries them out on the recording in
// m_pVSigFile, on the hypnogram bar of the main window or on the document's views. Handlers return
// quietly when the recording or hypnogram data they need is absent, and the update handlers set
// the matching enabled or checked state. Commands that need the catalogue open it through
// OpenCatalogue for their own duration. Saving and reporting flush the recording first and then
// notify the trend program if its window shows. MoveCursorToTime is the opposite direction: a text
// command with a time moves the cursor of a view.
BEGIN_MESSAGE_MAP(CSigDoc, CDocument)
  ON_COMMAND(57603, OnFileSave)
  ON_UPDATE_COMMAND_UI(57603, OnUpdateFileSave)
  ON_COMMAND(32935, OnFind)
  ON_COMMAND(32944, OnFileInfo)
  ON_COMMAND(33095, OnReadStatus)
  ON_COMMAND(32943, OnCreateReport)
  ON_COMMAND(32934, OnMultipleSections)
  ON_COMMAND(32702, OnEventGroups)
  ON_UPDATE_COMMAND_UI(32702, OnUpdateEventGroups)
  ON_COMMAND(32890, OnEditFilters)
  ON_COMMAND(33048, OnSectionEditor)
  ON_UPDATE_COMMAND_UI(33048, OnUpdateSectionEditor)
  ON_COMMAND(32973, OnNextTimeBase)
  ON_COMMAND(61306, OnNextTimeBase)
  ON_UPDATE_COMMAND_UI(32973, OnUpdateTimeBase)
  ON_UPDATE_COMMAND_UI(61306, OnUpdateTimeBase)
  ON_COMMAND(32974, OnPreviousTimeBase)
  ON_COMMAND(61307, OnPreviousTimeBase)
  ON_UPDATE_COMMAND_UI(32974, OnUpdateTimeBase)
  ON_UPDATE_COMMAND_UI(61307, OnUpdateTimeBase)
  ON_COMMAND(32975, OnHideHypnogram)
  ON_UPDATE_COMMAND_UI(32975, OnUpdateHideHypnogram)
  ON_COMMAND(33090, OnSecondHypnogram)
  ON_UPDATE_COMMAND_UI(33090, OnUpdateSecondHypnogram)
  ON_COMMAND(33107, OnColorHypnogram)
  ON_UPDATE_COMMAND_UI(33107, OnUpdateColorHypnogram)
  ON_COMMAND(33158, OnLargeHypnogram)
  ON_UPDATE_COMMAND_UI(33158, OnUpdateLargeHypnogram)
  ON_COMMAND(33042, OnProcessors)
  ON_UPDATE_COMMAND_UI(33042, OnUpdateProcessors)
  ON_COMMAND(32897, OnFileArchive)
  ON_UPDATE_COMMAND_UI(32897, OnUpdateFileArchive)
END_MESSAGE_MAP()

namespace {

constexpr UINT kSelectEntireFileQuestion = 5079;
constexpr UINT kReportNoCatalogue = 5143;
constexpr UINT kReportNotRegistered = 5144;
constexpr UINT kReadStatusNoCatalogue = 60070;
constexpr UINT kReadStatusOtherCatalogue = 60071;
// The two hypnogram hints go to this document's views through UpdateAllViews, so their values must
// match what the views' update code expects.
constexpr int kSecondHypnogramHint = 32;
constexpr int kFirstHypnogramHint = 31;
constexpr int kFiltersChangedHint = 1;
constexpr char kRefreshCommand[] = "<REVREFRESH>";
constexpr char kCreateReportCommand[] = "<REVCREATEREPORT>";
// The date-time text forms of a report's range: date, then time.
constexpr UINT kSigDocCmdsDateForm = 16;
constexpr UINT kSigDocCmdsTimeForm = 2;

// Sends the command to the trend program when it is linked and its window shows (queued when the send
// fails); FALSE when there is no such trend program.
BOOL TellShownTrendProgram(LPCSTR command) {
  CSigApp* app = GetSigApp();
  const CMainFrame* main = GetMainFrameWnd();
  // TRUE means the command was handed over, not that it was carried out; OnCreateReport then makes
  // no report of its own.
  if (!app || !app->GetTrendConversation() || !main || main->IsTrendProgramHidden()) return FALSE;
  app->SendTrendCommand(command);
  return TRUE;
}

CString RangeEndText(const CVSigFile* fileSet, LONG sample) {
  // Gives "date,time" with no blank after the comma.
  const CSDateTime time = fileSet->GetTimeAtSample(sample);
  CString text = time.AsString(kSigDocCmdsDateForm);
  text += ",";
  text += time.AsString(kSigDocCmdsTimeForm);
  return text;
}

// The processors that read the body-position thresholds, and the channel type of body positions.
const char* const kBposProcessors[] = {"Staging Epoch Refresher", "Stage Epoch Marking"};
constexpr UINT kBodyPositionType = 22;
// The upper limit of lines in a threshold file: a calibration with 8 positions gives its first 5,
// one with 3 gives 3.
constexpr UINT kBposEntries = 5;

CString BposThresholdPath(const char* processor) {
  // The processor's name is also its folder's name. It is appended directly, so the settings path
  // has to end in a separator.
  return CString(KvtGetProcSettingsPath()) + processor + "\\bposthres.txt";
}

}  // namespace

std::unique_ptr<CKorvantaDatabase> CSigDoc::OpenCatalogue() {
  auto catalogue = std::make_unique<CKorvantaDatabase>();
  // A catalogue that does not open is destroyed here and the caller gets null, so each caller
  // needs a null check. Otherwise the caller owns it, and it goes at the end of the caller's
  // scope.
  if (!catalogue->OpenDb(nullptr, 0, 1, 1)) return nullptr;
  return catalogue;
}

// ---- Body-position thresholds for the staging processors ---------------------------------------------------

int CSigDoc::WriteBposThresholdFiles() {
  const CPhysicalMontage* montage = m_pVSigFile ? m_pVSigFile->GetPhysicalMontage() : nullptr;
  // Only the first recording montage is searched for a body-position channel.
  const CRecordingMontage* recording = montage ? montage->GetRecordingMontageAt(0) : nullptr;
  if (recording == nullptr) return 0;
  BOOL bodyPosition = FALSE;
  for (UINT c = 0; c < recording->GetNumChannels() && !bodyPosition; ++c)
    bodyPosition = recording->GetType(c) == kBodyPositionType;
  const CCalibration* calibration = m_pVSigFile->GetCalibration();
  // Returns 0 with nothing written, and files from an earlier call are left alone;
  // DeleteBposThresholdFiles is what removes them.
  if (!bodyPosition || calibration == nullptr || calibration->GetNumBpos() == 0) return 0;
  // A sensor of fewer positions gives its own entries only.
  const UINT entries = std::min(kBposEntries, calibration->GetNumBpos());
  for (const char* processor : kBposProcessors) {
    CStdioFile file;
    // A file that cannot be opened is passed over so that the other processor still gets its own.
    // The result 1 therefore says that there were thresholds to write, not that both files exist.
    if (!file.Open(BposThresholdPath(processor), CFile::modeCreate | CFile::modeWrite)) continue;
    for (UINT i = 0; i < entries; ++i) {
      CString line;
      // One line per position: key, name, threshold, id. The arguments of Format are not converted
      // to fit the text, hence the explicit strings and the casts to int for %d.
      line.Format("%s %s %d %d\n", calibration->GetBposKeysAt(i).GetString(), calibration->GetBposNamesAt(i).GetString(),
                  static_cast<int>(calibration->GetBposThresAt(i)), static_cast<int>(calibration->GetBposUidAt(i)));
      file.WriteString(line);
    }
    file.Close();
  }
  return 1;
}

void CSigDoc::DeleteBposThresholdFiles() {
  // A file that is not there only makes DeleteFile fail, and the result is not used, so this can
  // be called when nothing was written.
  for (const char* processor : kBposProcessors) DeleteFile(BposThresholdPath(processor));
}

// ---- Save changes -------------------------------------------------------------------------------------

void CSigDoc::SaveChanges() {
  if (m_pVSigFile) WriteChanges(TRUE);
  // Sent after the write, so that the trend program does not refresh before the changes had their
  // chance to reach the file.
  TellShownTrendProgram(kRefreshCommand);
}

int CSigDoc::WriteChanges(BOOL tell) {
  LONG error = 0;
  // The caller must have checked m_pVSigFile. 1 means the flush succeeded; on failure the error
  // code is left in error for the message below.
  if (m_pVSigFile->Flush(&error)) return 1;
  const CString path = m_pVSigFile->GetFileName();
  // When the recording is being closed no box is shown; the failure goes to the event report
  // instead.
  if (!tell) {
    CString report;
    report.Format("%s: the unsaved changes could not be written when the recording was closed (error %ld).",
                  path.GetString(), static_cast<long>(error));
    KvtReportEvent(report);
    return 0;
  }
  // The automatic saving's timer goes on while the box is up: one box at a time.
  static BOOL telling = FALSE;
  // The flag is static and so shared by all documents: a further failure while the box is up
  // returns 0 without showing anything.
  if (!telling) {
    telling = TRUE;
    CSigFile::ErrorMessageBox(path, error);
    telling = FALSE;
  }
  return 0;
}

void CSigDoc::OnFileSave() { SaveChanges(); }

void CSigDoc::OnUpdateFileSave(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pVSigFile && m_pVSigFile->IsModified()); }

// ---- Find, information, read status, report -------------------------------------------------------------

void CSigDoc::OnFind() {
  if (m_pFindDlg == nullptr) {
    Report(1732);
    return;
  }
  m_pFindDlg->DoModal();
  KvtReportEvent("Find function selected");
}

void CSigDoc::OnFileInfo() {
  if (m_pVSigFile == nullptr) return;
  CFileInfoDlg dialog(m_pVSigFile->GetFileHeader(), m_pVSigFile->GetPatientInfo(), AfxGetMainWnd());
  dialog.DoModal();
}

void CSigDoc::OnReadStatus() {
  if (m_pVSigFile == nullptr) return;
  CWaitCursor wait;
  const std::unique_ptr<CKorvantaDatabase> catalogue = OpenCatalogue();
  if (!catalogue) {
    AfxMessageBox(kReadStatusNoCatalogue, MB_OK);
    return;
  }
  CString fileId;
  // The catalogue opened but does not know this recording, which gets a message different from
  // that for a missing catalogue.
  if (!catalogue->GetDbFileId(m_pVSigFile->GetFileName(), fileId)) {
    AfxMessageBox(kReadStatusOtherCatalogue, MB_OK);
    return;
  }
  CFileReadStatusDialog dialog(AfxGetMainWnd());
  // The dialog works with a plain pointer to the catalogue. The catalogue is declared earlier in
  // the scope, so it outlives the dialog.
  dialog.Open(catalogue.get(), fileId);
}

void CSigDoc::OnCreateReport() {
  if (m_pVSigFile == nullptr) return;
  std::unique_ptr<CKorvantaDatabase> catalogue = OpenCatalogue();
  if (!catalogue) {
    AfxMessageBox(kReportNoCatalogue, MB_OK);
    return;
  }
  CString fileId;
  CFileInfo* info = nullptr;
  if (!catalogue->GetDbFileId(m_pVSigFile->GetFileName(), fileId) || !catalogue->GetFileInfo(fileId, info) ||
      info == nullptr) {
    // The lookup may have failed before or after info was set; deleting a null pointer does
    // nothing, so one path serves both cases.
    delete info;
    // Closed before the box, so that the catalogue is not held open while the user reads it.
    catalogue.reset();
    AfxMessageBox(kReportNotRegistered, MB_OK);
    return;
  }
  // GetFileInfo left the record to the caller; from here it is freed on every return. The
  // catalogue is no longer needed, since the report works from this record.
  const std::unique_ptr<CFileInfo> file(info);
  catalogue.reset();
  // Pending changes are written before either the trend program or the code below starts a report
  // on the recording.
  m_pVSigFile->Flush();
  if (TellShownTrendProgram(kCreateReportCommand)) return;

  const int selections = m_pVSigFile->GetNumSelections();
  CString start, end;
  // Only a single selection gives a range. With none or several both texts stay empty and the
  // count alone is passed on.
  if (selections == 1) {
    const SELECTION selection = m_pVSigFile->GetSelectionAt(0);
    start = RangeEndText(m_pVSigFile, selection.nFirst);
    end = RangeEndText(m_pVSigFile, selection.nLast);
  }
  CKorvantaDatabase reporter;
  reporter.CreateReport(file.get(), static_cast<unsigned int>(selections), start, end, nullptr);
}

// ---- Selections ---------------------------------------------------------------------------------------

void CSigDoc::OnMultipleSections() {
  if (m_pVSigFile == nullptr) return;
  CSelectionEditorDlg dialog(m_pVSigFile, this, AfxGetMainWnd());
  if (dialog.DoModal() != IDOK) return;
  // The range runs up to the largest LONG, so every selection goes. Removal comes before
  // inversion, and the groups chosen in the dialog are added last, so neither step touches them.
  if (dialog.GetRemoveMarks()) m_pVSigFile->RemoveSelectionRange(0, 2147483647);
  if (dialog.GetInvertMarks()) m_pVSigFile->InvertSelections();
  // Those without video first, then those with.
  for (const BOOL withVideo : {FALSE, TRUE}) {
    for (int i = 0; i < m_pVSigFile->GetNumStatusItems(); ++i) {
      const CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
      int video = 0;
      // FindGroup tells whether the item's group was chosen and whether it wants video. The flag
      // matches just one of the two passes, so an item is added at most once.
      if (!dialog.FindGroup(item, &video) || (video != 0) != (withVideo != 0)) continue;
      const BOOL stage = item->GetGroup() && item->GetGroup()->GetGroupID().CompareNoCase(StsGroupId::kSleepStages) == 0;
      // A sleep stage is selected from one sample before its beginning, so neighbours share a
      // sample: stages 1001 to 2000 and 2001 to 3000 become 1000 to 2000 and 2000 to 3000.
      m_pVSigFile->AddSelection(item->GetBeginSample() - (stage ? 1 : 0), item->GetEndSample(), video);
    }
  }
}

int CSigDoc::SelectEntireFile() {
  if (m_pVSigFile == nullptr) return 0;
  if (AfxMessageBox(kSelectEntireFileQuestion, MB_OKCANCEL) != IDOK) return 0;
  LONG start = 0;
  for (int i = 0; i < m_pVSigFile->GetNumStatusItems(); ++i) {
    const CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    // The selection starts behind the first calibration section in the list: one ending at sample
    // 5999 gives start 6000. Without such a section it starts at 0.
    if (item->GetGroup() && item->GetGroup()->GetGroupID().CompareNoCase(StsGroupId::kCalibrationSection) == 0) {
      start = item->GetEndSample() + 1;
      break;
    }
  }
  // Widened before the multiplication, which could overflow a LONG. 36000 records of 200 samples
  // give 7199999, the index of the last sample.
  const long long last = static_cast<long long>(m_pVSigFile->GetNumRecords()) * m_pVSigFile->GetSamplesRecord() - 1;
  // Sample positions are LONG, so a longer recording is refused rather than cut: 3000000 records
  // of 1000 samples would end at 2999999999. A calibration section reaching to the end leaves
  // nothing to select and also gives 0.
  if (m_pVSigFile->GetNumRecords() <= 0 || start >= last || last > 2147483647) return 0;
  m_pVSigFile->AddSelection(start, static_cast<LONG>(last), 0);
  return 1;
}

// ---- Event groups and filters -------------------------------------------------------------------------

void CSigDoc::OnEventGroups() {
  if (m_pVSigFile == nullptr) return;
  CMainFrame* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (main == nullptr) {
    Report(2155);
    return;
  }
  const CSigApp* app = GetSigApp();
  // Without the application object the mode comes from CQuilmaraModes, so the dialog gets one
  // either way.
  const int mode = app ? app->GetCurrentMode() : static_cast<int>(CQuilmaraModes::GetMode());
  CEditGroupsDlg dialog(mode, m_pVSigFile, main);
  dialog.DoModal();
  CWaitCursor wait;
  // Runs however the dialog was closed; its answer is not looked at.
  m_pEventsDlgInfo->UpdateGroups();
}

void CSigDoc::OnUpdateEventGroups(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pVSigFile && !m_pVSigFile->IsReadOnly()); }

void CSigDoc::OnEditFilters() {
  if (m_pVSigFile == nullptr) return;
  const CPhysicalMontage* montage = m_pVSigFile->GetPhysicalMontage();
  const CRecordingMontage* recording = montage ? montage->GetRecordingMontageAt(0) : nullptr;
  // 0 stands for an unknown base frequency when the recording has no montage.
  const UINT baseFrequency = recording ? recording->GetBaseFrequency() : 0;
  CFiltersDlg dialog(CFilterSet::GetInstance(), baseFrequency, AfxGetMainWnd(), IsBrowseEditionRunning() ? 0 : 1);
  if (dialog.DoModal() != IDOK) return;
  if (dynamic_cast<CMainFrame*>(AfxGetMainWnd()) == nullptr) {
    Report(2194);
    return;
  }
  // The filter set is a single shared instance, so all documents of the template are told, not
  // just this one.
  if (auto* docTemplate = dynamic_cast<CSigDocTemplate*>(GetDocTemplate()))
    docTemplate->UpdateAllDocuments(kFiltersChangedHint, nullptr);
}

// ---- Section editor -----------------------------------------------------------------------------------

void CSigDoc::OnSectionEditor() {
  // The command is a toggle: with the editor open it closes it and creates nothing.
  if (m_pSectionDlg) {
    CloseSectionDlg();
    return;
  }
  CTraceView* last = nullptr;
  for (POSITION pos = GetFirstViewPosition(); pos;) {
    // Ends with the last trace view in the document's order, or null when there is none.
    if (auto* view = dynamic_cast<CTraceView*>(GetNextView(pos))) last = view;
  }
  CWnd* main = AfxGetMainWnd();
  auto* dialog = new CDisplaySectionDlg(this, main);
  // Stored before Create, so the document already knows its dialog while the window is being made.
  // If Create fails, the pointer is cleared before the object is deleted, and the next command
  // starts afresh.
  m_pSectionDlg = dialog;
  dialog->SetView(last);
  if (!dialog->Create(main)) {
    m_pSectionDlg = nullptr;
    delete dialog;
    return;
  }
  dialog->ShowWindow(SW_SHOW);
}

void CSigDoc::OnUpdateSectionEditor(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_pSectionDlg != nullptr); }

void CSigDoc::OnSectionDlgClosed(CWnd* window) {
  // A notice from a window other than the current editor is ignored. The null test matters because
  // a null window would otherwise equal the null m_pSectionDlg of a closed editor.
  if (window != nullptr && window == m_pSectionDlg) CloseSectionDlg();
}

// ---- Hypnogram bar ------------------------------------------------------------------------------------

CHypBar* CSigDoc::HypnogramBar(LONG line) const {
  auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (main == nullptr) {
    // The number only identifies the place in the report. Callers must expect null.
    Report(line);
    return nullptr;
  }
  // The bar is part of the main window and not owned by the document; it must not be deleted or
  // kept beyond that window.
  return &main->GetHypBar();
}

void CSigDoc::OnNextTimeBase() {
  if (m_pHypInfo == nullptr) return;
  if (CHypBar* bar = HypnogramBar(2595)) bar->MoveNextWndLen();
}

void CSigDoc::OnPreviousTimeBase() {
  if (m_pHypInfo == nullptr) return;
  if (CHypBar* bar = HypnogramBar(2606)) bar->MovePrevWndLen();
}

void CSigDoc::OnUpdateTimeBase(CCmdUI* pCmdUI) {
  // The missing hypnogram is tested before HypnogramBar is called, so routine menu updates do not
  // cause reports.
  if (IsBrowseEditionRunning() || m_pHypInfo == nullptr) {
    pCmdUI->Enable(FALSE);
    return;
  }
  CHypBar* bar = HypnogramBar(2556);
  const CHypBarWnd* window = bar ? bar->GetHypBarWnd() : nullptr;
  // Changing the time base makes sense only with the bar on screen, so a bar without a window or a
  // hidden one disables the command.
  pCmdUI->Enable(window && window->GetSafeHwnd() && window->IsWindowVisible());
}

void CSigDoc::OnHideHypnogram() {
  if (m_pHypInfo == nullptr) return;
  // Flips the one-line mode and passes the document's own layout along, as the bar serves
  // whichever document is active.
  if (CHypBar* bar = HypnogramBar(2595)) bar->SetOneLineMode(!bar->GetOneLineMode(), m_nHypLayout, 0);
}

void CSigDoc::OnUpdateHideHypnogram(CCmdUI* pCmdUI) {
  if (m_pHypInfo == nullptr) {
    pCmdUI->Enable(FALSE);
    return;
  }
  if (CHypBar* bar = HypnogramBar(1851)) pCmdUI->SetCheck(bar->GetOneLineMode());
}

void CSigDoc::OnSecondHypnogram() {
  if (m_pHypInfo == nullptr) return;
  if (m_pVSigFile == nullptr) {
    Report(1929);
    return;
  }
  CHypBar* bar = HypnogramBar(2595);
  if (bar == nullptr) return;
  // In one-line mode the choice between first and second hypnogram stays as it is; the views are
  // still told the current one below.
  if (!bar->GetOneLineMode()) {
    m_bSecondHypnogram = !m_bSecondHypnogram;
    // The bar lets go of its data before RebuildHypInfo runs. The rebuild is evaluated before the
    // second ActivateHypInfo is entered, so without this call the bar would still hold the former
    // data during it.
    bar->ActivateHypInfo(nullptr);
    bar->ActivateHypInfo(RebuildHypInfo());
  }
  UpdateAllViews(nullptr, m_bSecondHypnogram ? kSecondHypnogramHint : kFirstHypnogramHint, nullptr);
  CTraceView* last = nullptr;
  for (POSITION pos = GetFirstViewPosition(); pos;) {
    if (auto* view = dynamic_cast<CTraceView*>(GetNextView(pos))) last = view;
  }
  if (last) {
    // The flag is set before Invalidate, so that the paint which follows finds it.
    last->SetRedrawPage(TRUE);
    last->Invalidate();
  }
}

void CSigDoc::OnUpdateSecondHypnogram(CCmdUI* pCmdUI) {
  if (m_pHypInfo == nullptr) {
    pCmdUI->Enable(FALSE);
    return;
  }
  // In one-line mode the check mark is not touched, as the command does not switch the hypnogram
  // then.
  if (CHypBar* bar = HypnogramBar(1872); bar && !bar->GetOneLineMode()) pCmdUI->SetCheck(m_bSecondHypnogram);
}

void CSigDoc::OnColorHypnogram() {
  if (m_pHypInfo == nullptr) return;
  CHypBar* bar = HypnogramBar(2595);
  CHypBarWnd* window = bar ? bar->GetHypBarWnd() : nullptr;
  if (window == nullptr) return;
  window->SetColorMode(!window->GetColorMode());
  // Called after the mode is changed, so that the window is coloured by the new one.
  window->ColorHypBarWnd();
}

void CSigDoc::OnUpdateColorHypnogram(CCmdUI* pCmdUI) {
  if (m_pHypInfo == nullptr) {
    pCmdUI->Enable(FALSE);
    return;
  }
  CHypBar* bar = HypnogramBar(2583);
  const CHypBarWnd* window = bar ? bar->GetHypBarWnd() : nullptr;
  pCmdUI->SetCheck(window && window->GetColorMode());
}

void CSigDoc::OnLargeHypnogram() {
  if (m_pHypInfo == nullptr) return;
  if (CHypBar* bar = HypnogramBar(2595)) bar->SetWideMode(!bar->GetWideMode());
}

void CSigDoc::OnUpdateLargeHypnogram(CCmdUI* pCmdUI) {
  if (m_pHypInfo == nullptr) {
    pCmdUI->Enable(FALSE);
    return;
  }
  if (CHypBar* bar = HypnogramBar(2583)) pCmdUI->SetCheck(bar->GetWideMode());
}

// ---- The trend program's cursor -------------------------------------------------------------------------

void CSigDoc::MoveCursorToTime(LPCSTR command) {
  if (command == nullptr || m_pVSigFile == nullptr) return;
  const CString text(command);
  // The time stands between the first blank and the next "#": "MOVE 90.5#" gives 90.5 seconds. A
  // text lacking either mark is ignored.
  const int blank = text.Find(' ');
  if (blank < 0) return;
  const int hash = text.Find('#', blank + 1);
  if (hash < 0) return;
  // The number must fill the text between the blank and the "#", in the "C" number format.
  const char* first = text.GetString() + blank + 1;
  const char* last = text.GetString() + hash;
  double seconds = 0.0;
  const auto [end, error] = std::from_chars(first, last, seconds, std::chars_format::fixed);
  // Parsing has to end exactly at the "#". "90,5#" stops at the comma, "1e3#" at the "e" because
  // of the fixed format, and a second blank fails at once as from_chars skips none. The finite
  // test is needed because from_chars also accepts "inf" and "nan".
  if (first == last || error != std::errc() || end != last || !std::isfinite(seconds)) return;

  if (m_pVSigFile->GetNumRecords() <= 0) return;
  CTraceView* view = nullptr;
  for (POSITION pos = GetFirstViewPosition(); pos && !view;) view = dynamic_cast<CTraceView*>(GetNextView(pos));
  CDspFile* file = view ? view->GetDspFile() : nullptr;
  // Points per record and samples per record are divisors below, so zero must not get past here.
  if (file == nullptr || file->GetPointsPerRecord() <= 0 || m_pVSigFile->GetSamplesRecord() == 0) return;
  CRect client;
  view->GetClientRect(&client);
  // The cursor's distance from the left edge, in whole records: 2 points per pixel, a cursor at
  // 0.5 of 1000 pixels and 100 points per record give 10.
  const int offset = static_cast<int>(view->GetPointsPerPixel() * view->GetGoToCursorPos() * client.Width() /
                                      file->GetPointsPerRecord());
  // The seconds are counted from a default CSDateTime. A negative result means no display point
  // for that time, and the cursor stays.
  const LONG point = file->GetDisplayPointAtTime(CSDateTime() + CSTimeSpan(seconds));
  if (point < 0) return;
  // The divisor is cast to LONG to keep the division signed. Sample 50000 at 200 samples per
  // record is record 250; less the offset of 10, MoveCursor gets 240.
  const LONG record = file->DisplayPointToSample(point) / static_cast<LONG>(m_pVSigFile->GetSamplesRecord());
  view->MoveCursor(record - offset, 0, 0, 1);
}
