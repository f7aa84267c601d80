// The local store's database on SQLite. See store_db.h for the contract.
//
// [SECTION] Schema and statements
// [SECTION] Connection helpers
// [SECTION] Open and close
// [SECTION] Transactions
// [SECTION] Users and friends
// [SECTION] Boards
// [SECTION] Ranks
// [SECTION] Scores
// [SECTION] Achievements
// [SECTION] Checks
#include "platform/store/store_db.h"
#include "platform/store/store_db_internal.h"

#include <sqlite3.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <random>

// [SECTION] Schema and statements

namespace {

// Literal text only: no value from outside ever becomes part of SQL.
constexpr const char* kSchema = R"sql(
CREATE TABLE users(
  id INTEGER PRIMARY KEY,
  persona BLOB NOT NULL CHECK (length(persona) <= 4096 AND instr(persona, x'00') = 0),
  me INTEGER NOT NULL DEFAULT 0) STRICT;
CREATE INDEX users_me ON users(id) WHERE me <> 0;
CREATE TABLE friends(
  user INTEGER NOT NULL REFERENCES users(id),
  friend INTEGER NOT NULL REFERENCES users(id),
  PRIMARY KEY(user, friend)) STRICT, WITHOUT ROWID;
CREATE TABLE boards(
  id INTEGER PRIMARY KEY,
  name TEXT UNIQUE NOT NULL) STRICT;
CREATE TABLE entries(
  board INTEGER NOT NULL REFERENCES boards(id),
  user INTEGER NOT NULL REFERENCES users(id),
  score INTEGER NOT NULL CHECK (score BETWEEN -2147483648 AND 2147483647),
  seq INTEGER NOT NULL,
  details BLOB CHECK (details IS NULL OR (length(details) % 4 = 0 AND length(details) <= 256)),
  PRIMARY KEY(board, user)) STRICT, WITHOUT ROWID;
CREATE INDEX entries_rank ON entries(board, score DESC, seq);
CREATE TABLE score_counts(
  board INTEGER NOT NULL REFERENCES boards(id),
  level INTEGER NOT NULL,
  prefix INTEGER NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY(board, level, prefix)) STRICT, WITHOUT ROWID;
CREATE TABLE achievements(
  api_name TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  description TEXT NOT NULL,
  hidden TEXT NOT NULL,
  achieved INTEGER NOT NULL DEFAULT 0,
  unlock_time INTEGER NOT NULL DEFAULT 0) STRICT;
CREATE TABLE seq(value INTEGER NOT NULL) STRICT;
INSERT INTO boards(id, name) VALUES (1, 'SCORE_ATTACK_ONE_PLAYER'), (2, 'SCORE_ATTACK_TWO_PLAYERS');
INSERT INTO achievements(api_name, name, description, hidden) VALUES ('DUMMY', 'DUMMY', '', '0');
INSERT INTO seq(value) VALUES (0);
PRAGMA user_version = 1;
)sql";

enum Statement : int32_t {
  ST_BEGIN,
  ST_COMMIT,
  ST_ROLLBACK,
  ST_SAVEPOINT,
  ST_RELEASE,
  ST_ROLLBACK_TO,
  ST_ME,
  ST_ME_CLEAR,
  ST_ME_SET,
  ST_USER_ENSURE,
  ST_USER_EXISTS,
  ST_PERSONA_GET,
  ST_PERSONA_SET,
  ST_FRIEND_ADD,
  ST_BOARD_BY_NAME,
  ST_BOARD_NAME,
  ST_BOARD_LIST,
  ST_BOARD_COUNT,
  ST_BEST,
  ST_SEQ_NEXT,
  ST_ENTRY_GET,
  ST_ENTRY_PUT,
  ST_COUNTS_ADD,
  ST_COUNTS_ABOVE,
  ST_TIES_BEFORE,
  ST_GLOBAL_PAGE,
  ST_BEFORE_TIES,
  ST_BEFORE_HIGHER,
  ST_AFTER_TIES,
  ST_AFTER_LOWER,
  ST_FRIEND_ENTRIES,
  ST_ACHIEVEMENT_GET,
  ST_ACHIEVEMENT_SET,
  ST_CHECK_SCORES,
  ST_CHECK_COUNTS,
  ST_COUNT
};

