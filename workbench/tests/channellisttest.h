// What the tests of the display dialogs with a channel list share: the fixture that runs the dialog with a
// script and checks that nothing was left open or reported unexpectedly, choosing rows as the user does,
// and the drawing of each row as the list asks for it, seen by the recorder.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "frameworktest.h"
#include "platform/ui/control.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/testdriver.h"

namespace channellisttest {

template <class Dialog>
class ChannelDialogTest : public workbenchtest::FrameworkUiTest {
 protected:
  static void SetUpTestSuite() {
    FrameworkUiTest::SetUpTestSuite();
    workbenchtest::TestUserRoot::Get();
  }
  void SetUp() override {
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    EXPECT_EQ(m_reports.Sources().size(), m_expectedReports);
    FrameworkUiTest::TearDown();
  }
  // Runs the dialog modally with the script; its result.
  static INT_PTR Run(Dialog& dlg, const uitest::DialogScript& script) {
    bool ran = false;
    uitest::OnDialog(Dialog::IDD, [&](uitest::DialogDriver& d) {
      ran = true;
      script(d);
    });
    const INT_PTR result = dlg.DoModal();
    EXPECT_TRUE(ran) << "the dialog did not open";
    return result;
  }
  workbenchtest::ReportedAssertions m_reports;
  size_t m_expectedReports = 0;  // the failed preconditions the test expects
};

inline CListBox* List(uitest::DialogDriver& d, int listId) {
  return static_cast<CListBox*>(CWnd::FromHandle(d.Handle())->GetDlgItem(listId));
}

// Selects exactly these rows and tells the dialog as the list would.
inline void SelectOnly(uitest::DialogDriver& d, int listId, std::initializer_list<int> rows) {
  CListBox* list = List(d, listId);
  list->SetSel(-1, FALSE);
  for (int i : rows) list->SetSel(i, TRUE);
  CWnd::FromHandle(d.Handle())->SendMessage(WM_COMMAND, MAKEWPARAM(listId, LBN_SELCHANGE),
                                             reinterpret_cast<LPARAM>(list->GetSafeHwnd()));
}

// What each row draws: the rows drawn as the list's are, onto a context of the dialog's own that the
// recorder sees.
inline std::vector<std::vector<platform::ui::DrawRecord>> DrawnItems(uitest::DialogDriver& d, int listId) {
  CListBox* list = List(d, listId);
  CWnd* dialog = CWnd::FromHandle(d.Handle());
  std::vector<std::vector<platform::ui::DrawRecord>> items;
  uitest::DrawingRecorder recorder(d.Handle());
  CDC* dc = dialog->GetDC();
  for (int i = 0; i < list->GetCount(); ++i) {
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = static_cast<UINT>(listId);
    item.itemID = static_cast<UINT>(i);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = list->GetSel(i) > 0 ? ODS_SELECTED : 0;
    item.hwndItem = list->GetSafeHwnd();
    list->GetItemRect(i, &item.rcItem);
    item.hDC = dc->GetSafeHdc();
    recorder.Clear();
    dialog->SendMessage(WM_DRAWITEM, static_cast<WPARAM>(listId), reinterpret_cast<LPARAM>(&item));
    items.push_back(recorder.Records());
  }
  dialog->ReleaseDC(dc);
  return items;
}

// The texts the rows draw, in order.
inline std::vector<std::string> DrawnTexts(uitest::DialogDriver& d, int listId) {
  std::vector<std::string> texts;
  for (const auto& item : DrawnItems(d, listId))
    for (const platform::ui::DrawRecord& r : item)
      if (r.kind == platform::ui::DrawRecord::Kind::Text) texts.push_back(r.text);
  return texts;
}

}  // namespace channellisttest
