// What a script's page says of the character set a browser reads it in and
// sends its forms in: the byte order mark at the start of its body, the
// charset of the Content-Type in its CGI header, a <meta> in its head, and
// the accept-charset of its first form. Only what the page declares is read;
// the labels are looked up as a browser looks them up (TextCharset).
//
// Plain C++: no toolkit type is needed.
#pragma once

#include <string>
#include <string_view>

struct TPageDeclarations {
    // The output begins with a CGI header block (header lines, then an
    // empty line): it is a page a web server would send.
    bool IsPage = false;
    // The header's Content-Type value, as sent ("" when there is none).
    std::string ContentType;
    // The encoding the body's byte order mark names ("UTF-8", "UTF-16LE",
    // "UTF-16BE"), else "".
    std::string Bom;
    // The charset label of the Content-Type, as written ("" when none).
    std::string HeaderLabel;
    // The charset label of the first <meta> in the body's head that declares
    // one (charset="..." or http-equiv="Content-Type" content="...;
    // charset=..."), as written.
    std::string MetaLabel;
    // The accept-charset attribute of the page's first form, as written;
    // HasForm tells whether the page has a form at all.
    bool HasForm = false;
    std::string AcceptCharset;
};

// Reads the declarations of a run's output (its head is enough: the header,
// the head of the page and its first form).
TPageDeclarations ReadPageDeclarations(std::string_view output);

// The encoding the page declares, as a browser takes it: the mark, else the
// header's charset, else the <meta>'s (UTF-16 there reads as UTF-8), each
// only when it names an encoding the browser knows. The name as
// Charsets::Canonical gives it ("UTF-8", "windows-1252", "ISO-8859-15");
// empty when the page declares none.
std::string DeclaredPageEncoding(const TPageDeclarations& page);

// The encoding a browser reads the page in: the declared one, else
// windows-1252, a browser's default for a page from a web server that
// declares none (it takes no guess of UTF-8 for such a page).
std::string PageEncoding(const TPageDeclarations& page);

// The encoding a form of the page sends its fields in: the first label of
// its accept-charset that names an encoding the browser knows, else the
// page's; UTF-16 and the replacement encoding send UTF-8.
std::string PageFormEncoding(const TPageDeclarations& page);
