/*
 * Turns the tests' narrow file names into wide paths inside the scratch folder, and builds a
 * one-row landscape by describing the layer first and then importing the class values as that row.
 */
#include "table_test_support.h"

#include "core/services/layer_info.h"
#include "core/services/wide_narrow.h"

namespace qtr_test {

std::wstring TablesTest::path_Of(const std::string& name) const {
    return qtr::from_path(dir / name);
}

std::wstring TablesTest::write_File(const std::string& name, const std::string& text) {
    qtr_test::write_File(dir / name, text);
    return path_Of(name);
}

std::string TablesTest::read_File(const std::wstring& path) {
    return qtr_test::read_File(qtr::to_path(path));
}

std::shared_ptr<qtr::ILayer_INT32> make_Landscape(const std::vector<int>& values, int background,
                                                  const std::wstring& descriptorFile) {
    auto info = std::make_shared<qtr::CLayer_INFO<int>>(L"", L"");
    info->set_RowCount(1);
    info->set_ColCount(static_cast<int>(values.size()));
    info->set_BackgroundValue(background);
    info->set_NameCPF(descriptorFile.c_str());
    auto layer = qtr::Mk_LayerINT32(info);
    // A null layer skips the import and is returned as it is, so the caller has to check it, as
    // SetUp does with ASSERT_TRUE.
    if (layer)
        layer->import_Row(layer->usr_row_bgn(), values.data());
    return layer;
}

} // namespace qtr_test
