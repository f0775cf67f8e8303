// Printers, their settings blocks and the print dialogs.
#include "platform/ui/printdlg.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"
#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/dc.h"
#include "platform/ui/docview.h"
#include "platform/ui/internal/dialoginternal.h"

using platform::ui::DialogControl;
using platform::ui::DialogTemplate;
using platform::ui::PrinterDescription;
using platform::ui::PrinterSettings;

namespace platform::ui {

namespace {
// The private bytes of the settings at most: the printer's options are short texts.
const size_t kMaxPrivateBytes = 16384;
}  // namespace

// Checks a DEVMODE block before taking anything from it and builds the result in a local, so
// *settings is untouched when it returns false. The four values are copied as they stand, whatever
// dmFields says; Merge is where fields and ranges are checked.
bool ReadDevMode(const void* bytes, size_t size, PrinterSettings* settings) {
  if (!bytes || size < sizeof(DEVMODE)) return false;
  DEVMODE dm;
  // The header is copied out instead of read through a cast, so the bytes may come from a plain
  // byte vector with no alignment.
  std::memcpy(&dm, bytes, sizeof dm);
  // The order matters: dmSize is known to be at most size before it is subtracted, so size -
  // dm.dmSize cannot wrap round. Bytes after the private part are allowed, because a global memory
  // block may be larger than what was asked for.
  if (dm.dmSize < sizeof(DEVMODE) || dm.dmSize > size || dm.dmDriverExtra > size - dm.dmSize ||
      dm.dmDriverExtra > kMaxPrivateBytes) {
    return false;
  }
  PrinterSettings read;
  read.fields = dm.dmFields;
  read.orientation = dm.dmOrientation;
  read.paper = dm.dmPaperSize;
  read.copies = dm.dmCopies;
  read.collate = dm.dmCollate;
  // The private part starts after dmSize, not after sizeof(DEVMODE), so a block with a longer
  // public part is read at the right place.
  const char* p = static_cast<const char*>(bytes) + dm.dmSize;
  const char* end = p + dm.dmDriverExtra;
  // Each entry is a zero-terminated "name=value". "media=A4" gives options["media"] = "A4", and
  // "a=b=c" splits at the first sign into "a" and "b=c". An empty value is accepted; a missing
  // terminator, a missing sign, an empty name or an empty entry rejects the whole block.
  while (p < end) {
    const char* zero = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
    if (!zero) return false;
    const std::string entry(p, zero);
    const size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    read.options[entry.substr(0, equals)] = entry.substr(equals + 1);
    p = zero + 1;
  }
  *settings = std::move(read);
  return true;
}

// The counterpart of ReadDevMode: header first, then the options as zero-terminated "name=value"
// entries in the map's name order. dmFields names all four values whatever settings.fields holds,
// so a Merge of the result considers each of them.
std::vector<BYTE> WriteDevMode(const std::string& printer, const PrinterSettings& settings) {
  std::string extra;
  for (const auto& [name, value] : settings.options) {
    extra += name + "=" + value;
    extra += '\0';
  }
  // Too many options are dropped together instead of being cut in the middle of an entry. This
  // keeps the block within what ReadDevMode accepts and keeps the size within the WORD of
  // dmDriverExtra.
  if (extra.size() > kMaxPrivateBytes) extra.clear();
  DEVMODE dm{};
  // At most CCHDEVICENAME - 1 characters are copied into the zeroed struct, so a long name is cut
  // and still ends in a zero.
  std::memcpy(dm.dmDeviceName, printer.data(), std::min<size_t>(printer.size(), CCHDEVICENAME - 1));
  dm.dmSpecVersion = DM_SPECVERSION;
  dm.dmSize = sizeof(DEVMODE);
  dm.dmDriverExtra = static_cast<WORD>(extra.size());
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE;
  dm.dmOrientation = settings.orientation;
  dm.dmPaperSize = settings.paper;
  dm.dmCopies = settings.copies;
  dm.dmCollate = settings.collate;
  dm.dmScale = 100;
  std::vector<BYTE> bytes(sizeof dm + extra.size());
  std::memcpy(bytes.data(), &dm, sizeof dm);
  std::memcpy(bytes.data() + sizeof dm, extra.data(), extra.size());
  return bytes;
}

}  // namespace platform::ui

