// The dialogs the workspace's graph editing runs modally, reached through the module dialogs' registry
// (liveplot/modules/moduledialogs.h): the list dialogs that edit every graph of a workspace at once, the
// editors of one graph's Y scale and flash, the colour scale of the colour density spectral arrays and the
// program's colour dialog, and the view's print dialog. The workspace does not link them; the program's dialog classes serve an entry
// by deriving from the type below that names them (kClassName), and the tests register scripted doubles.
//
// Each is constructed without a parent window. The workspace hands a list dialog itself and its places
// as they stand; a list dialog edits the workspace's modules through it while it runs and then answers
// whether it changed something. A list dialog without an entry is a failed precondition of the operation
// that opens it, which then changes nothing; the colour and print dialogs without an entry are the
// platform's.
// Main thread only.
#pragma once

#include <vector>

#include "liveplot/modules/moduledialogs.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "platform/ui/printdlg.h"

class CLPWorkspace;
class CSigFileManager;
class CWnd;

// What every list dialog is handed first: no parent, and the workspace it edits.
struct tagLISTDLGARGS {
  CWnd* pParent = nullptr;
  CLPWorkspace* pWorkspace = nullptr;
};

// ---- The graph list -----------------------------------------------------------------------------------------

// Adds modules through the module factory, removes them and loads graph lists into the workspace.
struct tagMODADDREMOVEARGS : tagLISTDLGARGS {
  int nModules = 0;
  int bLive = 0;
  CString strSigFilePath;
  CSigFileManager* pManager = nullptr;
  // The folder of the graph lists of the program's mode, with its last backslash.
  CString strGraphListFolder;
};
struct tagMODADDREMOVEANSWERS {
  int bGraphEdited = 0;
  int WasGraphEdited() const { return bGraphEdited; }
};
class CWsDlgModAddRemove : public CModuleDialog<tagMODADDREMOVEARGS, tagMODADDREMOVEANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgModAddRemove";
  using CModuleDialog::CModuleDialog;
};

// ---- Which modules are shown where ----------------------------------------------------------------------------

struct tagMODSELECTARGS : tagLISTDLGARGS {
  int nModules = 0;
  int nDigital = 0;
  int nTrend = 0;
  // All 6 digital and 24 trend places (module indexes, -1 beyond the counts).
  std::vector<int> digitalPlaces;
  std::vector<int> trendPlaces;
  int nSelectedGraph = -1;
};
struct tagMODSELECTANSWERS {
  int nDigital = 0;
  int nTrend = 0;
  std::vector<int> digitalPlaces;
  std::vector<int> trendPlaces;
  int nCurrentGraph = -1;
  int bModified = 0;
  int bOrderChanged = 0;

  int GetDigitalCount() const { return nDigital; }
  int GetWaveformCount() const { return nTrend; }
  // The module index at a digital place (0 to 5) or a trend place (0 to 23); -1 beyond what was chosen.
  int GetDigitalGraph(int place) const { return At(digitalPlaces, place); }
  int GetWaveformGraph(int place) const { return At(trendPlaces, place); }
  int GetCurrentGraph() const { return nCurrentGraph; }
  int IsModified() const { return bModified; }
  int IsOrderChanged() const { return bOrderChanged; }

 private:
  static int At(const std::vector<int>& places, int place) {
    return place >= 0 && place < static_cast<int>(places.size()) ? places[static_cast<size_t>(place)] : -1;
  }
};
class CWsDlgModSelect : public CModuleDialog<tagMODSELECTARGS, tagMODSELECTANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgModSelect";
  using CModuleDialog::CModuleDialog;
};

// ---- The settings of every graph: Y scales, alarms, colours, flashing -------------------------------------------

struct tagMODYSCALEARGS : tagLISTDLGARGS {
  int nTrend = 0;
  std::vector<int> trendPlaces;
};
struct tagMODYSCALEANSWERS {
  int bScaleEdited = 0;
  int WasScaleEdited() const { return bScaleEdited; }
};
class CWsDlgModYScale : public CModuleDialog<tagMODYSCALEARGS, tagMODYSCALEANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgModYScale";
  using CModuleDialog::CModuleDialog;
};

struct tagMODALARMARGS : tagLISTDLGARGS {
  int nDigital = 0;
  std::vector<int> digitalPlaces;
  int nTrend = 0;
  std::vector<int> trendPlaces;
  // 1 outside ICU mode.
  int bNotIcu = 1;
};
struct tagMODALARMANSWERS {
  int bAlarmEdited = 0;
  int WasAlarmEdited() const { return bAlarmEdited; }
};
class CWsDlgModAlarm : public CModuleDialog<tagMODALARMARGS, tagMODALARMANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgModAlarm";
  using CModuleDialog::CModuleDialog;
};

