/*
 * Exercises the message routines through the real modal dialog, through dialogs filled by hand and
 * through a scripted answerer that replies in the dialog's place. A modal call blocks, so a test
 * first queues its action with WhenShown and then calls the routine, which returns once that
 * action has closed the box; what the action saw is kept in locals and checked afterwards. Stored
 * settings are removed before each fixture test because dialog state carries over from one message
 * to the next. Further tests fill item trees without a dialog and swap in other texts.
 */
#include "library/ui/GMessDlg.h"
#include "library/ui/LabelLinkCtrl.h"
#include "QtPrinters.h"
#include "library/ui/MessageDialogForm.h"
#include "platform/UserSettings.h"
#include "platform/StringResources.h"
#include "library/ui/LibUiTexts.h"
#include "library/ui/vuFltBtn.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Acts on the message box once it is up, from inside its modal loop.
void WhenShown(std::function<void(TMessDlgForm*)> act)
{
    // A zero timer fires once an event loop runs, which here is the loop of the box opened next.
    // The action is copied into the lambda because this function has returned by then.
    QTimer::singleShot(0, [act] {
        auto* form = qobject_cast<TMessDlgForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        act(form);
    });
}

// The caption must match exactly, including the ampersand of its shortcut letter and any countdown
// suffix. Returns null if no button matches.
QPushButton* ButtonCaptioned(TMessDlgForm* form, const QString& caption)
{
    for (QPushButton* b : form->Buttons())
        if (b->text() == caption)
            return b;
    return nullptr;
}

QStringList Captions(TMessDlgForm* form)
{
    QStringList list;
    for (QPushButton* b : form->Buttons())
        list << b->text();
    return list;
}

// The key goes to the given widget: the form for Esc, the focused button for Enter.
void Press(QWidget* w, int key)
{
    QTest::keyClick(w, Qt::Key(key));
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A remembered open detail area or tree height would otherwise change how the next test's
        // dialog starts.
        QFile::remove(QString::fromStdString(platform::UserSettingsFilePath()));
    }
    void TearDown() override
    {
        // The tick source is static and the tests' lambdas refer to their own locals, so it must
        // be dropped when a test ends.
        TMessDlgForm::SetTickSource({});
    }
};

TEST_F(MessageBoxTest, YesNoQuestionShowsDefaultYesAndEscNo)
{
    QStringList captions;
    bool yesDefault = false, yesFocused = false;
    int yesWidth = 0, noWidth = 0;
    WhenShown([&](TMessDlgForm* f) {
        captions = Captions(f);
        QPushButton* yes = ButtonCaptioned(f, "&Ano");
        yesDefault = yes->isDefault();
        yesFocused = f->focusWidget() == yes;
        yesWidth = yes->width();
        noWidth = ButtonCaptioned(f, "&Ne")->width();
        yes->click();
    });
    // The named default, mbOK, is not among the buttons; the Yes button becomes the default and
    // takes the focus all the same.
    const auto r = MessDlg("Smazat?", mtConfirmation, MsgDlgButtons({mbYes, mbNo}), 0, -1, mbOK);
    EXPECT_EQ(r, mrYes);
    EXPECT_EQ(captions, QStringList({"&Ano", "&Ne"}));
    EXPECT_TRUE(yesDefault);
    EXPECT_TRUE(yesFocused);
    // Both captions are short, so both buttons keep the width of 76.
    EXPECT_EQ(yesWidth, 76);
    EXPECT_EQ(noWidth, 76);
}

// One way of leaving the box. The action has to close it, or the modal call would not return.
struct ExitCase {
    const char* name;
    std::function<void(TMessDlgForm*)> act;
    std::uint16_t result;
};

