// Modal boxes and dialogs. Every modal request of the program goes through one
// entry point (Platform::RunModal), which tests answer from a script and record.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/vcl/System.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };

// Modal results, as the class library numbers them.
enum : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10
};

class TMsgDlgButtons {
public:
    TMsgDlgButtons() = default;
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> b) {
        for (auto x : b) *this << x;
    }
    TMsgDlgButtons& operator<<(TMsgDlgBtn b) {
        bits_ |= 1u << b;
        return *this;
    }
    bool Contains(TMsgDlgBtn b) const { return bits_ & (1u << b); }
    std::vector<TMsgDlgBtn> List() const;
    bool operator==(const TMsgDlgButtons& o) const { return bits_ == o.bits_; }

private:
    unsigned bits_ = 0;
};

// Shows a message box; returns the modal result of the pressed button.
int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx);

// Asked after a save dialog, once the command has made the final name: a
// file that exists there is replaced only when the user says Yes. True to go
// on (also when nothing stands at the path).
bool ConfirmReplaceFile(const std::string& path);
class TWinControl;
// The error box of a dialog's field that holds a wrong value (error kind, one
// Yes button unless told). Once it has closed, the field has the keyboard with its whole
// text selected, so that what the user types next replaces the wrong value.
void FieldErrorDlg(TWinControl* field, const std::string& msg, TMsgDlgButtons buttons = {mbYes});

// The one-line input box: true with the typed text in value, false (value
// unchanged) when cancelled. The request carries the preset as its text and
// the prompt in its own field.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);

// The folder browser: true with the chosen folder, false when cancelled.
bool SelectDirectory(const std::string& caption, std::string& folder);

class TForm;

namespace Platform {

// The progress of a long piece of work on the interface thread. Nothing shows
// during its first moment; after that a modal box with the text, a bar and a
// "Cancel" button shows until the object ends, and the program's events are
// let through now and then, so that the box is drawn and its button works.
class Progress {
public:
    Progress(const std::string& caption, const std::string& text);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // done of total units are finished; false once the user has cancelled.
    bool Step(long long done, long long total);
    bool Shown() const;
    // Called by Step right before it lets the program's events run, which
    // may change what the work reads.
    std::function<void()> OnBeforeEvents;

private:
    struct Impl;
    Impl* impl_;
};
// How long a piece of work runs before its progress shows (tests set 0: the
// box then shows at once and lets events through at every step).
void SetProgressDelay(int milliseconds);

// One modal request: a message box, a file or folder dialog, or a modal form.
struct ModalRequest {
    std::string kind;   // "MessageDlg", "OpenDialog", "SaveDialog", "FontDialog",
        // "SelectDirectory", "InputBox", "Form"
    TMsgDlgType type = mtCustom;   // MessageDlg
    std::string caption;   // box caption or dialog title
    std::string text;   // message text, or the dialog's proposed file name / input
    TMsgDlgButtons buttons;   // MessageDlg
    int helpCtx = 0;
    TForm* form = nullptr;   // Form: the form being shown modally
    // File dialogs: the filter ("Text|*.A;*.B|All|*.*"), its 1-based selected
    // entry and the start folder. Print dialog: whether a block is selected.
    std::string filter;
    int filterIndex = 1;
    std::string initialDir;
    bool selectionAvailable = false;
    std::string prompt;   // InputBox: the label above the field
};

// The answer of a modal request: the modal result, and for file, folder,
// font and input dialogs the chosen text (file name, folder, font name, input).
struct ModalAnswer {
    int result = mrNone;
    std::string text;
    std::vector<std::string> files;   // several files chosen in an open dialog
    int filterIndex = 0;   // file dialogs: the filter entry chosen (0: unchanged)
    bool selectionOnly = false;   // print dialog: print only the selected block
};

using ModalResponder = std::function<ModalAnswer(const ModalRequest&)>;

// Installs a responder that answers every modal request instead of the user
// (an empty function restores the real dialogs).
void SetModalResponder(ModalResponder responder);
bool HasModalResponder();
ModalAnswer RunModal(const ModalRequest& request);
// The real box or dialog of the request, whatever responder is installed (a
// responder of a test hands a request to it to have it answered with keys and
// clicks on the screen).
ModalAnswer ShowRealModal(const ModalRequest& request);
// How many boxes and dialogs have been shown on the screen so far (a
// command that showed one leaves the window system to activate a window
// of its choice when the box closes).
unsigned BoxesShownOnScreen();
void CountBoxShownOnScreen();
// From the session's end on (the desktop logs out, the display is gone) no
// box or dialog is shown: nobody is there to answer it. Each request takes
// its first button; a dialog or modal form is cancelled.
void SetSessionEnding();
bool SessionEnding();
// The real dialog of a request kind other than message boxes and the folder
// browser (used when no responder is installed).
void RegisterModalKind(const std::string& kind, ModalResponder dialog);

}   // namespace Platform
