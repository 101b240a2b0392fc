// The text of a user's file as a pane of the "Std. Input" page shows and
// writes it (the query string's file, an input file, a form page's source):
// read in the file's own encoding, as the script editor reads a script, and
// written back in it. A character the encoding has no bytes for is named to
// the user before anything is written; it is never replaced.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/TextEncoding.h"

// A file's bytes as text (UTF-8) and the encoding they were read in (UTF-16
// and UTF-32 by their byte order mark, UTF-8 where the bytes are UTF-8, any
// other as windows-1252; teBytes for bytes that are no text).
TTextEncoding ReadPaneText(std::string_view bytes, std::string& utf8);

// One character an encoding cannot hold, as the user is told of it.
struct TUnheldCharacter {
    std::string Character;   // as UTF-8
    char32_t CodePoint = 0;
    int Line = 0;   // the first line (from 1) that holds it
};
// The distinct characters of the UTF-8 text that the encoding cannot hold, in
// the order they first appear, at most `most` of them.
std::vector<TUnheldCharacter> UnheldCharacters(std::string_view utf8, TTextEncoding encoding, size_t most = 10);
// "\"Ł\" (U+0141)": a character as the user is shown it, with its number.
std::string NameCharacter(const TUnheldCharacter& c);

// The pane's text as the bytes of the file's encoding. False when the
// encoding cannot hold some of its characters: `why` then names them (with
// their lines) and nothing may be written.
bool PaneTextBytes(std::string_view utf8, TTextEncoding encoding, std::string& bytes, std::string& why);
// The same in a charset a page declares (Charsets.h), as an output pane may
// hold its text in ("ISO-8859-15", "KOI8-R" ...).
bool PaneTextBytes(std::string_view utf8, std::string_view charset, std::string& bytes, std::string& why);
