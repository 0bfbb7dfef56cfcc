#pragma once

namespace qtr {

// Exit codes of qtr_cmd.
enum enumCmdExit : int {
    CMD_OK = 0, // the run analysed grids and wrote what it was asked to
    CMD_BAD_COMMAND_LINE = 1,
    CMD_MODEL_NOT_LOADED = 2,
    CMD_BATCH_NOT_LOADED = 3,
    CMD_MODEL_REFUSED = 4, // the model check refused it, or no engine for its type
    CMD_NO_MODEL_OPTION = 5,
    CMD_QTR_EXCEPTION = 6,
    CMD_RESULTS_NOT_WRITTEN = 7,
    CMD_TOOLKIT_FAILED = 8,
    CMD_RUN_FAILED = 9, // halted by an error, or no grid analysed
    CMD_OUT_OF_MEMORY = 10,
    CMD_UNEXPECTED = 100,
    CMD_INTERRUPTED = 128, // plus the number of the signal that interrupted the save
};

} // namespace qtr
