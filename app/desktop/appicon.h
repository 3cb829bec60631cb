#pragma once

#include <QImage>

// The programs' icons, drawn in code so the window icon, the about box and
// the installed PNG icons come from one drawing. marlune.svg and tessel.svg
// beside this file draw the same shapes for the scalable theme folder.
QImage drawMarluneIcon(int size);
QImage drawTesselIcon(int size);
