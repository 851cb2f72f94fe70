// The page: the screen's cells as one HTML document that needs nothing
// else, its font included. Each row is a line of real text in one <pre>,
// the glyphs of code page 437 as their Unicode characters, so that a screen
// reader reads the bulletin and a browser finds a name in it; each run of
// cells of the same colours is one <span>.
#pragma once

#include <string>
#include <string_view>

#include "html/screen.hpp"

namespace zelto::html {

// The Unicode character of each byte of code page 437, as the PC shows it:
// the control bytes as their glyphs, 0x00 and 0xFF as spaces.
extern const char16_t kCodePage437[256];

// The page's title, in UTF-8: the SAUCE title (code page 437) when there is
// one, else `name`, the file's name as the system gave it (UTF-8 when it is
// valid UTF-8, else taken as code page 437).
std::string PageTitle(std::string_view sauceTitle, std::string_view name);

// Appends the page of `screen` titled `title` (UTF-8) to `page`.
void WritePage(const Screen& screen, std::string_view title, std::string& page);

}  // namespace zelto::html
