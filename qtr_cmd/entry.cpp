#include "qtr_cmd/entry.h"

#include "qtr_cmd/console.h"
#include "qtr_cmd/exit_codes.h"
#include "qtr_cmd/run.h"

#include "core/engine/result_save.h"
#include "core/model/model_cat.h"
#include "core/model/model_file.h"
#include "core/model/model_ids.h"
#include "core/services/log.h"
#include "core/services/message_format.h"
#include "core/services/qtr_exception.h"
#include "core/services/status.h"
#include "core/services/version.h"
#include "core/services/wide_narrow.h"
#include "core/session/session.h"
#include "io/io_services_disk.h"
#include "io/iodrv_gdal.h"

#include <wx/cmdline.h>
#include <wx/init.h>
#include <wx/msgout.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace qtr {

namespace {

wxCmdLineEntryDesc const cmdLineDesc[] = {
    {wxCMD_LINE_OPTION, "m", "model", "input model file", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_OPTION_MANDATORY},
    {wxCMD_LINE_OPTION, "b", "batch_file", "contains a list of grids to be processed",
     wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_OPTION, "o", "output_folder",
     "optional base name of the result files (folder and file name)\n", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_SWITCH, "h", "help", "show this help message", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

// The parser's usage and error texts go to standard output through the same encoder
// as the log, so that the two never interleave badly.
class CParserOutput : public wxMessageOutput {
public:
    void Output(wxString const& text) override { console_Write(text.ToStdWstring()); }
};

// Shuts the toolkit down however the entry is left after it was initialised.
class CToolkitScope {
public:
    CToolkitScope() = default;
    ~CToolkitScope() {
        if (m_Active) {
            delete wxMessageOutput::Set(m_Previous);
            wxUninitialize();
        }
    }
    CToolkitScope(CToolkitScope const&) = delete;
    CToolkitScope& operator=(CToolkitScope const&) = delete;

    void activate() {
        m_Active = true;
        m_Previous = wxMessageOutput::Set(new CParserOutput);
    }

private:
    bool m_Active = false;
    wxMessageOutput* m_Previous = nullptr;
};

// A failure message through the log when there is one, else on standard error.
void report(std::shared_ptr<ILog> const& log, std::wstring const& text) {
    if (log) {
        log->Add(SEV_ERROR, text);
        return;
    }
    std::string const bytes = console_Encode(text) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}

bool model_FileExists(std::wstring const& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(to_path(path), ec);
}

int run_Steps(int argc, wchar_t** wargv, SCmdStartup const& startup, std::shared_ptr<ILog>& log,
              CToolkitScope& toolkit) {
    log = startup.mk_Log();
    set_Log(log);
    auto ui = startup.mk_UI();
    auto services = startup.mk_IOServices();
    set_Session(startup.mk_Session(ui, services));
    // One run, one notice, however many grids lack a coordinate system.
    qtr_io::set_MetresNotice(qtr_io::MetresNotice::once);

    auto version = Mk_QTR_Version();
    log->Add(SEV_INFO, version->get_Version());
    log->Add(SEV_INFO, version->get_Copyright());

    if (!startup.init_Toolkit(argc, wargv)) {
        log->Add(SEV_INFO,
                 L"Quiltra failed to initialize framework subsystems. Execution stopped.");
        return CMD_TOOLKIT_FAILED;
    }
    toolkit.activate();

    wxCmdLineParser parser(argc, wargv);
    parser.SetDesc(cmdLineDesc);
    int const parsed = parser.Parse(true);
    if (parsed == -1)
        return CMD_OK;
    if (parsed != 0)
        return CMD_BAD_COMMAND_LINE;

    wxString model_value;
    if (!parser.Found("m", &model_value)) {
        log->Add(SEV_ERROR, L"Model file [" + model_value.ToStdWstring() + L"] cannot be opened.");
        return CMD_NO_MODEL_OPTION;
    }
    std::wstring const model_path = model_value.ToStdWstring();

    wxString output_value;
    bool const output_given = parser.Found("o", &output_value);
    // An empty base name is the model check's to refuse.
    if (output_given && !output_value.empty() && !base_NamesAFile(output_value.ToStdWstring())) {
        log_Add(SEV_ERROR, format_Message(L"The output base name '%s' has no file name part; "
                                          L"give one, for example 'res/run'.",
                                          output_value.ToStdWstring()));
        return CMD_BAD_COMMAND_LINE;
    }

    int code = CMD_OK;
    auto model = Mk_ModelCAT(MODEL_TYPE_CAT);
    auto store = Mk_SQLite3DB();
    // Opening a path that does not exist would leave an empty database file behind.
    if (!model_FileExists(model_path) || store->Load(model, model_path) == STATUS_FAILED) {
        log->Add(SEV_ERROR, L"Model file cannot be loaded, please check that it exists and is a "
                            L"Quiltra model file.");
        code = CMD_MODEL_NOT_LOADED;
        // Nothing will be measured, so an assumption about units would only mislead.
        qtr_io::set_MetresNotice(qtr_io::MetresNotice::silent);
    }
    get_Session()->ActiveModel()->set_AM(model);

    wxString batch_value;
    if (parser.Found("b", &batch_value)) {
        if (load_Batch(model, batch_value.ToStdWstring()) != STATUS_OK) {
            log->Add(SEV_ERROR, L"Cannot load batch file, check for existence, format and "
                                L"permissions and try again");
            code = CMD_BATCH_NOT_LOADED;
        }
    }

    model->set_OptionStatus(AUTO_SAVE_RESULTS, true);
    if (output_given)
        model->set_StringProperty(OUTPUT_FOLDER_PATH, output_value.ToStdWstring());

    if (code != CMD_OK)
        return code;
    if (!model->Check())
        return CMD_MODEL_REFUSED;
    // A long run must not be lost to a result folder that was never there.
    if (needs_BaseName(model) && !check_BaseFolder(model))
        return CMD_RESULTS_NOT_WRITTEN;
    return DoAnalysis(model);
}

} // namespace

SCmdStartup SCmdStartup::standard() {
    SCmdStartup s;
    s.mk_Log = [] { return Mk_LogCONSOLE(); };
    s.mk_UI = [] { return Mk_CLI(); };
    s.mk_IOServices = [] { return Mk_IOServicesDISK(); };
    s.mk_Session = [](std::shared_ptr<IUI> ui, std::shared_ptr<IIO_Services> services) {
        return Mk_Session(std::move(ui), std::move(services));
    };
    s.init_Toolkit = [](int& argc, wchar_t** argv) { return wxInitialize(argc, argv); };
    return s;
}

int cmd_Main(int argc, char** argv, SCmdStartup const& startup) {
    std::shared_ptr<ILog> log;
    try {
        // The toolkit and the parser see the arguments as UTF-8, not in the locale's
        // encoding, so that names survive under any locale.
        std::vector<std::wstring> wide;
        for (int i = 0; i < argc; ++i)
            wide.push_back(from_utf8(argv[i] ? argv[i] : ""));
        std::vector<wchar_t*> wargv;
        for (auto& w : wide)
            wargv.push_back(w.data());
        wargv.push_back(nullptr);

        // Declared before the steps so that the parser inside is gone before shutdown.
        CToolkitScope toolkit;
        try {
            return run_Steps(argc, wargv.data(), startup, log, toolkit);
        } catch (qtr_exception const& e) {
            report(log, e.message);
            return CMD_QTR_EXCEPTION;
        } catch (std::bad_alloc const&) {
            report(log, L"The application cannot allocate enough memory to continue analysis. See "
                        L"help for memory requirements.");
            return CMD_OUT_OF_MEMORY;
        } catch (std::exception const& e) {
            report(log, L"The application cannot continue due to an unexpected error.");
            if (!log)
                report(log, decode_Replacing(e.what()));
            return CMD_UNEXPECTED;
        } catch (...) {
            report(log, L"The application cannot continue due to an unexpected error.");
            return CMD_UNEXPECTED;
        }
    } catch (std::bad_alloc const&) {
        report(log, L"The application cannot allocate enough memory to continue analysis. See "
                    L"help for memory requirements.");
        return CMD_OUT_OF_MEMORY;
    } catch (...) {
        report(log, L"The application cannot continue due to an unexpected error.");
        return CMD_UNEXPECTED;
    }
}

} // namespace qtr
