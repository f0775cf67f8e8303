// The data-access objects against both engines: the same cases run on SQLite and on PostgreSQL.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "dbtest.h"

using namespace Ado;
using dbtest::EngineTest;
using dbtest::Names;

namespace {

// Gives the error code carried by the ComError that fn throws, or 0 when fn returns normally, so a
// test can compare a failure in one expression. An exception of another type is not caught here
// and fails the test.
HRESULT CodeOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ComError& e) {
    return e.Error();
  }
  return 0;
}

// The default ORDER BY [Id] makes row order predictable: on a fresh Items table, position 1 is
// Anna with Id 1 and position 5 is Emil. Tests that count steps or compare name lists rely on it.
std::unique_ptr<Recordset> OpenItems(Connection& c, LockTypeEnum lock = adLockOptimistic,
                                     LPCSTR sql = "SELECT * FROM [Items] ORDER BY [Id]") {
  auto set = std::make_unique<Recordset>();
  set->Open(sql, &c, adOpenKeyset, lock, adCmdText);
  return set;
}

// Calls a lock procedure by name and hands back its return value, which is read from the
// @RETURN_VALUE parameter after Execute, since the call yields no rows. In these tests 0 or more
// means granted, -1 that the wait ran out and -999 that the request was refused. For
// sp_releaseapplock, timeoutMs is ignored.
int LockCall(Connection& c, LPCSTR procedure, LPCSTR resource, int timeoutMs, LPCSTR owner = "Session") {
  Command cmd;
  cmd.PutActiveConnection(c);
  cmd.PutCommandText(procedure);
  cmd.PutCommandType(adCmdStoredProc);
  cmd.AppendParameter(cmd.CreateParameter("@RETURN_VALUE", adInteger, adParamReturnValue, 4, Value(0)));
  cmd.AppendParameter(cmd.CreateParameter("@Resource", adVarChar, adParamInput, 255, Value(resource)));
  // Only taking a lock has a mode and a waiting time; the release call gets just the resource and
  // the owner.
  if (CString(procedure) == "sp_getapplock") {
    cmd.AppendParameter(cmd.CreateParameter("@LockMode", adVarChar, adParamInput, 32, Value("Exclusive")));
    cmd.AppendParameter(cmd.CreateParameter("@LockTimeout", adInteger, adParamInput, 4, Value(timeoutMs)));
  }
  cmd.AppendParameter(cmd.CreateParameter("@LockOwner", adVarChar, adParamInput, 32, Value(owner)));
  cmd.Execute(nullptr, adCmdStoredProc | adExecuteNoRecords);
  return static_cast<int>(cmd.GetParameter("@RETURN_VALUE").value.AsInt());
}

}  // namespace

TEST_P(EngineTest, CursorMovesAndCounts) {
  Connection c = Open();
  MakeItems(c);
  auto set = OpenItems(c);
  EXPECT_EQ(set->GetRecordCount(), 5);
  EXPECT_EQ(set->GetAbsolutePosition(), 1);
  EXPECT_FALSE(set->IsBOF());
  set->MoveLast();
  // The column was created as "Name", so this lookup also checks that field names are found
  // without regard to case.
  EXPECT_EQ(set->GetCollect("name").AsText(), "Emil");
  EXPECT_EQ(set->GetAbsolutePosition(), 5);
  set->MoveNext();
  EXPECT_TRUE(set->IsEOF());
  EXPECT_EQ(set->GetAbsolutePosition(), adPosEOF);
  EXPECT_EQ(CodeOf([&] { set->GetCollect("Name"); }), kNoCurrentRecord);
  // From behind the last row, one step back lands on Emil at position 5, and Move(-2) then reaches
  // position 3, Carl. The bookmark taken there must bring the set back even after it has run off
  // the front.
  set->MovePrevious();
  set->Move(-2);
  EXPECT_EQ(set->GetCollect("Name").AsText(), "Carl");
  Value mark = set->GetBookmark();
  set->MoveFirst();
  set->MovePrevious();
  EXPECT_TRUE(set->IsBOF());
  EXPECT_EQ(set->GetAbsolutePosition(), adPosBOF);
  set->PutBookmark(mark);
  EXPECT_EQ(set->GetCollect("Name").AsText(), "Carl");
  set->PutAbsolutePosition(4);
  EXPECT_EQ(set->GetCollect("Name").AsText(), "Dora");
  EXPECT_EQ(set->GetField(1).GetType(), adVarWChar);
  EXPECT_EQ(set->GetField(1).GetDefinedSize(), 50);
  // "Dora" has a size of 4: one per character, not two bytes for each as the wide type might
  // suggest.
  EXPECT_EQ(set->GetField(1).GetActualSize(), 4);
  EXPECT_TRUE(set->GetCollect("Data").IsNull());
  EXPECT_EQ(CodeOf([&] { set->GetField("Missing"); }), kItemNotFound);

  // A set without rows stands before its first and behind its last row at once, so both ends must
  // report true.
  auto empty = OpenItems(c, adLockReadOnly, "SELECT * FROM [Items] WHERE [Score] > 1000");
  EXPECT_TRUE(empty->IsBOF());
  EXPECT_TRUE(empty->IsEOF());
  EXPECT_EQ(empty->GetRecordCount(), 0);
}

