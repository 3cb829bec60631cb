#include "app/cli.h"

#include <QtGlobal>

// The picture commands of the command line in a module of their own that
// main() opens only for them: the transfers run many times in scripts and
// should not load Qt Gui and its chain of libraries each time.
extern "C" Q_DECL_EXPORT const PictureCommands *marlune_picture_commands()
{
    return &pictureCommands();
}
