#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/string.h>

#include <vector>

namespace qtr {

// A picture of the main frame's menus and tools by its resource name ("Save - N24.xpm"),
// or the null bitmap for a name it does not know.
wxBitmap picture_Resource(wxString const& name);

wxBitmap picture_Logo();              // 32 x 32, two colours
wxBitmap picture_Splash();            // 600 x 397
wxIcon picture_AppIcon();             // 48 x 48
wxBitmap picture_Bullet16(int index); // 0 red, 1 yellow, 2 blue
wxBitmap picture_List16();
// The tool book's eight 48 x 48 pictures, in page-image order.
std::vector<wxBitmap> pictures_Toolbook();

} // namespace qtr