TEST_P(EngineTest, AddEditDeleteAreWrittenBackByKey) {
  Connection c = Open();
  MakeItems(c);
  auto set = OpenItems(c);
  set->AddNew();
  EXPECT_EQ(set->GetEditMode(), adEditAdd);
  set->PutCollect("Name", Value("Fritz"));
  set->Update();
  EXPECT_EQ(set->GetEditMode(), adEditNone);
  // MakeItems used up the numbers 1 to 5, so the engine gives the new row 6. Neither Id nor Score
  // was set here; both have to be read back after the insert.
  EXPECT_EQ(set->GetCollect("Id").AsInt(), 6) << "the engine's number comes back into the row";
  EXPECT_EQ(set->GetCollect("Score").AsInt(), 0) << "the column default comes back into the row";

  set->MoveFirst();
  set->Find("Name = 'Carl'");
  set->PutCollect("Score", Value(99));
  EXPECT_EQ(set->GetEditMode(), adEditInProgress);
  set->MoveNext();  // moving writes the pending change
  // The MoveNext above went on to Dora, so Berta lies two rows behind and the search has to run
  // backward.
  set->Find("Name = 'Berta'", 0, adSearchBackward);
  set->Delete();
  // The deleted row stays current until the set moves: its fields can no longer be read, and
  // MoveNext leads from its place to Carl.
  EXPECT_EQ(set->GetEditMode(), adEditDelete);
  EXPECT_EQ(CodeOf([&] { set->GetCollect("Name"); }), kDeletedRow);
  set->MoveNext();
  EXPECT_EQ(set->GetCollect("Name").AsText(), "Carl");

  set->AddNew();
  set->PutCollect("Name", Value("Never"));
  set->CancelUpdate();

  auto fresh = OpenItems(c, adLockReadOnly);
  EXPECT_EQ(Names(*fresh), (std::vector<std::string>{"Anna", "Carl", "Dora", "Emil", "Fritz"}));
  // Names leaves the set at EOF, and Find searches onward from the current row, so the set must go
  // back to the start first.
  fresh->MoveFirst();
  fresh->Find("Name = 'Carl'");
  EXPECT_EQ(fresh->GetCollect("Score").AsInt(), 99);
  EXPECT_EQ(CodeOf([&] { fresh->AddNew(); }), kNotUpdatable);

  // A row changed by someone else after it was read is not overwritten.
  c.Execute("DELETE FROM [Items] WHERE [Name] = ?", nullptr, adExecuteNoRecords, {Value("Dora")});
  // The DELETE went around this set, which still holds Dora in its own rows. Find succeeds, but
  // the write by key then meets no row in the table and fails with kRowNotFound, which is also
  // recorded in the connection's errors.
  set->MoveLast();
  set->Find("Name = 'Dora'", 0, adSearchBackward);
  set->PutCollect("Score", Value(1));
  EXPECT_EQ(CodeOf([&] { set->Update(); }), kRowNotFound);
  EXPECT_EQ(c.GetErrors().back().number, kRowNotFound);
}

// One filter and sort pair with the names expected, in order. An empty filter lets all rows
// through; an empty sort keeps the order of the query, here by Id.
struct FilterCase {
  const char* filter;
  const char* sort;
  std::vector<std::string> names;
};

