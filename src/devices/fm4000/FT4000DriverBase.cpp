/*
 * Builds the clock-setting text that the document frame appends to a request file after the
 * document's end, all from one passed moment.
 */
#include "devices/fm4000/FT4000DriverBase.h"

#include "platform/XmlDom.h"


namespace ft4000drv {

std::string ClockText(const QDateTime& now)
{
    auto two = [](int value) {
        char tens, units;
        devstack::SplitTwoDigits(static_cast<std::uint16_t>(value), tens, units);
        return std::pair<char, char>(tens, units);
    };
    const auto day = two(now.date().day());
    const auto month = two(now.date().month());
    const auto year = two(now.date().year());
    const auto hour = two(now.time().hour());
    const auto minute = two(now.time().minute());
    // Each digit follows its own fixed character, the day's tens taking the 7 that ends this
    // opening, so the order of the appends below is part of the command.
    std::string text = ESC + "t111117";
    text += day.first;
    text += '6';
    text += day.second;
    text += '9';
    text += month.first;
    text += '8';
    text += month.second;
    text += ';';
    text += year.first;
    text += ':';
    text += year.second;
    text += '5';
    text += hour.first;
    text += '4';
    text += hour.second;
    text += '3';
    text += minute.first;
    text += '2';
    text += minute.second;
    // Seconds are not sent, and no line end is added.
    return text;
}

}  // namespace ft4000drv
