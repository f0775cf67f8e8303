// The file-type server: an in-process component outside the suite that lists the formats of other makers'
// recordings and, for each format, its file types. Open External builds its filter from it, the
// save-as dialog its list of formats. Texts handed out through char** come from the task allocator and are
// freed by the caller.
#pragma once

#include <functional>

#include "platform/base/com.h"

// The format list. Slots 3 to 6 are operations of the server that the suite never calls.
struct IKvtFileFormatList : IUnknown {
  STDMETHOD(Reserved3)() PURE;
  STDMETHOD(Reserved4)() PURE;
  STDMETHOD(Reserved5)() PURE;
  STDMETHOD(Reserved6)() PURE;
  // Slot 7: starts the list again.
  STDMETHOD(Reset)() PURE;
  // Slot 8: the next format: its name and a second text (the class of its reader). S_FALSE after the last
  // one (both texts null); fetched (may be null) receives the number of formats handed out.
  STDMETHOD(Next)(char** name, char** second, ULONG* fetched) PURE;
};
QM_DEFINE_IID(IKvtFileFormatList, "{A0BF55EF-E97E-11D1-BB8F-00001B4E6868}");

// The type list of one format.
struct IKvtFileTypeList : IUnknown {
  STDMETHOD(Reserved3)() PURE;
  STDMETHOD(Reserved4)() PURE;
  STDMETHOD(Reserved5)() PURE;
  STDMETHOD(Reserved6)() PURE;
  // Slot 7: starts the list of the format of that name.
  STDMETHOD(Reset)(const char* format) PURE;
  // Slot 8: the next type: description, file name pattern ("*.edf") and flags (the value 2: a type that is
  // not offered for opening). S_FALSE after the last one.
  STDMETHOD(Next)(char** description, char** pattern, ULONG* flags, ULONG* fetched) PURE;
};
QM_DEFINE_IID(IKvtFileTypeList, "{A0BF55F1-E97E-11D1-BB8F-00001B4E6868}");

constexpr CLSID CLSID_KvtFileFormatList = platform::GuidFromText("{A0BF55F0-E97E-11D1-BB8F-00001B4E6868}");
constexpr CLSID CLSID_KvtFileTypeList = platform::GuidFromText("{A0BF55F2-E97E-11D1-BB8F-00001B4E6868}");

// One type the server lists: the second text of its format, its description, its file name pattern and its
// flags (never null texts; they live for the call only).
using ServerFileTypeVisitor =
    std::function<void(const char* second, const char* description, const char* pattern, ULONG flags)>;

// Walks every type of every format the server lists, in its order. S_OK once the lists are walked to their
// ends; otherwise the failure that ended the walk (the server missing, a call refused), after the types
// visited before it.
HRESULT ForEachServerFileType(const ServerFileTypeVisitor& visit);
