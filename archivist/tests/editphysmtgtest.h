// The fixture of the physical montage editor's tests: private settings folders (catalogtest.h), a program
// object whose name captions the suite's message boxes, and helpers that act on the dialog as the user would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archivist/montage/editelectrodedlg.h"
#include "archivist/montage/editphysmtgdlg.h"
#include "archivist/montage/elecmapdraw.h"
#include "archivist/montage/elecmapwnd.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/ui/app.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"

namespace phymtgtest {

inline constexpr char kApp[] = "PhyMtgProbe";
using Rows = std::vector<int>;
using Strings = std::vector<std::string>;

inline std::string Text(UINT id) { return ArchivistLoadString(id).GetString(); }
inline HWND Item(uitest::DialogDriver& d, int id) { return ::GetDlgItem(d.Handle(), id); }

// The list's rows.
inline Strings RowTexts(uitest::DialogDriver& d) {
  Strings rows;
  for (const CString& row : d.Items(IDC_PHYMTG_ELECTRODES)) rows.push_back(row.GetString());
  return rows;
}
// Selects the rows alone, as the user's clicks would.
inline void SelectRows(uitest::DialogDriver& d, const Rows& rows) {
  const HWND list = Item(d, IDC_PHYMTG_ELECTRODES);
  ::SendMessage(list, LB_SETSEL, FALSE, -1);
  for (int row : rows) ::SendMessage(list, LB_SETSEL, TRUE, row);
  ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(IDC_PHYMTG_ELECTRODES, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(list));
}
// A single click on the electrode of the picture type, as the map window reports it.
inline void ClickElectrode(uitest::DialogDriver& d, UINT mapType, const char* name, WPARAM kind = ELECTRODEMAP_SINGLE) {
  const std::unique_ptr<CElectrodeMapDef> def(elecmap::NewMapDef(mapType));
  const int index = elecmap::FindElectrode(*def, name);
  ASSERT_GE(index, 0) << name;
  CString text = def->GetElectrodeNameAt(static_cast<UINT>(index));
  ::SendMessage(d.Handle(), WM_ELECTRODEMAP_CLICK, static_cast<WPARAM>(index) | kind, reinterpret_cast<LPARAM>(&text));
}
// The picture types whose radio buttons are checked.
inline Rows CheckedPictures(uitest::DialogDriver& d) {
  Rows checked;
  const int buttons[] = {IDC_PHYMTG_MAP1020A, IDC_PHYMTG_MAP1020B, IDC_PHYMTG_MAP1010A, IDC_PHYMTG_MAP1010B,
                         IDC_PHYMTG_MAPBODY};
  for (int type = 0; type < 5; ++type)
    if (d.CheckState(buttons[type]) == BST_CHECKED) checked.push_back(type);
  return checked;
}
// As Enter or ESC would: the command comes also while the button is disabled.
inline void Command(uitest::DialogDriver& d, int id) {
  ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(d, id)));
}
// The electrode definition editor, when it opens next, defines a single electrode (at a grid place when x
// is given) and ends with OK; or is cancelled when name is null.
inline void NextElectrode(const char* name, const char* x = nullptr, const char* y = nullptr) {
  uitest::OnDialog(IDD_EDITELECTRODE, [name, x, y](uitest::DialogDriver& e) {
    if (!name) {
      e.End(IDCANCEL);
      return;
    }
    if (e.CheckState(IDC_ELEC_MODE_ELECTRODE) != BST_CHECKED) e.Click(IDC_ELEC_MODE_ELECTRODE);
    e.SetText(IDC_ELEC_NAME, name);
    if (x) {
      e.Click(IDC_ELEC_INCLUDE);
      e.SetText(IDC_ELEC_THETA, x);
      e.SetText(IDC_ELEC_PHI, y);
    }
    e.Click(IDOK);
  });
}
inline Strings Boxes() {
  Strings texts;
  for (const auto& box : uitest::TakeMessageBoxes()) texts.push_back(box.text.GetString());
  return texts;
}

class PhyMtgTest : public cattest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    uitest::StartToolkit();
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    uitest::ClearScripts();
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected: " << caption.GetString();
    EXPECT_EQ(m_reports.Reports(), 0);
    CatalogueTest::TearDown();
  }

  // The next question of the suite's message box is answered so, the check box ticked first when asked.
  void AnswerQuestion(int button, bool tick = false) {
    uitest::OnDialogCaption(kApp, [this, button, tick](uitest::DialogDriver& d) {
      m_asked.push_back(d.Text(101).GetString());
      if (tick) d.Click(KVID_ASKAGAIN);
      d.Click(button == KVID_CANCEL ? IDCANCEL : button);
    });
  }

  CWinApp m_app{kApp};
  cattest::ReportCounter m_reports;
  Strings m_asked;
};

}  // namespace phymtgtest
