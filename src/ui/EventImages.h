#pragma once

#include <QPixmap>
#include <array>

// The three type pictures of the event list in image order (information, warning, error), from
// bitmaps 132, 133 and 131, with their magenta background made transparent.
std::array<QPixmap, 3> LoadEventImages();
