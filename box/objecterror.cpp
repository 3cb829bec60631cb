/*
 * Sets the number to Base plus code, and the what() text to the UTF-8 "source: description".
 */
#include "box/objecterror.h"

ObjectError::ObjectError(int code, const QString &source, const QString &description)
    : m_number(Base + quint32(code)),
      m_source(source),
      m_description(description),
      m_what((source + QLatin1String(": ") + description).toUtf8())
{
}
