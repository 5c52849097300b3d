// The catalogue password: an installation setting in the :VELTA: directory, stored only
// as an Argon2id hash of its upper-case form.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace query {

/// The settings file, beside the modules.
inline constexpr std::string_view SettingsFileName = "velta.settings";
/// The key under which the hash is kept.
inline constexpr std::string_view CataloguePasswordKey = "catalogue-password";

enum class PasswordCheck { Accepted, Refused, NotSet };

/// Compares `entry`, turned to upper case, with the stored password.
PasswordCheck checkCataloguePassword(
    const std::filesystem::path& moduleDirectory, std::string_view entry);

/// Stores the hash of `password` in upper case, keeping the file's other settings.
/// False, with the reason in `error`, when the password is empty or the file cannot be
/// written.
bool setCataloguePassword(
    const std::filesystem::path& moduleDirectory, std::string_view password, std::string& error);

} // namespace query