constexpr const char* kStatementSql[] = {
  "BEGIN IMMEDIATE",
  "COMMIT",
  "ROLLBACK",
  "SAVEPOINT store_op",
  "RELEASE store_op",
  "ROLLBACK TO store_op",
  "SELECT id FROM users WHERE me <> 0 ORDER BY id LIMIT 1",
  "UPDATE users SET me = 0 WHERE me <> 0",
  "UPDATE users SET me = 1 WHERE id = ?1",
  "INSERT OR IGNORE INTO users(id, persona) VALUES (?1, x'')",
  "SELECT 1 FROM users WHERE id = ?1",
  "SELECT persona FROM users WHERE id = ?1",
  "INSERT INTO users(id, persona) VALUES (?1, ?2) "
  "ON CONFLICT(id) DO UPDATE SET persona = excluded.persona",
  "INSERT OR IGNORE INTO friends(user, friend) VALUES (?1, ?2), (?2, ?1)",
  "SELECT id FROM boards WHERE name = ?1",
  "SELECT name FROM boards WHERE id = ?1",
  "SELECT id, name FROM boards ORDER BY id",
  "SELECT count(*) FROM entries WHERE board = ?1",
  "SELECT score FROM entries WHERE board = ?1 ORDER BY score DESC, seq ASC LIMIT 1",
  "UPDATE seq SET value = value + 1 RETURNING value",
  "SELECT user, score, seq, details FROM entries WHERE board = ?1 AND user = ?2",
  "INSERT INTO entries(board, user, score, seq, details) VALUES (?1, ?2, ?3, ?4, ?5) "
  "ON CONFLICT(board, user) DO UPDATE SET score = excluded.score, seq = excluded.seq, "
  "details = excluded.details",
  "INSERT INTO score_counts(board, level, prefix, n) "
  "VALUES (?1, 0, ?2, ?6), (?1, 1, ?3, ?6), (?1, 2, ?4, ?6), (?1, 3, ?5, ?6) "
  "ON CONFLICT(board, level, prefix) DO UPDATE SET n = n + excluded.n",
  // Entries with a higher score: at each level the siblings of the score's prefix with a
  // larger last digit (?2k+2 .. ?2k+3), at most 255 rows a level.
  "SELECT (SELECT coalesce(sum(n), 0) FROM score_counts WHERE board = ?1 AND level = 0 AND prefix BETWEEN ?2 AND ?3)"
  " + (SELECT coalesce(sum(n), 0) FROM score_counts WHERE board = ?1 AND level = 1 AND prefix BETWEEN ?4 AND ?5)"
  " + (SELECT coalesce(sum(n), 0) FROM score_counts WHERE board = ?1 AND level = 2 AND prefix BETWEEN ?6 AND ?7)"
  " + (SELECT coalesce(sum(n), 0) FROM score_counts WHERE board = ?1 AND level = 3 AND prefix BETWEEN ?8 AND ?9)",
  "SELECT count(*) FROM entries WHERE board = ?1 AND score = ?2 AND seq < ?3",
  "SELECT user, score, seq, details FROM entries WHERE board = ?1 "
  "ORDER BY score DESC, seq ASC LIMIT ?2 OFFSET ?3",
  "SELECT user, score, seq, details FROM entries WHERE board = ?1 AND score = ?2 AND seq < ?3 "
  "ORDER BY seq DESC LIMIT ?4",
  "SELECT user, score, seq, details FROM entries WHERE board = ?1 AND score > ?2 "
  "ORDER BY score ASC, seq DESC LIMIT ?3",
  "SELECT user, score, seq, details FROM entries WHERE board = ?1 AND score = ?2 AND seq > ?3 "
  "ORDER BY seq ASC LIMIT ?4",
  "SELECT user, score, seq, details FROM entries WHERE board = ?1 AND score < ?2 "
  "ORDER BY score DESC, seq ASC LIMIT ?3",
  "SELECT user, score, seq, details FROM entries WHERE board = ?1 AND user IN "
  "(SELECT friend FROM friends WHERE user = ?2 UNION SELECT ?2) ORDER BY score DESC, seq ASC",
  "SELECT name, description, hidden, achieved, unlock_time FROM achievements WHERE api_name = ?1",
  "INSERT INTO achievements(api_name, name, description, hidden, achieved, unlock_time) "
  "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(api_name) DO UPDATE SET name = excluded.name, "
  "description = excluded.description, hidden = excluded.hidden, achieved = excluded.achieved, "
  "unlock_time = excluded.unlock_time",
  "SELECT score FROM entries WHERE board = ?1",
  "SELECT level, prefix, n FROM score_counts WHERE board = ?1 AND n <> 0",
};
static_assert(sizeof kStatementSql / sizeof kStatementSql[0] == ST_COUNT,
              "one SQL text per Statement");

} // namespace

struct StoreDb {
  sqlite3* conn = nullptr;
  std::array<sqlite3_stmt*, ST_COUNT> statements{};
  std::string error;
  bool explicitTransaction = false;
};

// [SECTION] Connection helpers

