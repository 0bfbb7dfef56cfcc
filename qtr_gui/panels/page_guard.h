#pragma once

#include <exception>
#include <functional>
#include <string>

class wxFileDialog;

namespace qtr {

// What the user is told of an exception a page caught: a program exception's own text,
// the standard text of any other, and "Unknown error." for anything else.
std::wstring exception_Text(std::exception_ptr const& error);

// Runs a handler's body so that no exception leaves it: one that does is logged as an
// error (followed by `then` when given) and shown in a message box, and the program goes
// on. Answers false when the body did not finish.
bool run_Guarded(std::function<void()> const& body, std::wstring const& then = std::wstring());

// A message box as the pages show their errors: default caption, OK, centred, no parent.
void show_Error(std::wstring const& text);

// The full path a file dialog ended with. GTK answers an empty path for a name that was
// set but never shown in the chooser (as the toolkit's test hooks set it); its folder and
// name are then the dialog's own.
std::wstring chosen_Path(wxFileDialog const& dialog);

} // namespace qtr
