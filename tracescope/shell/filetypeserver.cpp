/*
 * Walks two nested COM enumerations: each format's name restarts the type list, and the types go
 * to the visitor as they are read. One status value steers both loops and, on leaving them,
 * decides the return.
 */
#include "tracescope/shell/filetypeserver.h"

#include "bedrock/assertion.h"

namespace {

constexpr char kFileTypeServerUnit[] = "FileTypeServer";

const char* Text(const char* text) { return text ? text : ""; }

}  // namespace

HRESULT ForEachServerFileType(const ServerFileTypeVisitor& visit) {
  CComPtr<IKvtFileFormatList> formats;
  CComPtr<IKvtFileTypeList> types;
  HRESULT result = formats.CoCreateInstance(CLSID_KvtFileFormatList, nullptr, CLSCTX_INPROC_SERVER);
  if (SUCCEEDED(result)) result = types.CoCreateInstance(CLSID_KvtFileTypeList, nullptr, CLSCTX_INPROC_SERVER);
  if (FAILED(result)) return result;
  if (!formats || !types) {
    KVT_ASSERT(FALSE, kFileTypeServerUnit);
    return E_POINTER;
  }
  IMalloc* allocator = nullptr;
  result = CoGetMalloc(MEMCTX_TASK, &allocator);
  if (FAILED(result)) return result;
  result = formats->Reset();
  while (SUCCEEDED(result)) {
    char* name = nullptr;
    char* second = nullptr;
    result = formats->Next(&name, &second, nullptr);
    if (result == S_OK) {
      result = types->Reset(Text(name));
      while (SUCCEEDED(result)) {
        char* description = nullptr;
        char* pattern = nullptr;
        ULONG flags = 0;
        result = types->Next(&description, &pattern, &flags, nullptr);
        if (result == S_OK) visit(Text(second), Text(description), Text(pattern), flags);
        // Freed before the status is tested, so the pass that ends the list or fails also releases
        // what it received; IMalloc::Free ignores null.
        allocator->Free(description);
        allocator->Free(pattern);
        if (result != S_OK) break;
      }
      // The end of a format's types is no failure: the next format follows.
      if (result == S_FALSE) result = S_OK;
    }
    allocator->Free(name);
    allocator->Free(second);
    // Reached with S_FALSE when the formats run out, or with a failure of either list.
    if (result != S_OK) break;
  }
  allocator->Release();
  // S_FALSE, the normal end, becomes S_OK.
  return FAILED(result) ? result : S_OK;
}
