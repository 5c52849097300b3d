// A fresh :WORK:, :PRIV: and :VELTA: under a unique temporary directory, removed again
// when the test ends.
#pragma once

#include "host/data/session.h"

#include <filesystem>
#include <random>
#include <string>

namespace testing_support {

class TempWorkspace {
public:
    /// `velta` is the :VELTA: directory to use; empty makes a fresh one.
    explicit TempWorkspace(std::filesystem::path velta = {})
    {
        std::random_device device;
        m_root = std::filesystem::temp_directory_path()
            / ("velta-test-" + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(m_root / "work");
        std::filesystem::create_directories(m_root / "priv");
        if (velta.empty()) {
            velta = m_root / "velta";
            std::filesystem::create_directories(velta);
        }
        m_aliases = host::data::Aliases { m_root / "work", m_root / "priv", velta };
    }
    ~TempWorkspace()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    TempWorkspace(const TempWorkspace&) = delete;
    TempWorkspace& operator=(const TempWorkspace&) = delete;

    const host::data::Aliases& aliases() const { return m_aliases; }
    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path work() const { return m_aliases.work; }
    std::filesystem::path priv() const { return m_aliases.priv; }
    std::filesystem::path velta() const { return m_aliases.velta; }

private:
    std::filesystem::path m_root;
    host::data::Aliases m_aliases;
};

} // namespace testing_support
