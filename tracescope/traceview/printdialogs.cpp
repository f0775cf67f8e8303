// The trace view's print dialogs.
#include "tracescope/traceview/printdialogs.h"

#include <algorithm>
#include <cstring>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/globalmem.h"
#include "platform/ui/app.h"
#include "tracescope/traceview/tracevwprint.h"

namespace {

constexpr UINT kNoPrinterInstalled = 61256;
constexpr UINT kNoPrinterDevice = 61282;
constexpr UINT kPreviewCommand = 33105;
constexpr char kPrintDialogsUnit[] = "MyPrintDialog";
constexpr WORD kSelectionPages = 1000;

CMyPrintDialog::Enumeration g_enumeration = nullptr;

// A printer's level-2 information in `buffer` (the record first, then what it points at).
bool ReadPrinter(const CString& name, std::vector<BYTE>* buffer) {
  if (name.IsEmpty()) return false;
  CString copy = name;
  HANDLE printer = nullptr;
  if (!OpenPrinter(copy.GetBuffer(), &printer, nullptr)) return false;
  DWORD needed = 0;
  GetPrinter(printer, 2, nullptr, 0, &needed);
  bool read = needed >= sizeof(PRINTER_INFO_2);
  if (read) {
    buffer->assign(needed, 0);
    read = GetPrinter(printer, 2, buffer->data(), needed, &needed) != FALSE;
  }
  ClosePrinter(printer);
  return read;
}

const PRINTER_INFO_2& InfoOf(const std::vector<BYTE>& buffer) {
  return *reinterpret_cast<const PRINTER_INFO_2*>(buffer.data());
}

CString TextOf(LPCSTR text) { return text ? CString(text) : CString(); }

// The printer a device-names block names (empty when it is not one).
CString PrinterOfNames(HGLOBAL names) {
  const SIZE_T size = names ? GlobalSize(names) : 0;
  if (size < sizeof(DEVNAMES)) return CString();
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(names));
  if (!bytes) return CString();
  DEVNAMES header;
  std::memcpy(&header, bytes, sizeof header);
  CString name;
  const WORD at = header.wDeviceOffset;
  if (at >= sizeof(DEVNAMES) && at < size && std::memchr(bytes + at, 0, size - at))
    name = reinterpret_cast<const char*>(bytes + at);
  GlobalUnlock(names);
  return name;
}

HGLOBAL BlockOf(const BYTE* bytes, size_t size) {
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  void* p = block ? GlobalLock(block) : nullptr;
  if (!p) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  std::memcpy(p, bytes, size);
  GlobalUnlock(block);
  return block;
}

void FreeBlock(HGLOBAL& block) {
  if (block) GlobalFree(block);
  block = nullptr;
}

// The printer's device mode (the public part, then the driver's own bytes) and device names (driver,
// printer and port one after the other from offset 8, not marked as the default) as new blocks.
bool BuildPrinterBlocks(const CString& name, HGLOBAL* devMode, HGLOBAL* devNames) {
  std::vector<BYTE> info;
  if (!ReadPrinter(name, &info)) return false;
  const PRINTER_INFO_2& printer = InfoOf(info);
  const auto* mode = reinterpret_cast<const BYTE*>(printer.pDevMode);
  const BYTE* end = info.data() + info.size();
  if (!mode || mode < info.data() || static_cast<size_t>(end - mode) < sizeof(DEVMODE)) return false;
  const size_t modeSize = static_cast<size_t>(printer.pDevMode->dmSize) + printer.pDevMode->dmDriverExtra;
  if (printer.pDevMode->dmSize < sizeof(DEVMODE) || modeSize > static_cast<size_t>(end - mode)) return false;

  std::vector<BYTE> names(sizeof(DEVNAMES));
  auto add = [&names](LPCSTR text) {
    const size_t offset = names.size();
    const size_t length = text ? std::strlen(text) : 0;
    names.insert(names.end(), text, text + length);
    names.push_back(0);
    return offset;
  };
  DEVNAMES header{};
  const size_t driver = add(printer.pDriverName), device = add(printer.pPrinterName), port = add(printer.pPortName);
  if (names.size() > 0xFFFF) return false;
  header.wDriverOffset = static_cast<WORD>(driver);
  header.wDeviceOffset = static_cast<WORD>(device);
  header.wOutputOffset = static_cast<WORD>(port);
  header.wDefault = 0;
  std::memcpy(names.data(), &header, sizeof header);

  HGLOBAL modeBlock = BlockOf(mode, modeSize);
  if (!modeBlock) return false;
  HGLOBAL namesBlock = GlobalAlloc(GMEM_MOVEABLE, names.size());
  void* locked = namesBlock ? GlobalLock(namesBlock) : nullptr;
  if (!locked) {
    KvtDumpStack();
    KvtAssert(nullptr, kPrintDialogsUnit, 329);
    GlobalFree(modeBlock);
    if (namesBlock) GlobalFree(namesBlock);
    return false;
  }
  std::memcpy(locked, names.data(), names.size());
  GlobalUnlock(namesBlock);
  *devMode = modeBlock;
  *devNames = namesBlock;
  return true;
}