TEST_P(EngineTest, FilterSortAndFind) {
  Connection c = Open();
  MakeItems(c);
  auto set = OpenItems(c);
  // The scores are Anna 30, Berta 10, Carl 50, Dora 20, Emil 40. The cases pin down that text
  // compares without case, that both * and % stand for a run of characters and _ for exactly one,
  // and that "= NULL" matches empty fields, unlike in SQL. For the bracketed case, Berta passes on
  // her name and Dora on 20 < 25.
  const FilterCase cases[] = {
      {"Score >= 30", "", {"Anna", "Carl", "Emil"}},
      {"Score >= 20 AND Name LIKE 'd*'", "", {"Dora"}},
      {"Name = 'berta' OR (Score < 25 AND Name <> 'Berta')", "", {"Berta", "Dora"}},
      {"Name LIKE '_ar%'", "", {"Carl"}},
      {"Data = NULL", "Score DESC", {"Carl", "Emil", "Anna", "Dora", "Berta"}},
      {"Data <> NULL", "", {}},
      {"", "Name DESC", {"Emil", "Dora", "Carl", "Berta", "Anna"}},
  };
  for (const FilterCase& fc : cases) {
    set->PutSort(fc.sort);
    set->PutFilter(fc.filter);
    EXPECT_EQ(Names(*set), fc.names) << fc.filter << " / " << fc.sort;
  }
  // An unknown column and an expression that breaks off are both refused when the filter is set,
  // not later when rows are read.
  EXPECT_EQ(CodeOf([&] { set->PutFilter("Nope = 1"); }), kInvalidArgument);
  EXPECT_EQ(CodeOf([&] { set->PutFilter("Score = "); }), kInvalidArgument);

  set->PutSort("");
  set->PutFilter("");
  set->MoveFirst();
  set->Find("Name = \"Dora\"");
  EXPECT_EQ(set->GetCollect("Score").AsInt(), 20);
  // The 1 skips the current row, so the search starts behind Dora, at Emil, whose 40 passes.
  set->Find("Score > 35", 1);
  EXPECT_EQ(set->GetCollect("Name").AsText(), "Emil");
  set->Find("Name = 'Anna'");
  EXPECT_TRUE(set->IsEOF()) << "Find searches from the current row onward";
}

TEST_P(EngineTest, SeekOnATableIndex) {
  Connection c = Open();
  MakeItems(c);
  Catalog(c).CreateIndex("Items", {"IX_Items_Name", {"Name"}, false, false, false});
  Recordset set;
  // Seek works on a table opened directly with an index chosen. The set opened from a SELECT at
  // the end of the test must report that it cannot seek.
  set.Open("Items", &c, adOpenKeyset, adLockOptimistic, adCmdTableDirect);
  ASSERT_TRUE(set.Supports(adIndex | adSeek));
  set.PutIndex("IX_Items_Name");
  // "Bx" is no stored name and sorts between Berta and Carl, which tells the two neighbouring
  // options apart: AfterEQ gives Carl, BeforeEQ gives Berta. A miss ends at EOF in either
  // direction, even when looking before Anna, the first key.
  struct SeekCase {
    const char* key;
    SeekEnum option;
    const char* expected;  // null: EOF
  } cases[] = {
      {"carl", adSeekFirstEQ, "Carl"}, {"Carl", adSeekAfter, "Dora"}, {"Bx", adSeekAfterEQ, "Carl"},
      {"Bx", adSeekBeforeEQ, "Berta"}, {"Anna", adSeekBefore, nullptr}, {"Zeno", adSeekFirstEQ, nullptr},
  };
  for (const SeekCase& sc : cases) {
    set.Seek({Value(sc.key)}, sc.option);
    if (sc.expected) EXPECT_EQ(set.GetCollect("Name").AsText(), sc.expected) << sc.key << " " << sc.option;
    else EXPECT_TRUE(set.IsEOF()) << sc.key << " " << sc.option;
  }
  auto statement = OpenItems(c);
  EXPECT_FALSE(statement->Supports(adSeek));
}

