// Archive writer: builds the table/data pair from named contents, reads a table back
// for listing, decodes entries, and packs or extracts folders. Shared by pkgtool and the
// tests (which generate their archives at test time). Not used by the running engine.
//
//  - Entries are sorted by nameHash (signed); two names with the same hash are refused.
//  - Stored bytes start on 16-byte boundaries of the data file, zero padded.
//  - Encrypted stored bytes are the contents (or the zlib stream) zero padded to a
//    multiple of 16, AES-128-CBC with a zero IV and the password's key.
//  - The writer appends the entry names after the records with a footer
//    {u32 namesOffset; u32 count; u32 ARCHIVE_NAMES_MAGIC} at the very end; the engine
//    never reads them, list and extract use them when present.
//  - Results: true when done; false with *error naming the entry, file or reason (nothing throws).
//
// [SECTION] Build     ArchiveWriterItem, archiveWriterBuild, archiveWriterSave
// [SECTION] Read      ArchiveListing, archiveWriterList, archiveWriterDecode
// [SECTION] Folders   archiveWriterCollectFolder, archiveWriterExtract
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/archive/archive.h"

constexpr uint32_t ARCHIVE_NAMES_MAGIC = 0x4D4E4B50; // "PKNM"

// [SECTION] Build

struct ArchiveWriterItem {
  std::string name; // entry name: path below the base folder, '\' separators
  std::vector<uint8_t> content;
  bool compress = false;
  bool encrypt = false;
};

struct ArchiveWriterOutput {
  std::vector<uint8_t> toc;
  std::vector<uint8_t> data;
};

// Builds the pair. password is needed only when an item is encrypted. false with
// *error set (duplicate hash, empty name, missing password, sizes over 4 GiB).
bool archiveWriterBuild(const std::vector<ArchiveWriterItem>& items, const std::string& password,
                        ArchiveWriterOutput* out, std::string* error);
// Writes prefix + ".mtc" and prefix + ".mdf". false with *error.
bool archiveWriterSave(const ArchiveWriterOutput& archive, const std::string& prefix, std::string* error);

// [SECTION] Read

struct ArchiveListing {
  std::string name; // empty when the table carries no names
  int32_t nameHash = 0;
  ArchiveEntryInfo info{};
};

// The rows of a table image (checked as the engine checks it), with names when present.
bool archiveWriterList(const std::vector<uint8_t>& toc, std::vector<ArchiveListing>* rows, std::string* error);
// The contents of one row from the data file's bytes. false with *error for bytes
// outside the data, a failed decryption or inflation, or a wrong inflated size.
bool archiveWriterDecode(const ArchiveListing& row, const std::vector<uint8_t>& data, const std::string& password,
                         std::vector<uint8_t>* content, std::string* error);

// [SECTION] Folders

// Every regular file below folder, in name order, as items named by their relative
// path with '\' separators (flags false). false with *error.
bool archiveWriterCollectFolder(const std::string& folder, std::vector<ArchiveWriterItem>* items, std::string* error);
// Writes every entry of prefix.mtc/.mdf below folder. Names with an empty, "." or ".."
// part, or an absolute form, are refused (an archive cannot steer a write outside the
// folder); rows without names are written as "#XXXXXXXX" (hex hash). false with *error.
bool archiveWriterExtract(const std::string& prefix, const std::string& folder, const std::string& password,
                          std::string* error);

// The whole file at path. false (bytes untouched) when it is no regular file or cannot be
// read.
bool archiveWriterReadFile(const std::string& path, std::vector<uint8_t>* bytes);

// Replaces the file at path with bytes. false when it cannot be written in full.
bool archiveWriterWriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
