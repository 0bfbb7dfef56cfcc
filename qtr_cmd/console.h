#pragma once

#include "core/services/log.h"
#include "core/services/ui.h"

#include <memory>
#include <string>

namespace qtr {

// The log of the command-line program: one line per text on standard output, the
// severity not shown.
class CLog_CONSOLE : public ILog {
public:
    void Add(enumSeverityLevel level, std::wstring const& text) override;
    void Add(enumSeverityLevel level, TextList const& texts) override;
    void Add(enumSeverityLevel level, TextList::const_iterator first,
             TextList::const_iterator last) override;
    ~CLog_CONSOLE() override = default;
};

// The user interface of the command-line program: messages go to standard output and
// questions get fixed answers, as nobody is there to reply.
class CCLI : public IUI {
public:
    std::wstring Ask_FolderName(std::wstring const& title, std::wstring const& folder,
                                std::wstring const& cancel_message) override;
    std::wstring Ask_FileName(std::wstring const& title, std::wstring const& folder,
                              std::wstring const& file_name, std::wstring const& filter,
                              std::wstring const& cancel_message, std::int64_t style) override;
    void ShowMessage(std::wstring const& message, std::wstring const& caption,
                     std::int32_t style) override;
    ~CCLI() override = default;
};

std::shared_ptr<ILog> Mk_LogCONSOLE();
std::shared_ptr<IUI> Mk_CLI();

// UTF-8 form of a text for the console, whatever the process locale: what has no
// UTF-8 form (lone surrogates, the stand-ins for undecodable bytes, values past the
// last code point) becomes U+FFFD.
std::string console_Encode(std::wstring const& text);

// UTF-8 text to wide text, every byte that is not valid UTF-8 becoming U+FFFD.
std::wstring decode_Replacing(std::string const& text);

// Writes the text and a line feed to standard output and flushes. A failed write never
// leaves the output in the failed state for the next line.
void console_WriteLine(std::wstring const& text);
// The same without the line feed.
void console_Write(std::wstring const& text);

} // namespace qtr
