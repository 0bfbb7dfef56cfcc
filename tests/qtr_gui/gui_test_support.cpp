/*
 * Drives the running program with simulated pointer and key input, and checks what came of it.
 * Everything that has to wait goes through one polling loop, which keeps the event loop turning
 * until a condition holds or the time is up. Input on a control follows a fixed order: bring it
 * into view, wait until it stands still, work out its point on screen, then click or type. Window
 * placement is asked of the X server itself over a separate connection. Around this sit helpers
 * that make scratch folders and model files, run shell commands and read results back. After each
 * test the open documents are closed.
 */
#include "gui_test_support.h"

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/window.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gui_test {

// The condition is tested before the clock, so one that already holds gives true even with zero
// seconds, and `done` runs at least once. It is called over and over and should be cheap and free
// of side effects that must happen only once.
bool wait_until(std::function<bool()> const& done, double seconds) {
    auto const end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // True makes a nested yield return quietly instead of asserting, so a wait may also run
        // from a handler that was itself reached through a yield.
        wxTheApp->Yield(true);
        // Yield holds back the log; the idle step flushes what other threads logged.
        wxTheApp->ProcessIdle();
        // Blocks up to 10 ms for the next event, which keeps the polling from spinning; without an
        // active loop the step is skipped.
        if (auto* loop = wxEventLoopBase::GetActive())
            loop->DispatchTimeout(10);
    }
    return true;
}

// The condition can't hold, so this runs for the full time; the false it gets back carries no
// meaning.
void settle(double seconds) {
    wait_until([] { return false; }, seconds);
}

// The timer belongs to no window: it lives on the heap and is freed by its own handler after
// firing once. Whatever `what` captures must still be valid then.
void later(int milliseconds, std::function<void()> what) {
    auto* timer = new wxTimer;
    timer->Bind(wxEVT_TIMER, [timer, what](wxTimerEvent&) {
        what();
        // Deleting the timer here would destroy the handler that is still running, captures
        // included, so the deletion waits for a later turn of the loop.
        wxTheApp->CallAfter([timer] { delete timer; });
    });
    timer->StartOnce(milliseconds);
}

