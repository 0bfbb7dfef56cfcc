#pragma once

// Runs the built qtr_tables program without a shell and captures what it prints.

#include "tiff_fixtures.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qtr_tables_test {

struct RunResult {
    int exit_code = -1; // -1 when the program did not exit normally
    int signal = 0;     // the signal that ended it, if any
    std::string out;
    std::string err;
};

// address_space > 0 caps the program's virtual memory (bytes), to make allocations fail.
inline RunResult run_tables(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                            rlim_t address_space = 0) {
    // Captured beside, not inside, the working folder: that may be the output folder.
    const std::filesystem::path tmp = std::filesystem::temp_directory_path();
    const std::string stem = "qtr_tables_run_" + std::to_string(::getpid());
    const std::filesystem::path out_file = tmp / (stem + ".out");
    const std::filesystem::path err_file = tmp / (stem + ".err");
    std::vector<std::string> argv_s = {QTR_TABLES_EXE};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int o = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || ::chdir(cwd.c_str()) != 0)
            ::_exit(127);
        if (address_space > 0) {
            const rlimit lim = {address_space, address_space};
            if (::setrlimit(RLIMIT_AS, &lim) != 0)
                ::_exit(127);
        }
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    RunResult r;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return r;
    if (WIFEXITED(status))
        r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    r.out = read_text(out_file);
    r.err = read_text(err_file);
    std::filesystem::remove(out_file);
    std::filesystem::remove(err_file);
    return r;
}

} // namespace qtr_tables_test
