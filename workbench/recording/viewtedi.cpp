// CViewTemplateControl (viewtemp.h): the sheet of a recording template.
#include "bedrock/assertion.h"
#include "platform/base/globalmem.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/printdlg.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/prockeyfilter.h"
#include "workbench/recording/rectemplate.h"
#include "workbench/recording/viewtemp.h"

namespace {

constexpr char kViewTediSource[] = "viewtedi";
constexpr UINT kTemplateName = 23033;  // "Name der Vorlage="
constexpr UINT kRecordingMontage = 23445;
constexpr UINT kViewTediManualSamples = 23034;
constexpr UINT kDigitalVideo = 23446;
constexpr UINT kOn = 23062;
constexpr UINT kViewTediOff = 23063;
constexpr UINT kAutomaticStart = 23035;
constexpr UINT kAutomaticStop = 23036;
constexpr UINT kTimeCode = 23030;
constexpr UINT kTimeCodeId = 23031;
constexpr UINT kPatientName = 23447;
constexpr UINT kPatientId = 23448;
constexpr UINT kPhotic = 23060;
constexpr UINT kHyperventilation = 23061;
constexpr UINT kViewTediPushButton = 23050;
constexpr UINT kDelayBeforePB = 23051;
constexpr UINT kDelayAfterPB = 23052;
constexpr UINT kRestart = 23449;
constexpr UINT kRestartInterval = 23450;
constexpr UINT kRestartCount = 23451;
constexpr UINT kAnnotations = 23037;
constexpr UINT kBodyPositionAnnotations = 60134;
constexpr UINT kProcessorVideoOn = 23452;
constexpr UINT kProcessorVideoOff = 23453;
constexpr UINT kPrintFailed = 23032;
constexpr UINT kViewTediErrorCaption = 22065;

CString Text(UINT id) { return KvtLoadString(id); }

// Texts and keys belong together by index. A text beyond the end of the keys is still shown, with
// empty brackets.
CString Keyed(const CStringArray& keys, INT_PTR index, const CString& text) {
  CString row;
  row.Format("(%s)  %s", index < keys.GetSize() ? keys[index].GetString() : "", text.GetString());
  return row;
}

}  // namespace

IMPLEMENT_DYNAMIC(CViewTemplateControl, CTemplateSheetControl)

void CViewTemplateControl::Init(CRecordingTemplate* recTemplate, CProcessorManagerKeyFilteringAdapter* adapter,
                                const char* title, int timeCodeFlag) {
  KVT_ASSERT(title != nullptr, kViewTediSource);
  KVT_ASSERT(adapter != nullptr, kViewTediSource);
  // Null is accepted here without a report; DumpToADC checks for it before it draws.
  m_pTemplate = recTemplate;
  m_pAdapter = adapter;
  m_strTitle = title ? title : "";
  m_nTimeCodeFlag = timeCodeFlag;
  // A newly set template is shown from its top, not from where the previous one was scrolled to.
  SetFirstRow(0);
}

int CViewTemplateControl::DrawKeyedTexts(CDC* dc, const CStringArray& texts, const CStringArray& keys, int row,
                                         int enabled) {
  for (INT_PTR i = 0; i < texts.GetSize(); ++i) row = DrawTextRow(dc, Keyed(keys, i, texts[i]), CString(), 0, row, enabled);
  return row;
}

// Fills two columns from left to right and ends at the first empty text, even if others follow.
// With three texts from row 10, and rows one apart, the first two share row 10, the third stands
// in row 11, and 12 is returned.
int CViewTemplateControl::DrawUserAnnotations(CDC* dc, int row, int enabled) {
  const CStringArray& texts = m_pTemplate->GetAnnotationsArray();
  const CStringArray& keys = m_pTemplate->GetAnnotationsAccelArray();
  INT_PTR i = 0;
  for (; i < texts.GetSize() && !texts[i].IsEmpty(); ++i) {
    const int column = static_cast<int>(i % 2);
    const int next = DrawTextRow(dc, Keyed(keys, i, texts[i]), CString(), column, row, enabled);
    // Only the right column moves on to the next row; after the left one the row must stay, or the
    // pair would not stand side by side.
    if (column == 1) row = next;
  }
  // An odd last annotation stands alone in column 0.
  return i % 2 ? row + 1 : row;
}

