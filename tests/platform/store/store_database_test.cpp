// The store database: its first open, files it must leave alone, upload results, write
// atomicity, limits, and the query plan of every statement.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/store/store_db_internal.h"
#include "tests/platform/store/store_fixture.h"
#include "tests/support/test_support.h"

using namespace storetest;

namespace {

std::string pragma(sqlite3* conn, const char* sql) {
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(conn, sql, -1, &s, nullptr), SQLITE_OK) << sql;
  std::string out;
  if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
    out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  sqlite3_finalize(s);
  return out;
}

// The ASSERT leaves only this helper when the statement fails; the test that called it is marked
// failed but runs on.
void exec(sqlite3* conn, const char* sql) {
  char* message = nullptr;
  ASSERT_EQ(sqlite3_exec(conn, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : sql);
}

// Closes the handle on every way out of a test, including an early return from an ASSERT. A test
// that closes the handle itself must set db back to null, or it would be closed twice.
struct Db {
  StoreDb* db = nullptr;
  ~Db() { storeDbClose(db); }
};

// A closed database file with a few hundred entries (several pages), in folder dir.
std::string builtFile(const std::string& dir) {
  const std::string path = dir + "/built.sqlite3";
  // Closed on return, before the caller reads the file. The store runs in WAL mode, where pages
  // can sit in a side file until the last connection closes, and the callers copy only the main
  // file.
  Db d;
  std::string error;
  EXPECT_EQ(storeDbOpen(path.c_str(), "Builder", &d.db, &error), STORE_DB_OPEN_CREATED) << error;
  uint64_t board = 0;
  storeDbBoardByName(d.db, STORE_BOARD_ONE_PLAYER, &board);
  // 64 values of four bytes are 256 bytes per upload, so 400 uploads bring in 102,400 bytes,
  // enough for the file to be cut in half and still hold whole pages.
  std::vector<int32_t> details(64, 7);
  // One transaction around the loop; without it each of the 400 uploads would commit by itself.
  EXPECT_EQ(storeDbBegin(d.db), 1);
  for (uint64_t u = 1; u <= 400; ++u) {
    StoreDbUploadOutcome o;
    // The scores run through 0 to 96 and repeat every 97 users, so the board holds many ties:
    // users 1 and 98 both get 3.
    EXPECT_EQ(storeDbUpload(d.db, board, u, static_cast<int32_t>(u * 3 % 97), STORE_UPLOAD_KEEP_BEST, details.data(), 64, &o), 1);
  }
  EXPECT_EQ(storeDbCommit(d.db), 1);
  return path;
}

TEST(StoreDatabase, FirstOpenCreatesTheSchemaAndItsRows) {
  const ScratchDir dir("store_first_open");
  const std::string path = dir.path + "/store.sqlite3";
  Db d;
  std::string error;
  ASSERT_EQ(storeDbOpen(path.c_str(), "Wren", &d.db, &error), STORE_DB_OPEN_CREATED) << error;
  sqlite3* c = storeDbConnection(d.db);
  EXPECT_EQ(pragma(c, "PRAGMA user_version"), "1");
  EXPECT_EQ(pragma(c, "PRAGMA journal_mode"), "wal");
  // Level 2 is FULL. This setting and foreign_keys belong to the connection and not to the file,
  // so they have to be read through the store's own connection.
  EXPECT_EQ(pragma(c, "PRAGMA synchronous"), "2");
  EXPECT_EQ(pragma(c, "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(pragma(c, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name)"),
            "achievements,boards,entries,friends,score_counts,seq,users");
  // Indexes that SQLite makes by itself for keys and unique columns have no SQL text, so the
  // filter leaves just the ones the schema creates by name.
  EXPECT_EQ(pragma(c, "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL ORDER BY name)"),
            "entries_rank,users_me");
  EXPECT_EQ(pragma(c, "SELECT group_concat(id || '=' || name, ',') FROM boards"),
            "1=SCORE_ATTACK_ONE_PLAYER,2=SCORE_ATTACK_TWO_PLAYERS");
  EXPECT_EQ(pragma(c, "SELECT api_name || '|' || name || '|' || description || '|' || hidden || '|' || achieved FROM achievements"),
            "DUMMY|DUMMY||0|0");
  // One row in all, and that row carries the mark for the local user.
  EXPECT_EQ(pragma(c, "SELECT count(*) || ',' || sum(me) FROM users"), "1,1");
  const uint64_t me = storeDbMe(d.db);
  EXPECT_NE(me, 0u);
  std::string persona;
  ASSERT_EQ(storeDbPersona(d.db, me, &persona), 1);
  EXPECT_EQ(persona, "Wren");
  storeDbClose(d.db);
  // Cleared so that the destructor has no stale handle to close if the reopen below fails.
  d.db = nullptr;

  ASSERT_EQ(storeDbOpen(path.c_str(), "Other", &d.db, &error), STORE_DB_OPEN_EXISTING) << error;
  EXPECT_EQ(storeDbMe(d.db), me) << "a reopen keeps the user";
}

// [SECTION] Files left alone

struct BadFile {
  // One way for a path to be unusable. The name also becomes part of the test's name, so it must
  // stay unique after its punctuation is replaced.
  const char* name;
  std::function<std::string(const std::string& dir)> make; // returns the path to open
};

std::vector<uint8_t> bytesOf(const std::string& path) { return testsupport::readFileBytes(path); }

void setVersion(const std::string& path, int version) {
  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &c), SQLITE_OK);
  exec(c, ("PRAGMA user_version = " + std::to_string(version)).c_str());
  sqlite3_close(c);
}

