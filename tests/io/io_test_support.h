#pragma once

// Fixtures of the raster input/output tests: a scripted user interface, small layers and
// GDAL files written on the fly.

#include "core/services/layer_flt32.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/ui.h"
#include "core/services/wide_narrow.h"
#include "core/session/session.h"
#include "io/io_services_disk.h"
#include "io/iodrv.h"
#include "support/recording_log.h"
#include "support/scoped.h"
#include "support/temp_dir.h"

#include <gdal.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qtr_io_test {

using qtr_test::RecordingLog;
using qtr_test::ScopedLog;
using qtr_test::TempDir;

// Answers every file question with `answer` and records what was shown.
class ScriptedUI : public qtr::IUI {
public:
    std::wstring Ask_FolderName(std::wstring const&, std::wstring const&,
                                std::wstring const&) override {
        return answer;
    }
    std::wstring Ask_FileName(std::wstring const& title, std::wstring const&, std::wstring const&,
                              std::wstring const& filter, std::wstring const& cancel,
                              std::int64_t style) override {
        last_title = title;
        last_filter = filter;
        last_cancel = cancel;
        last_style = style;
        return answer;
    }
    void ShowMessage(std::wstring const& message, std::wstring const& caption,
                     std::int32_t) override {
        messages.push_back(caption + L": " + message);
    }
    std::wstring answer;
    std::wstring last_title, last_filter, last_cancel;
    std::int64_t last_style = 0;
    std::vector<std::wstring> messages;
};

// Installs a session over the disk services for the lifetime of the object.
class ScopedSession {
public:
    const std::shared_ptr<ScriptedUI> ui = std::make_shared<ScriptedUI>();
    const std::shared_ptr<qtr::ISession> session;

    ScopedSession();

private:
    qtr_test::Scoped<qtr::ISession, qtr::set_Session> m_Installed{session};
};

using Grid = std::vector<std::vector<int>>;

// The registry shared by the tests (drivers are stateless).
std::shared_ptr<qtr_io::IIODrv_Registry> registry();
std::shared_ptr<qtr_io::IIODrv> driver(std::wstring const& file_type);

// An integer layer of the driver's description holding `grid` (class values).
std::shared_ptr<qtr::ILayer_INT32> make_layer(qtr_io::IIODrv& driver, Grid const& grid,
                                              std::wstring const& name = L"");
// The user cells of a layer as class values.
Grid layer_values(qtr::ILayer_INT32 const& layer);
// Class value -> cells counted inside, from the layer's census (classes from index 3).
std::vector<std::pair<int, int>> census_classes(qtr::ILayer_INT32 const& layer);

// Writes a one-band GDAL raster with GDAL's `format` from `values` (row-major).
struct RasterSpec {
    int rows = 2;
    int cols = 3;
    GDALDataType type = GDT_Int32;
    double geotransform[6] = {1000.0, 30.0, 0.0, 5000.0, 0.0, -30.0};
    bool has_geotransform = true;
    bool has_nodata = false;
    double nodata = 0.0;
    std::string unit = "m";
    bool signed_bytes = false;
    std::string projection_epsg = "EPSG:32632";
};
void write_raster(std::string const& format, std::wstring const& path, RasterSpec const& spec,
                  std::vector<double> const& values);

} // namespace qtr_io_test
