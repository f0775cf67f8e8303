// Errors of the data-access objects. Every failing operation throws ComError, carrying the result code the
// catalogue tests for, and records the same error in the connection's error collection. Descriptions come
// from the engine; they never hold a password or a connection string.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/types.h"

namespace Ado {

// Result codes raised by the layer.
constexpr HRESULT kEFail = static_cast<HRESULT>(0x80004005);                 // unspecified; closed connection
constexpr HRESULT kErrorsInCommand = static_cast<HRESULT>(0x80040E14);       // statement the engine rejects
constexpr HRESULT kNoSuchTable = static_cast<HRESULT>(0x80040E37);           // unknown table
constexpr HRESULT kIntegrityViolation = static_cast<HRESULT>(0x80040E2F);    // key or constraint violated
constexpr HRESULT kTimeout = static_cast<HRESULT>(0x80040E31);               // connection or command time-out
constexpr HRESULT kLoginRefused = static_cast<HRESULT>(0x80040E4D);          // credentials refused
constexpr HRESULT kRowNotFound = static_cast<HRESULT>(0x80040E38);           // row changed or gone on write-back
constexpr HRESULT kDeletedRow = static_cast<HRESULT>(0x80040E23);            // the current row was deleted
constexpr HRESULT kNotUpdatable = static_cast<HRESULT>(0x800A0CB3);          // read-only set or no base table
constexpr HRESULT kNoCurrentRecord = static_cast<HRESULT>(0x800A0BCD);       // BOF or EOF
constexpr HRESULT kItemNotFound = static_cast<HRESULT>(0x800A0CC1);          // no field or parameter of that name
constexpr HRESULT kObjectClosed = static_cast<HRESULT>(0x800A0E78);          // the record set is not open
constexpr HRESULT kObjectOpen = static_cast<HRESULT>(0x800A0E79);            // the record set is already open
constexpr HRESULT kInvalidArgument = static_cast<HRESULT>(0x800A0BB9);       // argument out of range or malformed
// The link to the database broke during an operation (the server stopped, the session was ended, the file
// became unreadable). The connection is closed afterwards; later calls fail with kEFail.
constexpr HRESULT kConnectionBroken = 3043;

struct Error {
  HRESULT number = 0;
  CString description;
  CString source;     // "SQLite" or "PostgreSQL", or "Data" for the layer's own checks
  CString sqlState;   // five characters when the engine gave one
  LONG nativeError = 0;
};

class ComError : public std::exception {
 public:
  HRESULT Error() const { return m_error.number; }
  explicit ComError(Ado::Error error) : m_error(std::move(error)) {}
  const CString& Description() const { return m_error.description; }
  const CString& Source() const { return m_error.source; }
  const Ado::Error& Detail() const { return m_error; }
  const char* what() const noexcept override { return m_error.description.GetString(); }

 private:
  Ado::Error m_error;
};

[[noreturn]] void ThrowError(HRESULT code, const CString& description, LPCSTR source = "Data");

}  // namespace Ado
