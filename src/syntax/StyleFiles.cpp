/*
 * Stores the editor's text styles and code templates. It holds the two models with their copy and
 * compare methods, their built-in sets, and a writer and reader for the compact object stream that
 * both file kinds use. Writer appends tagged values to a byte string after a root header. Reader
 * checks each tag and throws EObjectStreamError with the current offset. ReadCollectionStream
 * drives Reader item by item, passes each property name to a per-model property reader, and hands
 * the result to the target only after the end markers are checked. The file functions wrap this
 * with whole-file loading and atomic saving.
 */
#include "syntax/StyleFiles.h"

#include <cstdint>
#include <cstdio>
#include <iterator>

#include "platform/core/WholeFiles.h"

// ---------------------------------------------------------------------------
// Models

namespace {

// Indexed by the enum's value, so the order must stay mcNone to mcSearchMatch; both conversions
// below rely on it.
const char* const UpdateMemoColorsNames[] = {"mcNone", "mcText", "mcSelection", "mcSearchMatch"};

}   // namespace

// The mask keeps the index inside the four names, so any value maps to one of them; for example, 5
// gives index 1, "mcText".
const char* UpdateMemoColorsToIdent(TUpdateMemoColors v) { return UpdateMemoColorsNames[static_cast<int>(v) & 3]; }

// Compares the name with the four identifiers, ignoring ASCII case; v is written only on a match,
// so on failure it keeps its old value.
bool IdentToUpdateMemoColors(const std::string& name, TUpdateMemoColors& v) {
    for (int i = 0; i < 4; ++i)
        if (SameTextAscii(name, UpdateMemoColorsNames[i])) {
            v = static_cast<TUpdateMemoColors>(i);
            return true;
        }
    return false;
}

void TTextStyleItem::Assign(const TTextStyleItem& source) {
    Name = source.Name;
    Color = source.Color;
    Font = source.Font;
    UpdateMemoColors = source.UpdateMemoColors;
    UseMemoColor = source.UseMemoColor;
    UseMemoFont = source.UseMemoFont;
    UpperCase = source.UpperCase;
}

bool TTextStyleItem::SameAs(const TTextStyleItem& o) const {
    return Name == o.Name && Color == o.Color && Font == o.Font && UpdateMemoColors == o.UpdateMemoColors &&
           UseMemoColor == o.UseMemoColor && UseMemoFont == o.UseMemoFont && UpperCase == o.UpperCase;
}

