#include "platform/Guid.h"

#include <QUuid>

namespace platform {

std::string NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
}

}  // namespace platform