void file_menu_by_keys(char mnemonic) {
    // Simulated keys go to whichever window has the keyboard, so the frame is brought forward and
    // given a moment to take it.
    frame()->Raise();
    frame()->SetFocus();
    settle(0.2);
    wxUIActionSimulator simulator;
    simulator.Char('f', wxMOD_ALT);
    // The menu needs time to open; a mnemonic sent too early would not reach it.
    settle(0.3);
    simulator.Char(mnemonic);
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

// Null when there is no current document or when it is of another type.
CQTR_DocCategorical* document() {
    return dynamic_cast<CQTR_DocCategorical*>(doc_manager()->GetCurrentDocument());
}

// Null without a document or a view of this type, so callers should check before use.
CQTR_ViewCategorical* view() {
    auto* doc = document();
    return doc ? dynamic_cast<CQTR_ViewCategorical*>(doc->GetFirstView()) : nullptr;
}

// Clearing the modified flag and the unsaved runs comes first, so that closing finds nothing left
// to ask about. The wait ends after five seconds at the latest and its outcome is not reported.
void close_all() {
    for (auto* doc : doc_manager()->GetDocumentsVector()) {
        doc->Modify(false);
        if (auto* categorical = dynamic_cast<CQTR_DocCategorical*>(doc))
            categorical->discard_UnsavedRuns();
    }
    doc_manager()->CloseDocuments(true);
    wait_until([] { return doc_manager()->GetDocumentsVector().empty(); }, 5);
}

// Searches depth first, a window before its children, and `root` itself can match. When several
// windows share a name, the first one met in child order wins.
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

// Works only while a test is running, since the folder is named after it. Parameterised tests have
// slashes in their names, which would make nested folders: suite "Severities/LogSeverity" with
// test "Reaches/severity_2" becomes "Severities_LogSeverity.Reaches_severity_2".
std::string scratch_dir() {
    auto const* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    auto const dir = std::filesystem::path(QTR_BINARY_DIR) / "test-scratch" / "gui" / name;
    // A second call within the same test empties the folder again, so keep the returned path
    // rather than asking twice.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// The line goes through the shell, so arguments with spaces or quotes need quoting first. A
// command that was ended by a signal gives -1 instead of an exit status.
int run_command(std::string const& command) {
    int const status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool page_picture(wxWindow* window, std::string const& name) {
    std::filesystem::create_directories(QTR_GUI_OUTPUT_DIR);
    wxRect const r = window->GetScreenRect();
    std::string const path = std::string(QTR_GUI_OUTPUT_DIR) + "/" + name + ".png";
    // The crop is written as WIDTHxHEIGHT+X+Y in screen pixels: a window of 800 by 600 at 40,60
    // gives "800x600+40+60".
    std::string const crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                             std::to_string(r.x) + "+" + std::to_string(r.y);
    if (run_command("import -silent -window root -crop " + crop + " '" + path + "'") != 0)
        return false;
    // The handler is added only if none is registered; wxImage takes ownership of it.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage picture;
    return picture.LoadFile(path, wxBITMAP_TYPE_PNG) && picture.GetWidth() == r.width &&
           picture.GetHeight() == r.height;
}

namespace {

// Wraps text as one shell word. Nothing can be escaped inside single quotes, so each quote closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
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
    // A failure is recorded but does not stop the caller, which gets the path even if no file was
    // made. The tool's error output is dropped; the message holds the command so that it can be
    // run by hand.
    EXPECT_EQ(0, run_command(command + " 2>/dev/null")) << command;
    return path;
}

// Bytes come back unchanged because of the binary mode. A file that can't be opened gives an empty
// string, the same as an empty file.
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
        // Appends exactly the bytes read, so the buffer needs no terminator; zero means end of
        // output or a read error.
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            out.append(buffer.data(), n);
        pclose(pipe);
    }
    return out;
}

// Empty when no such text control exists yet, which lets a test poll it before the page is there.
wxString activity_log() {
    auto* text = dynamic_cast<wxTextCtrl*>(find_named("ID_TEXTCTRL_LOGGER"));
    return text ? text->GetValue() : wxString();
}

namespace {

// Finds the nearest scrolled parent. The search starts above the control, so a control that
// scrolls by itself is not taken for its own container, and it stops at the top-level window.
wxScrolledWindow* scrolled_Above(wxWindow* control) {
    for (wxWindow* w = control->GetParent(); w && !w->IsTopLevel(); w = w->GetParent())
        if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(w))
            return scrolled;
    return nullptr;
}

// The control's place in the client area of `above`, one of its parents.
wxPoint offset_In(wxWindow* control, wxWindow* above) {
    // Positions are relative to the direct parent, so they are added up level by level: a control
    // at 10,20 in a panel at 5,100 lies at 15,120.
    wxPoint at;
    for (wxWindow* w = control; w && w != above; w = w->GetParent())
        at += w->GetPosition();
    return at;
}

std::string describe(wxWindow* control) {
    return control->GetName().ToStdString() + " \"" + control->GetLabel().ToStdString() + "\"";
}

// Notes the command events a control raises, then lets them go on to the page.
class EventCatcher : public wxEvtHandler {
public:
    explicit EventCatcher(wxWindow* control) : m_Control(control) {
        for (auto const& type : types())
            control->Bind(type, &EventCatcher::on_Event, this);
    }
    // A click may destroy the control while the catcher lives; the weak reference is then null and
    // nothing is unbound from a dead window.
    ~EventCatcher() override {
        if (m_Control)
            for (auto const& type : types())
                m_Control->Unbind(type, &EventCatcher::on_Event, this);
    }
    int seen = 0;

private:
    void on_Event(wxCommandEvent& event) {
        ++seen;
        event.Skip();
    }
    // Binding and unbinding both walk this list, so they stay matched. A control that answers with
    // some other event counts as silent.
    static std::vector<wxEventTypeTag<wxCommandEvent>> types() {
        return {wxEVT_BUTTON, wxEVT_CHECKBOX, wxEVT_RADIOBUTTON, wxEVT_TOGGLEBUTTON};
    }
    wxWeakRef<wxWindow> m_Control;
};

// Waits until the control is shown in a placed window and has stood still; fails the test
// otherwise.
bool settle_On(wxWindow* control) {
    // The watch wants fifteen polls in a row that match the one before. With the 10 ms sleep in
    // each, that is at least 150 ms of stillness.
    SettleWatch watch;
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(control));
    std::string missing;
    bool const still = wait_until(
        [&] {
            wxMilliSleep(10);
            // Kept outside the lambda so that the failure message can name the last obstacle.
            missing = top ? not_placed(*top) : std::string();
            return watch.settled(on_screen(control), control->IsShownOnScreen() && missing.empty());
        },
        30);
    EXPECT_TRUE(still) << describe(control) << " was not shown still on screen"
                       << (missing.empty() ? std::string() : ": its window is " + missing);
    return still;
}

