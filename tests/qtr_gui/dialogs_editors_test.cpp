// The value editor, the edge-share editor, the result-file conflict dialog and the about
// box, each shown in its real modal loop and answered by simulated input.

#include "dialogs_driver.h"

#include "qtr_gui/dialogs/dlg_about.h"
#include "qtr_gui/dialogs/dlg_background_proportion.h"
#include "qtr_gui/dialogs/dlg_change_value.h"
#include "qtr_gui/dialogs/dlg_result_file_conflict.h"

#include "core/services/version.h"

#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

namespace {

using namespace gui_test;

wxWindow* child(wxDialog& dialog, wxWindowID id) {
    // Null when the dialog has no such child; the about box test uses this to show that buttons
    // are absent.
    return dialog.FindWindow(id);
}

// Every dialog opens centred, exactly at the size its sizer needs.
void expect_geometry(DialogDriver const& driver, std::size_t shown) {
    // A failed ASSERT leaves this helper but not the calling test. It also keeps the loop from
    // indexing past the recorded dialogs.
    ASSERT_EQ(shown, driver.centred.size());
    for (std::size_t i = 0; i < shown; ++i) {
        EXPECT_TRUE(driver.centred[i]) << driver.geometry[i];
        EXPECT_TRUE(driver.fitted[i]) << driver.geometry[i];
    }
}

class Dialogs : public GuiTest {};

TEST_F(Dialogs, ValueEditorKeepsNumericCharactersAndCancelKeepsThePreset) {
    struct Case {
        // Also names the screenshot, so each case leaves its own picture.
        char const* name;
        wxString preset;
        char const* typed; // null: nothing typed
        int button;
        int result;
        wxString value;
    } const cases[] = {
        {"empty_ok", "", nullptr, wxID_OK, wxID_OK, ""},
        {"typed_ok", "", "12a.5e-3x", wxID_OK, wxID_OK, "12.5e-3"},
        {"typed_cancel", "7.25", "99", wxID_CANCEL, wxID_CANCEL, "7.25"},
        {"preset_ok", "7.25", nullptr, wxID_OK, wxID_OK, "7.25"},
    };
    // Each case gets a new driver and dialog, so neither a leftover part nor an old value reaches
    // the next. Typing 12a.5e-3x loses the a and the x and gives 12.5e-3. In the cancelled case 99
    // is typed over 7.25, yet m_Value is still 7.25 afterwards.
    for (Case const& c : cases) {
        DialogDriver driver;
        qtr::CDLG_ChangeValue dialog(frame());
        EXPECT_EQ("Change value ", dialog.GetTitle());
        EXPECT_EQ("ID_TDLG_CHANGEVALUE", dialog.GetName());
        // Set before ShowModal, as the field takes its text from m_Value when the dialog opens;
        // `shown` checks that.
        dialog.m_Value = c.preset;
        wxString shown;
        // Capturing locals by reference works because ShowModal returns only after the part has
        // run, while they are still in scope.
        driver.parts.push_back([&](wxDialog& d) {
            shown = dialog.m_TXT_Value->GetValue();
            if (c.typed) {
                dialog.m_TXT_Value->SetFocus();
                // Keys typed before the field has the focus go elsewhere.
                wait_until([&] { return wxWindow::FindFocus() == dialog.m_TXT_Value; }, 3);
                // The typed text replaces the preset instead of being added to it.
                dialog.m_TXT_Value->SelectAll();
                type_text(c.typed);
            }
            // Taken before the click, which ends the dialog.
            screenshot(&d, std::string("dialogs_value_") + c.name);
            click(child(d, c.button));
        });
        EXPECT_EQ(c.result, dialog.ShowModal()) << c.name;
        EXPECT_EQ(c.preset, shown) << c.name;
        EXPECT_EQ(c.value, dialog.m_Value) << c.name;
        expect_geometry(driver, 1);
    }
}

TEST_F(Dialogs, EdgeShareFollowsItsRadioButtons) {
    struct Case {
        int preset;
        // As the cases show, 10099 stands for a share of 100 and 10096 for 0, both with the spin
        // control disabled; 10105 enables it and keeps the number it had.
        wxWindowID radio; // clicked, or 0
        bool spin_enabled;
        int proportion;
    } const cases[] = {
        {0, 0, false, 0},        {100, 0, false, 100},  {35, 0, true, 35},
        {35, 10099, false, 100}, {35, 10096, false, 0}, {0, 10105, true, 0},
        {100, 10105, true, 100},
    };
    // From a preset of 35, clicking 10099 disables the spin control and gives 100. From 100,
    // clicking 10105 enables it and the answer stays 100. With no click, the presets 0 and 100
    // open disabled and 35 opens enabled.
    for (Case const& c : cases) {
        DialogDriver driver;
        qtr::CDLG_BackgroundProportion dialog(frame());
        EXPECT_EQ("ID_TDLG_BACKGROUNDPROPORTION", dialog.GetName());
        EXPECT_EQ(0, dialog.m_SPIN_PartEdge->GetMin());
        EXPECT_EQ(100, dialog.m_SPIN_PartEdge->GetMax());
        dialog.set_Proportion(c.preset);
        EXPECT_EQ(c.preset, dialog.m_SPIN_PartEdge->GetValue());
        bool enabled = false;
        driver.parts.push_back([&](wxDialog& d) {
            if (c.radio)
                click(child(d, c.radio));
            // Read after the radio click and before OK, while the dialog still shows the state
            // under test.
            enabled = dialog.m_SPIN_PartEdge->IsEnabled();
            screenshot(&d, "dialogs_edge_share_" + std::to_string(c.preset) + "_" +
                               std::to_string(c.radio));
            click(child(d, wxID_OK));
        });
        EXPECT_EQ(wxID_OK, dialog.ShowModal()) << c.preset << " " << c.radio;
        EXPECT_EQ(c.spin_enabled, enabled) << c.preset << " " << c.radio;
        EXPECT_EQ(c.proportion, dialog.get_Proportion()) << c.preset << " " << c.radio;
        expect_geometry(driver, 1);
    }
}

TEST_F(Dialogs, ConflictDialogAnswersWithTheChosenAction) {
    enum Way { BUTTON, ESCAPE, CLOSE };
    struct Case {
        char const* name;
        Way way;
        // Used for the BUTTON way alone; the other two leave it 0.
        wxWindowID button;
        int result;
        int choice;
    } const cases[] = {
        {"overwrite", BUTTON, 10085, wxID_OK, 2},
        {"pick_again", BUTTON, 10086, wxID_OK, 1},
        {"cancel", BUTTON, wxID_CANCEL, wxID_CANCEL, 0},
        {"escape", ESCAPE, 0, wxID_CANCEL, 0},
        {"close", CLOSE, 0, wxID_CANCEL, 0},
    };
    // Both action buttons end the dialog with wxID_OK, so callers tell them apart by m_Choice: 2
    // for 10085, 1 for 10086. Cancel, Escape and closing the window all give wxID_CANCEL and leave
    // m_Choice at 0.
    for (Case const& c : cases) {
        DialogDriver driver;
        qtr::CDLG_ResultFileConflict dialog(frame());
        EXPECT_EQ(0, dialog.m_Choice);
        EXPECT_EQ("ID_CDLG_RESULTFILECONFLICTBASE", dialog.GetName());
        EXPECT_EQ("Cancel", child(dialog, wxID_CANCEL)->GetLabel());
        driver.parts.push_back([&](wxDialog& d) {
            screenshot(&d, std::string("dialogs_conflict_") + c.name);
            if (c.way == BUTTON)
                click(child(d, c.button));
            else if (c.way == ESCAPE)
                press_key(WXK_ESCAPE);
            else
                d.Close();
        });
        EXPECT_EQ(c.result, dialog.ShowModal()) << c.name;
        EXPECT_EQ(c.choice, dialog.m_Choice) << c.name;
        expect_geometry(driver, 1);
    }
}

TEST_F(Dialogs, AboutBoxShowsTheVersionRecordAndLinksToTheSite) {
    DialogDriver driver;
    qtr::CDLG_About dialog(frame());

    EXPECT_EQ("About Quiltra", dialog.GetTitle());
    // Before the box is shown the labels hold placeholder texts. The version record's texts are
    // read in the part below, once it is open.
    EXPECT_EQ("Version and build numbers", dialog.m_LBL_Version->GetLabel());
    EXPECT_EQ("Copyright notice", dialog.m_LBL_Rights->GetLabel());
    auto* link = dynamic_cast<wxHyperlinkCtrl*>(child(dialog, 10331));
    // The cast gives null for a missing child or one of another type, and the test must stop
    // before using it.
    ASSERT_NE(nullptr, link);
    EXPECT_EQ(qtr::about_SiteAddress(), link->GetURL());
    ASSERT_NE(nullptr, link->GetToolTip());
    EXPECT_EQ(link->GetURL(), link->GetToolTip()->GetTip());
    EXPECT_NE(wxString::npos, link->GetURL().find("://"));
    // A root address: nothing after the host.
    EXPECT_EQ(wxString::npos, link->GetURL().Mid(link->GetURL().find("://") + 3).find('/'));
    // With neither button present, the part has to end the box by closing its window.
    for (wxWindowID id : {wxID_OK, wxID_CANCEL})
        EXPECT_EQ(nullptr, child(dialog, id));

    wxString version, rights;
    bool fitted_when_drawn = false;
    driver.parts.push_back([&](wxDialog& d) {
        version = dialog.m_LBL_Version->GetLabel();
        rights = dialog.m_LBL_Rights->GetLabel();
        // The box is fitted again once shown; let it draw at that size, which it keeps.
        settle(0.5);
        // A second measurement: the driver took its own when the box first stood still, this one
        // comes half a second later.
        fitted_when_drawn = d.GetClientSize() == d.GetSizer()->GetMinSize();
        screenshot(&d, "dialogs_about");

        d.Close();
    });
    dialog.ShowModal();
    // A separately made record serves as the expected value, so the test holds for whatever
    // version is built.
    auto const record = qtr::Mk_QTR_Version();
    EXPECT_EQ(wxString(record->get_Version()), version);
    EXPECT_EQ(wxString(record->get_Copyright()), rights);
    expect_geometry(driver, 1);
    EXPECT_TRUE(fitted_when_drawn);
}

TEST_F(Dialogs, TheHelpMenusAboutCommandShowsTheAboutBox) {
    DialogDriver driver;
    wxString title;
    // Queued before the command is sent, because the command opens the box itself and waits for
    // it.
    driver.parts.push_back([&](wxDialog& d) {
        title = d.GetTitle();
        d.Close();
    });
    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    // Returns once the box is closed, so `title` is filled by then. If no box opened, it would
    // still be empty and the check would fail.
    frame()->GetEventHandler()->ProcessEvent(about);
    EXPECT_EQ("About Quiltra", title);
}

} // namespace
