// The contract between the exchange library and the repository plug-ins: the settings record each plug-in
// receives, the base class of the repository objects it creates, and its two exported entry points.
//
// Plug-ins are separately built shared libraries named "MIR*.so" in the folder their settings name. They are
// built against this header with the same compiler, so the object layout and the order of the virtual
// operations below (the destructor first, then the declaration order) are the contract: never reorder,
// insert or remove an operation. Texts are Windows-1252, zero-terminated.
#pragma once

#include <cstddef>

#include "dossier/lightweightinfo.h"
#include "platform/base/types.h"

// One configured repository as read from the registry, 1024 bytes, handed to the plug-in as it is.
struct CRepositorySettings {
  char m_szRepositoryName[256];  // offset 0: "Repository Name"
  char m_szClassName[256];       // offset 256: "Class Name", the name the plug-in reports for itself
  char m_szClassPath[256];       // offset 512: "Class Path", the folder holding the plug-in modules
  char m_szLocationString[256];  // offset 768: "Location String", what the plug-in makes of it is its own
};
static_assert(sizeof(CRepositorySettings) == 1024);
static_assert(offsetof(CRepositorySettings, m_szClassName) == 256);
static_assert(offsetof(CRepositorySettings, m_szClassPath) == 512);
static_assert(offsetof(CRepositorySettings, m_szLocationString) == 768);

class CMedInfoRepository {
 public:
  // Both leave name and location empty; plug-ins set them with SetName and SetLocationString.
  CMedInfoRepository();
  CMedInfoRepository(const char* name, const char* location);
  CMedInfoRepository(const CMedInfoRepository& other);
  CMedInfoRepository& operator=(const CMedInfoRepository& other);

  virtual ~CMedInfoRepository();
  // A null text changes nothing; a longer text is cut to 255 characters.
  virtual void SetLocationString(const char* text);
  virtual void SetName(const char* text);
  // Copies the location (at most 256 bytes with its terminator) into `buffer`.
  virtual void GetLocationString(char* buffer);
  virtual int HasInfoPending();
  virtual UINT ExportReport(CLightWeightFileReport* report, CLightWeightPatientInfo* patient,
                            const char* text) = 0;
  virtual UINT ImportPatient(CLightWeightPatientInfo* patient, const char* text) = 0;
  // Copies the name (at most 256 bytes with its terminator) into `buffer`; returns the object's own name.
  virtual char* GetName(char* buffer);
  virtual UINT RefreshPatientInfo(const char* text, CLightWeightPatientInfo* patient, const char* text2) = 0;
  virtual int QueryExistFunction(int function) = 0;
  virtual UINT ExecuteFunction(int function, LONG argument) = 0;

 protected:
  char m_szName[256];
  char m_szLocation[256];
};

// The plug-ins' entry points, looked up by these names.
// MIRGetClassName writes the plug-in's class name into a zero-filled 256-byte buffer.
using MIRGetClassNameProc = void (*)(char* className);
// MIRCreateMedInfoRepository returns a new repository object for the settings (the caller owns it and
// deletes it through its virtual destructor), or null. `location` is the settings' location string.
using MIRCreateMedInfoRepositoryProc = CMedInfoRepository* (*)(CRepositorySettings* settings, char* location);
