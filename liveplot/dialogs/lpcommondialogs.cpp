/*
 * Implements the common dialogs and the registry entries through which the workspace code runs
 * them. An entry keeps the arguments it was made with, builds the real dialog from them in DoModal
 * and copies the outcome into its own public fields, which the caller reads afterwards. The print
 * dialog already derives from its registry type and needs no such wrapper.
 */
#include "liveplot/dialogs/lpcommondialogs.h"

#include <memory>

#include "liveplot/dialogs/dialogmessage.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "platform/base/filesystem.h"
#include "platform/ui/app.h"
#include "platform/ui/docview.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr UINT kNameOfOpenDocument = 61460;
constexpr UINT kReplaceExisting = 61461;
constexpr const char* kCompletedKinds[] = {"lpw", "glf", "txt"};

// Whether a document of the application's first document template has exactly this path.
bool IsOpenDocument(const CString& path) {
  // Without an application or a document template there is nothing to compare with, and the path
  // counts as not open.
  CWinApp* app = AfxGetApp();
  POSITION templates = app != nullptr ? app->GetFirstDocTemplatePosition() : nullptr;
  CDocTemplate* first = templates != nullptr ? app->GetNextDocTemplate(templates) : nullptr;
  if (first == nullptr) return false;
  for (POSITION at = first->GetFirstDocPosition(); at != nullptr;) {
    const CDocument* document = first->GetNextDoc(at);
    if (document != nullptr && document->GetPathName() == path) return true;
  }
  return false;
}

}  // namespace

// ---- The dialogs ----------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CLPColorDialog, CColorDialog)

CLPColorDialog::CLPColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd)
    : CRecordedWhileOpen(clrInit, dwFlags, pParentWnd) {}

IMPLEMENT_DYNAMIC(CLPFileDialog, CFileDialog)

CLPFileDialog::CLPFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                             LPCSTR lpszFilter, CWnd* pParentWnd, const CString& extensionKind)
    : CRecordedWhileOpen(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd),
      m_strExtensionKind(extensionKind) {}

// The kind is compared without a dot: "txt" matches and ".txt" does not. With kind "txt", a chosen
// "night" is checked as "night.txt"; with kind "csv" it stays "night".
CString CLPFileDialog::CheckedPath(const CString& chosen, const CString& extensionKind) {
  for (const char* kind : kCompletedKinds)
    if (extensionKind == kind) return CLivePlotDoc::WithExtension(chosen, CString(".") + kind);
  return chosen;
}

BOOL CLPFileDialog::OnFileNameOK() {
  const CString path = CheckedPath(GetPathName(), m_strExtensionKind);
  // This test comes before the one for an existing file, so the user is never asked to replace a
  // document that is open; the name is refused outright.
  if (IsOpenDocument(path)) {
    lpdialogs::ShowMessage(this, kNameOfOpenDocument, MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
  }
  // FALSE accepts the name. A folder of this name has attributes too and therefore also leads to
  // the question below.
  if (::GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return FALSE;
  const int answer = lpdialogs::ShowMessage(this, path + KvtLoadString(kReplaceExisting), MB_YESNO | MB_ICONEXCLAMATION);
  return answer == KVID_YES ? FALSE : TRUE;
}

IMPLEMENT_DYNAMIC(CLPPrintDialog, CPrintDialog)

CLPPrintDialog::CLPPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd)
    : CRecordedWhileOpen(tagLPPRINTARGS{bPrintSetupOnly, dwFlags, pParentWnd}) {}

// ---- The registry's entries -----------------------------------------------------------------------------

namespace {

class ColorEntry : public CWsDlgLPColor {
 public:
  using CWsDlgLPColor::CWsDlgLPColor;
  INT_PTR DoModal() override {
    CLPColorDialog dialog(m_args.crInitial, m_args.dwFlags, m_args.pParent);
    const INT_PTR result = dialog.DoModal();
    // The colour is read back whatever the result, so crColor is also assigned after Cancel; the
    // returned result tells the two apart.
    crColor = dialog.GetColor();
    return result;
  }
};

class ExportFileEntry : public CModDlgExportFile {
 public:
  using CModDlgExportFile::CModDlgExportFile;
  INT_PTR DoModal() override {
    CLPFileDialog dialog(m_args.bOpenFileDialog,
                         m_args.strDefaultExtension.IsEmpty() ? nullptr : m_args.strDefaultExtension.GetString(),
                         m_args.strFileName, m_args.dwFlags, m_args.strFilter, m_args.pParent,
                         m_args.strExpectedExtension);
    // The dialog only borrows this pointer. The string belongs to the entry's own arguments, which
    // outlast the modal run.
    if (!m_args.strInitialFolder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = m_args.strInitialFolder;
    const INT_PTR result = dialog.DoModal();
    // This is the path as the dialog holds it, not the completed one that OnFileNameOK checked.
    strPathName = dialog.GetPathName();
    return result;
  }
};

}  // namespace

namespace lpdialogs {

// Register hands back the factory it replaces, and the members keep these for the destructor. The
// graph entries are the last member and so are registered after these three.
CommonDialogEntries::CommonDialogEntries()
    : m_color(CModuleDialogs::Register<CWsDlgLPColor>(
          [](const tagLPCOLORARGS& args) { return std::make_unique<ColorEntry>(args); })),
      m_file(CModuleDialogs::Register<CModDlgExportFile>(
          [](const tagEXPORTFILEARGS& args) { return std::make_unique<ExportFileEntry>(args); })),
      m_print(CModuleDialogs::Register<CWsDlgLPPrint>([](const tagLPPRINTARGS& args) {
        return std::make_unique<CLPPrintDialog>(args.bPrintSetupOnly, args.dwFlags, args.pParent);
      })) {}

CommonDialogEntries::~CommonDialogEntries() {
  // The saved factories are moved back in here, before the graph entries, whose destructor runs
  // after this body.
  CModuleDialogs::Register<CWsDlgLPColor>(std::move(m_color));
  CModuleDialogs::Register<CModDlgExportFile>(std::move(m_file));
  CModuleDialogs::Register<CWsDlgLPPrint>(std::move(m_print));
}

}  // namespace lpdialogs
