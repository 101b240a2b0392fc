// The web pages the Help menu and the About box hand to the desktop's opener.
#pragma once

namespace Web {
// The product's own pages. The home page is also the default HTTP_REFERER of
// the user CGI variables.
inline constexpr const char* HomePage = "http://localhost/";
inline constexpr const char* HelpDesk = "http://localhost/support/";
inline constexpr const char* PerlLinks = "https://www.perl.org/";
// The public Perl documentation site.
inline constexpr const char* PerlDocumentation = "https://perldoc.perl.org/";
}   // namespace Web
