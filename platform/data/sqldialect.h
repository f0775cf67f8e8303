// The SQL the catalogue writes, turned into each engine's dialect. The catalogue writes the server dialect it
// was built for: identifiers in brackets, N'' literals, GETDATE(), ISNULL(), LEN(), SELECT TOP n, LIKE that
// ignores case, "?" placeholders, and in schema statements the type names IMAGE, NTEXT, NVARCHAR, DATETIME,
// BIT, TINYINT, MONEY, UNIQUEIDENTIFIER and IDENTITY(seed, step). Literals pass through untouched; values
// from outside never reach this text, they travel as parameters.
#pragma once

#include "platform/base/cstring.h"
#include "platform/data/engine.h"

namespace Ado::detail {

CString RewriteSql(const CString& sql, Dialect dialect);

// The one table a SELECT reads from ("SELECT ... FROM [T] WHERE ..."), without brackets; empty when the
// statement reads from several tables, from a sub-query, or is no SELECT.
CString SingleTableOf(const CString& sql);

// An identifier as the engine spells it in generated SQL: quoted, and folded to lower case on PostgreSQL
// (where unquoted names fold, so names written bare by the catalogue and names generated here agree).
CString QuoteIdentifier(const CString& name, Dialect dialect);

}  // namespace Ado::detail
