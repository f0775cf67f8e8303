// The catalogue's schema: its fifteen tables and the audit table LOG, with their keys and the indexes of the
// columns by which the suite finds rows, on either engine of the data layer. The suite's programs expect a
// catalogue to exist; the catalogue tool (tools/catalogue) and the tests make one with these functions.
//
// Texts are character columns at least as wide as the records allow, "DbObjId" is the key of every table
// that uses it, "RecNo" is a number the server gives, "ReportContents" and "Data" are byte arrays and LOG's
// "LogDate" is the server's date and time when the row is added.
#pragma once

#include "platform/data/connection.h"

class CKorvantaDatabase;

namespace catalogue {

// The catalogue's schema version that CreateEmptyCatalogue writes.
constexpr unsigned kCatalogueVersion = 41;

// Creates the tables and their indexes on the connection, in one transaction where the engine allows it.
// Raises Ado::ComError (a table of that name already there among others); nothing of the schema is left
// then on an engine with transactional schema changes (both of the data layer's).
void CreateCatalogueTables(const Ado::Connection& connection);
// Adds the catalogue's DatabaseInfo row (version kCatalogueVersion, security mode 0, attribute 0, the
// other values those of a new record) through the catalogue's own set. 1 when stored.
int AddDatabaseInfoRow(CKorvantaDatabase& database);
// Both on an open catalogue connection that may create tables. 1 when done; 0 when the tables could not be
// made (the error is deleted) or the row was not stored.
int CreateEmptyCatalogue(CKorvantaDatabase& database);

}  // namespace catalogue
