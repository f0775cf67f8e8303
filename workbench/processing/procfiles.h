// The files a processor may be set up with, as the processor set-up dialog and the processor list offer
// them: general settings files (".sng" files of the processor's folder below the processor settings path
// that the processor accepts) and additional parameter files (catalogue files of type "SXT").
#pragma once

#include <functional>

#include "platform/base/cstring.h"
#include "workbench/processing/kvtprocessor.h"

class CFileInfoSet;
class CKorvantaDatabase;

// "<settings path><the folder the processor's static description names>\".
CString PrcSettingsFolder(LPCSTR settingsPath, const tagKVTPROCSTATICSPECS& specs);

// Calls `take` with the full path and the base name (no folder, no extension) of each ".sng" file of the
// folder (ending with "\"), in the order the file system lists them, that the processor accepts
// (CheckGeneralSettingsFile 0) and, for a montage index other than -1, does not refuse for that montage
// (SetParameters with an empty additional file does not answer status 3 or 5).
void PrcListGeneralSettingsFiles(IKvtProcessor* processor, const CString& folder, int montageIndex,
                                 const std::function<void(const CString& path, const CString& name)>& take);

// Restricts the set to the additional parameter files ("SXT"), and to the patient's when the files belong to
// one patient; the values reach the catalogue as parameters.
void PrcFilterParameterFiles(CFileInfoSet& set, bool perPatient, const CString& patientId);

// Calls `take` with the full path and the catalogue description of each additional parameter file of the
// open catalogue (PrcFilterParameterFiles) that has a path and a volume, resolves to a full path
// (CTools::GetFullPathFileNames) and that the processor accepts (CheckParameterFile 0), in the catalogue's
// order.
void PrcListParameterFiles(CKorvantaDatabase& database, IKvtProcessor* processor, bool perPatient,
                           const CString& patientId,
                           const std::function<void(const CString& path, const CString& description)>& take);
