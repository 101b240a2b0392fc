// The highlighting scheme "Perl" that every script window and the Properties
// dialog carry built in, before the shipped scheme file is loaded over it.
#pragma once

#include "syntax/SyntaxScheme.h"

class TSyntaxParser;

// Replaces the scheme's content by the built-in Perl scheme (one block, four
// keyword sets, fourteen font entries) and compiles it.
void BuildPerlScheme(TSyntaxScheme& scheme);

// The scheme shipped as "perl.sch" and "perld.sch": the built-in one, plus
// POD (a POD command to "=cut") and everything after "__END__" or "__DATA__"
// coloured as comment.
void BuildShippedPerlScheme(TSyntaxScheme& scheme);

// Gives a parser the built-in Perl scheme and its default attribute
// ("Courier New", height -13, clWindowText on clWindow), without global options.
void LoadBuiltInPerlScheme(TSyntaxParser& parser);
