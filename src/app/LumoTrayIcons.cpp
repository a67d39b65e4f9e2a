#include "app/LumoTrayIcons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <iterator>

namespace {

struct TTrayLook {
    TLumoTrayState state;
    QColor fill;
};

constexpr int IconSize = 32;

const TTrayLook TrayLooks[] = {
    {TLumoTrayState::Stopped, QColor(160, 40, 40)},
    {TLumoTrayState::Running, QColor(40, 140, 60)},
    {TLumoTrayState::Processing, QColor(230, 160, 20)},
};

QIcon DrawTrayIcon(const QColor& fill)
{
    QPixmap pixmap(IconSize, IconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(fill);
    painter.drawEllipse(1, 1, IconSize - 2, IconSize - 2);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(IconSize * 2 / 3);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, IconSize, IconSize), Qt::AlignCenter, QStringLiteral("L"));
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

const QIcon& LumoTrayIcon(TLumoTrayState state)
{
    // Drawn on the GUI thread only, once the application exists (a pixmap
    // needs it); kept to the end of the process, past the application's.
    static QIcon* const icons = new QIcon[std::size(TrayLooks)];
    std::size_t at = 0;
    for (std::size_t i = 0; i < std::size(TrayLooks); ++i)
        if (TrayLooks[i].state == state)
            at = i;
    if (icons[at].isNull())
        icons[at] = DrawTrayIcon(TrayLooks[at].fill);
    return icons[at];
}