// The data block's device mode and names replaced by new ones for the printer; the old ones are freed.
bool RebuildFor(PRINTDLG* pd, const CString& name) {
  HGLOBAL mode = nullptr, names = nullptr;
  if (!BuildPrinterBlocks(name, &mode, &names)) return false;
  FreeBlock(pd->hDevMode);
  FreeBlock(pd->hDevNames);
  pd->hDevMode = mode;
  pd->hDevNames = names;
  return true;
}

// The printer driver's current device mode with the orientation given (when the driver has one) and,
// unless 0, the copies, merged and checked by the driver and, with `prompt`, changed in its property
// sheet. IDOK with the result in `out`; IDCANCEL when the sheet was cancelled; -1 on failure.
LONG DriverMode(const CString& name, HWND owner, short orientation, short copies, bool prompt,
                std::vector<BYTE>* out) {
  CString copy = name;
  HANDLE printer = nullptr;
  if (name.IsEmpty() || !OpenPrinter(copy.GetBuffer(), &printer, nullptr)) return -1;
  LONG result = -1;
  const LONG size = DocumentProperties(owner, printer, copy.GetBuffer(), nullptr, nullptr, 0);
  if (size >= static_cast<LONG>(sizeof(DEVMODE))) {
    std::vector<BYTE> current(static_cast<size_t>(size));
    auto* mode = reinterpret_cast<DEVMODE*>(current.data());
    if (DocumentProperties(owner, printer, copy.GetBuffer(), mode, nullptr, DM_OUT_BUFFER) == IDOK) {
      if (mode->dmFields & DM_ORIENTATION) mode->dmOrientation = orientation;
      if (copies > 0) {
        mode->dmFields |= DM_COPIES;
        mode->dmCopies = copies;
      }
      out->assign(current.size(), 0);
      const DWORD how = DM_IN_BUFFER | DM_OUT_BUFFER | (prompt ? DM_IN_PROMPT : 0);
      result = DocumentProperties(owner, printer, copy.GetBuffer(), reinterpret_cast<DEVMODE*>(out->data()), mode, how);
    }
  }
  ClosePrinter(printer);
  return result;
}

bool ReplaceMode(PRINTDLG* pd, const std::vector<BYTE>& mode) {
  const HGLOBAL block = BlockOf(mode.data(), mode.size());
  if (!block) return false;
  FreeBlock(pd->hDevMode);
  pd->hDevMode = block;
  return true;
}

// The driver's device mode of the printer at the remembered orientation into the data block.
bool TakeDriverMode(PRINTDLG* pd, const CString& name) {
  std::vector<BYTE> mode;
  const short orientation = CTracePrintState::Get().m_dmRemembered.dmOrientation;
  return DriverMode(name, pd->hwndOwner, orientation, 0, false, &mode) == IDOK && ReplaceMode(pd, mode);
}

// The public part of a device-mode block.
bool ReadPublicMode(HGLOBAL block, DEVMODE* mode) {
  if (!block || GlobalSize(block) < sizeof(DEVMODE)) return false;
  const void* p = GlobalLock(block);
  if (!p) return false;
  std::memcpy(mode, p, sizeof(DEVMODE));
  GlobalUnlock(block);
  return true;
}

