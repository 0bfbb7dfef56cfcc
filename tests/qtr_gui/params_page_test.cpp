// The analysis-parameters page in the running program: what a refresh shows for models
// made by the test-support program, real clicks, and the editor and choosers answered
// through the modal-dialog hook. Screenshots go to the GUI test output folder.

#include "gui_test_support.h"

#include "qtr_gui/app/notebooks.h"
#include "qtr_gui/dialogs/dlg_change_value.h"
#include "qtr_gui/dialogs/dlg_select_input_layer.h"
#include "qtr_gui/panels/analysis_parameters.h"
#include "qtr_gui/panels/value_edit.h"

#include "core/model/grd_batch.h"
#include "core/model/model_cat.h"
#include "core/services/layer_info.h"
#include "core/services/wide_narrow.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/imagpng.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using namespace gui_test;
using namespace qtr::params;
namespace fs = std::filesystem;

wchar_t const* const GEOTIFF_ID = L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D";

// The one-value editor: checks what it offers, then answers it.
class ExpectValueEditor : public wxExpectModalBase<qtr::CDLG_ChangeValue> {
public:
    // The last argument is the code the dialog closes with. The answer is written into the dialog
    // whichever code is used, so a cancelled edit also leaves a changed value behind and shows
    // whether the caller respects the code.
    ExpectValueEditor(wxString title, wxString offered, wxString answer, int button = wxID_OK)
        : m_Title(std::move(title)), m_Offered(std::move(offered)), m_Answer(std::move(answer)),
          m_Button(button) {}

protected:
    // The checks are non-fatal, so the dialog is answered and closed even when its title or
    // offered text is wrong. The returned code is what the caller gets from showing the dialog.
    int OnInvoked(qtr::CDLG_ChangeValue* dialog) const override {
        EXPECT_EQ(m_Title, dialog->GetTitle());
        EXPECT_EQ(m_Offered, dialog->m_Value);
        dialog->m_Value = m_Answer;
        return m_Button;
    }

private:
    wxString m_Title, m_Offered, m_Answer;
    int m_Button;
};

// The layer dialog, opened without a record, answered with this layer.
class ExpectLayer : public wxExpectModalBase<qtr::CDLG_SelectInputLayer> {
public:
    explicit ExpectLayer(std::shared_ptr<qtr::ILayer_INFO<int>> layer)
        : m_Layer(std::move(layer)) {}

protected:
    int OnInvoked(qtr::CDLG_SelectInputLayer* dialog) const override {
        EXPECT_EQ(nullptr, dialog->m_LayerINFO);
        // A null layer plays the user who cancels: the dialog keeps its empty record.
        if (!m_Layer)
            return wxID_CANCEL;
        dialog->m_LayerINFO = m_Layer;
        return wxID_OK;
    }

private:
    std::shared_ptr<qtr::ILayer_INFO<int>> m_Layer;
};

// Describes a raster of 40 rows and 50 columns with 30.0 cells, band 1. Only the path differs
// between callers, and the tests look for it again at the start of the stored grid line and in the
// path fields.
std::shared_ptr<qtr::ILayer_INFO<int>> geotiff_layer(std::wstring const& path) {
    auto d = qtr::Mk_LayerInfoINT32(nullptr, false);
    d->set_DriverID(GEOTIFF_ID);
    d->set_DriverLib(L"GDAL");
    d->set_NameEXTERNAL(path.c_str());
    d->set_RowCount(40);
    d->set_ColCount(50);
    d->set_CellSize(30.0);
    d->set_Band(1);
    return d;
}

// A part of the X screen as the server holds it, saved to `file`. The toolkit's own
// screen context lags behind a scroll of the page, the server does not.
wxImage grab(wxRect const& r, std::string const& file) {
    // LoadFile below needs the PNG handler. The lookup keeps repeated grabs from registering it
    // again.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // The crop is written as width x height + x + y in root window coordinates: a 20 by 20 square
    // at (300, 150) becomes 20x20+300+150. The rectangle must therefore be in screen coordinates,
    // not relative to a window.
    std::string const crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                             std::to_string(r.x) + "+" + std::to_string(r.y);
    // The repage option drops the crop's offset, and the png24 prefix asks for plain RGB, so the
    // pixels of two grabs of one size can be compared directly.
    EXPECT_EQ(0, run_command("import -window root -crop " + crop + " +repage png24:" + file));
    wxImage image;
    EXPECT_TRUE(image.LoadFile(file, wxBITMAP_TYPE_PNG)) << file;
    return image;
}

// The sizes are compared first because memcmp reads as many bytes from b as a holds. wxImage keeps
// three bytes per pixel, so a 20 by 20 picture compares 1200 bytes. One differing byte makes the
// pictures different.
bool same(wxImage const& a, wxImage const& b) {
    return a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetData(), b.GetData(), 3u * a.GetWidth() * a.GetHeight()) == 0;
}

// Each test calls open() first: until then model and page are null, and control() searches below
// page. After that a test acts in one of two ways. click() moves the real pointer and needs the
// control on screen, with the result arriving later through the event loop; press() hands the
// event to the button and returns when its handler is done. Results are read from the model as
// well as from the controls, since either could be right alone.
class ParamsPage : public GuiTest {
protected:
    void SetUp() override {
        // The base fixture goes first. The folder then takes the model files written by open() and
        // the picture that indicator() keeps overwriting.
        GuiTest::SetUp();
        dir = scratch_dir();
    }

