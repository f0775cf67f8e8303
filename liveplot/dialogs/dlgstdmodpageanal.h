// CDlgStdModPageAnal (148, "Standard Diagrammsetup: Analyse (Schritt 2 von 3)"): step 2 of the standard
// graph wizard: what is computed from the source of step 1: event presence, an event count, an event
// duration or a value, each with a sub-panel of its details made anew each time the page becomes active
// (CDlgStdModPageAnalPres 157, CDlgStdModPageAnalCoun 154, CDlgStdModPageAnalDura 155,
// CDlgStdModPageAnalValu 156). The data type that step 1 gave the sheet decides which analyses are offered,
// the recording's sleep staging whether the epoch-based choices are.
//
// Next checks the choices (CheckSelection), stores them and gives analysis type, duration mode and value
// mode to the sheet; Back stores them unchecked and leaves the sheet as it is. A choice counts when its
// button is checked and, for those that can be disabled, enabled; the settings an analysis does not use
// hold their neutral values (-1, 20 seconds for the other unit, 60 seconds for every length). The getters
// (tagSTDANALYSIS) answer what was stored last. Main thread only.
#pragma once

#include <memory>

#include "liveplot/dialogs/dedmodulerules.h"
#include "liveplot/dialogs/stdmodpanel.h"
#include "liveplot/modules/moduledialogs.h"
#include "platform/ui/propsheet.h"

class CSigFileManager;

// The controls the analysis panels share.
namespace stdanal {
enum {
  kWindow = 1102,
  kRefresh = 1104,  // the refresh rate, or the value panel's step length
  kWindowLabel = 1118,
  kRefreshLabel = 1119,
  kStatistic = 1112,        // 1112 to 1114: mean, minimum/maximum, standard deviation
  kWindowStatistic = 1115,  // 1115 to 1117
};
}  // namespace stdanal

class CDlgStdModPageAnalPres : public lpdialogs::CStdModPanel {
 public:
  enum { IDD = 157 };
  CDlgStdModPageAnalPres() : CStdModPanel(IDD) {}
};

class CDlgStdModPageAnalCoun : public lpdialogs::CStdModPanel {
 public:
  enum { IDD = 154 };
  enum {
    kTotal = 1094,
    kAverage = 1095,
    kWindowed = 1096,
    kEpoch = 1097,
    kPerHour = 1098,
    kPerMinute = 1099,
    kPerEpoch = 1100,
    kOther = 1101,
    kOtherSeconds = 1106,
    kOtherLabel = 1159,
    kWindowSeconds = 1160,
    kRefreshSeconds = 1161
  };
  CDlgStdModPageAnalCoun(CSigFileManager* manager, int mode, int unit, int unitSeconds, int window, int refresh);

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnTotal();
  afx_msg void OnAverage();
  afx_msg void OnWindowed();
  afx_msg void OnEpoch();
  afx_msg void OnUnit();
  afx_msg void OnOtherUnit();
  DECLARE_MESSAGE_MAP()

 private:
  bool Staged() const;
  void EnableUnits(bool units, bool perEpoch, bool other, bool window);
  CSigFileManager* m_pManager;
  int m_nMode, m_nUnit, m_nUnitSeconds, m_nWindow, m_nRefresh;
};

// What the duration and value panels share: three modes, each enabling its share of the two lengths with
// their labels and of the two groups of statistics; the lengths' edits 1102 and 1104 with "Sekunden" 1159
// and 1160 beside them.
class CStdModModePanel : public lpdialogs::CStdModPanel {
 public:
  enum { kWindowSeconds = 1159, kRefreshSeconds = 1160 };
  // What a mode enables: the first statistics (1112 to 1114), the lengths, the second ones (1115 to 1117).
  struct Parts {
    bool statistics, window, windowStatistics;
  };

 protected:
  // The three mode buttons and what each enables; the stored mode, lengths and statistics (mode 1 shows the
  // first, mode 2 the second).
  CStdModModePanel(UINT templateId, const int (&modes)[3], const Parts (&parts)[3], int mode, int window, int refresh,
                   int statistic, int windowStatistic);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // The rule of a mode (0 to 2; another value enables none of the three).
  void ApplyMode(int mode);

 private:
  int m_modes[3];
  Parts m_parts[3];
  int m_nMode, m_nWindow, m_nRefresh, m_nStatistic, m_nWindowStatistic;
};

class CDlgStdModPageAnalDura : public CStdModModePanel {
 public:
  enum { IDD = 155 };
  enum { kSingle = 1121, kAll = 1122, kWindowed = 1123 };
  CDlgStdModPageAnalDura(int mode, int window, int refresh, int statistic, int windowStatistic);
};

class CDlgStdModPageAnalValu : public CStdModModePanel {
 public:
  enum { IDD = 156 };
  enum { kSingle = 1109, kTimeWindow = 1110, kEpochBased = 1111, kStepSeconds = kRefreshSeconds };
  // The data type is the sheet's (0: a channel, which offers no single value).
  CDlgStdModPageAnalValu(CSigFileManager* manager, int dataType, int mode, int window, int step, int windowStatistic,
                         int epochStatistic);

 protected:
  BOOL OnInitDialog() override;

 private:
  CSigFileManager* m_pManager;
  int m_nDataType;
};

class CDlgStdModPageAnal : public CPropertyPage, public tagSTDANALYSIS {
 public:
  enum { IDD = 148 };
  enum { kPresence = 1035, kCount = 1036, kDuration = 1037, kValue = 1038, kHelp = 1218 };
  enum { kAnalysisPresence = 0, kAnalysisCount = 1, kAnalysisDuration = 2, kAnalysisValue = 3 };

  CDlgStdModPageAnal();
  CDlgStdModPageAnal(CSigFileManager* manager, int analysisType, int countMode, int countUnit, int countUnitSeconds,
                     int countWindowLength, int countRefreshRate, int durationMode, int durationWindowLength,
                     int durationRefreshRate, int durationStatistic, int windowDurationStatistic, int valueMode,
                     int valueWindowLength, int valueStepLength, int windowValueStatistic, int epochValueStatistic);
  ~CDlgStdModPageAnal() override;

  // The checks of Next; FALSE after the first failing one's message.
  BOOL CheckSelection();

  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  LRESULT OnWizardBack() override;

 protected:
  void OnCancel() override;
  afx_msg void OnPresence();
  afx_msg void OnCount();
  afx_msg void OnDuration();
  afx_msg void OnValue();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowPanel(int analysis);
  void DestroyPanels();
  // Stores the choices; `checked` for Next, where the epoch-based choices count only when enabled.
  void Store(bool checked);
  bool Refuse(UINT textId);
  // Whether a length text is empty or 0.
  static bool NoLength(const CString& text);
  static bool NoWindow(const CString& window, const CString& step);

  lpdialogs::CDedModuleRules m_rules;
  CSigFileManager* m_pManager;
  std::unique_ptr<CDlgStdModPageAnalPres> m_pPresence;
  std::unique_ptr<CDlgStdModPageAnalCoun> m_pCount;
  std::unique_ptr<CDlgStdModPageAnalDura> m_pDuration;
  std::unique_ptr<CDlgStdModPageAnalValu> m_pValue;
};
