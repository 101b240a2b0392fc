// Fixture: names that only look like the toolkit's (a function quote, a class
// Quoted, a comment on class QWidget;) are the program's own.
#include <string>

struct Quoted {
    std::string text;
};
std::string quote(const Quoted& q) { return "\"" + q.text + "\""; }
