// The font of every form: "宋体" 12 pixels high, asked for as SimSun with CJK fallbacks.
#pragma once

#include <QFont>

namespace kvd::desktop {

QFont FormFont();

}  // namespace kvd::desktop
