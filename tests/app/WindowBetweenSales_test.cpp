// The window answers within a sale. Ledra's sales come as a batch (all of
// them in the input folder at once); while the first is on the device the
// shop picks "O programu" in the tray's menu, clicks into the window, or
// presses Escape in a dialog that is open. None of it comes into the
// device's exchange, and all of it comes once that sale is answered, before
// the next sale of the batch begins; each sale reaches the device once, in
// the order Ledra made them. The clicks and keys come as a window system
// queues them; the fake device's hook says when a sale is on it.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "IntakeTestSupport.h"
#include "app/MainForm.h"
#include "app/dialogs/POSAbout.h"
#include "engine/EngineFixture.h"
#include "engine/LumoIntake.h"
#include "engine/LumoMachine.h"
#include "framework/LumoCfg.h"
#include "platform/Clock.h"
#include "platform/CodePage1250.h"

namespace fs = std::filesystem;
using namespace intake_test;

namespace {

constexpr int Sales = 3;

// Where the shop's action lands and what shows that it came.
enum class TAsked { AboutFromTheTray, ClickIntoTheWindow, EscapeIntoAnOpenDialog };

struct TWindowCase {
    const char* name;
    TAsked asked;
};

void PrintTo(const TWindowCase& c, std::ostream* os)
{
    *os << c.name;
}

// Notes the moment the shop's action shows: the about dialog shown, a click
// on the main window, the open dialog gone.
class TWatch : public QObject {
public:
    std::function<bool(QObject*, QEvent*)> shows;
    std::function<void(QObject*)> atShow;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (shows && shows(watched, event)) {
            shows = nullptr;
            atShow(watched);
        }
        return false;
    }
};

class WindowBetweenSales : public testing::TestWithParam<TWindowCase> {
protected:
    void SetUp() override
    {
        root = dir.path().toStdString() + "/";
        qputenv("PROGRAMDATA", QByteArray::fromStdString(root + "common"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(root + "user"));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root + "config"));
        qputenv("XDG_CONFIG_DIRS", QByteArray::fromStdString(root + "xdg"));
        fs::create_directories(root + "common");
        fake::Register();
        // As the running program: the waits and the gaps between requests
        // let the event loop run.
        platform::Clock::setEventPumping(true);
    }

    void TearDown() override
    {
        platform::Clock::setEventPumping(false);
        fake::Unregister();
        qunsetenv("PROGRAMDATA");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CONFIG_DIRS");
    }

    std::string Program() const { return root + "bin/lumo"; }
    std::string Base() const { return root + "common/Lumo/"; }
    std::string AnswerPath(int n) const { return Base() + "Data/Out/prodej-" + std::to_string(n) + ".ars"; }
    bool Answered(int n) const { return fs::exists(AnswerPath(n)); }

    // Ledra's caller on the fake device; a read timer too slow to matter.
    std::unique_ptr<TMainForm> Form()
    {
        {
            TMainForm first(Program());
            EXPECT_TRUE(first.Machine());
            TLumoCfg& cfg = first.Machine()->cfg();
            enginetest::AddCaller(cfg, "LEDRA");
            cfg.machine().SetPOSAReadInterval(600000);
            std::string error;
            EXPECT_TRUE(cfg.SaveToFile(first.CfgPath(), error)) << error;
        }
        auto form = std::make_unique<TMainForm>(Program());
        EXPECT_TRUE(form->Machine());
        form->Intake()->SetRetryWait([](int) {});
        return form;
    }

    // Ledra's n-th sale, made a second after the one before.
    void DropSale(int n) const
    {
        RequestText r;
        r.id = "{PRODEJ-" + std::to_string(n) + "}";
        r.authorName = platform::Utf8ToCp1250("Pokladňa č. 1, ľavá");
        r.time = "2026-12-14T10:00:0" + std::to_string(n) + ".000";
        r.responseFileName = "prodej-" + std::to_string(n) + ".ars";
        const std::string path = Base() + "Data/In/prodej-" + std::to_string(n);
        WriteFile(path + ".part", MakeRequest(r));
        fs::rename(path + ".part", path + ".arq");
    }

    QTemporaryDir dir;
    std::string root;
};