    // Opens a model file made with these arguments and shows the page.
    void open(std::vector<std::string> const& args, std::string const& name = "m") {
        // A test may open several models in turn. Closing the earlier ones first lets document()
        // and the search by name below find this model's page and not one from the previous call.
        close_all();
        std::string const path = make_model(dir + "/" + name + ".qca", args);
        // With wxDOC_SILENT the manager opens the given path without asking for a file name.
        doc_manager()->CreateDocument(path, wxDOC_SILENT);
        ASSERT_NE(nullptr, document());
        model = document()->m_Model;
        page = dynamic_cast<qtr::CPNL_AnalysisParametersCategorical*>(
            find_named("ID_CPNL_ANALYSIS_PARAMETERS_CATEGORICAL"));
        ASSERT_NE(nullptr, page);
        // The page is the second tab. Real clicks and screen grabs need it to be visible, hence
        // the wait before going on.
        view()->m_NotebookOptions->SetSelection(1);
        ASSERT_TRUE(wait_until([&] { return page->IsShownOnScreen(); }));
        settle(0.2);
    }

    template <typename T> T* control(wxString const& name) const {
        // The search starts at the page, not at the whole program. The result is null both when no
        // window has the name and when it is of another class, and the failure message gives the
        // name in either case.
        auto* window = dynamic_cast<T*>(find_named(name, page));
        EXPECT_NE(nullptr, window) << name;
        return window;
    }
    wxRadioButton* radio(wxString const& name) const { return control<wxRadioButton>(name); }

    // Scrolls the page so that the window stands near the top of its visible part.
    void reveal(wxWindow* window) {
        wxScrolledWindow* scrolled = page->m_ScrolledWindow;
        // A child's position is relative to the visible area and moves with every scroll, so it is
        // turned into the fixed place in the whole area. With the view at 200 and the child at
        // 150, that place is 350.
        wxPoint const at = scrolled->CalcUnscrolledPosition(window->GetPosition());
        // A margin of 30 stays above the window: a place of 350 scrolls to 320, and a place of 10
        // scrolls to 0 rather than to a negative position. Scroll() counts in scroll units, so
        // this takes one unit to be one pixel, as does the wait below.
        scrolled->Scroll(0, std::max(0, at.y - 30));
        scrolled->Refresh();
        scrolled->Update();
        // The children reach their new places a little later.
        EXPECT_TRUE(wait_until([&] {
            // The actual view start is used rather than the requested one, because a window near
            // the end of the page cannot be brought up to the margin. In the example above the
            // wait ends when the child stands at 350 - 320 = 30.
            return window->GetPosition().y == at.y - scrolled->GetViewStart().y;
        })) << window->GetName();
        settle(0.2);
    }

    // Where a child of the scrolled area is on screen, from its place in the area: its own
    // screen rectangle may lag behind a scroll.
    wxRect on_screen(wxWindow* window) const {
        // GetPosition() is relative to the parent, so this holds for direct children of the
        // scrolled window only. Call reveal() first, which waits until that position is up to
        // date.
        return wxRect(page->m_ScrolledWindow->ClientToScreen(window->GetPosition()),
                      window->GetSize());
    }

    // The screen once it has stopped changing.
    wxImage steady(wxRect const& r, std::string const& file) {
        // The picture counts as settled once two grabs in a row are equal. Up to 30 further grabs
        // are made, each after a pause of 0.1 seconds. Each grab overwrites the file, so at the
        // end it holds the returned picture; shoot() relies on that for its screenshots.
        wxImage last = grab(r, file);
        for (int i = 0; i < 30; ++i) {
            settle(0.1);
            wxImage now = grab(r, file);
            if (same(last, now))
                return now;
            last = now;
        }
        ADD_FAILURE() << "the screen kept changing";
        return last;
    }

    // A radio's indicator, on screen, with the pointer away from it.
    wxImage indicator(wxRadioButton* r) {
        reveal(r);
        // A pointer resting on the radio could draw it highlighted, and the comparison would then
        // see a difference that has nothing to do with on or off.
        wxUIActionSimulator().MouseMove(1, 1);
        settle(0.2);
        wxRect const s = on_screen(r);
        // Takes a square of at most 20 pixels from the left end of the control, centred on its
        // height. A radio 30 high gives a side of 20 starting 5 below its top. Squares from radios
        // of equal height have equal size, which same() requires.
        int const side = std::min(s.height, 20);
        return steady(wxRect(s.x, s.y + (s.height - side) / 2, side, side), dir + "/radio.png");
    }

    // Each strategy radio's indicator against that of a radio known to be off: exactly
    // `chosen` looks different (none when it is STRATEGY_COUNT).
    void expect_indicators(std::size_t chosen) {
        // The round and square RNOV radios serve as samples: one of them has to be on and the
        // other off, whichever way round the model has them. This compares what is drawn, where
        // the tests elsewhere compare what GetValue() reports.
        bool const round_on = radio("ID_RAD_KS_ROUND_RNOV")->GetValue();
        wxImage const off =
            indicator(radio(round_on ? "ID_RAD_KS_SQUARE_RNOV" : "ID_RAD_KS_ROUND_RNOV"));
        wxImage const on =
            indicator(radio(round_on ? "ID_RAD_KS_ROUND_RNOV" : "ID_RAD_KS_SQUARE_RNOV"));
        // If on and off looked alike, the comparisons below would prove nothing, so the function
        // stops here.
        ASSERT_FALSE(same(off, on));
        // Passing STRATEGY_COUNT matches no index, so every strategy radio is then expected to
        // look like the one that is off.
        for (std::size_t s = 0; s < STRATEGY_COUNT; ++s)
            EXPECT_EQ(s == chosen, !same(off, indicator(page->m_RAD_Strategy[s])))
                << STRATEGIES[s].label;
    }

