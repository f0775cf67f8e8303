// The photic protocol dialogs of the template editor. CStimuliProtocolDlg ("Photostimulatorprotokoll
// einstellen") edits a copy of a template's protocol list: the protocols by name and the steps of the one
// selected; "Speichern" refuses a protocol without steps, and GetStimuliProtocols then hands the edited list
// back. CProtocolDefinitionDlg asks for the name of a new protocol; CProtocolStepDlg edits one step.
//
// Step values in the dialogs are whole numbers: the frequency 0 ("Aus") or 1 to 63 Hz, the duration 1 to
// 60 s or the manual stop ("Man. Stop"). A manual stop is stored as 120 s; a stored 120 or 3600 is shown as
// the manual stop.
#pragma once

#include "commons/lstboxex.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "workbench/recording/stimuliprotocol.h"

#define IDD_STIMULI_PROTOCOL 16538
#define IDD_PROTOCOL_DEFINITION 16539
#define IDD_PROTOCOL_STEP 16540
#define IDC_PROTOCOL_NAMES 22341
#define IDC_PROTOCOL_NEW 22337
#define IDC_PROTOCOL_DELETE 22343
#define IDC_PROTOCOL_STEPS 22342
#define IDC_STEP_ADD 22338
#define IDC_STEP_INSERT 22339
#define IDC_STEP_EDIT 22349
#define IDC_STEP_REMOVE 22340
#define IDC_PROTOCOL_HELP 22348
#define IDC_PROTOCOL_NAME 22344
#define IDC_PROTOCOL_NAME_HELP 22346
#define IDC_STEP_FREQUENCY 21756
#define IDC_STEP_DURATION 22345
#define IDC_STEP_HELP 22347

// The help of the protocol dialogs: the help button and the help key open "IDD_STIMULIPROTOCOLDEF".
class CStimuliHelpDialog : public CDialog {
 public:
  CStimuliHelpDialog(UINT templateId, int helpButton, CWnd* pParent);

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 private:
  int m_nHelpButton;
};

class CStimuliProtocolDlg : public CStimuliHelpDialog {
 public:
  // Works on a copy of the list.
  CStimuliProtocolDlg(const CStimuliProtocolArray& protocols, CWnd* pParent = nullptr);

  // The working list (the edited one after "Speichern").
  void GetStimuliProtocols(CStimuliProtocolArray& protocols) const { protocols.Copy(m_protocols); }

  // The step list's text of a step.
  static CString StepText(float frequency, UINT duration);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnSelChangeProtocol();
  afx_msg void OnAddProtocol();
  afx_msg void OnDeleteProtocol();
  afx_msg void OnAddStep();
  afx_msg void OnInsertStep();
  afx_msg void OnEditStep();
  afx_msg void OnRemoveStep();
  DECLARE_MESSAGE_MAP()

 private:
  // The selected protocol, null without one.
  CStimuliProtocol* Selected();

  CListBoxEx m_stepList;
  CComboBox m_protocolBox;
  CStimuliProtocolArray m_protocols;
  UINT m_lastFrequency = 0;
  UINT m_lastDuration = 1;
};

class CProtocolDefinitionDlg : public CStimuliHelpDialog {
 public:
  explicit CProtocolDefinitionDlg(CWnd* pParent = nullptr);
  const char* GetProtocolName() const { return m_strName; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  CString m_strName;
};

class CProtocolStepDlg : public CStimuliHelpDialog {
 public:
  // The step shown at the start; a duration of 120 or 3600 shows the manual stop (and the dialog holds 120).
  CProtocolStepDlg(UINT frequency, UINT duration, CWnd* pParent = nullptr);
  UINT GetFrequency() const { return m_nFrequency; }
  UINT GetDuration() const { return m_nDuration; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  CComboBox m_frequencies;
  CComboBox m_durations;
  UINT m_nDuration;
  UINT m_nFrequency;
};
