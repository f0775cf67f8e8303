/*
 * Opens the template editor on a stored template and reports whether the user confirmed or
 * cancelled. EditTemplate reads the options, loads the template, collects the electrode sets and
 * study types from the catalogue unless told not to, adds the names of the existing templates and
 * hands it all to the dialog. The dialog gets pointers to the template and the set arrays, so
 * these are locals that outlive it.
 */
#include "templateedit.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/studytype.h"
#include "commons/commonsutil.h"
#include "platform/base/coll_ob.h"
#include "platform/base/encoding.h"
#include "platform/base/filesystem.h"
#include "workbench/recording/rectemplate.h"
#include "workbench/recording/rectemplateeditdlg.h"

namespace recorderstandin {

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

void Print(const char* field, const CString& value) {
  std::printf("%s: %s\n", field, platform::Cp1252ToUtf8(value.GetString()).c_str());
  std::fflush(stdout);
}

// The catalogue's electrode sets (the whole catalogue's, not a patient's), owned by the object.
struct ElectrodeSets {
  CObArray* sets = nullptr;
  ~ElectrodeSets() {
    // The array doesn't delete its elements, so they go first. The pointer stays null when the
    // catalogue isn't read.
    if (!sets) return;
    for (INT_PTR i = 0; i < sets->GetSize(); ++i) delete sets->GetAt(i);
    delete sets;
  }
};

// The study types the catalogue lists.
void ReadStudyTypes(CKorvantaDatabase& catalogue, CStringArray& types) {
  CStudyTypeInfoSet set(&catalogue);
  if (!set.OpenSet()) return;
  // An empty record set is at its beginning and its end at once, so the loop doesn't run for it.
  for (; !set.IsBOF() && !set.IsEOF(); set.MoveNext()) {
    CStudyTypeInfo type;
    set.Retrieve(&type);
    types.Add(type.GetStudyType());
  }
  set.Close();
}

// The names of the templates in the template folder, without ".TEM".
void ReadTemplateNames(CStringArray& names) {
  CFileFind find;
  BOOL more = find.FindFile(CString(KvtGetUserPath()) + "*.TEM");
  while (more) {
    // FindNextFile must run before the entry's name can be read, and it returns FALSE on the last
    // entry, which is still valid. Hence the name is added after the call, without testing "more"
    // first.
    more = find.FindNextFile();
    if (!find.IsDirectory()) names.Add(find.GetFileTitle());
  }
  find.Close();
}

}  // namespace

CString TemplatePath(const std::string& name) {
  CString path;
  // No separator is put in, so the folder must end with one: the name "Night" gives the folder
  // followed by "Night.TEM".
  path.Format("%s%s.%s", KvtGetUserPath(), name.c_str(), "TEM");
  return path;
}

int EditTemplate(const std::vector<std::string>& args) {
  // A first argument beginning with a dash is taken as a forgotten name, not as a template.
  if (args.empty() || args[0].empty() || args[0][0] == '-') return kUsage;
  const std::string& name = args[0];
  UINT layout = CRecTemplateEditDialog::GetResourceID();
  bool withCatalogue = true;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--no-database") {
      withCatalogue = false;
    } else if (args[i] == "--mode" && i + 1 < args.size()) {
      char* end = nullptr;
      const unsigned long mode = std::strtoul(args[i + 1].c_str(), &end, 10);
      if (args[i + 1].empty() || *end != '\0') return kUsage;
      // The mode chooses only the dialog's layout; the loaded template's own mode isn't changed
      // here.
      layout = CRecTemplateEditDialog::GetResourceID(static_cast<UINT>(mode));
      ++i;
    } else {
      return kUsage;
    }
  }

  CRecordingTemplate t(name.c_str());
  t.SetTemplateFullPath(TemplatePath(name));
  if (!t.LoadFromDisk()) {
    std::fprintf(stderr, "cannot read %s\n", platform::Cp1252ToUtf8(t.GetTemplateFullPath().GetString()).c_str());
    return kFailed;
  }
  // Declared outside the block below, because the sets must outlive the catalogue object and serve
  // the dialog. Its destructor also frees them on an early return.
  ElectrodeSets database;
  CStringArray studyTypes;
  if (withCatalogue) {
    CKorvantaDatabase catalogue;
    if (!catalogue.OpenDb(nullptr, 0, 0, 0) || !catalogue.GetPhysicalMontageList(nullptr, database.sets)) {
      std::fprintf(stderr, "cannot read the catalogue's electrode sets\n");
      return kFailed;
    }
    ReadStudyTypes(catalogue, studyTypes);
  }
  // Takes the place of the catalogue's sets when they weren't read, so the dialog gets an empty
  // array instead of a null pointer.
  CObArray noSets;
  CObArray patientSets;
  CStringArray names;
  ReadTemplateNames(names);
  CRecTemplateEditDialog editor(nullptr, &t, nullptr, nullptr, database.sets ? database.sets : &noSets, &patientSets,
                                names, studyTypes, layout, withCatalogue ? 0 : 1, 0, "");
  const INT_PTR result = editor.DoModal();
  // Cancelling is no failure: both answers end with 0, and only the printed word tells them apart.
  Print(result == IDOK ? "saved" : "cancelled", t.GetTemplateFullPath());
  return 0;
}

}  // namespace recorderstandin