    void shoot(wxWindow* top, std::string const& name) {
        reveal(top);
        wxUIActionSimulator().MouseMove(1, 1);
        settle(0.2);
        // The output folder may not exist yet; creating one that is already there is no error.
        fs::create_directories(QTR_GUI_OUTPUT_DIR);
        wxImage const shot =
            steady(page->GetScreenRect(), std::string(QTR_GUI_OUTPUT_DIR) + "/" + name + ".png");
        // A crop that reaches past the edge of the screen comes back smaller, so equal sizes mean
        // that the whole page was on screen.
        EXPECT_EQ(page->GetSize(), shot.GetSize()) << name;
    }

    void click(wxWindow* window) {
        reveal(window);
        wxRect const r = on_screen(window);
        wxUIActionSimulator simulator;
        // Aims 8 pixels in from the left edge and at half the height. That hits the control itself
        // even when its label is short and the window much wider.
        simulator.MouseMove(r.x + 8, r.y + r.height / 2);
        // The pause lets the pointer movement be handled before the button goes down.
        settle(0.1);
        simulator.MouseClick();
        settle(0.2);
    }

    // The handler runs inside this call, including any dialog it opens. The modal-dialog checks
    // depend on that, because their hook is in place only while the tested expression runs.
    void press(wxString const& button) {
        wxCommandEvent event(wxEVT_BUTTON, control<wxButton>(button)->GetId());
        event.SetEventObject(control<wxButton>(button));
        control<wxButton>(button)->ProcessWindowEvent(event);
    }

    wxString label(wxString const& name) const { return control<wxControl>(name)->GetLabel(); }

    std::string dir;
    std::shared_ptr<qtr::IModel_CAT> model;
    qtr::CPNL_AnalysisParametersCategorical* page = nullptr;
};

// A type that belongs to no strategy must leave all the strategy radios off, and showing a model
// must not change its type. The level boxes are checked in the same round, as they load
// independently of the type.
TEST_F(ParamsPage, EachAnalysisTypeShowsOnlyItsStrategyAndTheLevelBoxesTheirOptions) {
    for (int type = 0; type <= 10; ++type) {
        // Levels on in a pattern that moves with the type, hidden cell boxes among them.
        std::vector<std::string> args = {"--no-preset", "--numeric",
                                         "ANALYSIS_TYPE=" + std::to_string(type)};
        // Box i is on when i + type is divisible by 3: type 0 turns on 0, 3, 6 and so on, type 1
        // turns on 2, 5, 8. Over the eleven types each box is seen both on and off, so a box tied
        // to the wrong option shows up.
        for (std::size_t i = 0; i < OPTION_COUNT; ++i)
            if ((i + type) % 3 == 0)
                args.insert(args.end(), {"--option", std::to_string(OPTIONS[i].option) + "=1"});
        open(args, "type" + std::to_string(type));
        for (std::size_t s = 0; s < STRATEGY_COUNT; ++s)
            EXPECT_EQ(STRATEGIES[s].type == type, page->m_RAD_Strategy[s]->GetValue())
                << type << " " << STRATEGIES[s].label;
        for (std::size_t i = 0; i < OPTION_COUNT; ++i)
            EXPECT_EQ((i + type) % 3 == 0, page->m_CHK_Option[i]->GetValue())
                << type << " " << OPTIONS[i].name;
        // The refresh only reads: a radio being set must not write a type back.
        EXPECT_EQ(type, static_cast<int>(model->get_AnalysisType()));
        // Type 9 has no strategy radio, so the drawn state is checked here too, with none expected
        // on. Once is enough, as each indicator takes several screen grabs.
        if (type == 9) {
            shoot(page->m_RAD_Strategy[ST_NSTD], "params_type9");
            expect_indicators(STRATEGY_COUNT);
        }
    }
}

// The stored numbers lie outside what the visible radios stand for. The page must then show no
// choice instead of picking one, and must leave the stored number alone.
TEST_F(ParamsPage, StoredValuesNoRadioStandsForShowNoneOn) {
    open({"--numeric", "NEIGHBORHOOD_RULE=6", "--numeric", "KERNEL_SHAPE_XMWA=2", "--numeric",
          "KERNEL_SHAPE_PUPP=2", "--numeric", "KERNEL_SHAPE_RNOV=2", "--numeric",
          "KERNEL_SHAPE_RWOV=2", "--numeric", "UNIPOINTS_INTENSITY_TYPE=0", "--option",
          "xUSE_RESISTANCE_TABLE=0", "--option", "xUSE_RESISTANCE_GRID=0"});
    for (char const* name :
         {"ID_RAD_4_CELL_RULE", "ID_RAD_8_CELL_RULE", "ID_RAD_KS_ROUND_XMWA",
          "ID_RAD_KS_SQUARE_XMWA", "ID_RAD_KS_ROUND_PUPP", "ID_RAD_KS_SQUARE_PUPP",
          "ID_RAD_KS_ROUND_RNOV", "ID_RAD_KS_SQUARE_RNOV", "ID_RAD_KS_ROUND_RWOV",
          "ID_RAD_KS_SQUARE_RWOV", "ID_RAD_RESISTANCE_TABLE", "ID_RAD_RESISTANCE_GRID",
          "ID_RAD_UNIFORM_SAMPLING_INTENSITY_PERCENT", "ID_RAD_UNIFORM_SAMPLING_INTENSITY_COUNT"})
        EXPECT_FALSE(radio(name)->GetValue()) << name;
    // Shape 2 does have a radio in this group, the hexagon, but it is hidden. It is on, and the
    // user still sees none chosen.
    EXPECT_TRUE(radio("ID_RAD_KS_HEXAGON_XMWA")->GetValue());
    EXPECT_FALSE(radio("ID_RAD_KS_HEXAGON_XMWA")->IsShown());
    // The unknown rule 6 is still stored, so showing the page did not replace it with a default.
    EXPECT_EQ(6, model->get_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 0));

    // A click afterwards selects as usual.
    click(radio("ID_RAD_4_CELL_RULE"));
    // The click goes through the event loop, so the model is polled. The stored rule is the number
    // of cells itself, 4 here.
    ASSERT_TRUE(
        wait_until([&] { return model->get_IntegerProperty(qtr::NEIGHBORHOOD_RULE, 0) == 4; }));
    EXPECT_TRUE(radio("ID_RAD_4_CELL_RULE")->GetValue());
    click(radio("ID_RAD_RESISTANCE_GRID"));
    // Table and grid are two separate options, not one number. Both were 0 at the start, so
    // turning on the grid must leave the table off.
    ASSERT_TRUE(wait_until([&] { return model->get_OptionStatus(qtr::xUSE_RESISTANCE_GRID, 0); }));
    EXPECT_FALSE(model->get_OptionStatus(qtr::xUSE_RESISTANCE_TABLE, 0));
}

