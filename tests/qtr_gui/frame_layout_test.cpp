// The window at the sizes users give it: the frame shrinks and grows with the splitters in
// proportion, every control of every page can be scrolled into view at 800 x 600, the
// texts fit, and pictures of the main pages at two sizes.

#include "dialogs_driver.h"
#include "setup_test_support.h"

#include "qtr_gui/app/notebooks.h"
#include "qtr_gui/dialogs/dlg_change_value.h"
#include "qtr_gui/panels/inputs_logic.h"
#include "qtr_gui/panels/inputs_page.h"
#include "qtr_gui/panels/results_page.h"

#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "core/services/layer_info.h"
#include "core/services/wide_narrow.h"

#include <wx/bookctrl.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/textctrl.h>
#include <wx/toolbook.h>

#include <filesystem>
#include <sstream>

namespace {

using namespace gui_test;

constexpr char kSwissMap[] = QTR_SHARED_DATA_DIR "/swiss_landcover_100m.tif";

std::string tiff_layer(std::string const& path, int rows, int cols, int cell) {
    return "path=" + path +
           ",driver_id=63B45E15-C8E5-44f6-A9AB-60E1852CDB5D,driver_name=GeoTIFF grid (.tif),"
           "driver_lib=GDAL,band=1,nodata=-9999,background=-999,rows=" +
           std::to_string(rows) + ",cols=" + std::to_string(cols) + ",cell=" + std::to_string(cell);
}

std::string text_of(wxRect const& r) {
    std::ostringstream out;
    out << r.x << "," << r.y << " " << r.width << "x" << r.height;
    return out.str();
}

wxSplitterWindow* outer_splitter() {
    return dynamic_cast<wxSplitterWindow*>(view()->m_NotebookOptions->GetParent());
}
wxSplitterWindow* inner_splitter() {
    return dynamic_cast<wxSplitterWindow*>(view()->m_Toolbook->GetParent());
}

int length(wxSplitterWindow* splitter) {
    wxSize const size = splitter->GetClientSize();
    return splitter->GetSplitMode() == wxSPLIT_VERTICAL ? size.x : size.y;
}

// The share of its splitter's length that the first pane takes.
double share(wxSplitterWindow* splitter) {
    return double(splitter->GetSashPosition()) / std::max(1, length(splitter));
}

// Whether the sash stands at `wanted` of the length, or as near as the panes' minimum
// size lets it.
bool at_share(wxSplitterWindow* splitter, double wanted) {
    int const least = splitter->GetMinimumPaneSize();
    int const most = length(splitter) - splitter->GetSashSize() - least;
    int const place = std::min(most, std::max(least, int(wanted * length(splitter) + 0.5)));
    return std::abs(splitter->GetSashPosition() - place) <= 3;
}

// Gives the frame this outer size (restored first) and waits until the window manager has
// made it so and the layout has stood still.
bool resize_frame(wxSize const& size) {
    CQTR_MainFrame* f = frame();
    if (f->IsMaximized())
        f->Maximize(false);
    wait_until([&] { return !f->IsMaximized(); }, 5);
    f->SetSize(size);
    SettleWatch watch;
    return wait_until(
        [&] {
            wxMilliSleep(10);
            if (f->GetSize() != size)
                f->SetSize(size);
            return f->GetSize() == size && watch.settled(f->GetScreenRect(), f->IsShown());
        },
        20);
}

bool maximise_frame() {
    CQTR_MainFrame* f = frame();
    f->Maximize(true);
    SettleWatch watch;
    return wait_until(
        [&] {
            wxMilliSleep(10);
            return f->IsMaximized() && watch.settled(f->GetScreenRect(), f->IsShown());
        },
        20);
}

// The controls a user works with below `root`: every page of a book, whether in front or
// not; neither the parts of a composite control nor a grid's own windows.
void collect(wxWindow* root, std::vector<wxWindow*>& out) {
    if (auto* book = dynamic_cast<wxBookCtrlBase*>(root)) {
        for (std::size_t i = 0; i < book->GetPageCount(); ++i)
            collect(book->GetPage(i), out);
        return;
    }
    for (wxWindow* child : root->GetChildren()) {
        if (child->IsTopLevel() || (!child->IsShown() && !dynamic_cast<wxBookCtrlBase*>(root)))
            continue;
        if (dynamic_cast<wxBookCtrlBase*>(child)) {
            collect(child, out);
        } else if (dynamic_cast<wxGrid*>(child)) {
            out.push_back(child);
        } else if (dynamic_cast<wxStaticBox*>(child) || dynamic_cast<wxStaticLine*>(child)) {
            // Frames and rules are larger than any page at this size.
        } else if (dynamic_cast<wxControl*>(child)) {
            out.push_back(child);
        } else {
            collect(child, out);
        }
    }
}

wxScrolledWindow* scrolled_above(wxWindow* control) {
    for (wxWindow* w = control->GetParent(); w && !w->IsTopLevel(); w = w->GetParent())
        if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(w))
            return scrolled;
    return nullptr;
}

