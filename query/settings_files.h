// The installation settings (velta.settings): where they are looked up, reading one key
// from them, and rewriting one key of a file in place.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace query {

/// The name of a settings file, wherever it lives.
inline constexpr std::string_view SettingsFileName = "velta.settings";

/// The user's settings file: $XDG_CONFIG_HOME/velta/velta.settings, else
/// ~/.config/velta/velta.settings; empty when neither variable is set.
std::filesystem::path userSettingsFile();

/// The system's settings file: /etc/velta/velta.settings, or the file that
/// $VELTA_SYSTEM_SETTINGS names.
std::filesystem::path systemSettingsFile();

/// The settings files in the order they are read: the one in the module directory
/// (:VELTA:, set with --app), the user's, the system's.
std::vector<std::filesystem::path> settingsLookup(const std::filesystem::path& moduleDirectory);

/// The settings files the catalogue password is read from, in order: the administrator's
/// (the module directory's, then the system's) before the user's, so that a user's own
/// file counts only where no administrator's sets one.
std::vector<std::filesystem::path> cataloguePasswordLookup(
    const std::filesystem::path& moduleDirectory);

/// A settings file that has `key`, and its value.
struct FoundSetting {
    std::filesystem::path file;
    std::string value;
};

/// The non-empty value of `key` in the first of `files` that has one.
std::optional<FoundSetting> findSetting(
    const std::vector<std::filesystem::path>& files, std::string_view key);

/// A settings file that may be written, and the mode it gets when it is new.
struct SettingsTarget {
    std::filesystem::path file;
    mode_t newFileMode = 0600;
};

/// Replaces the content of `file`: the new content is written beside it, through to the
/// disk, and renamed over it, so a failed write leaves the old one. The file keeps its
/// mode; a new file (and a missing directory for it) gets `newFileMode` (the directory
/// the same with search rights). False, with the reason, when it cannot be written.
bool replaceFile(const std::filesystem::path& file, const std::string& content, mode_t newFileMode,
    std::string& error);

/// Sets `key` to `value` in `file`, keeping its other lines. The new content is written
/// beside the file and renamed over it, so a failed write leaves the old one; the file
/// keeps its mode, and a new file (and a missing directory for it) gets `newFileMode`
/// (the directory the same with search rights). False, with the reason, when it cannot
/// be written.
bool writeSetting(const std::filesystem::path& file, std::string_view key, std::string_view value,
    mode_t newFileMode, std::string& error);

} // namespace query