TEST_F(ParamsPage, ClicksOnTheStrategiesLeaveTheLastOneOnAndStoreItsType) {
    open({"--option", "DO_NSTD_CELL_LEVEL_STATS=1", "--option", "DO_PUPP_CELL_LEVEL_STATS=1"});
    // Each entry differs from the one before, so each click has to move the choice. UNIK comes a
    // second time at the end, and the checks after the loop build on it being the chosen one.
    for (enumStrategy s :
         {ST_RWOV, ST_XUPT, ST_UNIK, ST_PUPP, ST_XMWA, ST_RNOV, ST_XUNI, ST_NSTD, ST_UNIK}) {
        click(page->m_RAD_Strategy[s]);
        ASSERT_TRUE(wait_until([&] { return model->get_AnalysisType() == STRATEGIES[s].type; }))
            << STRATEGIES[s].label;
        // The radios are compared with each other after every click, so one that stays on beside
        // the new choice is caught at the step where it happens.
        for (std::size_t other = 0; other < STRATEGY_COUNT; ++other)
            EXPECT_EQ(other == s, page->m_RAD_Strategy[other]->GetValue())
                << STRATEGIES[s].label << " " << STRATEGIES[other].label;
    }
    EXPECT_TRUE(model->get_OptionStatus(qtr::DO_UNIK_CELL_LEVEL_STATS, 0));
    EXPECT_TRUE(document()->IsModified());
    shoot(page->m_RAD_Strategy[ST_RWOV], "params_after_clicks");
    expect_indicators(ST_UNIK);

    // A visible level box stores every box, and the hidden cell boxes as they were loaded.
    std::size_t const patch = 1;
    // Index 1 is tied to its option here. If the order of OPTIONS changes, the test stops at this
    // line instead of clicking another box.
    ASSERT_EQ(qtr::DO_NSTD_PATCH_LEVEL_STATS, OPTIONS[patch].option);
    bool const before = model->get_OptionStatus(qtr::DO_NSTD_PATCH_LEVEL_STATS, 0);
    click(page->m_CHK_Option[patch]);
    ASSERT_TRUE(wait_until(
        [&] { return model->get_OptionStatus(qtr::DO_NSTD_PATCH_LEVEL_STATS, 0) != before; }));
    // The first two options were given as 1 to open() and the third was not given. A hidden box
    // that is wrongly cleared and one that is wrongly set would both be noticed.
    EXPECT_TRUE(model->get_OptionStatus(qtr::DO_NSTD_CELL_LEVEL_STATS, 0));
    EXPECT_TRUE(model->get_OptionStatus(qtr::DO_PUPP_CELL_LEVEL_STATS, 0));
    EXPECT_FALSE(model->get_OptionStatus(qtr::DO_RNOV_CELL_LEVEL_STATS, 0));
}

