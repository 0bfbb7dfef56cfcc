#pragma once

#include <memory>
#include <string>

namespace qtr {

class IModel_CAT;
struct SSaveReport;

// Replaces the model's batch with the grids of the batch file: 1 on success, 10 when the
// file cannot be read or gives no grid, otherwise what the batch's loader answered.
int load_Batch(std::shared_ptr<IModel_CAT> model, std::wstring const& file_name);

// Whether the model's analysis type writes result tables under its base file name.
bool needs_BaseName(std::shared_ptr<IModel_CAT> model);

// Tests the model's base file name before the run (folder there and writable, names that
// fit the file system); logs the problems at severity 2 and answers false when there are.
bool check_BaseFolder(std::shared_ptr<IModel_CAT> model);

// Logs a save as the program shows it: the problems at severity 2, then the listing of
// the files written. False when the save was attempted and did not write everything.
bool log_SaveReport(SSaveReport const& report);

// Runs the active model on this thread, writes and lists the result files and logs the
// elapsed time. Answers an exit code: 0, 4 (no engine for the analysis type), 7 (result
// files not written, or not in full), 9 (halted, or no grid analysed; 7 wins), 10 (halted
// because memory ran out, or the engine refused a landscape too large for it); 128 plus
// the signal's number when SIGINT or SIGTERM interrupted the save.
int DoAnalysis(std::shared_ptr<IModel_CAT> model);

// "Run completed in %dh : %dm : %fs, please review the results." for t seconds.
std::wstring fmt_RunCompleted(double seconds);

} // namespace qtr
