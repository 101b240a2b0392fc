// The open and save dialogs as components: filter, filter index, start folder,
// file name and title. Execute goes through the modal entry point.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner);

    std::string Filter() const { return filter_; }
    void SetFilter(const std::string& f) { filter_ = f; }
    // 1-based; the dialog keeps the entry last chosen for its next use.
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int i) { filterIndex_ = i; }
    std::string InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& d) { initialDir_ = d; }
    std::string FileName() const { return fileName_; }
    void SetFileName(const std::string& f) { fileName_ = f; }
    std::string Title() const { return title_; }
    void SetTitle(const std::string& t) { title_ = t; }

    // Shows the dialog; true with FileName (and FilterIndex) set when confirmed.
    bool Execute();

protected:
    virtual const char* Kind() const { return "OpenDialog"; }

private:
    std::string filter_, initialDir_, fileName_, title_;
    int filterIndex_ = 1;
};

class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

protected:
    const char* Kind() const override { return "SaveDialog"; }
};

namespace Platform {
// The toolkit's name filters for a dialog filter: one per "Text|patterns"
// pair, each pattern matching names in any letter case ("*.CGI" finds
// "x.cgi" and "x.CGI").
std::vector<std::string> FileDialogNameFilters(const std::string& filter);
}   // namespace Platform
