/*
 * Drives the metric pages through the real frame and prepares and reads runs of the command-line
 * program to compare with. A row of the page table leads to a window, which is brought to the
 * front before its controls are looked up and clicked with the simulated pointer. What the clicks
 * did is read back from the model as sets of identifiers. For a run, a small grid and its tables
 * are written to a folder, the same folder supplies the model arguments, and the program works
 * inside it. Its results are then read as text or through sqlite3.
 */
#include "metric_pages_support.h"

#include "qtr_gui/app/main_frame.h"
#include "support/run_program.h"

#include "core/metrics/metrics.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace metric_pages {

using namespace gui_test;

// Built once, so references to its rows stay valid for the whole program. The box counts add up to
// 75 for patch, 109 for class and 116 for landscape, and have to follow any change in the metrics
// a page offers.
std::vector<PageInfo> const& pages() {
    static std::vector<PageInfo> const all{
        {"ID_CPNL_PATCH_AREA_EDGE", qtr::ML_PATCH, 0, 15},
        {"ID_CPNL_PATCH_SHAPE", qtr::ML_PATCH, 1, 25},
        {"ID_CPNL_PATCH_CORE_AREA", qtr::ML_PATCH, 2, 15},
        {"ID_CPNL_PATCH_CONTRAST", qtr::ML_PATCH, 3, 5},
        {"ID_CPNL_PATCH_AGGREGATION", qtr::ML_PATCH, 4, 15},
        {"ID_CPNL_CLASS_AREA_EDGE", qtr::ML_CLASS, 0, 17},
        {"ID_CPNL_CLASS_SHAPE", qtr::ML_CLASS, 1, 31},
        {"ID_CPNL_CLASS_CORE_AREA", qtr::ML_CLASS, 2, 22},
        {"ID_CPNL_CLASS_CONTRAST", qtr::ML_CLASS, 3, 8},
        {"ID_CPNL_CLASS_AGGREGATION", qtr::ML_CLASS, 4, 31},
        {"ID_CPNL_LANDSCAPE_AREA_EDGE", qtr::ML_LANDSCAPE, 0, 16},
        {"ID_CPNL_LANDSCAPE_SHAPE", qtr::ML_LANDSCAPE, 1, 31},
        {"ID_CPNL_LANDSCAPE_CORE_AREA", qtr::ML_LANDSCAPE, 2, 22},
        {"ID_CPNL_LANDSCAPE_CONTRAST", qtr::ML_LANDSCAPE, 3, 8},
        {"ID_CPNL_LANDSCAPE_AGGREGATION", qtr::ML_LANDSCAPE, 4, 30},
        {"ID_CPNL_LANDSCAPE_DIVERSITY", qtr::ML_LANDSCAPE, 5, 9},
    };
    return all;
}

wxWindow* find_page(PageInfo const& page) {
    return find_named(page.name);
}

// Answers null when the page does not exist, is not at its stated tab or does not appear in time,
// so callers should check before using it.
wxWindow* show_page(PageInfo const& page) {
    int const command = page.level == qtr::ML_PATCH   ? ID_CHOOSE_PATCH_METRICS
                        : page.level == qtr::ML_CLASS ? ID_CHOOSE_CLASS_METRICS
                                                      : ID_CHOOSE_LANDSCAPE_METRICS;
    wxCommandEvent choose(wxEVT_MENU, command);
    choose.SetEventObject(frame());
    // Handled before the call returns, so the notebook of the level has been chosen when the tab
    // is selected below.
    frame()->ProcessWindowEvent(choose);
    wxWindow* window = find_page(page);
    if (!window)
        return nullptr;
    auto* book = dynamic_cast<wxNotebook*>(window->GetParent());
    // A wrong tab in the table would bring another page to the front, and the wait for this one
    // would run out; the comparison finds that at once.
    if (!book || book->GetPage(static_cast<std::size_t>(page.tab)) != window)
        return nullptr;
    book->SetSelection(static_cast<std::size_t>(page.tab));
    if (!wait_until([&] { return window->IsShownOnScreen(); }))
        return nullptr;
    settle(0.2);
    return window;
}

namespace {

// Goes through the whole tree below root, each control before its own children, and adds to what
// out already holds. Root itself is not considered. Visibility plays no part, so hidden controls
// are found too.
template <class Control> void collect(wxWindow* root, std::vector<Control*>& out) {
    for (auto* child : root->GetChildren()) {
        if (auto* control = dynamic_cast<Control*>(child))
            out.push_back(control);
        collect(child, out);
    }
}

// The nearest scrolled window around the control, or null if it stands in none; real_click then
// clicks it where it is.
wxScrolledWindow* scroller_of(wxWindow* control) {
    for (wxWindow* w = control->GetParent(); w; w = w->GetParent())
        if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(w))
            return scrolled;
    return nullptr;
}

} // namespace