// What a user can see of the windows above `control`: the client areas, without their
// scroll bars, of its scrolled window and every window up to the frame.
wxRect visible_area(wxWindow* control) {
    wxScrolledWindow* scrolled = scrolled_above(control);
    wxWindow* from = scrolled ? static_cast<wxWindow*>(scrolled) : control->GetParent();
    wxRect area(frame()->GetClientAreaOrigin() + frame()->ClientToScreen(wxPoint()),
                frame()->GetClientSize());
    for (wxWindow* w = from; w && !w->IsTopLevel(); w = w->GetParent())
        area.Intersect(wxRect(w->ClientToScreen(wxPoint()), w->GetClientSize()));
    return area;
}

std::string describe(wxWindow* control) {
    std::string path;
    for (wxWindow* w = control; w && !w->IsTopLevel(); w = w->GetParent())
        if (dynamic_cast<wxBookCtrlBase*>(w->GetParent()) || w == control)
            path = w->GetName().ToStdString() + (path.empty() ? "" : " / ") + path;
    return path + " \"" + control->GetLabel().ToStdString() + "\"";
}

// Each window from `control` up to the frame, with its place, client and least size.
std::string windows_above(wxWindow* control) {
    std::ostringstream out;
    for (wxWindow* w = control; w && !w->IsTopLevel(); w = w->GetParent())
        out << "  " << w->GetName() << " " << text_of(w->GetScreenRect()) << ", client "
            << w->GetClientSize().x << "x" << w->GetClientSize().y << ", least "
            << w->GetMinSize().x << "x" << w->GetMinSize().y << "\n";
    return out.str();
}

class FrameLayout : public GuiTest {
protected:
    void TearDown() override {
        GuiTest::TearDown();
        maximise_frame();
    }
    CQTR_DocCategorical* open_model(std::string const& path) {
        doc_manager()->CreateDocument(path, path.empty() ? wxDOC_NEW : wxDOC_SILENT);
        return document();
    }
};

