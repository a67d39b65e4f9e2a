#include "app/dialogs/POSAbout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "app/dialogs/LumoDialogTexts.h"

namespace {

constexpr int ClientWidth = 500;
constexpr int ClientHeight = 336;
constexpr int LabelLeft = 24;
constexpr int LabelWidth = 440;
constexpr int LabelHeight = 20;
constexpr int LabelTop = 200;
constexpr int LineStep = 24;

QLabel* MakeLabel(QWidget* parent, const QString& name, const QColor& colour, int left, int top)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font("Tahoma");
    font.setPixelSize(13);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setGeometry(left, top, LabelWidth, LabelHeight);
    return label;
}

}  // namespace

TPOSAboutForm::TPOSAboutForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("POSAboutForm");
    setWindowTitle("O programu");
    setFixedSize(ClientWidth, ClientHeight);

    labelDescription_ = AddLabel("LabelDescription", 206);
    labelVersion_ = AddLabel("LabelVersion", 228);
    labelDescription0_ = AddLabel("LabelDescription0", 250);
    labelVersionInterface_ = AddLabel("LabelVersionInterface", 272);
    labelDescriptionShade_ = Shade(labelDescription_);
    labelVersionShade_ = Shade(labelVersion_);
    labelDescription0Shade_ = Shade(labelDescription0_);
    labelVersionInterfaceShade_ = Shade(labelVersionInterface_);

    okBut_ = new QPushButton("OK", this);
    okBut_->setObjectName("OKBut");
    okBut_->setDefault(true);
    okBut_->setGeometry(ClientWidth - 96, ClientHeight - 40, 80, 26);
    connect(okBut_, &QPushButton::clicked, this, [this] { accept(); });

    // FormCreate leaves the texts empty until the main window fills them.
    SetDescription({});
    SetLabelText(labelDescription0_, labelDescription0Shade_, {});
    SetLabelText(labelVersion_, labelVersionShade_, {});

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QLabel* TPOSAboutForm::AddLabel(const char* name, int top)
{
    // The shade is made first so that it lies beneath its label.
    MakeLabel(this, QString(name) + "Shade", Qt::black, LabelLeft + 1, top + 1);
    return MakeLabel(this, name, Qt::white, LabelLeft, top);
}

QLabel* TPOSAboutForm::Shade(const QLabel* label) const
{
    return label ? findChild<QLabel*>(label->objectName() + "Shade") : nullptr;
}

void TPOSAboutForm::SetLabelText(QLabel* label, QLabel* shade, const QString& text)
{
    label->setText(text);
    shade->setText(text);
    StackLines();
}

void TPOSAboutForm::StackLines()
{
    // The lines follow one another: an empty one (the second description
    // is empty as a rule) leaves no gap between the two versions.
    int top = LabelTop;
    for (QLabel* label : {labelDescription_, labelVersion_, labelDescription0_, labelVersionInterface_}) {
        QLabel* shade = label ? Shade(label) : nullptr;
        if (!label || !shade)
            continue;
        label->move(LabelLeft, top);
        shade->move(LabelLeft + 1, top + 1);
        if (!label->text().isEmpty() && !label->isHidden())
            top += LineStep;
    }
}

void TPOSAboutForm::SetDescription(const QString& text)
{
    SetLabelText(labelDescription_, labelDescriptionShade_, text);
}

void TPOSAboutForm::SetVersion(const QString& text)
{
    SetLabelText(labelVersion_, labelVersionShade_, LumoDialogQText(LumoDialogTextId::AboutVersion, text));
}

void TPOSAboutForm::SetInterfaceVersion(const QString& text)
{
    SetLabelText(labelVersionInterface_, labelVersionInterfaceShade_,
                 LumoDialogQText(LumoDialogTextId::AboutInterfaceVersion, text));
}

void TPOSAboutForm::SetInterfaceVersionVisible(bool visible)
{
    labelVersionInterface_->setVisible(visible);
    labelVersionInterfaceShade_->setVisible(visible);
    StackLines();
}

void TPOSAboutForm::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0.0, QColor(0x1f, 0x4e, 0x8c));
    background.setColorAt(1.0, QColor(0x0b, 0x1f, 0x3d));
    painter.fillRect(rect(), background);

    // The product picture: the program's name drawn large in the upper half.
    QFont title("Tahoma");
    title.setPixelSize(72);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(0, 0, 0, 110));
    painter.drawText(QRect(LabelLeft + 3, 43, LabelWidth, 120), Qt::AlignLeft | Qt::AlignVCenter, "Lumo");
    painter.setPen(QColor(0xf2, 0xf6, 0xfb));
    painter.drawText(QRect(LabelLeft, 40, LabelWidth, 120), Qt::AlignLeft | Qt::AlignVCenter, "Lumo");
    painter.setPen(QPen(QColor(0xf2, 0xb1, 0x34), 3));
    painter.drawLine(LabelLeft, 170, LabelLeft + 200, 170);
}
