#pragma once

#include "box/transferframe.h"

#include <QString>

#include <functional>


// The four logo transfers of the LCD and boot-logo pages. Each is one
// complete run of the transfer frame; the pages hand in what they hold.

// downloadLcdLogo: fetches logo-lcd from the box and loads it into the editor
// with load(path) (a temporary file that must not enter the recent list).
// A failed download leaves the logo as it was. True when it was loaded.
bool downloadLcdLogo(const TransferContext &transfer, const std::function<bool(const QString &path)> &load);
// uploadLcdLogo: writes the logo with save(path) to a temporary file and sends
// it as logo-lcd.
UploadResult uploadLcdLogo(const TransferContext &transfer, const std::function<bool(const QString &path)> &save);

// What the boot-logo transfers need of the preview.
struct BootLogoPreview
{
    std::function<void()> reset;                     // clearPreview
    std::function<void(const QString &path)> show;   // showInPreview
    std::function<QString()> current;                // the current boot logo, "" when none
};

// The preview of a page that offers clearPreview, showInPreview and currentLogo.
template <class Page>
BootLogoPreview bootLogoPreviewOf(Page &page)
{
    return {[&page] { page.clearPreview(); }, [&page](const QString &path) { page.showInPreview(path); },
            [&page] { return page.currentLogo(); }};
}

// downloadBootLogo: fetches logo-fb into the working file "fbtemp.tmp" and shows
// it. A failed download keeps the current boot logo and its file.
void downloadBootLogo(const TransferContext &transfer, const BootLogoPreview &preview);
// uploadBootLogo: sends the current boot logo as logo-fb.
UploadResult uploadBootLogo(const TransferContext &transfer, const BootLogoPreview &preview);
