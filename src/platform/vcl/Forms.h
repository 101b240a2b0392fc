// Forms, the application object and the screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/win/Windows.h"

class TMainMenu;
class QEventLoop;
class QMenuBar;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsStayOnTop };
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter };
enum TFormBorderStyle { bsSizeable, bsDialog };

struct TMessage {
    unsigned Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    QWidget* ClientHandle() const override;

    std::string Caption() const override;
    void SetCaption(const std::string& caption) override;
    void SetVisible(bool v) override;
    void SetBounds(int left, int top, int width, int height) override;
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    // A dialog whose client area keeps this size: the user cannot resize it,
    // and the window manager's frame (title bar, borders) comes around it.
    void SetFixedClientSize(int w, int h);

    TWindowState WindowState() const;
    void SetWindowState(TWindowState s);
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle s);
    void SetPosition(TPosition p) { position_ = p; }
    // The control that has the focus when the form is shown.
    void SetActiveControl(TWinControl* control) { activeControl_ = control; }
    TWinControl* ActiveControl() const { return activeControl_; }
    // The title bar's buttons: the system menu (with close), minimize, maximize.
    void SetBorderIcons(bool systemMenu, bool minimize, bool maximize);
    // A dialog frame (bsDialog): the window manager is told the window is a
    // dialog, with a close button and no minimize or maximize button, and
    // the client area keeps the size the form gives it.
    void SetBorderStyle(TFormBorderStyle style);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }

    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu);
    QMenuBar* MenuBarHandle() const;

    // Asks OnCloseQuery, then runs OnClose; frees, hides or keeps the form as
    // the close action says.
    void Close();
    bool Active() const;
    void BringToFront();
    int ShowModal();
    // The form's modal showing on the screen, whatever answers modal requests
    // (Platform::ShowRealModal runs it for a form's request).
    int ShowModalOnScreen();
    int ModalResult() const { return modalResult_; }
    // A result ends the modal showing; set inside a button's handler, it
    // ends it once the handler has returned (see RunButtonClick).
    void SetModalResult(int r);
    // Layer-internal: runs the handler of a button that closes the form with
    // `result`. The form's result is `result` while the handler runs; the
    // handler may set it back to mrNone (it refused what was typed) and the
    // form stays open with its controls as they are. Only when the handler
    // has returned does a result still set end the modal showing.
    void RunButtonClick(int result, const std::function<void()>& handler);
    // Frees the form once the current event is handled.
    void Release();

    // The class name another process finds this window by; setting it opens
    // the window-message channel (see FindWindowA, SendMessageTimeoutA).
    void SetWindowClassName(const std::string& className);
    const std::string& WindowClassName() const { return className_; }
    // Window messages from another process arrive here.
    virtual void Dispatch(TMessage& message) {}
    // The process that sent the last messages closed its channel (normally
    // after its last message, or gone half-way).
    virtual void MessageSenderGone() {}

    // Size limits kept while the user resizes (0 = no limit).
    void SetConstraints(int minWidth, int minHeight, int maxWidth, int maxHeight);

    // Runs OnCreate once, right after construction (the application does it).
    void DoCreate();
    bool Showing() const;
    // True once the form has been shown (its OnShow has run).
    bool ShownBefore() const { return shownOnce_; }
    // The help topic (a context string) of the form as it stands, empty for
    // none: F1 pressed in the form shows it, as the form's "Help" button does.
    virtual std::string HelpContext() const { return helpContext_; }
    void SetHelpContext(const std::string& context) { helpContext_ = context; }
    // The form's own topic, else that of the nearest dialog shown modally
    // beneath it; empty when none has one (F1 then shows the contents).
    std::string NearestHelpContext() const;
    // Whether the form is shown modally on the screen now.
    bool ShowingModally() const { return modalLoop_ != nullptr; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnDestroy;
    std::function<void(TObject*, TCloseAction&)> OnClose;
    std::function<void(TObject*, bool&)> OnCloseQuery;
    std::function<void(TObject*, int&, int&, int&, int&)> OnConstrainedResize;
    std::function<void(TObject*, int&, int&, bool&)> OnCanResize;

    // Layer-internal: the window's Qt events call these.
    bool HandleCloseRequest();
    // Escape that no control took: clicks the form's cancel button; false when there is none.
    bool HandleEscape();
    bool HandleEnter();
    void HandleShowEvent();
    void HandleHideEvent();
    void HandleActivation(bool active);

private:
    // Ends a modal showing that runs: its loop returns and its window goes.
    void EndModalShowing();

    struct Impl;
    Impl* impl_;
    TMainMenu* menu_ = nullptr;
    std::string helpContext_;
    TWinControl* activeControl_ = nullptr;
    TFormStyle formStyle_ = fsNormal;
    TPosition position_ = poDesigned;
    TFormBorderStyle borderStyle_ = bsSizeable;
    int modalResult_ = mrNoneValue;
    bool created_ = false;
    bool shownOnce_ = false;
    bool inModal_ = false, releaseAfterModal_ = false;
    int buttonHandlersRunning_ = 0;   // RunButtonClick calls under way
    int laterResult_ = 0;   // a closing click's result that came while another handler ran
    QEventLoop* modalLoop_ = nullptr;   // the loop of a modal showing, while it runs
    std::string className_;
    static constexpr int mrNoneValue = 0;
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Creates a form: the reference is set before the form's OnCreate runs, and
    // a form made visible in its constructor is shown right after it.
    template <class T>
    void CreateForm(T*& reference) {
        reference = new T(this);
        RegisterForm(reference);
        reference->DoCreate();
        if (reference->Visible()) reference->Show();
    }

    void Initialize() {}
    std::string Title() const { return title_; }
    void SetTitle(const std::string& title);
    std::string HelpFile() const { return helpFile_; }
    void SetHelpFile(const std::string& f) { helpFile_ = f; }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until the main form closes
    // or Terminate is called.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Runs the call once the current event has been handled (an exception it
    // throws is shown as the application shows every other).
    void QueueCall(std::function<void()> call);
    // The same, once the event loop has nothing left to do (the windows
    // shown meanwhile have been sent to the display), at the latest after
    // a fifth of a second.
    void QueueCallWhenIdle(std::function<void()> call);
    // Restores the minimized application (every minimized form of it).
    void Restore();
    void ShowException(const std::exception& e);

    // The help system: a topic by context string, the contents, and quit.
    void HelpJump(const std::string& context);
    void HelpContents();
    void HelpQuit();
    // How help is shown: the shell installs its page viewer here (an empty
    // context string asks for the contents).
    std::function<void(const std::string& context)> OnHelp;
    std::function<void()> OnHelpQuit;

    std::vector<TForm*> Forms() const { return forms_; }
    void FormDestroyed(TForm* f);

private:
    void RegisterForm(TForm* f);
    std::string title_;
    std::string helpFile_;
    TForm* mainForm_ = nullptr;
    std::vector<TForm*> forms_;
    bool terminated_ = false;
};

