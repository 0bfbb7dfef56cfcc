#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

namespace qtr {

// The OK and Cancel pair of the editing dialogs, realised; the buttons are handed back
// for the dialogs that keep them.
wxStdDialogButtonSizer* mk_OkCancel(wxDialog* dialog, wxButton** ok = nullptr,
                                    wxButton** cancel = nullptr);

// Makes a one-value editor out of a dialog with OK: Return presses OK, and on opening the
// dialog is made wide enough for its title (which a caller may set after building it),
// the title bar's buttons beside it.
void mk_ValueEditor(wxDialog* dialog, wxButton* ok);

} // namespace qtr