struct tagMODCOLORARGS : tagLISTDLGARGS {
  int nDigital = 0;
  int nTrend = 0;
  std::vector<int> digitalPlaces;
  std::vector<int> trendPlaces;
};
struct tagMODCOLORANSWERS {
  int bColorEdited = 0;
  int WasColorEdited() const { return bColorEdited; }
};
class CWsDlgModColor : public CModuleDialog<tagMODCOLORARGS, tagMODCOLORANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgModColor";
  using CModuleDialog::CModuleDialog;
};

struct tagMODDIGFLASHARGS : tagLISTDLGARGS {
  int nDigital = 0;
  std::vector<int> digitalPlaces;
};
struct tagMODDIGFLASHANSWERS {
  int bFlashEdited = 0;
  int WasFlashEdited() const { return bFlashEdited; }
};
class CWsDlgModDigFlash : public CModuleDialog<tagMODDIGFLASHARGS, tagMODDIGFLASHANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgModDigFlash";
  using CModuleDialog::CModuleDialog;
};

// ---- One graph ------------------------------------------------------------------------------------------------

// One trend graph's Y scale: the limits as "%g" texts, the zoom step (percent) as a "%d" text.
struct tagYSCALEEDITARGS {
  CWnd* pParent = nullptr;
  CString strLower;
  CString strUpper;
  CString strStep;
  int nFlag = 0;
};
struct tagYSCALEEDITANSWERS {
  double dYMin = 0;
  double dYMax = 0;
  int nYIncrement = 0;
  double GetYMin() const { return dYMin; }
  double GetYMax() const { return dYMax; }
  int GetYIncrement() const { return nYIncrement; }
};
class CWsDlgModYScaleEdit : public CModuleDialog<tagYSCALEEDITARGS, tagYSCALEEDITANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgModYScaleEdit";
  using CModuleDialog::CModuleDialog;
};

// One read-out's flashing, shown with its alarm limits.
struct tagDIGFLASHEDITARGS {
  CWnd* pParent = nullptr;
  int bFlash = 0;
  double dUpper = 0;
  double dLower = 0;
  int nFlag = 0;
};
struct tagDIGFLASHEDITANSWERS {
  int bFlashEnabled = 0;
  int GetFlashEnabled() const { return bFlashEnabled; }
};
class CWsDlgDigFlashEdit : public CModuleDialog<tagDIGFLASHEDITARGS, tagDIGFLASHEDITANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgDigFlashEdit";
  using CModuleDialog::CModuleDialog;
};

// ---- The colour scale and the colour dialog ---------------------------------------------------------------------

struct tagMODCDSARGS {
  CWnd* pParent = nullptr;
  int nLower = 0;
  int nUpper = 0;
  int bLinear = 1;
};
struct tagMODCDSANSWERS {
  int nColorMapLow = 0;
  int nColorMapHigh = 0;
  int bLinearAmplitude = 1;
  int GetColorMapLow() const { return nColorMapLow; }
  int GetColorMapHigh() const { return nColorMapHigh; }
  // 1 linear, 0 logarithmic.
  int GetLinearAmplitude() const { return bLinearAmplitude; }
};
class CWsDlgModCDS : public CModuleDialog<tagMODCDSARGS, tagMODCDSANSWERS> {
 public:
  static constexpr const char* kClassName = "CDlgModCDS";
  using CModuleDialog::CModuleDialog;
};

// The program's colour dialog: the initial colour, the colour dialog flags (CC_RGBINIT starts it on that
// colour) and the parent.
struct tagLPCOLORARGS {
  COLORREF crInitial = 0;
  DWORD dwFlags = 0;
  CWnd* pParent = nullptr;
};
struct tagLPCOLORANSWERS {
  COLORREF crColor = 0;
  COLORREF GetColor() const { return crColor; }
};
class CWsDlgLPColor : public CModuleDialog<tagLPCOLORARGS, tagLPCOLORANSWERS> {
 public:
  static constexpr const char* kClassName = "CLPColorDialog";
  using CModuleDialog::CModuleDialog;
};

// ---- The print dialog of the view -------------------------------------------------------------------------------

// The view's print dialog in place of the platform's. Unlike the entries above it is the print dialog
// itself, which the print job owns and runs: the set-up-only flag, the print dialog flags and the parent.
struct tagLPPRINTARGS {
  BOOL bPrintSetupOnly = FALSE;
  DWORD dwFlags = 0;
  CWnd* pParent = nullptr;
};
class CWsDlgLPPrint : public CPrintDialog {
 public:
  using Args = tagLPPRINTARGS;
  static constexpr const char* kClassName = "CLPPrintDialog";
  explicit CWsDlgLPPrint(const Args& args) : CPrintDialog(args.bPrintSetupOnly, args.dwFlags, args.pParent) {}
};
