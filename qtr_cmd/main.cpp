#include "qtr_cmd/entry.h"

#include <csignal>

int main(int argc, char** argv) {
    // Log lines are information: a write to a closed pipe, or past the file-size limit,
    // fails like one to a full device instead of killing the run before it saves.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return qtr::cmd_Main(argc, argv);
}
