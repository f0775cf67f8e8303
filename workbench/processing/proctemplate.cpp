/*
 * Stores a processor selection as comma-joined entries in a profile section, reads it back, and
 * runs the dialog that picks or deletes the named files. Saving builds the whole text in memory
 * with PrcWriteSelection and replaces the file in one go; loading opens the file and passes each
 * entry through SplitAtCommas and ApplyEntry to the adapter. The dialog itself neither saves nor
 * loads a selection: it closes with a name and a last action for its caller to act on. Deleting is
 * done inside the dialog, which stays open. PrcIsTemplateName guards both saving and deleting,
 * because the name becomes part of a path.
 */
#include "workbench/processing/proctemplate.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "commons/profile.h"
#include "commons/profilefile.h"
#include "platform/base/filesystem.h"
#include "platform/base/replacefile.h"
#include "platform/ui/msgmap.h"
#include "wavestore/files/wavestoremodule.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/prockeyfilter.h"

namespace {

constexpr char kProcTemplateSource[] = "SaveProcTemp";
constexpr char kProcTemplateExtension[] = "proctem";
// Texts of Workbench's string table.
constexpr UINT kLoad = 23067;
constexpr UINT kSave = 23068;
constexpr UINT kWrongResource = 23069;
constexpr UINT kSaveCaption = 23070;
constexpr UINT kLoadCaption = 23071;
constexpr UINT kProcTemplateNameMissing = 23380;
constexpr UINT kNameInvalid = 23381;
constexpr UINT kNameExists = 23382;
constexpr UINT kSureToDelete = 23383;
constexpr UINT kProcTemplateErrorCaption = 23384;
constexpr UINT kWarningCaption = 24329;
constexpr UINT kProcTemplateUnnamed = 23894;
// An entry holds exactly this many fields.
constexpr int kEntryFields = 5;
// The in-memory profile a template file is built in: 1 MiB (+ 2 characters).
constexpr UINT kTemplateCapacity = 1024 * 1024;

// Positions count from 1: the writer passes k + 1 and the reader starts at 1, so the first entry
// is "Proc1". Both sides must keep the same base.
CString EntryKey(UINT position) {
  CString key;
  key.Format("Proc%u", position);
  return key;
}

// Empty fields are kept, since the field count decides whether an entry is applied. "A,1,,," has
// four commas and gives five fields: "A", "1" and three empty ones. An empty entry gives one empty
// field.
std::vector<CString> SplitAtCommas(const CString& entry) {
  std::vector<CString> fields;
  int start = 0;
  for (;;) {
    const int comma = entry.Find(',', start);
    if (comma < 0) break;
    fields.push_back(entry.Mid(start, comma - start));
    start = comma + 1;
  }
  fields.push_back(entry.Mid(start));
  return fields;
}

// A section cannot hold more entries than the text has lines: a larger count is damage, not entries.
UINT LinesOf(LPCSTR text) {
  UINT lines = 0;
  for (LPCSTR at = text; at && *at; ++at)
    if (*at == '\n') ++lines;
  // The last line may have no line feed, so one is added: "a\nb" counts as 2. Null or empty text
  // counts as 1.
  return lines + 1;
}

// Finds the processor by its identification, not by its position, so a stored selection still fits
// when the view lists processors in another order. An entry whose processor is not in the view has
// no effect.
void ApplyEntry(const CString& entry, CProcessorManagerKeyFilteringAdapter& adapter) {
  const std::vector<CString> fields = SplitAtCommas(entry);
  // The indexing up to fields[4] below depends on this check.
  if (fields.size() != kEntryFields) return;
  for (UINT k = 0; k < adapter.GetNumProcessors(); ++k) {
    CString first;
    adapter.GetIDAt(k, &first, nullptr, nullptr, nullptr);
    if (first != fields[0]) continue;
    adapter.SetParamAt(k, fields[2], fields[3], fields[4], 0, nullptr);
    // strtol gives 0 for text that is no number, so such a flag switches the processor off.
    adapter.SetActiveAt(k, static_cast<int>(std::strtol(fields[1], nullptr, 10)));
    return;
  }
}

}  // namespace

// Nothing is put between folder and name, so the folder text has to end in a separator. The name
// is not checked here; saving and deleting test it with PrcIsTemplateName first.
CString PrcTemplatePath(LPCSTR name) { return CString(KvtGetUserPath()) + name + "." + kProcTemplateExtension; }

// The slashes would lead to another folder, the comma is the field separator of an entry, and "=",
// "[" and "]" are part of the profile's own syntax. Null is refused like an empty name.
bool PrcIsTemplateName(LPCSTR name) {
  if (!name || !*name) return false;
  for (LPCSTR at = name; *at; ++at)
    if (std::strchr("=[]/,\\", *at)) return false;
  return true;
}

