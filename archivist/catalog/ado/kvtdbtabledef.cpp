/*
 * Reads and extends one table's schema by passing each request to an Ado::Catalog built on the
 * database's connection. Open has to succeed first: it sets the catalogue object and the table
 * name together, and the public operations on the table test that object before going on. Field
 * and index descriptions are translated into Ado::ColumnInfo and Ado::IndexInfo before they are
 * handed over. Schema reads and changes run inside KvtDbRaising, the checks made here included, so
 * that both kinds of failure leave by the same route.
 */
#include "archivist/catalog/ado/kvtdbtabledef.h"

#include "archivist/catalog/database/korvantadatabase.h"
#include "bedrock/assertion.h"
#include "platform/ui/dialog.h"

IMPLEMENT_DYNAMIC(CKvtDbTableDef, CObject)

namespace {

constexpr LONG kFixed = 1;
constexpr LONG kVariable = 2;
constexpr LONG kAutoIncrement = 16;

// The variable bit wins over the fixed one: attributes 1 or 17 give true, 3 gives false.
bool FixedAttributes(LONG attributes) { return (attributes & kFixed) && !(attributes & kVariable); }

}  // namespace

CKvtDbTableDef::CKvtDbTableDef(CKorvantaDatabase* database) : m_pDatabase(database) {}

CKvtDbTableDef::~CKvtDbTableDef() = default;

void CKvtDbTableDef::Open(LPCSTR table) {
  if (!table || !*table || !m_pDatabase || !m_pDatabase->IsOpen()) return;
  auto catalog = std::make_unique<Ado::Catalog>(m_pDatabase->GetDbConnection());
  KvtDbRaising([&] {
    if (!catalog->HasTable(table)) Ado::ThrowError(Ado::kNoSuchTable, CString("No table named ") + table);
  });
  // The members change only after the table was found, so an Open that throws leaves the
  // previously opened table in use.
  m_catalog = std::move(catalog);
  m_strTable = table;
}

// Asks the catalogue afresh at each call, so a column just added is counted; callers must have
// tested m_catalog first.
std::vector<Ado::ColumnInfo> CKvtDbTableDef::Columns() const {
  return KvtDbRaising([&] { return m_catalog->GetColumns(m_strTable); });
}

short CKvtDbTableDef::GetFieldCount() {
  if (!m_catalog) return -1;
  return static_cast<short>(Columns().size());
}

short CKvtDbTableDef::GetIndexCount() {
  if (!m_catalog) return -1;
  return static_cast<short>(KvtDbRaising([&] { return m_catalog->GetIndexes(m_strTable); }).size());
}

LPCSTR CKvtDbTableDef::GetFieldName(int index) {
  if (!m_catalog) return nullptr;
  const auto columns = Columns();
  if (index < 0 || static_cast<size_t>(index) >= columns.size())
    KvtDbRaising([] { Ado::ThrowError(Ado::kItemNotFound, "No column of that number"); });
  // The column list dies on return, so the name is copied to storage that outlives the call; all
  // objects used on this thread share it.
  thread_local CString name;
  name = columns[static_cast<size_t>(index)].name;
  return name;
}

LPCSTR CKvtDbTableDef::GetIndexName(int index) {
  if (!m_catalog) return nullptr;
  const auto indexes = KvtDbRaising([&] { return m_catalog->GetIndexes(m_strTable); });
  if (index < 0 || static_cast<size_t>(index) >= indexes.size())
    KvtDbRaising([] { Ado::ThrowError(Ado::kItemNotFound, "No index of that number"); });
  thread_local CString name;
  name = indexes[static_cast<size_t>(index)].name;
  return name;
}

// Does not test m_catalog itself: both CreateField forms do so before they call it.
void CKvtDbTableDef::AddColumn(const Ado::ColumnInfo& column) {
  KvtDbRaising([&] { m_catalog->AddColumn(m_strTable, column); });
}

