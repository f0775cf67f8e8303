// A repository plug-in of another class: it answers its class name and makes objects that answer 77.
#include <cstring>

#include "dossier/medinforepository.h"

namespace {

// Every operation answers the same 77, a value the tests can recognise as coming from this class.
class CSecondRepository : public CMedInfoRepository {
 public:
  UINT ExportReport(CLightWeightFileReport*, CLightWeightPatientInfo*, const char*) override { return 77; }
  UINT ImportPatient(CLightWeightPatientInfo*, const char*) override { return 77; }
  UINT RefreshPatientInfo(const char*, CLightWeightPatientInfo*, const char*) override { return 77; }
  int QueryExistFunction(int) override { return 77; }
  UINT ExecuteFunction(int, LONG) override { return 77; }
};

}  // namespace

// Seven bytes are the six letters and the terminator; the caller's buffer must hold at least that
// many.
extern "C" void MIRGetClassName(char* className) { std::memcpy(className, "Second", 7); }

// Takes only the name from the settings, which must not be null, and hands the new object to the
// caller.
extern "C" CMedInfoRepository* MIRCreateMedInfoRepository(CRepositorySettings* settings, char*) {
  auto* repository = new CSecondRepository;
  repository->SetName(settings->m_szRepositoryName);
  return repository;
}
