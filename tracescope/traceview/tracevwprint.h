// Printing of the trace view: the drawing parameters of a print job, the pieces of records a printed page
// shows, and the print choices kept for the whole process (a print run from the preview reuses them).
#pragma once

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "platform/ui/gdi.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/printdlg.h"
#include "tracescope/traceview/tracevw.h"

// The drawing parameters of one print job: those of a page (with a display file cloned for the job) and
// what only paper has.
struct TRACEPRINTINFO : TRACEDRAWINFO {
  CRect m_rcHeader;  // the header line, printer pixels
  CRect m_rcFooter;  // the footer lines
  CRect m_rcLabels;  // the channel-label column at the left
  CFont m_fontHeader;
  TEXTMETRIC m_tmHeader{};
  // The time labels below the traces: the record of the last label, the time the next label must reach
  // and the first free x.
  int m_nLabelRecord = 0;
  CSDateTime m_tNextLabel;
  int m_nNextLabelX = 0;
};

// A run of records drawn side by side on a printed page (first and last inclusive).
struct PRINTPIECE {
  int nFirst = 0;
  int nLast = 0;
};

// The print choices of the process, written by the print dialogs and read by the print job.
struct CTracePrintState {
  int m_nPrintRequest = 0;         // 1 after the print command, 2 after "Pre&view" (the run comes from it)
  BOOL m_bPreviewSelection = 0;    // "&Selection" chosen when "Pre&view" was pressed
  DEVMODE m_dmRemembered{};        // the last device mode taken from the defaults or a property sheet
  // Of the data block of the run that went to the preview only its flags, page range and copies are kept;
  // its blocks and context belong to whoever owned them then.
  DWORD m_dwRememberedFlags = 0;
  WORD m_nRememberedFromPage = 0;
  WORD m_nRememberedToPage = 0;
  WORD m_nRememberedCopies = 0;
  CString m_strRememberedPrinter;  // the printer of that run

  // The one instance of the process.
  static CTracePrintState& Get();
  // Back to the state at the start of the process.
  void Reset() { *this = CTracePrintState(); }
};
