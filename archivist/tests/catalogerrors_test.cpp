/*
 * Checks how database errors are turned into codes, texts and a message box, and how the login
 * password follows from a connect text. The error helpers are first given errors built by hand. A
 * real failing statement then shows that they find the error through the database object, which
 * must be open. The password test compares results with each other and states no expected value.
 */
#include <gtest/gtest.h>

#include "archivist/catalog/ado/adodatabase.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/catalogtest.h"
#include "platform/base/olevariant.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"

namespace {

using cattest::CatalogueTest;

TEST(CatalogueErrors, ComErrorTexts) {
  for (HRESULT code : {E_FAIL, Ado::kNoSuchTable, static_cast<HRESULT>(Ado::kConnectionBroken)})
    EXPECT_EQ(KvtDbIsExceptionNull(_com_error(code)), 0);
  // The code comes back as eight lower-case hex digits without 0x.
  EXPECT_STREQ(KvtDbGetExceptionStrCode(_com_error(E_FAIL)), "80004005");
  EXPECT_EQ(KvtDbGetExceptionCode(_com_error(Ado::kNoSuchTable)), 0x80040E37u);
  try {
    KvtDbThrowAdoError(Ado::ComError(Ado::Error{Ado::kNoSuchTable, "Keine Tabelle", "SQLite", "", 0}));
  } catch (const _com_error& e) {
    EXPECT_STREQ(KvtDbGetExceptionDescription(e), "Keine Tabelle");
    EXPECT_STREQ(e.Source(), "SQLite");
    EXPECT_STREQ(KvtDbGetExceptionStrCode(e), "80040e37");
  }
  EXPECT_THROW(KvtDbThrowException(E_FAIL), _com_error);
  // The literal is split because a hex escape takes in all hex digits that follow, here the c.
  EXPECT_STREQ(KvtVarToBSTR(COleVariant("R\xFC" "cken")), "R\xFC" "cken");
  EXPECT_STREQ(KvtVarToBSTR(COleVariant()), "");
}

TEST(CatalogueErrors, TableAccessMessage) {
  uitest::StartToolkit();
  // Drops boxes left by earlier tests, or the count of one below could fail.
  uitest::TakeMessageBoxes();
  uitest::AnswerMessageBox(IDOK);
  DBErrorMessageBox("L\xF6schen", "Patient");
  std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // rfind from position 0 matches at the start only, so the rest of the text stays unchecked.
  EXPECT_EQ(std::string(boxes[0].text.GetString()).rfind("Kann nicht L\xF6schen Patient Information in der Dbtabelle. "
                                                         "\xDC" "berpr\xFC" "fen Sie, dass:\n-Die Tabelle nicht",
                                                         0),
            0u)
      << boxes[0].text.GetString();
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
}

class CatalogueErrorInfo : public CatalogueTest {};

TEST_F(CatalogueErrorInfo, FirstErrorOfTheConnection) {
  std::filesystem::create_directories(m_temp / "cat");
  WriteProfile("[(local)]\nFolders=" + (m_temp / "cat") + "\n");
  CAdoDatabase db;
  ASSERT_EQ(db.Open("Catalog", "(local)", "PC7", "sqloledb", "", ""), 1);
  // The start values show what a call without an error changes: the number stays 42, the pointer
  // becomes null.
  LONG number = 42;
  IErrorInfo* info = reinterpret_cast<IErrorInfo*>(1);
  EXPECT_EQ(KvtGetDbErrorInfo(number, info, &db), 1);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(info, nullptr);

  EXPECT_THROW(db.Execute("DELETE FROM Missing"), _com_error);
  ASSERT_EQ(KvtGetDbErrorInfo(number, info, &db), 0);
  EXPECT_EQ(number, Ado::kNoSuchTable);
  ASSERT_NE(info, nullptr);
  BSTR description = nullptr;
  EXPECT_EQ(info->GetDescription(&description), S_OK);
  EXPECT_FALSE(CString(description).IsEmpty());
  SysFreeString(description);
  // The caller owns the returned reference.
  info->Release();

  EXPECT_EQ(KvtClearDbErrorInfo(nullptr), 0);
  EXPECT_EQ(KvtClearDbErrorInfo(&db), 0);
  EXPECT_EQ(KvtGetDbErrorInfo(number, info, &db), 1);
}

class CatalogueLoginPassword : public CatalogueTest {};

TEST_F(CatalogueLoginPassword, DerivedFromTheConnectText) {
  const std::string first = CPermissions::GetDbPassword("EEGSRV$EEG");
  EXPECT_EQ(first.size(), 128u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(std::string(CPermissions::GetDbPassword("EEGSRV$EEG")), first);
  EXPECT_NE(std::string(CPermissions::GetDbPassword("EEGSRV$EEG2")), first);
  // The same letters in another order must give another password.
  EXPECT_NE(std::string(CPermissions::GetDbPassword("EEGSRV$GEE")), first);

  WriteKvDBase("Database", "DbConnectStr", "EEGSRV$Catalog");
  WriteKvDBase("Database", "DbTrueServerName", "TRUESRV");
  const std::string byDefault = CPermissions::GetDbPassword("TRUESRV$Catalog");
  // Without a text the stored one is used, with its server EEGSRV replaced by TRUESRV.
  EXPECT_EQ(std::string(CPermissions::GetDbPassword(nullptr)), byDefault);
  EXPECT_EQ(std::string(CPermissions::GetDbPassword("")), byDefault);
}

}  // namespace
