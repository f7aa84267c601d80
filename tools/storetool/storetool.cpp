// storetool: the local store's database from the command line.
//
//   storetool DB seed FILE                      apply FILE in one transaction
//   storetool DB list BOARD FIRST LAST          global ranks FIRST..LAST
//   storetool DB around BOARD USER BEFORE AFTER the ranks around USER
//   storetool DB friends BOARD USER             USER's and his friends' entries
//   storetool DB hammer BOARD COUNT SEED        COUNT keep-best uploads, one commit each
//   storetool DB check                          quick_check and the count tables
//
// Seed lines (file order; blank lines and lines starting with '#' are skipped):
//   user ID PERSONAHEX     creates or renames a user (no hex: the empty persona)
//   me ID                  marks the user the game plays as
//   friend ID ID           makes two users friends of each other
//   score BOARD USER SCORE [DETAILSHEX]   a keep-best upload by USER
// DETAILSHEX is the details' little-endian bytes, 8 hex digits per detail, at most 64.
//
// list, around and friends go through the game's own download and entry calls and print
// one line per row: rank, user, score, persona and details in lowercase hex, separated by
// tabs. hammer uploads rising scores from above the board's best by random users and
// writes "committed USER SCORE" with write(2) as each commit returns. Exit code 0, or 1
// with a message for bad arguments, files or databases.

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/store/store.h"
#include "platform/store/store_db.h"
#include "platform/store/store_internal.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: storetool DB seed FILE\n"
               "       storetool DB list BOARD FIRST LAST\n"
               "       storetool DB around BOARD USER BEFORE AFTER\n"
               "       storetool DB friends BOARD USER\n"
               "       storetool DB hammer BOARD COUNT SEED\n"
               "       storetool DB check\n");
  return 1;
}

// The attribute lets the compiler check the arguments against the format. The result is always 1,
// the tool's failure exit code, so commands can write return fail(...).
[[gnu::format(printf, 1, 2)]] int fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("storetool: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  return 1;
}

// [SECTION] Parsing

bool parseU64(const std::string& text, uint64_t* out) {
  // strtoull would itself skip leading blanks and accept a sign, turning "-1" into a huge number,
  // so the first character must be a digit.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  // errno catches a value too large for 64 bits, and *end catches text after the digits, as in
  // "12x".
  if (errno || !end || *end) return false;
  *out = v;
  return true;
}

bool parseI64(const std::string& text, int64_t lo, int64_t hi, int64_t* out) {
  // As in parseU64, but a minus sign may lead. A lone "-" passes this test and fails below,
  // because strtoll converts nothing and leaves end on the sign. Both limits are inclusive.
  if (text.empty() || !(text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno || !end || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// User 0 is refused because download() takes 0 to mean that no user was given.
bool parseUser(const std::string& text, uint64_t* out) { return parseU64(text, out) && *out != 0; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Empty text is valid and gives an empty string. An odd number of digits is refused, since two
// make a byte. After a bad digit, out still holds the bytes decoded before it, so use it only on
// true.
bool parseHex(const std::string& text, std::string* out) {
  out->clear();
  if (text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<char>(hi << 4 | lo));
  }
  return true;
}

bool parseDetails(const std::string& text, std::vector<int32_t>* out) {
  out->clear();
  std::string bytes;
  // The byte count must be a multiple of four and fit STORE_DETAILS_MAX values, so partial values
  // are refused rather than padded.
  if (!parseHex(text, &bytes) || bytes.size() % 4 || bytes.size() > STORE_DETAILS_MAX * 4u) return false;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t v = 0;
    // Goes from the highest byte down: "01020000" gives bytes 01 02 00 00, and v passes through 0,
    // 0, 2 and 0x0201, which is 513. The unsigned char cast keeps bytes from 0x80 up from being
    // sign-extended into the bits above.
    for (int b = 3; b >= 0; --b) v = v << 8 | static_cast<unsigned char>(bytes[i + static_cast<size_t>(b)]);
    out->push_back(static_cast<int32_t>(v));
  }
  return true;
}

// The inverse of parseHex. Bytes are read as unsigned char so that both digit indexes stay within
// 0 to 15.
std::string hex(const void* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    s.push_back(kDigits[p[i] >> 4]);
    s.push_back(kDigits[p[i] & 15]);
  }
  return s;
}

// Splits at runs of spaces and tabs. A carriage return counts as a blank too, so a file with CRLF
// line ends parses the same.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    // Blanks at the end of a line leave end equal to at, so no empty word is added and a blank
    // line gives an empty list.
    if (end > at) out.push_back(line.substr(at, end - at));
    at = end;
  }
  return out;
}

// The name :memory: passes without a lookup, as there is no file of that name to find.
bool fileExists(const std::string& path) { return path == ":memory:" || access(path.c_str(), F_OK) == 0; }

