/*
 * Keeps one metric's moving-window values in a borrowed float raster and saves them under a file
 * name built from the caption and the class. Control runs in a cycle: aquire takes a raster and
 * fixes the path, set_Cell fills it, flush writes it and records the outcome, and release hands
 * the raster on. The path and the done mark outlast the raster.
 */
#include "core/sampling/mwa_output.h"

#include "core/sampling/base_folder.h"
#include "core/services/class_descriptor.h"
#include "core/services/io_services.h"
#include "core/services/layer_flt32.h"
#include "core/services/log.h"
#include "core/services/save_guard.h"
#include "core/services/session.h"
#include "core/services/wide_narrow.h"

namespace qtr {

namespace {

class COutputMWA final : public IOutputMWA {
public:
    COutputMWA(std::shared_ptr<IClassDescriptor> descriptor, int metric, std::wstring caption)
        : m_Descriptor(std::move(descriptor)), m_Metric(metric), m_Caption(std::move(caption)) {}

    std::shared_ptr<IClassDescriptor> get_ClassDescriptor() const override { return m_Descriptor; }
    int get_MetricID() const override { return m_Metric; }
    std::wstring get_Caption() const override { return m_Caption; }
    bool is_Done() const override { return m_Done; }
    void set_Cell(int row, int col, float value) override {
        if (m_Raster)
            m_Raster->set_Cell(row, col, value);
    }
    void set_Done(bool done) override { m_Done = done; }
    void aquire(std::shared_ptr<ILayer_FLT32> raster, std::wstring const& folder) override {
        m_Raster = std::move(raster);
        m_Raster->clear();
        std::wstring name = m_Caption;
        // Caption "Area" with class ID 3 gives "area_3" before the extension, as the whole name is
        // lowered below. Without a descriptor, or with an ID of -1, the caption stands alone.
        if (m_Descriptor && m_Descriptor->get_ID() != -1)
            name += L"_" + std::to_wstring(m_Descriptor->get_ID());
        name += m_Raster->get_LayerINFO()->get_FileEXT();
        m_Path = from_path(to_path(folder) / to_path(lower_Name(name)));
    }
    // Moving the pointer out leaves m_Raster null, so later set_Cell calls do nothing.
    std::shared_ptr<ILayer_FLT32> release() override { return std::move(m_Raster); }
    ILayer_FLT32* get_Raster() const override { return m_Raster.get(); }
    void flush() override {
        // The start value counts as a failure, so without a session the output ends as not done;
        // only a save result of 1 is a success.
        int result = 10;
        if (auto session = get_Session())
            result = session->IO_Services()->Save_LayerFLT32(m_Raster, m_Path);
        m_Done = result == 1;
        // An interrupted save is the run's to report.
        if (!m_Done && get_RasterSaveInterrupt() == 0)
            if (auto log = get_Log())
                log->Add(SEV_ERROR, L"Cannot save output raster: " + m_Path);
    }
    std::wstring get_FilePath() const override { return m_Path; }

private:
    std::shared_ptr<IClassDescriptor> m_Descriptor;
    int m_Metric;
    std::wstring m_Caption;
    std::wstring m_Path;
    bool m_Done = false;
    std::shared_ptr<ILayer_FLT32> m_Raster;
};

} // namespace

std::shared_ptr<IOutputMWA> Mk_OutputMWA(std::shared_ptr<IClassDescriptor> descriptor, int metric,
                                         std::wstring const& caption) {
    return std::make_shared<COutputMWA>(std::move(descriptor), metric, caption);
}

} // namespace qtr
