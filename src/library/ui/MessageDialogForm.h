/*
 * Gathers one message through its setters, runs it as a modal dialog and keeps the outcome for the
 * caller to read. TMessageLog builds a form on the stack for a message, fills it, calls ShowDialog
 * and takes AnswerClass before the form is destroyed. The modal result comes back as a return
 * value, whereas the answer class stays in the form as state. The text of log items is not held as
 * a list here but fetched by index through a callback. The tick source and the help handler are
 * set for the class, not for one form.
 */
#pragma once
// The message box: a task-dialog-like modal window with an icon, a title, the
// message, optional task links, the button bar with Czech captions, an
// expandable detail text and, for the message log, a tree of log items.
#include "library/ui/MessageLogProc.h"
#include "library/ui/MessageLogTypes.h"
#include <QDialog>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Forward declarations suffice because these types appear here only as pointers. Code that calls
// into a returned button, link or tree must include that class's own header.
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TColorManager;
class TLabelLink;
class TvuFlatBtn;

class TMessDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessDlgForm(QWidget* parent = nullptr);
    ~TMessDlgForm() override;

    // Set-up, in the order in which the message log calls them.
    void SetRegistryKey(const std::string& key);
    void SetMessageType(TMessageType type);
    void SetTitle(const std::string& title);
    void SetMessage(const std::string& text);
    void SetDetailMessage(const std::string& text);
    void SetButtsSameWidth(bool value);
    void SetDialogRec(const TDialogRec& rec);
    void SetDialogWidth(int width);
    // The callback takes an item index and a keep-markup flag, fills level, message and detail,
    // and returns false when the item cannot be read. The log's callback captures the log itself,
    // so the log must outlive the form.
    void SetItemDetailSource(TItemTextSource source) { itemSource_ = std::move(source); }
    // The log passes -1 for both ends when it shows a single new message, as record indexes start
    // no lower than 0.
    void SetItems(int first, int last);
    // Shows the dialog modally, centred, and returns the modal result.
    int ShowDialog();

    // Stays 0 until an answer sets it, so read it after ShowDialog has returned and while the form
    // still exists.
    std::uint16_t AnswerClass() const { return answerClass_; }
    TMessageType MessageType() const { return type_; }
    QString Title() const;
    bool HasDetailMessage() const { return hasDetailMessage_; }
    bool DetailVisible() const { return detailVisible_; }
    bool HasItemDetail() const { return hasItemDetail_; }
    bool ItemTreeVisible() const { return itemTreeVisible_; }
    int ItemTreeHeight() const { return itemTreeHeight_; }
    bool DetailSwitchVisible() const;
    bool DetailAreaVisible() const;
    QString DetailText() const;
    int DetailAreaHeight() const { return detailHeight_; }
    int MessageAreaHeight() const { return messageHeight_; }
    // Returns a reference to the form's own vector, valid only as long as the form lives. Copy it
    // if the buttons must be listed later.
    const std::vector<QPushButton*>& Buttons() const { return buttons_; }
    QPushButton* DefaultButton() const { return defaultButton_; }
    QPushButton* CountdownButton() const { return countdownButton_; }
    // Asks the timer itself, so there is no separate running flag that could fall out of step with
    // it.
    bool CountdownRunning() const { return countdownTimer_.isActive(); }
    QTreeWidget* ItemTree() const { return itemTree_; }
    TvuFlatBtn* DetailsButton() const { return detailsBut_; }
    QWidget* ButtonBar() const { return buttonBar_; }
    QLabel* MessageLabel() const { return messageLbl_; }
    const std::vector<TLabelLink*>& TaskLinks() const { return taskLinks_; }

    // Milliseconds of a steady clock; tests replace it.
    using TTickSource = std::function<std::int64_t()>;
    // Static, so a replaced source serves the forms of the whole program and not just one. A test
    // that sets it affects later dialogs too.
    static void SetTickSource(TTickSource source);
    // Opens the help at a topic; without a handler the Help button does nothing.
    using THelpHandler = std::function<void(int topic)>;
    static void SetHelpHandler(THelpHandler handler);

    // Event handlers.
    void DetailsButClick();
    void CountdownTimerTimer();
    void StopCountdown();
    void ColorManagerThemeChange();

public slots:
    // QDialog's accept and reject both end in done, which makes this override the common point for
    // closing with a result.
    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Qt calls this only for objects on which the form was installed as an event filter. Returning
    // true stops the event from reaching the watched object.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct BarButton {
        QPushButton* Button;
        int OwnWidth;
    };

    int S(int n) const;
    int LabelHeight(QLabel* label, int width) const;
    void SetLabelText(QLabel* label, const QString& text);
    void MessageLblResize();
    void DetailMessageLblResize();
    void CreateBarButton(const QString& caption, std::uint16_t modalResult, std::uint16_t answerClass,
                         bool isDefault, bool isCancel, bool isHelp, std::uint8_t kind);
    void CreateTasks();
    void LayoutBar();
    void UpdateDetail();
    void Restack();
    void ApplyLineColor();
    void ReadSettings();
    void WriteSettings();
    void WatchForMouse(QWidget* w);

    QString message_, detailMessage_, title_;
    TDialogRec rec_;
    TMessageType type_ = mltInformation;
    std::string registryKey_;
    std::vector<QPushButton*> buttons_;
    std::vector<BarButton> barButtons_;
    bool buttsSameWidth_ = true;
    int widest_ = 0;
    QPushButton* countdownButton_ = nullptr;
    QString countdownCaption_;
    std::int64_t countdownStart_ = -1;
    bool hasDetailMessage_ = false;
    bool detailVisible_ = false;
    bool hasItemDetail_ = false;
    bool itemTreeVisible_ = false;
    bool layoutActive_ = false;
    int itemTreeHeight_ = 70;
    // The same default as the log's dialog width, though the log sets the width on each form
    // anyway.
    int formWidth_ = 440;
    QPushButton* defaultButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    std::uint16_t answerClass_ = 0;
    TItemTextSource itemSource_;
    int messageHeight_ = 71;
    int taskHeight_ = 0;
    int detailHeight_ = 37;
    bool restacking_ = false;

    // Held by value, so it is destroyed and thereby stopped together with the form, and no tick
    // can arrive afterwards.
    QTimer countdownTimer_;
    TColorManager* colorManager_;
    QWidget* messageArea_;
    QWidget* iconPanel_;
    QLabel* iconLbl_;
    QWidget* indentPanel_;
    QWidget* textPanel_;
    QLabel* titleLbl_;
    QLabel* messageLbl_;
    QWidget* taskArea_;
    std::vector<TLabelLink*> taskLinks_;
    QWidget* buttonBar_;
    QWidget* barLine_;
    QWidget* rightPanel_;
    QWidget* switchPanel_;
    TvuFlatBtn* detailsBut_;
    QLabel* detailsLbl_;
    int switchWidth_ = 116;
    QWidget* detailArea_;
    QWidget* detailLine_;
    QLabel* detailLbl_;
    QWidget* treeArea_;
    QWidget* treeLine_;
    QTreeWidget* itemTree_;
};
