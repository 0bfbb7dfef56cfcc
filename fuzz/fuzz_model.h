// A small valid model file for the model-file harnesses, written with the system's own
// saver so that it is what users' files look like.
#pragma once

#include "fuzz_support.h"

#include "core/metrics/metrics.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/numerics.h"
#include "core/model/options.h"
#include "core/model/scenario.h"
#include "core/model/string_params.h"
#include "core/services/layer_info.h"
#include "core/services/wide_narrow.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qtr_fuzz {

// Starts from a new model and changes its active scenario in place, then adds two layers to its
// grid batch. Metrics and strings keep what the new model gives them.
inline std::shared_ptr<qtr::IModel_CAT> sample_Model() {
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    auto scenario = model->get_ActiveScenario();
    int i = 0;
    // The values cycle from 1.5 to 7.5: the first id gets 1.5, the seventh 7.5 and the eighth 1.5
    // again. Halves are exact in binary, so a double holds them without rounding.
    for (int id : scenario->Numerics()->get_IDS())
        scenario->Numerics()->SetValue(id, 1.5 + (i++ % 7));
    i = 0;
    // The counter was reset, so the first option is on, the second off and so on; with two or more
    // options both states occur.
    for (int id : scenario->Options()->get_IDS())
        scenario->Options()->SetStatus(id, i++ % 2 == 0);
    // Two layers with distinct names and sizes, 10 by 20 and 20 by 40 cells. The paths are only
    // text here; no grid is created for them.
    for (int k = 1; k <= 2; ++k) {
        auto info = qtr::Mk_LayerInfoINT32(nullptr, true);
        const std::wstring n = std::to_wstring(k);
        info->set_NameEXTERNAL((L"/data/grid" + n + L".asc").c_str());
        info->set_NameCPF((L"/data/classes" + n + L".qcd").c_str());
        info->set_DriverID(L"460A5C48-CE0B-4ead-B3B9-BA4FFD118AC2");
        info->set_CellSize(30.0);
        info->set_RowCount(10 * k);
        info->set_ColCount(20 * k);
        model->get_GrdBatch()->add_Layer(info);
    }
    return model;
}

// Results of the statements are dropped, so a caller cannot tell whether the SQL ran. The close
// stands outside the test because sqlite3_open usually hands back a handle even on failure, and
// closing a null one does nothing.
inline void run_Sql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK)
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The bytes of the sample model file; small pages keep the file (and the seed) small.
inline const std::string& sample_ModelFile() {
    // Built on the first call; the string is never deleted, so references to it stay valid even
    // during exit.
    static const std::string* bytes = [] {
        install_Quiet();
        const std::string path = scratch_Dir() + "/sample.qtr";
        std::filesystem::remove(path);
        run_Sql(path, "PRAGMA page_size = 512; CREATE TABLE t(x); DROP TABLE t;");
        if (qtr::Mk_SQLite3DB()->SaveAs(sample_Model(), qtr::from_path(path), false) != 1)
            std::abort();
        // Rebuilds the file without its free pages, so it must follow the save and precede the
        // read below.
        run_Sql(path, "VACUUM;");
        std::ifstream in(path, std::ios::binary);
        return new std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return *bytes;
}

// The reader must see only the input: no journal left from an earlier input.
inline void remove_ModelFile(const std::string& path) {
    // The empty suffix stands for the database itself. SQLite could replay a leftover journal or
    // log into a new file of the same name; removing a file that does not exist is no error.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::filesystem::remove(path + suffix);
}

// NaN counts as equal to NaN, which plain == would deny, so a stored NaN is not taken for a
// changed value.
inline bool same_Number(double a, double b) {
    return a == b || (a != a && b != b);
}

inline bool same_Scenario(qtr::IScenario& a, qtr::IScenario& b) {
    if (a.get_Name() != b.get_Name() || a.get_Description() != b.get_Description())
        return false;
    for (int id : a.Numerics()->get_IDS())
        if (!same_Number(a.Numerics()->get_ValueDBL64(id), b.Numerics()->get_ValueDBL64(id)))
            return false;
    for (int id : a.Options()->get_IDS())
        if (a.Options()->get_Status(id) != b.Options()->get_Status(id))
            return false;
    // Both flags start as false, so an id for which GetStatus sets nothing compares as off.
    for (int id : a.Metrics()->get_IDS()) {
        bool x = false, y = false;
        a.Metrics()->GetStatus(id, x);
        b.Metrics()->GetStatus(id, y);
        if (x != y)
            return false;
    }
    for (int id : a.Strings()->get_IDS())
        if (a.Strings()->get_String(id) != b.Strings()->get_String(id))
            return false;
    return true;
}

// Making one side a std::wstring compares the text; two raw C string pointers would compare as
// addresses.
inline bool same_Layer(qtr::ILayer_INFO<int>& a, qtr::ILayer_INFO<int>& b) {
    return std::wstring(a.get_NameEXTERNAL()) == b.get_NameEXTERNAL() &&
           std::wstring(a.get_NameCPF()) == b.get_NameCPF() &&
           std::wstring(a.get_DriverID()) == b.get_DriverID() &&
           a.get_RowCount() == b.get_RowCount() && a.get_ColCount() == b.get_ColCount() &&
           a.get_Band() == b.get_Band() && a.get_NoDataValue() == b.get_NoDataValue() &&
           a.get_BackgroundValue() == b.get_BackgroundValue() &&
           same_Number(a.get_CellSize(), b.get_CellSize());
}

inline bool same_Model(qtr::IModel_CAT& a, qtr::IModel_CAT& b) {
    if (a.get_Name() != b.get_Name() || a.get_AnalysisType() != b.get_AnalysisType())
        return false;
    const auto sa = a.get_Scenarios(), sb = b.get_Scenarios();
    if (sa.size() != sb.size())
        return false;
    // Scenarios are matched by position, so a changed order counts as a difference. The size test
    // above keeps the index valid in both lists.
    for (std::size_t i = 0; i < sa.size(); ++i)
        if (!same_Scenario(*sa[i], *sb[i]))
            return false;
    auto ba = a.get_GrdBatch(), bb = b.get_GrdBatch();
    if (ba->idx_end() != bb->idx_end())
        return false;
    for (int i = ba->idx_bgn(); i < ba->idx_end(); ++i)
        if (!same_Layer(*ba->get_Layer(i), *bb->get_Layer(i)))
            return false;
    return true;
}

// Loads the file at `path` into a new model, as opening a model file does, and reads
// back what a run would read. A model that loaded and then saved without complaint must
// load again as the same model.
inline void load_Model(const std::string& path) {
    auto model = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    if (qtr::Mk_SQLite3DB()->Load(model, qtr::from_path(path)) != 1)
        return;
    // The result is not used: a model that fails its check still goes on to the save.
    model->Check();

    const std::string resaved = scratch_Dir() + "/resaved.qtr";
    remove_ModelFile(resaved);
    // A refused save ends the run quietly; only a file that was saved has to load again.
    if (qtr::Mk_SQLite3DB()->SaveAs(model, qtr::from_path(resaved), false) != 1)
        return;
    auto back = qtr::Mk_ModelCAT(qtr::MODEL_TYPE_CAT);
    if (qtr::Mk_SQLite3DB()->Load(back, qtr::from_path(resaved)) != 1 ||
        !same_Model(*model, *back)) {
        std::fprintf(stderr, "model saved after a load reads back differently\n");
        std::abort();
    }
}

} // namespace qtr_fuzz