// Maximised, then 800 x 600, then maximised again: the frame takes each size, keeps the
// splitters' shares, and after the document is closed it can still shrink.
TEST_F(FrameLayout, TheFrameShrinksAndGrowsWithItsSplittersInProportion) {
    ASSERT_NE(nullptr, open_model(""));
    ASSERT_TRUE(maximise_frame());
    wxSize const full = frame()->GetSize();
    double const outer = share(outer_splitter()), inner = share(inner_splitter());
    EXPECT_LE(frame()->GetMinSize().x, 800);
    EXPECT_LE(frame()->GetMinSize().y, 600);

    ASSERT_TRUE(resize_frame(wxSize(800, 600)))
        << frame()->GetSize().x << "x" << frame()->GetSize().y;
    EXPECT_TRUE(wait_until([&] {
        return at_share(outer_splitter(), outer) && at_share(inner_splitter(), inner);
    })) << share(outer_splitter())
        << " " << share(inner_splitter());
    // The splitter fills the client area, borders aside.
    wxSize const client = frame()->GetClientSize();
    EXPECT_LE(outer_splitter()->GetSize().x, client.x);
    EXPECT_GE(outer_splitter()->GetSize().x, client.x - 12);

    ASSERT_TRUE(maximise_frame());
    EXPECT_EQ(full, frame()->GetSize());
    EXPECT_TRUE(wait_until([&] {
        return at_share(outer_splitter(), outer) && at_share(inner_splitter(), inner);
    })) << share(outer_splitter())
        << " " << share(inner_splitter());

    // The share the user drags the sash to is the one kept from then on.
    wxSplitterWindow* splitter = outer_splitter();
    int const from = splitter->GetSashPosition();
    wxPoint const grip = splitter->ClientToScreen(
        wxPoint(from + splitter->GetSashSize() / 2, length(inner_splitter()) / 2));
    wxUIActionSimulator mouse;
    mouse.MouseMove(grip);
    wait_until([&] { return wxGetMousePosition() == grip; }, 2);
    mouse.MouseDown();
    for (int step = 1; step <= 10; ++step) {
        mouse.MouseMove(grip + wxPoint(20 * step, 0));
        settle(0.03);
    }
    mouse.MouseUp();
    ASSERT_TRUE(wait_until([&] {
        return std::abs(splitter->GetSashPosition() - (from + 200)) <= 3;
    })) << from
        << " to " << splitter->GetSashPosition();
    double const dragged = share(splitter);
    ASSERT_TRUE(resize_frame(wxSize(1000, 700)));
    EXPECT_TRUE(wait_until([&] { return at_share(outer_splitter(), dragged); }))
        << dragged << " then " << share(outer_splitter());
    ASSERT_TRUE(maximise_frame());
    EXPECT_TRUE(wait_until([&] { return at_share(outer_splitter(), dragged); }))
        << dragged << " then " << share(outer_splitter());

    close_all();
    ASSERT_TRUE(wait_until([] { return !view(); }));
    EXPECT_TRUE(resize_frame(wxSize(700, 500)));
}

