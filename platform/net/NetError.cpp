/*
 * Stores the message twice: as UTF-8 in the runtime_error base for what(), and unchanged for
 * message().
 */
#include "platform/net/NetError.h"

namespace pdv::net {

NetError::NetError(Kind kind, const QString &message, int code, int httpStatus,
                   const QString &url, const QString &libraryText)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_message(message)
    , m_code(code)
    , m_httpStatus(httpStatus)
    , m_url(url)
    , m_libraryText(libraryText)
{
}

}
