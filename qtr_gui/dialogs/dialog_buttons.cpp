/*
 * Helpers shared by the dialogs: one builds the button row, one picks the default button, and one
 * adjusts the width to the title just before showing.
 */
#include "qtr_gui/dialogs/dialog_buttons.h"

namespace qtr {

wxStdDialogButtonSizer* mk_OkCancel(wxDialog* dialog, wxButton** ok, wxButton** cancel) {
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok_button = new wxButton(dialog, wxID_OK, _("&OK"));
    ok_button->SetName(wxT("wxID_OK"));
    buttons->AddButton(ok_button);
    auto* cancel_button = new wxButton(dialog, wxID_CANCEL, _("&Cancel"));
    cancel_button->SetName(wxT("wxID_CANCEL"));
    buttons->AddButton(cancel_button);
    // Puts the buttons in the platform's order, so it must come after the last AddButton.
    buttons->Realize();
    if (ok)
        *ok = ok_button;
    if (cancel)
        *cancel = cancel_button;
    return buttons;
}

void mk_ValueEditor(wxButton* ok) {
    ok->SetDefault();
}

void fit_Title(wxDialog* dialog) {
    wxSizer* sizer = dialog->GetSizer();
    if (!sizer)
        return;
    // Title bars draw their text in bold, with the menu and the close box beside it.
    wxFont bold = dialog->GetFont();
    bold.MakeBold();
    int title = 0, height = 0;
    dialog->GetTextExtent(dialog->GetTitle(), &title, &height, nullptr, nullptr, &bold);
    // Example: a 300 pixel title and 16 pixels of borders need 300 + 60 + 120 - 16 = 464 in the
    // client area.
    int const wanted = title + title / 5 + 120 - (dialog->GetSize().x - dialog->GetClientSize().x);
    if (sizer->GetMinSize().x >= wanted)
        return;
    sizer->SetMinSize(wxSize(wanted, -1));
    sizer->SetSizeHints(dialog);
    dialog->Centre(wxBOTH);
}

} // namespace qtr
