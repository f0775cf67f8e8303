// A module in the plug-in folder that does not say its class name: the router passes over it.
#include "dossier/medinforepository.h"

extern "C" CMedInfoRepository* MIRCreateMedInfoRepository(CRepositorySettings*, char*) { return nullptr; }
