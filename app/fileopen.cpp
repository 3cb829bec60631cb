/*
 * Sends bytes that identifyPicture recognises as a boot logo to the boot-logo page, and all others
 * to the LCD page.
 */
#include "app/fileopen.h"

#include "base/pictureformats.h"

OpenTarget classifyFile(const QByteArray &bytes)
{
    return identifyPicture(bytes, PictureUse::BootLogo) != PictureFormat::Unknown ? OpenTarget::BootLogo
                                                                                  : OpenTarget::Lcd;
}
