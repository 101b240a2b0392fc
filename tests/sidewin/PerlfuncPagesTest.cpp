// The Perlfunc pages the build writes, compared with what perl's own
// `perldoc -f NAME` shows for every name of the page's list.
#include <cctype>
#include <string>
#include <vector>

#include "../support/Fixture.h"
#include "sidewin/MF_Sub.h"

namespace {

// The words of a text (runs of letters, digits and "_"), joined by one blank,
// so that a page's HTML and perldoc's plain text compare whatever their
// quoting, links and line breaks.
std::string Words(const std::string& text) {
    std::string out, word;
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word += c;
        } else if (!word.empty()) {
            out += (out.empty() ? "" : " ") + word;
            word.clear();
        }
    }
    return out;
}

// The visible text of an HTML page: tags dropped, the entities that the page
// writer uses decoded.
std::string PageText(std::string html) {
    std::string out;
    bool inTag = false;
    for (char c : html) {
        if (c == '<') inTag = true;
        else if (c == '>') {
            inTag = false;
            out += ' ';
        } else if (!inTag) out += c;
    }
    for (const auto& [entity, ch] : std::vector<std::pair<std::string, std::string>>{
             {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&#39;", "'"}, {"&amp;", "&"}}) {
        for (size_t at; (at = out.find(entity)) != std::string::npos;) out.replace(at, entity.size(), ch);
    }
    return out;
}

// The sentences of a description (each up to a full stop followed by white
// space), as words.
std::vector<std::string> Sentences(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at = 0; at <= text.size(); ++at) {
        const bool end =
            at == text.size() ||
            (text[at] == '.' && (at + 1 == text.size() || std::isspace(static_cast<unsigned char>(text[at + 1]))));
        if (!end) continue;
        std::string words = Words(text.substr(from, at - from));
        if (!words.empty()) out.push_back(words);
        from = at + 1;
    }
    return out;
}

// Splits perldoc's answer into its entries, one file each: a run of =item
// lines at the list's own level starts an entry, and the entry's own text
// (without its index entries and notes for other formatters) is written as
// plain text, as perldoc shows it, to DIR/NUMBER.ENTRY.txt.
const char* const kSplitEntries = R"PERL(
use strict; use warnings; use Pod::Text;
my ($dir, $number, $name) = @ARGV;
my @pod = `perldoc -u -f '$name' 2>/dev/null`;
my (@entries, $depth, $text);
$depth = 0;
for (@pod) {
    if (/^=over/) { $depth++; next if $depth == 1; }
    if (/^=back/) { $depth--; next if $depth == 0; }
    if ($depth == 1 && /^=item/) { push @entries, '' if !@entries || $text; $text = 0; next; }
    next if /^X</ || /^=for/ || !@entries;
    $text = 1 if /\S/;
    $entries[-1] .= $_;
}
for my $i (0 .. $#entries) {
    my $out = '';
    my $p = Pod::Text->new(width => 1000);
    $p->output_string(\$out);
    $p->parse_string_document("=pod\n\n$entries[$i]\n=cut\n");
    open my $fh, '>', "$dir/$number." . ($i + 1) . ".txt" or die;
    print $fh $out;
}
)PERL";

class PerlfuncPagesTest : public vt::AppTest {};

TEST_F(PerlfuncPagesTest, EveryPageHoldsEveryEntryPerldocShows) {
    // perldoc's entries of each name (the quote-like operators by their
    // letters: "tr" for "tr///"), as plain text: one file per entry, named by
    // the name's place in the list and the entry's place in perldoc's answer.
    const std::string dir = Root() + "/perldoc";
    vt::Run("mkdir -p '" + dir + "'");
    std::string list;
    for (const std::string& n : PerlfuncNames()) list += n.substr(0, n.find('/')) + "\n";
    vt::WriteFile(dir + "/names", list);
    vt::WriteFile(dir + "/split.pl", kSplitEntries);
    ASSERT_EQ(vt::Run("cd '" + dir + "' && cat -n names | xargs -P4 -L1 perl split.pl '" + dir + "'"), 0);

    int twoEntries = 0;
    for (size_t i = 0; i < PerlfuncNames().size(); ++i) {
        const std::string& name = PerlfuncNames()[i];
        const std::string page = vt::ReadFile(ProgramDir() + "/perlfunc/" + PerlfuncPageName(name) + ".htm");
        ASSERT_FALSE(page.empty()) << "no page for " << name;
        const std::string pageWords = " " + Words(PageText(page)) + " ";
        int entries = 0;
        for (int e = 1;; ++e) {
            const std::string described =
                vt::ReadFile(dir + "/" + std::to_string(i + 1) + "." + std::to_string(e) + ".txt");
            if (described.empty()) break;
            ++entries;
            const std::vector<std::string> sentences = Sentences(described);
            ASSERT_FALSE(sentences.empty()) << name << ", entry " << e;
            for (const std::string& sentence : {sentences.front(), sentences.back()})
                EXPECT_NE(pageWords.find(" " + sentence + " "), std::string::npos)
                    << name << ", entry " << e << ": the page lacks \"" << sentence << "\"";
        }
        EXPECT_GE(entries, 1) << "perldoc has no entry for " << name;
        if (entries > 1) ++twoEntries;
    }
    // do, select and use have two entries each, at least.
    EXPECT_GE(twoEntries, 3);
}

}   // namespace