// Older entries above the new count are not removed from the section. They do no harm to a later
// read, because PrcReadSelection stops at "NumProcessors".
void PrcWriteSelection(CProfile& profile, LPCSTR section, LPCSTR filterSection, const CString& templateName,
                       UINT filterKey, CProcessorManagerKeyFilteringAdapter& adapter) {
  const UINT count = adapter.GetNumProcessors();
  profile.Write(section, "TemplateName", templateName);
  profile.Write(section, "NumProcessors", count);
  profile.Write(filterSection, "FilterKey", filterKey);
  for (UINT k = 0; k < count; ++k) {
    CString first, montageName, generalPath, additionalPath, entry;
    adapter.GetIDAt(k, &first, nullptr, nullptr, nullptr);
    adapter.GetParamAt(k, &montageName, &generalPath, &additionalPath, nullptr, nullptr);
    // A processor "A" that is active, with montage "M" and no files, is written as "A,1,M,,". The
    // order of the fields must match the indexes in ApplyEntry.
    entry.Format("%s,%d,%s,%s,%s", static_cast<LPCSTR>(first), adapter.GetActiveAt(k) ? 1 : 0,
                 static_cast<LPCSTR>(montageName), static_cast<LPCSTR>(generalPath),
                 static_cast<LPCSTR>(additionalPath));
    profile.Write(section, EntryKey(k + 1), entry);
  }
}

void PrcReadSelection(CProfile& profile, LPCSTR section, CProcessorManagerKeyFilteringAdapter& adapter,
                      CString* templateName) {
  CString name;
  profile.Read(section, "TemplateName", name, "");
  UINT count = 0;
  profile.Read(section, "NumProcessors", count, 0);
  if (name.IsEmpty()) name = KvtLoadString(kProcTemplateUnnamed);
  if (templateName) *templateName = name;
  const UINT lines = LinesOf(profile.GetContents());
  // With 19 line feeds in the text, a stored count of 4000000000 is cut to 20 lookups. The limit
  // also keeps the count below the largest UINT, at which the loop condition below could never
  // become false.
  if (count > lines) count = lines;
  for (UINT position = 1; position <= count; ++position) {
    CString entry;
    if (profile.Read(section, EntryKey(position), entry, "")) ApplyEntry(entry, adapter);
  }
}

// True says only that the file opened. A file without the section, or with entries that fit no
// processor, also gives true.
bool PrcLoadSelection(LPCSTR path, LPCSTR section, CProcessorManagerKeyFilteringAdapter& adapter,
                      CString* templateName) {
  CFileProfile profile;
  if (!profile.Open(path, 1)) return false;
  PrcReadSelection(profile, section, adapter, templateName);
  profile.Close();
  return true;
}

bool PrcSaveTemplateFile(const CString& templateName, UINT filterKey, CProcessorManagerKeyFilteringAdapter& adapter) {
  if (!PrcIsTemplateName(templateName)) return false;
  CProfile profile(kTemplateCapacity);
  profile.DeleteSection(kPrcTemplateSection);
  profile.CreateSection(kPrcTemplateSection);
  PrcWriteSelection(profile, kPrcTemplateSection, kPrcFilterKeySection, templateName, filterKey, adapter);
  const std::string bytes = ProfileDiskText(profile.GetContents()) + "\r\n\r\n";
  return platform::ReplaceFileContents(PrcTemplatePath(templateName), bytes.data(), bytes.size()) != FALSE;
}

// ---- CProcTemplateSaveLoadDlg ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CProcTemplateSaveLoadDlg, CDialog)
  ON_LBN_SELCHANGE(IDC_PROCTEMPLATE_LIST, OnLbnSelChange)
  ON_LBN_DBLCLK(IDC_PROCTEMPLATE_LIST, OnSaveLoad)
  ON_BN_CLICKED(IDC_PROCTEMPLATE_SAVELOAD, OnSaveLoad)
  ON_BN_CLICKED(IDC_PROCTEMPLATE_DELETE, OnDelete)
END_MESSAGE_MAP()

CProcTemplateSaveLoadDlg::CProcTemplateSaveLoadDlg(CWnd* parent, int saveMode)
    : CDialog(IDD_PROCTEMPLATE_SAVELOAD, parent), m_bSaveMode(saveMode) {}

void CProcTemplateSaveLoadDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROCTEMPLATE_LIST, m_list);
  DDX_Control(pDX, IDC_PROCTEMPLATE_NAME, m_name);
}

BOOL CProcTemplateSaveLoadDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Without both controls nothing else can be set up, so the dialog reports it and skips
  // Initialise.
  if (!m_list.GetSafeHwnd() || !m_name.GetSafeHwnd()) {
    AfxMessageBox(KvtLoadString(kWrongResource), MB_OK | MB_ICONSTOP);
    return TRUE;
  }
  Initialise();
  GotoDlgCtrl(&m_name);
  // FALSE tells the dialog manager that the focus is already set; TRUE would move it to the first
  // control.
  return FALSE;
}

// Runs when the dialog opens and again after each deletion, so it must empty the list before
// filling it. In load mode it also disables the name box until a row is selected.
void CProcTemplateSaveLoadDlg::Initialise() {
  if (m_bSaveMode) {
    SetDlgItemText(IDC_PROCTEMPLATE_SAVELOAD, KvtLoadString(kSave));
    SetWindowText(KvtLoadString(kSaveCaption));
  } else {
    m_name.EnableWindow(FALSE);
    SetDlgItemText(IDC_PROCTEMPLATE_SAVELOAD, KvtLoadString(kLoad));
    SetWindowText(KvtLoadString(kLoadCaption));
  }
  m_list.ResetContent();
  WIN32_FIND_DATA found;
  HANDLE search = FindFirstFile(CString(KvtGetUserPath()) + "*." + kProcTemplateExtension, &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // In a do-while loop, continue goes on to the condition, so FindNextFile still advances past
      // the folder.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      char name[MAX_PATH] = {};
      m_list.AddString(ExtractFName(found.cFileName, name, sizeof name));
    } while (FindNextFile(search, &found));
    FindClose(search);
  }
  if (CWnd* remove = GetDlgItem(IDC_PROCTEMPLATE_DELETE)) remove->EnableWindow(m_list.GetCount() > 0);
}

int CProcTemplateSaveLoadDlg::Warn(UINT textId, UINT captionId, UINT type) {
  return MessageBox(KvtLoadString(textId), KvtLoadString(captionId), type | MB_ICONWARNING);
}

// Copies the row into the name box, which is where OnDelete reads its name and where OnSaveLoad
// reads it in save mode.
void CProcTemplateSaveLoadDlg::OnLbnSelChange() {
  if (!m_bSaveMode) m_name.EnableWindow(TRUE);
  const int selected = m_list.GetCurSel();
  if (selected < 0) return;
  CString text;
  m_list.GetText(selected, text);
  m_name.SetWindowText(text);
}

void CProcTemplateSaveLoadDlg::OnSaveLoad() {
  if (!m_list.GetSafeHwnd() || !m_name.GetSafeHwnd()) SetErrorCondition(kProcTemplateSource, __LINE__, nullptr);
  if (m_bSaveMode) {
    CString text;
    m_name.GetWindowText(text);
    if (text.IsEmpty()) {
      Warn(kProcTemplateNameMissing, kProcTemplateErrorCaption, MB_OK);
      GotoDlgCtrl(&m_name);
      return;
    }
    if (!PrcIsTemplateName(text)) {
      Warn(kNameInvalid, kProcTemplateErrorCaption, MB_OK);
      GotoDlgCtrl(&m_name);
      return;
    }
    if (m_list.FindString(-1, text) >= 0 && Warn(kNameExists, kWarningCaption, MB_YESNO) == IDNO) {
      GotoDlgCtrl(&m_name);
      return;
    }
    // No file is touched here. The caller fetches the name and the action after the dialog has
    // closed.
    m_strName = text;
    m_nLastAction = kChosenToSave;
    EndDialog(IDOK);
    return;
  }
  // Load mode takes the name from the selected row, not from the name box, so text typed there
  // does not count.
  const int selected = m_list.GetCurSel();
  if (m_list.GetCount() <= 0 || selected < 0) return;
  CString text;
  m_list.GetText(selected, text);
  if (text.IsEmpty()) return;
  m_strName = text;
  m_nLastAction = kChosenToLoad;
  EndDialog(IDOK);
}

// Works on the name box in both modes. The action stays kDeleted if the user then leaves the
// dialog without choosing; a later save or load choice overwrites it.
void CProcTemplateSaveLoadDlg::OnDelete() {
  CString text;
  m_name.GetWindowText(text);
  // A name the dialog would not save under names no template of the folder.
  if (!PrcIsTemplateName(text)) return;
  if (Warn(kSureToDelete, kWarningCaption, MB_YESNO) == IDNO) return;
  DeleteFile(PrcTemplatePath(text));
  m_name.SetWindowText("");
  // The folder is read again rather than one row removed, so a file that could not be deleted
  // shows up again.
  Initialise();
  m_nLastAction = kDeleted;
}
