// The fixture's check for boxes nobody expected: a box the test did not
// answer counts as looked at only when the test reads that box (its text, its
// kind, an element of BoxTexts or ErrorCodes, a walk over them), never by
// their count, a poll inside WaitUntil, a copy of them or their clearing.
#include <gtest/gtest.h>

#include "platform/vcl/Dialogs.h"
#include "support/Fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

class FixtureTest : public vt::AppTest {};

// A matcher walks every element, so a list of boxes offers it none: the test
// compares the whole list or finds the boxes it is after.
template <class List>
concept NamesAnIterator = requires {
    typename List::const_iterator;
};
static_assert(!NamesAnIterator<vt::BoxList<std::string>>);
static_assert(!NamesAnIterator<vt::RecordedBoxes>);

TEST_F(FixtureTest, ABoxIsLookedAtOnlyWhenTheTestReadsThatBox) {
    const std::string code = "\r\n   Error: 1096     ";
    struct Case {
        const char* name;
        std::vector<std::string> shown;   // the boxes' texts
        std::function<void()> read;
        size_t unexpected;   // boxes left that nobody looked at
    };
    const Case cases[] = {
        {"their count", {"box 1"}, [this] { EXPECT_EQ(boxes.size(), 1u); }, 1},
        {"whether there is one", {"box 1"}, [this] { EXPECT_FALSE(boxes.empty()); }, 1},
        {"the count of their texts", {"box 1"}, [this] { EXPECT_EQ(BoxTexts().size(), 1u); }, 1},
        {"a poll for a text",
         {"box 1"},
         [this] { EXPECT_TRUE(vt::WaitUntil([this] { return !BoxTexts().empty(); })); },
         1},
        {"a poll walking over them",
         {"box 1"},
         [this] {
             EXPECT_TRUE(vt::WaitUntil([this] {
                 for (const auto& b : boxes)
                     if (b.kind == "MessageDlg") return true;
                 return false;
             }));
         },
         1},
        {"its text", {"box 1"}, [this] { EXPECT_EQ(boxes[0].text, "box 1"); }, 0},
        {"the texts compared", {"box 1"}, [this] { EXPECT_EQ(BoxTexts(), std::vector<std::string>{"box 1"}); }, 0},
        {"a walk over them",
         {"box 1", "box 2"},
         [this] {
             for (const auto& b : boxes) EXPECT_EQ(b.kind, "MessageDlg");
         },
         0},
        {"the last of two", {"box 1", "box 2"}, [this] { EXPECT_EQ(BoxTexts().back(), "box 2"); }, 1},
        {"the texts a condition holds for, one of two",
         {"box 1", "box 2"},
         [this] { EXPECT_EQ(BoxTexts().CountIf([](const std::string& t) { return t == "box 2"; }), 1u); },
         1},
        {"the boxes of a kind counted among others",
         {"box 1", "box 2"},
         [this] { EXPECT_EQ(boxes.CountIf([](const auto& b) { return b.text == "box 1"; }), 1u); },
         1},
        {"the box found, one of two",
         {"box 1", "box 2"},
         [this] { EXPECT_NE(boxes.FindIf([](const auto& b) { return b.text == "box 2"; }), nullptr); },
         1},
        {"the error code of one of two",
         {"box 1", code},
         [this] { EXPECT_EQ(ErrorCodes(), std::vector<int>{1096}); },
         1},
        {"their clearing", {"box 1", "box 2"}, [this] { boxes.clear(); }, 2},
        {"the first read, then their clearing",
         {"box 1", "box 2"},
         [this] {
             EXPECT_EQ(boxes[0].text, "box 1");
             boxes.clear();
         },
         1},
        {"clearings one after another, one box each",
         {"box 1"},
         [this] {
             boxes.clear();
             MessageDlg("box 2", mtError, TMsgDlgButtons() << mbOK, 0);
             boxes.clear();
             MessageDlg("box 3", mtError, TMsgDlgButtons() << mbOK, 0);
             boxes.clear();
         },
         3},
        {"a copy of the list",
         {"box 1"},
         [this] {
             const std::vector<vt::RecordedBoxes::Box> copy = boxes;
             EXPECT_EQ(copy[0].text, "box 1");
         },
         1},
        {"a copy of their texts",
         {"box 1"},
         [this] {
             const std::vector<std::string> copy = BoxTexts();
             EXPECT_EQ(copy[0], "box 1");
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a list of its own.
        boxes = vt::RecordedBoxes();
        for (const std::string& text : c.shown) MessageDlg(text, mtError, TMsgDlgButtons() << mbOK, 0);
        c.read();
        EXPECT_EQ(boxes.Unexpected().size(), c.unexpected);
    }
    // The cases left boxes unread on purpose.
    boxes = vt::RecordedBoxes();
}

// A queued answer names its box: the box it names takes it, another box
// meets it as a fault (and goes on as one nobody answered), and an answer no
// box took is a fault at the test's end.
TEST_F(FixtureTest, AQueuedAnswerIsForTheBoxItNames) {
    const auto ask = [](const std::string& text) {
        return MessageDlg(text, mtConfirmation, TMsgDlgButtons() << mbYes << mbNo, 0);
    };
    struct Case {
        const char* name;
        std::function<void()> queue;
        std::function<void()> show;
        std::vector<int> results;   // what the boxes shown got
        size_t faults;
    };
    std::vector<int> got;
    const Case cases[] = {
        {"named by a part of its text",
         [this] { QueueAnswer("Save changes", mrNo); },
         [&] { got.push_back(ask("Save changes to a.pl?")); },
         {mrNo},
         0},
        {"named by its caption",
         [this] { QueueAnswer("Confirm", mrNo); },
         [&] { got.push_back(ask("Delete a.pl?")); },
         {mrNo},
         0},
        {"two in order",
         [this] {
             QueueAnswer("first", mrNo);
             QueueAnswer("second", mrYes);
         },
         [&] {
             got.push_back(ask("the first box"));
             got.push_back(ask("the second box"));
         },
         {mrNo, mrYes},
         0},
        {"another box came",
         [this] { QueueAnswer("Save changes", mrNo); },
         [&] { got.push_back(ask("Delete a.pl?")); },
         {mrYes},
         2},   // met, then never came
        {"the box never came", [this] { QueueAnswer("Save changes", mrNo); }, [] {}, {}, 1},
        {"the second never came",
         [this] {
             QueueAnswer("first", mrNo);
             QueueAnswer("second", mrNo);
         },
         [&] { got.push_back(ask("the first box")); },
         {mrNo},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        got.clear();
        boxes = vt::RecordedBoxes();
        c.queue();
        c.show();
        EXPECT_EQ(got, c.results);
        EXPECT_EQ(TakeAnswerFaults().size(), c.faults);
    }
    boxes = vt::RecordedBoxes();
}

// A file dialog without a title of its own is named as the toolkit titles it.
TEST(NamesBox, ByCaptionTextPromptOrTheToolkitsTitle) {
    const auto req = [](const char* kind, const char* caption, const char* text, const char* prompt = "") {
        Platform::ModalRequest r;
        r.kind = kind;
        r.caption = caption;
        r.text = text;
        r.prompt = prompt;
        return r;
    };
    EXPECT_TRUE(vt::NamesBox("Open", req("OpenDialog", "", "")));
    EXPECT_TRUE(vt::NamesBox("Save As", req("SaveDialog", "", "a.pl")));
    EXPECT_FALSE(vt::NamesBox("Open", req("SaveDialog", "", "")));
    EXPECT_TRUE(vt::NamesBox("Save: a.pl", req("SaveDialog", "Save: a.pl", "")));
    EXPECT_FALSE(vt::NamesBox("Save As", req("SaveDialog", "Save: a.pl", "")));
    EXPECT_TRUE(vt::NamesBox("Name:", req("InputBox", "Add List", "", "Name:")));
    EXPECT_FALSE(vt::NamesBox("Conf", req("MessageDlg", "Confirm", "x")));   // a caption is named whole
    EXPECT_FALSE(vt::NamesBox("", req("MessageDlg", "Vostrane", "x")));
}

}   // namespace