TEST_P(WindowBetweenSales, WhatTheShopAskedForComesAfterTheSaleInRunBeforeTheNext)
{
    const TWindowCase& c = GetParam();
    auto form = Form();
    ASSERT_TRUE(form);
    for (int n = 1; n <= Sales; ++n)
        DropSale(n);

    // When the shop's action showed: the sale then on the device (0: none)
    // and the sales answered by then.
    int showedDuringSale = -1;
    int answeredWhenShown = -1;
    bool heldThroughTheExchange = false;
    std::vector<int> answeredAtExecute;  // sales answered as each one reached the device
    TWatch watch;
    QWidget* openDialog = nullptr;
    const auto note = [&] {
        showedDuringSale = fake::script().executeCalls;
        answeredWhenShown = 0;
        while (answeredWhenShown < Sales && Answered(answeredWhenShown + 1))
            ++answeredWhenShown;
    };
    switch (c.asked) {
    case TAsked::AboutFromTheTray:
        watch.shows = [](QObject* o, QEvent* e) {
            return e->type() == QEvent::Show && dynamic_cast<TPOSAboutForm*>(o);
        };
        watch.atShow = [&](QObject* o) {
            note();
            QTimer::singleShot(0, static_cast<QWidget*>(o), &QWidget::close);
        };
        break;
    case TAsked::ClickIntoTheWindow:
        watch.shows = [&](QObject* o, QEvent* e) {
            return e->type() == QEvent::MouseButtonPress && o == form->LabelCount();
        };
        watch.atShow = [&](QObject*) { note(); };
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        break;
    case TAsked::EscapeIntoAnOpenDialog:
        watch.shows = [&](QObject* o, QEvent* e) { return e->type() == QEvent::Hide && o == openDialog; };
        watch.atShow = [&](QObject*) { note(); };
        break;
    }
    qApp->installEventFilter(&watch);

    fake::script().onExecute = [&] {
        const int sale = fake::script().executeCalls;
        int answered = 0;
        while (answered < Sales && Answered(answered + 1))
            ++answered;
        answeredAtExecute.push_back(answered);
        if (sale != 1)
            return;
        // The first sale is on the device: the shop acts.
        switch (c.asked) {
        case TAsked::AboutFromTheTray:
            // The tray's menu brings its action as a queued signal.
            QTimer::singleShot(0, form->MenuItemAbout(), &QAction::trigger);
            break;
        case TAsked::ClickIntoTheWindow: {
            // On the counter's label, which does nothing with it.
            QWindow* const window = form->windowHandle();
            const QPointF at = form->LabelCount()->mapTo(form.get(), form->LabelCount()->rect().center());
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
            QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, at, window->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
            break;
        }
        case TAsked::EscapeIntoAnOpenDialog:
            if (!openDialog) {
                ADD_FAILURE() << "no dialog open";
                return;
            }
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                openDialog->windowHandle(), QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                openDialog->windowHandle(), QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            break;
        }
        // The device's wait lets events in, but nothing of the shop's
        // comes into its exchange.
        platform::Clock::pumpEvents();
        heldThroughTheExchange = showedDuringSale < 0;
    };

    std::string error;
    ASSERT_TRUE(form->Start(error)) << error;
    if (c.asked == TAsked::EscapeIntoAnOpenDialog) {
        // "O programu" is open when the sales come: they run inside it.
        QTimer::singleShot(0, form->MenuItemAbout(), &QAction::trigger);
        QTimer::singleShot(0, form.get(), [&] {
            openDialog = dynamic_cast<TPOSAboutForm*>(QApplication::activeModalWidget());
            form->ScheduleReadTick();
        });
    } else {
        form->ScheduleReadTick();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Answered(Sales) && !form->Intake()->busy(); }, 30000));
    // The dialog the shop closes, when it did not close by then.
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&watch);
    fake::script().onExecute = nullptr;

    EXPECT_TRUE(heldThroughTheExchange) << "the shop's action came into the device's exchange";
    EXPECT_EQ(showedDuringSale, 1) << "shown with the first sale on the device, answered " << answeredWhenShown;
    EXPECT_EQ(answeredWhenShown, 1) << "after the first sale's answer, before the second sale began";
    EXPECT_EQ(fake::script().executeCalls, Sales) << "each sale reached the device once";
    EXPECT_EQ(answeredAtExecute, (std::vector<int>{0, 1, 2})) << "in the order they were made";
    for (int n = 1; n <= Sales; ++n) {
        const std::string answer = platform::Cp1250ToUtf8(ReadFile(AnswerPath(n)));
        EXPECT_NE(answer.find("{PRODEJ-" + std::to_string(n) + "}"), std::string::npos) << answer;
        EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer;
    }
    EXPECT_EQ(form->ProcessedCount(), static_cast<unsigned>(Sales));
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, WindowBetweenSales,
    testing::Values(TWindowCase{"AboutFromTheTray", TAsked::AboutFromTheTray},
                    TWindowCase{"ClickIntoTheWindow", TAsked::ClickIntoTheWindow},
                    TWindowCase{"EscapeIntoAnOpenDialog", TAsked::EscapeIntoAnOpenDialog}),
    [](const testing::TestParamInfo<TWindowCase>& info) { return std::string(info.param.name); });

}  // namespace
