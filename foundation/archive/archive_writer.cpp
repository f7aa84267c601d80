// Archive writer (pkgtool and tests).

#include "foundation/archive/archive_writer.h"
#include "foundation/archive/archive_internal.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/containers/byte_reader.h"
#include "foundation/text/name_hash.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kAlign = 16;

// Writes the value in the host's byte order and grows the vector with zeros when needed, so a call
// at v.size() appends. With 10 bytes held and at = 8, the vector grows to 12.
void put32(std::vector<uint8_t>& v, size_t at, uint32_t value) {
  if (v.size() < at + 4) v.resize(at + 4);
  std::memcpy(v.data() + at, &value, 4);
}

// Next multiple of a, which must not be 0: for v = 17 and a = 16, (17 + 15) / 16 * 16 = 32, while
// 16 stays 16.
size_t roundUp(size_t v, size_t a) { return (v + a - 1) / a * a; }

bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// Encrypts in place. Padding is off, so the size must already be a multiple of 16 or the final
// call fails; archiveWriterBuild rounds it up first. On failure bytes keeps its plaintext.
bool encrypt(std::vector<uint8_t>& bytes, const std::string& password) {
  char key[16];
  // The engine's record keeps at most 14 characters of the password.
  aesKeyFromPassword(key, password.substr(0, 14).c_str());
  const unsigned char iv[16] = {};
  std::vector<uint8_t> out(bytes.size());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int n = 0, tail = 0;
  bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<unsigned char*>(key), iv) &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) &&
            (bytes.empty() || EVP_EncryptUpdate(ctx, out.data(), &n, bytes.data(), static_cast<int>(bytes.size()))) &&
            EVP_EncryptFinal_ex(ctx, out.data() + n, &tail);
  // Also reached when the context could not be allocated; freeing a null context does nothing.
  EVP_CIPHER_CTX_free(ctx);
  std::memset(key, 0, sizeof key);
  if (ok) bytes.swap(out);
  return ok;
}

// Gives back size bytes, including any zero fill the writer added before encryption. The caller
// cuts that off with compressedSize or contentSize.
bool decryptBytes(const uint8_t* in, uint32_t size, const std::string& password, std::vector<uint8_t>* out) {
  char key[16];
  // The engine's record keeps at most 14 characters of the password.
  aesKeyFromPassword(key, password.substr(0, 14).c_str());
  const uint8_t iv[16] = {};
  out->assign(size, 0);
  uint32_t length = 0;
  const bool ok = aesCbcDecrypt(out->data(), &length, in, size, iv, key) == 1;
  std::memset(key, 0, sizeof key);
  return ok;
}

} // namespace

bool archiveWriterWriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The last buffered bytes reach the file only at close; a failure there is a failed write.
  f.close();
  return !f.fail();
}

bool archiveWriterReadFile(const std::string& path, std::vector<uint8_t>* bytes) {
  // A folder opens as a stream but cannot be read (the stream would throw): only regular
  // files are read.
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> out;
  uint8_t chunk[1 << 16];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  // The caller's vector is replaced only after a complete read, so a failed one leaves it as it
  // was.
  if (ok) bytes->swap(out);
  return ok;
}

// [SECTION] Build

