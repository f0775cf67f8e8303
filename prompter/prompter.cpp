/*
 * Holds the library's module handle and the process's one message-box builder, made on attach and
 * destroyed on detach.
 */
#include <memory>

#include "platform/base/module.h"
#include "prompter/kvmsgbox.h"
#include "prompter/kvmsgboxbuilder.h"

namespace {

HINSTANCE g_instance = nullptr;
// The process's one builder, from attach to detach.
std::unique_ptr<prompter::CKvMsgBox> g_builder;

BOOL PrompterEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!g_instance) g_instance = instance;
    if (!g_builder) g_builder = std::make_unique<prompter::CKvMsgBox>();
  } else if (reason == DLL_PROCESS_DETACH) {
    g_builder.reset();
  }
  return TRUE;
}

DECLARE_LIBRARY_ENTRY(PrompterEntry);

}  // namespace

HINSTANCE PrompterGetInstance() { return g_instance; }

namespace prompter {

CKvMsgBox& Builder() {
  // Covers a call made while no builder exists, such as before the attach, so the dereference
  // below has an object.
  if (!g_builder) g_builder = std::make_unique<CKvMsgBox>();
  return *g_builder;
}

}  // namespace prompter
