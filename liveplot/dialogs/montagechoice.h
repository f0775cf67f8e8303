// The montage and channel lists of the settings dialogs that take a channel of a montage: the montages in
// the recording manager's numbering (0 the recording montage, n the reformatted montage n - 1), and the
// name a graph gets after its channel. Main thread only.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CComboBox;
class CSigFileManager;

namespace lpdialogs {

// Fills the list with the manager's montages and chooses the montage, or the first when it is none of them.
void ShowMontages(CComboBox& list, CSigFileManager* manager, int montage);
// The chosen entry's text (empty when none is chosen).
CString ChosenText(CComboBox& list);
// The type name (the string of the id), a blank and the chosen channel's text.
CString NamedAfterChannel(UINT typeName, CComboBox& channels);

}  // namespace lpdialogs
