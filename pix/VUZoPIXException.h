#pragma once
// The one exception of the PIX library: schema, BR Code and validation
// failures. It carries only its Portuguese message.

#include <QString>
#include <stdexcept>

class EVUZoPixException : public std::runtime_error {
public:
    explicit EVUZoPixException(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};
