// Tab order of a form given as one list, first to last.
#pragma once

#include <QWidget>
#include <initializer_list>

namespace kvd::packer {

inline void ChainTabOrder(std::initializer_list<QWidget*> widgets) {
  QWidget* previous = nullptr;
  for (QWidget* widget : widgets) {
    if (previous) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

}  // namespace kvd::packer
