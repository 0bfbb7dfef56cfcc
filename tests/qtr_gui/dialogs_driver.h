#pragma once

// Drives the program's own dialogs in their real modal loop: the hook lets each dialog
// run, waits until it is shown and still, raises it and then plays the test's part.

#include "gui_test_support.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>

#include <deque>
#include <functional>
#include <string>

namespace gui_test {

// What a test does with a shown dialog; it ends the dialog by simulated input, or not.
using DialogPart = std::function<void(wxDialog&)>;

class DialogDriver : public wxModalDialogHook {
public:
    DialogDriver();
    ~DialogDriver() override;

    // One part per dialog shown, in order.
    std::deque<DialogPart> parts;
    // The dialogs' geometry when first still: whether centred on its parent (or the
    // screen's work area) and whether the client area is exactly what its sizer needs.
    std::vector<bool> centred;
    std::vector<bool> fitted;
    // Where each dialog stood and what it was centred against, for the messages.
    std::vector<std::string> geometry;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    void poll(wxWeakRef<wxDialog> target, DialogPart part);

    RealDialogs m_Real;
    wxDialog* m_Current = nullptr;
    SettleWatch m_Settle;
};

// Simulated input, each followed by a short run of the loop so that it arrives.
void click(wxWindow* window);
void press_key(int key, int modifiers = 0);
void type_text(char const* text);

// Saves what the screen shows of `window` under the tests' picture folder and answers
// whether the picture has the window's size.
bool screenshot(wxWindow* window, std::string const& name);

} // namespace gui_test