// Changes a device-mode block in place; false when it cannot be locked.
template <typename Change>
bool ChangeMode(HGLOBAL block, Change change) {
  if (!block || GlobalSize(block) < sizeof(DEVMODE)) return false;
  auto* mode = static_cast<DEVMODE*>(GlobalLock(block));
  if (!mode) return false;
  change(mode);
  GlobalUnlock(block);
  return true;
}

}  // namespace

// ---- CMyPrintDialog ---------------------------------------------------------------------------------------

CMyPrintDialog::CMyPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
    : CPrintDialog(bPrintSetupOnly, dwFlags, pParentWnd) {}

BOOL CMyPrintDialog::EnumerateInstalled(std::vector<BYTE>* buffer, DWORD* count) {
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  // The list may grow between asking for its size and reading it: asked again then.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD needed = 0, returned = 0;
    EnumPrinters(flags, nullptr, 4, nullptr, 0, &needed, &returned);
    buffer->assign(std::max<DWORD>(needed, 1), 0);
    if (EnumPrinters(flags, nullptr, 4, buffer->data(), static_cast<DWORD>(buffer->size()), &needed, &returned)) {
      *count = returned;
      return TRUE;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
  }
  *count = 0;
  return FALSE;
}

void CMyPrintDialog::SetEnumerationForTesting(Enumeration enumeration) { g_enumeration = enumeration; }

INT_PTR CMyPrintDialog::DoModal() {
  m_pd.hwndOwner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  std::vector<BYTE> buffer;
  DWORD count = 0;
  const Enumeration enumerate = g_enumeration ? g_enumeration : &CMyPrintDialog::EnumerateInstalled;
  if (!enumerate(&buffer, &count) || buffer.size() / sizeof(PRINTER_INFO_4) < count) return 0;
  if (count == 0) {
    AfxMessageBox(kNoPrinterInstalled, MB_OK);
    return 0;
  }
  // The default printer: the application's printer selection the run handed over.
  if (!m_pd.hDevNames || PrinterOfNames(m_pd.hDevNames).IsEmpty()) {
    const DWORD flags = m_pd.Flags;
    m_pd.Flags &= ~static_cast<DWORD>(PD_RETURNDC);
    const BOOL found = GetDefaults();
    m_pd.Flags = flags;
    if (!found) return IDCANCEL;
  }
  if (m_pd.hDC) {
    ::DeleteDC(m_pd.hDC);
    m_pd.hDC = nullptr;
  }
  auto* printers = reinterpret_cast<PRINTER_INFO_4*>(buffer.data());
  return CTracePrintState::Get().m_nPrintRequest == 2 ? PrintFromPreview() : RunPrintDialog(printers, count);
}

INT_PTR CMyPrintDialog::RunPrintDialog(PRINTER_INFO_4* printers, DWORD count) {
  CTracePrintState& state = CTracePrintState::Get();
  const CString defaultPrinter = PrinterOfNames(m_pd.hDevNames);
  if (!ReadPublicMode(m_pd.hDevMode, &state.m_dmRemembered)) return IDCANCEL;
  CPrintDlg dialog(defaultPrinter, printers, count, m_pParentWnd);
  BOOL preview = FALSE;
  CString chosen;
  const BOOL ok = dialog.Run(&m_pd, &preview, chosen);
  // The preview opens through the command the dialog posted, with the choices the dialog remembered.
  if (preview) return IDCANCEL;
  if (!ok) return IDCANCEL;
  // Another printer than the one the data block names (also after "&Properties" on a printer chosen
  // before it) prints with its driver's settings at the remembered orientation.
  if (chosen != PrinterOfNames(m_pd.hDevNames)) {
    if (!RebuildFor(&m_pd, chosen)) {
      AfxMessageBox(kNoPrinterDevice, MB_OK);
      return IDCANCEL;
    }
    if (!TakeDriverMode(&m_pd, chosen)) return IDCANCEL;
  } else if (!dialog.IsPropertiesUsed()) {
    const DEVMODE remembered = state.m_dmRemembered;
    const bool copied = ChangeMode(m_pd.hDevMode, [&remembered](DEVMODE* mode) {
      // The block's own sizes stay: they describe the driver's bytes after the public part.
      const WORD size = mode->dmSize, extra = mode->dmDriverExtra;
      *mode = remembered;
      mode->dmSize = size;
      mode->dmDriverExtra = extra;
    });
    if (!copied) return IDCANCEL;
  }
  const WORD copies = m_pd.nCopies;
  if (!ChangeMode(m_pd.hDevMode, [copies](DEVMODE* mode) {
        mode->dmFields |= DM_COPIES;
        mode->dmCopies = static_cast<short>(copies);
      })) {
    return IDCANCEL;
  }
  return MakeContext();
}

