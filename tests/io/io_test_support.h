#pragma once

// Fixtures of the raster input/output tests: a recording log, a scripted user interface,
// temporary folders, small layers and GDAL files written on the fly.

#include "core/services/layer_flt32.h"
#include "core/services/layer_info.h"
#include "core/services/layer_int32.h"
#include "core/services/log.h"
#include "core/services/ui.h"
#include "core/services/wide_narrow.h"
#include "core/session/session.h"
#include "io/io_services_disk.h"
#include "io/iodrv.h"

#include <gdal.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qtr_io_test {

class RecordingLog : public qtr::ILog {
public:
    struct Line {
        int level;
        std::wstring text;
    };
    void Add(qtr::enumSeverityLevel level, std::wstring const& text) override {
        lines.push_back(Line{level, text});
    }
    void Add(qtr::enumSeverityLevel level, qtr::TextList const& texts) override {
        for (auto const& t : texts)
            Add(level, t);
    }
    void Add(qtr::enumSeverityLevel level, qtr::TextList::const_iterator first,
             qtr::TextList::const_iterator last) override {
        for (; first != last; ++first)
            Add(level, *first);
    }
    bool contains(int level, std::wstring const& text) const;
    // Some line of the level that contains `part`.
    bool mentions(int level, std::wstring const& part) const;
    std::size_t count(int level) const;
    std::vector<Line> lines;
};

// Installs a fresh recording log for the lifetime of the object.
class ScopedLog {
public:
    ScopedLog();
    ~ScopedLog();
    ScopedLog(ScopedLog const&) = delete;
    ScopedLog& operator=(ScopedLog const&) = delete;
    std::shared_ptr<RecordingLog> log;

private:
    std::shared_ptr<qtr::ILog> m_Previous;
};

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

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;
    std::filesystem::path const& path() const { return m_Path; }
    std::wstring file(std::wstring const& name) const {
        return qtr::from_path(m_Path) + L"/" + name;
    }

private:
    std::filesystem::path m_Path;
};

// Installs a session over the disk services for the lifetime of the object.
class ScopedSession {
public:
    ScopedSession();
    ~ScopedSession();
    ScopedSession(ScopedSession const&) = delete;
    ScopedSession& operator=(ScopedSession const&) = delete;
    std::shared_ptr<qtr::ISession> session;
    std::shared_ptr<ScriptedUI> ui;

private:
    std::shared_ptr<qtr::ISession> m_Previous;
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

// Standard output of a program run with the arguments (no shell involved).
std::string run_program(std::vector<std::string> const& argv);

} // namespace qtr_io_test
