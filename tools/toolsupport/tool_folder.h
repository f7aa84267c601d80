// Output folders that appear whole or not at all, for the content generators.
//
// A generator writes every file into a fresh temporary folder beside its output folder
// (OUT + ".tmp-" + process id) and only then puts it in place of OUT: an error half-way
// leaves the previous OUT exactly as it was, never a mix of old and new files.
//
//   ClToolStagingFolder staging;
//   if (!staging.begin(out, "soundgen", error)) ...   // makes the temporary folder
//   write files under staging.path() ...
//   if (!staging.commit(error)) ...              // replaces out with it
// A staging folder that is destroyed without a commit removes its temporary folder.
//
// Replacing a folder deletes what was in it, so only a folder the same tool made (it
// holds the marker file ".made-by-<tool>") or an empty one is replaced; pointing a tool
// at a folder of one's own files is refused, not emptied.
#pragma once

#include <string>

namespace toolsupport {

class ClToolStagingFolder {
public:
  ClToolStagingFolder() = default;
  ClToolStagingFolder(const ClToolStagingFolder&) = delete;
  ClToolStagingFolder& operator=(const ClToolStagingFolder&) = delete;
  ~ClToolStagingFolder();

  // Makes the temporary folder for out, creating out's parent folders as needed. The
  // leftovers of earlier runs that were killed half-way (out.tmp-*, out.old-*) are
  // removed first: one output folder has one generator at a time. tool names the marker.
  // Refuses an empty out, an out that exists but is not a folder, and a folder with
  // files but without tool's marker. false with error.
  bool begin(const std::string& out, const std::string& tool, std::string& error);

  // The temporary folder, empty before begin.
  const std::string& path() const { return staging_; }

  // Writes the marker, then puts the temporary folder in place of out: an existing out is
  // swapped with it in one
  // rename (renameat2 RENAME_EXCHANGE, with a two-rename fallback where the file system
  // lacks it) and the old files are removed. false with error; out is then unchanged.
  bool commit(std::string& error);

private:
  std::string out_;
  std::string marker_;
  std::string staging_;
};

}  // namespace toolsupport
