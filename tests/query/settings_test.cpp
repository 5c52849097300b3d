// The settings files: the order they are read in, which one a password is written to,
// and the mode the written file has.
#include "query/catalogue_password.h"
#include "tests/support/temp_workspace.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

using query::PasswordCheck;
using query::SettingsFileName;

/// Sets or clears an environment variable while it lives, and restores it after.
class ScopedEnv {
public:
    // An empty optional clears the variable, while an empty string sets it to nothing. The cases
    // below tell the two apart.
    ScopedEnv(const char* name, std::optional<std::string> value)
        : m_name(name)
    {
        // The old value is copied before the change, because setenv or unsetenv may invalidate the
        // pointer getenv returned. A variable that was set but empty is still remembered as set.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    // A copy would restore the variable a second time, perhaps after a later guard had changed it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

// Permission bits with the set-id and sticky bits, without the file type. A file that can't be
// examined gives 0, which matches none of the modes expected below.
mode_t modeOf(const std::filesystem::path& file)
{
    struct stat status { };
    return stat(file.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(SettingsFiles, AreLookedUpBesideTheModulesThenTheUsersThenTheSystems)
{
    const std::optional<std::string> unset;
    // An empty XDG_CONFIG_HOME counts as unset, so the second case falls back to /h/.config. With
    // HOME unset too, the user's entry drops out and two files remain.
    const struct {
        std::optional<std::string> xdg, home, system;
        std::vector<std::string> expected;
    } cases[] = {
        {"/x", "/h", unset,
            {"/app/velta.settings", "/x/velta/velta.settings", "/etc/velta/velta.settings"}},
        {"", "/h", "/s/v.settings",
            {"/app/velta.settings", "/h/.config/velta/velta.settings", "/s/v.settings"}},
        {unset, unset, unset, {"/app/velta.settings", "/etc/velta/velta.settings"}},
    };
    for (const auto& c : cases) {
        // The guards end with each pass, so every case starts from the environment the test was
        // run in.
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home),
            system("VELTA_SYSTEM_SETTINGS", c.system);
        std::vector<std::string> files;
        for (const auto& file : query::settingsLookup("/app"))
            files.push_back(file.string());
        EXPECT_EQ(files, c.expected);
    }
}

TEST(SettingsFiles, TheCataloguePasswordIsLookedUpInTheAdministratorsFilesBeforeTheUsers)
{
    const std::optional<std::string> unset;
    const struct {
        std::optional<std::string> xdg, system;
        std::vector<std::string> expected;
    } cases[] = {
        {"/x", unset,
            {"/app/velta.settings", "/etc/velta/velta.settings", "/x/velta/velta.settings"}},
        {"/x", "/s/v.settings",
            {"/app/velta.settings", "/s/v.settings", "/x/velta/velta.settings"}},
    };
    for (const auto& c : cases) {
        // HOME is left alone, since XDG_CONFIG_HOME is set in both cases and decides the user's
        // directory.
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg), system("VELTA_SYSTEM_SETTINGS", c.system);
        std::vector<std::string> files;
        for (const auto& file : query::cataloguePasswordLookup("/app"))
            files.push_back(file.string());
        EXPECT_EQ(files, c.expected);
    }
}

TEST(SettingsFiles, ThePasswordIsReadFromTheFirstFileThatHoldsOne)
{
    testing_support::TempWorkspace workspace;
    // The order of this list is the search order under test, and passwords and holds below use the
    // same indexes.
    const std::vector<std::filesystem::path> files {workspace.root() / "app" / SettingsFileName,
        workspace.root() / "user" / SettingsFileName,
        workspace.root() / "system" / SettingsFileName};
    const char* const passwords[] = {"APP", "USER", "SYSTEM"};
    // Which files hold a password (the others hold another setting only), and the entry
    // that is accepted.
    const struct {
        bool app, user, system;
        const char* accepted;
    } cases[] = {
        {true, true, true, "APP"},
        {false, true, true, "USER"},
        {false, false, true, "SYSTEM"},
        {true, false, true, "APP"},
    };
    for (const auto& c : cases) {
        const bool holds[] = {c.app, c.user, c.system};
        for (std::size_t i = 0; i < files.size(); ++i) {
            // A password left by the previous case would otherwise stay in a file that should hold
            // none now.
            std::filesystem::remove(files[i]);
            std::string error;
            if (holds[i])
                ASSERT_TRUE(query::setCataloguePassword({{files[i]}}, passwords[i], error))
                    << error;
            else
                ASSERT_TRUE(query::writeSetting(files[i], "other", "kept", 0600, error)) << error;
        }
        // Each password is tried, not just the accepted one: with app and system holding one, APP
        // passes and SYSTEM is refused, so a later file doesn't add a second valid password.
        for (const char* entry : passwords) {
            SCOPED_TRACE(std::string(c.accepted) + " / " + entry);
            EXPECT_EQ(query::checkCataloguePassword(files, entry),
                entry == std::string(c.accepted) ? PasswordCheck::Accepted
                                                 : PasswordCheck::Refused);
        }
    }
}

TEST(SettingsFiles, ThePasswordGoesToTheFirstTargetThatCanBeWritten)
{
    testing_support::TempWorkspace workspace;
    workspace.writeFile(workspace.root() / "plain", "");
    // A directory can't be made beneath the regular file "plain". Unlike a permission bit, this
    // stops root as well.
    const auto unwritable = workspace.root() / "plain" / "velta" / SettingsFileName;
    const auto user = workspace.root() / "config" / "velta" / SettingsFileName;
    const auto system = workspace.root() / "etc" / "velta" / SettingsFileName;

    std::string error;
    auto written = query::setCataloguePassword(
        {{unwritable, 0600}, {user, 0600}, {system, 0644}}, "Secret", error);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(*written, user);
    EXPECT_FALSE(std::filesystem::exists(system));
    // The new directory's mode follows the target's file mode, with search added where reading is
    // allowed: 0600 gives 0700 here, and 0644 gives 0755 below.
    EXPECT_EQ(modeOf(user.parent_path()), 0700u);

    written = query::setCataloguePassword({{unwritable, 0600}, {system, 0644}}, "Secret", error);
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(*written, system);
    EXPECT_EQ(modeOf(system.parent_path()), 0755u);

    EXPECT_FALSE(query::setCataloguePassword({{unwritable, 0600}}, "Secret", error));
    // Searching backwards from position 0 can match only at the start, so this checks the
    // message's beginning and leaves the rest free.
    EXPECT_EQ(error.rfind("cannot make " + (workspace.root() / "plain").string(), 0), 0u) << error;
}

TEST(SettingsFiles, AWrittenFileKeepsItsModeAndANewOneGetsTheTargets)
{
    testing_support::TempWorkspace workspace;
    const auto file = workspace.velta() / SettingsFileName;
    const struct {
        mode_t existing; // 0: no file yet
        mode_t newFileMode;
        mode_t expected;
    } cases[] = {
        {0, 0600, 0600},
        {0, 0644, 0644},
        {0600, 0644, 0600},
        {0644, 0600, 0644},
        {0640, 0600, 0640},
    };
    // Under this mask a file simply created with 0644 would end up 0600, so the second case holds
    // only if the mode is set explicitly.
    const mode_t umaskBefore = umask(077); // the modes kept are not the umask's
    for (const auto& c : cases) {
        SCOPED_TRACE(c.existing);
        std::filesystem::remove(file);
        if (c.existing) {
            workspace.writeFile(file, "other = kept\n");
            // The mode is set after writing, because the mask also limits what writeFile creates.
            ASSERT_EQ(chmod(file.c_str(), c.existing), 0);
        }
        std::string error;
        ASSERT_TRUE(query::setCataloguePassword({{file, c.newFileMode}}, "Secret", error)) << error;
        EXPECT_EQ(modeOf(file), c.expected);
    }
    // The mask belongs to the whole process, so later tests would inherit 077.
    umask(umaskBefore);
}

} // namespace