bool archiveWriterBuild(const std::vector<ArchiveWriterItem>& items, const std::string& password,
                        ArchiveWriterOutput* out, std::string* error) {
  // Rows point into the caller's items, which must stay in place until the build ends.
  struct Row {
    const ArchiveWriterItem* item;
    int32_t hash;
  };
  std::vector<Row> rows;
  for (const ArchiveWriterItem& item : items) {
    if (item.name.empty()) return fail(error, "an entry has an empty name");
    if (item.encrypt && password.empty()) return fail(error, "encrypted entries need the package password");
    if (item.content.size() > 0xFFFFFFF0u) return fail(error, "entry too large: " + item.name);
    rows.push_back({&item, nameHash(item.name.c_str())});
  }
  // The hashes are compared as signed numbers because archiveTocDecode requires that order:
  // 0xFFFFFFFF is -1 and comes before 0.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.hash < b.hash; });
  // After the sort equal hashes are neighbours, so one pass finds them. Entries are looked up by
  // hash alone, so two names sharing one could not be told apart.
  for (size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].hash == rows[i - 1].hash) {
      return fail(error, "names with the same hash: " + rows[i - 1].item->name + " and " + rows[i].item->name);
    }
  }

  const uint32_t count = static_cast<uint32_t>(rows.size());
  const size_t tableAt = 16;
  // For 3 entries the offset table ends at 16 + 12 = 28, so the entry records start at 32, the
  // infos at 32 + 48 = 80 and the names at 80 + 96 = 176. The 12-byte entry and 28-byte info
  // records sit in slots of 16 and 32 bytes.
  const size_t entriesAt = roundUp(tableAt + 4 * count, kAlign);
  const size_t infosAt = entriesAt + 16 * count;
  const size_t namesAt = infosAt + 32 * count;
  // The zero fill supplies the words that are not written below, such as the unused half of each
  // offset field.
  std::vector<uint8_t> toc(namesAt, 0);
  std::vector<uint8_t> data;
  put32(toc, 0, static_cast<uint32_t>(tableAt));
  put32(toc, 8, count);
  for (uint32_t i = 0; i < count; ++i) {
    const ArchiveWriterItem& item = *rows[i].item;
    const size_t entryAt = entriesAt + 16 * i;
    const size_t infoAt = infosAt + 32 * i;
    put32(toc, tableAt + 4 * i, static_cast<uint32_t>(entryAt));
    put32(toc, entryAt, static_cast<uint32_t>(infoAt));
    put32(toc, entryAt + 8, static_cast<uint32_t>(rows[i].hash));

    std::vector<uint8_t> stored = item.content;
    uint32_t compressedSize = 0;
    uint32_t storedSize = 0;
    if (item.compress) {
      // compressBound gives the worst-case size for the buffer; compress2 then replaces bound with
      // the real length, to which z is cut.
      uLongf bound = compressBound(static_cast<uLong>(item.content.size()));
      std::vector<uint8_t> z(bound);
      if (compress2(z.data(), &bound, item.content.data(), static_cast<uLong>(item.content.size()), 9) != Z_OK) {
        return fail(error, "compression failed: " + item.name);
      }
      z.resize(bound);
      stored.swap(z);
      compressedSize = static_cast<uint32_t>(stored.size());
    }
    if (item.encrypt) {
      // AES works on whole blocks. A 20-byte zlib stream grows to 32 bytes here: compressedSize
      // stays 20, so the reader knows where the stream ends, and storedSize becomes 32.
      stored.resize(roundUp(stored.size(), 16), 0);
      if (!encrypt(stored, password)) return fail(error, "encryption failed: " + item.name);
      storedSize = static_cast<uint32_t>(stored.size());
    }
    // Each entry starts on a 16-byte boundary: after 40 bytes of data the next one goes to 48, and
    // the gap is filled with zeros.
    const size_t dataOffset = roundUp(data.size(), kAlign);
    if (dataOffset + stored.size() > 0xFFFFFFFFull) return fail(error, "data file over 4 GiB");
    data.resize(dataOffset, 0);
    data.insert(data.end(), stored.begin(), stored.end());

    put32(toc, infoAt, item.compress ? 1 : 0);
    put32(toc, infoAt + 4, item.encrypt ? 1 : 0);
    put32(toc, infoAt + 8, static_cast<uint32_t>(dataOffset));
    put32(toc, infoAt + 16, static_cast<uint32_t>(item.content.size()));
    put32(toc, infoAt + 20, compressedSize);
    put32(toc, infoAt + 24, storedSize);
  }
  // The data file is never empty (an empty file cannot be opened for reading).
  data.resize(std::max(roundUp(data.size(), kAlign), size_t{kAlign}), 0);

  for (uint32_t i = 0; i < count; ++i) {
    const std::string& name = rows[i].item->name;
    // A name record is a 4-byte length and then the characters, with no terminator or alignment,
    // so "ab" takes 6 bytes.
    const size_t at = toc.size();
    put32(toc, at, static_cast<uint32_t>(name.size()));
    toc.insert(toc.end(), name.begin(), name.end());
  }
  // The footer is the last 12 bytes of the table, so archiveWriterList can find it by counting
  // back from the end.
  const size_t footerAt = toc.size();
  put32(toc, footerAt, static_cast<uint32_t>(namesAt));
  put32(toc, footerAt + 4, count);
  put32(toc, footerAt + 8, ARCHIVE_NAMES_MAGIC);
  if (toc.size() > 0xFFFFFFFFull) return fail(error, "table over 4 GiB");
  // The output is touched only here, so a failed build leaves out unchanged.
  out->toc.swap(toc);
  out->data.swap(data);
  return true;
}