TEST_P(EngineTest, LongBinaryRoundTripOfOneMebibyte) {
  Connection c = Open();
  MakeItems(c);
  std::vector<BYTE> data(1 << 20);
  // A repeatable pattern that starts 0, 221, 187 and contains zero bytes, so that the comparison
  // as text further down also covers embedded NULs.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>((i * 7919) >> 3);
  {
    auto set = OpenItems(c);
    set->Find("Name = 'Carl'");
    Field field = set->GetField("Data");
    // 1,048,576 bytes make exactly 16 chunks of 65,536, so the end iterator never passes the end
    // of data. A size that is no multiple of the chunk would need a shorter last piece.
    for (size_t off = 0; off < data.size(); off += 65536)
      field.AppendChunk(std::vector<BYTE>(data.begin() + static_cast<std::ptrdiff_t>(off),
                                          data.begin() + static_cast<std::ptrdiff_t>(off + 65536)));
    set->Update();
  }
  auto set = OpenItems(c, adLockReadOnly);
  set->Find("Name = 'Carl'");
  Field field = set->GetField("Data");
  EXPECT_EQ(field.GetType(), adLongVarBinary);
  EXPECT_EQ(field.GetActualSize(), 1 << 20);
  std::vector<BYTE> back;
  // Each GetChunk goes on where the last one stopped: ten pieces of 100,000 bytes, one of 48,576,
  // then an empty one that ends the loop.
  for (std::vector<BYTE> piece; !(piece = field.GetChunk(100000)).empty();)
    back.insert(back.end(), piece.begin(), piece.end());
  EXPECT_TRUE(back == data);
  // As text, byte for byte (NULs included).
  const CString text = set->GetCollect("Data").AsText();
  // This must stop the test on a wrong length, because std::equal below reads as many bytes from
  // text as data holds.
  ASSERT_EQ(text.GetLength(), 1 << 20);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), reinterpret_cast<const BYTE*>(text.str().data())));
}

TEST_P(EngineTest, RolledBackTransactionLeavesNothing) {
  Connection c = Open();
  MakeItems(c);
  auto count = [&] {
    auto set = c.Execute("SELECT COUNT(*) AS n FROM [Items]");
    return set->GetField(0).GetValue().AsInt();
  };
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(c.BeginTrans(), 1);
  // Transactions do not nest: the first BeginTrans reports level 1, and a second one is refused
  // while leaving the first open.
  EXPECT_EQ(CodeOf([&] { c.BeginTrans(); }), kEFail);
  EXPECT_TRUE(Connection(c.State()).InTransaction()) << "every handle on the session sees it";
  LONG affected = 0;
  c.Execute("INSERT INTO [Items] ([Name]) VALUES (?)", &affected, adExecuteNoRecords, {Value("Gone")});
  EXPECT_EQ(affected, 1);
  c.Execute("UPDATE [Items] SET [Score] = 0", &affected, adExecuteNoRecords);
  // Six rows, the five from MakeItems and the uncommitted "Gone", so the session sees its own
  // insert.
  EXPECT_EQ(affected, 6);
  c.RollbackTrans();
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(count(), 5);
  auto set = c.Execute("SELECT SUM([Score]) FROM [Items]");
  // 30 + 10 + 50 + 20 + 40 = 150 shows that the UPDATE to 0 was undone along with the insert.
  EXPECT_EQ(set->GetField(0).GetValue().AsInt(), 150);

  c.BeginTrans();
  c.Execute("INSERT INTO [Items] ([Name]) VALUES (?)", nullptr, adExecuteNoRecords, {Value("Kept")});
  c.CommitTrans();
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(count(), 6);
}

// A commit refused by a deferred constraint ends the transaction with nothing of it kept, on both engines.
TEST_P(EngineTest, RefusedCommitLeavesNothing) {
  Connection c = Open();
  // SQLite checks foreign keys only where a connection has switched that on, and ignores the
  // switch inside a transaction, so it comes before BeginTrans. PostgreSQL always checks them.
  if (!Pg()) c.Execute("PRAGMA foreign_keys = ON", nullptr, adExecuteNoRecords);
  c.Execute("CREATE TABLE [Parent] ([Id] INTEGER PRIMARY KEY)", nullptr, adExecuteNoRecords);
  c.Execute("CREATE TABLE [Child] ([ParentId] INTEGER REFERENCES [Parent] ([Id]) DEFERRABLE INITIALLY DEFERRED)",
            nullptr, adExecuteNoRecords);
  auto children = [&] { return c.Execute("SELECT COUNT(*) FROM [Child]")->GetField(0).GetValue().AsInt(); };
  c.BeginTrans();
  // No parent 7 exists, yet the insert passes, since the deferred check waits for the commit.
  // CommitTrans is therefore the call that must fail.
  c.Execute("INSERT INTO [Child] ([ParentId]) VALUES (7)", nullptr, adExecuteNoRecords);
  EXPECT_NE(CodeOf([&] { c.CommitTrans(); }), 0);
  EXPECT_FALSE(c.InTransaction());
  EXPECT_EQ(children(), 0);
  // The session goes on: the next transaction is one of its own.
  c.BeginTrans();
  c.Execute("INSERT INTO [Parent] ([Id]) VALUES (7)", nullptr, adExecuteNoRecords);
  c.Execute("INSERT INTO [Child] ([ParentId]) VALUES (7)", nullptr, adExecuteNoRecords);
  c.CommitTrans();
  EXPECT_EQ(children(), 1);
}

