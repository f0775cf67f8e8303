// A medical-information repository served from a patient file, for the exchange library's router.
//
// The location string names the patient file, in the private-profile format:
//   [Repository]  ExportFolder=<folder that receives exported reports>
//   [<patient id>]  LastName=, FirstName=, BirthDate=, Sex= (0 unknown, 1 male, 2 female), Address=, City=,
//                   Zip=, Country=, Comment=, Height=, Weight= (metres and kilograms)
// ImportPatient and RefreshPatientInfo take the patient id as their text. ExportReport copies the report's
// contents file into the export folder as "<report name><report type>" (a name that would leave the folder
// is refused) and records it under [Exports] in the patient file.
// Results: 0 done, 1 patient or function unknown, 2 the file or folder cannot be used, 3 refused settings.
#include <charconv>
#include <cstring>
#include <string>

#include "dossier/medinforepository.h"
#include "platform/base/cstring.h"
#include "platform/base/filesystem.h"
#include "platform/base/privateprofile.h"

namespace {

const char kClassName[] = "MIRStandIn";
const int kCountPatients = 1;  // ExecuteFunction: the number of patients in the file

std::string Profile(const std::string& file, const char* section, const char* key) {
  char value[1024] = {};
  GetPrivateProfileString(section, key, "", value, sizeof value, file.c_str());
  return value;
}

// Numbers in the file are written in the "C" convention, whatever the user's locale.
double Number(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

class CStandInRepository : public CMedInfoRepository {
 public:
  UINT ExportReport(CLightWeightFileReport* report, CLightWeightPatientInfo* patient, const char*) override {
    if (!report) return 1;
    const auto* bytes = reinterpret_cast<const char*>(report);
    const std::string name(bytes + 512, strnlen(bytes + 512, 256));
    const std::string type(bytes + 768, strnlen(bytes + 768, 256));
    const std::string contents(bytes + 1024, strnlen(bytes + 1024, 256));
    const std::string target = name + type;
    if (name.empty() || target.find_first_of("/\\") != std::string::npos || target == "." || target == "..") {
      return 1;
    }
    const std::string folder = Profile(File(), "Repository", "ExportFolder");
    if (folder.empty() || !CopyFile(contents.c_str(), (folder + "/" + target).c_str(), FALSE)) return 2;
    const std::string owner = patient ? patient->GetPatientId1() : "";
    WritePrivateProfileString("Exports", target.c_str(), owner.c_str(), File().c_str());
    return 0;
  }

  UINT ImportPatient(CLightWeightPatientInfo* patient, const char* id) override {
    if (!patient || !id || !*id) return 1;
    const std::string file = File();
    const std::string last = Profile(file, id, "LastName");
    if (last.empty()) return 1;
    patient->SetPatientId1(id);
    patient->SetLastName(last.c_str());
    patient->SetFirstName(Profile(file, id, "FirstName").c_str());
    patient->SetBirthDate(Profile(file, id, "BirthDate").c_str());
    patient->SetAddress(Profile(file, id, "Address").c_str());
    patient->SetCity(Profile(file, id, "City").c_str());
    patient->SetZip(Profile(file, id, "Zip").c_str());
    patient->SetCountry(Profile(file, id, "Country").c_str());
    patient->SetComment(Profile(file, id, "Comment").c_str());
    patient->SetSex(static_cast<UINT>(GetPrivateProfileInt(id, "Sex", 0, file.c_str())));
    patient->SetHeight(Number(Profile(file, id, "Height")));
    patient->SetWeight(Number(Profile(file, id, "Weight")));
    patient->SetUnitSystemCode(1);
    return 0;
  }

  UINT RefreshPatientInfo(const char* id, CLightWeightPatientInfo* patient, const char*) override {
    return ImportPatient(patient, id);
  }

  int QueryExistFunction(int function) override { return function == kCountPatients ? 1 : 0; }

  UINT ExecuteFunction(int function, LONG) override {
    if (function != kCountPatients) return 1;
    char names[8192] = {};
    const DWORD length = GetPrivateProfileSectionNames(names, sizeof names, File().c_str());
    UINT count = 0;
    for (DWORD at = 0; at < length && names[at]; at += static_cast<DWORD>(std::strlen(names + at)) + 1) {
      const CString section(names + at);
      if (section.CompareNoCase("Repository") != 0 && section.CompareNoCase("Exports") != 0) ++count;
    }
    return count;
  }

 private:
  std::string File() {
    char location[256] = {};
    GetLocationString(location);
    return std::string(location, strnlen(location, sizeof location));
  }
};

}  // namespace

extern "C" void MIRGetClassName(char* className) {
  std::memcpy(className, kClassName, sizeof kClassName);
}

// The router hands over the settings record and the address of its location string, which must be the
// record's field at offset 768; anything else means the caller does not speak this contract.
extern "C" CMedInfoRepository* MIRCreateMedInfoRepository(CRepositorySettings* settings, char* location) {
  if (!settings || location != reinterpret_cast<char*>(settings) + 768) return nullptr;
  if (std::strcmp(reinterpret_cast<char*>(settings) + 256, kClassName) != 0) return nullptr;
  auto* repository = new CStandInRepository;
  repository->SetName(reinterpret_cast<char*>(settings));
  repository->SetLocationString(location);
  return repository;
}