std::vector<wxCheckBox*> boxes_of(wxWindow* page) {
    std::vector<wxCheckBox*> out;
    collect(page, out);
    return out;
}

std::vector<wxStaticText*> texts_of(wxWindow* page) {
    std::vector<wxStaticText*> out;
    collect(page, out);
    return out;
}

wxButton* button_of(wxWindow* page, wxString const& name) {
    return dynamic_cast<wxButton*>(find_named(name, page));
}

// A prefix is enough because the end of a sentence changes with its value: "Search radius is"
// finds both the unknown radius and 30.00.
wxStaticText* text_of(wxWindow* page, wxString const& prefix) {
    for (auto* text : texts_of(page))
        if (text->GetLabel().StartsWith(prefix))
            return text;
    return nullptr;
}

// Meant for check boxes and buttons only, as it counts the commands of these two.
void real_click(wxWindow* control) {
    if (auto* scrolled = scroller_of(control)) {
        wxRect const view = scrolled->GetScreenRect();
        wxRect const at = control->GetScreenRect();
        // A control wholly in view is left where it is, so a series of clicks does not scroll the
        // page needlessly.
        if (!view.Contains(at)) {
            // Scroll units are pixels on every page.
            wxPoint const origin =
                scrolled->CalcUnscrolledPosition(scrolled->ScreenToClient(at.GetPosition()));
            // Puts the control 10 pixels from the top left of the view, but never scrolls before
            // the start: a control at 5, 480 on the page gives 0, 470.
            scrolled->Scroll(std::max(0, origin.x - 10), std::max(0, origin.y - 10));
            settle(0.1);
        }
    }
    // The click counts once the control has sent its command; under load that may take a
    // while, and a click the server dropped is made again.
    struct Counter : wxEvtHandler {
        int sent = 0;
        void on_Command(wxCommandEvent& event) {
            // The event is skipped after counting so that the page's own handler still receives
            // it; otherwise the click would be counted but have no effect.
            ++sent;
            event.Skip();
        }
    } counter;
    bool const box = dynamic_cast<wxCheckBox*>(control) != nullptr;
    if (box)
        control->Bind(wxEVT_CHECKBOX, &Counter::on_Command, &counter);
    else
        control->Bind(wxEVT_BUTTON, &Counter::on_Command, &counter);
    // The second click is made only if no command came during the wait. If the first one was
    // merely late, both are counted and the check at the end fails, which matters because two
    // clicks would put a check box back as it was.
    for (int attempt = 0; attempt < 2 && counter.sent == 0; ++attempt) {
        click(control);
        wait_until([&] { return counter.sent > 0; }, 5);
    }
    // The counter lives on the stack, so it has to be detached before the function returns, or the
    // control's next command would reach a dead object.
    if (box)
        control->Unbind(wxEVT_CHECKBOX, &Counter::on_Command, &counter);
    else
        control->Unbind(wxEVT_BUTTON, &Counter::on_Command, &counter);
    EXPECT_EQ(1, counter.sent) << control->GetName();
}

void press(wxWindow* page, char const* button_name) {
    wxButton* button = button_of(page, button_name);
    // Reports a missing button without ending the caller's test; the click is then left out.
    EXPECT_NE(nullptr, button) << button_name << " on " << page->GetName();
    if (button)
        real_click(button);
}

std::set<int> selected(qtr::IModel_CAT& model) {
    std::set<int> out;
    static auto const metrics = qtr::Mk_Metrics();
    for (int id : metrics->get_IDS()) {
        // Reset for each identifier, so one whose status the model does not fill in counts as not
        // selected.
        bool on = false;
        model.GetMetricStatus(id, on);
        if (on)
            out.insert(id);
    }
    return out;
}

// Gives the same kind of set as selected(), so the two can be compared directly after a page's
// buttons are pressed.
std::set<int> catalogue(qtr::enumMetricLevel level) {
    auto const metrics = qtr::Mk_Metrics();
    std::set<int> out;
    for (int id : metrics->get_IDS())
        if (metrics->get_ByIDX(id)->get_Level() == level)
            out.insert(id);
    return out;
}