// At 800 x 600 each control of each page, brought into view by scrolling its page, lies
// wholly inside what its page shows, clear of the scroll bars; the search radius of the
// class aggregation page takes a real click and its editor takes Return as OK.
TEST_F(FrameLayout, EveryControlOfEveryPageCanBeScrolledIntoViewAt800x600) {
    ASSERT_NE(nullptr, open_model(""));
    ASSERT_TRUE(resize_frame(wxSize(800, 600)));
    std::vector<wxWindow*> controls;
    collect(view()->m_NotebookOptions, controls);
    collect(view()->m_Toolbook, controls);
    ASSERT_GT(controls.size(), 300u);
    int checked = 0;
    wxWindow* last_page = nullptr;
    for (wxWindow* control : controls) {
        SCOPED_TRACE(describe(control));
        reveal(control);
        // A page reaches its place and size in its book a little after it is first shown.
        wxWindow* page = control;
        while (page->GetParent() && !dynamic_cast<wxBookCtrlBase*>(page->GetParent()))
            page = page->GetParent();
        if (page != last_page) {
            last_page = page;
            SettleWatch still;
            EXPECT_TRUE(wait_until(
                [&] {
                    wxMilliSleep(5);
                    wxRect const both = on_screen(control).Union(page->GetScreenRect());
                    return still.settled(both, control->IsShownOnScreen());
                },
                20));
        }
        // A control that fits but stands past the right or the bottom edge: scrolled on
        // until that edge is the area's, as a user would scroll.
        wxRect area = visible_area(control);
        wxRect at = on_screen(control);
        if (wxScrolledWindow* scrolled = scrolled_above(control)) {
            int ux = 1, uy = 1;
            scrolled->GetScrollPixelsPerUnit(&ux, &uy);
            ux = std::max(1, ux);
            uy = std::max(1, uy);
            int const right = at.width <= area.width ? at.GetRight() - area.GetRight() : 0;
            int const down = at.height <= area.height ? at.GetBottom() - area.GetBottom() : 0;
            if (right > 0 || down > 0) {
                wxPoint const start = scrolled->GetViewStart();
                scrolled->Scroll(start.x + (std::max(0, right) + ux - 1) / ux,
                                 start.y + (std::max(0, down) + uy - 1) / uy);
                EXPECT_TRUE(wait_until([&] {
                    wxRect const now = on_screen(control), seen = visible_area(control);
                    return (right <= 0 || now.GetRight() <= seen.GetRight()) &&
                           (down <= 0 || now.GetBottom() <= seen.GetBottom());
                }));
                area = visible_area(control);
                at = on_screen(control);
            }
        }
        // A control wider than the area (a sentence, a field that takes the page's width)
        // begins inside it and runs across it: the rest is a scroll away.
        bool const across = at.width > area.width && at.x >= area.x && at.x < area.GetRight() &&
                            at.y >= area.y && at.GetBottom() <= area.GetBottom();
        EXPECT_TRUE(area.Contains(at) || across)
            << text_of(at) << " outside " << text_of(area) << "\n"
            << windows_above(control);
        ++checked;
    }
    EXPECT_EQ(controls.size(), std::size_t(checked));
    // The scroll bars take room of their own beside the analysis parameters rather than
    // floating over the buttons at its right edge.
    wxWindow* dots = find_named("ID_BTN_XUNI_SIDE_LENGTH");
    ASSERT_NE(nullptr, dots);
    reveal(dots);
    wxScrolledWindow* form = scrolled_above(dots);
    ASSERT_NE(nullptr, form);
    EXPECT_GE(form->GetSize().x - form->GetClientSize().x, 5);
    EXPECT_GE(form->GetSize().y - form->GetClientSize().y, 5);
    settle(0.3);
    page_picture(frame(), "layout_analysis_parameters_800x600");

    auto* page = find_named("ID_CPNL_CLASS_AGGREGATION");
    ASSERT_NE(nullptr, page);
    wxWindow* button = find_named("ID_BTN_SEARCH_RADIUS_CHANGE", page);
    ASSERT_NE(nullptr, button);
    DialogDriver driver;
    driver.parts.push_back([](wxDialog& d) {
        // The title bar has room for the whole title beside its buttons.
        EXPECT_EQ("Changing search radius", d.GetTitle());
        wxFont bold = d.GetFont();
        bold.MakeBold();
        int title = 0, height = 0;
        d.GetTextExtent(d.GetTitle(), &title, &height, nullptr, nullptr, &bold);
        EXPECT_GE(d.GetSize().x, title + 100);
        auto* field = d.FindWindow(10254);
        ASSERT_NE(nullptr, field);
        wait_until([&] { return wxWindow::FindFocus() == field; }, 5);
        press_key('a', wxMOD_CONTROL);
        type_text("250");
        press_key(WXK_RETURN);
    });
    auto model = document()->m_Model;
    click_on(button, [&] { return model->get_DoubleProperty(qtr::pclSEARCH_RADIUS, 0) == 250; });
    EXPECT_TRUE(driver.parts.empty());
}

