// The look the forms of both programs share.
#pragma once

#include <QFont>
#include <QWidget>

namespace kvd::desktop {

// "宋体" at 12 pixels, asked for as SimSun with CJK fallbacks where it is not installed.
QFont FormFont();

// Gives window the form font, a fixed client size, a single border with the system menu and the
// minimise box only, and places it at the centre of the screen.
void MakeFixedWindow(QWidget& window, int clientWidth, int clientHeight);

// Places window at the centre of the screen's available area.
void CentreOnScreen(QWidget& window);

}  // namespace kvd::desktop
