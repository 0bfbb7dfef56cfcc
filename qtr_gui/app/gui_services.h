#pragma once

#include "core/services/log.h"
#include "core/services/ui.h"

#include <wx/string.h>

#include <memory>
#include <string>

namespace qtr {

// The windowed log: every text goes to the toolkit's logging at the level its severity
// selects, from any thread; the toolkit delivers it on the GUI thread.
class CLog_WXGUI : public ILog {
public:
    void Add(enumSeverityLevel level, std::wstring const& text) override;
    void Add(enumSeverityLevel level, TextList const& texts) override;
    void Add(enumSeverityLevel level, TextList::const_iterator first,
             TextList::const_iterator last) override;
    ~CLog_WXGUI() override = default;
};

// The windowed user interaction: message boxes and the toolkit's choosers, starting in
// the folder of the last accepted choice when the caller names none. GUI thread only.
class CGUI : public IUI {
public:
    std::wstring Ask_FolderName(std::wstring const& title, std::wstring const& folder,
                                std::wstring const& cancel_message) override;
    std::wstring Ask_FileName(std::wstring const& title, std::wstring const& folder,
                              std::wstring const& file_name, std::wstring const& filter,
                              std::wstring const& cancel_message, std::int64_t style) override;
    void ShowMessage(std::wstring const& message, std::wstring const& caption,
                     std::int32_t style) override;
    ~CGUI() override = default;

    std::wstring const& last_Folder() const { return m_LastFolder; }

private:
    std::wstring m_LastFolder;
};

std::shared_ptr<ILog> Mk_LogWXGUI();
std::shared_ptr<IUI> Mk_GUI();

// The web addresses of the Help menu, fixed when the program is built.
wxString website_Address();
wxString documentation_Address();

// Web pages open only through this opener, by default the desktop's browser; tests put
// their own in place. Answers the previous opener.
using WebPageOpener = void (*)(wxString const& url);
WebPageOpener set_WebPageOpener(WebPageOpener opener);
void open_WebPage(wxString const& url);

} // namespace qtr
