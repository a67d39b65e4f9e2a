// The dialog parts every device dialog shares: port and speed lists, scaled
// edits, the rounding fields, the folder chooser and the tender dialogs.
#include "framework/ui/LumoDeviceFields.h"
#include "framework/ui/LumoTenderForms.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the rounding fields edit: the three values of a rounding setting.
struct Rounding {
    // Raw Currency values in these tests count ten-thousandths, so fromRaw(25) is 0.0025 and
    // fromRaw(500) is 0.05.
    Currency minimal;
    Currency upBorder;
    bool upBorderIncl = false;
};

TEST(DeviceFields, PortAndSpeedLists)
{
    TLumoTextList ports;
    FillComPorts(ports);
    // The list is zero-based and the ports start at one: index 0 holds COM1, index 254 holds code
    // 255.
    ASSERT_EQ(ports.size(), 255u);
    EXPECT_EQ(ports[0].text, "COM1");
    EXPECT_EQ(ports[254].code, 255);
    // Filling a used list replaces its content. Were the entries appended, the size would be 259
    // here.
    FillComPorts(ports, 4);
    EXPECT_EQ(ports.size(), 4u);

    TLumoTextList speeds;
    const std::uint8_t offered[] = {7, 10};
    FillComPortSpeeds(speeds, offered);
    ASSERT_EQ(speeds.size(), 2u);
    EXPECT_EQ(speeds[1].text, "38400");
    EXPECT_EQ(speeds[1].code, 10);
    // The result is a position in the list, not a code: 10 is the second offered speed, hence
    // index 1.
    EXPECT_EQ(IndexOfCodeOrFirst(10, speeds), 1);
    EXPECT_EQ(IndexOfCodeOrFirst(13, speeds), 0);  // not offered: the first
    // An empty list has no first entry to fall back on, so the result is -1.
    EXPECT_EQ(IndexOfCodeOrFirst(13, TLumoTextList{}), -1);
}

TEST(DeviceFields, ScaledEditsShowTenThousandthsAndRoundToTheirDecimals)
{
    std::unique_ptr<TEdNum> rate(NewDecimalEdit(2, false));
    // 201200 ten-thousandths are 20.12, which two decimals hold exactly, so the value comes back
    // unchanged.
    ShowScaled(*rate, 201200);
    EXPECT_EQ(ScaledValue(*rate), 201200);
    ShowScaled(*rate, -50000);
    EXPECT_EQ(ScaledValue(*rate), -50000);
    std::unique_ptr<TEdNum> border(NewDecimalEdit(3, true));
    // 50 ten-thousandths are 0.005. This needs the third decimal; a field with two could not give
    // 50 back.
    ShowScaled(*border, 50);
    EXPECT_EQ(ScaledValue(*border), 50);
    std::unique_ptr<TEdNum> wait(NewIntegerEdit(40));
    EXPECT_EQ(wait->GetAsInteger(), 40);
}

TEST(DeviceFields, EachRoundingFieldChangesOnlyItsOwnValue)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    // The last argument is the stem of the object names: "TotalRound" gets a prefix for the kind
    // of control and a suffix for the value it edits.
    const TRoundEdits edits = AddRoundGroup(*layout, "Cena celkem", "TotalRound");
    EXPECT_EQ(edits.minimal->objectName(), "enTotalRoundMinimal");
    EXPECT_EQ(edits.upBorder->objectName(), "enTotalRoundUpBorder");
    EXPECT_EQ(edits.include->objectName(), "chbTotalRoundUpBorderInclude");
    EXPECT_EQ(edits.box->title(), "Cena celkem");

    Rounding round;
    // Raw 51 is 0.0051. If a change in another field also wrote this one back, the last digit
    // would be lost, and the final check on minimal would notice.
    round.minimal = Currency::fromRaw(51);  // more decimals than the field shows
    round.upBorder = Currency::fromRaw(25);
    round.upBorderIncl = false;
    {
        // The blocking ends with this scope, so the controls signal again by the time BindRound
        // connects them.
        const TSignalsBlocked blocked(edits.Controls());
        ShowRound(edits, round);
    }
    Rounding* target = nullptr;
    // BindRound gets a function instead of a pointer and asks it when a field changes. That is why
    // the target may still be null here and be set later without binding again.
    BindRound<Rounding>(edits, &page, [&] { return target; });
    edits.include->setChecked(true);  // no target yet: nothing happens
    target = &round;
    // The box was left checked above, so this is a real change of state and does signal; setting a
    // state it already has would not.
    edits.include->setChecked(false);
    EXPECT_FALSE(round.upBorderIncl);
    ShowScaled(*edits.upBorder, 70);
    EXPECT_EQ(round.upBorder, Currency::fromRaw(70));
    EXPECT_EQ(round.minimal, Currency::fromRaw(51));  // untouched
}

TEST(DeviceFields, FolderChooserPutsTheChosenFolderWithItsSlash)
{
    QLineEdit field("/old");
    std::string asked;
    // The first argument carries the field's current text, whatever the parameter is called, as
    // the check for "/old" shows.
    ChooseFolderInto(field, [&](const std::string& caption, const std::string&) {
        asked = caption;
        return std::string("/srv/vendor");
    });
    EXPECT_EQ(asked, "/old");
    EXPECT_EQ(field.text(), "/srv/vendor/");
    // An empty result means no choice, so neither the text nor its closing slash is touched.
    ChooseFolderInto(field, [](const std::string&, const std::string&) { return std::string(); });  // cancelled
    EXPECT_EQ(field.text(), "/srv/vendor/");
}

// A tender with a rounding of its own, as several families keep them.
struct RoundedTender {
    // The test fills this struct with a braced list, so the order of the members matters: code,
    // name, symbols, rounding.
    std::uint8_t Code = 0;
    std::string Name;
    std::vector<std::string> Symbols;
    Rounding Round;
};

