#include "app/LumoTrayIcons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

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

}  // namespace

QIcon LumoTrayIcon(TLumoTrayState state)
{
    QColor fill = TrayLooks[0].fill;
    for (const auto& look : TrayLooks)
        if (look.state == state)
            fill = look.fill;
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
