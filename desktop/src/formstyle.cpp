#include "desktop/formfont.h"

#include <QStringList>

namespace kvd::desktop {

QFont FormFont() {
  QFont font;
  font.setFamilies({"SimSun", "宋体", "Noto Serif CJK SC", "Noto Sans CJK SC"});
  font.setPixelSize(12);
  return font;
}

}  // namespace kvd::desktop
