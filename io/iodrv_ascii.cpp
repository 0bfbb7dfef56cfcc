/*
 * Reads and writes rasters as plain text numbers without a header. Since the text holds only cell
 * values, loading takes the row and column counts from the layer description, validates that
 * description first and accepts the file only if it yields exactly that many integers. Both save
 * overloads settle the target name and then share one row-by-row writer. Failures are logged and
 * come back as false or an empty pointer.
 */
#include "io/iodrv_ascii.h"

#include "core/services/checkpoint_history.h"
#include "core/services/layer_flt32.h"
#include "core/services/layer_int32.h"
#include "core/services/message_format.h"
#include "core/services/session.h"
#include "core/services/ui.h"
#include "core/services/wide_narrow.h"
#include "io/iodrv_util.h"

#include <fstream>
#include <locale>
#include <vector>

namespace qtr_io {

namespace {

// Writes the user rows of a layer as text; Row is int or float. Returns false (after
// logging) when the file cannot be created or not every byte reached it.
template <class Layer, class Cell>
bool write_text_grid(Layer const& layer, std::wstring const& target, bool as_float) {
    std::ofstream out;
    if (!open_Grid(out, target))
        return false;
    // The classic locale keeps digit grouping and decimal commas out of the text: 1234567 is never
    // written as 1,234,567, which the loader could not read as one number.
    out.imbue(std::locale::classic());
    const int width = layer.usr_col_end() - layer.usr_col_bgn();
    // A negative width cast to size_t would ask for an enormous buffer, so it counts as zero.
    std::vector<Cell> row(width > 0 ? static_cast<std::size_t>(width) : 0u);
    // One row is held at a time and exported just before it is written. A failed stream ends the
    // loop, so no further rows are computed for a file that is already lost.
    for (int r = layer.usr_row_bgn(); r < layer.usr_row_end() && out; ++r) {
        layer.export_Row(r, row.data());
        for (Cell v : row) {
            if (as_float)
                out << static_cast<double>(v) << ' ';
            else
                out << v << ' ';
        }
        out << '\n';
        // Flushing each row brings a write error, such as a full disk, into the stream state
        // before the next row is exported.
        out.flush();
    }
    return close_Grid(out, target);
}

} // namespace

CIODrv_ASCII::CIODrv_ASCII() : CIODrv_BASE(driver_Row(EDriverRow::ASCII)) {
    kvx::mark_PointCPH(201);
}

std::shared_ptr<qtr::ILayer_INFO<int>>
CIODrv_ASCII::Dataset_Select(std::shared_ptr<qtr::IUI> ui,
                             std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    kvx::mark_PointCPH(204);
    std::wstring path = CIODrv_BASE::Dataset_Select(ui);
    // A cancelled chooser leaves the description untouched.
    if (path.empty())
        return info;
    info->set_NameEXTERNAL(path.c_str());
    // Complaints are shown and logged but do not undo the choice: the description keeps the new
    // path. Dataset_Load repeats this check and refuses the description while it still has
    // complaints.
    qtr::TComplaintList complaints = ValidateDatasetDescriptor(info);
    if (!complaints.empty()) {
        ui->ShowMessage(L"Layer attributes are not valid, see log window for more info. ", L"ERROR",
                        0);
        complaints.log_all();
    }
    return info;
}

std::shared_ptr<qtr::ILayer_INFO<int>>
CIODrv_ASCII::Refresh_LayerINFO(std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    return info;
}

qtr::TComplaintList
CIODrv_ASCII::ValidateDatasetDescriptor(std::shared_ptr<qtr::ILayer_INFO<int>> info) {
    return check_headerless(*info);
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
        qtr::log_Add(qtr::SEV_ERROR, L"Cannot open file: " + name);
        return nullptr;
    }
    in.imbue(std::locale::classic());
    std::vector<int> values;
    int v = 0;
    // Extraction stops at the end of the file or at the first text that is not an int, so "1 2 x
    // 4" gives two values and a 2 x 2 grid is then refused by the count check. Line breaks count
    // as any other whitespace.
    while (in >> v)
        values.push_back(v);
    in.close();

    const int cols = info->get_ColCount();
    // Widened before multiplying, because 50000 x 50000 = 2500000000 does not fit an int.
    const long long expected = static_cast<long long>(info->get_RowCount()) * cols;
    const long long found = static_cast<long long>(values.size());
    // The import loop takes cols values for each row straight from this buffer, so a short file
    // has to be refused before it starts.
    if (found != expected) {
        qtr::log_Add(qtr::SEV_ERROR,
                     qtr::format_Message(L"Size mismatch, expecting %lld elements, found %lld.",
                                         expected, found));
        return nullptr;
    }

    std::shared_ptr<qtr::ILayer_INT32> layer = new_layer(info, session);
    if (!layer)
        return nullptr;
    // Index of the current row's first value: with 4 columns, the third row starts at 8.
    std::size_t offset = 0;
    for (int r = layer->usr_row_bgn(); r < layer->usr_row_end(); ++r) {
        layer->import_Row(r, values.data() + offset);
        offset += static_cast<std::size_t>(cols);
    }
    return layer;
}

bool CIODrv_ASCII::Dataset_SaveAs(std::shared_ptr<qtr::ILayer_INT32> layer,
                                  std::wstring const& file_name, enumDatasetType type) {
    kvx::mark_PointCPH(201);
    std::wstring target =
        file_name.empty() ? layer->get_LayerINFO()->get_NameEXTERNAL() : file_name;
    // An integer layer is written through double only when the caller asks for DATASET_FLT32; the
    // float overload below ignores its type argument.
    return write_text_grid<qtr::ILayer_INT32, int>(*layer, target, type == DATASET_FLT32);
}

bool CIODrv_ASCII::Dataset_SaveAs(std::shared_ptr<qtr::ILayer_FLT32> layer,
                                  std::wstring const& file_name, enumDatasetType) {
    kvx::mark_PointCPH(201);
    std::wstring target =
        file_name.empty() ? layer->get_LayerINFO()->get_NameEXTERNAL() : file_name;
    return write_text_grid<qtr::ILayer_FLT32, float>(*layer, target, true);
}

} // namespace qtr_io