namespace {

void noteError(StoreDb* db, const char* what) {
  db->error = what;
  if (db->conn) {
    db->error += ": ";
    db->error += sqlite3_errmsg(db->conn);
  }
}

// A prepared statement in use: reset and unbound again when the scope ends.
class Use {
public:
  Use(StoreDb* db, Statement which) : db_(db), stmt_(db->statements[which]) {}
  ~Use() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  Use& i64(int index, int64_t value) {
    if (ok_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) fail("bind");
    return *this;
  }
  Use& u64(int index, uint64_t value) { return i64(index, static_cast<int64_t>(value)); }
  Use& text(int index, const char* value) {
    if (ok_ && sqlite3_bind_text(stmt_, index, value, -1, SQLITE_TRANSIENT) != SQLITE_OK) fail("bind");
    return *this;
  }
  // An empty blob is bound as a zero-length blob, not as NULL.
  Use& blob(int index, const void* data, size_t size) {
    int rc = size ? sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT)
                  : sqlite3_bind_zeroblob(stmt_, index, 0);
    if (ok_ && rc != SQLITE_OK) fail("bind");
    return *this;
  }
  Use& null(int index) {
    if (ok_ && sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail("bind");
    return *this;
  }

  // One step: 1 a row, 0 done, -1 an error (recorded).
  int step() {
    if (!ok_) return -1;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return 1;
    if (rc == SQLITE_DONE) return 0;
    fail("step");
    return -1;
  }
  // Runs a statement without rows. 1, or 0 on error.
  int32_t run() { return step() == 0 ? 1 : 0; }

  int64_t colI64(int column) const { return sqlite3_column_int64(stmt_, column); }
  int colType(int column) const { return sqlite3_column_type(stmt_, column); }
  const void* colBlob(int column) const { return sqlite3_column_blob(stmt_, column); }
  int colBytes(int column) const { return sqlite3_column_bytes(stmt_, column); }
  std::string colText(int column) const {
    const unsigned char* t = sqlite3_column_text(stmt_, column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
  }

private:
  void fail(const char* what) {
    ok_ = false;
    noteError(db_, what);
  }
  StoreDb* db_;
  sqlite3_stmt* stmt_;
  bool ok_ = true;
};

// One write: its own transaction when none is open, else a savepoint inside the open
// one, so that a failed write leaves nothing behind either way.
class Write {
public:
  explicit Write(StoreDb* db) : db_(db) {
    own_ = sqlite3_get_autocommit(db->conn) != 0;
    ok_ = Use(db, own_ ? ST_BEGIN : ST_SAVEPOINT).run() != 0;
  }
  ~Write() {
    if (!ok_ || done_) return;
    if (own_) {
      Use(db_, ST_ROLLBACK).run();
    } else {
      Use(db_, ST_ROLLBACK_TO).run();
      Use(db_, ST_RELEASE).run();
    }
  }
  Write(const Write&) = delete;
  Write& operator=(const Write&) = delete;

  bool started() const { return ok_; }
  int32_t commit() {
    if (!ok_) return 0;
    if (Use(db_, own_ ? ST_COMMIT : ST_RELEASE).run() == 0) return 0; // the destructor rolls back
    done_ = true;
    return 1;
  }

private:
  StoreDb* db_;
  bool own_ = false;
  bool ok_ = false;
  bool done_ = false;
};

int32_t execLiteral(StoreDb* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db->conn, sql, nullptr, nullptr, &message) == SQLITE_OK) return 1;
  db->error = message ? message : "exec failed";
  sqlite3_free(message);
  return 0;
}

// Scores in the file are range-checked: a value outside i32 is clamped.
int32_t clampScore(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t clampRank(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX));
}

// Little-endian i32 details into set->details; a blob that breaks the limits reads as none.
void appendEntry(StoreDbEntrySet* set, const Use& row, int64_t rank) {
  StoreDbEntry e{};
  e.user = static_cast<uint64_t>(row.colI64(0));
  e.score = clampScore(row.colI64(1));
  e.rank = clampRank(rank);
  e.detailsAt = static_cast<int32_t>(set->details.size());
  if (row.colType(3) == SQLITE_BLOB) {
    int bytes = row.colBytes(3);
    const auto* p = static_cast<const unsigned char*>(row.colBlob(3));
    if (p && bytes > 0 && bytes % 4 == 0 && bytes <= STORE_DETAILS_MAX * 4) {
      e.detailCount = bytes / 4;
      for (int i = 0; i < e.detailCount; ++i) {
        uint32_t v = static_cast<uint32_t>(p[4 * i]) | static_cast<uint32_t>(p[4 * i + 1]) << 8 |
                     static_cast<uint32_t>(p[4 * i + 2]) << 16 | static_cast<uint32_t>(p[4 * i + 3]) << 24;
        set->details.push_back(static_cast<int32_t>(v));
      }
    }
  }
  set->entries.push_back(e);
}

struct Position {
  int32_t score;
  int64_t seq;
};

uint64_t randomUserId() {
  uint64_t v = 0;
  while (v == 0) {
    if (getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v)) {
      std::random_device rd;
      v = static_cast<uint64_t>(rd()) << 32 | rd();
    }
  }
  return v;
}

bool personaValid(const void* persona, size_t size) {
  if (size > STORE_PERSONA_MAX_BYTES) return false;
  return size == 0 || std::memchr(persona, 0, size) == nullptr;
}

int32_t ensureUser(StoreDb* db, uint64_t user) { return Use(db, ST_USER_ENSURE).u64(1, user).run(); }

} // namespace

// [SECTION] Open and close