// The damaged cases build a sound database first and write an altered copy under a second name, so
// the only thing wrong with the opened file is the change made here.
const BadFile kBadFiles[] = {
    {"text file", [](const std::string& dir) {
       std::string p = dir + "/text.sqlite3";
       std::string text;
       // 200 lines of 23 bytes make 4600 bytes, well past SQLite's 100-byte header, so the file
       // fails by its content and not by being short.
       for (int i = 0; i < 200; ++i) text += "this is not a database\n";
       testsupport::writeFileBytes(p, std::vector<uint8_t>(text.begin(), text.end()));
       return p;
     }},
    {"truncated header", [](const std::string& dir) {
       std::string p = dir + "/short.sqlite3";
       std::vector<uint8_t> b = bytesOf(builtFile(dir));
       // 40 bytes keep the opening signature and the page size but cut off the rest of the
       // 100-byte header.
       b.resize(40);
       testsupport::writeFileBytes(p, b);
       return p;
     }},
    {"truncated pages", [](const std::string& dir) {
       std::string p = dir + "/cut.sqlite3";
       std::vector<uint8_t> b = bytesOf(builtFile(dir));
       // The extra 100 bytes make the cut fall inside a page. A file of 20 pages of 4096 bytes,
       // 81,920 in all, would keep 41,060: ten pages and a fragment, under a header written for
       // twenty.
       b.resize(b.size() / 2 + 100);
       testsupport::writeFileBytes(p, b);
       return p;
     }},
    {"page overwritten", [](const std::string& dir) {
       std::string p = dir + "/smashed.sqlite3";
       std::vector<uint8_t> b = bytesOf(builtFile(dir));
       // Overwrites 4080 of the last 4096 bytes. The header and the file length stay right, so the
       // damage shows only to a check that reads beyond them.
       for (size_t i = b.size() - 4096; i < b.size() - 16; ++i) b[i] = static_cast<uint8_t>(i * 37);
       testsupport::writeFileBytes(p, b);
       return p;
     }},
    {"bad page size", [](const std::string& dir) {
       std::string p = dir + "/pagesize.sqlite3";
       std::vector<uint8_t> b = bytesOf(builtFile(dir));
       // The page size is a big-endian 16-bit number at offset 16, so the bytes 0 and 3 read as 3.
       b[16] = 0;
       b[17] = 3; // 3: not a power of two from 512
       testsupport::writeFileBytes(p, b);
       return p;
     }},
    {"unknown schema version", [](const std::string& dir) {
       std::string p = dir + "/v7.sqlite3";
       std::vector<uint8_t> b = bytesOf(builtFile(dir));
       testsupport::writeFileBytes(p, b);
       // Tables and rows stay as the store wrote them, so the version number alone has to cause
       // the refusal.
       setVersion(p, 7);
       return p;
     }},
    {"another program's database", [](const std::string& dir) {
       std::string p = dir + "/foreign.sqlite3";
       sqlite3* c = nullptr;
       sqlite3_open(p.c_str(), &c);
       // Leaves user_version at 0, the value a brand-new file has too. The version therefore
       // cannot tell this file from one that may be filled; the table inside it must.
       exec(c, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES ('keep me');");
       sqlite3_close(c);
       return p;
     }},
    {"version 1 without our tables", [](const std::string& dir) {
       std::string p = dir + "/impostor.sqlite3";
       sqlite3* c = nullptr;
       sqlite3_open(p.c_str(), &c);
       // The opposite case: the version is the expected one and even a table name matches, but the
       // schema does not.
       exec(c, "CREATE TABLE entries(x); PRAGMA user_version = 1;");
       sqlite3_close(c);
       return p;
     }},
    {"a folder", [](const std::string& dir) {
       std::string p = dir + "/folder.sqlite3";
       mkdir(p.c_str(), 0755);
       return p;
     }},
    {"inside a missing folder", [](const std::string& dir) { return dir + "/missing/store.sqlite3"; }},
};

class StoreBadFile : public testing::TestWithParam<BadFile> {};

// Each bad path is tried twice, first with a direct open that must fail cleanly and then through
// the whole service, which must carry on. The file is compared only after both.
TEST_P(StoreBadFile, IsLeftUntouchedAndTheRunUsesMemory) {
  const ScratchDir scratch("store_bad_file");
  const std::string& dir = scratch.path;
  const std::string path = GetParam().make(dir);
  struct stat st;
  const bool existed = stat(path.c_str(), &st) == 0;
  // st is filled in only when stat succeeded, so existed has to be tested before the mode. A
  // folder or a missing path gets an empty snapshot, which is not compared later.
  const std::vector<uint8_t> before = existed && S_ISREG(st.st_mode) ? bytesOf(path) : std::vector<uint8_t>();

  Db d;
  std::string error;
  EXPECT_EQ(storeDbOpen(path.c_str(), "X", &d.db, &error), STORE_DB_OPEN_FAILED);
  EXPECT_EQ(d.db, nullptr);
  EXPECT_FALSE(error.empty());

  {
    // The inner block ends the service before the file is compared, so writes made during shutdown
    // would be noticed too. The messages are declared first and so outlive the service.
    Messages messages;
    StoreConfig config = memoryConfig(1);
    config.databasePath = path.c_str();
    Service service(config);
    // The messages are counted after this lookup, so a line written at the first use of the
    // database is counted as well.
    const uint64_t board = boardHandle(STORE_BOARD_ONE_PLAYER);
    EXPECT_EQ(Messages::lines().size(), 1u) << "one message line";
    if (!Messages::lines().empty()) {
      EXPECT_NE(Messages::lines()[0].find(path), std::string::npos);
    }
    Uploaded u = upload(board, STORE_UPLOAD_KEEP_BEST, 55);
    EXPECT_EQ(u.result.success, 1) << "the run goes on in memory";
    EXPECT_EQ(download(board, STORE_REQUEST_GLOBAL, 1, 10).rows.size(), 1u);
  }
  // A regular file must be the same byte for byte. For the other paths no regular file may have
  // appeared: the folder passes because it is still a folder, the missing path because stat still
  // fails.
  if (existed && S_ISREG(st.st_mode))
    EXPECT_EQ(bytesOf(path), before) << "the file changed";
  else
    EXPECT_EQ(stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode), false) << "a file appeared";
}

