/*
 * Runs an action so that an exception ends as log entries and a message box, not in the caller.
 * run_Guarded catches it, exception_Text turns it into text, and show_Error displays that.
 */
#include "qtr_gui/panels/page_guard.h"

#include "core/services/log.h"
#include "core/services/qtr_exception.h"
#include "core/services/wide_narrow.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

namespace qtr {

// Rethrows to let the catch clauses sort out the type; the pointer must not be null.
std::wstring exception_Text(std::exception_ptr const& error) {
    try {
        std::rethrow_exception(error);
    } catch (qtr_exception const& e) {
        // Its what() is generic; the text is in the message.
        return e.message;
    } catch (std::exception const& e) {
        return from_utf8(e.what());
    } catch (...) {
        return L"Unknown error.";
    }
}

bool run_Guarded(std::function<void()> const& body, std::wstring const& then) {
    std::wstring text;
    try {
        body();
        return true;
    } catch (...) {
        text = exception_Text(std::current_exception());
    }
    // Logged first, because the message box waits for the user.
    log_Add(SEV_ERROR, text);
    if (!then.empty())
        log_Add(SEV_ERROR, then);
    show_Error(text);
    return false;
}

void show_Error(std::wstring const& text) {
    wxMessageBox(text, wxMessageBoxCaptionStr, wxOK | wxCENTRE, nullptr);
}

// Joins directory and file name when the dialog has a name but no full path; with neither, the
// result is empty.
std::wstring chosen_Path(wxFileDialog const& dialog) {
    wxString const path = dialog.GetPath();
    if (!path.empty() || dialog.GetFilename().empty())
        return path.ToStdWstring();
    return wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath().ToStdWstring();
}

} // namespace qtr