// The steps build on each other within one model: the expected labels and offered texts include
// what earlier edits stored.
TEST_F(ParamsPage, ANewModelShowsItsValuesAndTheEditorStoresOnlyGoodChanges) {
    open({});
    for (char const* g : {"RNOV", "RWOV"}) {
        wxString const group(g);
        EXPECT_EQ("Round with a radius of 100.00 meters.", label("ID_RAD_KS_ROUND_" + group));
        EXPECT_EQ("Square with a side length of 100.00 meters.",
                  label("ID_RAD_KS_SQUARE_" + group));
        EXPECT_EQ("Generate 100 samples.", label("ID_LBL_SAMPLE_COUNT_" + group));
        EXPECT_EQ("Accept windows with a maximum 0.00% of border / nodata.",
                  label("ID_LBL_" + group + "_MAX_BORDER"));
        // A new model has the square window chosen; the radius edit at the end of the test relies
        // on this.
        EXPECT_TRUE(radio("ID_RAD_KS_SQUARE_" + group)->GetValue());
        EXPECT_FALSE(radio("ID_RAD_KS_ROUND_" + group)->GetValue());
    }
    EXPECT_TRUE(radio("ID_RAD_8_CELL_RULE")->GetValue());
    // The first refresh replaced every placeholder.
    for (SValueRow const& r : VALUE_ROWS)
        EXPECT_FALSE(label(r.label).Contains("?")) << r.label;

    // Setting the property directly does not go through the page, so the label changes only with
    // the refresh that follows.
    model->set_DoubleProperty(qtr::UNIPOINTS_CELL_DISTANCE, 30);
    page->Data_Show(nullptr, qtr::UPDATE_SEARCH_RADIUS);
    // The refresh writes this distance with one decimal, 30.0, while the label after an edit has
    // two, 30.50. Both forms are pinned here, so joining the two ways of writing the label breaks
    // this test.
    EXPECT_EQ("Sample cells every 30.0 meters.", label("ID_RAD_UNIFORM_SAMPLING_INTENSITY_COUNT"));
    wxTEST_DIALOG(press("ID_BTN_UNIFORM_SAMPLING_INTENSITY_COUNT"),
                  ExpectValueEditor("Changing sampling distance", "30.00", "30.5"));
    EXPECT_EQ("Sample cells every 30.50 meters.", label("ID_RAD_UNIFORM_SAMPLING_INTENSITY_COUNT"));
    EXPECT_DOUBLE_EQ(30.5, model->get_DoubleProperty(qtr::UNIPOINTS_CELL_DISTANCE, 0));

    wxTEST_DIALOG(press("ID_BTN_SAMPLE_COUNT_RNOV"),
                  ExpectValueEditor("Changing sample count", "100.00", "12.7"));
    // Only the label is rounded: 12.7 reads as 13 samples and stays 12.7 in the model. The same
    // count of the RWOV group must not move with it.
    EXPECT_EQ("Generate 13 samples.", label("ID_LBL_SAMPLE_COUNT_RNOV"));
    EXPECT_DOUBLE_EQ(12.7, model->get_DoubleProperty(qtr::SAMPLE_COUNT_RNOV, 0));
    EXPECT_EQ("Generate 100 samples.", label("ID_LBL_SAMPLE_COUNT_RWOV"));

    // An entry has to be a number, but its sign is not checked: -5 is accepted and shown.
    wxTEST_DIALOG(press("ID_BTN_XUNI_SIDE_LENGTH"),
                  ExpectValueEditor("Changing tile side length", "100.00", "-5"));
    EXPECT_EQ("Use a side length of -5.00 meters.", label("ID_LBL_XUNI_SIDE_LENGTH"));

    // A bad entry: the row's message, nothing stored; cancel stores nothing either.
    for (char const* bad : {"1,5", "", "1-2"}) {
        // Two dialogs are expected in this order, the editor and then the message, and the editor
        // does not open again by itself. That 0.00 is offered in every round shows that the bad
        // entry before it was not stored.
        wxTEST_DIALOG(press("ID_BTN_RWOV_MAX_BORDER"),
                      ExpectValueEditor("Changing acceptable background percent", "0.00", bad),
                      ExpectMessageBox("Wrong entry for border percentage: please try again",
                                       wxMessageBoxCaptionStr));
    }
    // 9 would be a good entry, so only the cancel code can keep it out of the model.
    wxTEST_DIALOG(
        press("ID_BTN_RWOV_MAX_BORDER"),
        ExpectValueEditor("Changing acceptable background percent", "0.00", "9", wxID_CANCEL));
    EXPECT_DOUBLE_EQ(0, model->get_DoubleProperty(qtr::BORDER_PERCENT_RWOV, 0));
    EXPECT_EQ("Accept windows with a maximum 0.00% of border / nodata.",
              label("ID_LBL_RWOV_MAX_BORDER"));

    // The radius of the round window while the square one is chosen.
    wxTEST_DIALOG(press("ID_BTN_KS_ROUND_RWOV"),
                  ExpectValueEditor("Changing circle radius", "100.00", "55"));
    EXPECT_EQ("Round with a radius of 55.00 meters.", label("ID_RAD_KS_ROUND_RWOV"));
    // Editing the radius changes the value of the round window but does not select it. Shape 0 is
    // the square.
    EXPECT_TRUE(radio("ID_RAD_KS_SQUARE_RWOV")->GetValue());
    EXPECT_EQ(0, model->get_IntegerProperty(qtr::KERNEL_SHAPE_RWOV, 0));
}

