// The framework core in one include: types, text, run-time classes, exceptions, last error, time, files,
// collections and the object stream.
#pragma once

#include "platform/base/types.h"
#include "platform/base/encoding.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/exceptions.h"
#include "platform/base/lasterror.h"
#include "platform/base/systime.h"
#include "platform/base/file.h"
#include "platform/base/archive.h"
#include "platform/base/collections.h"
#include "platform/base/coll_ob.h"
