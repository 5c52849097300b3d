// The catalogue password: its Argon2id hash checked against an entry and kept in the
// settings file among the other settings.
#include "catalogue_password.h"

#include "host/base/text.h"

#include <fstream>
#include <optional>
#include <sodium.h>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace query {

namespace {

std::string trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

/// The key of a "key = value" line, or empty for blank lines and comments.
std::string keyOf(const std::string& line, std::string* value = nullptr)
{
    const std::string trimmed = trim(line);
    if (trimmed.empty() || trimmed.front() == '#')
        return {};
    const auto equals = trimmed.find('=');
    if (equals == std::string::npos)
        return {};
    if (value)
        *value = trim(std::string_view(trimmed).substr(equals + 1));
    return trim(std::string_view(trimmed).substr(0, equals));
}

std::vector<std::string> readLines(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::optional<std::string> storedHash(const std::filesystem::path& moduleDirectory)
{
    for (const auto& line : readLines(moduleDirectory / SettingsFileName)) {
        std::string value;
        if (keyOf(line, &value) == CataloguePasswordKey && !value.empty())
            return value;
    }
    return std::nullopt;
}

} // namespace

PasswordCheck checkCataloguePassword(
    const std::filesystem::path& moduleDirectory, std::string_view entry)
{
    const auto hash = storedHash(moduleDirectory);
    if (!hash)
        return PasswordCheck::NotSet;
    if (sodium_init() < 0)
        return PasswordCheck::Refused;
    std::string upper = host::toUpper(entry);
    const bool accepted = crypto_pwhash_str_verify(hash->c_str(), upper.data(), upper.size()) == 0;
    sodium_memzero(upper.data(), upper.size());
    return accepted ? PasswordCheck::Accepted : PasswordCheck::Refused;
}

bool setCataloguePassword(
    const std::filesystem::path& moduleDirectory, std::string_view password, std::string& error)
{
    if (password.empty()) {
        error = "the password is empty";
        return false;
    }
    if (sodium_init() < 0) {
        error = "libsodium could not be initialised";
        return false;
    }
    std::string upper = host::toUpper(password);
    char hash[crypto_pwhash_STRBYTES];
    const int hashed = crypto_pwhash_str_alg(hash, upper.data(), upper.size(),
        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
        crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(upper.data(), upper.size());
    if (hashed != 0) {
        error = "not enough memory to hash the password";
        return false;
    }

    const std::filesystem::path file = moduleDirectory / SettingsFileName;
    std::ostringstream content;
    bool written = false;
    for (const auto& line : readLines(file)) {
        if (keyOf(line) != CataloguePasswordKey) {
            content << line << '\n';
        } else if (!written) {
            content << CataloguePasswordKey << " = " << hash << '\n';
            written = true;
        }
    }
    if (!written)
        content << CataloguePasswordKey << " = " << hash << '\n';

    // Written beside the file and renamed over it, so a failed write leaves the old one.
    const std::filesystem::path temporary
        = moduleDirectory / (std::string(SettingsFileName) + ".new-" + std::to_string(getpid()));
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << content.str();
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

} // namespace query
