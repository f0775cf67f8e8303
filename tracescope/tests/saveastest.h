// The review program as Save Selection As needs it in tests: a main window, the template of review
// documents, recordings of 8 records opened with their selections, and the save dialog answered as a reader
// would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "filesettest.h"
#include "platform/base/paths.h"
#include "platform/ui/docview.h"
#include "platform/ui/testdriver.h"
#include "shelltest.h"
#include "shippedlayout.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/saveasdlg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"
#include "wavestore/files/sigfile.h"

namespace saveastest {

// The documents' views (IMPLEMENT_DYNCREATE in sigdocarchive_test.cpp).
class PlainView : public CView {
  DECLARE_DYNCREATE(PlainView)
 public:
  void OnDraw(CDC*) override {}
};

// The recording's records as the signal-file layer reads them; -1 when it does not open.
inline LONG RecordsOf(const std::string& path) {
  LONG error = 0;
  CSigFile* file = CSigFile::Open(path.c_str(), 1, &error, 0);
  if (file == nullptr) return -1;
  const LONG records = file->GetNumRecords();
  file->Close();
  return records;
}

// The application with a read-only request of the test's.
class TestApp : public CSigApp {
 public:
  void RequestReadOnly() { m_bOpenReadOnly = TRUE; }
};

// Runs the dialog over the source with the required size; the script acts, then "OK" is clicked and, when
// the dialog is still open (a refused "OK"), Cancel. The dialog's result; `messages` receives the message
// boxes' texts.
inline INT_PTR RunDialog(CSaveAsDlg& dialog, LPCSTR source, ULONGLONG required, const uitest::DialogScript& script,
                         std::vector<std::string>& messages) {
  dialog.SetSourcePath(source);
  dialog.SetSizes(required, 0);
  uitest::OnDialog(CSaveAsDlg::IDD, [&](uitest::DialogDriver& d) {
    script(d);
    d.Click(IDOK);
    if (dialog.ContinueModal()) d.Click(IDCANCEL);
  });
  const INT_PTR result = dialog.DoModal();
  uitest::ClearScripts();
  messages = uitest::TakeMessageBoxTexts();
  return result;
}

// What the reader does in the dialog.
struct Choice {
  enum Mode { kEditedBackup, kEditedDelete, kNewOriginal } mode;
  const char* name = nullptr;  // typed into the name edit ("New Original"; none: the proposed name)
  int format = 0;              // index in the format list ("New Original")
  bool confirm = true;         // the answer to the question of "Delete Original file"
};

// The program's main window and document template; the test makes the toolkit and the user root first.
class Program {
 public:
  void Start() {
    shelltest::PutShippedBarLayout();
    profile = CAppCfg::ProgramIniPath();
    std::filesystem::remove(shelltest::Native(profile));
    app.m_pszProfileName = profile.GetString();
    app.GetAppCfg().SetUseGroupFile(0);
    mdi = new CMDIFrameWnd;
    ASSERT_TRUE(mdi->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    app.m_pMainWnd = mdi;
    docTemplate = new CSigDocTemplate(178, RUNTIME_CLASS(CSigDoc), RUNTIME_CLASS(CTraceFrame), RUNTIME_CLASS(PlainView));
    app.AddDocTemplate(docTemplate);
    uitest::TakeMessageBoxes();
  }
  void Stop() {
    app.CloseAllDocuments(TRUE);
    if (mdi && IsWindow(mdi->GetSafeHwnd())) mdi->DestroyWindow();
    uitest::PumpMessages();
    uitest::DiscardQuit();
    uitest::ClearScripts();
  }
  // Writes the recording of 8 records (64 samples each) at the path and opens it with the selections.
  CSigDoc* Open(const char* path, std::vector<std::pair<LONG, LONG>> selections, int video = 0) {
    std::filesystem::create_directories(std::filesystem::path(shelltest::Native(path)).parent_path());
    EXPECT_TRUE(filesettest::MakeRecording(path, 8, {filesettest::StartGroup(), filesettest::SectionGroup()},
                                           {{1, 0, 8 * 64 - 1, "Abschnitt"}}));
    auto* doc = dynamic_cast<CSigDoc*>(docTemplate->OpenDocumentFile(path));
    uitest::PumpMessages();
    EXPECT_NE(doc, nullptr) << path;
    if (doc)
      for (const auto& [first, last] : selections) doc->GetVSigFile()->AddSelection(first, last, video);
    return doc;
  }
  bool IsOpen(const CSigDoc* doc) {
    for (POSITION pos = docTemplate->GetFirstDocPosition(); pos;)
      if (docTemplate->GetNextDoc(pos) == doc) return true;
    return false;
  }
  // Runs the command; the dialog, when it opens, takes the choice (none: Cancel). Whether it opened.
  bool SaveAs(CSigDoc* doc, const Choice* choice) {
    bool shown = false;
    uitest::OnDialog(CSaveAsDlg::IDD, [&](uitest::DialogDriver& d) {
      shown = true;
      shownMedia = d.Text(CSaveAsDlg::kMedia);
      shownRequired = d.Text(CSaveAsDlg::kRequiredSpace);
      editedEnabled = d.IsEnabled(CSaveAsDlg::kEdited);
      char folder[MAX_PATH] = "";
      GetCurrentDirectory(sizeof folder, folder);
      folderDuring = folder;
      if (choice == nullptr) {
        d.Click(IDCANCEL);
        return;
      }
      switch (choice->mode) {
        case Choice::kEditedBackup:
        case Choice::kEditedDelete:
          if (choice->mode == Choice::kEditedDelete) uitest::AnswerMessageBox(choice->confirm ? IDYES : IDNO);
          d.Click(CSaveAsDlg::kEdited);
          shownName = d.Text(CSaveAsDlg::kName);
          d.Click(choice->mode == Choice::kEditedBackup ? CSaveAsDlg::kMakeOriginalBackup : CSaveAsDlg::kDeleteOriginal);
          break;
        case Choice::kNewOriginal:
          d.Click(CSaveAsDlg::kNewOriginal);
          shownName = d.Text(CSaveAsDlg::kName);
          if (choice->name) d.SetText(CSaveAsDlg::kName, choice->name);
          d.Select(CSaveAsDlg::kFormat, choice->format);
          break;
      }
      d.Click(IDOK);
      // A reader who declines the question cancels the dialog.
      if (choice->mode == Choice::kEditedDelete && !choice->confirm) d.Click(IDCANCEL);
    });
    doc->OnCmdMsg(32897, CN_COMMAND, nullptr, nullptr);
    uitest::PumpMessages();
    uitest::ClearScripts();
    messages = uitest::TakeMessageBoxes();
    question.Empty();
    if (!messages.empty() && (messages.front().type & MB_TYPEMASK) == MB_YESNO) {
      question = messages.front().text;
      messages.erase(messages.begin());
    }
    return shown;
  }

  TestApp app;
  CString profile;
  CMDIFrameWnd* mdi = nullptr;
  CSigDocTemplate* docTemplate = nullptr;
  CString shownMedia, shownRequired, shownName, folderDuring;
  // The question "Delete Original file" asked (empty: none), and the other message boxes of the command.
  CString question;
  std::vector<uitest::ShownMessageBox> messages;
  bool editedEnabled = false;
};

}  // namespace saveastest
