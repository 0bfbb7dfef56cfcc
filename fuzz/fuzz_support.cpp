/*
 * Sets up the process-wide state the harnesses share and turns input bytes into files, descriptor
 * tables and grid descriptions. The quiet log, the scratch folder and the fixed landscape are each
 * built on first use in a function-local static and then kept for the whole process. The landscape
 * needs the other two, and split_TableInput builds on the landscape. Scratch files are overwritten
 * by the next write to the same name, so a path stands for its contents only until then.
 */
#include "fuzz_support.h"

#include "core/services/change_tracker.h"
#include "core/services/layer_info.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace qtr_fuzz {

namespace {

class CQuietLog : public qtr::ILog {
public:
    void Add(qtr::enumSeverityLevel, std::wstring const&) override {}
    void Add(qtr::enumSeverityLevel, qtr::TextList const&) override {}
    void Add(qtr::enumSeverityLevel, qtr::TextList::const_iterator,
             qtr::TextList::const_iterator) override {}
};

class CQuietTracker : public qtr::IChangeTracker {
public:
    void set_Modified(bool) override {}
    void pause() override {}
    void resume() override {}
};

// Runs as an exit handler, where an escaping exception would end the process through
// std::terminate, hence the overload that reports through an error code.
void remove_Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(scratch_Dir(), ec);
}

// The ids match the cell values of the fixed landscape: 999 is its background, and 12 is present
// in the grid but disabled here. The no-data value 9999 has no entry.
const char* DESCRIPTORS = "QCD_TABLE\n"
                          "ID, Name, Enabled, IsBackground\n"
                          "1, forest, true, false\n"
                          "3, water, true, false\n"
                          "7, urban, true, false\n"
                          "12, crop, false, false\n"
                          "999, edge, true, true\n";

// The fuzzer leaves without exit handlers after a failure and in its fork mode, so the
// folders of processes that are gone are removed here.
void remove_Stale(const std::filesystem::path& temp) {
    const std::string prefix = "qtr_fuzz_";
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator(temp, ec)) {
        const std::string name = e.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Only the prefix followed by digits alone qualifies: "qtr_fuzz_123" goes on, while
        // "qtr_fuzz_" and "qtr_fuzz_12a" are left alone.
        const std::string digits = name.substr(prefix.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long pid = std::strtol(digits.c_str(), nullptr, 10);
        // Signal 0 sends nothing and only tests whether the process exists. ESRCH means it is
        // gone; a live process of another user gives EPERM, so its folder stays. A pid of 0 would
        // address the caller's own process group.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(e.path(), ec);
    }
}

} // namespace

void install_Quiet() {
    static const bool done = [] {
        qtr::set_Log(std::make_shared<CQuietLog>());
        qtr::set_ChangeTracker(std::make_shared<CQuietTracker>());
        return true;
    }();
    (void)done;
}