namespace {

bool prepareAll(StoreDb* db) {
  for (int32_t i = 0; i < ST_COUNT; ++i) {
    if (sqlite3_prepare_v3(db->conn, kStatementSql[i], -1, SQLITE_PREPARE_PERSISTENT,
                           &db->statements[static_cast<size_t>(i)], nullptr) != SQLITE_OK) {
      noteError(db, "schema does not match");
      return false;
    }
  }
  return true;
}

// One-row pragma answer as text; false when the pragma failed (not a database).
bool pragmaText(sqlite3* conn, const char* sql, std::string* out) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(conn, sql, -1, &s, nullptr) != SQLITE_OK) return false;
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(s, 0);
    *out = t ? reinterpret_cast<const char*>(t) : "";
  }
  sqlite3_finalize(s);
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

void destroy(StoreDb* db) {
  for (sqlite3_stmt*& s : db->statements) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  sqlite3_close_v2(db->conn);
  delete db;
}

bool ensureMe(StoreDb* db, const char* defaultPersona) {
  if (storeDbMe(db) != 0) return true;
  const char* persona = defaultPersona && *defaultPersona ? defaultPersona : "Player";
  size_t size = std::strlen(persona);
  if (!personaValid(persona, size)) {
    persona = "Player";
    size = 6;
  }
  Write w(db);
  if (!w.started()) return false;
  uint64_t id = randomUserId();
  for (;;) {
    Use exists(db, ST_USER_EXISTS);
    exists.u64(1, id);
    int rc = exists.step();
    if (rc < 0) return false;
    if (rc == 0) break;
    id = randomUserId();
  }
  if (!Use(db, ST_PERSONA_SET).u64(1, id).blob(2, persona, size).run()) return false;
  if (!Use(db, ST_ME_SET).u64(1, id).run()) return false;
  return w.commit() != 0;
}

} // namespace

StoreDbOpenStatus storeDbOpen(const char* path, const char* defaultPersona, StoreDb** out,
                              std::string* error) {
  *out = nullptr;
  std::string scratch;
  if (!error) error = &scratch;
  error->clear();
  if (!path || !*path) {
    *error = "no database path";
    return STORE_DB_OPEN_FAILED;
  }
  auto* db = new StoreDb;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  if (sqlite3_open_v2(path, &db->conn, flags, nullptr) != SQLITE_OK) {
    *error = std::string("cannot open: ") + (db->conn ? sqlite3_errmsg(db->conn) : "out of memory");
    destroy(db);
    return STORE_DB_OPEN_FAILED;
  }
  sqlite3_extended_result_codes(db->conn, 1);
  sqlite3_busy_timeout(db->conn, 2000);
  if (sqlite3_db_readonly(db->conn, "main") == 1) {
    *error = "cannot open for writing";
    destroy(db);
    return STORE_DB_OPEN_FAILED;
  }

  // Nothing below writes until the file is known to be ours (or empty).
  std::string version, check, objects;
  if (!pragmaText(db->conn, "PRAGMA user_version", &version)) {
    *error = std::string("not a database: ") + sqlite3_errmsg(db->conn);
    destroy(db);
    return STORE_DB_OPEN_FAILED;
  }
  if (!pragmaText(db->conn, "PRAGMA quick_check", &check) || check != "ok") {
    *error = "failed its check: " + (check.empty() ? std::string(sqlite3_errmsg(db->conn)) : check);
    destroy(db);
    return STORE_DB_OPEN_FAILED;
  }
  if (!pragmaText(db->conn, "SELECT count(*) FROM sqlite_schema", &objects)) {
    *error = std::string("cannot read the schema: ") + sqlite3_errmsg(db->conn);
    destroy(db);
    return STORE_DB_OPEN_FAILED;
  }
  const bool fresh = version == "0" && objects == "0";
  if (!fresh && version != std::to_string(STORE_DB_SCHEMA_VERSION)) {
    *error = "unknown schema version " + version;
    destroy(db);
    return STORE_DB_OPEN_FAILED;
  }

  // A file of our version must hold every table and column the statements name; it is
  // still untouched when it does not.
  if (!fresh && !prepareAll(db)) {
    *error = db->error;
    destroy(db);
    return STORE_DB_OPEN_FAILED;
  }
  std::string mode;
  if (!pragmaText(db->conn, "PRAGMA journal_mode=WAL", &mode) ||
      !execLiteral(db, "PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;")) {
    *error = "cannot set up the connection: " + db->error;
    destroy(db);
    return STORE_DB_OPEN_FAILED;
  }
  if (fresh) {
    if (!execLiteral(db, "BEGIN IMMEDIATE")) {
      *error = "cannot create the schema: " + db->error;
      destroy(db);
      return STORE_DB_OPEN_FAILED;
    }
    if (!execLiteral(db, kSchema)) {
      *error = "cannot create the schema: " + db->error;
      execLiteral(db, "ROLLBACK");
      destroy(db);
      return STORE_DB_OPEN_FAILED;
    }
    if (!execLiteral(db, "COMMIT")) {
      *error = "cannot create the schema: " + db->error;
      destroy(db);
      return STORE_DB_OPEN_FAILED;
    }
  }
  if ((fresh && !prepareAll(db)) || !ensureMe(db, defaultPersona)) {
    *error = db->error;
    destroy(db);
    return STORE_DB_OPEN_FAILED;
  }
  *out = db;
  return fresh ? STORE_DB_OPEN_CREATED : STORE_DB_OPEN_EXISTING;
}

