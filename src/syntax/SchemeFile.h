// The ".sch" file: the class library's text object format as a scheme uses
// it, a root TPersHolder whose property P holds the TSyntaxScheme.
#pragma once

#include "syntax/SyntaxScheme.h"

#include <functional>
#include <string>

// The text of a scheme file exactly as SaveToFile writes it (CR LF line ends).
std::string WriteSchemeText(const TSyntaxScheme& scheme);

// Reads the text form into the target scheme. Properties the objects do not
// have and values that do not fit a property are skipped; a broken text, and
// an unfitting SyntaxVersion, FirstIdentChars or OtherIdentChars, throw
// ESchemeReadError ("... on line N"). Nested objects are never built: the
// file does not choose which classes are created. On an exception the
// target may be partly read; LoadFromFile reads into a scheme of its own.
void ReadSchemeText(const std::string& text, TSyntaxScheme& target);

// Shows the modal error message of a failed load ("Can't read syntax scheme
// from file \"NAME\"."; error kind, one OK button, help context 0). The
// application installs its message box here; by default nothing is shown.
using TSchemeMessageHook = std::function<void(const std::string& message)>;
void SetSchemeMessageHook(TSchemeMessageHook hook);

// Deepest nesting of values and objects the reader accepts.
constexpr int MaxSchemeTextNesting = 32;
// The reader reads the text in buffers of this many bytes; a longer line is refused.
constexpr std::size_t SchemeReadBufferSize = 4096;
