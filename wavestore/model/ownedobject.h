// Object references read into places that own what they hold (the lists of a montage, of a group, of the
// status file).
#pragma once

#include "platform/base/archive.h"
#include "platform/base/object.h"

// Reads a reference and gives the new object of the class that it stores, or null for a null reference.
// A back-reference (an object read earlier in the stream, which has its owner already) fails with the
// archive's bad-index cause: a damaged stream must not give one object two owners.
CObject* ReadOwnedObject(CArchive& ar, const CRuntimeClass* objectClass);
