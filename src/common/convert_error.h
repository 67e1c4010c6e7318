// The conversion error of the system: a text that does not read as the number or date it should be,
// or a number that has no text form. Readers of user input catch it or check the text first.
#pragma once

#include <QString>
#include <stdexcept>

class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};