TEST_F(ParamsPage, PointChoosersSwitchTheSourceAndResistanceChoosersLeaveTheOptions) {
    open({"--option", "xUSE_RESISTANCE_TABLE=1"});
    // Short paths under the test's own home: GTK completes every typed character.
    std::string const home = wxGetHomeDir().ToStdString() + "/p";
    // Files left by an earlier run are removed, so the choosers see only the two made here.
    fs::remove_all(home);
    fs::create_directories(home);
    std::string const table = home + "/points.qpt";
    // The unnamed stream closes at the end of the statement, so the file is written and closed
    // before a chooser looks for it.
    std::ofstream(table) << "1 2\n";
    std::string const resistance = home + "/r.qsq";
    std::ofstream(resistance) << "x\n";
    // The choosers change the working folder of the whole process. It is kept here and put back at
    // the end, so that later tests start from the same place.
    fs::path const start = fs::current_path();
    // A table chooser answered by typing the path.
    auto choose = [&](wxString const& button, std::string const& path) {
        // These two objects last for one press of a button, so the layer dialogs between the calls
        // are again answered through the hook.
        RealDialogs real;
        ChooserDriver driver;
        driver.answers = {path};
        press(button);
        ASSERT_EQ(1u, driver.styles.size());
        // The mask limits the check to these three flags; a chooser may carry others.
        EXPECT_EQ(wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR,
                  driver.styles[0] & (wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR));
    };

    EXPECT_TRUE(radio("ID_RAD_USE_POINTS_TABLE_PUPP")->GetValue());
    wxTEST_DIALOG(press("ID_BTN_CHANGE_GRID_PUPP"), ExpectLayer(geotiff_layer(L"/maps/p,q.tif")));
    // Choosing a grid also makes it the source of the points, where before the table was in use.
    EXPECT_TRUE(model->get_OptionStatus(qtr::PUPP_USE_GRID, 0));
    EXPECT_TRUE(radio("ID_RAD_USE_GRID_PUPP")->GetValue());
    std::wstring const line = model->get_StringProperty(qtr::PUPP_GRID_INFO, 0);
    EXPECT_EQ(0u, line.find(L"/maps/p,q.tif, ")) << qtr::to_utf8(line);
    auto* grid_field = control<wxTextCtrl>("ID_LBL_PUPP_GRID_PATH");
    // The stored line is a list separated by commas, and the field shows its first item. The comma
    // in p,q.tif therefore cuts the shown path to /maps/p, while the tool tip carries the whole
    // line.
    EXPECT_EQ("/maps/p", grid_field->GetValue());
    EXPECT_EQ(wxString(line), grid_field->GetToolTipText());

    choose("ID_BTN_CHANGE_TABLE_PUPP", table);
    // Choosing a table switches the source back, the mirror image of the grid step above.
    EXPECT_FALSE(model->get_OptionStatus(qtr::PUPP_USE_GRID, 0));
    EXPECT_TRUE(radio("ID_RAD_USE_POINTS_TABLE_PUPP")->GetValue());
    EXPECT_EQ(qtr::from_utf8(table), model->get_StringProperty(qtr::PUPP_TABLE_PATH, 0));
    // For a table the field shows only the file name and the tool tip has the full path.
    EXPECT_EQ("points.qpt", control<wxTextCtrl>("ID_LBL_PUPP_TABLE_PATH")->GetValue());
    EXPECT_EQ(wxString(table), control<wxTextCtrl>("ID_LBL_PUPP_TABLE_PATH")->GetToolTipText());
    // The grid line stays stored for a later switch back; the working folder followed.
    EXPECT_EQ(line, model->get_StringProperty(qtr::PUPP_GRID_INFO, 0));
    EXPECT_EQ(fs::path(home), fs::current_path());

    // Cancelled choosers store nothing.
    wxTEST_DIALOG(press("ID_BTN_CHANGE_GRID_PUPP"), ExpectLayer(nullptr));
    // The table is the source at this point, so a cancelled grid dialog that still switched would
    // be seen.
    EXPECT_FALSE(model->get_OptionStatus(qtr::PUPP_USE_GRID, 0));

    // Resistance sources are stored and shown; the options stay as they were.
    wxTEST_DIALOG(press("ID_BTN_RESISTANCE_GRID"), ExpectLayer(geotiff_layer(L"/maps/r.tif")));
    // This path has no comma, so the first item of the line is the complete path.
    EXPECT_EQ("/maps/r.tif", control<wxTextCtrl>("ID_EDT_RESISTANCE_GRID")->GetValue());
    choose("ID_BTN_RESISTANCE_TABLE", resistance);
    EXPECT_EQ(wxString(resistance), control<wxTextCtrl>("ID_EDT_RESISTANCE_TABLE")->GetValue());
    EXPECT_EQ(qtr::from_utf8(resistance),
              model->get_StringProperty(qtr::XCELL_CONNECTEDNESS_RESISTANCE_TABLE, 0));
    // The options are as given to open(), although the grid was chosen first and the table after
    // it. In contrast to the points, choosing a resistance source does not select it.
    EXPECT_TRUE(model->get_OptionStatus(qtr::xUSE_RESISTANCE_TABLE, 0));
    EXPECT_FALSE(model->get_OptionStatus(qtr::xUSE_RESISTANCE_GRID, 0));
    EXPECT_TRUE(radio("ID_RAD_RESISTANCE_TABLE")->GetValue());
    // Choosing layers on this page must not add them to the model's grid batch, whose end index
    // stays 0.
    EXPECT_EQ(0, model->get_GrdBatch()->idx_end());

    // An empty answer chooses no file, so the path from the earlier choice has to remain.
    choose("ID_BTN_CHANGE_TABLE_PUPP", "");
    EXPECT_EQ(qtr::from_utf8(table), model->get_StringProperty(qtr::PUPP_TABLE_PATH, 0));
    fs::current_path(start);
}

