// The layer selection dialog over the program's real input palette, driven by clicks on
// its rows and typed values.

#include "dialogs_driver.h"

#include "qtr_gui/dialogs/dlg_select_input_layer.h"

#include "core/services/layer_info.h"
#include "core/services/wide_narrow.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>

// Tests that read the real map skip where it is not beside the project, as the other
// end-to-end tests do.
constexpr char kSwissMap[] = QTR_SHARED_DATA_DIR "/swiss_landcover_100m.tif";

namespace {

using namespace gui_test;
using qtr::CDLG_SelectInputLayer;

// Positions in the dialog's list, which must follow the palette's order; the box titles checked
// below confirm both.
constexpr int ASCII_ROW = 0;
constexpr int GEOTIFF_ROW = 4;
// Has to be the id of the palette entry at GEOTIFF_ROW: the OK test edits a description with this
// id and then finds the new values in that row.
wchar_t const* const GEOTIFF_ID = L"63B45E15-C8E5-44f6-A9AB-60E1852CDB5D";

void click_row(CDLG_SelectInputLayer& d, long row) {
    wxRect r;
    // The rectangle is relative to the list, while the simulator wants screen coordinates, hence
    // the conversion below. A failed ASSERT leaves just this helper.
    ASSERT_TRUE(d.m_LIST_DataType->GetItemRect(row, r));
    wxPoint const middle =
        d.m_LIST_DataType->ClientToScreen(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(middle);
    // The pointer's motion is handled before the press, and the longer pause after the click lets
    // the selection fill the fields.
    settle(0.1);
    sim.MouseClick();
    settle(0.2);
}

void retype(wxTextCtrl* field, char const* text) {
    field->SetFocus();
    // Keys go to whichever window has the focus, so typing waits up to 3 s for the field to get
    // it.
    wait_until([&] { return wxWindow::FindFocus() == field; }, 3);
    // Selecting the old text makes the typed text replace it.
    field->SelectAll();
    settle(0.1);
    type_text(text);
}

// The value controls' texts and states, in one line for the messages.
struct Shown {
    // Kept as displayed, so the number format is checked too: a cell size of 30 reads 30.000.
    wxString background, nodata, rows, cols, cell, file, box;
    std::vector<wxString> bands;
    // An index counted from 0, not a band number: band 3 of the list 1, 2, 3 is index 2.
    int band;
    bool en_background, en_nodata, en_rows, en_cols, en_cell, en_band, en_ok;
};
// Copies everything out of the controls while the dialog is open, so that tests can compare states
// after it has been destroyed.
Shown shown(CDLG_SelectInputLayer& d) {
    Shown s;
    s.background = d.m_TXT_Background->GetValue();
    s.nodata = d.m_TXT_NoData->GetValue();
    s.rows = d.m_TXT_RowCount->GetValue();
    s.cols = d.m_TXT_ColCount->GetValue();
    s.cell = d.m_TXT_CellSize->GetValue();
    s.file = d.m_TXT_DatasetName->GetValue();
    s.box = d.m_BOX_Dataset->GetLabel();
    for (unsigned i = 0; i < d.m_CHOICE_Band->GetCount(); ++i)
        s.bands.push_back(d.m_CHOICE_Band->GetString(i));
    s.band = d.m_CHOICE_Band->GetSelection();
    s.en_background = d.m_TXT_Background->IsEnabled();
    s.en_nodata = d.m_TXT_NoData->IsEnabled();
    s.en_rows = d.m_TXT_RowCount->IsEnabled();
    s.en_cols = d.m_TXT_ColCount->IsEnabled();
    s.en_cell = d.m_TXT_CellSize->IsEnabled();
    s.en_band = d.m_CHOICE_Band->IsEnabled();
    s.en_ok = d.m_BTN_OK->IsEnabled();
    return s;
}

// The numbers differ from each other, so a value shown in the wrong field is noticed. Band 7 lies
// above the band count of 3, which brings the clamping into play.
std::shared_ptr<qtr::ILayer_INFO<int>> geotiff_layer() {
    auto d = qtr::Mk_LayerInfoINT32(nullptr, false);
    d->set_DriverID(GEOTIFF_ID);
    d->set_DriverLib(L"GDAL");
    d->set_NameEXTERNAL(L"/data/edited.tif");
    d->set_RowCount(40);
    d->set_ColCount(50);
    d->set_CellSize(30.0);
    d->set_BackgroundValue(-5);
    d->set_NoDataValue(-9);
    d->set_BandCount(3);
    d->set_Band(7);
    return d;
}

class LayerDialog : public GuiTest {
protected:
    // Runs one dialog from opening to end: the driver plays `part` once the window is still, and
    // the answer is what ShowModal gave. With `result` given, the caller also receives the
    // description the dialog holds at the end, whether it was accepted or cancelled.
    int show(std::shared_ptr<qtr::ILayer_INFO<int>> description,
             std::function<void(CDLG_SelectInputLayer&)> part,
             std::shared_ptr<qtr::ILayer_INFO<int>>* result = nullptr) {
        DialogDriver driver;
        CDLG_SelectInputLayer dialog(nullptr, description);
        // The driver hands over a plain wxDialog; the captured object is the same window with its
        // own type, which gives the part access to its controls.
        driver.parts.push_back([&](wxDialog&) { part(dialog); });
        int const answer = dialog.ShowModal();
        if (result)
            *result = dialog.m_LayerINFO;
        // The size check below guards the index, so a dialog that was not measured fails here
        // without reading past the vector.
        EXPECT_EQ(1u, driver.centred.size());
        if (!driver.centred.empty()) {
            EXPECT_TRUE(driver.centred[0]) << driver.geometry[0];
            EXPECT_TRUE(driver.fitted[0]) << driver.geometry[0];
        }
        return answer;
    }
};

TEST_F(LayerDialog, OpeningWithoutOrWithAnUnknownDescriptionSelectsNothing) {
    auto unknown = qtr::Mk_LayerInfoINT32(nullptr, false);
    unknown->set_DriverID(L"no-such-driver");
    // A missing description and one with an unknown driver must look the same to the user, so both
    // go through the same checks.
    for (auto const& description : {std::shared_ptr<qtr::ILayer_INFO<int>>(), unknown}) {
        Shown s;
        // Starts at a value no list can report, so a part that did not run is noticed.
        int highlighted = -1;
        EXPECT_EQ(wxID_CANCEL, show(description, [&](CDLG_SelectInputLayer& d) {
                      s = shown(d);
                      highlighted = d.m_LIST_DataType->GetSelectedItemCount();
                      EXPECT_EQ(10, d.m_LIST_DataType->GetItemCount());
                      screenshot(&d, "dialogs_layer_first");
                      click(d.m_BTN_Cancel);
                  }));
        EXPECT_EQ(0, highlighted);
        EXPECT_EQ("Dataset selection", s.box);
        for (wxString const& v : {s.background, s.nodata, s.rows, s.cols})
            EXPECT_EQ("-1", v);
        EXPECT_EQ("-1.000", s.cell);
        EXPECT_EQ("Select a file", s.file);
        EXPECT_EQ(std::vector<wxString>{"0"}, s.bands);
        // The fields are open for editing although nothing is selected; OK alone is disabled.
        EXPECT_TRUE(s.en_background && s.en_nodata && s.en_rows && s.en_cols && s.en_cell &&
                    s.en_band);
        EXPECT_FALSE(s.en_ok);
    }
}

TEST_F(LayerDialog, RowsShowTheirDescriptionsAndKeepTypedValues) {
    Shown ascii, tiff, back;
    // Clicks away from the edited row and back: 25 typed into the ASCII row has to survive the
    // visit to the GeoTIFF row, which means it is stored with the row's own entry and not just in
    // the field.
    show(nullptr, [&](CDLG_SelectInputLayer& d) {
        click_row(d, ASCII_ROW);
        ascii = shown(d);
        retype(d.m_TXT_RowCount, "25");
        click_row(d, GEOTIFF_ROW);
        tiff = shown(d);
        click_row(d, ASCII_ROW);
        back = shown(d);
        click(d.m_BTN_Cancel);
    });
    EXPECT_EQ("Input a dataset of type Raw ASCII grid [ built-in ]", ascii.box);
    EXPECT_EQ("-1", ascii.rows);
    EXPECT_EQ("999", ascii.background);
    EXPECT_EQ("-1", ascii.cols);
    EXPECT_EQ("-1.000", ascii.cell);
    EXPECT_EQ("9999", ascii.nodata);
    EXPECT_EQ("", ascii.file);
    // One band leaves nothing to choose, and the choice is disabled; its index 0 stands for band
    // 1.
    EXPECT_EQ(std::vector<wxString>{"1"}, ascii.bands);
    EXPECT_EQ(0, ascii.band);
    EXPECT_TRUE(ascii.en_rows && ascii.en_cols && ascii.en_background && ascii.en_nodata &&
                ascii.en_cell);
    EXPECT_FALSE(ascii.en_band);
    EXPECT_FALSE(ascii.en_ok);

    EXPECT_EQ("Input a dataset of type GeoTIFF grid (.tif) [ GDAL ]", tiff.box);
    EXPECT_TRUE(tiff.en_background && tiff.en_band);
    EXPECT_FALSE(tiff.en_rows || tiff.en_cols || tiff.en_nodata || tiff.en_cell);

    EXPECT_EQ("25", back.rows);

    // A later opening shows the typed value again.
    Shown again;
    // A second dialog object after a cancelled first one. The typed 25 appears again, so edits to
    // a palette entry outlive both the dialog and Cancel.
    show(nullptr, [&](CDLG_SelectInputLayer& d) {
        click_row(d, ASCII_ROW);
        again = shown(d);
        click(d.m_BTN_Cancel);
    });
    EXPECT_EQ("25", again.rows);
}

TEST_F(LayerDialog, EditingThenCancelLeavesTheCallersDescription) {
    auto const description = geotiff_layer();
    // A separate snapshot is needed: the dialog receives `description` itself, so comparing that
    // object with itself would prove nothing.
    auto const copy = qtr::Mk_LayerInfoINT32(description, false);
    Shown s;
    int highlighted = -1;
    std::shared_ptr<qtr::ILayer_INFO<int>> result;
    EXPECT_EQ(wxID_CANCEL, show(
                               description,
                               [&](CDLG_SelectInputLayer& d) {
                                   s = shown(d);
                                   highlighted = d.m_LIST_DataType->GetSelectedItemCount();
                                   // Edits the caller's values first, then selects another row, so
                                   // that Cancel comes after both kinds of change.
                                   retype(d.m_TXT_Background, "77");
                                   click_row(d, ASCII_ROW);
                                   click(d.m_BTN_Cancel);
                               },
                               &result));
    // A description passed in fills the fields but highlights no row, even though its driver is in
    // the palette.
    EXPECT_EQ(0, highlighted);
    EXPECT_EQ("Dataset selection", s.box);
    EXPECT_EQ("40", s.rows);
    EXPECT_EQ("50", s.cols);
    EXPECT_EQ("30.000", s.cell);
    EXPECT_EQ("-5", s.background);
    EXPECT_EQ("-9", s.nodata);
    EXPECT_EQ("/data/edited.tif", s.file);
    // Band 7 of a 3-band file shows clamped.
    EXPECT_EQ((std::vector<wxString>{"1", "2", "3"}), s.bands);
    EXPECT_EQ(2, s.band);
    EXPECT_TRUE(s.en_ok);
    // Compares pointers: after Cancel the dialog holds the very object it was given, and the
    // checks below show that its contents are untouched by the typed 77.
    EXPECT_EQ(description, result);
    EXPECT_EQ(copy->get_BackgroundValue(), description->get_BackgroundValue());
    EXPECT_EQ(copy->get_Band(), description->get_Band());
    EXPECT_EQ(std::wstring(copy->get_NameEXTERNAL()), description->get_NameEXTERNAL());
}

TEST_F(LayerDialog, OkGivesAnIndependentDescriptionOfWhatWasTyped) {
    auto const description = geotiff_layer();
    std::shared_ptr<qtr::ILayer_INFO<int>> result;
    EXPECT_EQ(wxID_OK, show(
                           description,
                           [&](CDLG_SelectInputLayer& d) {
                               // Enabled only for drivers that need them; the
                               // conversion is what is tested here.
                               d.m_TXT_CellSize->Enable();
                               // The field is enabled for the same reason, though its text is then
                               // set directly instead of typed.
                               d.m_TXT_RowCount->Enable();
                               retype(d.m_TXT_CellSize, "12.5");
                               // This text is not a number. The row count keeps its earlier 40, as
                               // checked below, while the valid 12.5 is taken over.
                               d.m_TXT_RowCount->SetValue("+-3");
                               click(d.m_BTN_OK);
                           },
                           &result));
    ASSERT_NE(nullptr, result);
    // Pointers again: OK hands out a new object, unlike Cancel.
    EXPECT_NE(description, result);
    EXPECT_DOUBLE_EQ(12.5, result->get_CellSize());
    EXPECT_EQ(40, result->get_RowCount());
    // The band was 7 of 3, so the clamped value is what the result stores, not just what the
    // choice displayed.
    EXPECT_EQ(3, result->get_Band());
    EXPECT_EQ(std::wstring(L"/data/edited.tif"), result->get_NameEXTERNAL());
    EXPECT_EQ(3, result->get_BandCount());

    // Changing the result reaches neither the palette nor the caller's description.
    result->set_RowCount(999);
    EXPECT_EQ(40, description->get_RowCount());
    Shown later;
    show(nullptr, [&](CDLG_SelectInputLayer& d) {
        click_row(d, GEOTIFF_ROW);
        later = shown(d);
        click(d.m_BTN_Cancel);
    });
    // The row shows the accepted 40 and 12.500 and not 999, so OK stored the edited values in the
    // palette as a copy of their own.
    EXPECT_EQ("40", later.rows);
    EXPECT_EQ("12.500", later.cell);
}

} // namespace

namespace {

// The real GTK chooser, answered by a typed path; the GeoTIFF driver reads the file.
TEST_F(LayerDialog, APickedThreeBandFileShowsWhatTheDriverRead) {
    if (!std::filesystem::exists(kSwissMap))
        GTEST_SKIP() << "the real land-cover maps are not beside the project";
    std::string const dir = wxGetHomeDir().ToStdString() + "/g";
    std::filesystem::create_directories(dir);
    std::string const path = dir + "/three.tif";
    // Naming band 1 three times writes it three times, which turns the source map into a file with
    // three equal bands.
    ASSERT_EQ(0, run_command("gdal_translate -q -b 1 -b 1 -b 1 " QTR_SHARED_DATA_DIR
                             "/swiss_landcover_100m.tif " +
                             path));
    Shown picked;
    // Starts as true, so the check for a disabled OK button fails if the part did not run.
    bool enabled_before = true;
    std::shared_ptr<qtr::ILayer_INFO<int>> result;
    // The chooser driver's keys may end the dialog itself once the chooser has gone; what
    // the driver read is checked, and the result when OK was reached.
    int const answer = show(
        nullptr,
        [&](CDLG_SelectInputLayer& d) {
            click_row(d, GEOTIFF_ROW);
            enabled_before = d.m_BTN_OK->IsEnabled();
            {
                // The chooser driver lives just for this block and is gone before OK is clicked.
                ChooserDriver chooser;
                chooser.answers = {path};
                click(d.FindWindow(10015));
                // The name field receiving the path shows that the chooser was accepted, so the
                // fields are read after that. The wait gives up after 30 s.
                EXPECT_TRUE(
                    wait_until([&] { return d.m_TXT_DatasetName->GetValue() == path; }, 30));
                picked = shown(d);
            }
            screenshot(&d, "dialogs_layer_three_bands");
            // The dialog may already have been ended by a late key, and then there is no button to
            // click.
            if (d.IsShown())
                click(d.m_BTN_OK);
        },
        &result);
    EXPECT_FALSE(enabled_before);
    EXPECT_EQ("151", picked.rows);
    EXPECT_EQ("210", picked.cols);
    EXPECT_EQ("100.000", picked.cell);
    EXPECT_EQ("-9999", picked.nodata);
    EXPECT_EQ((std::vector<wxString>{"1", "2", "3"}), picked.bands);
    // Index 0 is band 1, which agrees with get_Band below.
    EXPECT_EQ(0, picked.band);
    EXPECT_TRUE(picked.en_ok);
    if (answer != wxID_OK)
        return;
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(qtr::from_utf8(path), result->get_NameEXTERNAL());
    EXPECT_EQ(3, result->get_BandCount());
    EXPECT_EQ(1, result->get_Band());
}

} // namespace

namespace {

// Answers message boxes with OK and keeps their texts; every other dialog passes on, so
// that the real chooser still runs (the testing hook would refuse it).
class MessageBoxes : public wxModalDialogHook {
public:
    // Active for the object's lifetime, so it has to be created before the dialog that may raise a
    // box.
    MessageBoxes() { Register(); }
    ~MessageBoxes() override { Unregister(); }
    std::vector<std::pair<wxString, wxString>> shown;

protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box)
            return wxID_NONE;
        // The texts must be copied now: the returned wxID_OK becomes the box's result and it is
        // not shown.
        shown.emplace_back(box->GetMessage(), box->GetCaption());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

bool chooser_shown() {
    // A closed window can stay in this list until it is deleted, so being listed is not enough and
    // IsShown is asked as well.
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<wxFileDialog*>(w) && w->IsShown())
            return true;
    return false;
}

// The browse button with the real chooser: a cancelled chooser, files the drivers refuse
// with their "ERROR" box, and a description of an unknown driver, which has no chooser.
TEST_F(LayerDialog, TheChooserCancelledOrRefusedLeavesWhatTheEntryHolds) {
    std::string const dir = wxGetHomeDir().ToStdString() + "/b";
    std::filesystem::create_directories(dir);
    std::string const text = dir + "/notes.tif";
    // The name ends in .tif but the content is no raster, so the file can be picked and then fails
    // on reading. The temporary stream closes at the end of the statement, before a driver opens
    // the file.
    std::ofstream(text) << "not a raster\n";
    auto unknown = qtr::Mk_LayerInfoINT32(nullptr, false);
    unknown->set_DriverID(L"no-such-driver");
    struct Case {
        char const* name;
        std::shared_ptr<qtr::ILayer_INFO<int>> description;
        int row;            // -1: none clicked
        std::string answer; // empty: the chooser is cancelled
        // Whether a chooser is expected at all; it also decides whether the part waits for one.
        bool chooser;
        wxString box;    // the "ERROR" box's text, or empty for none
        wxString logged; // a log line that must appear, or empty
        wxString file;
        // In these cases OK is enabled exactly where the picked name was kept, even when the
        // driver refused the file; an empty name or the placeholder text leaves it disabled.
        bool ok;
    } const cases[] = {
        {"cancelled", nullptr, ASCII_ROW, "", true, "", "", "", false},
        // Row and column counts of -1 fail the driver's check; the name is kept.
        {"ascii refused", nullptr, ASCII_ROW, text, true,
         "Layer attributes are not valid, see log window for more info. ", "", text, true},
        // The file passes the driver's check and fails to open: the log names it.
        {"geotiff unreadable", nullptr, GEOTIFF_ROW, text, true, "", text, text, true},
        {"unknown driver", unknown, -1, text, false, "", "", "Select a file", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Shown before, after;
        // Created per case, so the count of boxes below belongs to this case alone.
        MessageBoxes boxes;
        bool chooser_opened = false;
        EXPECT_EQ(wxID_CANCEL, show(c.description, [&](CDLG_SelectInputLayer& d) {
                      if (c.row >= 0)
                          click_row(d, c.row);
                      // Taken after the row click, which itself fills the fields; what differs
                      // later is due to the browse button.
                      before = shown(d);
                      {
                          ChooserDriver chooser;
                          chooser.answers = {wxString(c.answer)};
                          click(d.FindWindow(10015));
                          // A recorded folder is the sign that a chooser opened. For the unknown
                          // driver none is expected, and waiting would just cost the full 10 s.
                          if (c.chooser)
                              wait_until([&] { return !chooser.folders.empty(); }, 10);
                          // A repeated key may bring up a second chooser, which the
                          // driver cancels.
                          wait_until([] { return !chooser_shown(); }, 30);
                          // A second chooser may open a moment after the first has gone, so the
                          // test lets a second pass and then waits again.
                          settle(1.0);
                          wait_until([] { return !chooser_shown(); }, 30);
                          // The name is set after the chooser closes, so the field is given up to
                          // 10 s to reach its expected text; the check below reports it if it does
                          // not.
                          wait_until([&] { return d.m_TXT_DatasetName->GetValue() == c.file; }, 10);
                          settle(0.3);
                          // Read while the chooser driver still exists.
                          chooser_opened = !chooser.folders.empty();
                      }
                      after = shown(d);
                      click(d.m_BTN_Cancel);
                  }));
        EXPECT_EQ(c.chooser, chooser_opened);
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.shown.empty());
        } else {
            // ASSERT, because the next lines index the first box.
            ASSERT_EQ(1u, boxes.shown.size());
            EXPECT_EQ(c.box, boxes.shown[0].first);
            EXPECT_EQ("ERROR", boxes.shown[0].second);
        }
        EXPECT_EQ(c.file, after.file);
        EXPECT_EQ(c.ok, after.en_ok);
        if (!c.logged.empty()) {
            // Delivers pending log lines before the records are searched.
            wxLog::FlushActive();
            bool found = false;
            wxString all;
            for (auto const& record : program_log().records) {
                found = found || record.text.Contains(c.logged);
                // Collects the whole log, so a failure shows what was written instead of the
                // expected name.
                all += record.text + "\n";
            }
            EXPECT_TRUE(found) << c.logged << "\n" << all;
        }
        // When nothing was picked, the other fields must be as before. After a refused file they
        // are not compared, since a driver may have changed them.
        if (c.answer.empty() || !c.chooser) {
            EXPECT_EQ(before.rows, after.rows);
            EXPECT_EQ(before.cell, after.cell);
            EXPECT_EQ(before.bands, after.bands);
        }
    }
}

} // namespace
