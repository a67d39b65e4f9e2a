/*
 * Builds parented Qt widgets for dialog windows: a panel filled with the palette's base colour and
 * a bold title label painted in one fixed colour.
 */
#include "library/ui/DialogPanels.h"

#include "library/ui/UiFont.h"

#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace libui {
namespace {
constexpr TColorValue TitleColor = 0xAB7013;
}

QWidget* WhitePanel(QWidget* parent)
{
    auto* w = new QWidget(parent);
    // A plain child QWidget fills no background of its own, so without this the Base role would
    // not show.
    w->setAutoFillBackground(true);
    w->setBackgroundRole(QPalette::Base);
    return w;
}

QLabel* CreateDialogTitleLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font("Trebuchet MS");
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    // Labels on the white panels paint with the Text role, others with WindowText.
    palette.setColor(QPalette::WindowText, ColorFromValue(TitleColor));
    palette.setColor(QPalette::Text, ColorFromValue(TitleColor));
    label->setPalette(palette);
    return label;
}

}  // namespace libui
