#pragma once

#include <cstdint>
#include <string>

namespace qtr {

// The user interface as the core sees it. An empty answer to a question means the
// user cancelled; the implementation then logs the cancel message at severity 4.
class IUI {
public:
    // An empty folder starts at the folder of the previous choice.
    virtual std::wstring Ask_FolderName(std::wstring const& title, std::wstring const& folder,
                                        std::wstring const& cancel_message) = 0;
    // filter: "description|pattern|description|pattern..."; style bits: 1 open, 2 save,
    // 4 confirm overwrite, 16 file must exist.
    virtual std::wstring Ask_FileName(std::wstring const& title, std::wstring const& folder,
                                      std::wstring const& file_name, std::wstring const& filter,
                                      std::wstring const& cancel_message, std::int64_t style) = 0;
    // style 0: a plain message with an OK button; other values are toolkit style bits.
    virtual void ShowMessage(std::wstring const& message, std::wstring const& caption,
                             std::int32_t style) = 0;
    virtual ~IUI() = default;
};

} // namespace qtr