// The layer list shows each layer by its file's name, in a column as wide as the list;
// the whole path comes up over the row under the pointer.
TEST_F(FrameLayout, TheLayerListShowsFileNamesAndTheWholePathOverTheRow) {
    std::string const dir = scratch_dir();
    std::string const first = dir + "/survey 2019/north/landcover_north_2019.asc";
    std::string const second = dir + "/survey 2021/south/landcover_south_2021.asc";
    auto* doc = open_model(
        make_model(dir + "/m.qca", {"--layer", "path=" + first + ",rows=4,cols=6,cell=30",
                                    "--layer", "path=" + second + ",rows=4,cols=6,cell=30"}));
    ASSERT_NE(nullptr, doc);
    auto* page = dynamic_cast<qtr::CPNL_InputsCategorical*>(find_named("ID_CPNL_INPUTS"));
    ASSERT_NE(nullptr, page);
    wxListCtrl* list = page->m_ListInputs;
    ASSERT_EQ(2, list->GetItemCount());
    EXPECT_EQ("landcover_north_2019.asc", list->GetItemText(0));
    EXPECT_EQ("landcover_south_2021.asc", list->GetItemText(1));
    reveal(list);
    EXPECT_TRUE(wait_until([&] { return list->GetColumnWidth(0) == list->GetClientSize().x; }))
        << list->GetColumnWidth(0) << " in " << list->GetClientSize().x;
    // The whole name shows in the column.
    EXPECT_GE(list->GetColumnWidth(0), list->GetTextExtent(list->GetItemText(1)).x);

    wxWindow* rows = list;
    for (wxWindow* child : list->GetChildren())
        if (wxString(child->GetClassInfo()->GetClassName()) == "wxListMainWindow")
            rows = child;
    // The pointer away first, so that no tip is left from before.
    wxUIActionSimulator().MouseMove(wxPoint(1, 1));
    for (long row : {1L, 0L}) {
        wxRect r;
        ASSERT_TRUE(list->GetItemRect(row, r));
        // The rectangle is the row's place in the rows' own window, below the header.
        wxPoint const at = rows->ClientToScreen(wxPoint(r.x + 20, r.y + r.height / 2));
        wxUIActionSimulator().MouseMove(at);
        wxString const path = row == 0 ? first : second;
        EXPECT_TRUE(wait_until([&] { return rows->GetToolTipText() == path; }))
            << row << ": \"" << rows->GetToolTipText() << "\"";
    }
    wxUIActionSimulator().MouseMove(wxPoint(1, 1));

    // The fixed depth shows its whole text.
    EXPECT_EQ("Not set", page->m_TxtFixedDepth->GetValue());
    EXPECT_GE(
        page->m_TxtFixedDepth->GetSize().x,
        page->m_TxtFixedDepth->GetSizeFromTextSize(page->m_TxtFixedDepth->GetTextExtent("Not set"))
            .x);
}