void storeDbClose(StoreDb* db) {
  if (!db) return;
  if (!sqlite3_get_autocommit(db->conn)) Use(db, ST_ROLLBACK).run();
  destroy(db);
}

const char* storeDbLastError(const StoreDb* db) { return db ? db->error.c_str() : ""; }

sqlite3* storeDbConnection(StoreDb* db) { return db ? db->conn : nullptr; }

// [SECTION] Transactions

int32_t storeDbBegin(StoreDb* db) {
  if (!sqlite3_get_autocommit(db->conn)) {
    db->error = "a transaction is already open";
    return 0;
  }
  return Use(db, ST_BEGIN).run();
}

int32_t storeDbCommit(StoreDb* db) {
  if (sqlite3_get_autocommit(db->conn)) {
    db->error = "no transaction is open";
    return 0;
  }
  if (Use(db, ST_COMMIT).run()) return 1;
  // A failed commit leaves the transaction open; undo it so nothing half-done remains.
  if (!sqlite3_get_autocommit(db->conn)) Use(db, ST_ROLLBACK).run();
  return 0;
}

int32_t storeDbRollback(StoreDb* db) {
  if (sqlite3_get_autocommit(db->conn)) return 1;
  return Use(db, ST_ROLLBACK).run();
}

// [SECTION] Users and friends

uint64_t storeDbMe(StoreDb* db) {
  Use q(db, ST_ME);
  return q.step() == 1 ? static_cast<uint64_t>(q.colI64(0)) : 0;
}

int32_t storeDbSetMe(StoreDb* db, uint64_t user) {
  if (user == 0) return 0;
  Write w(db);
  if (!w.started()) return 0;
  if (!ensureUser(db, user)) return 0;
  if (!Use(db, ST_ME_CLEAR).run()) return 0;
  if (!Use(db, ST_ME_SET).u64(1, user).run()) return 0;
  return w.commit();
}

int32_t storeDbPersona(StoreDb* db, uint64_t user, std::string* out) {
  out->clear();
  Use q(db, ST_PERSONA_GET);
  q.u64(1, user);
  if (q.step() != 1) return 0;
  const void* p = q.colBlob(0);
  int bytes = q.colBytes(0);
  if (p && bytes > 0 && personaValid(p, static_cast<size_t>(bytes)))
    out->assign(static_cast<const char*>(p), static_cast<size_t>(bytes));
  return 1;
}

int32_t storeDbSetPersona(StoreDb* db, uint64_t user, const void* persona, size_t size) {
  if (user == 0 || (size && !persona) || !personaValid(persona, size)) {
    db->error = "bad user or persona";
    return 0;
  }
  Write w(db);
  if (!w.started()) return 0;
  if (!Use(db, ST_PERSONA_SET).u64(1, user).blob(2, persona, size).run()) return 0;
  return w.commit();
}

int32_t storeDbAddFriend(StoreDb* db, uint64_t a, uint64_t b) {
  if (a == 0 || b == 0 || a == b) {
    db->error = "bad friend pair";
    return 0;
  }
  Write w(db);
  if (!w.started()) return 0;
  if (!ensureUser(db, a) || !ensureUser(db, b)) return 0;
  if (!Use(db, ST_FRIEND_ADD).u64(1, a).u64(2, b).run()) return 0;
  return w.commit();
}

// [SECTION] Boards

int32_t storeDbBoardByName(StoreDb* db, const char* name, uint64_t* board) {
  *board = 0;
  if (!name) return 0;
  Use q(db, ST_BOARD_BY_NAME);
  q.text(1, name);
  if (q.step() != 1) return 0;
  *board = static_cast<uint64_t>(q.colI64(0));
  return 1;
}

int32_t storeDbBoardName(StoreDb* db, uint64_t board, std::string* out) {
  out->clear();
  Use q(db, ST_BOARD_NAME);
  q.u64(1, board);
  if (q.step() != 1) return 0;
  *out = q.colText(0);
  return 1;
}

int32_t storeDbBoards(StoreDb* db, std::vector<StoreDbBoardInfo>* out) {
  out->clear();
  {
    Use q(db, ST_BOARD_LIST);
    int rc;
    while ((rc = q.step()) == 1) out->push_back({static_cast<uint64_t>(q.colI64(0)), q.colText(1), 0});
    if (rc < 0) return 0;
  }
  for (StoreDbBoardInfo& b : *out) {
    Use c(db, ST_BOARD_COUNT);
    c.u64(1, b.board);
    if (c.step() != 1) return 0;
    b.entries = c.colI64(0);
  }
  return 1;
}

