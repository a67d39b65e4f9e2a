// Without a widget application (a run without a screen) the message routines
// must answer instead of failing to build a window.
#include "library/ui/GMessDlg.h"

#include <gtest/gtest.h>

namespace {

TEST(HeadlessMessDlg, DefaultButtonAnswersWithoutApplication)
{
    EXPECT_EQ(MessDlg("Uložit?", mtConfirmation, MsgDlgButtons({mbYes, mbNo}), 0), mrYes);
    EXPECT_EQ(MessDlgEx("", "Chyba", "", mtError, MsgDlgButtons({mbCancel}), 0), mrCancel);
    EXPECT_EQ(MessDlg("Hotovo", mtInformation, 0, 0), mrClose);
}

} // namespace
