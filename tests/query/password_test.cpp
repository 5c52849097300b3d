// The catalogue password setting: stored only as an Argon2id hash of the upper-case
// form, beside whatever else the settings file holds.
#include "query/catalogue_password.h"
#include "tests/support/temp_workspace.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sstream>

namespace {

using query::PasswordCheck;

// Each test works on a settings file in a temporary workspace of its own, and that file is all
// that links one call to the next: the setter or the test itself writes it, the checker reads it.
// The checker's answer is one of four: nothing stored, accepted, refused, or an entry that can't
// be used. The raw text is read back where the answer alone would not show how the password is
// kept. Hashes of other costs are made with libsodium directly, since the setter takes no cost.
std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(CataloguePassword, IsNotSetUntilStoredAndThenComparedInUpperCase)
{
    testing_support::TempWorkspace workspace;
    const auto file = workspace.velta() / query::SettingsFileName;
    EXPECT_EQ(query::checkCataloguePassword({file}, "SECRET"), PasswordCheck::NotSet);
    // While nothing is stored an empty entry gives NotSet; once a password is set, the same entry
    // gives Refused.
    EXPECT_EQ(query::checkCataloguePassword({file}, ""), PasswordCheck::NotSet);

    std::string error;
    ASSERT_TRUE(query::setCataloguePassword({{file}}, "Secret", error)) << error;
    // The first three entries share the upper-case form SECRET. A missing last letter or a blank
    // at the end is enough for a refusal, so entries are neither cut nor trimmed.
    const struct {
        const char* entry;
        PasswordCheck expected;
    } entries[] = {
        {"SECRET", PasswordCheck::Accepted},
        {"secret", PasswordCheck::Accepted},
        {"sEcReT", PasswordCheck::Accepted},
        {"SECRE", PasswordCheck::Refused},
        {"SECRET ", PasswordCheck::Refused},
        {"", PasswordCheck::Refused},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.entry);
        EXPECT_EQ(query::checkCataloguePassword({file}, e.entry), e.expected);
    }

    const std::string stored = contents(file);
    EXPECT_NE(stored.find("catalogue-password = $argon2id$"), std::string::npos) << stored;
    // Neither the compared form nor the typed one may appear in the file.
    EXPECT_EQ(stored.find("SECRET"), std::string::npos);
    EXPECT_EQ(stored.find("Secret"), std::string::npos);
}

TEST(CataloguePassword, ChangingItKeepsTheOtherSettingsAndOneEntry)
{
    testing_support::TempWorkspace workspace;
    const auto file = workspace.velta() / query::SettingsFileName;
    {
        // The inner block closes the stream, so the text is on disk before the check reads it.
        std::ofstream out(file);
        out << "# installation settings\nother = kept\ncatalogue-password = junk\n";
    }
    // The entry equals the stored text and still isn't accepted: a value that is no hash is never
    // compared as plain text.
    EXPECT_EQ(query::checkCataloguePassword({file}, "junk"), PasswordCheck::Unusable);
    std::string error;
    ASSERT_TRUE(query::setCataloguePassword({{file}}, "first", error)) << error;
    ASSERT_TRUE(query::setCataloguePassword({{file}}, "second", error)) << error;
    EXPECT_EQ(query::checkCataloguePassword({file}, "FIRST"), PasswordCheck::Refused);
    EXPECT_EQ(query::checkCataloguePassword({file}, "SECOND"), PasswordCheck::Accepted);

    const std::string stored = contents(file);
    // Searching backwards from position 0 can only match at the very start, so this pins the
    // comment, the other setting and their order. The "$" shows that "junk" gave way to a hash in
    // its old place.
    EXPECT_EQ(stored.rfind("# installation settings\nother = kept\ncatalogue-password = $", 0), 0u)
        << stored;
    // The first and the last occurrence are the same, so there is exactly one. The check above
    // rules out that both searches found nothing.
    EXPECT_EQ(stored.find("catalogue-password"), stored.rfind("catalogue-password"));
}

