// A throwaway set of :WORK:, :PRIV: and :VELTA: directories under the test temp dir,
// with a session on them; everything is removed when the fixture goes.
#pragma once

#include "host/data/session.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace velta::testing {

class TempWorkspace {
public:
    TempWorkspace()
    {
        std::string pattern
            = (std::filesystem::path(::testing::TempDir()) / "velta-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        m_root = pattern;
        std::filesystem::create_directories(m_root / "work");
        std::filesystem::create_directories(m_root / "priv");
        std::filesystem::create_directories(m_root / "velta");
        m_session = std::make_unique<host::data::Session>(aliases());
    }
    ~TempWorkspace()
    {
        m_session.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    TempWorkspace(const TempWorkspace&) = delete;
    TempWorkspace& operator=(const TempWorkspace&) = delete;

    host::data::Aliases aliases() const
    {
        return {m_root / "work", m_root / "priv", m_root / "velta"};
    }
    host::data::Session& session() { return *m_session; }
    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path work() const { return m_root / "work"; }
    std::filesystem::path priv() const { return m_root / "priv"; }
    std::filesystem::path velta() const { return m_root / "velta"; }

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
    std::unique_ptr<host::data::Session> m_session;
};

} // namespace velta::testing
