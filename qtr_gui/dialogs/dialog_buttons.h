#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

namespace qtr {

// The OK and Cancel pair of the editing dialogs, realised; the buttons are handed back
// for the dialogs that keep them.
wxStdDialogButtonSizer* mk_OkCancel(wxDialog* dialog, wxButton** ok = nullptr,
                                    wxButton** cancel = nullptr);

} // namespace qtr