TEST_F(MessageBoxTest, YesNoQuestionResults)
{
    // Esc and the close box differ: Esc presses the No button, since there is no Cancel, while
    // closing the window answers mrCancel although no such button is shown.
    const ExitCase cases[] = {
        {"No button", [](TMessDlgForm* f) { ButtonCaptioned(f, "&Ne")->click(); }, mrNo},
        {"Esc", [](TMessDlgForm* f) { Press(f, Qt::Key_Escape); }, mrNo},
        {"close box", [](TMessDlgForm* f) { f->close(); }, mrCancel},
        {"Enter", [](TMessDlgForm* f) { Press(f->focusWidget(), Qt::Key_Return); }, mrYes},
    };
    for (const ExitCase& c : cases) {
        WhenShown(c.act);
        EXPECT_EQ(MessDlg("Smazat?", mtConfirmation, MsgDlgButtons({mbYes, mbNo}), 0, -1, mbOK), c.result)
            << c.name;
    }
}

TEST_F(MessageBoxTest, CancelOnlyErrorIsNotDefaultAndAnswersEsc)
{
    bool isDefault = true, switchVisible = true;
    QString title;
    WhenShown([&](TMessDlgForm* f) {
        isDefault = f->Buttons().at(0)->isDefault();
        switchVisible = f->DetailSwitchVisible();
        title = f->Title();
        Press(f, Qt::Key_Escape);
    });
    // The empty title is replaced by the one for the error type, and the empty detail text hides
    // the detail switch.
    EXPECT_EQ(MessDlgEx("", "Port nelze otevřít.", "", mtError, MsgDlgButtons({mbCancel}), 0), mrCancel);
    EXPECT_FALSE(isDefault);
    EXPECT_FALSE(switchVisible);
    EXPECT_EQ(title, "Chyba");
}

TEST_F(MessageBoxTest, EscWithoutCancelButtonDoesNothing)
{
    int buttonsAfterEsc = 0;
    WhenShown([&](TMessDlgForm* f) {
        // An OK button alone is not pressed by Esc, so the box stays open and has to be clicked
        // away for the modal call to return.
        Press(f, Qt::Key_Escape);
        buttonsAfterEsc = f->isVisible() ? 1 : 0;
        f->Buttons().at(0)->click();
    });
    EXPECT_EQ(MessDlg("Hotovo.", mtInformation, MsgDlgButtons({mbOK}), 0), mrOk);
    EXPECT_EQ(buttonsAfterEsc, 1);
}

TEST_F(MessageBoxTest, EmptyButtonSetShowsClose)
{
    QStringList captions;
    WhenShown([&](TMessDlgForm* f) {
        captions = Captions(f);
        f->Buttons().at(0)->click();
    });
    // No button flags at all still yields one button, so that the user can leave the box.
    EXPECT_EQ(MessDlg("Hotovo.", mtInformation, 0, 0), mrClose);
    EXPECT_EQ(captions, QStringList({"&Zavřít"}));
}

TEST_F(MessageBoxTest, ButtonsInKindOrderWithTheirResults)
{
    // Every caller button once; the bar shows them in the dialog's kind order.
    QStringList captions;
    WhenShown([&](TMessDlgForm* f) {
        captions = Captions(f);
        ButtonCaptioned(f, "Zk&usit znovu")->click();
    });
    // The order of this list has no effect on the bar: mbContinue is given last and shown first.
    const TMsgDlgButtons all = MsgDlgButtons({mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll,
                                              mbClose, mbHelp, mbContinue});
    EXPECT_EQ(MessDlg("?", mtConfirmation, all, 0), mrRetry);
    EXPECT_EQ(captions, QStringList({"Po&kračovat", "&Ano", "&Ne", "OK", "Zpět", "&Přerušit", "Zk&usit znovu",
                                     "&Ignorovat", "&Vše", "&Zavřít", "&Nápověda"}));
}

