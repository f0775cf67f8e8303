// CDlgDedModBpos (195, "Zugeteiltes Kurven Setup: Körperposition"): the settings of a body-position graph:
// its name, where the positions come from (the sleep-stage epoch markers' properties, a body-position
// channel of the recording montage, or a body-position event group), whether a channel's value is taken
// over the stage epoch, and its colour. A source counts only while its button is enabled: the markers need
// sleep staging, the channel a "POS" channel, the group a body-position group. The rules of the
// dedicated-module dialogs (dedmodulerules.h) hold.
#pragma once

#include "liveplot/dialogs/colorboxlp.h"
#include "liveplot/dialogs/dedmodulerules.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CSigFileManager;

class CDlgDedModBpos : public CDialog {
 public:
  enum { IDD = 195 };
  enum {
    kName = 1225,
    kMarkers = 1230,
    kChannel = 1226,
    kChannels = 1228,
    kOverStageEpoch = 1233,
    kEvent = 1227,
    kEvents = 1229,
    kSwatch = 1124,
    kSetColor = 1087,
    kHelp = 1274
  };
  // The sources as stored.
  enum { kSourceChannel = 0, kSourceEvent = 1, kSourceMarkers = 2 };

  CDlgDedModBpos(CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name, int source,
                 int channel, int overStageEpoch, int eventGroup, COLORREF color);

  CString GetGraphName() const { return m_strName; }
  int GetSource() const { return m_nSource; }
  int GetChannel() const { return m_nChannel; }
  CString GetChannelName() const { return m_strChannelName; }
  int GetOverStageEpoch() const { return m_bOverStageEpoch; }
  // The group index of the chosen event-group entry (-1 when none).
  int GetEvent() const;
  CString GetEventName() const { return m_strEventName; }
  COLORREF GetColor() const { return m_crColor; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClose();
  afx_msg void OnChannelSource();
  afx_msg void OnEventSource();
  afx_msg void OnMarkerSource();
  afx_msg void OnSetColor();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  void Enable(int id, BOOL enable);
  bool HasStaging() const;

  lpdialogs::CDedModuleRules m_rules;
  CSigFileManager* m_pManager;
  CString m_strName;
  int m_nSource;
  int m_nChannel;
  CString m_strChannelName;
  int m_bOverStageEpoch;
  int m_nSelectedEvent = -1;
  CString m_strEventName;
  int m_nEventGroup;
  COLORREF m_crColor;
  COLORREF m_crInitial;
  // The body-position channels' numbers and the groups' names and indexes (the manager's arrays).
  int m_nChannels = 0;
  int* m_pChannels = nullptr;
  int m_nGroups = 0;
  CString* m_pGroupNames = nullptr;
  int* m_pGroupIndexes = nullptr;
  CColorBoxLP m_swatch;
  CComboBox m_channels;
  CComboBox m_events;
};
