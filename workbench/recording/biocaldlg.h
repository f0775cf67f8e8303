// The bio-calibration set-up of a recording template: CBioCalibrationDialog ("Biokalibrierungsprotokoll
// definieren") edits copies of the template's prompts, in order, and of their annotation colour; "&OK"
// stores both into the template, "&Abbrechen" leaves it as it was. "&Standard" takes the prompts of
// "Biocalibration.Ini" (biocaldefaults.h) and the colour 33023. CEditBioCalDialog ("Biokalibrierung
// Anmerkungsdefinition") asks for one prompt. A prompt never holds a comma: each becomes a blank.
#pragma once

#include "commons/lstboxex.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CPaintDC;
class CRecordingTemplate;

#define IDD_BIOCALIBRATION 29037
#define IDD_EDIT_BIOCALIBRATION 29036
#define IDC_BIOCAL_ADD 29038
#define IDC_BIOCAL_INSERT 29040
#define IDC_BIOCAL_EDIT 29047
#define IDC_BIOCAL_DELETE 29042
#define IDC_BIOCAL_UP 29044
#define IDC_BIOCAL_DOWN 29045
#define IDC_BIOCAL_DEFAULT 29048
#define IDC_BIOCAL_COLOR 23771
#define IDC_BIOCAL_HELP 29046
#define IDC_BIOCAL_LIST 29049
#define IDC_BIOCAL_SAMPLE 23780
#define IDC_BIOCAL_TEXT 23762

class CBioCalibrationDialog : public CDialog {
 public:
  // The template is not owned and must outlive the dialog.
  CBioCalibrationDialog(CWnd* pParent, CRecordingTemplate* recTemplate);

  // The list's items "%d\t%s" of the working prompts, numbered from 1.
  void FillBioCalAnnoList();
  // "&Einfügen...", "B&earbeiten...", "Nach &oben" and "Nach unten" act on exactly one selected item,
  // "&Löschen" on one or more.
  void UpdateButtons();
  // Edits the current item's prompt (29017 without one).
  void EditBioCalib();
  // Fills the colour sample with the working colour, framed black.
  void UpdateColorSample(CPaintDC* dc);

  const CStringArray& Texts() const { return m_texts; }
  COLORREF Color() const { return m_color; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnPaint();
  afx_msg void OnAddBioCalib();
  afx_msg void OnInsertBioCalib();
  afx_msg void OnEditBioCalib() { EditBioCalib(); }
  afx_msg void OnDeleteBioCalib();
  afx_msg void OnUpBioCalib();
  afx_msg void OnDownBioCalib();
  afx_msg void OnDefaultBioCalib();
  afx_msg void OnSetColor();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 private:
  // The current item (CListBoxEx::GetCurrentItem); -1, after message 29017, without one.
  int CurrentOrReport();
  // Swaps the current prompt with its neighbour `step` away, when there is one.
  void Move(int step);
  // The list refilled with only the item selected.
  void ShowSelected(int item);

  CListBoxEx m_list;
  CRect m_sample;
  CRecordingTemplate* m_pTemplate;
  CStringArray m_texts;
  COLORREF m_color;
};

class CEditBioCalDialog : public CDialog {
 public:
  explicit CEditBioCalDialog(CWnd* pParent = nullptr);
  CEditBioCalDialog(const CString& text, CWnd* pParent = nullptr);

  // The text with its leading and trailing blanks removed.
  CString GetAnnotation() const { return m_strText; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  CEdit m_edit;
  CString m_strText;
};