class RoundedTenderForm : public TTenderForm<RoundedTender> {
public:
    // The true goes with the rounding page. PlainTenderForm leaves this argument out, and its
    // roundEdits.minimal stays null.
    RoundedTenderForm() : TTenderForm("RoundedTenderForm", NumberedTenderIdCaptions(15), true) {}
};

TEST(TenderForms, ATenderWithARoundingHasItsPageAndStoresWhatChanged)
{
    RoundedTender tender{4, "Karta", {"KARTA"}, {}};
    tender.Round.minimal = Currency::fromRaw(500);
    tender.Round.upBorder = Currency::fromRaw(250);
    tender.Round.upBorderIncl = false;
    RoundedTenderForm form;
    form.Init(nullptr, false, nullptr);
    ASSERT_EQ(form.cbID->count(), 15);
    EXPECT_EQ(form.cbID->itemText(0), "1 (primární)");
    EXPECT_EQ(form.cbID->itemText(14), "15");
    EXPECT_TRUE(form.cbID->isEnabled());
    ASSERT_NE(form.roundEdits.minimal, nullptr);
    auto* pages = form.findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->tabText(1), "Zaokrouhlování");

    form.LoadTender(tender);
    // The code is used directly as the index, while the captions count from one: code 4 selects
    // the fifth entry.
    EXPECT_EQ(form.cbID->currentIndex(), 4);
    EXPECT_EQ(ScaledValue(*form.roundEdits.minimal), 500);
    form.StoreTender(tender);  // nothing changed
    EXPECT_EQ(tender.Code, 4);
    EXPECT_EQ(tender.Round.upBorder, Currency::fromRaw(250));

    // Only the code, the check box and the upper border are changed, so minimal must still be 500
    // after storing.
    form.cbID->setCurrentIndex(6);
    form.roundEdits.include->setChecked(true);
    ShowScaled(*form.roundEdits.upBorder, 70);
    form.StoreTender(tender);
    EXPECT_EQ(tender.Code, 6);
    EXPECT_TRUE(tender.Round.upBorderIncl);
    EXPECT_EQ(tender.Round.upBorder, Currency::fromRaw(70));
    EXPECT_EQ(tender.Round.minimal, Currency::fromRaw(500));
    EXPECT_EQ(tender.Symbols, std::vector<std::string>{"KARTA"});
}

struct PlainTender {
    PlainTender() = default;
    // std::make_unique passes its arguments in parentheses, which calls for a real constructor
    // here. Symbols may be left out and are then empty.
    PlainTender(std::uint8_t code, std::string name, std::vector<std::string> symbols = {})
        : Code(code), Name(std::move(name)), Symbols(std::move(symbols))
    {
    }
    std::uint8_t Code = 0;
    std::string Name;
    std::vector<std::string> Symbols;
};

// The container owns its tenders and offers the operations TTenderListForm is used with. A const
// container still hands out modifiable tenders, because constness does not reach through the
// pointers.
class PlainTenders {
public:
    PlainTender& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(items_.size()); }
    void Add(std::unique_ptr<PlainTender> item) { items_.push_back(std::move(item)); }
    std::unique_ptr<PlainTender> Extract(int index)
    {
        // A bad index throws here, before anything is removed. The pointer is moved out first, so
        // the erase drops an empty slot and the tender lives on with the caller.
        auto item = std::move(items_.at(static_cast<std::size_t>(index)));
        items_.erase(items_.begin() + index);
        return item;
    }

private:
    std::vector<std::unique_ptr<PlainTender>> items_;
};

class PlainTenderForm : public TTenderForm<PlainTender> {
public:
    PlainTenderForm() : TTenderForm("PlainTenderForm", NumberedTenderIdCaptions(3)) {}
};

TEST(TenderForms, TheListShowsThePrimaryTenderAndPutsItFirstAfterAnEdit)
{
    PlainTenders tenders;
    tenders.Add(std::make_unique<PlainTender>(0, "Pl01"));
    tenders.Add(std::make_unique<PlainTender>(1, "Hotovosť", std::vector<std::string>{"EUR"}));
    // The 1 is matched with a tender's code, not its position: the marked tender stands at index 1
    // now and at index 0 after the edit.
    TTenderListForm<PlainTenders, PlainTenderForm> list("PlainTendersForm", 1);
    list.Init(nullptr, false, nullptr, &tenders);
    ASSERT_EQ(list.gridPayments->count(), 2);
    EXPECT_EQ(list.gridPayments->item(1)->text(), "Hotovosť (primární)");

    TScriptedModalRunner dialogs;
    // The answer must be queued before the click, because the click opens the modal dialog and
    // waits for its result.
    dialogs.Then([](QDialog& dialog) {
        // A cast to a reference throws if another kind of dialog was opened, so the step cannot go
        // on with the wrong form.
        auto& tender = dynamic_cast<PlainTenderForm&>(dialog);
        EXPECT_FALSE(tender.cbID->isEnabled());
        EXPECT_EQ(tender.roundEdits.minimal, nullptr);  // no rounding page for these tenders
        tender.ebSymbol->setText("Hotovosť EUR");
        return int(QDialog::Accepted);
    });
    list.gridPayments->setCurrentRow(1);
    list.bbEdit->click();
    EXPECT_TRUE(dialogs.AllUsed());
    // The edited tender moved from index 1 to index 0, and the one with code 0 slid down behind
    // it.
    EXPECT_EQ(tenders.Items(0).Name, "Hotovosť EUR");
    EXPECT_EQ(tenders.Items(1).Code, 0);
    EXPECT_EQ(list.gridPayments->item(0)->text(), "Hotovosť EUR (primární)");
}

}  // namespace
