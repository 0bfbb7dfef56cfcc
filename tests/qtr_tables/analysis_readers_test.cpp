// The files qtr_tables writes, read back by the analysis programs' table readers.

#include "tiff_fixtures.h"

#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"
#include "core/tables/table_class_descriptors.h"
#include "core/tables/typed_tables.h"
#include "support/recording_log.h"
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qtr_tables_test;
namespace fs = std::filesystem;

namespace {

// Two rows of four, stored row by row: 7 1 2 2 and 255 1 7 7.
const std::vector<int> CELLS = {7, 1, 2, 2, 255, 1, 7, 7};
// The distinct values of CELLS; a new value there has to be added here, or its class goes
// unchecked.
const int CLASSES[] = {1, 2, 7, 255};

using TSquareMaker = std::function<std::shared_ptr<qtr::ITable_SquareQTR>(int, int)>;
// Pairs a template's file name with a maker for the table type that reads it, so that one loop can
// cover the three types.
struct SquareFile {
    const char* file;
    // Takes the begin and end of the descriptors' class indexes.
    TSquareMaker make;
};
const SquareFile SQUARES[] = {
    {"tbl_edgedepth.qsq",
     [](int b, int e) { return std::make_shared<qtr::CTable_EdgeDepthVARIABLE>(b, e); }},
    {"tbl_contrast.qsq",
     [](int b, int e) { return std::make_shared<qtr::CTable_EdgeContrast>(b, e); }},
    {"tbl_similarity.qsq",
     [](int b, int e) { return std::make_shared<qtr::CTable_Similarity>(b, e); }},
};

// The templates hold 0 for every pair of the landscape's classes.
void expect_AllZero(qtr::ITable_SquareQTR& table, qtr::CTable_ClassDescriptors& descriptors,
                    const char* file) {
    // Tables are addressed by class index and not by cell value, so each value is first looked up
    // in the descriptors. The four classes give 16 pairs, including each class with itself. The
    // descriptors must hold every class, since the lookups are used unchecked.
    for (int a : CLASSES)
        for (int b : CLASSES)
            EXPECT_EQ(
                table.GetValue(descriptors.by_id(a)->get_IDX(), descriptors.by_id(b)->get_IDX()),
                0.0)
                << file << " " << a << "/" << b;
}

// Runs the real program on a small raster to get its templates, then builds the same raster in
// memory. The census of that layer yields the descriptors against which the templates are loaded.
class AnalysisReaders : public ::testing::Test {
protected:
    void SetUp() override {
        write_tiff(dir.path() / "lc.tif",
                   {2, 4, GDT_Byte, std::vector<double>(CELLS.begin(), CELLS.end()), {}, {}});
        qtr_test::RunOptions in_dir;
        // The raster is named by a relative path, so the program has to start in this folder;
        // path_Of looks for the templates here as well.
        in_dir.cwd = dir.path();
        const qtr_test::ProgramRun r =
            qtr_test::run_Program(QTR_TABLES_EXE, {"-t", "lc.tif"}, in_dir);
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

        // The same landscape as the analysis programs hold it.
        auto info = std::make_shared<qtr::CLayer_INFO<int>>(L"", L"");
        info->set_RowCount(2);
        info->set_ColCount(4);
        layer = qtr::Mk_LayerINT32(info);
        ASSERT_TRUE(layer);
        // Rows are numbered from the layer's own first user row, and each import takes four cells,
        // so the second one starts at offset 4.
        ASSERT_TRUE(layer->import_Row(layer->usr_row_bgn(), CELLS.data()));
        ASSERT_TRUE(layer->import_Row(layer->usr_row_bgn() + 1, CELLS.data() + 4));
    }

    std::shared_ptr<qtr::CTable_ClassDescriptors> default_Descriptors() {
        return std::make_shared<qtr::CTable_ClassDescriptors>(layer->get_Census(),
                                                              layer->get_LayerINFO().get());
    }
    std::wstring path_Of(const char* file) const { return qtr::from_path(dir.path() / file); }

    TempDir dir{"readers"};
    // Must be declared before log, whose initializer reads it; members are initialized in the
    // order of declaration.
    qtr_test::ScopedLog m_Log;
    const std::shared_ptr<qtr_test::RecordingLog> log = m_Log.log;
    std::shared_ptr<qtr::ILayer_INT32> layer;

private:
};

TEST_F(AnalysisReaders, TemplatesLoadAgainstTheirDescriptors) {
    auto descriptors = default_Descriptors();
    // Has to come before the tables are loaded: it gives the classes the names "class_N" by which
    // the tables' literal lists find them.
    ASSERT_EQ(descriptors->LoadTXT(path_Of("tbl_descriptors.qcd")), 1);
    for (int v : CLASSES) {
        auto d = descriptors->by_id(v);
        EXPECT_TRUE(d) << v;
        // Goes on to the next class instead of ending the test, so that every missing class is
        // reported.
        if (!d)
            continue;
        EXPECT_EQ(std::wstring(d->get_Name()), L"class_" + std::to_wstring(v));
        EXPECT_TRUE(d->is_Enabled());
        EXPECT_FALSE(d->is_Background());
    }

    for (const SquareFile& sq : SQUARES) {
        auto table = sq.make(descriptors->idx_bgn(), descriptors->idx_end());
        // A result other than 1 counts as a failed load; the values of such a table are not looked
        // at.
        if (auto const got = table->LoadTXT(path_Of(sq.file), descriptors.get()); got != 1) {
            ADD_FAILURE() << "the load gave " << got << " for " << sq.file;
            continue;
        }
        expect_AllZero(*table, *descriptors, sq.file);
    }
    // Stays empty only if the names matched, because the fallback to the numeric list logs a line,
    // as the next test shows.
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(AnalysisReaders, TemplatesLoadByTheirNumericListUnderDefaultDescriptors) {
    // Without the descriptor template the classes are named "cls_N", which the templates'
    // literal list does not name; their numeric list matches them instead.
    auto descriptors = default_Descriptors();
    for (const SquareFile& sq : SQUARES) {
        // The whole log is compared with a single line below, so the line of the previous file
        // must go first.
        log->lines.clear();
        auto table = sq.make(descriptors->idx_bgn(), descriptors->idx_end());
        EXPECT_EQ(table->LoadTXT(path_Of(sq.file), descriptors.get()), 1) << sq.file;
        EXPECT_EQ(log->lines, (std::vector<qtr_test::LogLine>{
                                  {qtr::SEV_INFO,
                                   L"No class name of the first class list in " + path_Of(sq.file) +
                                       L" matches the landscape; its classes are matched by "
                                       L"the numeric class list instead."}}))
            << sq.file;
        expect_AllZero(*table, *descriptors, sq.file);
    }
}

} // namespace
