/*
 * Numbers the outcomes of a run, from 0 for success to 8 for errors without a code of their own.
 */
#pragma once

// Exit codes of qtr_tables.
enum enumTablesExitCode {
    TBL_EXIT_OK = 0,
    TBL_EXIT_BAD_COMMAND_LINE = 1,
    TBL_EXIT_HELP = 2,
    TBL_EXIT_NO_INPUT = 3,
    TBL_EXIT_INPUT_MISSING = 4,
    TBL_EXIT_OUTPUT_FOLDER_MISSING = 5,
    TBL_EXIT_LANDSCAPE_REFUSED = 6,
    TBL_EXIT_WRITE_FAILED = 7,
    TBL_EXIT_OTHER_ERROR = 8
};