// Moves the pointer and waits until the server has it there.
void point_At(wxPoint const& at) {
    wxUIActionSimulator().MouseMove(at);
    wait_until([&] { return wxGetMousePosition() == at; }, 2);
    // Lets the toolkit handle the pointer's motion before a click follows.
    settle(0.05);
}

} // namespace

void reveal(wxWindow* control) {
    // Every book above the control on the page that holds it. The tabs are not clicked:
    // GTK gives no place for a tab, so the book is turned as its own click would turn it.
    for (wxWindow* w = control; w && !w->IsTopLevel(); w = w->GetParent())
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(w->GetParent())) {
            // A child of the book that isn't one of its pages gives wxNOT_FOUND and is passed
            // over. A page already in front is left alone, so no needless page change is raised.
            int const index = book->FindPage(w);
            if (index != wxNOT_FOUND && book->GetSelection() != index)
                book->SetSelection(index);
        }
    // This is the control's own flag; a hidden parent shows up only in the wait below.
    if (!control->IsShown()) {
        ADD_FAILURE() << describe(control) << " is hidden: no user can reach it";
        return;
    }
    EXPECT_TRUE(wait_until([&] { return control->IsShownOnScreen(); })) << describe(control);
    if (wxScrolledWindow* scrolled = scrolled_Above(control)) {
        // The place within the whole scrolled content, which does not depend on how far it is
        // scrolled now.
        wxPoint const at = scrolled->CalcUnscrolledPosition(offset_In(control, scrolled));
        // A direction that does not scroll reports zero pixels per unit; raising it to 1 protects
        // the divisions below.
        int ux = 1, uy = 1;
        scrolled->GetScrollPixelsPerUnit(&ux, &uy);
        ux = std::max(1, ux);
        uy = std::max(1, uy);
        // Across only when the control does not fit where it is, so that pictures of a
        // page keep their left edge.
        int x = scrolled->GetViewStart().x;
        // With at.x 500, view start 10 and 10 pixels per unit, left is 400. A control 80 wide then
        // ends at 480, past a client width of 450, so x becomes 470 / 10 = 47 and the control
        // lands 30 pixels from the edge.
        int const left = at.x - x * ux;
        if (left < 0 || left + control->GetSize().x > scrolled->GetClientSize().x)
            x = std::max(0, at.x - 30) / ux;
        scrolled->Scroll(x, std::max(0, at.y - 30) / uy);
        scrolled->Refresh();
        scrolled->Update();
        // The children reach their new places a little later.
        EXPECT_TRUE(wait_until([&] {
            // The start is read back because scrolling stops at the end of the content and may
            // fall short of what was asked.
            wxPoint const start = scrolled->GetViewStart();
            return offset_In(control, scrolled) ==
                   wxPoint(at.x - start.x * ux, at.y - start.y * uy);
        })) << describe(control);
    }
}

