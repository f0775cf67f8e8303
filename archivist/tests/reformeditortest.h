// The surroundings of a display-montage editor test: a physical montage, the recording montage "Rec" with the
// channels Fp1-A1, F3-A1 and Cz-A1 (256 Hz), the display montage "Disp" to edit, a user folder without the
// editor's profile, and an editor whose event-bound labels the test names.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "archivist/montage/editreformmtgdlg.h"
#include "archivist/montage/refelecmapwnd.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/catalogtest.h"
#include "commons/commonsutil.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/testdriver.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace reformtest {

// The review program's kind of editor: labels in `inUse` are bound to events.
class TestEditor : public CEditReformatedMontageDialog {
 public:
  std::set<std::string> inUse;
  int IsRefChLabelInUse(CString label) override { return inUse.count(label.GetString()) ? 1 : 0; }
  CRefElectrodeMapWnd* Picture() const { return m_pElectrodeMap; }
};

class EditorTest : public cattest::CatalogueTest {
 protected:
  void SetUp() override {
    cattest::CatalogueTest::SetUp();
    // A failed precondition fails the test instead of opening the assertion dialog.
    m_previousHook = KvtSetAssertHook([](const char* unit, LONG line, BOOL) {
      ADD_FAILURE() << "failed precondition in " << (unit ? unit : "") << ":" << line;
      return 0;
    });
    uitest::StartToolkit();
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
    uitest::TakeTones();
    DeleteFile(ProfilePath());
    for (const char* name : {"Fp1", "F3", "Cz", "C3", "A1", "Ecg", "A2", "Xa", "Xb", "Thor", "Abdo", "R"})
      m_physical.AddElectrode(name, CPolar3D(1, 45, 0));
    m_recording = m_physical.CreateRecordingMontage();
    ASSERT_EQ(m_recording->SetMontageName("Rec"), 1);
    ASSERT_EQ(m_recording->SetBaseFrequency(256), 1);
    for (const char* name : {"Fp1", "F3", "Cz"}) ASSERT_EQ(AddRecordingChannel(name, "A1"), 1);
    m_montage = m_recording->CreateReformatedMontage();
    ASSERT_EQ(m_montage->SetMontageName("Disp"), 1);
  }
  void TearDown() override {
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "left open: " << caption.GetString();
    DeleteFile(ProfilePath());
    KvtSetAssertHook(m_previousHook);
    cattest::CatalogueTest::TearDown();
  }

  int AddRecordingChannel(const char* first, const char* second, UINT type = 1, UINT unit = 1, UINT rate = 256) {
    return m_recording->AddChannel(first, second, type, unit, rate, 0, 0, "");
  }
  // Channels of the display montage as "label=formula".
  static std::vector<std::string> Channels(const CReformatedMontage& montage) {
    std::vector<std::string> out;
    for (UINT c = 0; c < montage.GetNumChannels(); ++c)
      out.push_back(std::string(montage.GetLabel(c)) + "=" + montage.GetFormula(c));
    return out;
  }
  static std::vector<DWORD> Colours(const CReformatedMontage& montage) {
    std::vector<DWORD> out;
    for (UINT c = 0; c < montage.GetNumChannels(); ++c) out.push_back(montage.GetColor(c));
    return out;
  }
  static std::vector<std::string> Texts(const std::vector<uitest::ShownMessageBox>& boxes) {
    std::vector<std::string> texts;
    for (const auto& box : boxes) texts.push_back(box.text.GetString());
    return texts;
  }
  static std::string Text(UINT id) { return ArchivistLoadString(id).GetString(); }
  static CString ProfilePath() { return CString(KvtGetUserPath()) + KvtGetAppIniFileName(); }
  static CString ReadSetting(LPCSTR key) {
    char value[64] = {};
    GetPrivateProfileString("DlgEditRefMtg", key, "", value, sizeof value, ProfilePath());
    return value;
  }

  static HWND Item(uitest::DialogDriver& d, int id) { return GetDlgItem(d.Handle(), id); }
  // As the user: the rows selected in the channel list, and the list's notification.
  static void SelectChannels(uitest::DialogDriver& d, const std::vector<int>& rows) {
    const HWND list = Item(d, IDC_REFMTG_CHANNELS);
    ::SendMessage(list, LB_SETSEL, FALSE, -1);
    for (int row : rows) ::SendMessage(list, LB_SETSEL, TRUE, row);
    ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(IDC_REFMTG_CHANNELS, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  }
  static std::vector<int> SelectedChannels(uitest::DialogDriver& d) {
    const HWND list = Item(d, IDC_REFMTG_CHANNELS);
    std::vector<int> rows;
    const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int row = 0; row < count; ++row)
      if (::SendMessage(list, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0) rows.push_back(row);
    return rows;
  }
  // A pick on the picture: ELECTRODEMAP_SINGLE or ELECTRODEMAP_DOUBLE.
  static void Pick(uitest::DialogDriver& d, const char* name, WPARAM how = ELECTRODEMAP_SINGLE) {
    CString text = name;
    ::SendMessage(d.Handle(), WM_ELECTRODEMAP_CLICK, how, reinterpret_cast<LPARAM>(&text));
  }
  // Formula entry with a label and a formula typed.
  static void EnterFormula(uitest::DialogDriver& d, const char* label, const char* formula) {
    if (d.CheckState(IDC_REFMTG_FORMULA_ENTRY) != BST_CHECKED) d.Click(IDC_REFMTG_FORMULA_ENTRY);
    d.SetText(IDC_REFMTG_FORMULA, formula);
    d.SetText(IDC_REFMTG_LABEL, label);
  }

  KvtAssertHook m_previousHook = nullptr;
  CPhysicalMontage m_physical;
  CRecordingMontage* m_recording = nullptr;
  CReformatedMontage* m_montage = nullptr;
};

}  // namespace reformtest