// Both halves must come from the same build, since the table holds offsets into the data file.
bool archiveWriterSave(const ArchiveWriterOutput& archive, const std::string& prefix, std::string* error) {
  if (!archiveWriterWriteFile(prefix + ".mtc", archive.toc)) return fail(error, "cannot write " + prefix + ".mtc");
  if (!archiveWriterWriteFile(prefix + ".mdf", archive.data)) return fail(error, "cannot write " + prefix + ".mdf");
  return true;
}

// [SECTION] Read

bool archiveWriterList(const std::vector<uint8_t>& toc, std::vector<ArchiveListing>* rows, std::string* error) {
  // A count of 0 is a valid empty table; only -1 marks a bad header.
  const int32_t count = archiveTocCount(toc.data(), toc.size());
  if (count < 0) return fail(error, "bad table of contents header");
  std::vector<ArchiveTocRow> decoded(static_cast<size_t>(count));
  if (!archiveTocDecode(toc.data(), toc.size(), decoded.data(), count)) return fail(error, "bad table of contents");
  rows->clear();
  for (const ArchiveTocRow& r : decoded) {
    ArchiveListing row;
    row.nameHash = r.nameHash;
    row.info = r.info;
    rows->push_back(row);
  }
  // Names, when the footer is there and everything it points at fits (the names end
  // where the footer begins).
  uint32_t magic = 0, nameCount = 0, namesAt = 0;
  const ByteReader whole{toc.data(), toc.size()};
  // The names are optional: if any of these tests fails, the rows keep empty names and the call
  // still succeeds. The size test comes first so that the subtractions cannot wrap.
  if (toc.size() >= 12 && byteReaderU32(whole, toc.size() - 4, &magic) && magic == ARCHIVE_NAMES_MAGIC &&
      byteReaderU32(whole, toc.size() - 8, &nameCount) && nameCount == static_cast<uint32_t>(count) &&
      byteReaderU32(whole, toc.size() - 12, &namesAt)) {
    // Leaving the footer out of this reader stops a name length from running into it.
    const ByteReader nameArea{toc.data(), toc.size() - 12};
    uint64_t at = namesAt;
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
      uint32_t n = 0;
      if (!byteReaderU32(nameArea, at, &n) || !byteReaderFits(nameArea, at + 4, n)) break;
      names.emplace_back(reinterpret_cast<const char*>(toc.data() + at + 4), n);
      // at is 64 bits wide, so a large length taken from the table cannot wrap it back to an
      // earlier offset.
      at += 4ull + n;
    }
    if (names.size() == rows->size()) {
      bool match = true;
      // Names are taken all or none: a single one that does not hash to its row's nameHash leaves
      // every row unnamed.
      for (size_t i = 0; i < names.size(); ++i) match = match && nameHash(names[i].c_str()) == (*rows)[i].nameHash;
      if (match) {
        for (size_t i = 0; i < names.size(); ++i) (*rows)[i].name = names[i];
      }
    }
  }
  return true;
}

