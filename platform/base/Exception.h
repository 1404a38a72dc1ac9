// The programs' one exception type: a message for the user.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace vcl {

// The one exception type of the programs: a message for the user. Handlers that let it escape
// end in the default error box (see Application).
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString &Message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

} // namespace vcl
