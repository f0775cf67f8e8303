// What the tests of the recording template editor share: a template of a mode on a set and montage, the
// editor run on it through the UI test driver, the sets' channels and the refusal of the processor set-up.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "archivist/catalog/records/patient.h"
#include "caltest.h"
#include "dialogtest.h"
#include "platform/base/coll_ob.h"
#include "platform/ui/testdriver.h"
#include "texttest.h"
#include "workbench/recording/rectemplate.h"
#include "workbench/recording/rectemplateeditdlg.h"

namespace rtetest {

inline constexpr char kNoRight[] =
    "Sie sind nicht berechtigt, Prozessoreinstellungen zu \xE4ndern. Um die Prozessoreinstellungen anzuzeigen, "
    "zeigen Sie die Aufnahmevorlage-Ansicht oder Standard Log f\xFCr Details an.";

inline std::vector<caltest::Channel> TwoChannels() { return {{"C3", "A2", 1, 1}, {"O1", "A1", 1, 1}}; }

// A template of the mode named so, with its full path in the template folder, on the set and montage.
inline std::unique_ptr<CRecordingTemplate> Template(const char* name, UINT mode, const char* set = "Set1",
                                                    const char* recording = "Mtg") {
  auto t = std::make_unique<CRecordingTemplate>(name);
  t->SetQuilmaraMode(mode);
  t->SetToDefault();
  t->SetTemplateFullPath((std::string(KvtGetUserPath()) + name + (std::string(name).ends_with(".TEM") ? "" : ".TEM")).c_str());
  t->SetPhysicalMontage(set);
  t->SetRecordingMontage(recording);
  t->SetCalibrationFileName(CRecordingTemplate::kCalibrateEveryRecording);
  return t;
}

using EditorScript = std::function<void(uitest::DialogDriver&, CRecTemplateEditDialog&)>;

// Runs the editor on the template, the catalogue's sets and the patient's, in the layout of the template's
// mode (or the layout given); the dialog's result.
inline INT_PTR RunEditorOn(CRecordingTemplate& t, CPatient& patient, CObArray& db, CObArray& pt,
                           const wbtest::Texts& templateNames, const wbtest::Texts& studyTypes,
                           const EditorScript& script, int readOnly = 0, int dbLess = 0, UINT layout = 0) {
  CStringArray names, types;
  wbtest::Fill(names, templateNames);
  wbtest::Fill(types, studyTypes);
  const UINT id = layout ? layout : CRecTemplateEditDialog::GetResourceID(t.GetQuilmaraMode());
  CRecTemplateEditDialog editor(nullptr, &t, &patient, nullptr, &db, &pt, names, types, id, dbLess, readOnly, "");
  return wbtest::RunDialog(editor, id, [&](uitest::DialogDriver& d) { script(d, editor); });
}

}  // namespace rtetest
