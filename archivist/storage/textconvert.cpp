/*
 * Both converters build the whole result in a temporary string and copy it out only once it is
 * known to fit, so a failed call leaves the buffer untouched.
 */
#include "archivist/storage/textconvert.h"

#include <cstring>
#include <string>

#include "bedrock/assertion.h"
#include "platform/base/comerror.h"
#include "platform/base/encoding.h"
#include "platform/ui/dialog.h"

namespace {

constexpr char kTextConvertUnit[] = "textconvert";
// The message of DisplayComError is built in a buffer of this many characters.
constexpr size_t kMessageCapacity = 2048;

}  // namespace

HRESULT ConvertToWCHAR(LPCSTR text, WCHAR* buffer, UINT capacity) {
  KVT_ASSERT(text != nullptr && buffer != nullptr, kTextConvertUnit);
  if (!text || !buffer) return E_FAIL;
  const std::u16string wide = platform::Cp1252ToUtf16(text);
  // Equality fails too, because the terminator needs a place: "ABC" takes a capacity of 4, and a
  // capacity of 0 refuses even an empty text.
  if (wide.size() >= capacity) return E_FAIL;
  // The capacity counts wide characters, but memcpy counts bytes.
  std::memcpy(buffer, wide.data(), wide.size() * sizeof(WCHAR));
  buffer[wide.size()] = 0;
  return S_OK;
}

HRESULT ConvertToMBCS(const WCHAR* text, LPSTR buffer, UINT capacity) {
  KVT_ASSERT(text != nullptr && buffer != nullptr, kTextConvertUnit);
  if (!text || !buffer) return E_FAIL;
  const std::string narrow = platform::Utf16ToCp1252(text);
  if (narrow.size() >= capacity) return E_FAIL;
  std::memcpy(buffer, narrow.data(), narrow.size());
  buffer[narrow.size()] = 0;
  return S_OK;
}

void DisplayComError(int show) {
  IErrorInfo* errorInfo = nullptr;
  if (GetErrorInfo(0, &errorInfo) != S_OK || !errorInfo) return;
  BSTR description = nullptr;
  errorInfo->GetDescription(&description);
  errorInfo->Release();
  if (show) {
    // The description stays null when GetDescription supplies none; the box then shows an empty
    // text.
    std::string text = description ? platform::Utf16ToCp1252(std::u16string_view(description, SysStringLen(description)))
                                   : std::string();
    if (text.size() >= kMessageCapacity) text.resize(kMessageCapacity - 1);
    MessageBox(nullptr, text.c_str(), nullptr, MB_ICONERROR);
  }
  // The BSTR belongs to this function even when nothing is shown; SysFreeString accepts null.
  SysFreeString(description);
}
