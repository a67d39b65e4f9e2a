/*
 * Stamps a line of text with the program clock's time and appends it to a log file opened anew for
 * each call.
 */
#include "devices/common/CommunicatorHolder.h"

#include "deviceedge/StackTypes.h"

#include <QLocale>

#include <fstream>

namespace devcommon {

void AppendPortLog(const std::string& fileName, const std::string& text)
{
    // One clock reading serves both parts, so date and time cannot straddle midnight.
    const QDateTime now = devstack::DeviceNow();
    const QLocale locale = QLocale::system();
    const std::string stamp = locale.toString(now.date(), QLocale::ShortFormat).toStdString() + " " +
                              locale.toString(now.time(), QLocale::LongFormat).toStdString();
    std::ofstream out(fileName, std::ios::binary | std::ios::app);
    out << text << '\t' << stamp << "\r\n";
}

}  // namespace devcommon