TEST(CataloguePassword, AnEmptyPasswordOrAnUnwritableDirectoryIsRefused)
{
    testing_support::TempWorkspace workspace;
    const auto file = workspace.velta() / query::SettingsFileName;
    std::string error;
    EXPECT_FALSE(query::setCataloguePassword({{file}}, "", error));
    EXPECT_EQ(error, "the password is empty");
    // A directory that cannot be made, even by root: its parent is a plain file.
    workspace.writeFile(workspace.root() / "plain", "");
    EXPECT_FALSE(query::setCataloguePassword(
        {{workspace.root() / "plain" / "dir" / query::SettingsFileName}}, "secret", error));
    EXPECT_FALSE(error.empty());
    // The empty password was meant for this file, so the refusal must have left it without an
    // entry.
    EXPECT_EQ(query::checkCataloguePassword({file}, "SECRET"), PasswordCheck::NotSet);
}

} // namespace

namespace {

TEST(CataloguePassword, APasswordOfOnlyBlanksIsRefusedAndNothingWritten)
{
    testing_support::TempWorkspace workspace;
    const auto file = workspace.velta() / query::SettingsFileName;
    // A tab counts as a blank too, and the message differs from the one for an empty password.
    const struct {
        const char* password;
        const char* error;
    } cases[] = {
        {" ", "the password is only blanks"},
        {"   ", "the password is only blanks"},
        {" \t ", "the password is only blanks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        std::string error;
        EXPECT_FALSE(query::setCataloguePassword({{file}}, c.password, error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    std::string error;
    // Blanks around other characters are allowed, and they belong to the password: only the letter
    // changes case between the two calls.
    EXPECT_TRUE(query::setCataloguePassword({{file}}, " a ", error)) << error;
    EXPECT_EQ(query::checkCataloguePassword({file}, " A "), PasswordCheck::Accepted);
}

/// An Argon2id hash of `password` at the given cost, as libsodium writes it.
std::string hashAt(const std::string& password, unsigned long long passes, std::size_t memory)
{
    // sodium_init gives 1 when the library is already initialised, so only a negative result is a
    // failure.
    EXPECT_GE(sodium_init(), 0);
    // The size includes the closing zero, which is where the conversion to a string on return
    // stops.
    char hash[crypto_pwhash_STRBYTES];
    EXPECT_EQ(crypto_pwhash_str_alg(hash, password.data(), password.size(), passes, memory,
                  crypto_pwhash_ALG_ARGON2ID13),
        0);
    return hash;
}

TEST(CataloguePassword, AStoredHashThatCostsMoreThanOursIsUnusableUnchecked)
{
    testing_support::TempWorkspace workspace;
    const auto file = workspace.velta() / query::SettingsFileName;
    const std::size_t ours = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    std::string ourHash = hashAt("SECRET", crypto_pwhash_OPSLIMIT_INTERACTIVE, ours);
    // A hand-edited memory cost: checking it would take gigabytes.
    std::string edited = ourHash;
    // Argon2 counts memory in KiB: 65536 is 64 MiB, and 4194304 is 4 GiB. Only the parameter is
    // changed, the rest of the hash stays as it was made.
    edited.replace(edited.find("m=65536"), 7, "m=4194304");
    // A cost is fine up to and including ours. The hashes with one more pass or twice the memory
    // are genuine ones of the right password, so Unusable there shows that the cost decides and
    // not the comparison.
    const struct {
        const char* what;
        std::string hash;
        PasswordCheck expected;
    } cases[] = {
        {"our cost", ourHash, PasswordCheck::Accepted},
        {"less memory and passes", hashAt("SECRET", 1, ours / 2), PasswordCheck::Accepted},
        {"one pass more", hashAt("SECRET", crypto_pwhash_OPSLIMIT_INTERACTIVE + 1, ours),
            PasswordCheck::Unusable},
        {"twice the memory", hashAt("SECRET", crypto_pwhash_OPSLIMIT_INTERACTIVE, ours * 2),
            PasswordCheck::Unusable},
        {"4 GiB by hand", edited, PasswordCheck::Unusable},
        {"two lanes by hand", std::string(ourHash).replace(ourHash.find("p=1"), 3, "p=2"),
            PasswordCheck::Unusable},
        {"Argon2i", std::string(ourHash).replace(0, 9, "$argon2i"), PasswordCheck::Unusable},
        {"no parameters", "$argon2id$v=19$", PasswordCheck::Unusable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        workspace.writeFile(file, "catalogue-password = " + c.hash + "\n");
        EXPECT_EQ(query::checkCataloguePassword({file}, "secret"), c.expected) << c.hash;
    }
}

} // namespace