TEST_F(ParamsPage, GeneralOptionsGoIntoTheModelAtOnce) {
    open({});
    auto* picker = control<wxFilePickerCtrl>("ID_FILEPICKERCTRL");
    // The text field is an optional part of a file picker, so it is checked before use.
    ASSERT_NE(nullptr, picker->GetTextCtrl());
    // SetValue() sends a text event as typing does, which ChangeValue() would not. That event is
    // how the page learns of the new path.
    picker->GetTextCtrl()->SetValue("/out/run base");
    EXPECT_EQ(L"/out/run base", model->get_StringProperty(qtr::OUTPUT_FOLDER_PATH, 0));
    // Clearing the field is a change like any other: the empty path replaces the stored one.
    picker->GetTextCtrl()->SetValue("");
    EXPECT_EQ(L"", model->get_StringProperty(qtr::OUTPUT_FOLDER_PATH, 0));

    auto* automatic = control<wxCheckBox>("ID_CHK_SAVE_AUTOMATIC");
    click(automatic);
    ASSERT_TRUE(wait_until([&] { return model->get_OptionStatus(qtr::AUTO_SAVE_RESULTS, 0); }));
    EXPECT_TRUE(automatic->GetValue());

    // A refresh with any code shows the model again, the stored base among it.
    model->set_StringProperty(qtr::OUTPUT_FOLDER_PATH, L"/elsewhere/base");
    // Both values are now the opposite of what the page shows, so the checks below can only pass
    // if the refresh really reads the model.
    model->set_OptionStatus(qtr::AUTO_SAVE_RESULTS, false);
    page->Data_Show(nullptr, qtr::UPDATE_THRESHOLD_DISTANCE);
    EXPECT_EQ("/elsewhere/base", picker->GetPath());
    EXPECT_FALSE(automatic->GetValue());
    // Showing the base changes the picker, and that must not lead to a different value being
    // stored.
    EXPECT_EQ(L"/elsewhere/base", model->get_StringProperty(qtr::OUTPUT_FOLDER_PATH, 0));
}

// Calls the edit routine directly with a parameter that no button of this test stands for. The
// page serves only as the parent window, and the counter shows how often the routine reports a
// stored value.
TEST_F(ParamsPage, TheValueEditRoutineWithoutTitleOffersNegativesEmpty) {
    open({});
    // A stored -1 is offered as an empty text. Confirming that text is a bad entry, entering 2.5
    // stores it and reports once, and entering 2 over a stored 2 counts as no change and reports
    // nothing.
    struct Case {
        double stored;
        wxString offered, answer;
        double after;
        int follow_ups;
    } const cases[] = {
        {-1, "", "", -1, 0},
        {-1, "", "2.5", 2.5, 1},
        {2, "2.00", "2", 2, 0},
    };
    for (Case const& c : cases) {
        model->set_DoubleProperty(qtr::pclEDGE_DEPTH_FIXED_VAL, c.stored);
        qtr::SValueEdit edit;
        edit.parameter = qtr::pclEDGE_DEPTH_FIXED_VAL;
        // The dialog then keeps its own title, which ends in a blank; the expected text has to
        // include it.
        edit.sets_title = false;
        edit.negative = qtr::enumNegativePreset::EMPTY;
        edit.error_text = "Wrong entry for fixed Edge Depth value: please try again";
        int follow_ups = 0;
        edit.on_stored = [&](double) { ++follow_ups; };
        // An expected dialog that does not appear is a failure as well, so the message box is
        // listed only for the entry that causes it.
        if (c.answer.empty()) {
            wxTEST_DIALOG(qtr::edit_property_value(page, *model, edit),
                          ExpectValueEditor("Change value ", c.offered, c.answer),
                          ExpectMessageBox(edit.error_text, wxMessageBoxCaptionStr));
        } else {
            wxTEST_DIALOG(qtr::edit_property_value(page, *model, edit),
                          ExpectValueEditor("Change value ", c.offered, c.answer));
        }
        EXPECT_DOUBLE_EQ(c.after, model->get_DoubleProperty(qtr::pclEDGE_DEPTH_FIXED_VAL, 0));
        EXPECT_EQ(c.follow_ups, follow_ups) << c.answer;
    }
}

TEST_F(ParamsPage, TheFormStartsWithTheStatesItIsBuiltWith) {
    // A page made as the notebook makes it, shown before any refresh.
    auto* made = new qtr::CPNL_AnalysisParametersCategorical;
    // The window is made in two steps, default construction and then Create(), and belongs to the
    // frame given as its parent. The opened document may have a page with the same control names,
    // so every search below starts at this one.
    made->Create(frame(), wxID_ANY, wxDefaultPosition, wxSize(480, 800), wxBORDER_SUNKEN);
    // These are the states of the bare form, not of a new model: here the 4 cell rule and the
    // round windows are on, while a new model shows the 8 cell rule and square windows. The two
    // PUPP sources both start off.
    struct State {
        char const* name;
        bool on;
    } const states[] = {
        {"ID_RAD_SAMPLING_NONE", true},
        {"ID_RAD_SAMPLING_EXHAUSTIVE_USER_PROVIDED_TILES", false},
        {"ID_RAD_SAMPLING_EXHAUSTIVE_UNIFORM", false},
        {"ID_RAD_SAMPLING_EXHAUSTIVE_MOVING_WINDOW", false},
        {"ID_RAD_SAMPLING_PARTIAL_USER_PROVIDED_POINTS", false},
        {"ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITHOUT_OVERLAP", false},
        {"ID_RAD_PARTIAL_SAMPLING_RANDOM_POINTS_WITH_OVERLAP", false},
        {"ID_CHK_CELL_METRICS_UNIFORM_POINTS", false},
        {"ID_RAD_4_CELL_RULE", true},
        {"ID_RAD_8_CELL_RULE", false},
        {"ID_RAD_KS_ROUND_XMWA", true},
        {"ID_RAD_KS_SQUARE_XMWA", false},
        {"ID_RAD_KS_ROUND_RWOV", true},
        {"ID_RAD_USE_GRID_PUPP", false},
        {"ID_RAD_USE_POINTS_TABLE_PUPP", false},
        {"ID_RAD_RESISTANCE_TABLE", true},
        {"ID_RAD_RESISTANCE_GRID", false},
        {"ID_RAD_UNIFORM_SAMPLING_INTENSITY_PERCENT", false},
        {"ID_RAD_UNIFORM_SAMPLING_INTENSITY_COUNT", false},
    };
    for (State const& st : states) {
        auto* r = dynamic_cast<wxRadioButton*>(find_named(st.name, made));
        ASSERT_NE(nullptr, r) << st.name;
        EXPECT_EQ(st.on, r->GetValue()) << st.name;
    }
    // The question marks are placeholders that the first refresh replaces with values. The double
    // blank in the hexagon text below is part of the label.
    EXPECT_EQ("Generate ? samples", find_named("ID_LBL_SAMPLE_COUNT_RNOV", made)->GetLabel());
    EXPECT_EQ("Hexagon with  a radius of ? m.",
              find_named("ID_RAD_KS_HEXAGON_PUPP", made)->GetLabel());
    for (char const* hidden : {"ID_RAD_KS_HEXAGON_XMWA", "ID_BTN_HEXAGON_RADIUS_CHANGE",
                               "ID_CHK_CELL_METRICS_NSTD", "ID_TXT_XUNI_OUTPUT_TILE_NAME"})
        EXPECT_FALSE(find_named(hidden, made)->IsShown()) << hidden;
    EXPECT_EQ("ID_CPNL_ANALYSIS_PARAMETERS_CATEGORICAL", made->GetName());
    EXPECT_EQ(nullptr, made->m_Model);
    // Windows are given back through Destroy(), not delete, so that events still waiting for them
    // are dealt with first.
    made->Destroy();
}

