#include "gui_test_support.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gui_test {

bool wait_until(std::function<bool()> const& done, double seconds) {
    auto const end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxTheApp->Yield(true);
        // Yield holds back the log; the idle step flushes what other threads logged.
        wxTheApp->ProcessIdle();
        if (auto* loop = wxEventLoopBase::GetActive())
            loop->DispatchTimeout(10);
    }
    return true;
}

void settle(double seconds) {
    wait_until([] { return false; }, seconds);
}

CQTR_App& app() {
    return wxGetApp();
}

CQTR_MainFrame* frame() {
    return app().m_mainFrame;
}

wxDocManager* doc_manager() {
    return app().m_docManager;
}

CQTR_DocCategorical* document() {
    return dynamic_cast<CQTR_DocCategorical*>(doc_manager()->GetCurrentDocument());
}

CQTR_ViewCategorical* view() {
    auto* doc = document();
    return doc ? dynamic_cast<CQTR_ViewCategorical*>(doc->GetFirstView()) : nullptr;
}

void close_all() {
    for (auto* doc : doc_manager()->GetDocumentsVector())
        doc->Modify(false);
    doc_manager()->CloseDocuments(true);
    wait_until([] { return doc_manager()->GetDocumentsVector().empty(); }, 5);
}

wxWindow* find_named(wxString const& name, wxWindow* root) {
    if (!root)
        root = frame();
    if (root->GetName() == name)
        return root;
    for (auto* child : root->GetChildren())
        if (auto* found = find_named(name, child))
            return found;
    return nullptr;
}

std::string scratch_dir() {
    auto const* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    auto const dir = std::filesystem::path(QTR_BINARY_DIR) / "test-scratch" / "gui" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

int run_command(std::string const& command) {
    int const status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

std::string quoted(std::string const& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

} // namespace

std::string make_model(std::string const& path, std::vector<std::string> const& args) {
    std::string command = quoted(QTR_MAKE_MODEL) + " " + quoted(path);
    for (auto const& arg : args)
        command += " " + quoted(arg);
    EXPECT_EQ(0, run_command(command + " 2>/dev/null")) << command;
    return path;
}

std::string read_file(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string sqlite_dump(std::string const& path) {
    std::string command = "sqlite3 " + quoted(path) + " .dump";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        std::size_t n;
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            out.append(buffer.data(), n);
        pclose(pipe);
    }
    return out;
}

wxString activity_log() {
    auto* text = dynamic_cast<wxTextCtrl*>(find_named("ID_TEXTCTRL_LOGGER"));
    return text ? text->GetValue() : wxString();
}

void GuiTest::SetUp() {
    program_log().records.clear();
}

void GuiTest::TearDown() {
    close_all();
}

} // namespace gui_test
