#include "io/iodrv_ascii.h"

#include "core/services/checkpoint_history.h"
#include "core/services/layer_flt32.h"
#include "core/services/layer_int32.h"
#include "core/services/session.h"
#include "core/services/ui.h"
#include "core/services/wide_narrow.h"
#include "io/iodrv_util.h"

#include <fstream>
#include <locale>
#include <vector>

namespace qtr_io {

namespace {

wchar_t const* const CHOOSER_TITLE = L"Pick an ASCII file";
wchar_t const* const CHOOSER_FILTER = L"ASCII files (*.asc)|*.asc|All files (*.*)|*.*";
wchar_t const* const CHOOSER_CANCEL = L"ASCII file selection cancelled.";

// Writes the user rows of a layer as text; Row is int or float. Returns false (after
// logging) when the file cannot be created or not every byte reached it.
template <class Layer, class Cell>
bool write_text_grid(Layer const& layer, std::wstring const& target, bool as_float) {
    std::ofstream out(qtr::to_path(target), std::ios::binary | std::ios::trunc);
    if (!out) {
        log_line(qtr::SEV_ERROR, L"Cannot create file: " + target);
        return false;
    }
    out.imbue(std::locale::classic());
    const int width = layer.usr_col_end() - layer.usr_col_bgn();
    std::vector<Cell> row(width > 0 ? static_cast<std::size_t>(width) : 0u);
    for (int r = layer.usr_row_bgn(); r < layer.usr_row_end() && out; ++r) {
        layer.export_Row(r, row.data());
        for (Cell v : row) {
            if (as_float)
                out << static_cast<double>(v) << ' ';
            else
                out << v << ' ';
        }
        out << '\n';
        out.flush();
    }
    out.close();
    if (out.fail()) {
        log_line(qtr::SEV_ERROR, L"Cannot write file: " + target);
        return false;
    }
    return true;
}

} // namespace

CIODrv_ASCII::CIODrv_ASCII() {
    kvx::mark_PointCPH(201);
}

bool CIODrv_ASCII::get_PropBOOL(enumDriverProperty property) const {
    return known_property(property);
}

bool CIODrv_ASCII::Can_Load(enumDatasetType type) const {
    kvx::mark_PointCPH(203);
    return known_dataset_type(type);
}

bool CIODrv_ASCII::Can_Save(enumDatasetType type) const {
    return known_dataset_type(type);
}

std::wstring CIODrv_ASCII::Dataset_Select(std::shared_ptr<qtr::IUI> ui) {
    return ui->Ask_FileName(CHOOSER_TITLE, L"", L"", CHOOSER_FILTER, CHOOSER_CANCEL, 17);
}

std::shared_ptr<qtr::ILayer_INFO<int>>
CIODrv_ASCII::Dataset_Select(std::shared_ptr<qtr::IUI> ui,
                             std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    kvx::mark_PointCPH(204);
    std::wstring path =
        ui->Ask_FileName(CHOOSER_TITLE, L"", L"", CHOOSER_FILTER, CHOOSER_CANCEL, 17);
    if (path.empty())
        return info;
    info->set_NameEXTERNAL(path.c_str());
    qtr::TComplaintList complaints = ValidateDatasetDescriptor(info);
    if (!complaints.empty()) {
        ui->ShowMessage(L"Layer attributes are not valid, see log window for more info. ", L"ERROR",
                        0);
        for (auto const& item : complaints)
            log_line(item.level, item.text);
    }
    return info;
}

std::shared_ptr<qtr::ILayer_INFO<int>>
CIODrv_ASCII::Refresh_LayerINFO(std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    return info;
}

qtr::TComplaintList
CIODrv_ASCII::ValidateDatasetDescriptor(std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    qtr::TComplaintList list;
    const std::wstring name = info->get_NameEXTERNAL();
    const int rows = info->get_RowCount();
    const int cols = info->get_ColCount();
    const double cell_size = info->get_CellSize();
    check_exists(list, name);
    list.append(qtr::SEV_ERROR, wformat(L"Invalid number of rows: %d", rows), rows < 1);
    list.append(qtr::SEV_ERROR, wformat(L"Invalid number of columns: %d", cols), cols < 1);
    list.append(qtr::SEV_ERROR, wformat(L"Invalid cell size: %.3f", cell_size), cell_size <= 0);
    check_cell_count(list, rows, cols);
    return list;
}

std::shared_ptr<qtr::ILayer_INT32>
CIODrv_ASCII::Dataset_Load(std::shared_ptr<qtr::ILayer_INFO<int>> info,
                           std::shared_ptr<qtr::ISession> session) {
    kvx::mark_PointCPH(201);
    qtr::TComplaintList complaints = ValidateDatasetDescriptor(info);
    if (!complaints.empty()) {
        complaints.log_all();
        return nullptr;
    }
    const std::wstring name = info->get_NameEXTERNAL();
    std::ifstream in(qtr::to_path(name), std::ios::binary);
    if (!in) {
        log_line(qtr::SEV_ERROR, L"Cannot open file: " + name);
        return nullptr;
    }
    in.imbue(std::locale::classic());
    std::vector<int> values;
    int v = 0;
    while (in >> v)
        values.push_back(v);
    in.close();

    const int cols = info->get_ColCount();
    const long long expected = static_cast<long long>(info->get_RowCount()) * cols;
    const long long found = static_cast<long long>(values.size());
    if (found != expected) {
        log_line(qtr::SEV_ERROR,
                 wformat(L"Size mismatch, expecting %lld elements, found %lld.", expected, found));
        return nullptr;
    }

    std::shared_ptr<qtr::ILayer_INT32> layer =
        session ? session->IO_Services()->Mk_LayerINT32(info) : qtr::Mk_LayerINT32(info);
    if (!layer) {
        log_layer_failure(*info);
        return nullptr;
    }
    std::size_t offset = 0;
    for (int r = layer->usr_row_bgn(); r < layer->usr_row_end(); ++r) {
        layer->import_Row(r, values.data() + offset);
        offset += static_cast<std::size_t>(cols);
    }
    return layer;
}

bool CIODrv_ASCII::Dataset_Save(std::shared_ptr<qtr::ILayer_INT32> layer, enumDatasetType type) {
    return Dataset_SaveAs(layer, L"", type);
}

bool CIODrv_ASCII::Dataset_SaveAs(std::shared_ptr<qtr::ILayer_INT32> layer,
                                  std::wstring const& file_name, enumDatasetType type) {
    kvx::mark_PointCPH(201);
    std::wstring target =
        file_name.empty() ? layer->get_LayerINFO()->get_NameEXTERNAL() : file_name;
    return write_text_grid<qtr::ILayer_INT32, int>(*layer, target, type == DATASET_FLT32);
}

bool CIODrv_ASCII::Dataset_Save(std::shared_ptr<qtr::ILayer_FLT32> layer, enumDatasetType type) {
    return Dataset_SaveAs(layer, L"", type);
}

bool CIODrv_ASCII::Dataset_SaveAs(std::shared_ptr<qtr::ILayer_FLT32> layer,
                                  std::wstring const& file_name, enumDatasetType) {
    kvx::mark_PointCPH(201);
    std::wstring target =
        file_name.empty() ? layer->get_LayerINFO()->get_NameEXTERNAL() : file_name;
    return write_text_grid<qtr::ILayer_FLT32, float>(*layer, target, true);
}

std::shared_ptr<qtr::ILayer_INFO<int>> CIODrv_ASCII::Mk_LayerInfoINT32() {
    return new_info_int32(*this);
}

std::shared_ptr<qtr::ILayer_INFO<float>> CIODrv_ASCII::Mk_LayerInfoFLT32() {
    return new_info_flt32(*this);
}

std::shared_ptr<qtr::ILayer_INFO<float>>
CIODrv_ASCII::Mk_LayerInfoFLT32(std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    return Mk_LayerInfoFLT32(static_cast<qtr::ILayer_INFO<int> const*>(info.get()));
}

std::shared_ptr<qtr::ILayer_INFO<float>>
CIODrv_ASCII::Mk_LayerInfoFLT32(qtr::ILayer_INFO<int> const* info) {
    return clone_info_flt32(info);
}

} // namespace qtr_io
