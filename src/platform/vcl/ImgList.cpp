/*
 * Draws the pictures that an image list keeps by index. Each entry in the map is either a drawn
 * form control or a text label on a coloured plate, and setting an index replaces whatever it
 * held. Picture draws the entry twice, at one and two pixels per unit, into a single icon. It
 * takes the width from PictureSize, so both drawings and the reported size agree.
 */
#include "platform/vcl/ImgList.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QSize>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include "platform/vcl/QtBridge.h"

namespace {

// Pictures are drawn on a grid of 16 x 16 units and stored at one and two
// pixels per unit, so that they stay sharp on screens of either density.
constexpr int kUnit = 16;

// The pixmap is width × scale by 16 × scale pixels: width 16 at scale 2 gives 32 × 32. It starts
// transparent so that only the drawn shapes show.
QPixmap Canvas(int width, int scale) {
    QPixmap p(width * scale, kUnit * scale);
    p.fill(Qt::transparent);
    return p;
}

// Draws in units (the painter is already scaled). The half-unit offsets put 1-unit outlines on
// whole pixels at scale 1.
void DrawControl(QPainter& g, TControlPicture kind) {
    const QColor frame(0x40, 0x48, 0x58), field(Qt::white), ink(0x20, 0x50, 0xa0), face(0xd8, 0xdc, 0xe4);
    g.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(frame, 1.0);
    g.setPen(pen);
    switch (kind) {
        case cpOneLineTextBox:
            // A one-line field with a text caret.
            g.setBrush(field);
            g.drawRect(QRectF(0.5, 4.5, 15, 7));
            g.setPen(QPen(ink, 1.2));
            g.drawLine(QPointF(3, 6), QPointF(3, 10));
            g.drawLine(QPointF(5, 9.5), QPointF(11, 9.5));
            break;
        case cpScrollingTextBox:
            // A tall field with lines of text and a scroll bar.
            g.setBrush(field);
            g.drawRect(QRectF(0.5, 0.5, 15, 15));
            g.setBrush(face);
            g.drawRect(QRectF(11.5, 0.5, 4, 15));
            g.setPen(QPen(ink, 1.0));
            for (double y : {4.0, 7.0, 10.0, 13.0}) g.drawLine(QPointF(2.5, y), QPointF(9.5, y));
            g.setPen(Qt::NoPen);
            g.setBrush(frame);
            g.drawRect(QRectF(12.5, 3, 2, 5));
            break;
        case cpCheckBox:
            // A ticked box.
            g.setBrush(field);
            g.drawRect(QRectF(1.5, 1.5, 13, 13));
            g.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            g.setBrush(Qt::NoBrush);
            g.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 4.5)}));
            break;
        case cpRadioButton:
            // A chosen round button.
            g.setBrush(field);
            g.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            g.setPen(Qt::NoPen);
            g.setBrush(ink);
            g.drawEllipse(QRectF(5, 5, 6, 6));
            break;
        case cpDropDownMenu:
            // A field with its arrow button.
            g.setBrush(field);
            g.drawRect(QRectF(0.5, 3.5, 15, 9));
            g.setBrush(face);
            g.drawRect(QRectF(9.5, 3.5, 6, 9));
            g.setPen(Qt::NoPen);
            g.setBrush(frame);
            g.drawPolygon(QPolygonF({QPointF(10.5, 6.5), QPointF(14.5, 6.5), QPointF(12.5, 9.5)}));
            g.setPen(QPen(ink, 1.0));
            g.drawLine(QPointF(2.5, 8), QPointF(7, 8));
            break;
    }
}

QFont PlateFont() {
    QFont f;
    f.setPixelSize(10);
    f.setBold(true);
    return f;
}

}   // namespace

TImageList::TImageList(TComponent* owner) : TComponent(owner) {}

// Overwrites any label at this index; the index is not bounded.
void TImageList::SetControlPicture(int index, TControlPicture kind) {
    Entry e;
    e.control = true;
    e.kind = kind;
    pictures_[index] = e;
}

// Overwrites any control picture at this index; with control left false, the entry is drawn as a
// label.
void TImageList::SetTextPicture(int index, const std::string& text, TColor plate) {
    Entry e;
    e.text = text;
    e.plate = plate;
    pictures_[index] = e;
}

QSize TImageList::PictureSize(int index) const {
    auto it = pictures_.find(index);
    // An index with no entry gives an empty size.
    if (it == pictures_.end()) return QSize();
    if (it->second.control) return QSize(kUnit, kUnit);
    // A label is as wide as its text.
    const int text = QFontMetrics(PlateFont()).horizontalAdvance(Platform::ToQ(it->second.text));
    // The text's advance in the bold 10-pixel font plus 3 units of margin on each side, but never
    // under one unit: a 20-pixel text gives 26, and an 8-pixel one gives 16.
    return QSize(std::max(kUnit, text + 6), kUnit);
}

QIcon TImageList::Picture(int index) const {
    auto it = pictures_.find(index);
    // No entry gives a null icon.
    if (it == pictures_.end()) return QIcon();
    const Entry& e = it->second;
    QIcon icon;
    const QString text = Platform::ToQ(e.text);
    const int width = PictureSize(index).width();
    for (int scale : {1, 2}) {
        QPixmap p = Canvas(width, scale);
        QPainter g(&p);
        // Scaling the painter lets the same unit coordinates fill the doubled pixmap.
        g.scale(scale, scale);
        if (e.control) {
            DrawControl(g, e.kind);
        } else {
            const QColor plate = Platform::ToQColor(e.plate);
            g.setRenderHint(QPainter::Antialiasing, true);
            g.setPen(QPen(plate.darker(140), 1.0));
            g.setBrush(plate);
            g.drawRoundedRect(QRectF(0.5, 1.5, width - 1, kUnit - 3), 3, 3);
            g.setFont(PlateFont());
            // Light plates (lightness over 150) get black text and darker ones white, so the
            // letters keep their contrast.
            g.setPen(plate.lightness() > 150 ? Qt::black : Qt::white);
            g.drawText(QRectF(0, 1, width, kUnit - 2), Qt::AlignCenter, text);
        }
        // Painting on the pixmap ends before it is added to the icon.
        g.end();
        icon.addPixmap(p);
    }
    return icon;
}
