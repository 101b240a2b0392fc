// The Help menu of the main bar, the help pages and the Tip window's opening.
#include "platform/vcl/Dialogs.h"
#include "platform/win/Shell.h"
#include "shell/About.h"
#include "shell/MF_Start.h"
#include "shell/Tips.h"
#include "mainbar/WebAddresses.h"

void TMF_Start::InstallHelpViewer() {
    if (!Application) return;
    // The help file is the program folder's help folder: one page per context
    // string, and "index.html" for the contents.
    Application->OnHelp = [](const std::string& context) {
        const std::string folder = Application->HelpFile();
        if (folder.empty()) return;
        for (char c : context)
            if (c < '0' || c > '9') return;   // context strings are numbers
        Platform::ShowHelpPage(folder + (context.empty() ? "index" : context) + ".html", "Vostrane Help");
    };
    Application->OnHelpQuit = [] { Platform::CloseHelpWindow(); };
}

void TMF_Start::HelpTopics1Click(TObject*) { Application->HelpContents(); }

void TMF_Start::KeyboardMap1Click(TObject*) { Application->HelpJump("7004"); }

void TMF_Start::Tips1Click(TObject*) { OpenTipWindow(); }

void TMF_Start::Timer3Timer(TObject*) {
    // The Tip window opens once, after the first tick: it is modal, and its
    // message loop does not run inside the timer's call.
    Timer3->SetEnabled(false);
    Application->QueueCall([] {
        if (MF_Start) MF_Start->OpenTipWindow();
    });
}

void TMF_Start::OpenTipWindow() {
    auto* tips = new TMF_Tips(this);
    tips->TopOffset = BarHeight + 8 > 83 ? BarHeight - 75 : 0;
    std::string current, hide;
    {
        Platform::RegistryBurst burst;   // the defaults written back in one write, before the window shows
        TSettingsStore store;
        try {
            if (store.OpenKey("\\Tips")) {
                current = store.ReadDefault("CTip", "0");
                hide = store.ReadDefault("ChBTip", "t");
            }
        } catch (const std::exception&) {
            // A failure of the store is ignored; a value not read stays empty.
        }
        store.CloseKey();
    }
    // A decimal number only ("$" hexadecimal is not one).
    if (current.find('$') != std::string::npos || !TryStrToInt(current, TipIndex)) TipIndex = 0;
    TipsHideAtStartup = hide == "t";
    tips->TipIndex = TipIndex;
    tips->HideAtStartup = TipsHideAtStartup;
    tips->ShowModal();
}

void TMF_Start::PerlLinks1Click(TObject*) { ShellExecuteA("open", Web::PerlLinks); }

void TMF_Start::PerlDocumentationLocal1Click(TObject*) {
    // The local documentation is opened as a document; a path that names a
    // program would be started by the desktop, so it is not handed on.
    if (Platform::IsProgramFile(PerlDocFile)) {
        MessageDlg("\"" + PerlDocFile +
                       "\" is a program, not a document.\r\n"
                       "Perl Documentation (Local) opens documents only.",
                   mtError, TMsgDlgButtons() << mbYes, 0);
        return;
    }
    // A document that is not there would open nothing at all: say where
    // Perl's documentation comes from and where its file is chosen.
    const bool webAddress = PerlDocFile.find("://") != std::string::npos;
    if (!webAddress && !FileExists(PerlDocFile)) {
        MessageDlg("The local Perl documentation \"" + PerlDocFile +
                       "\" is missing.\r\n"
                       "Perl's documentation comes with the Debian package perl-doc (\"apt install perl-doc\"; "
                       "read it with perldoc). To open an HTML page of it here, choose that page under \"Perl "
                       "Docs:\" on the \"Perl\" page of View > Properties.",
                   mtError, TMsgDlgButtons() << mbYes, 0);
        return;
    }
    ShellExecuteA("open", PerlDocFile);
}

void TMF_Start::PerlDocumentationOnline1Click(TObject*) { ShellExecuteA("open", Web::PerlDocumentation); }

void TMF_Start::Purchase1Click(TObject*) { ShellExecuteA("open", Web::HelpDesk); }

void TMF_Start::About1Click(TObject*) {
    auto* about = new TMF_About(this);
    about->ShowModal();
}
