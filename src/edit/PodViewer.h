// The Pod Viewer: the current script's POD turned into HTML by Pod::Html,
// shown in a window of its own.
#pragma once

#include <string>

#include "platform/browser/CppWebBrowser.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class TStringList;

class TMF_POD : public TForm {
public:
    explicit TMF_POD(TComponent* owner);
    TCppWebBrowser* CppWebBrowser1;
    // Waits for the converter without holding up the interface: one look at
    // its exit code every 100 ms, at most PollLimit looks.
    TTimer* Timer1;
    static constexpr int PollLimit = 100;
    int PollsLeft = 0;
    // True while a conversion is awaited.
    bool Converting() const { return Timer1->Enabled(); }
    void Timer1Timer(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
};

extern TMF_POD* MF_POD;

// The converter script: pod2html of Pod::Html from the scratch folder's
// "POD_HTML.pod" into "POD_HTML.html", with the documentation's "/lib" folder as
// the root of links when perlDocFile exists and has one. Every path stands in
// a safe Perl string literal.
void BuildPodScript(const std::string& scratchFolder, const std::string& perlDocFile, TStringList& lines);