int32_t storeDbBest(StoreDb* db, uint64_t board, int32_t* score) {
  Use q(db, ST_BEST);
  q.u64(1, board);
  if (q.step() != 1) return 0;
  *score = clampScore(q.colI64(0));
  return 1;
}

// [SECTION] Ranks

namespace {

// Adds delta to the counts of every prefix of `score`.
int32_t countsAdd(StoreDb* db, uint64_t board, int32_t score, int64_t delta) {
  uint32_t u = storeDbBiasedScore(score);
  Use q(db, ST_COUNTS_ADD);
  q.u64(1, board);
  for (int k = 0; k < STORE_DB_COUNT_LEVELS; ++k) q.i64(2 + k, static_cast<int64_t>(u >> (8 * k)));
  q.i64(6, delta);
  return q.run();
}

// The number of entries ranked above position p, or -1 on error.
int64_t countAbove(StoreDb* db, uint64_t board, const Position& p) {
  uint32_t u = storeDbBiasedScore(p.score);
  int64_t above;
  {
    Use q(db, ST_COUNTS_ABOVE);
    q.u64(1, board);
    for (int k = 0; k < STORE_DB_COUNT_LEVELS; ++k) {
      uint32_t prefix = u >> (8 * k);
      // Siblings under the same parent with a larger last digit; empty when the digit is 0xFF.
      q.i64(2 + 2 * k, static_cast<int64_t>(prefix) + 1).i64(3 + 2 * k, static_cast<int64_t>(prefix | 0xFFu));
    }
    if (q.step() != 1) return -1;
    above = q.colI64(0);
  }
  Use t(db, ST_TIES_BEFORE);
  t.u64(1, board).i64(2, p.score).i64(3, p.seq);
  if (t.step() != 1) return -1;
  return above + t.colI64(0);
}

// The entry of `user` into *p; 1 found, 0 none, -1 error.
int entryOf(StoreDb* db, uint64_t board, uint64_t user, Position* p) {
  Use q(db, ST_ENTRY_GET);
  q.u64(1, board).u64(2, user);
  int rc = q.step();
  if (rc == 1) *p = {clampScore(q.colI64(1)), q.colI64(2)};
  return rc;
}

bool boardExists(StoreDb* db, uint64_t board) {
  Use q(db, ST_BOARD_NAME);
  q.u64(1, board);
  return q.step() == 1;
}

// Up to `limit` rows read from statement `which` (bound by the caller through `bind`).
template <typename Bind>
int64_t readRows(StoreDb* db, Statement which, Bind bind, StoreDbEntrySet* into,
                 std::vector<Position>* positions) {
  Use q(db, which);
  bind(q);
  int rc;
  int64_t n = 0;
  while ((rc = q.step()) == 1) {
    appendEntry(into, q, 0);
    if (positions) positions->push_back({clampScore(q.colI64(1)), q.colI64(2)});
    ++n;
  }
  return rc < 0 ? -1 : n;
}

} // namespace

// [SECTION] Scores

int32_t storeDbUpload(StoreDb* db, uint64_t board, uint64_t user, int32_t score,
                      int32_t method, const int32_t* details, int32_t detailCount,
                      StoreDbUploadOutcome* outcome) {
  *outcome = {};
  if (user == 0 || (method != STORE_UPLOAD_KEEP_BEST && method != STORE_UPLOAD_FORCE) ||
      detailCount < 0 || detailCount > STORE_DETAILS_MAX || (detailCount > 0 && !details)) {
    db->error = "bad upload arguments";
    return 0;
  }
  Write w(db);
  if (!w.started()) return 0;
  if (!boardExists(db, board)) {
    db->error = "no such board";
    return 0;
  }
  if (!ensureUser(db, user)) return 0;
  Position old{};
  int found = entryOf(db, board, user, &old);
  if (found < 0) return 0;
  int64_t previousRank = 0;
  if (found) {
    int64_t above = countAbove(db, board, old);
    if (above < 0) return 0;
    previousRank = above + 1;
  }
  const bool change = !found || method == STORE_UPLOAD_FORCE || score > old.score;
  int64_t newRank = previousRank;
  if (change) {
    int64_t seq;
    {
      Use s(db, ST_SEQ_NEXT);
      if (s.step() != 1) return 0;
      seq = s.colI64(0);
    }
    unsigned char bytes[STORE_DETAILS_MAX * 4];
    for (int32_t i = 0; i < detailCount; ++i) {
      uint32_t v = static_cast<uint32_t>(details[i]);
      bytes[4 * i] = static_cast<unsigned char>(v);
      bytes[4 * i + 1] = static_cast<unsigned char>(v >> 8);
      bytes[4 * i + 2] = static_cast<unsigned char>(v >> 16);
      bytes[4 * i + 3] = static_cast<unsigned char>(v >> 24);
    }
    {
      Use put(db, ST_ENTRY_PUT);
      put.u64(1, board).u64(2, user).i64(3, score).i64(4, seq);
      if (detailCount > 0)
        put.blob(5, bytes, static_cast<size_t>(detailCount) * 4);
      else
        put.null(5);
      if (!put.run()) return 0;
    }
    if (found && !countsAdd(db, board, old.score, -1)) return 0;
    if (!countsAdd(db, board, score, 1)) return 0;
    int64_t above = countAbove(db, board, {score, seq});
    if (above < 0) return 0;
    newRank = above + 1;
  }
  if (!w.commit()) return 0;
  outcome->changed = change ? 1 : 0;
  outcome->newRank = clampRank(newRank);
  outcome->previousRank = clampRank(previousRank);
  return 1;
}