int CViewTemplateControl::DrawProcessorDetails(CDC* dc, CProcessorManagerKeyFilteringAdapter* adapter, UINT index,
                                               int row, int enabled) {
  // Starts as off, so that the row has a defined text even if the adapter sets nothing. The null
  // arguments are the values this row does not need.
  int video = 0;
  adapter->GetParamAt(index, nullptr, nullptr, nullptr, nullptr, &video);
  return DrawTextRow(dc, Text(kDigitalVideo), " " + Text(video ? kProcessorVideoOn : kProcessorVideoOff), 0, row,
                     enabled);
}

// Draws the sheet from top to bottom for both screen and printer. Each drawing call takes the
// current row and returns the next free one, so a new block has to pass row in and take the result
// back, or the following block would overprint it. The last argument of the header and text calls
// is the on/off state of the setting they belong to; settings that are off are still listed.
void CViewTemplateControl::DumpToADC(CDC* dc, int print) {
  if (!m_pTemplate) {
    KvtDumpStack();
    KvtAssert(nullptr, kViewTediSource, __LINE__);
    return;
  }
  // For a print the caller has already set up the layout for the printer, and setting up the
  // screen's here would replace it.
  if (!print) InitScreenDrawing(dc);
  CRecordingTemplate& t = *m_pTemplate;
  const CString none;
  int row = DrawTextBloc(dc, Text(kTemplateName) + m_strTitle, 0, 1);
  row = DrawTextBloc(dc, Text(kRecordingMontage) + ": " + t.GetRecordingMontage(), row, 1);
  row = DrawFullLine(dc, row);

  const int manual = t.GetManualSamplesOn();
  row = DrawHeader(dc, Text(kViewTediManualSamples), t.GetDelayBeforeManual(), 0, row, manual);
  // Shown as on only when video is both continuous and enabled; either one alone gives off.
  row = DrawTextRow(dc, Text(kDigitalVideo), Text(t.GetDVContinuous() && t.GetDVEnabled() ? kOn : kViewTediOff), 0, row,
                    manual);
  row = DrawHeader(dc, Text(kAutomaticStart), t.GetStartDateString() + " " + t.GetStartTimeString(), 0, row,
                   t.GetStartTimeOn());
  row = DrawHeader(dc, Text(kAutomaticStop), t.GetStopDateString() + " " + t.GetStopTimeString(), 0, row,
                   t.GetStopTimeOn());
  const int timeCode = t.GetTimeCodeOn();
  row = DrawHeader(dc, Text(kTimeCode), none, 0, row, timeCode);
  row = DrawTextRow(dc, Text(kTimeCodeId) + "     ", m_nTimeCodeFlag ? Text(kPatientName) : "  " + Text(kPatientId), 0,
                    row, timeCode);

  const int photic = t.GetPhoticOn();
  row = DrawHeader(dc, Text(kPhotic), none, 0, row, photic);
  CStimuliProtocolArray protocols;
  t.GetStimuliProtocols(protocols);
  for (INT_PTR i = 0; i < protocols.GetSize(); ++i) {
    CString label;
    // Numbered from 1 for the reader: the protocol at index 0 gets the label "1: " and its name.
    label.Format("%d: %s", static_cast<int>(i + 1), protocols[i].GetProtocolName());
    row = DrawTextRow(dc, label, none, 0, row, photic);
  }
  // The constant 1 draws this block as switched on, whatever the template holds; the push button
  // block below does the same.
  row = DrawHeader(dc, Text(kHyperventilation), none, 0, row, 1);
  row = DrawLine(dc, 0, row);

  row = DrawHeader(dc, Text(kViewTediPushButton), none, 0, row, 1);
  row = DrawTextRow(dc, Text(kDelayBeforePB), t.GetDelayBeforePB(), 0, row, 1);
  row = DrawTextRow(dc, Text(kDelayAfterPB), t.GetDelayAfterPB(), 0, row, 1);
  row = DrawTextRow(dc, Text(kDigitalVideo), Text(t.GetDVPushButton() ? kOn : kViewTediOff), 0, row, 1);
  row = DrawLine(dc, 0, row);

  const int restart = t.GetReStartTimeOn();
  row = DrawHeader(dc, Text(kRestart), none, 0, row, restart);
  row = DrawTextRow(dc, Text(kRestartInterval), t.GetReStartTime(), 0, row, restart);
  row = DrawTextRow(dc, Text(kRestartCount), t.GetReStartCount(), 0, row, restart);
  row = DrawLine(dc, 0, row);

  const int annotations = t.GetAnnotationOn();
  row = DrawHeader(dc, Text(kAnnotations), none, 0, row, annotations);
  row = DrawUserAnnotations(dc, row, annotations);
  row = DrawKeyedTexts(dc, t.GetPreDefAnnotationsArray(), t.GetPreDefAnnotationsAccelArray(), row, annotations);
  row = DrawKeyedTexts(dc, t.GetPapAnnotationsArray(), t.GetPapAnnotationsAccelArray(), row, annotations);
  // The line and the heading are drawn only when there are entries, so that no heading stands over
  // an empty block.
  if (t.GetBPAnnotationsArray().GetSize() > 0) {
    row = DrawLine(dc, 0, row);
    row = DrawTextRow(dc, Text(kBodyPositionAnnotations), none, 0, row, annotations);
    row = DrawKeyedTexts(dc, t.GetBPAnnotationsArray(), t.GetBPAnnotationsAccelArray(), row, annotations);
  }
  row = DrawFullLine(dc, row);
  row = DrawProcessors(dc, m_pAdapter, row);
  // The row reached is the length of the sheet on the screen. A print leaves the count alone, as
  // its rows follow the printer's layout.
  if (!print) SetRowCount(row);
}

