// Runs a program to its end and hands back its exit status and output, for tests that
// drive the velta binary.
#pragma once

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace velta::testing {

struct ProcessResult {
    int exitCode = -1; // -1 when it did not exit normally
    std::string out, err;
};

/// Runs `program` with `args` (in `directory` when one is given); its output goes
/// through files in `scratch`, or standard output to `standardOutput` when one is given
/// (out is then empty).
inline ProcessResult runProcess(const std::string& program, std::vector<std::string> args,
    const std::filesystem::path& scratch, const std::filesystem::path& directory = {},
    const std::filesystem::path& standardOutput = {})
{
    const auto outFile = standardOutput.empty() ? scratch / "stdout.txt" : standardOutput;
    const auto errFile = scratch / "stderr.txt";
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(
        &actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    ProcessResult result;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    auto slurp = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    result.err = slurp(errFile);
    std::filesystem::remove(errFile);
    if (standardOutput.empty()) {
        result.out = slurp(outFile);
        std::filesystem::remove(outFile);
    }
    return result;
}

} // namespace velta::testing
