/*
 * Implements the clipboard calls on top of QClipboard, with global memory blocks on the caller's
 * side and MIME data on the toolkit's. Opening records the calling thread, and emptying, setting
 * and getting data are refused unless that same thread holds the clipboard open. Setting copies a
 * block's bytes into new MIME data and keeps the block; getting builds a new block from the MIME
 * data. Both kinds of block are remembered by format until they are replaced or the clipboard is
 * emptied. One mutex guards the shared state, including the table of registered names.
 */
#include "platform/ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"
#include "platform/ui/guiapplication.h"

#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418
#endif

namespace {

const UINT kFirstRegistered = 0xC000;

struct State {
  bool open = false;
  // Ownership goes by thread; the window passed to OpenClipboard is not recorded.
  Qt::HANDLE openedBy = nullptr;
  std::vector<std::string> names;            // registered formats, from 0xC000
  std::map<UINT, HGLOBAL> given;             // blocks handed to SetClipboardData, freed when emptied
  std::map<UINT, HGLOBAL> handedOut;         // blocks made for GetClipboardData, freed when emptied
};

std::mutex g_mutex;
// The state is made on first use and not deleted, so it stays usable while other statics are
// destroyed at exit. Callers hold g_mutex.
State& S() {
  static auto* state = new State;
  return *state;
}

// The format must have passed Registered, as the index is not checked here. The type carries the
// name and not the number, since numbers depend on the order in which each program registers.
QString MimeFor(UINT format) {
  const std::string& name = S().names[format - kFirstRegistered];
  return QStringLiteral("application/x-quilmara-clipboard;format=") +
         QString::fromStdString(platform::Cp1252ToUtf8(name));
}

// With two names, 0xC000 and 0xC001 pass and 0xC002 does not. The first test keeps the unsigned
// subtraction from wrapping.
bool Registered(UINT format) { return format >= kFirstRegistered && format - kFirstRegistered < S().names.size(); }

bool OpenedHere() {
  if (S().open && S().openedBy == QThread::currentThreadId()) return true;
  SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return false;
}

void FreeAll(std::map<UINT, HGLOBAL>& blocks) {
  for (auto& [format, block] : blocks) GlobalFree(block);
  blocks.clear();
}

// The byte array makes its own copy, so the block can be unlocked before returning.
QByteArray Bytes(HGLOBAL block) {
  const SIZE_T size = GlobalSize(block);
  const void* data = GlobalLock(block);
  QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
  GlobalUnlock(block);
  return bytes;
}

HGLOBAL Block(const char* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  return block;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  platform::ui::EnsureGuiApplication();
  std::lock_guard<std::mutex> lock(g_mutex);
  // The same thread may open again, but openings are not counted: one close ends them all.
  if (S().open && S().openedBy != QThread::currentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  S().open = true;
  S().openedBy = QThread::currentThreadId();
  return TRUE;
}

BOOL CloseClipboard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenedHere()) return FALSE;
  S().open = false;
  S().openedBy = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenedHere()) return FALSE;
  // Blocks from both directions go, so handles a caller still keeps from GetClipboardData end
  // here.
  FreeAll(S().given);
  FreeAll(S().handedOut);
  QGuiApplication::clipboard()->clear();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenedHere()) return nullptr;
  if (!data || (format != CF_TEXT && !Registered(format))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A size of zero alone may be an empty block; it is refused only when the flags also say the
  // handle is invalid.
  if (GlobalSize(data) == 0 && GlobalFlags(data) == GMEM_INVALID_HANDLE) return nullptr;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The toolkit replaces the clipboard's data as a whole: carry the formats already set over.
  auto* mime = new QMimeData;
  if (const QMimeData* current = clipboard->mimeData())
    for (const QString& type : current->formats()) mime->setData(type, current->data(type));
  const QByteArray bytes = Bytes(data);
  if (format == CF_TEXT) {
    // Reading stops at the first NUL, or at the end of the block if it holds none.
    const std::string text(bytes.constData(), strnlen(bytes.constData(), static_cast<size_t>(bytes.size())));
    mime->setText(QString::fromStdString(platform::Cp1252ToUtf8(text)));
  } else {
    mime->setData(MimeFor(format), bytes);
  }
  // The toolkit takes ownership of the MIME object here, so it is not deleted in this function.
  clipboard->setMimeData(mime);
  auto it = S().given.find(format);
  // Setting the same block again must not free it, because it is stored again just below.
  if (it != S().given.end() && it->second != data) GlobalFree(it->second);
  S().given[format] = data;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!OpenedHere()) return nullptr;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime) return nullptr;
  HGLOBAL block = nullptr;
  if (format == CF_TEXT && mime->hasText()) {
    const std::string text = platform::Utf8ToCp1252(mime->text().toStdString());
    // The extra byte copies the NUL that ends c_str().
    block = Block(text.c_str(), text.size() + 1);
  } else if (Registered(format) && mime->hasFormat(MimeFor(format))) {
    const QByteArray bytes = mime->data(MimeFor(format));
    block = Block(bytes.constData(), static_cast<size_t>(bytes.size()));
  }
  if (!block) return nullptr;
  auto it = S().handedOut.find(format);
  // One block is kept per format, so a repeated request replaces the block made before.
  if (it != S().handedOut.end()) GlobalFree(it->second);
  S().handedOut[format] = block;
  return block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  platform::ui::EnsureGuiApplication();
  std::lock_guard<std::mutex> lock(g_mutex);
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime) return FALSE;
  if (format == CF_TEXT) return mime->hasText();
  return Registered(format) && mime->hasFormat(MimeFor(format));
}

UINT RegisterClipboardFormat(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::string>& names = S().names;
  // A format's number is its position in this list, so names must not be removed or reordered.
  for (size_t i = 0; i < names.size(); ++i)
    if (platform::CompareNoCase1252(names[i], name) == 0) return kFirstRegistered + static_cast<UINT>(i);
  names.emplace_back(name);
  return kFirstRegistered + static_cast<UINT>(names.size() - 1);
}

int GetClipboardFormatName(UINT format, LPSTR name, int size) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!Registered(format) || !name || size <= 0) return 0;
  const std::string& text = S().names[format - kFirstRegistered];
  // One place is kept for the NUL: with size 5, an eight-letter name gives four letters and a
  // return value of 4.
  const int n = std::min(static_cast<int>(text.size()), size - 1);
  std::memcpy(name, text.data(), static_cast<size_t>(n));
  name[n] = 0;
  return n;
}

int CountClipboardFormats() {
  platform::ui::EnsureGuiApplication();
  std::lock_guard<std::mutex> lock(g_mutex);
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime) return 0;
  int count = mime->hasText() ? 1 : 0;
  // hasFormat adds 1 or 0, so each registered format present counts once.
  for (UINT i = 0; i < S().names.size(); ++i) count += mime->hasFormat(MimeFor(kFirstRegistered + i));
  return count;
}
