#pragma once

#include "box/transfercontext.h"

#include <QString>

#include <functional>


// The four logo transfers of the LCD and boot-logo pages. Each is one
// complete run of the transfer frame; the pages hand in what they hold.

// Command9: fetches logo-lcd from the box and loads it into the editor
// with load(path) (a temporary file that must not enter the recent list).
// A failed download leaves the logo as it was.
void LCD_download(const TransferContext &transfer, const std::function<bool(const QString &path)> &load);
// Command10: writes the logo with save(path) to a temporary file and sends
// it as logo-lcd.
void LCD_upload(const TransferContext &transfer, const std::function<bool(const QString &path)> &save);

// What the boot-logo transfers need of the preview.
struct BootLogoPreview
{
    std::function<void()> reset;                     // Player_reset
    std::function<void(const QString &path)> show;   // Player_show
    std::function<QString()> current;                // the current boot logo, "" when none
};

// The preview of a page that offers Player_reset, Player_show and currentLogo.
template <class Page>
BootLogoPreview BootLogoPreview_of(Page &page)
{
    return {[&page] { page.Player_reset(); }, [&page](const QString &path) { page.Player_show(path); },
            [&page] { return page.currentLogo(); }};
}

// Command12: fetches logo-fb into the working file "fbtemp.tmp" and shows
// it. A failed download keeps the current boot logo and its file.
void FB_download(const TransferContext &transfer, const BootLogoPreview &preview);
// Command13: sends the current boot logo as logo-fb.
void FB_upload(const TransferContext &transfer, const BootLogoPreview &preview);
