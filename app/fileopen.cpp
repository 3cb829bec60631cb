#include "app/fileopen.h"

#include "base/fileaccess.h"

namespace {

// Bytes beyond the end of a short file read as 0.
unsigned char at(const QByteArray &bytes, int i)
{
    return i < bytes.size() ? static_cast<unsigned char>(bytes.at(i)) : 0;
}

} // namespace

OpenTarget File_classify(const QByteArray &bytes)
{
    const bool mpeg = at(bytes, 0) == 0x00 && at(bytes, 1) == 0x00 && at(bytes, 2) == 0x01 && at(bytes, 3) == 0xB3;
    const bool gif = at(bytes, 0) == 'G' && at(bytes, 1) == 'I' && at(bytes, 2) == 'F';
    const bool bitmap = at(bytes, 0) == 'B' && at(bytes, 1) == 'M';
    const bool jpeg = (at(bytes, 6) == 'J' && at(bytes, 7) == 'F' && at(bytes, 8) == 'I' && at(bytes, 9) == 'F')
        || (at(bytes, 0) == 0xFF && at(bytes, 1) == 0xD8);
    const bool modern = Picture_modern(bytes) != ModernPicture::None;
    return mpeg || gif || bitmap || jpeg || modern ? OpenTarget::BootLogo : OpenTarget::Lcd;
}