class TScreen {
public:
    int Width() const;
    int Height() const;
    // The cursor over all of the program's windows: crDefault lets each control
    // show its own; any other (crHourGlass while the program is busy) stands
    // above them until it is set back.
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor c);

private:
    TCursor cursor_ = crDefault;
    bool overriding_ = false;
};

extern TApplication* Application;
extern TScreen* Screen;

namespace Platform {
// A command has given the keyboard to `control` of another window: `give`
// brought its window to the front and put the focus in it. A box the command
// showed may have closed just before, and the window manager then activates
// a window of its own choice (the one the box belonged to, or another), in an
// order of its own: while the hold lasts, every activation of another window
// of the program (no modal box being up) runs `give` again once the events
// have run, and keys that reach another window of the program go on to
// `control`. The hold ends with the user's next mouse button, a key typed
// into the control's own window, a new hold, EndKeyboardHold, or
// kKeyboardHoldMs after it began.
void HoldKeyboard(TWinControl* control, std::function<void()> give);
void EndKeyboardHold();
// Where the keys go when a window of the program that had them closes with
// no window of its own to give them back to: a window of its own (not
// shown modally) closed by the user or the program, help read from a window
// without a field. `closed` is that form, or nullptr for the help window.
// The application sets it once (the shell gives the keys to the current
// script); the window manager alone would pick a window of its own choice.
void SetKeyboardAfterClose(std::function<void(TForm* closed)> give);
// Layer-internal: runs what SetKeyboardAfterClose set.
void KeyboardAfterClose(TForm* closed);
constexpr int kKeyboardHoldMs = 2000;
}   // namespace Platform
