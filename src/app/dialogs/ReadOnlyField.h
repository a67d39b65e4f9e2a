#pragma once
// A field the shop can never change (a version, a fixed folder, a type's
// name) looks like the dialog around it, not like a field waiting for input.
#include <QLineEdit>
#include <QPalette>

inline void ShowAsFixedText(QLineEdit& field)
{
    field.setReadOnly(true);
    field.setFocusPolicy(Qt::TabFocus);
    QPalette palette = field.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Window));
    field.setPalette(palette);
}