INSTANTIATE_TEST_SUITE_P(Table, StoreBadFile, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFile>& i) {
                           // GoogleTest accepts only letters, digits and underscores here, so "bad
                           // page size" becomes "bad_page_size". The cast keeps a negative char
                           // out of isalnum, where it would be undefined behaviour.
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(StoreDatabase, AnEmptyFileBecomesADatabase) {
  const ScratchDir dir("store_empty_file");
  const std::string path = dir.path + "/store.sqlite3";
  // Zero bytes hold nobody's data, so unlike the files above this one may be filled, and the open
  // counts as a creation.
  ASSERT_TRUE(testsupport::writeFileBytes(path, {}));
  Db d;
  std::string error;
  EXPECT_EQ(storeDbOpen(path.c_str(), "E", &d.db, &error), STORE_DB_OPEN_CREATED) << error;
}

TEST(StoreDatabase, TheServiceFindsItsFileInTheSaveFolderAndKeepsItsScores) {
  const ScratchDir scratch("store_save_folder");
  const std::string& dir = scratch.path;
  uint64_t me = 0;
  {
    StoreConfig config = memoryConfig(1);
    // With no path configured, the folder given below decides where the file goes.
    config.databasePath = nullptr;
    Service service(config);
    EXPECT_EQ(storeSetDatabaseFolder((dir + "\\").c_str()), 1) << "engine paths end in a backslash";
    // The id and the name are read from the database before the second folder is offered, and that
    // is what makes the offer too late.
    me = storeGetUserId();
    EXPECT_EQ(std::string(storeGetFriendPersonaName(me)), storeLoginName()) << "a new user is named after the login";
    EXPECT_EQ(storeSetDatabaseFolder("/elsewhere"), 0) << "too late: the database is open";
    EXPECT_EQ(upload(boardHandle(STORE_BOARD_TWO_PLAYERS), STORE_UPLOAD_KEEP_BEST, 4242).result.success, 1);
  }
  // Opened after the service is gone, so everything checked from here on was read back from the
  // disk.
  Db d;
  std::string error;
  ASSERT_EQ(storeDbOpen((dir + "/store.sqlite3").c_str(), "X", &d.db, &error), STORE_DB_OPEN_EXISTING) << error;
  EXPECT_EQ(storeDbMe(d.db), me);
  int32_t best = 0;
  // Board 2 is the two-player board, as the first-open test pins down; no user is passed because
  // the best score is the local user's.
  ASSERT_EQ(storeDbBest(d.db, 2, &best), 1);
  EXPECT_EQ(best, 4242);
}

TEST(StoreDatabase, WithoutASaveFolderTheRunKeepsScoresInMemory) {
  Messages messages;
  StoreConfig config = memoryConfig(1);
  config.databasePath = nullptr;
  Service service(config);
  EXPECT_NE(storeGetUserId(), 0u);
  EXPECT_EQ(Messages::lines().size(), 1u);
}

// [SECTION] Upload results

TEST(StoreDatabase, UploadResultTable) {
  struct Step {
    uint64_t user;
    int32_t method;
    int32_t score;
    // The fields are changed, newRank and previousRank; a previous rank of 0 means the user had no
    // entry on the board.
    StoreDbUploadOutcome want;
  };
  const uint64_t A = 11, B = 22, C = 33;
  // Higher scores come first, and among equal ones the earlier change. After step 4 both A and B
  // hold 200 with A's change the older, so A leads. C's INT32_MAX at step 6 takes rank 1, so step
  // 7 finds A at 2, and step 8 drops A to -5 and rank 3, behind B.
  const Step steps[] = {
      {A, STORE_UPLOAD_KEEP_BEST, 100, {1, 1, 0}},
      {B, STORE_UPLOAD_KEEP_BEST, 200, {1, 1, 0}},
      {A, STORE_UPLOAD_KEEP_BEST, 50, {0, 2, 2}},        // worse: kept
      {A, STORE_UPLOAD_KEEP_BEST, 200, {1, 2, 2}},       // equal to B, changed later: after B
      {B, STORE_UPLOAD_FORCE, 200, {1, 2, 1}},           // forced: a new change, behind A now
      {C, STORE_UPLOAD_KEEP_BEST, INT32_MIN, {1, 3, 0}},
      {C, STORE_UPLOAD_FORCE, INT32_MAX, {1, 1, 3}},
      {A, STORE_UPLOAD_KEEP_BEST, 200, {0, 2, 2}},       // equal is not better
      {A, STORE_UPLOAD_FORCE, -5, {1, 3, 2}},            // forced down
      {B, STORE_UPLOAD_KEEP_BEST, -4, {0, 2, 2}},
  };
  Db d;
  std::string error;
  ASSERT_EQ(storeDbOpen(":memory:", "T", &d.db, &error), STORE_DB_OPEN_CREATED);
  // The steps share one database and each expected rank rests on all the rows before it, so a row
  // cannot be moved or removed alone.
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i));
    StoreDbUploadOutcome o;
    ASSERT_EQ(storeDbUpload(d.db, 1, s.user, s.score, s.method, nullptr, 0, &o), 1) << storeDbLastError(d.db);
    EXPECT_EQ(o.changed, s.want.changed);
    EXPECT_EQ(o.newRank, s.want.newRank);
    EXPECT_EQ(o.previousRank, s.want.previousRank);
  }
  // By now scores were replaced, forced down and set to both ends of the int32 range, so the
  // counts are checked after each of those moves.
  std::string problem;
  EXPECT_EQ(storeDbCheckCounts(d.db, &problem), 1) << problem;
  StoreDbUploadOutcome o;
  EXPECT_EQ(storeDbUpload(d.db, 9, A, 1, STORE_UPLOAD_FORCE, nullptr, 0, &o), 0) << "unknown board";
  EXPECT_EQ(storeDbUpload(d.db, 1, 0, 1, STORE_UPLOAD_FORCE, nullptr, 0, &o), 0) << "user 0";
}