TEST_F(MessageBoxTest, HelpButtonKeepsDialogOpen)
{
    int topic = 0;
    // The handler is static and refers to a local, so it is taken out again at the end of the
    // test.
    TMessDlgForm::SetHelpHandler([&](int t) { topic = t; });
    bool openAfterHelp = false;
    WhenShown([&](TMessDlgForm* f) {
        ButtonCaptioned(f, "&Nápověda")->click();
        // Help passes the topic number of the call, 42, to the handler and leaves the box open; OK
        // is what ends it.
        openAfterHelp = f->isVisible();
        ButtonCaptioned(f, "OK")->click();
    });
    EXPECT_EQ(MessDlg("?", mtInformation, MsgDlgButtons({mbOK, mbHelp}), 42), mrOk);
    EXPECT_TRUE(openAfterHelp);
    EXPECT_EQ(topic, 42);
    TMessDlgForm::SetHelpHandler({});
}

TEST_F(MessageBoxTest, DefaultTitles)
{
    struct Case {
        int type;
        QString title;
    };
    // A type outside the known ones, such as 17, gets the same title as plain information.
    const Case cases[] = {{mtWarning, "Varování"}, {mtError, "Chyba"}, {mtInformation, "Informace"},
                          {mtConfirmation, "Potvrďte"}, {mtCustom, "Informace"}, {17, "Informace"}};
    for (const Case& c : cases) {
        QString title;
        WhenShown([&](TMessDlgForm* f) {
            title = f->Title();
            f->close();
        });
        MessDlgEx("", "text", "", c.type, MsgDlgButtons({mbOK}), 0);
        EXPECT_EQ(title, c.title) << c.type;
    }
    QString given;
    WhenShown([&](TMessDlgForm* f) {
        given = f->Title();
        f->close();
    });
    MessDlgEx("Tiskárna", "text", "", mtWarning, MsgDlgButtons({mbOK}), 0);
    // A title given by the caller wins over the one derived from the type.
    EXPECT_EQ(given, "Tiskárna");
}

TEST_F(MessageBoxTest, DetailStateIsRememberedForNextMessage)
{
    bool switchVisible = false, areaVisibleFirst = true, areaVisibleSecond = false;
    QString detailText;
    WhenShown([&](TMessDlgForm* f) {
        switchVisible = f->DetailSwitchVisible();
        areaVisibleFirst = f->DetailAreaVisible();
        // Opening the detail area here is what the second message must remember; the first box
        // starts closed because the settings were removed.
        QTest::mouseClick(f->DetailsButton(), Qt::LeftButton, {}, QPoint(5, 5));
        detailText = f->DetailText();
        f->Buttons().at(0)->click();
    });
    MessDlgEx("", "Tisk selhal.", "Tiskárna neodpovídá.", mtError, MsgDlgButtons({mbOK}), 0);
    EXPECT_TRUE(switchVisible);
    EXPECT_FALSE(areaVisibleFirst);
    EXPECT_EQ(detailText, "Tiskárna neodpovídá.");

    WhenShown([&](TMessDlgForm* f) {
        areaVisibleSecond = f->DetailAreaVisible();
        f->Buttons().at(0)->click();
    });
    MessDlgEx("", "Tisk selhal.", "Znovu.", mtError, MsgDlgButtons({mbOK}), 0);
    EXPECT_TRUE(areaVisibleSecond);
}

TEST_F(MessageBoxTest, DetailAreaAddsToFormHeight)
{
    TMessDlgForm f;
    f.SetDetailMessage("Podrobnosti");
    TDialogRec rec;
    rec.Buttons = KindBit(dbkOK);
    f.SetDialogRec(rec);
    const int closed = f.height();
    // The expected height rests on two parts: the message area, plus a fixed 45.
    EXPECT_EQ(closed, f.MessageAreaHeight() + 45);
    f.DetailsButClick();
    // Opening the details makes the form taller by just the detail area, which measures at least
    // 37 even for a single word.
    EXPECT_EQ(f.height(), closed + f.DetailAreaHeight());
    EXPECT_GE(f.DetailAreaHeight(), 37);
}

