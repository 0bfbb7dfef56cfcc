#pragma once

// Runs the built qtr_cmd program without a shell and captures what it prints.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qtr_cmd_test {

struct ProgramRun {
    int exit_code = -1; // -1 when the program did not exit normally
    int signal = 0;
    std::string out;
    std::string err;
    bool has_line(std::string const& line) const {
        return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
    }
};

struct RunOptions {
    std::string locale;       // LC_ALL for the program; empty keeps the caller's
    rlim_t max_file_size = 0; // > 0 caps the size of every file the program writes
};

inline std::string slurp(std::filesystem::path const& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `exe` with the arguments; the working folder is the caller's unless `cwd` is given.
inline ProgramRun run_Program(std::string const& exe, std::vector<std::string> const& args,
                              RunOptions const& opt = {}, std::string const& cwd = {}) {
    namespace fs = std::filesystem;
    fs::path const tmp = fs::temp_directory_path();
    std::string const stem = "qtr_cmd_run_" + std::to_string(::getpid());
    fs::path const out_file = tmp / (stem + ".out");
    fs::path const err_file = tmp / (stem + ".err");

    std::vector<std::string> argv_s = {exe};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_s;
    for (char** e = environ; *e; ++e) {
        std::string const v = *e;
        if (!opt.locale.empty() && (v.rfind("LC_", 0) == 0 || v.rfind("LANG=", 0) == 0))
            continue;
        env_s.push_back(v);
    }
    if (!opt.locale.empty())
        env_s.push_back("LC_ALL=" + opt.locale);
    std::vector<char*> envp;
    for (std::string& e : env_s)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t const pid = ::fork();
    if (pid == 0) {
        int const o = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int const e = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0)
            ::_exit(127);
        if (opt.max_file_size > 0) {
            // A write past the cap then fails instead of killing the program.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit const lim = {opt.max_file_size, opt.max_file_size};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
                ::_exit(127);
        }
        ::dup2(o, 1);
        ::dup2(e, 2);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
            ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ProgramRun r;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return r;
    if (WIFEXITED(status))
        r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    r.out = slurp(out_file);
    r.err = slurp(err_file);
    fs::remove(out_file);
    fs::remove(err_file);
    return r;
}

inline ProgramRun run_Cmd(std::vector<std::string> const& args, RunOptions const& opt = {}) {
    return run_Program(QTR_CMD_EXE, args, opt);
}

} // namespace qtr_cmd_test
