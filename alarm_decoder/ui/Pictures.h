#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures a start shows, decoded from arrays compiled into the program: loading them as
// files would first make Qt search its image format plugins, about a millisecond of every
// start. The About box's logo stays a resource; it is decoded when the box is first shown.
QIcon Program_Icon();
QPixmap Small_Logo();