const std::string& scratch_Dir() {
    // Never destroyed: the exit handler that removes the folder runs after the statics go.
    static const std::string* dir = [] {
        const auto temp = std::filesystem::temp_directory_path();
        remove_Stale(temp);
        // The process id in the name keeps fuzzers running side by side from overwriting each
        // other's files. A folder left under the same id is reused, since create_directories
        // accepts an existing one.
        const auto path = temp / ("qtr_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        auto* name = new std::string(path.string());
        std::atexit(remove_Scratch);
        return name;
    }();
    return *dir;
}

std::wstring scratch_Path(const std::string& name) {
    return qtr::from_path(std::filesystem::path(scratch_Dir()) / name);
}

// Truncation keeps the tail of a longer earlier input out of the file. The stream is closed as the
// function returns, so the caller can open the path at once.
std::wstring write_Scratch(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const auto path = std::filesystem::path(scratch_Dir()) / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return qtr::from_path(path);
}

// One instance serves all later inputs, so a harness must not change it; otherwise the result for
// one input would depend on those before it.
const Landscape& fixed_Landscape() {
    static const Landscape landscape = [] {
        install_Quiet();
        const std::string text = DESCRIPTORS;
        const auto cpf = write_Scratch(
            "landscape.qcd", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        auto info = std::make_shared<qtr::CLayer_INFO<int>>(L"", L"");
        info->set_RowCount(2);
        info->set_ColCount(4);
        info->set_BackgroundValue(999);
        info->set_NoDataValue(9999);
        info->set_NameCPF(cpf.c_str());
        Landscape l;
        l.layer = qtr::Mk_LayerINT32(info);
        if (!l.layer)
            std::abort();
        const int rows[2][4] = {{1, 3, 7, 999}, {12, 9999, 3, 1}};
        // Rows are addressed from the layer's own first user row, and are filled before the census
        // is asked for below.
        for (int r = 0; r < 2; ++r)
            l.layer->import_Row(l.layer->usr_row_bgn() + r, rows[r]);
        l.plainInfo = qtr::Mk_LayerInfoINT32(info, true);
        // Tables built with plainInfo are thus given no descriptor file name, while the fixed
        // descriptors below are built from info, which names landscape.qcd.
        l.plainInfo->set_NameCPF(L"");
        l.descriptors =
            std::make_shared<qtr::CTable_ClassDescriptors>(l.layer->get_Census(), info.get());
        return l;
    }();
    return landscape;
}

TableInput split_TableInput(const std::uint8_t* data, std::size_t size) {
    const Landscape& landscape = fixed_Landscape();
    // Built with an explicit size, so NUL bytes in the input do not end the search early.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string separator = "\n%%\n";
    const std::size_t at = text.find(separator);
    // Hands out the landscape's own table, so callers can compare pointers to learn whether the
    // fixed descriptors are in use.
    if (at == std::string::npos)
        return {landscape.descriptors, data, size};
    // The first part keeps its closing newline. For "A\n%%\nB", at is 1: the descriptor file gets
    // the 2 bytes "A\n", rest is 5 and the table part is the single byte "B". That part points
    // into the caller's buffer and lives only as long as it.
    const auto path = write_Scratch("input.qcd", data, at + 1);
    auto descriptors = std::make_shared<qtr::CTable_ClassDescriptors>(landscape.layer->get_Census(),
                                                                      landscape.plainInfo.get());
    // The result is ignored: after a failed load the run goes on with whatever the table then
    // holds.
    descriptors->LoadTXT(path);
    const std::size_t rest = at + separator.size();
    return {descriptors, data + rest, size - rest};
}

bool same_Written(double saved, double read) {
    if (saved == read || (saved != saved && read != read))
        return true;
    // Rounding to six significant digits moves a value by at most 5e-6 of itself: 123456.7 is
    // written as 123457, off by 0.3 where about 0.62 is allowed. Equal infinities must be caught
    // above, as their difference is NaN.
    return std::fabs(saved - read) <= 5e-6 * std::fabs(saved);
}

void set_Values(qtr::ILayer_INFO<int>& info, std::uint8_t choice) {
    // The high bit leaves the cell size unset (-1), which the drivers refuse.
    if (!(choice & 0x80))
        info.set_CellSize(30.0);
    const int background = info.get_BackgroundValue();
    // The low seven bits pick the case independently of the cell size: 0x83 leaves the size unset
    // and sets the background to 0, while 0x05 wraps to 0 and keeps the driver's values.
    switch ((choice & 0x7f) % 5) {
    case 1:
        info.set_NoDataValue(background);
        break;
    case 2:
        info.set_NoDataValue(-background);
        break;
    case 3:
        info.set_BackgroundValue(0);
        break;
    case 4:
        info.set_BackgroundValue(-1);
        info.set_NoDataValue(-128);
        break;
    default:
        break;
    }
}

void walk_Layer(qtr::ILayer_INT32& layer) {
    // Wider than the cells, so adding up many large values does not overflow an int.
    long long sum = 0;
    for (int r = layer.usr_row_bgn(); r < layer.usr_row_end(); ++r)
        for (int c = layer.usr_col_bgn(); c < layer.usr_col_end(); ++c)
            sum += layer.get_Cell(r, c);
    auto census = layer.get_Census();
    for (int i = census->idx_bgn(false); i < census->idx_end(); ++i)
        sum += (*census)[i].class_value;
    // Keeps the reads from being optimised away.
    volatile long long sink = sum;
    (void)sink;
}

} // namespace qtr_fuzz