// The scrolled window itself does not move when its content scrolls, so its origin is a firm base
// for the sum.
wxRect on_screen(wxWindow* control) {
    wxScrolledWindow* scrolled = scrolled_Above(control);
    if (!scrolled)
        return control->GetScreenRect();
    return wxRect(scrolled->ClientToScreen(offset_In(control, scrolled)), control->GetSize());
}

bool click_on(wxWindow* control, std::function<bool()> const& done) {
    if (!control) {
        ADD_FAILURE() << "no control to click";
        return false;
    }
    // The click may close the control's window, so the control must not be touched afterwards
    // without asking this first.
    wxWeakRef<wxWindow> alive(control);
    auto* radio = dynamic_cast<wxRadioButton*>(control);
    bool const indicator = radio || dynamic_cast<wxCheckBox*>(control);
    // A disabled control takes the click without an event, a radio already on may raise one.
    bool const quiet = (radio && radio->GetValue()) || !control->IsEnabled();
    reveal(control);
    if (!settle_On(control))
        return false;
    wxRect const r = on_screen(control);
    // A box or radio 200 wide is clicked 8 pixels in, one 10 wide at 5, while a button 200 wide is
    // clicked at 100.
    wxPoint const at(r.x + (indicator ? std::min(8, r.width / 2) : r.width / 2),
                     r.y + r.height / 2);
    wxWindow* scrolled = scrolled_Above(control);
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(control));
    // A point outside the frame or the visible part of the scrolled window would send the click to
    // something else.
    if ((top && !frame_rect(*top).Contains(at)) ||
        (scrolled &&
         !wxRect(scrolled->ClientToScreen(wxPoint()), scrolled->GetClientSize()).Contains(at))) {
        ADD_FAILURE() << describe(control) << " at " << at.x << "," << at.y
                      << " is outside its window";
        return false;
    }
    // Made only after the control was revealed, so that events raised on the way there are not
    // counted.
    EventCatcher catcher(control);
    // A click lost to a busy server raises nothing and is made again.
    for (int attempt = 0; attempt < 3 && !catcher.seen; ++attempt) {
        point_At(at);
        wxUIActionSimulator().MouseClick();
        // No event is expected here, so one click and a short pause must do; repeating would prove
        // nothing.
        if (quiet) {
            settle(0.3);
            break;
        }
        wait_until([&] { return catcher.seen > 0; }, 8);
    }
    // Without the control only `done` can be judged; this has to come before any use of `control`
    // or `radio`.
    if (!alive)
        return done ? wait_until(done) : true;
    if (quiet) {
        if (radio)
            EXPECT_TRUE(radio->GetValue()) << describe(control) << " went off on a click";
        else
            EXPECT_EQ(0, catcher.seen) << describe(control) << " is disabled and took a click";
    } else if (!catcher.seen) {
        ADD_FAILURE() << "a click on " << describe(control) << " at " << at.x << "," << at.y
                      << " raised no event";
        return false;
    }
    if (done && !wait_until(done)) {
        ADD_FAILURE() << "a click on " << describe(control) << " did not have its effect";
        return false;
    }
    return true;
}

