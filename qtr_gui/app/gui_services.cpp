/*
 * Turns requests for logging, choosing paths, showing messages and opening web pages into
 * wxWidgets calls. The list forms of Add pass their texts one by one to the single-text form,
 * which maps the severity. Both choosers share m_LastFolder, so a folder accepted in one becomes
 * the other's default start. Web pages go through one replaceable function pointer, g_Opener.
 */
#include "qtr_gui/app/gui_services.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace qtr {

void CLog_WXGUI::Add(enumSeverityLevel level, std::wstring const& text) {
    // The text is an argument, never a format: a percent sign in it stays as it is.
    wxString const message(text);
    switch (static_cast<int>(level)) {
    case SEV_FATAL:
        // wxLogFatalError ends the program, so nothing after this call runs.
        wxLogFatalError("%s", message);
        break;
    case SEV_ERROR:
        wxLogError("%s", message);
        break;
    case SEV_WARNING:
        wxLogWarning("%s", message);
        break;
    case SEV_INFO:
        wxLogMessage("%s", message);
        break;
    case SEV_VERBOSE:
        wxLogVerbose("%s", message);
        break;
    case SEV_STATUS:
        wxLogStatus("%s", message);
        break;
    case SEV_SYSERROR:
        // The toolkit adds the last system error to the text, so Add must follow the failed call
        // before another system call changes that error.
        wxLogSysError("%s", message);
        break;
    case SEV_DEBUG:
        wxLogDebug("%s", message);
        break;
    // A severity without a case above is dropped silently.
    default:
        break;
    }
}

void CLog_WXGUI::Add(enumSeverityLevel level, TextList const& texts) {
    for (auto const& text : texts)
        Add(level, text);
}

void CLog_WXGUI::Add(enumSeverityLevel level, TextList::const_iterator first,
                     TextList::const_iterator last) {
    for (; first != last; ++first)
        Add(level, *first);
}

std::wstring CGUI::Ask_FolderName(std::wstring const& title, std::wstring const& folder,
                                  std::wstring const& cancel_message) {
    wxDirDialog dialog(nullptr, title, folder.empty() ? m_LastFolder : folder,
                       wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER);
    if (dialog.ShowModal() == wxID_OK) {
        m_LastFolder = dialog.GetPath().ToStdWstring();
        return m_LastFolder;
    }
    // Cancelling leaves m_LastFolder alone and answers an empty string; the message is logged only
    // if there is a log.
    if (auto log = get_Log())
        log->Add(SEV_INFO, cancel_message);
    return {};
}

std::wstring CGUI::Ask_FileName(std::wstring const& title, std::wstring const& folder,
                                std::wstring const& file_name, std::wstring const& filter,
                                std::wstring const& cancel_message, std::int64_t style) {
    // Only these four bits of the caller's style pass: wxFD_OPEN | wxFD_MULTIPLE becomes wxFD_OPEN
    // | wxFD_CHANGE_DIR, so GetPath below has a single file to answer. wxFD_CHANGE_DIR moves the
    // process's working directory to the chosen file's folder, which affects relative paths
    // afterwards.
    long const flags = static_cast<long>(style & (wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT |
                                                  wxFD_FILE_MUST_EXIST)) |
                       wxFD_CHANGE_DIR;
    wxFileDialog dialog(nullptr, title, folder.empty() ? m_LastFolder : folder, file_name, filter,
                        flags);
    if (dialog.ShowModal() == wxID_OK) {
        wxString const path = dialog.GetPath();
        // GTK's GetDirectory keeps the starting folder after a typed path.
        m_LastFolder = wxFileName(path).GetPath().ToStdWstring();
        return path.ToStdWstring();
    }
    if (auto log = get_Log())
        log->Add(SEV_INFO, cancel_message);
    return {};
}

void CGUI::ShowMessage(std::wstring const& message, std::wstring const& caption,
                       std::int32_t style) {
    // Zero stands for a plain OK box; other values go through as toolkit flags. The button pressed
    // is not reported.
    wxMessageBox(message, caption, style == 0 ? (wxOK | wxCENTRE) : style, nullptr);
}

std::shared_ptr<ILog> Mk_LogWXGUI() {
    return std::make_shared<CLog_WXGUI>();
}

std::shared_ptr<IUI> Mk_GUI() {
    return std::make_shared<CGUI>();
}

wxString website_Address() {
    return QTR_WEBSITE_URL;
}

wxString documentation_Address() {
    return website_Address() + "/documentation";
}

namespace {

void launch_Browser(wxString const& url) {
    wxLaunchDefaultBrowser(url, 0);
}

WebPageOpener g_Opener = &launch_Browser;

} // namespace

WebPageOpener set_WebPageOpener(WebPageOpener opener) {
    WebPageOpener previous = g_Opener;
    // Null restores the browser, so g_Opener is never null and open_WebPage can call it unchecked.
    g_Opener = opener ? opener : &launch_Browser;
    return previous;
}

void open_WebPage(wxString const& url) {
    g_Opener(url);
}

} // namespace qtr
