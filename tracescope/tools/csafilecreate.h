// The recording's compressed spectral array file, made from the marked selections of a trace view, and the
// hand-over of a recording to the spectral and coherence programs: the work of the Analysis menu's commands
// "&Create Spectral File", "&Spectra", "Compressed Spectral &Array" and "C&oherence".
//
// A creation asks for the settings in the spectral file set-up dialog (profile section "SPC" of the program
// ini), cuts every selection into continuous stretches at the gaps of the recording's time, feeds their
// formatted records to the spectral factory one by one, writes the spectra it completes into the new file
// pair, attaches the annotations that begin in each spectrum's records, and registers the pair in the
// catalogue as a file of the recording's patient. An existing pair is replaced only once the new one is
// complete: it is written under a temporary name beside the old one and put back whole when the exchange
// fails. Every failure shows its message before the operation answers FALSE.
//
// Everything runs on the main thread; while the spectra are computed, a progress dialog with Cancel shows
// and the thread's messages are handled after every record.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CDspFile;
class CKorvantaDatabase;
class CLogicalMontage;
class CTraceView;
class CVSigFile;

// What the set-up dialog chose for a new spectral file.
struct SpectralFileSetup {
  CString target;  // the full ".SPC" path
  const CLogicalMontage* montage = nullptr;
  std::vector<UINT> channels;  // montage channel numbers, at most 128
  double fftEpoch = 0;         // seconds
  double fftRestart = 0;       // seconds between the starts of consecutive FFT epochs
  UINT overlap = 0;            // per cent
  UINT preprocessing = 0;
  UINT tapering = 0;
  double csaEpoch = 0;    // seconds
  double csaRestart = 0;  // seconds
};

// The spectral file of the view's selections, its settings asked in the set-up dialog. TRUE when a pair was
// created under the dialog's path, which fileName then holds; registered tells whether the catalogue took
// it. A view without selections first asks to select the entire recording.
BOOL CreateSpectralFile(CTraceView& view, CString& fileName, BOOL& registered);
// The creation after the dialog: checks the target, writes the pair and registers it.
BOOL WriteSpectralFile(CTraceView& view, const SpectralFileSetup& setup, BOOL& registered);

// TRUE when no file can be created in the folder of the path.
BOOL IsMediaReadOnly(LPCSTR path);
// The first patient id of the owner of the catalogue's file; FALSE when the file or its patient is unknown.
BOOL GetFilePatientId(CKorvantaDatabase* database, LPCSTR fileId, CString& patientId);
// The catalogue's file instance of the recording at the path; empty without catalogue or entry.
CString GetCatalogueFileInstance(LPCSTR path);

// The records among first..last (records of the file set) where continuous stretches begin: first, and
// every later record whose first sample lies more than 1.5 sample periods after the sample before it. Records
// from the file set's count on are not looked at.
std::vector<int> FindStretchStarts(const CVSigFile& fileSet, int first, int last);
// A selection's samples, first and last, in the file set's numbering.
struct SampleRange {
  LONG first = 0;
  LONG last = 0;
};
std::vector<SampleRange> SelectedSamples(const CDspFile& file);

// The commands of the Analysis menu.
// 32953: the spectral file, then 5088 (registered, with the catalogue's refresh) or 5087.
void CreateSpectralFileCommand(CTraceView& view);
// A new spectral file handed to a program of the program folder through DDE ([open("<path>")] to the service's
// topic "system"), after the catalogue's refresh when the file was registered. The message (OK button) when
// the path cannot be carried by the command (a quotation mark or closing bracket) or the program neither
// answers nor starts.
void HandOverSpectralFile(const CString& path, BOOL registered, LPCSTR programFile, LPCSTR service, UINT message);
// 32954: the spectral file, opened in the spectral program ("spectra", topic "system").
void SpectraCommand(CTraceView& view);
// 32956: the selections' stretches handed to the coherence program through a link file.
void CoherenceCommand(CTraceView& view);
