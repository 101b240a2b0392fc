// The web-browser control of a window, over the toolkit's browser engine.
#pragma once

#include <string>

#include "platform/vcl/Controls.h"

class TCppWebBrowser : public TWinControl {
public:
    explicit TCppWebBrowser(TComponent* owner);
    // A local file's full path, or an address ("about:blank").
    void Navigate(const std::string& target);
    std::string LocationURL() const;
    // Loads the shown page again.
    void Refresh();
};
