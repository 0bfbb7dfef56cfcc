#include "io/io_services_disk.h"

#include "core/services/layer_flt32.h"
#include "core/services/layer_int32.h"
#include "core/services/save_guard.h"
#include "core/services/session.h"
#include "core/services/status.h"
#include "core/services/text_util.h"
#include "core/services/unique_file_name.h"
#include "core/services/wide_narrow.h"
#include "io/iodrv_util.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace qtr {

namespace {

void log_no_driver() {
    qtr::log_Add(SEV_ERROR, L"IO driver failure (not found).");
}

namespace fs = std::filesystem;

std::wstring reason_Of(int err) {
    return qtr::from_utf8(std::strerror(err));
}

// The names in `folder` that begin with `prefix`.
std::vector<std::string> names_Beginning(fs::path const& folder, std::string const& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::string const name = it->path().filename().native();
        if (name.compare(0, prefix.size(), prefix) == 0)
            names.push_back(name);
    }
    return names;
}

void remove_Names(fs::path const& folder, std::vector<std::string> const& names) {
    for (auto const& name : names) {
        std::error_code ec;
        fs::remove(folder / name, ec);
    }
}

// Lets `write` save under a temporary name beside `target` and gives what it wrote its
// final name only when the write is complete, so that no file under the final name is
// ever partial: a driver may append its extension `ext` and write companion files
// (headers, projections), and all of them start with the temporary name. A file already
// under the final name is replaced. SIGINT and SIGTERM during the save leave nothing
// behind and are noted for the run to end.
template <class Write>
std::int32_t save_Whole(std::wstring const& target, std::wstring const& ext, Write const& write) {
    CSaveSignals const signals(get_RasterSignalsNoted());
    bool const tail = !ext.empty() && target.size() > ext.size() && ends_With(target, ext);
    std::wstring const stem = tail ? target.substr(0, target.size() - ext.size()) : target;
    std::wstring const reserved = mk_Temporary(stem);
    if (reserved.empty()) {
        int const err = errno;
        log_Add(SEV_ERROR, L"Cannot create file: " + target + L" (" + reason_Of(err) + L")");
        return STATUS_FAILED;
    }
    fs::path const reserved_path = to_path(reserved);
    fs::path const folder = reserved_path.parent_path();
    std::string const prefix = reserved_path.filename().native();
    std::string const final_stem = to_path(stem).filename().native();
    std::string const narrow_ext = to_path(ext).native();

    bool written = false;
    try {
        written = write(tail ? reserved + ext : reserved);
    } catch (...) {
        // A layer whose rows could not be read out (given up, say): nothing is kept.
        remove_Names(folder, names_Beginning(folder, prefix));
        if (int const sig = signals.caught())
            set_RasterSaveInterrupt(sig);
        throw;
    }
    std::vector<std::string> made = names_Beginning(folder, prefix);
    auto const interrupted = [&] {
        if (int const sig = signals.caught()) {
            set_RasterSaveInterrupt(sig);
            return true;
        }
        return false;
    };
    if (interrupted() || !written) {
        remove_Names(folder, made);
        return STATUS_FAILED;
    }

    // The main file: the temporary name with the extension when the target had it or
    // the driver appended it, else the temporary name itself, which otherwise only held
    // the name.
    std::string main = prefix;
    if (tail || (!narrow_ext.empty() &&
                 std::find(made.begin(), made.end(), prefix + narrow_ext) != made.end()))
        main = prefix + narrow_ext;
    auto const final_of = [&](std::string const& name) {
        return folder / (final_stem + name.substr(prefix.size()));
    };
    {
        CHoldSignals const hold;
        std::vector<std::string> companions;
        for (auto const& name : made)
            if (name != main && name != prefix)
                companions.push_back(name);
        // An old statistics file of the final name would describe other cells.
        std::string const pam = main + ".aux.xml";
        if (std::find(made.begin(), made.end(), pam) == made.end()) {
            std::error_code ec;
            fs::remove(final_of(pam), ec);
        }
        companions.push_back(main);
        for (auto const& name : companions) {
            std::error_code ec;
            fs::rename(folder / name, final_of(name), ec);
            if (ec) {
                log_Add(SEV_ERROR, L"Cannot rename '" + from_path(folder / name) + L"' -> " +
                                       from_path(final_of(name)) + L": " + from_utf8(ec.message()));
                remove_Names(folder, made);
                return STATUS_FAILED;
            }
        }
        if (main != prefix) {
            std::error_code ec;
            fs::remove(reserved_path, ec);
        }
    }
    // A signal held back while the names were given ends the run after this save.
    interrupted();
    return STATUS_OK;
}

