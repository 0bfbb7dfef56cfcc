#include "core/sampling/partition.h"

#include "core/model/batch_entry.h"
#include "core/services/io_services.h"
#include "core/services/message_format.h"
#include "core/services/save_guard.h"
#include "core/services/session.h"
#include "core/services/stencil.h"
#include "core/services/unique_file_name.h"
#include "core/services/wide_narrow.h"

#include <filesystem>
#include <new>

namespace qtr {

std::wstring Mk_IdGridPath(ILayer_INFO<int> const& landscape, std::wstring const& pattern) {
    std::wstring const folder = from_path(to_path(landscape.get_NameEXTERNAL()).parent_path());
    return unique_file_name(folder, pattern, landscape.get_FileEXT());
}

bool IdGridPathTaken(ILayer_INFO<int> const& landscape, std::wstring const& path) {
    return file_name_taken(path, landscape.get_FileEXT());
}

std::shared_ptr<ILayer_INFO<int>> import_GridLine(std::wstring const& line) {
    CBatchEntry entry(line.c_str(), false);
    auto session = get_Session();
    return session ? session->BatchLiner()->import_Entry(entry) : nullptr;
}

void log_Sampling(enumSeverityLevel level, std::wstring const& text) {
    if (auto log = get_Log())
        log->Add(level, text);
}

std::wstring sample_Name(wchar_t const* pattern, int id) {
    return format_Message(pattern, id);
}

std::shared_ptr<ILayer_INT32> Mk_SampleLayer(ILayer_INT32 const& landscape, CStencil const& stencil,
                                             std::wstring const& name) {
    std::shared_ptr<ILayer_INFO<int>> info(landscape.get_LayerINFO()->get_CloneINT32());
    info->set_NameEXTERNAL(name.c_str());
    info->set_RowCount(stencil.rows - 2 * stencil.margin);
    info->set_ColCount(stencil.cols - 2 * stencil.margin);
    auto layer = Mk_LayerINT32(info);
    if (!layer)
        throw std::bad_alloc();
    return layer;
}

int save_Layer(std::shared_ptr<ILayer_INT32> const& layer, std::wstring const& path) {
    auto session = get_Session();
    int const saved = session ? session->IO_Services()->Save_LayerINT32(layer, path) : 10;
    check_RasterSaveInterrupt();
    return saved;
}

} // namespace qtr