void CKvtDbTableDef::CreateField(CKvtDbFieldInfo& info) {
  if (!m_catalog) return;
  Ado::ColumnInfo column;
  column.name = info.m_strName;
  column.type = ConvertFldTypeToAdo(info.m_nType);
  column.definedSize = info.m_lSize;
  // An optional field with attributes 1 becomes nullable and not fixed here, while the other
  // CreateField makes attributes 1 fixed and not nullable.
  column.nullable = !info.m_bRequired || info.m_bAllowZeroLength;
  // Nullable replaces the fixed-size attribute.
  column.fixedLength = !column.nullable && FixedAttributes(info.m_lAttributes);
  column.autoIncrement = (info.m_lAttributes & kAutoIncrement) != 0;
  column.defaultValue = info.m_strDefaultValue;
  AddColumn(column);
}

void CKvtDbTableDef::CreateField(LPCSTR name, short type, LONG size, LONG attributes) {
  if (!m_catalog) return;
  Ado::ColumnInfo column;
  column.name = name ? name : "";
  column.type = ConvertFldTypeToAdo(type);
  column.definedSize = size;
  // Fixed size replaces nullable.
  column.fixedLength = FixedAttributes(attributes);
  column.nullable = !column.fixedLength;
  column.autoIncrement = (attributes & kAutoIncrement) != 0;
  AddColumn(column);
}

void CKvtDbTableDef::CreateIndex(CKvtDbIndexInfo& info) {
  if (!m_catalog || info.m_nFields < 1) return;
  // Taken before the try block because the handler reads this connection's errors.
  Ado::Connection connection = m_pDatabase->GetDbConnection();
  try {
    KvtDbRaising([&] {
      // Errors left from earlier work would otherwise show up in this attempt's report.
      connection.ClearErrors();
      Ado::IndexInfo index;
      index.name = info.m_strName;
      index.unique = info.m_bUnique != FALSE;
      index.clustered = info.m_bClustered != FALSE;
      const auto columns = m_catalog->GetColumns(m_strTable);
      // The smaller number keeps the loop inside the vector; a count of 3 with two records gives 2
      // and is refused below.
      const size_t count = std::min(static_cast<size_t>(info.m_nFields), info.m_pFieldInfos.size());
      if (count < static_cast<size_t>(info.m_nFields))
        Ado::ThrowError(Ado::kInvalidArgument, "The index names fewer fields than it counts");
      for (size_t i = 0; i < count; ++i) {
        const CString& field = info.m_pFieldInfos[i].m_strName;
        bool found = false;
        // Names match without regard to case, and a missing one raises the error before the index
        // is requested.
        for (const auto& column : columns) found = found || column.name.CompareNoCase(field) == 0;
        if (!found) Ado::ThrowError(Ado::kItemNotFound, "No column named " + field);
        index.columns.push_back(field);
      }
      m_catalog->CreateIndex(m_strTable, index);
    });
  } catch (const _com_error& error) {
    char report[2048] = {};
    CAdoDatabase::PrintProviderError(connection, report, sizeof report);
    CAdoDatabase::PrintComError(error, report, sizeof report);
    MessageBox(nullptr, report, nullptr, MB_OK);
  }
}

// Codes 13, 14 and 16 to 19 have no case and take the default branch.
int CKvtDbTableDef::ConvertFldTypeToAdo(short type) {
  switch (type) {
    case 1: return Ado::adBoolean;
    case 2: return Ado::adUnsignedTinyInt;
    case 3: return Ado::adSmallInt;
    case 4: return Ado::adInteger;
    case 5: return Ado::adCurrency;
    case 6: return Ado::adSingle;
    case 7: return Ado::adDouble;
    case 8: return Ado::adDate;
    case 9: return Ado::adBinary;
    case 10: return Ado::adVarWChar;
    case 11: return Ado::adLongVarBinary;
    case 12: return Ado::adLongVarWChar;
    case 15: return Ado::adGUID;
    case 20: return Ado::adDecimal;
    default:
      KvtDumpStack();
      KvtDbAssert(nullptr, "KvDb", __LINE__);
      return Ado::adVarWChar;
  }
}