// [SECTION] Atomic writes

TEST(StoreDatabase, AFailedWriteLeavesNothingBehindAloneOrInsideATransaction) {
  Db d;
  std::string error;
  ASSERT_EQ(storeDbOpen(":memory:", "T", &d.db, &error), STORE_DB_OPEN_CREATED);
  sqlite3* c = storeDbConnection(d.db);
  StoreDbUploadOutcome o;
  ASSERT_EQ(storeDbUpload(d.db, 1, 5, 10, STORE_UPLOAD_KEEP_BEST, nullptr, 0, &o), 1);
  const std::string seqBefore = pragma(c, "SELECT value FROM seq");
  // The count update fails after the entry itself was written.
  exec(c, "CREATE TEMP TRIGGER fail_counts BEFORE INSERT ON main.score_counts BEGIN SELECT RAISE(ABORT, 'injected'); END;");
  // ABORT undoes just the statement that failed and keeps the earlier ones, so taking back the
  // entry is left to the upload itself. User 6 would be a new entry and user 5 a better score on
  // an existing one.
  EXPECT_EQ(storeDbUpload(d.db, 1, 6, 20, STORE_UPLOAD_KEEP_BEST, nullptr, 0, &o), 0);
  EXPECT_EQ(storeDbUpload(d.db, 1, 5, 30, STORE_UPLOAD_KEEP_BEST, nullptr, 0, &o), 0);
  EXPECT_EQ(pragma(c, "SELECT group_concat(user || ':' || score) FROM entries"), "5:10");
  EXPECT_EQ(pragma(c, "SELECT value FROM seq"), seqBefore);
  EXPECT_EQ(pragma(c, "SELECT count(*) FROM users WHERE id = 6"), "0");

  exec(c, "DROP TRIGGER fail_counts");
  // The same failure inside an open transaction: user 7's upload succeeds first, then user 8's
  // fails. The commit must keep 7 and drop 8, so a failed upload may undo its own work but not the
  // caller's transaction.
  ASSERT_EQ(storeDbBegin(d.db), 1);
  ASSERT_EQ(storeDbUpload(d.db, 1, 7, 70, STORE_UPLOAD_KEEP_BEST, nullptr, 0, &o), 1);
  exec(c, "CREATE TEMP TRIGGER fail_counts BEFORE INSERT ON main.score_counts BEGIN SELECT RAISE(ABORT, 'injected'); END;");
  EXPECT_EQ(storeDbUpload(d.db, 1, 8, 80, STORE_UPLOAD_KEEP_BEST, nullptr, 0, &o), 0);
  exec(c, "DROP TRIGGER fail_counts");
  ASSERT_EQ(storeDbCommit(d.db), 1);
  EXPECT_EQ(pragma(c, "SELECT group_concat(user || ':' || score) FROM (SELECT * FROM entries ORDER BY user)"), "5:10,7:70");
  std::string problem;
  EXPECT_EQ(storeDbCheckCounts(d.db, &problem), 1) << problem;
  EXPECT_EQ(storeDbCommit(d.db), 0) << "no transaction is open";
}