TEST_P(EngineTest, ValuesWithQuotesTravelAsParameters) {
  Connection c = Open();
  MakeItems(c);
  const char* nasty = "O'Hara'); DELETE FROM Items; --";
  c.Execute("INSERT INTO [Items] ([Name]) VALUES (?)", nullptr, adExecuteNoRecords, {Value(nasty)});
  Command cmd;
  cmd.PutActiveConnection(c);
  cmd.PutCommandText("SELECT [Name], [Score] FROM [Items] WHERE [Name] = ?");
  cmd.AppendParameter(cmd.CreateParameter("@name", adVarWChar, adParamInput, 50, Value(nasty)));
  auto set = cmd.Execute();
  ASSERT_EQ(set->GetRecordCount(), 1);
  EXPECT_EQ(set->GetCollect("Name").AsText(), nasty);
  // Five rows from MakeItems plus the one just added: the DELETE inside the name was stored as
  // text and not run.
  EXPECT_EQ(c.Execute("SELECT * FROM [Items]")->GetRecordCount(), 6);
  // Windows-1252 text comes back as stored.
  c.Execute("UPDATE [Items] SET [Name] = ? WHERE [Name] = ?", nullptr, adExecuteNoRecords,
            {Value("R\xFC" "cken \xBD"), Value("Anna")});
  // The literal is split after \xFC because the following c is a hex digit too and would be read
  // as part of the escape.
  EXPECT_EQ(c.Execute("SELECT [Name] FROM [Items] WHERE [Id] = 1")->GetCollect("Name").AsText(), "R\xFC" "cken \xBD");
}

TEST_P(EngineTest, CatalogueDialectRunsOnTheEngine) {
  Connection c = Open();
  MakeItems(c);
  // A sixth row with a NULL score and backslashes in its name, which the LIKE, IS NULL and ISNULL
  // cases below depend on.
  c.Execute("INSERT INTO [Items] ([Name], [Score]) VALUES (?, NULL)", nullptr, adExecuteNoRecords,
            {Value("C:\\Daten\\x")});
  // Statements in the catalogue's dialect with the row counts expected among six rows. In the LIKE
  // pattern a backslash must count as a plain character, although PostgreSQL treats it as an
  // escape by default. ISNULL turns the missing score into 0, so "> 15" keeps Anna, Carl, Dora and
  // Emil. Four letters without Anna leaves Carl, Dora and Emil.
  struct Case {
    const char* sql;
    LONG rows;
  } cases[] = {
      {"SELECT * FROM [Items] WHERE [Name] LIKE 'C:\\Daten\\%'", 1},
      {"SELECT * FROM [Items] WHERE [Score] IS NULL", 1},
      {"SELECT TOP 2 * FROM [Items] ORDER BY [Score] DESC", 2},
      {"SELECT * FROM Items WHERE Name LIKE 'd%'", 1},
      {"SELECT * FROM [Items] WHERE [Data] IS NULL AND ISNULL([Score], 0) > 15", 4},
      {"SELECT GETDATE() AS Now", 1},
      {"SELECT * FROM dbo.Items WHERE LEN([Name]) = 4 AND [Name] <> N'Anna'", 3},
  };
  for (const Case& cs : cases) EXPECT_EQ(c.Execute(cs.sql)->GetRecordCount(), cs.rows) << cs.sql;
  EXPECT_EQ(c.Execute("SELECT GETDATE() AS Now")->GetCollect("Now").AsText().GetLength(), 19);
  EXPECT_EQ(CodeOf([&] { c.Execute("SELEC nonsense"); }), kErrorsInCommand);
  EXPECT_EQ(CodeOf([&] { c.Execute("SELECT * FROM [NoTable]"); }), kNoSuchTable);
  // Two statements failed in a row but only the second is listed, so the error list starts anew
  // with a statement instead of growing.
  EXPECT_EQ(c.GetErrors().size(), 1u);
  EXPECT_EQ(c.GetErrors()[0].number, kNoSuchTable);
}

