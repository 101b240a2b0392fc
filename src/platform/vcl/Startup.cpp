#include "platform/vcl/Startup.h"

#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>

namespace {
std::vector<std::string>& Args() {
    static std::vector<std::string> a;
    return a;
}
}

void Platform::SetCommandLine(int argc, char** argv) {
    Args().assign(argv, argv + argc);
}

void Platform::StartToolkit(int& argc, char** argv) {
    SetCommandLine(argc, argv);
    if (qApp) return;
    // No shared OpenGL context is asked for here: the browser engine's is made
    // when the engine is loaded, the first time a page is needed.
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    // Pictures come from the desktop's icon theme; without a desktop (or one
    // with the bare default theme) from the free theme the setup installs.
    QIcon::setFallbackThemeName(QStringLiteral("Tango"));
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Tango"));
}

int ParamCount() { return Args().empty() ? 0 : static_cast<int>(Args().size()) - 1; }

std::string ParamStr(int index) {
    if (index < 0 || index >= static_cast<int>(Args().size())) return std::string();
    return Args()[static_cast<size_t>(index)];
}
