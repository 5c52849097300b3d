// What the tests that run the velta binary share: the workspace's directories put into
// arguments and expected messages, and the first line of an output.
#pragma once

#include "tests/support/temp_workspace.h"

#include <string>
#include <utility>

namespace testing_support {

/// `text` with {root}, {work} and {priv} replaced by the workspace's directories.
inline std::string placed(std::string text, const TempWorkspace& ws)
{
    const std::pair<std::string, std::string> places[] = {{"{root}", ws.root().string()},
        {"{work}", ws.work().string()}, {"{priv}", ws.priv().string()}};
    for (const auto& [mark, path] : places) {
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.replace(at, mark.size(), path);
    }
    return text;
}

/// The first line, without its line end (the CSV answer ends lines with CR LF).
inline std::string firstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace testing_support