TEST_F(MessageBoxTest, CountdownShowsSecondsAndPressesButton)
{
    std::int64_t now = 1000;
    // Time comes from this variable and the timer handler is called by hand, so ten seconds pass
    // without any waiting.
    TMessDlgForm::SetTickSource([&] { return now; });
    QStringList seen;
    WhenShown([&](TMessDlgForm* f) {
        seen << f->CountdownButton()->text();
        for (std::int64_t t : {1000, 1500, 9000, 9999}) {
            now = 1000 + t;
            f->CountdownTimerTimer();
            seen << f->CountdownButton()->text();
        }
        // The full 10000 ms have now passed since the start at 1000, so the handler presses the
        // button itself; no click is made here.
        now = 11000;
        f->CountdownTimerTimer();
    });
    EXPECT_EQ(MessDlg("Pokračovat?", mtInformation, MsgDlgButtons({mbOK, mbCancel}), 0, 10000, mbOK), mrOk);
    // A number drops only after its full second has passed: 9000 ms left still shows 10, 8500
    // shows 9, 1000 shows 2 and 1 shows 1. The first entry is the caption before any tick.
    EXPECT_EQ(seen, QStringList({"OK [10 s]", "OK [10 s]", "OK [9 s]", "OK [2 s]", "OK [1 s]"}));
}

TEST_F(MessageBoxTest, MouseClickStopsCountdown)
{
    std::int64_t now = 0;
    TMessDlgForm::SetTickSource([&] { return now; });
    QString after;
    bool running = true, stillOpen = false;
    WhenShown([&](TMessDlgForm* f) {
        // Found by its counting caption; the pointer is kept because that caption changes once the
        // countdown stops.
        QPushButton* ok = ButtonCaptioned(f, "OK [5 s]");
        ASSERT_NE(ok, nullptr);
        // The click lands on the message text, not on a button: it stops the countdown without
        // answering.
        QTest::mouseClick(f->MessageLabel(), Qt::LeftButton, {}, QPoint(2, 2));
        running = f->CountdownRunning();
        after = ok->text();
        // Far past the 5000 ms limit, so a countdown still running would press OK on the next
        // call.
        now = 60000;
        f->CountdownTimerTimer();
        stillOpen = f->isVisible();
        ButtonCaptioned(f, "Zpět")->click();
    });
    EXPECT_EQ(MessDlg("?", mtInformation, MsgDlgButtons({mbOK, mbCancel}), 0, 5000, mbOK), mrCancel);
    EXPECT_FALSE(running);
    EXPECT_EQ(after, "OK");
    EXPECT_TRUE(stillOpen);
}

TEST_F(MessageBoxTest, ContinueDefaultNeverCountsDown)
{
    TMessDlgForm f;
    TDialogRec rec;
    rec.Buttons = KindBit(dbkContinue) | KindBit(dbkCancel);
    rec.CountDown = 3000;
    rec.DefaultKind = dbkContinue;
    // With index -1 the default is chosen by kind. The Continue kind gets no countdown, although
    // 3000 ms are set.
    rec.DefaultIndex = -1;
    f.SetDialogRec(rec);
    EXPECT_EQ(f.CountdownButton(), nullptr);
    // An index takes precedence over the kind and counts from 0 in bar order, so 1 is Cancel
    // behind Continue, and the countdown runs there.
    rec.DefaultIndex = 1;
    f.SetDialogRec(rec);
    ASSERT_NE(f.CountdownButton(), nullptr);
    EXPECT_EQ(f.CountdownButton()->text(), "Zpět [3 s]");
}

