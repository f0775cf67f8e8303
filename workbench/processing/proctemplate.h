// Processing templates: a named processor selection of the processors dialog (for each processor of its
// filtered view whether it is active and with which montage, general settings file and additional parameter
// file it runs), kept as "<template folder><name>.proctem", and the same keys in a section of the review
// program's profile between two runs of the dialog. CProcTemplateSaveLoadDlg (template 16564) chooses a
// name to save under, a stored template to load, and deletes stored templates.
//
// An entry "Proc<n>" holds five fields joined by commas: the processor's first identification string, "1"
// or "0" for active, the montage name and the full paths of both files. Fields are not quoted, so an entry
// that does not split into exactly five fields (a comma in a path or montage name) is not applied.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CProcessorManagerKeyFilteringAdapter;
class CProfile;

#define IDD_PROCTEMPLATE_SAVELOAD 16564
#define IDC_PROCTEMPLATE_NAME 23365
#define IDC_PROCTEMPLATE_LIST 23366
#define IDC_PROCTEMPLATE_SAVELOAD 23368
#define IDC_PROCTEMPLATE_DELETE 23374

// The section of a template file that holds the selection, and the section and key of the filter key.
constexpr char kPrcTemplateSection[] = "Processor";
constexpr char kPrcFilterKeySection[] = "FilterKey";

// "<template folder><name>.proctem".
CString PrcTemplatePath(LPCSTR name);
// Whether a name may name a template file: not empty and free of "=", "[", "]", "/", "," and the path
// separator "\".
bool PrcIsTemplateName(LPCSTR name);

// Writes the selection of the adapter's view into the section, which the caller has made: "TemplateName",
// "NumProcessors", then "FilterKey" into `filterSection` (the same section or another), then an entry per
// processor.
void PrcWriteSelection(CProfile& profile, LPCSTR section, LPCSTR filterSection, const CString& templateName,
                       UINT filterKey, CProcessorManagerKeyFilteringAdapter& adapter);
// Reads the selection of the section and applies each entry to the first processor of the adapter's view
// with its identification (parameters with video flag 0, then the active flag); processors without an entry
// keep theirs. *templateName receives "TemplateName", or "Unnamed Template" when that is missing or empty.
void PrcReadSelection(CProfile& profile, LPCSTR section, CProcessorManagerKeyFilteringAdapter& adapter,
                      CString* templateName);
// The same from the profile file at the path, opened read-only; false, with nothing changed, when it does
// not open.
bool PrcLoadSelection(LPCSTR path, LPCSTR section, CProcessorManagerKeyFilteringAdapter& adapter,
                      CString* templateName);
// Writes the template file of the name (PrcTemplatePath) whole, in text form (CR LF), followed by two empty
// lines: section "Processor" with the selection, section "FilterKey" with the key. A name that may not name
// a template file writes nothing; a failed write leaves the previous file as it was. false then.
bool PrcSaveTemplateFile(const CString& templateName, UINT filterKey, CProcessorManagerKeyFilteringAdapter& adapter);

class CProcTemplateSaveLoadDlg : public CDialog {
 public:
  // What the dialog did last.
  enum LastAction : UINT { kNone = 0, kDeleted = 1, kChosenToLoad = 2, kChosenToSave = 3 };

  // saveMode non-zero: a name to save under; 0: a stored template to load.
  CProcTemplateSaveLoadDlg(CWnd* parent, int saveMode);

  CString GetProcTempName() const { return m_strName; }
  UINT GetLastAction() const { return m_nLastAction; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnLbnSelChange();
  afx_msg void OnSaveLoad();
  afx_msg void OnDelete();
  DECLARE_MESSAGE_MAP()

 private:
  // The texts of the mode and the list of stored templates.
  void Initialise();
  // A warning box of the dialog; the answer.
  int Warn(UINT textId, UINT captionId, UINT type);

  int m_bSaveMode;
  CString m_strName;
  UINT m_nLastAction = kNone;
  CEdit m_name;
  CListBox m_list;
};
