#pragma once

#include <QImage>

// 720 x 576 pictures made at run time for the encoder tests.
namespace testpictures {

// Gradients, flat shapes and text: a typical boot logo.
QImage logo();
// Coloured noise: more detail than any budget holds.
QImage noise();

} // namespace testpictures
