// The catalogue password: an installation setting, stored only as an Argon2id hash of its
// upper-case form in a settings file (see settings_files.h for where those live).
#pragma once

#include "query/settings_files.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace query {

/// The key under which the hash is kept.
inline constexpr std::string_view CataloguePasswordKey = "catalogue-password";

enum class PasswordCheck {
    Accepted,
    Refused,
    NotSet,
    Unusable, // the stored hash costs more to check than those setCataloguePassword writes
};

/// Compares `entry`, turned to upper case, with the password of the first of
/// `settingsFiles` (see cataloguePasswordLookup) that holds one. A stored hash whose
/// parameters exceed those that setCataloguePassword writes is not computed: Unusable.
PasswordCheck checkCataloguePassword(
    const std::vector<std::filesystem::path>& settingsFiles, std::string_view entry);

/// Stores the hash of `password` in upper case in the first of `targets` that can be
/// written, keeping the file's other settings and its mode, and returns that file.
/// Nullopt, with the reason in `error`, when the password is empty or only blanks, or no
/// target can be written.
std::optional<std::filesystem::path> setCataloguePassword(
    const std::vector<SettingsTarget>& targets, std::string_view password, std::string& error);

} // namespace query
