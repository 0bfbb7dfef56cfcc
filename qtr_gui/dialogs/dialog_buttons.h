#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

namespace qtr {

// The OK and Cancel pair of the editing dialogs, realised; the buttons are handed back
// for the dialogs that keep them.
wxStdDialogButtonSizer* mk_OkCancel(wxDialog* dialog, wxButton** ok = nullptr,
                                    wxButton** cancel = nullptr);

// Makes a one-value editor out of a dialog with OK: Return presses OK.
void mk_ValueEditor(wxButton* ok);
// Widens a dialog, when needed, so that the title bar has room for its whole title beside
// its buttons; centres it again. For the moment before it is shown, when a caller may have
// set the title after building it.
void fit_Title(wxDialog* dialog);

} // namespace qtr