int32_t storeDbDownloadGlobal(StoreDb* db, uint64_t board, int64_t first, int64_t last,
                              StoreDbEntrySet* out) {
  *out = {};
  if (first < 1) first = 1;
  if (last < first) return 1;
  const int64_t limit = last - first + 1;
  Use q(db, ST_GLOBAL_PAGE);
  q.u64(1, board).i64(2, limit).i64(3, first - 1);
  int rc;
  int64_t rank = first;
  while ((rc = q.step()) == 1) appendEntry(out, q, rank++);
  if (rc < 0) {
    *out = {};
    return 0;
  }
  return 1;
}

int32_t storeDbDownloadAround(StoreDb* db, uint64_t board, uint64_t user, int64_t start,
                              int64_t end, StoreDbEntrySet* out) {
  *out = {};
  if (start > end) return 1;
  Position me{};
  int found = entryOf(db, board, user, &me);
  if (found < 0) return 0;
  if (!found) return 1;
  int64_t above = countAbove(db, board, me);
  if (above < 0) return 0;
  const int64_t rank = above + 1;
  int64_t lo = rank + start, hi = rank + end;
  if (lo < 1) { // at the top: the window moves down
    hi += 1 - lo;
    lo = 1;
  }

  // Rows after the user, nearest first: the rest of his score, then lower scores.
  StoreDbEntrySet after;
  const int64_t wantAfter = std::max<int64_t>(0, hi - rank);
  int64_t gotAfter = 0;
  if (wantAfter > 0) {
    int64_t n = readRows(db, ST_AFTER_TIES, [&](Use& q) { q.u64(1, board).i64(2, me.score).i64(3, me.seq).i64(4, wantAfter); }, &after, nullptr);
    if (n < 0) return 0;
    gotAfter = n;
    if (gotAfter < wantAfter) {
      n = readRows(db, ST_AFTER_LOWER, [&](Use& q) { q.u64(1, board).i64(2, me.score).i64(3, wantAfter - gotAfter); }, &after, nullptr);
      if (n < 0) return 0;
      gotAfter += n;
    }
    if (gotAfter < wantAfter) { // at the bottom: the window moves up
      const int64_t shift = wantAfter - gotAfter;
      hi -= shift;
      lo = std::max<int64_t>(1, lo - shift);
    }
  }

  // Rows before the user, nearest first: the earlier holders of his score, then higher ones.
  StoreDbEntrySet before;
  const int64_t wantBefore = std::max<int64_t>(0, rank - lo);
  if (wantBefore > 0) {
    int64_t n = readRows(db, ST_BEFORE_TIES, [&](Use& q) { q.u64(1, board).i64(2, me.score).i64(3, me.seq).i64(4, wantBefore); }, &before, nullptr);
    if (n < 0) return 0;
    if (n < wantBefore) {
      int64_t m = readRows(db, ST_BEFORE_HIGHER, [&](Use& q) { q.u64(1, board).i64(2, me.score).i64(3, wantBefore - n); }, &before, nullptr);
      if (m < 0) return 0;
    }
  }

  auto take = [&](const StoreDbEntrySet& from, size_t i, int64_t r) {
    if (r < lo || r > hi) return;
    StoreDbEntry e = from.entries[i];
    e.rank = clampRank(r);
    const int32_t at = e.detailsAt;
    e.detailsAt = static_cast<int32_t>(out->details.size());
    out->details.insert(out->details.end(), from.details.begin() + at, from.details.begin() + at + e.detailCount);
    out->entries.push_back(e);
  };
  for (size_t i = before.entries.size(); i-- > 0;) take(before, i, rank - 1 - static_cast<int64_t>(i));
  if (lo <= rank && rank <= hi) {
    StoreDbEntrySet mine; // the user's own row with its details
    if (readRows(db, ST_ENTRY_GET, [&](Use& q) { q.u64(1, board).u64(2, user); }, &mine, nullptr) != 1) {
      *out = {};
      return 0;
    }
    take(mine, 0, rank);
  }
  for (size_t i = 0; i < after.entries.size(); ++i) take(after, i, rank + 1 + static_cast<int64_t>(i));
  return 1;
}

