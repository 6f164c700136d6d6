#pragma once
// Writing files so that a crash leaves the old or the new content, never a torn one:
// write a temporary beside the target and sync it, then rename it into place and sync the
// folder. Each returns 0 or an errno value.
#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace engine {

// Writes `text` to `path` (created or truncated, with `mode`) and syncs it; a failed
// write removes the file.
int writeSynced(const std::filesystem::path& path, std::string_view text, mode_t mode);
// Copies `from` to `to` the same way.
int copySynced(const std::filesystem::path& from, const std::filesystem::path& to);
// Syncs a folder's entries (a rename into it). A filesystem that cannot sync folders counts
// as done.
int syncDirectory(const std::filesystem::path& dir);

}  // namespace engine
