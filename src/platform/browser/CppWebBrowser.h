// The web-browser control of a window, over the toolkit's browser engine.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/Controls.h"

class QWidget;

namespace Platform {
class BrowserView;
}

// One navigation of the control's main frame, as the control reports it
// before it starts: the address, and for a submitted form the body it posts.
struct TBrowserNavigation {
    std::string URL;   // the full address, percent-encoded as sent
    bool FormSubmission = false;   // a form of the page was submitted (not a link, reload or redirect)
    bool LinkClick = false;   // a link of the page was followed
    bool HasPostData = false;   // the form posts a body
    std::string PostData;   // that body, every byte of it
    std::string ContentType;   // the body's type as the form sends it (multipart with its boundary)
    std::string Charset;   // the character set a submitted form sends in ("UTF-8", "windows-1252"), if known
    bool UserAction = false;   // the submission followed a click or key of the user
};

class TCppWebBrowser : public TWinControl {
public:
    explicit TCppWebBrowser(TComponent* owner);
    ~TCppWebBrowser() override;
    // A local file's full path, or an address ("about:blank").
    void Navigate(const std::string& target);
    std::string LocationURL() const;
    // Loads the shown page again.
    void Refresh();
    // One page back or forward in the control's history.
    void GoBack();
    void GoForward();
    // The control reports whether going back (command 2) and forward
    // (command 1) are possible, whenever that changes.
    static constexpr int CSC_NAVIGATEFORWARD = 1;
    static constexpr int CSC_NAVIGATEBACK = 2;
    std::function<void(TObject*, int command, bool enable)> OnCommandStateChange;
    // Before each navigation of the main frame; setting Cancel keeps the page
    // that is shown. Sub-frames navigate without it. A submitted form is
    // reported once its body is known (a moment after the submission).
    std::function<void(TObject*, const TBrowserNavigation&, bool& Cancel)> OnBeforeNavigate2;

    // The folder where the program writes the pages it shows (and the files
    // beside them). Each page there is shown alone: it loads no other file,
    // and no page anywhere loads a file from that folder or below, so the
    // pages of one window cannot read those of another. "" for none.
    static void SetPrivatePageFolder(const std::string& folder);

    // Layer-internal (and its tests): the engine's view (a QWebEngineView),
    // made at once when there is none yet; null when the browser engine
    // cannot be loaded.
    QWidget* View() const;
    bool EngineCreated() const;
    // The view is made when the control is first shown or asked for a page:
    // the engine is started in steps first, then the view is made, the
    // page's side in the engine started and the page asked for meanwhile
    // loaded, each in a step of its own. With `whenQuiet` (a control shown
    // with no page, or an empty page), each step waits for a moment in which
    // the user presses no key; a page asked for meanwhile hurries them.
    void MakeViewSoon(bool whenQuiet = false);
    // A page is likely to come (a page that holds one is shown, or a run
    // printed one): the engine starts, in steps that each wait for a quiet
    // moment, so that the first page does not wait for it. No view is made.
    static void StartEngineWhenQuiet();
    // Whether the engine's start has been asked for, at once or when quiet.
    static bool EngineStartAsked();

private:
    // Makes the engine's view (no page loaded yet); false without an engine.
    bool MakeView();
    // Loads the page asked for before the view was made, if any.
    void LoadPending();
    // `step` in a pass of the event loop of its own, unless the control is gone.
    void NextStep(const std::weak_ptr<bool>& alive, bool whenQuiet, std::function<void()> step);

    Platform::BrowserView* engine_ = nullptr;
    bool triedEngine_ = false;
    bool starting_ = false;
    bool hasPending_ = false;
    std::string pending_;   // the page asked for before the view was made
    bool canBack_ = false, canForward_ = false;
    // Gone with the control: steps of the engine's start that come after it do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