// Unlike in click_on, `done` is required: calling an empty std::function throws.
bool type_into(wxWindow* field, wxString const& text, std::function<bool()> const& done) {
    reveal(field);
    if (!settle_On(field))
        return false;
    wxRect const r = on_screen(field);
    point_At(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    wxUIActionSimulator simulator;
    simulator.MouseClick();
    // The keys go to whatever has the focus, so typing starts only once the field is known to have
    // it.
    if (!wait_until([&] { return wxWindow::FindFocus() == field; }, 5)) {
        ADD_FAILURE() << describe(field) << " took no focus on a click";
        return false;
    }
    simulator.Char('a', wxMOD_CONTROL);
    settle(0.1);
    simulator.Text(text.utf8_str());
    if (!wait_until(done)) {
        ADD_FAILURE() << "typing \"" << text << "\" into " << describe(field)
                      << " did not have its effect";
        return false;
    }
    return true;
}

namespace {

// The toolkit's headers are not part of the build: the two calls that give a window's X
// id are looked up in the loaded toolkit.
unsigned long x_Id(wxTopLevelWindow& window) {
    using WidgetWindow = GdkWindow* (*)(GtkWidget*);
    using WindowId = unsigned long (*)(GdkWindow*);
    // Looked up once and kept for the run. A missing function, or a window not yet realised, ends
    // in 0, which not_placed reports as no X window yet.
    static auto const widget_window =
        reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static auto const window_id =
        reinterpret_cast<WindowId>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    if (!widget_window || !window_id || !window.GetHandle())
        return 0;
    GdkWindow* gdk = widget_window(window.GetHandle());
    return gdk ? window_id(gdk) : 0;
}

// A connection of the tests' own, so that the answers are the server's, not what the
// toolkit has taken in so far.
Display* x_Display() {
    // Opened on first use and kept open. A failed attempt is kept too, so later calls also get
    // null.
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

} // namespace

// Each check relies on the ones before it, and the first that fails gives the reason. `frame` is
// written only when the answer is empty.
std::string not_placed(wxTopLevelWindow& window, wxRect* frame) {
    if (!window.IsShownOnScreen())
        return "not shown";
    Display* display = x_Display();
    if (!display)
        return "no connection to the X server";
    Window const id = x_Id(window);
    if (!id)
        return "no X window yet";
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, id, &attributes))
        return "no X window";
    if (attributes.map_state != IsViewable)
        return "not mapped yet";
    // Only the parent is of interest, but the list of children is allocated by Xlib and must be
    // freed.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, id, &root, &parent, &children, &count))
        return "no X window";
    if (children)
        XFree(children);
    if (parent == root)
        return "not in a frame of the window manager yet";
    // The frame's borders around the window, left, right, top, bottom.
    Atom const extents_atom = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long extents[4] = {};
    // A missing property also returns Success, with no type and no items, so type, format and
    // count are checked before the data is read.
    bool const has_extents = XGetWindowProperty(display, id, extents_atom, 0, 4, False, XA_CARDINAL,
                                                &type, &format, &items, &after, &data) == Success &&
                             type == XA_CARDINAL && format == 32 && items == 4;
    // Xlib hands out 32-bit items as an array of C longs, even where a long has 64 bits.
    if (has_extents)
        for (int i = 0; i < 4; ++i)
            extents[i] = reinterpret_cast<long*>(data)[i];
    if (data)
        XFree(data);
    if (!has_extents)
        return "without frame extents from the window manager yet";
    // A dialog of our own laid out by its sizer can be refitted once shown: the server has
    // the new size only when the window manager has granted it.
    wxSize const size(attributes.width, attributes.height);
    if (dynamic_cast<wxDialog*>(&window) && window.GetSizer() && size != window.GetClientSize())
        return "sized " + std::to_string(size.x) + "x" + std::to_string(size.y) +
               " by the server, not yet " + std::to_string(window.GetClientSize().x) + "x" +
               std::to_string(window.GetClientSize().y);
    int x = 0, y = 0;
    Window child = 0;
    // The window's own attributes give its place relative to its parent, the frame, so its corner
    // is translated to root coordinates instead.
    XTranslateCoordinates(display, id, root, 0, 0, &x, &y, &child);
    // A window of 400 by 300 at 105,130 with extents 5, 5, 30, 5 gives a frame at 100,100 of 410
    // by 335.
    wxRect const server(x - static_cast<int>(extents[0]), y - static_cast<int>(extents[2]),
                        attributes.width + static_cast<int>(extents[0] + extents[1]),
                        attributes.height + static_cast<int>(extents[2] + extents[3]));
    if (frame)
        *frame = server;
    return {};
}

wxRect frame_rect(wxTopLevelWindow& window) {
    wxRect frame;
    return not_placed(window, &frame).empty() ? frame : window.GetScreenRect();
}

void GuiTest::SetUp() {
    // The log target outlives the tests, so lines from earlier ones are dropped here.
    program_log().records.clear();
}

void GuiTest::TearDown() {
    close_all();
}

} // namespace gui_test
