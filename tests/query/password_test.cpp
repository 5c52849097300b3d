// The catalogue password setting: stored only as an Argon2id hash of the upper-case
// form, beside whatever else the settings file holds.
#include "query/catalogue_password.h"
#include "tests/support/temp_workspace.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using query::PasswordCheck;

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
    const auto directory = workspace.velta();
    EXPECT_EQ(query::checkCataloguePassword(directory, "SECRET"), PasswordCheck::NotSet);
    EXPECT_EQ(query::checkCataloguePassword(directory, ""), PasswordCheck::NotSet);

    std::string error;
    ASSERT_TRUE(query::setCataloguePassword(directory, "Secret", error)) << error;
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
        EXPECT_EQ(query::checkCataloguePassword(directory, e.entry), e.expected);
    }

    const std::string stored = contents(directory / query::SettingsFileName);
    EXPECT_NE(stored.find("catalogue-password = $argon2id$"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("SECRET"), std::string::npos);
    EXPECT_EQ(stored.find("Secret"), std::string::npos);
}

TEST(CataloguePassword, ChangingItKeepsTheOtherSettingsAndOneEntry)
{
    testing_support::TempWorkspace workspace;
    const auto file = workspace.velta() / query::SettingsFileName;
    {
        std::ofstream out(file);
        out << "# installation settings\nother = kept\ncatalogue-password = junk\n";
    }
    EXPECT_EQ(query::checkCataloguePassword(workspace.velta(), "junk"), PasswordCheck::Refused);
    std::string error;
    ASSERT_TRUE(query::setCataloguePassword(workspace.velta(), "first", error)) << error;
    ASSERT_TRUE(query::setCataloguePassword(workspace.velta(), "second", error)) << error;
    EXPECT_EQ(query::checkCataloguePassword(workspace.velta(), "FIRST"), PasswordCheck::Refused);
    EXPECT_EQ(query::checkCataloguePassword(workspace.velta(), "SECOND"), PasswordCheck::Accepted);

    const std::string stored = contents(file);
    EXPECT_EQ(stored.rfind("# installation settings\nother = kept\ncatalogue-password = $", 0), 0u)
        << stored;
    EXPECT_EQ(stored.find("catalogue-password"), stored.rfind("catalogue-password"));
}

TEST(CataloguePassword, AnEmptyPasswordOrAnUnwritableDirectoryIsRefused)
{
    testing_support::TempWorkspace workspace;
    std::string error;
    EXPECT_FALSE(query::setCataloguePassword(workspace.velta(), "", error));
    EXPECT_EQ(error, "the password is empty");
    EXPECT_FALSE(query::setCataloguePassword(workspace.root() / "missing", "secret", error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(query::checkCataloguePassword(workspace.velta(), "SECRET"), PasswordCheck::NotSet);
}

} // namespace
