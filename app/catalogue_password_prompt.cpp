// The catalogue password read from the terminal or standard input and checked.
#include "app/catalogue_password_prompt.h"

#include "app/terminal_input.h"
#include "query/catalogue_password.h"

#include <iostream>
#include <string>
#include <unistd.h>

namespace app {

// Decides whether a command may go on to change the catalogue: nullopt lets it in, a number is the
// exit status to leave with. The settings are looked up once, and that same lookup serves both the
// test for a set password and the check of the entry. Status 2 means no entry could be had from
// standard input, 1 that the prompt failed or the check did not let the entry through.
std::optional<int> askCataloguePassword(
    std::string_view command, const std::filesystem::path& veltaDir, bool fromStdin)
{
    const auto files = query::cataloguePasswordLookup(veltaDir);
    // With no password set, nothing is prompted for and standard input is left unread, even with
    // `fromStdin`.
    if (!query::findSetting(files, query::CataloguePasswordKey))
        return std::nullopt;
    std::string entry;
    if (fromStdin) {
        if (!readLine(entry)) {
            std::cerr << command << ": no password on standard input\n";
            return 2;
        }
    } else if (isatty(STDIN_FILENO)) {
        if (!readSecret("Catalogue password: ", entry))
            return 1;
    } else {
        std::cerr << command
                  << ": a catalogue password is set: type it on a terminal, or give it on "
                     "standard input with --password-stdin\n";
        return 2;
    }
    switch (query::checkCataloguePassword(files, entry)) {
    case query::PasswordCheck::Refused:
        std::cerr << command << ": that is not the catalogue password; nothing was changed\n";
        return 1;
    case query::PasswordCheck::Unusable:
        std::cerr << command
                  << ": the stored catalogue password is a hash that costs more to check than "
                     "those velta passwd writes: set it again with velta passwd; nothing was "
                     "changed\n";
        return 1;
    // NotSet passes like Accepted, since there is then nothing to match.
    case query::PasswordCheck::Accepted:
    case query::PasswordCheck::NotSet:
        break;
    }
    return std::nullopt;
}

} // namespace app
