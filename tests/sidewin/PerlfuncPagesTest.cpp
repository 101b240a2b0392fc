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

// The first sentence of a description (up to the first full stop followed by
// white space), at most its first twelve words.
std::string FirstSentence(const std::string& text) {
    size_t end = 0;
    for (; end < text.size(); ++end)
        if (text[end] == '.' && (end + 1 == text.size() || std::isspace(static_cast<unsigned char>(text[end + 1]))))
            break;
    std::string words = Words(text.substr(0, end));
    size_t at = 0;
    for (int n = 0; n < 12 && at != std::string::npos; ++n) at = words.find(' ', at + (n ? 1 : 0));
    return at == std::string::npos ? words : words.substr(0, at);
}

class PerlfuncPagesTest : public vt::AppTest {};

TEST_F(PerlfuncPagesTest, EveryPageHoldsTheDescriptionPerldocShows) {
    // perldoc's own entry of each name, without its signature lines, index
    // entries and notes for other formatters, as plain text: one file per
    // name, numbered by its place in the list (four at a time).
    const std::string dir = Root() + "/perldoc";
    vt::Run("mkdir -p '" + dir + "'");
    std::string list;
    for (const std::string& n : PerlfuncNames()) list += n + "\n";
    vt::WriteFile(dir + "/names", list);
    ASSERT_EQ(vt::Run("cd '" + dir +
                      "' && cat -n names | xargs -P4 -L1 sh -c "
                      "'{ printf \"=pod\\n\\n\"; perldoc -u -f \"$1\" 2>/dev/null | grep -v \"^=item\\|^X<\\|^=for\"; }"
                      " | pod2text > \"$0.txt\"'"),
              0);

    int compared = 0;
    for (size_t i = 0; i < PerlfuncNames().size(); ++i) {
        const std::string& name = PerlfuncNames()[i];
        const std::string page = vt::ReadFile(ProgramDir() + "/perlfunc/" + PerlfuncPageName(name) + ".htm");
        ASSERT_FALSE(page.empty()) << "no page for " << name;
        const std::string pageWords = " " + Words(PageText(page)) + " ";
        const std::string described = vt::ReadFile(dir + "/" + std::to_string(i + 1) + ".txt");
        if (Words(described).empty()) {
            // perldoc knows the quote-like operators only by their letters
            // ("m", "tr"), from another document; perlfunc's own entry of
            // "m//" sends the reader to that document.
            EXPECT_NE(name.find('/'), std::string::npos) << "perldoc has no entry for " << name;
            EXPECT_NE(pageWords.find(" in perlop "), std::string::npos) << name << ":\n" << page;
            continue;
        }
        const std::string sentence = FirstSentence(described);
        EXPECT_NE(pageWords.find(" " + sentence + " "), std::string::npos)
            << name << ": the page lacks \"" << sentence << "\"";
        ++compared;
    }
    // Every name but the nine quote-like operators has a perldoc entry.
    EXPECT_EQ(compared, static_cast<int>(PerlfuncNames().size()) - 9);
}

}   // namespace
