/*
 * Runs a program in a child process, or an entry function inside the calling process, and hands
 * back its exit code and both output streams. For a child, `start_Program` builds the arguments
 * and environment, forks, and lets the child set up its streams and limits before it becomes the
 * program. The returned handle owns the folder with the captured streams, which `finish_Program`
 * reads once the child has ended.
 */
#include "support/run_program.h"

#include "support/fd_capture.h"
#include "support/temp_dir.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qtr_test {

namespace {

// The null-terminated list of C strings a program's main and execve take.
std::vector<char*> pointers_To(std::vector<std::string>& texts) {
    // The pointers lead into the strings of `texts`, so that vector must outlive the result and
    // stay unchanged while it is in use.
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

bool ProgramRun::has_line(std::string const& line) const {
    // The added line breaks let the first line match like the others and keep "ab" from matching
    // "a". A last line that lacks its line break is not found.
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

StartedProgram start_Program(std::string const& program, std::vector<std::string> const& args,
                             RunOptions const& options) {
    // Captured beside, not inside, the working folder: that may be the output folder.
    auto capture = std::make_shared<TempDir>("run");
    std::filesystem::path const out_file = capture->path() / "out";
    std::filesystem::path const err_file = capture->path() / "err";

    std::vector<std::string> argv_s = {program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv = pointers_To(argv_s);

    std::vector<std::string> env_s;
    for (char** e = environ; *e; ++e) {
        std::string const v = *e;
        // LC_ALL overrides the other locale variables, but a script can still see them, so they
        // are left out. The equals sign matters: LANG=de goes, LANGUAGE=de stays.
        if (!options.locale.empty() && (v.rfind("LC_", 0) == 0 || v.rfind("LANG=", 0) == 0))
            continue;
        env_s.push_back(v);
    }
    if (!options.locale.empty())
        env_s.push_back("LC_ALL=" + options.locale);
    std::vector<char*> envp = pointers_To(env_s);

    // Strings and pointer lists are complete before the fork, so the child need not allocate while
    // another thread's copied lock may still be held.
    pid_t const pid = ::fork();
    if (pid == 0) {
        int const o = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int const e = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A setup step that fails ends the child with 127, as a failed exec does. `_exit` leaves
        // the exit handlers and unwritten stdio buffers copied from the parent alone.
        if (o < 0 || e < 0)
            ::_exit(127);
        if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0)
            ::_exit(127);
        if (options.max_file_size > 0) {
            // The write then fails instead of the signal killing the program.
            std::signal(SIGXFSZ, SIG_IGN);
            // The limit outlasts the exec and also covers the two capture files, so long printed
            // output is cut at the same size.
            rlimit const lim = {options.max_file_size, options.max_file_size};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
                ::_exit(127);
        }
        if (options.address_space > 0) {
            rlimit const lim = {options.address_space, options.address_space};
            if (::setrlimit(RLIMIT_AS, &lim) != 0)
                ::_exit(127);
        }
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return StartedProgram{pid, capture};
}

ProgramRun finish_Program(StartedProgram const& started) {
    ProgramRun r;
    int status = 0;
    // A failed fork (pid -1) or a failed wait gives the default result: exit code -1, signal 0 and
    // empty streams.
    if (started.pid < 0 || ::waitpid(started.pid, &status, 0) != started.pid)
        return r;
    if (WIFEXITED(status))
        r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    r.out = read_File(started.capture->path() / "out");
    r.err = read_File(started.capture->path() / "err");
    return r;
}

ProgramRun run_Program(std::string const& program, std::vector<std::string> const& args,
                       RunOptions const& options) {
    return finish_Program(start_Program(program, args, options));
}

ProgramRun run_Entry(std::string const& program, std::function<int(int, char**)> const& entry,
                     std::vector<std::string> const& args) {
    std::vector<std::string> argv_s = {program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv = pointers_To(argv_s);
    ProgramRun r;
    FdCapture out(1);
    FdCapture err(2);
    // The count leaves out the closing null: "prog", "a", "b" give argc 3 with argv[3] null. The
    // entry shares this process, so a call to exit inside it would end the test too.
    r.exit_code = entry(static_cast<int>(argv_s.size()), argv.data());
    r.err = err.stop();
    r.out = out.stop();
    return r;
}

} // namespace qtr_test