// [SECTION] Database commands

struct Db {
  StoreDb* db = nullptr;
  // Closes the database on every way out of a command, which is why the commands can return early.
  // The struct owns the pointer: a copy would close it twice, so pass it by pointer.
  ~Db() { storeDbClose(db); }
};

int openDb(const std::string& path, Db* out) {
  std::string error;
  // Only STORE_DB_OPEN_FAILED stops the command; the function's other results count as opened.
  if (storeDbOpen(path.c_str(), storeLoginName().c_str(), &out->db, &error) == STORE_DB_OPEN_FAILED)
    return fail("%s: %s", path.c_str(), error.c_str());
  return 0;
}

// Reads the whole file before opening the database, so an unreadable file leaves the database
// alone. All lines are then applied between one begin and one commit.
int seed(const std::string& path, const std::string& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return fail("%s: %s", file.c_str(), std::strerror(errno));
  std::vector<std::string> lines;
  {
    std::string line;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line.push_back(static_cast<char>(c));
      }
    }
    // Keeps a last line that has no newline after it.
    if (!line.empty()) lines.push_back(line);
    // fgetc returns EOF for a read error as well as at the end, so the two are told apart here,
    // before fclose makes the stream unusable. Without this, a half-read file would be applied as
    // if complete.
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) return fail("%s: read error", file.c_str());
  }
  Db db;
  if (int rc = openDb(path, &db)) return rc;
  if (!storeDbBegin(db.db)) return fail("%s: %s", path.c_str(), storeDbLastError(db.db));
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::vector<std::string> w = words(lines[n]);
    // Every failure inside the loop leaves through here. The rollback undoes the lines already
    // applied, so a seed file takes effect whole or not at all. Line numbers count from 1.
    auto bad = [&](const char* what) {
      storeDbRollback(db.db);
      return fail("%s:%zu: %s", file.c_str(), n + 1, what);
    };
    // The emptiness test must come first, as w[0] needs a word. An indented '#' is skipped as
    // well, since words() drops leading blanks, but a '#' later in a line is ordinary text.
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == "user") {
      uint64_t id;
      std::string persona;
      if (w.size() < 2 || w.size() > 3 || !parseUser(w[1], &id)) return bad("expected: user ID [PERSONAHEX]");
      if (w.size() == 3 && !parseHex(w[2], &persona)) return bad("the persona is not hexadecimal");
      // Names come back as C strings and are measured with strlen in onDownloaded, so a NUL inside
      // one would cut it short there.
      if (persona.size() > STORE_PERSONA_MAX_BYTES || persona.find('\0') != std::string::npos)
        return bad("a persona is at most 4096 bytes without NUL");
      if (!storeDbSetPersona(db.db, id, persona.data(), persona.size())) return bad(storeDbLastError(db.db));
    } else if (w[0] == "me") {
      uint64_t id;
      if (w.size() != 2 || !parseUser(w[1], &id)) return bad("expected: me ID");
      if (!storeDbSetMe(db.db, id)) return bad(storeDbLastError(db.db));
    } else if (w[0] == "friend") {
      uint64_t a, b;
      if (w.size() != 3 || !parseUser(w[1], &a) || !parseUser(w[2], &b)) return bad("expected: friend ID ID");
      if (a == b) return bad("a user is not his own friend");
      if (!storeDbAddFriend(db.db, a, b)) return bad(storeDbLastError(db.db));
    } else if (w[0] == "score") {
      uint64_t board, user;
      int64_t score;
      std::vector<int32_t> details;
      // The score is parsed into 64 bits but limited to the 32-bit range, so the cast at the
      // upload loses nothing.
      if (w.size() < 4 || w.size() > 5 || !parseUser(w[2], &user) || !parseI64(w[3], INT32_MIN, INT32_MAX, &score))
        return bad("expected: score BOARD USER SCORE [DETAILSHEX]");
      if (w.size() == 5 && !parseDetails(w[4], &details)) return bad("details are up to 64 little-endian i32 in hex");
      // Boards are only looked up by name, never created here, so a misspelt name fails the whole
      // seed.
      if (!storeDbBoardByName(db.db, w[1].c_str(), &board)) return bad("no such board");
      StoreDbUploadOutcome outcome;
      // The outcome is not examined: only a false return counts as an error.
      if (!storeDbUpload(db.db, board, user, static_cast<int32_t>(score), STORE_UPLOAD_KEEP_BEST, details.data(),
                         static_cast<int32_t>(details.size()), &outcome))
        return bad(storeDbLastError(db.db));
    } else {
      return bad("unknown line (user, me, friend or score)");
    }
  }
  if (!storeDbCommit(db.db)) return fail("%s: %s", path.c_str(), storeDbLastError(db.db));
  return 0;
}

