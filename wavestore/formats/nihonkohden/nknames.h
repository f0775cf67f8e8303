// Electrode names of Nihon Kohden recordings: the EEG-2100 name table (codes 0 to 77) and the EEG-1100
// name table (codes 0 to 255), which the Nihon Kohden software on the workstation can rename through its
// registry settings and the recording's ".21E" file.
//
// The EEG-1100 table belongs to the calling thread: the file-open dialog probes recordings on a worker
// thread, and a table shared by the process would let such a probe change the names of a conversion running
// on the main thread. Its names are empty until the thread's first fill. Names keep at most 8 characters,
// the electrode-name limit of the recording model; longer ones are cut.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CRecordingMontage;

namespace nkfmt {

constexpr UINT kNames1100 = 256;
constexpr UINT kNames2100 = 78;
constexpr int kElectrodeNameChars = 8;

// The built-in name of an EEG-1100 electrode code; null for a code of 256 or more.
CString BuiltInName1100(UINT code);
// The EEG-2100 name of a code; empty for a code of 78 or more.
CString Name2100(UINT code);

// The calling thread's EEG-1100 name of a code; null for a code of 256 or more. The text stays valid until
// the thread's next fill.
LPCSTR GetElectrodeName1100(UINT code);

// Fills the calling thread's EEG-1100 table: the built-in names, replaced by the user names of the registry
// key "Software\NFX\EEG-1100\SET1\OPTSET" of the current user (values "ELECTRODE_NAME_USER000" to "...255"),
// replaced by the names of section "ELECTRODE" of base path + ".21E" (keys "0000" to "0255"; a name that
// begins with neither a letter nor "$" gets "C~" before it). A code that neither the registry nor
// "ELECTRODE" names takes the name of its key in section "REFERENCE" (same rule), when no other code of the
// finished table has that name; a file without the section is a normal file and logs nothing for it. The
// ".21E" file is read from a copy in the
// user's private temporary folder (named for the process and the thread, deleted afterwards), or in place
// when it cannot be copied; nothing is written elsewhere. Each failure appends a line feed and its message
// to `log` (when given). 1 when every source was read completely, else 0.
int QueryElectrodeNames1100(LPCSTR basePath, CString* log);

// Turns the montage patterns 1 to 36 of the registry key "Software\NFX\EEG-1100\SET1" (values
// "PATTERN_TABLEpp.NAME", ".DISP", ".G1" and ".G2": name, shown traces and the electrode codes of each
// trace's two electrodes) into reformatted montages of `montage`, one channel "first - second" per shown
// trace whose two electrodes are first electrodes of the montage's channels (compared without regard to
// case). A pattern whose values cannot all be read is skipped; one with a trace that cannot be added keeps
// the channels added so far. With `queryNames` the name table is filled first. The log of every step goes
// to "NKOpen.LOG" in the user's template folder, replaced each time. 0 when the key cannot be opened.
int ImportReformatMontages1100(LPCSTR basePath, CRecordingMontage* montage, int queryNames);

}  // namespace nkfmt
