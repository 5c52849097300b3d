// The file steps of making a table whole and then giving it its name: a temporary file
// beside the target, flushes, a rename that may or may not replace, and the clean-up
// of a file that is abandoned.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace host::data::files {

/// A fresh name beside `file` for a table being built: hidden, and with no table
/// extension, so that listings of tables never show it. The part of `file`'s name in it
/// is cut where the whole would be too long for a file name or a table's path.
std::filesystem::path temporaryBeside(const std::filesystem::path& file);
/// A fresh name ".NAME" + `marker` + "PID-N" beside `file`, cut as temporaryBeside() cuts
/// (which uses the marker ".tmp-"): the process id tells whether its maker is gone.
std::filesystem::path markedBeside(const std::filesystem::path& file, std::string_view marker);
/// Removes the files in `directory` that markedBeside() named with `marker` (and their
/// journals) whose process is gone.
void removeAbandoned(const std::filesystem::path& directory, std::string_view marker);
/// True when no process has the id `pid` any more (another user's process counts as
/// running).
bool processIsGone(long pid);
/// Removes the temporary files (and their journals) in `directory` whose process is
/// gone: what a killed run left of the tables it was building.
void removeAbandonedTemporaries(const std::filesystem::path& directory);
/// Why no table can be made at `file`, or empty when one can: its name leaves no room
/// for the journal beside it, its path is longer than a table's path may be, or it is a name
/// that temporaryBeside() makes.
std::string creationRefusal(const std::filesystem::path& file);
/// Makes the empty file `file`, readable and writable by its owner only; false when it
/// can't be made or is there already.
bool createPrivateFile(const std::filesystem::path& file);
/// Removes a file and its rollback journal; a missing one is no error.
void removeWithJournal(const std::filesystem::path& file);
/// Flushes a file's contents to disk; false when it can't be opened or flushed.
bool syncFile(const std::filesystem::path& file);
/// Flushes a directory's entries (a rename in it) to disk, as far as it can.
void syncDirectory(const std::filesystem::path& directory);
/// Renames `from` over `to`. The rollback journal a crash left beside `to` goes first: the
/// next connection would play it back into the new file.
bool renameOver(const std::filesystem::path& from, const std::filesystem::path& to);
/// Renames `from` to `to` unless `to` exists; false (and `from` left) when it does.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace host::data::files
