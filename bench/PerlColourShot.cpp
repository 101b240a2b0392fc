// Shows a Perl file in the script editor coloured by the built-in Perl scheme
// and saves a picture of the window, to look at the colouring as a user sees it:
//   xvfb-run -a build-bench/bin/perl_colour_shot FILE FIRST-LINE OUT.png [MS]
// The window stays open MS milliseconds (default 0) after the picture is
// taken, so that a screen capture of the display can be taken as well.
#include <cstdlib>
#include <iostream>

#include <QApplication>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <Qsci/qsciscintilla.h>

#include "platform/editor/DCMemo.h"
#include "syntax/PerlScheme.h"
#include "syntax/SyntaxParser.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: perl_colour_shot FILE FIRST-LINE OUT.png [MS]\n";
        return 2;
    }
    QApplication app(argc, argv);
    TSyntaxParser parser;
    LoadBuiltInPerlScheme(parser);
    TDCMemo memo(nullptr);
    memo.SetSyntaxParser(&parser);
    memo.MemoSource()->LoadFromFile(argv[1]);
    QsciScintilla* view = memo.View();
    view->resize(1000, 760);
    view->setWindowTitle(QString::fromUtf8(argv[1]));
    view->show();
    view->SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(std::atoi(argv[2])));
    const int stay = argc > 4 ? std::atoi(argv[4]) : 0;
    QTimer::singleShot(300, [&] {
        view->grab().save(QString::fromUtf8(argv[3]));
        QTimer::singleShot(stay, &app, &QApplication::quit);
    });
    return app.exec();
}
