#include "core/session/batch_liner.h"

#include "core/model/batch_entry.h"
#include "core/services/log.h"
#include "core/services/message_format.h"
#include "io/iodrv_util.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace qtr_io {

namespace {

// A grid whose driver cannot read its no-data value from the file and whose line gives
// none takes the driver's default, and its cells of that value vanish: said once per grid.
void log_DefaultNoData(qtr::ILayer_INFO<int> const& info, std::wstring const& type) {
    int const nodata = info.get_NoDataValue();
    std::wstring const cells =
        nodata > 0 ? qtr::format_Message(L"%d and -%d", nodata, nodata) : std::to_wstring(nodata);
    qtr::log_Add(qtr::SEV_WARNING,
                 qtr::format_Message(L"The batch line of %ls gives no no-data value: the grid "
                                     L"takes %d, the default of %ls grids, and its cells of %ls "
                                     L"are no-data.",
                                     info.get_NameEXTERNAL(), nodata, type.c_str(), cells.c_str()));
}

} // namespace

std::shared_ptr<qtr::ILayer_INFO<int>> import_Entry(IIODrv_Registry const& registry,
                                                    qtr::CBatchEntry const& entry) {
    if (!entry.m_Valid)
        return nullptr;
    std::shared_ptr<IIODrv> driver;
    for (std::uint64_t i = 0; i < registry.Drv_Count() && !driver; ++i) {
        auto candidate = registry.Drv_Get(static_cast<std::int32_t>(i));
        if (candidate && candidate->FileType() == entry.m_FileType)
            driver = candidate;
    }
    if (!driver)
        return nullptr;

    auto info = driver->Mk_LayerInfoINT32();
    info->set_NameEXTERNAL(entry.m_Path.c_str());
    // Outputs made from this grid take their georeferencing from it.
    info->set_FileORG(entry.m_Path.c_str());
    info->set_CellSize(entry.m_CellSize);
    info->set_RowCount(entry.m_RowCount);
    info->set_ColCount(entry.m_ColCount);
    info->set_BackgroundValue(entry.m_Background);
    info->set_Band(entry.m_Band);
    // An "x" leaves the driver's default for the refresh to replace: 0 would turn class 0
    // into no-data.
    if (entry.m_FieldCount == 8 && entry.m_NoDataGiven)
        info->set_NoDataValue(entry.m_NoData);
    else if (!driver->Auto_NoData())
        log_DefaultNoData(*info, driver->FileType());
    info->set_AllowClassZero(true);
    driver->Refresh_LayerINFO(info);
    return info;
}

std::wstring export_Entry(IIODrv_Registry const& registry, qtr::ILayer_INFO<int> const& info) {
    auto driver = registry.Drv_Get(std::wstring(info.get_DriverID()));
    if (!driver)
        return std::wstring();

    auto number = [](auto value) {
        std::wostringstream out;
        out.imbue(std::locale::classic());
        out << value;
        return out.str();
    };
    std::wstring cell_size = L"x";
    if (!driver->Auto_CellSize()) {
        std::wostringstream out;
        out.imbue(std::locale::classic());
        out << std::fixed << std::setprecision(4) << info.get_CellSize();
        cell_size = out.str();
    }
    const std::wstring rows = driver->Auto_RowCount() ? L"x" : number(info.get_RowCount());
    const std::wstring cols = driver->Auto_ColCount() ? L"x" : number(info.get_ColCount());
    const std::wstring nodata = driver->Auto_NoData() ? L"x" : number(info.get_NoDataValue());
    const std::wstring path = info.get_NameEXTERNAL();

    std::wostringstream line;
    line.imbue(std::locale::classic());
    line << path << L", " << cell_size << L", " << info.get_BackgroundValue() << L", " << rows
         << L", " << cols << L", " << info.get_Band() << L", " << nodata << L", "
         << driver->FileType();

    if (path.find(L',') != std::wstring::npos) {
        qtr::log_Add(qtr::SEV_ERROR,
                     L"The file name contains a comma, its batch line cannot be read back: " +
                         path);
    }
    return line.str();
}

} // namespace qtr_io
