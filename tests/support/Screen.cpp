#include "support/Screen.h"

#include <cstdlib>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "support/Fixture.h"

namespace vt {

namespace {
void Events(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (t.elapsed() < ms);
}
}  // namespace

std::string ShotDir() {
    const char* d = std::getenv("VOSTRANE_SCREENSHOT_DIR");
    return d ? d : "";
}

QImage Shoot(const std::string& name) {
    Events(300);
    QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (!ShotDir().empty()) image.save(QString::fromStdString(ShotDir() + "/" + name + ".png"));
    return image;
}

int Xdo(const std::string& args) {
    Events(50);
    const int rc = Run("xdotool " + args + " >/dev/null 2>&1");
    Events(200);
    return rc;
}

void ClickAt(QWidget* w, QPoint at, int button) {
    const QPoint g = w->mapToGlobal(at);
    Xdo("mousemove --sync " + std::to_string(g.x()) + " " + std::to_string(g.y()));
    Xdo("click " + std::to_string(button));
}

void Keys(const std::string& keys) { Xdo("key --clearmodifiers " + keys); }

bool WaitUntil(const std::function<bool()>& condition, int ms) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QRect FrameOf(QWidget* w) { return w->window()->frameGeometry(); }

int CountColour(const QImage& image, const QRect& area, QColor colour, int tolerance) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

}  // namespace vt