int32_t storeDbDownloadFriends(StoreDb* db, uint64_t board, uint64_t user,
                               StoreDbEntrySet* out) {
  *out = {};
  std::vector<Position> positions;
  if (readRows(db, ST_FRIEND_ENTRIES, [&](Use& q) { q.u64(1, board).u64(2, user); }, out, &positions) < 0) {
    *out = {};
    return 0;
  }
  for (size_t i = 0; i < positions.size(); ++i) {
    int64_t above = countAbove(db, board, positions[i]);
    if (above < 0) {
      *out = {};
      return 0;
    }
    out->entries[i].rank = clampRank(above + 1);
  }
  return 1;
}

// [SECTION] Achievements

int32_t storeDbAchievement(StoreDb* db, const char* apiName, StoreDbAchievement* out) {
  *out = {};
  if (!apiName) return 0;
  Use q(db, ST_ACHIEVEMENT_GET);
  q.text(1, apiName);
  if (q.step() != 1) return 0;
  out->name = q.colText(0);
  out->description = q.colText(1);
  out->hidden = q.colText(2);
  out->achieved = q.colI64(3) != 0 ? 1 : 0;
  out->unlockTime = q.colI64(4);
  return 1;
}

int32_t storeDbSetAchievement(StoreDb* db, const char* apiName, const StoreDbAchievement& value) {
  Write w(db);
  if (!w.started()) return 0;
  Use q(db, ST_ACHIEVEMENT_SET);
  q.text(1, apiName).text(2, value.name.c_str()).text(3, value.description.c_str()).text(4, value.hidden.c_str());
  q.i64(5, value.achieved).i64(6, value.unlockTime);
  if (!q.run()) return 0;
  return w.commit();
}

// [SECTION] Checks

namespace {

int32_t runCheck(StoreDb* db, const char* sql, std::string* problem) {
  std::string answer;
  problem->clear();
  if (!pragmaText(db->conn, sql, &answer)) {
    *problem = sqlite3_errmsg(db->conn);
    return 0;
  }
  if (answer == "ok") return 1;
  *problem = answer;
  return 0;
}

} // namespace

int32_t storeDbQuickCheck(StoreDb* db, std::string* problem) {
  return runCheck(db, "PRAGMA quick_check", problem);
}

int32_t storeDbIntegrityCheck(StoreDb* db, std::string* problem) {
  return runCheck(db, "PRAGMA integrity_check", problem);
}

int32_t storeDbCheckCounts(StoreDb* db, std::string* problem) {
  problem->clear();
  std::vector<StoreDbBoardInfo> boards;
  if (!storeDbBoards(db, &boards)) {
    *problem = db->error;
    return 0;
  }
  for (const StoreDbBoardInfo& b : boards) {
    std::map<std::pair<int64_t, int64_t>, int64_t> expected; // (level, prefix) -> entries
    {
      Use q(db, ST_CHECK_SCORES);
      q.u64(1, b.board);
      int rc;
      while ((rc = q.step()) == 1) {
        uint32_t u = storeDbBiasedScore(clampScore(q.colI64(0)));
        for (int k = 0; k < STORE_DB_COUNT_LEVELS; ++k) ++expected[{k, static_cast<int64_t>(u >> (8 * k))}];
      }
      if (rc < 0) {
        *problem = db->error;
        return 0;
      }
    }
    Use q(db, ST_CHECK_COUNTS);
    q.u64(1, b.board);
    int rc;
    while ((rc = q.step()) == 1) {
      auto it = expected.find({q.colI64(0), q.colI64(1)});
      const int64_t want = it == expected.end() ? 0 : it->second;
      if (want != q.colI64(2)) {
        *problem = b.name + ": level " + std::to_string(q.colI64(0)) + " prefix " + std::to_string(q.colI64(1)) +
                   " counts " + std::to_string(q.colI64(2)) + " entries, the board holds " + std::to_string(want);
        return 0;
      }
      if (it != expected.end()) expected.erase(it);
    }
    if (rc < 0) {
      *problem = db->error;
      return 0;
    }
    if (!expected.empty()) {
      const auto& [key, n] = *expected.begin();
      *problem = b.name + ": level " + std::to_string(key.first) + " prefix " + std::to_string(key.second) +
                 " is not counted (" + std::to_string(n) + " entries)";
      return 0;
    }
  }
  return 1;
}

int32_t storeDbQueryPlans(StoreDb* db, std::vector<StoreDbQueryPlan>* out) {
  out->clear();
  for (int32_t i = 0; i < ST_COUNT; ++i) {
    const char* sql = kStatementSql[i];
    if (std::strncmp(sql, "SELECT", 6) != 0 && std::strncmp(sql, "INSERT", 6) != 0 &&
        std::strncmp(sql, "UPDATE", 6) != 0)
      continue;
    StoreDbQueryPlan plan;
    plan.sql = sql;
    std::string explain = std::string("EXPLAIN QUERY PLAN ") + sql;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db->conn, explain.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      noteError(db, "explain");
      return 0;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(s, 3);
      plan.steps.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
    }
    sqlite3_finalize(s);
    out->push_back(std::move(plan));
  }
  return 1;
}