void CViewTemplateControl::ReportPrintFailure() {
  ::MessageBox(GetSafeHwnd(), Text(kPrintFailed), Text(kViewTediErrorCaption), MB_OK);
}

void CViewTemplateControl::Print() {
  CPrintDialog dialog(FALSE, PD_ALLPAGES | PD_NOPAGENUMS | PD_NOSELECTION, this);
  CWinApp* app = AfxGetApp();
  // The application's version of the dialog starts from its current printer and keeps the new
  // choice, so the memory blocks then belong to the application and are not freed here.
  const INT_PTR result = app ? app->DoPrintDialog(&dialog) : dialog.DoModal();
  if (!app) {
    // Without an application the blocks of the choice are the dialog's to give back.
    if (dialog.m_pd.hDevMode) GlobalFree(dialog.m_pd.hDevMode);
    if (dialog.m_pd.hDevNames) GlobalFree(dialog.m_pd.hDevNames);
  }
  HDC printer = dialog.GetPrinterDC();
  if (result != IDOK || !printer) {
    // The device context belongs to the caller of the dialog, so it is deleted even when the
    // result is not IDOK.
    if (printer) ::DeleteDC(printer);
    ReportPrintFailure();
    return;
  }
  CDC dc;
  // From here on dc owns the printer context, and the DeleteDC below releases it on each path.
  dc.Attach(printer);
  const CString name = Text(kTemplateName) + m_strTitle;
  DOCINFO info{};
  info.cbSize = sizeof info;
  // Only the pointer is kept in info, so name has to live until StartDoc has returned.
  info.lpszDocName = name;
  bool printed = false;
  if (dc.StartDoc(&info) > 0) {
    if (dc.StartPage() > 0) {
      // The print begins at the top of the sheet however far the view is scrolled; the scroll
      // position is put back afterwards. The whole sheet goes onto one page, laid out over the
      // printer's full printable area.
      const int first = GetFirstRow();
      SetFirstRow(0);
      InitDrawing(&dc, 1, CRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)));
      DumpToADC(&dc, 1);
      SetFirstRow(first);
      // EndDoc is called only after a successful EndPage, and the print counts as done only when
      // both succeed.
      printed = dc.EndPage() > 0 && dc.EndDoc() > 0;
    }
    // Reached only once StartDoc has opened a job; if that failed, there is nothing to abort.
    if (!printed) dc.AbortDoc();
  }
  dc.DeleteDC();
  // Back to the screen's layout, which scrolling measures by.
  if (GetSafeHwnd()) {
    CClientDC client(this);
    InitScreenDrawing(&client);
  }
  // Reported last, because the message box lets the window repaint, which needs the screen's
  // layout to be back in place.
  if (!printed) ReportPrintFailure();
}
