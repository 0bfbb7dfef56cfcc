#pragma once

#include "core/engine/engine_fixture.h"
#include "core/engine/progress_reporter.h"
#include "core/model/model_cat.h"
#include "core/services/layer_int32.h"

#include <memory>
#include <string>
#include <vector>

namespace qtr_test {

// Keeps every progress message.
class RecordingReporter : public qtr::CProgressReporter {
public:
    void set_Message(wchar_t const* text) override {
        messages.emplace_back(text);
        CProgressReporter::set_Message(text);
    }
    std::vector<std::wstring> messages;
};

// Lets a test watch the progress messages of an engine.
template <class Engine> class Watched : public Engine {
public:
    Watched(std::shared_ptr<qtr::IModel_CAT> model, int& run_id)
        : Engine(std::move(model), run_id), reporter(std::make_shared<RecordingReporter>()) {
        this->m_Reporter = reporter;
    }
    void set_Reporter(std::shared_ptr<RecordingReporter> r) {
        reporter = r;
        this->m_Reporter = std::move(r);
    }
    std::shared_ptr<RecordingReporter> reporter;
};

// The engine world with the model of one analysis type, whose patch, class and
// landscape levels are on under the given option ids, on 30 m cells.
struct SamplingWorld : EngineWorld {
    SamplingWorld(qtr::enumAnalysisType type, std::vector<int> const& level_options) {
        model->set_AnalysisType(type);
        for (int option : level_options)
            model->set_OptionStatus(option, true);
        io->cell_size = 30.0;
    }
};

inline std::vector<std::wstring>
sources(std::vector<std::shared_ptr<qtr::IResultsetSTD>> const& sets) {
    std::vector<std::wstring> out;
    for (auto const& s : sets)
        out.push_back(s->get_SourceName());
    return out;
}

} // namespace qtr_test
