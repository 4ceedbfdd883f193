#pragma once

#include <QIcon>

// The icon of a paused job: each size of the icon greyed, as a disabled icon is drawn, with a
// pause sign (two bars) in its lower right quarter, so that the pause shows even where the tray
// draws every icon grey.
QIcon MakePausedIcon(const QIcon& icon);