TEST_F(MessageBoxTest, WiderCaptionWidensAllButtonsOrOnlyItself)
{
    TMessDlgForm f;
    TDialogRec rec;
    rec.Buttons = KindBit(dbkOK);
    // The long caption needs more than 76. By default the widest button sets the width for all;
    // with the setting off, only this one grows.
    rec.CustomButtons.push_back({"Velmi dlouhý popis tlačítka", "", 100, AnswerAccept});
    f.SetDialogRec(rec);
    ASSERT_EQ(f.Buttons().size(), 2u);
    EXPECT_GT(f.Buttons()[1]->width(), 76);
    EXPECT_EQ(f.Buttons()[0]->width(), f.Buttons()[1]->width());
    // Buttons stand side by side with a gap of 5.
    EXPECT_EQ(f.Buttons()[1]->x(), f.Buttons()[0]->x() + f.Buttons()[0]->width() + 5);

    TMessDlgForm g;
    g.SetButtsSameWidth(false);
    g.SetDialogRec(rec);
    EXPECT_EQ(g.Buttons()[0]->width(), 76);
    EXPECT_GT(g.Buttons()[1]->width(), 76);
}

TEST_F(MessageBoxTest, TaskButtonReturnsItsResultAndAnswerClass)
{
    TMessDlgForm f;
    TDialogRec rec;
    rec.Buttons = KindBit(dbkCancel);
    rec.TaskButtons.push_back({"Uložit", "Uloží změny.", 100, AnswerAccept, false});
    // The last value marks the default task: its link is bold and Enter chooses it, as the second
    // dialog shows with 101.
    rec.TaskButtons.push_back({"Zahodit", "Změny se ztratí.", 101, AnswerDecline, true});
    f.SetDialogRec(rec);
    ASSERT_EQ(f.TaskLinks().size(), 2u);
    EXPECT_TRUE(f.TaskLinks()[1]->font().bold());
    // ShowDialog blocks, so the click is queued first and runs inside its loop.
    QTimer::singleShot(0, [&] { QTest::mouseClick(f.TaskLinks()[0], Qt::LeftButton, {}, QPoint(3, 3)); });
    EXPECT_EQ(f.ShowDialog(), 100);
    // Besides the result number, the dialog keeps the answer class of the chosen task: accept for
    // 100, decline for 101.
    EXPECT_EQ(f.AnswerClass(), AnswerAccept);

    TMessDlgForm g;
    g.SetDialogRec(rec);
    QTimer::singleShot(0, [&] { Press(&g, Qt::Key_Return); });
    EXPECT_EQ(g.ShowDialog(), 101);
    EXPECT_EQ(g.AnswerClass(), AnswerDecline);
}

// ---- item tree ----

struct Item {
    std::int32_t level;
    std::string msg, detail;
};

// The returned function holds its own copy of the items, so it may be built from a temporary list.
// It returns false for an index outside the list and ignores the flag argument.
TItemTextSource SourceOf(const std::vector<Item>& items)
{
    return [items](int i, bool, std::int32_t& level, std::string& msg, std::string& detail) {
        if (i < 0 || i >= int(items.size()))
            return false;
        level = items[std::size_t(i)].level;
        msg = items[std::size_t(i)].msg;
        detail = items[std::size_t(i)].detail;
        return true;
    };
}

TEST_F(MessageBoxTest, RememberedLowTreeHeightShowsAsMinimum)
{
    {
        // The key lives in its own block and is flushed there, so the value is written before the
        // dialog reads it.
        platform::UserSettingsKey key(MessageDialogSetupKey);
        key.writeInteger("ItemTreePanelHeight", 30);
        std::string error;
        ASSERT_TRUE(key.flush(error)) << error;
    }
    TMessDlgForm f;
    f.SetRegistryKey(MessageDialogSetupKey);
    f.SetItemDetailSource(SourceOf({{0, "a", ""}}));
    f.SetItems(0, 0);
    EXPECT_TRUE(f.ItemTreeVisible());
    // The stored 30 is below the smallest height for the tree, so 70 is used.
    EXPECT_EQ(f.ItemTreeHeight(), 70);
}

