/*
 * Steers modal dialogs from inside their own event loop and supplies the simulated mouse, keyboard
 * and screenshots for it. When a dialog opens, Enter takes the next part from the queue and starts
 * a timer chain; poll repeats until the window is still, records its geometry and then plays the
 * part, which normally ends the dialog. The current dialog and the settle watch are shared by all
 * calls, so one dialog is followed at a time. Parts must be queued before ShowModal, since that
 * call blocks.
 */
#include "dialogs_driver.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <cstdlib>

namespace gui_test {

// The hook acts from here until the destructor, so a driver has to exist before the dialog is
// shown.
DialogDriver::DialogDriver() {
    Register();
}

DialogDriver::~DialogDriver() {
    Unregister();
}

// Answering wxID_NONE lets the real modal loop start; another value would become the result of
// ShowModal without the dialog being shown.
int DialogDriver::Enter(wxDialog* dialog) {
    // Choosers opened by a dialog are the chooser driver's.
    if (dialog == m_Current || dynamic_cast<wxFileDialog*>(dialog) ||
        dynamic_cast<wxDirDialog*>(dialog))
        return wxID_NONE;
    m_Current = dialog;
    DialogPart part;
    // With no part left the dialog is still measured, but nothing here ends it.
    if (!parts.empty()) {
        part = parts.front();
        parts.pop_front();
    }
    m_Settle.restart();
    // The timer can fire after the dialog has gone; the weak reference is then null and poll
    // stops.
    wxWeakRef<wxDialog> target(dialog);
    later(20, [this, target, part] { poll(target, part); });
    return wxID_NONE;
}

void DialogDriver::Exit(wxDialog* dialog) {
    // Choosers come through here too, so the pointer is compared. Once it is cleared, a later
    // dialog at the same address counts as new.
    if (dialog == m_Current)
        m_Current = nullptr;
}

void DialogDriver::poll(wxWeakRef<wxDialog> target, DialogPart part) {
    if (!target)
        return;
    if (!m_Settle.settled(*target)) {
        if (!m_Settle.overdue()) {
            later(20, [this, target, part] { poll(target, part); });
            return;
        }
        // The part still runs, so that the dialog ends as the test means it to.
        ADD_FAILURE() << "the dialog \"" << target->GetTitle() << "\" did not settle within 30 s: "
                      << (m_Settle.missing().empty() ? "it kept moving" : m_Settle.missing());
    }
    // Settled: the rectangle is the one it kept over the last polls, as the server shows it.
    wxRect const now = frame_rect(*target);
    // Without a parent the dialog is measured against the first display's work area.
    wxWindow* parent = target->GetParent();
    auto* parent_top = dynamic_cast<wxTopLevelWindow*>(parent);
    wxRect const area = parent_top ? frame_rect(*parent_top)
                        : parent   ? parent->GetScreenRect()
                                   : wxDisplay(static_cast<unsigned>(0)).GetClientArea();
    // A 400x300 frame at 100,50 has its middle at 300,200.
    wxPoint const middle = now.GetPosition() + wxPoint(now.width / 2, now.height / 2);
    wxPoint const expected = area.GetPosition() + wxPoint(area.width / 2, area.height / 2);
    // Decorations shift the frame: by a few pixels sideways and, once the window manager
    // has added the title bar, by its height (32 px under the tests' window manager).
    centred.push_back(std::abs(middle.x - expected.x) <= 30 &&
                      std::abs(middle.y - expected.y) <= 40);
    // A dialog without a sizer counts as not fitted.
    fitted.push_back(target->GetSizer() &&
                     target->GetClientSize() == target->GetSizer()->GetMinSize());
    wxSize const client = target->GetClientSize();
    wxSize const needed = target->GetSizer() ? target->GetSizer()->GetMinSize() : wxSize();
    geometry.push_back(wxString::Format("at %d,%d %dx%d in %d,%d %dx%d; client %dx%d, sizer %dx%d",
                                        now.x, now.y, now.width, now.height, area.x, area.y,
                                        area.width, area.height, client.x, client.y, needed.x,
                                        needed.y)
                           .ToStdString());
    // Comes last because the part may end the dialog; all measurements are stored by then.
    if (part)
        part(*target);
}

namespace {
void let_arrive() {
    settle(0.15);
}
} // namespace

void click(wxWindow* window) {
    wxRect const r = window->GetScreenRect();
    wxUIActionSimulator sim;
    // The pointer arrives and its motion is handled before the button goes down, so the press
    // meets a window that already knows the pointer is over it.
    sim.MouseMove(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
    let_arrive();
    sim.MouseClick();
    let_arrive();
}

void press_key(int key, int modifiers) {
    wxUIActionSimulator().Char(key, modifiers);
    let_arrive();
}

void type_text(char const* text) {
    wxUIActionSimulator().Text(text);
    let_arrive();
}

bool screenshot(wxWindow* window, std::string const& name) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    wxRect const r = top ? frame_rect(*top) : window->GetScreenRect();
    wxBitmap picture(r.width, r.height);
    {
        // The inner block destroys the memory DC, which releases the bitmap before it is saved.
        wxScreenDC screen;
        wxMemoryDC memory(picture);
        memory.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    }
    wxString const path = wxString(QTR_GUI_OUTPUT_DIR) + "/" + name + ".png";
    return picture.SaveFile(path, wxBITMAP_TYPE_PNG) && picture.GetWidth() == r.width &&
           picture.GetHeight() == r.height;
}

} // namespace gui_test
