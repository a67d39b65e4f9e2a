#pragma once
// Pieces both task-dialog windows (message box and progress window) are
// built from: the white message band and its blue title.
class QLabel;
class QWidget;

namespace libui {

// A panel painted in the palette's base colour (white in the default theme).
QWidget* WhitePanel(QWidget* parent);
// The bold blue title of the white band.
QLabel* CreateDialogTitleLabel(QWidget* parent);

}  // namespace libui
