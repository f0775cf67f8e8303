/*
 * Makes trend modules from a numeric type code, either blank or as a copy of an existing one. Both
 * entry points clear the output pointer first and switch over the same eight codes, so a new kind
 * needs a case in each. Copying asks the source for its code, then confirms by a cast that the
 * object is of the matching class before taking its settings.
 */
#include "liveplot/modules/modulefactory.h"

#include <memory>
#include <new>

#include "liveplot/modules/dedmodulebpos.h"
#include "liveplot/modules/dedmodulecdspectra.h"
#include "liveplot/modules/dedmodulecfm.h"
#include "liveplot/modules/dedmodulecpap.h"
#include "liveplot/modules/dedmoduleecg.h"
#include "liveplot/modules/dedmodulehyp.h"
#include "liveplot/modules/dedmodulewavepower.h"
#include "liveplot/modules/stdmodule.h"

namespace {

// The copy of a module of class Kind: null when the source is of another class.
template <class Kind>
CModule* CopyOf(CModule& source) {
  // The cast catches a type code that disagrees with the object's class; a class derived from Kind
  // would pass and be copied as a plain Kind.
  auto* from = dynamic_cast<Kind*>(&source);
  if (!from) return nullptr;
  auto* copy = new (std::nothrow) Kind;
  if (copy) copy->CopySettings(*from);
  return copy;
}

}  // namespace

int CreateModule(CModule** module, UINT type) {
  *module = nullptr;
  switch (type) {
    case kModuleStandard: *module = new (std::nothrow) CStdModule; break;
    case kModuleHypnogram: *module = new (std::nothrow) CDedModuleHyp; break;
    case kModuleHeartRate: *module = new (std::nothrow) CDedModuleECG; break;
    case kModuleBodyPosition: *module = new (std::nothrow) CDedModuleBpos; break;
    case kModulePap: *module = new (std::nothrow) CDedModuleCPAP; break;
    case kModuleSpectral: *module = new (std::nothrow) CDedModuleSpectral; break;
    case kModuleCfm: *module = new (std::nothrow) CDedModuleCFM; break;
    case kModuleCdsa: *module = new (std::nothrow) CDedModuleCDSpectra; break;
    default: return 1;
  }
  // Tells only that the code was known: after a failed allocation *module is null here too.
  return 0;
}

int CopyModule(CModule& source, CModule** copy) {
  *copy = nullptr;
  int type = -1, montage = 0, channel = 0;
  if (source.GetTypeAndSource(&type, &montage, &channel) != 0) return 1;
  switch (type) {
    case kModuleStandard: *copy = CopyOf<CStdModule>(source); break;
    case kModuleHypnogram: *copy = CopyOf<CDedModuleHyp>(source); break;
    case kModuleHeartRate: *copy = CopyOf<CDedModuleECG>(source); break;
    case kModuleBodyPosition: *copy = CopyOf<CDedModuleBpos>(source); break;
    case kModulePap: *copy = CopyOf<CDedModuleCPAP>(source); break;
    case kModuleSpectral: *copy = CopyOf<CDedModuleSpectral>(source); break;
    case kModuleCfm: *copy = CopyOf<CDedModuleCFM>(source); break;
    case kModuleCdsa: *copy = CopyOf<CDedModuleCDSpectra>(source); break;
    default: break;
  }
  // Unlike in CreateModule, a failed allocation also gives 1, the same as an unknown code or a
  // class mismatch.
  return *copy ? 0 : 1;
}