// Saves with the driver the layer's description names, under `file_name` or else the
// description's external name.
template <class Layer>
std::int32_t save_Layer(qtr_io::IIODrv_Registry const& registry,
                        std::shared_ptr<Layer> const& layer, std::wstring const& file_name) {
    auto info = layer->get_LayerINFO();
    auto driver = registry.Drv_Get(std::wstring(info->get_DriverID()));
    if (!driver) {
        log_no_driver();
        return STATUS_FAILED;
    }
    std::wstring target = file_name.empty() ? std::wstring(info->get_NameEXTERNAL()) : file_name;
    if (target.empty())
        return driver->Dataset_SaveAs(layer, target, qtr_io::IIODrv::DATASET_DEFAULT)
                   ? STATUS_OK
                   : STATUS_FAILED;
    return save_Whole(target, driver->FileExt(), [&](std::wstring const& name) {
        return driver->Dataset_SaveAs(layer, name, qtr_io::IIODrv::DATASET_DEFAULT);
    });
}

} // namespace

CIO_ServicesDISK::CIO_ServicesDISK() : m_DriverRegistry(qtr_io::Mk_IODrv_Registry()) {}

std::wstring CIO_ServicesDISK::Mk_UniqueFileName(std::wstring const& location,
                                                 std::wstring const& pattern) {
    return unique_file_name(location, pattern);
}

std::shared_ptr<ILayer_INT32>
CIO_ServicesDISK::Load_LayerINT32(std::shared_ptr<ILayer_INFO<int>> info) {
    auto driver = m_DriverRegistry->Drv_Get(std::wstring(info->get_DriverID()));
    if (!driver) {
        log_no_driver();
        return nullptr;
    }
    return driver->Dataset_Load(info, get_Session());
}

std::int32_t CIO_ServicesDISK::Save_LayerINT32(std::shared_ptr<ILayer_INT32> layer,
                                               std::wstring const& file_name) {
    return save_Layer(*m_DriverRegistry, layer, file_name);
}

bool CIO_ServicesDISK::Saves_RowsInTurn(std::wstring const& driver_id) {
    auto const driver = m_DriverRegistry->Drv_Get(driver_id);
    return driver && driver->Saves_RowsInTurn();
}

std::int32_t CIO_ServicesDISK::Save_LayerFLT32(std::shared_ptr<ILayer_FLT32> layer,
                                               std::wstring const& file_name) {
    return save_Layer(*m_DriverRegistry, layer, file_name);
}

std::shared_ptr<ILayer_INT32>
CIO_ServicesDISK::Mk_LayerINT32(std::shared_ptr<ILayer_INFO<int>> info) {
    return qtr::Mk_LayerINT32(info);
}

std::shared_ptr<ILayer_FLT32>
CIO_ServicesDISK::Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<int>> info) {
    return Mk_LayerFLT32(static_cast<ILayer_INFO<int> const*>(info.get()));
}

std::shared_ptr<ILayer_FLT32> CIO_ServicesDISK::Mk_LayerFLT32(ILayer_INFO<int> const* info) {
    auto driver = m_DriverRegistry->Drv_Get(std::wstring(info->get_DriverID()));
    std::shared_ptr<ILayer_INFO<float>> flt =
        driver ? driver->Mk_LayerInfoFLT32(info)
               : std::shared_ptr<ILayer_INFO<float>>(info->get_CloneFLT32());
    flt->set_FileORG(info->get_NameEXTERNAL());
    // A grid read from a model file carries no extension; its output rasters take the
    // format's, so that their names say what they hold.
    if (driver && std::wstring(flt->get_FileEXT()).empty())
        flt->set_FileEXT(driver->FileExt().c_str());
    return Mk_LayerFLT32(flt);
}

std::shared_ptr<ILayer_FLT32>
CIO_ServicesDISK::Mk_LayerFLT32(std::shared_ptr<ILayer_INFO<float>> info) {
    return qtr::Mk_LayerFLT32(info);
}

std::shared_ptr<qtr_io::IInputPallette_INT32> CIO_ServicesDISK::Get_InputPalletteINT32() {
    if (!m_PalletteINT32) {
        m_PalletteINT32 = qtr_io::Mk_InputPallette_INT32();
        Fill_InputPallette(m_PalletteINT32);
    }
    return m_PalletteINT32;
}

std::shared_ptr<qtr_io::IInputPallette_FLT32> CIO_ServicesDISK::Get_InputPalletteFLT32() {
    if (!m_PalletteFLT32) {
        m_PalletteFLT32 = qtr_io::Mk_InputPallette_FLT32();
        Fill_InputPallette(m_PalletteFLT32);
    }
    return m_PalletteFLT32;
}

void CIO_ServicesDISK::Fill_InputPallette(std::shared_ptr<qtr_io::IInputPallette_INT32> pallette) {
    qtr_io::Fill_InputPallette(*m_DriverRegistry, *pallette);
}

void CIO_ServicesDISK::Fill_InputPallette(std::shared_ptr<qtr_io::IInputPallette_FLT32> pallette) {
    qtr_io::Fill_InputPallette(*m_DriverRegistry, *pallette);
}

std::shared_ptr<IIO_Services> Mk_IOServicesDISK() {
    return std::make_shared<CIO_ServicesDISK>();
}

} // namespace qtr
