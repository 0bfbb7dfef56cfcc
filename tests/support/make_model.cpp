// Builds a model through the model's own interface and saves it as a model file, for
// the tests and the bundled example. Not installed.
//
//   make_model MODEL_FILE [--no-preset] [--name NAME]
//              [--layer key=value,...]... [--numeric ID_OR_NAME=VALUE]...
//              [--option ID_OR_NAME=0|1]... [--string ID_OR_NAME=TEXT]...
//              [--metric NAME]... [--no-metric NAME]...
//
// The preset (unless --no-preset): standard analysis, patch, class and landscape levels
// on, metrics pAREA, pPERIM, cCA, lTA and lNP selected. Layer keys: path, internal, cpf,
// description, driver_id, driver_name, driver_lib, xll, yll, xur, yur, cell, rows, cols,
// band, class_zero, nodata, background; keys not given keep a new description's values.
// Exit codes: 0 saved, 1 bad command line, 2 the save failed.

#include "core/metrics/metrics.h"
#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/model/numerics.h"
#include "core/model/options.h"
#include "core/model/scenario.h"
#include "core/model/string_params.h"
#include "core/services/layer_info.h"
#include "core/services/log.h"
#include "core/services/wide_narrow.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qtr;

namespace {

// The list overloads hand their entries one by one to the single-text overload, so a list becomes
// one prefixed line per entry and an empty list prints nothing.
class StderrLog : public ILog {
public:
    void Add(enumSeverityLevel level, std::wstring const& text) override {
        std::cerr << "make_model [" << static_cast<int>(level) << "] " << to_utf8(text) << '\n';
    }
    void Add(enumSeverityLevel level, TextList const& texts) override {
        for (const auto& t : texts)
            Add(level, t);
    }
    void Add(enumSeverityLevel level, TextList::const_iterator first,
             TextList::const_iterator last) override {
        for (; first != last; ++first)
            Add(level, *first);
    }
};

// Marks errors of the command line. main catches this type alone and answers with the usage text
// and exit code 1; a failed save goes through run's return value instead.
struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Splits "key=value" at the first '='.
std::pair<std::string, std::string> key_value(const std::string& text) {
    const auto eq = text.find('=');
    // An empty key is refused but an empty value is accepted, so "NAME=" can set an empty text. A
    // value may hold further '=' signs: "a=b=c" gives "a" and "b=c".
    if (eq == std::string::npos || eq == 0)
        throw usage_error("expected KEY=VALUE, got '" + text + "'");
    return {text.substr(0, eq), text.substr(eq + 1)};
}

// std::stod stops at the first character it cannot use and reports how many it read, so the text
// counts as a number only when that equals its length: "12abc" reads 2 of 5 characters and is
// refused. A conversion that throws ends in the same usage error through used = 0.
double to_double(const std::string& text) {
    std::size_t used = 0;
    double v = 0;
    try {
        v = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size())
        throw usage_error("not a number: '" + text + "'");
    return v;
}

int to_int(const std::string& text) {
    // Reading through to_double lets "1e3" and "4.0" pass as integers. The cast drops the
    // fraction, so "2.5" becomes 2, differs from 2.5 and is refused.
    const double v = to_double(text);
    if (v != static_cast<int>(v))
        throw usage_error("not an integer: '" + text + "'");
    return static_cast<int>(v);
}

bool to_bool(const std::string& text) {
    if (text == "1" || text == "true" || text == "on")
        return true;
    if (text == "0" || text == "false" || text == "off")
        return false;
    throw usage_error("not 0 or 1: '" + text + "'");
}

// An identifier given by number or by its stored name.
template <class Set> int identifier(Set& set, const std::string& text) {
    // Text made of digits alone is taken as a number and is not tried as a name. The number must
    // be among the set's own identifiers, so an unknown one ends in the error below and does not
    // reach a setter. Other text, "-1" included, must match a stored name exactly.
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        const int id = to_int(text);
        for (int known : set.get_IDS())
            if (known == id)
                return id;
    } else {
        const std::wstring name = from_utf8(text);
        for (int id : set.get_IDS())
            if (set.get_NameOf(id) == name)
                return id;
    }
    throw usage_error("unknown identifier '" + text + "'");
}

