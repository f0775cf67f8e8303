// CDROToolBar: digital read-outs on a tool bar. The bar has one configuration button (resource 16508; it
// sends the command id its creator gives) and, left of it, one text field per read-out, each over a
// separator widened to the field. A read-out is bound to a channel by its label; Update writes the read-out's
// name with the value of the channel's first sample in a record and its unit (or the body-position name of a
// body-position channel) into the field. The names are read from a profile section ("ReadOutNames", the
// names joined by commas) at creation and written back there when the window is destroyed.
//
// A read-out bound to no channel carries the no-channel name, "<KEINE>" (the catalogue library's string
// 22367 in brackets). A docked bar takes a read-out only while its fields fit into the parent's client
// width less 10 pixels; a floating bar takes any number up to its 64th button (63 read-outs). Read-outs that
// do not fit are dropped silently, a 64th is reported.
//
// CDROToolBarDlg (template 16506) edits the number of read-outs and their channels; CDROEditSingleDlg
// (template 16507) chooses the channel of one read-out. Failed preconditions are reported with the source
// name "DROToolBar" and the bar goes on. Main thread only.
#pragma once

#include "platform/base/coll_ob.h"
#include "platform/base/collections.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/toolbar.h"

class CFmtSigRec;
class CProfile;
class CLogicalMontage;

#define IDR_DROTOOLBAR 16508

// Create takes the bar's own arguments and hides the window's on purpose, as the framework's bars do.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CDROToolBar : public CToolBar {
 public:
  // The trace type of body-position channels, whose values the body-position table names.
  static constexpr UINT kBodyPositionType = 22;
  // The bar's buttons at most, the configuration button included.
  static constexpr int kMaxButtons = 64;
  // The longest read-out name the profile gives: longer ones are cut (a channel's label is far shorter).
  static constexpr int kMaxNameLength = 256;

  // No read-outs, an empty body-position table.
  CDROToolBar();
  // Deletes the read-out fields.
  ~CDROToolBar() override;
  CDROToolBar(const CDROToolBar&) = delete;
  CDROToolBar& operator=(const CDROToolBar&) = delete;

  // The tool bar with its configuration button sending commandId, then the read-outs named in the profile
  // (one no-channel read-out when it names none). 0 when the window or its button cannot be made, or when
  // the profile cannot be opened (the bar then exists without read-outs).
  int Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, UINT commandId, const char* profilePath,
             const char* section);
  // Removes every read-out: back to the configuration button alone.
  void Reset();

  // The montage whose labels, types and units Update reads (not owned); set before Update.
  void SetMontage(const CLogicalMontage* montage) { m_pMontage = montage; }
  const CLogicalMontage* GetMontage() const { return m_pMontage; }

  UINT GetNumReadOuts() const { return static_cast<UINT>(m_strNames.GetSize()); }
  // Reset, then n no-channel read-outs (fewer when the bar runs out of room).
  void SetNumReadOuts(UINT n);
  const char* GetReadOutNameAt(UINT index) const;
  // Renames the read-out; its field shows the name without a value until the next Update.
  void SetReadOutNameAt(UINT index, const char* name);
  // Adds a read-out right of the others when it fits (see above); its field shows "KEINE" until the next
  // Update.
  void AddReadOut(const char* name);
  // Every field from the record: the first channel of the montage whose label equals the read-out's name
  // (ignoring case) gives its sample 0, unit and type; a name without channel shows "<name>: <n/a>".
  void Update(const CFmtSigRec* record);

  // The body-position table: n names and thresholds (new entries empty and 0). The conversion uses five
  // names and the first four thresholds, so a table in use holds at least five entries.
  void SetBposArraySize(int n);
  void SetBposNameAt(UINT index, const char* name);
  void SetBposNominalValAt(UINT index, WORD value);
  // The body-position name of a value: name k for the k-th threshold interval, the empty text when the
  // thresholds do not ascend around the value.
  CString ConvertDROToText(float value) const;

  // Enables or disables every read-out field.
  void EnableLabels(BOOL enable);

  // The field width a read-out needs on a bar whose font's largest character is maxCharWidth pixels wide:
  // 6 characters for the no-channel name, else (length + 7) characters at 0.8, truncated.
  static int GetNeededWidth(const char* name, int maxCharWidth);
  // The no-channel name, "<KEINE>".
  static CString GetNoChannelName();
  // The read-out names that the profile's section keeps ("ReadOutNames"), as Create takes them: at most the
  // bar's room for read-outs (kMaxButtons - 1; the rest of the list is not taken), each cut to
  // kMaxNameLength characters. Empty when the section names none.
  static void ReadNames(CProfile& profile, const char* section, CStringArray& names);

 protected:
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void SetReadOutValueAt(UINT index, float value, UINT unit, UINT type);
  void ResetReadOutValueAt(UINT index);
  // Reports an index at or above the number of read-outs; true when it is valid.
  bool ValidIndex(UINT index) const;
  // Shows the new size: the bar at its fixed horizontal size (its floating frame with it) and the frame's
  // layout.
  void Relayout(bool stretch);
  // Deletes every field window and object and empties both lists.
  void RemoveFields();

  UINT m_nCommandId = 0;
  CStringArray m_strNames;
  CObArray m_fields;  // CStatic*, owned
  const CLogicalMontage* m_pMontage = nullptr;
  CString m_strProfile;
  CString m_strSection;
  CStringArray m_strBposNames;
  CWordArray m_nBposValues;
};

// "Digitale Anzeigen Konfigurieren": the number of read-outs (1 to 5) and the channel of each. OK rebuilds
// the bar from the list.
class CDROToolBarDlg : public CDialog {
 public:
  enum { IDD = 16506 };
  CDROToolBarDlg(CDROToolBar* bar, CWnd* parent);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSelchangeCount();
  afx_msg void OnEdit();
  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  CDROToolBar* m_pBar;
  CListBox m_lines;
  CComboBox m_counts;
};

// "Zuordung Anzeige <-> Kanal ändern": the channel of one read-out, from the no-channel name and the
// montage's labels.
class CDROEditSingleDlg : public CDialog {
 public:
  enum { IDD = 16507 };
  // number counts from 1.
  CDROEditSingleDlg(UINT number, const char* currentName, const CLogicalMontage* montage, CWnd* parent);
  // The chosen name, after OK.
  const char* GetLabel() const { return m_strLabel; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox m_list;
  UINT m_nNumber;
  CString m_strLabel;
  const CLogicalMontage* m_pMontage;
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