// Compares item by item in order, so two collections holding the same styles in a different order
// are not the same.
bool TTextStyles::SameAs(const TTextStyles& other) const {
    if (Count() != other.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (!Items(i).SameAs(other.Items(i))) return false;
    return true;
}

void TMemoCodeTemplate::Assign(const TMemoCodeTemplate& source) {
    Name = source.Name;
    Description = source.Description;
    Code = source.Code;
}

bool TMemoCodeTemplate::SameAs(const TMemoCodeTemplate& o) const {
    return Name == o.Name && Description == o.Description && Code == o.Code;
}

bool TMemoCodeTemplates::SameAs(const TMemoCodeTemplates& other) const {
    if (Count() != other.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (!Items(i).SameAs(other.Items(i))) return false;
    return true;
}

void MakeDefaultTextStyles(TTextStyles& styles) {
    struct Row {
        const char* name;
        TColor text;
        TColor back;   // clNone: the editor's background
        TFontStyles style;
        TUpdateMemoColors update;
    };
    // Exactly DefaultTextStyleCount rows. A row's position is the style's index, so inserting or
    // reordering rows shifts every index after it.
    static const Row rows[DefaultTextStyleCount] = {
        {"Whitespace", clBlack, clNone, {}, mcNone},
        {"String", clMaroon, clNone, {}, mcNone},
        {"Comment", clGray, clNone, {fsItalic}, mcNone},
        {"Identifier", clBlack, clNone, {}, mcNone},
        {"Integer", clGreen, clNone, {}, mcNone},
        {"Float", clGreen, clNone, {}, mcNone},
        {"Reserved words", clBlue, clNone, {fsBold}, mcNone},
        {"Delimiters", clBlack, clNone, {}, mcNone},
        {"Defines", clGreen, clNone, {}, mcNone},
        {"Assembler", clWindow, clGreen, {}, mcNone},
        {"Html tags", clBlue, clNone, {}, mcNone},
        {"Html params", clBlue, clNone, {}, mcNone},
        {"Url", clBlue, clNone, {fsUnderline}, mcNone},
        {"BreakPoint", clWindow, clRed, {}, mcNone},
        {"Error line", clWindow, clMaroon, {}, mcNone},
        {"Marked Block", clWhite, clNavy, {}, mcSelection},
        {"Search Match", clLime, clBlack, {}, mcSearchMatch},
        {"Emphasis", clBlack, clNone, {fsBold}, mcNone},
        {"System Variable", clBlue, clNone, {}, mcNone},
        {"Script Whitespace", clTeal, clNone, {}, mcNone},
        {"Script Delimiters", clBlack, clNone, {}, mcNone},
        {"Script Comment", clGray, clNone, {fsItalic}, mcNone},
        {"Script String", clMaroon, clNone, {}, mcNone},
        {"Script Number", clBlue, clNone, {}, mcNone},
        {"Script ResWord", clBlack, clNone, {fsBold}, mcNone},
    };
    // Clearing first means the result holds only the built-in rows, whatever the collection held
    // before.
    styles.Clear();
    for (const Row& r : rows) {
        TTextStyleItem& s = styles.Add();
        s.Name = r.name;
        // Resetting the font first gives every field not set below the default of TFontRecord.
        s.Font = TFontRecord();
        s.Font.Charset = DEFAULT_CHARSET;
        s.Font.Color = r.text;
        s.Font.Height = -13;
        s.Font.Name = "Courier New";
        s.Font.Style = r.style;
        // Each built-in style has its own font, so WriteTextStylesStream writes its Font
        // properties.
        s.UseMemoFont = false;
        s.UpperCase = false;
        s.UpdateMemoColors = r.update;
        // A clNone background means the style takes the editor's background: UseMemoColor is set
        // and Color gets clWindow. Any other colour is kept and used; for example, "BreakPoint"
        // gets UseMemoColor false and Color clRed.
        if (r.back == clNone) {
            s.UseMemoColor = true;
            s.Color = clWindow;
        } else {
            s.UseMemoColor = false;
            s.Color = r.back;
        }
    }
}

void MakeDefaultCodeTemplates(TMemoCodeTemplates& templates) {
    struct Row {
        const char* name;
        const char* description;
        std::vector<std::string> code;
    };
    // An empty string stands for a blank line inside the body of the statement.
    static const std::vector<Row> rows = {
        {"if", "if statement", {"if (|) {", "", "}"}},
        {"ife", "if else", {"if (|) {", "", "} else {", "", "}"}},
        {"unless", "unless statement", {"unless (|) {", "", "}"}},
        {"unlesse", "unless else", {"unless (|) {", "", "} else {", "", "}"}},
        {"while", "while statement", {"while (|) {", "", "}"}},
        {"whilec", "while continue", {"while (|) {", "", "} continue {", "", "}"}},
        {"until", "until statement", {"until (|) {", "", "}"}},
        {"foreach", "foreach statement", {"foreach | () {", "", "}"}},
        {"foreachc", "foreach continue", {"foreach | () {", "", "} continue {", "", "}"}},
        {"for", "for statement", {"for (|;;) {", "", "}"}},
    };
    templates.Clear();
    for (const Row& r : rows) {
        TMemoCodeTemplate& t = templates.Add();
        t.Name = r.name;
        t.Description = r.description;
        t.Code = r.code;
    }
}

// ---------------------------------------------------------------------------
// The compact object stream

namespace {

// Tag bytes that come before each value in the stream. Files store these values, so changing one
// makes existing files unreadable.
enum : unsigned char {
    vaNull = 0x00,
    vaList = 0x01,
    vaInt8 = 0x02,
    vaInt16 = 0x03,
    vaInt32 = 0x04,
    vaString = 0x06,
    vaIdent = 0x07,
    vaFalse = 0x08,
    vaTrue = 0x09,
    vaSet = 0x0B,
    vaLString = 0x0C,
    vaCollection = 0x0E,
};

// The stream's first four bytes; BeginRoot appends only four, leaving out the string's terminating
// zero.
const char Signature[] = "TPF0";
const char RootClass[] = "TPersHolder";

// ---- writing ----

class Writer {
public:
    std::string out;

    void Byte(unsigned char b) { out.push_back(static_cast<char>(b)); }
    // A short string is one length byte and then its bytes, hence the limit of 255. A longer name
    // throws instead of being cut.
    void Short(const std::string& s) {
        // Property names, identifiers and class names are short strings by nature.
        if (s.size() > 255) throw EObjectStreamError("Identifier too long to be written: " + s.substr(0, 40) + "...");
        Byte(static_cast<unsigned char>(s.size()));
        out += s;
    }
    // Little-endian: the low byte comes first; for example, Le(0x1234, 2) writes 0x34 and then
    // 0x12.
    void Le(std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) Byte(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
    }
    // Picks the smallest width that holds the value. For example, -13 gives vaInt8 then 0xF3, and
    // 200 gives vaInt16 then 0xC8 0x00.
    void Integer(std::int32_t v) {
        if (v >= -128 && v <= 127) {
            Byte(vaInt8);
            Le(static_cast<std::uint32_t>(v), 1);
        } else if (v >= -32768 && v <= 32767) {
            Byte(vaInt16);
            Le(static_cast<std::uint32_t>(v), 2);
        } else {
            Byte(vaInt32);
            Le(static_cast<std::uint32_t>(v), 4);
        }
    }
    // Strings of up to 255 bytes are written as vaString with a length byte. Longer ones are
    // written as vaLString with a 4-byte length.
    void String(const std::string& s) {
        if (s.size() <= 255) {
            Byte(vaString);
            Short(s);
        } else {
            Byte(vaLString);
            Le(static_cast<std::uint32_t>(s.size()), 4);
            out += s;
        }
    }
    void Ident(const std::string& s) {
        Byte(vaIdent);
        Short(s);
    }
    void Bool(bool v) { Byte(v ? vaTrue : vaFalse); }
    // A colour with a known name is written as an identifier, any other as an integer;
    // Reader::Color accepts both forms.
    void Color(TColor c) {
        std::string name;
        if (ColorToIdent(c, name)) Ident(name);
        else Integer(c);
    }
    void Charset(TFontCharset c) {
        std::string name;
        if (CharsetToIdent(c, name)) Ident(name);
        else Integer(c);
    }
    // A set lists the names of the styles it contains in a fixed order. The final zero byte reads
    // back as an empty name, which ends the set in Reader::Styles.
    void Styles(const TFontStyles& styles) {
        Byte(vaSet);
        for (TFontStyle s : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
            if (styles.Contains(s)) Short(StyleToIdent(s));
        Byte(0);
    }
    void Prop(const char* name) { Short(name); }

    // Must be called before the first item, and EndRoot after the last. Each item in between is
    // vaList, then name and value pairs, then vaNull.
    void BeginRoot() {
        out.append(Signature, 4);
        Short(RootClass);
        Short("");
        Prop("P");
        Byte(vaCollection);
    }
    void EndRoot() {
        Byte(vaNull);   // end of the collection
        Byte(vaNull);   // end of the root's properties
        Byte(vaNull);   // end of the root's children
    }
};

// ---- reading ----

class Reader {
public:
    // Holds only a reference, so the byte string must outlive the reader.
    explicit Reader(const std::string& bytes) : b_(bytes) {}

    std::size_t Remaining() const { return b_.size() - pos_; }
    // Marked noreturn, so the value-returning readers can end on a call to Fail.
    [[noreturn]] void Fail(const std::string& what) const {
        throw EObjectStreamError(what + " at offset " + std::to_string(pos_));
    }
    // Compares n with what remains instead of adding n to the position, so even a 4-byte length
    // near its maximum is refused without wrapping.
    void Need(std::size_t n) const {
        if (n > Remaining())
            Fail("Unexpected end of the stream (" + std::to_string(n) + " bytes needed, " +
                 std::to_string(Remaining()) + " left)");
    }
    unsigned char Byte() {
        Need(1);
        return static_cast<unsigned char>(b_[pos_++]);
    }
    std::string Bytes(std::size_t n) {
        Need(n);
        std::string s = b_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    // A length byte of 0 gives an empty string, which several lists read as their end marker.
    std::string Short() {
        const std::size_t n = Byte();
        return Bytes(n);
    }
    std::uint32_t Le(int bytes) {
        Need(static_cast<std::size_t>(bytes));
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b_[pos_ + static_cast<std::size_t>(i)]))
                 << (8 * i);
        pos_ += static_cast<std::size_t>(bytes);
        return v;
    }

    bool IsIntegerTag(unsigned char tag) const { return tag == vaInt8 || tag == vaInt16 || tag == vaInt32; }
    // The casts sign-extend: vaInt8 with byte 0xF3 gives -13, and vaInt16 with bytes 0x00 0x80
    // gives -32768.
    std::int32_t IntegerPayload(unsigned char tag) {
        switch (tag) {
            case vaInt8:
                return static_cast<std::int8_t>(Le(1));
            case vaInt16:
                return static_cast<std::int16_t>(Le(2));
            case vaInt32:
                return static_cast<std::int32_t>(Le(4));
            default:
                // Not reached through callers that check IsIntegerTag first.
                Fail("Integer expected");
        }
    }
    std::int32_t Integer(const std::string& prop) {
        const unsigned char tag = Byte();
        if (!IsIntegerTag(tag)) Fail("Invalid property value for " + prop);
        return IntegerPayload(tag);
    }
    // The caller has already read the tag, so StringList can pass on each tag it reads between its
    // entries.
    std::string StringPayload(unsigned char tag, const std::string& prop) {
        if (tag == vaString) return Short();
        if (tag == vaLString) {
            const std::uint32_t n = Le(4);
            return Bytes(n);   // Need() checks the length against the bytes that remain
        }
        Fail("Invalid property value for " + prop);
    }
    std::string String(const std::string& prop) { return StringPayload(Byte(), prop); }
    std::string Ident(const std::string& prop) {
        if (Byte() != vaIdent) Fail("Invalid property value for " + prop);
        return Short();
    }
    bool Bool(const std::string& prop) {
        const unsigned char tag = Byte();
        if (tag == vaTrue) return true;
        if (tag == vaFalse) return false;
        Fail("Invalid property value for " + prop);
    }
    // Accepts a colour name or an integer of any of the three widths, matching both forms that
    // Writer::Color produces.
    TColor Color(const std::string& prop) {
        const unsigned char tag = Byte();
        if (tag == vaIdent) {
            const std::string name = Short();
            TColor c;
            if (!IdentToColor(name, c)) Fail("Invalid property value " + name + " for " + prop);
            return c;
        }
        if (IsIntegerTag(tag)) return IntegerPayload(tag);
        Fail("Invalid property value for " + prop);
    }
    // A name must be known, and an integer must lie in 0 to 255; any other value fails the stream.
    TFontCharset Charset(const std::string& prop) {
        const unsigned char tag = Byte();
        if (tag == vaIdent) {
            const std::string name = Short();
            TFontCharset c;
            if (!IdentToCharset(name, c)) Fail("Invalid property value " + name + " for " + prop);
            return c;
        }
        if (IsIntegerTag(tag)) {
            const std::int32_t v = IntegerPayload(tag);
            if (v < 0 || v > 255) Fail("Invalid property value for " + prop);
            return static_cast<TFontCharset>(v);
        }
        Fail("Invalid property value for " + prop);
    }
    // Reads names until the empty one; a repeated name is simply included again.
    TFontStyles Styles(const std::string& prop) {
        if (Byte() != vaSet) Fail("Invalid property value for " + prop);
        TFontStyles styles;
        for (;;) {
            const std::string name = Short();
            if (name.empty()) return styles;
            TFontStyle s;
            if (!IdentToStyle(name, s)) Fail("Invalid property value " + name + " for " + prop);
            styles.Include(s);
        }
    }
    // A vaList tag, any number of short or long strings, and then a vaNull; an empty list gives no
    // lines.
    std::vector<std::string> StringList(const std::string& prop) {
        if (Byte() != vaList) Fail("Invalid property value for " + prop);
        std::vector<std::string> lines;
        for (;;) {
            const unsigned char tag = Byte();
            if (tag == vaNull) return lines;
            lines.push_back(StringPayload(tag, prop));
        }
    }

    // The root: signature, class name (ignored), name, the property "P" holding
    // a collection. Leaves the position at the collection's first item.
    void BeginRoot() {
        // The remaining-bytes check comes first, so a stream shorter than the signature fails with
        // the signature message instead of reading past the end.
        if (Remaining() < 4 || b_.compare(0, 4, Signature) != 0)
            Fail("Invalid stream format: the signature \"TPF0\" is missing");
        // The root's class name and name are read to move past them but are never checked; the
        // property name is matched ignoring case.
        pos_ = 4;
        Short();   // class name of the root
        Short();   // its name
        const std::string prop = Short();
        if (!SameTextAscii(prop, "P")) Fail("Property " + prop + " does not exist");
        if (Byte() != vaCollection) Fail("Invalid property value for P: a collection was expected");
    }
    // After the collection's end marker: the end of the root's properties and children.
    void EndRoot() {
        // NextItem has already taken the collection's own vaNull, so two more follow here; any
        // bytes after them are left unread.
        if (Byte() != vaNull) Fail("Property list of the root does not end");
        if (Byte() != vaNull) Fail("Child list of the root does not end");
    }
    // Before each item: the end marker (false) or the start of an item (true).
    // An integer before an item's start is accepted and ignored.
    bool NextItem(int count) {
        // The count is the number of items read so far, so a stream can hold at most
        // MaxStreamItems items before the next item start fails.
        unsigned char tag = Byte();
        if (tag == vaNull) return false;
        if (IsIntegerTag(tag)) {
            IntegerPayload(tag);
            tag = Byte();
        }
        if (tag != vaList) Fail("Invalid collection item");
        if (count >= MaxStreamItems) Fail("Too many items in the collection");
        return true;
    }

private:
    const std::string& b_;
    std::size_t pos_ = 0;
};

// Matches the property name ignoring case. Properties the item lacks keep its constructor
// defaults, and any unknown name fails the whole stream. Font.Size and Font.Pitch are accepted
// here although the writer never writes them.
void ReadTextStyleProperty(Reader& r, const std::string& name, TTextStyleItem& s) {
    if (SameTextAscii(name, "Name")) s.Name = r.String(name);
    else if (SameTextAscii(name, "Color")) s.Color = r.Color(name);
    else if (SameTextAscii(name, "Font.Charset")) s.Font.Charset = r.Charset(name);
    else if (SameTextAscii(name, "Font.Color")) s.Font.Color = r.Color(name);
    else if (SameTextAscii(name, "Font.Height")) s.Font.Height = r.Integer(name);
    else if (SameTextAscii(name, "Font.Size")) s.Font.SetSize(r.Integer(name));
    else if (SameTextAscii(name, "Font.Name")) s.Font.Name = r.String(name);
    else if (SameTextAscii(name, "Font.Pitch")) {
        TFontPitch p;
        const std::string id = r.Ident(name);
        if (!IdentToPitch(id, p)) r.Fail("Invalid property value " + id + " for " + name);
        s.Font.Pitch = p;
    } else if (SameTextAscii(name, "Font.Style")) s.Font.Style = r.Styles(name);
    else if (SameTextAscii(name, "UpdateMemoColors")) {
        const std::string id = r.Ident(name);
        // IdentToUpdateMemoColors writes the field only on a match; on a failed match Fail throws,
        // and the half-read list is dropped.
        if (!IdentToUpdateMemoColors(id, s.UpdateMemoColors)) r.Fail("Invalid property value " + id + " for " + name);
    } else if (SameTextAscii(name, "UseMemoColor")) s.UseMemoColor = r.Bool(name);
    else if (SameTextAscii(name, "UseMemoFont")) s.UseMemoFont = r.Bool(name);
    else if (SameTextAscii(name, "UpperCase")) s.UpperCase = r.Bool(name);
    else r.Fail("Property " + name + " does not exist");
}

// Code.Strings replaces the whole code list; an item without it keeps an empty list.
void ReadTemplateProperty(Reader& r, const std::string& name, TMemoCodeTemplate& t) {
    if (SameTextAscii(name, "Name")) t.Name = r.String(name);
    else if (SameTextAscii(name, "Description")) t.Description = r.String(name);
    else if (SameTextAscii(name, "Code.Strings")) t.Code = r.StringList(name);
    else r.Fail("Property " + name + " does not exist");
}

template <class Collection, class PropReader>
void ReadCollectionStream(const std::string& bytes, Collection& target, PropReader readProp) {
    Reader r(bytes);
    r.BeginRoot();
    // Everything is read into a list of our own; the target changes only when
    // the whole stream has been read.
    Collection read;
    // Each item is a run of property name and value pairs. The property reader consumes the value,
    // so the next short string is either a name or the empty end marker.
    while (r.NextItem(read.Count())) {
        auto& item = read.Add();
        for (;;) {
            const std::string name = r.Short();
            if (name.empty()) break;   // 0x00: end of the item's properties
            readProp(r, name, item);
        }
    }
    // This runs before the target is touched, so a stream that fails only at its end markers still
    // leaves the target as it was.
    r.EndRoot();
    if (read.Empty()) return;   // no items: the target stays as it was
    target.Swap(read);
}

// An error of 0 means the whole file was read. Otherwise the failed step picks an open or a read
// message.
std::string LoadBytes(const std::string& path) {
    std::string bytes;
    const Platform::FileFailure failed = Platform::ReadWholeFile(path, bytes);
    if (failed.error == 0) return bytes;
    throw EObjectStreamFileError(
        (failed.step == Platform::FileStep::Open ? "Cannot open file \"" : "Cannot read file \"") + path + "\".");
}

// A failure in the write step gives "Cannot write"; any other step gives "Cannot create".
void SaveBytes(const std::string& path, const std::string& bytes) {
    const Platform::FileFailure failed = Platform::WriteWholeFileAtomic(path, bytes);
    if (failed.error == 0) return;
    throw EObjectStreamFileError(
        (failed.step == Platform::FileStep::Write ? "Cannot write file \"" : "Cannot create file \"") + path + "\".");
}

}   // namespace

// Color is written only when the style does not take the editor's background, and the Font
// properties only when it does not take the editor's font. UpperCase is written only when true. On
// reading, each omitted property keeps the item's default: clWindow, the default font, or false.
std::string WriteTextStylesStream(const TTextStyles& styles) {
    Writer w;
    w.BeginRoot();
    for (const TTextStyleItem& s : styles) {
        w.Byte(vaList);
        w.Prop("Name");
        w.String(s.Name);
        if (!s.UseMemoColor) {
            w.Prop("Color");
            w.Color(s.Color);
        }
        if (!s.UseMemoFont) {
            w.Prop("Font.Charset");
            w.Charset(s.Font.Charset);
            w.Prop("Font.Color");
            w.Color(s.Font.Color);
            w.Prop("Font.Height");
            w.Integer(s.Font.Height);
            w.Prop("Font.Name");
            w.String(s.Font.Name);
            w.Prop("Font.Style");
            w.Styles(s.Font.Style);
        }
        w.Prop("UpdateMemoColors");
        // UpdateMemoColorsToIdent masks the value, so any value writes one of the four identifiers
        // that IdentToUpdateMemoColors reads back.
        w.Ident(UpdateMemoColorsToIdent(s.UpdateMemoColors));
        w.Prop("UseMemoColor");
        w.Bool(s.UseMemoColor);
        w.Prop("UseMemoFont");
        w.Bool(s.UseMemoFont);
        if (s.UpperCase) {
            w.Prop("UpperCase");
            w.Bool(true);
        }
        w.Byte(vaNull);
    }
    w.EndRoot();
    return w.out;
}

std::string WriteCodeTemplatesStream(const TMemoCodeTemplates& templates) {
    Writer w;
    w.BeginRoot();
    for (const TMemoCodeTemplate& t : templates) {
        w.Byte(vaList);
        w.Prop("Name");
        w.String(t.Name);
        w.Prop("Description");
        w.String(t.Description);
        // An empty code list writes no Code.Strings property at all; reading such an item leaves
        // Code empty.
        if (!t.Code.empty()) {
            w.Prop("Code.Strings");
            w.Byte(vaList);
            // Each line takes the short or long string form by its own length.
            for (const std::string& line : t.Code) w.String(line);
            w.Byte(vaNull);
        }
        w.Byte(vaNull);
    }
    w.EndRoot();
    return w.out;
}

void ReadTextStylesStream(const std::string& bytes, TTextStyles& target) {
    ReadCollectionStream(bytes, target, ReadTextStyleProperty);
}

void ReadCodeTemplatesStream(const std::string& bytes, TMemoCodeTemplates& target) {
    ReadCollectionStream(bytes, target, ReadTemplateProperty);
}

namespace {
// Reads a whole file through a stream reader; a failure names what and where.
template <class Target>
void LoadStreamFromFile(const std::string& path, const char* what, Target& target,
                        void (*read)(const std::string&, Target&)) {
    // LoadBytes sits outside the try, so its EObjectStreamFileError propagates as it is. Stream
    // errors inside are rethrown as plain EObjectStreamError, naming what was read and the path.
    const std::string bytes = LoadBytes(path);
    try {
        read(bytes, target);
    } catch (const EObjectStreamError& e) {
        throw EObjectStreamError(std::string("Can't read ") + what + " from file \"" + path + "\": " + e.what() + ".");
    }
}
}   // namespace

void LoadTextStylesFromFile(const std::string& path, TTextStyles& target) {
    LoadStreamFromFile(path, "text styles", target, ReadTextStylesStream);
}

// SaveBytes replaces the file through WriteWholeFileAtomic; the stream is built completely before
// anything is written.
void SaveTextStylesToFile(const std::string& path, const TTextStyles& styles) {
    SaveBytes(path, WriteTextStylesStream(styles));
}

void LoadCodeTemplatesFromFile(const std::string& path, TMemoCodeTemplates& target) {
    LoadStreamFromFile(path, "code templates", target, ReadCodeTemplatesStream);
}

void SaveCodeTemplatesToFile(const std::string& path, const TMemoCodeTemplates& templates) {
    SaveBytes(path, WriteCodeTemplatesStream(templates));
}
