#pragma once

// Runs a program, or its entry inside the test, and captures what it prints on each stream.

#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qtr_test {

struct RunOptions {
    std::filesystem::path cwd; // empty keeps the caller's working folder
    std::string locale;        // LC_ALL for the program; empty keeps the caller's locale
    rlim_t max_file_size = 0;  // > 0 caps every file the program writes; a write past it fails
    rlim_t address_space = 0;  // > 0 caps the program's virtual memory, to make allocations fail
};

struct ProgramRun {
    int exit_code = -1; // -1 when the program did not exit normally
    int signal = 0;     // the signal that ended it, if any
    std::string out;
    std::string err;
    // `line` stands as a whole line of the standard output.
    bool has_line(std::string const& line) const;
};

class TempDir;

// A program under way, started by start_Program; finish_Program waits for it.
struct StartedProgram {
    int pid = -1;
    std::shared_ptr<TempDir> capture; // where its two streams go
};

// `program` without a separator is looked up on the PATH. No shell is involved.
StartedProgram start_Program(std::string const& program, std::vector<std::string> const& args,
                             RunOptions const& options = {});
ProgramRun finish_Program(StartedProgram const& started);

// start_Program and finish_Program in one.
ProgramRun run_Program(std::string const& program, std::vector<std::string> const& args,
                       RunOptions const& options = {});

// Calls `entry` as the program's main would be called, `program` being its own name.
ProgramRun run_Entry(std::string const& program,
                     std::function<int(int argc, char** argv)> const& entry,
                     std::vector<std::string> const& args);

} // namespace qtr_test
