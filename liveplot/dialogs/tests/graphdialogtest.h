// What the tests of the workspace's graph dialogs share: a workspace of kit modules without a document,
// and the list boxes and list views of a dialog as a person selects and reads them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dialogtest.h"
#include "kitmodule.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/testdriver.h"

namespace graphdialogtest {

// A graph of the test's workspace.
struct Graph {
  const char* name;
  int kind;          // graph kind (3: digital read-out)
  int type = 0;      // module type code
  bool fits = true;  // fits the open recording
};

class GraphDialogTest : public dialogtest::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    CLPWorkspace* made = nullptr;
    ASSERT_EQ(CLPWorkspace::Create(nullptr, &made), 0);
    workspace.reset(made);
  }
  void TearDown() override {
    workspace.reset();
    DialogTest::TearDown();
  }
  // Appends the graphs to the workspace; their module indexes follow in order.
  void AddGraphs(const std::vector<Graph>& graphs) {
    for (const Graph& g : graphs) {
      auto* module = new CKitModule;
      module->SetDefaults();
      module->SetName(g.name);
      module->SetGraphType(g.kind);
      module->SetTypeCode(g.type);
      module->SetCompatible(g.fits ? 1 : 0);
      workspace->AddModule(module);
    }
  }
  CModule& Module(int index) { return *workspace->GetModule(index); }

  std::unique_ptr<CLPWorkspace> workspace;
};

// A list box's texts.
inline std::vector<std::string> Texts(uitest::DialogDriver& d, int id) {
  std::vector<std::string> texts;
  for (const CString& item : d.Items(id)) texts.emplace_back(item.GetString());
  return texts;
}

// Selects exactly these places of a list box of several selectable entries.
inline void SelectPlaces(uitest::DialogDriver& d, int id, const std::vector<int>& places) {
  const HWND list = ::GetDlgItem(d.Handle(), id);
  ::SendMessage(list, LB_SETSEL, FALSE, -1);
  for (int p : places) ::SendMessage(list, LB_SETSEL, TRUE, p);
}

// The selected places of a list box.
inline std::vector<int> SelectedPlaces(uitest::DialogDriver& d, int id) {
  const HWND list = ::GetDlgItem(d.Handle(), id);
  std::vector<int> places;
  const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int p = 0; p < count; ++p)
    if (::SendMessage(list, LB_GETSEL, static_cast<WPARAM>(p), 0) > 0) places.push_back(p);
  return places;
}

// Selects exactly these rows of a report list view.
inline void SelectRows(uitest::DialogDriver& d, int id, const std::vector<int>& rows) {
  const HWND list = ::GetDlgItem(d.Handle(), id);
  LVITEM item{};
  item.stateMask = LVIS_SELECTED;
  const int count = static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
  for (int r = 0; r < count; ++r)
    ::SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
  item.state = LVIS_SELECTED;
  for (int r : rows) ::SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
}

// A report list view's cell text.
inline std::string Cell(HWND list, int row, int column) {
  char text[128] = {};
  LVITEM item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ::SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return text;
}

// The texts of a report list view's rows, the columns joined by "|".
inline std::vector<std::string> Rows(uitest::DialogDriver& d, int id, int columns) {
  const HWND list = ::GetDlgItem(d.Handle(), id);
  std::vector<std::string> rows;
  const int count = static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
  for (int r = 0; r < count; ++r) {
    std::string row;
    for (int c = 0; c < columns; ++c) row += (c ? "|" : "") + Cell(list, r, c);
    rows.push_back(row);
  }
  return rows;
}

// A report list view's column titles.
inline std::vector<std::string> Titles(uitest::DialogDriver& d, int id, int columns) {
  const HWND list = ::GetDlgItem(d.Handle(), id);
  std::vector<std::string> titles;
  for (int c = 0; c < columns; ++c) {
    char text[64] = {};
    LVCOLUMN column{};
    column.mask = LVCF_TEXT;
    column.pszText = text;
    column.cchTextMax = sizeof text;
    ::SendMessage(list, LVM_GETCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    titles.emplace_back(text);
  }
  return titles;
}

}  // namespace graphdialogtest
