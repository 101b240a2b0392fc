// The editor settings of the script windows beyond the main bar's own
// operations: the text styles and code templates each window holds (in their
// stored form), and the way to the highlighter of a window.
#pragma once

#include <functional>

#include "mainbar/SlotState.h"
#include "syntax/StyleFiles.h"
#include "syntax/SyntaxScheme.h"

// The highlighter parts of window k that the settings touch: the scheme of its
// SyntaxParser1 and the parser's default attribute. Null when the window has none.
struct TScriptHighlighter {
    TSyntaxScheme* Scheme = nullptr;
    TDefAttrItem* DefaultAttr = nullptr;
};
// The script windows install the lookup of their highlighter here; without
// one, the scheme file is still read (and its failures reported) but applied
// to nothing.
void SetScriptHighlighterLookup(std::function<TScriptHighlighter(int slot)> lookup);

class TDCMemo;

// The text styles and code templates of window k. A window that has not been
// given any yet holds the 25 built-in styles and the ten built-in templates,
// as its form does. Null when slot k has no window.
TTextStyles* ScriptTextStyles(int slot);
TMemoCodeTemplates* ScriptCodeTemplates(int slot);

// The colour, font and template files the user changes ("perl.sch",
// "perl.rgb", "perl.ctm") are the user's own, kept in the "Syntax" folder of
// the user's data folder; the program folder's files are the defaults.
// UserSyntaxFolder ends in "/".
std::string UserSyntaxFolder();
// The file to read: the user's own when there is one, else the program folder's.
std::string SyntaxFileToRead(const std::string& programFolder, const std::string& name);
