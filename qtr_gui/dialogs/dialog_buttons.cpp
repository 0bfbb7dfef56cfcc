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
    buttons->Realize();
    if (ok)
        *ok = ok_button;
    if (cancel)
        *cancel = cancel_button;
    return buttons;
}

} // namespace qtr
