// Writes the scale benchmark's model file and the two class tables it names.
//
//   make_bench_model MODEL_FILE CELL_SIZE [--few-patch-metrics]
//
// Every patch, class and landscape metric is selected (with --few-patch-metrics only area,
// perimeter, shape, core and nearest neighbour at patch level); neighbour rule 8, a fixed
// edge depth of one cell size, a search radius and connectance threshold of three cell
// sizes, at most 10 classes. The edge-contrast and similarity tables for classes 1 to 10
// are written next to the model file as "contrast.qsq" and "similarity.qsq".

#include "core/metrics/metrics.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/services/class_descriptor.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"
#include "core/tables/table_class_descriptors.h"
#include "core/tables/table_square_raw.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace qtr;

namespace {

class StderrLog : public ILog {
public:
    void Add(enumSeverityLevel level, std::wstring const& text) override {
        std::cerr << "make_bench_model [" << static_cast<int>(level) << "] " << to_utf8(text)
                  << '\n';
    }
    void Add(enumSeverityLevel level, TextList const& texts) override {
        for (auto const& t : texts)
            Add(level, t);
    }
    void Add(enumSeverityLevel level, TextList::const_iterator first,
             TextList::const_iterator last) override {
        for (; first != last; ++first)
            Add(level, *first);
    }
};

constexpr int kClasses = 10; // class values 1 to 10, census indices 3 to 12

// Just the descriptors the table writer asks for: classes 1 to 10, none background, named
// as a landscape without a descriptor file names them.
class BenchDescriptors : public ITable_ClassDescriptors {
public:
    BenchDescriptors() {
        for (int v = 1; v <= kClasses; ++v)
            m_sorted.push_back(Mk_ClassDescriptor(v, v + 2, L"cls_" + std::to_wstring(v), false));
    }
    std::shared_ptr<IClassDescriptor> operator[](int idx) override { return by_idx(idx); }
    std::shared_ptr<IClassDescriptor> by_idx(int idx) override {
        idx = std::abs(idx);
        return idx >= 3 && idx < 3 + kClasses ? m_sorted[static_cast<std::size_t>(idx - 3)]
                                              : nullptr;
    }
    std::shared_ptr<IClassDescriptor> by_id(int value) override {
        return by_idx(std::abs(value) + 2);
    }
    int idx_bgn() const override { return 3; }
    int idx_end() const override { return 3 + kClasses; }
    int SaveTXT(std::wstring) override { return 10; }
    int LoadTXT(std::wstring) override { return 10; }
    int LoadDB() override { return 10; }
    int SaveDB() override { return 10; }
    const wchar_t* GetLastPath() override { return L""; }
    void SetLastPath(std::wstring) override {}
    std::vector<std::shared_ptr<IClassDescriptor>> get_SortedDescriptors() override {
        return m_sorted;
    }
    int get_EnabledClassCount() override { return kClasses; }
    std::vector<int> get_BackgroundClasses() override { return {}; }

private:
    std::vector<std::shared_ptr<IClassDescriptor>> m_sorted;
};

std::wstring sibling(std::wstring const& model_path, std::wstring const& name) {
    auto const slash = model_path.find_last_of(L'/');
    return slash == std::wstring::npos ? name : model_path.substr(0, slash + 1) + name;
}

int usage() {
    std::cerr << "usage: make_bench_model MODEL_FILE CELL_SIZE [--few-patch-metrics]\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    set_Log(std::make_shared<StderrLog>());
    if (argc < 3 || argc > 4)
        return usage();
    bool const few_patch = argc == 4 && std::string(argv[3]) == "--few-patch-metrics";
    if (argc == 4 && !few_patch)
        return usage();
    char* end = nullptr;
    double const cell = std::strtod(argv[2], &end);
    if (end == argv[2] || *end || !(cell > 0))
        return usage();
    std::wstring const model_path = from_utf8(argv[1]);

    // Contrast grows with the distance between the class values, similarity falls with it.
    BenchDescriptors descriptors;
    std::wstring const contrast_path = sibling(model_path, L"contrast.qsq");
    std::wstring const similarity_path = sibling(model_path, L"similarity.qsq");
    auto const distance = [](int i, int j) { return std::abs(i - j) / double(kClasses - 1); };
    if (tbltxt::write_TableFile(contrast_path, tbltxt::TableKind::Square, &descriptors, distance) !=
            1 ||
        tbltxt::write_TableFile(similarity_path, tbltxt::TableKind::Square, &descriptors,
                                [&](int i, int j) { return 1.0 - distance(i, j); }) != 1)
        return 2;

    auto model = Mk_ModelCAT(MODEL_TYPE_CAT);
    model->set_AnalysisType(ANALYSIS_NSTD);
    for (int id : {DO_NSTD_PATCH_LEVEL_STATS, DO_NSTD_CLASS_LEVEL_STATS, DO_NSTD_LANDS_LEVEL_STATS})
        model->set_OptionStatus(id, true);
    model->set_OptionStatus(pclEDGE_DEPTH_FIXED_USE, true);
    model->set_DoubleProperty(NEIGHBORHOOD_RULE, 8);
    model->set_DoubleProperty(pclEDGE_DEPTH_FIXED_VAL, cell);
    model->set_DoubleProperty(pclSEARCH_RADIUS, 3 * cell);
    model->set_DoubleProperty(clTHRESHOLD_DISTANCE, 3 * cell);
    model->set_DoubleProperty(lMAX_CLASS_NUMBER, kClasses);
    model->set_StringProperty(pclTABLE_PATH_EDGE_CONTRAST, contrast_path);
    model->set_StringProperty(pclTABLE_PATH_SIMILARITY, similarity_path);

    std::set<std::wstring> const few = {L"pAREA", L"pPERIM", L"pSHAPE", L"pCORE", L"pENN"};
    auto metrics = Mk_Metrics();
    for (int id : metrics->get_IDS()) {
        auto const m = metrics->get_ByIDX(id);
        bool on = m->get_Level() == ML_CLASS || m->get_Level() == ML_LANDSCAPE;
        if (m->get_Level() == ML_PATCH)
            on = !few_patch || few.count(m->get_Name()) > 0;
        model->set_MetricStatus(id, on);
    }
    return Mk_SQLite3DB()->SaveAs(model, model_path, true) == 1 ? 0 : 2;
}
