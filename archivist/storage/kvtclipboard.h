// Objects through the clipboard: an object is put there as the object stream of its class, under a
// registered format named after its run-time class and again under the format of each base class, so that
// a program of the suite that asks for a montage, or for any object, finds it.
//
// The caller opens the clipboard around each call (and empties it before KvtSetClipboardData); the
// functions run on the thread that opened it.
#pragma once

#include "platform/base/object.h"
#include "platform/base/types.h"

// The registered clipboard format named exactly like the class; registered once per process and then taken
// from a cache. Any process that registers the name gets the same number.
UINT KvtGetClipboardFormat(const CRuntimeClass* runtimeClass);

// Puts the object's stream on the clipboard under the format of its class and of every base class up to
// CObject, each format with its own block. Non-zero on success; 0 when the object cannot be written (nothing
// is put on the clipboard then) or the clipboard refuses a block (the formats set before stay).
int KvtSetClipboardData(const CObject* object);

// The object offered under the class's format, read from its stream; the caller owns it. Null when the
// format is not there, the clipboard gives no data, the stream is damaged, or the stream names a class that
// is not runtimeClass or derived from it. The clipboard keeps its data: a second call reads a second object.
CObject* KvtGetClipboardData(const CRuntimeClass* runtimeClass);