std::shared_ptr<ILayer_INFO<int>> make_layer(const std::string& spec) {
    auto layer = Mk_LayerInfoINT32(nullptr, true);
    std::size_t start = 0;
    bool has_path = false;
    // The comparison is <= so that an empty last piece is still looked at: for "path=a," the
    // second pass starts at 7, the length, and key_value refuses the empty text. An empty spec
    // fails the same way. Splitting at commas comes first, so a value cannot contain one.
    while (start <= spec.size()) {
        std::size_t end = spec.find(',', start);
        if (end == std::string::npos)
            end = spec.size();
        const auto kv = key_value(spec.substr(start, end - start));
        const std::wstring w = from_utf8(kv.second);
        const std::string& k = kv.first;
        if (k == "path") {
            layer->set_NameEXTERNAL(w.c_str());
            layer->set_FileORG(w.c_str());
            // The path doubles as the internal name only while that name is empty, so
            // "internal=x,path=a" keeps x. With the keys the other way round, the internal branch
            // overwrites the path.
            if (!*layer->get_NameINTERNAL())
                layer->set_NameINTERNAL(w.c_str());
            has_path = true;
        } else if (k == "internal") {
            layer->set_NameINTERNAL(w.c_str());
        } else if (k == "cpf") {
            layer->set_NameCPF(w.c_str());
        } else if (k == "description") {
            layer->set_Description(w.c_str());
        } else if (k == "driver_id") {
            layer->set_DriverID(w.c_str());
        } else if (k == "driver_name") {
            layer->set_DriverName(w.c_str());
        } else if (k == "driver_lib") {
            layer->set_DriverLib(w.c_str());
        } else if (k == "xll") {
            layer->set_XLL(to_double(kv.second));
        } else if (k == "yll") {
            layer->set_YLL(to_double(kv.second));
        } else if (k == "xur") {
            layer->set_XUR(to_double(kv.second));
        } else if (k == "yur") {
            layer->set_YUR(to_double(kv.second));
        } else if (k == "cell") {
            layer->set_CellSize(to_double(kv.second));
        } else if (k == "rows") {
            layer->set_RowCount(to_int(kv.second));
        } else if (k == "cols") {
            layer->set_ColCount(to_int(kv.second));
        } else if (k == "band") {
            layer->set_Band(to_int(kv.second));
        } else if (k == "class_zero") {
            layer->set_AllowClassZero(to_bool(kv.second));
        } else if (k == "nodata") {
            layer->set_NoDataValue(to_int(kv.second));
        } else if (k == "background") {
            layer->set_BackgroundValue(to_int(kv.second));
        } else {
            throw usage_error("unknown layer key '" + k + "'");
        }
        start = end + 1;
    }
    // Tested after the loop, so path may stand anywhere among the keys.
    if (!has_path)
        throw usage_error("a layer needs path=...");
    return layer;
}

// Options and metrics not named here keep what the new model had. run calls this before it reads
// the other flags, so a flag such as --no-metric lNP can undo part of it.
void apply_preset(IModel_CAT& model) {
    model.set_AnalysisType(ANALYSIS_NSTD);
    for (int id : {DO_NSTD_PATCH_LEVEL_STATS, DO_NSTD_CLASS_LEVEL_STATS, DO_NSTD_LANDS_LEVEL_STATS})
        model.set_OptionStatus(id, true);
    for (int id : {pAREA, pPERIM, cCA, lTA, lNP})
        model.set_MetricStatus(id, true);
}

void select_metric(IModel_CAT& model, const std::string& name, bool on) {
    auto metrics = model.get_ActiveScenario()->Metrics();
    const std::wstring w = from_utf8(name);
    // The name is tested before name_2_id, so a misspelt metric becomes a usage error and no
    // status is set.
    if (!metrics->exists(w))
        throw usage_error("unknown metric '" + name + "'");
    metrics->SetStatus(metrics->name_2_id(w), on);
}

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // A leading '-' is refused so that a forgotten file name does not turn the first flag into the
    // name of the file to write.
    if (args.empty() || args[0].empty() || args[0][0] == '-')
        throw usage_error("the first argument is the model file to write");
    const std::wstring path = from_utf8(args[0]);

    auto model = Mk_ModelCAT(MODEL_TYPE_CAT);
    auto scenario = model->get_ActiveScenario();
    bool preset = true;
    // This flag is looked for ahead of the main loop because the preset must be in place before
    // the other flags change it. That also lets it stand anywhere after the file name.
    for (const auto& a : args)
        if (a == "--no-preset")
            preset = false;
    if (preset)
        apply_preset(*model);

    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--no-preset")
            continue;
        // Flags other than --no-preset take one value, which ++i consumes so the loop does not
        // read it as a flag. A last flag without a value is refused here, before its name is
        // checked.
        if (i + 1 >= args.size())
            throw usage_error(flag + " needs a value");
        const std::string& value = args[++i];
        if (flag == "--name") {
            model->set_Name(from_utf8(value));
        } else if (flag == "--layer") {
            model->get_GrdBatch()->add_Layer(make_layer(value));
        } else if (flag == "--numeric") {
            const auto kv = key_value(value);
            scenario->Numerics()->SetValue(identifier(*scenario->Numerics(), kv.first),
                                           to_double(kv.second));
        } else if (flag == "--option") {
            const auto kv = key_value(value);
            scenario->Options()->SetStatus(identifier(*scenario->Options(), kv.first),
                                           to_bool(kv.second));
        } else if (flag == "--string") {
            const auto kv = key_value(value);
            scenario->Strings()->SetString(identifier(*scenario->Strings(), kv.first),
                                           from_utf8(kv.second));
        } else if (flag == "--metric") {
            select_metric(*model, value, true);
        } else if (flag == "--no-metric") {
            select_metric(*model, value, false);
        } else {
            throw usage_error("unknown argument '" + flag + "'");
        }
    }
    // Reached only when the whole command line was accepted, since the helpers throw on bad input,
    // so a refused command line writes nothing. A result of 1 means saved.
    return Mk_SQLite3DB()->SaveAs(model, path, true) == 1 ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    set_Log(std::make_shared<StderrLog>());
    try {
        return run(argc, argv);
    } catch (const usage_error& e) {
        std::cerr << "make_model: " << e.what() << "\nusage: make_model MODEL_FILE [--no-preset] "
                  << "[--name NAME] [--layer key=value,...] [--numeric ID=VALUE] "
                  << "[--option ID=0|1] [--string ID=TEXT] [--metric NAME] [--no-metric NAME]\n";
        return 1;
    }
}
