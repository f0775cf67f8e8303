// The display-montage editor's default montages: every recording channel re-referenced to one electrode or
// macro, or every recording channel copied as it is.
#include "archivist/montage/editreformmtgdlg.h"
#include "archivist/montage/selectdlg.h"
#include "archivist/storage/archivistmodule.h"
#include "platform/base/coll_ob.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace {

constexpr UINT kEditReformMtgDefaultAskReplaceChannels = 22333;
constexpr UINT kDefaultName = 22334;
constexpr UINT kChoiceTitle = 22336;
constexpr UINT kNotReferenced = 22352;

}  // namespace

void CEditReformatedMontageDialog::OnCreateDefault() {
  const CRecordingMontage* recording = m_pWorking->GetRecordingMontage();
  if (!recording || recording->GetNumChannels() == 0) return;
  if (m_channels.GetCount() > 0 &&
      AfxMessageBox(ArchivistLoadString(kEditReformMtgDefaultAskReplaceChannels), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The name is given before the choice, so it stays when the choice is cancelled.
  if (MontageNameText().IsEmpty()) m_name.SetWindowText(FreeMontageName(ArchivistLoadString(kDefaultName)));

  CStringList choices;
  for (UINT channel = 0; channel < recording->GetNumChannels(); ++channel) {
    const CString electrode = recording->GetElectrodeName1(channel);
    if (!choices.Find(electrode)) choices.AddTail(electrode);
  }
  for (UINT global = 0; global < m_pWorking->GetNumGlobals(); ++global) {
    const CString macro = m_pWorking->GetGlobalName(global);
    if (!choices.Find(macro)) choices.AddTail(macro);
  }
  CSelRefRecChDlg chooser;
  const CString title = ArchivistLoadString(kChoiceTitle);
  const CString prompt;
  chooser.SetChoices(&title, &prompt, &choices);
  if (chooser.DoModal() != IDOK) return;
  // Empty for "Montage kopieren".
  const CString reference = chooser.GetSelectedText();

  for (UINT channel = m_pWorking->GetNumChannels(); channel > 0; --channel) m_pWorking->DeleteChannel(channel - 1);
  const bool labelIsFormula = m_useFormula.GetCheck() == BST_CHECKED;
  bool partlyFailed = false;
  for (UINT channel = 0; channel < recording->GetNumChannels(); ++channel) {
    const CString electrode = recording->GetElectrodeName1(channel);
    if (!reference.IsEmpty()) {
      CString derivation;
      derivation.Format("%s-%s", electrode.GetString(), reference.GetString());
      if (m_pWorking->AddChannel(derivation, derivation, 0)) continue;
      partlyFailed = true;
    }
    // A copy the recording model refuses is left out without a word.
    m_pWorking->AddChannel(labelIsFormula ? electrode : CString(recording->GetLabel(channel)), electrode, 0);
  }
  if (partlyFailed) AfxMessageBox(ArchivistLoadString(kNotReferenced), MB_OK);

  m_channels.ResetContent();
  ReloadChannels(0);
  ClearEntryFields();
  SetFlagOfChanging();
  OnUpdateButtonsRef();
  OnUpdateAddButtons();
}
