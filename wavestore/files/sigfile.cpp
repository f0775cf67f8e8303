#include "wavestore/files/sigfile.h"

IMPLEMENT_DYNAMIC(CSigFile, CObject)
