#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// An error raised by one of the program's own objects for misuse: a number
// (the base for user-defined object errors plus a code), the source as
// "Class::Operation" and a German description.
class ObjectError : public std::exception
{
public:
    static constexpr quint32 Base = 0x80040000u;

    ObjectError(int code, const QString &source, const QString &description);

    quint32 number() const { return m_number; }
    QString source() const { return m_source; }
    QString description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    quint32 m_number;
    QString m_source;
    QString m_description;
    QByteArray m_what;
};