TEST_F(MessageBoxTest, DetailAreaNeverShrinksWithShorterItemDetail)
{
    // Spaces go in about every ten characters so that the text can wrap onto many lines and needs
    // a tall detail area.
    const std::string longDetail(600, 'x');
    std::string spaced;
    for (char c : longDetail)
        spaced += std::string(1, c) + (spaced.size() % 10 == 0 ? " " : "");
    TMessDlgForm f;
    f.SetItemDetailSource(SourceOf({{0, "první", spaced}, {0, "druhá", "krátká"}}));
    f.SetItems(0, 1);
    EXPECT_TRUE(f.HasItemDetail());
    // The click toggles, so it is made only if the area is still closed.
    if (!f.DetailVisible())
        f.DetailsButClick();
    const int high = f.DetailAreaHeight();
    EXPECT_GT(high, 37);
    // Selecting the second item swaps the text for a short one; the area keeps the height it had
    // reached, so the form does not jump between items.
    f.ItemTree()->setCurrentItem(f.ItemTree()->topLevelItem(1));
    EXPECT_EQ(f.DetailText(), "krátká");
    EXPECT_EQ(f.DetailAreaHeight(), high);
    // the first node carries the type's tree caption
    EXPECT_EQ(f.ItemTree()->topLevelItem(0)->text(0), "Informace");
}

TEST(ItemTree, LevelsNestUnderTheirParents)
{
    QTreeWidget tree;
    // An item goes under the latest item one level above it: both level 1 items hang under a, and
    // d starts a new top node. The last two arguments are image numbers: leaves get 1, nodes with
    // children 0.
    FillItemTree(0, 3, &tree, SourceOf({{0, "a", ""}, {1, "b", ""}, {1, "c", ""}, {0, "d", ""}}), false, true, 1, 0);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* first = tree.topLevelItem(0);
    EXPECT_EQ(first->text(0), "a");
    EXPECT_EQ(first->childCount(), 2);
    EXPECT_EQ(first->child(1)->text(0), "c");
    EXPECT_EQ(first->data(0, ItemImageRole).toInt(), 0);
    EXPECT_EQ(tree.topLevelItem(1)->text(0), "d");
    EXPECT_EQ(tree.topLevelItem(1)->data(0, ItemNumberRole).toInt(), 3);
    EXPECT_EQ(tree.topLevelItem(1)->data(0, ItemImageRole).toInt(), 1);
}

TEST(ItemTree, DeepFirstItemGetsGroupNodes)
{
    QTreeWidget tree;
    // An item at level 2 with nothing above it gets two invented group nodes. They carry item
    // number -1, which tells them from real items; the item itself keeps number 0.
    FillItemTree(0, 0, &tree, SourceOf({{2, "deep", ""}}), false, true, 1, 0);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* g1 = tree.topLevelItem(0);
    ASSERT_EQ(g1->childCount(), 1);
    QTreeWidgetItem* g2 = g1->child(0);
    ASSERT_EQ(g2->childCount(), 1);
    EXPECT_EQ(g1->text(0), "Skupina");
    EXPECT_EQ(g2->text(0), "Skupina");
    EXPECT_EQ(g1->data(0, ItemNumberRole).toInt(), -1);
    EXPECT_EQ(g2->data(0, ItemNumberRole).toInt(), -1);
    EXPECT_EQ(g2->child(0)->text(0), "deep");
    EXPECT_EQ(g2->child(0)->data(0, ItemNumberRole).toInt(), 0);
}

TEST(ItemTree, RootNodeAndDroppedTexts)
{
    QTreeWidget tree;
    // The first flag puts all items under one root node. The second, false here, leaves item texts
    // empty, but the nodes are still created.
    FillItemTree(0, 1, &tree, SourceOf({{0, "a", ""}, {0, "b", ""}}), true, false, 1, 0);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "Root");
    EXPECT_EQ(tree.topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0), "");
}

// ---- scripted answerer ----