namespace {

struct Paper {
  short id;
  const char* name;
};
// The order is also the order of the entries in the paper combo box: FillPapers adds them in turn
// and ChosenPaper uses the selected index to look up this table.
const Paper kPapers[] = {{DMPAPER_A4, "A4"}, {DMPAPER_A3, "A3"}, {DMPAPER_A5, "A5"},
                         {DMPAPER_LETTER, "Letter"}, {DMPAPER_LEGAL, "Legal"}};

bool KnownPaper(short id) {
  return std::any_of(std::begin(kPapers), std::end(kPapers), [&](const Paper& p) { return p.id == id; });
}

// The printer's own settings: portrait, its paper (A4 unless its options name another), one copy; its
// options other than paper and orientation are kept.
PrinterSettings DefaultsOf(const PrinterDescription& printer) {
  PrinterSettings s;
  // Paper and orientation become DEVMODE fields and are left out of s.options, so they are not
  // written to the private bytes and Merge takes no private option of those names.
  for (const auto& [name, value] : printer.options) {
    if (name == "media" || name == "PageSize") {
      for (const Paper& p : kPapers) {
        // A name outside kPapers changes nothing, so s.paper stays at A4 or at an earlier match.
        if (platform::CompareNoCase1252(value.c_str(), p.name) == 0) s.paper = p.id;
      }
    } else if (name == "orientation-requested") {
      s.orientation = value == "4" ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    } else {
      s.options[name] = value;
    }
  }
  s.fields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE;
  return s;
}

// Takes the fields the input names where their values are ones the printer knows; private options only
// for names the printer has.
void Merge(PrinterSettings& into, const PrinterSettings& from) {
  // A value out of range is skipped on its own: with copies 0 and paper A3 both flagged, the paper
  // is taken and the copies stay as they were.
  if ((from.fields & DM_ORIENTATION) &&
      (from.orientation == DMORIENT_PORTRAIT || from.orientation == DMORIENT_LANDSCAPE)) {
    into.orientation = from.orientation;
  }
  if ((from.fields & DM_PAPERSIZE) && KnownPaper(from.paper)) into.paper = from.paper;
  if ((from.fields & DM_COPIES) && from.copies >= 1 && from.copies <= 9999) into.copies = from.copies;
  if ((from.fields & DM_COLLATE) && (from.collate == DMCOLLATE_TRUE || from.collate == DMCOLLATE_FALSE)) {
    into.collate = from.collate;
  }
  for (const auto& [name, value] : from.options) {
    // An option is replaced only where the printer already has one of that name, so settings
    // carried over from another printer add no foreign names.
    if (into.options.count(name)) into.options[name] = value;
  }
}

// Searches the current printer list for the name and copies the description out, so the result
// does not depend on the list afterwards. *out is left alone when nothing matches.
bool FindPrinter(const CString& name, PrinterDescription* out) {
  for (const PrinterDescription& p : platform::ui::PrinterDescriptions()) {
    if (name == p.name.c_str()) {
      *out = p;
      return true;
    }
  }
  return false;
}

// Printer handles: each an open printer's description, checked against the set of live ones.
struct OpenedPrinter {
  PrinterDescription printer;
};
// Guards g_handles and the lifetime of the objects in it: a handle is looked up, copied from and
// deleted only while this is held.
std::mutex g_handlesLock;
std::set<OpenedPrinter*> g_handles;

bool PrinterOfHandle(HANDLE handle, PrinterDescription* out) {
  std::lock_guard<std::mutex> lock(g_handlesLock);
  auto* opened = static_cast<OpenedPrinter*>(handle);
  // The pointer is only compared with the live ones before it is dereferenced, so a closed or
  // made-up handle is refused without reading its memory. The copy is taken under the lock, so
  // ClosePrinter on another thread cannot delete the object meanwhile.
  if (!g_handles.count(opened)) return false;
  *out = opened->printer;
  return true;
}

// Lays out printer records and what they point at: the records first, then the texts and settings.
class InfoWriter {
 public:
  // The first item goes right after the records, so records is their total size in bytes, not
  // their number. A null buffer makes a writer that only counts.
  InfoWriter(LPBYTE buffer, size_t size, size_t records) : m_buffer(buffer), m_size(size), m_next(records) {}
  // Reserves the bytes and returns where they go (null while only counting or past the buffer's end).
  BYTE* Place(const void* data, size_t n) {
    const size_t at = m_next;
    // Sizes are rounded up to a multiple of 8 so that a DEVMODE placed after a text starts on an
    // 8-byte step: 5 bytes take 8, 8 take 8 and 9 take 16. The position advances even when nothing
    // is copied, which is what makes Needed() right in a counting run.
    m_next += (n + 7) & ~size_t{7};
    if (!m_buffer || !data || m_next > m_size) return nullptr;
    std::memcpy(m_buffer + at, data, n);
    return m_buffer + at;
  }
  LPSTR Text(const std::string& text) { return reinterpret_cast<LPSTR>(Place(text.c_str(), text.size() + 1)); }
  size_t Needed() const { return m_next; }