TEST_P(EngineTest, ApplicationLockIsRefusedAfterItsTimeOutUntilReleased) {
  Connection first = Open();
  Connection second = Open();
  EXPECT_EQ(LockCall(first, "sp_getapplock", "4711", 0), 0);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(LockCall(second, "sp_getapplock", "4711", 200), -1);
  // The bound lies below the 200 ms asked for to allow for coarse timers; it still proves that the
  // call waited instead of refusing at once.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_EQ(LockCall(second, "sp_getapplock", "4712", 0), 0) << "another resource is free";
  EXPECT_EQ(LockCall(first, "sp_releaseapplock", "4711", 0), 0);
  EXPECT_EQ(LockCall(second, "sp_getapplock", "4711", 200), 0);
  EXPECT_EQ(LockCall(first, "sp_releaseapplock", "4711", 0), -999) << "first no longer holds it";
  // A lock owned by a transaction, asked for while none is open, is answered with -999 and not
  // with an exception.
  EXPECT_EQ(LockCall(first, "sp_getapplock", "4713", 0, "Transaction"), -999);
  Command other;
  other.PutActiveConnection(first);
  other.PutCommandText("xp_cmdshell");
  // A procedure name other than the lock calls goes the other way: it raises an error instead of
  // giving a return code.
  EXPECT_EQ(CodeOf([&] { other.Execute(nullptr, adCmdStoredProc); }), kErrorsInCommand);
  second.Close();  // closing the session gives its locks back (a server notices it a moment later)
  EXPECT_GE(LockCall(first, "sp_getapplock", "4711", 2000), 0);
}

TEST_P(EngineTest, KilledHolderReleasesTheLock) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // Built before the fork so that parent and child name the same catalogue. Each process then
  // opens a connection of its own, as one session must not be used from both sides.
  CString description = ConnectionString();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    char ok = 'n';
    try {
      Connection c;
      c.Open(description);
      if (LockCall(c, "sp_getapplock", "row-17", 0) == 0) ok = 'y';
      (void)!write(ready[1], &ok, 1);
      sleep(20);  // killed long before; bounded all the same
    } catch (...) {
      (void)!write(ready[1], &ok, 1);
    }
    // _exit skips destructors and exit handlers. A normal return would let the child run the
    // fixture's clean-up and remove the folder or database that the parent still uses.
    _exit(0);
  }
  // With its own writing end closed, the parent's read returns 0 if the child dies without a word;
  // otherwise it would block for good.
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 'y');
  Connection c = Open();
  EXPECT_EQ(LockCall(c, "sp_getapplock", "row-17", 50), -1);
  // SIGKILL cannot be caught, so nothing in the child closes the connection or releases the lock.
  // The lock has to fall away with the process, and the last call allows 5 seconds for that.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_GE(LockCall(c, "sp_getapplock", "row-17", 5000), 0);
}

TEST_P(EngineTest, CommandTimeOutWhileAnotherSessionHoldsTheRow) {
  Connection first = Open();
  MakeItems(first);
  Connection second = Open();
  // One second, so that the blocked UPDATE gives up soon. PostgreSQL blocks on the row, SQLite on
  // the whole database file; both must end in the same kTimeout.
  second.PutCommandTimeout(1);
  first.BeginTrans();
  first.Execute("UPDATE [Items] SET [Score] = 1 WHERE [Id] = 1", nullptr, adExecuteNoRecords);
  EXPECT_EQ(CodeOf([&] {
              second.Execute("UPDATE [Items] SET [Score] = 2 WHERE [Id] = 1", nullptr, adExecuteNoRecords);
            }),
            kTimeout);
  first.RollbackTrans();
  EXPECT_EQ(second.GetState(), adStateOpen) << "a time-out leaves the connection usable";
  second.Execute("UPDATE [Items] SET [Score] = 2 WHERE [Id] = 1", nullptr, adExecuteNoRecords);
}

