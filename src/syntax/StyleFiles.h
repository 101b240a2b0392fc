// The editor's text styles (".rgb") and code templates (".ctm"): the models,
// their built-in sets, and the class library's compact object stream that
// both files use: "TPF0", a root TPersHolder whose single property "P" holds
// the collection. Plain C++ only; the shell turns these into the editor's
// engine styles.
#pragma once

#include "syntax/SchemeTypes.h"
#include "syntax/SyntaxScheme.h"

#include <stdexcept>
#include <string>
#include <vector>

// A style or template stream that cannot be read or written.
class EObjectStreamError : public std::runtime_error {
public:
    explicit EObjectStreamError(const std::string& msg) : std::runtime_error(msg) {}
};
// The file could not be opened, created or written.
class EObjectStreamFileError : public EObjectStreamError {
    using EObjectStreamError::EObjectStreamError;
};

// Which of the editor's own colours a style sets when it is read.
enum TUpdateMemoColors { mcNone, mcText, mcSelection, mcSearchMatch };
const char* UpdateMemoColorsToIdent(TUpdateMemoColors v);
bool IdentToUpdateMemoColors(const std::string& name, TUpdateMemoColors& v);

// One text style of the editor's TTextStyles collection. (The editor layer's
// engine-facing style record is TTextStyle; this is the stored form.)
class TTextStyleItem : public TCollectionItem {
public:
    explicit TTextStyleItem(TCollectionBase* collection = nullptr) : TCollectionItem(collection) {}
    std::string Name;
    TColor Color = clWindow;   // background
    TFontRecord Font;   // Charset, Color, Height, Name, Style
    TUpdateMemoColors UpdateMemoColors = mcNone;
    bool UseMemoColor = true;   // take the editor's background
    bool UseMemoFont = true;   // take the editor's font
    bool UpperCase = false;
    void Assign(const TTextStyleItem& source);
    bool SameAs(const TTextStyleItem& other) const;
};

class TTextStyles : public TCollection<TTextStyleItem> {
public:
    bool SameAs(const TTextStyles& other) const;
};

// One code template: "|" in the code marks where the caret goes.
class TMemoCodeTemplate : public TCollectionItem {
public:
    explicit TMemoCodeTemplate(TCollectionBase* collection = nullptr) : TCollectionItem(collection) {}
    std::string Name;
    std::string Description;
    std::vector<std::string> Code;   // one entry per line
    void Assign(const TMemoCodeTemplate& source);
    bool SameAs(const TMemoCodeTemplate& other) const;
};

class TMemoCodeTemplates : public TCollection<TMemoCodeTemplate> {
public:
    bool SameAs(const TMemoCodeTemplates& other) const;
};

// The 25 styles a script editor has before any style file is read; other
// parts of the program address styles 9 and 13 to 16 by their index.
constexpr int DefaultTextStyleCount = 25;
void MakeDefaultTextStyles(TTextStyles& styles);
// The ten templates a script editor has before any template file is read.
void MakeDefaultCodeTemplates(TMemoCodeTemplates& templates);

// The bytes of a style or template file.
std::string WriteTextStylesStream(const TTextStyles& styles);
std::string WriteCodeTemplatesStream(const TMemoCodeTemplates& templates);

// Reads a stream into the target. The whole stream is read into a list of
// its own first: a stream that fails anywhere throws EObjectStreamError and
// leaves the target exactly as it was, so no caller ever sees a short list.
// A stream whose collection has no items leaves the target as it was too.
void ReadTextStylesStream(const std::string& bytes, TTextStyles& target);
void ReadCodeTemplatesStream(const std::string& bytes, TMemoCodeTemplates& target);

// Files: the load throws EObjectStreamFileError when the file cannot be
// opened and EObjectStreamError when it is not a valid file; the save creates
// or replaces the file (through a temporary file beside it, so a failed save
// never leaves a broken file) and throws EObjectStreamFileError on failure.
void LoadTextStylesFromFile(const std::string& path, TTextStyles& target);
void SaveTextStylesToFile(const std::string& path, const TTextStyles& styles);
void LoadCodeTemplatesFromFile(const std::string& path, TMemoCodeTemplates& target);
void SaveCodeTemplatesToFile(const std::string& path, const TMemoCodeTemplates& templates);

// A stream holds at most this many items; a longer one is refused (the real
// files hold a few dozen).
constexpr int MaxStreamItems = 4096;