TEST_F(ParamsPage, AnExceptionInAHandlerIsLoggedAndShownAndTheProgramGoesOn) {
    open({});
    auto* shape = control<wxChoice>("ID_DROP_UNIFORM_POINTS_KERNEL_SHAPE");
    // An item the form never offers.
    shape->Append("Cubic");
    // Selecting an item in code sends no event, so the choice event is built and sent by hand.
    shape->SetSelection(3);
    wxCommandEvent chosen(wxEVT_CHOICE, shape->GetId());
    chosen.SetEventObject(shape);
    wxTEST_DIALOG(
        shape->ProcessWindowEvent(chosen),
        ExpectMessageBox("Unexpected error: bad function selection", wxMessageBoxCaptionStr));
    EXPECT_TRUE(activity_log().Contains("Unexpected error: bad function selection"))
        << activity_log();
    // The error came before anything was stored, so the kernel function is still 0.
    EXPECT_EQ(0, model->get_IntegerProperty(qtr::UNIPOINTS_KERNEL_FUNCTION, 0));
}

// Gaussian is only what the choice displays for the unknown function 5. The number itself must
// survive refreshes until the user picks an item.
TEST_F(ParamsPage, AStoredKernelShapeOutsideTheChoiceShowsGaussianUntilAChoice) {
    open({"--numeric", "UNIPOINTS_KERNEL_FUNCTION=5", "--numeric", "UNIPOINTS_KERNEL_TYPE=3"});
    auto* shape = control<wxChoice>("ID_DROP_UNIFORM_POINTS_KERNEL_SHAPE");
    auto* type = control<wxChoice>("ID_DROP_UNIFORM_POINTS_KERNEL_TYPE");
    EXPECT_EQ("Gaussian", shape->GetStringSelection());
    EXPECT_EQ("Resistant", type->GetStringSelection());
    // A second refresh starts from the displayed fallback, and it too must leave 5 and 3 in the
    // model.
    page->Data_Show(nullptr, qtr::UPDATE_ALL);
    EXPECT_EQ(5, model->get_IntegerProperty(qtr::UNIPOINTS_KERNEL_FUNCTION, 0));
    EXPECT_EQ(3, model->get_IntegerProperty(qtr::UNIPOINTS_KERNEL_TYPE, 0));

    shape->SetSelection(2);
    wxCommandEvent chosen(wxEVT_CHOICE, shape->GetId());
    chosen.SetEventObject(shape);
    // A real choice event carries the index of the item, so the one built here does as well.
    chosen.SetInt(2);
    shape->ProcessWindowEvent(chosen);
    EXPECT_EQ(2, model->get_IntegerProperty(qtr::UNIPOINTS_KERNEL_FUNCTION, 0));
}

TEST_F(ParamsPage, ScreenshotsOfTheThreeBoxes) {
    // The stored grid line gives the patch box a path to show in its screenshot.
    open({"--string", "XUPT_GRID_INFO=/maps/tiles.tif, 30.0000, 0, x, x, 1, x, GTiff"});
    struct Box {
        char const* label;
        char const* file;
    } const boxes[] = {{"General options", "params_general"},
                       {"Patch-based analysis sampling strategy", "params_patch_box"},
                       {"Cell-based analysis parameters", "params_cell_box"}};
    for (Box const& b : boxes) {
        wxStaticBox* box = nullptr;
        // The boxes are looked up by their visible label among the direct children, so a changed
        // heading makes the search fail at the check below.
        for (wxWindow* child : page->m_ScrolledWindow->GetChildren())
            if (auto* candidate = dynamic_cast<wxStaticBox*>(child))
                if (candidate->GetLabel() == b.label)
                    box = candidate;
        ASSERT_NE(nullptr, box) << b.label;
        shoot(box, b.file);
        // The box's top stands in the visible part of the page, below its top edge.
        wxRect const visible = page->m_ScrolledWindow->GetScreenRect();
        // Only the top left corner has to be inside, because a box may be taller than the visible
        // page. Its width has to fit completely.
        wxRect const shown = box->GetScreenRect();
        EXPECT_TRUE(visible.Contains(shown.GetTopLeft())) << b.label;
        EXPECT_LE(shown.width, visible.width) << b.label;
    }
}

} // namespace