bool archiveWriterDecode(const ArchiveListing& row, const std::vector<uint8_t>& data, const std::string& password,
                         std::vector<uint8_t>* content, std::string* error) {
  const ArchiveEntryInfo& info = row.info;
  // Must come before the pointer below is formed, because the offset and sizes come from the
  // table.
  if (!archiveEntryInfoValid(info, data.size())) return fail(error, "stored bytes outside the data file");
  const uint8_t* stored = data.data() + info.dataOffset;
  std::vector<uint8_t> plain;
  if (info.encrypted) {
    if (password.empty()) return fail(error, "encrypted entry and no password");
    if (!decryptBytes(stored, info.storedSize, password, &plain)) return fail(error, "decryption failed");
    // stored now points into plain, which is why plain is declared outside this block.
    stored = plain.data();
  }
  if (info.compressed) {
    content->assign(info.contentSize, 0);
    uLongf n = info.contentSize;
    // An empty vector's data() may be null, so an entry with no contents inflates into this spare
    // byte, with n = 0 as the room allowed.
    std::vector<uint8_t> one(1);
    Bytef* dst = info.contentSize ? content->data() : one.data();
    if (uncompress(dst, &n, stored, info.compressedSize) != Z_OK || n != info.contentSize) {
      return fail(error, "inflation failed");
    }
  } else {
    // Decrypted data can be longer than the contents: 20 bytes were stored as 32, and only the
    // first 20 are copied.
    content->assign(stored, stored + info.contentSize);
  }
  return true;
}

// [SECTION] Folders

bool archiveWriterCollectFolder(const std::string& folder, std::vector<ArchiveWriterItem>* items, std::string* error) {
  std::error_code ec;
  const fs::path root(folder);
  if (!fs::is_directory(root, ec)) return fail(error, "not a folder: " + folder);
  std::vector<fs::path> files;
  // The error_code forms report through ec instead of throwing. An error ends the loop, and the
  // test after it turns a partial listing into a failure.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  if (ec) return fail(error, "cannot list " + folder + ": " + ec.message());
  // Directory iteration has no fixed order; sorting gives the same item order on each run.
  std::sort(files.begin(), files.end());
  items->clear();
  for (const fs::path& file : files) {
    ArchiveWriterItem item;
    item.name = fs::relative(file, root, ec).generic_string();
    if (ec) return fail(error, "cannot name " + file.string());
    // Stored names use backslashes, and the hash is taken from that form. archiveWriterExtract
    // turns them back into slashes.
    std::replace(item.name.begin(), item.name.end(), '/', '\\');
    if (!archiveWriterReadFile(file.string(), &item.content)) return fail(error, "cannot read " + file.string());
    items->push_back(std::move(item));
  }
  return true;
}

// Entries are written one at a time, so a failure leaves the files already extracted in place.
bool archiveWriterExtract(const std::string& prefix, const std::string& folder, const std::string& password,
                          std::string* error) {
  std::vector<uint8_t> toc, data;
  if (!archiveWriterReadFile(prefix + ".mtc", &toc)) return fail(error, "cannot read " + prefix + ".mtc");
  if (!archiveWriterReadFile(prefix + ".mdf", &data)) return fail(error, "cannot read " + prefix + ".mdf");
  std::vector<ArchiveListing> rows;
  if (!archiveWriterList(toc, &rows, error)) return false;
  for (const ArchiveListing& row : rows) {
    std::string name = row.name;
    // A row without a name is written under its hash: a nameHash of -1 gives "#FFFFFFFF", which is
    // 9 characters and a terminator.
    if (name.empty()) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "#%08X", static_cast<uint32_t>(row.nameHash));
      name = hex;
    }
    std::replace(name.begin(), name.end(), '\\', '/');
    // Only plain relative parts: nothing may land outside the folder.
    if (name.front() == '/' || name.back() == '/') return fail(error, "refused entry name: " + row.name);
    // Walks the parts between slashes. For "a/b" it checks "a", then "b", and stops with start = 4
    // past size 3; "a//b" is refused at its empty middle part.
    for (size_t start = 0; start <= name.size();) {
      size_t end = name.find('/', start);
      if (end == std::string::npos) end = name.size();
      const std::string part = name.substr(start, end - start);
      if (part.empty() || part == "." || part == "..") return fail(error, "refused entry name: " + row.name);
      start = end + 1;
    }
    std::vector<uint8_t> content;
    std::string why;
    if (!archiveWriterDecode(row, data, password, &content, &why)) return fail(error, name + ": " + why);
    const fs::path target = fs::path(folder) / name;
    std::error_code ec;
    // ec is not tested: if the folder could not be made, the write below fails to open its file
    // and reports it.
    fs::create_directories(target.parent_path(), ec);
    if (!archiveWriterWriteFile(target.string(), content)) return fail(error, "cannot write " + target.string());
  }
  return true;
}
