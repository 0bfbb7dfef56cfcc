// The main frame: start-up geometry, the logo, the menu, tool and window tables, the
// commands without a document, the web pages and the recent files.

#include "gui_test_support.h"

#include "qtr_gui/app/gui_services.h"
#include "qtr_gui/app/pictures.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/filehistory.h>
#include <wx/statbmp.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <set>

namespace {

using namespace gui_test;

class MainFrame : public GuiTest {};

// The pixels of a bitmap as 24-bit colours.
std::vector<unsigned char> rgb_of(wxBitmap const& bitmap) {
    // wxImage keeps its colours as packed RGB triples and any alpha in a separate plane, so the
    // copy holds three bytes a pixel, 3072 for a 32 by 32 picture, and transparency takes no part
    // in a comparison.
    wxImage const image = bitmap.ConvertToImage();
    return std::vector<unsigned char>(image.GetData(),
                                      image.GetData() + image.GetWidth() * image.GetHeight() * 3);
}

// The rectangle is in screen coordinates. The pixels come from the screen itself and not from a
// window, so anything lying on top of the wanted area is copied too; callers bring the frame to
// the front first.
wxBitmap grab_screen(wxRect const& rect) {
    wxBitmap shot(rect.width, rect.height, 24);
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    // The bitmap has to be released from the memory DC before it is returned, since a bitmap still
    // selected into a DC must not be used elsewhere.
    memory.SelectObject(wxNullBitmap);
    return shot;
}

// The folder is made on demand, and an existing one is no error, so callers can save to the
// returned path at once.
std::string output_path(std::string const& name) {
    std::filesystem::create_directories(QTR_GUI_OUTPUT_DIR);
    return std::string(QTR_GUI_OUTPUT_DIR) + "/" + name;
}

TEST_F(MainFrame, StartsMaximisedToTheWorkAreaWithTheStartUpTitle) {
    auto* f = frame();
    EXPECT_EQ("Quiltra 5.2.930[x64]", f->GetTitle());
    EXPECT_TRUE(f->IsMaximized());
    EXPECT_EQ(nullptr, document());
    wxRect const work = wxDisplay(f).GetClientArea();
    // Decorations vary, so the client area is what must fit the work area.
    wxRect const client(f->ClientToScreen(wxPoint(0, 0)), f->GetClientSize());
    EXPECT_TRUE(work.Contains(client))
        << "client " << client.x << "," << client.y << " " << client.width << "x" << client.height;
    // The width must match exactly, but the height only roughly: what lies outside the client
    // area, such as the title bar and the menu, may take up to 149 pixels. With a work area 1040
    // high the client area must be at least 891.
    EXPECT_EQ(work.width, client.width);
    EXPECT_GT(client.height, work.height - 150);
}

TEST_F(MainFrame, ShowsTheLogoAtTheLowerEdgeTwentyPixelsFromTheRight) {
    // Without a document the frame's child window is the logo. Another kind of window makes the
    // cast null, and the assertion then ends the test before the pointer is used.
    auto* logo = dynamic_cast<wxStaticBitmap*>(frame()->ChildWindow());
    ASSERT_NE(nullptr, logo);
    EXPECT_EQ(wxID_STATIC, logo->GetId());
    wxSize const client = frame()->GetClientSize();
    wxRect const rect = logo->GetRect();
    EXPECT_EQ(wxSize(32, 32), rect.GetSize());
    // GetRight and GetBottom give the last pixel inside the rectangle, hence the 1 added. In a
    // client area 1000 wide the logo starts at 948, its last column is 979, and 980 equals 1000 -
    // 20.
    EXPECT_EQ(client.x - 20, rect.GetRight() + 1);
    EXPECT_EQ(client.y, rect.GetBottom() + 1);

    // The grab reads what is visible, so the frame must be in front and have had time to paint
    // before the pixels are taken.
    frame()->Raise();
    settle(0.3);
    wxRect const on_screen(frame()->ClientToScreen(rect.GetPosition()), rect.GetSize());
    wxBitmap const shot = grab_screen(on_screen);
    // Both pictures are written before the pixels are compared, so they are there to look at when
    // the comparison fails.
    shot.SaveFile(output_path("logo.png"), wxBITMAP_TYPE_PNG);
    grab_screen(wxRect(frame()->ClientToScreen(wxPoint(0, 0)), client))
        .SaveFile(output_path("start.png"), wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(rgb_of(shot) == rgb_of(qtr::picture_Logo()));
}

// A row gives its menu by index in the menu bar but not its place in that menu. The place follows
// from the order of the rows, so a new row must go where its item is shown.
struct MenuRow {
    int menu;
    int id;
    char const* label;
    char const* help;
};

TEST_F(MainFrame, MenusHoldTheirItemsInOrderWithPictures) {
    MenuRow const rows[] = {
        {0, wxID_NEW, "&New", "Creates a new Quiltra analysis"},
        {0, wxID_SEPARATOR, "", ""},
        {0, wxID_OPEN, "&Open", "Opens a Quiltra analysis"},
        {0, wxID_CLOSE, "&Close", "Close the current analysis"},
        {0, wxID_SEPARATOR, "", ""},
        {0, wxID_SAVE, "&Save", "Save the current analysis parameters"},
        {0, wxID_SAVEAS, "Save &As", "Save the currently open analysis under a different name"},
        {0, wxID_SEPARATOR, "", ""},
        {0, wxID_EXIT, "E&xit", "Exit Quiltra"},
        {1, 20301, "Choose patch metrics", ""},
        {1, 20302, "Choose class metrics", ""},
        {1, 20303, "Choose landscape metrics", ""},
        {1, wxID_SEPARATOR, "", ""},
        {1, 20304, "&Run", "Run analysis with the current parameters"},
        {1, wxID_SEPARATOR, "", ""},
        {1, 20305, "View results", "View results"},
        {2, 20311, "&Quiltra Web Site", "Shows the Quiltra website in your favorite browser"},
        {2, wxID_HELP_CONTENTS, "Online &documentation", "Shows the help online contents"},
        {2, wxID_SEPARATOR, "", ""},
        {2, wxID_ABOUT, "&About", "Shows version and copyright information"},
    };
    wxMenuBar* bar = frame()->GetMenuBar();
    // The count is asserted, not just expected, because the lines below fetch menus 0 to 2 by
    // index.
    ASSERT_EQ(3u, bar->GetMenuCount());
    EXPECT_EQ("&File", bar->GetMenuLabel(0));
    EXPECT_EQ("&Analysis", bar->GetMenuLabel(1));
    EXPECT_EQ("&Help", bar->GetMenuLabel(2));
    EXPECT_EQ(frame()->m_fileMenu, bar->GetMenu(0));
    EXPECT_EQ(frame()->m_analysisMenu, bar->GetMenu(1));
    EXPECT_EQ(frame()->m_helpMenu, bar->GetMenu(2));

    // Holds the next unread position of each menu. Each row, separators included, moves its menu
    // on by one, so the counters end at 9, 7 and 4. Comparing them with the item counts at the end
    // catches items that no row describes.
    std::size_t at[3] = {0, 0, 0};
    for (auto const& row : rows) {
        auto const& items = bar->GetMenu(row.menu)->GetMenuItems();
        // A menu that is too short stops the test here, before the index below would run past its
        // items.
        ASSERT_LT(at[row.menu], items.size()) << row.label;
        wxMenuItem const* item = items[at[row.menu]++];
        SCOPED_TRACE(row.label);
        // A separator has no label, help or picture to compare, so its row ends here.
        if (row.id == wxID_SEPARATOR) {
            EXPECT_TRUE(item->IsSeparator());
            continue;
        }
        EXPECT_EQ(row.id, item->GetId());
        // GetItemLabel keeps the ampersand of the access key, so the table has to spell it as
        // well.
        EXPECT_EQ(row.label, item->GetItemLabel());
        EXPECT_EQ(row.help, item->GetHelp());
        EXPECT_EQ(wxITEM_NORMAL, item->GetKind());
        ASSERT_TRUE(item->GetBitmap().IsOk());
        EXPECT_EQ(wxSize(16, 16), item->GetBitmap().GetSize());
    }
    // A first start has no recent files: the File menu ends with Exit.
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(at[m], bar->GetMenu(m)->GetMenuItemCount()) << m;
}

TEST_F(MainFrame, ToolsAndWindowsHaveTheirNamesIdsAndHelp) {
    struct ToolRow {
        int id;
        char const* label;
        char const* short_help;
        char const* long_help;
        // When false, the disabled picture of the tool is left unchecked, as for New.
        bool disabled_picture;
    };
    ToolRow const rows[] = {
        {wxID_NEW, "New", "New file", "Create a new file", false},
        {wxID_OPEN, "Open", "Open file", "Open an existing file", true},
        {wxID_SAVE, "Save", "Save file", "Save the current file", true},
        {wxID_SAVEAS, "Save as", "Save file as", "Save current file under a new name", true},
        {20304, "Run", "Run analysis", "Run the currently loaded analysis", true},
    };
    wxToolBar* bar = frame()->GetToolBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(20000, bar->GetId());
    EXPECT_EQ("ID_TOOLBAR_MAIN", bar->GetName());
    EXPECT_EQ(wxSize(24, 24), bar->GetToolBitmapSize());
    EXPECT_TRUE(bar->HasFlag(wxTB_TEXT));
    // Separators would count as tools here, so five also means that none stands between them. The
    // loop relies on this count when it fetches tools by position.
    ASSERT_EQ(5, bar->GetToolsCount());
    for (std::size_t i = 0; i < 5; ++i) {
        auto const& row = rows[i];
        SCOPED_TRACE(row.label);
        wxToolBarToolBase const* tool = bar->GetToolByPos(static_cast<int>(i));
        EXPECT_EQ(row.id, tool->GetId());
        EXPECT_EQ(row.label, tool->GetLabel());
        EXPECT_EQ(row.short_help, tool->GetShortHelp());
        EXPECT_EQ(row.long_help, tool->GetLongHelp());
        EXPECT_EQ(wxSize(24, 24), tool->GetNormalBitmap().GetSize());
        if (row.disabled_picture) {
            EXPECT_EQ(wxSize(24, 24), tool->GetDisabledBitmap().GetSize());
        }
    }

    wxStatusBar* status = frame()->GetStatusBar();
    ASSERT_NE(nullptr, status);
    EXPECT_EQ(frame()->m_statusBar, status);
    EXPECT_EQ(20310, status->GetId());
    EXPECT_EQ("ID_STATUSBAR_MAIN", status->GetName());
    EXPECT_EQ(2, status->GetFieldsCount());
    EXPECT_EQ(20300, frame()->GetId());
}

TEST_F(MainFrame, PictureResourcesHaveTheirSizesAndAnUnknownNameGivesNone) {
    struct PictureRow {
        char const* name;
        int size;
    };
    PictureRow const rows[] = {
        {"Document - N16.xpm", 16},
        {"Open - N16.xpm", 16},
        {"Close - N16.xpm", 16},
        {"Save - N16.xpm", 16},
        {"Save as - N16.xpm", 16},
        {"Turn off - N16.xpm", 16},
        {"start_From - N16.xpm", 16},
        {"Reports - N16.xpm", 16},
        {"Internet access - N16.xpm", 16},
        {"Help book - N16.xpm", 16},
        {"Info - N16.xpm", 16},
        {"Document - N24.xpm", 24},
        {"Open - N24.xpm", 24},
        {"Open - D24.xpm", 24},
        {"Save - N24.xpm", 24},
        {"Save - D24.xpm", 24},
        {"Save as - N24.xpm", 24},
        {"Save as - D24.xpm", 24},
        {"start_From - N24.xpm", 24},
        {"start_From - D24.xpm", 24},
    };
    for (auto const& row : rows) {
        wxBitmap const picture = CQTR_MainFrame::GetBitmapResource(row.name);
        // An invalid bitmap has no size to ask for, so a failed lookup ends the test and names the
        // picture.
        ASSERT_TRUE(picture.IsOk()) << row.name;
        EXPECT_EQ(wxSize(row.size, row.size), picture.GetSize()) << row.name;
    }
    // A name that is not known gives an invalid bitmap, not a substitute picture, so callers can
    // test the result with IsOk.
    EXPECT_FALSE(CQTR_MainFrame::GetBitmapResource("Nothing - N16.xpm").IsOk());
    EXPECT_EQ(wxSize(600, 397), qtr::picture_Splash().GetSize());
    EXPECT_EQ(wxSize(48, 48), qtr::picture_AppIcon().GetSize());
}

// Moves the pointer along the toolbar until the toolkit says it is over the tool.
bool hover_Tool(wxToolBar* bar, int tool_id) {
    // Stands for no tool. The enter event carries the id of the tool under the pointer and -1 when
    // the pointer leaves the tools.
    int entered = -1;
    auto on_enter = [&](wxCommandEvent& event) {
        entered = event.GetSelection();
        // Skipping passes the event on, so the handlers that normally see it still run.
        event.Skip();
    };
    bar->Bind(wxEVT_TOOL_ENTER, on_enter);
    wxUIActionSimulator sim;
    wxRect const area = bar->GetScreenRect();
    int const y = area.y + area.height / 2;
    // Steps of 10 pixels along the middle of the bar, each waiting up to 0.05 s for the enter
    // event. A bar 200 wide takes at most 20 steps, about a second. The walk stops at the match,
    // which leaves the pointer on the tool for the caller to click.
    for (int x = area.x + 2; x < area.GetRight() && entered != tool_id; x += 10) {
        sim.MouseMove(x, y);
        wait_until([&] { return entered == tool_id; }, 0.05);
    }
    // Unbinding needs the same functor object that was bound, which is why the lambda has a name.
    // It must happen before the return, because the handler writes to a local variable.
    bar->Unbind(wxEVT_TOOL_ENTER, on_enter);
    return entered == tool_id;
}

TEST_F(MainFrame, AnalysisCommandsAndTheRunToolDoNothingWithoutADocument) {
    wxWindow* const logo = frame()->ChildWindow();
    {
        CTestModalHook no_dialog(__FILE__, __LINE__, "no dialog");
        for (int id = 20301; id <= 20305; ++id) {
            wxCommandEvent command(wxEVT_MENU, id);
            command.SetEventObject(frame());
            frame()->ProcessWindowEvent(command);
        }
        // The click below goes wherever the pointer is, so it is only worth making once the
        // pointer is known to be over the Run tool.
        ASSERT_TRUE(hover_Tool(frame()->GetToolBar(), 20304));
        wxUIActionSimulator().MouseClick();
        // The click arrives through the event loop. Waiting inside the block lets it be handled
        // while the hook is still in place.
        settle(0.5);
    }
    EXPECT_EQ(nullptr, document());
    // The same pointer as before shows that no command replaced the logo with another window.
    EXPECT_EQ(logo, frame()->ChildWindow());
    EXPECT_EQ("Quiltra 5.2.930[x64]", frame()->GetTitle());
}

// Global because the opener is a plain function with no place for context. The test clears it
// before use.
std::vector<wxString> g_Opened;
void record_Page(wxString const& url) {
    g_Opened.push_back(url);
}

TEST_F(MainFrame, HelpCommandsOpenTheSiteAndItsDocumentation) {
    g_Opened.clear();
    auto const previous = qtr::set_WebPageOpener(&record_Page);
    for (int id : {20311, int(wxID_HELP_CONTENTS)}) {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(frame());
        frame()->ProcessWindowEvent(command);
    }
    // The earlier opener goes back before the first assertion, since a failing ASSERT returns at
    // once and would leave the recorder installed for later tests.
    qtr::set_WebPageOpener(previous);
    ASSERT_EQ(2u, g_Opened.size());
    EXPECT_TRUE(g_Opened[0].StartsWith("https://")) << g_Opened[0];
    EXPECT_EQ(g_Opened[0] + "/documentation", g_Opened[1]);
    EXPECT_EQ(qtr::website_Address(), g_Opened[0]);
}

TEST_F(MainFrame, TenModelsOpenedInTurnLeaveTheLastNineAtTheEndOfTheFileMenu) {
    std::string const dir = scratch_dir();
    // The probability source set: an unmodified document closes without asking.
    std::string const first = make_model(dir + "/m0.qca", {"--option", "50050=1"});
    std::vector<std::string> paths{first};
    // The copies share their content, but the history goes by path, so ten different names are
    // needed to overflow its nine places.
    for (int i = 1; i < 10; ++i) {
        paths.push_back(dir + "/m" + std::to_string(i) + ".qca");
        std::filesystem::copy_file(first, paths.back());
    }
    for (auto const& path : paths)
        ASSERT_NE(nullptr, doc_manager()->CreateDocument(path, wxDOC_SILENT)) << path;

    wxFileHistory* history = doc_manager()->GetFileHistory();
    ASSERT_EQ(9u, history->GetCount());
    auto const& items = frame()->m_fileMenu->GetMenuItems();
    ASSERT_GE(items.size(), 9u);
    std::set<wxString> listed;
    for (std::size_t i = 0; i < 9; ++i) {
        // The recent files are the last nine items, so the position is counted from the end. In a
        // menu of 19 items, i from 0 to 8 reads items 10 to 18.
        wxMenuItem const* item = items[items.size() - 9 + i];
        EXPECT_EQ(wxID_FILE1 + static_cast<int>(i), item->GetId());
        // Newest first: the tenth model heads the list, the first is gone.
        EXPECT_EQ(wxString(paths[9 - i]), history->GetHistoryFile(i));
        listed.insert(history->GetHistoryFile(i));
    }
    // The loop pairs i = 0 with paths[9] and i = 8 with paths[1]. This leaves paths[0], the
    // oldest, as the one pushed out.
    EXPECT_EQ(0u, listed.count(wxString(paths[0])));
}

} // namespace
