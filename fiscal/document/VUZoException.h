#pragma once
// Base of the fiscal library's exceptions. The message is Portuguese text;
// what() gives it in UTF-8, message() as QString.

#include <QString>
#include <QByteArray>
#include <stdexcept>

class EVUZoException : public std::runtime_error {
public:
    explicit EVUZoException(const QString &msg)
        : std::runtime_error(msg.toUtf8().toStdString()), m_msg(msg) {}
    const QString &message() const { return m_msg; }

private:
    QString m_msg;
};
