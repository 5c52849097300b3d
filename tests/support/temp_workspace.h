// A throwaway set of :WORK:, :PRIV: and :VELTA: directories under the test temp dir, with
// a session on them made on first use; everything is removed when the fixture goes.
#pragma once

#include "host/data/session.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>

namespace testing_support {

class TempWorkspace {
public:
    /// `velta` is the :VELTA: directory to use (the build's modules); empty makes a fresh one.
    /// `base` is where the directories go; empty: the test temp dir. With `inDirectory`, the
    /// working tables are files even where the tests run on a server.
    explicit TempWorkspace(
        std::filesystem::path velta = {}, std::filesystem::path base = {}, bool inDirectory = false)
    {
        if (base.empty())
            base = ::testing::TempDir();
        std::string pattern = (base / "velta-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        m_root = pattern;
        std::filesystem::create_directories(m_root / "work");
        std::filesystem::create_directories(m_root / "priv");
        if (velta.empty()) {
            velta = m_root / "velta";
            std::filesystem::create_directories(velta);
        }
        m_aliases = host::data::Aliases {m_root / "work", m_root / "priv", velta};
        // The same tests on a server's working database: a fresh schema each.
        if (const char* server = std::getenv("VELTA_TEST_WORK_SERVER");
            server && *server && !inDirectory) {
            std::string error;
            // The directory's random part, whose case matters (schemas are quoted).
            const std::string schema = "t_" + m_root.filename().string().substr(6);
            m_aliases.workServer = host::data::parseServerLocation(std::string(server)
                    + (std::string(server).find('?') == std::string::npos ? "?" : "&")
                    + "schema=" + schema,
                error);
            if (!m_aliases.workServer)
                ADD_FAILURE() << "VELTA_TEST_WORK_SERVER: " << error;
        }
    }
    ~TempWorkspace()
    {
        m_session.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    TempWorkspace(const TempWorkspace&) = delete;
    TempWorkspace& operator=(const TempWorkspace&) = delete;

    const host::data::Aliases& aliases() const { return m_aliases; }
    /// A session on aliases(); tests may make sessions of their own on them beside it.
    host::data::Session& session()
    {
        if (!m_session)
            m_session = std::make_unique<host::data::Session>(m_aliases);
        return *m_session;
    }
    /// Ends the session of session(); the next call makes another.
    void forgetSession() { m_session.reset(); }
    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path work() const { return m_aliases.work; }
    std::filesystem::path priv() const { return m_aliases.priv; }
    std::filesystem::path velta() const { return m_aliases.velta; }

    /// Writes `bytes` to a file (a CSV input, a damaged table).
    void writeFile(const std::filesystem::path& file, const std::string& bytes) const
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string readFile(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path m_root;
    host::data::Aliases m_aliases;
    std::unique_ptr<host::data::Session> m_session;
};

} // namespace testing_support
