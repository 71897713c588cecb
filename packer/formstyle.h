// The look both packer forms share.
#pragma once

#include <QFont>
#include <QWidget>

namespace kvd::packer {

// "宋体" at 12 pixels, with a CJK fallback where SimSun is not installed.
QFont FormFont();

// A fixed-size window with a system menu and a minimise box, centred on the screen.
void MakeFixedWindow(QWidget& window, int clientWidth, int clientHeight);

}  // namespace kvd::packer