TEST(StoreDatabase, TheCountCheckFindsADisagreement) {
  Db d;
  std::string error;
  ASSERT_EQ(storeDbOpen(":memory:", "T", &d.db, &error), STORE_DB_OPEN_CREATED);
  StoreDbUploadOutcome o;
  // The scores 0 to 3 go to five users each, so the counts being checked cover ties.
  for (uint64_t u = 1; u <= 20; ++u) ASSERT_EQ(storeDbUpload(d.db, 1, u, static_cast<int32_t>(u % 4), STORE_UPLOAD_FORCE, nullptr, 0, &o), 1);
  std::string problem;
  ASSERT_EQ(storeDbCheckCounts(d.db, &problem), 1) << problem;
  // Changes one level of the counts and leaves the entries as they are; the report has to name
  // that level.
  exec(storeDbConnection(d.db), "UPDATE score_counts SET n = n + 1 WHERE level = 2 AND board = 1");
  EXPECT_EQ(storeDbCheckCounts(d.db, &problem), 0);
  EXPECT_NE(problem.find("level 2"), std::string::npos) << problem;
}

// [SECTION] Limits

TEST(StoreDatabase, PersonaLimits) {
  Db d;
  std::string error;
  ASSERT_EQ(storeDbOpen(":memory:", "T", &d.db, &error), STORE_DB_OPEN_CREATED);
  struct Case {
    const char* name;
    uint64_t user;
    std::string persona;
    // Expected from the write and also from the read after it: a refused name leaves no user
    // behind, so reading that user fails too.
    int32_t ok;
  };
  const Case cases[] = {
      {"4096 bytes", 1, std::string(4096, 'x'), 1},
      {"4097 bytes", 2, std::string(4097, 'x'), 0},
      {"a NUL inside", 3, std::string("ab\0cd", 5), 0},
      {"empty", 4, "", 1},
      {"user 0", 0, "zero", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The length is passed separately, so the NUL in the third case reaches the store instead of
    // ending the name after "ab".
    EXPECT_EQ(storeDbSetPersona(d.db, c.user, c.persona.data(), c.persona.size()), c.ok);
    std::string back;
    EXPECT_EQ(storeDbPersona(d.db, c.user, &back), c.ok);
    if (c.ok) {
      EXPECT_EQ(back, c.persona);
    }
  }
  EXPECT_EQ(storeDbAddFriend(d.db, 9, 9), 0);
  EXPECT_EQ(storeDbAddFriend(d.db, 0, 9), 0);
}

TEST(StoreDatabase, OutOfRangeValuesInTheFileReadAsEmpty) {
  // A file edited by hand: an over-long persona and a details blob of odd length slip
  // past the checks only with the constraints switched off.
  Db d;
  std::string error;
  ASSERT_EQ(storeDbOpen(":memory:", "T", &d.db, &error), STORE_DB_OPEN_CREATED);
  sqlite3* c = storeDbConnection(d.db);
  StoreDbUploadOutcome o;
  ASSERT_EQ(storeDbUpload(d.db, 1, 5, 10, STORE_UPLOAD_KEEP_BEST, nullptr, 0, &o), 1);
  exec(c, "PRAGMA ignore_check_constraints = ON");
  // 2500 zero bytes become 5000 hex digits and then 5000 letters, above the 4096 that a name may
  // have.
  exec(c, "UPDATE users SET persona = CAST(replace(hex(zeroblob(2500)), '0', 'x') AS BLOB) WHERE id = 5");
  // Five bytes are not a whole number of four-byte details.
  exec(c, "UPDATE entries SET details = x'0102030405' WHERE user = 5");
  // Starts with text in it, to show that the read clears the output and does not just leave it
  // alone.
  std::string persona = "unchanged";
  EXPECT_EQ(storeDbPersona(d.db, 5, &persona), 1);
  EXPECT_EQ(persona, "");
  StoreDbEntrySet set;
  ASSERT_EQ(storeDbDownloadGlobal(d.db, 1, 1, 5, &set), 1);
  ASSERT_EQ(set.entries.size(), 1u);
  EXPECT_EQ(set.entries[0].detailCount, 0);
}

// [SECTION] Query plans

TEST(StoreDatabase, NoStatementScansEntriesOrSortsABoard) {
  Db d;
  std::string error;
  ASSERT_EQ(storeDbOpen(":memory:", "T", &d.db, &error), STORE_DB_OPEN_CREATED);
  std::vector<StoreDbQueryPlan> plans;
  ASSERT_EQ(storeDbQueryPlans(d.db, &plans), 1);
  // Guards against an empty list, with which the loop below would pass without checking anything.
  ASSERT_GT(plans.size(), 20u);
  int touching = 0;
  for (const StoreDbQueryPlan& p : plans) {
    const bool friends = p.sql.find("FROM friends") != std::string::npos;
    for (const std::string& step : p.steps) {
      SCOPED_TRACE(p.sql + "\n  " + step);
      if (step.find("entries") != std::string::npos) {
        ++touching;
        // The step must begin with this text. "SEARCH entries USING INDEX entries_rank (board=?)"
        // passes, while "SCAN entries" fails even when an index is named after it.
        EXPECT_EQ(step.rfind("SEARCH entries USING ", 0), 0u) << "entries read without its index";
      }
      // Tables that grow with the players are searched, never scanned; the one exception
      // is the partial index that holds only the user marked `me`.
      const bool meIndex = step.find("INDEX users_me") != std::string::npos;
      for (const char* table : {"entries", "score_counts", "users", "friends"}) {
        if (!meIndex) {
          EXPECT_EQ(step.find(std::string("SCAN ") + table), std::string::npos) << table;
        }
      }
      // Only the friends' few rows may be sorted; a board never is.
      if (!friends) {
        EXPECT_EQ(step.find("TEMP B-TREE"), std::string::npos);
      }
    }
  }
  // The checks match the wording of SQLite's plans; if that wording stopped matching, this count
  // would fall and fail the test.
  EXPECT_GT(touching, 10);
}

} // namespace