// The engines keep statements prepared by their text: a statement run again after a change of the table
// (through this session or another) must return the rows in their new shape, and a statement that failed
// must run again cleanly.
TEST_P(EngineTest, StatementRunAgainFollowsSchemaChangesAndFailures) {
  Connection c = Open();
  MakeItems(c);
  Connection other = Open();
  // The identical text is run three times on purpose, as that is what lets a kept statement be
  // used again: 4 columns at first, 5 after the other session's change, 6 after this one's.
  const LPCSTR select = "SELECT * FROM [Items] WHERE [Id] = ?";
  EXPECT_EQ(c.Execute(select, nullptr, adCmdText, {Value(1)})->GetFieldCount(), 4);

  Catalog(other).AddColumn("Items", {"Remark", adVarWChar, 20, true, false, ""});
  other.Execute("UPDATE [Items] SET [Remark] = ? WHERE [Id] = 1", nullptr, adExecuteNoRecords, {Value("neu")});
  auto set = c.Execute(select, nullptr, adCmdText, {Value(1)});
  ASSERT_EQ(set->GetFieldCount(), 5) << "column added by another session";
  EXPECT_EQ(set->GetCollect("Remark").AsText(), "neu");

  Catalog(c).AddColumn("Items", {"Note", adInteger, 0, true, false, ""});
  EXPECT_EQ(c.Execute(select, nullptr, adCmdText, {Value(1)})->GetFieldCount(), 6) << "column added here";

  const LPCSTR insert = "INSERT INTO [Items] ([Id], [Name]) VALUES (?, ?)";
  // Id 1 belongs to Anna, so the insert breaks the key. The same text with the free Id 100 must
  // then work, with nothing of the failure left behind.
  EXPECT_EQ(CodeOf([&] { c.Execute(insert, nullptr, adExecuteNoRecords, {Value(1), Value("Doppelt")}); }),
            kIntegrityViolation);
  LONG affected = 0;
  c.Execute(insert, &affected, adExecuteNoRecords, {Value(100), Value("Neu")});
  EXPECT_EQ(affected, 1);
  EXPECT_EQ(c.Execute("SELECT [Name] FROM [Items] WHERE [Id] = ?", nullptr, adCmdText, {Value(100)})
                ->GetCollect("Name")
                .AsText(),
            "Neu");
}

TEST_P(EngineTest, SchemaListsAndChangesTables) {
  Connection c = Open();
  MakeItems(c);
  Catalog catalog(c);
  catalog.CreateIndex("Items", {"IX_Score", {"Score", "Name"}, true, false, true});
  catalog.CreateTable("Kinds",
                      {{"Flag", adBoolean, 0, true, false, ""}, {"Small", adSmallInt, 0, true, false, ""},
                       {"Whole", adInteger, 0, false, false, "7"}, {"Real", adDouble, 0, true, false, ""},
                       {"Stamp", adDBTimeStamp, 0, true, false, "GETDATE()"},
                       {"Label", adVarWChar, 12, true, false, "'it''s'"}, {"Memo", adLongVarWChar, 0, true, false, ""},
                       {"Blob", adLongVarBinary, 0, true, false, ""}},
                      {});
  EXPECT_TRUE(catalog.HasTable("items"));
  EXPECT_TRUE(catalog.HasTable("KINDS"));
  EXPECT_EQ(catalog.GetTables().size(), 2u);

  auto kinds = catalog.GetColumns("Kinds");
  // The types in the order in which the Kinds columns were declared; they are compared by
  // position, so the two lists must change together. The size check before the loop keeps the
  // index inside this array.
  const int expected[] = {adBoolean, adSmallInt, adInteger, adDouble, adDBTimeStamp, adVarWChar, adLongVarWChar,
                          adLongVarBinary};
  ASSERT_EQ(kinds.size(), 8u);
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(kinds[i].type, expected[i]) << kinds[i].name;
  EXPECT_FALSE(kinds[2].nullable);
  // Only the digit is looked for, since an engine may report a default in its own spelling.
  EXPECT_NE(kinds[2].defaultValue.Find("7"), -1);
  EXPECT_EQ(kinds[5].definedSize, 12);
  auto items = catalog.GetColumns("Items");
  EXPECT_TRUE(items[0].autoIncrement);
  EXPECT_FALSE(items[0].nullable);
  EXPECT_FALSE(items[1].autoIncrement);

  bool found = false;
  for (auto& ix : catalog.GetIndexes("Items")) {
    // Compared without case because names can come back folded to lower case on PostgreSQL. Other
    // indexes of the table are passed over.
    if (ix.name.CompareNoCase("IX_Score") != 0) continue;
    found = true;
    EXPECT_TRUE(ix.unique);
    EXPECT_TRUE(ix.clustered);
    ASSERT_EQ(ix.columns.size(), 2u);
    EXPECT_EQ(ix.columns[1].CompareNoCase("Name"), 0);
  }
  EXPECT_TRUE(found);
  // A default becomes part of the CREATE TABLE text and cannot travel as a parameter. Values like
  // 7, GETDATE() and 'it''s' were accepted above; one that closes the bracket and adds a statement
  // must be refused.
  EXPECT_EQ(CodeOf([&] { catalog.CreateTable("Bad", {{"X", adInteger, 0, true, false, "1); DROP TABLE Items"}}, {}); }),
            kInvalidArgument);

  // Opened before the column is added: this set keeps its 4 fields, while one opened afterwards
  // has 5 and can write the new one.
  auto before = OpenItems(c);
  catalog.AddColumn("Items", {"Remark", adVarWChar, 20, true, false, ""});
  auto after = OpenItems(c);
  EXPECT_EQ(before->GetFieldCount(), 4);
  EXPECT_EQ(after->GetFieldCount(), 5);
  EXPECT_TRUE(after->GetCollect("Remark").IsNull());
  after->PutCollect("Remark", Value("added"));
  after->Update();
  EXPECT_EQ(OpenItems(c)->GetCollect("Remark").AsText(), "added");
}