namespace {

// Binary mode keeps the line ends as written. The stream is a temporary that closes at the end of
// the statement, so the file is complete on return.
void write_file(std::string const& path, std::string const& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string square_table(char const* same, char const* other) {
    std::string text = "QSQ_TABLE\nCLASS_LIST_NUMERIC(1, 2, 3)\n";
    for (int a = 1; a <= 3; ++a)
        for (int b = 1; b <= 3; ++b)
            text += std::string(a == b ? same : other) + (b == 3 ? "\n" : ", ");
    return text;
}

} // namespace

// The folder must exist already, since opening a file does not create it.
RunFolder make_run_folder(std::string const& dir) {
    // Three classes in blocks and stripes, with a few no-data cells.
    std::string grid;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            // Rows 0 and 1 hold 999 in columns 13 to 15, six cells in all. Elsewhere, blocks of 4
            // rows by 5 columns whose indices add up to a multiple of 3 are class 1, and the rest
            // is diagonal stripes. Cell 4, 10 gives 1 + 2 = 3, so class 1; cell 5, 7 gives 1 + 1 =
            // 2, then 12 % 7 = 5, so class 3.
            int const value = r < 2 && c > 12 ? 999
                                              : ((r / 4 + c / 5) % 3 == 0 ? 1
                                                 : (r + c) % 7 < 3        ? 2
                                                                          : 3);
            grid += std::to_string(value) + " ";
        }
        grid += "\n";
    }
    write_file(dir + "/land.asc", grid);
    // The no-data value and the size repeat those of the grid above and must change with it. The
    // grid is named without a folder, which is why run_cmd starts the program in this one.
    write_file(dir + "/grids.qbt", "land.asc, 10, 999, 16, 16, IDF_ASCII\n");
    write_file(dir + "/descriptors.qcd", "QCD_TABLE\nID, Name, Enabled, IsBackground\n"
                                         "1, one, true, false\n2, two, true, false\n"
                                         "3, three, true, false\n");
    // A class has no contrast with itself but full similarity, so the two diagonals are 0 and 1.
    write_file(dir + "/contrast.qsq", square_table("0", "0.5"));
    write_file(dir + "/similarity.qsq", square_table("1", "0.3"));
    return {dir, dir + "/grids.qbt"};
}

std::vector<std::string> RunFolder::model_args(double radius, double threshold, int edge_share,
                                               int max_classes) const {
    // Stream output keeps numbers short: 30 becomes "30", where std::to_string would give
    // "30.000000". It keeps six significant digits, so 1234.5678 becomes "1234.57".
    auto number = [](double v) {
        std::ostringstream out;
        out << v;
        return out.str();
    };
    return {"--numeric", "pclSEARCH_RADIUS=" + number(radius),
            "--numeric", "clTHRESHOLD_DISTANCE=" + number(threshold),
            "--numeric", "clBGND_PART_EDGE_VAL=" + std::to_string(edge_share),
            "--numeric", "lMAX_CLASS_NUMBER=" + std::to_string(max_classes),
            "--numeric", "pclEDGE_DEPTH_FIXED_VAL=10",
            "--option",  "pclEDGE_DEPTH_FIXED_USE=1",
            "--string",  "pclTABLE_PATH_CLASS_DESCRIPTORS=" + dir + "/descriptors.qcd",
            "--string",  "pclTABLE_PATH_EDGE_CONTRAST=" + dir + "/contrast.qsq",
            "--string",  "pclTABLE_PATH_SIMILARITY=" + dir + "/similarity.qsq"};
}

std::string run_cmd(RunFolder const& folder, std::string const& model, std::string const& base) {
    qtr_test::RunOptions in_dir;
    // A relative output base therefore also ends up in the run folder.
    in_dir.cwd = folder.dir;
    auto const run = qtr_test::run_Program(QTR_CMD_PROGRAM,
                                           {"-m", model, "-b", folder.batch, "-o", base}, in_dir);
    // A failed run answers its exit code and both outputs, so a test that expects an empty string
    // prints the reason.
    return run.exit_code == 0
               ? std::string()
               : "qtr_cmd exit " + std::to_string(run.exit_code) + "\n" + run.out + run.err;
}

// A file that cannot be opened gives an empty list. A blank field between commas stays as an empty
// string, so the positions of the columns hold: "a, , b" gives three fields.
std::vector<std::string> header_of(std::string const& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> out;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) {
        auto const first = field.find_first_not_of(' ');
        auto const last = field.find_last_not_of(' ');
        // For " AREA " the first letter is at 1 and the last at 4, so four characters are kept. A
        // field of blanks has neither position and is handled before the subtraction.
        out.push_back(first == std::string::npos ? std::string()
                                                 : field.substr(first, last - first + 1));
    }
    return out;
}

std::vector<std::string> sql_rows(std::string const& path, std::string const& query) {
    // The shell sees the path in single quotes and the query in double ones, so text values inside
    // the query are written with single quotes.
    std::string const command = "sqlite3 '" + path + "' \"" + query + "\"";
    std::vector<std::string> out;
    // An empty answer stands both for a query without rows and for a command that could not be
    // started.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer;
        std::string text;
        std::size_t n;
        // A block may end in the middle of a row, so the output is gathered whole before it is
        // split into lines.
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            text.append(buffer.data(), n);
        pclose(pipe);
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line))
            out.push_back(line);
    }
    return out;
}

} // namespace metric_pages