INT_PTR CMyPrintDialog::PrintFromPreview() {
  const CTracePrintState& state = CTracePrintState::Get();
  // Only the choices: the blocks and context are this run's own.
  m_pd.Flags = state.m_dwRememberedFlags | (m_pd.Flags & PD_RETURNDC);
  m_pd.nFromPage = state.m_nRememberedFromPage;
  m_pd.nToPage = state.m_nRememberedToPage;
  m_pd.nCopies = state.m_nRememberedCopies;
  if (!RebuildFor(&m_pd, state.m_strRememberedPrinter)) {
    AfxMessageBox(kNoPrinterDevice, MB_OK);
    return IDCANCEL;
  }
  const WORD copies = m_pd.nCopies;
  if (!TakeDriverMode(&m_pd, state.m_strRememberedPrinter) ||
      !ChangeMode(m_pd.hDevMode, [copies](DEVMODE* mode) {
        mode->dmFields |= DM_COPIES;
        mode->dmCopies = static_cast<short>(copies);
      })) {
    return IDCANCEL;
  }
  return MakeContext();
}

INT_PTR CMyPrintDialog::MakeContext() { return CreatePrinterDC() ? IDOK : IDCANCEL; }

// ---- CPrintDlg --------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintDlg, CDialog)
  ON_CBN_SELCHANGE(CPrintDlg::kPrinter, OnPrinterChange)
  ON_BN_CLICKED(CPrintDlg::kSelection, OnSelection)
  ON_BN_CLICKED(CPrintDlg::kPages, OnPageRange)
  ON_BN_CLICKED(CPrintDlg::kProperties, OnProperties)
  ON_BN_CLICKED(CPrintDlg::kPreview, OnPreview)
END_MESSAGE_MAP()

CPrintDlg::CPrintDlg(const CString& printer, PRINTER_INFO_4* printers, DWORD count, CWnd* parent)
    : CDialog(IDD, parent), m_strPrinter(printer), m_pPrinters(printers), m_nPrinters(count) {}

BOOL CPrintDlg::Run(PRINTDLG* pd, BOOL* pbPreview, CString& chosen) {
  m_pPD = pd;
  m_pbPreview = pbPreview;
  const INT_PTR result = DoModal();
  chosen = m_strChosen;
  return result == IDOK;
}

void CPrintDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kToFile, m_checkToFile);
  DDX_Control(pDX, kPrinter, m_comboPrinter);
  DDX_Control(pDX, kSpin, m_spinCopies);
  DDX_Text(pDX, kPageCount, m_nPages);
  DDV_MinMaxUInt(pDX, m_nPages, 1, kMaxCount);
  DDX_Text(pDX, kCopies, m_nCopies);
  DDV_MinMaxUInt(pDX, m_nCopies, 1, kMaxCount);
}

BOOL CPrintDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_pbPreview) *m_pbPreview = 0;
  if (!ShowPrinter(m_strPrinter)) return TRUE;
  for (DWORD i = 0; i < m_nPrinters; ++i) {
    LPCSTR name = m_pPrinters[i].pPrinterName;
    if (name && *name) m_comboPrinter.AddString(name);
  }
  m_comboPrinter.SetCurSel(m_comboPrinter.FindStringExact(-1, m_strPrinter));
  const BOOL selection = m_pPD && (m_pPD->Flags & PD_SELECTION);
  if (CWnd* item = GetDlgItem(kSelection)) item->EnableWindow(selection);
  CheckRadioButton(kSelection, kPages, selection ? kSelection : kPages);
  UseSelection(selection);
  m_spinCopies.SetPos32(1);
  m_spinCopies.SetRange32(1, static_cast<int>(kMaxCount));
  DEVMODE mode{};
  if (m_pPD && ReadPublicMode(m_pPD->hDevMode, &mode)) m_spinCopies.SetPos32(mode.dmCopies);
  m_checkToFile.SetCheck(BST_UNCHECKED);
  return TRUE;
}

