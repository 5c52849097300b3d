// Checking many files at once, in parallel, for whether they open as tables.
#include "host/data/file/table_probe.h"

#include "host/data/file/table_handle.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace host::data {

namespace {

/// Below this many files the threads would cost more than they save.
constexpr size_t FilesPerThread = 64;
constexpr unsigned MaxThreads = 8;

} // namespace

std::vector<bool> opensAsTables(const Session& session, const std::vector<std::string>& paths)
{
    std::vector<std::filesystem::path> files(paths.size());
    std::vector<char> opens(files.size(), 0);
    for (size_t i = 0; i < paths.size(); ++i) {
        auto resolved = session.resolve(paths[i]);
        if (!resolved || !resolved->exists)
            continue;
        // A server lists only its tables, with their fields: what it lists is a table.
        if (resolved->onServer)
            opens[i] = 1;
        else
            files[i] = resolved->full();
    }

    // Each check opens a handle of its own, apart from the session's shared ones: a
    // handle touches nothing of another, so the checks can run on their own threads.
    std::atomic<size_t> next {0};
    const int busyTimeoutMs = session.busyTimeoutMs();
    auto check = [&] {
        for (size_t i = next++; i < files.size(); i = next++) {
            if (files[i].empty())
                continue;
            std::string error;
            opens[i] = TableHandle::open(files[i], busyTimeoutMs, error, nullptr) != nullptr;
        }
    };
    const unsigned threads
        = std::min<unsigned>({MaxThreads, std::max(1U, std::thread::hardware_concurrency()),
            static_cast<unsigned>(files.size() / FilesPerThread) + 1});
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(check);
        } catch (const std::system_error&) {
            break; // no thread to be had: the threads there are do the rest
        }
    }
    check();
    for (auto& worker : workers)
        worker.join();
    return {opens.begin(), opens.end()};
}

} // namespace host::data
