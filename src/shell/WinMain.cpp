// The process entry: keeps one instance, hands a file over from a second
// start, creates the forms and runs the message loop.
#include "edit/SearchForms.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/Startup.h"
#include "platform/win/Process.h"
#include "scriptwin/Commands.h"
#include "shell/MF_Start.h"
#include "sidewin/MF_Sub.h"

namespace {
// How long a second start waits for the running copy to take each character.
constexpr unsigned kHandOverAnswerMs = 5000;

bool HandedOverExtension(const std::string& ext) {
    for (const char* e : {".cgi", ".CGI", ".pl", ".PL", ".pm", ".PM", ".ppr", ".PPR"})
        if (ext == e) return true;
    return false;
}
}   // namespace

int WinMain(int argc, char** argv) {
    // The toolkit (its connection to the display, its fonts and styles) is
    // started only by a copy that shows a window: a second start that hands
    // its file over to the running copy needs none, and that copy waits for it.
    Platform::SetCommandLine(argc, argv);
    auto say = [&](const std::string& text, TMsgDlgType type, TMsgDlgBtn button) {
        Platform::StartToolkit(argc, argv);
        MessageDlg(text, type, TMsgDlgButtons() << button, 0);
    };

    const std::string refusal = Platform::RuntimeDirectoryRefusal();
    if (!refusal.empty()) {
        // No private folder for the lock and the channel: this copy runs on
        // its own rather than use a folder someone else could enter.
        say(refusal + "\r\nVostrane starts without receiving files from a second start.", mtWarning, mbOK);
    } else if (!CreateSingleInstanceMutex("MOneOnly")) {
        // A second instance: hand a script or project over, or say why not.
        if (ParamCount() < 1 || !HandedOverExtension(ExtractFileExt(ParamStr(1)))) {
            say("You can work only with\r\none copy of the program.", mtInformation, mbYes);
            return 1;
        }
        // The running copy has its own current folder: a relative path goes
        // over made absolute against this one's.
        const std::string path = ExpandFileName(ParamStr(1));
        HWND receiver = FindWindowA("TMF_Start", "Vostrane");
        if (!receiver) return 1;
        for (size_t i = 0; i < path.size(); ++i) {
            // The byte travels sign-extended, as a char does in the message's parameter.
            WPARAM ch = static_cast<signed char>(path[i]);
            // A running copy that does not take the file (hung, stopped, busy)
            // must not keep this one waiting for ever.
            if (!SendMessageTimeoutA(receiver, WM_USER, ch, i + 1 < path.size() ? 1 : 0, SMTO_ABORTIFHUNG,
                                     kHandOverAnswerMs, nullptr)) {
                if (GetLastError() == ERROR_TIMEOUT)
                    say("Another copy of Vostrane is running but not answering.\r\n" + path + " was not opened.",
                        mtError, mbOK);
                return 1;
            }
        }
        return 1;
    }

    Platform::StartToolkit(argc, argv);

    // The desktop's log-out, a closed terminal or a lost display end the run
    // as the exit does: the scripts' processes and the database server end
    // and the settings kept at exit are written, without the questions of
    // the exit, which nobody is there to answer.
    Platform::WatchSessionEnd([] {
        if (MF_Start) MF_Start->EndRun();
    });
    // A log-out through the desktop's session manager asks the exit's
    // questions about unsaved scripts first; a cancelled one cancels it.
    Platform::WatchSessionCommit([] { return !MF_Start || AskToSaveScripts(); });
    try {
        CreateApplicationForms();
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    }
    DestroyApplication();
    return 0;
}

void CreateApplicationForms() {
    // What the forms' start-up writes into the settings (on a first start
    // every default) is written once, when they are all made.
    Platform::RegistryBurst burst;
    if (!Screen) Screen = new TScreen;
    Application = new TApplication;
    Application->Initialize();
    Application->SetTitle("Vostrane");
    Application->CreateForm(MF_Start);
    Application->CreateForm(MF_Sub);
    Application->CreateForm(MF_Search);
    Application->CreateForm(MF_Replace);
    Application->CreateForm(MF_POD);
}

void DestroyApplication() {
    delete Application;
    Application = nullptr;
}