// The input page with two layers, the class aggregation page and the results page after
// a tiles run, at 1600 x 1000 and at 800 x 600.
TEST_F(FrameLayout, PicturesOfTheMainPagesAtTwoSizes) {
    if (!std::filesystem::exists(kSwissMap))
        GTEST_SKIP() << "the real land-cover maps are not beside the project";
    std::string const dir = scratch_dir();
    // The run writes its tile file beside the map: the maps are copies in the scratch
    // folder, the second with a longer name in a folder of its own.
    std::string const first = dir + "/swiss_landcover_100m.tif";
    std::string const second = dir + "/second survey/swiss_landcover_100m_second_survey.tif";
    std::filesystem::create_directories(dir + "/second survey");
    std::filesystem::copy_file(kSwissMap, first);
    std::filesystem::copy_file(kSwissMap, second);
    auto* doc = open_model(
        make_model(dir + "/tiles.qca",
                   {"--layer", tiff_layer(first, 151, 210, 100), "--numeric",
                    std::to_string(qtr::ANALYSIS_TYPE) + "=" + std::to_string(qtr::ANALYSIS_XUNI),
                    "--numeric", std::to_string(qtr::TILE_SIZE_XUNI) + "=5000", "--option",
                    std::to_string(qtr::DO_XUNI_CLASS_LEVEL_STATS) + "=1", "--option",
                    std::to_string(qtr::DO_XUNI_LANDS_LEVEL_STATS) + "=1"}));
    ASSERT_NE(nullptr, doc);
    {
        DialogDriver driver;
        driver.parts.push_back([](wxDialog& d) { click(d.FindWindow(10499)); });
        wxCommandEvent run(wxEVT_MENU, ID_ANALYSIS_RUN);
        view()->ProcessEvent(run);
    }
    auto* results = view()->m_ResultsPanel;
    ASSERT_NE(nullptr, results);
    ASSERT_TRUE(wait_until([&] { return results->m_RunList->GetCount() > 0; }, 60));

    // Tiles take one layer a run: the second is added afterwards, through the page.
    auto* inputs = dynamic_cast<qtr::CPNL_InputsCategorical*>(find_named("ID_CPNL_INPUTS"));
    ASSERT_NE(nullptr, inputs);
    auto layer = qtr::Mk_LayerInfoINT32(nullptr, true);
    layer->set_NameEXTERNAL(qtr::from_utf8(second).c_str());
    layer->set_DriverName(L"GeoTIFF grid (.tif)");
    layer->set_RowCount(151);
    layer->set_ColCount(210);
    layer->set_CellSize(100);
    layer->set_BackgroundValue(-999);
    layer->set_Band(1);
    layer->set_NoDataValue(-9999);
    wxTEST_DIALOG(click_on(inputs->FindWindow(qtr::ID_BTN_ADD_INPUT)), ExpectLayer(layer));
    ASSERT_EQ(2, inputs->m_ListInputs->GetItemCount());
    inputs->m_ListInputs->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);

    wxUIActionSimulator().MouseMove(wxPoint(1, 1));
    // The run computed class and landscape metrics: the class grid in front.
    auto* tabs = dynamic_cast<wxBookCtrlBase*>(find_named("IDC_TABS", results));
    ASSERT_NE(nullptr, tabs);
    tabs->SetSelection(1);
    std::vector<int> run_widths;
    for (wxSize const size : {wxSize(1600, 1000), wxSize(800, 600)}) {
        ASSERT_TRUE(resize_frame(size));
        std::string const tag = std::to_string(size.x) + "x" + std::to_string(size.y);
        struct Shot {
            wxWindow* page;
            char const* name;
        } const shots[] = {
            {inputs, "layout_input_page_"},
            {find_named("ID_CPNL_CLASS_AGGREGATION"), "layout_class_aggregation_"},
            {results, "layout_results_page_"},
        };
        for (Shot const& shot : shots) {
            ASSERT_NE(nullptr, shot.page) << shot.name;
            reveal(shot.page);
            ASSERT_TRUE(wait_until([&] { return shot.page->IsShownOnScreen(); }));
            // Each picture shows its page from the top left.
            if (shot.page == inputs)
                scrolled_above(inputs->m_ListInputs)->Scroll(0, 0);
            frame()->Refresh();
            frame()->Update();
            settle(0.5);
            EXPECT_TRUE(page_picture(frame(), shot.name + tag)) << shot.name << tag;
        }
        // The texts get the width they need: the selected layer's file type and the run
        // list's entries, the list as wide at one size as at the other.
        EXPECT_EQ("GeoTIFF grid (.tif)", inputs->m_FileType->GetLabel());
        EXPECT_GE(inputs->m_FileType->GetSize().x,
                  inputs->m_FileType->GetTextExtent("GeoTIFF grid (.tif)").x)
            << tag;
        reveal(inputs->m_FileType);
        EXPECT_TRUE(wait_until([&] {
            return visible_area(inputs->m_FileType).Contains(on_screen(inputs->m_FileType));
        })) << tag
            << " " << text_of(on_screen(inputs->m_FileType)) << " in "
            << text_of(visible_area(inputs->m_FileType));
        wxListBox* runs = results->m_RunList;
        int const entry = runs->GetTextExtent(runs->GetString(0)).x;
        EXPECT_GE(runs->GetClientSize().x, entry) << tag << " " << runs->GetString(0);
        run_widths.push_back(runs->GetSize().x);
    }
    EXPECT_EQ(run_widths.front(), run_widths.back());
}

} // namespace