BOOL CPrintDlg::ShowPrinter(const CString& name) {
  std::vector<BYTE> info;
  if (!ReadPrinter(name, &info)) return FALSE;
  const PRINTER_INFO_2& printer = InfoOf(info);
  SetDlgItemText(kType, TextOf(printer.pDriverName));
  SetDlgItemText(kWhere, TextOf(printer.pPortName));
  SetDlgItemText(kComment, TextOf(printer.pComment));
  return TRUE;
}

void CPrintDlg::UseSelection(BOOL selection) {
  m_bSelection = selection;
  if (CWnd* pages = GetDlgItem(kPageCount)) pages->EnableWindow(!selection);
}

void CPrintDlg::OnPrinterChange() {
  const int at = m_comboPrinter.GetCurSel();
  if (at < 0) return;
  CString name;
  m_comboPrinter.GetLBText(at, name);
  ShowPrinter(name);
}

void CPrintDlg::OnSelection() { UseSelection(TRUE); }

void CPrintDlg::OnPageRange() { UseSelection(FALSE); }

void CPrintDlg::OnProperties() {
  m_bPropertiesUsed = 1;
  CString name;
  m_comboPrinter.GetWindowText(name);
  if (name.IsEmpty() || !m_pPD) return;
  // The block must describe the printer whose sheet is shown.
  if (name != PrinterOfNames(m_pPD->hDevNames) && !RebuildFor(m_pPD, name)) {
    AfxMessageBox(kNoPrinterDevice, MB_OK);
    return;
  }
  CTracePrintState& state = CTracePrintState::Get();
  const short copies = static_cast<short>(std::clamp(m_spinCopies.GetPos32(), 1, static_cast<int>(kMaxCount)));
  std::vector<BYTE> mode;
  if (DriverMode(name, m_hWnd, state.m_dmRemembered.dmOrientation, copies, true, &mode) != IDOK) return;
  if (!ReplaceMode(m_pPD, mode)) return;
  std::memcpy(&state.m_dmRemembered, mode.data(), sizeof(DEVMODE));
  m_spinCopies.SetPos32(state.m_dmRemembered.dmCopies);
}

BOOL CPrintDlg::TakeChoices() {
  if (!m_pPD || !UpdateData(TRUE)) return FALSE;
  m_pPD->nFromPage = 1;
  m_pPD->nToPage = static_cast<WORD>(m_nPages);
  if (m_bSelection) {
    m_pPD->Flags |= PD_SELECTION | PD_NOPAGENUMS;
    m_pPD->nToPage = kSelectionPages;
  } else {
    m_pPD->Flags |= PD_PAGENUMS | PD_NOSELECTION;
  }
  m_pPD->Flags &= ~static_cast<DWORD>(PD_PRINTTOFILE);
  if (m_checkToFile.GetCheck() == BST_CHECKED) m_pPD->Flags |= PD_PRINTTOFILE;
  m_pPD->nCopies = static_cast<WORD>(std::clamp(m_spinCopies.GetPos32(), 1, static_cast<int>(kMaxCount)));
  return TRUE;
}

void CPrintDlg::OnOK() {
  if (!TakeChoices()) return;
  m_comboPrinter.GetWindowText(m_strChosen);
  if (!m_strChosen.IsEmpty()) EndDialog(IDOK);
}

void CPrintDlg::OnPreview() {
  // The checks come first, so that a refused number leaves no preview waiting behind the open dialog.
  CString chosen;
  m_comboPrinter.GetWindowText(chosen);
  if (chosen.IsEmpty() || !TakeChoices()) return;
  CTracePrintState& state = CTracePrintState::Get();
  state.m_bPreviewSelection = m_bSelection;
  // The preview's print run takes these choices. They are kept before the command is posted: the command
  // may run before the dialog's own loop has ended.
  state.m_dwRememberedFlags = m_pPD->Flags;
  state.m_nRememberedFromPage = m_pPD->nFromPage;
  state.m_nRememberedToPage = m_pPD->nToPage;
  state.m_nRememberedCopies = m_pPD->nCopies;
  state.m_strRememberedPrinter = chosen;
  if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, kPreviewCommand);
  if (m_pbPreview) *m_pbPreview = 1;
  state.m_nPrintRequest = 2;
  m_strChosen = chosen;
  EndDialog(IDOK);
}
