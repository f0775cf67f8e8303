/*
 * Turns a file name into a type name: the folder part is cut off, then either a replacement lookup
 * or Qt's MIME database names the type, and the result is cut to fit the caller's structure. The
 * replacement is shared state under a mutex, and a query copies it before use.
 */
#include "platform/ui/shellinfo.h"

#include <QMimeDatabase>
#include <QMimeType>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/ui/internal/windowinternal.h"

namespace {

std::mutex g_shellInfoMutex;
platform::ui::FileTypeNameLookup g_lookup;

bool MimeDatabaseTypeName(const CString& fileName, CString* typeName) {
  // The file name alone decides; the file need not exist.
  const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(platform::ui::ToToolkitText(fileName));
  if (types.isEmpty()) return false;
  const QString comment = types.first().comment();
  if (comment.isEmpty()) return false;
  *typeName = platform::ui::FromToolkitText(reinterpret_cast<const char16_t*>(comment.utf16()),
                                            static_cast<int>(comment.size()));
  return !typeName->IsEmpty();
}

}  // namespace

DWORD_PTR SHGetFileInfo(LPCSTR path, DWORD, SHFILEINFO* info, UINT infoSize, UINT flags) {
  if (!path || !info || infoSize != sizeof(SHFILEINFO) ||
      flags != (SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES))
    return 0;
  info->szTypeName[0] = 0;
  // The name part only: the folder does not change the type.
  CString name(path);
  // The later of the two separators counts and -1 means none: in "C:\Docs\a.doc" it is 7, leaving
  // "a.doc".
  const int separator = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
  if (separator >= 0) name = name.Mid(separator + 1);
  platform::ui::FileTypeNameLookup lookup;
  {
    std::lock_guard<std::mutex> lock(g_shellInfoMutex);
    // Copied so that the lookup runs without the lock; one that called SetFileTypeNameLookup would
    // otherwise deadlock.
    lookup = g_lookup;
  }
  CString typeName;
  const bool known = lookup ? lookup(name, &typeName) : MimeDatabaseTypeName(name, &typeName);
  // A lookup that answers true with an empty name counts as unknown.
  if (!known || typeName.IsEmpty()) return 0;
  const size_t length = std::min(static_cast<size_t>(typeName.GetLength()), sizeof info->szTypeName - 1);
  std::memcpy(info->szTypeName, static_cast<LPCSTR>(typeName), length);
  info->szTypeName[length] = 0;
  return 1;
}

namespace platform::ui {

void SetFileTypeNameLookup(FileTypeNameLookup lookup) {
  std::lock_guard<std::mutex> lock(g_shellInfoMutex);
  g_lookup = std::move(lookup);
}

}  // namespace platform::ui
