/*
 * Scopes raise and lower a per-thread depth that the query tests.
 */
#include "platform/base/modalloop.h"

namespace platform {

namespace {
// A plain flag would clear when an inner loop ended.
thread_local int t_modalLoops = 0;
}

ModalLoopScope::ModalLoopScope() { ++t_modalLoops; }
ModalLoopScope::~ModalLoopScope() { --t_modalLoops; }

BOOL IsModalLoopActive() { return t_modalLoops > 0 ? TRUE : FALSE; }

}  // namespace platform
