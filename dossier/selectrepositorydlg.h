// The dialog in which the user chooses the repository to exchange with ("Netzdatenbank auswählen"): entry 0
// "KEINE" (none), then the configured repositories in their order.
#pragma once

#include <vector>

#include "dossier/medinforepository.h"
#include "platform/ui/dialog.h"

class CSelectRemoteRepositoryDlg : public CDialog {
 public:
  enum { IDD = 101 };
  CSelectRemoteRepositoryDlg(const std::vector<CRepositorySettings*>& settings, int initialEntry,
                             CWnd* parent = nullptr);

  // Runs the dialog from Dossier's own template. -1 when the template is missing.
  INT_PTR DoModal() override;
  // After OK the entry selected in the list; after Cancel the initial entry.
  int GetChosenEntry() const { return m_nChosen; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  const std::vector<CRepositorySettings*>& m_settings;
  int m_nChosen;
};
