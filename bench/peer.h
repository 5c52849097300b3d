// A benchmark beside its peer: the peer's command timed through the shell in the same
// run, and the ratio of the two medians printed when the benchmarks are done.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

/// Seconds that `command` takes through the shell; aborts when it fails.
inline double timeCommand(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    if (std::system((command + " >/dev/null").c_str()) != 0)
        std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The times of our side and of the peer's, for one ratio.
class Comparison {
public:
    explicit Comparison(std::string what)
        : m_what(std::move(what))
    {
    }
    void ours(double seconds) { m_ours.push_back(seconds); }
    void peer(double seconds) { m_peer.push_back(seconds); }
    /// "what: ours 12.3 ms, peer 4.5 ms, ratio 2.73" when both sides ran.
    void print() const
    {
        if (m_ours.empty() || m_peer.empty())
            return;
        const double ours = median(m_ours), peer = median(m_peer);
        std::printf("%s: ours %.2f ms, peer %.2f ms, ratio %.2f\n", m_what.c_str(), ours * 1e3,
            peer * 1e3, peer > 0 ? ours / peer : 0.0);
    }

private:
    static double median(std::vector<double> times)
    {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

    std::string m_what;
    std::vector<double> m_ours;
    std::vector<double> m_peer;
};

} // namespace bench