 private:
  LPBYTE m_buffer;
  size_t m_size;
  size_t m_next;
};

DWORD AttributesOf(const PrinterDescription& p) {
  return PRINTER_ATTRIBUTE_LOCAL | (p.isDefault ? PRINTER_ATTRIBUTE_DEFAULT : 0);
}

// Writes the printers' records of the level; false for another level.
bool WritePrinterInfo(const std::vector<PrinterDescription>& printers, DWORD level, LPBYTE buffer, DWORD size,
                      size_t* needed) {
  // The record size is worked out for any level, but another level returns before it is used and
  // before *needed is written.
  const size_t record = level == 2 ? sizeof(PRINTER_INFO_2) : sizeof(PRINTER_INFO_4);
  if (level != 2 && level != 4) return false;
  const size_t records = printers.size() * record;
  const bool fits = [&] {
    // The counting run must place the same items as the writing run below. An item added to only
    // one of them makes *needed wrong, and pointers in the records may then come out null.
    InfoWriter counter(nullptr, 0, records);
    for (const PrinterDescription& p : printers) {
      counter.Text(p.name);
      if (level == 2) {
        for (const std::string* t : {&p.port, &p.makeAndModel, &p.comment, &p.location}) counter.Text(*t);
        counter.Place(nullptr, platform::ui::WriteDevMode(p.name, DefaultsOf(p)).size());
      }
    }
    *needed = counter.Needed();
    return buffer && *needed <= size;
  }();
  // A missing or short buffer still returns true with nothing written; the callers compare *needed
  // with their buffer size and report it.
  if (!fits) return true;
  InfoWriter writer(buffer, size, records);
  for (size_t i = 0; i < printers.size(); ++i) {
    const PrinterDescription& p = printers[i];
    if (level == 4) {
      PRINTER_INFO_4 info{writer.Text(p.name), nullptr, AttributesOf(p)};
      // The record is filled in a local and copied, so the caller's byte buffer needs no
      // particular alignment. Its pointers refer to texts further on in the same buffer, so the
      // records are valid only while that buffer stays where it is.
      std::memcpy(buffer + i * record, &info, sizeof info);
      continue;
    }
    // Members not set below stay null or zero, among them the server and share names.
    PRINTER_INFO_2 info{};
    info.pPrinterName = writer.Text(p.name);
    info.pPortName = writer.Text(p.port);
    info.pDriverName = writer.Text(p.makeAndModel);
    info.pComment = writer.Text(p.comment);
    info.pLocation = writer.Text(p.location);
    const std::vector<BYTE> dm = platform::ui::WriteDevMode(p.name, DefaultsOf(p));
    info.pDevMode = reinterpret_cast<LPDEVMODE>(writer.Place(dm.data(), dm.size()));
    info.Attributes = AttributesOf(p);
    std::memcpy(buffer + i * record, &info, sizeof info);
  }
  return true;
}

// Copies the bytes into a new moveable block that the caller owns and must free; null when the
// allocation fails.
HGLOBAL ToGlobal(const void* data, size_t size) {
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  std::memcpy(p, data, size);
  GlobalUnlock(block);
  return block;
}

// Builds the texts behind a blank header and copies the header in last, once the offsets are
// known. With driver "PDF" and device "Office", the driver is at 8, the device at 8 + 4 = 12 and
// the port at 12 + 7 = 19, each terminating zero counted.
HGLOBAL MakeDevNames(const PrinterDescription& p) {
  std::vector<BYTE> bytes(sizeof(DEVNAMES));
  DEVNAMES names{};
  auto add = [&](const std::string& text) {
    const WORD offset = static_cast<WORD>(bytes.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return offset;
  };
  names.wDriverOffset = add(p.makeAndModel);
  names.wDeviceOffset = add(p.name);
  names.wOutputOffset = add(p.port);
  names.wDefault = p.isDefault ? DN_DEFAULTPRN : 0;
  std::memcpy(bytes.data(), &names, sizeof names);
  return ToGlobal(bytes.data(), bytes.size());
}

// One of the texts of a device-names block (0 driver, 1 device, 2 port); empty when the block is not one.
CString DevNamesText(HGLOBAL block, int which) {
  // Nothing is locked for a null block or one smaller than the header, so the early return needs
  // no unlock.
  const SIZE_T size = block ? GlobalSize(block) : 0;
  if (size < sizeof(DEVNAMES)) return CString();
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
  DEVNAMES names;
  std::memcpy(&names, bytes, sizeof names);
  const WORD offset = which == 0 ? names.wDriverOffset : which == 1 ? names.wDeviceOffset : names.wOutputOffset;
  CString text;
  // An offset must lie behind the header and inside the block, and a zero must follow before the
  // block's end; otherwise reading the text could run past the memory. The text is copied into the
  // CString before the block is unlocked.
  if (offset >= sizeof(DEVNAMES) && offset < size && std::memchr(bytes + offset, 0, size - offset)) {
    text = reinterpret_cast<const char*>(bytes + offset);
  }
  GlobalUnlock(block);
  return text;
}

// Copies the whole block and unlocks it again, so the caller can work on the bytes while the block
// is freed or replaced. A null or empty block gives an empty vector, which ReadDevMode rejects.
std::vector<BYTE> BlockBytes(HGLOBAL block) {
  const SIZE_T size = block ? GlobalSize(block) : 0;
  if (!size) return {};
  const auto* p = static_cast<const BYTE*>(GlobalLock(block));
  std::vector<BYTE> bytes(p, p + size);
  GlobalUnlock(block);
  return bytes;
}

// Takes the handle by reference and clears it, so a second call does nothing and no freed handle
// stays behind.
void FreeBlock(HGLOBAL& block) {
  if (block) GlobalFree(block);
  block = nullptr;
}

const auto& PrintBaseTemplate = platform::ui::PlatformDialogTemplate;
const auto& AddPrintItem = platform::ui::AddDialogItem;
// The id shared by captions and group boxes that the code does not address later.
const UINT kLabel = 0xFFFF;

// Shared by the properties dialog and the set-up dialog, with y as the top edge. Here rad1 and
// rad2 are portrait and landscape; in the print dialog the same ids mean all pages and the
// selection, so code using them must know which dialog is running.
void AddOrientationAndPaper(DialogTemplate& t, short y) {
  AddPrintItem(t, "BUTTON", "Papier", kLabel, BS_GROUPBOX, 7, y, 120, 44);
  AddPrintItem(t, "COMBOBOX", "", cmb2, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 14, static_cast<short>(y + 16), 106, 80);
  AddPrintItem(t, "BUTTON", "Orientierung", kLabel, BS_GROUPBOX, 133, y, 110, 44);
  AddPrintItem(t, "BUTTON", "&Hochformat", rad1, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 140, static_cast<short>(y + 12),
      95, 10);
  AddPrintItem(t, "BUTTON", "&Querformat", rad2, BS_AUTORADIOBUTTON, 140, static_cast<short>(y + 26), 95, 10);
}

// The list has no CBS_SORT style, so its indexes match kPapers; sorting it would make ChosenPaper
// return the wrong paper. A paper that is not in the table leaves nothing selected.
void FillPapers(CWnd* dialog, short paper) {
  for (const Paper& p : kPapers) {
    const LRESULT at = dialog->SendDlgItemMessage(cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name));
    if (p.id == paper) dialog->SendDlgItemMessage(cmb2, CB_SETCURSEL, static_cast<WPARAM>(at));
  }
}

short ChosenPaper(CWnd* dialog, short fallback) {
  const LRESULT at = dialog->SendDlgItemMessage(cmb2, CB_GETCURSEL);
  // No selection gives a negative index, so the fallback is returned and a paper unknown to the
  // table survives an OK.
  return at >= 0 && at < static_cast<LRESULT>(std::size(kPapers)) ? kPapers[at].id : fallback;
}

// The printer's properties: orientation, paper and copies of the settings.
class PrinterPropertiesDialog : public CCommonDialog {
 public:
  PrinterPropertiesDialog(const CString& printer, PrinterSettings* settings, CWnd* owner)
      : CCommonDialog(owner), m_printer(printer), m_settings(settings) {}
  // Shows the dialog and returns its closing code. The caller's settings are edited in place
  // through m_settings, so they must outlive this call; they change only on an accepted OK.
  INT_PTR Run() {
    DialogTemplate t = PrintBaseTemplate("Eigenschaften von " + m_printer, 250, 104);
    AddOrientationAndPaper(t, 7);
    AddPrintItem(t, "STATIC", "&Exemplare:", kLabel, SS_LEFT, 7, 60, 50, 8);
    AddPrintItem(t, "EDIT", "", edt3, ES_NUMBER | WS_BORDER | WS_TABSTOP, 60, 58, 30, 12);
    AddPrintItem(t, "BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 133, 84, 55, 14);
    AddPrintItem(t, "BUTTON", "Abbrechen", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 188, 84, 55, 14);
    return RunBuilt(platform::ui::BuildDialogTemplate(t), PRNPROPDLGORD);
  }

 protected:
  BOOL OnInitDialog() override {
    CCommonDialog::OnInitDialog();
    FillPapers(this, m_settings->paper);
    CheckDlgButton(m_settings->orientation == DMORIENT_LANDSCAPE ? rad2 : rad1, BST_CHECKED);
    SetDlgItemInt(edt3, static_cast<UINT>(m_settings->copies), FALSE);
    return TRUE;
  }
  void OnOK() override {
    BOOL ok = FALSE;
    const UINT copies = GetDlgItemInt(edt3, &ok, FALSE);
    // An empty field makes ok FALSE. Returning without EndDialog keeps the dialog open, and as the
    // check comes before the first assignment, a rejected OK changes none of the settings.
    if (!ok || copies < 1 || copies > 9999) {
      ::MessageBox(m_hWnd, "Geben Sie eine Anzahl von 1 bis 9999 ein.", "Eigenschaften", MB_OK | MB_ICONWARNING);
      return;
    }
    m_settings->copies = static_cast<short>(copies);
    m_settings->orientation = IsDlgButtonChecked(rad2) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    m_settings->paper = ChosenPaper(this, m_settings->paper);
    EndDialog(IDOK);
  }

 private:
  CString m_printer;
  PrinterSettings* m_settings;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Printers

BOOL EnumPrinters(DWORD Flags, LPSTR, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded,
                  LPDWORD pcReturned) {
  // Both counters are required, because the usual use is two calls: one with no buffer to learn
  // the size, then one with a buffer of that size.
  if (!pcbNeeded || !pcReturned) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *pcReturned = 0;
  std::vector<PrinterDescription> printers;
  // Local and connected printers are not told apart: either flag gives the whole list and takes
  // precedence over PRINTER_ENUM_DEFAULT. With none of the three flags the list is empty and the
  // call succeeds with no records.
  if (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS)) {
    printers = platform::ui::PrinterDescriptions();
  } else if (Flags & PRINTER_ENUM_DEFAULT) {
    for (const PrinterDescription& p : platform::ui::PrinterDescriptions()) {
      if (p.isDefault) printers.push_back(p);
    }
  }
  size_t needed = 0;
  if (!WritePrinterInfo(printers, Level, pPrinterEnum, cbBuf, &needed)) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  *pcbNeeded = static_cast<DWORD>(needed);
  // WritePrinterInfo reports only a bad level as failure, so the size is checked here. A null
  // buffer is an error only if there is something to write; *pcReturned is still 0 on this path.
  if (needed > cbBuf || (!pPrinterEnum && needed > 0)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *pcReturned = static_cast<DWORD>(printers.size());
  return TRUE;
}

BOOL OpenPrinter(LPSTR pPrinterName, HANDLE* phPrinter, void*) {
  if (!phPrinter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phPrinter = nullptr;
  PrinterDescription printer;
  if (!pPrinterName || !FindPrinter(pPrinterName, &printer)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  // The handle holds its own copy of the description, so it keeps describing the printer as it was
  // when opened. ClosePrinter deletes it.
  auto* opened = new OpenedPrinter{printer};
  std::lock_guard<std::mutex> lock(g_handlesLock);
  g_handles.insert(opened);
  *phPrinter = opened;
  return TRUE;
}

BOOL GetPrinter(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded) {
  PrinterDescription printer;
  if (!pcbNeeded || !PrinterOfHandle(hPrinter, &printer)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  size_t needed = 0;
  // A single printer goes through the same writer as the whole list, so the layout and the
  // two-call pattern are those of EnumPrinters.
  if (!WritePrinterInfo({printer}, Level, pPrinter, cbBuf, &needed)) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  *pcbNeeded = static_cast<DWORD>(needed);
  if (!pPrinter || needed > cbBuf) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

BOOL ClosePrinter(HANDLE hPrinter) {
  std::lock_guard<std::mutex> lock(g_handlesLock);
  auto* opened = static_cast<OpenedPrinter*>(hPrinter);
  // Only the call that takes the pointer out of the set goes on to delete it, so closing a handle
  // twice fails with ERROR_INVALID_HANDLE instead of deleting twice.
  if (!g_handles.erase(opened)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete opened;
  return TRUE;
}

LONG DocumentProperties(HWND hWnd, HANDLE hPrinter, LPSTR pDeviceName, PDEVMODE pDevModeOutput,
                        PDEVMODE pDevModeInput, DWORD fMode) {
  PrinterDescription printer;
  // The handle is tried first and the device name is used only when the handle is not a live one.
  if (!PrinterOfHandle(hPrinter, &printer) && !(pDeviceName && FindPrinter(pDeviceName, &printer))) return -1;
  PrinterSettings settings = DefaultsOf(printer);
  if (fMode == 0) return static_cast<LONG>(platform::ui::WriteDevMode(printer.name, settings).size());
  if ((fMode & DM_IN_BUFFER) && pDevModeInput) {
    PrinterSettings given;
    // There is no size parameter, so the extent of the input is taken from its own header. Input
    // that ReadDevMode rejects is ignored and the printer's defaults stand.
    const size_t size = static_cast<size_t>(pDevModeInput->dmSize) + pDevModeInput->dmDriverExtra;
    if (platform::ui::ReadDevMode(pDevModeInput, size, &given)) Merge(settings, given);
  }
  if (fMode & DM_IN_PROMPT) {
    PrinterPropertiesDialog dialog(printer.name.c_str(), &settings, CWnd::FromHandle(hWnd));
    // Cancel returns before the output step, so the caller's buffer is not touched.
    if (dialog.Run() != IDOK) return IDCANCEL;
  }
  if ((fMode & DM_OUT_BUFFER) && pDevModeOutput) {
    const std::vector<BYTE> bytes = platform::ui::WriteDevMode(printer.name, settings);
    std::memcpy(pDevModeOutput, bytes.data(), bytes.size());
  }
  return IDOK;
}

// ---------------------------------------------------------------------------------------------------------
// CPrintDialog

IMPLEMENT_DYNAMIC(CPrintDialog, CCommonDialog)

BEGIN_MESSAGE_MAP(CPrintDialog, CCommonDialog)
  ON_CBN_SELCHANGE(cmb1, OnPrinterChange)
  ON_BN_CLICKED(psh1, OnProperties)
END_MESSAGE_MAP()

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_bSetup(bPrintSetupOnly != FALSE) {
  m_pd.Flags = dwFlags;
  // Only a print dialog asks for a device context by itself; a set-up dialog is marked with
  // PD_PRINTSETUP instead.
  if (m_bSetup) {
    m_pd.Flags |= PD_PRINTSETUP;
  } else {
    m_pd.Flags |= PD_RETURNDC;
  }
}

// Looks up the default printer before freeing anything, so without one m_pd keeps its blocks. A
// failed CreatePrinterDC does not change the result; a caller that needs the context has to look
// at hDC.
BOOL CPrintDialog::GetDefaults() {
  PrinterDescription printer;
  if (!FindPrinter(platform::ui::DefaultPrinterName().c_str(), &printer)) return FALSE;
  FreeBlock(m_pd.hDevMode);
  FreeBlock(m_pd.hDevNames);
  const std::vector<BYTE> dm = platform::ui::WriteDevMode(printer.name, DefaultsOf(printer));
  m_pd.hDevMode = ToGlobal(dm.data(), dm.size());
  m_pd.hDevNames = MakeDevNames(printer);
  if (!m_pd.hDevMode || !m_pd.hDevNames) return FALSE;
  if (m_pd.Flags & PD_RETURNDC) CreatePrinterDC();
  return TRUE;
}

// Prepares working copies of the printer name and its DEVMODE, builds the dialog template for the
// chosen mode and runs it. OnInitDialog fills the controls from those copies and OnOK turns them
// into new blocks, so cancelling the dialog leaves the blocks in m_pd as they were when it opened.
INT_PTR CPrintDialog::DoModal() {
  m_pd.hwndOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (m_pd.Flags & PD_RETURNDEFAULT) return GetDefaults() ? IDOK : IDCANCEL;
  if (!m_pd.hDevNames || DevNamesText(m_pd.hDevNames, 1).IsEmpty()) {
    // Without a usable device name the DEVMODE cannot be matched to a printer, so it is dropped
    // and both blocks are made afresh from the default printer.
    FreeBlock(m_pd.hDevMode);
    if (!GetDefaults()) return IDCANCEL;
  }
  m_printer = DevNamesText(m_pd.hDevNames, 1);
  m_settings = BlockBytes(m_pd.hDevMode);
  PrinterSettings check;
  // A missing or damaged DEVMODE is replaced by the defaults of the named printer; if that printer
  // is no longer listed, the dialog is not shown.
  if (!platform::ui::ReadDevMode(m_settings.data(), m_settings.size(), &check)) {
    PrinterDescription printer;
    if (!FindPrinter(m_printer, &printer)) return IDCANCEL;
    m_settings = platform::ui::WriteDevMode(printer.name, DefaultsOf(printer));
  }
  DialogTemplate t = PrintBaseTemplate(m_bSetup ? "Druckeinrichtung" : "Drucken", 250, m_bSetup ? 166 : 196);
  AddPrintItem(t, "BUTTON", "Drucker", kLabel, BS_GROUPBOX, 7, 7, 236, 78);
  AddPrintItem(t, "STATIC", "&Name:", kLabel, SS_LEFT, 14, 22, 40, 8);
  AddPrintItem(t, "COMBOBOX", "", cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 56, 20, 120, 80);
  AddPrintItem(t, "BUTTON", "&Eigenschaften", psh1, BS_PUSHBUTTON | WS_TABSTOP, 180, 19, 56, 14);
  AddPrintItem(t, "STATIC", "Typ:", kLabel, SS_LEFT, 14, 40, 40, 8);
  AddPrintItem(t, "STATIC", "", stc1, SS_LEFT | SS_NOPREFIX, 56, 40, 180, 8);
  AddPrintItem(t, "STATIC", "Anschluss:", kLabel, SS_LEFT, 14, 54, 40, 8);
  AddPrintItem(t, "STATIC", "", stc2, SS_LEFT | SS_NOPREFIX, 56, 54, 180, 8);
  AddPrintItem(t, "STATIC", "Kommentar:", kLabel, SS_LEFT, 14, 68, 40, 8);
  AddPrintItem(t, "STATIC", "", stc3, SS_LEFT | SS_NOPREFIX, 56, 68, 180, 8);
  // The running top edge of the part below the printer group. For set-up it goes from 92 to 144,
  // so the buttons end at 158 of 166; for printing it goes to 162 and they end at 176 of 196.
  short y = 92;
  if (m_bSetup) {
    AddOrientationAndPaper(t, y);
    y = static_cast<short>(y + 52);
  } else {
    AddPrintItem(t, "BUTTON", "Druckbereich", kLabel, BS_GROUPBOX, 7, y, 120, 64);
    AddPrintItem(t, "BUTTON", "&Alles", rad1, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, static_cast<short>(y + 12), 100, 10);
    AddPrintItem(t, "BUTTON", "Mar&kierung", rad2, BS_AUTORADIOBUTTON, 14, static_cast<short>(y + 26), 100, 10);
    AddPrintItem(t, "BUTTON", "&Seiten", rad3, BS_AUTORADIOBUTTON, 14, static_cast<short>(y + 40), 40, 10);
    AddPrintItem(t, "EDIT", "", edt1, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP, 56, static_cast<short>(y + 39), 24, 12);
    AddPrintItem(t, "STATIC", "bis", kLabel, SS_CENTER, 80, static_cast<short>(y + 41), 14, 8);
    AddPrintItem(t, "EDIT", "", edt2, ES_NUMBER | WS_BORDER | WS_TABSTOP, 94, static_cast<short>(y + 39), 24, 12);
    AddPrintItem(t, "BUTTON", "Exemplare", kLabel, BS_GROUPBOX, 133, y, 110, 64);
    AddPrintItem(t, "STATIC", "&Anzahl:", kLabel, SS_LEFT, 140, static_cast<short>(y + 14), 40, 8);
    AddPrintItem(t, "EDIT", "", edt3, ES_NUMBER | WS_BORDER | WS_TABSTOP, 184, static_cast<short>(y + 12), 30, 12);
    AddPrintItem(t, "BUTTON", "So&rtieren", chx2, BS_AUTOCHECKBOX | WS_TABSTOP, 140, static_cast<short>(y + 30), 90, 10);
    y = static_cast<short>(y + 70);
    // When hidden, the box is not created at all. OnInitDialog therefore tests for it, and OnOK
    // finds it unchecked and clears PD_PRINTTOFILE.
    if (!(m_pd.Flags & PD_HIDEPRINTTOFILE)) {
      AddPrintItem(t, "BUTTON", "A&usgabe in Datei", chx1, BS_AUTOCHECKBOX | WS_TABSTOP, 7, y, 100, 10);
    }
  }
  AddPrintItem(t, "BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 133, y, 55, 14);
  AddPrintItem(t, "BUTTON", "Abbrechen", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 188, y, 55, 14);
  const std::vector<BYTE> bytes = platform::ui::BuildDialogTemplate(t);
  return RunBuilt(bytes, m_bSetup ? PRNSETUPDLGORD : PRINTDLGORD);
}

BOOL CPrintDialog::OnInitDialog() {
  CCommonDialog::OnInitDialog();
  for (const PrinterDescription& p : platform::ui::PrinterDescriptions()) {
    // The index returned by the list is used for the selection, so this does not depend on the
    // order in which the list keeps its entries.
    const LRESULT at = SendDlgItemMessage(cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name.c_str()));
    if (m_printer == p.name.c_str()) SendDlgItemMessage(cmb1, CB_SETCURSEL, static_cast<WPARAM>(at));
  }
  ShowPrinter();
  // Skipped for set-up, where rad1 and rad2 are the orientation buttons that ShowSettings sets.
  if (!m_bSetup) {
    const DWORD flags = m_pd.Flags;
    GetDlgItem(rad2)->EnableWindow(!(flags & PD_NOSELECTION));
    for (int id : {rad3, edt1, edt2}) GetDlgItem(id)->EnableWindow(!(flags & PD_NOPAGENUMS));
    // PD_ALLPAGES is 0 and cannot be tested as a bit, so all pages is what remains when neither
    // other flag is set. If both are set, the selection wins.
    CheckDlgButton((flags & PD_SELECTION) ? rad2 : (flags & PD_PAGENUMS) ? rad3 : rad1, BST_CHECKED);
    // A page of 0 means not given, so the fields then start with the document's limits: with
    // limits 1 and 12 and no range they show 1 and 12.
    SetDlgItemInt(edt1, m_pd.nFromPage ? m_pd.nFromPage : m_pd.nMinPage, FALSE);
    SetDlgItemInt(edt2, m_pd.nToPage ? m_pd.nToPage : m_pd.nMaxPage, FALSE);
    CheckDlgButton(chx2, (flags & PD_COLLATE) ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* toFile = GetDlgItem(chx1)) {
      toFile->EnableWindow(!(flags & PD_DISABLEPRINTTOFILE));
      CheckDlgButton(chx1, (flags & PD_PRINTTOFILE) ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  ShowSettings();
  return TRUE;
}

// Shows the type, port and comment of m_printer, and clears the three texts when the printer is
// not in the list.
void CPrintDialog::ShowPrinter() {
  PrinterDescription printer;
  const bool found = FindPrinter(m_printer, &printer);
  SetDlgItemText(stc1, found ? printer.makeAndModel.c_str() : "");
  SetDlgItemText(stc2, found ? printer.port.c_str() : "");
  SetDlgItemText(stc3, found ? printer.comment.c_str() : "");
}

void CPrintDialog::ShowSettings() {
  PrinterSettings s;
  // The result is not needed: when the bytes cannot be read, s keeps its initial values of
  // portrait, A4 and one copy.
  platform::ui::ReadDevMode(m_settings.data(), m_settings.size(), &s);
  if (m_bSetup) {
    // This runs again after a printer change or the properties dialog, so the list is emptied
    // first; otherwise the papers would appear twice.
    SendDlgItemMessage(cmb2, CB_RESETCONTENT);
    FillPapers(this, s.paper);
    // Both buttons are set, because CheckDlgButton changes only the one it is given and does not
    // clear the other in the group.
    CheckDlgButton(rad1, s.orientation == DMORIENT_LANDSCAPE ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(rad2, s.orientation == DMORIENT_LANDSCAPE ? BST_CHECKED : BST_UNCHECKED);
  } else {
    // The flag decides where the number of copies lives: in the DEVMODE or in nCopies. OnOK and
    // GetCopies follow the same rule, so the three must change together. A count of 0 is shown as
    // 1.
    const UINT copies = (m_pd.Flags & PD_USEDEVMODECOPIES) ? static_cast<UINT>(s.copies) : m_pd.nCopies;
    SetDlgItemInt(edt3, std::max(copies, 1u), FALSE);
  }
}

// Another printer: its own settings, with the orientation chosen so far.
void CPrintDialog::OnPrinterChange() {
  CString name;
  const LRESULT at = SendDlgItemMessage(cmb1, CB_GETCURSEL);
  if (DialogControl<CComboBox> box(this, cmb1); box && at >= 0) box->GetLBText(static_cast<int>(at), name);
  PrinterDescription printer;
  // With nothing selected the name is empty and is normally not found, so the old printer and its
  // settings stay.
  if (!FindPrinter(name, &printer)) return;
  PrinterSettings before, after = DefaultsOf(printer);
  if (platform::ui::ReadDevMode(m_settings.data(), m_settings.size(), &before)) after.orientation = before.orientation;
  m_printer = name;
  // The new settings must be stored before ShowSettings, which reads them back from m_settings.
  // Paper and the copies kept in the DEVMODE return to the new printer's defaults.
  m_settings = platform::ui::WriteDevMode(printer.name, after);
  ShowPrinter();
  ShowSettings();
}

// Opens the current printer, lets DocumentProperties merge m_settings into its defaults and show
// the properties dialog, and takes the result over.
void CPrintDialog::OnProperties() {
  HANDLE printer = nullptr;
  if (!OpenPrinter(m_printer.GetBuffer(), &printer, nullptr)) return;
  const LONG size = DocumentProperties(m_hWnd, printer, nullptr, nullptr, nullptr, 0);
  std::vector<BYTE> out(static_cast<size_t>(std::max<LONG>(size, 0)));
  if (size > 0 && DocumentProperties(m_hWnd, printer, nullptr, reinterpret_cast<LPDEVMODE>(out.data()),
                                     reinterpret_cast<LPDEVMODE>(m_settings.data()),
                                     DM_IN_BUFFER | DM_OUT_BUFFER | DM_IN_PROMPT) == IDOK) {
    // Reached only on IDOK; on Cancel m_settings and the controls keep their values. The handle is
    // closed below either way.
    m_settings = out;
    ShowSettings();
  }
  ClosePrinter(printer);
}

// Checks the input, moves it into m_pd and the DEVMODE, then swaps in new memory blocks and closes
// the dialog. Each early return leaves the dialog open, so the user can correct the input.
void CPrintDialog::OnOK() {
  PrinterDescription printer;
  PrinterSettings s;
  if (!FindPrinter(m_printer, &printer) || !platform::ui::ReadDevMode(m_settings.data(), m_settings.size(), &s)) return;
  if (m_bSetup) {
    s.orientation = IsDlgButtonChecked(rad2) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    s.paper = ChosenPaper(this, s.paper);
  } else {
    BOOL ok = FALSE;
    const UINT copies = GetDlgItemInt(edt3, &ok, FALSE);
    CString caption;
    GetWindowText(caption);
    if (!ok || copies < 1 || copies > 9999) {
      ::MessageBox(m_hWnd, "Geben Sie eine Anzahl von 1 bis 9999 ein.", caption, MB_OK | MB_ICONWARNING);
      return;
    }
    DWORD range = PD_ALLPAGES;
    if (IsDlgButtonChecked(rad2) == BST_CHECKED) range = PD_SELECTION;
    if (IsDlgButtonChecked(rad3) == BST_CHECKED) {
      // An empty or unreadable field gives 0, which the test below rejects because lowest is at
      // least 1.
      const UINT from = GetDlgItemInt(edt1, nullptr, FALSE), to = GetDlgItemInt(edt2, nullptr, FALSE);
      const UINT lowest = m_pd.nMinPage ? m_pd.nMinPage : 1, highest = m_pd.nMaxPage ? m_pd.nMaxPage : 0xFFFF;
      // With limits 1 and 10, a range of 3 to 12 fails on the upper limit and 5 to 3 fails on the
      // order. As highest is at most 0xFFFF, the casts to WORD below lose nothing.
      if (from < lowest || to < from || to > highest) {
        CString text;
        text.Format("Geben Sie Seitenzahlen von %u bis %u ein.", lowest, highest);
        ::MessageBox(m_hWnd, text, caption, MB_OK | MB_ICONWARNING);
        return;
      }
      range = PD_PAGENUMS;
      m_pd.nFromPage = static_cast<WORD>(from);
      m_pd.nToPage = static_cast<WORD>(to);
    }
    // The old answers are cleared before the new ones are set, so a dialog object used a second
    // time does not keep them. For all pages range is 0 and both range bits stay off.
    m_pd.Flags = (m_pd.Flags & ~static_cast<DWORD>(PD_SELECTION | PD_PAGENUMS | PD_COLLATE | PD_PRINTTOFILE)) | range;
    const bool collate = IsDlgButtonChecked(chx2) == BST_CHECKED;
    if (collate) m_pd.Flags |= PD_COLLATE;
    if (IsDlgButtonChecked(chx1) == BST_CHECKED) m_pd.Flags |= PD_PRINTTOFILE;
    if (m_pd.Flags & PD_USEDEVMODECOPIES) {
      s.copies = static_cast<short>(copies);
      s.collate = collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
      // The DEVMODE now carries the count, so nCopies is set to 1 to keep the copies from being
      // applied twice.
      m_pd.nCopies = 1;
    } else {
      m_pd.nCopies = static_cast<WORD>(copies);
    }
  }
  const std::vector<BYTE> dm = platform::ui::WriteDevMode(printer.name, s);
  const HGLOBAL devMode = ToGlobal(dm.data(), dm.size()), devNames = MakeDevNames(printer);
  // Both new blocks must exist before an old one is freed. If either allocation fails, the one
  // that succeeded is released and m_pd keeps its old pair, so its handles never point to freed
  // memory.
  if (!devMode || !devNames) {
    if (devMode) GlobalFree(devMode);
    if (devNames) GlobalFree(devNames);
    return;
  }
  FreeBlock(m_pd.hDevMode);
  FreeBlock(m_pd.hDevNames);
  m_pd.hDevMode = devMode;
  m_pd.hDevNames = devNames;
  if ((m_pd.Flags & PD_RETURNDC) && !m_bSetup) CreatePrinterDC();
  EndDialog(IDOK);
}

// Opens the context from the names and settings in m_pd, so both blocks must be up to date first;
// OnOK and GetDefaults call it after storing them.
HDC CPrintDialog::CreatePrinterDC() {
  const CString device = DevNamesText(m_pd.hDevNames, 1);
  if (device.IsEmpty()) return nullptr;
  const CString driver = DevNamesText(m_pd.hDevNames, 0);
  const std::vector<BYTE> dm = BlockBytes(m_pd.hDevMode);
  PrinterSettings check;
  const bool usable = platform::ui::ReadDevMode(dm.data(), dm.size(), &check);
  CDC dc;
  // The DEVMODE is passed only if ReadDevMode accepts it; otherwise the context is opened without
  // settings. The bytes are a copy, so the global block is not locked during the call.
  if (!dc.CreateDC(driver, device, nullptr, usable ? dm.data() : nullptr)) return nullptr;
  // Detach takes the handle away from the local CDC, whose destructor would otherwise delete the
  // context. From here on whoever uses m_pd has to delete it.
  m_pd.hDC = dc.Detach();
  return m_pd.hDC;
}

CString CPrintDialog::GetDeviceName() const { return DevNamesText(m_pd.hDevNames, 1); }
CString CPrintDialog::GetDriverName() const { return DevNamesText(m_pd.hDevNames, 0); }
CString CPrintDialog::GetPortName() const { return DevNamesText(m_pd.hDevNames, 2); }

LPDEVMODE CPrintDialog::GetDevMode() const {
  // Only the size is checked here, not the contents as ReadDevMode does. The result points into
  // the block itself, so changes made through it change m_pd's settings.
  return m_pd.hDevMode && GlobalSize(m_pd.hDevMode) >= sizeof(DEVMODE) ? static_cast<LPDEVMODE>(GlobalLock(m_pd.hDevMode))
                                                                        : nullptr;
}

// With PD_USEDEVMODECOPIES the real count is in the DEVMODE, since OnOK has set nCopies to 1: for
// 5 copies this returns 5 while nCopies is 1. An unreadable DEVMODE falls back to nCopies.
int CPrintDialog::GetCopies() const {
  if (!(m_pd.Flags & PD_USEDEVMODECOPIES)) return m_pd.nCopies;
  const std::vector<BYTE> dm = BlockBytes(m_pd.hDevMode);
  PrinterSettings s;
  return platform::ui::ReadDevMode(dm.data(), dm.size(), &s) ? s.copies : m_pd.nCopies;
}

BOOL PrintDlg(LPPRINTDLG lppd) {
  if (!lppd) return FALSE;
  CPrintDialog dialog((lppd->Flags & PD_PRINTSETUP) != 0, lppd->Flags, CWnd::FromHandle(lppd->hwndOwner));
  // This overwrites the flags the constructor set, so a context is returned only if the caller
  // asked for PD_RETURNDC. The set-up mode is kept separately in the dialog and is not affected.
  dialog.m_pd = *lppd;
  // The structure is copied back whatever the result, because DoModal may already have freed the
  // caller's blocks and made new ones before the dialog was cancelled.
  const INT_PTR result = dialog.DoModal();
  *lppd = dialog.m_pd;
  return result == IDOK;
}

// ---------------------------------------------------------------------------------------------------------
// The application's printer selection

BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLG* pPrintDlg) {
  // Forces the default printer if none has been chosen yet; otherwise the choice is only checked
  // against the list.
  UpdatePrinterSelection(m_hDevNames == nullptr);
  if (!m_hDevNames || !pPrintDlg) return FALSE;
  // These are the application's own handles, not copies. Freeing them through the PRINTDLG would
  // leave the application with handles to freed memory.
  pPrintDlg->hDevMode = m_hDevMode;
  pPrintDlg->hDevNames = m_hDevNames;
  return TRUE;
}

// Keeps the chosen printer while it is still in the list; otherwise (or when forced) takes the default.
void CWinApp::UpdatePrinterSelection(BOOL bForceDefaults) {
  PrinterDescription printer;
  if (!bForceDefaults && m_hDevNames && FindPrinter(DevNamesText(m_hDevNames, 1), &printer)) return;
  CPrintDialog defaults(FALSE);
  // Only the two blocks are wanted here. With PD_RETURNDC still set, GetDefaults would also open a
  // printer context that nobody deletes.
  defaults.m_pd.Flags &= ~static_cast<DWORD>(PD_RETURNDC);
  // The blocks pass to the application. CPrintDialog declares no destructor that frees them, so
  // they outlive the local object. If there is no default printer, the old selection stays.
  if (defaults.GetDefaults()) SelectPrinter(defaults.m_pd.hDevNames, defaults.m_pd.hDevMode);
}

// Takes over both blocks. An old block is freed only if it differs from the new one, so selecting
// the same handles again does not free memory still in use.
void CWinApp::SelectPrinter(HGLOBAL hDevNames, HGLOBAL hDevMode, BOOL bFreeOld) {
  if (bFreeOld) {
    if (m_hDevNames && m_hDevNames != hDevNames) GlobalFree(m_hDevNames);
    if (m_hDevMode && m_hDevMode != hDevMode) GlobalFree(m_hDevMode);
  }
  m_hDevNames = hDevNames;
  m_hDevMode = hDevMode;
}

// Lends the application's blocks to the dialog and takes back whatever it holds afterwards, even
// on Cancel, since DoModal may have replaced them before showing anything. Blocks that pPD held
// before are overwritten and not freed.
INT_PTR CWinApp::DoPrintDialog(CPrintDialog* pPD) {
  UpdatePrinterSelection(FALSE);
  pPD->m_pd.hDevMode = m_hDevMode;
  pPD->m_pd.hDevNames = m_hDevNames;
  const INT_PTR result = pPD->DoModal();
  // The dialog freed the blocks it replaced.
  m_hDevMode = pPD->m_pd.hDevMode;
  m_hDevNames = pPD->m_pd.hDevNames;
  return result;
}

void CWinApp::OnFilePrintSetup() {
  CPrintDialog dialog(TRUE);
  // The result is not needed, because DoPrintDialog has already stored the choice in the
  // application.
  DoPrintDialog(&dialog);
}

void CWinApp::FreePrinterSelection() {
  FreeBlock(m_hDevMode);
  FreeBlock(m_hDevNames);
}

// ---------------------------------------------------------------------------------------------------------
// The views' printing

CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION)) {}

// Deletes the dialog object only; the memory blocks in its m_pd are normally the application's and
// stay valid.
CPrintInfo::~CPrintInfo() { delete m_pPD; }

// Gets a printer context for a print job or a preview: directly from the application's printer for
// previews and direct printing, otherwise through the print dialog. The caller may go on only
// after TRUE, when hDC is set.
BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
  CWinApp* app = AfxGetApp();
  if (!app || !pInfo || !pInfo->m_pPD) return FALSE;
  PRINTDLG& pd = pInfo->m_pPD->m_pd;
  // The PRINTDLG fields hold 16 bits, so larger page numbers are limited first: 70000 becomes
  // 65535, while a bare cast would give 4464.
  pd.nMinPage = static_cast<WORD>(std::min<UINT>(pInfo->GetMinPage(), 0xFFFF));
  pd.nMaxPage = static_cast<WORD>(std::min<UINT>(pInfo->GetMaxPage(), 0xFFFF));
  if (pInfo->m_bPreview) pInfo->m_nNumPreviewPages = app->m_nNumPreviewPages;
  if (pInfo->m_bPreview || pInfo->m_bDirect) {
    if (!app->GetPrinterDeviceDefaults(&pd)) return FALSE;
    // A context that is already there is kept; a new one is opened only when hDC is null.
    if (!pd.hDC && !pInfo->m_pPD->CreatePrinterDC()) return FALSE;
  } else {
    pd.Flags |= PD_RETURNDC;
    // The dialog can end with OK although opening the printer context failed, so hDC is checked as
    // well.
    if (app->DoPrintDialog(pInfo->m_pPD) != IDOK || !pd.hDC) return FALSE;
  }
  // The pages are taken over only for a chosen page range; otherwise the range in pInfo stays as
  // it was.
  if (pInfo->m_pPD->PrintRange()) {
    pInfo->SetFromPage(pd.nFromPage);
    pInfo->SetToPage(pd.nToPage);
  }
  return TRUE;
}
