#pragma once
// The about box: the program's name, its version and the POSA interface
// version it serves, in white over the picture with a dark shade beneath.
#include <QDialog>

class QLabel;
class QPushButton;

class TPOSAboutForm : public QDialog {
public:
    explicit TPOSAboutForm(QWidget* parent = nullptr);

    void SetDescription(const QString& text);
    // Shown as "Verze: %s".
    void SetVersion(const QString& text);
    // Shown as "Verze rozhraní: %s".
    void SetInterfaceVersion(const QString& text);
    void SetInterfaceVersionVisible(bool visible);

    QLabel* LabelDescription() const { return labelDescription_; }
    QLabel* LabelVersion() const { return labelVersion_; }
    QLabel* LabelDescription0() const { return labelDescription0_; }
    QLabel* LabelVersionInterface() const { return labelVersionInterface_; }
    QLabel* Shade(const QLabel* label) const;
    QPushButton* OKBut() const { return okBut_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* AddLabel(const char* name, int top);
    void SetLabelText(QLabel* label, QLabel* shade, const QString& text);
    // Puts the shown lines one below the other.
    void StackLines();

    QLabel* labelDescription_ = nullptr;
    QLabel* labelDescriptionShade_ = nullptr;
    QLabel* labelVersion_ = nullptr;
    QLabel* labelVersionShade_ = nullptr;
    QLabel* labelDescription0_ = nullptr;
    QLabel* labelDescription0Shade_ = nullptr;
    QLabel* labelVersionInterface_ = nullptr;
    QLabel* labelVersionInterfaceShade_ = nullptr;
    QPushButton* okBut_ = nullptr;
};
