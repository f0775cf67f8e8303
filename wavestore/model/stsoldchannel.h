// The channel reference of groups and events stored before they named their channel by label: an object
// reference to a logical montage (null allowed) followed by a signed WORD channel index.
#pragma once

#include <memory>

#include "platform/base/archive.h"
#include "platform/base/cstring.h"

// Reads both and returns the label of that channel of the montage; empty when the index is negative, the
// montage is null or the index lies outside its channels. An object of another class is reported (unit
// "stsitm"). A montage that this read created goes to `created`: the reader must keep it while the stream
// is read, since later objects of the same stream may refer back to it. One read earlier in the stream (a
// back-reference) belongs to its owner and is left alone.
CString ReadOldMontageChannel(CArchive& ar, short& index, std::unique_ptr<CObject>& created);
