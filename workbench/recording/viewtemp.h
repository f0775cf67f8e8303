// The template viewer: a recording template read-only, as a printable sheet of text. CViewTemplateControl
// lays the sheet out (templatesheet.h), draws it on the screen, scrolls it and prints it on one page;
// CViewTemplateDialog ("Ansicht der Dokumentenvorlage [<title>]", template 16549) hosts it in its
// placeholder.
//
// The sheet: the title and the recording montage; the manual samples, automatic start and stop, time code,
// photic stimulation with its protocols, hyperventilation, the push buttons and the restart, each a header
// ticked when it is on with its values below; the annotations (the user annotations two to a row up to the
// first empty text, then the predefined, PAP and body-position annotations, each "(key)  text"); then the
// processors of the adapter with their descriptions and digital video.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "workbench/processing/templatesheet.h"

class CDC;
class CProcessorManagerKeyFilteringAdapter;
class CRecordingTemplate;

#define IDD_VIEW_TEMPLATE 16549
#define IDC_VIEW_TEMPLATE_AREA 20147

class CViewTemplateControl : public CTemplateSheetControl {
  DECLARE_DYNAMIC(CViewTemplateControl)
 public:
  CViewTemplateControl() = default;

  // Neither template nor adapter is owned. A null title or adapter is a failed precondition (source
  // "viewtedi"). The time-code flag chooses the identifier row's wording: non-zero "Patientenname", else
  // "Patienten ID". The sheet starts at row 0.
  void Init(CRecordingTemplate* recTemplate, CProcessorManagerKeyFilteringAdapter* adapter, const char* title,
            int timeCodeFlag);

  // The whole sheet. Print flag 0: on the screen (row height 14, the client rectangle, the scroll bar
  // following); otherwise on the layout set by the caller. Without a template: a failed precondition and
  // nothing drawn.
  void DumpToADC(CDC* dc, int print) override;
  // Prints the sheet from its first row on one page of the printer chosen in the print dialog (row height
  // 50, the page's printable area); rows beyond the page are not printed. The document is named "Name der
  // Vorlage=<title>". A cancelled dialog, or a job the printer refuses, shows "Kann den Druckauftrag nicht
  // fertig stellen".
  void Print();

 protected:
  // "Digitales Video" with " An" or " Aus" by the processor's video flag.
  int DrawProcessorDetails(CDC* dc, CProcessorManagerKeyFilteringAdapter* adapter, UINT index, int row,
                           int enabled) override;

 private:
  // The user annotations two to a row, up to the first empty text; the row after them.
  int DrawUserAnnotations(CDC* dc, int row, int enabled);
  // A row "(key)  text" per text, the key at the same place of the keys.
  int DrawKeyedTexts(CDC* dc, const CStringArray& texts, const CStringArray& keys, int row, int enabled);
  void ReportPrintFailure();

  CRecordingTemplate* m_pTemplate = nullptr;
  CProcessorManagerKeyFilteringAdapter* m_pAdapter = nullptr;
  CString m_strTitle;
  int m_nTimeCodeFlag = 0;
};

class CViewTemplateDialog : public CTemplateSheetDialog {
 public:
  // A null title or template is a failed precondition (source "VIEWTEMP").
  CViewTemplateDialog(CRecordingTemplate* recTemplate, CProcessorManagerKeyFilteringAdapter* adapter, CWnd* parent,
                      const char* title, int timeCodeFlag);

  CViewTemplateControl& GetControl() { return m_control; }

 private:
  CViewTemplateControl m_control;
};