TEST_P(EngineTest, SavedSetOpensBackFromItsFile) {
  Connection c = Open();
  MakeItems(c);
  c.Execute("UPDATE [Items] SET [Data] = ? WHERE [Id] = 2", nullptr, adExecuteNoRecords,
            {Value(std::vector<BYTE>{0, 1, 255})});
  auto set = OpenItems(c);
  CString path((m_temp + "/staff.set").c_str());
  set->Save(path);
  set->Save(path);  // over an existing file
  Recordset back;
  // With adCmdFile the text is a path, and no connection is needed to read the set back.
  back.Open(path, nullptr, adOpenForwardOnly, adLockBatchOptimistic, adCmdFile);
  ASSERT_EQ(back.GetRecordCount(), 5);
  ASSERT_EQ(back.GetFieldCount(), 4);
  set->MoveFirst();
  for (; !back.IsEOF(); back.MoveNext(), set->MoveNext())
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back.GetField(i).GetValue(), set->GetField(i).GetValue()) << i;
  // The loop left the set at EOF; sorting puts it on the first row of the new order, Carl with 50.
  back.PutSort("Score DESC");
  EXPECT_EQ(back.GetCollect("Name").AsText(), "Carl");
}

TEST_P(EngineTest, ClonesShareRowsButNotPositions) {
  Connection c = Open();
  MakeItems(c);
  auto set = OpenItems(c);
  set->MoveLast();
  auto clone = set->Clone(adLockReadOnly);
  // The clone starts on the first row although the set it came from stands on Emil.
  EXPECT_EQ(clone->GetCollect("Name").AsText(), "Anna");
  EXPECT_EQ(CodeOf([&] { clone->AddNew(); }), kNotUpdatable);
  set->MoveFirst();
  set->Delete();
  // The clone stood on Anna, just deleted through the other set, and has to step off that row. Its
  // count falls to 4 because the rows are shared; the Requery below shows that the table lost the
  // row too.
  clone->MoveNext();
  EXPECT_EQ(clone->GetRecordCount(), 4);
  set->Requery();
  EXPECT_EQ(set->GetRecordCount(), 4);
}

TEST_P(EngineTest, ClosedConnectionFailsCleanly) {
  Connection c = Open();
  c.Close();
  EXPECT_EQ(c.GetState(), adStateClosed);
  EXPECT_EQ(CodeOf([&] { c.Execute("SELECT 1", nullptr, adExecuteNoRecords); }), kEFail);
  Recordset set;
  EXPECT_EQ(CodeOf([&] { set.Open("SELECT 1", &c, adOpenStatic, adLockReadOnly, adCmdText); }), kEFail);
  // The error list can still be read on a closed connection and holds the failed Open.
  EXPECT_EQ(c.GetErrors().back().number, kEFail);
}

// The strings serve as engine choice and as test name suffix. Pg() compares against "PostgreSQL"
// exactly and anything else runs as SQLite; googletest allows only letters, digits and underscores
// in the suffix.
INSTANTIATE_TEST_SUITE_P(Engines, EngineTest, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return info.param; });
