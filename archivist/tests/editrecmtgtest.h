// The fixture of the recording montage editor's tests: a physical montage of 10-20 electrodes with the
// recording montage "Routine" (Fp1-A1, Fp2-A1, F3-A1, F4-A1, C3-A1 at 256 samples per second, base 256),
// a program object whose name captions the suite's message boxes, and helpers that act on the dialog as
// the user would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archivist/montage/editrecmtgdlg.h"
#include "archivist/montage/elecmapwnd.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/filesystem.h"
#include "platform/ui/app.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace recmtgtest {

inline constexpr char kApp[] = "RecMtgProbe";
using Rows = std::vector<int>;

// A question of the suite's message box as the dialog asked it.
struct Asked {
  std::string text;
  bool cancel;    // the box offered Cancel
  bool askAgain;  // and the do-not-ask-again box
};

class RecMtgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
    uitest::TakeTones();
    // A failed precondition anywhere fails the test instead of showing the assertion dialog.
    m_previousHook = KvtSetAssertHook([](const char* file, LONG line, BOOL) {
      ADD_FAILURE() << "assertion in " << file << ":" << line;
      return 0;
    });
    DeleteFile(ProfilePath().c_str());
    for (const char* name : {"Fp1", "Fp2", "F3", "F4", "C3", "C4", "P3", "P4", "O1", "O2", "A1", "A2"})
      m_physical.AddElectrode(name, CPolar3D(1, 45, 0));
    m_montage = m_physical.CreateRecordingMontage();
    m_montage->SetMontageName("Routine");
    m_montage->SetBaseFrequency(256);
    for (const char* name : {"Fp1", "Fp2", "F3", "F4", "C3"})
      ASSERT_EQ(m_montage->AddChannel(name, "A1", 1, 1, 256, RGB(0, 0, 255), 1, ""), 1) << name;
  }
  void TearDown() override {
    KvtSetAssertHook(m_previousHook);
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected: " << caption.GetString();
    DeleteFile(ProfilePath().c_str());
  }

  static std::string ProfilePath() { return std::string(KvtGetUserPath()) + KvtGetAppIniFileName(); }
  static std::string Text(UINT id) { return ArchivistLoadString(id).GetString(); }
  static HWND Item(uitest::DialogDriver& d, int id) { return ::GetDlgItem(d.Handle(), id); }

  // Runs Edit with the script inside the dialog; the dialog's result.
  int Edit(const uitest::DialogScript& script, int editable = 1) {
    uitest::OnDialog(IDD_EDITRECORDINGMONTAGE, script);
    CEditRecordingMontageDialog dialog;
    return dialog.Edit(m_montage, editable);
  }

  static void SelectRows(uitest::DialogDriver& d, const Rows& rows) {
    const HWND list = Item(d, IDC_RECMTG_CHANNELS);
    ::SendMessage(list, LB_SETSEL, FALSE, -1);
    for (int row : rows) ::SendMessage(list, LB_SETSEL, TRUE, row);
    ::SendMessage(d.Handle(), WM_COMMAND, MAKEWPARAM(IDC_RECMTG_CHANNELS, LBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(list));
  }
  static Rows Selected(uitest::DialogDriver& d) {
    Rows rows;
    const HWND list = Item(d, IDC_RECMTG_CHANNELS);
    const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int row = 0; row < count; ++row)
      if (::SendMessage(list, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0) rows.push_back(row);
    return rows;
  }
  // The labels of the list's rows (their second field).
  static std::vector<std::string> Labels(uitest::DialogDriver& d) {
    std::vector<std::string> labels;
    for (const CString& row : d.Items(IDC_RECMTG_CHANNELS)) {
      const std::string text = row.GetString();
      const size_t tab = text.find('\t');
      labels.push_back(text.substr(tab + 1, text.find('\t', tab + 1) - tab - 1));
    }
    return labels;
  }
  // As the electrode map window: a pick (ELECTRODEMAP_SINGLE) or a double click of one electrode.
  static LRESULT Pick(uitest::DialogDriver& d, const char* name, WPARAM flags = ELECTRODEMAP_SINGLE) {
    CString text = name;
    return ::SendMessage(d.Handle(), WM_ELECTRODEMAP_CLICK, flags, reinterpret_cast<LPARAM>(&text));
  }
  static LRESULT PickList(uitest::DialogDriver& d, const std::vector<const char*>& names,
                          WPARAM flags = ELECTRODEMAP_SINGLE) {
    CStringArray picked;
    for (const char* name : names) picked.Add(name);
    return ::SendMessage(d.Handle(), WM_ELECTRODEMAP_PICK, flags, reinterpret_cast<LPARAM>(&picked));
  }
  // Fills the channel fields for a new channel of the default kind.
  static void Fields(uitest::DialogDriver& d, const char* electrode1, const char* electrode2) {
    d.SetText(IDC_RECMTG_ELECTRODE1, electrode1);
    d.SetText(IDC_RECMTG_ELECTRODE2, electrode2);
  }
  // The next question of the suite's message box is answered so, the check box ticked first when asked.
  void AnswerQuestion(int button, bool tick = false) {
    uitest::OnDialogCaption(kApp, [this, button, tick](uitest::DialogDriver& d) {
      m_asked.push_back({d.Text(101).GetString(), Item(d, IDCANCEL) != nullptr, Item(d, KVID_ASKAGAIN) != nullptr});
      if (tick) d.Click(KVID_ASKAGAIN);
      // Cancel has the platform's id, so that Escape presses it.
      d.Click(button == KVID_CANCEL ? IDCANCEL : button);
    });
  }
  static std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const auto& box : uitest::TakeMessageBoxes()) texts.push_back(box.text.GetString());
    return texts;
  }
  // The question about one channel: heading, label and the question's text.
  static std::string ChannelQuestion(UINT heading, const char* label, UINT question) {
    return Text(heading) + "\n" + label + "\n\n" + Text(question);
  }
  // Whether a painted pixel shows the colour: the window picture keeps fewer bits per component.
  static bool Shows(COLORREF pixel, COLORREF colour) {
    auto near = [](int a, int b) { return a - b <= 8 && b - a <= 8; };
    return near(GetRValue(pixel), GetRValue(colour)) && near(GetGValue(pixel), GetGValue(colour)) &&
           near(GetBValue(pixel), GetBValue(colour));
  }
  // The pixels of the colour sample as the dialog paints it.
  static std::vector<COLORREF> SamplePixels(uitest::DialogDriver& d) {
    uitest::PumpMessages();
    CRect sample;
    ::GetWindowRect(Item(d, IDC_RECMTG_COLORSAMPLE), &sample);
    CWnd::FromHandle(d.Handle())->ScreenToClient(&sample);
    const CPoint topLeft = sample.TopLeft(), bottomRight = sample.BottomRight();
    const uitest::WindowPicture picture = uitest::GrabWindow(d.Handle());
    std::vector<COLORREF> pixels;
    for (int y = topLeft.y; y < bottomRight.y; ++y)
      for (int x = topLeft.x; x < bottomRight.x; ++x) pixels.push_back(picture.At(x, y));
    return pixels;
  }

  KvtAssertHook m_previousHook = nullptr;
  CWinApp m_app{kApp};
  CPhysicalMontage m_physical{"Kopf", 1};
  CRecordingMontage* m_montage = nullptr;
  std::vector<Asked> m_asked;
};

}  // namespace recmtgtest
