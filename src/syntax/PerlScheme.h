// The highlighting scheme "Perl" that every script window and the Properties
// dialog carry built in, before the shipped scheme file is loaded over it.
#pragma once

#include "syntax/SyntaxScheme.h"

class TSyntaxParser;

// Replaces the scheme's content by the built-in Perl scheme (one block, four
// keyword sets, fourteen font entries) and compiles it.
void BuildPerlScheme(TSyntaxScheme& scheme);

// Gives a parser the built-in Perl scheme and its default attribute
// ("Courier New", height -13, clWindowText on clWindow), without global options.
void LoadBuiltInPerlScheme(TSyntaxParser& parser);
