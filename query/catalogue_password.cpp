// The catalogue password: its Argon2id hash checked against an entry and kept in the
// settings file among the other settings.
#include "query/catalogue_password.h"

#include "host/base/text.h"

#include <charconv>
#include <sodium.h>

namespace query {

namespace {

// The cost of every hash we write; a stored hash may cost no more than this to check.
constexpr unsigned long long OpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t MemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

/// Reads "NAME=DIGITS" followed by `end` from the front of `text`.
bool readParameter(
    std::string_view& text, std::string_view name, char end, unsigned long long& value)
{
    if (text.substr(0, name.size() + 1) != std::string(name) + "=")
        return false;
    text.remove_prefix(name.size() + 1);
    const auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || next == text.data() + text.size() || *next != end)
        return false;
    text.remove_prefix(static_cast<std::size_t>(next - text.data()) + 1);
    return true;
}

/// True for an Argon2id hash string whose memory, passes and lanes are within ours.
bool withinOurCost(std::string_view hash)
{
    constexpr std::string_view prefix = "$argon2id$v=19$";
    if (hash.substr(0, prefix.size()) != prefix)
        return false;
    hash.remove_prefix(prefix.size());
    unsigned long long memoryKiB = 0, passes = 0, lanes = 0;
    return readParameter(hash, "m", ',', memoryKiB) && readParameter(hash, "t", ',', passes)
        && readParameter(hash, "p", '$', lanes) && memoryKiB <= MemLimit / 1024
        && passes <= OpsLimit && lanes == 1;
}

} // namespace

PasswordCheck checkCataloguePassword(
    const std::vector<std::filesystem::path>& settingsFiles, std::string_view entry)
{
    const auto stored = findSetting(settingsFiles, CataloguePasswordKey);
    if (!stored)
        return PasswordCheck::NotSet;
    if (!withinOurCost(stored->value))
        return PasswordCheck::Unusable;
    if (sodium_init() < 0)
        return PasswordCheck::Refused;
    std::string upper = host::toUpper(entry);
    const bool accepted
        = crypto_pwhash_str_verify(stored->value.c_str(), upper.data(), upper.size()) == 0;
    sodium_memzero(upper.data(), upper.size());
    return accepted ? PasswordCheck::Accepted : PasswordCheck::Refused;
}

std::optional<std::filesystem::path> setCataloguePassword(
    const std::vector<SettingsTarget>& targets, std::string_view password, std::string& error)
{
    if (password.empty()) {
        error = "the password is empty";
        return std::nullopt;
    }
    if (password.find_first_not_of(" \t") == std::string_view::npos) {
        error = "the password is only blanks";
        return std::nullopt;
    }
    if (sodium_init() < 0) {
        error = "libsodium could not be initialised";
        return std::nullopt;
    }
    std::string upper = host::toUpper(password);
    char hash[crypto_pwhash_STRBYTES];
    const int hashed = crypto_pwhash_str_alg(
        hash, upper.data(), upper.size(), OpsLimit, MemLimit, crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(upper.data(), upper.size());
    if (hashed != 0) {
        error = "not enough memory to hash the password";
        return std::nullopt;
    }
    error.clear();
    for (const auto& target : targets) {
        std::string why;
        if (writeSetting(target.file, CataloguePasswordKey, hash, target.newFileMode, why))
            return target.file;
        error += (error.empty() ? "" : "; ") + why;
    }
    if (targets.empty())
        error = "no settings file to write";
    return std::nullopt;
}

} // namespace query