// Uses write(2) directly, so no text waits in a stdio buffer when this returns. A write may take
// only part of the text, hence the loop, and one interrupted by a signal is tried again.
bool writeAll(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Each upload is made outside any transaction opened here, and its line is written only after the
// upload has returned. If the process is killed between the two, an upload may lack its line, but
// no line names an upload that had not returned.
int hammer(const std::string& path, const std::string& boardName, uint64_t count, uint64_t seedValue) {
  Db db;
  if (int rc = openDb(path, &db)) return rc;
  uint64_t board;
  if (!storeDbBoardByName(db.db, boardName.c_str(), &board)) return fail("%s: no such board", boardName.c_str());
  int32_t best = 0;
  // A board without a best score starts from 0. The sum is kept in 64 bits so that passing
  // INT32_MAX is seen before the cast.
  int64_t score = storeDbBest(db.db, board, &best) ? best : 0;
  std::mt19937_64 random(seedValue);
  for (uint64_t i = 0; i < count; ++i) {
    // Adds 1 to 16, so scores rise strictly: from 100, a draw of 37 adds 1 + 5 and gives 106. The
    // score is drawn before the user, and swapping the two draws would change the run a given seed
    // produces.
    score += 1 + static_cast<int64_t>(random() % 16);
    if (score > INT32_MAX) return fail("the board's scores reached the largest score");
    // Draws again until the id is not 0, the value parseUser also refuses.
    uint64_t user = 0;
    while (user == 0) user = random();
    StoreDbUploadOutcome outcome;
    if (!storeDbUpload(db.db, board, user, static_cast<int32_t>(score), STORE_UPLOAD_KEEP_BEST, nullptr, 0, &outcome))
      return fail("upload failed: %s", storeDbLastError(db.db));
    if (!writeAll("committed " + std::to_string(user) + " " + std::to_string(score) + "\n"))
      return fail("cannot write the report");
  }
  return 0;
}

int check(const std::string& path) {
  // Unlike seed and hammer, this command insists that the file exists, so a mistyped path is
  // reported instead of opened.
  if (!fileExists(path)) return fail("%s: no such database", path.c_str());
  Db db;
  if (int rc = openDb(path, &db)) return rc;
  std::string problem;
  if (!storeDbQuickCheck(db.db, &problem)) return fail("%s: %s", path.c_str(), problem.c_str());
  if (!storeDbCheckCounts(db.db, &problem)) return fail("%s: %s", path.c_str(), problem.c_str());
  std::vector<StoreDbBoardInfo> boards;
  if (!storeDbBoards(db.db, &boards)) return fail("%s: %s", path.c_str(), storeDbLastError(db.db));
  // The report is gathered first and written once, so "ok" appears only after both checks and the
  // board list have succeeded.
  std::string out = "ok\n";
  for (const StoreDbBoardInfo& b : boards) out += b.name + "\t" + std::to_string(b.entries) + "\n";
  return writeAll(out) ? 0 : fail("cannot write the report");
}

// [SECTION] Downloads through the game's calls

struct Download {
  // Tells a callback that never ran from one that ran and found no rows, which is a valid empty
  // result.
  bool delivered = false;
  int32_t ioFailure = 0;
  std::string lines;
  bool readError = false;
};

// context is the caller's board variable, which must live until the callback has run. An I/O
// failure, a result of another size and a name not found all store 0, which download() reports as
// no such board.
void onFound(void* context, StoreCall, const void* result, uint32_t size, int32_t ioFailure) {
  auto* board = static_cast<uint64_t*>(context);
  StoreFindResult r{};
  if (size == sizeof r) std::memcpy(&r, result, sizeof r);
  *board = !ioFailure && r.found ? r.board : 0;
}

void onDownloaded(void* context, StoreCall, const void* result, uint32_t size, int32_t ioFailure) {
  auto* d = static_cast<Download*>(context);
  d->delivered = true;
  d->ioFailure = ioFailure;
  StoreDownloadResult r{};
  if (size != sizeof r || ioFailure) return;
  std::memcpy(&r, result, sizeof r);
  for (int32_t i = 0; i < r.count; ++i) {
    StoreLeaderboardEntry e;
    int32_t details[STORE_DETAILS_MAX];
    if (!storeGetDownloadedLeaderboardEntry(r.entries, i, &e, details, STORE_DETAILS_MAX)) {
      // Rows gathered so far stay in lines, but download() tests this flag before writing, so a
      // partial list is not printed.
      d->readError = true;
      return;
    }
    const char* persona = storeGetFriendPersonaName(e.user);
    d->lines += std::to_string(e.globalRank) + "\t" + std::to_string(e.user) + "\t" + std::to_string(e.score) + "\t" +
                hex(persona, std::strlen(persona)) + "\t";
    // Bounded by the buffer as well as by detailCount, so a larger count cannot read past details.
    for (int32_t k = 0; k < e.detailCount && k < STORE_DETAILS_MAX; ++k) {
      uint32_t v = static_cast<uint32_t>(details[k]);
      // Split by shifts, so the order is little-endian on any host and matches what parseDetails
      // reads: 513 prints as 01020000.
      unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
      d->lines += hex(b, 4);
    }
    d->lines += "\n";
  }
}

struct Service {
  // Shuts the service down on every return after storeInit has succeeded; the object is created
  // only then.
  ~Service() { storeShutdown(); }
};

// Finds the board, then downloads its rows, each step delivering its result through a callback.
// What a and b mean depends on request: ranks for a global list, offsets for the rows around a
// user. A user of 0 leaves the service's current user as it is.
int download(const std::string& path, const std::string& boardName, uint64_t user, int32_t request, int32_t a,
             int32_t b) {
  if (!fileExists(path)) return fail("%s: no such database", path.c_str());
  {
    Db probe; // the service would fall back to memory; the tool reports the file instead
    // The enclosing block closes the probe before storeInit is given the same path.
    if (int rc = openDb(path, &probe)) return rc;
  }
  StoreConfig config;
  storeConfigDefaults(&config);
  config.databasePath = path.c_str();
  // Each call below is followed by a single storeRunCallbacks, so its result has to arrive on that
  // first run. A later one would be reported as a missing board or a failed download.
  config.latencyRuns = 1;
  if (!storeInit(&config)) return fail("the store did not start");
  Service service;
  if (user) storeSetCurrentUser(user);
  uint64_t board = 0;
  StoreCall find = storeFindLeaderboard(boardName.c_str());
  if (!find || !storeBindCallResult(find, STORE_RESULT_LEADERBOARD_FIND, onFound, &board))
    return fail("%s: the lookup did not start", boardName.c_str());
  // onFound runs inside this call and fills board, which the download needs.
  storeRunCallbacks();
  if (!board) return fail("%s: no such board", boardName.c_str());
  Download d;
  StoreCall call = storeDownloadLeaderboardEntries(board, request, a, b);
  if (!call || !storeBindCallResult(call, STORE_RESULT_SCORES_DOWNLOADED, onDownloaded, &d))
    return fail("the download did not start");
  storeRunCallbacks();
  if (!d.delivered || d.ioFailure || d.readError) return fail("the download failed");
  return writeAll(d.lines) ? 0 : fail("cannot write the rows");
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string path = argv[1];
  const std::string command = argv[2];
  // The range is valid because argc is at least 3 here; with exactly 3 it is empty, as check
  // requires.
  std::vector<std::string> args(argv + 3, argv + argc);
  uint64_t user = 0, count = 0, seedValue = 0;
  int64_t first = 0, last = 0;
  // Each command matches only with its exact number of arguments. Anything else falls through to
  // the usage text at the end.
  if (command == "seed" && args.size() == 1) return seed(path, args[0]);
  if (command == "check" && args.empty()) return check(path);
  if (command == "list" && args.size() == 3) {
    if (!parseI64(args[1], INT32_MIN, INT32_MAX, &first) || !parseI64(args[2], INT32_MIN, INT32_MAX, &last))
      return fail("FIRST and LAST are ranks");
    return download(path, args[0], 0, STORE_REQUEST_GLOBAL, static_cast<int32_t>(first), static_cast<int32_t>(last));
  }
  if (command == "around" && args.size() == 4) {
    // Limiting BEFORE to 0 .. INT32_MAX lets it be negated without overflow: BEFORE 2 and AFTER 3
    // are passed as -2 and 3.
    if (!parseUser(args[1], &user) || !parseI64(args[2], 0, INT32_MAX, &first) || !parseI64(args[3], 0, INT32_MAX, &last))
      return fail("USER is a non-zero id, BEFORE and AFTER row counts");
    return download(path, args[0], user, STORE_REQUEST_AROUND_USER, static_cast<int32_t>(-first),
                    static_cast<int32_t>(last));
  }
  if (command == "friends" && args.size() == 2) {
    if (!parseUser(args[1], &user)) return fail("USER is a non-zero id");
    return download(path, args[0], user, STORE_REQUEST_FRIENDS, 0, 0);
  }
  if (command == "hammer" && args.size() == 3) {
    // SEED may be 0, unlike a user id. A COUNT of 0 still opens the database and looks up the
    // board, then uploads nothing and succeeds.
    if (!parseU64(args[1], &count) || !parseU64(args[2], &seedValue)) return fail("COUNT and SEED are whole numbers");
    return hammer(path, args[0], count, seedValue);
  }
  return usage();
}
