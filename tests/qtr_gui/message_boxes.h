#pragma once

// Answers the program's message boxes while other dialogs (the run dialog, the choosers)
// go on to the hooks registered before it.

#include "gui_test_support.h"

#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <deque>
#include <functional>
#include <vector>

namespace gui_test {

struct ShownBox {
    wxString text;
    wxString caption;
    // The labels of Yes, No and Cancel as the box shows them, where it has them.
    wxString yes, no, cancel;
};

class MessageBoxAnswers : public wxModalDialogHook {
public:
    // One answer per box, in order; a box past them is answered with Cancel.
    explicit MessageBoxAnswers(std::deque<int> answers = {}) : m_Answers(std::move(answers)) {
        Register();
    }
    ~MessageBoxAnswers() override { Unregister(); }
    MessageBoxAnswers(MessageBoxAnswers const&) = delete;
    MessageBoxAnswers& operator=(MessageBoxAnswers const&) = delete;

    std::vector<ShownBox> shown;
    // What to do between the box and its answer, such as checking the program's state.
    std::function<void(wxMessageDialog&)> on_box;

protected:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box)
            return wxID_NONE;
        ShownBox seen{box->GetMessage(), box->GetCaption(), {}, {}, {}};
        long const style = box->GetMessageDialogStyle();
        if (style & wxYES_NO) {
            seen.yes = box->GetYesLabel();
            seen.no = box->GetNoLabel();
        }
        if (style & wxCANCEL)
            seen.cancel = box->GetCancelLabel();
        shown.push_back(seen);
        if (on_box)
            on_box(*box);
        if (m_Answers.empty())
            return style & (wxCANCEL | wxYES_NO) ? wxID_CANCEL : wxID_OK;
        int const answer = m_Answers.front();
        m_Answers.pop_front();
        return answer;
    }
    void Exit(wxDialog*) override {}

private:
    std::deque<int> m_Answers;
};

} // namespace gui_test
