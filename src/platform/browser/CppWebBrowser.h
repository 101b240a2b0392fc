// The web-browser control of a window, over the toolkit's browser engine.
#pragma once

#include <string>

#include "platform/vcl/Controls.h"

class QWebEngineView;

class TCppWebBrowser : public TWinControl {
public:
    explicit TCppWebBrowser(TComponent* owner);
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

    // Layer-internal: the engine's view, made on first use.
    QWebEngineView* View() const;
    bool EngineCreated() const;

private:
    QWebEngineView* view_ = nullptr;
    bool canBack_ = false, canForward_ = false;
};