TEST(ScriptedMessDlg, AnswersQueuedResultsAndRecordsRequests)
{
    // While it exists, this object answers the message routines and no dialog appears.
    TScriptedMessDlg answerer;
    answerer.SetNextAnswer(mrNo);
    EXPECT_EQ(MessDlg("Smazat?", mtConfirmation, MsgDlgButtons({mbYes, mbNo}), 0), mrNo);
    // The one queued answer is already used up, so this call gets the default reply. With no
    // buttons given, that is the result of the substituted Close button.
    EXPECT_EQ(MessDlgEx("", "Chyba portu", "COM3", mtError, 0, 0), mrClose);
    ASSERT_EQ(answerer.Requests().size(), 2u);
    const TMessDlgRequest& first = answerer.Requests()[0];
    EXPECT_EQ(first.Type, mltConfirmation);
    EXPECT_TRUE(first.Has(dbkYes));
    EXPECT_TRUE(first.Has(dbkNo));
    EXPECT_EQ(first.ShownTitle(), "Potvrďte");
    const TMessDlgRequest& second = answerer.Requests()[1];
    // The request is recorded after the empty set has been replaced by Close, and an empty title
    // is resolved from the type.
    EXPECT_EQ(second.Kinds, KindBit(dbkClose));
    EXPECT_EQ(second.DetailMsg, "COM3");
    EXPECT_EQ(second.ShownTitle(), "Chyba");
}

TEST(ScriptedMessDlg, DefaultAnswerPressesDefaultThenEscButton)
{
    struct Case {
        TMsgDlgButtons buttons;
        std::uint16_t result;
    };
    // Yes, OK or Retry is pressed first if present. Failing that, the button Esc would press
    // answers: Cancel, or No as in the last case. Abort with Ignore has neither, so the reply is
    // mrCancel.
    const Case cases[] = {{MsgDlgButtons({mbYes, mbNo}), mrYes},    {MsgDlgButtons({mbOK, mbCancel}), mrOk},
                          {MsgDlgButtons({mbCancel}), mrCancel},     {MsgDlgButtons({mbAbort, mbIgnore}), mrCancel},
                          {MsgDlgButtons({mbRetry, mbCancel}), mrRetry}, {MsgDlgButtons({mbAll, mbNo}), mrNo}};
    TScriptedMessDlg answerer;
    for (const Case& c : cases)
        EXPECT_EQ(MessDlg("?", mtConfirmation, c.buttons, 0), c.result) << c.buttons;
}

TEST(ScriptedMessDlg, RestoresPreviousAnswerer)
{
    EXPECT_EQ(MessDlgAnswerer(), nullptr);
    {
        // Each answerer takes over when built and hands back to the one before it when destroyed,
        // so they must end in reverse order, as nested blocks ensure.
        TScriptedMessDlg outer;
        {
            TScriptedMessDlg inner;
            EXPECT_EQ(MessDlgAnswerer(), &inner);
        }
        EXPECT_EQ(MessDlgAnswerer(), &outer);
    }
    EXPECT_EQ(MessDlgAnswerer(), nullptr);
}

} // namespace

namespace {

TEST(LibUiTexts, ComeFromStringResourcesAndLanguageModule)
{
    EXPECT_EQ(LibUiText(65155), "Pracuji ...");
    // No two string resources may share a number, or a lookup by number would be ambiguous.
    EXPECT_TRUE(platform::ResourceIdClashes().empty());
    std::string error;
    // A loaded module overrides the built-in text with the same number. It is shared by the whole
    // process, so it is unloaded again, which brings the built-in text back.
    ASSERT_TRUE(platform::LoadResourceModuleFromText("65155=Working ...\n", "test", error)) << error;
    EXPECT_EQ(LibUiText(65155), "Working ...");
    platform::UnloadResourceModule();
    EXPECT_EQ(LibUiText(65155), "Pracuji ...");
}

} // namespace
